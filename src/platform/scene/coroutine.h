// Resumable routines: a member function returning Coroutine can co_await WaitForSeconds (scaled time),
// WaitForSecondsRealtime, NextFrame, WaitUntil, or another Coroutine (which runs to its end first).
// Start one with Behaviour::StartCoroutine; the engine resumes it after Update each frame and ends it when
// its behaviour's object is deactivated or destroyed.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace nl {

struct Routine;  // the engine's record of one started routine

class Coroutine {
public:
    struct promise_type {
        Routine* routine = nullptr;             // root record, shared by nested routines
        std::coroutine_handle<> continuation;   // the routine that awaits this one, if nested

        Coroutine get_return_object() { return Coroutine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Coroutine() = default;
    explicit Coroutine(Handle h) : handle_(h) {}
    Coroutine(Coroutine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Coroutine& operator=(Coroutine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Coroutine(const Coroutine&) = delete;
    ~Coroutine() {
        if (handle_) handle_.destroy();
    }

    Handle Release() { return std::exchange(handle_, {}); }
    bool valid() const { return static_cast<bool>(handle_); }

    // Awaiting a coroutine runs it inside the awaiting routine until it ends.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() noexcept {}

private:
    Handle handle_;
};

enum class WaitKind { None, NextFrame, ScaledSeconds, RealSeconds, Until };

namespace detail {
// Records what the innermost routine waits for; defined with the engine.
void SuspendRoutine(Coroutine::Handle leaf, WaitKind kind, double seconds, std::function<bool()> until);
}

struct WaitForSeconds {
    float seconds;
    explicit WaitForSeconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Coroutine::Handle h) { detail::SuspendRoutine(h, WaitKind::ScaledSeconds, seconds, {}); }
    void await_resume() const noexcept {}
};

struct WaitForSecondsRealtime {
    float seconds;
    explicit WaitForSecondsRealtime(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Coroutine::Handle h) { detail::SuspendRoutine(h, WaitKind::RealSeconds, seconds, {}); }
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Coroutine::Handle h) { detail::SuspendRoutine(h, WaitKind::NextFrame, 0, {}); }
    void await_resume() const noexcept {}
};

struct WaitUntil {
    std::function<bool()> condition;
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    bool await_ready() const { return condition && condition(); }
    void await_suspend(Coroutine::Handle h) { detail::SuspendRoutine(h, WaitKind::Until, 0, condition); }
    void await_resume() const noexcept {}
};

// Identifies a started routine for StopCoroutine; 0 means none.
struct CoroutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(CoroutineHandle, CoroutineHandle) = default;
};

}  // namespace nl
