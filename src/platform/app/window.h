// The game's window and its OpenGL context. SDL2 is only in sdl_window.cpp; the rest of the game sees
// this interface. With SDL_VIDEODRIVER=offscreen (Mesa) a window needs no display: screenshots and the
// render tests use that.
#pragma once

#include <memory>
#include <string>

namespace nl {

struct WindowConfig {
    std::string title = "NitroLap";
    int width = 1280;   ///< px, the window's size in screen units (the drawable may be larger on high-DPI screens)
    int height = 720;   ///< px
    bool vsync = true;
    bool fullscreen = false;
    bool hidden = false;     // no window on screen (offscreen drawing: screenshots, tests)
    bool resizable = true;
};

// What happened to the window since the last PumpEvents.
struct WindowEvents {
    bool quit = false;         // the window was closed (or the system asked the game to quit)
    bool focusLost = false;    // the window lost the keyboard focus or was minimised
    bool focusGained = false;
    bool resized = false;      // the drawable size changed
};

class Window {
public:
    virtual ~Window() = default;
    // The size of the OpenGL drawable in pixels (larger than the window on high-DPI screens).
    virtual int drawableWidth() const = 0;
    virtual int drawableHeight() const = 0;
    // Reads the system's events; handles the fullscreen keys (F11, Alt+Enter) itself.
    virtual void PumpEvents(WindowEvents& out) = 0;
    virtual void SwapBuffers() = 0;
    // Makes this window's OpenGL context the thread's current one (another window made or closed since
    // may have changed it). False when the driver refuses.
    virtual bool MakeCurrent() = 0;
    virtual void SetFullscreen(bool on) = 0;
    virtual bool fullscreen() const = 0;
    // The refresh rate of the display the window is on, in Hz (60 when unknown).
    virtual int refreshRate() const = 0;
};

// Whether a window can be shown at all: a display server to talk to (DISPLAY or WAYLAND_DISPLAY), or a
// video driver chosen explicitly (SDL_VIDEODRIVER, e.g. offscreen). `why` says what is missing.
bool DisplayAvailable(std::string& why);

// A window with a current OpenGL 3.3 core context (double-buffered, 24-bit depth, 8-bit stencil).
// Nullptr and the reason in `error` when there is no display or no such context.
std::unique_ptr<Window> CreateSdlWindow(const WindowConfig& config, std::string& error);

}  // namespace nl
