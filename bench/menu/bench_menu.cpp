// The main menu's frame update: three balance texts, the money floor, two mission goals, the
// mission marker (up to eighteen flags) and the internet indicator, about thirty store reads.
#include "garage_world.h"

#include "game/profile/profile_keys.h"

#include <benchmark/benchmark.h>

namespace {

using namespace menutest;

// A named profile that has played a while: every mission achieved and collected, so the
// marker reads all eighteen flags, as the slowest frame does.
void playedProfile(GarageWorld& g) {
    g.nameProfile();
    g.prefs().setInt("MoneyDolar", 123456);
    g.prefs().setInt("Gold", 250);
    g.prefs().setInt("RocketGame", 40);
    for (const auto& m : game::keys::markerMissions) {
        g.prefs().setInt(m.goal, 1);
        g.prefs().setInt(m.reward, 1);
    }
    g.startMenu();
}

// Baseline: the reads the update makes for this profile (24: both balance goals are already
// reached, so their balances are not read again), with nothing done with them.
void BM_TheUpdatesStoreReads(benchmark::State& state) {
    GarageWorld g;
    playedProfile(g);
    auto& p = g.prefs();
    for (auto _ : state) {
        int sum = p.getInt(game::keys::moneyDolar) + p.getInt(game::keys::gold) + p.getInt(game::keys::rocketGame);
        sum += p.getInt(game::keys::moneyDolar) + p.getInt(game::keys::missionMoneyGame.goal) + p.getInt(game::keys::missionGoldGame.goal);
        for (const auto& m : game::keys::markerMissions) sum += p.getInt(m.goal) + p.getInt(m.reward);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_TheUpdatesStoreReads);

// The heaviest frame: no goal reached yet, so every balance is read for its mission check,
// and no reward waits, so the marker reads every goal flag (the reward flags are skipped).
void BM_MenuFrameUpdateFreshGoals(benchmark::State& state) {
    GarageWorld g;
    g.nameProfile();
    g.prefs().setInt("MoneyDolar", 5000);
    g.startMenu();
    for (auto _ : state) g.ui->onUpdate();
}
BENCHMARK(BM_MenuFrameUpdateFreshGoals);

void BM_MenuFrameUpdate(benchmark::State& state) {
    GarageWorld g;
    playedProfile(g);
    for (auto _ : state) g.ui->onUpdate();
    benchmark::DoNotOptimize(g.money->text.data());
}
BENCHMARK(BM_MenuFrameUpdate);

// A whole frame of the garage scene for scale: the update, the car on the stand and its
// physics step, the other scripts of the scene.
void BM_GarageSceneFrame(benchmark::State& state) {
    GarageWorld g;
    playedProfile(g);
    for (auto _ : state) g.frame();
}
BENCHMARK(BM_GarageSceneFrame);

} // namespace
