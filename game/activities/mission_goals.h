#pragma once
// One-off tasks placed in the city, each reacting to one physics event.
//   Timed tasks: a countdown from the scene start; the task's own body touching its target in
//   time pays, running out shows the time-up screen. MissionCarParkingScript (target "carpark",
//   500, also hides the car HUD), MissionGoalScript ("Truck01", 1000), MissionGoalScript2
//   ("Bus01", 1000).
//   Untimed tasks: touching the target pays and hides the task object. MissionGoalScriptaternative
//   ("ballgoal", 500), MissionGoalScriptaternative2 ("ballgoal", 1000), MissionUpSystem
//   ("OffroadCar", 1000).
//   BusScriptt / BusScripttFinish: the bus (tag "busparkingg") at the first stop opens the route,
//   at the final stop pays 2000. Mission_Goad: a mission ball in the goal achieves board slot 8.
//   Mini_MissionScripts: a reward marker paying money or gold. Motorstartt: a start trigger.
#include "game/activities/trigger_bodies.h"
#include "platform/engine/engine.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

#include <memory>
#include <string>
#include <string_view>

namespace vehicle {
class CarController;
}

namespace game {

class TimedMission : public engine::Component {
public:
    engine::Ref<engine::Text> GorevSuresi;
    float timer = 0;
    engine::Ref<engine::SceneObject> SureBittiCanvas, GorevSistemiObject, vkxcarcanvas, mission321, MissionCanvas,
        MissionCompletePanel;

    engine::Routine LoseTime();

    void onStart() override;
    void onUpdate() override;
    void onCollisionEnter(const engine::Collision& collision) override;

protected:
    TimedMission(std::string_view target, int reward, bool hidesCarHud)
        : target_(target), reward_(reward), hidesCarHud_(hidesCarHud) {}
    template <class T> static void bindTimed(engine::TypeBuilder<T>& t, bool withCarHud);

private:
    std::string_view target_;
    int reward_;
    bool hidesCarHud_;
};

class MissionCarParkingScript : public TimedMission {
public:
    MissionCarParkingScript() : TimedMission("carpark", 500, true) {}
    void openScene(std::string scene);
    static void bind(engine::TypeBuilder<MissionCarParkingScript>& t);
};

class MissionGoalScript : public TimedMission {
public:
    MissionGoalScript() : TimedMission("Truck01", 1000, false) {}
    static void bind(engine::TypeBuilder<MissionGoalScript>& t);
};

class MissionGoalScript2 : public TimedMission {
public:
    MissionGoalScript2() : TimedMission("Bus01", 1000, false) {}
    static void bind(engine::TypeBuilder<MissionGoalScript2>& t);
};

class CollisionMission : public engine::Component {
public:
    void onCollisionEnter(const engine::Collision& collision) override;

protected:
    CollisionMission(std::string_view target, int reward) : target_(target), reward_(reward) {}
    engine::Ref<engine::SceneObject> panel_, taskObject_;

private:
    std::string_view target_;
    int reward_;
};

class MissionGoalScriptaternative : public CollisionMission {
public:
    MissionGoalScriptaternative() : CollisionMission("ballgoal", 500) {}
    static void bind(engine::TypeBuilder<MissionGoalScriptaternative>& t);
};

class MissionGoalScriptaternative2 : public CollisionMission {
public:
    MissionGoalScriptaternative2() : CollisionMission("ballgoal", 1000) {}
    static void bind(engine::TypeBuilder<MissionGoalScriptaternative2>& t);
};

class MissionUpSystem : public CollisionMission {
public:
    MissionUpSystem() : CollisionMission("OffroadCar", 1000) {}
    static void bind(engine::TypeBuilder<MissionUpSystem>& t);
};

class BusScriptt : public engine::Component {
public:
    engine::Ref<engine::SceneObject> PopulationnClose, MissionPanel, MissionArrow, MissionFinishObject, MissionObjectClose,
        BoxClose, OtherStopClose1, OtherStopClose2;

    void BoxClosed();
    void PopulationnClosee();
    void MissionPanell();

    void onTriggerEnter(engine::Collider& other) override;
    static void bind(engine::TypeBuilder<BusScriptt>& t);
};

class BusScripttFinish : public engine::Component {
public:
    engine::Ref<engine::SceneObject> MissionArrow, MissionFinishPanel, MissionFinishObject, OtherStopOpen1, OtherStopOpen2;

    void MissionFinishPanell();

    void onTriggerEnter(engine::Collider& other) override;
    static void bind(engine::TypeBuilder<BusScripttFinish>& t);
};

class Mission_Goad : public engine::Component {
public:
    void onTriggerEnter(engine::Collider& other) override;
    static void bind(engine::TypeBuilder<Mission_Goad>&) {}
};

class Mini_MissionScripts : public engine::Component {
public:
    int HowMoney = 0, HowGold = 0;
    engine::Ref<vehicle::CarController> targetVehicle;
    engine::Ref<engine::AudioSource> RewordSource;
    std::shared_ptr<engine::AudioClip> RewordClip;
    engine::Ref<engine::Image> MoneyGoldImage;
    std::shared_ptr<engine::Sprite> MoneySprite, GoldSprite;
    engine::Ref<engine::Text> TextReword;
    engine::Ref<engine::SceneObject> CanvasMission;

    void CloseCanvas();

    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override { bodies_.exit(other); }
    static void bind(engine::TypeBuilder<Mini_MissionScripts>& t);

private:
    TriggerBodies bodies_;
};

class Motorstartt : public engine::Component {
public:
    engine::Ref<engine::SceneObject> panell;

    void Restartscene();

    void onTriggerEnter(engine::Collider& other) override;
    static void bind(engine::TypeBuilder<Motorstartt>& t);
};

} // namespace game
