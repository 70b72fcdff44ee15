// The sixteen cars photographed on the garage stand, from the side and from behind, each against
// the empty stand: what differs from the empty stand is the car's silhouette. Two cars that
// cover nearly the same pixels would look the same to a player, so the pictures must differ.
#include "tests/window/display/picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <unistd.h>

namespace window::testing {
namespace {

namespace fs = std::filesystem;
constexpr int kCars = 16;

struct View {
    const char* name;
    const char* position;
    const char* angles;
};
constexpr View kViews[] = {{"side", "[-6.5,1.0,0]", "[3,90,0]"}, {"rear", "[0,1.1,-7]", "[4,0,0]"}};

std::vector<bool> silhouette(const Picture& car, const Picture& empty) {
    std::vector<bool> mask(size_t(car.width() * car.height()));
    for (int y = 0; y < car.height(); ++y)
        for (int x = 0; x < car.width(); ++x) {
            const Rgb a = car.at(x, y), b = empty.at(x, y);
            mask[size_t(y * car.width() + x)] = std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 60;
        }
    return mask;
}

double overlap(const std::vector<bool>& a, const std::vector<bool>& b) {
    size_t both = 0, either = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        both += a[i] && b[i];
        either += a[i] || b[i];
    }
    return either ? double(both) / double(either) : 1.0;
}

class CarSilhouettes : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under tests/window/with_xvfb.sh";
        dir = fs::temp_directory_path() / ("carcity-silhouettes-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(CarSilhouettes, EveryCarHasItsOwnShapeFromTheSideAndFromBehind) {
    // The stand alone under a fixed camera, then each car on it in turn.
    std::ostringstream script;
    script << "await scene Garage_Scene\nframes 1\ntype UIScripts.InputUserName \"Ace Driver\"\nclick #NameSaveButton\n"
              "set #Canvas.active false\nset \"#Main Camera:acar\".enabled false\nset \"#Main Camera:LerpCameras\".enabled false\n";
    for (int i = 0; i < kCars; ++i) script << "set #Car" << i << ".active false\n";
    for (const View& v : kViews) {
        script << "set \"#Main Camera\".position " << v.position << "\nset \"#Main Camera\".eulerAngles " << v.angles << "\nframes 2\n"
               << "screenshot " << (dir / (std::string(v.name) + "-empty.png")).string() << "\n";
        for (int i = 0; i < kCars; ++i)
            script << "set #Car" << i << ".active true\nframes 2\nscreenshot " << (dir / (v.name + std::to_string(i) + ".png")).string()
                   << "\nset #Car" << i << ".active false\n";
    }
    std::ofstream(dir / "script.txt") << script.str();
    const std::string command = "'" CARCITY_EXECUTABLE "' --profile '" + (dir / "profile.db").string() +
                                "' --width 640 --height 360 --script '" + (dir / "script.txt").string() + "' >'" +
                                (dir / "out.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << std::ifstream(dir / "out.txt").rdbuf();

    for (const View& v : kViews) {
        SCOPED_TRACE(v.name);
        const Picture empty(dir / (std::string(v.name) + "-empty.png"));
        std::vector<std::vector<bool>> masks;
        for (int i = 0; i < kCars; ++i) {
            masks.push_back(silhouette(Picture(dir / (v.name + std::to_string(i) + ".png")), empty));
            const auto covered = std::count(masks.back().begin(), masks.back().end(), true);
            EXPECT_GT(covered, 640 * 360 / 50) << "car " << i << " stands on the stand";
        }
        // From the side every pair differs clearly; from behind cars of one width may come close,
        // but at least twelve shapes stay apart (cars closer than that count as one shape).
        const double alike = v.name == std::string("side") ? 0.85 : 0.9;
        std::vector<int> shape(kCars);
        std::iota(shape.begin(), shape.end(), 0);
        auto find = [&](int i) { while (shape[size_t(i)] != i) i = shape[size_t(i)]; return i; };
        for (int i = 0; i < kCars; ++i)
            for (int j = i + 1; j < kCars; ++j) {
                const double o = overlap(masks[size_t(i)], masks[size_t(j)]);
                if (v.name == std::string("side")) {
                    EXPECT_LT(o, alike) << "cars " << i << " and " << j << " look alike";
                }
                if (o >= alike) shape[size_t(find(j))] = find(i);
            }
        int shapes = 0;
        for (int i = 0; i < kCars; ++i) shapes += find(i) == i;
        EXPECT_GE(shapes, 12);
    }
}

} // namespace
} // namespace window::testing
