// Named content: names parse, the same name always gives the same content, names outside the
// grammar give nothing, and the look tables (33 body textures, 15 neon glows) can be told apart.
#include "content_world.h"

#include <set>

using namespace engine;

namespace {

// Asks an asset library for content by name and checks what comes back. A name carries its own
// parameters, and get<T>(name) turns it into a texture, sprite, mesh, sound or material, or gives
// null when the name does not parse. Some assets are built on others from the same library, as a
// sprite is on a texture. Contents are compared byte for byte, while comparisons of the pointers
// themselves check that a library hands out one shared object per name.
struct Generators : ContentWorld {};

// A texture is 64 pixels square unless the name ends in @N: carbon is 64 x 64 and carbon@256 is
// 256 x 256. Pixels take four bytes, red, green, blue and alpha, so channel c of pixel x in the
// top row is byte x * 4 + c.
TEST_F(Generators, TexturesParseWithTheirSizes) {
    struct Case {
        const char* name;
        int size;
    };
    const Case cases[] = {
        {"solid/#ff0000", 64},           {"solid/#FF000080", 64},       {"checker/#ffffff/#000000/8", 64},
        {"stripes/#ffffff/#0000ff/4/d", 64}, {"gradient/#000000/#ffffff/r", 64}, {"dots/#000000/#ffffff/6", 64},
        {"metallic/#3366cc", 64},        {"noise/12", 64},              {"noise/12/#102030/#a0b0c0", 64},
        {"camo/5", 64},                  {"carbon", 64},                {"carbon/#000000/#444444", 64},
        {"flames", 64},                  {"flames/#001040/#00c0ff", 64}, {"neon/#00ffcc", 64},
        {"atlas/15/7", 64},              {"carbon@256", 256},           {"checker/#ffffff/#000000/2@4", 4},
        {"columns/#808080/#f0d000/#d01010@10", 10}, {"facade/#8d939b/#2b3a4a/8/8/11@128", 128},
    };
    for (const Case& c : cases) {
        auto t = world.assets().get<Texture>(c.name);
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(t->width, c.size) << c.name;
        EXPECT_EQ(t->height, c.size) << c.name;
        EXPECT_EQ(t->pixels().size(), size_t(c.size * c.size * 4)) << c.name;
    }
    auto red = world.assets().get<Texture>("solid/#FF000080");
    // Eight hex digits carry alpha last: #FF000080 is red 255, green 0, blue 0 and alpha 0x80,
    // which is 128.
    EXPECT_EQ((std::vector<uint8_t>(red->pixels().begin(), red->pixels().begin() + 4)), (std::vector<uint8_t>{255, 0, 0, 128}));
    auto checker = world.assets().get<Texture>("checker/#ffffff/#000000/2@4");
    EXPECT_EQ(checker->pixels()[0], 255) << "top-left cell is the first colour";
    // Cells are 2 pixels wide here, so pixel 2, at byte 8, is the first of the black cell.
    EXPECT_EQ(checker->pixels()[2 * 4], 0) << "the next cell is the second";
    auto columns = world.assets().get<Texture>("columns/#808080/#f0d000/#d01010@10");
    // Ten pixels are shared by three colours, so pixels 0, 5 and 9 are well inside the first,
    // middle and last column. The green of pixel 5 is byte 21.
    EXPECT_EQ(columns->pixels()[0], 0x80) << "first column";
    EXPECT_EQ(columns->pixels()[5 * 4 + 1], 0xd0) << "middle column, green of the yellow";
    EXPECT_EQ(columns->pixels()[9 * 4], 0xd0) << "last column";
    EXPECT_EQ(columns->pixels()[9 * 4 + 1], 0x10);
    // The windows lit after dark are marked in alpha: some of the glass, none of the wall.
    const auto& facade = world.assets().get<Texture>("facade/#8d939b/#2b3a4a/8/8/11@128")->pixels();
    size_t lit = 0;
    // Starting at byte 3 and stepping by 4 visits the alpha bytes only; a value below 255 marks a
    // lit pixel.
    for (size_t i = 3; i < facade.size(); i += 4) lit += facade[i] < 255;
    const size_t pixels = facade.size() / 4;
    // At 128 x 128 there are 16384 pixels, so from 820 to 4095 of them must be lit.
    EXPECT_GT(lit, pixels / 20);
    EXPECT_LT(lit, pixels / 4);
    EXPECT_EQ(facade[3], 255) << "the wall at the corner";
}

// The lists probe the edges of the grammar: a missing or extra part, a short colour, a stray
// space, a wrong letter case, a number outside its range. A checker cell of 0 or 65 gives nothing,
// for instance, and so does icon/avatar/64, although avatars 0 to 63 exist. EXPECT lets each loop
// go on after a failure and report the other names too.
TEST_F(Generators, NamesOutsideTheGrammarGiveNothing) {
    const char* textures[] = {"", "solid", "solid/red", "solid/#ff00", "solid/#gg0000", "solid/#ff0000/x",
                              "checker/#fff/#000/8", "checker/#ffffff/#000000/0", "checker/#ffffff/#000000/65",
                              "checker/#ffffff/#000000/-2", "checker/#ffffff/#000000/ 8", "stripes/#ffffff/#000000/4/x",
                              "gradient/#ffffff/#000000", "noise/abc", "noise/1/#ffffff", "carbon/#ffffff",
                              "carbon@3", "carbon@2048", "carbon@", "marble", "Solid/#ff0000",
                              "columns/#ffffff", "columns/#ffffff/red",
                              "facade/#ffffff/#000000/8/8", "facade/#ffffff/#000000/0/8/1", "facade/#ffffff/#000000/8/33/1"};
    for (const char* n : textures) EXPECT_EQ(world.assets().get<Texture>(n), nullptr) << "texture " << n;
    const char* sprites[] = {"sprite/", "sprite/nothing", "icon/avatar/64", "icon/avatar", "icon/fuel/4", "icon/coin/1", "icon/moon"};
    for (const char* n : sprites) EXPECT_EQ(world.assets().get<Sprite>(n), nullptr) << "sprite " << n;
    const char* meshes[] = {"cube", "box/2", "cylinder", "cylinder/2", "cylinder/257", "sphere/x", "wheel/3"};
    for (const char* n : meshes) EXPECT_EQ(world.assets().get<Mesh>(n), nullptr) << "mesh " << n;
    const char* sounds[] = {"tone/440", "tone/10/1", "tone/440/0", "tone/440/31", "tone/4x0/1", "beep", "click/2"};
    for (const char* n : sounds) EXPECT_EQ(world.assets().get<AudioClip>(n), nullptr) << "sound " << n;
    EXPECT_EQ(world.assets().get<SpriteSet>("sprites/icon/coin+icon/moon"), nullptr) << "one bad entry spoils the set";
    EXPECT_EQ(world.assets().get<Material>("material/"), nullptr);
    // The part after the colon names the material's texture, so an unknown texture spoils the
    // whole material.
    EXPECT_EQ(world.assets().get<Material>("material/kerb:nothing"), nullptr);
}

// Content must follow from the name alone. A generator that drew on the clock, on shared random
// state or on the order of requests could give the two libraries different bytes.
TEST_F(Generators, SameNameSameContentInAnyLibrary) {
    AssetLibrary other;
    installContentGenerators(other);
    for (const char* n : {"camo/77", "noise/3", "flames", "atlas/15/2"})
        EXPECT_EQ(world.assets().get<Texture>(n)->pixels(), other.get<Texture>(n)->pixels()) << n;
    for (const char* n : {"icon/avatar/9", "icon/fuel/2"})
        EXPECT_EQ(world.assets().get<Sprite>(n)->texture->pixels(), other.get<Sprite>(n)->texture->pixels()) << n;
    for (const char* n : {"boom", "click"})
        EXPECT_EQ(world.assets().get<AudioClip>(n)->samples, other.get<AudioClip>(n)->samples) << n;
    EXPECT_NE(world.assets().get<Texture>("camo/1")->pixels(), world.assets().get<Texture>("camo/2")->pixels()) << "seeds matter";
    // This compares pointers: the second request must return the very object of the first, not an
    // equal copy.
    EXPECT_EQ(world.assets().get<Texture>("carbon"), world.assets().get<Texture>("carbon")) << "made once, then kept";
}

// Pictures go into a set of pixel vectors, which drops exact duplicates, so the set ends as large
// as the table only if no two pictures are equal in every byte. The solid and the metallic #d01010
// must therefore differ.
TEST_F(Generators, LookTablesCanBeToldApart) {
    const std::vector<std::string> body = {
        "solid/#ffffff", "solid/#101010", "solid/#c0c0c0", "solid/#d01010", "solid/#1040d0", "solid/#10a030",
        "solid/#f0d000", "solid/#f07000", "solid/#7020a0", "solid/#ff70b0", "solid/#60c0f0", "solid/#704020",
        "metallic/#c0c0c0", "metallic/#d01010", "metallic/#1040d0", "metallic/#202020", "metallic/#d0a020", "metallic/#10a030",
        "carbon", "carbon/#101830/#304070", "camo/1", "camo/2", "camo/3/#d0c8a0/#a09070/#605040", "flames",
        "flames/#001040/#00c0ff", "stripes/#ffffff/#d01010/3/h", "stripes/#101010/#f0d000/6/d", "checker/#ffffff/#101010/8",
        "gradient/#d01010/#f0d000/h", "gradient/#1040d0/#60c0f0/v", "dots/#101010/#ffffff/6", "noise/4/#203040/#80a0c0",
        "atlas/4/9"};
    std::vector<std::string> neon;
    for (const char* c : {"#ff0000", "#00ff00", "#0000ff", "#ffff00", "#00ffff", "#ff00ff", "#ffffff", "#ff8000",
                          "#8000ff", "#00ff80", "#ff0080", "#80ff00", "#0080ff", "#ff4040", "#40ff40"})
        neon.push_back(std::string("neon/") + c);
    ASSERT_EQ(body.size(), 33u);
    const std::vector<std::string>* tables[] = {&body, &neon};
    for (const auto* table : tables) {
        // Each table gets a new set, so neons are compared with neons and not with the body
        // textures.
        std::set<std::vector<uint8_t>> pictures;
        for (const std::string& n : *table) {
            auto t = world.assets().get<Texture>(n);
            ASSERT_NE(t, nullptr) << n;
            pictures.insert(t->pixels());
        }
        EXPECT_EQ(pictures.size(), table->size());
    }
    std::set<std::vector<uint8_t>> avatars;
    for (int i = 0; i < 64; ++i) avatars.insert(world.assets().get<Sprite>("icon/avatar/" + std::to_string(i))->texture->pixels());
    EXPECT_EQ(avatars.size(), 64u);
}

// Three indices make a triangle, and normals and uvs run parallel to positions, so those arrays
// need equal lengths. The expected bounds also fix the orientation: the wheel's axle lies along x,
// 0.25 wide, with a radius of 0.35.
TEST_F(Generators, MeshesAreClosedConsistentTriangleLists) {
    struct Case {
        const char* name;
        Vec3 boundsMin, boundsMax;
    };
    const Case cases[] = {
        {"box", Vec3(-0.5f), Vec3(0.5f)},
        {"plane", {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}},
        {"quad", {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}},
        {"cylinder/16", Vec3(-0.5f), Vec3(0.5f)},
        {"cone/8", Vec3(-0.5f), Vec3(0.5f)},
        {"sphere/8", Vec3(-0.5f), Vec3(0.5f)},
        {"wheel", {-0.125f, -0.35f, -0.35f}, {0.125f, 0.35f, 0.35f}},
        {"ramp", {-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}},
        {"car-body", {-0.9f, 0.3f, -2.1f}, {0.9f, 1.4f, 2.1f}},
    };
    for (const Case& c : cases) {
        auto m = world.assets().get<Mesh>(c.name);
        ASSERT_NE(m, nullptr) << c.name;
        ASSERT_FALSE(m->indices.empty()) << c.name;
        EXPECT_EQ(m->indices.size() % 3, 0u) << c.name;
        EXPECT_EQ(m->normals.size(), m->positions.size()) << c.name;
        EXPECT_EQ(m->uvs.size(), m->positions.size()) << c.name;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(m->boundsMin[k], c.boundsMin[k], 1e-3) << c.name;
            EXPECT_NEAR(m->boundsMax[k], c.boundsMax[k], 1e-3) << c.name;
        }
        // Every face is wound the same way relative to the outside its normals point to.
        int wrong = 0;
        for (size_t i = 0; i < m->indices.size(); i += 3) {
            const uint32_t a = m->indices[i], b = m->indices[i + 1], d = m->indices[i + 2];
            ASSERT_LT(std::max({a, b, d}), m->positions.size()) << c.name;
            // The cross product of two edges is perpendicular to the face, and its sign depends on
            // the order of the corners. For a = (0,0,0), b = (1,0,0), d = (0,1,0) it is (0,0,1).
            const Vec3 n = glm::cross(m->positions[b] - m->positions[a], m->positions[d] - m->positions[a]);
            // With those corners and three normals of (0,0,1) the dot product is 3 and the face
            // passes; with b and d swapped it is -3 and counts as wrong. A triangle without area
            // gives 0 and counts too.
            wrong += glm::dot(n, m->normals[a] + m->normals[b] + m->normals[d]) <= 0;
        }
        EXPECT_EQ(wrong, 0) << c.name;
    }
    // Each of the 64 segments takes four triangles, two on the side and one in each cap: 64 * 4 *
    // 3 = 768 indices.
    EXPECT_EQ(world.assets().get<Mesh>("cylinder/64")->indices.size(), 64u * 3 * 4) << "sides and two caps";
}

TEST_F(Generators, SoundsHaveTheirLengthsAndLoopsHaveNoSeam) {
    struct Case {
        const char* name;
        float seconds;
    };
    const Case cases[] = {{"tone/440/0.5", 0.5f}, {"tone/20000/0.01", 0.01f}, {"click", 0.015f}, {"chime", 0.8f},
                          {"coin", 0.25f},        {"horn", 0.5f},           {"boom", 0.8f},       {"siren", 2},
                          {"engine-loop", 1}};
    for (const Case& c : cases) {
        auto clip = world.assets().get<AudioClip>(c.name);
        ASSERT_NE(clip, nullptr) << c.name;
        EXPECT_NEAR(clip->lengthSeconds(), c.seconds, 1e-3) << c.name;
        float peak = 0;
        for (float s : clip->samples) peak = std::max(peak, std::abs(s));
        EXPECT_GT(peak, 0.05f) << c.name << " is audible";
        EXPECT_LE(peak, 1.f) << c.name;
    }
    for (const char* loop : {"siren", "engine-loop"}) {
        // The pointer returned by get is gone after this line, so the reference relies on the
        // library keeping the clip.
        const auto& s = world.assets().get<AudioClip>(loop)->samples;
        // Wrapping from the last sample to the first is no bigger a step than the clip's own steps.
        float largestStep = 0;
        // For samples 0, 0.3, 0.1 the largest step is 0.3; wrapping from 0.1 back to 0 is a step
        // of 0.1, so such a loop passes.
        for (size_t i = 1; i < s.size(); ++i) largestStep = std::max(largestStep, std::abs(s[i] - s[i - 1]));
        EXPECT_LE(std::abs(s.front() - s.back()), largestStep) << loop;
    }
}

TEST_F(Generators, SpritesSetsAndMaterialsBuildOnOtherAssets) {
    auto sprite = world.assets().get<Sprite>("sprite/checker/#ffffff/#000000/4");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->texture, world.assets().get<Texture>("checker/#ffffff/#000000/4")) << "shares the library's texture";
    EXPECT_EQ(sprite->width, 64);

    auto icon = world.assets().get<Sprite>("icon/selected");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->texture->pixels()[3], 0) << "icons have a transparent background";

    // Sprite names are joined with plus signs, since they contain slashes themselves.
    auto set = world.assets().get<SpriteSet>("sprites/icon/coin+icon/gold+icon/avatar/0");
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->sprites.size(), 3u);
    // Entries keep the order of the name, so index 2 is the avatar. The set gives a raw pointer,
    // hence the get() on the library's smart pointer.
    EXPECT_EQ(set->at(2), world.assets().get<Sprite>("icon/avatar/0").get());

    auto kerb = world.assets().get<Material>("material/kerb:atlas/15/7");
    ASSERT_NE(kerb, nullptr);
    EXPECT_EQ(kerb->mainTexture, world.assets().get<Texture>("atlas/15/7"));
    EXPECT_EQ(world.assets().get<Material>("material/kerb:atlas/15/7"), kerb) << "one shared material per name";
    // Without a colon the material is still made, only with no texture.
    EXPECT_EQ(world.assets().get<Material>("material/Car3 Body")->mainTexture, nullptr);
}

} // namespace
