// Sprites, icons and sprite sets by name; the grammar is in content_generators.h.
#include "platform/render/content_generators.h"
#include "platform/render/name_grammar.h"
#include "platform/render/pixel_canvas.h"

#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace engine::content {

namespace {

// With the four samples of paintSmooth, a shade is called 128 * 128 = 16384 times per icon.
constexpr int kIconSize = 64;

using Shade = std::function<Color(float, float)>;

bool inCircle(float u, float v, float cx, float cy, float r) { return std::hypot(u - cx, v - cy) < r; }

float segmentDistance(float u, float v, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    // Projects the point onto the line and clamps to the ends, which gives strokes round caps. The
    // two ends must differ, or this divides by zero.
    const float t = std::clamp(((u - ax) * dx + (v - ay) * dy) / (dx * dx + dy * dy), 0.f, 1.f);
    return std::hypot(u - ax - t * dx, v - ay - t * dy);
}

// Even-odd test: counts the edges crossed by a ray going towards larger u, and an odd count means
// inside. The points need no closing duplicate, since `j` starts at the last one.
bool inPolygon(float u, float v, const std::vector<std::array<float, 2>>& points) {
    bool inside = false;
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const auto& a = points[i];
        const auto& b = points[j];
        // The first comparison skips horizontal edges, so the division is never by zero, and it
        // counts a vertex shared by two edges consistently.
        if ((a[1] > v) != (b[1] > v) && u < (b[0] - a[0]) * (v - a[1]) / (b[1] - a[1]) + a[0]) inside = !inside;
    }
    return inside;
}

bool inRoundedRect(float u, float v, float x0, float y0, float x1, float y1, float radius) {
    // qx and qy measure how far the point lies beyond the rectangle shrunk by the radius. They are
    // both positive only near a corner, where the hypot rounds it off. With x0 = 0.22, y0 = 0.18
    // and radius 0.08, the point (0.24, 0.2) has 0.06 in each, about 0.085 together, and falls
    // outside.
    const float qx = std::max({x0 + radius - u, u - (x1 - radius), 0.f});
    const float qy = std::max({y0 + radius - v, v - (y1 - radius), 0.f});
    return u >= x0 && u <= x1 && v >= y0 && v <= y1 && std::hypot(qx, qy) <= radius;
}

// Each avatar differs in background hue (golden-ratio steps), skin tone, hair style and hair colour.
Shade avatar(int n) {
    const float h = float(n) * 0.618034f;
    const Color background = hsv(h, 0.55f, 0.9f);
    const Color shirt = hsv(h + 0.5f, 0.6f, 0.55f);
    // `n` is read as base-4 digits: skin, then style, then hair. For 27 that is skin 3, style 2
    // and hair 1, and 0 to 63 covers each combination once. A negative `n` would index out of the
    // array.
    const Color skin = std::array{rgb(0xf1c27d), rgb(0xe0ac69), rgb(0xc68642), rgb(0x8d5524)}[size_t(n % 4)];
    const int style = n / 4 % 4;
    const Color hair = std::array{rgb(0x1c1c1c), rgb(0x6b3e1f), rgb(0xe8c95a), rgb(0xb5451b)}[size_t(n / 16 % 4)];
    return [=](float u, float v) {
        // The tests run from front to back and the first match wins, so their order is the
        // layering.
        if (!inCircle(u, v, 0.5f, 0.5f, 0.48f)) return Color::clear();
        if (inCircle(u, v, 0.43f, 0.46f, 0.025f) || inCircle(u, v, 0.57f, 0.46f, 0.025f)) return rgb(0x202020);
        const bool head = inCircle(u, v, 0.5f, 0.46f, 0.19f);
        // Tested before the head, so this hair covers its top; the long hair comes after the head
        // and shows only around the face.
        if (style == 1 && v < 0.4f && inCircle(u, v, 0.5f, 0.44f, 0.21f)) return hair;     // short hair
        if (style == 3 && v < 0.33f && v > 0.2f && u > 0.28f && u < 0.72f) return hair;    // hat
        if (head) return skin;
        if (style == 2 && inCircle(u, v, 0.5f, 0.5f, 0.25f) && v < 0.68f) return hair;     // long hair
        // The centre lies below the icon, so just the top of the circle shows, as shoulders
        // starting at v = 0.66.
        if (inCircle(u, v, 0.5f, 1.02f, 0.36f)) return shirt;
        return background;
    };
}

Shade coin() {
    return [](float u, float v) {
        if (!inCircle(u, v, 0.5f, 0.5f, 0.44f)) return Color::clear();
        const float r = std::hypot(u - 0.5f, v - 0.5f);
        // A darker ring separates the face from the rim.
        if (r > 0.34f && r < 0.38f) return rgb(0xb8860b);
        return r < 0.34f ? rgb(0xffd54a) : rgb(0xf5b800);
    };
}

Shade goldBar() {
    return [](float u, float v) {
        // A trapezoid, narrower at the top because v grows downwards.
        const std::vector<std::array<float, 2>> top{{0.3f, 0.3f}, {0.7f, 0.3f}, {0.85f, 0.7f}, {0.15f, 0.7f}};
        if (!inPolygon(u, v, top)) return Color::clear();
        return v < 0.4f ? rgb(0xffe27a) : rgb(0xe0a800);
    };
}

Shade fuel(int level) {
    // `level` must be 0 to 3; iconShade checks this before calling.
    const Color fill = std::array{rgb(0xd83a2a), rgb(0xf08a24), rgb(0xf2d024), rgb(0x3fbf5f)}[size_t(level)];
    // 0.62 is the inner height, from 0.24 to 0.86. Level 0 fills a quarter, up to about 0.705, and
    // level 3 reaches the top at 0.24.
    const float fullTo = 0.86f - 0.62f * float(level + 1) / 4.f; // top edge of the fuel inside the can
    return [=](float u, float v) {
        // The spout overlaps the top of the can, so it is tested first. The can's outline follows,
        // and what passes both rectangle tests is the inside.
        if (inRoundedRect(u, v, 0.55f, 0.1f, 0.72f, 0.22f, 0.03f)) return rgb(0x505050); // spout
        if (!inRoundedRect(u, v, 0.22f, 0.18f, 0.78f, 0.9f, 0.08f)) return Color::clear();
        if (!inRoundedRect(u, v, 0.28f, 0.24f, 0.72f, 0.86f, 0.05f)) return rgb(0x303030);
        return v >= fullTo ? fill : rgb(0x606060);
    };
}

Shade check() {
    return [](float u, float v) {
        // Taking the nearer of two segments that share an end joins them into one stroke, 0.14
        // wide.
        const float d = std::min(segmentDistance(u, v, 0.2f, 0.52f, 0.42f, 0.74f), segmentDistance(u, v, 0.42f, 0.74f, 0.8f, 0.28f));
        return d < 0.07f ? rgb(0x2eb84a) : Color::clear();
    };
}

Shade cross() {
    return [](float u, float v) {
        const float d = std::min(segmentDistance(u, v, 0.24f, 0.24f, 0.76f, 0.76f), segmentDistance(u, v, 0.76f, 0.24f, 0.24f, 0.76f));
        return d < 0.07f ? rgb(0xd83a2a) : Color::clear();
    };
}

Shade lock() {
    return [](float u, float v) {
        // The body comes first and hides whatever part of the shackle lies behind it.
        if (inRoundedRect(u, v, 0.25f, 0.45f, 0.75f, 0.88f, 0.06f)) return inCircle(u, v, 0.5f, 0.63f, 0.05f) ? rgb(0x303030) : rgb(0xc9a227);
        const float r = std::hypot(u - 0.5f, v - 0.45f);
        // Keeps the upper half of a ring. The cut at 0.46 is slightly below the body's top at
        // 0.45, so no gap opens between them.
        return v < 0.46f && r > 0.13f && r < 0.2f ? rgb(0x5a5a5a) : Color::clear();
    };
}

Shade star() {
    std::vector<std::array<float, 2>> points;
    for (int i = 0; i < 10; ++i) {
        // Starts a quarter turn back, which points up as v grows downwards, and steps by 36
        // degrees. Even points are the tips and odd ones the notches.
        const float angle = -1.5707963f + float(i) * 0.6283185f;
        const float r = i % 2 ? 0.18f : 0.45f;
        points.push_back({0.5f + r * std::cos(angle), 0.53f + r * std::sin(angle)});
    }
    // The points are captured by value because the shade is called after this function has
    // returned.
    return [points](float u, float v) { return inPolygon(u, v, points) ? rgb(0xffc83d) : Color::clear(); };
}

bool inSpeaker(float u, float v) {
    // Static, so the outline is built once rather than for every sample.
    static const std::vector<std::array<float, 2>> body{{0.16f, 0.4f}, {0.3f, 0.4f}, {0.48f, 0.24f}, {0.48f, 0.76f}, {0.3f, 0.6f}, {0.16f, 0.6f}};
    return inPolygon(u, v, body);
}

Shade sound(bool on) {
    return [on](float u, float v) {
        if (inSpeaker(u, v)) return Color::white();
        if (on) {
            const float r = std::hypot(u - 0.48f, v - 0.5f);
            // Limits the rings to a wedge opening to the right, about 50 degrees to either side,
            // which leaves two arcs.
            const bool ahead = u > 0.52f && std::abs(v - 0.5f) < (u - 0.48f) * 1.2f;
            if (ahead && ((r > 0.12f && r < 0.17f) || (r > 0.24f && r < 0.29f))) return Color::white();
            return Color::clear();
        }
        const float d = std::min(segmentDistance(u, v, 0.58f, 0.38f, 0.82f, 0.62f), segmentDistance(u, v, 0.82f, 0.38f, 0.58f, 0.62f));
        return d < 0.045f ? rgb(0xd83a2a) : Color::clear();
    };
}

// The two looks of a toggle button: a lit green plate and a dark one.
Shade togglePlate(bool selected) {
    return [selected](float u, float v) {
        if (!inRoundedRect(u, v, 0.06f, 0.22f, 0.94f, 0.78f, 0.12f)) return Color::clear();
        // The inner rectangle is 0.04 smaller on each side, and the band between the two is the
        // rim.
        const bool rim = !inRoundedRect(u, v, 0.1f, 0.26f, 0.9f, 0.74f, 0.09f);
        if (selected) return rim ? rgb(0xe8ffe8) : rgb(0x3fbf5f);
        return rim ? rgb(0x8a8a8a) : rgb(0x3a3a3a);
    };
}

std::optional<Shade> iconShade(std::string_view icon) {
    const auto p = splitName(icon);
    if (p.size() == 2 && p[0] == "avatar") {
        // The range keeps the array lookups in avatar within bounds; "avatar/64" gives no icon.
        if (auto n = parseInt(p[1], 0, 63)) return avatar(*n);
        return std::nullopt;
    }
    if (p.size() == 2 && p[0] == "fuel") {
        if (auto n = parseInt(p[1], 0, 3)) return fuel(*n);
        return std::nullopt;
    }
    // From here the icon has a single part, so the whole text can be compared.
    if (p.size() != 1) return std::nullopt;
    if (icon == "coin") return coin();
    if (icon == "gold") return goldBar();
    if (icon == "check") return check();
    if (icon == "cross") return cross();
    if (icon == "lock") return lock();
    if (icon == "star") return star();
    if (icon == "sound-on") return sound(true);
    if (icon == "sound-off") return sound(false);
    if (icon == "selected") return togglePlate(true);
    if (icon == "unselected") return togglePlate(false);
    return std::nullopt;
}

std::shared_ptr<Sprite> wholeTexture(const std::string& name, std::shared_ptr<Texture> texture) {
    auto sprite = std::make_shared<Sprite>(name);
    // The size is read before the move below empties `texture`, which must not be null.
    sprite->width = texture->width;
    sprite->height = texture->height;
    sprite->texture = std::move(texture);
    return sprite;
}

} // namespace

std::shared_ptr<Sprite> makeSprite(const std::string& name, AssetLibrary& library) {
    const std::string_view n = name;
    if (n.starts_with("sprite/")) {
        // Everything after the prefix is a texture name and may hold slashes of its own, as in
        // "sprite/checker/#ffffff/#000000/8".
        auto texture = library.get<Texture>(std::string(n.substr(7)));
        return texture ? wholeTexture(name, std::move(texture)) : nullptr;
    }
    if (n.starts_with("icon/")) {
        auto shade = iconShade(n.substr(5));
        if (!shade) return nullptr;
        PixelCanvas canvas(name, kIconSize);
        canvas.paintSmooth(*shade);
        // take gives up the canvas's texture, so the canvas must not be used afterwards.
        return wholeTexture(name, canvas.take());
    }
    return nullptr;
}

std::shared_ptr<SpriteSet> makeSpriteSet(const std::string& name, AssetLibrary& library) {
    const std::string_view n = name;
    if (!n.starts_with("sprites/")) return nullptr;
    auto set = std::make_shared<SpriteSet>(name);
    // Splitting at '+' leaves the slashes inside sprite names alone: "sprites/icon/coin+icon/star"
    // asks for "icon/coin" and "icon/star". The set keeps the order of the name, repeats included.
    for (std::string_view part : splitName(n.substr(8), '+')) {
        auto sprite = library.get<Sprite>(std::string(part));
        // One sprite that cannot be had fails the whole set, so positions in a set never shift.
        if (!sprite) return nullptr;
        set->sprites.push_back(std::move(sprite));
    }
    return set;
}

} // namespace engine::content
