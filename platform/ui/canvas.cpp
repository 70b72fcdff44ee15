/*
 * Maps a screen size to one layout scale and publishes the canvas's settings by name.
 */
#include "platform/ui/canvas.h"
#include "platform/engine/reflect.h"

#include <algorithm>
#include <cmath>

namespace engine {

float Canvas::scaleFor(Vec2 screenSize) const {
    if (renderMode == CanvasMode::WorldSpace) return 1;
    if (!scaleWithScreenSize) return scaleFactor > 0 ? scaleFactor : 1;
    // A zero or negative size has no usable logarithm, and UiRect divides by this scale, so such
    // input gives 1.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screenSize.x <= 0 || screenSize.y <= 0) return 1;
    // Blending in log space keeps the scale fair: twice as wide and half as tall gives 1 at 0.5.
    const float byWidth = std::log2(screenSize.x / referenceResolution.x);
    const float byHeight = std::log2(screenSize.y / referenceResolution.y);
    const float match = std::clamp(matchWidthOrHeight, 0.f, 1.f);
    // With reference 800x600, screen 1600x600 and match 0.5, byWidth is 1 and byHeight 0, so the
    // scale is 2^0.5, about 1.41.
    return std::exp2(byWidth + (byHeight - byWidth) * match);
}

void Canvas::bind(engine::TypeBuilder<Canvas>& t) {
    t.field("renderMode", &Canvas::renderMode).field("sortOrder", &Canvas::sortOrder)
     .field("scaleWithScreenSize", &Canvas::scaleWithScreenSize)
     .field("referenceResolution", &Canvas::referenceResolution)
     .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight).field("scaleFactor", &Canvas::scaleFactor);
}

} // namespace engine
