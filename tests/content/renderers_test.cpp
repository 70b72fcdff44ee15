// Shared materials against a renderer's own copies, and per-renderer property overrides: the
// garage paints one car's material, the city gives one kerb its own atlas cell.
#include "content_world.h"

using namespace engine;

namespace {

// Each test puts body and glass into the sharedMaterials slots of renderers added to the fixture's
// world and checks what comes back. Asking through material() or materials() gives the renderer
// copies of its own, while sharedMaterial() reports what it draws at that moment. Property blocks
// are a separate layer of named values that leaves the material as it is. The fixture is built
// anew for each test, so a colour set on a material does not carry over.
struct Renderers : ContentWorld {
    std::shared_ptr<Material> body = std::make_shared<Material>("Car3 Body");
    std::shared_ptr<Material> glass = std::make_shared<Material>("Car3 Glass");
};

TEST_F(Renderers, OwnCopyLeavesTheSharedMaterialAlone) {
    auto& a = add<MeshRenderer>("a");
    auto& b = add<MeshRenderer>("b");
    a.sharedMaterials = {body, glass};
    b.sharedMaterials = {body};

    auto own = a.material();
    // ASSERT, because the next line writes through own: if it were body, every check after it
    // would be about the wrong object.
    ASSERT_NE(own, body);
    own->color = Color::red();
    EXPECT_EQ(body->color, Color::white());
    EXPECT_EQ(b.sharedMaterial(), body) << "the other renderer still draws the shared one";
    EXPECT_EQ(a.material(), own) << "the copy is made once";
    EXPECT_EQ(a.sharedMaterial(), own) << "and drawn from then on";
    EXPECT_EQ(a.sharedMaterials[1], glass) << "other slots stay shared until asked for";

    // A new shared material replaces the copy; asking again copies the new one.
    auto paint = std::make_shared<Material>("Paint");
    a.setSharedMaterial(paint);
    auto second = a.material();
    EXPECT_NE(second, paint);
    EXPECT_EQ(second->name(), "Paint (Instance)");

    // Asks for all slots at once. Slot 0 already has its copy and keeps it; slot 1 is copied here
    // for the first time.
    const auto& all = a.materials();
    EXPECT_EQ(all[0], second);
    EXPECT_NE(all[1], glass);
    EXPECT_EQ(all[1]->name(), "Car3 Glass (Instance)");
}

TEST_F(Renderers, EmptySlotsHaveNoCopy) {
    auto& r = add<MeshRenderer>();
    EXPECT_EQ(r.material(), nullptr);
    // A null slot keeps its place in the result, so glass's copy stays at index 1.
    r.sharedMaterials = {nullptr, glass};
    EXPECT_EQ(r.materials()[0], nullptr);
}

TEST_F(Renderers, PropertyBlocksOverrideOneRendererOrOneSlot) {
    auto& kerb = add<MeshRenderer>("Kerb");
    kerb.sharedMaterials = {body, glass};

    MaterialPropertyBlock block;
    kerb.getPropertyBlock(block);
    EXPECT_TRUE(block.isEmpty());
    block.setVector("_Offset", {0.4f, 0, 0, 0});
    block.setVector("_Tiling", {2, 3, 0, 0});
    kerb.setPropertyBlock(block);
    block.setVector("_Offset", {0.8f, 0, 0, 0}); // the renderer keeps its own copy

    MaterialPropertyBlock read;
    kerb.getPropertyBlock(read);
    EXPECT_EQ(read.getVector("_Offset"), Vec4(0.4f, 0, 0, 0));
    EXPECT_EQ(read.getVector("_Tiling"), Vec4(2, 3, 0, 0));
    EXPECT_EQ(kerb.sharedMaterial(), body) << "an override makes no material copy";
    EXPECT_TRUE(body->floats.empty() && body->colors.empty());

    MaterialPropertyBlock glassOnly;
    glassOnly.setColor("_Color", Color::green());
    kerb.setPropertyBlock(glassOnly, 1);
    ASSERT_NE(kerb.propertyBlockFor(1), nullptr);
    EXPECT_EQ(kerb.propertyBlockFor(1)->getColor("_Color"), Color::green());
    EXPECT_FALSE(kerb.propertyBlockFor(1)->hasVector("_Tiling")) << "a slot's block replaces the renderer's";
    // Slot 0 has no block of its own and falls back to the renderer-wide one, which still holds
    // the 0.4 it was set with.
    EXPECT_EQ(kerb.propertyBlockFor(0)->getVector("_Offset"), Vec4(0.4f, 0, 0, 0));

    // Without an index the call concerns the renderer-wide block only.
    kerb.setPropertyBlock(MaterialPropertyBlock{});
    EXPECT_EQ(kerb.propertyBlockFor(0), nullptr) << "an empty block removes the override";
    EXPECT_TRUE(kerb.hasPropertyBlock()) << "slot 1 still has its own";
}

TEST(PropertyBlock, KindsAndAbsentValues) {
    MaterialPropertyBlock b;
    auto tex = std::make_shared<Texture>("t");
    b.setFloat("_Metallic", 0.5f);
    b.setColor("_EmissionColor", Color::red());
    b.setTexture("_ShadowTex", tex);
    b.setFloat("_Metallic", 0.7f);
    EXPECT_FLOAT_EQ(b.getFloat("_Metallic"), 0.7f);
    EXPECT_EQ(b.getVector("_EmissionColor"), Vec4(1, 0, 0, 1)) << "colours are four floats to a shader";
    EXPECT_EQ(b.getTexture("_ShadowTex"), tex);
    EXPECT_FALSE(b.hasVector("_Metallic")) << "a float is not a vector";
    // A name never set reads as the zero of the kind asked for: 0, clear or null.
    EXPECT_FLOAT_EQ(b.getFloat("_Glossiness"), 0);
    EXPECT_EQ(b.getColor("_Missing"), Color::clear());
    EXPECT_EQ(b.getTexture("_Missing"), nullptr);
}

} // namespace
