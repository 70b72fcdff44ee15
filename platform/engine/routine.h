#pragma once
// Timed routines: C++20 coroutines that wait game seconds (or real seconds, or one frame) and
// resume on the main thread. A routine belongs to a component and is cancelled with it.
//
//   engine::Routine Blink() { for (;;) { light->enabled = !light->enabled; co_await engine::seconds(0.5f); } }
//   startRoutine(Blink());
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace engine {

class RoutineHost {
public:
    virtual ~RoutineHost() = default;
    // Resume `h` (part of root routine `rootId`) once `seconds` have passed; realtime ignores time scale.
    virtual void resumeAfter(uint64_t rootId, std::coroutine_handle<> h, double seconds, bool realtime) = 0;
};

class Routine {
public:
    struct promise_type {
        RoutineHost* host = nullptr;
        uint64_t rootId = 0;
        std::coroutine_handle<> continuation; // the routine awaiting this one, if nested
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                if (auto c = h.promise().continuation) return c;
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) { reset(); h_ = std::exchange(o.h_, {}); }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    bool valid() const { return bool(h_); }
    bool done() const { return !h_ || h_.done(); }
    Handle release() { return std::exchange(h_, {}); }

    // Awaiting a routine runs it to its end inside the awaiting one.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
        auto& pp = parent.promise();
        h_.promise().host = pp.host;
        h_.promise().rootId = pp.rootId;
        h_.promise().continuation = parent;
        return h_;
    }
    void await_resume() {
        if (h_ && h_.promise().error) std::rethrow_exception(h_.promise().error);
    }

private:
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

struct WaitSeconds {
    double seconds;
    bool realtime = false;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        h.promise().host->resumeAfter(h.promise().rootId, h, seconds, realtime);
    }
    void await_resume() const noexcept {}
};

// Waits game seconds (scaled by the time scale).
inline WaitSeconds seconds(double s) { return {s, false}; }
// Waits real seconds, ignoring the time scale (e.g. while the game is paused).
inline WaitSeconds realSeconds(double s) { return {s, true}; }
// Resumes on the next frame.
inline WaitSeconds nextFrame() { return {0.0, false}; }

} // namespace engine
