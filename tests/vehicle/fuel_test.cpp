// Fuel: loaded from "FuelCapacity" at start, burnt by rpm / 10000 * rate * step and written on
// every consumption step, saved every 30 s, and an empty tank stops the engine.
#include "car_world.h"

#include <gtest/gtest.h>

using namespace vehicle;
using namespace vehicle::testing;

// Uses a rate of 20 so that one step of 0.02 s burns rpm * 0.00004: at 1000 rpm that is 0.04, far
// above the 1e-4 tolerance used in the loop.
TEST(Fuel, LoadsOnStartThenBurnsByTheFormulaWritingEveryStep) {
    CarWorld w;
    w.world.prefs().setFloat("FuelCapacity", 63.5f);
    CarController& car = buildCar(w.world, {}, {0, 0.1f, 0});
    car.fuelConsumptionRate = 20; // large, so each step's drop is well above float noise
    w.steps(1);
    // The expected value uses engineRPM as it stands after the step, so the car must burn by the
    // same revs it leaves in that field.
    const float startLevel = 63.5f - car.engineRPM / 10000.0f * 20 * 0.02f;
    EXPECT_FLOAT_EQ(car.fuelTank, startLevel) << "the first step burns from the loaded level";

    w.settings().registerPlayerVehicle(car, true);
    w.input().setAxis("Vertical", 1);
    for (int i = 0; i < 50; ++i) {
        const float before = car.fuelTank;
        w.steps(1);
        EXPECT_NEAR(car.fuelTank, before - car.engineRPM / 10000.0f * 20 * 0.02f, 1e-4f) << "step " << i;
        // Compared exactly, because the level is stored as a float and read back unchanged.
        EXPECT_EQ(w.world.prefs().getFloat("FuelCapacity"), car.fuelTank) << "written on every step";
    }
    EXPECT_GT(car.engineRPM, car.idleRPM) << "the formula was tried above idle too";
}

TEST(Fuel, AnEmptyTankStopsTheEngineUntilRefilled) {
    CarWorld w;
    // At rate 5 a step burns rpm * 0.00001, so at 1000 rpm 0.05 lasts about five steps and the
    // tank runs dry well within the 5 s allowed.
    w.world.prefs().setFloat("FuelCapacity", 0.05f);
    CarController& car = w.spawnPlayer();
    car.fuelConsumptionRate = 5;
    w.input().setAxis("Vertical", 1);
    ASSERT_TRUE(w.runUntil(5.0, [&] { return car.fuelTank == 0; }));
    EXPECT_EQ(car.fuelInput, 0);
    EXPECT_EQ(w.world.prefs().getFloat("FuelCapacity"), 0);
    w.run(3.0);
    EXPECT_FALSE(car.engineRunning);
    EXPECT_LT(car.speed, 3.0f) << "no fuel, no drive";
    EXPECT_EQ(car.fuelTank, 0) << "never below empty";

    car.fuelTank = 100; // the HUD's refuel
    // The save is checked before another step runs, so the 100 in the store comes from this call
    // and not from the write that consumption makes on a step.
    car.SaveFuelCapacty();
    EXPECT_EQ(w.world.prefs().getFloat("FuelCapacity"), 100);
    w.run(3.0);
    EXPECT_EQ(car.fuelInput, 1);
    EXPECT_TRUE(car.engineRunning);
    EXPECT_GT(car.speed, 20.0f);
}

TEST(Fuel, WithConsumptionOffTheLevelStaysAndIsSavedEvery30sFirstAfter30s) {
    CarWorld w;
    w.world.prefs().setFloat("FuelCapacity", 80);
    CarController& car = buildCar(w.world, {}, {0, 0.1f, 0});
    car.fuelConsumption = false;
    w.steps(1);
    EXPECT_EQ(car.fuelTank, 80);
    // Changed by hand after loading, so a store that still holds 80 shows that no save has
    // happened yet.
    car.fuelTank = 42;
    // One step has already run, so this ends at about 29.92 s and the next 0.2 s crosses the 30 s
    // mark. The second round works the same way: 59.92 s, then 60.12 s.
    w.run(29.9);
    EXPECT_EQ(car.fuelTank, 42) << "nothing burnt with consumption off";
    EXPECT_EQ(w.world.prefs().getFloat("FuelCapacity"), 80) << "no save before 30 s";
    w.run(0.2);
    EXPECT_EQ(w.world.prefs().getFloat("FuelCapacity"), 42);
    car.fuelTank = 17;
    w.run(29.8);
    EXPECT_EQ(w.world.prefs().getFloat("FuelCapacity"), 42);
    w.run(0.2);
    EXPECT_EQ(w.world.prefs().getFloat("FuelCapacity"), 17) << "and every 30 s after";
}

TEST(Fuel, ALoadedLevelAboveTheTankIsCappedAtItsCapacity) {
    CarWorld w;
    w.world.prefs().setFloat("FuelCapacity", 250);
    CarController& car = buildCar(w.world, {}, {0, 0.1f, 0});
    // With consumption off the level can be compared exactly with the capacity; burning would take
    // a little off in the first step.
    car.fuelConsumption = false;
    w.steps(1);
    EXPECT_EQ(car.fuelTank, car.fuelTankCapacity);
}
