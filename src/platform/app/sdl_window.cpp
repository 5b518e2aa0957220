/*
 * CreateSdlWindow starts SDL's video system, opens a window and creates its OpenGL context,
 * undoing the finished steps when a later one fails. On success an SdlWindow takes over both
 * handles and the video system, and its destructor releases them. While it lives, PumpEvents
 * reduces SDL's event queue to a few flags for the frame loop. DisplayAvailable looks only at
 * environment variables, so it can be asked before any of this.
 */
#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <initializer_list>
#include <cstdlib>

#include "platform/app/window.h"

namespace nl {

namespace {

// Owns the window, the context and one start of the video system. SDL counts starts per subsystem,
// so closing one window leaves the video system running for another.
class SdlWindow final : public Window {
public:
    SdlWindow(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}
    ~SdlWindow() override {
        // Released in reverse order of creation: the context before its window, and the video
        // system after both.
        SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(window_);
        // Holds only the groups that really started, so each successful start is matched by one
        // quit.
        if (inputSystems_) SDL_QuitSubSystem(inputSystems_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    int drawableWidth() const override {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        // A drawable reported as zero wide becomes 1, so callers can divide by it for an aspect
        // ratio.
        return std::max(w, 1);
    }
    int drawableHeight() const override {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        return std::max(h, 1);
    }

    // Empties the whole queue and only ever sets flags to true. The caller passes a fresh
    // WindowEvents each time, or old flags would remain. Several events of one kind merge into a
    // single flag, and losing and regaining the focus within one call sets both.
    void PumpEvents(WindowEvents& out) override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT: out.quit = true; break;
                case SDL_WINDOWEVENT:
                    switch (e.window.event) {
                        case SDL_WINDOWEVENT_CLOSE: out.quit = true; break;
                        case SDL_WINDOWEVENT_FOCUS_LOST:
                        case SDL_WINDOWEVENT_MINIMIZED: out.focusLost = true; break;
                        case SDL_WINDOWEVENT_FOCUS_GAINED: out.focusGained = true; break;
                        case SDL_WINDOWEVENT_SIZE_CHANGED:
                        case SDL_WINDOWEVENT_RESIZED: out.resized = true; break;
                        default: break;
                    }
                    break;
                case SDL_KEYDOWN:
                    // Key repeats are skipped, otherwise holding F11 would flip the mode again and
                    // again.
                    if (!e.key.repeat && (e.key.keysym.sym == SDLK_F11 ||
                                          (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)))) {
                        SetFullscreen(!fullscreen_);
                        // Reported right away, without waiting for SDL's own size event.
                        out.resized = true;
                    }
                    break;
                default: break;
            }
        }
    }

    void SwapBuffers() override { SDL_GL_SwapWindow(window_); }
    bool MakeCurrent() override { return SDL_GL_MakeCurrent(window_, context_) == 0; }

    void SetFullscreen(bool on) override {
        // The desktop variant covers the screen without changing the display's resolution. The
        // flag changes only when SDL succeeds, so fullscreen() keeps the last mode that took
        // effect and the next toggle starts from there.
        if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
    }
    bool fullscreen() const override { return fullscreen_; }

    int refreshRate() const override {
        SDL_DisplayMode mode;
        const int display = SDL_GetWindowDisplayIndex(window_);
        // The tests run in order, so mode is read only after SDL has filled it. SDL gives a rate
        // of 0 when it does not know it, which also leads to the 60 below.
        if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
            return mode.refresh_rate;
        return 60;
    }

    // Open to CreateSdlWindow, which fills in both fields after construction.
    bool fullscreen_ = false;
    Uint32 inputSystems_ = 0;  // game pads and sensors, when they started

private:
    SDL_Window* window_;
    SDL_GLContext context_;
};

}  // namespace

bool DisplayAvailable(std::string& why) {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        // A variable that is set but empty counts as missing.
        return v && *v;
    };
    if (set("SDL_VIDEODRIVER") || set("DISPLAY") || set("WAYLAND_DISPLAY")) return true;
    why = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Mesa keeps a few allocations until the process ends, and its driver is unloaded when SDL closes the video
// system; LeakSanitizer then reports them from frames of no module, so nobody can tell (or suppress) whose
// they are. In sanitizer builds the driver stays loaded, which leaves them reachable, as they are meant to be.
void KeepGlDriverLoaded() {
    // The initialiser of a static local runs once, so later windows do not load the libraries
    // again.
    static const bool pinned = [] {
        for (const char* lib : {"libEGL_mesa.so.0", "libGLX_mesa.so.0", "libglapi.so.0",
                                "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
            dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);  // a missing one is simply not pinned
        return true;
    }();
    (void)pinned;
}
#else
void KeepGlDriverLoaded() {}
#endif

}  // namespace

std::unique_ptr<Window> CreateSdlWindow(const WindowConfig& config, std::string& error) {
    // Comes before the video system starts, so the driver is already pinned by the time SDL could
    // unload it.
    KeepGlDriverLoaded();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start the video system: ") + SDL_GetError();
        return nullptr;
    }
    // These attributes have to be set before the window is created, because SDL chooses the
    // window's pixel format from them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG | SDL_GL_CONTEXT_DEBUG_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // A width or height below 1 is raised to 1.
    SDL_Window* window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          std::max(config.width, 1), std::max(config.height, 1), flags);
    if (!window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // Creating the context also makes it current, which the swap interval calls below depend on.
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        error = std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // Adaptive vsync where the driver has it, else plain vsync.
    if (config.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    // Set explicitly, since a driver may synchronise by default.
    if (!config.vsync) SDL_GL_SetSwapInterval(0);
    auto w = std::make_unique<SdlWindow>(window, context);
    // The window was opened in this mode through its flags, not through SetFullscreen, so the
    // field has to be brought in line by hand.
    w->fullscreen_ = config.fullscreen;
    // Pads and the accelerometer are extras: a machine without them still gets its window.
    for (Uint32 system : {Uint32(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), Uint32(SDL_INIT_SENSOR)})
        if (SDL_InitSubSystem(system) == 0) w->inputSystems_ |= system;
    return w;
}

}  // namespace nl
