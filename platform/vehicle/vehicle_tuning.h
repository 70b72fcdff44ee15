#pragma once
// A vehicle's tuning in the ProfileStore, under its scene-object name followed by a suffix:
// "Car3_FrontSuspensionsDistance" and "Car3_RearSuspensionsDistance" (metres) for the object
// "Car3", and "Car3_SmokeColors" (colours by surface type, "#rrggbbaa" separated by ';').
#include "platform/store/profile_store.h"

#include <string>
#include <string_view>

namespace vehicle {

class CarController;

std::string frontSuspensionKey(std::string_view vehicleName);
std::string rearSuspensionKey(std::string_view vehicleName);
std::string smokeColorsKey(std::string_view vehicleName);

// Front travel is read from the front-left wheel, rear travel from the rear-left wheel.
void saveTuning(CarController& car, store::ProfileStore& prefs);
// A travel of 0 or less (an absent key reads 0) becomes 0.05 m; the smoke colours stay as they
// are until a tuning save has written them.
void loadTuning(CarController& car, store::ProfileStore& prefs);

} // namespace vehicle
