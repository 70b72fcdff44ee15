// Per-frame costs of the garage extras: the mission board's live slots, the orbit camera and
// the advert service's player, against an empty frame of the same world.
#include "game/activities/activities_types.h"
#include "game/activities/mission_ui_scripts.h"
#include "game/menu/acar.h"
#include "game/menu/lerp_cameras.h"
#include "game/menu/menu_types.h"
#include "platform/ads/advert_service.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "tests/support/type_modules.h"

#include <benchmark/benchmark.h>

namespace {

engine::WorldConfig config() { return testsupport::gameTypesConfig(); }

constexpr double kFrame = 1.0 / 60;

void BM_EmptyFrame(benchmark::State& state) {
    engine::World world(config());
    world.frame(kFrame);
    for (auto _ : state) world.frame(kFrame);
}
BENCHMARK(BM_EmptyFrame);

// The board with every picture and button, a ready mission among the live slots.
void BM_MissionBoardFrame(benchmark::State& state) {
    engine::World world(config());
    auto& board = world.createObject("Board").addComponent<game::MissionUIScripts>();
    board.AcceptSprite = std::make_shared<engine::Sprite>("accept");
    board.ComplatedSprite = std::make_shared<engine::Sprite>("done");
    engine::Ref<engine::Image> game::MissionUIScripts::*pictures[] = {
        &game::MissionUIScripts::Mission1image, &game::MissionUIScripts::Mission2image, &game::MissionUIScripts::Mission3image,
        &game::MissionUIScripts::Mission4image, &game::MissionUIScripts::Mission5image, &game::MissionUIScripts::Mission6image,
        &game::MissionUIScripts::Mission7image, &game::MissionUIScripts::Mission8image, &game::MissionUIScripts::Mission10image};
    for (auto picture : pictures) {
        auto& o = world.createObject("Mission");
        board.*picture = &o.addComponent<engine::Image>();
        o.addComponent<engine::Button>();
    }
    world.prefs().setInt("MissionGoldGame", 1);
    world.frame(kFrame);
    for (auto _ : state) world.frame(kFrame);
}
BENCHMARK(BM_MissionBoardFrame);

// The garage camera orbiting under a finger drag.
void BM_OrbitCameraFrame(benchmark::State& state) {
    engine::World world(config());
    auto& stand = world.createObject("Stand");
    auto& camera = world.createObject("Camera");
    camera.setPosition({0, 1, -1.5f});
    auto& orbit = camera.addComponent<game::acar>();
    orbit.target = &stand;
    camera.addComponent<game::LerpCameras>();
    world.input().touchDown(0, {0, 0});
    world.frame(kFrame);
    float x = 0;
    for (auto _ : state) {
        world.input().touchMove(0, {x += 1, 0});
        world.frame(kFrame);
    }
}
BENCHMARK(BM_OrbitCameraFrame);

// The advert service's player while a video plays.
void BM_AdvertPlayingFrame(benchmark::State& state) {
    engine::World world(config());
    ads::AdvertService& adverts = ads::advertsOf(world);
    adverts.initialize();
    adverts.settings().rewardedVideoSeconds = 1e9;
    adverts.showRewardedVideo([](bool) {});
    world.frame(kFrame);
    for (auto _ : state) world.frame(kFrame);
}
BENCHMARK(BM_AdvertPlayingFrame);

} // namespace
