// UIScripts: the player's name, asked for once on a fresh profile.
#include "game/menu/scene_tables.h"
#include "game/menu/ui_scripts.h"
#include "game/profile/profile_keys.h"
#include "platform/network/player_name.h"

#include <cstddef>
#include <string_view>

namespace game {

namespace {
constexpr size_t kShortestName = 5; // in UTF-16 code units, as other players' devices count

// UTF-16 length of UTF-8 text: one unit per code point, two for those beyond U+FFFF.
size_t utf16Length(std::string_view s) {
    size_t units = 0;
    for (unsigned char c : s) {
        if ((c & 0xC0) == 0x80) continue; // continuation byte
        units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}
} // namespace

void UIScripts::UserNameSave() {
    auto* input = InputUserName.get();
    // Control and direction characters would reach other players inside the nickname.
    const std::string typed = network::cleanPlayerName(input ? input->text() : std::string());
    if (utf16Length(typed) < kShortestName) {
        if (auto* alert = UserNameAlert.get()) alert->color = engine::Color{1, 0, 0, 1};
        return; // the panel stays open for another try
    }
    // Stored as typed, spaces and all, and on the stand's plate at once (a blank plate under a
    // name just typed looks broken).
    auto& prefs = world().prefs();
    prefs.setInt(keys::userNamePanel, 1);
    prefs.setString(keys::userName, typed);
    setShown(UserNamePanels, false);
    if (auto* label = user_nametext.get()) label->text = prefs.getString(keys::userName);
    if (auto* plate = PlakaText.get()) plate->text = prefs.getString(keys::userName);
}

} // namespace game
