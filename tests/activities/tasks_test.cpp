// The city's tasks with their real bodies: the parking task's clock and its pushed car, the
// ball goal, the bus route and the reward markers.
#include "activity_city.h"
#include "game/activities/mission_goals.h"

using namespace activitytest;
using engine::Ref;
using engine::SceneObject;

namespace {

// Puts a body at `at`, moving at `velocity` m/s.
void shove(SceneObject& body, engine::Vec3 at, engine::Vec3 velocity) {
    body.setPosition(at);
    body.getComponent<engine::Rigidbody>()->setVelocity(velocity);
}

TEST(TimedTask, TimeRunsOutOnTheFirstFrameBelowZero) {
    ActivityCity city;
    auto& task = city.on<game::MissionCarParkingScript>("TowCar");
    // Two frames bring the clock down to 0, and the third takes it below.
    task.timer = 2 * float(kFrame);
    city.frames(2);
    EXPECT_FALSE(task.SureBittiCanvas->activeSelf()) << "at 0 the time is not up yet";
    city.frames(1);
    EXPECT_TRUE(task.SureBittiCanvas->activeSelf());
    EXPECT_FALSE(task.MissionCanvas->activeSelf());
    EXPECT_FALSE(task.GorevSistemiObject->activeSelf());
    EXPECT_EQ(city.money(), 1000);
    ASSERT_TRUE(task.vkxcarcanvas) << "the parking task knows the car's HUD";
    EXPECT_FALSE(task.vkxcarcanvas->activeSelf()) << "time up hides the car's HUD";

    // Running out of time paid nothing; a touch after it pays nothing either.
    shove(task.object(), city.object("carpark").position() + engine::Vec3{0, 0.1f, -6}, {0, 0, 8});
    city.run(1.5);
    EXPECT_EQ(city.money(), 1000);
    EXPECT_FALSE(task.MissionCompletePanel->activeSelf());
}

// Pushing a task's object from behind with the player's car: the car fits between it and the
// city's wall, and the chase camera behind the car stays inside the wall.
TEST(TimedTask, TheClockShowsMinutesAndWholeSeconds) {
    ActivityCity city;
    auto& task = city.on<game::MissionCarParkingScript>("TowCar");
    struct Case {
        float left;
        const char* shown;
    };
    // Seconds are cut off, not rounded: 137.53638 is two minutes and 17.5 s, shown as 2:17. The
    // value below zero comes last because it ends the task.
    for (const Case& c : {Case{137.53638f, "2:17"}, {600, "10:00"}, {59.99f, "0:59"}, {0.5f, "0:00"}, {-0.01f, "0:00"}}) {
        task.timer = c.left;
        // 600 still reads 10:00 after this frame, so the text is written from the time left before
        // the frame is taken off it.
        city.frames(1);
        EXPECT_EQ(task.GorevSuresi->text, c.shown) << c.left;
    }
}

TEST(TimedTask, ThePushedObjectLeavesRoomForTheCarAndItsCamera) {
    struct Case {
        const char* scene;
        const char* pushed;
        float wall; // the inner face of the city's wall behind it (along -z)
    };
    for (const Case& c : {Case{"FreeCityMode1", "TowCar", -200}, Case{"FreeCityMode2", "Cargo", -180}}) {
        SCOPED_TRACE(c.scene);
        ActivityCity city(c.scene);
        SceneObject& pushed = city.object(c.pushed);
        // The rear face of the pushed object: its centre less half the collider's length in world
        // scale. This holds for a box centred on the object and lined up with z.
        const float back = pushed.position().z - pushed.getComponent<engine::BoxCollider>()->size.z * pushed.lossyScale().z / 2;
        constexpr float kCarLength = 4.8f;
        // Puts the car's centre half a car length and a 0.3 m gap behind that face, 2.7 m in all,
        // so the nose stands just short of the object.
        city.drive({pushed.position().x, 0, back - kCarLength / 2 - 0.3f}, 0, 0);
        city.run(2);
        // The car's position is its centre, so half its length comes off to get the rear bumper,
        // which must be in front of the wall.
        EXPECT_GT(city.car->object().position().z - kCarLength / 2, c.wall);
        EXPECT_GT(city.object("Main Camera").position().z, c.wall + 0.5f) << "the camera behind the wall";
    }
}

TEST(TimedTask, ThePushedCarInTheBayPaysOnEveryTouch) {
    ActivityCity city;
    city.park();
    auto& task = city.on<game::MissionCarParkingScript>("TowCar");
    city.run(3.2);
    EXPECT_FALSE(task.mission321->activeSelf()) << "the 3-2-1 is gone after 3 s";
    const engine::Vec3 kerb = city.object("carpark").position();
    for (int touch = 1; touch <= 2; ++touch) {
        // Starts the car again 6 m short of the bay. At 8 m/s it needs about 0.75 s to get there,
        // half of the time run below. The balance must then be 1500 after the first touch and 2000
        // after the second, as a completed task goes on paying.
        shove(task.object(), kerb + engine::Vec3{0, 0.1f, -6}, {0, 0, 8});
        city.run(1.5);
        EXPECT_EQ(city.money(), 1000 + 500 * touch) << "touch " << touch;
    }
    EXPECT_TRUE(task.MissionCompletePanel->activeSelf());
    EXPECT_FALSE(task.MissionCanvas->activeSelf());
    EXPECT_FALSE(task.vkxcarcanvas->activeSelf()) << "success hides the car's HUD";
}

TEST(BallGoal, TheBallAchievesTheGoalMissionAndPaysAgainstTheNet) {
    ActivityCity city;
    city.park();
    SceneObject& ball = city.object("MissionBall");
    auto& goal = city.object("BallGoal");
    // A Ref turns false once its object is destroyed, which is what the check below asks; a plain
    // reference would be left dangling.
    Ref<SceneObject> line = &city.object("GoalLine");
    // The goal faces -z (turned round): its line is 2 m behind the mouth, the net 4.
    shove(ball, goal.position() + engine::Vec3{0, 0.9f, 3}, {0, 0, -10});
    // At 10 m/s the ball could cover 15 m in this time, so a single shot meets first the line,
    // which sets the goal mission, and then the net, which pays.
    city.run(1.5);
    EXPECT_EQ(city.prefs().getInt("MissionBallGoal"), 1);
    EXPECT_FALSE(line) << "the goal line goes with the goal";
    EXPECT_EQ(city.money(), 1500) << "the ball against the net pays";
    EXPECT_FALSE(ball.activeSelf());
    EXPECT_TRUE(city.object("GoalPanel").activeSelf());
}

TEST(BusRoute, TheBusOpensTheRouteAtTheFirstStopAndIsPaidAtTheLast) {
    ActivityCity city("FreeCityMode2");
    SceneObject& bus = city.object("Bus01");
    auto& first = city.on<game::BusScriptt>("FirstStop");
    auto& last = city.on<game::BusScripttFinish>("FinalStop");

    // The player's car at a stop changes nothing.
    city.drive(first.object().position(), 0, 0);
    city.frames(3);
    EXPECT_FALSE(first.MissionPanel->activeSelf());
    // Takes the player's car off the stop before the bus is set down on the same spot.
    city.drive({-60, 0, -150}, 0, 0);

    shove(bus, first.object().position() + engine::Vec3{0, 1.5f, 0}, {0, 0, 0});
    city.frames(3);
    EXPECT_TRUE(first.MissionPanel->activeSelf());
    EXPECT_TRUE(first.MissionFinishObject->activeSelf()) << "the final stop shows";
    EXPECT_FALSE(first.OtherStopClose1->activeSelf());
    // The first stop works in steps: the panels switch on arrival, the waiting passengers go about
    // a second later, and the mission panel closes within the 5 s after that.
    city.run(1.1);
    EXPECT_FALSE(first.PopulationnClose->activeSelf()) << "the passengers boarded";
    city.run(5);
    EXPECT_FALSE(first.MissionPanel->activeSelf());

    // Read only now, so that the check covers the final stop's pay alone, whatever the route did
    // to the balance before.
    const int before = city.money();
    shove(bus, last.object().position() + engine::Vec3{0, 1.5f, 0}, {0, 0, 0});
    city.frames(3);
    EXPECT_EQ(city.money(), before + 2000);
    EXPECT_TRUE(last.MissionFinishPanel->activeSelf());
    EXPECT_FALSE(last.MissionArrow->activeSelf());
    EXPECT_TRUE(last.OtherStopOpen1->activeSelf());
}

TEST(MotoStart, TheMotorbikeInItsShedOpensThePanelWhoseButtonRestartsTheScene) {
    ActivityCity city("FreeCityMode2");
    auto& start = city.on<game::Motorstartt>("MotoStart");
    city.drive(start.object().position(), 0, 0);
    city.frames(3);
    EXPECT_FALSE(start.panell->activeSelf()) << "only the tagged motorbike starts it";
    shove(city.object("Moto"), start.object().position() + engine::Vec3{0, 0.6f, 0}, {0, 0, 0});
    city.frames(3);
    ASSERT_TRUE(start.panell->activeSelf());
    // Tells a real reload from a scene that merely goes on running: the old start object has to be
    // gone. The reference `start` goes with it, so the last check looks the object up again.
    Ref<SceneObject> before = &start.object();
    city.on<engine::Button>("RestartButton").click();
    city.frames(2);
    EXPECT_FALSE(before) << "the scene was loaded anew";
    EXPECT_EQ(city.world->sceneName(), "FreeCityMode2");
    EXPECT_FALSE(city.on<game::Motorstartt>("MotoStart").panell->activeSelf());
}

// One kind of reward and what the marker shows for it. With both amounts at zero it still opens
// and shows 0 with the gold icon; with both set it refuses to pay, and the text and sprite are
// then not compared.
struct MarkerCase {
    int money, gold;
    bool pays;
    const char* shown;
    const char* sprite;
};

TEST(RewardMarker, PaysOneCurrencyShowsItAndGoesTwoSecondsLater) {
    for (const MarkerCase m : {MarkerCase{300, 0, true, "300", "icon/coin"}, MarkerCase{0, 4, true, "4", "icon/gold"},
                               MarkerCase{0, 0, true, "0", "icon/gold"}, MarkerCase{300, 4, false, "", ""}}) {
        SCOPED_TRACE(std::to_string(m.money) + " money, " + std::to_string(m.gold) + " gold");
        // A new city for each case, so every balance starts again from 1000 money and no gold.
        ActivityCity city;
        city.park();
        Ref<SceneObject> marker = &city.place("Activities/RewardMarker", ActivityCity::kSpot);
        auto* script = marker->getComponent<game::Mini_MissionScripts>();
        // The amounts are written before the marker's first frame, so they are in place by the
        // time its script runs.
        script->HowMoney = m.money, script->HowGold = m.gold;
        city.frames(2);
        city.drive(ActivityCity::kSpot, 0, 0);
        city.frames(3);
        EXPECT_EQ(city.money(), 1000 + (m.pays ? m.money : 0));
        EXPECT_EQ(city.prefs().getInt("Gold"), m.pays ? m.gold : 0);
        EXPECT_EQ(script->CanvasMission->activeSelf(), m.pays);
        if (m.pays) {
            EXPECT_EQ(script->TextReword->text, m.shown);
            EXPECT_EQ(script->MoneyGoldImage->sprite->name(), m.sprite);
        }
        // Just over the two seconds a paid marker stays. The Ref then reads false if the marker
        // has destroyed itself.
        city.run(2.1);
        EXPECT_EQ(bool(marker), !m.pays) << "a paying marker removes itself; one with both amounts stays";
    }
}

} // namespace

// Tasks that count down together from the scene's start each keep a panel of their own on screen.
TEST(TimedTask, PanelsOfTasksRunningTogetherDoNotCoverEachOther) {
    for (const char* scene : {"FreeCityMode1", "FreeCityMode2", "FreeCityMode3"}) {
        ActivityCity city(scene);
        std::vector<std::pair<std::string, engine::Rect2D>> panels;
        // Finds the tasks by their common base class, so other kinds of timed task are covered as
        // well. Panels that are hidden, or whose parent is, take up no room and are left out.
        for (const auto& o : city.world->objects())
            for (const auto& c : o->components())
                if (auto* task = dynamic_cast<game::TimedMission*>(c.get()); task && task->MissionCanvas && task->MissionCanvas->activeInHierarchy())
                    panels.emplace_back(o->name(), task->MissionCanvas->getComponent<engine::UiRect>()->screenRect({1280, 720}));
        // Compares each pair once, as j starts after i.
        for (size_t i = 0; i < panels.size(); ++i)
            for (size_t j = i + 1; j < panels.size(); ++j) {
                const engine::Rect2D& a = panels[i].second;
                const engine::Rect2D& b = panels[j].second;
                // Two rectangles are apart when one ends before the other begins on at least one
                // axis. Shared edges are allowed: panels spanning x 0 to 100 and 100 to 200 pass,
                // while 0 to 101 and 100 to 200 overlap unless their heights keep them apart.
                const bool apart = a.max().x <= b.min.x || b.max().x <= a.min.x || a.max().y <= b.min.y || b.max().y <= a.min.y;
                EXPECT_TRUE(apart) << scene << ": the panels of " << panels[i].first << " and " << panels[j].first << " overlap";
            }
    }
}
