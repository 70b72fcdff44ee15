#pragma once
// Where the advert network's and the daily-reward calendar's own screens lie over the game, and
// what a press on them does: a full-screen advert takes every press and closes by its control,
// the calendar claims today's reward by a tap on today and closes by its control, a banner
// keeps its own strip; Escape closes the one on top. A control acts on a release over the
// control that was pressed, so the game underneath never reacts to a press meant for them.
#include "platform/calendar/daily_reward_calendar.h"
#include "platform/engine/world.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui_input/ui_action.h"

#include <array>
#include <map>

namespace ui_input {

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

class OverlayPresses {
public:
    // A press and a release of a pointer (the mouse, or a finger); true when an overlay took it.
    bool pointerDown(engine::World& world, int pointer, engine::Vec2 p, engine::Vec2 screen);
    bool pointerUp(engine::World& world, int pointer, engine::Vec2 p, engine::Vec2 screen);
    // Closes the advert on screen, else the open calendar; true when something closed.
    bool escape(engine::World& world);
    // Lets go of every press (a new world).
    void reset();
    // A full-screen advert is up: nothing of the game shows.
    static bool coversScreen(engine::World& world);
    // Unset: none. Told of each press, release and Escape before it is handled.
    void setObserver(UiObserver* observer) { observer_ = observer; }

private:
    enum class Control { Blocked, AdvertClose, CalendarClose, Today };
    Control controlAt(engine::World& world, engine::Vec2 p, engine::Vec2 screen, bool& taken) const;
    void tell(UiActionKind kind, int pointer = 0, engine::Vec2 p = engine::Vec2(0), engine::Vec2 screen = engine::Vec2(0));

    std::map<int, Control> held_; // by pointer
    UiObserver* observer_ = nullptr;
};

} // namespace ui_input
