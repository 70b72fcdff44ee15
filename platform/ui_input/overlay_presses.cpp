/*
 * Computes where the banner, advert and calendar lie for a screen size, and turns presses on them
 * into a close or a claim. The layout is worked out afresh from the advert and calendar state at
 * each hit test, so a press meets what is up at that moment. The press stores its control per
 * pointer in held_, and the release resolves its own point again and acts if both give the same
 * control. The observer hears of a press or release before the hit test, even when no overlay
 * takes it.
 */
#include "platform/ui_input/overlay_presses.h"

#include "platform/ads/advert_service.h"

#include <algorithm>

namespace ui_input {

using engine::Rect2D;
using engine::Vec2;

namespace {

constexpr int kColumns = 6;

// Layout units: the window's 1280 x 720 reference, scaled to the screen's smaller ratio.
float unitScale(Vec2 screen) { return std::max(0.1f, std::min(screen.x / 1280.f, screen.y / 720.f)); }

Rect2D centred(Vec2 centre, Vec2 size) { return {centre - size * 0.5f, size}; }

} // namespace

OverlayLayout layoutOverlays(engine::World& world, Vec2 screen) {
    OverlayLayout l;
    // The smaller ratio wins so that nothing outgrows the tighter side: 1920 x 1080 gives 1.5,
    // while 1280 x 1080 gives 1. The floor of 0.1 keeps sizes above zero on a tiny screen.
    const float s = unitScale(screen);
    l.screen = screen;
    l.scale = s;
    ads::AdvertService& adverts = ads::advertsOf(world);
    if (const ads::BannerState& b = adverts.banner(); b.shown) {
        // The banner's size is taken as pixels and not multiplied by s; it is just cut down to the
        // screen.
        const Vec2 size{std::min(float(b.size.width), screen.x), std::min(float(b.size.height), screen.y)};
        const float y = b.position == ads::BannerPosition::Top ? screen.y - size.y : 0;
        l.banner = {{(screen.x - size.x) * 0.5f, y}, size};
    }
    if (adverts.showing() != ads::Showing::None) {
        l.advert = {{0, 0}, screen};
        // A 16:9 picture at 80% of the width, unless that is taller than 60% of the screen. On
        // 1920 x 1080 it starts as 1536 x 864, which is over 648, so it becomes 1152 x 648.
        Vec2 picture{screen.x * 0.8f, screen.x * 0.8f * 9 / 16};
        if (picture.y > screen.y * 0.6f) picture = {screen.y * 0.6f * 16 / 9, screen.y * 0.6f};
        l.advertPicture = centred({screen.x * 0.5f, screen.y * 0.56f}, picture);
        const float close = 64 * s, margin = 24 * s;
        l.advertClose = {{screen.x - margin - close, screen.y - margin - close}, {close, close}};
    }
    if (calendar::calendarOf(world).isOpen()) {
        const Vec2 panel{std::min(screen.x * 0.94f, 1060 * s), std::min(screen.y * 0.88f, 560 * s)};
        l.calendar = centred(screen * 0.5f, panel);
        const float close = 52 * s, margin = 14 * s;
        l.calendarClose = {l.calendar.max() - Vec2(margin + close), {close, close}};
        // Two rows of six under the title band, day 1 at the top left.
        const float gap = 14 * s, title = 86 * s, footer = 56 * s;
        const Vec2 grid{panel.x - 2 * gap, panel.y - title - footer};
        // At 1280 x 720 the panel is 1060 x 560 and the grid 1032 x 418; five gaps across and one
        // between the rows leave tiles of about 160 x 202.
        const Vec2 tile{(grid.x - gap * (kColumns - 1)) / kColumns, (grid.y - gap) / 2};
        for (int i = 0; i < calendar::kCalendarDays; ++i) {
            const int column = i % kColumns, row = i / kColumns;
            // y grows upwards and a rectangle starts at its lower edge, so row 0 begins one tile
            // below the title and row 1 two tiles and a gap below it.
            const Vec2 min{l.calendar.min.x + gap + float(column) * (tile.x + gap),
                           l.calendar.max().y - title - float(row + 1) * tile.y - float(row) * gap};
            l.days[size_t(i)] = {min, tile};
        }
    }
    return l;
}

// With 3 days claimed and a claim open, days 1 to 3 are Claimed, 4 is Today and the rest Later.
// With 4 claimed and no claim open, day 4 is ClaimedToday instead. Days count from 1, so with none
// claimed and no claim open every day is Later.
DayState dayState(const calendar::DailyRewardCalendar& calendar, int day) {
    const int claimed = calendar.claimedDays();
    if (calendar.canClaimToday()) {
        // A finished round starts again: its days are open once more.
        if (claimed == calendar::kCalendarDays) return day == 1 ? DayState::Today : DayState::Later;
        return day <= claimed ? DayState::Claimed : day == claimed + 1 ? DayState::Today : DayState::Later;
    }
    if (day < claimed) return DayState::Claimed;
    return day == claimed ? DayState::ClaimedToday : DayState::Later;
}

// The result and taken are read together: Blocked with taken true swallows the press, Blocked with
// taken false leaves it to the game. An overlay that is off screen has an empty rectangle, which
// is why a width above zero serves as the test for being up.
OverlayPresses::Control OverlayPresses::controlAt(engine::World& world, Vec2 p, Vec2 screen, bool& taken) const {
    const OverlayLayout l = layoutOverlays(world, screen);
    taken = true;
    // The advert covers everything, the calendar under it.
    if (l.advert.size.x > 0) return l.advertClose.contains(p) ? Control::AdvertClose : Control::Blocked;
    if (l.calendar.size.x > 0) {
        if (l.calendarClose.contains(p)) return Control::CalendarClose;
        const calendar::DailyRewardCalendar& c = calendar::calendarOf(world);
        for (int day = 1; day <= calendar::kCalendarDays; ++day)
            if (l.days[size_t(day - 1)].contains(p) && dayState(c, day) == DayState::Today) return Control::Today;
        return Control::Blocked;
    }
    // The banner only keeps its own strip; the game goes on around it.
    taken = l.banner.size.x > 0 && l.banner.contains(p);
    return Control::Blocked;
}

void OverlayPresses::tell(UiActionKind kind, int pointer, Vec2 p, Vec2 screen) {
    if (observer_) observer_->uiAction({kind, pointer, p, screen, {}});
}

bool OverlayPresses::pointerDown(engine::World& world, int pointer, Vec2 p, Vec2 screen) {
    tell(UiActionKind::OverlayDown, pointer, p, screen);
    bool taken = false;
    const Control c = controlAt(world, p, screen, taken);
    // Blocked is stored too, so that the release of a swallowed press is swallowed as well.
    if (taken) held_[pointer] = c;
    return taken;
}

bool OverlayPresses::pointerUp(engine::World& world, int pointer, Vec2 p, Vec2 screen) {
    tell(UiActionKind::OverlayUp, pointer, p, screen);
    const auto it = held_.find(pointer);
    if (it == held_.end()) return false; // pressed on the game: its release is the game's
    const Control pressed = it->second;
    held_.erase(it);
    bool taken = false;
    // The overlay can change between press and release: if an advert opens over a held calendar
    // control, the point no longer gives that control, and the release is taken without doing
    // anything.
    if (pressed == Control::Blocked || controlAt(world, p, screen, taken) != pressed) return true;
    switch (pressed) {
    case Control::AdvertClose: ads::advertsOf(world).closeAdvert(); break;
    case Control::CalendarClose: calendar::calendarOf(world).close(); break;
    case Control::Today: calendar::calendarOf(world).claim(); break;
    case Control::Blocked: break;
    }
    return true;
}

bool OverlayPresses::coversScreen(engine::World& world) { return ads::advertsOf(world).showing() != ads::Showing::None; }

bool OverlayPresses::escape(engine::World& world) {
    tell(UiActionKind::OverlayEscape);
    // One Escape closes one screen; with an advert over the calendar, the calendar waits for the
    // next.
    if (ads::advertsOf(world).closeAdvert()) return true;
    calendar::DailyRewardCalendar& c = calendar::calendarOf(world);
    if (!c.isOpen()) return false;
    c.close();
    return true;
}

void OverlayPresses::reset() {
    tell(UiActionKind::OverlayRelease);
    // A pointer still down after this has no entry, so its release returns false.
    held_.clear();
}

} // namespace ui_input
