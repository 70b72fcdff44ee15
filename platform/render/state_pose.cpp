/*
 * Turns an object to the rotation paired with its animator's current state, a step per update. A
 * change of state records the rotation held at that moment, and later updates interpolate from it
 * by the state's running time until the pose is reached.
 */
#include "platform/render/state_pose.h"

#include "platform/render/animator.h"
#include "platform/engine/reflect.h"

#include <algorithm>

namespace engine {

void StatePose::onUpdate() {
    if (!animator_) animator_ = getComponent<Animator>();
    const Animator* animator = animator_.get();
    if (!animator) return;
    const std::string& state = animator->currentState();
    if (reached_ && state == posing_) return;
    const auto it = std::find(states.begin(), states.end(), state);
    if (it == states.end() || size_t(it - states.begin()) >= localEulerAngles.size()) return;
    if (state != posing_) {
        posing_ = state;
        from_ = object().localRotation();
        reached_ = false;
    }
    const auto own = std::find(animator->states.begin(), animator->states.end(), state);
    const size_t index = size_t(own - animator->states.begin());
    const float length = index < animator->stateLengths.size() ? animator->stateLengths[index] : 0.f;
    // With a length of 0.5 and a state time of 0.2, t is 0.4. A zero or unknown length gives 1,
    // which also avoids dividing by zero.
    const float t = length > 0 ? std::min(1.0f, animator->stateTime() / length) : 1.0f;
    const Quat to = quatFromEulerDegrees(localEulerAngles[size_t(it - states.begin())]);
    object().setLocalRotation(glm::slerp(from_, to, t));
    reached_ = t >= 1;
}

void StatePose::bind(engine::TypeBuilder<StatePose>& t) {
    t.field("states", &StatePose::states).field("localEulerAngles", &StatePose::localEulerAngles);
}

} // namespace engine
