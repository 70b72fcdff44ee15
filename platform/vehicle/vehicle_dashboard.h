#pragma once
// VehicleDashboard: the readings of the player's car for the HUD (and for scripts that check the
// player's speed, such as speed cameras). It refreshes on every physics step and every frame,
// so a reading taken inside a trigger callback is as fresh as the car's own.
#include "platform/engine/engine.h"

namespace vehicle {

class VehicleDashboard : public engine::Component {
public:
    float speed = 0; // km/h
    float engineRPM = 0;
    float maxEngineRPM = 0; // the car's rev limiter
    float fuelCapacity = 0;
    int gear = 0;    // 1-based forward gear, -1 in reverse, 0 without a car
    float fuel = 0;
    float nitrous = 0;
    float damage = 0;
    bool driftingNow = false;

    // The player's car speed in km/h right now.
    float currentSpeed();

    static void bind(engine::TypeBuilder<VehicleDashboard>& t);
    void onFixedStep() override { refresh(); }
    void onUpdate() override { refresh(); }

private:
    void refresh();
};

} // namespace vehicle
