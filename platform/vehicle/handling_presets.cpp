#include "platform/vehicle/handling_presets.h"

namespace vehicle {

namespace {
// Every preset keeps the rear at least as sure-footed as the front, so a lane change settles
// whatever the choice. Drift presets make a slide easy to start and hold when asked for: the
// handbrake takes most of the rear grip away, the drive may spin the rear wheels, and the front
// has more lock and turns into the slide by itself. Sporty grips hard everywhere and steers
// quickly; comfort steers slowly and softly.
constexpr std::array<HandlingPreset, kPresetCount> kPresets{{
    {"Everyday", 1.00f, 1.05f, 1.00f, 38.0f, 12.0f, 120.0f, 140.0f, 0.0f, 0.45f, 1.0f, 1.0f},
    {"Comfort", 1.00f, 1.10f, 1.00f, 34.0f, 10.0f, 110.0f, 110.0f, 0.0f, 0.55f, 1.0f, 0.9f},
    {"Drift", 1.00f, 0.95f, 1.05f, 52.0f, 30.0f, 140.0f, 200.0f, 0.35f, 0.25f, 1.8f, 2.0f},
    {"Street drift", 1.00f, 1.10f, 1.00f, 45.0f, 20.0f, 130.0f, 180.0f, 0.20f, 0.30f, 1.4f, 1.5f},
    {"Sporty", 1.20f, 1.35f, 1.15f, 35.0f, 8.0f, 150.0f, 220.0f, 0.0f, 0.50f, 1.0f, 1.0f},
}};
} // namespace

const HandlingPreset& handlingPreset(int index) {
    if (index < 0 || index >= kPresetCount) index = kEverydayPreset;
    return kPresets[static_cast<size_t>(index)];
}

} // namespace vehicle
