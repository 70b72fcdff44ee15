/*
 * Builds small physics worlds that tests fill and step by hand. A scene owns the world, registers
 * the event log type while the world is being made and installs physics before any object exists.
 * Its helpers stack up: a box is a static collider, the ground is a wide box, and a body is a box
 * with a Rigidbody added. Time passes only through run and step, in frames of 0.02 s, and events
 * collect in a log component that tests read or empty between steps. The car is put together from
 * the same parts, and its struct merely points into the scene's world.
 */
#pragma once
// Small physics worlds for tests and benchmarks: ground, boxes, bodies and a four-wheel car.
#include "platform/physics/physics.h"
#include "tests/support/type_modules.h"
#include "platform/engine/reflect.h"

#include <cmath>
#include <string>
#include <vector>

namespace physics_fixture {

using namespace engine;

// Writes every physics event it receives as "enter:Other", "collide:Other" ...
struct EventLog : Component {
    std::vector<std::string> events;
    Collision lastCollision;
    void onTriggerEnter(Collider& c) override { events.push_back("enter:" + c.object().name()); }
    void onTriggerStay(Collider& c) override { events.push_back("stay:" + c.object().name()); }
    void onTriggerExit(Collider& c) override { events.push_back("exit:" + c.object().name()); }
    // Only the latest contact's details are kept, so a test that looks at them should first be
    // sure that no second collision followed.
    void onCollisionEnter(const Collision& c) override {
        events.push_back("collide:" + c.collider->object().name());
        lastCollision = c;
    }
    // Matches whole entries, so both the kind of event and the object's name have to be given.
    int count(const std::string& e) const { return int(std::count(events.begin(), events.end(), e)); }
    // Hands over the events so far and starts afresh. The clear is needed because a moved-from
    // vector is valid but not guaranteed to be empty.
    std::vector<std::string> take() { auto out = std::move(events); events.clear(); return out; }
};

inline void registerFixtureTypes(TypeRegistry& r) { registerType<EventLog>(r, "EventLog"); }

struct Scene {
    World world{testsupport::gameTypesConfig({registerFixtureTypes})};
    Scene() { installPhysics(world); }
    Physics& physics() { return physicsOf(world); }

    // Runs whole physics steps of 0.02 s.
    void run(double seconds) { world.frames(int(std::lround(seconds / 0.02)), 0.02); }
    void step() { world.frame(0.02); }

    // The position is set after the parent, so it is a world position even for a child. The size
    // goes to the collider and the object's scale is left alone.
    SceneObject& box(const std::string& name, Vec3 position, Vec3 size, bool trigger = false, SceneObject* parent = nullptr) {
        SceneObject& o = world.createObject(name, parent);
        o.setPosition(position);
        auto& c = o.addComponent<BoxCollider>();
        c.size = size;
        c.isTrigger = trigger;
        return o;
    }
    // A flat ground whose top is at y = 0.
    SceneObject& ground(float halfWidth = 100) { return box("Ground", {0, -0.5f, 0}, {2 * halfWidth, 1, 2 * halfWidth}); }
    // The mass is passed on unchecked, which lets a test build a body with a mass of 0 to see it
    // reported.
    SceneObject& body(const std::string& name, Vec3 position, Vec3 size, float mass = 1) {
        SceneObject& o = box(name, position, size);
        o.addComponent<Rigidbody>().mass = mass;
        return o;
    }
};

// A 1200 kg car: a body box and four wheels on child objects, front wheels steer.
struct Car {
    // These pointers are filled in by makeCar and own nothing: the objects belong to the scene's
    // world, so a Car must not be used after its scene is gone.
    SceneObject* root = nullptr;
    Rigidbody* body = nullptr;
    WheelCollider* wheels[4] = {}; // front left, front right, rear left, rear right

    WheelCollider& frontLeft() { return *wheels[0]; }
    WheelCollider& rearLeft() { return *wheels[2]; }
    void drive(float rearTorque) { wheels[2]->motorTorque = wheels[3]->motorTorque = rearTorque; }
    void steer(float degrees) { wheels[0]->steerAngle = wheels[1]->steerAngle = degrees; }
    void brakeRear(float torque) { wheels[2]->brakeTorque = wheels[3]->brakeTorque = torque; }
    Vec3 velocity() const { return body->velocity(); }
    // Projects the velocity on the car's heading, so sideways sliding does not count and reversing
    // gives a negative number.
    float forwardSpeed() const { return glm::dot(body->velocity(), root->forward()); }
};

inline Car makeCar(Scene& s, const std::string& name, Vec3 position, float headingDegrees = 0) {
    Car car;
    car.root = &s.world.createObject(name);
    car.root->setPosition(position);
    car.root->setEulerAngles({0, headingDegrees, 0});
    auto& shell = car.root->addComponent<BoxCollider>();
    shell.size = {1.8f, 0.6f, 4.2f};
    shell.center = {0, 0.25f, 0};
    car.body = &car.root->addComponent<Rigidbody>();
    car.body->mass = 1200;
    // Puts the centre of mass 0.1 below the wheel centres and 0.35 below the middle of the shell,
    // which makes the car harder to tip over.
    car.body->setCenterOfMass({0, -0.1f, 0});
    // The order here must match the wheels array, since driving, steering and braking pick wheels
    // by index: +z is the front and -x the left. The offsets are local, so the wheels follow the
    // heading set above.
    const Vec3 at[4] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};
    const char* names[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
    for (int i = 0; i < 4; ++i) {
        SceneObject& w = s.world.createObject(names[i], car.root);
        w.setLocalPosition(at[i]);
        auto& wheel = w.addComponent<WheelCollider>();
        wheel.radius = 0.35f;
        wheel.suspensionDistance = 0.25f;
        car.wheels[i] = &wheel;
    }
    return car;
}

} // namespace physics_fixture
