// Pattern textures by name; the grammar is in content_generators.h.
#include "platform/render/content_generators.h"
#include "platform/render/name_grammar.h"
#include "platform/render/pixel_canvas.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace engine::content {

namespace {

// Used when the texture name carries no "@size" ending.
constexpr int kDefaultSize = 64;
constexpr float kPi = 3.14159265f;

using Parts = std::vector<std::string_view>;

// Stays in 0..1 for negative input too, because floor rounds down: fract(-0.25) is 0.75.
float fract(float x) { return x - std::floor(x); }

// Smooth noise that wraps at the texture's edges, so tiled surfaces show no seams.
float latticeValue(uint64_t seed, int x, int y) {
    // x fills the upper 32 bits of the key and y the lower 32; the casts to uint32_t stop a
    // negative y from spreading its sign bits into x. Keeping 24 bits of the hash and dividing by
    // 2^24 gives a value from 0 to just under 1 that a float holds exactly.
    return float(hashMix(seed, uint64_t(uint32_t(x)) << 32 | uint32_t(y)) >> 40) / float(1u << 24);
}

// Blends the random values at the four corners of the lattice cell around (u, v), with `period`
// cells across the texture. For period 4, u = 0.9 lies at x = 3.6, between corner 3 and corner 4,
// and corner 4 wraps to 0, the value the left edge starts with.
float valueNoise(uint64_t seed, float u, float v, int period) {
    const float x = u * float(period), y = v * float(period);
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    // These weights have zero slope at both ends of a cell, so no crease shows where two cells
    // meet.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    // Neighbouring pixels mostly share a cell, so each octave remembers the corners it used last.
    struct Cell {
        // A period of 0 is never asked for, so an unused slot cannot pass for a hit.
        uint64_t seed = ~0ull;
        int period = 0, x0 = 0, y0 = 0;
        float a = 0, b = 0, c = 0, d = 0;
    };
    // One cache per thread, so textures can be painted on several threads without a lock.
    thread_local std::array<Cell, 8> recent;
    // The octaves of one fractalNoise call land in different slots and do not evict each other:
    // seed 5 with base period 4 uses slots 7, 1, 3 and 5.
    Cell& cell = recent[size_t(std::countr_zero(unsigned(period)) + seed) % recent.size()];
    // Different seeds and periods share a slot, so the whole key is compared, not just the cell
    // position.
    if (cell.seed != seed || cell.period != period || cell.x0 != x0 || cell.y0 != y0) {
        // The second modulo brings negative corners into range: -1 with period 4 becomes 3.
        auto at = [&](int i, int j) { return latticeValue(seed, (i % period + period) % period, (j % period + period) % period); };
        cell = {seed, period, x0, y0, at(x0, y0), at(x0 + 1, y0), at(x0, y0 + 1), at(x0 + 1, y0 + 1)};
    }
    const float top = cell.a + (cell.b - cell.a) * sx;
    const float bottom = cell.c + (cell.d - cell.c) * sx;
    return top + (bottom - top) * sy;
}

// Adds four octaves, each with twice the cells and half the weight of the one before. Dividing by
// the total weight, 1.875, keeps the result in 0..1. The periods stay whole numbers, so the sum
// still wraps at the edges.
float fractalNoise(uint64_t seed, float u, float v, int basePeriod = 4) {
    float sum = 0, weight = 0, amplitude = 1;
    for (int octave = 0; octave < 4; ++octave) {
        sum += valueNoise(seed + uint64_t(octave), u, v, basePeriod << octave) * amplitude;
        weight += amplitude;
        amplitude *= 0.5f;
    }
    return sum / weight;
}

// Optional trailing colours: all of them or none, which then take the defaults.
bool colours(const Parts& p, size_t first, std::vector<Color>& out) {
    // `out` arrives holding the defaults, and its size sets how many colours must be given. A bad
    // colour can leave it partly overwritten, so callers drop it on false.
    if (p.size() == first) return true;
    if (p.size() != first + out.size()) return false;
    for (size_t i = 0; i < out.size(); ++i) {
        auto c = parseHexColor(p[first + i]);
        if (!c) return false;
        out[i] = *c;
    }
    return true;
}

using Painter = std::optional<std::function<Color(float, float)>>;

// As with the other pattern functions, an empty Painter means that the parts do not fit the
// pattern, and makeTexture then returns null. Colours are captured by value because the painter
// runs after this function has returned.
Painter solid(const Parts& p) {
    if (p.size() != 2) return {};
    auto c = parseHexColor(p[1]);
    if (!c) return {};
    return [c = *c](float, float) { return c; };
}

Painter checker(const Parts& p) {
    if (p.size() != 4) return {};
    auto a = parseHexColor(p[1]), b = parseHexColor(p[2]);
    auto cells = parseInt(p[3], 1, 64);
    if (!a || !b || !cells) return {};
    return [a = *a, b = *b, n = float(*cells)](float u, float v) {
        // With 4 cells, u = 0.3 and v = 0.6 fall in column 1 and row 2; the sum 3 is odd, so the
        // pixel takes b.
        return (int(u * n) + int(v * n)) % 2 ? b : a;
    };
}

Painter stripes(const Parts& p) {
    if (p.size() != 5) return {};
    auto a = parseHexColor(p[1]), b = parseHexColor(p[2]);
    auto count = parseInt(p[3], 1, 64);
    const std::string_view dir = p[4];
    if (!a || !b || !count || (dir != "h" && dir != "v" && dir != "d")) return {};
    const char d = dir[0];
    return [a = *a, b = *b, n = float(*count), d](float u, float v) {
        // For "d", t is u + v, which runs to 2 over the texture. The count is of colour pairs,
        // hence the doubling below: count 2 at t = 0.75 gives band 3, which is odd and takes b.
        const float t = d == 'h' ? v : d == 'v' ? u : fract((u + v) * 0.5f) * 2.f;
        return int(t * n * 2.f) % 2 ? b : a;
    };
}

// A soft-edged rounded rectangle of black, for the shadow a car or a pickup lays on the ground.
Painter shadow(const Parts& p) {
    if (p.size() != 1) return {};
    return [](float u, float v) {
        const float x = std::abs(u * 2.f - 1.f), y = std::abs(v * 2.f - 1.f);
        const float r = std::sqrt(std::sqrt(x * x * x * x + y * y * y * y));
        const float t = std::clamp((1.f - r) / 0.45f, 0.f, 1.f);
        return Color{0, 0, 0, t * t * (3.f - 2.f * t)};
    };
}

Painter gradient(const Parts& p) {
    if (p.size() != 4) return {};
    auto a = parseHexColor(p[1]), b = parseHexColor(p[2]);
    const std::string_view dir = p[3];
    if (!a || !b || (dir != "h" && dir != "v" && dir != "r")) return {};
    const char d = dir[0];
    return [a = *a, b = *b, d](float u, float v) {
        // The radial form reaches b at the middle of each edge, 0.5 from the centre; the corners,
        // at about 1.41 after doubling, are clamped.
        const float t = d == 'h' ? u : d == 'v' ? v : std::min(1.f, std::hypot(u - 0.5f, v - 0.5f) * 2.f);
        return mix(a, b, t);
    };
}

Painter dots(const Parts& p) {
    if (p.size() != 4) return {};
    auto a = parseHexColor(p[1]), b = parseHexColor(p[2]);
    auto count = parseInt(p[3], 1, 32);
    if (!a || !b || !count) return {};
    return [a = *a, b = *b, n = float(*count)](float u, float v) {
        // Each of the n by n cells holds one dot at its centre, with a radius of 0.3 cell widths.
        return std::hypot(fract(u * n) - 0.5f, fract(v * n) - 0.5f) < 0.3f ? b : a;
    };
}

Painter metallic(const Parts& p) {
    if (p.size() != 2) return {};
    auto c = parseHexColor(p[1]);
    if (!c) return {};
    return [c = *c](float u, float v) {
        // A fine, even flake that tiles without a seam: the shine comes from the light on the
        // panels, so nothing here draws bands across a car.
        const float flake = valueNoise(7, u, v, 32) - 0.5f + 0.5f * (valueNoise(8, u, v, 8) - 0.5f);
        return scaled(c, 0.95f + 0.1f * flake);
    };
}

Painter noise(const Parts& p) {
    if (p.size() < 2) return {};
    auto seed = parseInt(p[1], 0, 2147483647);
    std::vector<Color> c{Color{0.15f, 0.15f, 0.15f, 1}, Color{0.85f, 0.85f, 0.85f, 1}};
    if (!seed || !colours(p, 2, c)) return {};
    return [s = uint64_t(*seed), c](float u, float v) { return mix(c[0], c[1], fractalNoise(s, u, v)); };
}

Painter camo(const Parts& p) {
    if (p.size() < 2) return {};
    auto seed = parseInt(p[1], 0, 2147483647);
    std::vector<Color> c{Color{0.33f, 0.36f, 0.2f, 1}, Color{0.45f, 0.36f, 0.24f, 1}, Color{0.16f, 0.2f, 0.12f, 1}};
    if (!seed || !colours(p, 2, c)) return {};
    // The seed is widened to 64 bits before it is doubled, so the largest accepted value does not
    // overflow an int.
    return [s = uint64_t(*seed) * 2 + 1, c](float u, float v) {
        const float t = fractalNoise(s, u, v, 3);
        // Averaged noise gathers around 0.5, so the narrow middle band still covers a good share
        // of the surface.
        return t < 0.42f ? c[0] : t < 0.56f ? c[1] : c[2];
    };
}

Painter carbon(const Parts& p) {
    std::vector<Color> c{Color{0.07f, 0.07f, 0.08f, 1}, Color{0.3f, 0.3f, 0.33f, 1}};
    if (!colours(p, 1, c)) return {};
    return [c](float u, float v) {
        // Alternating cells of threads running across and down: the weave.
        const float cells = 8;
        const bool across = (int(u * cells) + int(v * cells)) % 2 == 0;
        // The thread's cross-section runs along v for threads going across and along u for the
        // others. The sine below is 0 at both thread edges and 1 in the middle, which makes each
        // thread look round.
        const float t = fract((across ? v : u) * cells);
        return mix(c[0], c[1], std::sin(t * kPi));
    };
}

Painter flames(const Parts& p) {
    std::vector<Color> c{Color::black(), Color{1, 0.45f, 0.05f, 1}};
    if (!colours(p, 1, c)) return {};
    return [c](float u, float v) {
        const float up = 1.f - v; // 0 at the bottom edge
        // Tongues of uneven height along the bottom, rippling as they rise.
        const float wave = std::sin((u * 6.f + up * 1.5f) * 2.f * kPi) * 0.08f;
        // Heights lie between 0.3 and 0.65. The wave can push the position below 0, which
        // valueNoise wraps: at u = 0 and up = 0.5 it is -0.08, in cell -1, which reads corner 5.
        const float height = 0.3f + 0.35f * valueNoise(11, u + wave, 0, 6);
        if (up >= height) return c[0];
        // 1 at the bottom edge and 0 at the tip. Squaring it keeps the pale yellow near the base:
        // halfway up a tongue only a quarter of it is left.
        const float heat = 1.f - up / height;
        return mix(c[1], Color{1, 0.95f, 0.6f, 1}, heat * heat);
    };
}

Painter neon(const Parts& p) {
    if (p.size() != 2) return {};
    auto c = parseHexColor(p[1]);
    if (!c) return {};
    return [c = *c](float u, float v) {
        const float r = std::min(1.f, std::hypot(u - 0.5f, v - 0.5f) * 2.f);
        // Halfway out the glow is 0.25, so alpha is a quarter of the colour's own, while the white
        // core, which uses the square, has almost gone. At r = 1 the pixel is fully transparent.
        const float glow = (1.f - r) * (1.f - r);
        Color out = mix(c, Color::white(), 0.35f * glow * glow);
        out.a = c.a * glow;
        return out;
    };
}

// A building's wall: a grid of windows, each floor a row. The alpha channel marks the windows
// that are lit after dark (lower alpha, brighter light), so the renderer can light them at night
// without a texture or a pass of its own; by day every window looks alike.
Painter facade(const Parts& p) {
    if (p.size() != 6) return {};
    auto wall = parseHexColor(p[1]), glass = parseHexColor(p[2]);
    auto columns = parseInt(p[3], 1, 32), rows = parseInt(p[4], 1, 32);
    auto seed = parseInt(p[5], 0, 2147483647);
    if (!wall || !glass || !columns || !rows || !seed) return {};
    return [wall = *wall, glass = *glass, nx = *columns, ny = *rows, s = uint64_t(*seed)](float u, float v) {
        const float cx = u * float(nx), cy = v * float(ny);
        const float fx = fract(cx), fy = fract(cy);
        const uint64_t cell = hashMix(s, uint64_t(int(cy)) * 64 + uint64_t(int(cx)));
        // Brick-like grain on the wall, a darker sill under each window.
        const float grain = 0.94f + 0.06f * valueNoise(s, u, v, 32);
        if (fx < 0.16f || fx > 0.84f || fy < 0.2f || fy > 0.74f)
            return scaled(wall, fy > 0.74f && fy < 0.82f && fx > 0.12f && fx < 0.88f ? grain * 0.72f : grain);
        // Glass a little lighter towards the top (the sky in it), each pane its own shade.
        const float shade = 0.8f + 0.25f * float(cell % 97) / 96.f + 0.2f * (0.74f - fy);
        Color c = scaled(glass, shade);
        const bool lit = cell >> 8 & 1 && (cell >> 9) % 5 < 3; // about three windows in ten
        if (lit) {
            // A drawn blind shades some lit windows' upper part.
            const float light = 0.55f + 0.45f * float(cell >> 16 & 255) / 255.f;
            const bool blind = (cell >> 24) % 3 == 0 && fy < 0.4f;
            c.a = 1.f - light * (blind ? 0.45f : 1.f);
        }
        return c;
    };
}

Painter atlas(const Parts& p) {
    if (p.size() != 3) return {};
    auto cells = parseInt(p[1], 1, 32);
    auto seed = parseInt(p[2], 0, 2147483647);
    if (!cells || !seed) return {};
    return [n = *cells, s = uint64_t(*seed)](float u, float v) {
        // Cells are numbered row by row: with 4 per side, u = 0.6 and v = 0.3 give row 1, column
        // 2, cell 6.
        const int cell = int(v * float(n)) * n + int(u * float(n));
        // Golden-ratio hue steps keep neighbouring cells far apart in colour.
        const float hue = fract(float(cell) * 0.618034f + float(s % 1000) * 0.001f);
        // The full seed enters here, so two seeds that differ by 1000 share their hues but can
        // differ in shade.
        const float shade = 0.65f + 0.3f * float(hashMix(s, uint64_t(cell)) % 100) / 100.f;
        return hsv(hue, 0.7f, shade);
    };
}

Painter columns(const Parts& p) {
    if (p.size() < 3 || p.size() > 17) return {};
    std::vector<Color> colours;
    for (size_t i = 1; i < p.size(); ++i) {
        auto c = parseHexColor(p[i]);
        if (!c) return {};
        colours.push_back(*c);
    }
    return [colours = std::move(colours)](float u, float) {
        // The clamp covers u = 1, where four colours would otherwise give index 4.
        return colours[std::min(colours.size() - 1, size_t(u * float(colours.size())))];
    };
}

// The game's badge (its desktop icon and window icon): a car's side against a setting sun on a
// rounded tile, transparent around the tile.
Painter badge(const Parts& p) {
    if (p.size() != 1) return {};
    return [](float u, float v) {
        auto inRoundedBox = [](float u, float v, float x0, float y0, float x1, float y1, float r) {
            const float dx = std::max({x0 + r - u, 0.f, u - (x1 - r)}), dy = std::max({y0 + r - v, 0.f, v - (y1 - r)});
            return u >= x0 && u <= x1 && v >= y0 && v <= y1 && dx * dx + dy * dy <= r * r;
        };
        auto inCircle = [](float u, float v, float x, float y, float r) { return (u - x) * (u - x) + (v - y) * (v - y) <= r * r; };
        if (!inRoundedBox(u, v, 0.03f, 0.03f, 0.97f, 0.97f, 0.18f)) return Color::clear();
        const Color body = rgb(0x161822), glass = rgb(0x9fd3f0), rim = rgb(0xb9bec9);
        // The car: a body with rounded ends, a cabin narrowing to the roof, two wheels.
        for (const float x : {0.30f, 0.70f}) {
            if (inCircle(u, v, x, 0.70f, 0.035f)) return rim;
            if (inCircle(u, v, x, 0.70f, 0.08f)) return body;
        }
        if (inRoundedBox(u, v, 0.12f, 0.55f, 0.88f, 0.71f, 0.06f)) return body;
        if (v >= 0.40f && v <= 0.56f) {
            const float t = (v - 0.40f) / 0.16f; // 0 at the roof, 1 at the waist
            const float left = 0.36f - 0.12f * t, right = 0.60f + 0.12f * t;
            if (u >= left && u <= right) {
                const bool window = v > 0.43f && v < 0.545f && u > left + 0.03f && u < right - 0.03f && std::abs(u - 0.49f) > 0.012f;
                return window ? glass : body;
            }
        }
        if (v > 0.78f) return mix(rgb(0x2b2d42), rgb(0x1b1c2a), (v - 0.78f) / 0.19f); // the road
        if (inCircle(u, v, 0.5f, 0.5f, 0.25f)) return mix(rgb(0xfff1b0), rgb(0xffc857), v);
        return mix(rgb(0xff9f43), rgb(0xc2185b), std::clamp(v / 0.78f, 0.f, 1.f)); // the evening sky
    };
}

Painter painterFor(const Parts& p) {
    const std::string_view kind = p[0];
    if (kind == "solid") return solid(p);
    if (kind == "checker") return checker(p);
    if (kind == "stripes") return stripes(p);
    if (kind == "gradient") return gradient(p);
    if (kind == "dots") return dots(p);
    if (kind == "metallic") return metallic(p);
    if (kind == "noise") return noise(p);
    if (kind == "camo") return camo(p);
    if (kind == "carbon") return carbon(p);
    if (kind == "flames") return flames(p);
    if (kind == "neon") return neon(p);
    if (kind == "shadow") return shadow(p);
    if (kind == "atlas") return atlas(p);
    if (kind == "columns") return columns(p);
    if (kind == "facade") return facade(p);
    if (kind == "badge") return badge(p);
    return {};
}

} // namespace

std::shared_ptr<Texture> makeTexture(const std::string& name) {
    std::string_view pattern = name;
    int size = kDefaultSize;
    if (const size_t at = pattern.rfind('@'); at != std::string_view::npos) {
        auto s = parseInt(pattern.substr(at + 1), 4, 1024);
        if (!s) return nullptr;
        size = *s;
        pattern = pattern.substr(0, at);
    }
    const Parts parts = splitName(pattern);
    Painter painter = painterFor(parts);
    if (!painter) return nullptr;
    auto texture = std::make_shared<Texture>(name);
    texture->width = texture->height = size;
    // The badge has hard-edged shapes and is shown small: its edges are smoothed.
    texture->paintOnFirstUse([paint = std::move(*painter), smooth = parts[0] == "badge", size](Texture& t) {
        PixelCanvas canvas(t.name(), size);
        if (smooth) canvas.paintSmooth(paint);
        else canvas.paint(paint);
        t.rgba = std::move(canvas.take()->rgba);
    });
    return texture;
}

} // namespace engine::content
