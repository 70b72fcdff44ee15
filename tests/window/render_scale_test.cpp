// The automatic render scale: full resolution on a GPU; on a software renderer, the scene keeps
// to the pixels it can fill at 60 frames a second, whatever the window's size; the low graphics
// choices draw fewer.
#include "platform/window/game_window.h"

#include <gtest/gtest.h>

TEST(RenderScale, SoftwareRenderersDrawTheSceneWithinTheirPixelBudget) {
    struct Case {
        bool software;
        int width, height;
        float scale;
    };
    for (const Case c : {Case{false, 3840, 2160, 1.0f}, Case{true, 640, 360, 1.0f}, Case{true, 320, 200, 1.0f},
                         Case{true, 1280, 720, 0.5f}, Case{true, 1920, 1080, 1.0f / 3}}) {
        const float s = window::automaticRenderScale(c.software, c.width, c.height, 2);
        EXPECT_NEAR(s, c.scale, 1e-4) << c.width << " x " << c.height << (c.software ? " in software" : " on a GPU");
    }
}

TEST(RenderScale, TheLowGraphicsChoicesDrawFewerPixelsAndTheOthersAll) {
    struct Case {
        bool software;
        int level;
        float scale;
    };
    // The settings' three buttons are levels 2 (the default), 1 (low) and 3 (high); 0 is the
    // lowest, where an unknown choice drops.
    for (const Case c : {Case{true, 0, 0.3f}, Case{true, 1, 0.4f}, Case{true, 2, 0.5f}, Case{true, 3, 0.5f}, Case{true, 5, 0.5f},
                         Case{false, 0, 0.6f}, Case{false, 1, 0.8f}, Case{false, 3, 1.0f}}) {
        const float s = window::automaticRenderScale(c.software, 1280, 720, c.level);
        EXPECT_NEAR(s, c.scale, 1e-4) << "level " << c.level << (c.software ? " in software" : " on a GPU");
    }
}

TEST(RenderScale, OnlyTheHighChoicesDrawSeveralSamplesAPixelAndNeverMoreThanTheDriverOffers) {
    for (int level : {0, 1, 2}) EXPECT_EQ(window::sceneSamples(level, 8), 0) << "level " << level;
    EXPECT_EQ(window::sceneSamples(3, 8), 4);
    EXPECT_EQ(window::sceneSamples(5, 8), 4);
    EXPECT_EQ(window::sceneSamples(3, 2), 2) << "a driver that offers two";
    EXPECT_EQ(window::sceneSamples(3, 0), 0) << "a driver that offers none";
}
