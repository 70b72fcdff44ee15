#pragma once
// Game time. Physics steps at a fixed 0.02 s; frames at whatever rate the executable runs.
#include <cstdint>

namespace engine {

class Clock {
public:
    // Seconds of the current frame, scaled; inside a physics step, the step length.
    double deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    double unscaledDeltaTime() const { return unscaledDeltaTime_; }
    double fixedDeltaTime() const { return fixedDeltaTime_; }
    double time() const { return inFixedStep_ ? fixedTime_ : time_; }
    double unscaledTime() const { return unscaledTime_; }
    // The frame's game time, inside a physics step too: deferred calls and routines count from it.
    double frameTime() const { return time_; }
    double fixedTime() const { return fixedTime_; }
    double timeScale() const { return timeScale_; }
    void setTimeScale(double s) { timeScale_ = s < 0 ? 0 : s; }
    uint64_t frameCount() const { return frameCount_; }
    bool inFixedStep() const { return inFixedStep_; }
    // Longest frame the simulation will catch up on; protects against a spiral after a stall.
    static constexpr double kMaximumDeltaTime = 1.0 / 3.0;

private:
    friend class World;
    double deltaTime_ = 0, unscaledDeltaTime_ = 0, time_ = 0, unscaledTime_ = 0;
    double fixedDeltaTime_ = 0.02, fixedTime_ = 0, fixedAccumulator_ = 0;
    double timeScale_ = 1;
    uint64_t frameCount_ = 0;
    bool inFixedStep_ = false;
};

} // namespace engine
