// What the window draws, photographed: scenes built in code and checked by the colours where a
// player would look. Needs a display (the CTest entry gives it a private Xvfb).
#include "platform/window/game_window.h"
#include "platform/window/gpu_cache.h"
#include "tests/window/display/picture.h"
#include "tests/window/window_world.h"

#include <SDL.h>

#include <cstdlib>
#include <set>
#include <unistd.h>

namespace window::testing {
namespace {

using engine::Color;
using engine::Vec3;

// In 8-bit colour this is about (26, 51, 77), the values the corner check expects. Its red of 26
// also stays below the 30 from which the edge test counts shades.
const Color kSky{0.1f, 0.2f, 0.3f, 1};

// One window serves the whole suite, while each test has its own world, attached in SetUp, and its
// own picture folder. State left in the window, such as its size or upload counters, therefore
// carries over to the next test.
class Drawn : public WindowWorld, public ::testing::Test {
protected:
    // Leaves one of three states for SetUp: a window, no window and no message when there is no
    // display, or no window and a message when opening it failed.
    static void SetUpTestSuite() {
        if (!std::getenv("DISPLAY")) return;
        WindowOptions o;
        // Frames need not wait for the display's refresh, which keeps the many single shots quick.
        o.vsync = false;
        o.openUrls = false;
        o.title = "carcity tests";
        try {
            window_ = new GameWindow(o);
        } catch (const WindowError& e) {
            error_ = e.what();
        }
    }
    static void TearDownTestSuite() {
        // Also correct when no window was opened, since deleting a null pointer does nothing.
        delete window_;
        window_ = nullptr;
        if (!std::getenv("CARCITY_KEEP_PICTURES")) {
            std::error_code ignored;
            std::filesystem::remove_all(picturesRoot(), ignored);
        }
    }
    static std::filesystem::path picturesRoot() {
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        return std::filesystem::temp_directory_path() / ("carcity-drawn-" + std::to_string(getpid()));
    }
    void SetUp() override {
        // Must come before the null check: a window that failed to open is null too and would
        // otherwise pass as a harmless skip.
        if (!error_.empty()) GTEST_FAIL() << "the window does not open: " << error_;
        if (!window_) GTEST_SKIP() << "no display: run under tests/window/with_xvfb.sh";
        window_->attach(world);
        // A folder for each test, so that the default name "shot" can be used by many of them
        // without mixing up pictures that are kept.
        dir_ = picturesRoot() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(dir_);
    }
    // CARCITY_KEEP_PICTURES=1 keeps the pictures for a look.
    void TearDown() override {
        if (!std::getenv("CARCITY_KEEP_PICTURES")) std::filesystem::remove_all(dir_);
    }

    GameWindow& win() { return *window_; }
    // The camera 6 m back and 1.5 m up, looking at the origin, and a sun from above the viewer.
    engine::Camera& camera(Vec3 at = {0, 1.5f, -6}, Vec3 target = {0, 0, 0}) {
        engine::SceneObject& o = world.createObject("Main Camera");
        // The tag marks this as the scene's main camera, apart from its object name.
        o.setTag("MainCamera");
        o.setPosition(at);
        o.lookAt(target);
        auto& c = o.addComponent<engine::Camera>();
        c.backgroundColor = kSky;
        return c;
    }
    engine::Light& sun() {
        engine::SceneObject& o = world.createObject("Sun");
        o.setEulerAngles({50, 20, 0});
        auto& l = o.addComponent<engine::Light>();
        l.type = engine::LightType::Directional;
        return l;
    }
    engine::MeshRenderer& mesh(const std::string& name, const std::string& meshName, std::shared_ptr<engine::Material> m,
                               Vec3 position = Vec3(0), engine::SceneObject* parent = nullptr) {
        // The position is local to the parent; with no parent it is the world position.
        engine::SceneObject& o = world.createObject(name, parent);
        o.setLocalPosition(position);
        o.addComponent<engine::MeshFilter>().mesh = world.assets().get<engine::Mesh>(meshName);
        auto& r = o.addComponent<engine::MeshRenderer>();
        // The renderer shares the material with the caller, so changes a test makes to it
        // afterwards show in the next shot.
        r.sharedMaterials = {std::move(m)};
        return r;
    }
    std::shared_ptr<engine::Material> material(const std::string& name, Color c = Color::white(), const std::string& texture = "") {
        auto m = std::make_shared<engine::Material>(name);
        m->color = c;
        // Without a texture name the slot stays empty and the plain colour is what shows. The
        // names are descriptions such as "checker/#ffffff/#000000/4", resolved by the asset store.
        if (!texture.empty()) m->mainTexture = world.assets().get<engine::Texture>(texture);
        return m;
    }
    // Runs one frame of the world, draws it to a file and reads that file back. The frame comes
    // first so that changes made since the last shot take effect. A second shot of the same name
    // in a test replaces the first, and win().stats() then tells about the latest one.
    Picture shoot(const std::string& name = "shot") {
        world.frame(1.0 / 60);
        const auto path = dir_ / (name + ".png");
        win().screenshot(world, path);
        return Picture(path);
    }

    static GameWindow* window_;
    static std::string error_;
    std::filesystem::path dir_;
};
GameWindow* Drawn::window_ = nullptr;
std::string Drawn::error_;

// Uses ratios, because lighting darkens and brightens a face: (120, 40, 30) passes, while (120,
// 70, 30) fails as its green is more than half the red.
auto reddish = [](Rgb p) { return p.r > 80 && p.r > 2 * p.g && p.r > 2 * p.b; };

// The high graphics choice draws the scene with several samples a pixel: a slanted edge then
// fades over more shades instead of stepping from sky to box.
TEST_F(Drawn, TheHighGraphicsChoiceSmoothsTheScenesEdges) {
    camera();
    sun();
    auto& box = mesh("Box", "box", material("Red", Color::red()));
    // A slight slant makes the edges cut through pixels at many different fractions; upright edges
    // would hardly show the smoothing.
    box.object().setEulerAngles({0, 0, 17});
    // Counts the different red values between sky and bright box in the middle of the picture.
    // Flat areas add few values however large they are, so a higher number means softer edges.
    auto shades = [](const Picture& p) {
        std::set<int> reds;
        for (int y = 200; y < 520; ++y)
            for (int x = 400; x < 880; ++x)
                if (const Rgb c = p.at(x, y); c.r > 30 && c.r < 200) reds.insert(c.r);
        return reds.size();
    };
    world.services().setQualityLevel(2);
    const size_t plain = shades(shoot("default"));
    world.services().setQualityLevel(3);
    const size_t smooth = shades(shoot("high"));
    // Half as many again are required: with 20 shades by default, the high choice needs at least
    // 31.
    EXPECT_GT(smooth, plain + plain / 2) << "shades on the edges: " << plain << " by default, " << smooth << " at the high choice";
    world.services().setQualityLevel(1);
    EXPECT_TRUE(reddish(shoot("low").at(640, 360))) << "a lower choice after the high one still draws the scene";
}

TEST_F(Drawn, AMeshShowsInItsMaterialsColourAndTheSkyElsewhere) {
    camera();
    sun();
    mesh("Box", "box", material("Red", Color::red()));
    const Picture p = shoot();
    ASSERT_EQ(p.width(), 1280);
    ASSERT_EQ(p.height(), 720);
    EXPECT_TRUE(reddish(p.at(640, 400))) << "the box in the middle";
    // A little over one percent of the 1280 x 720 pixels, enough to rule out stray specks.
    EXPECT_GT(p.count(reddish), 10000);
    const Rgb corner = p.at(5, 5);
    EXPECT_NEAR(corner.r, 26, 1);
    EXPECT_NEAR(corner.g, 51, 1);
    EXPECT_NEAR(corner.b, 77, 1);
    // A switched-off renderer draws nothing.
    world.find("Box")->getComponent<engine::MeshRenderer>()->setEnabled(false);
    // Only the renderer is off and the object stays, so the sky is expected where the box was.
    EXPECT_EQ(shoot("off").count(reddish), 0);
}

TEST_F(Drawn, MetallicAndGlossinessChangeTheLook) {
    camera({0, 0.5f, -3});
    sun();
    auto paint = material("Paint", {0.8f, 0.15f, 0.15f, 1});
    mesh("Ball", "sphere/32", paint);
    // Set after the ball was built; the renderer holds the same material, so both looks come from
    // one object and differ in nothing else.
    paint->floats["_Metallic"] = 0;
    paint->floats["_Glossiness"] = 0;
    const Picture matte = shoot("matte");
    paint->floats["_Metallic"] = 1;
    paint->floats["_Glossiness"] = 0.95f;
    const Picture chrome = shoot("chrome");
    // Summed over 102,400 pixels of three channels each, hence the wide type.
    long difference = 0;
    int brightest = 0, brightestMatte = 0;
    for (int y = 200; y < 520; ++y)
        for (int x = 480; x < 800; ++x) {
            const Rgb a = matte.at(x, y), b = chrome.at(x, y);
            difference += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
            brightest = std::max(brightest, b.r + b.g + b.b);
            brightestMatte = std::max(brightestMatte, a.r + a.g + a.b);
        }
    // Integer division drops the remainder, so the mean change over the three channels must be at
    // least 21 per pixel.
    EXPECT_GT(difference / (320 * 320), 20) << "a clearly different surface";
    EXPECT_GT(brightest, brightestMatte + 60) << "polished metal shows a bright highlight";
}

TEST_F(Drawn, APropertyBlockPicksItsOwnPartOfASharedTexture) {
    camera({0, 0, -2.2f}, {0, 0, 0});
    // Left half red, right half blue; both quads share the material.
    auto shared = material("Kerb", Color::white(), "stripes/#ff0000/#0000ff/1/v");
    mesh("Plain", "quad", shared, {-0.6f, 0, 0});
    engine::MeshRenderer& kerb = mesh("Kerb", "quad", shared, {0.6f, 0, 0});
    engine::MaterialPropertyBlock block;
    // A texture coordinate is multiplied by the tiling and shifted by the offset, so 0 to 1 across
    // the quad becomes 0.5 to 1, the blue half.
    block.setVector("_Tiling", {0.5f, 1, 0, 0});
    block.setVector("_Offset", {0.5f, 0, 0, 0});
    // The block belongs to this renderer alone. Changing the shared material instead would turn
    // the plain quad blue as well.
    kerb.setPropertyBlock(block);
    const Picture p = shoot();
    auto blue = [](Rgb c) { return c.b > 100 && c.r < 60; };
    auto red = [](Rgb c) { return c.r > 100 && c.b < 60; };
    // The kerb (right of centre) shows only the blue half; the plain quad both halves.
    EXPECT_GT(p.count(blue, 660, 200, 1100, 520), 20000);
    // The two areas mirror each other around the centre at x = 640 and leave 20 pixels free on
    // each side, so neither quad's edge spills into the other's count.
    EXPECT_EQ(p.count(red, 660, 200, 1100, 520), 0);
    EXPECT_GT(p.count(red, 180, 200, 620, 520), 10000);
    EXPECT_GT(p.count(blue, 180, 200, 620, 520), 10000);
}

TEST_F(Drawn, ANeonProjectorGlowsOnTheGroundAroundItsCar) {
    camera({0, 5, -7}, {0, 0, 0});
    sun();
    engine::MeshRenderer& ground = mesh("Ground", "plane", material("Asphalt", {0.3f, 0.3f, 0.3f, 1}));
    ground.object().setLocalScale({30, 1, 30});
    engine::MeshRenderer& car = mesh("Car", "box", material("Body", {0.1f, 0.1f, 0.1f, 1}), {0, 0.7f, 0});
    car.object().setLocalScale({1.8f, 0.8f, 4});
    engine::SceneObject& projector = world.createObject("NeonProjector");
    projector.setLocalPosition({0, 0.05f, 0});
    // This object gets no mesh filter: the renderer and its material's _ShadowTex alone have to
    // bring about the glow.
    auto& neon = projector.addComponent<engine::MeshRenderer>();
    auto glow = material("Neon");
    glow->textures["_ShadowTex"] = world.assets().get<engine::Texture>("neon/#00ff00");
    neon.sharedMaterials = {glow};
    // On grey asphalt green and red are nearly equal and cancel out, so mostly coloured light adds
    // to the sum.
    auto greenness = [](const Picture& p) {
        long g = 0;
        for (int y = 250; y < 600; ++y)
            for (int x = 350; x < 930; ++x) g += p.at(x, y).g - p.at(x, y).r;
        return g;
    };
    const long lit = greenness(shoot("neon"));
    neon.setEnabled(false);
    // The same view without the glow is subtracted, which removes any tint the scene has by
    // itself.
    const long dark = greenness(shoot("no-neon"));
    // The area holds 203,000 pixels, so this asks for about one level of extra green per pixel on
    // average, though the glow covers only part of it.
    EXPECT_GT(lit - dark, 200000) << "green light around the car";
    // Counts for the last shot, where the projector was off.
    EXPECT_EQ(win().stats().glows, 0);
}

TEST_F(Drawn, ParticlesAndThreeDimensionalTextShow) {
    camera({0, 0, -5}, {0, 0, 0});
    engine::SceneObject& sparkles = world.createObject("Pickup");
    auto& effect = sparkles.addComponent<engine::ParticleEffect>();
    // Nothing is emitted on its own, so the twenty particles below are the only ones. With no
    // speed and ten seconds to live they are still at the origin when the picture is taken.
    effect.playOnAwake = false;
    effect.startSpeed = 0;
    effect.startSize = 0.6f;
    effect.startLifetime = 10;
    effect.startColor = {1, 1, 0.2f, 1};
    effect.emit(20);
    auto yellow = [](Rgb c) { return c.r > 150 && c.g > 150 && c.b < 110; };
    Picture p = shoot("sparkles");
    EXPECT_GT(p.count(yellow), 2000);
    EXPECT_GT(win().stats().particles, 0);
    effect.clear();
    // Clearing has to remove live particles at once, long before their lifetime ends.
    EXPECT_EQ(shoot("cleared").count(yellow), 0);

    engine::SceneObject& plate = world.createObject("NumberPlate");
    auto& text = plate.addComponent<engine::TextMesh3D>();
    text.text = "34 ABC 77";
    text.characterSize = 0.1f;
    text.color = {1, 1, 0, 1};
    p = shoot("plate");
    EXPECT_GT(p.count(yellow, 0, 300, 1280, 420), 400) << "letters around the middle of the picture";
    EXPECT_EQ(win().stats().texts, 1);
    // Seen from behind the text still reads, not mirrored: the same picture.
    plate.setEulerAngles({0, 180, 0});
    const Picture behind = shoot("plate-behind");
    // Only pixels lit in the front view are compared. Mirrored letters would miss many of them; a
    // tenth may differ at the edges.
    int same = 0, letters = 0;
    for (int y = 300; y < 420; ++y)
        for (int x = 0; x < 1280; ++x)
            if (yellow(p.at(x, y))) ++letters, same += yellow(behind.at(x, y)) ? 1 : 0;
    EXPECT_GT(same, letters * 9 / 10);

    // A text longer than its plate shrinks onto it: a metre is about 125 pixels here.
    plate.setEulerAngles({0, 0, 0});
    text.text = "A player with a very long name";
    text.maxWidth = 1;
    const Picture fitted = shoot("plate-fitted");
    // Starts inside out: with no yellow pixel found the width would be -1280 and fail the lower
    // bound instead of passing unnoticed.
    int left = 1280, right = 0;
    for (int y = 200; y < 520; ++y)
        for (int x = 0; x < 1280; ++x)
            if (yellow(fitted.at(x, y))) left = std::min(left, x), right = std::max(right, x);
    // One metre is about 125 pixels, and the ten beyond that allow for soft letter edges.
    EXPECT_LT(right - left, 135);
    EXPECT_GT(right - left, 60) << "and no smaller than it needs";
}

TEST_F(Drawn, AWorldSpaceCanvasStandsInTheWorldAndIsHiddenBehindWhatIsInFront) {
    camera({0, 0, -5}, {0, 0, 0});
    engine::SceneObject& board = canvas("SpeedBoard");
    board.getComponent<engine::Canvas>()->renderMode = engine::CanvasMode::WorldSpace;
    board.getComponent<engine::UiRect>()->sizeDelta = {2, 1}; // two metres by one
    element("Panel", board, {0, 0}, {2, 1}).addComponent<engine::Image>().color = {0, 1, 0, 1};
    auto green = [](Rgb c) { return c.g > 200 && c.r < 60 && c.b < 60; };
    Picture p = shoot("board");
    // Five metres away under a 60 degree view a metre is 125 pixels: 250 x 125 of green.
    EXPECT_NEAR(p.count(green, 440, 260, 840, 460), 250 * 125, 2000);
    // The board spans about x = 515 to 765, so green this far left would mean it was drawn over
    // the screen like an ordinary interface.
    EXPECT_EQ(p.count(green, 0, 0, 300, 720), 0) << "it stays where it stands";
    // At z = -2 the wall stands between the camera at -5 and the board at 0, and is large enough
    // to cover it.
    mesh("Wall", "box", material("Wall", Color::red()), {0, 0, -2}).object().setLocalScale({6, 6, 0.1f});
    EXPECT_EQ(shoot("walled").count(green), 0) << "a wall in front of it hides it";
}

TEST_F(Drawn, EachMeshAndTextureGoesToTheGpuOnce) {
    camera({0, 10, -30}, {0, 0, 0});
    auto shared = material("Cone", Color::white(), "checker/#ffffff/#000000/4");
    // Forty cones in rows of eight, x from -7 to 7 and z from 0 to 8, all with one mesh name and
    // one material.
    for (int i = 0; i < 40; ++i) mesh("Cone" + std::to_string(i), "cone/16", shared, {float(i % 8) * 2 - 7, 0, float(i / 8) * 2});
    // The counters belong to the shared window and already hold what earlier tests uploaded, so
    // only the difference counts.
    const size_t meshesBefore = win().gpuCache().meshUploads(), texturesBefore = win().gpuCache().textureUploads();
    for (int i = 0; i < 5; ++i) shoot();
    EXPECT_EQ(win().gpuCache().meshUploads() - meshesBefore, 1u);
    EXPECT_EQ(win().gpuCache().textureUploads() - texturesBefore, 1u);
    // Sharing the upload must not merge or drop objects: the last frame still draws each cone.
    EXPECT_EQ(win().stats().meshDraws, 40);
}

TEST_F(Drawn, TheUiIsDrawnWhereItsRectanglesSayAndAClickPressesItsButton) {
    engine::SceneObject& root = canvas();
    // 800 x 600 units on 1280 x 720 pixels: 1.6 pixels a unit, so the canvas is 450 units high.
    auto& buy = widget<engine::Button>("Buy", root, {300, -150}, {160, 60}); // near the bottom right
    buy.targetGraphic->color = {1, 0.5f, 0, 1};
    int clicks = 0;
    buy.onClick.addListener([&](const engine::Json&) { ++clicks; });
    Picture p = shoot("ui");
    // Its centre in the picture (and in window coordinates), counted from the top left.
    const int cx = 640 + int(300 * 1.6f), cy = 360 + int(150 * 1.6f);
    // 16,000 of the 24,576 pixels are enough, which leaves room for a label on the button.
    EXPECT_GT(p.count(near({255, 128, 0}, 2), cx - 128, cy - 48, cx + 128, cy + 48), 200 * 80);
    // Equal counts for the whole picture and for the button's area mean that nothing of this
    // colour lies outside it.
    EXPECT_EQ(p.count(near({255, 128, 0}, 2)), p.count(near({255, 128, 0}, 2), cx - 128, cy - 48, cx + 128, cy + 48));

    // Press and release are both queued before the single poll, which must handle them in order
    // and make exactly one click of them.
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = cx;
        e.button.y = cy;
        SDL_PushEvent(&e);
    }
    EXPECT_TRUE(win().pollEvents(world));
    EXPECT_EQ(clicks, 1);
}

TEST_F(Drawn, ScreenshotsGoWhereTheyAreToldOrSayWhyNot) {
    camera();
    try {
        win().screenshot(world, "/nonexistent/folder/shot.png");
        // Reached only if no error was thrown. The message itself is checked below, so the error
        // is caught by hand.
        FAIL() << "no error";
    } catch (const WindowError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/folder/shot.png"), std::string::npos) << e.what();
    }
}

TEST_F(Drawn, TheGamesResolutionChangeResizesTheWindow) {
    camera();
    world.services().setResolution(800, 600, false);
    // The window system may answer late, and the new size reaches the services through the events
    // polled here. The wait ends after about 200 ms, and the checks below then report the failure.
    for (int i = 0; i < 20 && world.services().screenWidth != 800; ++i) {
        SDL_Delay(10);
        win().pollEvents(world);
    }
    EXPECT_EQ(world.services().screenWidth, 800);
    EXPECT_EQ(world.services().screenHeight, 600);
    const Picture p = shoot("small");
    EXPECT_EQ(p.width(), 800);
    EXPECT_EQ(p.height(), 600);
    // The window is shared, and other tests count pixels on 1280 x 720, so the size has to be put
    // back.
    world.services().setResolution(1280, 720, false);
    for (int i = 0; i < 20 && world.services().screenWidth != 1280; ++i) {
        SDL_Delay(10);
        win().pollEvents(world);
    }
}

TEST_F(Drawn, ThereIsSoundEvenWithoutASoundDevice) {
    // A dummy driver passes too; only having no driver at all fails, and the notice then explains
    // it.
    EXPECT_FALSE(win().audioDriver().empty()) << "a real device, or SDL's dummy one: " << win().audioNotice();
}

} // namespace
} // namespace window::testing
