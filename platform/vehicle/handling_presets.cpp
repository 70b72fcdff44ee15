#include "platform/vehicle/handling_presets.h"

namespace vehicle {

namespace {
// Drift presets take grip off the rear and give the front more lock and self-correction, so a
// slide starts easily and can be held, and let the rear wheels spin further before traction
// control steps in; sporty grips hard everywhere and steers quickly but narrowly at speed.
constexpr std::array<HandlingPreset, kPresetCount> kPresets{{
    {"Everyday", 1.00f, 1.05f, 1.00f, 38.0f, 12.0f, 120.0f, 140.0f, 0.0f, 0.45f, 0.25f},
    {"Comfort", 1.05f, 1.15f, 1.00f, 34.0f, 10.0f, 110.0f, 110.0f, 0.0f, 0.55f, 0.2f},
    {"Drift", 0.95f, 0.55f, 1.05f, 52.0f, 30.0f, 140.0f, 260.0f, 0.35f, 0.30f, 0.6f},
    {"Street drift", 1.00f, 0.75f, 1.00f, 45.0f, 20.0f, 130.0f, 200.0f, 0.20f, 0.35f, 0.45f},
    {"Sporty", 1.35f, 1.30f, 1.20f, 35.0f, 8.0f, 150.0f, 220.0f, 0.0f, 0.50f, 0.3f},
}};
} // namespace

const HandlingPreset& handlingPreset(int index) {
    if (index < 0 || index >= kPresetCount) index = kEverydayPreset;
    return kPresets[static_cast<size_t>(index)];
}

} // namespace vehicle
