#pragma once
// Handling presets: how a car grips and steers, picked by a small number from the HUD.
// 0 everyday, 1 comfort, 2 drift, 3 street drift, 4 sporty. The numbers are what scenes and the
// profile store, so their order never changes.
#include <array>
#include <string_view>

namespace vehicle {

struct HandlingPreset {
    std::string_view name;
    float frontGrip;          // sideways friction stiffness of the front tyres
    float rearGrip;           // ... of the rear tyres
    float forwardGrip;        // forward friction stiffness, all tyres
    float maxSteerAngle;      // degrees at standstill
    float highSpeedSteerAngle; // degrees at `steerFadeSpeed` and above
    float steerFadeSpeed;     // km/h at which steering has narrowed to highSpeedSteerAngle
    float steerRate;          // degrees per second the front wheels turn towards the input
    float counterSteer;       // 0..1: how much the front wheels follow the slide on their own
    float handbrakeRearGrip;  // rear sideways stiffness factor while the handbrake is held
    float tractionHeadroom;   // drive torque allowed over the driven tyres' grip; 0 = no traction control
    float steerReserve;       // lock at speed, as a share of the angle the tyres' grip carries
};

inline constexpr int kPresetCount = 5;
inline constexpr int kEverydayPreset = 0;
inline constexpr int kDriftPreset = 2;
inline constexpr int kSportyPreset = 4;

// A number outside 0..4 reads as the everyday preset.
const HandlingPreset& handlingPreset(int index);

} // namespace vehicle
