/*
 * Gives city tests a ready world and direct pointers into it. The constructor installs physics,
 * makes the look textures, registers the scene builders and loads the city, which runs build() and
 * fills the HUD pointers. A test then calls spawnCar() if it needs a car, changes prefs or
 * settings, and advances time with frame() or run(). The registered builder captures this, so a
 * CityWorld has to stay where it was constructed.
 */
#pragma once
// A small single-player city built in code: ground, the HUD "VKXCanvas" (fuel panel, reset,
// siren and preset buttons, loading screens, nitrous slider, drift texts) and a player car
// "Car" + N on the vehicle package's base car carrying GetCarController with small look tables.
// The scene is named like a real city, so the scripts take it for one.
#include "game/city/car_drifting_game.h"
#include "game/city/car_smooth_follow.h"
#include "game/city/city_mini_map.h"
#include "game/city/city_types.h"
#include "game/city/extra_game_ui_scripts.h"
#include "game/city/get_car_controller.h"
#include "game/city/spawn_car_manager.h"
#include "game/city/u_interface_controller.h"
#include "platform/minimap/minimap.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"
#include "tests/support/type_modules.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace citytest {

using engine::Ref;
using engine::SceneObject;

inline constexpr double kStep = 0.02; // one physics step a frame
// build() hands this to the HUD as FuelMoney, so a test can set a balance exactly at the price or
// just under it.
inline constexpr int kFuelPrice = 250;
// One length for the colour, body texture and neon texture lists, so indices 0 to 3 fit all three.
inline constexpr int kLookEntries = 4;
// Lit colour first, unlit second, the order in which build() fills ButtonColor.
inline const engine::Color kSelected{1, 0.7f, 0, 1}, kOther{0.2f, 0.2f, 0.2f, 1};

inline engine::WorldConfig cityConfig() {
    return testsupport::gameTypesConfig();
}

// Entry 2 gives red 0.25, green 0.25 and blue 0.75. Eighths are exact in a float, so colours can
// be compared for equality.
inline engine::Color lookColour(int i) { return engine::Color{float(i) / 8.0f, 0.25f, 1.0f - float(i) / 8.0f, 1}; }

struct CityWorld {
    engine::World world{cityConfig()};

    // Raw pointers to objects the world holds. build() sets them and the garage scene's builder
    // does not, so they describe the city scene.
    game::ExtraGameUIScripts* hud = nullptr;
    game::UInterfaceController* controls = nullptr;
    SceneObject *fuelPanel = nullptr, *sirenButton = nullptr;
    std::vector<SceneObject*> loadingScreens;
    std::vector<engine::Image*> presetImages;
    engine::Button* resetButton = nullptr;
    engine::Slider* nitroSlider = nullptr;
    engine::Text *pointText = nullptr, *moneyText = nullptr;

    // Look tables of the car and the template's own materials.
    std::vector<std::shared_ptr<engine::Texture>> bodyTextures, neonTextures;
    // Null until spawnCar() runs; after a second call they refer to the newest car's materials.
    std::shared_ptr<engine::Material> body, glass, wheels, calipers, neon;
    std::shared_ptr<engine::Texture> factoryBody, factoryNeon;

    explicit CityWorld(const std::string& sceneName = "FreeCityMode1") {
        engine::installPhysics(world);
        for (int i = 0; i < kLookEntries; ++i) {
            bodyTextures.push_back(std::make_shared<engine::Texture>("body" + std::to_string(i)));
            neonTextures.push_back(std::make_shared<engine::Texture>("neon" + std::to_string(i)));
        }
        factoryBody = std::make_shared<engine::Texture>("factory body");
        factoryNeon = std::make_shared<engine::Texture>("factory neon");
        world.addSceneBuilder(sceneName, [this](engine::World&) { build(); });
        world.addSceneBuilder("Garage_Scene", [](engine::World& w) { w.createObject("Garage"); });
        // Starting values that are in place before the scene loads; a test that needs others
        // overwrites them after construction.
        world.prefs().setFloat("FuelCapacity", 100);
        world.prefs().setInt("MoneyDolar", 1000);
        // build() has run when this returns, so tests can use the HUD pointers before the first
        // frame.
        world.loadSceneNow(sceneName);
    }

    store::ProfileStore& prefs() { return world.prefs(); }
    vehicle::VehicleSettings& settings() { return vehicle::settingsOf(world); }
    void frame() { world.frame(kStep); }
    // Rounds to the nearest whole frame: 0.9 s is 45 frames even if the division lands just under
    // 45. Less than half a step runs no frame.
    void run(double seconds) { world.frames(int(std::lround(seconds / kStep)), kStep); }

    // The player's car "Car" + index, as a city template makes it; its scripts start next frame.
    game::GetCarController& spawnCar(int index) {
        // The saved index and the number in the object's name must agree: index 7 goes with
        // "Car7".
        prefs().setInt("CurrentCar", index);
        // New materials for each spawn, so changes made to an earlier car's look do not show up on
        // this one.
        body = makeMaterial("Body"), glass = makeMaterial("Glass"), wheels = makeMaterial("Wheel");
        calipers = makeMaterial("Caliper"), neon = makeMaterial("Neon");
        body->mainTexture = factoryBody;
        neon->textures["_ShadowTex"] = factoryNeon;
        // The batch stays open until the last field of the setup is filled; a return added in
        // between would leave it open.
        world.beginBatch();
        vehicle::CarParams params;
        params.name = "Car" + std::to_string(index);
        auto& car = vehicle::buildCar(world, params, {0, 0.1f, 0});
        car.registerAsPlayerVehicle = true;
        auto& sirens = world.createObject("Sirenler", &car.object());
        auto& setup = car.object().addComponent<game::GetCarController>();
        setup.CarMaterial = body, setup.GlassMaterial = glass, setup.WhellMaterial = wheels;
        setup.CaliperMaterial = calipers, setup.NeonMaterial = neon;
        for (int i = 0; i < kLookEntries; ++i) setup.AllColor.push_back(lookColour(i));
        setup.CarTexture = bodyTextures;
        setup.NeonTexture = neonTextures;
        setup.Sirenler = &sirens;
        world.endBatch();
        return setup;
    }
    game::GetCarController* setupOf(int index) {
        SceneObject* o = world.find("Car" + std::to_string(index));
        return o ? o->getComponent<game::GetCarController>() : nullptr;
    }
    // Needs targetVehicle to be set, which already holds when spawnCar() returns.
    vehicle::CarController& carOf(game::GetCarController& s) { return *s.targetVehicle; }

private:
    // The green of 0.5 differs from the 0.25 in every lookColour(), so an untouched material can
    // be told from a painted one.
    static std::shared_ptr<engine::Material> makeMaterial(const std::string& name) {
        auto m = std::make_shared<engine::Material>(name);
        m->color = engine::Color{0.5f, 0.5f, 0.5f, 1};
        return m;
    }

    SceneObject& child(SceneObject& parent, const std::string& name) { return world.createObject(name, &parent); }

    void build() {
        SceneObject& ground = world.createObject("Ground");
        // The box is 1 m thick and centred half a metre down, which puts the driving surface at y
        // = 0.
        ground.setPosition({0, -0.5f, 0});
        ground.addComponent<engine::BoxCollider>().size = {400, 1, 400};

        SceneObject& canvas = world.createObject("VKXCanvas");
        canvas.addComponent<engine::Canvas>();
        hud = &canvas.addComponent<game::ExtraGameUIScripts>();
        controls = &canvas.addComponent<game::UInterfaceController>();
        hud->FuelMoney = kFuelPrice;

        fuelPanel = &child(canvas, "FuelBuyNow");
        fuelPanel->setActive(false);
        hud->FuelBuyNow = fuelPanel;
        SceneObject& reset = child(canvas, "ResetButton");
        resetButton = &reset.addComponent<engine::Button>();
        hud->ResetButton = resetButton;
        sirenButton = &child(canvas, "SirenButton");
        sirenButton->setTag("SirenButton");
        sirenButton->addComponent<engine::Button>();
        hud->SirenButton = sirenButton;
        // This list and loadingScreens outlive the scene, so both are emptied first; a second
        // build would otherwise keep the old pointers in front.
        presetImages.clear();
        // The order fixes the button indices: 0 everyday, 1 drift, 2 sporty.
        for (const char* name : {"PresetEveryday", "PresetDrift", "PresetSporty"}) {
            auto& image = child(canvas, name).addComponent<engine::Image>();
            presetImages.push_back(&image);
            hud->ButtonImage.push_back(&image);
        }
        hud->ButtonColor = {kSelected, kOther};
        loadingScreens.clear();
        for (const char* name : {"Loading1", "Loading2"}) {
            SceneObject& screen = child(canvas, name);
            screen.setActive(false);
            loadingScreens.push_back(&screen);
            hud->LoadingScene.push_back(&screen);
        }
        nitroSlider = &child(canvas, "NitroSlider").addComponent<engine::Slider>();
        controls->NosSlider = nitroSlider;
        // Unlike the slider, these texts are assigned to no script field here, so their object
        // names have to stay as they are.
        pointText = &child(canvas, "CurrentPoint_Text").addComponent<engine::Text>();
        moneyText = &child(canvas, "CurrentMoney_Text").addComponent<engine::Text>();
    }
};

} // namespace citytest
