#pragma once
// GetCarController: the set-up script on every single-player car template. It writes the
// player's name on the plate, paints the car with its saved looks (the police car keeps its
// livery), attaches the drift scorer and pays its money out every 15 seconds, opens the HUD's
// fuel panel while the tank is empty, keeps the money balance above zero, and wires the siren
// button for the police car.
#include "platform/engine/engine.h"
#include "platform/ui/ui.h"

#include <memory>
#include <vector>

namespace vehicle {
class CarController;
}

namespace game {

class CarDriftingGame;
class ExtraGameUIScripts;

class GetCarController : public engine::Component {
public:
    engine::Ref<engine::TextMesh3D> plakam;
    engine::Ref<vehicle::CarController> targetVehicle;
    engine::Ref<ExtraGameUIScripts> uigamescripts;
    std::shared_ptr<engine::Material> CarMaterial;
    std::shared_ptr<engine::Material> NeonMaterial;
    std::shared_ptr<engine::Material> CaliperMaterial;
    std::shared_ptr<engine::Material> GlassMaterial;
    std::shared_ptr<engine::Material> WhellMaterial;
    std::vector<engine::Color> AllColor;
    std::vector<std::shared_ptr<engine::Texture>> CarTexture;
    std::vector<std::shared_ptr<engine::Texture>> NeonTexture;
    engine::Ref<CarDriftingGame> cardrift;
    engine::Ref<engine::Button> SirenButton;
    engine::Ref<engine::SceneObject> Sirenler;
    int indexsiren = 0;

    void AddMoneySystem();
    void PoliceCarSiren();

    void onCreate() override;
    void onStart() override;
    void onFixedStep() override;

    static void bind(engine::TypeBuilder<GetCarController>& t);

private:
    void applySavedLooks();
    void wireSirenButton();
};

} // namespace game
