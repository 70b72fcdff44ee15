/*
 * Handles the ramp button, the return of displaced poles, and the sun with the street lamps that
 * follow it. The ramp and the poles work in two halves: a press or a trigger entry does the first,
 * and a delayed call made by name does the second, with the component's fields carrying the state
 * in between. The sun advances its angle every frame but moves its object only in small steps. The
 * lamp side polls the sun object's pose version and compares angles only after a move. The start
 * methods record poses and look up objects that the later steps rely on.
 */
#include "game/activities/ramps_poles.h"

#include "game/city/ramp_space.h"
#include "game/city/vehicle_capture.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/car_controller.h"
#include "platform/render/render.h"

#include <cmath>

namespace game {

namespace {
constexpr double kRampRest = 6;
constexpr double kPoleAway = 2;
constexpr RampFootprint kSingleRamp{6, 5}; // "Single_Ramp" as its template scales it
} // namespace

// ---- ramp

void Ramp_Create_Single::bind(engine::TypeBuilder<Ramp_Create_Single>& t) {
    // RampIndexClear is registered under the same name that CreateRampScene passes to invoke, so
    // rename both together.
    t.field("spawnposcube", &Ramp_Create_Single::spawnposcube)
        .field("RaycastMesafe", &Ramp_Create_Single::RaycastMesafe)
        .field("rampcreator", &Ramp_Create_Single::rampcreator)
        .field("resetindex", &Ramp_Create_Single::resetindex)
        .method("CreateRampScene", &Ramp_Create_Single::CreateRampScene)
        .method("RampIndexClear", &Ramp_Create_Single::RampIndexClear);
}

void Ramp_Create_Single::onStart() {
    engine::SceneObject* holder = world().findWithTag("RampButton");
    rampcreator = holder ? holder->getComponent<engine::Button>() : nullptr;
    if (auto* button = rampcreator.get()) {
        // The listener holds a Ref instead of a bare this, so a press after the creator is gone
        // does nothing.
        engine::Ref<Ramp_Create_Single> self = this;
        button->onClick.addListener([self](const engine::Json&) {
            if (auto* creator = self.get()) creator->CreateRampScene();
        });
    }
}

void Ramp_Create_Single::CreateRampScene() {
    // resetindex is the gate: the first press makes it 1 and passes, and further presses return
    // here until it is 0 again.
    if (++resetindex > 1) return;
    engine::World& w = world();
    const engine::SceneObject* point = spawnposcube.get();
    if (!point) point = &object();
    if (auto obstacle = rampObstacle(w, object(), *point, RaycastMesafe, kSingleRamp)) {
        w.log().write(*obstacle);
        // A blocked spot reopens the gate at once, so the player can move the car and press again
        // without waiting out the rest.
        resetindex = 0;
        return;
    }
    w.instantiate("Single_Ramp", point->position(), rampRotation(object()));
    if (auto* button = rampcreator.get()) button->interactable = false;
    invoke("RampIndexClear", kRampRest);
}

void Ramp_Create_Single::RampIndexClear() {
    resetindex = 0;
    if (auto* button = rampcreator.get()) button->interactable = true;
}

// ---- knock-over pole

void PoleRespawn::bind(engine::TypeBuilder<PoleRespawn>& t) {
    t.field("targetVehicle", &PoleRespawn::targetVehicle)
        .field("Defaultpos", &PoleRespawn::Defaultpos)
        .field("xx", &PoleRespawn::xx)
        .field("yy", &PoleRespawn::yy)
        .field("zz", &PoleRespawn::zz)
        .field("respawntime", &PoleRespawn::respawntime)
        .field("RigidybodyWeight", &PoleRespawn::RigidybodyWeight)
        .method("PoleMeshCloser", &PoleRespawn::PoleMeshCloser)
        .method("CreateObjectPole", &PoleRespawn::CreateObjectPole);
}

void PoleRespawn::onStart() {
    // The starting pose is both the measure of whether the pole was moved and the place it returns
    // to, so it has to be read before anything pushes the pole.
    Defaultpos = object().position();
    const engine::Vec3 e = object().eulerAngles();
    xx = e.x, yy = e.y, zz = e.z;
}

void PoleRespawn::onTriggerEnter(engine::Collider& col) {
    if (!bodies_.enter(col)) return;
    if (!captureVehicle(targetVehicle, col)) return;
    const engine::Vec3 now = object().position();
    if (Defaultpos.x > now.x || Defaultpos.y > now.y || Defaultpos.z > now.z) invoke("PoleMeshCloser", respawntime);
}

void PoleRespawn::onTriggerExit(engine::Collider& col) {
    if (bodies_.exit(col)) releaseVehicle(targetVehicle, col);
}

void PoleRespawn::PoleMeshCloser() {
    engine::SceneObject& pole = object();
    if (auto* mesh = pole.getComponent<engine::MeshRenderer>()) mesh->setEnabled(false);
    if (auto* box = pole.getComponent<engine::BoxCollider>()) box->setEnabled(false);
    if (auto* body = pole.getComponent<engine::Rigidbody>()) world().destroy(*body);
    invoke("CreateObjectPole", kPoleAway);
}

void PoleRespawn::CreateObjectPole() {
    engine::SceneObject& pole = object();
    // The pose is restored before a new body is added, so that body starts at the original place.
    pole.setPosition(Defaultpos);
    pole.setEulerAngles({xx, yy, zz});
    if (auto* mesh = pole.getComponent<engine::MeshRenderer>()) mesh->setEnabled(true);
    if (auto* box = pole.getComponent<engine::BoxCollider>()) box->setEnabled(true);
    // Two entries close together bring the pole back twice: it still gets one body.
    engine::Rigidbody* body = pole.getComponent<engine::Rigidbody>();
    if (!body || body->removed()) body = &pole.addComponent<engine::Rigidbody>();
    // Set on every return, because a newly added body does not know the configured weight.
    body->mass = RigidybodyWeight;
}

// ---- street lights and the sun

void PoleController::bind(engine::TypeBuilder<PoleController>& t) {
    t.field("ObjectsNew", &PoleController::ObjectsNew)
        .field("Dirlight", &PoleController::Dirlight)
        .method("PoleCloser", &PoleController::PoleCloser);
}

void PoleController::onStart() {
    ObjectsNew.clear();
    lamps_.clear();
    // An empty lit_ equals neither true nor false, so the first look at the sun always goes
    // through to the lamps.
    lit_.reset();
    for (engine::SceneObject* o : world().findAllWithTag("LightsNew")) {
        ObjectsNew.emplace_back(o);
        lamps_.push_back({o->getComponent<engine::Light>(), o->getComponent<engine::MeshRenderer>()});
    }
}

void PoleController::PoleCloser() {
    const engine::SceneObject* sun = Dirlight.get();
    if (!sun) return;
    // The sun is placed only now and then; between its moves its angle reads the same.
    const uint64_t pose = sun->worldPoseVersion();
    if (pose == sunPoseSeen_) return;
    sunPoseSeen_ = pose;
    // An x angle of 150 still gives off, 151 gives on.
    const bool on = lightsOn(sun->eulerAngles().x);
    if (lit_ == on) return; // the lamps only change when the sun crosses the switching angle
    lit_ = on;
    for (const Lamp& lamp : lamps_)
        for (const auto& part : {lamp.light, lamp.beam})
            if (auto* c = part.get(); c && c->enabled() != on) c->setEnabled(on);
}

void SunCycle::bind(engine::TypeBuilder<SunCycle>& t) {
    t.field("dayLength", &SunCycle::dayLength)
        .field("startAngle", &SunCycle::startAngle)
        .field("dayIntensity", &SunCycle::dayIntensity)
        .field("nightIntensity", &SunCycle::nightIntensity);
    engine::readOnlyField(t, "angle", &SunCycle::angle);
}

void SunCycle::onStart() {
    angle_ = startAngle;
    // The yaw is read before place() first overwrites the rotation; later placements reuse it and
    // set the roll to 0.
    yaw_ = object().localEulerAngles().y;
    place();
}

void SunCycle::onUpdate() {
    // With the default 480 seconds the sun turns 0.75 degrees a second, so at 60 frames a second
    // it is placed about every eighth frame. A dayLength of zero or less stops it. When the angle
    // wraps from near 360 to near 0, the difference below is large and the sun is placed at once.
    if (dayLength > 0) angle_ = std::fmod(angle_ + 360.0f * float(world().time().deltaTime()) / dayLength, 360.0f);
    // A default day turns the sun 0.0125 degrees a frame: moving it in steps of a tenth of a
    // degree looks the same and spares the light's and every lamp script's work in between.
    if (std::abs(angle_ - placedAngle_) >= kPlaceStepDegrees) place();
}

void SunCycle::place() {
    placedAngle_ = angle_;
    object().setLocalEulerAngles({angle_, yaw_, 0});
    if (auto* light = getComponent<engine::Light>()) {
        const float height = std::sin(angle_ * 3.14159265f / 180.0f);
        // Brightness follows the sine of the angle: at 50 degrees the height is about 0.77, giving
        // 0.15 + 0.95 * 0.77, or about 0.88, with the default intensities. At the horizon the
        // height is 0, so day meets night without a jump.
        light->intensity = height > 0 ? nightIntensity + (dayIntensity - nightIntensity) * height : nightIntensity;
    }
}

} // namespace game
