#pragma once
// Names the online scripts meet by: scenes, templates, tags and objects, and the wire's own
// words that every copy of the game must agree on.
#include <array>
#include <string>
#include <string_view>

namespace game::online {

inline constexpr std::string_view kRoomScene = "MultiplayerMode";
inline constexpr std::string_view kGarageScene = "Garage_Scene";
inline constexpr std::string_view kLobbyScene = "LobbyScene";
inline constexpr std::string_view kCarTemplatePrefix = "Netlyn Vehicles/Car";
inline constexpr std::string_view kReadyProperty = "IsPlayerReady";
inline constexpr int kRoomSize = 6;
inline constexpr int kRoomTtlMs = 10000;
inline constexpr std::string_view kMiniMapTag = "MiniMap";
inline constexpr std::string_view kSirenButtonTag = "SirenButton";
inline constexpr std::string_view kRocketButtonObject = "Bullet_Shooting";
inline constexpr std::string_view kRocketTemplate = "Bullet_Tavik";
inline constexpr std::string_view kDisconnectedText = "You are disconnected from the server.";

// Region codes of the lobby's drop-down, by option; option 0 is the placeholder.
inline constexpr std::array<std::string_view, 16> kRegionCodes{
    "local", "asia", "au", "cae", "us", "eu", "in", "jp", "ru", "rue", "za", "sa", "kr", "tr", "us", "usw"};

// "Netlyn Vehicles/Car3": the networked template of car 3.
inline std::string networkedCarPath(int index) { return std::string(kCarTemplatePrefix) + std::to_string(index); }

} // namespace game::online
