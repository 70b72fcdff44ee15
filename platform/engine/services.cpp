/*
 * Stores display settings and opened URLs, passing resolution changes and URLs to optional
 * callbacks once they are stored.
 */
#include "platform/engine/services.h"

#include <algorithm>

namespace engine {

void Services::setQualityLevel(int level) {
    qualityLevel = std::clamp(level, 0, int(qualityNames.size()) - 1);
}

void Services::setResolution(int width, int height, bool full) {
    // A size of zero or less changes nothing and calls nothing.
    if (width <= 0 || height <= 0) return;
    screenWidth = width;
    screenHeight = height;
    fullScreen = full;
    if (onResolutionChange) onResolutionChange(width, height, full);
}

void Services::openUrl(const std::string& url) {
    openedUrls.push_back(url);
    if (urlOpener) urlOpener(url);
}

} // namespace engine
