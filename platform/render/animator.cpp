/*
 * Tracks one running state as an index into the state list plus a clock. play() or onStart() picks
 * the index, onUpdate() advances the clock by frame time times speed, and normalizedTime() divides
 * it by the state's length. Index -1 means no state has been entered, and the clock stands still
 * until one is.
 */
#include "platform/render/animator.h"
#include "platform/engine/reflect.h"

#include <algorithm>

namespace engine {

int Animator::indexOf(const std::string& state) const {
    auto it = std::find(states.begin(), states.end(), state);
    return it == states.end() ? -1 : int(it - states.begin());
}

bool Animator::hasState(const std::string& state) const { return indexOf(state) >= 0; }

const std::string& Animator::currentState() const {
    // Static, so the returned reference stays valid when no state runs or the index no longer fits
    // the list.
    static const std::string none;
    return current_ >= 0 && size_t(current_) < states.size() ? states[size_t(current_)] : none;
}

void Animator::play(std::string state) {
    const int i = indexOf(state);
    if (i < 0) {
        world().log().write("Animator on \"" + object().name() + "\" has no state \"" + state + "\"");
        return;
    }
    if (i == current_) return;
    current_ = i;
    time_ = 0;
}

float Animator::normalizedTime() const {
    if (current_ < 0 || size_t(current_) >= stateLengths.size() || stateLengths[size_t(current_)] <= 0) return 0;
    // Neither wrapped nor clamped: 3 s into a 2 s state gives 1.5.
    return float(time_ / stateLengths[size_t(current_)]);
}

void Animator::onStart() {
    if (current_ >= 0 || states.empty()) return; // a script may have chosen a state already
    const int i = defaultState.empty() ? 0 : indexOf(defaultState);
    if (i >= 0) current_ = i;
}

void Animator::onUpdate() {
    if (current_ >= 0) time_ += world().time().deltaTime() * double(speed);
}

void Animator::bind(engine::TypeBuilder<Animator>& t) {
    t.field("states", &Animator::states).field("stateLengths", &Animator::stateLengths)
     .field("defaultState", &Animator::defaultState).field("speed", &Animator::speed);
    // Assigning the property goes through play(), so naming the running state does not restart it.
    propertyField(t, "state", &Animator::currentState, &Animator::play);
    readOnlyField(t, "normalizedTime", &Animator::normalizedTime);
    t.method("play", &Animator::play);
}

} // namespace engine
