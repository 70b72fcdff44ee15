/*
 * Decodes an image file once, in the constructor, into packed rows of 8-bit red, green and blue,
 * top row first; every query afterwards reads that one buffer. Counting clips its region to the
 * picture, while single pixels and means are read unchecked, so their callers must stay inside it.
 * The colour statistics build a fresh histogram on each call.
 */
#include "tests/window/display/picture.h"

#include <stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <unordered_map>

namespace window::testing {

Picture::Picture(const std::filesystem::path& path) {
    int channels = 0;
    // Asking for 3 channels gives three bytes a pixel whatever the file holds, which the index
    // arithmetic in at() relies on.
    uint8_t* data = stbi_load(path.c_str(), &width_, &height_, &channels, 3);
    if (!data) throw std::runtime_error("cannot read the picture " + path.string() + ": " + stbi_failure_reason());
    rgb_.assign(data, data + size_t(width_) * size_t(height_) * 3);
    stbi_image_free(data);
}

Rgb Picture::at(int x, int y) const {
    const uint8_t* p = &rgb_[(size_t(y) * size_t(width_) + size_t(x)) * 3];
    return {p[0], p[1], p[2]};
}

int Picture::count(const std::function<bool(Rgb)>& test, int x0, int y0, int x1, int y1) const {
    if (x1 < 0) x1 = width_;
    if (y1 < 0) y1 = height_;
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(y1, height_); ++y)
        for (int x = std::max(0, x0); x < std::min(x1, width_); ++x) n += test(at(x, y)) ? 1 : 0;
    return n;
}

Rgb Picture::mean(int x0, int y0, int x1, int y1) const {
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Rgb c = at(x, y);
            r += c.r, g += c.g, b += c.b, ++n;
        }
    // An empty region gives black instead of dividing by zero; the division drops fractions.
    return n ? Rgb{int(r / n), int(g / n), int(b / n)} : Rgb{};
}

namespace {
std::unordered_map<int, int> histogram(const std::vector<uint8_t>& rgb) {
    std::unordered_map<int, int> h;
    // The top five bits of each channel form one 15-bit key: (255, 128, 0) becomes 31, 16, 0,
    // which is 31744 + 512 = 32256.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) ++h[(rgb[i] >> 3) << 10 | (rgb[i + 1] >> 3) << 5 | rgb[i + 2] >> 3];
    return h;
}
} // namespace

int Picture::distinctColours() const { return int(histogram(rgb_).size()); }

double Picture::commonestShare() const {
    int most = 0;
    for (auto& [c, n] : histogram(rgb_)) most = std::max(most, n);
    return double(most) / double(std::max(1, width_ * height_));
}

std::function<bool(Rgb)> near(Rgb c, int tolerance) {
    return [c, tolerance](Rgb p) {
        return std::abs(p.r - c.r) <= tolerance && std::abs(p.g - c.g) <= tolerance && std::abs(p.b - c.b) <= tolerance;
    };
}

} // namespace window::testing
