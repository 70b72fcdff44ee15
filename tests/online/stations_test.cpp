// The city's repair and fuel stations: the yes/no panel, one payment per visit, the mission
// flags, and what a prop leaving the volume does.
#include "game/online/service_points.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle.h"
#include "tests/support/type_modules.h"

#include <gtest/gtest.h>

namespace {

// Drives a fuel and a repair station by hand: the fixture builds a world with one car, a loose
// prop and a panel both stations share, and the tests call the trigger callbacks directly with a
// collider of their choice. An answer goes in through YesOrNo, time moves by world frames, and the
// results are read from the car, the panel and the world's prefs. The expected numbers rest on the
// fixture's price of 250, its tank of 10 and its refill speed.
constexpr int kPrice = 250;
constexpr float kStep = 0.02f;

struct Station {
    // Declared first, so it is built before the constructor fills the pointers below; they point
    // at objects made in this world and are no good without it.
    engine::World world{testsupport::gameTypesConfig()};
    vehicle::CarController* car;
    engine::Collider *carBody, *prop;
    engine::SceneObject* panel;
    game::VKX_FuelStation* fuel;
    game::VKX_RepairStation* repair;

    Station() {
        engine::installPhysics(world);
        vehicle::CarParams params;
        params.name = "Car0";
        car = &vehicle::buildCar(world, params, {0, 1, 0});
        // The collider sits on a child of the car's object, so a station must find the car through
        // the parent. The cone has no car above it.
        carBody = &world.createObject("Bumper", &car->object()).addComponent<engine::BoxCollider>();
        prop = &world.createObject("Cone").addComponent<engine::BoxCollider>();
        panel = &world.createObject("BuyPanel");
        panel->setActive(false);
        auto& o = world.createObject("Stations");
        fuel = &o.addComponent<game::VKX_FuelStation>();
        repair = &o.addComponent<game::VKX_RepairStation>();
        fuel->FuelMoney = repair->RepairMoney = kPrice;
        fuel->BuyPanel = repair->BuyPanel = panel;
        fuel->refillSpeed = 10;
        world.frame(kStep);
        car->fuelConsumption = false; // only the station changes the tank
        car->fuelTank = 10;
    }
    int money() { return world.prefs().getInt("MoneyDolar"); }
    void stay(game::ServiceStation& s, engine::Collider& c, int steps = 1) {
        // The frame comes first so that each callback falls in a new one: several calls within one
        // frame count as a single step of service.
        for (int i = 0; i < steps; ++i) world.frames(1, kStep), s.onTriggerStay(c);
    }
};

TEST(Stations, AYesServesAndChargesOncePerVisitWhileTheBalanceLasts) {
    struct Case {
        int money;
        int steps;
        float fuelAfter; // 10 to start, refillSpeed 10 a second, 0.02 s a step
        int moneyAfter;
    };
    // With 250 the first step pays it all and adds 10 * 0.02 = 0.2, then the empty balance stops
    // the rest: 10.2. With 500 the 250 left still covers the price, so all five steps run: 11.0.
    // With 249 nothing is served.
    for (const Case c : {Case{kPrice, 5, 10.2f, 0}, Case{2 * kPrice, 5, 11.0f, kPrice}, Case{kPrice - 1, 5, 10, kPrice - 1}}) {
        SCOPED_TRACE(c.money);
        Station s;
        s.world.prefs().setInt("MoneyDolar", c.money);
        s.stay(*s.fuel, *s.carBody);
        EXPECT_TRUE(s.panel->activeSelf()) << "unanswered: the panel asks";
        s.fuel->YesOrNo(1);
        s.stay(*s.fuel, *s.carBody, c.steps);
        EXPECT_NEAR(s.car->fuelTank, c.fuelAfter, 1e-3);
        if (c.money >= kPrice) {
            EXPECT_NEAR(s.world.prefs().getFloat("FuelCapacity"), c.fuelAfter, 1e-3) << "kept at once";
        }
        EXPECT_EQ(s.money(), c.moneyAfter);
        EXPECT_EQ(s.world.prefs().getInt("MissionFuel"), c.money >= kPrice ? 1 : 0);
    }
}

TEST(Stations, LeavingAsksAndChargesAgainAndAPropLeavingResetsTheAnswer) {
    Station s;
    s.world.prefs().setInt("MoneyDolar", 1000);
    s.world.prefs().setInt("MissionRepair", 1);
    s.repair->YesOrNo(1);
    s.stay(*s.repair, *s.carBody);
    EXPECT_TRUE(s.car->repairNow);
    EXPECT_EQ(s.money(), 1000 - kPrice);
    EXPECT_FALSE(s.panel->activeSelf());

    // The car has not left, yet its yes is gone: the next stay only asks, and the balance holds at
    // 750.
    s.repair->onTriggerExit(*s.prop);
    EXPECT_EQ(s.repair->yesindex, 0);
    s.stay(*s.repair, *s.carBody);
    EXPECT_TRUE(s.panel->activeSelf()) << "the car is still inside, so it is asked again";
    EXPECT_EQ(s.money(), 1000 - kPrice);

    // The car's own exit forgets it as the target, so the next yes pays a second 250 and leaves
    // 500.
    s.repair->onTriggerExit(*s.carBody);
    EXPECT_EQ(s.repair->targetVehicle.get(), nullptr);
    s.repair->YesOrNo(1);
    s.stay(*s.repair, *s.carBody);
    EXPECT_EQ(s.money(), 1000 - 2 * kPrice) << "a new visit pays again";
    // It was 1 before the first repair and is 1 after two: the flag does not count them.
    EXPECT_EQ(s.world.prefs().getInt("MissionRepair"), 1);

    s.repair->onTriggerExit(*s.carBody);
    s.repair->YesOrNo(2);
    s.stay(*s.repair, *s.carBody);
    EXPECT_FALSE(s.panel->activeSelf()) << "a no hides the panel";
    EXPECT_EQ(s.money(), 1000 - 2 * kPrice);
    s.stay(*s.repair, *s.prop);
    EXPECT_EQ(s.money(), 1000 - 2 * kPrice);
}

} // namespace

TEST(Stations, ACarOfSeveralCollidersIsServedOnceAStepAndNeverPastItsTank) {
    Station s;
    engine::Collider& roof = s.world.createObject("Roof", &s.car->object()).addComponent<engine::BoxCollider>();
    s.world.prefs().setInt("MoneyDolar", 1000);
    s.fuel->YesOrNo(1);
    for (int i = 0; i < 5; ++i) {
        s.world.frames(1, kStep);
        s.fuel->onTriggerStay(*s.carBody);
        s.fuel->onTriggerStay(roof);
    }
    EXPECT_NEAR(s.car->fuelTank, 11.0f, 1e-3) << "five steps of 0.2, not ten";
    EXPECT_EQ(s.money(), 1000 - kPrice);
    // Now 1000 * 0.02 = 20 a step for 50 steps. The exact comparison holds because the refill that
    // would overshoot is cut to the capacity.
    s.fuel->refillSpeed = 1000;
    s.stay(*s.fuel, *s.carBody, 50);
    EXPECT_EQ(s.car->fuelTank, s.car->fuelTankCapacity);
}
