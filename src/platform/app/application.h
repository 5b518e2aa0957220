// The game asking its own program to end (the results panel's exit while there is no menu to go back
// to, a quit button). The state belongs to the current engine; whatever drives the frames (the window's
// loop) reads it between frames and closes down cleanly. A headless run simply never asks.
#pragma once

namespace nl {

class Engine;

struct Application {
    // Asks the program to end after the current frame.
    static void Quit();
    static bool quitRequested();
    // Forgets a request (a loop that stops for it and starts another session on the same engine).
    static void ClearQuit();

    static void Quit(Engine& engine);
    static bool quitRequested(const Engine& engine);
    static void ClearQuit(Engine& engine);
};

}  // namespace nl
