// UIScripts: the settings panel (sound, graphics, controls) and restoring it at start.
#include "game/menu/scene_tables.h"
#include "game/menu/ui_scripts.h"
#include "game/profile/profile_keys.h"

namespace game {

namespace {
// Looks of the toggle buttons: audioSprite[0] selected, [1] not selected.
struct ToggleLooks {
    std::shared_ptr<engine::Sprite> selected, unselected;
};

ToggleLooks looksOf(std::vector<std::shared_ptr<engine::Sprite>>& audioSprite, engine::World& w) {
    ToggleLooks l;
    if (auto* s = tableEntry(audioSprite, 0, "UIScripts.audioSprite", w)) l.selected = *s;
    if (auto* u = tableEntry(audioSprite, 1, "UIScripts.audioSprite", w)) l.unselected = *u;
    return l;
}

// Exactly button `selected` of the group looks selected.
void selectButton(std::vector<engine::Ref<engine::SceneObject>>& buttons, size_t selected, const ToggleLooks& l) {
    for (size_t i = 0; i < buttons.size(); ++i) setPicture(buttons[i], i == selected ? l.selected : l.unselected);
}

// Graphics choice -> (button that looks selected, engine quality level).
struct GraphicsRow {
    size_t button;
    int quality;
};
constexpr GraphicsRow kGraphicsRows[3] = {{1, 2}, {0, 1}, {2, 3}};

// Control choice -> button that looks selected: 0 touch buttons, 1 steering wheel, 2 tilt.
constexpr size_t kControlButtons[3] = {2, 0, 1};
} // namespace

void UIScripts::applyToggles() {
    auto& prefs = world().prefs();
    auto& services = world().services();
    const ToggleLooks looks = looksOf(audioSprite, world());

    // Only the button of the stored choice is set; the other keeps the look the scene gave it.
    const bool muted = prefs.getInt(keys::audioPosition) != 0;
    if (auto* button = tableEntry(AudioImage, muted ? 1 : 0, "UIScripts.AudioImage", world())) setPicture(*button, looks.selected);
    services.soundPaused = muted;

    const int graphics = prefs.getInt(keys::graphicsLevel);
    const GraphicsRow& g = kGraphicsRows[graphics == 0 ? 0 : graphics == 1 ? 1 : 2];
    selectButton(GraphicsImage, g.button, looks);
    services.setQualityLevel(g.quality);

    const int controls = prefs.getInt(keys::gamePlayerLevel);
    selectButton(GamePlayImage, kControlButtons[controls == 0 ? 0 : controls == 1 ? 1 : 2], looks);
}

void UIScripts::OpenAudio() {
    world().services().soundPaused = false;
    selectButton(AudioImage, 0, looksOf(audioSprite, world()));
    world().prefs().setInt(keys::audioPosition, 0);
}

void UIScripts::CloseAudio() {
    world().services().soundPaused = true;
    selectButton(AudioImage, 1, looksOf(audioSprite, world()));
    world().prefs().setInt(keys::audioPosition, 1);
}

void UIScripts::GraphicsLevel(int indexs) {
    const ToggleLooks looks = looksOf(audioSprite, world());
    if (indexs < 0 || indexs > 2) {
        // An unknown choice shows the middle button and drops to the lowest quality level
        // without storing anything, so the next start restores the stored choice.
        selectButton(GraphicsImage, 1, looks);
        world().services().setQualityLevel(0);
        return;
    }
    const GraphicsRow& g = kGraphicsRows[indexs];
    selectButton(GraphicsImage, g.button, looks);
    world().prefs().setInt(keys::graphicsLevel, indexs);
    world().services().setQualityLevel(g.quality);
}

void UIScripts::GamePlayLevel(int indexs) {
    const int choice = indexs == 0 || indexs == 1 ? indexs : 2;
    selectButton(GamePlayImage, kControlButtons[choice], looksOf(audioSprite, world()));
    world().prefs().setInt(keys::gamePlayerLevel, choice);
}

} // namespace game
