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
#include <utility>
#include <vector>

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

// The car on `body`'s object or a parent when it is this player's own: any car offline, online
// only the local player's (the copy of another player's car is served on his own screen).
vehicle::CarController* ownCarOf(engine::Collider& body);

// The colliders of each car inside a volume: a car made of several enters once (its first
// collider in) and leaves once (its last out).
class CarsInside {
public:
    // True when `car` (not null) had no collider inside until now.
    bool enter(const vehicle::CarController* car);
    // True when the last collider of `car` (not null) has left.
    bool exit(const vehicle::CarController* car);

private:
    std::vector<std::pair<const vehicle::CarController*, int>> counts_;
};

// The floating reward text "Money_Gold", attached under the "Denemes" container at its origin.
// Null when the template or the container is missing (logged), so an activity still pays.
engine::SceneObject* showRewardText(engine::World& world, const std::string& text);

} // namespace game
