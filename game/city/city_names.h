#pragma once
// Names the city scripts meet each other by: the player car's object ("Car" + index), the HUD
// root, the drift texts and the single-player city scenes.
#include <array>
#include <string>
#include <string_view>

namespace game::city {

inline constexpr std::string_view kHudObject = "VKXCanvas";
inline constexpr std::string_view kPointTextObject = "CurrentPoint_Text";
inline constexpr std::string_view kMoneyTextObject = "CurrentMoney_Text";
inline constexpr std::string_view kSirenButtonTag = "SirenButton";
inline constexpr std::string_view kGarageScene = "Garage_Scene";
inline constexpr std::array<std::string_view, 3> kCityScenes{"FreeCityMode1", "FreeCityMode2", "FreeCityMode3"};

inline bool isCityScene(std::string_view scene) {
    for (std::string_view s : kCityScenes)
        if (s == scene) return true;
    return false;
}

// "Car3" for car 3: the template's resource name and the spawned car's object name.
inline std::string carName(int index) { return "Car" + std::to_string(index); }

// The copy's name without the engine's "(Clone)" marks and surrounding blanks.
std::string withoutCloneMarks(std::string name);

} // namespace game::city
