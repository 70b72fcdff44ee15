/*
 * Runs a timed drift challenge from offer to result. A trigger zone finds the CarDrifting above
 * the collider that stands in it, shows a panel and waits for driftindex to change; on acceptance
 * it switches the car's driftModeOn on and hands over time limit and target. From then on the
 * car's own update gathers points in currentDriftPoint while the car drifts, banks them in
 * totalDriftPoint once the drift ends, counts time down and settles the result at zero.
 * driftModeOn gates that update, so it must be set before CheckUINew and cleared when the try is
 * over.
 */
#include "game/activities/drift_challenge.h"

#include "game/profile/balance.h"
#include "game/city/city_names.h"
#include "game/profile/profile_keys.h"
#include "platform/physics/collider.h"
#include "platform/vehicle/vehicle.h"

#include <charconv>
#include <cmath>

namespace game {

namespace {
constexpr float kPointsPerTick = 1.25f;
constexpr double kFirstTick = 0.1, kTickPeriod = 1;
// kRedSeconds is how long the total stays red after a crash; the clock's own red is governed by
// kRedBelowSeconds.
constexpr double kRedSeconds = 0.5, kResultSeconds = 4;
constexpr float kRedBelowSeconds = 5;

// Whole numbers as written, for the HUD's running texts; out-of-range values stop at the ends.
std::string wholeNumber(double value) {
    // Casting NaN or a value beyond long long is undefined, so both are dealt with before the
    // cast; 9.2e18 lies just inside the type's limit of about 9.223e18.
    if (std::isnan(value)) return "0";
    const long long n = value >= 9.2e18 ? (long long)9.2e18 : value <= -9.2e18 ? -(long long)9.2e18 : (long long)value;
    return std::to_string(n);
}

// A float in its shortest round-trip form: 12.5, 40, 29.98333.
std::string shortestFloat(float value) {
    char digits[32];
    // to_chars writes no terminating zero, so the string is built from the end pointer it returns.
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}

// Gives null both when the object is absent and when it lacks the component, which is why the
// users of these references test them first.
template <class T> T* onObject(engine::World& world, std::string_view name) {
    engine::SceneObject* o = world.find(name);
    return o ? o->getComponent<T>() : nullptr;
}

void switchOn(engine::Component* c, bool on) {
    if (c && c->enabled() != on) c->setEnabled(on);
}
} // namespace

void CarDrifting::bind(engine::TypeBuilder<CarDrifting>& t) {
    // The delayed calls below name AddDriftPoint and CloseWinPanels by string, so a renamed method
    // needs its string changed here and at the call.
    t.field("currentDriftPoint", &CarDrifting::currentDriftPoint)
        .field("totalDriftPoint", &CarDrifting::totalDriftPoint)
        .field("currentPointText", &CarDrifting::currentPointText)
        .field("totalPointText", &CarDrifting::totalPointText)
        .field("timeLeftText", &CarDrifting::timeLeftText)
        .field("pointCoefficient", &CarDrifting::pointCoefficient)
        .field("time", &CarDrifting::time)
        .field("isGameOver", &CarDrifting::isGameOver)
        .field("driftModeOn", &CarDrifting::driftModeOn)
        .field("MissionMoneyDolar", &CarDrifting::MissionMoneyDolar)
        .field("MissionDrift", &CarDrifting::MissionDrift)
        .field("PanelWinObject", &CarDrifting::PanelWinObject)
        .field("Total_Point_Win_Text", &CarDrifting::Total_Point_Win_Text)
        .field("Total_Money_Win_Text", &CarDrifting::Total_Money_Win_Text)
        .field("Win_Text_Text", &CarDrifting::Win_Text_Text)
        .field("objename", &CarDrifting::objename)
        .field("carControllerScript", &CarDrifting::carControllerScript)
        .field("points", &CarDrifting::points)
        .field("timeLeft", &CarDrifting::timeLeft)
        .method("CheckUINew", &CarDrifting::CheckUINew)
        .method("Drifting", &CarDrifting::Drifting)
        .method("GameOverController", &CarDrifting::GameOverController)
        .method("AddDriftPoint", &CarDrifting::AddDriftPoint)
        .method("CloseWinPanels", &CarDrifting::CloseWinPanels)
        .method("TextColor", &CarDrifting::TextColor);
}

void CarDrifting::onStart() {
    // Overwrites whatever value the field was given before the start, so a different score per
    // tick has to be set after this.
    pointCoefficient = kPointsPerTick;
    CheckUINew();
}

void CarDrifting::CheckUINew() {
    // Outside a challenge this only puts the everyday handling back and hides the texts. Inside
    // one it looks the HUD objects up by name again, so it has to run before anything is written
    // to them.
    auto& settings = vehicle::settingsOf(world());
    if (!driftModeOn) {
        settings.selectPreset(vehicle::kEverydayPreset);
        showRunningTexts(false);
        return;
    }
    isGameOver = false;
    carControllerScript = getComponent<vehicle::CarController>();
    settings.selectPreset(vehicle::kDriftPreset);
    engine::World& w = world();
    currentPointText = onObject<engine::Text>(w, city::kPointTextObject);
    totalPointText = onObject<engine::Text>(w, "TotalPoint_Text");
    timeLeftText = onObject<engine::Text>(w, "TimeLeft_Text");
    PanelWinObject = onObject<engine::Image>(w, "PanelWin");
    Total_Point_Win_Text = onObject<engine::Text>(w, "Total_Point_Win");
    Total_Money_Win_Text = onObject<engine::Text>(w, "Total_Money_Win");
    Win_Text_Text = onObject<engine::Text>(w, "Win_Text");
    // The clock turned red near the end of the last try; a new try starts white.
    if (engine::Text* clock = timeLeftText.get()) clock->color = engine::Color::white();
    showRunningTexts(true);
    // Clears a result panel that may still be up from the previous try.
    showResult(false, false, false, false);
}

void CarDrifting::onUpdate() {
    if (!driftModeOn) return;
    Drifting();
    GameOverController();
}

void CarDrifting::Drifting() {
    const vehicle::CarController* car = carControllerScript.get();
    engine::Text* current = currentPointText.get();
    // A missing car controller counts as not drifting, so the clock still runs but nothing is
    // scored.
    if (car && car->driftingNow) {
        // One more tick each frame, as the free-roam scorer: the pile-up is the scoring curve.
        invokeRepeatingStacked("AddDriftPoint", kFirstTick, kTickPeriod);
        // Hidden until the first tick lands, 0.1 s into the drift, so no "+0" is shown.
        switchOn(current, currentDriftPoint > 0 && !isGameOver);
    } else {
        // The stacked ticks would go on adding points after the drift, so they are dropped before
        // the points are banked. This branch runs on every frame without a drift; after the first
        // one it adds 0.
        cancelInvoke();
        totalDriftPoint += currentDriftPoint;
        currentDriftPoint = 0;
        switchOn(current, false);
    }
    // Rounded up, so one tick of 1.25 reads "+2" while the unrounded value is what gets banked.
    if (current) current->text = "+" + wholeNumber(std::ceil(double(currentDriftPoint)));
    if (auto* total = totalPointText.get(); total && !isGameOver)
        total->text = points + wholeNumber(std::ceil(double(totalDriftPoint)));
    time -= float(world().time().deltaTime());
    if (auto* left = timeLeftText.get()) {
        // The colour goes by the exact time and not by the rounded text: at 5.3 s the clock reads
        // 5 and is still white, and it turns red at 5.0.
        left->text = timeLeft + wholeNumber(std::nearbyint(double(time))); // halves to the even neighbour
        if (time <= kRedBelowSeconds) left->color = engine::Color::red();
    }
}

void CarDrifting::AddDriftPoint() { currentDriftPoint += pointCoefficient; }

void CarDrifting::GameOverController() {
    // Time left keeps the result open. Once time reaches zero the rest runs a single time, because
    // driftModeOn ends up false and onUpdate then returns early.
    if (time > 0) {
        isGameOver = false;
        return;
    }
    if (isGameOver) return;
    showRunningTexts(false);
    // Only banked points count towards the target, and reaching it exactly wins. With 90 banked,
    // 20 in a running drift and a target of 100, the result is "Lose" with 90 shown, although
    // endChallenge then raises the total to 110.
    const bool won = totalDriftPoint >= MissionDrift;
    if (won) {
        profile::addToBalance(world().prefs(), keys::moneyDolar, MissionMoneyDolar);
        showResult(true, true, true, true);
        if (auto* title = Win_Text_Text.get()) title->text = "Win";
        if (auto* money = Total_Money_Win_Text.get()) money->text = std::to_string(MissionMoneyDolar);
    } else {
        showResult(true, true, false, true);
        if (auto* title = Win_Text_Text.get()) title->text = "Lose";
    }
    if (auto* total = Total_Point_Win_Text.get()) total->text = shortestFloat(totalDriftPoint);
    endChallenge();
    // A won zone is removed by the name it left in objename, so zones need distinct names. A lost
    // one stays and can be tried again.
    if (won)
        if (engine::SceneObject* zone = world().find(objename)) world().destroy(*zone);
    // Scheduled after endChallenge, which cancels the scoring ticks by name and so leaves this
    // call alone.
    invoke("CloseWinPanels", kResultSeconds);
    isGameOver = true;
    driftModeOn = false;
}

// The result is decided and shown by then: a drift still in progress only reaches the total.
void CarDrifting::endChallenge() {
    driftModeOn = false;
    if (const auto* car = carControllerScript.get(); car && car->driftingNow) {
        totalDriftPoint += currentDriftPoint;
        currentDriftPoint = 0;
    }
    cancelInvoke("AddDriftPoint");
    vehicle::settingsOf(world()).selectPreset(vehicle::kEverydayPreset);
}

void CarDrifting::CloseWinPanels() {
    // By now driftModeOn is false, so Drifting no longer runs and cannot hide the point text
    // again.
    showResult(false, false, false, false);
    // The point text is shared with the free-roam scorer, which only shows and hides its object:
    // give its text back, or free-roam drifts would go unseen for the rest of the drive.
    switchOn(currentPointText.get(), true);
}

void CarDrifting::onCollisionEnter(const engine::Collision&) {
    if (!driftModeOn) return;
    // A hit costs the points of the running drift but not the banked total. The ticks already
    // stacked are kept, so scoring resumes from 0 if the car is still drifting.
    currentDriftPoint = 0;
    if (auto* total = totalPointText.get()) total->color = engine::Color::red();
    startRoutine(TextColor(float(kRedSeconds)));
}

engine::Routine CarDrifting::TextColor(float waitTime) {
    co_await engine::seconds(waitTime);
    // The reference is read after the wait and not before it, since the text may have gone in the
    // meantime.
    if (auto* total = totalPointText.get()) total->color = engine::Color::white();
}

void CarDrifting::showRunningTexts(bool shown) {
    switchOn(currentPointText.get(), shown);
    switchOn(totalPointText.get(), shown);
    switchOn(timeLeftText.get(), shown);
}

void CarDrifting::showResult(bool panel, bool pointsText, bool money, bool title) {
    switchOn(PanelWinObject.get(), panel);
    switchOn(Total_Point_Win_Text.get(), pointsText);
    switchOn(Total_Money_Win_Text.get(), money);
    switchOn(Win_Text_Text.get(), title);
}

void DriftSpawnController::bind(engine::TypeBuilder<DriftSpawnController>& t) {
    t.field("DriftingCar", &DriftSpawnController::DriftingCar)
        .field("CanvasPanel", &DriftSpawnController::CanvasPanel)
        .field("driftindex", &DriftSpawnController::driftindex)
        .field("newtime", &DriftSpawnController::newtime)
        .field("driftpoint", &DriftSpawnController::driftpoint)
        .method("MissionDrift", &DriftSpawnController::MissionDrift);
}

void DriftSpawnController::onTriggerStay(engine::Collider& other) {
    // The collider may sit on a child of the car, so the search goes up through its parents.
    // Bodies without a CarDrifting leave the reference empty and the zone does nothing.
    if (!DriftingCar)
        if (auto* challenger = other.object().getComponentInParent<CarDrifting>()) DriftingCar = challenger;
    CarDrifting* car = DriftingCar.get();
    if (!car) return;
    car->objename = object().name();
    // Shown first and hidden again below once there is an answer, so the panel stays up only while
    // driftindex is neither 1 nor 2.
    showPanel(true);
    if (driftindex == 2) {
        showPanel(false);
    } else if (driftindex == 1) {
        showPanel(false);
        // Must come before CheckUINew, which would otherwise take its everyday branch and leave
        // the HUD references and the drift preset unset.
        car->driftModeOn = true;
        car->totalDriftPoint = 0;
        car->CheckUINew();
        car->time = newtime;
        car->MissionDrift = driftpoint;
    }
}

void DriftSpawnController::onTriggerExit(engine::Collider& other) {
    showPanel(false);
    // Forgetting the answer makes the next visit ask again. A challenge already accepted goes on,
    // because its state lives in the car's CarDrifting.
    driftindex = 0;
    if (other.object().getComponentInParent<CarDrifting>()) DriftingCar = nullptr;
}

void DriftSpawnController::showPanel(bool shown) {
    if (auto* panel = CanvasPanel.get(); panel && panel->activeSelf() != shown) panel->setActive(shown);
}

} // namespace game
