// Pickups and money zones in a real city: a car driven into each kind of pickup, the spread of
// pickups over their points, and money zones passed fast and slow.
#include "activity_city.h"
#include "game/activities/pickups.h"
#include "game/menu/canvas_money_gold_text.h"

using namespace activitytest;
using engine::Ref;
using engine::SceneObject;

namespace {

// Reads the last child of the container, taken as the newest line. A missing container, line or
// component gives an empty string, so the caller's comparison fails with a readable message
// instead of a crash.
std::string rewardText(engine::World& world) {
    SceneObject* container = world.findWithTag("Denemes");
    if (!container || container->children().empty()) return "";
    auto* text = container->children().back()->getComponent<game::Canvas_Money_Gold_Text>();
    return text && text->CurrentText ? text->CurrentText->text : "";
}

struct KindCase {
    const char* templateName;
    const char* shownText;
    int moneyGained, goldGained;
};

TEST(Pickups, ACarDrivenInCollectsWhatEachKindGives) {
    // Every kind gets a fresh city, so money, fuel, damage and sounds left by one kind cannot
    // affect the next.
    for (const KindCase k : {KindCase{"Moneys", "250", 250, 0}, KindCase{"Golds", "5", 0, 5},
                             KindCase{"Fuels", "Fuel Tank 100", 0, 0}, KindCase{"Repairs", "Car Repaired", 0, 0}}) {
        SCOPED_TRACE(k.templateName);
        ActivityCity city;
        city.park();
        // Fuel and damage start away from the values expected later (20 against 100, 40 against
        // 0), so a pickup that does nothing cannot pass.
        city.car->fuelTank = 20;
        city.car->damage = 40;
        // Held by a Ref because the object is removed during the test: the Ref then tests false,
        // where a plain reference would dangle.
        Ref<SceneObject> pickup = &city.place(k.templateName, ActivityCity::kSpot);
        const size_t voicesBefore = city.on<engine::AudioSource>("PickUp_Audio").voices().size();
        const int money = city.money(), gold = city.prefs().getInt("Gold");
        // The pickup lives for two frames while the car is still 30 units away, so the contact
        // begins as an entry in a later frame.
        city.frames(2);
        // Puts the car right on the pickup at speed 0. Three frames, 0.05 s, cover the contact and
        // its effects but stay far short of the removal.
        city.drive(ActivityCity::kSpot, 0, 0);
        city.frames(3);

        EXPECT_EQ(city.money(), money + k.moneyGained);
        EXPECT_EQ(city.prefs().getInt("Gold"), gold + k.goldGained);
        EXPECT_EQ(rewardText(*city.world), k.shownText);
        EXPECT_GT(city.on<engine::AudioSource>("PickUp_Audio").voices().size(), voicesBefore) << "the collect sound";
        // Collection hides the meshes at once but leaves the object in the world, so the sparkle
        // can still play from it.
        ASSERT_TRUE(pickup);
        for (auto* mesh : pickup->getComponentsInChildren<engine::MeshRenderer>(true)) EXPECT_FALSE(mesh->enabled());
        EXPECT_TRUE(pickup->getComponentInChildren<engine::ParticleEffect>(true)->isAlive()) << "the sparkle";
        if (std::string(k.templateName) == "Fuels") {
            EXPECT_NEAR(city.car->fuelTank, 100, 0.01) << "full, less what the engine burned since";
            // The refill must reach the saved profile as well as the car.
            EXPECT_NEAR(city.prefs().getFloat("FuelCapacity"), 100, 0.01);
        }
        if (std::string(k.templateName) == "Repairs") {
            EXPECT_EQ(city.car->damage, 0);
        }
        // 66 frames on top of the 3 already run, about 1.15 s since the car arrived, which is past
        // the one second delay.
        city.run(1.1);
        EXPECT_FALSE(pickup) << "removed a second after its collection";
    }
}

TEST(Pickups, PaysAgainWhenEnteredTwiceBeforeItGoesAndAnUnknownKindDoesNothing) {
    ActivityCity city;
    city.park();
    Ref<SceneObject> money = &city.place("Moneys", ActivityCity::kSpot);
    // 20 units to the side, so the car's trips between the spot and its parking place do not touch
    // it.
    auto& odd = city.place("Moneys", ActivityCity::kSpot + engine::Vec3{20, 0, 0});
    odd.getComponent<game::PickUPGame>()->indexGame = 5;
    city.frames(2);
    const int before = city.money();

    city.drive(ActivityCity::kSpot, 0, 0);
    city.frames(3);
    // Moves the car out and lets frames pass so that the contact ends; without them the next drive
    // would continue the old contact and not count as an entry.
    city.park();
    city.frames(3);
    city.drive(ActivityCity::kSpot, 0, 0);
    city.frames(3);
    // Two entries at 250 each. All nine frames take 0.15 s, so the first pickup is still there for
    // the second entry.
    EXPECT_EQ(city.money(), before + 500) << "nothing but the removal stops a second payment";

    city.drive(ActivityCity::kSpot + engine::Vec3{20, 0, 0}, 0, 0);
    // 1.5 s serves two checks: the odd pickup has ample time to react, and the first one has gone.
    city.run(1.5);
    EXPECT_EQ(city.money(), before + 500);
    EXPECT_FALSE(money);
    EXPECT_TRUE(odd.getComponentInChildren<engine::MeshRenderer>()->enabled()) << "kind 5 stays as it is";
}

TEST(Pickups, TheSpawnerPutsEachKindOnItsPoints) {
    ActivityCity city;
    auto& manager = city.on<game::PickUpManager>("PickUpManager");
    auto copiesOf = [&](const std::string& name) {
        size_t n = 0;
        // Objects marked as removed can still be in the list, so they are skipped. The exact name
        // with its suffix leaves out the template, and each match adds 1 to the sum.
        for (const auto& o : city.world->objects()) n += !o->removed() && o->name() == name + "(Clone)";
        return n;
    };
    EXPECT_EQ(copiesOf("Moneys"), size_t(manager.HowMoneyPiece));
    EXPECT_EQ(copiesOf("Golds"), size_t(manager.HowGoldPiece));
    EXPECT_EQ(copiesOf("Fuels"), size_t(manager.HowFuelPiece));
    EXPECT_EQ(copiesOf("Repairs"), size_t(manager.HowRepair));
    for (auto& o : city.world->objects()) {
        if (o->removed() || o->name() != "Moneys(Clone)") continue;
        bool onAPoint = false;
        // One matching point is enough; the small tolerance allows for float rounding in the
        // positions.
        for (const auto& p : manager.PickUpPositionMoney) onAPoint |= glm::distance(p->position(), o->position()) < 1e-3f;
        EXPECT_TRUE(onAPoint) << "a money pickup off its points";
    }

    // One point takes every copy; a count of 0 makes none; a count without points makes none.
    auto& spawner = city.world->createObject("MoreSpawns").addComponent<game::PickUpManager>();
    // The fields are filled in before the frame below, during which the component makes its
    // copies.
    spawner.PickUpPositionGold = {&city.object("GoldPoint1")};
    spawner.HowGoldPiece = 3;
    spawner.HowFuelPiece = 2; // no fuel points
    city.frames(1);
    EXPECT_EQ(copiesOf("Golds"), size_t(manager.HowGoldPiece + 3));
    // The only valid index into a list of one point.
    EXPECT_EQ(spawner.GoldRandom, 0);
    EXPECT_EQ(copiesOf("Fuels"), size_t(manager.HowFuelPiece));
}

// A car placed on its start point is not paid for arriving: no pickup point shares a start point.
TEST(Pickups, NoPickupPointLiesOnAStartPoint) {
    for (const char* scene : {"FreeCityMode1", "FreeCityMode2", "FreeCityMode3"}) {
        SCOPED_TRACE(scene);
        ActivityCity city(scene);
        auto& manager = city.on<game::PickUpManager>("PickUpManager");
        SceneObject& starts = city.object("StartPoints");
        // The list holds pointers, so the four point lists are walked without copying them.
        for (const auto* points : {&manager.PickUpPositionMoney, &manager.PickUpPositionGold, &manager.PickUpPositionFuel,
                                   &manager.PickUpPositionRepair})
            for (const auto& p : *points)
                for (const SceneObject* start : starts.children())
                    EXPECT_GT(glm::distance(p->position(), start->position()), 10.f) << p->name() << " at " << start->name();
    }
}

TEST(MoneyZone, PaysAPassAtOrAboveItsSpeedAndNothingBelow) {
    ActivityCity city;
    auto& zone = city.on<game::Car_Extra_Money>("MoneyZone");
    const engine::Vec3 gate = zone.object().position();
    // Finds the container again at each call and counts its lines, so it reflects the moment it is
    // asked.
    auto zoneTexts = [&] { return city.world->findWithTag("Extra_Moneys")->children().size(); };

    // Slow through the gate (it spans the east-west road at x = -80).
    int before = city.money();
    // A yaw of 90 turns the car towards +x, facing the gate 12 units ahead. At 30 km/h, about 8.3
    // units a second, it can cover some 16 units in 2 s and so gets through.
    city.drive(gate + engine::Vec3{-12, 0, 0}, 90, 30);
    city.run(2);
    EXPECT_EQ(city.money(), before);
    EXPECT_EQ(zoneTexts(), 0u) << "nothing is shown below the speed";

    // At 80 km/h the gate is reached after roughly 0.54 s, so at 1 s the payment is made and its
    // text is still up.
    city.drive(gate + engine::Vec3{-12, 0, 0}, 90, 80);
    city.run(1);
    EXPECT_EQ(city.money(), before + zone.ExtraMoney);
    ASSERT_EQ(zoneTexts(), 1u);
    auto* text = city.world->findWithTag("Extra_Moneys")->children().front()->getComponent<game::Car_Extra_Money_Canvas>();
    EXPECT_EQ(text->MoneyText->text, std::to_string(zone.ExtraMoney) + "$");
    city.run(3.1);
    EXPECT_EQ(zoneTexts(), 0u) << "the text goes after 3 s";

    // Exactly the minimum speed pays; the zone stays and pays every qualifying entry.
    city.park();
    city.frames(2);
    before = city.money();
    // The hooks are called by hand because a driven car would hardly meet the exact speed. No
    // frame runs between setting the speed and the entry, so nothing can recompute it.
    zone.onTriggerExit(city.carBody());
    city.car->speed = zone.MinimumSpeed;
    zone.onTriggerEnter(city.carBody());
    EXPECT_EQ(city.money(), before + zone.ExtraMoney);
}

} // namespace
