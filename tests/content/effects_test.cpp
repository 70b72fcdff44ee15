// Particle effects and animation states: what pickups, tyre smoke and doors rely on.
#include "content_world.h"

using namespace engine;

namespace {

// Steps particle effects and an animator in 0.02 s frames and reads back counts, positions and
// state names. effect() prepares a seeded emitter that stays idle until a test calls emit or play,
// so its particles are those the test asked for. Door derives from Effects to reuse the time
// helper and adds an animator with three door states.
struct Effects : ContentWorld {
    ParticleEffect& effect(int seed = 7) {
        world.beginBatch();
        auto& e = add<ParticleEffect>("Sparkle");
        // The settings are made before the batch ends, so the effect is already quiet and seeded
        // when the first frame runs.
        e.playOnAwake = false;
        e.seed = seed;
        e.startLifetime = 0.5f;
        world.endBatch();
        return e;
    }
    void seconds(double s) { world.frames(int(s / 0.02 + 0.5), 0.02); }
};

TEST_F(Effects, EmittedParticlesMoveAndDieAfterTheirLifetime) {
    auto& e = effect();
    e.object().setPosition({0, 1, 0});
    e.emit(5);
    EXPECT_EQ(e.particleCount(), 5);
    EXPECT_FALSE(e.isPlaying()) << "emit does not start emission";
    seconds(0.2);
    ASSERT_EQ(e.particleCount(), 5);
    for (const Particle& p : e.particles()) EXPECT_GT(p.position.y, 1.5f) << "they fly up at startSpeed";
    // The total is now 0.52 s, one frame past the 0.5 s lifetime.
    seconds(0.32);
    EXPECT_EQ(e.particleCount(), 0);
    EXPECT_FALSE(e.isAlive());
}

TEST_F(Effects, EmissionFollowsRateStopsAtDurationAndIsCapped) {
    auto& e = effect();
    e.emissionRate = 50; // one per 0.02 s frame
    e.loop = false;
    e.duration = 0.2f;
    // Longer than the whole test, so no particle dies and the count equals the number emitted: 50
    // a second for 0.2 s gives 10.
    e.startLifetime = 10;
    e.play();
    EXPECT_TRUE(e.isPlaying());
    seconds(0.1);
    EXPECT_EQ(e.particleCount(), 5);
    seconds(0.5);
    EXPECT_FALSE(e.isPlaying());
    EXPECT_EQ(e.particleCount(), 10);
    EXPECT_TRUE(e.isAlive()) << "stopped emitting, still showing";

    e.maxParticles = 12;
    // Ten particles are still alive under a cap of 12, so only 2 of these 100 find room.
    e.emit(100);
    EXPECT_EQ(e.particleCount(), 12);
}

TEST_F(Effects, StopKeepsLiveParticlesAndPlayReachesChildren) {
    auto& e = effect();
    auto& child = world.createObject("Smoke", &e.object()).addComponent<ParticleEffect>();
    // With its own start switched off, the child can only be playing because play() on the parent
    // reached it.
    child.playOnAwake = false;
    e.emissionRate = 50;
    e.play();
    EXPECT_TRUE(child.isPlaying());
    seconds(0.1);
    e.stop();
    EXPECT_FALSE(child.isPlaying());
    const int live = e.particleCount();
    // The oldest particle is about 0.2 s old, well within its 0.5 s, so an unchanged count means
    // that emission has ended and not that births and deaths balance.
    seconds(0.1);
    EXPECT_EQ(e.particleCount(), live) << "no new ones, the old ones live on";
}

TEST_F(Effects, SameSeedSameParticles) {
    auto& a = effect(3);
    auto& b = effect(3);
    auto& c = effect(4);
    for (auto* e : {&a, &b, &c}) {
        // A wide cone lets the seed show in the positions. The three emitters stand at the same
        // place, so positions compare directly.
        e->spreadAngle = 60;
        e->emit(3);
    }
    seconds(0.1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a.particles()[size_t(i)].position, b.particles()[size_t(i)].position);
        EXPECT_NE(a.particles()[size_t(i)].position, c.particles()[size_t(i)].position);
    }
}

struct Door : Effects {
    Animator* animator = nullptr;
    void SetUp() override {
        world.beginBatch();
        animator = &add<Animator>("DoorLeft");
        animator->states = {"Idle", "OpenDoor", "CloseDoor"};
        // Two lengths for three states: CloseDoor has none, and its normalized time stays 0.
        animator->stateLengths = {0, 1.5f};
        world.endBatch();
    }
};

TEST_F(Door, StartsInTheDefaultStateAndPlaysKnownStates) {
    seconds(0.02);
    EXPECT_EQ(animator->currentState(), "Idle");
    animator->play("OpenDoor");
    animator->speed = 2;
    seconds(0.5);
    EXPECT_EQ(animator->currentState(), "OpenDoor");
    // 0.5 s at speed 2 is 1 s of state time, out of a length of 1.5 s.
    EXPECT_NEAR(animator->normalizedTime(), 1.0f / 1.5f, 1e-3);
    animator->play("OpenDoor");
    EXPECT_GT(animator->stateTime(), 0.9f) << "asking for the running state leaves it running";

    animator->play("OpenDoor");
    animator->play("CloseDoor");
    EXPECT_EQ(animator->currentState(), "CloseDoor") << "the last request wins";
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 0) << "a state without a length";

    // An unknown name leaves the current state alone and is reported in the log only.
    animator->play("Fly");
    EXPECT_EQ(animator->currentState(), "CloseDoor");
    EXPECT_TRUE(world.log().contains("no state \"Fly\""));
    writeField(*animator, "state", "OpenDoor");
    EXPECT_EQ(readField(*animator, "state"), "OpenDoor");
}

} // namespace
