#include "platform/window/world_renderer.h"

#include "platform/render/content_generators.h"
#include "platform/window/world_renderer_parts.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>

namespace window {

using engine::Color;
using engine::Mat4;
using engine::Vec3;
using engine::Vec4;
using detail::Frustum;
using detail::maxScale;
using detail::rgb;

namespace {

// Where a metre covers fewer pixels than this, meshes draw their coarser stand-ins (and the next
// ones at half and a quarter of it). One rule for every mesh, so a car's parts change together,
// by distance and the pixels drawn into.
constexpr float kDistantBelowPixelsPerMetre = 100;

// A projector without a mesh of its own lights a patch this big under its object (a car's).
constexpr float kGlowWidth = 3.6f, kGlowLength = 6.6f;

void setFrontFace(const Mat4& model) {
    // Generated meshes wind clockwise seen from outside; a mirroring transform turns that around.
    glFrontFace(glm::determinant(glm::mat3(model)) < 0 ? GL_CCW : GL_CW);
}

} // namespace

// The index packs sun count, lamp count and cut-out into one number: 1 sun, 3 lamps and cut-out
// give (1 * 9 + 3) * 2 + 1 = 25. The largest, 2 suns and 8 lamps with cut-out, is 53, the last of
// the 54 slots. The first use of a combination builds its program in the middle of a frame.
WorldRenderer::LitProgram& WorldRenderer::litProgram(int suns, int lamps, bool cutout) {
    std::unique_ptr<LitProgram>& slot = lit_[size_t((suns * (kMaxLightsPerDraw + 1) + lamps) * 2 + (cutout ? 1 : 0))];
    if (!slot) slot = std::make_unique<LitProgram>(suns, lamps, cutout);
    return *slot;
}

WorldRenderer::WorldRenderer(GpuCache& cache, UiRenderer& ui, UiBuilder& builder)
    : cache_(cache), ui_(ui), builder_(builder), lights_(std::make_unique<LightSet>()),
      glow_("glow", shaders::kGlowVertex, shaders::kGlowFragment),
      billboard_("billboard", shaders::kBillboardVertex, shaders::kBillboardFragment),
      shadow_("shadow", shaders::kGlowVertex, shaders::kShadowFragment) {
    glowModel_ = glow_.uniform("uModel");
    glowViewProjection_ = glow_.uniform("uViewProjection");
    glowColor_ = glow_.uniform("uColor");
    glow_.use();
    glUniform1i(glow_.uniform("uTexture"), 0);
    shadowModel_ = shadow_.uniform("uModel");
    shadowViewProjection_ = shadow_.uniform("uViewProjection");
    shadowStrength_ = shadow_.uniform("uStrength");
    shadow_.use();
    glUniform1i(shadow_.uniform("uTexture"), 0);
    billboardViewProjection_ = billboard_.uniform("uViewProjection");
    billboard_.use();
    glUniform1i(billboard_.uniform("uTexture"), 0);

    glowQuad_ = engine::content::makeMesh("plane");
    softDot_ = engine::content::makeTexture("neon/#ffffff");
    shadowPatch_ = engine::content::makeTexture("shadow");

    glGenVertexArrays(1, &billboardVao_);
    glBindVertexArray(billboardVao_);
    glGenBuffers(1, &billboardVertices_);
    glBindBuffer(GL_ARRAY_BUFFER, billboardVertices_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(BillboardVertex), reinterpret_cast<void*>(offsetof(BillboardVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(BillboardVertex), reinterpret_cast<void*>(offsetof(BillboardVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(BillboardVertex), reinterpret_cast<void*>(offsetof(BillboardVertex, rgba)));
    // Every billboard is a quad: one index list serves them all.
    std::vector<uint32_t> indices;
    indices.reserve(kMaxBillboards * 6);
    for (uint32_t i = 0; i < kMaxBillboards; ++i) {
        const uint32_t b = i * 4;
        indices.insert(indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
    glGenBuffers(1, &billboardIndices_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, billboardIndices_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
}

WorldRenderer::~WorldRenderer() {
    for (auto& [key, m] : maps_) {
        glDeleteFramebuffers(1, &m.framebuffer);
        glDeleteTextures(1, &m.color);
        glDeleteRenderbuffers(1, &m.depth);
    }
    glDeleteBuffers(1, &billboardVertices_);
    glDeleteBuffers(1, &billboardIndices_);
    glDeleteVertexArrays(1, &billboardVao_);
}

void WorldRenderer::draw(const FrameScene& frame, engine::Vec2 screen, double gameTime, const ui_input::UiState& ui) {
    stats_ = {};
    // Smoke moves with game time: nothing while the game is paused or between frames.
    const float dt = lastGameTime_ < 0 ? 0.f : float(std::clamp(gameTime - lastGameTime_, 0.0, 0.25));
    if (gameTime < lastGameTime_) smoke_.clear(); // a new game
    lastGameTime_ = gameTime;
    smoke_.advance(frame.smoke, dt);

    const float aspect = screen.y > 0 ? screen.x / screen.y : 1.f;
    GLint viewport[4] = {0, 0, 0, 0}; // the pixels drawn into: a scaled scene has fewer than the screen
    glGetIntegerv(GL_VIEWPORT, viewport);
    bool first = true;
    for (const engine::Camera* camera : frame.cameras) {
        const Color bg = camera->backgroundColor;
        if (first) glClearColor(bg.r, bg.g, bg.b, 1);
        glClear(first ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_DEPTH_BUFFER_BIT);
        first = false;
        const bool moved = frame.view && camera == frame.cameras.front();
        const Mat4 view = moved ? engine::Camera::viewMatrixAt(frame.view->position, frame.view->rotation) : camera->viewMatrix();
        const Mat4 projection = camera->projectionMatrix(aspect);
        const Mat4 viewProjection = projection * view;
        const Vec3 eye = moved ? frame.view->position : camera->object().position();
        chooseLights(frame, eye, *lights_);
        collect(frame, viewProjection, eye, *lights_, projection[2][3] != 0 ? projection[1][1] * float(viewport[3]) * 0.5f : 0.f);
        const LightSet& lights = *lights_;

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL); // a later material slot paints over an earlier one on the same mesh
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        const SkyLook sky = camera->sky ? skyOf(frame) : SkyLook{};
        const PassLook look = lookOfCamera(*camera, camera->sky ? &sky : nullptr);
        drawSurfaces(opaque_, viewProjection, eye, lights, look);
        drawShadows(frame, viewProjection);
        if (camera->sky) {
            if (!sky_) sky_ = std::make_unique<SkyPainter>();
            sky_->draw(sky, view, projection);
        }
        drawGlows(viewProjection);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE); // glass is seen from both sides
        PassLook blended = look;
        blended.nightWindows = Vec3(0); // a blended texture's alpha is its opacity, not lit windows
        drawSurfaces(transparent_, viewProjection, eye, lights, blended);
        drawBillboards(frame, view, viewProjection);
        drawTexts(frame, viewProjection, eye, screen, ui);
        glDepthMask(GL_TRUE);
    }
    if (first) {
        // No camera: the UI alone, over black.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
}

void WorldRenderer::collect(const FrameScene& frame, const Mat4& viewProjection, Vec3 eye, const LightSet& lights, float pixelsAtUnit) {
    opaque_.clear();
    transparent_.clear();
    glows_.clear();
    const Frustum frustum(viewProjection);
    for (const MeshItem& item : frame.meshes) {
        const auto& slots = item.renderer->sharedMaterials;
        const std::shared_ptr<engine::Mesh>* mesh = item.filter ? &item.filter->mesh : nullptr;
        for (size_t slot = 0; slot < slots.size(); ++slot) {
            if (!slots[slot]) continue;
            MaterialLook look = lookOf(*slots[slot], item.renderer->propertyBlockFor(slot));
            if (look.glow) {
                // A projector: its own mesh if it has one, else a patch on the ground plane.
                const bool own = mesh && *mesh;
                const GpuMesh* gpu = cache_.mesh(own ? *mesh : glowQuad_);
                if (!gpu) continue;
                const Mat4 model = own ? item.model : item.model * glm::scale(Mat4(1), Vec3(kGlowWidth, 1, kGlowLength));
                glows_.push_back({gpu, model, std::move(look), 0, 0});
                continue;
            }
            if (!mesh || !*mesh) continue;
            const GpuMesh* gpu = cache_.mesh(*mesh);
            if (!gpu) continue;
            const Vec3 centre = Vec3(item.model * Vec4(gpu->boundsCenter, 1));
            const float radius = gpu->boundsRadius * maxScale(item.model);
            if (!frustum.sees(centre, radius)) {
                ++stats_.culled;
                continue;
            }
            const float distance = glm::length(centre - eye);
            // Small on the screen: the mesh's coarser stand-in, if it has one, looks the same; and
            // that one's own at each halving of the size.
            const std::shared_ptr<engine::Mesh>* drawn = mesh;
            for (float below = kDistantBelowPixelsPerMetre; pixelsAtUnit > 0 && pixelsAtUnit < below * distance; below /= 2) {
                const std::shared_ptr<engine::Mesh>& standIn = cache_.distant(*drawn);
                if (!standIn) break;
                drawn = &standIn;
            }
            if (drawn != mesh) {
                gpu = cache_.mesh(*drawn);
                if (!gpu) continue;
                ++stats_.distant;
            }
            const GLuint texture = cache_.texture(look.texture);
            DrawItem d{gpu, item.model, std::move(look), texture, distance};
            d.sortingOrder = item.renderer->sortingOrder;
            // The sun, and the lamps whose reach touches this mesh.
            for (int i = 0; i < lights.count && d.lightCount < kMaxLightsPerDraw; ++i) {
                if (i < lights.directional) ++d.suns;
                else if (glm::length(Vec3(lights.position[i]) - centre) >= lights.position[i].w + radius) continue;
                d.lights[d.lightCount++] = uint8_t(i);
            }
            (d.look.transparent ? transparent_ : opaque_).push_back(std::move(d));
        }
    }
    // Front to back, so a software rasteriser's depth test skips hidden pixels; back to front
    // for blending.
    std::sort(opaque_.begin(), opaque_.end(), [](const DrawItem& a, const DrawItem& b) { return a.distance < b.distance; });
    std::stable_sort(transparent_.begin(), transparent_.end(), [](const DrawItem& a, const DrawItem& b) {
        return a.sortingOrder != b.sortingOrder ? a.sortingOrder < b.sortingOrder : a.distance > b.distance;
    });
}

// Fills the set with suns first and then lamps, and leaves at least one light in it. The position
// of a light in the set matters: everything below directional is treated as a sun.
void WorldRenderer::chooseLights(const FrameScene& frame, Vec3 eye, LightSet& set) const {
    set.count = set.directional = 0;
    auto add = [&](const LightItem& l) {
        if (set.count >= LightSet::kCapacity) return;
        const engine::Light& light = *l.light;
        const int i = set.count++;
        set.position[i] = Vec4(l.position, std::max(light.range, 0.01f));
        set.color[i] = Vec4(rgb(light.color) * std::max(light.intensity, 0.f), 0);
        // A point light is a spot light whose cone takes in every direction.
        const float cone = light.type == engine::LightType::Spot ? std::cos(glm::radians(std::clamp(light.spotAngle, 1.f, 179.f) * 0.5f)) : -2.f;
        // The w is the cosine of half the cone: a spotAngle of 60 gives cos 30, about 0.866. No
        // cosine falls below -1, so -2 lets every direction through.
        set.direction[i] = Vec4(l.direction, cone);
    };
    // The limit of two suns matches the three sun counts, 0 to 2, that lit_ has room for.
    for (const LightItem& l : frame.lights)
        if (l.light->type == engine::LightType::Directional && set.count < 2) add(l);
    if (set.count == 0) {
        // A scene without a sun still shows its shapes: a soft light from above and behind the viewer.
        set.position[0] = Vec4(0, 0, 0, 1);
        set.color[0] = Vec4(0.75f, 0.75f, 0.72f, 0);
        set.direction[0] = Vec4(glm::normalize(Vec3(0.35f, -1.f, 0.45f)), 0);
        set.count = 1;
    }
    set.directional = set.count;
    // Lamps nearest the viewer first, so a crowded street keeps the ones that matter.
    lamps_.clear();
    // Ranks lamps by distance to the edge of their reach, negative when the viewer stands inside
    // it. A lamp 30 away with range 25 scores 5 and comes before one 12 away with range 4, which
    // scores 8.
    for (const LightItem& l : frame.lights)
        if (l.light->type != engine::LightType::Directional && l.light->intensity > 0)
            lamps_.push_back({glm::length(l.position - eye) - l.light->range, &l});
    std::sort(lamps_.begin(), lamps_.end(), [](auto& a, auto& b) { return a.first < b.first; });
    // Lamps beyond the set's capacity are dropped by add(), the lowest ranked first to go.
    for (auto& [d, l] : lamps_) add(*l);
}

WorldRenderer::PassLook WorldRenderer::lookOfCamera(const engine::Camera& camera, const SkyLook* sky) {
    // The ambient light takes the colour of the sky the camera shows; far things fade into it.
    // Under a sky the haze is thick enough that a city a few hundred metres across fades out at
    // its edge.
    // Windows light up from sunset on; warm, as rooms are.
    if (sky) {
        const float night = std::clamp((0.04f - sky->toSun.y) / 0.12f, 0.f, 1.f);
        return {sky->ambientSky, sky->ambientGround, sky->horizon, 1.f / 260.f, Vec3(1.f, 0.78f, 0.46f) * night};
    }
    return {rgb(camera.backgroundColor) * 0.45f + Vec3(0.22f), Vec3(0.20f, 0.19f, 0.18f), rgb(camera.backgroundColor),
            0.6f / std::max(camera.farClipPlane, 1.f)};
}

SkyLook WorldRenderer::skyOf(const FrameScene& frame) {
    for (const LightItem& l : frame.lights)
        if (l.light->type == engine::LightType::Directional) return skyFor(l.direction);
    return skyFor(glm::normalize(Vec3(0.35f, -1.f, 0.45f))); // no sun: a day sky
}

void WorldRenderer::drawSurfaces(const std::vector<DrawItem>& items, const Mat4& viewProjection, Vec3 eye, const LightSet& lights,
                                 const PassLook& pass) {
    if (items.empty()) return;
    ++cameraPass_;
    glActiveTexture(GL_TEXTURE0);
    LitProgram* current = nullptr;
    GLuint boundTexture = 0;
    const DrawItem* lastLights = nullptr;
    Vec4 position[kMaxLightsPerDraw], color[kMaxLightsPerDraw], direction[kMaxLightsPerDraw];
    for (const DrawItem& d : items) {
        const MaterialLook& look = d.look;
        LitProgram& p = litProgram(d.suns, d.lightCount - d.suns, look.alphaCutoff >= 0);
        if (&p != current) {
            p.program.use();
            current = &p;
            lastLights = nullptr;
            if (p.cameraPass != cameraPass_) {
                p.cameraPass = cameraPass_;
                glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
                glUniform3fv(p.eye, 1, glm::value_ptr(eye));
                glUniform3fv(p.skyColor, 1, glm::value_ptr(pass.sky));
                glUniform3fv(p.groundColor, 1, glm::value_ptr(pass.ground));
                glUniform3fv(p.fogColor, 1, glm::value_ptr(pass.fog));
                glUniform1f(p.fogDensity, pass.fogDensity);
                glUniform3fv(p.nightWindows, 1, glm::value_ptr(pass.nightWindows));
            }
        }
        if (d.texture != boundTexture) glBindTexture(GL_TEXTURE_2D, boundTexture = d.texture);
        if (d.lightCount > 0 && (!lastLights || lastLights->lightCount != d.lightCount ||
                                 !std::equal(d.lights, d.lights + d.lightCount, lastLights->lights))) {
            for (int i = 0; i < d.lightCount; ++i) {
                position[i] = lights.position[d.lights[i]];
                color[i] = lights.color[d.lights[i]];
                direction[i] = lights.direction[d.lights[i]];
            }
            glUniform4fv(p.lightPosition, d.lightCount, glm::value_ptr(position[0]));
            glUniform4fv(p.lightColor, d.lightCount, glm::value_ptr(color[0]));
            glUniform4fv(p.lightDirection, d.lightCount, glm::value_ptr(direction[0]));
            lastLights = &d;
        }
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(d.model)));
        setFrontFace(d.model);
        glUniformMatrix4fv(p.model, 1, GL_FALSE, glm::value_ptr(d.model));
        glUniformMatrix3fv(p.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
        glUniform4f(p.uvTransform, look.tiling.x, look.tiling.y, look.offset.x, look.offset.y);
        glUniform4f(p.color, look.color.r, look.color.g, look.color.b, look.color.a);
        glUniform1f(p.metallic, look.metallic);
        glUniform1f(p.glossiness, look.glossiness);
        const float shininess = std::exp2(1.f + 11.f * look.glossiness);
        glUniform2f(p.highlight, shininess, (shininess + 8.f) / 25.f);
        glUniform3f(p.emission, look.emission.r, look.emission.g, look.emission.b);
        glUniform1f(p.cutoff, look.alphaCutoff);
        glBindVertexArray(d.mesh->vao);
        glDrawElements(GL_TRIANGLES, d.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
        ++stats_.meshDraws;
        stats_.triangles += d.mesh->indexCount / 3;
    }
    glBindVertexArray(0);
}

} // namespace window
