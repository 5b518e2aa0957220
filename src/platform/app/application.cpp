#include "platform/app/application.h"

#include <memory>

#include "platform/scene/engine.h"

namespace nl {

namespace {

// Held by the engine, so a new engine (a restart of the program's session, the next test) never inherits
// an old request.
class ApplicationState final : public EngineService {
  public:
    bool quitRequested = false;
};

ApplicationState& StateOf(Engine& engine) {
    if (auto* state = engine.FindOwnedService<ApplicationState>()) return *state;
    return engine.SetOwnedService(std::make_unique<ApplicationState>());
}

}  // namespace

void Application::Quit(Engine& engine) {
    StateOf(engine).quitRequested = true;
}

bool Application::quitRequested(const Engine& engine) {
    const auto* state = engine.FindOwnedService<ApplicationState>();
    return state && state->quitRequested;
}

void Application::ClearQuit(Engine& engine) {
    if (auto* state = engine.FindOwnedService<ApplicationState>()) state->quitRequested = false;
}

void Application::Quit() {
    Quit(Engine::Current());
}
bool Application::quitRequested() {
    return quitRequested(Engine::Current());
}
void Application::ClearQuit() {
    ClearQuit(Engine::Current());
}

}  // namespace nl
