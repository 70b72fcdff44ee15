// SDL's events on the overlays.
#include "platform/window/service_overlays.h"

#include "platform/ads/advert_creative.h"

namespace window {

using engine::Vec2;

bool ServiceOverlays::handle(const SDL_Event& e, engine::World& world, const ScreenGeometry& g) {
    // Finger ids are masked to 31 bits below and so are never negative; the mouse cannot be taken
    // for a finger.
    constexpr int kMouse = -1;
    const Vec2 screen = g.drawableSize;
    switch (e.type) {
    case SDL_KEYDOWN:
        // Key repeats are left out, so holding Escape down counts as one press.
        return e.key.keysym.sym == SDLK_ESCAPE && !e.key.repeat && escape(world);
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // SDL can also report a touch as a mouse event. Those are dropped, since the finger events
        // below already carry the same touch.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
        const Vec2 p = g.fromWindow(float(e.button.x), float(e.button.y));
        return e.type == SDL_MOUSEBUTTONDOWN ? pointerDown(world, kMouse, p, screen) : pointerUp(world, kMouse, p, screen);
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP: {
        const int finger = int(e.tfinger.fingerId & 0x7fffffff);
        const Vec2 p = g.fromNormalized(e.tfinger.x, e.tfinger.y);
        return e.type == SDL_FINGERDOWN ? pointerDown(world, finger, p, screen) : pointerUp(world, finger, p, screen);
    }
    default:
        return false;
    }
}

const std::shared_ptr<engine::Texture>& ServiceOverlays::picture(int creative) {
    // All the pictures are made on the first call, not in a constructor.
    if (pictures_.empty())
        for (int i = 0; i < ads::kCreativeCount; ++i) pictures_.push_back(ads::creativePicture(i));
    // The second modulo brings negative numbers into range: with five creatives, -1 gives 4 and 7
    // gives 2.
    return pictures_[size_t(((creative % ads::kCreativeCount) + ads::kCreativeCount) % ads::kCreativeCount)];
}

} // namespace window
