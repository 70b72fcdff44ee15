// Frame time in the window at 1280 x 720: the menu, the garage and the city with the player's
// car driving, each as a whole game frame (scripts, physics, drawing, presenting) and some as the
// drawing alone, against an empty frame (clearing and showing the window) as the baseline. The
// argument is the scene's render scale in percent; 0 is the automatic choice. A six-car frame
// stands for a full online room.
// Needs a display; without one every benchmark reports that it was skipped.
#include "app/runtime/game_session.h"
#include "platform/ads/advert_service.h"
#include "platform/calendar/daily_reward_calendar.h"
#include "platform/ui/selectable.h"
#include "platform/window/game_window.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

struct Rig {
    std::optional<runtime::GameSession> session;
    std::unique_ptr<engine::World> bare;
    std::optional<window::GameWindow> win;
    std::string error;

    // An empty scene name: a world with nothing in it, the baseline of clearing and showing a frame.
    Rig(const std::string& scene, float renderScale) {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
            error = "no display (run under xvfb-run)";
            return;
        }
        try {
            if (scene.empty()) bare = std::make_unique<engine::World>();
            else session.emplace(runtime::GameOptions{});
            window::WindowOptions o;
            o.vsync = false;
            o.openUrls = false;
            o.renderScale = renderScale;
            win.emplace(o);
            engine::World& w = world();
            win->attach(w);
            if (scene.empty()) return;
            // A player's second start: a name given (no dialog over the car) and a full tank (an
            // empty one stops the car and covers the city with the fuel panel).
            w.prefs().setInt("UserNamePanel", 1);
            w.prefs().setString("UserName", "Bench Driver");
            w.prefs().setFloat("FuelCapacity", 100);
            w.loadSceneNow(scene);
            if (w.sceneName() != scene) error = "scene " + scene + " did not load: " + w.lastSceneError();
            // Past the scene's start: deferred set-up calls, the car settling on its wheels, the
            // menu's splash picture (four seconds).
            for (int i = 0; i < 300 && error.empty(); ++i) frame(true);
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    engine::World& world() { return bare ? *bare : session->world(); }
    void frame(bool simulate) {
        engine::World& w = world();
        win->pollEvents(w);
        win->beforeFrame(w);
        if (simulate) w.frame(1.0 / 60);
        win->present(w);
    }
};

// CPU time of the whole process, the software renderer's threads included: on a busy machine
// the wall-clock time of a frame depends on who else runs, its CPU cost much less.
double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

void runFrames(benchmark::State& state, const char* benchmark, const std::string& scene, bool simulate, bool drive = false,
               const std::function<void(engine::World&)>& overlay = {}) {
    Rig rig(scene, float(state.range(0)) / 100);
    if (!rig.error.empty()) {
        state.SkipWithError(rig.error.c_str());
        return;
    }
    if (overlay) {
        overlay(rig.world());
        // Past what the change sets going: a camera's move, cars dropped onto the road.
        for (int i = 0; i < 60; ++i) rig.frame(true);
    }
    // Full throttle and a little steering: the car circles, the camera follows, the tyres smoke.
    if (drive) {
        rig.world().input().setKey("w", true);
        rig.world().input().setAxis("Horizontal", 0.35f);
    }
    // CARCITY_BENCH_PICTURES=DIR: pictures of the first and the last measured frame, to see that
    // a faster frame still shows the same.
    const char* pictures = std::getenv("CARCITY_BENCH_PICTURES");
    auto picture = [&](const char* which) {
        if (pictures)
            rig.win->screenshot(rig.world(), std::string(pictures) + "/" + benchmark + "-" + std::to_string(state.range(0)) + which + ".png");
    };
    picture("");
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        rig.frame(simulate);
        glFinish(); // the frame is done when the pixels are, not when the commands are queued
    }
    picture("-last");
    state.counters["cpu_ms_per_frame"] = (processCpuSeconds() - cpuBefore) * 1000 / double(std::max<int64_t>(1, state.iterations()));
    const window::RenderStats& s = rig.win->stats();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draws"] = s.meshDraws;
    state.counters["culled"] = s.culled;
    state.counters["distant"] = s.distant;
    state.counters["triangles"] = s.triangles;
    state.counters["glows"] = s.glows;
    state.counters["particles"] = s.particles;
    state.counters["texts"] = s.texts;
    state.counters["render_scale"] = rig.win->renderScale(rig.world().services().qualityLevel);
}

void BM_EmptyFrame(benchmark::State& state) { runFrames(state, __func__, "", true); }
void BM_MenuFrame(benchmark::State& state) { runFrames(state, __func__, "Garage_Scene", true); }
void BM_MenuDrawOnly(benchmark::State& state) { runFrames(state, __func__, "Garage_Scene", false); }
// The menu under the daily-reward calendar, and under a rewarded video that lasts the whole run.
void BM_MenuCalendarFrame(benchmark::State& state) {
    runFrames(state, __func__, "Garage_Scene", true, false, [](engine::World& w) { calendar::calendarOf(w).open(); });
}
void BM_MenuVideoFrame(benchmark::State& state) {
    runFrames(state, __func__, "Garage_Scene", true, false, [](engine::World& w) {
        ads::AdvertService& adverts = ads::advertsOf(w);
        adverts.settings().rewardedVideoSeconds = 1e9;
        adverts.showRewardedVideo({});
    });
}
// The garage: the car on its stand under the garage's lights, the camera on it.
void BM_GarageFrame(benchmark::State& state) {
    runFrames(state, __func__, "Garage_Scene", true, false, [](engine::World& w) {
        if (engine::SceneObject* o = w.find("GarageButton"))
            if (auto* button = o->getComponent<engine::Button>()) button->click();
    });
}
void BM_CityFrame(benchmark::State& state) { runFrames(state, __func__, "FreeCityMode1", true, true); }
void BM_CityDrawOnly(benchmark::State& state) { runFrames(state, __func__, "FreeCityMode1", false); }
// A full room's worth of cars: the player's and five more standing in a loose row ahead of it,
// all in the camera's view at first, with their wheels, neon and shadows.
void sixCars(engine::World& w) {
    const engine::SceneObject* player = w.findWithTag("Player");
    const engine::Vec3 at = player ? player->position() : engine::Vec3(0);
    const engine::Vec3 ahead = player ? player->forward() : engine::Vec3(0, 0, 1);
    const engine::Vec3 side = glm::normalize(glm::cross(engine::Vec3(0, 1, 0), ahead));
    for (int i = 0; i < 5; ++i)
        w.instantiate("Bodies/Car" + std::to_string(i * 3),
                      at + ahead * (9.f + 4.f * float(i)) + side * (i % 2 ? 3.f : -3.f) + engine::Vec3(0, 0.3f, 0),
                      player ? player->rotation() : engine::Quat(1, 0, 0, 0));
}
// The player's car drives off in a circle past the others.
void BM_SixCarRoomFrame(benchmark::State& state) { runFrames(state, __func__, "FreeCityMode1", true, true, sixCars); }
// The same six cars standing still, all in view in every frame: the drawing alone.
void BM_SixCarRoomDrawOnly(benchmark::State& state) { runFrames(state, __func__, "FreeCityMode1", false, false, sixCars); }

// A fixed count of frames from a fixed start: every run, and the game before and after a change,
// draws the same pictures (a count found from the time taken would change what is on screen).
constexpr int kFrames = 240;

BENCHMARK(BM_EmptyFrame)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kFrames);
BENCHMARK(BM_MenuFrame)->ArgName("scale")->Arg(100)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kFrames);
BENCHMARK(BM_MenuDrawOnly)->ArgName("scale")->Arg(100)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kFrames);
BENCHMARK(BM_MenuCalendarFrame)->ArgName("scale")->Arg(100)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kFrames);
BENCHMARK(BM_MenuVideoFrame)->ArgName("scale")->Arg(100)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kFrames);
BENCHMARK(BM_GarageFrame)->ArgName("scale")->Arg(100)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kFrames);
BENCHMARK(BM_CityFrame)->ArgName("scale")->Arg(100)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kFrames);
BENCHMARK(BM_CityDrawOnly)->ArgName("scale")->Arg(100)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kFrames);
BENCHMARK(BM_SixCarRoomFrame)->ArgName("scale")->Arg(100)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kFrames);
BENCHMARK(BM_SixCarRoomDrawOnly)->ArgName("scale")->Arg(100)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kFrames);

} // namespace

BENCHMARK_MAIN();
