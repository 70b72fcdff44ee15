/*
 * Stores a car's suspension travel and smoke colours in the profile store and brings them back.
 * Keys are built from the scene object's name, so cars sharing a name share one tuning, and a
 * renamed car no longer finds its old one. Colours travel as one string, written by colorsToText()
 * and split again by colorsFromText().
 */
#include "platform/vehicle/vehicle_tuning.h"

#include "platform/vehicle/car_controller.h"
#include "platform/engine/reflect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace vehicle {

std::string frontSuspensionKey(std::string_view name) { return std::string(name) + "_FrontSuspensionsDistance"; }
std::string rearSuspensionKey(std::string_view name) { return std::string(name) + "_RearSuspensionsDistance"; }
std::string smokeColorsKey(std::string_view name) { return std::string(name) + "_SmokeColors"; }

namespace {

// Clamping first keeps each channel within two hex digits: 0.85 becomes 217 (d9), and 1.7 becomes
// 255 (ff).
int toByte(float channel) { return int(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f)); }

std::string colorsToText(const std::vector<engine::Color>& colors) {
    std::string out;
    for (const auto& c : colors) {
        // Holds '#', eight hex digits and the terminating zero, ten characters in all.
        char buf[12];
        std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a));
        // The separator goes before every entry but the first, so the text never ends in ';'.
        if (!out.empty()) out += ';';
        out += buf;
    }
    return out;
}

// Unreadable entries are skipped rather than failing the whole load: a bad colour in the store
// should not cost the player his suspension settings.
std::vector<engine::Color> colorsFromText(const std::string& text) {
    std::vector<engine::Color> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ';')) {
        try {
            out.push_back(engine::parseColor(engine::Json(item)));
        } catch (const engine::DataError&) {
        }
    }
    return out;
}

} // namespace

void saveTuning(CarController& car, store::ProfileStore& prefs) {
    // Runs before the wheels are asked for their suspension travel below.
    car.ensureParts();
    const std::string& name = car.object().name();
    prefs.setFloat(frontSuspensionKey(name), car.suspensionDistance(WheelSlot::FrontLeft));
    prefs.setFloat(rearSuspensionKey(name), car.suspensionDistance(WheelSlot::RearLeft));
    prefs.setString(smokeColorsKey(name), colorsToText(car.smokeColors));
}

void loadTuning(CarController& car, store::ProfileStore& prefs) {
    const std::string& name = car.object().name();
    const float front = prefs.getFloat(frontSuspensionKey(name));
    const float rear = prefs.getFloat(rearSuspensionKey(name));
    car.SetFrontSuspensionsDistance(front);
    car.SetRearSuspensionsDistance(rear);
    auto colors = colorsFromText(prefs.getString(smokeColorsKey(name)));
    // An absent key, or a text with no readable colour, gives an empty list and leaves the car's
    // present colours alone.
    if (!colors.empty()) car.smokeColors = std::move(colors);
}

} // namespace vehicle
