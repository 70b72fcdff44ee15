#pragma once
// The region codes players choose from; each is a lobby of its own on the same server.
#include <array>
#include <string_view>

namespace network {

inline constexpr std::array<std::string_view, 15> kRegionCodes = {
    "local", "asia", "au", "cae", "us", "eu", "in", "jp", "ru", "rue", "za", "sa", "kr", "tr", "usw"};

inline bool isRegionCode(std::string_view code) {
    for (auto c : kRegionCodes)
        if (c == code) return true;
    return false;
}

} // namespace network
