// UiRect layout under a canvas that scales with the screen: the same scene data must put a
// corner button and a stretched panel in the right place on screens of different sizes.
#include "content_world.h"

using namespace engine;

namespace {

struct Layout : ContentWorld {
    Canvas* canvas = nullptr;
    SceneObject* root = nullptr;

    void SetUp() override {
        root = &world.createObject("VKXCanvas");
        canvas = &root->addComponent<Canvas>();
        root->addComponent<UiRect>();
        canvas->scaleWithScreenSize = true;
        canvas->referenceResolution = {800, 600};
    }
    UiRect& element(const std::string& name, SceneObject* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                    Vec2 position, Vec2 sizeDelta) {
        auto& r = world.createObject(name, parent).addComponent<UiRect>();
        r.anchorMin = anchorMin;
        r.anchorMax = anchorMax;
        r.pivot = pivot;
        r.anchoredPosition = position;
        r.sizeDelta = sizeDelta;
        return r;
    }
};

void expectRect(const Rect2D& r, Vec2 min, Vec2 size, const std::string& what) {
    EXPECT_NEAR(r.min.x, min.x, 1e-3) << what;
    EXPECT_NEAR(r.min.y, min.y, 1e-3) << what;
    EXPECT_NEAR(r.size.x, size.x, 1e-3) << what;
    EXPECT_NEAR(r.size.y, size.y, 1e-3) << what;
}

TEST_F(Layout, CornerButtonAndStretchedPanelFollowTheScreen) {
    // A 100 x 50 button 10 units in from the top right corner.
    auto& corner = element("Corner", root, {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50});
    // A panel filling the canvas less a margin of 10, and a child centred in its lower half.
    auto& panel = element("Panel", root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20});
    auto& child = element("Child", &panel.object(), {0, 0}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0});

    struct Case {
        Vec2 screen;
        float scale; // screen width over the reference width
    };
    for (const Case& c : {Case{{800, 600}, 1}, Case{{1600, 900}, 2}}) {
        const std::string what = std::to_string(int(c.screen.x)) + "x" + std::to_string(int(c.screen.y));
        const Vec2 units = c.screen / c.scale;
        expectRect(corner.screenRect(c.screen), (units - Vec2(110, 60)) * c.scale, Vec2(100, 50) * c.scale, "corner " + what);
        expectRect(panel.screenRect(c.screen), Vec2(10) * c.scale, (units - Vec2(20)) * c.scale, "panel " + what);
        expectRect(child.canvasRect(c.screen), Vec2(10), {units.x - 20, (units.y - 20) / 2}, "child " + what);
        EXPECT_TRUE(corner.containsScreenPoint(c.screen - Vec2(15 * c.scale), c.screen)) << what;
        EXPECT_FALSE(corner.containsScreenPoint(c.screen - Vec2(5 * c.scale), c.screen)) << "in the margin, " << what;
    }
}

TEST_F(Layout, ScaleBlendsWidthAndHeight) {
    struct Case {
        float match;
        Vec2 screen;
        float scale;
    };
    const Case cases[] = {
        {0, {1280, 720}, 1.6f},   // by width
        {1, {1280, 720}, 1.2f},   // by height
        {0.5f, {1600, 300}, 1.f}, // twice as wide, half as tall
    };
    for (const Case& c : cases) {
        canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->scaleFor(c.screen), c.scale, 1e-4) << c.match;
    }
    canvas->scaleWithScreenSize = false;
    canvas->scaleFactor = 1;
    EXPECT_FLOAT_EQ(canvas->scaleFor({1280, 720}), 1) << "constant pixel size";
}

TEST_F(Layout, ElementsWithoutARectInBetweenAndWithoutACanvas) {
    // A plain grouping object between two elements does not break the chain.
    auto& group = world.createObject("Group", root);
    auto& centred = element("Centred", &group, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100});
    expectRect(centred.screenRect({800, 600}), {300, 250}, {200, 100}, "centred");

    // Outside any canvas the screen is the parent and a unit is a pixel.
    auto& loose = element("Loose", nullptr, {0, 0}, {0, 0}, {0, 0}, {5, 5}, {10, 10});
    expectRect(loose.screenRect({1600, 900}), {5, 5}, {10, 10}, "loose");
}

TEST_F(Layout, WorldSpaceCanvasLaysOutInItsOwnUnits) {
    canvas->renderMode = CanvasMode::WorldSpace;
    auto& own = *root->getComponent<UiRect>();
    own.sizeDelta = {4, 2};
    auto& label = element("Label", root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    expectRect(label.screenRect({1600, 900}), {-2, -1}, {4, 2}, "world-space label ignores the screen");
}

} // namespace
