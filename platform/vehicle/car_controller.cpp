#include "platform/vehicle/car_controller.h"

#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/driving_rules.h"
#include "platform/vehicle/handling_presets.h"
#include "platform/vehicle/mobile_controls.h"
#include "platform/vehicle/telemetry.h"
#include "platform/vehicle/tyre_smoke.h"
#include "platform/vehicle/vehicle_tuning.h"
#include "platform/engine/reflect.h"

#include <algorithm>
#include <cmath>

namespace vehicle {

using engine::Vec3;
using engine::WheelCollider;

namespace {
constexpr float kRadToDeg = 57.2957795f;
constexpr float kAssistRate = 2.0f;      // 1/s at full strength: how fast the assistance corrects
constexpr float kUpsideDownSpeed = 5.0f; // km/h below which a car that cannot drive on counts as stuck
constexpr float kDriveableTilt = 0.5f;   // cosine of the steepest lean a car still drives from (60 degrees)
constexpr int kFL = 0, kFR = 1, kRL = 2, kRR = 3;
constexpr float kGravity = 9.81f;
constexpr float kAntiLockMargin = 0.97f;  // brake torque over the grip's: just short of locking
constexpr float kAntiLockRelease = 0.8f;
constexpr float kSpinRelease = 0.6f;     // drive left to a spinning wheel, as a share of its grip
constexpr float kDriveGripFloor = 0.3f;  // share of the grip the drive keeps in a hard corner
constexpr float kSteerGripReserve = 1.6f; // full lock at speed asks this much of the grip
} // namespace

// ------------------------------------------------------------------ registration

void CarController::bind(engine::TypeBuilder<CarController>& t) {
    // The strings are the lookup names. "SaveFuelCapacty" is also the name onStart passes to
    // invokeRepeating, so the spelling has to match in both places.
    t.field("frontLeftWheel", &CarController::frontLeftWheel)
        .field("frontRightWheel", &CarController::frontRightWheel)
        .field("rearLeftWheel", &CarController::rearLeftWheel)
        .field("rearRightWheel", &CarController::rearRightWheel)
        .field("frontLeftWheelModel", &CarController::frontLeftWheelModel)
        .field("frontRightWheelModel", &CarController::frontRightWheelModel)
        .field("rearLeftWheelModel", &CarController::rearLeftWheelModel)
        .field("rearRightWheelModel", &CarController::rearRightWheelModel)
        .field("centerOfMassOffset", &CarController::centerOfMassOffset)
        .field("maxEngineTorque", &CarController::maxEngineTorque)
        .field("idleRPM", &CarController::idleRPM)
        .field("peakTorqueRPM", &CarController::peakTorqueRPM)
        .field("maxEngineRPM", &CarController::maxEngineRPM)
        .field("gearRatios", &CarController::gearRatios)
        .field("reverseRatio", &CarController::reverseRatio)
        .field("finalDrive", &CarController::finalDrive)
        .field("shiftUpRPM", &CarController::shiftUpRPM)
        .field("shiftDownRPM", &CarController::shiftDownRPM)
        .field("driveType", &CarController::driveType)
        .field("maxSpeed", &CarController::maxSpeed)
        .field("maxReverseSpeed", &CarController::maxReverseSpeed)
        .field("brakeTorque", &CarController::brakeTorque)
        .field("handbrakeTorque", &CarController::handbrakeTorque)
        .field("engineBrakeTorque", &CarController::engineBrakeTorque)
        .field("downforce", &CarController::downforce)
        .field("airDrag", &CarController::airDrag)
        .field("drivelineEfficiency", &CarController::drivelineEfficiency)
        .field("throttleInput", &CarController::throttleInput)
        .field("brakeInput", &CarController::brakeInput)
        .field("steerInput", &CarController::steerInput)
        .field("handbrakeInput", &CarController::handbrakeInput)
        .field("boostInput", &CarController::boostInput)
        .field("fuelInput", &CarController::fuelInput)
        .field("fuelConsumption", &CarController::fuelConsumption)
        .field("fuelConsumptionRate", &CarController::fuelConsumptionRate)
        .field("fuelTankCapacity", &CarController::fuelTankCapacity)
        .field("fuelTank", &CarController::fuelTank)
        .field("useNitrous", &CarController::useNitrous)
        .field("nitrous", &CarController::nitrous)
        .field("nitrousUseRate", &CarController::nitrousUseRate)
        .field("nitrousRefillRate", &CarController::nitrousRefillRate)
        .field("boostTorqueShare", &CarController::boostTorqueShare)
        .field("boostSpeedShare", &CarController::boostSpeedShare)
        .field("boostAcceleration", &CarController::boostAcceleration)
        .field("useDamage", &CarController::useDamage)
        .field("damage", &CarController::damage)
        .field("damageThreshold", &CarController::damageThreshold)
        .field("damagePerImpactSpeed", &CarController::damagePerImpactSpeed)
        .field("repairNow", &CarController::repairNow)
        .field("steerHelperLinearVelocityStrength", &CarController::steerHelperLinearVelocityStrength)
        .field("steerHelperAngularVelocityStrength", &CarController::steerHelperAngularVelocityStrength)
        .field("smokeColors", &CarController::smokeColors)
        .field("surfaceTags", &CarController::surfaceTags)
        .field("smokeSlipThreshold", &CarController::smokeSlipThreshold)
        .field("smokePreview", &CarController::smokePreview)
        .field("registerAsPlayerVehicle", &CarController::registerAsPlayerVehicle)
        .field("speed", &CarController::speed)
        .field("engineRPM", &CarController::engineRPM)
        .field("currentGear", &CarController::currentGear)
        .field("reversing", &CarController::reversing)
        .field("engineRunning", &CarController::engineRunning)
        .field("driftingNow", &CarController::driftingNow)
        .field("grounded", &CarController::grounded)
        .method("SaveFuelCapacty", &CarController::SaveFuelCapacty)
        .method("ResetCarNew", &CarController::ResetCarNew)
        .method("RepairCarOnline", &CarController::RepairCarOnline)
        .method("Repair", &CarController::Repair)
        .method("SaveTuning", &CarController::SaveTuning)
        .method("LoadTuning", &CarController::LoadTuning)
        .method("SetFrontSuspensionsDistance", &CarController::SetFrontSuspensionsDistance)
        .method("SetRearSuspensionsDistance", &CarController::SetRearSuspensionsDistance)
        .method("SetSmokeColor", &CarController::SetSmokeColor)
        .method("SetSmokePreview", &CarController::SetSmokePreview);
}

// ------------------------------------------------------------------ parts

WheelCollider* CarController::wheel(WheelSlot slot) const {
    // Resolves the reference on each call, so a removed wheel reads as null instead of leaving a
    // stale pointer.
    switch (slot) {
    case WheelSlot::FrontLeft: return frontLeftWheel.get();
    case WheelSlot::FrontRight: return frontRightWheel.get();
    case WheelSlot::RearLeft: return rearLeftWheel.get();
    case WheelSlot::RearRight: return rearRightWheel.get();
    }
    return nullptr;
}

engine::Rigidbody* CarController::body() const { return body_.get(); }
TyreSmoke* CarController::tyreSmoke(WheelSlot slot) const { return smoke_[size_t(slot)].get(); }

// Wheels left unset in the scene are taken from the children by where they sit: in front of or
// behind the body's origin, left or right of it.
void CarController::findParts() {
    if (!body_) body_ = object().getComponent<engine::Rigidbody>();
    std::array<engine::Ref<WheelCollider>*, 4> slots{&frontLeftWheel, &frontRightWheel, &rearLeftWheel, &rearRightWheel};
    if (!frontLeftWheel || !frontRightWheel || !rearLeftWheel || !rearRightWheel) {
        for (WheelCollider* w : object().getComponentsInChildren<WheelCollider>(true)) {
            const Vec3 local = object().inverseTransformPoint(w->object().position());
            // A wheel at x 0.7, z 1.3 gives 0 + 1 = 1, front right; x -0.7, z -1.2 gives 2 + 0 =
            // 2, rear left. Zero counts as front and as right.
            const int slot = (local.z >= 0 ? 0 : 2) + (local.x < 0 ? 0 : 1);
            // Fills empty slots only: a wheel assigned in the scene stays, and the first of two in
            // the same quarter wins.
            if (!*slots[size_t(slot)]) *slots[size_t(slot)] = w;
        }
    }
    for (int i = 0; i < 4; ++i) {
        WheelState& s = wheels_[size_t(i)];
        s.collider = slots[size_t(i)]->get();
        if (!s.collider) continue;
        // Taken once, before any preset is applied. applyGrip multiplies these originals, so the
        // factors do not pile up step after step.
        s.baseSideStiffness = s.collider->sidewaysFriction.stiffness;
        s.baseForwardStiffness = s.collider->forwardFriction.stiffness;
        // One smoke stream per wheel, made here unless the template brought its own.
        TyreSmoke* smoke = s.collider->object().getComponentInChildren<TyreSmoke>(true);
        if (!smoke) {
            auto& o = world().createObject("TyreSmoke", &s.collider->object());
            smoke = &o.addComponent<TyreSmoke>();
        }
        smoke_[size_t(i)] = smoke;
    }
    // Set even when a wheel is missing, so the search is not repeated.
    partsFound_ = true;
}

// Measured on the left side in the car's own space, so its heading does not matter. The 0.5 floor
// matters because the steering helper divides by the result; 2.6 stands in when a wheel is
// missing.
float CarController::measureWheelbase() const {
    WheelCollider* f = frontLeftWheel.get();
    WheelCollider* r = rearLeftWheel.get();
    if (!f || !r) return 2.6f;
    const Vec3 a = object().inverseTransformPoint(f->object().position());
    const Vec3 b = object().inverseTransformPoint(r->object().position());
    return std::max(0.5f, std::abs(a.z - b.z));
}

// ------------------------------------------------------------------ hooks

void CarController::onCreate() { settings_ = &settingsOf(world()); }

void CarController::onEnable() {
    if (!settings_) settings_ = &settingsOf(world());
    if (registerAsPlayerVehicle) settings_->registerPlayerVehicle(*this, true);
}

// The suspension setters may run before onStart, so they and onStart both come through here and
// the first caller does the search.
void CarController::ensureParts() {
    if (!partsFound_) findParts();
}

void CarController::onStart() {
    ensureParts();
    wheelbase_ = measureWheelbase();
    // Adds to the body's present centre of mass, so running this twice would shift it twice.
    if (engine::Rigidbody* rb = body_.get()) rb->setCenterOfMass(rb->centerOfMass() + centerOfMassOffset);
    drivetrain_.reset();
    // The saved amount replaces the field's value. The key is the same for each car, so they share
    // one stored tank.
    fuelTank = std::clamp(world().prefs().getFloat(kFuelKey), 0.0f, fuelTankCapacity);
    // With consumption on, consumeFuel stores the tank at each step anyway; this timer also covers
    // the case where it is off.
    invokeRepeating("SaveFuelCapacty", 30, 30);
}

void CarController::onFixedStep() {
    engine::Rigidbody* rb = body_.get();
    if (!rb) return;
    const float dt = float(world().time().fixedDeltaTime());
    if (repairNow) Repair();

    const Vec3 velocity = rb->velocity();
    velocityBeforeStep_ = velocity;
    speed = glm::length(velocity) * 3.6f;
    const float forwardSpeed = glm::dot(velocity, object().forward());
    readWheels();
    const bool controlled = settings_->controlledVehicle() == this;
    if (controlled) readPlayerInput();
    else if (playerDriven_) drive(0, 0, false, false); // the player let go of this car
    playerDriven_ = controlled;

    applyEngine(dt, forwardSpeed);
    consumeFuel(dt);
    applyBrakes();
    applySteering(dt, forwardSpeed);
    applyGrip();
    applySteeringHelper(dt, forwardSpeed);
    // Downforce grows with the air over the car from the front, up to its top speed: a car
    // falling off the world must not be pulled down ever harder by its own fall.
    if (downforce > 0) {
        const float airflow = std::min(std::abs(forwardSpeed), maxSpeed / 3.6f * (1.0f + boostSpeedShare));
        rb->addForce(-object().up() * downforce * airflow * airflow);
    }
    if (airDrag > 0 && glm::dot(velocity, velocity) > 1e-4f) rb->addForce(-velocity * airDrag * glm::length(velocity));
    if (!grounded) steadyInTheAir(*rb, dt);

    const WheelState& rr = wheels_[kRR];
    driftingNow = nextDriftingFlag(driftingNow, rr.grounded ? rr.hit.sidewaysSlip : 0.0f, speed, reversing);
    updateSmoke();
    checkUpsideDown(dt);
    if (settings_->activePlayerVehicle() == this) {
        settings_->dashboardSpeed = speed;
        if (settings_->telemetry) settings_->telemetry->record(*this, world().time().fixedTime());
    }
}

// Can be called at any time: without a body it returns the last speed, and without settings it
// leaves the dashboard alone.
float CarController::refreshSpeed() {
    if (engine::Rigidbody* rb = body_.get()) speed = glm::length(rb->velocity()) * 3.6f;
    if (settings_ && settings_->activePlayerVehicle() == this) settings_->dashboardSpeed = speed;
    return speed;
}

void CarController::onUpdate() {
    // The readings reflect the body after the frame's last physics step.
    refreshSpeed();
    const std::array<engine::SceneObject*, 4> models{frontLeftWheelModel.get(), frontRightWheelModel.get(),
                                                      rearLeftWheelModel.get(), rearRightWheelModel.get()};
    for (int i = 0; i < 4; ++i) {
        WheelCollider* w = wheel(WheelSlot(i));
        if (!models[size_t(i)] || !w) continue;
        Vec3 p;
        engine::Quat q;
        // The pose carries suspension travel, steering and spin. It goes one way, from collider to
        // model, so moving a model does not affect the driving.
        w->getWorldPose(p, q);
        models[size_t(i)]->setPosition(p);
        models[size_t(i)]->setRotation(q);
    }
}

// Damage follows what the car felt: the change of its own speed into the surface over the step
// of the hit, which is the impulse it took against its own mass. A pole or a ball barely slows
// it; a wall stops it. Scraping along a wall does little, and several contacts begun in one step
// count as one hit.
void CarController::onCollisionEnter(const engine::Collision& c) {
    if (!useDamage || !body_) return;
    const Vec3 felt = body_->velocity() - velocityBeforeStep_;
    const bool hasNormal = glm::length(c.normal) > 0.5f;
    const float impact = hasNormal ? std::abs(glm::dot(felt, glm::normalize(c.normal))) : glm::length(felt);
    const bool sameStep = hitStep_ == world().time().fixedTime();
    const float already = sameStep ? hitImpact_ : 0.0f;
    if (impact <= already) return;
    hitStep_ = world().time().fixedTime();
    hitImpact_ = impact;
    const float harm = [&](float v) { return std::max(0.0f, v - damageThreshold) * damagePerImpactSpeed; }(impact) -
                       std::max(0.0f, already - damageThreshold) * damagePerImpactSpeed;
    damage = std::min(100.0f, damage + harm);
}

// ------------------------------------------------------------------ driving

void CarController::readWheels() {
    grounded = false;
    for (int i = 0; i < 4; ++i) {
        WheelState& w = wheels_[size_t(i)];
        w.collider = wheel(WheelSlot(i)); // reads null once a script has removed the wheel
        w.grounded = w.collider && w.collider->isActiveAndEnabled() && w.collider->getGroundHit(w.hit);
        // Clears the last contact, so an airborne or disabled wheel reports no slip and no load to
        // the later steps.
        if (!w.grounded) w.hit = engine::WheelHit{};
        grounded = grounded || w.grounded;
    }
}

void CarController::readPlayerInput() {
    const DriverControls c = readPlayerControls(world());
    drive(c.vertical, c.horizontal, c.handbrake, c.boost);
}

void CarController::drive(float vertical, float horizontal, bool handbrake, bool boost) {
    const float forwardSpeed = body_ ? glm::dot(body_->velocity(), object().forward()) : 0.0f;
    // The same stick position can mean brake or drive depending on how the car is rolling, so the
    // signed speed and the current reverse state go in with it.
    const Pedals p = pedalsFromVertical(std::clamp(vertical, -1.0f, 1.0f), forwardSpeed, reversing);
    throttleInput = p.throttle;
    brakeInput = p.brake;
    reversing = p.reverse;
    steerInput = std::clamp(horizontal, -1.0f, 1.0f);
    handbrakeInput = handbrake ? 1.0f : 0.0f;
    boostInput = boost;
}

void CarController::applyEngine(float dt, float forwardSpeed) {
    std::array<int, 4> driven{};
    int count = 0;
    // All-wheel drive passes both tests and lists four wheels; the other two types pass one.
    if (driveType != DriveType::RearWheels) { driven[size_t(count++)] = kFL; driven[size_t(count++)] = kFR; }
    if (driveType != DriveType::FrontWheels) { driven[size_t(count++)] = kRL; driven[size_t(count++)] = kRR; }

    float wheelRPM = 0;
    int present = 0;
    for (int i = 0; i < count; ++i)
        if (const WheelState& w = wheels_[size_t(driven[size_t(i)])]; w.collider) {
            wheelRPM += w.collider->rpm();
            ++present;
        }
    // Averaged over the wheels that exist, so a lost wheel does not halve the reading.
    if (present) wheelRPM /= float(present);

    const bool boosting = useNitrous && boostInput && throttleInput > 0 && nitrous > 0;
    const EngineCurve engineNow{maxEngineTorque * (boosting ? 1.0f + boostTorqueShare : 1.0f), idleRPM, peakTorqueRPM, maxEngineRPM};
    const GearboxSpec box{gearRatios, reverseRatio, finalDrive, shiftUpRPM, shiftDownRPM};
    float radius = 0;
    for (const WheelState& w : wheels_) radius = w.collider ? std::max(radius, w.collider->radius) : radius;
    // The wheel speed the road alone would give: 20 m/s on a 0.34 m radius is 20 / 2.136 * 60,
    // about 562 rpm. It differs from wheelRPM when the tyres slip.
    const float roadRPM = radius > 0 ? forwardSpeed / (2.0f * 3.14159265f * radius) * 60.0f : wheelRPM;
    const DrivetrainOutput out = drivetrain_.step(engineNow, box, wheelRPM, roadRPM, throttleInput, reversing, fuelInput, dt);
    engineRPM = out.engineRPM;
    currentGear = drivetrain_.gear();
    engineRunning = drivetrain_.running();

    // Burning and refilling exclude each other within a step, and the store stays between 0 and
    // 100 while doing so.
    if (boosting) nitrous = std::max(0.0f, nitrous - nitrousUseRate * dt);
    else if (useNitrous) nitrous = std::min(100.0f, nitrous + nitrousRefillRate * dt);

    // Damage takes at most half the torque, so a wreck still drives: 60 gives 1 - 0.5 * 0.6 = 0.7.
    float torque = out.wheelTorque * std::clamp(drivelineEfficiency, 0.0f, 1.0f) * (1.0f - 0.5f * std::clamp(damage, 0.0f, 100.0f) / 100.0f);
    const float limit = reversing ? maxReverseSpeed : maxSpeed * (boosting ? 1.0f + boostSpeedShare : 1.0f);
    // The direction is tested as well, so a car sliding backwards above the limit still gets drive
    // to pull it forward.
    const bool pastLimit = speed >= limit && (reversing ? forwardSpeed < 0 : forwardSpeed > 0);
    if (pastLimit) torque = 0;
    if (boosting && !pastLimit && grounded && body_)
        body_->addForce(object().forward() * (reversing ? -boostAcceleration : boostAcceleration), engine::ForceMode::Acceleration);
    // Traction control, wheel by wheel: the drive never asks more of a tyre than its grip on the
    // ground gives (times the preset's headroom, which lets drift presets spin the rear wheels
    // on full power).
    const float headroom = handlingPreset(settings_->selectedPreset).tractionHeadroom;
    // Only a floored pedal in a turn is asked to break the tail loose; on a straight it is not.
    const float provoked = std::clamp((throttleInput - 0.85f) / 0.15f, 0.0f, 1.0f) * std::min(1.0f, std::abs(steerInput) * 2);
    // With headroom 1.5, full throttle and steering at 0.25, provoked is 1 * 0.5 and allowed 1.25.
    // At 85% throttle or less it stays 1. A headroom of 1 or below is used as it is.
    const float allowed = headroom > 1.0f ? 1.0f + (headroom - 1.0f) * provoked : headroom;
    // Clears the undriven wheels too; otherwise a change of driveType would leave old torque on
    // them.
    for (WheelState& w : wheels_)
        if (w.collider) w.collider->motorTorque = 0;
    for (int i = 0; i < count; ++i) {
        WheelState& w = wheels_[size_t(driven[size_t(i)])];
        if (!w.collider) continue;
        float share = present ? torque / float(present) : 0;
        // A headroom of 0 or less switches traction control off, and a wheel in the air has no
        // grip to measure against.
        if (headroom > 0 && w.grounded) {
            // What cornering takes from the tyre is not there for the drive; a wheel already
            // spinning past its peak gets less still until it bites again.
            const auto& side = w.collider->sidewaysFriction;
            const float cornering = std::min(1.0f, std::abs(w.hit.sidewaysSlip) / std::max(side.extremumSlip, 1e-3f));
            const bool spinning = std::abs(w.hit.forwardSlip) > w.collider->forwardFriction.extremumSlip;
            // Grip is shared between directions as on a circle: cornering at 0.8 of the peak slip
            // leaves sqrt(1 - 0.64) = 0.6 for the drive, and at the full peak the floor of 0.3
            // takes over.
            float most = gripTorque(w) * std::max(kDriveGripFloor, std::sqrt(1.0f - cornering * cornering));
            // The spin cut applies when allowed is at most 1; above that, wheelspin is wanted and
            // must not be throttled back.
            most *= spinning && allowed <= 1.0f ? kSpinRelease : allowed;
            // Limits both signs because torque is negative in reverse.
            share = std::clamp(share, -most, most);
        }
        w.collider->motorTorque = share;
    }
}

void CarController::applyBrakes() {
    const bool coasting = throttleInput <= 0 && brakeInput <= 0;
    for (int i = 0; i < 4; ++i) {
        WheelCollider* c = wheels_[size_t(i)].collider;
        if (!c) continue;
        float t = std::clamp(brakeInput, 0.0f, 1.0f) * brakeTorque;
        // Anti-lock: the foot brake stops short of what locks the wheel, where a tyre grips best.
        // A wheel already slowing past the road lets off further until it rolls again.
        if (const WheelState& w = wheels_[size_t(i)]; w.grounded) {
            // Slip is negative when the wheel turns slower than the road passes. With a peak at
            // 0.4, the brake eases from -0.2 on.
            const bool locking = w.hit.forwardSlip < -0.5f * c->forwardFriction.extremumSlip;
            t = std::min(t, gripTorque(w) * (locking ? kAntiLockRelease : kAntiLockMargin));
        }
        // Added after the anti-lock cap, so the handbrake can still lock the rear wheels.
        if (i >= kRL) t += std::clamp(handbrakeInput, 0.0f, 1.0f) * handbrakeTorque;
        // Comparing two truths covers both axles: with rear drive it holds for i >= 2, with front
        // drive for i < 2.
        const bool drivenWheel = driveType == DriveType::AllWheels || (driveType == DriveType::RearWheels) == (i >= kRL);
        if (coasting && drivenWheel) t += engineBrakeTorque;
        c->brakeTorque = t;
    }
}

// Peak friction times load times radius: 1.0 * 3000 N * 0.34 m = 1020 Nm. The wheel must have a
// collider, and without ground contact the load, and so the result, is 0.
float CarController::gripTorque(const WheelState& w) const {
    const engine::WheelFrictionCurve& f = w.collider->forwardFriction;
    return f.evaluate(f.extremumSlip) * w.hit.force * w.collider->radius;
}

// The steering angle that asks for the tyres' cornering grip at this speed, with a reserve for
// their slip angle: past it a wheel only scrubs, or swings the tail round.
float CarController::gripSteerAngle(float forwardSpeed) const {
    const float v2 = forwardSpeed * forwardSpeed;
    // Near standstill the division below would blow up; 90 degrees leaves the limit to the preset.
    if (v2 < 1.0f) return 90.0f;
    const float mu = wheels_[kFL].collider ? wheels_[kFL].collider->sidewaysFriction.evaluate(wheels_[kFL].collider->sidewaysFriction.extremumSlip) : 1.0f;
    // Follows from tan(angle) = wheelbase / turn radius and v² / radius = mu * g. With mu 1 and
    // wheelbase 2.6, 10 m/s allows about 22 degrees and 20 m/s about 5.8.
    return std::atan(kSteerGripReserve * mu * kGravity * wheelbase_ / v2) * kRadToDeg;
}

void CarController::applySteering(float dt, float forwardSpeed) {
    const HandlingPreset& preset = handlingPreset(settings_->selectedPreset);
    // Uses speed in km/h: with a fade speed of 100, a car at 50 is halfway, so locks of 35 and 10
    // degrees give 22.5. A fade speed of 0 keeps the full lock.
    const float fade = preset.steerFadeSpeed > 0 ? std::clamp(speed / preset.steerFadeSpeed, 0.0f, 1.0f) : 0.0f;
    const float lock = std::min(preset.maxSteerAngle + (preset.highSpeedSteerAngle - preset.maxSteerAngle) * fade,
                                gripSteerAngle(forwardSpeed) * preset.steerReserve);
    float target = std::clamp(steerInput, -1.0f, 1.0f) * lock;
    // At low speed the direction of travel is mostly noise, and in reverse it points behind the
    // nose, so both are left out.
    if (preset.counterSteer > 0 && forwardSpeed > 3.0f && body_) {
        // Steer into the slide: the angle between the nose and where the car is going.
        const Vec3 local = object().inverseTransformDirection(body_->velocity());
        // Sliding 2 m/s to the right at 20 m/s forward is 5.7 degrees; counterSteer 0.5 adds about
        // 2.9 to the right.
        target += preset.counterSteer * std::atan2(local.x, local.z) * kRadToDeg;
    }
    // Limited by the preset's largest angle instead of lock, so countersteering may go beyond what
    // the speed allows the driver.
    target = std::clamp(target, -preset.maxSteerAngle, preset.maxSteerAngle);
    const float step = preset.steerRate * dt;
    // The angle moves towards the target by a limited step: 120 degrees per second at 0.02 s
    // allows 2.4.
    currentSteerAngle_ += std::clamp(target - currentSteerAngle_, -step, step);
    for (int i : {kFL, kFR})
        if (WheelCollider* c = wheels_[size_t(i)].collider) c->steerAngle = currentSteerAngle_;
}

void CarController::applyGrip() {
    const HandlingPreset& preset = handlingPreset(settings_->selectedPreset);
    const float handbrake = std::clamp(handbrakeInput, 0.0f, 1.0f);
    for (int i = 0; i < 4; ++i) {
        WheelState& w = wheels_[size_t(i)];
        if (!w.collider) continue;
        // The handbrake blends the rear grip towards its reduced share: rearGrip 1,
        // handbrakeRearGrip 0.5 and a half-pulled lever give 1 - 0.5 * 0.5 = 0.75.
        float side = i < kRL ? preset.frontGrip : preset.rearGrip * (1.0f - handbrake * (1.0f - preset.handbrakeRearGrip));
        w.collider->sidewaysFriction.stiffness = w.baseSideStiffness * side;
        w.collider->forwardFriction.stiffness = w.baseForwardStiffness * preset.forwardGrip;
    }
}

void CarController::applySteeringHelper(float dt, float forwardSpeed) {
    int onGround = 0;
    for (const WheelState& w : wheels_) onGround += w.grounded ? 1 : 0;
    // The helper writes the body's velocity directly, which would bend a jump or a roll if it ran
    // with fewer wheels down.
    if (onGround < 3 || !body_) return;
    engine::Rigidbody& rb = *body_;
    const Vec3 up = object().up();

    const float linear = std::clamp(steerHelperLinearVelocityStrength * kAssistRate * dt, 0.0f, 1.0f);
    if (linear > 0) {
        const Vec3 v = rb.velocity();
        // The part along the car's up axis is set aside and added back, so suspension movement and
        // bumps are not changed.
        const Vec3 vertical = up * glm::dot(v, up);
        const Vec3 flat = v - vertical;
        const float length = glm::length(flat);
        if (length > 1.0f) {
            Vec3 nose = object().forward() - up * glm::dot(object().forward(), up);
            if (glm::length(nose) > 1e-3f) {
                // In reverse the tail leads, so the motion is pulled towards the opposite of the
                // nose.
                nose = glm::normalize(nose) * (forwardSpeed >= 0 ? 1.0f : -1.0f);
                const Vec3 dir = glm::normalize(flat + (nose * length - flat) * linear);
                // Only the direction turns; the old length is restored, so the helper adds no
                // speed.
                rb.setVelocity(dir * length + vertical);
            }
        }
    }

    const float angular = std::clamp(steerHelperAngularVelocityStrength * kAssistRate * dt, 0.0f, 1.0f);
    if (angular > 0) {
        const Vec3 w = rb.angularVelocity();
        const float yaw = glm::dot(w, up);
        // No more yaw than the tyres can carry at this speed: asking for more spins the car.
        const float most = kGravity * 1.2f / std::max(std::abs(forwardSpeed), 1.0f);
        // The yaw rate that the steered wheels ask for: 20 m/s at 5 degrees on a 2.6 wheelbase is
        // 0.67 rad/s, cut here to 11.77 / 20 = 0.59.
        const float wanted = std::clamp(forwardSpeed * std::tan(currentSteerAngle_ / kRadToDeg) / wheelbase_, -most, most);
        // Corrects rotation about the up axis alone; pitch and roll keep their rates.
        rb.setAngularVelocity(w + up * ((wanted - yaw) * angular));
    }
}

// Off a jump the car keeps the attitude it left with, gently levelled and with its tumble damped,
// so that a straight jump comes down on its wheels, straight. A car already far over (rolling
// off an edge, thrown by a crash) is left to fall as it will.
void CarController::steadyInTheAir(engine::Rigidbody& rb, float dt) {
    constexpr float kSteadyRate = 3.0f;   // 1/s: how fast the tumble dies away
    constexpr float kLevelRate = 1.5f;    // 1/s: how fast the nose and the sides come level
    constexpr float kSteadyTilt = 0.7f;   // cosine of the steepest attitude that is steadied (45 degrees)
    const Vec3 up = object().up();
    if (up.y < kSteadyTilt) return;
    const Vec3 level = glm::cross(up, Vec3(0, 1, 0)); // axis and sine of the tilt
    const Vec3 w = rb.angularVelocity();
    const Vec3 wanted = level * kLevelRate;
    rb.setAngularVelocity(w + (wanted - w) * std::min(1.0f, kSteadyRate * dt));
}

void CarController::consumeFuel(float dt) {
    if (fuelConsumption) {
        fuelTank = fuelAfterStep(fuelTank, engineRPM, fuelConsumptionRate, dt, fuelTankCapacity);
        world().prefs().setFloat(kFuelKey, fuelTank);
    }
    if (fuelConsumption && fuelTank <= 0) {
        // Takes effect in the next step, as the engine has already run in this one. The flag
        // records that the empty tank cut the supply, so a fuelInput of 0 set by a script is not
        // undone.
        fuelInput = 0;
        starvedOfFuel_ = true;
    } else if (starvedOfFuel_) {
        // Refilled (or consumption switched off): the engine gets fuel again.
        fuelInput = 1;
        starvedOfFuel_ = false;
    }
}

// ------------------------------------------------------------------ smoke

int CarController::surfaceTypeOf(const engine::WheelHit& hit) const {
    if (!hit.collider) return 0;
    const std::string& tag = hit.collider->object().tag();
    // Starts at 1 because 0 is the answer for an unknown surface; of two equal tags the first
    // wins.
    for (size_t i = 1; i < surfaceTags.size(); ++i)
        if (surfaceTags[i] == tag) return int(i);
    return 0;
}

engine::Color CarController::smokeColor(int surfaceType) const {
    // A surface without a colour of its own falls back to the first one, and an empty list to
    // white.
    if (surfaceType >= 0 && size_t(surfaceType) < smokeColors.size()) return smokeColors[size_t(surfaceType)];
    return smokeColors.empty() ? engine::Color::white() : smokeColors.front();
}

void CarController::SetSmokeColor(int surfaceType, engine::Color color) {
    if (surfaceType < 0) return;
    // Gaps are filled with the first colour: setting surface 3 in a list of one creates entries 1
    // and 2 as copies of entry 0.
    if (size_t(surfaceType) >= smokeColors.size()) smokeColors.resize(size_t(surfaceType) + 1, smokeColor(0));
    smokeColors[size_t(surfaceType)] = color;
}

void CarController::updateSmoke() {
    const bool preview = smokePreview && speed < 5.0f;
    for (int i = 0; i < 4; ++i) {
        TyreSmoke* s = smoke_[size_t(i)].get();
        const WheelState& w = wheels_[size_t(i)];
        if (!s || !w.collider) continue;
        const float slip = w.grounded ? std::max(std::abs(w.hit.forwardSlip), std::abs(w.hit.sidewaysSlip)) : 0.0f;
        const bool sliding = w.grounded && slip >= smokeSlipThreshold;
        const bool on = sliding || (preview && i >= kRL); // the preview shows a burnout at the back
        // Starts at a quarter of the full rate and reaches it 0.45 above the threshold: with
        // threshold 0.4, slip 0.7 gives 0.3 / 0.6 + 0.25 = 0.75.
        const float rate = sliding ? TyreSmoke::kMaxRate * std::clamp((slip - smokeSlipThreshold) / 0.6f + 0.25f, 0.0f, 1.0f)
                                   : TyreSmoke::kMaxRate * 0.5f;
        Vec3 point = w.hit.point;
        // Without contact there is no hit point, so the smoke is placed one radius below the
        // wheel's centre, along the car's own up axis.
        if (!w.grounded) {
            engine::Quat q;
            w.collider->getWorldPose(point, q);
            point -= object().up() * w.collider->radius;
        }
        const int surface = w.grounded ? surfaceTypeOf(w.hit) : 0;
        // Called when off as well, so that a running stream is told to stop.
        s->show(on, rate, smokeColor(surface), surface, point);
    }
}

// ------------------------------------------------------------------ game operations

void CarController::SaveFuelCapacty() { world().prefs().setFloat(kFuelKey, fuelTank); }

void CarController::ResetCarNew() {
    if (!settings_ || !settings_->automaticReset) return;
    // Keeps the heading and drops pitch and roll; the lift that follows gives the car room to come
    // down on its wheels.
    const float heading = object().eulerAngles().y;
    object().setRotation(engine::quatFromEulerDegrees({0, heading, 0}));
    object().setPosition(object().position() + Vec3(0, 4, 0));
    // A righted car that kept its tumble would land on its roof again.
    if (engine::Rigidbody* rb = body_.get()) {
        rb->setVelocity(Vec3(0));
        rb->setAngularVelocity(Vec3(0));
    }
    upsideDownTime_ = 0;
}

// A car that cannot drive on is righted: on its roof or nose, on its side, or resting with too
// few wheels on anything to push with.
void CarController::checkUpsideDown(float dt) {
    int onGround = 0;
    for (const WheelState& w : wheels_) onGround += w.grounded ? 1 : 0;
    const bool stranded = object().up().y < kDriveableTilt || onGround < 2;
    if (!settings_->automaticReset || !stranded || speed > kUpsideDownSpeed) {
        upsideDownTime_ = 0;
        return;
    }
    upsideDownTime_ += dt;
    if (upsideDownTime_ >= settings_->automaticResetDelay) ResetCarNew();
}

void CarController::Repair() {
    damage = 0;
    // Lowers the request flag, or onFixedStep would repair again in each step.
    repairNow = false;
}

void CarController::SaveTuning() { saveTuning(*this, world().prefs()); }
void CarController::LoadTuning() { loadTuning(*this, world().prefs()); }

// The spring is resized with the travel so that the car settles the same share into it: a
// short travel gets a stiff spring (and a matching damper) rather than sitting on its bump stops.
void CarController::setSuspensionDistance(WheelSlot slot, float metres) {
    WheelCollider* w = wheel(slot);
    if (!w) return;
    // Zero or negative travel becomes the minimum, which also keeps the division below valid.
    const float travel = metres > 0 ? metres : kMinSuspensionDistance;
    if (w->suspensionDistance > 0 && travel != w->suspensionDistance) {
        // Halving the travel from 0.2 to 0.1 gives 2: the spring doubles and the damper grows by
        // 1.41, which keeps the damping ratio. Scaling starts from the present values, so setting
        // the same travel again changes nothing.
        const float stiffer = w->suspensionDistance / travel;
        w->suspensionSpring.spring *= stiffer;
        w->suspensionSpring.damper *= std::sqrt(stiffer);
    }
    w->suspensionDistance = travel;
}

float CarController::suspensionDistance(WheelSlot slot) const {
    const WheelCollider* w = wheel(slot);
    return w ? w->suspensionDistance : 0.0f;
}

void CarController::SetFrontSuspensionsDistance(float metres) {
    // Needed before the slots are used: wheels not assigned in the scene are still null until the
    // search has run.
    ensureParts();
    setSuspensionDistance(WheelSlot::FrontLeft, metres);
    setSuspensionDistance(WheelSlot::FrontRight, metres);
}

void CarController::SetRearSuspensionsDistance(float metres) {
    ensureParts();
    setSuspensionDistance(WheelSlot::RearLeft, metres);
    setSuspensionDistance(WheelSlot::RearRight, metres);
}

} // namespace vehicle
