/*
 * Scripts for small city tasks, each ending in a reward, a saved flag or a change of what is
 * shown. Timed and untimed tasks wait for a collision with an object of a given name, while the
 * bus stops, ball goal, reward markers and start panel react to a trigger, several of them by tag.
 * On success they switch panels and task objects through show(), and the paying ones add to the
 * profile's balances. Later steps, such as closing a panel, are delayed calls that name a bound
 * method by string, so those names must stay in step with bind().
 */
#include "game/activities/mission_goals.h"

#include "game/profile/balance.h"
#include "game/profile/profile_keys.h"
#include "platform/physics/collider.h"
#include "platform/vehicle/car_controller.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace game {

namespace {
constexpr double kCountdownSeconds = 3;
constexpr double kMarkerSeconds = 2;

// An unassigned reference is skipped, so a scene may leave out panels it does not use.
void show(const engine::Ref<engine::SceneObject>& o, bool shown) {
    if (auto* p = o.get()) p->setActive(shown);
}

// The collision may carry no collider, so that is tested before the name, which must match
// exactly.
bool named(const engine::Collision& c, std::string_view name) { return c.collider && c.collider->object().name() == name; }
bool tagged(const engine::Collider& c, std::string_view tag) { return c.object().compareTag(tag); }
} // namespace

// ---- timed tasks

template <class T> void TimedMission::bindTimed(engine::TypeBuilder<T>& t, bool withCarHud) {
    // The fields belong to the shared base but are registered for each concrete script T. The car
    // HUD is offered only where the caller asks for it; whether it gets hidden at run time is
    // decided separately by hidesCarHud_.
    t.field("GorevSuresi", &T::GorevSuresi).field("timer", &T::timer).field("SureBittiCanvas", &T::SureBittiCanvas);
    t.field("GorevSistemiObject", &T::GorevSistemiObject);
    if (withCarHud) t.field("vkxcarcanvas", &T::vkxcarcanvas);
    t.field("mission321", &T::mission321).field("MissionCanvas", &T::MissionCanvas);
    t.field("MissionCompletePanel", &T::MissionCompletePanel).method("LoseTime", &T::LoseTime);
}

void MissionCarParkingScript::bind(engine::TypeBuilder<MissionCarParkingScript>& t) {
    bindTimed(t, true);
    t.method("openScene", &MissionCarParkingScript::openScene);
}
void MissionGoalScript::bind(engine::TypeBuilder<MissionGoalScript>& t) { bindTimed(t, false); }
void MissionGoalScript2::bind(engine::TypeBuilder<MissionGoalScript2>& t) { bindTimed(t, false); }

void TimedMission::onStart() {
    show(mission321, true);
    startRoutine(LoseTime());
    // Puts game time at scale 1, whatever an earlier pause or slow-down left behind.
    world().setTimeScale(1);
}

engine::Routine TimedMission::LoseTime() {
    // The first pass takes the start countdown away after 3 s. The loop has no end, so the object
    // is hidden again every 3 s should something show it.
    for (;;) {
        co_await engine::seconds(kCountdownSeconds);
        show(mission321, false);
    }
}

void TimedMission::onUpdate() {
    if (auto* label = GorevSuresi.get()) {
        // The time left as a player reads a clock: minutes and whole seconds ("2:17"), never
        // below 0:00 once it has run out.
        const long left = long(std::clamp(timer, 0.f, 1e9f));
        // The clamp keeps the cast in range and bounds the text: even 1e9 seconds gives
        // "16666666:40", well within the 32 characters. A timer of 137.9 becomes 137 and reads
        // "2:17".
        char digits[32];
        const int n = std::snprintf(digits, sizeof digits, "%ld:%02ld", left / 60, left % 60);
        // Written in place: the label keeps its buffer from frame to frame.
        label->text.resize(size_t(n));
        // Copies only the digits, without snprintf's closing zero, since the string keeps its own.
        std::memcpy(label->text.data(), digits, size_t(n));
    }
    // timer is both the limit set beforehand and the running countdown. It goes on below zero, so
    // the time-up panels are set again on every later frame, and that negative value is also what
    // blocks a late reward.
    timer -= float(world().time().deltaTime());
    // Exactly 0 still counts as in time, here and in the collision test.
    if (timer < 0) {
        show(GorevSistemiObject, false);
        show(SureBittiCanvas, true);
        if (hidesCarHud_) show(vkxcarcanvas, false);
        show(MissionCanvas, false);
    }
}

void TimedMission::onCollisionEnter(const engine::Collision& collision) {
    // Time up pays nothing, and neither does a touch after it.
    if (timer < 0 || !named(collision, target_)) return;
    show(MissionCompletePanel, true);
    if (hidesCarHud_) show(vkxcarcanvas, false);
    show(GorevSistemiObject, false);
    show(MissionCanvas, false);
    profile::addToBalance(world().prefs(), keys::moneyDolar, reward_);
}

void MissionCarParkingScript::openScene(std::string scene) { world().loadScene(std::move(scene)); }

// ---- untimed tasks

void CollisionMission::onCollisionEnter(const engine::Collision& collision) {
    // No clock is involved here: touching the target is enough, whenever it happens. The target's
    // name and the reward come from the object's own members, so the scripts below differ mainly
    // in the field names they bind.
    if (!named(collision, target_)) return;
    show(panel_, true);
    show(taskObject_, false);
    profile::addToBalance(world().prefs(), keys::moneyDolar, reward_);
}

void MissionGoalScriptaternative::bind(engine::TypeBuilder<MissionGoalScriptaternative>& t) {
    t.field("MissionCompletePanel", &MissionGoalScriptaternative::panel_)
        .field("MissionObject", &MissionGoalScriptaternative::taskObject_);
}
void MissionGoalScriptaternative2::bind(engine::TypeBuilder<MissionGoalScriptaternative2>& t) {
    // The same two members under names ending in 2; scene data for this script has to use these
    // spellings.
    t.field("MissionCompletePanel2", &MissionGoalScriptaternative2::panel_)
        .field("MissionObject2", &MissionGoalScriptaternative2::taskObject_);
}
void MissionUpSystem::bind(engine::TypeBuilder<MissionUpSystem>& t) {
    t.field("MissionCompletePanel", &MissionUpSystem::panel_).field("MissionObject", &MissionUpSystem::taskObject_);
}

// ---- bus route

void BusScriptt::bind(engine::TypeBuilder<BusScriptt>& t) {
    t.field("PopulationnClose", &BusScriptt::PopulationnClose)
        .field("MissionPanel", &BusScriptt::MissionPanel)
        .field("MissionArrow", &BusScriptt::MissionArrow)
        .field("MissionFinishObject", &BusScriptt::MissionFinishObject)
        .field("MissionObjectClose", &BusScriptt::MissionObjectClose)
        .field("BoxClose", &BusScriptt::BoxClose)
        .field("OtherStopClose1", &BusScriptt::OtherStopClose1)
        .field("OtherStopClose2", &BusScriptt::OtherStopClose2)
        .method("BoxClosed", &BusScriptt::BoxClosed)
        .method("PopulationnClosee", &BusScriptt::PopulationnClosee)
        .method("MissionPanell", &BusScriptt::MissionPanell);
}

void BusScriptt::onTriggerEnter(engine::Collider& other) {
    if (!tagged(other, "busparkingg")) return;
    // Arriving at the stop opens the way to the finish: arrow and finish object appear, while this
    // task's object and the two other stops are switched off.
    show(MissionPanel, true);
    show(MissionArrow, true);
    show(MissionFinishObject, true);
    show(MissionObjectClose, false);
    show(BoxClose, true);
    show(OtherStopClose1, false);
    show(OtherStopClose2, false);
    // The delays all count from arrival: PopulationnClose goes after 1 s, the box shown above
    // after 3 s and the panel after 6 s.
    invoke("BoxClosed", 3);
    invoke("PopulationnClosee", 1);
    invoke("MissionPanell", 6);
}

void BusScriptt::BoxClosed() { show(BoxClose, false); }
void BusScriptt::PopulationnClosee() { show(PopulationnClose, false); }
void BusScriptt::MissionPanell() { show(MissionPanel, false); }

void BusScripttFinish::bind(engine::TypeBuilder<BusScripttFinish>& t) {
    t.field("MissionArrow", &BusScripttFinish::MissionArrow)
        .field("MissionFinishPanel", &BusScripttFinish::MissionFinishPanel)
        .field("MissionFinishObject", &BusScripttFinish::MissionFinishObject)
        .field("OtherStopOpen1", &BusScripttFinish::OtherStopOpen1)
        .field("OtherStopOpen2", &BusScripttFinish::OtherStopOpen2)
        .method("MissionFinishPanell", &BusScripttFinish::MissionFinishPanell);
}

void BusScripttFinish::onTriggerEnter(engine::Collider& other) {
    if (!tagged(other, "busparkingg")) return;
    show(MissionFinishPanel, true);
    // Reverses what the stop set up: arrow and finish object go away and two stops are switched
    // on, so another route can be started.
    show(MissionArrow, false);
    show(MissionFinishObject, false);
    show(OtherStopOpen1, true);
    show(OtherStopOpen2, true);
    invoke("MissionFinishPanell", 6);
    // The amount is fixed here, unlike the tasks above that pay their reward_ member.
    profile::addToBalance(world().prefs(), keys::moneyDolar, 2000);
}

void BusScripttFinish::MissionFinishPanell() { show(MissionFinishPanel, false); }

// ---- ball goal

void Mission_Goad::onTriggerEnter(engine::Collider& other) {
    auto& prefs = world().prefs();
    // The goal is recorded in the profile, so once it is set no further ball counts, even if this
    // trigger is created anew. Nothing is paid here; only the flag changes.
    if (prefs.getInt(keys::missionBallGoal.goal) != 0 || !tagged(other, "MissionBalls")) return;
    prefs.setInt(keys::missionBallGoal.goal, 1);
    world().destroy(object());
}

// ---- reward markers

void Mini_MissionScripts::bind(engine::TypeBuilder<Mini_MissionScripts>& t) {
    t.field("HowMoney", &Mini_MissionScripts::HowMoney)
        .field("HowGold", &Mini_MissionScripts::HowGold)
        .field("targetVehicle", &Mini_MissionScripts::targetVehicle)
        .field("RewordSource", &Mini_MissionScripts::RewordSource)
        .field("RewordClip", &Mini_MissionScripts::RewordClip)
        .field("MoneyGoldImage", &Mini_MissionScripts::MoneyGoldImage)
        .field("MoneySprite", &Mini_MissionScripts::MoneySprite)
        .field("GoldSprite", &Mini_MissionScripts::GoldSprite)
        .field("TextReword", &Mini_MissionScripts::TextReword)
        .field("CanvasMission", &Mini_MissionScripts::CanvasMission)
        .method("CloseCanvas", &Mini_MissionScripts::CloseCanvas);
}

void Mini_MissionScripts::onTriggerEnter(engine::Collider& other) {
    if (!bodies_.enter(other)) return;
    // An assigned vehicle is kept. Only an empty reference is filled from the entering body,
    // searching upwards from the collider, and without a car the marker stays unused.
    if (!targetVehicle)
        if (auto* car = other.object().getComponentInParent<vehicle::CarController>()) targetVehicle = car;
    if (!targetVehicle) return;
    if (HowMoney != 0 && HowGold != 0) return; // a marker is for one currency
    show(CanvasMission, true);
    auto& prefs = world().prefs();
    // One of the two amounts is 0 after the check above, so one payment changes nothing: HowMoney
    // 500 with HowGold 0 adds 500 money and no gold.
    profile::addToBalance(prefs, keys::moneyDolar, HowMoney);
    profile::addToBalance(prefs, keys::gold, HowGold);
    if (auto* source = RewordSource.get(); source && RewordClip) source->playOneShot(RewordClip);
    // Money decides both label and picture; with both amounts 0 the marker shows the gold sprite
    // and "0".
    const bool money = HowMoney != 0;
    if (auto* label = TextReword.get()) label->text = std::to_string(money ? HowMoney : HowGold);
    if (auto* image = MoneyGoldImage.get()) image->sprite = money ? MoneySprite : GoldSprite;
    // The marker outlives its reward by 2 s because the delayed call belongs to it: destroyed at
    // once, it could not close the canvas.
    invoke("CloseCanvas", kMarkerSeconds);
}

void Mini_MissionScripts::CloseCanvas() {
    show(CanvasMission, false);
    world().destroy(object());
}

// ---- start trigger

void Motorstartt::bind(engine::TypeBuilder<Motorstartt>& t) {
    // Bound by name so that something outside the code, such as a button on the panel, can ask for
    // the restart; nothing here calls it.
    t.field("panell", &Motorstartt::panell).method("Restartscene", &Motorstartt::Restartscene);
}

void Motorstartt::onTriggerEnter(engine::Collider& other) {
    if (tagged(other, "motooo")) show(panell, true);
}

void Motorstartt::Restartscene() { world().reloadScene(); }

} // namespace game
