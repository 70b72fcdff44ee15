#include "game/city/spawn_car_manager.h"

#include "game/city/city_names.h"
#include "game/profile/profile_keys.h"
#include "platform/vehicle/vehicle.h"
#include "platform/engine/reflect.h"

#include <cctype>

namespace game {

namespace city {
std::string withoutCloneMarks(std::string name) {
    static constexpr std::string_view kMark = "(Clone)";
    for (size_t at; (at = name.find(kMark)) != std::string::npos;) name.erase(at, kMark.size());
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!name.empty() && blank(name.back())) name.pop_back();
    size_t lead = 0;
    while (lead < name.size() && blank(name[lead])) ++lead;
    return name.substr(lead);
}
} // namespace city

void SpawnCarManager::onStart() {
    auto& prefs = world().prefs();
    // A scene without start points still gets its car, at the spawner itself.
    engine::SceneObject* point = &object();
    if (PositionCar.empty()) world().log().write("SpawnCarManager.PositionCar holds no start points; the car starts at the spawner");
    else if (engine::SceneObject* p = PositionCar[size_t(world().random().index(int(PositionCar.size())))].get()) point = p;

    // The copy keeps the template's own pose relative to the start point. A city without the
    // player's car cannot be played, so a missing template is broken data, not a log line.
    if (!world().instantiate(city::carName(prefs.getInt(keys::currentCar)), point))
        throw engine::DataError("no car template \"" + city::carName(prefs.getInt(keys::currentCar)) + "\" for the player");

    if (engine::SceneObject* copy = world().find(city::carName(prefs.getInt(keys::currentCar)) + "(Clone)"))
        copy->setName(city::withoutCloneMarks(copy->name()));

    if (engine::SceneObject* car = world().find(city::carName(prefs.getInt(keys::currentCar))))
        if (auto* controller = car->getComponentInChildren<vehicle::CarController>()) controller->LoadTuning();
}

void SpawnCarManager::bind(engine::TypeBuilder<SpawnCarManager>& t) {
    t.field("PositionCar", &SpawnCarManager::PositionCar);
}

} // namespace game
