/*
 * Judges a vehicle's speed when its first collider enters a trigger, shows the outcome and adds
 * the money for a win. The result is one set of five strings in which the half for the other
 * outcome is empty, so writing it also wipes what an earlier pass left. A win leads to the delayed
 * destruction of the checker's object, a loss to a delayed clearing that leaves it ready for
 * another pass. A separate panel component writes the same kind of set to its own labels and
 * removes itself after a fixed time.
 */
#include "game/activities/speed_checker.h"

#include "game/profile/balance.h"
#include "game/city/city_names.h"
#include "game/city/vehicle_capture.h"
#include "game/profile/profile_keys.h"
#include "platform/vehicle/car_controller.h"
#include "platform/vehicle/vehicle_dashboard.h"

#include <cmath>

namespace game {

namespace {
constexpr double kPanelLifetime = 3;

void setText(const engine::Ref<engine::Text>& label, const std::string& text) {
    if (auto* l = label.get()) l->text = text;
}

using TextRef = engine::Ref<engine::Text>;
// Shared by the checker and the panel. The five labels have the same type, so the compiler will
// not notice two swapped arguments.
void writeLines(const SpeedResultTexts& texts, const TextRef& winText, const TextRef& winSpeed, const TextRef& money,
                const TextRef& loseText, const TextRef& loseSpeed) {
    setText(winText, texts.winText);
    setText(winSpeed, texts.winSpeed);
    setText(money, texts.moneyText);
    setText(loseText, texts.loseText);
    setText(loseSpeed, texts.loseSpeed);
}
} // namespace

// The speed truncated toward zero; a reading out of the int range shows as its nearest end.
std::string speedLine(float kmh) {
    const double whole = std::trunc(double(kmh));
    // The limits are applied before the cast, because converting a double that does not fit the
    // integer type is undefined. NaN shows as 0, -3.7 as -3 and 1e12 as 2000000000.
    const long long n = std::isnan(whole) ? 0 : whole > 2e9 ? 2000000000LL : whole < -2e9 ? -2000000000LL : (long long)whole;
    return "SPEED :" + std::to_string(n) + " KPH";
}

SpeedResultTexts SpeedResultTexts::of(bool won, float speedKmh, int money) {
    if (won) return {"WIN JOBS", speedLine(speedKmh), std::to_string(money) + "$", "", ""};
    return {"", "", "", "LOSE JOBS", speedLine(speedKmh)};
}

void SpeedChecker::bind(engine::TypeBuilder<SpeedChecker>& t) {
    t.field("targetVehicle", &SpeedChecker::targetVehicle)
        .field("inputs", &SpeedChecker::inputs)
        .field("SpeedCheck", &SpeedChecker::SpeedCheck)
        .field("AddMoney", &SpeedChecker::AddMoney)
        .field("DestroyTime", &SpeedChecker::DestroyTime)
        .field("LoseText", &SpeedChecker::LoseText)
        .field("LoseSpeed", &SpeedChecker::LoseSpeed)
        .field("WinText", &SpeedChecker::WinText)
        .field("WinSpeed", &SpeedChecker::WinSpeed)
        .field("MoneyText", &SpeedChecker::MoneyText)
        .field("SpeedCanvas", &SpeedChecker::SpeedCanvas)
        .method("MissionDestroye", &SpeedChecker::MissionDestroye)
        .method("ClearTextDestroy", &SpeedChecker::ClearTextDestroy);
}

void SpeedChecker::onStart() {
    // Looked up once, at start. Without a dashboard a pass counts as speed 0, which wins only if
    // SpeedCheck is 0 or less.
    engine::SceneObject* hud = world().find(city::kHudObject);
    inputs = hud ? hud->getComponent<vehicle::VehicleDashboard>() : nullptr;
}

void SpeedChecker::onTriggerEnter(engine::Collider& other) {
    // Counting comes before the vehicle test, so colliders of bodies that captureVehicle turns
    // down are counted too and match their exits.
    if (!bodies_.enter(other)) return;
    if (!captureVehicle(targetVehicle, other)) return;
    if (auto* panel = SpeedCanvas.get()) panel->setActive(true);
    vehicle::VehicleDashboard* dashboard = inputs.get();
    const float speed = dashboard ? dashboard->currentSpeed() : 0;
    const bool won = speed >= SpeedCheck;
    write(SpeedResultTexts::of(won, dashboard ? dashboard->currentSpeed() : 0, AddMoney));
    if (won) {
        profile::addToBalance(world().prefs(), keys::moneyDolar, AddMoney);
        invoke("MissionDestroye", DestroyTime);
    } else {
        invoke("ClearTextDestroy", DestroyTime);
    }
}

void SpeedChecker::onTriggerExit(engine::Collider& col) {
    if (bodies_.exit(col)) releaseVehicle(targetVehicle, col);
}

void SpeedChecker::MissionDestroye() { world().destroy(object()); }

// A default SpeedResultTexts holds five empty strings, so this blanks the win lines as well as the
// lose lines.
void SpeedChecker::ClearTextDestroy() {
    if (auto* panel = SpeedCanvas.get()) panel->setActive(false);
    write({});
}

void SpeedChecker::write(const SpeedResultTexts& texts) {
    writeLines(texts, WinText, WinSpeed, MoneyText, LoseText, LoseSpeed);
}

void SpeedTestCanvas::bind(engine::TypeBuilder<SpeedTestCanvas>& t) {
    t.field("LoseText", &SpeedTestCanvas::LoseText)
        .field("LoseSpeed", &SpeedTestCanvas::LoseSpeed)
        .field("WinText", &SpeedTestCanvas::WinText)
        .field("WinSpeed", &SpeedTestCanvas::WinSpeed)
        .field("MoneyText", &SpeedTestCanvas::MoneyText)
        .method("DestroyNewObject", &SpeedTestCanvas::DestroyNewObject);
}

// The time runs from the component's start; calling show() does not extend it.
void SpeedTestCanvas::onStart() { invoke("DestroyNewObject", kPanelLifetime); }

void SpeedTestCanvas::DestroyNewObject() { world().destroy(object()); }

void SpeedTestCanvas::show(const SpeedResultTexts& texts) {
    writeLines(texts, WinText, WinSpeed, MoneyText, LoseText, LoseSpeed);
}

} // namespace game
