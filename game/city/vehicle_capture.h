#pragma once
// The shared pieces of the city's trigger activities (pickups, money zones, speed checkers,
// ramps, service points), offline and online.
//
// Capture: a trigger script keeps one captured car in its own `targetVehicle` field and calls
//     if (!captureVehicle(targetVehicle, other)) return;   // from onTriggerEnter
//     releaseVehicle(targetVehicle, other);                // from onTriggerExit
// Every later test of the handler (speed, whose car it is) reads the captured car, which stays
// the first car in until a car leaves, even when two cars overlap.
//
// Reward text: showRewardText(world, "500") puts a copy of "Money_Gold" under the container
// tagged "Denemes"; the copy removes itself after its own lifetime.
#include "platform/engine/engine.h"

#include <string>

namespace engine {
class Collider;
}
namespace vehicle {
class CarController;
}

namespace game {

// Captures the car controller on `other`'s object or a parent when nothing is captured yet;
// returns the captured car (possibly an earlier one), or null when the entry is to be ignored.
vehicle::CarController* captureVehicle(engine::Ref<vehicle::CarController>& captured, engine::Collider& other);

// Clears the capture when the leaving body belongs to any car, whichever car was captured.
void releaseVehicle(engine::Ref<vehicle::CarController>& captured, engine::Collider& other);

// The floating reward text "Money_Gold", attached under the "Denemes" container at its origin.
// Null when the template or the container is missing (logged), so an activity still pays.
engine::SceneObject* showRewardText(engine::World& world, const std::string& text);

} // namespace game
