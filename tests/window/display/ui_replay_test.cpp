// Presses the window hands straight to the game's widgets and to the calendar's screen, recorded as
// a player makes them and played back without a window: the same name, suspension, claim,
// touch-screen-less device and checkpoints, also by the headless executable.
#include "app/runtime/replay_session.h"
#include "game/profile/profile_keys.h"
#include "platform/calendar/daily_reward_calendar.h"
#include "platform/replay/replay_recorder.h"
#include "platform/ui_input/overlay_presses.h"
#include "platform/window/game_window.h"
#include "tests/support/run_carcity.h"
#include "tests/window/display/sdl_events.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace window::testing {
namespace {

using engine::Vec2;

// What the presses leave in the game.
struct Outcome {
    std::string name;
    float frontSuspension = 0;
    int claimedDays = 0;
    bool calendarOpen = false;
    bool operator==(const Outcome&) const = default;
};

Outcome outcomeOf(engine::World& w) {
    return {w.prefs().getString(game::keys::userName), w.prefs().getFloat(game::keys::frontSuspension(0)),
            calendar::calendarOf(w).claimedDays(), calendar::calendarOf(w).isOpen()};
}

// Plays the game in the window frame by frame, the player's mouse and keys as SDL events.
struct WindowPlayer {
    GameWindow& window;
    engine::World& world;
    Vec2 screen = window.drawableSize();

    // Until the thing is on screen (the loading panel goes first), at most ten seconds.
    void framesUntilShown(const std::string& path) {
        for (int i = 0; i < 600; ++i) {
            if (engine::SceneObject* o = world.find(path); o && o->activeInHierarchy()) return;
            frames(1);
        }
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(window.pollEvents(world));
            window.beforeFrame(world);
            world.frame(1.0 / 60);
            if (i % 8 == 0) window.present(world);
        }
    }
    // The window is as large as its drawable under Xvfb: only the y axis turns over.
    void mouse(Uint32 type, Vec2 p) { pushMouse(type, int(p.x), int(screen.y - p.y)); }
    void key(SDL_Keycode k) {
        pushKey(SDL_KEYDOWN, k);
        pushKey(SDL_KEYUP, k);
    }
    void text(const char* utf8) { pushText(utf8); }
    void tap(Vec2 p) {
        mouse(SDL_MOUSEBUTTONDOWN, p);
        frames(2);
        mouse(SDL_MOUSEBUTTONUP, p);
        frames(20);
    }
    engine::Rect2D rectOf(const std::string& path) {
        engine::SceneObject* o = world.find(path);
        EXPECT_TRUE(o && o->activeInHierarchy()) << path << " is not on screen";
        if (!o) return {};
        return o->getComponent<engine::UiRect>()->screenRect(screen);
    }
    void tap(const std::string& path) {
        framesUntilShown(path);
        tap(rectOf(path).center());
    }
};

TEST(UiReplay, WidgetAndCalendarPressesInTheWindowReplayHeadlessToTheBit) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under tests/window/with_xvfb.sh";
    testsupport::TempDir dir("ui-replay");
    replay::Header header;
    header.gameVersion = replay::gameVersion();
    header.width = 960, header.height = 540;
    header.date = "2027-01-02";
    header.balanceKeys = {std::string(game::keys::moneyDolar), std::string(game::keys::gold)};
    replay::Recorder recorder(header);
    recorder.streamTo((dir / "ui.replay").string());
    Outcome played;
    {
        runtime::GameOptions options;
        options.prepare = [&](engine::World& w) {
            runtime::prepareReplayWorld(w, header);
            recorder.attach(w);
        };
        runtime::GameSession session(options);
        WindowOptions wo;
        wo.width = header.width, wo.height = header.height;
        wo.vsync = false, wo.openUrls = false;
        GameWindow window(wo);
        window.setUiObserver(&recorder);
        window.attach(session.world());
        ASSERT_EQ(window.drawableSize(), Vec2(960, 540));
        WindowPlayer p{window, session.world()};

        // A new player types a name (one letter taken back) and saves it with the panel's button.
        p.tap("Canvas/NamePanel/NameInput");
        p.text("Ace Drivex");
        p.key(SDLK_BACKSPACE);
        p.text("r");
        p.key(SDLK_RETURN);
        p.frames(2);
        p.tap("Canvas/NamePanel/NameSaveButton");

        // Today's reward claimed on the calendar's own screen, closed by Escape.
        p.tap("Canvas/MenuPanel/CalendarButton");
        ASSERT_TRUE(calendar::calendarOf(p.world).isOpen());
        p.tap(ui_input::layoutOverlays(p.world, p.screen).days[0].center());
        p.key(SDLK_ESCAPE);
        p.frames(2);

        // The front suspension dragged along its slider in the garage, most of the way.
        p.tap("Canvas/MenuPanel/GarageButton");
        p.tap("Canvas/GaragePanel/CustomiseButton");
        p.tap("Canvas/GaragePanel/CustomizeCategories/CategorySuspension");
        const engine::Rect2D slider = p.rectOf("Canvas/GaragePanel/SuspensionPanel/FrontSuspensionRow/FrontSuspension");
        p.mouse(SDL_MOUSEBUTTONDOWN, {slider.min.x + 2, slider.center().y});
        p.frames(2);
        for (float f : {0.3f, 0.55f, 0.8f}) {
            p.mouse(SDL_MOUSEMOTION, {slider.min.x + f * slider.size.x, slider.center().y});
            p.frames(2);
        }
        p.mouse(SDL_MOUSEBUTTONUP, {slider.min.x + 0.8f * slider.size.x, slider.center().y});
        p.frames(2);
        p.tap("Canvas/GaragePanel/SuspensionPanel/SuspensionBack"); // leaving the panel saves the tuning
        p.frames(90);

        played = outcomeOf(p.world);
        window.setUiObserver(nullptr);
        recorder.finish(0);
        recorder.detach();
    }
    ASSERT_EQ(played.name, "Ace Driver");
    ASSERT_EQ(played.claimedDays, 1);
    ASSERT_FALSE(played.calendarOpen);
    ASSERT_NEAR(played.frontSuspension, (0.15f + 0.8f * 0.75f) / 3, 0.01f) << "the slider moved the suspension";

    // Without a window, the same presses through the same widget code.
    std::ostringstream printed;
    runtime::ReplaySession session((dir / "ui.replay").string(), {}, printed);
    replay::Player& player = session.player();
    player.runToEnd();
    ASSERT_FALSE(player.mismatch()) << "at frame " << player.mismatch()->frame << ": " << player.mismatch()->recorded << " vs "
                                    << player.mismatch()->replayed;
    EXPECT_EQ(player.frame(), player.lastFrame());
    EXPECT_EQ(outcomeOf(player.world()), played);
    EXPECT_FALSE(player.world().services().touchScreen) << "the desktop's window had no touch screen, so no on-screen pedals";

    // The headless executable plays it as well: every checkpoint equal.
    const testsupport::Launch headless = testsupport::runCarcity(CARCITY_EXECUTABLE, dir, "--headless --replay '" + (dir / "ui.replay").string() + "'");
    EXPECT_EQ(headless.status, 0) << headless.err;
    EXPECT_NE(headless.err.find("every checkpoint equal"), std::string::npos) << headless.err;
}

} // namespace
} // namespace window::testing
