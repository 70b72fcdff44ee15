#pragma once
// An in-process game for driver scripts: the real world set-up on a temporary profile file,
// with a small menu scene built in code around the Probe script.
#include "platform/driver/driver.h"
#include "app/runtime/game_world.h"
#include "tests/driver/probe.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace driver::testing {

class TempDir : public testsupport::TempDir {
public:
    TempDir() : testsupport::TempDir("driver") {}
};

struct ScriptRun {
    int status = 0;
    std::vector<engine::Json> answers; // one per printed line
    std::string text;                  // the raw output
};

// Menu: "Controller" (Probe, tag GameController) whose fields point at the inactive "Panel",
// the "Helper" probe (tag Player) and the "Red Paint" material; "Car3(Clone)" (tag Player);
// "Hidden" (tag Player, switched off); widgets: "Title" (Text), "Play Button" (Image, Button
// calling Probe.Add 1), "Locked Button" (not interactable), "Closed Button" (switched off),
// "Name Input" (5 characters, Probe.Rename at the end of editing), "Region" (Dropdown). Garage: "Garage Door" with a Probe.
void buildMenu(engine::World& world);
void buildGarage(engine::World& world);

class DriverTest : public ::testing::Test {
protected:
    DriverTest() : world(launch()) {}

    // What a player's launch does, on this test's profile file, starting at the menu.
    std::unique_ptr<engine::World> launch();
    ScriptRun run(const std::string& script, double fps = 60);
    Probe& controller();

    TempDir dir;
    std::unique_ptr<engine::World> world;
};

} // namespace driver::testing
