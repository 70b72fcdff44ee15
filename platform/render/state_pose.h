#pragma once
// Gives an Animator's states a pose: while a state runs, the object turns from where it was
// to that state's local rotation over the state's length (at once for a state without one).
// A door's "OpenDoor" and "CloseDoor" are two such poses about its hinge.
#include "platform/engine/engine.h"
#include "platform/render/animator.h"

#include <string>
#include <vector>

namespace engine {

class StatePose : public Component {
public:
    std::vector<std::string> states;
    std::vector<Vec3> localEulerAngles; // by index into `states`

    void onUpdate() override;
    static void bind(engine::TypeBuilder<StatePose>& t);

private:
    std::string posing_; // the state whose pose is being approached
    bool reached_ = false; // and the pose is reached: nothing to do until the state changes
    Quat from_{1, 0, 0, 0};
    Ref<Animator> animator_;
};

} // namespace engine
