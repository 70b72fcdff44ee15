// What the overlays look like: triangles in screen pixels, drawn after the game's canvases.
#include "platform/ads/advert_creative.h"
#include "platform/ads/advert_service.h"
#include "platform/window/service_overlays.h"
#include "platform/window/ui_builder.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace window {

using engine::Color;
using engine::Rect2D;
using engine::TextAlignment;
using engine::Vec2;
using ui_input::DayState;
using ui_input::OverlayLayout;
namespace colours = overlay_colours;

namespace {

constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kDim{0.75f, 0.78f, 0.86f, 1};
constexpr Color kInk{0.08f, 0.06f, 0.02f, 1};

// Holds references only, so it must not outlive the builder and the batch; each build method makes
// one on its own stack. Shapes go into the batch in the order of the calls, so a later one covers
// an earlier one.
struct Painter {
    UiBuilder& builder;
    UiBatch& out;
    void solid(const Rect2D& r, const Color& c) {
        // Both corners take the uv of the font atlas's white pixel, so the colour comes out as
        // given. The null texture below selects that atlas.
        const Vec2 white = builder.font().whiteUv();
        out.rect(nullptr, r.min, r.max(), white, white, c);
    }
    // A frame `width` thick inside r.
    void frame(const Rect2D& r, float width, const Color& c) {
        // The side strips run the full height, so the corners are covered twice; a translucent
        // colour would come out denser there.
        solid({r.min, {r.size.x, width}}, c);
        solid({{r.min.x, r.max().y - width}, {r.size.x, width}}, c);
        solid({r.min, {width, r.size.y}}, c);
        solid({{r.max().x - width, r.min.y}, {width, r.size.y}}, c);
    }
    void picture(const std::shared_ptr<engine::Texture>& t, const Rect2D& r) { out.rect(t, r.min, r.max(), {0, 0}, {1, 1}, kWhite); }
    void sprite(const engine::Sprite& s, const Rect2D& r) {
        // The uvs below divide by the texture's size, so a sprite without a texture or with an
        // empty one draws nothing.
        if (!s.texture || s.texture->width <= 0 || s.texture->height <= 0) return;
        const Vec2 size{float(s.texture->width), float(s.texture->height)};
        // A width or height of zero or less stands for the texture's own. A sprite 64 wide at x
        // 128 in a texture 256 wide gets u from 0.5 to 0.75.
        const Vec2 at{float(s.x), float(s.y)}, extent{float(s.width > 0 ? s.width : s.texture->width),
                                                     float(s.height > 0 ? s.height : s.texture->height)};
        out.rect(s.texture, r.min, r.max(), at / size, (at + extent) / size, kWhite);
    }
    void text(std::string_view s, const Rect2D& r, float size, TextAlignment a, const Color& c) { builder.text(s, r, size, a, c, out); }
    // The close control: a light square with a dark cross.
    void close(const Rect2D& r, float scale) {
        solid(r, colours::closeControl);
        text("X", r, std::round(39 * scale), TextAlignment::MiddleCenter, kInk);
    }
};

Rect2D centred(Vec2 centre, Vec2 size) { return {centre - size * 0.5f, size}; }
// A negative `by` grows the rectangle, which buildAdvert uses for its frame. The size stops at
// zero when the margins are wider than the rectangle.
Rect2D inset(const Rect2D& r, float by) { return {r.min + Vec2(by), glm::max(r.size - Vec2(2 * by), Vec2(0))}; }

// Rounds up, so a countdown shows 1 until its last second is over: 4.2 gives "5". Taking off 1e-9
// keeps a rounding error just above 3 from showing "4", and negative times give "0".
std::string secondsText(double seconds) { return std::to_string(int(std::ceil(std::max(0.0, seconds - 1e-9)))); }

} // namespace

void ServiceOverlays::build(engine::World& world, Vec2 screen, UiBuilder& builder, UiBatch& out) {
    // The layout is worked out afresh for every build, and a rectangle without width means that
    // overlay is skipped.
    const OverlayLayout l = ui_input::layoutOverlays(world, screen);
    const float scale = l.scale;
    // Bottom to top: the banner, the calendar, a full-screen advert.
    if (l.banner.size.x > 0) buildBanner(world, l, scale, builder, out);
    if (l.calendar.size.x > 0) buildCalendar(world, l, scale, builder, out);
    if (l.advert.size.x > 0) buildAdvert(world, l, scale, builder, out);
}

void ServiceOverlays::buildBanner(engine::World& world, const OverlayLayout& l, float scale, UiBuilder& b, UiBatch& out) {
    Painter p{b, out};
    // One index picks both the copy and the picture, so the two belong to the same advert.
    const int index = ads::advertsOf(world).bannerCreative();
    const ads::Creative& c = ads::creative(index);
    const Rect2D& r = l.banner;
    p.solid(r, c.sky);
    // The picture at the banner's height, the copy beside it.
    const float pictureWidth = std::min(r.size.x * 0.4f, r.size.y * 16 / 9);
    // The width is that of a 16:9 picture at the banner's height, but at most 40 percent of the
    // banner. A banner of 320 by 50 gives min(128, 88.9), so the copy starts 88.9 pixels in. Where
    // the cap applies, the whole picture is squeezed into the narrower box.
    p.picture(picture(index), {r.min, {pictureWidth, r.size.y}});
    const Rect2D copy = inset({{r.min.x + pictureWidth, r.min.y}, {r.size.x - pictureWidth, r.size.y}}, 8 * scale);
    // Thirty percent of the banner's height, held between 13 and 39 pixels: 100 high gives 30, 200
    // high gives 39. The slogan is then set at 0.7 of it.
    const float size = std::round(std::clamp(r.size.y * 0.3f, 13.f, 39.f));
    // y runs up, so the half that starts at the centre is the upper one; the slogan takes the
    // lower half from copy.min.
    p.text(c.brand, {{copy.min.x, copy.center().y}, {copy.size.x, copy.size.y * 0.5f}}, size, TextAlignment::MiddleLeft, kWhite);
    p.text(c.slogan, {copy.min, {copy.size.x, copy.size.y * 0.5f}}, std::round(size * 0.7f), TextAlignment::MiddleLeft, kDim);
    p.text("AD", {{r.max().x - 40 * scale, r.max().y - 22 * scale}, {36 * scale, 20 * scale}}, 13, TextAlignment::UpperRight, kDim);
}

void ServiceOverlays::buildAdvert(engine::World& world, const OverlayLayout& l, float scale, UiBuilder& b, UiBatch& out) {
    Painter p{b, out};
    ads::AdvertService& adverts = ads::advertsOf(world);
    const int index = adverts.creativeOnScreen();
    const ads::Creative& c = ads::creative(index);
    p.solid(l.advert, colours::advertBackdrop);
    // The picture's box is grown by 6 scaled pixels and the frame is just as thick, so it ends at
    // the picture's edge without covering it.
    p.frame(inset(l.advertPicture, -6 * scale), 6 * scale, c.glow);
    p.picture(picture(index), l.advertPicture);
    p.close(l.advertClose, scale);

    const bool rewarded = adverts.showing() == ads::Showing::RewardedVideo;
    const std::string countdown = (rewarded ? "REWARD IN " : "CLOSES IN ") + secondsText(adverts.secondsLeft());
    const float margin = 24 * scale;
    // The box takes its height and position from the close control, so the countdown and the cross
    // sit in one row.
    p.text(countdown, {{margin, l.advertClose.min.y}, {l.advert.size.x * 0.5f, l.advertClose.size.y}}, std::round(26 * scale),
           TextAlignment::MiddleLeft, rewarded ? colours::dayToday : kWhite);

    // The strip under the picture's frame, cut into three rows. With 90 pixels the brand starts at
    // 60, the slogan at 30 and the reward line at 0. It is measured from the screen's origin, so
    // it counts on the advert starting there.
    const Rect2D below{{0, 0}, {l.advert.size.x, l.advertPicture.min.y - 6 * scale}};
    const float line = below.size.y / 3;
    p.text(c.brand, {{0, below.min.y + 2 * line}, {below.size.x, line}}, std::round(39 * scale), TextAlignment::MiddleCenter, kWhite);
    p.text(c.slogan, {{0, below.min.y + line}, {below.size.x, line}}, std::round(26 * scale), TextAlignment::MiddleCenter, kDim);
    // For other adverts the bottom row stays empty and the two above keep their places.
    if (rewarded)
        p.text("Watch to the end for your reward", {below.min, {below.size.x, line}}, std::round(20 * scale),
               TextAlignment::MiddleCenter, kDim);
}

void ServiceOverlays::buildCalendar(engine::World& world, const OverlayLayout& l, float scale, UiBuilder& b, UiBatch& out) {
    Painter p{b, out};
    calendar::DailyRewardCalendar& cal = calendar::calendarOf(world);
    // Covers the whole screen, so a banner drawn before the calendar is dimmed as well.
    p.solid({{0, 0}, l.screen}, {0, 0, 0, 0.55f}); // the menu behind, dimmed
    p.solid(l.calendar, colours::calendarPanel);
    p.frame(l.calendar, 4 * scale, colours::dayToday);
    // Spans the panel's full width, so the title is centred on the panel and not on the space
    // beside the cross.
    const Rect2D title{{l.calendar.min.x, l.calendarClose.min.y}, {l.calendar.size.x, l.calendarClose.size.y}};
    p.text("DAILY REWARDS", title, std::round(39 * scale), TextAlignment::MiddleCenter, kWhite);
    p.close(l.calendarClose, scale);

    // A pointer, because the list is fetched inside the try block and read after it.
    const std::vector<calendar::DayReward>* rewards = nullptr;
    try {
        rewards = &cal.rewards();
    } catch (const std::exception& e) {
        // The panel, title and close control are already in the batch, so a failed read still
        // leaves a calendar that shows the reason. The tiles and the footer are left out.
        p.text(std::string("The rewards cannot be read: ") + e.what(), inset(l.calendar, 60 * scale), std::round(20 * scale),
               TextAlignment::MiddleCenter, kWhite);
        return;
    }
    for (int day = 1; day <= calendar::kCalendarDays; ++day) {
        const Rect2D& tile = l.days[size_t(day - 1)];
        const DayState state = ui_input::dayState(cal, day);
        const bool today = state == DayState::Today;
        // A day claimed today shares the fill of earlier claimed days; the frame below in today's
        // colour tells it apart.
        const Color fill = today ? colours::dayToday : state == DayState::Later ? colours::dayLater : colours::dayClaimed;
        const Color ink = today ? kInk : kWhite;
        p.solid(tile, fill);
        if (state == DayState::ClaimedToday) p.frame(tile, 4 * scale, colours::dayToday);
        // Five rows counted from the bottom. In a tile 100 high the note takes 0 to 20, the value
        // 20 to 40, the icon is centred at 50 and the day's name takes 80 to 100.
        const float row = tile.size.y / 5;
        p.text("DAY " + std::to_string(day), {{tile.min.x, tile.max().y - row}, {tile.size.x, row}}, std::round(20 * scale),
               TextAlignment::MiddleCenter, ink);
        // Days count from 1 and the list from 0. The index is not checked, so the list must hold
        // kCalendarDays entries.
        const calendar::DayReward& reward = (*rewards)[size_t(day - 1)];
        // A reward whose sprite is not found still shows its number.
        if (auto sprite = world.assets().get<engine::Sprite>(reward.spriteName)) {
            const float icon = std::min(tile.size.x * 0.5f, row * 2);
            p.sprite(*sprite, centred(tile.min + Vec2(tile.size.x * 0.5f, row * 2.5f), Vec2(icon)));
        }
        p.text(std::to_string(reward.value), {{tile.min.x, tile.min.y + row}, {tile.size.x, row}}, std::round(26 * scale),
               TextAlignment::MiddleCenter, ink);
        const char* note = today ? "TAP TO CLAIM" : state == DayState::Later ? "" : "CLAIMED";
        // For days to come the note is empty, and UiBuilder::text adds nothing for an empty
        // string.
        p.text(note, {tile.min, {tile.size.x, row}}, std::round(13 * scale * 1.2f), TextAlignment::MiddleCenter, ink);
    }
    const std::string footer = cal.canClaimToday() ? "Today's reward is waiting: tap it"
                                                   : "Come back tomorrow for day " + std::to_string(cal.nextDay());
    p.text(footer, {l.calendar.min + Vec2(0, 8 * scale), {l.calendar.size.x, 40 * scale}}, std::round(20 * scale),
           TextAlignment::MiddleCenter, kDim);
}

} // namespace window
