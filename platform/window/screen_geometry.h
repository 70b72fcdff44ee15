#pragma once
// Window coordinates (top-left origin, in the window system's units) against framebuffer
// pixels with the origin at the bottom left, as the game's screen points are.
#include "platform/engine/math.h"

namespace window {

struct ScreenGeometry {
    engine::Vec2 windowSize{1};   // SDL window coordinates
    engine::Vec2 drawableSize{1}; // framebuffer pixels
    engine::Vec2 fromWindow(float x, float y) const {
        const engine::Vec2 scale = drawableSize / glm::max(windowSize, engine::Vec2(1));
        return {x * scale.x, drawableSize.y - y * scale.y};
    }
    // SDL's finger positions run from 0 to 1 across the window.
    engine::Vec2 fromNormalized(float x, float y) const { return {x * drawableSize.x, (1 - y) * drawableSize.y}; }
};

} // namespace window
