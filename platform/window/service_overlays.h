#pragma once
// The advert network's and the daily-reward calendar's own screens, drawn over the game's UI:
// the banner at its position and size; an interstitial or a rewarded video covering the screen
// with the advert's picture, its countdown and a close control; the calendar's twelve days,
// claimed, today's and those to come, with today's claimed by a tap on it. They take the taps
// and clicks that land on them (a full-screen one takes them all), and Escape closes the one on
// top, so the game underneath never reacts to a press meant for them.
#include "platform/calendar/daily_reward_calendar.h"
#include "platform/engine/world.h"
#include "platform/ui/ui_rect.h"
#include "platform/window/screen_geometry.h"
#include "platform/window/ui_batch.h"

#include <SDL.h>

#include <array>
#include <map>
#include <memory>
#include <vector>

namespace window {

class UiBuilder;

// Screen pixels, origin bottom-left; an empty rectangle for what is not on screen.
struct OverlayLayout {
    engine::Vec2 screen{0};
    float scale = 1; // of the 1280 x 720 reference layout
    engine::Rect2D banner;
    engine::Rect2D advert, advertPicture, advertClose; // the full-screen advert
    engine::Rect2D calendar, calendarClose;
    std::array<engine::Rect2D, calendar::kCalendarDays> days{}; // day 1 first
};
OverlayLayout layoutOverlays(engine::World& world, engine::Vec2 screen);

enum class DayState { Claimed, Today, ClaimedToday, Later };
// How day 1 to 12 of the calendar shows, from its claims and today's date.
DayState dayState(const calendar::DailyRewardCalendar& calendar, int day);

// The overlays' own colours, shared with the tests that look for them on the screen.
namespace overlay_colours {
inline constexpr engine::Color advertBackdrop{0.02f, 0.02f, 0.05f, 1};
inline constexpr engine::Color closeControl{0.92f, 0.92f, 0.95f, 1};
inline constexpr engine::Color calendarPanel{0.10f, 0.14f, 0.30f, 1};
inline constexpr engine::Color dayLater{0.18f, 0.24f, 0.45f, 1};
inline constexpr engine::Color dayToday{1.0f, 0.74f, 0.10f, 1};
inline constexpr engine::Color dayClaimed{0.16f, 0.52f, 0.28f, 1};
} // namespace overlay_colours

class ServiceOverlays {
public:
    // A press and a release of a pointer (the mouse, or a finger); true when an overlay took it.
    // A control acts on a release over the control that was pressed.
    bool pointerDown(engine::World& world, int pointer, engine::Vec2 p, engine::Vec2 screen);
    bool pointerUp(engine::World& world, int pointer, engine::Vec2 p, engine::Vec2 screen);
    // Closes the advert on screen, else the open calendar; true when something closed.
    bool escape(engine::World& world);
    // SDL's events put to the above; true when an overlay took the event.
    bool handle(const SDL_Event& e, engine::World& world, const ScreenGeometry& geometry);
    // Lets go of every press (a new world).
    void reset() { held_.clear(); }

    void build(engine::World& world, engine::Vec2 screen, UiBuilder& builder, UiBatch& out);
    // A full-screen advert is up: nothing of the game shows, so nothing of it need be drawn.
    static bool coversScreen(engine::World& world);

private:
    enum class Control { Blocked, AdvertClose, CalendarClose, Today };
    Control controlAt(engine::World& world, engine::Vec2 p, engine::Vec2 screen, bool& taken) const;
    const std::shared_ptr<engine::Texture>& picture(int creative);
    void buildBanner(engine::World& world, const OverlayLayout& l, float scale, UiBuilder& b, UiBatch& out);
    void buildAdvert(engine::World& world, const OverlayLayout& l, float scale, UiBuilder& b, UiBatch& out);
    void buildCalendar(engine::World& world, const OverlayLayout& l, float scale, UiBuilder& b, UiBatch& out);

    std::map<int, Control> held_;                            // by pointer
    std::vector<std::shared_ptr<engine::Texture>> pictures_; // the creatives' pictures, made once
};

} // namespace window
