/*
 * Builds a whole car as a tree of objects: physics, body parts, lights, sound, and four wheels
 * with their smoke and models. The controller is given a reference to each wheel's collider and
 * model as the loop makes them. CarSetup and then CarBody are added at the end, because they work
 * on parts that must already exist. CarBody finds those parts by name, so the names used here have
 * to match the paths it looks up.
 */
#include "platform/vehicle/car_builder.h"

#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/ui/text_mesh_3d.h"
#include "platform/vehicle/car_body.h"
#include "platform/vehicle/car_controller.h"
#include "platform/vehicle/engine_sound.h"
#include "platform/vehicle/tyre_smoke.h"

namespace vehicle {

using engine::SceneObject;

namespace {

SceneObject& part(engine::World& world, const char* name, SceneObject& parent) { return world.createObject(name, &parent); }

void drawWith(SceneObject& o, const char* mesh, const char* material) {
    auto& lib = o.world().assets();
    o.addComponent<engine::MeshFilter>().mesh = lib.get<engine::Mesh>(mesh);
    o.addComponent<engine::MeshRenderer>().setSharedMaterial(lib.get<engine::Material>(material));
}

} // namespace

CarController& buildCar(engine::World& world, const CarParams& p, const engine::Vec3& position, const engine::Quat& rotation) {
    // Paired with endBatch at the end; there is no return in between, and an early one would leave
    // the batch open.
    world.beginBatch();
    SceneObject& car = world.createObject(p.name);
    car.setPosition(position);
    car.setRotation(rotation);

    car.addComponent<engine::Rigidbody>().angularDrag = 0.1f;
    // Both boxes are added bare, so at this point nothing but their order tells the lower body
    // from the cabin.
    car.addComponent<engine::BoxCollider>(); // lower body
    car.addComponent<engine::BoxCollider>(); // cabin
    SceneObject& body = part(world, "Body", car);
    drawWith(body, "car-body", "material/CarBody");
    drawWith(part(world, "Trim", body), "box", "material/CarTrim:solid/#17181b");
    drawWith(part(world, "Bright", body), "box", "material/CarChrome:metallic/#d9dee4");
    drawWith(part(world, "Glass", car), "box", "material/CarGlass");
    SceneObject& neon = part(world, "NeonProjector", car);
    neon.setLocalPosition({0, 0.03f, 0});
    drawWith(neon, "plane", "material/CarNeon:neon/#00e5ff");
    SceneObject& plate = part(world, "NumberPlate", car);
    plate.setLocalEulerAngles({0, 180, 0});
    plate.addComponent<engine::TextMesh3D>().characterSize = 0.04f;
    SceneObject& engineNote = part(world, "EngineSound", car);
    auto& note = engineNote.addComponent<engine::AudioSource>();
    note.clip = world.assets().get<engine::AudioClip>("engine-loop");
    note.loop = true;
    // The loop does not start by itself; EngineSound is handed the source below.
    note.playOnAwake = false;
    note.volume = 0.6f;
    engineNote.addComponent<EngineSound>().source = &note;

    // This reference is kept while more children and components are added, then filled in by the
    // loop and returned to the caller.
    auto& ctrl = car.addComponent<CarController>();
    SceneObject& wheels = part(world, "Wheels", car);
    SceneObject& models = part(world, "WheelModels", car);
    // Each row ties a wheel's name to the two controller fields it fills, so the loop can set them
    // through member pointers. The name is used twice, under Wheels and under WheelModels.
    const struct { const char* name; engine::Ref<engine::WheelCollider> CarController::*collider;
                   engine::Ref<SceneObject> CarController::*model; } slots[] = {
        {"FrontLeft", &CarController::frontLeftWheel, &CarController::frontLeftWheelModel},
        {"FrontRight", &CarController::frontRightWheel, &CarController::frontRightWheelModel},
        {"RearLeft", &CarController::rearLeftWheel, &CarController::rearLeftWheelModel},
        {"RearRight", &CarController::rearRightWheel, &CarController::rearRightWheelModel},
    };
    for (const auto& s : slots) {
        SceneObject& wo = part(world, s.name, wheels);
        auto& wc = wo.addComponent<engine::WheelCollider>();
        wc.forceAppPointDistance = 0.1f;
        drawWith(part(world, "Caliper", wo), "box", "material/CarCaliper");
        SceneObject& smoke = part(world, "TyreSmoke", wo);
        smoke.addComponent<TyreSmoke>();
        auto& fx = smoke.addComponent<engine::ParticleEffect>();
        fx.playOnAwake = false;
        fx.startLifetime = 1.6f;
        fx.startSpeed = 1.2f;
        fx.startSize = 0.8f;
        fx.spreadAngle = 60;
        // Slightly negative, so the smoke drifts upwards instead of falling.
        fx.gravityModifier = -0.05f;
        // The model stands in a separate tree from the collider, so turning or moving it does not
        // carry the collider, caliper or smoke along.
        SceneObject& model = part(world, s.name, models);
        drawWith(model, "tyre", "material/CarTyre:solid/#1c1c1c");
        drawWith(part(world, "Rim", model), "rim/5", "material/CarRim");
        ctrl.*s.collider = &wc;
        ctrl.*s.model = &model;
    }
    // Has to follow the wheel loop and precede CarBody, whose shape() reads this component's size
    // and wheel radius as well as the wheel positions. In the other order the body would be built
    // without the car's own measurements.
    car.addComponent<CarSetup>().setParams(p);
    car.addComponent<CarBody>();
    world.endBatch();
    return ctrl;
}

} // namespace vehicle
