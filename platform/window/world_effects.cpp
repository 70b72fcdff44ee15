// What the world renderer draws over the lit surfaces: projector glows, particles and smoke,
// 3D texts and world-space canvases.
#include "platform/window/world_renderer_parts.h"

namespace window {

using engine::Color;
using engine::Mat4;
using engine::Vec3;
using engine::Vec4;
using detail::rgb;

namespace {
// A 3D text's letters are characterSize x fontSize / 4 world units high (the font's own size is
// 13): a number plate of characterSize 0.04 reads 13 cm letters.
constexpr float kTextUnitsPerPixel = 0.25f;
// Used when a text's fontSize is zero or negative, so an unset size still yields letters of
// non-zero height.
constexpr float kDefaultTextSize = 13;
} // namespace

// Runs after the opaque surfaces and the sky, testing against their depth without writing its own.
// It ends with blending off, depth writes on and culling on, so the blended pass that follows in
// draw() has to set its own state again.
void WorldRenderer::drawGlows(const Mat4& viewProjection) {
    if (glows_.empty()) return;
    glow_.use();
    glUniformMatrix4fv(glowViewProjection_, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glEnable(GL_BLEND);
    // Purely additive: the result doesn't depend on draw order, which is why collect() leaves
    // glows_ unsorted.
    glBlendFunc(GL_ONE, GL_ONE);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pulls the patch slightly towards the viewer, so one lying exactly on the ground doesn't
    // flicker against it.
    glPolygonOffset(-1, -1);
    glActiveTexture(GL_TEXTURE0);
    for (const DrawItem& d : glows_) {
        glBindTexture(GL_TEXTURE_2D, cache_.texture(d.look.glow));
        glUniformMatrix4fv(glowModel_, 1, GL_FALSE, glm::value_ptr(d.model));
        glUniform4f(glowColor_, d.look.color.r, d.look.color.g, d.look.color.b, d.look.color.a);
        glBindVertexArray(d.mesh->vao);
        glDrawElements(GL_TRIANGLES, d.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
        ++stats_.glows;
    }
    glBindVertexArray(0);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
}

// Must come after the opaque surfaces, since it only darkens what is already in the framebuffer,
// and before the sky and glows, which it would otherwise dim.
void WorldRenderer::drawShadows(const FrameScene& frame, const Mat4& viewProjection) {
    if (frame.shadows.empty()) return;
    const GpuMesh* quad = cache_.mesh(glowQuad_);
    if (!quad) return;
    shadow_.use();
    glUniformMatrix4fv(shadowViewProjection_, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glEnable(GL_BLEND);
    // The shader's colour is ignored: the picture is multiplied by one minus the source alpha, so
    // alpha 0.4 leaves 60% of the ground's colour. The framebuffer's own alpha stays as it was.
    glBlendFuncSeparate(GL_ZERO, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1, -1);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, cache_.texture(shadowPatch_));
    glBindVertexArray(quad->vao);
    const detail::Frustum frustum(viewProjection);
    for (const ShadowItem& s : frame.shadows) {
        // The two half lengths added together can't be less than the distance to a corner: halves
        // of 1 and 2 give a radius of 3, while a square-cornered patch reaches about 2.24.
        if (!frustum.sees(s.centre, glm::length(s.halfRight) + glm::length(s.halfForward))) continue;
        // The unit plane, stretched over the patch.
        const Mat4 model(Vec4(s.halfRight * 2.f, 0), Vec4(0, 1, 0, 0), Vec4(s.halfForward * 2.f, 0), Vec4(s.centre, 1));
        glUniformMatrix4fv(shadowModel_, 1, GL_FALSE, glm::value_ptr(model));
        glUniform1f(shadowStrength_, s.strength);
        glDrawElements(GL_TRIANGLES, quad->indexCount, GL_UNSIGNED_INT, nullptr);
    }
    glBindVertexArray(0);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
}

// Gathers particles first and smoke second into one vertex array and draws them in a single call.
// Blending, depth writes and culling must already be set by draw(). When the cap is reached, the
// later quads, smoke first of all, are dropped.
void WorldRenderer::drawBillboards(const FrameScene& frame, const Mat4& view, const Mat4& viewProjection) {
    billboardData_.clear();
    // The camera's right and up in world space: rows of the view matrix.
    const Vec3 right(view[0][0], view[1][0], view[2][0]);
    // glm indexes by column first, so holding the second index fixed walks along a row.
    const Vec3 up(view[0][1], view[1][1], view[2][1]);
    auto quad = [&](Vec3 centre, float size, const Color& color) {
        // The shared index buffer covers exactly kMaxBillboards quads of four vertices, so going
        // past the cap would draw beyond its end. Invisible quads are left out before they use up
        // a place.
        if (billboardData_.size() / 4 >= kMaxBillboards || color.a <= 0) return;
        const Vec3 r = right * (size * 0.5f), u = up * (size * 0.5f);
        const uint32_t rgba = packColor(color);
        // The corner order must match the index pattern 0, 1, 2, 0, 2, 3 built in the constructor.
        billboardData_.push_back({centre - r - u, {0, 1}, rgba});
        billboardData_.push_back({centre + r - u, {1, 1}, rgba});
        billboardData_.push_back({centre + r + u, {1, 0}, rgba});
        billboardData_.push_back({centre - r + u, {0, 0}, rgba});
    };
    for (const engine::ParticleEffect* effect : frame.particles)
        for (const engine::Particle& p : effect->particles()) {
            // Particles fade out over the last third of their life rather than blinking away.
            const float left = p.lifetime > 0 ? 1 - p.age / p.lifetime : 0;
            Color c = p.color;
            // With a lifetime of 3, age 2 is still at full alpha, and age 2.5 leaves 1/6, giving
            // half. A lifetime of zero gives alpha 0, so quad() skips the particle.
            c.a *= std::clamp(left * 3, 0.f, 1.f);
            quad(p.position, p.size, c);
        }
    for (const Puff& p : smoke_.puffs()) {
        Color c = p.color;
        c.a = p.alpha();
        quad(p.position, p.size(), c);
    }
    if (billboardData_.empty()) return;
    stats_.particles = int(billboardData_.size() / 4);
    billboard_.use();
    glUniformMatrix4fv(billboardViewProjection_, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, cache_.texture(softDot_));
    glBindVertexArray(billboardVao_);
    glBindBuffer(GL_ARRAY_BUFFER, billboardVertices_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(billboardData_.size() * sizeof(BillboardVertex)), billboardData_.data(), GL_STREAM_DRAW);
    // Four vertices become six indices: 10 quads are 40 vertices and 60 indices.
    glDrawElements(GL_TRIANGLES, GLsizei(billboardData_.size() / 4 * 6), GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
}

void WorldRenderer::drawTexts(const FrameScene& frame, const Mat4& viewProjection, Vec3 eye, engine::Vec2 screen, const ui_input::UiState& ui) {
    // Texts and world canvases read the right way round from whichever side they are seen.
    auto facing = [&](const Mat4& model) {
        // The eye in the object's own space: on its +z side the text would read backwards, so x is
        // mirrored. That also reverses the winding, which is harmless while culling is off.
        const Vec3 local = Vec3(glm::inverse(model) * Vec4(eye, 1));
        return local.z > 0 ? glm::scale(model, Vec3(-1, 1, 1)) : model;
    };
    for (const TextItem& item : frame.texts) {
        const engine::TextMesh3D& t = *item.text;
        if (t.text.empty()) continue;
        TextStyle style;
        style.size = t.fontSize > 0 ? float(t.fontSize) : kDefaultTextSize;
        const engine::Vec2 align = alignmentFractions(t.alignment);
        style.alignX = align.x;
        style.inlineSprites = true;
        layoutText(t.text, builder_.font(), style, textLayout_);
        textBatch_.clear();
        // The alignment's point of the block sits on the object's origin; y goes up.
        const engine::Vec2 origin{-textLayout_.size.x * align.x, textLayout_.size.y * align.y};
        for (const LaidGlyph& g : textLayout_.glyphs) {
            // Layout runs downwards and the world upwards, so a glyph's max.y becomes its lower
            // edge. In a block 20 high with align.y 0.5, a glyph from 0 to 20 lands between -10
            // and 10.
            const engine::Vec2 lo{origin.x + g.min.x, origin.y - g.max.y}, hi{origin.x + g.max.x, origin.y - g.min.y};
            if (g.sprite < 0) {
                textBatch_.rect(nullptr, lo, hi, g.uvMin, g.uvMax, t.color);
            } else if (const engine::Sprite* s = t.inlineSprite(g.sprite); s && s->texture) {
                const float w = float(std::max(1, s->texture->width)), h = float(std::max(1, s->texture->height));
                // A sprite without a size of its own shows its whole texture; otherwise its pixel
                // rectangle becomes a fraction, so x 64 and width 64 in a 256-wide texture give u
                // 0.25 to 0.5.
                const bool whole = s->width <= 0 || s->height <= 0;
                const engine::Vec2 uv0 = whole ? engine::Vec2(0) : engine::Vec2(float(s->x) / w, float(s->y) / h);
                const engine::Vec2 uv1 = whole ? engine::Vec2(1) : engine::Vec2(float(s->x + s->width) / w, float(s->y + s->height) / h);
                // Pictures keep their own colours.
                textBatch_.rect(s->texture, lo, hi, uv0, uv1, Color{1, 1, 1, t.color.a});
            }
        }
        float unit = t.characterSize * kTextUnitsPerPixel;
        // Too wide a text shrinks evenly in both directions: 200 pixels at 0.01 would be 2 units,
        // so a maxWidth of 1.5 lowers the unit to 0.0075.
        if (t.maxWidth > 0 && textLayout_.size.x * unit > t.maxWidth) unit = t.maxWidth / textLayout_.size.x;
        ui_.drawInWorld(textBatch_, viewProjection * facing(item.model) * glm::scale(Mat4(1), Vec3(unit, unit, unit)));
        ++stats_.texts;
    }
    for (const CanvasItem& item : frame.worldCanvases) {
        textBatch_.clear();
        // The batch comes out in the canvas's own units, so unlike the texts it needs no pixel
        // scale.
        builder_.build(*item.canvas, screen, ui, textBatch_);
        ui_.drawInWorld(textBatch_, viewProjection * facing(item.model));
    }
}

} // namespace window
