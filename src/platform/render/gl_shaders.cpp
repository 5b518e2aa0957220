// Shader programs from the files of the shaders folder. Variants of one file get their #defines after
// the version line, with a #line directive so the driver's line numbers are the file's own.
#include <epoxy/gl.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/render/gl_renderer.h"

namespace nl {

namespace {

// Gives the whole file in text, or returns false with error naming the path. An empty file counts
// as read and is turned down later by Assemble.
bool ReadText(const std::filesystem::path& file, std::string& text, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be read";
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The file's first line must be the version line; the variant's defines follow it.
bool Assemble(const std::filesystem::path& file, const std::string& text, const std::string& defines,
              std::string& source, std::string& error) {
    // With no newline in the file, eol is npos and substr returns the whole text, so a lone
    // version line is still accepted.
    const size_t eol = text.find('\n');
    const std::string first = text.substr(0, eol);
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test. A blank line, a comment or a byte order mark before #version fails it, as does an
    // empty file.
    if (first.rfind("#version", 0) != 0) {
        error = file.string() + ":1: the first line must be the #version line";
        return false;
    }
    // The defines must come after #version, which GLSL wants ahead of everything but comments and
    // white space. The npos case is handled apart because npos + 1 wraps to 0 and would append the
    // whole text a second time.
    source = first + "\n" + defines + "#line 2\n" +
             (eol == std::string::npos ? std::string() : text.substr(eol + 1));
    return true;
}

// Driver logs name lines as "0:12(5): error: ..." (Mesa), "0(12) : error ..." (others) or
// "ERROR: 0:12: ..." ; each line of the log becomes "file:12: message".
std::string FormatLog(const std::filesystem::path& file, const std::string& log) {
    std::istringstream lines(log);
    std::string line, out;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        int number = -1;
        size_t rest = std::string::npos;
        // Looks for a source string number 0 followed by ':' or '(' and digits, and stops at the
        // first match. In "0:12(5): error: x" the digits give 12, the column "(5)" is stepped
        // over, and the text kept is "error: x".
        for (size_t i = 0; i + 1 < line.size() && number < 0; ++i) {
            // A 0 that ends a longer number, as in "10:5", is not a source string number.
            if (line[i] != '0' || (i > 0 && std::isdigit(static_cast<unsigned char>(line[i - 1])))) continue;
            const char sep = line[i + 1];
            if (sep != ':' && sep != '(') continue;
            size_t j = i + 2, k = j;
            while (k < line.size() && std::isdigit(static_cast<unsigned char>(line[k]))) ++k;
            if (k == j) continue;
            number = std::stoi(line.substr(j, k - j));
            rest = k;
            // Skip the column and separators after the line number.
            if (rest < line.size() && line[rest] == '(') rest = line.find(')', rest);
            // An unclosed column bracket leaves no message text, only the file and line.
            if (rest == std::string::npos) rest = line.size();
            while (rest < line.size() && (line[rest] == ')' || line[rest] == ':' || line[rest] == ' '))
                ++rest;
        }
        if (!out.empty()) out += "\n";
        // Lines without a recognised position keep their full text after the file name.
        if (number >= 0)
            out += file.string() + ":" + std::to_string(number) + ": " + line.substr(rest);
        else
            out += file.string() + ": " + line;
    }
    return out.empty() ? file.string() + ": the driver rejected it without a message" : out;
}

// Returns a shader object the caller must delete, or 0 with error set. Zero can stand for failure
// because GL never gives it to a valid shader.
unsigned Compile(unsigned type, const std::filesystem::path& file, const std::string& defines,
                 std::string& error) {
    std::string text, source;
    if (!ReadText(file, text, error) || !Assemble(file, text, defines, source, error)) return 0;
    const unsigned shader = glCreateShader(type);
    const char* src = source.c_str();
    // The null length array tells GL that the string ends at its zero byte. GL copies the source,
    // so the local string may go away afterwards.
    glShaderSource(shader, 1, &src, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // At least one byte, so an empty log is still a valid buffer. It is then trimmed to
        // nothing and FormatLog supplies its fallback message.
        std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
        glGetShaderInfoLog(shader, length, nullptr, log.data());
        // The length GL reports counts the closing zero byte, which must not end up in the
        // message.
        log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
        error = FormatLog(file, log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

// Needs a current GL context. Programs are built in table order, and the first failure ends the
// loop with error describing it.
bool GlRenderer::LoadPrograms(const std::filesystem::path& folder, std::string& error) {
    struct ProgramSource {
        Program program;
        const char* vertex;
        const char* fragment;
        const char* defines;
    };
    // The defines go to both stages of a program, so one pair of world files yields the lit, unlit
    // and terrain variants.
    const ProgramSource sources[] = {
        {kLit, "world.vert", "world.frag", "#define LIT\n"},
        {kUnlit, "world.vert", "world.frag", ""},
        {kTerrain, "world.vert", "world.frag", "#define LIT\n#define TERRAIN\n"},
        {kSky, "sky.vert", "sky.frag", ""},
        {kShadow, "shadow.vert", "shadow.frag", ""},
        {kParticle, "particle.vert", "particle.frag", ""},
        {kUi, "ui.vert", "ui.frag", ""},
    };
    for (const ProgramSource& s : sources) {
        const std::filesystem::path vsFile = folder / s.vertex, fsFile = folder / s.fragment;
        const unsigned vs = Compile(GL_VERTEX_SHADER, vsFile, s.defines, error);
        if (!vs) return false;
        const unsigned fs = Compile(GL_FRAGMENT_SHADER, fsFile, s.defines, error);
        if (!fs) {
            // The vertex shader is not attached to anything yet, so it has to be released here.
            glDeleteShader(vs);
            return false;
        }
        const unsigned id = glCreateProgram();
        glAttachShader(id, vs);
        glAttachShader(id, fs);
        glLinkProgram(id);
        // Attached shaders are only marked for deletion and go when the program does, so deleting
        // the program is enough from here on.
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(id, GL_LINK_STATUS, &ok);
        if (!ok) {
            GLint length = 0;
            glGetProgramiv(id, GL_INFO_LOG_LENGTH, &length);
            std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
            glGetProgramInfoLog(id, length, nullptr, log.data());
            log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
            // A link error may concern either stage. The log lines are put under the fragment
            // file, and the vertex file is named at the end.
            error = FormatLog(fsFile, log) + " (linking with " + vsFile.string() + ")";
            glDeleteProgram(id);
            return false;
        }
        // Reached only after a successful link, so a program that fails to link never replaces an
        // entry.
        ProgramInfo& p = programs_[s.program];
        p.id = id;
        // A uniform the program lacks, or that the linker dropped as unused, gives -1. GL silently
        // ignores writes to location -1, so one ProgramInfo layout can serve every program.
        auto at = [id](const char* name) { return glGetUniformLocation(id, name); };
        p.viewProj = at("uViewProj");
        p.view = at("uView");
        p.cameraPos = at("uCameraPos");
        p.color = at("uColor");
        p.glossiness = at("uGlossiness");
        p.emission = at("uEmission");
        p.sunDir = at("uSunDir");
        p.sunColor = at("uSunColor");
        p.ambient = at("uAmbient");
        p.fogMode = at("uFogMode");
        p.fogColor = at("uFogColor");
        p.fogParams = at("uFogParams");
        p.shadowMatrix = at("uShadowMatrix");
        p.shadowStrength = at("uShadowStrength");
        p.shadowTexel = at("uShadowTexel");
        p.shadowBias = at("uShadowBias");
        p.reflection = at("uReflection");
        p.alphaCutoff = at("uAlphaCutoff");
        p.skyZenith = at("uSkyZenith");
        p.skyHorizon = at("uSkyHorizon");
        p.skyGround = at("uSkyGround");
        p.invViewProj = at("uInvViewProj");
        p.skyFlat = at("uSkyFlat");
        p.terrainSize = at("uTerrainSize");
        p.layerTiling = at("uLayerTiling");
        p.layerCount = at("uLayerCount");
        // Fixed texture units: 0 main, 1 shadow map, 2 reflection, 3 terrain weights, 4..7 terrain layers.
        glUseProgram(id);
        // The index in this array is the texture unit, so the order must match the units that
        // drawing code binds. DrawTerrain, for one, puts the weights on unit 3 and the layers on 4
        // to 7.
        const char* samplers[] = {"uMainTex", "uShadowMap", "uReflectionTex", "uSplat",
                                  "uLayer0",  "uLayer1",    "uLayer2",        "uLayer3"};
        // glUniform1i writes to the program in use, hence the glUseProgram above. The values stay
        // with the program, so they are set once here.
        for (int unit = 0; unit < 8; ++unit)
            if (const int loc = at(samplers[unit]); loc >= 0) glUniform1i(loc, unit);
    }
    glUseProgram(0);
    return true;
}

}  // namespace nl
