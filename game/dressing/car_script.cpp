/*
 * Drives a four-wheeled car from the input axes. Each update first sends torque, braking and
 * steering to the wheel colliders and moves the drawn wheels to match, then works out gear and
 * engine pitch, then puffs smoke at slipping tyres. The speed read from the rigid body links these
 * steps: it limits the drive torque and selects the gear. Start must come first, since it finds
 * the car's body and creates the smoke effects.
 */
#include "game/dressing/car_script.h"

#include "platform/render/property_field.h"

#include <algorithm>
#include <cmath>

namespace game {

// A negative index turns into a huge size_t and fails the range test, so callers need only check
// for null, which also covers an unassigned wheel.
engine::WheelCollider* CarScript::wheel(int i) const { return size_t(i) < WCs.size() ? WCs[size_t(i)].get() : nullptr; }

// With gearLength 3, a body moving at 20 reads as 60. The length of the velocity has no sign, so
// reversing counts as positive speed too.
float CarScript::currentSpeed() const {
    engine::Rigidbody* body = rb ? rb.get() : r_Rigidbody.get();
    return body ? glm::length(body->velocity()) * gearLength : 0.f;
}

void CarScript::onStart() {
    // Fixes both lists at one entry per wheel, whatever length the scene data gave them.
    skidSmoke.resize(kWheels);
    skidTrails.resize(kWheels);
    for (int i = 0; i < kWheels; ++i) {
        engine::SceneObject* smoke = smokeTemplate.empty() ? nullptr : world().instantiate(smokeTemplate);
        engine::ParticleEffect* effect = smoke ? smoke->getComponentInChildren<engine::ParticleEffect>() : nullptr;
        skidSmoke[size_t(i)] = effect;
        // Stopped at once, so that smoke comes from the single particles CheckForSkid emits.
        if (effect) effect->stop();
    }
    r_Rigidbody = getComponent<engine::Rigidbody>();
    // The local position is used as it stands, so the marker has to be a direct child of the car
    // for it to be the right point.
    if (r_Rigidbody && t_CenterOfMass) r_Rigidbody->setCenterOfMass(t_CenterOfMass->localPosition());
    if (brakeLight) brakeLight->setActive(false);
}

void CarScript::onUpdate() {
    const engine::Input& input = world().input();
    Go(input.getAxis("Vertical"), input.getAxis("Horizontal"), input.getAxis("Jump"));
    CalculateEngineSound();
    CheckForSkid();
}

void CarScript::Go(float accel, float steer, float brake) {
    const float brakeTorque = std::clamp(brake, 0.f, 1.f) * maxBrakeTorque;
    if (brakeLight) brakeLight->setActive(brakeTorque != 0);
    const float steerAngle = std::clamp(steer, -1.f, 1.f) * maxSteerAngle;
    // At maxSpeed the drive torque drops to zero but no brake is applied, so the car can still
    // roll faster downhill. The limit holds in reverse as well.
    const float motorTorque = currentSpeed() < maxSpeed ? std::clamp(accel, -1.f, 1.f) * torque : 0.f;
    for (int i = 0; i < kWheels; ++i) {
        engine::WheelCollider* wc = wheel(i);
        if (!wc) continue;
        wc->motorTorque = motorTorque;
        wc->brakeTorque = brakeTorque;
        if (i < 2) wc->steerAngle = steerAngle;
        // The physics values are already set here, so a wheel with no drawn counterpart still
        // drives, brakes and steers.
        if (size_t(i) >= Wheels.size() || !Wheels[size_t(i)]) continue;
        engine::Vec3 position;
        engine::Quat rotation;
        wc->getWorldPose(position, rotation);
        // The pose is the wheel's place in the world: set as such, a drawn wheel under the car
        // body is not turned twice by the car's own heading.
        Wheels[size_t(i)]->setPosition(position);
        Wheels[size_t(i)]->setRotation(rotation);
    }
}

void CarScript::CalculateEngineSound() {
    if (numGears <= 0) return;
    const float band = 1.f / float(numGears);
    const auto speedShare = [this] { return std::abs(currentSpeed() / maxSpeed); };
    // Gears count from 0, and each covers an equal share of maxSpeed. With five gears, gear 1
    // spans 0.2 to 0.4; at speed 60 of 200 the share is 0.3, halfway through, so the target is
    // 0.5.
    const float low = band * float(currentGear), high = band * float(currentGear + 1);
    const float target = low == high ? 0.f : std::clamp((speedShare() - low) / (high - low), 0.f, 1.f);
    // Eases towards the target by five times the frame time: a 0.02 s frame closes a tenth of the
    // gap, and one of 0.2 s or more closes it all. The clamp prevents overshoot on slow frames.
    currentGearPerc += (target - currentGearPerc) * std::clamp(float(world().time().deltaTime()) * 5, 0.f, 1.f);
    const float g = float(currentGear) / float(numGears);
    // Higher gears start from a higher base: gear 1 of 5 at half its band gives 0.2 + 0.8 * 0.5 =
    // 0.6.
    rpm = g + (1 - g) * std::clamp(currentGearPerc, 0.f, 1.f);

    // Both shift tests measure against the gear before the change.
    const int gear = currentGear;
    // At most one gear is changed per call, so a sudden jump in speed takes several updates to
    // work through. The bounds keep currentGear within 0 to numGears - 1.
    if (speedShare() < band * float(gear) && gear > 0) --currentGear;
    if (speedShare() > band * float(gear + 1) && currentGear < numGears - 1) ++currentGear;

    // With pitches 1 and 6, an rpm of 0.6 gives 4, and the final quarter brings it to 1.
    if (highAccel) highAccel->pitch = std::min(highPitch, lowPitch + (highPitch - lowPitch) * std::clamp(rpm, 0.f, 1.f)) * 0.25f;
}

void CarScript::CheckForSkid() {
    for (int i = 0; i < kWheels; ++i) {
        engine::WheelCollider* wc = wheel(i);
        if (!wc) continue;
        engine::WheelHit hit;
        // A wheel in the air has no contact and therefore no slip to judge.
        if (!wc->getGroundHit(hit)) continue;
        if (!isSkidding(hit)) continue;
        engine::ParticleEffect* smoke = size_t(i) < skidSmoke.size() ? skidSmoke[size_t(i)].get() : nullptr;
        if (!smoke) continue;
        // Moves the effect one radius down the wheel's own axis, to the foot of the tyre, before
        // emitting, so the particle starts there.
        smoke->object().setPosition(wc->object().position() - wc->object().up() * wc->radius);
        smoke->emit(1);
    }
}

void CarScript::StartSkidTrail(int i) {
    engine::WheelCollider* wc = wheel(i);
    if (!wc || skidTrailTemplate.empty()) return;
    // wheel(i) was found, so i lies within WCs and the list cannot grow beyond its length.
    if (size_t(i) >= skidTrails.size()) skidTrails.resize(size_t(i) + 1);
    // One trail per wheel: a repeated call changes nothing while the slot is filled.
    if (skidTrails[size_t(i)]) return;
    engine::SceneObject* trail = world().instantiate(skidTrailTemplate, &wc->object());
    if (!trail) return;
    trail->setLocalPosition(engine::Vec3(0, -wc->radius, 0));
    skidTrails[size_t(i)] = trail;
}

void CarScript::bind(engine::TypeBuilder<CarScript>& t) {
    t.field("WCs", &CarScript::WCs)
        .field("Wheels", &CarScript::Wheels)
        .field("brakeLight", &CarScript::brakeLight)
        .field("t_CenterOfMass", &CarScript::t_CenterOfMass)
        .field("maxSteerAngle", &CarScript::maxSteerAngle)
        .field("maxBrakeTorque", &CarScript::maxBrakeTorque)
        .field("highAccel", &CarScript::highAccel)
        .field("torque", &CarScript::torque)
        .field("r_Rigidbody", &CarScript::r_Rigidbody)
        .field("rb", &CarScript::rb)
        .field("gearLength", &CarScript::gearLength)
        .field("lowPitch", &CarScript::lowPitch)
        .field("highPitch", &CarScript::highPitch)
        .field("numGears", &CarScript::numGears)
        .field("rpm", &CarScript::rpm)
        .field("currentGear", &CarScript::currentGear)
        .field("currentGearPerc", &CarScript::currentGearPerc)
        .field("maxSpeed", &CarScript::maxSpeed)
        .field("skidTrailTemplate", &CarScript::skidTrailTemplate)
        .field("skidTrails", &CarScript::skidTrails)
        .field("smokeTemplate", &CarScript::smokeTemplate)
        .field("skidSmoke", &CarScript::skidSmoke)
        .method("Go", &CarScript::Go)
        .method("CalculateEngineSound", &CarScript::CalculateEngineSound)
        .method("CheckForSkid", &CarScript::CheckForSkid)
        .method("StartSkidTrail", &CarScript::StartSkidTrail);
    // The speed is computed on request and has no variable behind it, so it is exposed for reading
    // only.
    engine::readOnlyField(t, "currentSpeed", &CarScript::currentSpeed);
}

} // namespace game
