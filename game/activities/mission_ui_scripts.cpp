/*
 * Drives the mission board from two saved flags per mission, goal and reward. A constant table
 * ties each slot number to the member pointers of its picture and button, so one show and one
 * claim serve all slots. onStart finds the buttons before the first show, onUpdate repeats show on
 * each frame, and the bound MissionN methods lead to claim, which pays and sets the reward flag
 * that show reads next.
 */
#include "game/activities/mission_ui_scripts.h"

#include "game/activities/missions.h"
#include "game/profile/balance.h"

namespace game {

// Holds pointers to members rather than to objects, so the constant tables can be shared and are
// resolved against this with this->*.
struct MissionUIScripts::Slot {
    int number;
    engine::Ref<engine::Image> MissionUIScripts::*image;
    engine::Ref<engine::Button> MissionUIScripts::*button;
};

namespace {
using M = MissionUIScripts;
const M::Slot kSlot1{1, &M::Mission1image, &M::MissionBtn1}, kSlot2{2, &M::Mission2image, &M::MissionBtn2},
    kSlot3{3, &M::Mission3image, &M::MissionBtn3}, kSlot4{4, &M::Mission4image, &M::MissionBtn4},
    kSlot5{5, &M::Mission5image, &M::MissionBtn5}, kSlot6{6, &M::Mission6image, &M::MissionBtn6},
    kSlot7{7, &M::Mission7image, &M::MissionBtn7}, kSlot8{8, &M::Mission8image, &M::MissionBtn8},
    kSlot10{10, &M::Mission10image, &M::MissionBtn10};
// A new slot needs an entry here to get its button and its per-frame update, and a matching entry
// in kMissions.
const M::Slot* const kAllSlots[] = {&kSlot1, &kSlot2, &kSlot3, &kSlot4, &kSlot5, &kSlot6, &kSlot7, &kSlot8, &kSlot10};
// Shown on start in this order; afterwards every slot follows its flags each frame, since the
// menu itself can reach goals (the six cars, the balances, and the play time of its scene).
const M::Slot* const kStartSlots[] = {&kSlot1, &kSlot2, &kSlot3, &kSlot7, &kSlot10, &kSlot8};
} // namespace

void MissionUIScripts::onStart() {
    // Buttons come first because show uses them. A slot without a picture gets no button, which
    // show and claim tolerate.
    for (const Slot* s : kAllSlots) {
        const engine::Ref<engine::Image>& picture = this->*(s->image);
        this->*(s->button) = picture ? picture->getComponent<engine::Button>() : nullptr;
    }
    for (const Slot* s : kStartSlots) show(*s);
}

void MissionUIScripts::onUpdate() {
    for (const Slot* s : kAllSlots) show(*s);
}

// Goal 0 disables the button and leaves the picture as it is. Goal 1 with reward 0 enables the
// button and sets AcceptSprite. Goal 1 with reward 1 sets ComplatedSprite and leaves the button's
// state alone, so a repeated press has to be refused by claim.
void MissionUIScripts::show(const Slot& slot) {
    // Dereferenced without a check, so each slot number used in this source must exist in
    // kMissions.
    const Mission& m = *missionOfSlot(slot.number);
    const auto& prefs = world().prefs();
    engine::Image* picture = (this->*(slot.image)).get();
    engine::Button* button = (this->*(slot.button)).get();
    if (prefs.getInt(m.flags.goal) == 0) {
        if (button) button->interactable = false;
    } else if (prefs.getInt(m.flags.reward) != 1) {
        if (button) button->interactable = true;
        if (picture) picture->sprite = AcceptSprite;
    } else if (picture) {
        picture->sprite = ComplatedSprite;
    }
}

// Pays only while goal is 1 and reward is 0. For slot 4 that adds 250 to gold and sets reward to
// 1, so a second press returns at the first check. The picture changes at once instead of waiting
// for the next show.
void MissionUIScripts::claim(const Slot& slot) {
    const Mission& m = *missionOfSlot(slot.number);
    auto& prefs = world().prefs();
    if (prefs.getInt(m.flags.reward) != 0 || prefs.getInt(m.flags.goal) != 1) return;
    const std::string_view balance = m.currency == Currency::Gold ? keys::gold : keys::moneyDolar;
    profile::addToBalance(prefs, balance, m.reward);
    if (engine::Image* picture = (this->*(slot.image)).get()) picture->sprite = ComplatedSprite;
    prefs.setInt(m.flags.reward, 1);
    if (MissionAudio) MissionAudio->playOneShot(AudioSourceClip);
}

void MissionUIScripts::Mission1() { claim(kSlot1); }
void MissionUIScripts::Mission2() { claim(kSlot2); }
void MissionUIScripts::Mission3() { claim(kSlot3); }
void MissionUIScripts::Mission4() { claim(kSlot4); }
void MissionUIScripts::Mission5() { claim(kSlot5); }
void MissionUIScripts::Mission6() { claim(kSlot6); }
void MissionUIScripts::Mission7() { claim(kSlot7); }
void MissionUIScripts::Mission8() { claim(kSlot8); }
void MissionUIScripts::Mission10() { claim(kSlot10); }

void MissionUIScripts::bind(engine::TypeBuilder<MissionUIScripts>& t) {
    t.field("Mission1image", &M::Mission1image).field("Mission2image", &M::Mission2image)
        .field("Mission3image", &M::Mission3image).field("Mission4image", &M::Mission4image)
        .field("Mission5image", &M::Mission5image).field("Mission6image", &M::Mission6image)
        .field("Mission7image", &M::Mission7image).field("Mission8image", &M::Mission8image)
        .field("Mission10image", &M::Mission10image)
        .field("MissionBtn1", &M::MissionBtn1).field("MissionBtn2", &M::MissionBtn2)
        .field("MissionBtn3", &M::MissionBtn3).field("MissionBtn4", &M::MissionBtn4)
        .field("MissionBtn5", &M::MissionBtn5).field("MissionBtn6", &M::MissionBtn6)
        .field("MissionBtn7", &M::MissionBtn7).field("MissionBtn8", &M::MissionBtn8)
        .field("MissionBtn10", &M::MissionBtn10)
        .field("AcceptSprite", &M::AcceptSprite)
        .field("ComplatedSprite", &M::ComplatedSprite)
        .field("MissionAudio", &M::MissionAudio)
        .field("AudioSourceClip", &M::AudioSourceClip)
        .method("Mission1", &M::Mission1).method("Mission2", &M::Mission2).method("Mission3", &M::Mission3)
        .method("Mission4", &M::Mission4).method("Mission5", &M::Mission5).method("Mission6", &M::Mission6)
        .method("Mission7", &M::Mission7).method("Mission8", &M::Mission8).method("Mission10", &M::Mission10);
}

} // namespace game
