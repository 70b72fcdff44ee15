#pragma once
// A PNG read back for checking: pixels counted by colour, regions averaged.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace window::testing {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

class Picture {
public:
    // Throws std::runtime_error when the file is not a readable image.
    explicit Picture(const std::filesystem::path& path);
    int width() const { return width_; }
    int height() const { return height_; }
    // x from the left, y from the top, as the file stores it.
    Rgb at(int x, int y) const;
    // Pixels inside [x0, x1) x [y0, y1) (the whole picture by default) for which `test` holds.
    int count(const std::function<bool(Rgb)>& test, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) const;
    Rgb mean(int x0, int y0, int x1, int y1) const;
    // How many different colours, at 5 bits a channel: a blank or flat picture has a handful.
    int distinctColours() const;
    // The share of the picture taken by its most common colour (5 bits a channel).
    double commonestShare() const;

private:
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> rgb_;
};

// Within `tolerance` of a colour on every channel.
std::function<bool(Rgb)> near(Rgb c, int tolerance);

} // namespace window::testing
