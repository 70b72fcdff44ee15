// What the car controller adds to a physics step. Each benchmark runs one fixed step (a 0.02 s
// frame) of a world with N cars driving in circles. The baseline drives the same cars with a
// bare stand-in that only holds constant wheel torque and steering, so the physics does the
// same work and the difference is the controller's own cost.
#include "car_world.h"

#include <benchmark/benchmark.h>

using namespace vehicle;
using namespace vehicle::testing;

namespace {

struct ConstantDriver : engine::Component {
    std::vector<engine::WheelCollider*> wheels;
    void onFixedStep() override {
        for (size_t i = 0; i < wheels.size(); ++i) {
            wheels[i]->motorTorque = i >= 2 ? 400.0f : 0.0f;
            if (i < 2) wheels[i]->steerAngle = 15;
        }
    }
};

void registerBenchTypes(engine::TypeRegistry& r) { engine::registerType<ConstantDriver>(r, "ConstantDriver"); }

// N cars in a row, throttle and steering held, so gears, grip, smoke and the drift rule all
// work on every step.
struct Fleet {
    CarWorld w;
    std::vector<CarController*> cars;
    Fleet(int n, bool controllers) {
        registerBenchTypes(w.world.registry());
        for (int i = 0; i < n; ++i) {
            CarController& car = buildCar(w.world, {}, {float(i) * 12.0f - 30.0f, 0.1f, 0});
            car.fuelConsumption = false;
            car.maxSpeed = 60; // a steady circle that stays on the ground however long the run
            cars.push_back(&car);
        }
        w.run(0.6);
        for (CarController* car : cars) {
            car->drive(1, 0.6f, false, false);
            if (!controllers) {
                auto& stand_in = car->object().addComponent<ConstantDriver>();
                for (WheelSlot s : {WheelSlot::FrontLeft, WheelSlot::FrontRight, WheelSlot::RearLeft, WheelSlot::RearRight})
                    stand_in.wheels.push_back(car->wheel(s));
                car->setEnabled(false);
            }
        }
        w.run(2.0); // up to speed, into the turn
    }
};

void BM_StepWithStandInDrivers(benchmark::State& state) {
    Fleet f(int(state.range(0)), false);
    for (auto _ : state) f.w.world.frame(CarWorld::kStep);
    state.counters["cars"] = double(state.range(0));
}
BENCHMARK(BM_StepWithStandInDrivers)->Arg(1)->Arg(6)->Unit(benchmark::kMicrosecond);

void BM_StepWithControllers(benchmark::State& state) {
    Fleet f(int(state.range(0)), true);
    for (auto _ : state) f.w.world.frame(CarWorld::kStep);
    state.counters["cars"] = double(state.range(0));
}
BENCHMARK(BM_StepWithControllers)->Arg(1)->Arg(6)->Unit(benchmark::kMicrosecond);

// The controller's own physics-step hook alone, called directly (no physics step after it).
void BM_ControllerStepOnly(benchmark::State& state) {
    Fleet f(1, true);
    CarController& car = *f.cars.front();
    for (auto _ : state) car.onFixedStep();
}
BENCHMARK(BM_ControllerStepOnly)->Unit(benchmark::kNanosecond);

// The controller's per-frame work alone: the speed reading and the four wheel models placed
// from their colliders' poses.
void BM_ControllerFrameOnly(benchmark::State& state) {
    Fleet f(1, true);
    CarController& car = *f.cars.front();
    for (auto _ : state) car.onUpdate();
}
BENCHMARK(BM_ControllerFrameOnly)->Unit(benchmark::kNanosecond);

void BM_DrivetrainStep(benchmark::State& state) {
    Drivetrain d;
    const EngineCurve e;
    const GearboxSpec box;
    float wheelRPM = 0;
    for (auto _ : state) {
        wheelRPM = wheelRPM > 1500 ? 0 : wheelRPM + 3;
        benchmark::DoNotOptimize(d.step(e, box, wheelRPM, wheelRPM, 1, false, 1, 0.02f));
    }
}
BENCHMARK(BM_DrivetrainStep);

} // namespace

// Making one car's shaped body (its five parts, as the content cache does once a process) against
// the old two-box body as the baseline; the counters are what every frame then draws.
static void BM_MakeShapedCarBody(benchmark::State& state) {
    engine::content::CarBodyShape shape;
    shape.style = engine::content::carBodyStyles()[size_t(state.range(0))];
    size_t vertices = 0, triangles = 0;
    for (auto _ : state) {
        vertices = triangles = 0;
        for (auto part : {engine::content::CarBodyPart::Body, engine::content::CarBodyPart::Glass, engine::content::CarBodyPart::Trim,
                          engine::content::CarBodyPart::Bright, engine::content::CarBodyPart::Door}) {
            auto mesh = engine::content::makeCarBodyMesh(engine::content::carBodyMeshName(part, shape));
            vertices += mesh->positions.size();
            triangles += mesh->indices.size() / 3;
            benchmark::DoNotOptimize(mesh);
        }
    }
    state.counters["vertices"] = double(vertices);
    state.counters["triangles"] = double(triangles);
}
BENCHMARK(BM_MakeShapedCarBody)->Arg(0)->Arg(10)->Arg(13)->Unit(benchmark::kMillisecond);

static void BM_MakeBoxCarBody(benchmark::State& state) {
    size_t triangles = 0;
    for (auto _ : state) {
        auto mesh = engine::content::makeMesh("car-body");
        triangles = mesh->indices.size() / 3;
        benchmark::DoNotOptimize(mesh);
    }
    state.counters["triangles"] = double(triangles);
}
BENCHMARK(BM_MakeBoxCarBody)->Unit(benchmark::kMillisecond);
