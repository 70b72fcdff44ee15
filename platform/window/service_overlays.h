#pragma once
// The advert network's and the daily-reward calendar's own screens, drawn over the game's UI:
// the banner at its position and size; an interstitial or a rewarded video covering the screen
// with the advert's picture, its countdown and a close control; the calendar's twelve days,
// claimed, today's and those to come. What a press on them does is OverlayPresses'; this adds
// the drawing and SDL's events.
#include "platform/ui_input/overlay_presses.h"
#include "platform/window/screen_geometry.h"
#include "platform/window/ui_batch.h"

#include <SDL.h>

#include <memory>
#include <vector>

namespace window {

class UiBuilder;

// The overlays' own colours, shared with the tests that look for them on the screen.
namespace overlay_colours {
inline constexpr engine::Color advertBackdrop{0.02f, 0.02f, 0.05f, 1};
inline constexpr engine::Color closeControl{0.92f, 0.92f, 0.95f, 1};
inline constexpr engine::Color calendarPanel{0.10f, 0.14f, 0.30f, 1};
inline constexpr engine::Color dayLater{0.18f, 0.24f, 0.45f, 1};
inline constexpr engine::Color dayToday{1.0f, 0.74f, 0.10f, 1};
inline constexpr engine::Color dayClaimed{0.16f, 0.52f, 0.28f, 1};
} // namespace overlay_colours

class ServiceOverlays : public ui_input::OverlayPresses {
public:
    // SDL's events put to the presses; true when an overlay took the event.
    bool handle(const SDL_Event& e, engine::World& world, const ScreenGeometry& geometry);

    void build(engine::World& world, engine::Vec2 screen, UiBuilder& builder, UiBatch& out);

private:
    const std::shared_ptr<engine::Texture>& picture(int creative);
    void buildBanner(engine::World& world, const ui_input::OverlayLayout& l, float scale, UiBuilder& b, UiBatch& out);
    void buildAdvert(engine::World& world, const ui_input::OverlayLayout& l, float scale, UiBuilder& b, UiBatch& out);
    void buildCalendar(engine::World& world, const ui_input::OverlayLayout& l, float scale, UiBuilder& b, UiBatch& out);

    std::vector<std::shared_ptr<engine::Texture>> pictures_; // the creatives' pictures, made once
};

} // namespace window
