#include "game/city/car_drifting_game.h"

#include "game/city/city_names.h"
#include "game/profile/profile_keys.h"
#include "platform/vehicle/vehicle.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace game {

namespace {
// Points needed within one drift, not summed over several, to complete the drift mission.
constexpr float kMissionPoints = 10000;
constexpr double kFirstTick = 0.1, kTickPeriod = 1;
constexpr double kRedSeconds = 0.5;
// Drifts score as one tick a frame did at this frame rate.
constexpr double kScoringFrameRate = 60;

// Writes prefix + ceil(value) + suffix into `text`, reusing its storage: the HUD texts are
// rewritten every frame.
void writeCeiling(engine::Text* label, std::string_view prefix, float value, std::string_view suffix) {
    // The bounds keep the cast inside long long, which ends near 9.22e18; casting a larger double
    // is undefined. They also make 24 characters enough for 19 digits and a sign. Money of 2.7 is
    // shown as "3$".
    if (!label) return;
    const double up = std::ceil(double(value));
    const long long n = up >= 9.2e18 ? (long long)9.2e18 : up <= -9.2e18 ? -(long long)9.2e18 : (long long)up;
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    std::string& s = label->text;
    s.assign(prefix);
    s.append(digits, end);
    s.append(suffix);
}

engine::Text* textOn(engine::World& world, std::string_view objectName) {
    engine::SceneObject* o = world.find(objectName);
    return o ? o->getComponent<engine::Text>() : nullptr;
}
} // namespace

void CarDriftingGame::bind(engine::TypeBuilder<CarDriftingGame>& t) {
    t.field("currentDriftPoint", &CarDriftingGame::currentDriftPoint)
        .field("totalDriftPoint", &CarDriftingGame::totalDriftPoint)
        .field("earnedMoney", &CarDriftingGame::earnedMoney)
        .field("totalMoney", &CarDriftingGame::totalMoney)
        .field("currentPointText", &CarDriftingGame::currentPointText)
        .field("currentMoney", &CarDriftingGame::currentMoney)
        .field("pointCoefficient", &CarDriftingGame::pointCoefficient)
        .field("carControllerScript", &CarDriftingGame::carControllerScript)
        .method("Drifting", &CarDriftingGame::Drifting)
        .method("AddDriftPoint", &CarDriftingGame::AddDriftPoint)
        .method("TextColor", &CarDriftingGame::TextColor);
}

// Replaces whatever a scene has stored in pointCoefficient and the three references.
void CarDriftingGame::onStart() {
    pointCoefficient = 1;
    carControllerScript = getComponent<vehicle::CarController>();
    currentPointText = textOn(world(), city::kPointTextObject);
    currentMoney = textOn(world(), city::kMoneyTextObject);
    showTexts(true);
}

void CarDriftingGame::onUpdate() {
    auto& prefs = world().prefs();
    // Must come before Drifting(), which zeroes currentDriftPoint once the drift is over, so that
    // points from its last steps still count towards the goal.
    if (prefs.getInt(keys::missionDriftGame.goal) == 0 && currentDriftPoint >= kMissionPoints)
        prefs.setInt(keys::missionDriftGame.goal, 1);
    Drifting();
}

// Frames of a steady 60 a second are counted out on the simulation clock, and each of them
// that finds the car drifting starts one tick, as a drawn frame once did.
void CarDriftingGame::onFixedStep() {
    const vehicle::CarController* car = carControllerScript.get();
    const bool drifting = car && car->driftingNow;
    constexpr int period = int(kTickPeriod * kScoringFrameRate);
    constexpr int firstTick = int(kFirstTick * kScoringFrameRate + 0.5);
    if (ticksByPhase_.size() != size_t(period)) ticksByPhase_.assign(size_t(period), 0);
    clock_ += world().time().fixedDeltaTime();
    const long long frames = (long long)std::floor(clock_ * kScoringFrameRate + 1e-6);
    // A step without drift ends the drift, whether or not a drawn frame falls on it: a frame
    // rate that misses a step's break in the slide would otherwise score two drifts as one.
    if (!drifting && ticking_) endDrift();
    for (; scoringFrame_ < frames; ++scoringFrame_) {
        if (!drifting) continue;
        if (const int due = ticksByPhase_[size_t(scoringFrame_ % period)]) {
            currentDriftPoint += pointCoefficient * float(due);
            earnedMoney = currentDriftPoint / 100.0f * 5.0f;
        }
        ticksByPhase_[size_t((scoringFrame_ + firstTick) % period)] += 1;
        ticking_ = true;
    }
}

void CarDriftingGame::endDrift() {
    cancelInvoke();
    std::fill(ticksByPhase_.begin(), ticksByPhase_.end(), 0);
    ticking_ = false;
    totalDriftPoint += currentDriftPoint;
    totalMoney += earnedMoney;
    currentDriftPoint = 0;
    earnedMoney = 0;
}

void CarDriftingGame::Drifting() {
    const vehicle::CarController* car = carControllerScript.get();
    bool shown = false;
    if (car && car->driftingNow) {
        shown = currentDriftPoint > 0;
    } else {
        endDrift();
    }
    showTexts(shown);
    writeCeiling(currentPointText.get(), "Drift \n +", currentDriftPoint, "");
    writeCeiling(currentMoney.get(), "", earnedMoney, "$");
}

void CarDriftingGame::AddDriftPoint() {
    currentDriftPoint += pointCoefficient;
    earnedMoney = currentDriftPoint / 100.0f * 5.0f; // 5 money per 100 points
}

// Money banked by earlier drifts is kept. The running ticks stay too, so a car that is still
// drifting scores on from zero.
void CarDriftingGame::onCollisionEnter(const engine::Collision&) {
    currentDriftPoint = 0;
    earnedMoney = 0;
    if (auto* label = currentPointText.get()) label->color = engine::Color::red();
    startRoutine(TextColor(float(kRedSeconds)));
}

// The label is fetched after the wait, since it may have gone in the meantime.
engine::Routine CarDriftingGame::TextColor(float waitTime) {
    co_await engine::seconds(waitTime);
    if (auto* label = currentPointText.get()) label->color = engine::Color::white();
}

void CarDriftingGame::showTexts(bool shown) {
    for (const auto* label : {currentPointText.get(), currentMoney.get()})
        if (label && label->object().activeSelf() != shown) label->object().setActive(shown);
}

} // namespace game
