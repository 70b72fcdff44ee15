// What the window takes from the world each frame: the sound it plays, what it draws and how
// (materials with their overrides, smoke, the order of cameras and canvases).
#include "platform/window/frame_scene.h"
#include "platform/window/material_look.h"
#include "platform/window/smoke_puffs.h"
#include "platform/window/voice_mixer.h"
#include "tests/window/window_world.h"

#include <cmath>

namespace window::testing {
namespace {

using engine::Vec3;

// A clip of one second that counts up: sample i holds i / n, so the output tells the position.
std::shared_ptr<engine::AudioClip> ramp(int rate = 1000) {
    auto clip = std::make_shared<engine::AudioClip>("ramp");
    clip->sampleRate = rate;
    // The ramp climbs to just under one half. At 1000 samples a second each step is 0.0005, and
    // the sample at 0.25 seconds is 0.125.
    for (int i = 0; i < rate; ++i) clip->samples.push_back(float(i) / float(rate) * 0.5f);
    return clip;
}

// The address of the static stands for the source. Voices made here all share it, so a mixer given
// a new one takes it for the same voice, moved or changed in pitch.
VoiceState voice(std::shared_ptr<engine::AudioClip> clip, double position, float pitch = 1, bool loop = false) {
    static const int source = 0;
    return {&source, 1, std::move(clip), position, 1, pitch, loop};
}

std::vector<float> mix(VoiceMixer& m, int frames, int rate = 1000) {
    // Two floats a frame, left then right. The buffer starts at 9, far outside the range of sound,
    // so a frame the mixer failed to write would show up in the checks.
    std::vector<float> out(size_t(frames) * 2, 9.f);
    m.mix(out.data(), frames, rate);
    return out;
}

TEST(Mixer, PlaysFromTheGamesPositionAtTheVoicesPitchAndStopsAtTheEnd) {
    VoiceMixer m;
    m.setVoices({voice(ramp(), 0.25)});
    auto out = mix(m, 10);
    EXPECT_NEAR(out[0], 0.125f, 1e-4) << "starts where the game says the voice is";
    EXPECT_EQ(out[0], out[1]) << "the same in both ears";
    // Index 18 is the left ear of frame 9, nine steps of 0.0005 after frame 0.
    EXPECT_NEAR(out[18] - out[0], 9 * 0.0005f, 1e-5) << "one sample a frame at pitch 1";

    // Ten frames at 1000 a second took the cursor from 0.25 to 0.26, just where the game now puts
    // the voice: 0.26 x 0.5 = 0.13.
    m.setVoices({voice(ramp(), 0.26, 2)});
    out = mix(m, 10);
    EXPECT_NEAR(out[0], 0.13f, 1e-4) << "the cursor carries on from where it was (close to the game)";
    EXPECT_NEAR(out[18] - out[0], 18 * 0.0005f, 1e-5) << "twice as fast at pitch 2";

    // At pitch 2 the cursor has reached only 0.28, so 0.99 is a real jump and has to be followed.
    // Ten samples are left from there, and frame 30 lies well past the end.
    m.setVoices({voice(ramp(), 0.99)});
    out = mix(m, 40);
    EXPECT_GT(out[0], 0.49f) << "far from the cursor: it follows the game again";
    EXPECT_EQ(out[2 * 30], 0.f) << "a clip that does not loop ends";

    // A new mixer has no cursor yet, so it starts at 0.99. Thirty frames later it would be at
    // 1.02, which wraps round to 0.02, where the ramp holds 0.01.
    VoiceMixer looped;
    looped.setVoices({voice(ramp(), 0.99, 1, true)});
    out = mix(looped, 40);
    EXPECT_NEAR(out[2 * 30], 0.01f, 1e-4) << "a looping clip starts over";
}

TEST(Mixer, HeldMutedAndLoudVoices) {
    VoiceMixer m;
    VoiceState held = voice(ramp(), 0.5, 0);
    m.setVoices({held});
    EXPECT_EQ(mix(m, 4)[0], 0.f) << "pitch 0 holds a voice silent";

    auto loud = std::make_shared<engine::AudioClip>("loud");
    loud->samples.assign(1000, 0.9f);
    VoiceState a = voice(loud, 0), b = voice(loud, 0);
    // A second address makes this a second source, so the mixer has two voices to add. Together
    // they reach 0.9 + 0.9 = 1.8, which must be brought down to 1 or less.
    static const int other = 0;
    b.source = &other;
    m.setVoices({a, b});
    const float peak = mix(m, 4)[0];
    EXPECT_GT(peak, 0.8f);
    EXPECT_LE(peak, 1.f) << "two loud voices are limited, not wrapped";
}

struct WorldSound : WindowWorld, ::testing::Test {};

TEST_F(WorldSound, TheGlobalPauseAndMutedSourcesAreNotHeard) {
    auto clip = world.assets().get<engine::AudioClip>("tone/440/1");
    auto& music = world.createObject("Music").addComponent<engine::AudioSource>();
    music.clip = clip;
    music.loop = true;
    music.play();
    auto& clicks = world.createObject("Clicks").addComponent<engine::AudioSource>();
    clicks.playOneShot(world.assets().get<engine::AudioClip>("click"));
    FrameScene frame;
    std::vector<VoiceState> voices;
    // The frame is gathered once for the whole test. The checks after it change the game and only
    // collect again, so muting and pausing must take effect in collect() itself.
    gatherFrame(world, frame);
    VoiceMixer::collect(frame.audio, voices);
    ASSERT_EQ(voices.size(), 2u);
    EXPECT_TRUE(voices[0].loop);
    EXPECT_FALSE(voices[1].loop) << "a one-shot never loops";

    clicks.mute = true;
    VoiceMixer::collect(frame.audio, voices);
    // The list is the same one as before: collect() replaces its contents and does not add to
    // them.
    EXPECT_EQ(voices.size(), 1u);
    world.services().soundPaused = true;
    VoiceMixer::collect(frame.audio, voices);
    EXPECT_TRUE(voices.empty());
}

TEST(Materials, PropertyBlocksReplaceTheTextureWindowAndOverrideWhatTheyName) {
    engine::Material m("Kerb");
    m.mainTextureScale = {2, 2};
    m.mainTextureOffset = {0.1f, 0.1f};
    // Without a property block the look comes from the material alone, with defaults for what it
    // does not set.
    MaterialLook plain = lookOf(m, nullptr);
    EXPECT_EQ(plain.tiling, engine::Vec2(2, 2));
    EXPECT_EQ(plain.offset, engine::Vec2(0.1f, 0.1f));
    EXPECT_FLOAT_EQ(plain.metallic, 0);
    EXPECT_FLOAT_EQ(plain.glossiness, 0.5f) << "a standard material's usual glossiness";
    EXPECT_FALSE(plain.transparent);
    EXPECT_FALSE(plain.glow);

    engine::MaterialPropertyBlock red;
    red.setVector("_Offset", {0.8f, 0, 0, 0});
    MaterialLook kerb = lookOf(m, &red);
    // The block's offset replaces the material's and is not added to it: 0.8 and 0, not 0.9 and
    // 0.1.
    EXPECT_EQ(kerb.offset, engine::Vec2(0.8f, 0));
    EXPECT_EQ(kerb.tiling, engine::Vec2(2, 2)) << "no \"_Tiling\": the material's own applies";
    red.setVector("_Tiling", {4, 1, 0, 0});
    // Deliberately out of range, to see it limited to 1.
    red.setFloat("_Metallic", 3);
    EXPECT_EQ(lookOf(m, &red).tiling, engine::Vec2(4, 1));
    EXPECT_FLOAT_EQ(lookOf(m, &red).metallic, 1) << "kept within 0 to 1";

    m.floats["_Metallic"] = 0.9f;
    m.floats["_Glossiness"] = 0.2f;
    // The alpha alone makes the material transparent here; no shader has been named for it.
    m.color.a = 0.4f;
    m.textures["_ShadowTex"] = std::make_shared<engine::Texture>("neon");
    const MaterialLook glass = lookOf(m, nullptr);
    EXPECT_FLOAT_EQ(glass.metallic, 0.9f);
    EXPECT_FLOAT_EQ(glass.glossiness, 0.2f);
    EXPECT_TRUE(glass.transparent) << "a see-through colour blends";
    EXPECT_EQ(glass.glow, m.textures["_ShadowTex"]) << "a projector's picture makes the slot glow";
    // No alpha lies below a negative cutoff, so a blended material loses no pixels to the cutout
    // test.
    EXPECT_LT(glass.alphaCutoff, 0);
    // The colour is still see-through, but the cutout shader's name now brings in a cutoff of one
    // half.
    m.shader = "Legacy Shaders/Transparent/Cutout/Diffuse";
    EXPECT_FLOAT_EQ(lookOf(m, nullptr).alphaCutoff, 0.5f);

    // Car glass: its scripts give it an opaque colour from a table; its transparency still shows.
    engine::Material tinted("Car3/Glass");
    tinted.color = {0.1f, 0.1f, 0.1f, 1};
    tinted.floats["_Transparency"] = 0.45f;
    const MaterialLook window = lookOf(tinted, nullptr);
    EXPECT_TRUE(window.transparent);
    // Transparency is the opposite of alpha: 1 - 0.45 = 0.55, although the colour itself says 1.
    EXPECT_NEAR(window.color.a, 0.55f, 1e-6);
    EXPECT_FLOAT_EQ(window.color.r, 0.1f) << "the chosen colour stays";
}

struct Gather : WindowWorld, ::testing::Test {
    FrameScene frame;
};

TEST_F(Gather, OnlyWhatIsSwitchedOnWithTheWorldPoseOfNestedObjects) {
    engine::SceneObject& car = world.createObject("Car3");
    // The pose and the scale are chosen so that both show in the result. The body sits 1 above its
    // parent, which the scale of 2 makes 2, and the car's position adds 10 along x: (10, 2, 0).
    car.setPosition({10, 0, 0});
    car.setLocalScale({2, 2, 2});
    engine::SceneObject& body = world.createObject("Body", &car);
    body.setLocalPosition({0, 1, 0});
    auto& renderer = body.addComponent<engine::MeshRenderer>();
    body.addComponent<engine::MeshFilter>().mesh = world.assets().get<engine::Mesh>("box");
    engine::SceneObject& lamp = world.createObject("Headlight", &car);
    lamp.addComponent<engine::Light>().type = engine::LightType::Spot;
    engine::SceneObject& hidden = world.createObject("Hidden", &car);
    hidden.addComponent<engine::MeshRenderer>();
    hidden.setActive(false);
    auto& offLight = world.createObject("Off", &car).addComponent<engine::Light>();
    offLight.setEnabled(false);

    // Made in the opposite order to the one expected, so the check on the cameras fails if they
    // are left as they were created. The canvases, at 5 and then 1, do the same.
    auto& far = world.createObject("Far").addComponent<engine::Camera>();
    far.depth = 2;
    auto& near = world.createObject("Near").addComponent<engine::Camera>();
    near.depth = -1;
    auto& hud = canvas("HUD", 5);
    auto& menu = canvas("Menu", 1);
    auto& floating = canvas("Reward");
    // A canvas that stands in the world goes into a list of its own and must not turn up among the
    // screen's.
    floating.getComponent<engine::Canvas>()->renderMode = engine::CanvasMode::WorldSpace;
    // Its own order of 9 would put it last among the screen canvases if it were listed as a root.
    canvas("Nested", 9).setParent(&menu, false);

    gatherFrame(world, frame);
    ASSERT_EQ(frame.meshes.size(), 1u) << "the switched-off object is not drawn";
    EXPECT_EQ(frame.meshes[0].renderer, &renderer);
    EXPECT_EQ(Vec3(frame.meshes[0].model * engine::Vec4(0, 0, 0, 1)), Vec3(10, 2, 0)) << "parent pose and scale applied";
    ASSERT_EQ(frame.lights.size(), 1u) << "a switched-off light gives no light";
    // Neither the lamp nor the car has been turned, so the light points straight ahead.
    EXPECT_EQ(frame.lights[0].direction, engine::kForward);
    ASSERT_EQ(frame.cameras.size(), 2u);
    EXPECT_EQ(frame.cameras[0], &near) << "cameras draw in increasing depth";
    ASSERT_EQ(frame.screenCanvases.size(), 2u) << "a nested canvas draws with its root";
    EXPECT_EQ(&frame.screenCanvases[0].canvas->object(), &menu) << "by sort order";
    EXPECT_EQ(&frame.screenCanvases[1].canvas->object(), &hud);
    EXPECT_EQ(frame.worldCanvases.size(), 1u);
    (void)floating;
}

TEST(Smoke, PuffsComeAtTheRateAskedRiseFadeAndHoldStillWhileTheGameIsPaused) {
    SmokePuffs smoke;
    int key = 0;
    // The address of `key` identifies the tyre from one call to the next. It asks for 60 puffs a
    // second at an alpha of 0.6.
    SmokeSource tyre{&key, true, 60, {0.9f, 0.9f, 0.9f, 0.6f}, {1, 0, 2}};
    for (int i = 0; i < 30; ++i) smoke.advance({tyre}, 1.f / 60);
    // Thirty steps of a sixtieth make half a second, so 30 puffs are due. One more or less is
    // allowed for rounding as the small steps add up.
    EXPECT_NEAR(double(smoke.puffs().size()), 30, 1) << "60 a second for half a second";
    const Puff first = smoke.puffs().front();
    EXPECT_GT(first.position.y, 0.1f) << "smoke rises";
    EXPECT_LT(first.alpha(), tyre.color.a);
    EXPECT_GT(first.size(), 0.45f);

    // A copy, so that the checks compare against the state before the call and not against the
    // live list.
    const auto before = smoke.puffs();
    // The tyre is still emitting, so a step of no time must neither add a puff nor move one.
    smoke.advance({tyre}, 0);
    EXPECT_EQ(smoke.puffs().size(), before.size()) << "no time, no change";
    EXPECT_EQ(smoke.puffs().front().position, before.front().position);

    tyre.emitting = false;
    // The tyre is still passed in, only no longer emitting. The 180 steps are three seconds, in
    // which the puffs already in the air have to run out.
    for (int i = 0; i < 180; ++i) smoke.advance({tyre}, 1.f / 60);
    EXPECT_TRUE(smoke.puffs().empty()) << "a tyre that stops smoking clears within its puffs' lifetime";
}

} // namespace
} // namespace window::testing
