#pragma once
// Device services the game asks of the platform: quality level, screen, vibration, network
// reachability, web addresses and the global sound pause.
#include <functional>
#include <string>
#include <vector>

namespace engine {

struct Services {
    std::vector<std::string> qualityNames{"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
    // The settings' default graphics choice: a world that never shows the menu (a driver script, a
    // replay, a city loaded straight) draws as a player who never chose.
    int qualityLevel = 2;
    void setQualityLevel(int level);

    int screenWidth = 1280, screenHeight = 720;
    bool fullScreen = false;
    // The window applies a resolution change through this, when there is a window.
    std::function<void(int, int, bool)> onResolutionChange;
    void setResolution(int width, int height, bool full);

    int vibrations = 0;
    void vibrate() { ++vibrations; }

    bool internetReachable = true;

    // The device takes touches: a phone (and the headless game), or a desktop once a finger has
    // touched its screen. The on-screen driving controls are shown and read only then.
    bool touchScreen = true;

    // Headless, addresses are only recorded; a window build sets an opener.
    std::vector<std::string> openedUrls;
    std::function<void(const std::string&)> urlOpener;
    void openUrl(const std::string& url);

    // Pauses every sound source at once.
    bool soundPaused = false;
};

} // namespace engine
