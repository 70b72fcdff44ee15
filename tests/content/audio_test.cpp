// Sound sources: one-shots overlap, the global sound pause holds everything, and the voices a
// mixer renders follow play, stop and the end of each clip.
#include "content_world.h"

using namespace engine;

namespace {

// Plays made-up clips through an AudioSource, steps the world in 0.02 s frames and compares
// position, voice list and playing state with what the elapsed time predicts. clipOf builds clips
// of an exact length, source() gives a component that waits for the test to start it, and
// seconds() moves time on. The last test leaves out source() because it needs play-on-awake.
std::shared_ptr<AudioClip> clipOf(const std::string& name, float seconds) {
    auto c = std::make_shared<AudioClip>(name);
    // The sample count sets the length: 0.1 s takes a tenth of sampleRate samples.
    c->samples.assign(size_t(seconds * float(c->sampleRate)), 0.1f);
    return c;
}

struct Audio : ContentWorld {
    std::shared_ptr<AudioClip> click = clipOf("click", 0.1f);
    std::shared_ptr<AudioClip> music = clipOf("music", 1.0f);
    AudioSource& source() {
        auto& s = add<AudioSource>("ButtonAudio");
        s.playOnAwake = false;
        return s;
    }
    // Rounds to whole frames: 0.08 s becomes 4, and the added 0.5 keeps a quotient just under a
    // whole number from losing a frame.
    void seconds(double s) { world.frames(int(s / 0.02 + 0.5), 0.02); }
};

TEST_F(Audio, OneShotsOverlapAndEndWithTheirClips) {
    auto& s = source();
    s.playOneShot(click);
    seconds(0.04);
    s.playOneShot(click);
    ASSERT_EQ(s.voices().size(), 2u) << "the second click does not cut the first";
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NE(s.voices()[0].id, s.voices()[1].id);
    EXPECT_GT(s.voices()[0].position, s.voices()[1].position);
    // The first click is now 0.12 s old and past its 0.1 s, the second only 0.08 s; another 0.06 s
    // ends that one too.
    seconds(0.08);
    EXPECT_EQ(s.voices().size(), 1u) << "the first has ended";
    seconds(0.06);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(Audio, SoundPauseHoldsPlaybackAndDropsOneShots) {
    auto& s = source();
    s.clip = music;
    s.play();
    seconds(0.2);
    world.services().soundPaused = true;
    const float heldAt = s.time();
    s.playOneShot(click);
    // Twice the length of the music, so a clip that kept running would have ended by now.
    seconds(2);
    EXPECT_FLOAT_EQ(s.time(), heldAt) << "paused sound does not advance";
    EXPECT_FALSE(s.audible());
    EXPECT_EQ(s.voices().size(), 1u) << "a click during the pause is not heard later";

    world.services().soundPaused = false;
    EXPECT_TRUE(s.audible());
    seconds(0.2);
    EXPECT_NEAR(s.time(), heldAt + 0.2f, 1e-3) << "the music resumes where it was";
}

TEST_F(Audio, PlayRestartsLoopWrapsAndSwitchingOffStops) {
    auto& s = source();
    s.clip = music;
    s.loop = true;
    s.play();
    seconds(0.5);
    s.playOneShot(click);
    s.play();
    EXPECT_FLOAT_EQ(s.time(), 0) << "play starts the clip again";
    EXPECT_EQ(s.voices().size(), 2u) << "without touching the one-shot";
    EXPECT_FALSE(s.voices()[0].oneShot) << "the source's own clip comes first";
    // 1.3 s into a 1 s loop leaves 0.3 s, and the click has long ended.
    seconds(1.3);
    EXPECT_NEAR(s.time(), 0.3f, 1e-3);

    world.setTimeScale(0);
    seconds(0.1);
    EXPECT_NEAR(s.time(), 0.4f, 1e-3) << "sound runs on real time";

    s.setEnabled(false);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(Audio, PlayOnAwakeStartsWhenSwitchedOn) {
    world.beginBatch();
    auto& s = add<AudioSource>("Music");
    s.clip = music;
    // The clip is set before the batch ends, so the source has it in place when it starts without
    // a call to play().
    world.endBatch();
    EXPECT_TRUE(s.isPlaying());

    s.object().setActive(false);
    EXPECT_FALSE(s.isPlaying());
    s.object().setActive(true);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_FLOAT_EQ(s.time(), 0);
}

} // namespace
