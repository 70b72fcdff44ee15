#pragma once
// Settings of the vehicle package, one set per World (world.service<VehicleSettings>()):
// handling preset, controller type and mobile control scheme, automatic reset, the registered
// player vehicle with its control switch, the player camera and the main camera, and the
// dashboard's speed reading.
#include "platform/engine/engine.h"

namespace vehicle {

class CarController;
class TelemetryRecorder;
class PlayerCamera;
class MobileControls;

enum class ControllerType { Desktop = 0, Mobile = 1 };
enum class MobileControlScheme { TouchButtons = 0, Tilt = 1, SteeringWheel = 2, Joystick = 3 };

struct VehicleSettings {
    // ---- handling: every car of the world drives with the selected preset
    int selectedPreset = 0;
    void selectPreset(int index) { selectedPreset = index; }

    // ---- controls
    ControllerType controllerType = ControllerType::Desktop;
    MobileControlScheme mobileScheme = MobileControlScheme::TouchButtons;
    float tiltSensitivity = 2.0f; // steering per unit of sideways acceleration (in g)
    engine::Ref<MobileControls> mobileControls; // the HUD's on-screen controls, when it has them
    // ResetCarNew works only while this is on; it also rights a car left on its roof.
    bool automaticReset = true;
    float automaticResetDelay = 3.0f; // seconds upside down and still before the car is righted

    // ---- the player's car
    engine::Ref<CarController> playerVehicle;
    bool playerControl = false;
    void registerPlayerVehicle(CarController& car, bool controllable = true);
    void deregisterPlayerVehicle() { playerVehicle = nullptr; playerControl = false; }
    // The registered vehicle while it exists and is active in the scene, else null.
    CarController* activePlayerVehicle() const;
    // The player's car when the player drives it, else null.
    CarController* controlledVehicle() const { return playerControl ? activePlayerVehicle() : nullptr; }

    // ---- cameras
    engine::Ref<PlayerCamera> playerCamera; // the camera that follows the player's car
    PlayerCamera* activePlayerCamera() const;
    engine::Ref<engine::SceneObject> mainCamera; // set by the scene; see mainCameraOf()

    // ---- dashboard: the player's car speed in km/h, refreshed every physics step
    float dashboardSpeed = 0;
    // When set, the player's car writes one row to it every physics step (owned by the caller).
    TelemetryRecorder* telemetry = nullptr;
};

inline VehicleSettings& settingsOf(engine::World& world) { return world.service<VehicleSettings>(); }

// The scene's main camera: the one set in the settings, else the object tagged "MainCamera".
engine::SceneObject* mainCameraOf(engine::World& world);

} // namespace vehicle
