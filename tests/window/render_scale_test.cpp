// The automatic render scale: full resolution on a GPU; on a software renderer, the scene keeps
// to the pixels it can fill at 60 frames a second, whatever the window's size.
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
        const float s = window::automaticRenderScale(c.software, c.width, c.height);
        EXPECT_NEAR(s, c.scale, 1e-4) << c.width << " x " << c.height << (c.software ? " in software" : " on a GPU");
    }
}
