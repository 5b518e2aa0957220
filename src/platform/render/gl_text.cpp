// Text in the world (name tags, plates, the dashboard): glyph quads from the engine's font in the
// object's x-y plane, read from in front (looking along the object's +z), drawn unlit and fogged in
// the transparent queue.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "platform/render/gl_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/render/texture2d.h"
#include "platform/scene/transform.h"
#include "platform/ui/font.h"

namespace nl {

namespace {

// A font size of 0 means the font's own size; like the interface's default text.
constexpr int kDefaultFontSize = 13;
// One font-size unit of em height is a tenth of characterSize world units, so characterSize 1 with the
// default size gives text about a metre and a third tall.
constexpr float kWorldPerFontUnit = 0.1f;
// Glyphs are baked this many times finer than their layout size, so text stays sharp up close.
constexpr float kRasterScale = 4;



int FontSizeOf(const TextMesh& text) {
    return text.fontSize > 0 ? text.fontSize : kDefaultFontSize;
}

}  // namespace

Matrix4x4 GlRenderer::TextMatrix(TextMesh& text) const {
    // Layout units are font-size units (the em is fontSize of them).
    const float worldPerLayout =
        std::isfinite(text.characterSize) ? text.characterSize * kWorldPerFontUnit : 0;
    return DrawMatrix(text.transform()) *
           Matrix4x4::Scale(Vector3(worldPerLayout, worldPerLayout, worldPerLayout));
}

void GlRenderer::DrawWorldText(const View& v, TextMesh& text, size_t instance) {
    Font* font = Font::Default();
    if (!font || !font->atlas()) return;
    TextLayoutSettings settings;
    settings.pixelSize = static_cast<float>(FontSizeOf(text));
    settings.lineSpacing = std::isfinite(text.lineSpacing) ? text.lineSpacing : 1;
    settings.alignment = text.anchor;
    settings.lineAlignment = text.alignment;
    settings.box = Rect(0, 0, 0, 0);
    settings.wrap = false;
    settings.rasterScale = kRasterScale;
    TextLayout layout;
    font->Layout(text.text, settings, layout);
    if (layout.quads.empty()) return;

    std::vector<GlVertex> vertices;
    std::vector<uint32_t> indices;
    vertices.reserve(layout.quads.size() * 4);
    indices.reserve(layout.quads.size() * 6);
    for (const GlyphQuad& q : layout.quads) {
        const uint32_t first = static_cast<uint32_t>(vertices.size());
        const float corners[4][4] = {{q.min.x, q.min.y, q.uvMin.x, q.uvMin.y},
                                     {q.min.x, q.max.y, q.uvMin.x, q.uvMax.y},
                                     {q.max.x, q.max.y, q.uvMax.x, q.uvMax.y},
                                     {q.max.x, q.min.y, q.uvMax.x, q.uvMin.y}};
        for (const auto& c : corners)
            vertices.push_back({{c[0], c[1], 0}, {0, 0, -1}, {c[2], c[3]}, {255, 255, 255, 255}});
        // Clockwise seen from the reading side (in front of the text, looking along +z).
        const uint32_t quad[6] = {first, first + 1, first + 2, first, first + 2, first + 3};
        indices.insert(indices.end(), quad, quad + 6);
    }
    UploadGeometry(textMesh_, vertices.data(), vertices.size() * sizeof(GlVertex), indices.data(),
                   indices.size(), true);
    BindWorldProgram(kUnlit, v, false);
    const ProgramInfo& p = programs_[kUnlit];
    glUniform4f(p.color, text.color.r, text.color.g, text.color.b, text.color.a);
    glUniform1f(p.emission, 0);
    glUniform1f(p.alphaCutoff, -1);
    glUniform1f(p.reflection, 0);
    const unsigned atlas = TextureFor(static_cast<const Texture2D*>(font->atlas()));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas);
    glBindVertexArray(textMesh_.vao);
    BindInstanceAttributes(instance);
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr, 1);
    ++stats_.drawCalls;
    stats_.triangles += static_cast<int64_t>(indices.size() / 3);
}

}  // namespace nl
