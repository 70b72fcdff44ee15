// The room scene with real players: one car each, painted on every copy as its owner saved it
// (a latecomer too), the police siren for everybody, rockets, the chat, the room's pickups.
#include "online_world.h"

#include "game/city/car_smooth_follow.h"
#include "game/menu/car_customizer_markers.h"
#include "game/online/online_pickups.h"
#include "game/online/online_ramps.h"
#include "game/online/room_chat.h"
#include "game/online/service_points.h"
#include "game/online/speed_gate.h"
#include "platform/physics/physics.h"
#include "platform/render/animator.h"

using namespace onlinetest;

namespace {

// What a copy of a car shows of its looks: body texture, glass colour, rim colour, badge set.
struct Looks {
    std::string body, badge;
    engine::Color glass, rim;
};

// Reads the looks from the materials and text the car really carries, not from saved values. A
// part that isn't found leaves its field at the default, so two cars that both lack a part compare
// equal there. wheelSlot is the index of the rim's material on the wheel renderer.
Looks looksOf(game::GetCarControllerNetlyn& car, int wheelSlot) {
    Looks l;
    engine::SceneObject& o = car.object();
    if (auto* b = o.getComponentInChildren<game::CarCustomizer>()) {
        auto& r = *b->object().getComponent<engine::Renderer>();
        if (auto m = r.sharedMaterials.front(); m && m->mainTexture) l.body = m->mainTexture->name();
    }
    if (auto* g = o.getComponentInChildren<game::CarCustomizer_Glass>()) l.glass = g->object().getComponent<engine::Renderer>()->sharedMaterials.front()->color;
    // The cast turns a slot of -1 into a huge index, which fails the size check, so a car without
    // a rim slot keeps the default colour and nothing is read out of range.
    if (auto* w = o.getComponentInChildren<game::CArCustomizer_Whell>())
        if (auto& slots = w->object().getComponent<engine::Renderer>()->sharedMaterials; size_t(wheelSlot) < slots.size() && slots[size_t(wheelSlot)])
            l.rim = slots[size_t(wheelSlot)]->color;
    if (auto* a = o.getComponentInChildren<game::CarCustomize_Avatar>(true))
        if (auto set = a->object().getComponent<engine::TextMesh3D>()->spriteAsset) l.badge = set->name();
    return l;
}

// Body, glass and wheels are saved per car number, the avatar once per player. For example
// saveLooks(ana, 7, 5, 3, 4, 2) writes Araba7 = 5, ArabaCam7 = 3, ArabaTekerlek7 = 4 and
// SelectedAvatar = 2. Call it before the player enters the room, as the tests here do, so that the
// values are there when the car is painted.
void saveLooks(Player& p, int car, int body, int glass, int wheels, int avatar) {
    p.prefs().setInt("Araba" + std::to_string(car), body);
    p.prefs().setInt("ArabaCam" + std::to_string(car), glass);
    p.prefs().setInt("ArabaTekerlek" + std::to_string(car), wheels);
    p.prefs().setInt("SelectedAvatar", avatar);
}

} // namespace

TEST(WheelSlots, FollowTheCarTable) {
    struct Case {
        int car, slot;
    };
    // The samples cover each result: slots 0, 1 and 2, and -1 for cars 12 and 16, which have no
    // rim slot to paint.
    for (Case c : {Case{0, 1}, Case{2, 0}, Case{7, 2}, Case{10, 1}, Case{13, 2}, Case{15, 0}, Case{12, -1}, Case{16, -1}})
        EXPECT_EQ(game::wheelMaterialSlot(c.car), c.slot) << c.car;
}

TEST_F(OnlineRoom, EveryCopyOfACarWearsItsOwnersLooksAndALatecomerSeesThemToo) {
    Player& ana = inLobby("Ana", 7);
    Player& bora = inLobby("Bora", 12);
    // The numbers are indices into the car's own tables: body 5 is looked up in CarBodyTexture,
    // glass 3 and wheels 4 in AllColor. Bora's car 12 is the police car, whose 9s must have no
    // effect on its body.
    saveLooks(ana, 7, 5, 3, 4, 2);
    saveLooks(bora, 12, 9, 9, 9, 6);
    playTogether({&ana, &bora});

    game::GetCarControllerNetlyn* own = ana.ownCar();
    // Player numbers follow the order of joining: Ana creates the room and is 1, Bora is 2.
    game::GetCarControllerNetlyn* copy = bora.carOf(1);
    ASSERT_TRUE(own && copy);
    const Looks saved = looksOf(*own, 2);
    EXPECT_EQ(saved.body, own->CarBodyTexture[5]->name());
    EXPECT_EQ(saved.glass, own->AllColor[3]);
    EXPECT_EQ(saved.rim, own->AllColor[4]) << "car 7 paints its rims in material slot 2";
    // Only the body is waited for. Glass, rim and badge are then compared at once, so all four
    // must reach the copy together.
    ASSERT_TRUE(until([&] { return looksOf(*copy, 2).body == saved.body; }));
    EXPECT_EQ(looksOf(*copy, 2).glass, saved.glass);
    EXPECT_EQ(looksOf(*copy, 2).rim, saved.rim);
    EXPECT_EQ(looksOf(*copy, 2).badge, "sprites/icon/avatar/2");
    auto* ownBadge = own->object().getComponentInChildren<game::CarCustomize_Avatar>(true);
    EXPECT_FALSE(ownBadge->object().getComponent<engine::TextMesh3D>()->enabled()) << "nobody sees his own badge";
    EXPECT_EQ(copy->plakam->text, "Ana");

    // The police car keeps its livery everywhere; only its badge follows the owner.
    game::GetCarControllerNetlyn* police = ana.carOf(2);
    ASSERT_NE(police, nullptr);
    // Slot 0 is just a placeholder index here, because the police car's rim is not compared.
    ASSERT_TRUE(until([&] { return looksOf(*police, 0).badge == "sprites/icon/avatar/6"; }));
    // Equal to what Bora sees on his own car, and different from texture 9, which his saved number
    // would have picked.
    EXPECT_EQ(looksOf(*police, 0).body, looksOf(*bora.ownCar(), 0).body);
    EXPECT_NE(looksOf(*police, 0).body, police->CarBodyTexture[9]->name());

    // Cars of different players never share a material.
    EXPECT_NE(own->object().getComponentInChildren<game::CarCustomizer>()->object().getComponent<engine::Renderer>()->sharedMaterials.front(),
              police->object().getComponentInChildren<game::CarCustomizer>()->object().getComponent<engine::Renderer>()->sharedMaterials.front());

    // A latecomer joins the running game from the list and sees both cars as saved.
    Player& cem = inLobby("Cem", 3);
    joinFromList(cem, "Meet");
    // The scene name alone is not enough: the cars of players 1 and 2 have to exist before looksOf
    // can dereference them.
    ASSERT_TRUE(until([&] { return cem.world->sceneName() == "MultiplayerMode" && cem.carOf(1) && cem.carOf(2) && cem.ownCar(); }));
    ASSERT_TRUE(until([&] { return looksOf(*cem.carOf(1), 2).body == saved.body; }));
    EXPECT_EQ(looksOf(*cem.carOf(1), 2).rim, saved.rim);
    EXPECT_EQ(looksOf(*cem.carOf(1), 2).badge, "sprites/icon/avatar/2");
    ASSERT_TRUE(until([&] { return looksOf(*cem.carOf(2), 0).badge == "sprites/icon/avatar/6"; }));
    EXPECT_FALSE(ownBadge->object().getComponent<engine::TextMesh3D>()->enabled()) << "the own badge stays off after a newcomer";
    for (Player* p : {&ana, &bora, &cem})
        EXPECT_TRUE(until([&] { return p->world->findComponents<game::GetCarControllerNetlyn>().size() == 3u; })) << "one car per player";
}

// Each device's world has drawn its own random numbers before the room (a window, a headless
// host): the spawn point must still be one of its own for every player, never a shared one.
TEST_F(OnlineRoom, PlayersWhoStartTogetherStartOnDifferentPoints) {
    Player& ana = inLobby("Ana", 0);
    Player& bora = inLobby("Bora", 3);
    Player& cem = inLobby("Cem", 9);
    // Bora's generator moves on by seven draws, Cem's by one and Ana's by none, so the three
    // worlds enter the room out of step. A spawn point picked from each world's own sequence could
    // then coincide with another's.
    for (int i = 0; i < 7; ++i) bora.world->random().index(1000);
    cem.world->random().index(6);
    playTogether({&ana, &bora, &cem});
    const std::vector<Player*> team{&ana, &bora, &cem};
    // Starting b at a + 1 compares each pair once: 0-1, 0-2 and 1-2.
    for (size_t a = 0; a < team.size(); ++a)
        for (size_t b = a + 1; b < team.size(); ++b)
            EXPECT_GT(glm::length(team[a]->ownCar()->object().position() - team[b]->ownCar()->object().position()), 4.f)
                << "players " << a << " and " << b << " start on the same point";
}

// Each player's own car animates; his copies on the other devices stay still.
TEST_F(OnlineRoom, OnlyTheOwnersCopyOfACarHasItsAnimationOn) {
    Player& ana = inLobby("Ana", 0);
    Player& bora = inLobby("Bora", 16);
    playTogether({&ana, &bora});
    // Two worlds with two cars each give four checks: in Ana's world car 1 is on and car 2 off, in
    // Bora's the other way round.
    for (Player* p : {&ana, &bora}) {
        for (int number : {1, 2}) {
            game::GetCarControllerNetlyn* car = p->carOf(number);
            ASSERT_NE(car, nullptr);
            auto* animator = car->object().getComponent<engine::Animator>();
            ASSERT_NE(animator, nullptr);
            EXPECT_EQ(animator->enabled(), number == p->net->localNumber()) << p->net->nickname() << ", car of player " << number;
        }
    }
}

TEST_F(OnlineRoom, ThePoliceSirenSwitchesForEverybodyAndANewcomerSeesItsState) {
    Player& ana = inLobby("Ana", 0);
    Player& bora = inLobby("Bora", 12);
    playTogether({&ana, &bora});
    game::GetCarControllerNetlyn& police = *bora.ownCar();
    // Every world has its own SirenButton. This one is Bora's, and the check on Ana's below looks
    // it up in her world.
    engine::SceneObject& sirenButton = *bora.world->findWithTag("SirenButton");
    EXPECT_TRUE(sirenButton.getComponent<engine::Button>()->enabled());
    EXPECT_FALSE(ana.world->findWithTag("SirenButton")->getComponent<engine::Button>()->enabled()) << "only the police car has a siren";
    // Bora joined second, so car 2 is the police car in whichever world is asked.
    auto lightsOn = [](Player& p) { return p.carOf(2)->Sirenler->activeSelf(); };
    ASSERT_TRUE(lightsOn(ana)) << "the template's lights are on";

    // The presses run through indexsiren: the first gives 1 and hides the lights, the second gives
    // 2 and shows them, the third would pass 2 and comes back to 1, hidden again.
    sirenButton.getComponent<engine::Button>()->click();
    EXPECT_EQ(police.indexsiren, 1);
    EXPECT_FALSE(lightsOn(bora)) << "the owner's own copy at once";
    // Ana's copy changes only once the message has arrived, whereas Bora's was checked without a
    // frame.
    ASSERT_TRUE(until([&] { return !lightsOn(ana); }));
    police.PoliceCarSiren();
    ASSERT_TRUE(until([&] { return lightsOn(ana); }));
    police.PoliceCarSiren();
    EXPECT_EQ(police.indexsiren, 1) << "2 wraps round to 1";
    ASSERT_TRUE(until([&] { return !lightsOn(ana); }));

    ana.ownCar()->PoliceCarSiren(); // not the police car's owner: nothing
    // Nothing is expected to happen, so there is no condition to wait for. Time has to pass
    // instead, or a wrong message still on its way would go unnoticed.
    settle(0.3);
    EXPECT_FALSE(lightsOn(ana));

    Player& cem = inLobby("Cem", 1);
    joinFromList(cem, "Meet");
    ASSERT_TRUE(until([&] { return cem.world->sceneName() == "MultiplayerMode" && cem.carOf(2) && cem.ownCar(); }));
    // A newcomer's copy starts from the template with its lights on, so dark lights show that the
    // room's state reached him and was applied.
    ASSERT_TRUE(until([&] { return !lightsOn(cem); })) << "three presses leave the lights hidden for a newcomer too";
}

TEST_F(OnlineRoom, RocketsAreCountedLaunchedForEveryoneAndRemovedByTheirOwner) {
    Player& ana = inLobby("Ana", 3);
    Player& bora = inLobby("Bora", 5);
    playTogether({&ana, &bora});
    // Set after the room is entered, replacing the 25 rockets every Player starts with. One rocket
    // left and 99 used make a single shot cover both the empty magazine and the hundredth rocket.
    ana.prefs().setInt("RocketGame", 1);
    ana.prefs().setInt("UseRockets", 99);
    game::GetCarControllerNetlyn& car = *ana.ownCar();
    engine::Button& fire = ana.button("Bullet_Shooting");
    // The button and its count are refreshed as frames run, so let some pass before reading them.
    settle(0.1);
    EXPECT_TRUE(fire.interactable);
    EXPECT_EQ(ana.find("Bullet_Shooting/Count")->getComponent<engine::Text>()->text, "1");

    const engine::Vec3 parked = car.object().position();
    fire.click();
    EXPECT_EQ(ana.prefs().getInt("RocketGame"), 0);
    EXPECT_EQ(ana.prefs().getInt("UseRockets"), 100);
    EXPECT_EQ(ana.prefs().getInt("MissionUseRocket"), 1) << "the hundredth rocket";
    EXPECT_EQ(ana.world->services().vibrations, 1);
    // klonlar refers to the rocket this car has just launched. It is set within the click, before
    // any frame.
    ASSERT_TRUE(car.klonlar);
    // Taken before the first step, so that the distance flown can be measured from it.
    const engine::Vec3 muzzle = car.klonlar->position();
    // Only Ana's world moves on here. Bora's stands still until the next until().
    ana.world->frames(2, kFrame); // two frames hold at least one physics step
    EXPECT_FALSE(fire.interactable) << "the last rocket disables the button within a step";
    // The dot product takes the part of the rocket's movement that lies along the car's forward
    // direction, so drifting sideways or falling would not count.
    EXPECT_GT(glm::dot(car.klonlar->position() - muzzle, car.object().forward()), 0.3f) << "launched along the car's nose";
    ASSERT_TRUE(until([&] { return bora.find("Bullet_Tavik(Clone)") != nullptr; }));
    settle(0.5);
    EXPECT_LT(glm::length(car.object().position() - parked), 0.3f) << "the rocket leaves its own car standing";

    fire.click(); // with no rockets: nothing
    // Called directly as well, since the disabled button might swallow the click: the empty count
    // has to stop the shot in the method itself.
    car.ShootingCar();
    EXPECT_EQ(ana.prefs().getInt("UseRockets"), 100);
    // Bora sees a copy of the rocket, but his own car never fired and must not hold it as its own.
    EXPECT_EQ(bora.ownCar()->klonlar.get(), nullptr);

    ASSERT_TRUE(until([&] { return !ana.find("Bullet_Tavik(Clone)") && !bora.find("Bullet_Tavik(Clone)"); }, 6)) << "gone after its lifetime";
}

TEST_F(OnlineRoom, TheRoomChatKeepsFourLinesEmptiesTheFieldOnceSentAndALatecomerGetsTheLastFour) {
    Player& ana = inLobby("Ana", 0);
    Player& bora = inLobby("Bora", 1);
    playTogether({&ana, &bora});
    // Line objects that are not in use are inactive and skipped, which is why a single message
    // gives a list of one.
    auto lines = [](Player& p) {
        std::vector<std::string> out;
        for (auto* child : p.find("ChatLines")->children())
            if (child->activeSelf()) out.push_back(child->getComponent<engine::Text>()->text);
        return out;
    };
    auto& input = *ana.find("ChatInputField")->getComponent<engine::InputField>();
    // Ten lines for a chat that keeps four: m7 to m10 remain. The first is checked inside the
    // loop, before later ones can push it out.
    for (int i = 1; i <= 10; ++i) {
        input.setText("m" + std::to_string(i));
        ana.button("ChatSendButton").click();
        if (i == 1) {
            EXPECT_EQ(lines(ana), std::vector<std::string>{"Ana : m1"}) << "the sender sees his line at once";
        }
    }
    EXPECT_EQ(input.text(), "") << "a sent line leaves the field empty for the next";
    const std::vector<std::string> lastFour{"Ana : m7", "Ana : m8", "Ana : m9", "Ana : m10"};
    EXPECT_EQ(lines(ana), lastFour);
    ASSERT_TRUE(until([&] { return lines(bora) == lastFour; }));

    // With the connection gone the line cannot go: it stays in the field, and shows nowhere.
    ana.net->client().drop();
    input.setText("see you there");
    ana.button("ChatSendButton").click();
    EXPECT_EQ(input.text(), "see you there");
    EXPECT_EQ(lines(ana), lastFour);
    ASSERT_TRUE(until([&] { return ana.net->inRoom(); })) << "the room scene takes the seat back";
    // The text is still in the field from the failed attempt, so pressing the button again is
    // enough to send it.
    ana.button("ChatSendButton").click();
    EXPECT_EQ(input.text(), "");
    ASSERT_TRUE(until([&] { return lines(bora).back() == "Ana : see you there"; }));

    // The new line pushes m7 out, and the three before it stay in order.
    const std::vector<std::string> latest{"Ana : m8", "Ana : m9", "Ana : m10", "Ana : see you there"};
    Player& cem = inLobby("Cem", 2);
    joinFromList(cem, "Meet");
    // The order of the conditions matters: lines() dereferences ChatLines, which must first be
    // found in Cem's room scene.
    ASSERT_TRUE(until([&] { return cem.world->sceneName() == "MultiplayerMode" && cem.find("ChatLines") && lines(cem) == latest; }));
}

// The room's gauge shows the player's own tank, and only his own car touches it: the copies of
// the others' cars once burnt and saved it too (one shared value), so a tank bought at the room's
// station was lost again.
TEST_F(OnlineRoom, TheRoomShowsAndKeepsEachPlayersOwnFuel) {
    Player& ana = inLobby("Ana", 0);
    Player& bora = inLobby("Bora", 1);
    // Different amounts, set before the room is entered, show whose tank a gauge reads: with one
    // shared value both would show the same.
    ana.prefs().setFloat("FuelCapacity", 40);
    bora.prefs().setFloat("FuelCapacity", 70);
    playTogether({&ana, &bora});
    auto gauge = [](Player& p) { return p.world->findComponent<vehicle::VehicleDashboard>()->fuel; };
    EXPECT_FLOAT_EQ(gauge(ana), 40);
    EXPECT_FLOAT_EQ(gauge(bora), 70);

    vehicle::CarController& anasCar = *ana.ownCar()->object().getComponent<vehicle::CarController>();
    anasCar.fuelTank = 90; // filled at the station
    // Saves at once instead of waiting for the car's periodic save. The settle after it gives the
    // other copies time to overwrite the value if they would.
    anasCar.SaveFuelCapacty();
    settle(1);
    EXPECT_FLOAT_EQ(ana.prefs().getFloat("FuelCapacity"), 90);
    EXPECT_FLOAT_EQ(bora.prefs().getFloat("FuelCapacity"), 70);
    // Nor later, at a copy's periodic save.
    for (Player* p : {&ana, &bora}) {
        // The number of the other player, so that the car looked up in p's world is a copy and not
        // p's own.
        const int other = p == &ana ? bora.net->localNumber() : ana.net->localNumber();
        // Asking whether the save is scheduled at all covers the later moments that one second of
        // settling cannot reach.
        EXPECT_FALSE(p->carOf(other)->object().getComponent<vehicle::CarController>()->isInvoking("SaveFuelCapacty"));
    }
}

TEST_F(OnlineRoom, ARoomPickupPaysOnlyTheCarThatTookItAndGoesForEverybody) {
    Player& ana = inLobby("Ana", 0);
    Player& bora = inLobby("Bora", 1);
    playTogether({&ana, &bora});
    // Searches all objects of the world by clone name. Removed ones may still be in the list and
    // are skipped, so a taken pickup stops counting.
    auto pickups = [](Player& p, const std::string& name) {
        std::vector<engine::SceneObject*> out;
        for (auto& o : p.world->objects())
            if (o->name() == name + "(Clone)" && !o->removed()) out.push_back(o.get());
        return out;
    };
    ASSERT_TRUE(until([&] { return pickups(bora, "Money_Tavik").size() == 4 && pickups(bora, "Rocket_Tavik").size() == 3; }))
        << "the master client spreads the room's pickups";
    EXPECT_EQ(pickups(ana, "Money_Tavik").size(), 4u);
    EXPECT_EQ(pickups(ana, "Golds_Tavik").size(), 3u);
    EXPECT_EQ(pickups(ana, "Speed_Tavik").size(), 2u);

    // Bora drives his car onto a money pickup; Ana sees the same car arrive there.
    engine::SceneObject* target = pickups(bora, "Money_Tavik").front();
    // The view id is the same on every client, so it can be used to ask both whether the pickup is
    // gone. The object pointer belongs to Bora's world and is of no use once the pickup has been
    // taken.
    const int viewId = target->getComponent<network::NetworkView>()->viewId;
    const int anaMoney = ana.prefs().getInt("MoneyDolar"), boraMoney = bora.prefs().getInt("MoneyDolar");
    // Set down level with the road, so the car does not bounce out and in again.
    engine::SceneObject& boraCar = bora.ownCar()->object();
    // Only x and z are taken from the pickup. The car keeps its own height.
    boraCar.setPosition({target->position().x, boraCar.position().y, target->position().z});
    // Draws are independent, so pickups may share a point: each one there pays.
    int here = 0;
    // The target is at distance 0 from itself, so here is at least 1. With a second pickup on the
    // same point it is 2, and Bora must gain 1000 instead of 500.
    for (auto* m : pickups(bora, "Money_Tavik")) here += glm::length(m->position() - target->position()) < 1 ? 1 : 0;
    ASSERT_TRUE(until([&] { return bora.prefs().getInt("MoneyDolar") == boraMoney + 500 * here; }));
    EXPECT_NE(bora.find("Denemes")->children().size(), 0u) << "a floating text for the payer";
    ASSERT_TRUE(until([&] { return !ana.net->view(viewId) && !bora.net->view(viewId); }, 5)) << "gone for everybody";
    // Bora's car is still standing on the spot, so the pause would reveal a second payment.
    settle(0.5);
    EXPECT_EQ(bora.prefs().getInt("MoneyDolar"), boraMoney + 500 * here) << "paid once";
    EXPECT_EQ(ana.prefs().getInt("MoneyDolar"), anaMoney) << "the other client is paid nothing";
}

TEST_F(OnlineRoom, ASpeedGatePaysTheOwnCarAtOrAboveItsSpeedOnEveryPass) {
    Player& ana = inLobby("Ana", 0);
    playTogether({&ana});
    engine::SceneObject* gate = nullptr;
    // Any gate will do. The loop simply keeps the last one it meets.
    for (auto& o : ana.world->objects())
        if (o->name() == "Speed_Tavik(Clone)") gate = o.get();
    ASSERT_NE(gate, nullptr);
    auto& checker = *gate->getComponent<game::SpeedTestNetlyn>();
    vehicle::CarController& car = *ana.ownCar()->object().getComponent<vehicle::CarController>();
    // One of the car's real colliders, handed straight to the trigger methods, so the test does
    // not depend on driving through the gate.
    engine::Collider& body = *car.object().getComponentInChildren<engine::Collider>();
    struct Case {
        float speed;
        bool win;
    };
    int money = ana.prefs().getInt("MoneyDolar");
    // The limit of 60 belongs to the winning side: 59.9 loses, 60 wins. Over the three passes the
    // money rises by 0, then 300, then 300 more.
    for (Case c : {Case{59.9f, false}, Case{60, true}, Case{87.9f, true}}) {
        SCOPED_TRACE(c.speed);
        car.speed = c.speed;
        checker.onTriggerEnter(body);
        // Leaving ends the pass, so the next case's enter counts as a new one.
        checker.onTriggerExit(body);
        // New panels are added at the end of the container, so back() is the result of this pass.
        engine::SceneObject* panel = ana.find("SpeedResults")->children().back();
        auto& texts = *panel->getComponent<game::SpeedTestCanvas>();
        const std::string line = game::speedLine(c.speed);
        EXPECT_EQ(texts.WinText->text, c.win ? "WIN JOBS" : "");
        EXPECT_EQ(texts.WinSpeed->text, c.win ? line : "");
        EXPECT_EQ(texts.MoneyText->text, c.win ? "300$" : "");
        EXPECT_EQ(texts.LoseText->text, c.win ? "" : "LOSE JOBS");
        EXPECT_EQ(texts.LoseSpeed->text, c.win ? "" : line);
        money += c.win ? 300 : 0;
        EXPECT_EQ(ana.prefs().getInt("MoneyDolar"), money);
    }
    // The speed is cut to whole numbers, not rounded: 87.9 shows as 87.
    EXPECT_EQ(game::speedLine(87.9f), "SPEED :87 KPH");
    // A Ref turns empty when its object is destroyed. A plain pointer could not show that the
    // panel is gone.
    engine::Ref<engine::SceneObject> last = ana.find("SpeedResults")->children().back();
    settle(3.5);
    EXPECT_FALSE(last) << "a result shows for 3 s";
}

TEST_F(OnlineRoom, APlayersOwnPickupPaysHimAndGoesEverywhereLatecomersToo) {
    Player& ana = inLobby("Ana", 0);
    Player& bora = inLobby("Bora", 1);
    playTogether({&ana, &bora});
    // Gives null both when the id is unknown and when its view belongs to something other than a
    // personal pickup, so it can be used inside until().
    auto pickup = [](Player& p, int viewId) -> engine::SceneObject* {
        network::NetworkView* v = p.net->view(viewId);
        return v && v->object().getComponent<game::PickUPGameNetlyn>() ? &v->object() : nullptr;
    };
    const int first = 900000; // the first money pickup each client placed for itself
    ASSERT_TRUE(pickup(ana, first) && pickup(bora, first));
    // Three ids after the first money pickup lies a gold one, recognised by its indexGame of 1.
    auto& gold = *pickup(ana, first + 3)->getComponent<game::PickUPGameNetlyn>();
    EXPECT_EQ(gold.indexGame, 1);

    const int anaMoney = ana.prefs().getInt("MoneyDolar"), boraMoney = bora.prefs().getInt("MoneyDolar");
    engine::Collider& anaBody = *ana.ownCar()->object().getComponentInChildren<engine::Collider>();
    auto& money = *pickup(ana, first)->getComponent<game::PickUPGameNetlyn>();
    money.onTriggerEnter(anaBody);
    // Comes before any frame has run, while the pickup may still be there, so the pickup itself
    // has to remember that it was taken.
    money.onTriggerEnter(anaBody); // a second collider of the same car
    EXPECT_EQ(ana.prefs().getInt("MoneyDolar"), anaMoney + 250);
    ASSERT_TRUE(until([&] { return !pickup(ana, first) && !pickup(bora, first); })) << "removed on every client";
    EXPECT_EQ(bora.prefs().getInt("MoneyDolar"), boraMoney);
    // The text appears among other children of the container, so look through them all instead of
    // relying on its place.
    bool text = false;
    for (auto* t : ana.find("Denemes")->children()) text |= t->name() == "Money_Gold_Netlyn(Clone)";
    EXPECT_TRUE(text) << "the networked floating text under the container";

    // Another player's car entering here pays nobody and leaves the pickup.
    engine::Collider& boraCopy = *ana.carOf(2)->object().getComponentInChildren<engine::Collider>();
    auto& second = *pickup(ana, first + 1)->getComponent<game::PickUPGameNetlyn>();
    second.onTriggerEnter(boraCopy);
    settle(0.3);
    EXPECT_NE(pickup(ana, first + 1), nullptr);
    EXPECT_EQ(ana.prefs().getInt("MoneyDolar"), anaMoney + 250);

    Player& cem = inLobby("Cem", 2);
    joinFromList(cem, "Meet");
    // Waiting for the untouched neighbour shows that Cem's pickups have been placed. Only then
    // does the missing first one mean that it was removed and not merely late.
    ASSERT_TRUE(until([&] { return cem.world->sceneName() == "MultiplayerMode" && pickup(cem, first + 1); }));
    settle(0.3);
    EXPECT_EQ(pickup(cem, first), nullptr) << "the removal is kept by the room for latecomers";
}

TEST_F(OnlineRoom, TheRampButtonDropsARampEverybodySeesThenRests) {
    Player& ana = inLobby("Ana", 0);
    Player& bora = inLobby("Bora", 1);
    playTogether({&ana, &bora});
    // Counts the ramps still standing in one world, leaving out removed ones that remain in the
    // object list.
    auto ramps = [](Player& p) {
        int n = 0;
        for (auto& o : p.world->objects()) n += o->name() == "Ramp_Tavik(Clone)" && !o->removed() ? 1 : 0;
        return n;
    };
    auto& maker = *ana.ownCar()->object().getComponent<game::RampCreateGame>();
    EXPECT_TRUE(maker.enabled()) << "switched on for the own car";
    EXPECT_FALSE(ana.carOf(2)->object().getComponent<game::RampCreateGame>()->enabled());
    engine::Button& button = ana.button("Ramp_Creator");
    button.click();
    EXPECT_EQ(ramps(ana), 1);
    EXPECT_FALSE(button.interactable);
    ASSERT_TRUE(until([&] { return ramps(bora) == 1; }));
    // The button is disabled and would hide the question, so the method is called directly: it
    // must refuse by itself while it rests.
    maker.CreateRampScene(); // while resting
    EXPECT_EQ(ramps(ana), 1);
    ASSERT_TRUE(until([&] { return button.interactable; }, 8));
    // A resetindex of 0 marks the maker as ready to drop the next ramp.
    EXPECT_EQ(maker.resetindex, 0);
}

TEST_F(OnlineRoom, TheRepairPointRepairsTheCarOnEveryCopyWhileItStands) {
    Player& ana = inLobby("Ana", 0);
    Player& bora = inLobby("Bora", 1);
    playTogether({&ana, &bora});
    auto& point = *ana.find("RepairPoint")->getComponent<game::RepiarCarNetlyn>();
    vehicle::CarController& own = *ana.ownCar()->object().getComponent<vehicle::CarController>();
    vehicle::CarController& copy = *bora.carOf(1)->object().getComponent<vehicle::CarController>();
    // Both are set by hand, each in its own world, so the copy's return to 0 can only come from
    // the repair reaching Bora.
    own.damage = copy.damage = 40;
    // A body with no car behind it: it takes over the point's network view but must not become the
    // vehicle under repair.
    engine::Collider& prop = ana.world->createObject("Cone").addComponent<engine::BoxCollider>();
    point.onTriggerStay(prop);
    EXPECT_TRUE(ana.find("RepairPoint")->getComponent<network::NetworkView>()->isMine()) << "any body claims the point";
    EXPECT_EQ(point.targetVehicle.get(), nullptr);
    point.onTriggerStay(*own.object().getComponentInChildren<engine::Collider>());
    // Ana's car is repaired in her own world and the copy in Bora's, so both have to be framed
    // until the damage is gone.
    ASSERT_TRUE(until([&] { return own.damage == 0 && copy.damage == 0; }));
    point.onTriggerExit(*own.object().getComponentInChildren<engine::Collider>());
    EXPECT_EQ(point.targetVehicle.get(), nullptr);
}

TEST_F(OnlineRoom, ALostConnectionInTheRoomTakesTheSeatBackAndTheCarDrivesOn) {
    Player& ana = inLobby("Ana", 3);
    Player& bora = inLobby("Bora", 7);
    saveLooks(bora, 7, 5, 3, 4, 2);
    playTogether({&ana, &bora});
    // Kept to show later that the reconnect finds this same object again instead of creating a
    // second car.
    game::GetCarControllerNetlyn* car = ana.ownCar();
    const std::string boraBody = looksOf(*bora.ownCar(), 2).body;
    // Bora's paint has to be on Ana's copy before the connection is cut, or the check afterwards
    // would not show that it was kept.
    ASSERT_TRUE(until([&] { return looksOf(*ana.carOf(2), 2).body == boraBody; }));

    ana.net->client().drop();
    // Checked with no frame in between: the drop takes effect at once, so the wait that follows
    // really is for a new entry.
    ASSERT_FALSE(ana.net->inRoom());
    ASSERT_TRUE(until([&] { return ana.net->inRoom(); })) << "the room scene takes the seat back by itself";
    EXPECT_EQ(ana.net->localNumber(), 1);
    EXPECT_EQ(ana.ownCar(), car) << "the same car, where it stood";
    EXPECT_EQ(ana.world->findComponents<game::GetCarControllerNetlyn>().size(), 2u);
    EXPECT_EQ(looksOf(*ana.carOf(2), 2).body, boraBody) << "the other cars keep their paint";
    // Gives the camera a frame to follow its target after the return.
    frame();
    EXPECT_EQ(ana.world->findComponent<game::CarSmoothFollow>()->target.get(), &car->object()) << "the camera still follows her";

    // Measured after the reconnect, so the distance comes only from driving with the new
    // connection.
    const engine::Vec3 start = car->object().position();
    ana.world->input().setAxis("Vertical", 1);
    settle(2);
    // Let go of the throttle, so the car gets no more drive while Bora's copy catches up.
    ana.world->input().setAxis("Vertical", 0);
    EXPECT_GT(glm::length(car->object().position() - start), 5.f) << "her car drives";
    // Both worlds use the same coordinates, so Bora's copy can be measured from Ana's starting
    // point.
    EXPECT_TRUE(until([&] { return glm::length(bora.carOf(1)->object().position() - start) > 5.f; })) << "and Bora sees it";
}

TEST_F(OnlineRoom, AfterTheServerRestartsThePlayerIsBackInTheLobbyAndANewRoomGivesHimACar) {
    // The test stops and restarts its server, so it uses one of its own and leaves the fixture's
    // alone.
    network::ServerOptions o;
    o.port = 0;
    o.logLevel = 0;
    o.refuseWhenBusy = false; // a busy test machine is not the server's load
    // A fixed key pair gives the second server the same public key. Ana's settings receive the key
    // once, when she is created, and would not match a new one.
    o.keys = network::generateKeyPair();
    auto own = std::make_unique<network::ServerThread>(o);
    // Port 0 asked for any free port. Storing the one that was given makes the restart listen
    // where Ana still looks.
    o.port = own->port();
    // Built by hand because add() would connect her to the fixture's server.
    players.push_back(std::make_unique<Player>("Ana", 3, o.port, own->publicKey()));
    Player& ana = *players.back();
    ana.world->loadSceneNow("LobbyScene");
    ASSERT_TRUE(until([&] { return ana.net->isConnected(); }));
    playTogether({&ana});

    // The old server must be gone first. A plain assignment would build the new one while the old
    // still held the port.
    own.reset();
    own = std::make_unique<network::ServerThread>(o); // the same address and key, no rooms
    ASSERT_TRUE(until([&] { return ana.world->sceneName() == "LobbyScene" && ana.find("SelectionPanel"); }, 20))
        << "the seat went with the old server";
    // The whole path is walked again from the lobby panel, and it has to end with one car, with
    // none left over from the first room.
    playTogether({&ana});
    EXPECT_EQ(ana.world->findComponents<game::GetCarControllerNetlyn>().size(), 1u);
}

TEST_F(OnlineRoom, ReloadingTheRoomSceneLeavesOneCarEachAndOneSetOfRoomObjects) {
    Player& ana = inLobby("Ana", 3);
    Player& bora = inLobby("Bora", 7);
    playTogether({&ana, &bora});
    const size_t roomObjects = ana.net->roomObjectCount();
    ASSERT_GT(roomObjects, 0u);
    ana.net->loadLevel("MultiplayerMode"); // the master's load: everybody's scene starts again
    // The counts expected after the reload are the same as before it, so waiting for them would
    // succeed at once. A fixed pause lets the scenes start again and any duplicates appear.
    settle(1.5);
    for (Player* p : {&ana, &bora}) {
        // One own car and one copy in each world. More would mean that cars from before the reload
        // were left or made twice.
        EXPECT_EQ(p->world->findComponents<game::GetCarControllerNetlyn>().size(), 2u) << p->net->nickname();
        EXPECT_EQ(p->net->roomObjectCount(), roomObjects) << p->net->nickname();
        EXPECT_NE(p->ownCar(), nullptr) << p->net->nickname();
    }
}

TEST_F(OnlineRoom, StationsAndGatesServeOnlyTheOwnCarAndOnceAPass) {
    Player& ana = inLobby("Ana", 0);
    Player& bora = inLobby("Bora", 3);
    playTogether({&ana, &bora});
    auto& station = *ana.find("FuelStation")->getComponent<game::VKX_FuelStation>();
    vehicle::CarController& own = *ana.ownCar()->object().getComponent<vehicle::CarController>();
    // Bora's car as it stands in Ana's world. Both controllers here belong to her client.
    vehicle::CarController& copy = *ana.carOf(2)->object().getComponent<vehicle::CarController>();
    engine::Collider& ownBody = *own.object().getComponentInChildren<engine::Collider>();
    engine::Collider& copyBody = *copy.object().getComponentInChildren<engine::Collider>();
    engine::SceneObject& panel = *station.BuyPanel;
    const int money = ana.prefs().getInt("MoneyDolar");

    // Bora's car in the station on Ana's screen: no panel for her, and her yes buys nothing.
    station.onTriggerStay(copyBody);
    EXPECT_FALSE(panel.activeSelf());
    // Ana's yes is stored in yesindex and is used by the next onTriggerStay of a car. Bora's copy
    // comes first and must not use it.
    station.YesOrNo(1);
    station.onTriggerStay(copyBody);
    EXPECT_EQ(ana.prefs().getInt("MoneyDolar"), money);
    station.onTriggerExit(copyBody);
    EXPECT_EQ(station.yesindex, 1) << "his car leaving is not her visit ending";
    // The yes from above still stands, so her own car buys the fuel at its first contact.
    station.onTriggerStay(ownBody);
    EXPECT_EQ(ana.prefs().getInt("MoneyDolar"), money - station.FuelMoney);

    // Her car through a gate with a second collider: one pass, one payment, one panel.
    engine::SceneObject* gate = nullptr;
    for (auto& o : ana.world->objects())
        if (o->name() == "Speed_Tavik(Clone)") gate = o.get();
    ASSERT_NE(gate, nullptr);
    auto& checker = *gate->getComponent<game::SpeedTestNetlyn>();
    // A child of her car, so it counts as a second collider of the same vehicle.
    engine::Collider& bumper = ana.world->createObject("Bumper", &own.object()).addComponent<engine::BoxCollider>();
    const size_t panels = ana.find("SpeedResults")->children().size();
    const int before = ana.prefs().getInt("MoneyDolar");
    own.speed = copy.speed = 100;
    // Bora's copy enters first and leaves last, enclosing Ana's pass, while her two colliders
    // overlap inside it. At a speed of 100 every enter would win if it counted, so a single
    // AddMoney shows that one pass was paid.
    checker.onTriggerEnter(copyBody);
    checker.onTriggerEnter(ownBody);
    checker.onTriggerEnter(bumper);
    checker.onTriggerExit(ownBody);
    checker.onTriggerExit(bumper);
    checker.onTriggerExit(copyBody);
    EXPECT_EQ(ana.prefs().getInt("MoneyDolar"), before + checker.AddMoney);
    EXPECT_EQ(ana.find("SpeedResults")->children().size(), panels + 1);
}

TEST_F(OnlineRoom, NeitherTheSirenCaptionNorAnotherPlayersRewardTextIsLeftOnScreen) {
    Player& ana = inLobby("Ana", 3);
    Player& bora = inLobby("Bora", 12);
    playTogether({&ana, &bora});
    // The caption may be made of several texts, and one enabled text is enough for it to show.
    auto captionShown = [](Player& p) {
        bool shown = false;
        for (auto* t : p.world->findWithTag("SirenButton")->getComponentsInChildren<engine::Text>(true)) shown = shown || t->enabled();
        return shown;
    };
    EXPECT_FALSE(captionShown(ana)) << "no siren on her car, no caption";
    EXPECT_TRUE(captionShown(bora));

    // Placed at the origin without rotation, where a copy that is not hidden would be left
    // standing in Bora's world.
    ASSERT_NE(ana.net->instantiate("Money_Gold_Netlyn", engine::Vec3(0), engine::Quat(1, 0, 0, 0)), nullptr);
    engine::SceneObject* copy = nullptr;
    ASSERT_TRUE(until([&] {
        // Goes through the object list because world->find gives only active objects, and the copy
        // is expected to be inactive.
        for (auto& o : bora.world->objects())
            if (o->name() == "Money_Gold_Netlyn(Clone)" && !o->removed()) copy = o.get();
        return copy != nullptr;
    }));
    frame();
    // The Ref follows the copy's life: it can still be asked whether the object is active, and it
    // turns empty when the object is destroyed.
    engine::Ref<engine::SceneObject> held(copy);
    EXPECT_FALSE(held->activeSelf()) << "Bora does not see Ana's reward text at the origin";
    EXPECT_TRUE(until([&] { return !held; }, 6)) << "and it goes with hers";
}

TEST_F(OnlineRoom, TheRampGoesWhereItFitsAlongTheRoadWhateverThePitch) {
    Player& ana = inLobby("Ana", 3);
    playTogether({&ana});
    engine::SceneObject& car = ana.ownCar()->object();
    auto& maker = *car.getComponent<game::RampCreateGame>();
    auto ramps = [&] {
        int n = 0;
        for (auto& o : ana.world->objects()) n += o->name() == "Ramp_Tavik(Clone)" && !o->removed() ? 1 : 0;
        return n;
    };
    // A crate of 2 x 1 x 1 m standing `ahead` metres in front of the car, `up` above the road.
    auto crate = [&](float ahead, float up) {
        // The height is taken out of the forward direction and the rest brought back to length 1,
        // so ahead is measured along the ground even when the car's nose points up or down.
        const engine::Vec3 f = glm::normalize(engine::Vec3(car.forward().x, 0, car.forward().z));
        engine::SceneObject& o = ana.world->createObject("Crate");
        o.setPosition(car.position() + f * ahead + engine::Vec3(0, up, 0));
        o.setLocalScale({2, 1, 1});
        o.addComponent<engine::BoxCollider>();
        return engine::Ref<engine::SceneObject>(&o);
    };
    struct Case {
        const char* what;
        float pitch, crateAhead, crateUp;
        int ramps;
    };
    // A crateAhead of 0 means no crate. The first case tilts the car by 0.85 degrees and still
    // expects a ramp. The other two keep it level and expect none, with a crate 10.8 m ahead and
    // one 5 m ahead whose centre is 0.9 m up, so that its underside hangs 0.4 m above the road.
    for (const Case& c : {Case{"nose down a little", 0.85f, 0, 0, 1}, Case{"a crate at the ramp's far end", 0, 10.8f, 0.5f, 0},
                          Case{"a car's body 5 m ahead, off the road", 0, 5, 0.9f, 0}}) {
        SCOPED_TRACE(c.what);
        engine::Ref<engine::SceneObject> obstacle = c.crateAhead > 0 ? crate(c.crateAhead, c.crateUp) : nullptr;
        frame();
        const engine::Vec3 e = car.localEulerAngles();
        // Sets the pitch, keeps the heading and levels the roll. The ramp is asked for before
        // another frame runs, so physics cannot change the pitch first.
        car.setEulerAngles({c.pitch, e.y, 0});
        // Ends any rest left by the case before. Otherwise a count of 0 could come from the
        // resting maker and not from the obstacle.
        maker.resetindex = 0;
        maker.CreateRampScene();
        EXPECT_EQ(ramps(), c.ramps);
        for (auto& o : ana.world->objects())
            if (o->name() == "Ramp_Tavik(Clone)" && !o->removed()) ana.net->destroy(*o);
        // The crate has to go before the next case, or it would stand in the way there as well.
        if (auto* o = obstacle.get()) ana.world->destroy(*o);
        maker.RampIndexClear();
        // Lets the removals take effect before the next case places its own crate and counts
        // ramps.
        frame();
    }
}
