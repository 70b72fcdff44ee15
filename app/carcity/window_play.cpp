/*
 * Runs the game in a window, either live or as the playback of a recorded run. A live run builds
 * telemetry, recording, session and window in that order, then hands control to the driver when
 * there is a script and to the player otherwise. Each world, the first or a restarted one, is
 * attached to all of them before it runs on. At the end the picture is taken first, while the
 * world is still up; then the recording is finished and detached, and the session shut down last.
 */
#include "app/carcity/window_play.h"

#include "app/carcity/replay_run.h"
#include "app/carcity/run_telemetry.h"
#include "platform/driver/driver.h"
#include "app/runtime/game_session.h"
#include "app/runtime/replay_session.h"
#include "platform/window/game_window.h"
#include "platform/window/playback_bar.h"

#include <iostream>
#include <optional>

namespace app {

namespace {
constexpr int kCannotStart = 2;
} // namespace

namespace {

// --replay FILE in the window: the recorded run under the playback bar.
int replayInWindow(const LaunchOptions& options) {
    std::optional<runtime::ReplaySession> session;
    try {
        session.emplace(*options.replay, options.game, std::cout);
    } catch (const std::exception& e) {
        std::cerr << "carcity: " << e.what() << std::endl;
        return kCannotStart;
    }
    // Refers into the session's player, so it holds only while the session lives.
    const replay::Header& header = session->player().replay().header;
    window::WindowOptions w;
    // The screen the run saw, so the game lays itself out as it did.
    w.width = header.width;
    w.height = header.height;
    w.fullscreen = header.fullscreen;
    w.fpsCap = options.fpsCap;
    w.renderScale = options.renderScale;
    w.openUrls = false;
    w.title = "carcity replay";
    std::optional<window::GameWindow> win;
    try {
        win.emplace(w);
    } catch (const window::WindowError& e) {
        std::cerr << "carcity: " << e.what() << std::endl;
        return kCannotStart;
    }
    win->attach(session->world());
    replay::Playback playback(*session);
    // Playback starts running at once instead of waiting for the bar.
    playback.setPaused(false);
    window::PlaybackBar bar(playback);
    win->setLayer(&bar);
    // With a picture to take, the replay plays to its end and the window closes on it.
    window::watchReplay(*win, playback, bar, options.screenshot.has_value());
    int status = 0;
    if (options.screenshot) {
        try {
            win->screenshot(session->world(), *options.screenshot);
        } catch (const window::WindowError& e) {
            std::cerr << "carcity: " << e.what() << std::endl;
            status = kCannotStart;
        }
    }
    // The bar is declared after the window and so destroyed before it; the window must not keep a
    // pointer to it.
    win->setLayer(nullptr);
    win->showUiState(nullptr);
    // A difference is only reported here and leaves the status alone, whereas replayHeadless
    // returns 2 for it.
    if (const auto& m = playback.mismatch())
        std::cerr << "carcity: the replay differs from its recording at frame " << m->frame << ": recorded " << m->recorded << "; replayed "
                  << m->replayed << std::endl;
    return status;
}

} // namespace

int playInWindow(const LaunchOptions& options, std::istream* script) {
    if (options.replay) return replayInWindow(options);
    // Declared ahead of the session because locals are destroyed in reverse: the session's prepare
    // callback refers to the recording, which must outlive it.
    std::optional<RunTelemetry> telemetry;
    std::optional<RunRecording> recording;
    std::optional<runtime::GameSession> session;
    try {
        telemetry.emplace(options.telemetry);
        recording.emplace(options);
        runtime::GameOptions game = options.game;
        // The session calls this for every world it launches, so restarted worlds are recorded
        // too.
        game.prepare = [&](engine::World& world) { recording->attach(world); };
        session.emplace(game);
    } catch (const std::exception& e) {
        std::cerr << "carcity: cannot start the game: " << e.what() << std::endl;
        return kCannotStart;
    }
    window::WindowOptions w;
    w.width = options.width;
    w.height = options.height;
    w.fullscreen = options.fullscreen;
    w.fpsCap = options.fpsCap;
    w.renderScale = options.renderScale;
    // A script runs as fast as it can be drawn, and opens nothing on the desktop.
    w.vsync = !script;
    w.openUrls = !script;
    std::optional<window::GameWindow> win;
    try {
        win.emplace(w);
    } catch (const window::WindowError& e) {
        std::cerr << "carcity: " << e.what() << std::endl;
        // The game is already running when the window fails, so its world is released and shut
        // down before returning.
        recording->detach();
        session->shutdown();
        return kCannotStart;
    }
    // The presses the window hands straight to the UI are part of the run as much as its keys.
    win->setUiObserver(&recording->recorder());
    win->attach(telemetry->attach(session->world()));
    applyNetworkOptions(options, session->world());
    if (!win->audioNotice().empty()) std::cerr << "carcity: " << win->audioNotice() << std::endl;

    int status = 0;
    if (script) {
        driver::DriverOptions d;
        d.fps = options.fps;
        d.restart = [&]() -> engine::World& {
            // Must come before relaunch, which destroys the old world. The new one is attached to
            // the recording inside relaunch, through prepare, so only telemetry, window and
            // network options are set again here.
            recording->detach();
            engine::World& next = telemetry->attach(session->relaunch());
            win->attach(next);
            applyNetworkOptions(options, next);
            return next;
        };
        // Runs for a frame the driver has advanced: draw it, take the window's events, then
        // prepare the next one. The result of pollEvents is held back until beforeFrame has run.
        d.frameShown = [&](engine::World& world) {
            win->present(world);
            const bool open = win->pollEvents(world);
            win->beforeFrame(world);
            return open;
        };
        d.screenshot = [&](engine::World& world, const std::string& path) { win->screenshot(world, path); };
        recording->hook(d);
        // Draws the first scene before the script has advanced any frame.
        win->present(session->world());
        status = driver::runScript(session->world(), *script, recording->printed(), d);
    } else {
        window::playInteractively(*win, session->world());
    }
    if (options.screenshot) {
        try {
            win->screenshot(session->world(), *options.screenshot);
        } catch (const window::WindowError& e) {
            std::cerr << "carcity: " << e.what() << std::endl;
            // A failed script keeps its own status: 1 stays 1, and only 0 becomes 2.
            if (status == 0) status = kCannotStart;
        }
    }
    win->setUiObserver(nullptr);
    // The status already counts a failed picture, so --record-on-error keeps the replay of such a
    // run as well.
    recording->finish(status);
    recording->detach();
    session->shutdown();
    return status;
}

} // namespace app
