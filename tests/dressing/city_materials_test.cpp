// Kerbs, pavements and texture windows get their own looks through property blocks; renderers
// of listed materials are drawn together.
#include "dressing_world.h"

#include "game/dressing/material_overrides.h"
#include "platform/driver/driver.h"

#include <set>
#include <sstream>

namespace dressing_testing {
namespace {

using namespace game;

// Checks that kerb, pavement and texture window scripts write their looks into a renderer's
// property blocks and leave the shared materials alone, and that sorting sets a draw order from
// material ids. A test makes a renderer with piece, adds a script to its object, and reads the
// result back per slot. Scripts whose fields differ from the defaults are mostly added inside
// build, because the creation hooks read those fields. Without build the defaults apply, and a
// frame is run before looking.
struct CityMaterials : DressingWorld {
    std::shared_ptr<Material> stone = std::make_shared<Material>("Kerb stone");
    std::shared_ptr<Material> paint = std::make_shared<Material>("Kerb paint");

    // A renderer with two material slots, both shared.
    MeshRenderer& piece(const std::string& name) {
        auto& r = add<MeshRenderer>(name);
        r.sharedMaterials = {stone, paint};
        return r;
    }
    static Vec4 offsetIn(const Renderer& r, size_t slot) {
        MaterialPropertyBlock b;
        r.getPropertyBlock(b, slot);
        return b.getVector("_Offset");
    }
};

TEST_F(CityMaterials, KerbColoursPickTheirVariantOnTheirSlotOnly) {
    auto& red = piece("Red kerb");
    auto& plain = piece("Plain kerb");
    CurbColor* made = nullptr;
    // The hooks wait until the batch ends, so the script already holds Red when it picks its
    // offset. The pointer carries the component out of the lambda.
    build([&] {
        made = &red.object().addComponent<CurbColor>();
        made->curbColor = CurbColor::Color::Red;
    });
    CurbColor& curb = *made;
    EXPECT_EQ(curb.rendererComponent.get(), &red);
    EXPECT_EQ(offsetIn(red, 1), Vec4(0.8f, 0, 0, 0));
    EXPECT_EQ(red.propertyBlockFor(0), nullptr) << "slot 0 keeps the material's values";
    EXPECT_FALSE(plain.hasPropertyBlock()) << "another renderer of the same material is untouched";
    EXPECT_EQ(red.sharedMaterials[1], paint) << "no copy of the material";
    EXPECT_EQ(paint->mainTextureOffset, Vec2(0, 0));

    // No frame runs between the assignment and the check, so the move from 0.8 to 0.6 has to come
    // from onValidate itself.
    curb.curbColor = CurbColor::Color::Yellow;
    curb.onValidate();
    EXPECT_EQ(offsetIn(red, 1), Vec4(0.6f, 0, 0, 0)) << "a changed colour shows at once";
}

TEST_F(CityMaterials, TheDriversSetShowsANewKerbColourAtOnce) {
    auto& kerb = piece("Kerb");
    build([&] { kerb.object().addComponent<CurbColor>().materialIndex = 1; });
    // The colour is written by number: 2 gives the same 0.8 offset as Red does. The script runs no
    // frame after the set, so the write alone must refresh the block.
    std::istringstream script("set \"#Kerb:CurbColor.curbColor\" 2\n");
    std::ostringstream answers;
    ASSERT_EQ(driver::runScript(world, script, answers), 0) << answers.str();
    EXPECT_EQ(offsetIn(kerb, 1), Vec4(0.8f, 0, 0, 0));
}

TEST_F(CityMaterials, GreyKerbsShowTheThreeGreyVariantsAndNothingElse) {
    std::set<float> seen;
    // If the three variants are equally likely, the chance that 60 kerbs miss one is about 3 *
    // (2/3)^60, below one in ten billion.
    for (int i = 0; i < 60; ++i) {
        auto& kerb = piece("Kerb" + std::to_string(i));
        kerb.object().addComponent<CurbColor>();
        world.frame(0.02);
        seen.insert(offsetIn(kerb, 1).x);
    }
    EXPECT_EQ(seen, (std::set<float>{0.0f, 0.2f, 0.4f}));
}

TEST_F(CityMaterials, AColourOutsideTheThreeLeavesTheKerbAsItWas) {
    auto& kerb = piece("Kerb");
    // A block is in place beforehand, so leaving the slot alone can be told apart from writing a
    // zero offset.
    MaterialPropertyBlock before;
    before.setVector("_Offset", {0.4f, 0, 0, 0});
    kerb.setPropertyBlock(before, 1);
    build([&] { kerb.object().addComponent<CurbColor>().curbColor = static_cast<CurbColor::Color>(7); });
    EXPECT_EQ(offsetIn(kerb, 1), Vec4(0.4f, 0, 0, 0));
}

TEST_F(CityMaterials, PavementTilesPickAnAtlasCellAndScaleOnlyWhenAsked) {
    std::set<int> cells;
    for (int i = 0; i < 40; ++i) {
        auto& tile = piece("Tile" + std::to_string(i));
        auto& uv = tile.object().addComponent<SidewalkUV>();
        world.frame(0.02);
        MaterialPropertyBlock b;
        tile.getPropertyBlock(b, 0);
        const Vec4 o = b.getVector("_Offset");
        for (float c : {o.x, o.y}) {
            // Offsets are multiples of 1/15, so an offset of 0.4 is cell 6. The tolerance absorbs
            // the rounding of that division.
            const float cell = c * 15;
            EXPECT_NEAR(cell, std::round(cell), 1e-4f);
            EXPECT_GE(cell, 0);
            EXPECT_LE(cell, 14.0001f);
            // Both axes feed one set, giving 80 samples over at most 15 cells; the check below
            // needs nine different ones.
            cells.insert(int(std::round(cell)));
        }
        EXPECT_EQ(o.z, 0);
        EXPECT_FALSE(b.hasVector("_Tiling")) << "the material's own tiling applies";
        EXPECT_EQ(uv.materialIndex, 0);
    }
    EXPECT_GT(cells.size(), 8u) << "spread over the atlas";

    auto& scaled = piece("Wide tile");
    // The three axes differ so that the result shows which are used: tiling takes x = 3 and z = 2,
    // and the height of 1 is left out.
    scaled.object().setLocalScale({3, 1, 2});
    build([&] { scaled.object().addComponent<SidewalkUV>().includeScale = true; });
    MaterialPropertyBlock b;
    scaled.getPropertyBlock(b, 0);
    EXPECT_EQ(b.getVector("_Tiling"), Vec4(3, 2, 0, 0));
}

TEST_F(CityMaterials, TextureWindowCoversTheWholeRenderer) {
    auto& sign = piece("Sign");
    build([&] {
        auto& window = sign.object().addComponent<InstancedUVOffset>();
        window.tiling = {0.5f, 0.25f};
        window.offset = {0.5f, 0.75f};
    });
    // The script is given no slot, so its values must be what both slots resolve to.
    for (size_t slot : {0u, 1u}) {
        const MaterialPropertyBlock* b = sign.propertyBlockFor(slot);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->getVector("_Tiling"), Vec4(0.5f, 0.25f, 0, 0));
        EXPECT_EQ(b->getVector("_Offset"), Vec4(0.5f, 0.75f, 0, 0));
    }
}

TEST_F(CityMaterials, APieceWithoutARendererOrWithoutTheSlotIsLeftAlone) {
    // This object has no renderer to find, so the reference stays empty and no block is filled.
    auto& bare = add<CurbColor>("Bare");
    world.frame(0.02);
    EXPECT_FALSE(bare.rendererComponent);
    EXPECT_TRUE(bare.propertyBlock.isEmpty());

    auto& kerb = piece("Kerb");
    // The renderer has two slots, so this index is far out of range: the script logs it and writes
    // nothing.
    build([&] { kerb.object().addComponent<CurbColor>().materialIndex = 1000000; });
    EXPECT_FALSE(kerb.hasPropertyBlock());
    EXPECT_TRUE(world.log().contains("material slot 1000000 is not one of the renderer's"));
}

TEST_F(CityMaterials, ListedMaterialsOrderTheirRenderersAndTheRestGetZero) {
    auto& a = piece("A");
    auto& b = piece("B");
    auto& other = add<MeshRenderer>("Other");
    other.sharedMaterials = {paint};
    // Nonzero starting orders make the reset to 0 visible, both for an unlisted material and for a
    // renderer with no material.
    other.sortingOrder = 7;
    auto& bare = add<MeshRenderer>("Bare");
    bare.sortingOrder = 3;
    SortOrder* sorter = nullptr;
    build([&] {
        sorter = &add<SortOrder>("Sorter");
        sorter->sortedMaterials = {stone};
    });
    // The order is the id of the listed material, so renderers sharing it get equal orders and
    // sort next to each other.
    EXPECT_EQ(a.sortingOrder, stone->instanceId());
    EXPECT_EQ(b.sortingOrder, a.sortingOrder);
    EXPECT_NE(stone->instanceId(), paint->instanceId());
    EXPECT_EQ(other.sortingOrder, 0) << "not listed: back to 0";
    EXPECT_EQ(bare.sortingOrder, 0);
    EXPECT_EQ(sorter->renderers.size(), 4u);
}

} // namespace
} // namespace dressing_testing
