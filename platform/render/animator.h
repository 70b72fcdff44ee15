#pragma once
// Animation states by name ("OpenDoor", "CloseDoor" ...). There are no curves here: a state is a
// name with an optional length, and the animator tells which state runs and for how long, which
// is what the scripts and a pose-sampling renderer need.
#include "platform/engine/engine.h"
#include "platform/render/property_field.h"

#include <string>
#include <vector>

namespace engine {

class Animator : public Component {
public:
    std::vector<std::string> states;  // the states the model comes with
    std::vector<float> stateLengths;  // seconds, by state index; missing or 0: the state has no end
    std::string defaultState;         // entered on start; empty: the first state
    float speed = 1;

    // Enters `state` from its beginning. Asking for the state that already runs leaves it running;
    // an unknown name is logged and changes nothing.
    void play(std::string state);
    const std::string& currentState() const;
    bool hasState(const std::string& state) const;
    // Seconds spent in the current state, times speed.
    float stateTime() const { return float(time_); }
    // stateTime over the state's length; past 1 once such a state has run through, 0 without a length.
    float normalizedTime() const;

    void onStart() override;
    void onUpdate() override;

    static void bind(engine::TypeBuilder<Animator>& t);

private:
    int indexOf(const std::string& state) const;
    int current_ = -1;
    double time_ = 0;
};

} // namespace engine
