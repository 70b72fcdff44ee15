#pragma once
// ExtraGameUIScripts: the city HUD on "VKXCanvas". It goes home to the garage through a
// loading screen, sells fuel, resets a stuck car (twice in a row, then the button rests for
// 3 seconds), shows the siren button only for the police car, marks the selected handling
// preset and plays the HUD's click sounds.
#include "platform/engine/engine.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

#include <memory>
#include <vector>

namespace game {

class GetCarController;

class ExtraGameUIScripts : public engine::Component {
public:
    engine::Ref<engine::SceneObject> FuelBuyNow;
    int FuelMoney = 0;
    engine::Ref<GetCarController> carconttollers;
    engine::Ref<engine::AudioSource> ButtonAudio;
    std::shared_ptr<engine::AudioClip> ButtonClickAudio;
    std::vector<engine::Ref<engine::Image>> ButtonImage; // presets 0, 2 and 4
    std::vector<engine::Color> ButtonColor;              // 0: selected, 1: the others
    std::vector<engine::Ref<engine::SceneObject>> LoadingScene;
    engine::Ref<engine::Button> ResetButton;
    int resetindex = 0;
    engine::Ref<engine::SceneObject> SirenButton;
    engine::Ref<engine::AudioSource> ButtonAdudioSourceNew;
    std::shared_ptr<engine::AudioClip> ButtonClickAudioClips;

    void GetCarCompanent();
    void ReturnHome();
    void LoadingScrenNew();
    void OpenFuelBuyNow();
    void BuyFuelMoney(int i);
    void ResetMyCar();
    void ResetIndexClear();
    void ButtonClickAudios();
    void ButtonSesAc();

    void onStart() override;
    void onUpdate() override;

    static void bind(engine::TypeBuilder<ExtraGameUIScripts>& t);
};

} // namespace game
