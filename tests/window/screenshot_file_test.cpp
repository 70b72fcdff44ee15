// A screenshot goes where it is told only when that harms nothing already there.
#include "platform/window/game_window.h"
#include "platform/window/screenshot_file.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// Drives window::writeScreenshotFile against a real temporary directory, first over a path with
// nothing there and then over paths that already hold something or cannot be reached. The checks
// read the files back whole, as bytes, through slurp, so what counts is what lies on disk after
// the call. A refusal has to arrive as a window::WindowError whose message names the reason.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::vector<uint8_t> kPixels(2 * 2 * 4, 200);

TEST(ScreenshotFile, WritesANewFileAndReplacesAnEarlierPicture) {
    testsupport::TempDir dir("shot");
    const auto path = dir / "shot.png";
    window::writeScreenshotFile(path, 2, 2, kPixels.data());
    const std::string first = slurp(path);
    // A PNG begins with the byte 0x89, so its three letters start at index 1. An empty file would
    // make substr throw and fail the test as well.
    ASSERT_EQ(first.substr(1, 3), "PNG");
    const std::vector<uint8_t> dark(2 * 2 * 4, 10);
    window::writeScreenshotFile(path, 2, 2, dark.data());
    EXPECT_NE(slurp(path), first);
    EXPECT_EQ(slurp(path).substr(1, 3), "PNG");
}

TEST(ScreenshotFile, RefusesWhatItWouldHarm) {
    testsupport::TempDir dir("shot");
    // The unnamed stream is destroyed at the end of the statement, so the text is on disk before
    // the writer looks at it.
    std::ofstream(dir / "notes.txt") << "the player's notes";
    std::ofstream(dir / "target.png") << "not a picture";
    std::filesystem::create_symlink(dir / "notes.txt", dir / "link.png");
    std::filesystem::create_directory(dir / "folder.png");
    struct Case {
        const char* name;
        const char* why;
    };
    for (const Case& c : {Case{"notes.txt", "is not a PNG picture"}, Case{"target.png", "is not a PNG picture"},
                          Case{"link.png", "symbolic link"}, Case{"folder.png", "Is a directory"}, Case{"no/such/dir.png", "No such file"}}) {
        SCOPED_TRACE(c.name);
        try {
            window::writeScreenshotFile(dir / c.name, 2, 2, kPixels.data());
            ADD_FAILURE() << "written";
        } catch (const window::WindowError& e) {
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(slurp(dir / "notes.txt"), "the player's notes");
    EXPECT_EQ(slurp(dir / "target.png"), "not a picture");
}

} // namespace
