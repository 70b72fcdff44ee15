#include "platform/window/world_renderer.h"

#include "platform/render/content_generators.h"
#include "platform/window/world_shaders.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>

namespace window {

using engine::Color;
using engine::Mat4;
using engine::Vec3;
using engine::Vec4;

namespace {

constexpr int kMaxLights = shaders::kMaxLights;
constexpr size_t kMaxBillboards = 8192;
// A 3D text's letters are characterSize x fontSize / 4 world units high (the font's own size is
// 13): a number plate of characterSize 0.04 reads 13 cm letters.
constexpr float kTextUnitsPerPixel = 0.25f;
constexpr float kDefaultTextSize = 13;
// A projector without a mesh of its own lights a patch this big under its object (a car's).
constexpr float kGlowWidth = 3.6f, kGlowLength = 6.6f;

Vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }

// The six planes of a view-projection matrix, pointing inwards.
struct Frustum {
    Vec4 planes[6];
    explicit Frustum(const Mat4& m) {
        const Mat4 t = glm::transpose(m);
        planes[0] = t[3] + t[0];
        planes[1] = t[3] - t[0];
        planes[2] = t[3] + t[1];
        planes[3] = t[3] - t[1];
        planes[4] = t[3] + t[2];
        planes[5] = t[3] - t[2];
        for (Vec4& p : planes) p /= glm::length(Vec3(p));
    }
    bool sees(Vec3 centre, float radius) const {
        for (const Vec4& p : planes)
            if (glm::dot(Vec3(p), centre) + p.w < -radius) return false;
        return true;
    }
};

float maxScale(const Mat4& m) {
    return std::sqrt(std::max({glm::dot(Vec3(m[0]), Vec3(m[0])), glm::dot(Vec3(m[1]), Vec3(m[1])), glm::dot(Vec3(m[2]), Vec3(m[2]))}));
}

void setFrontFace(const Mat4& model) {
    // Generated meshes wind clockwise seen from outside; a mirroring transform turns that around.
    glFrontFace(glm::determinant(glm::mat3(model)) < 0 ? GL_CCW : GL_CW);
}

} // namespace

// Every light that may reach what this camera sees; each draw takes the few that reach it.
struct WorldRenderer::LightSet {
    static constexpr int kCapacity = 64;
    int count = 0, directional = 0;
    Vec4 position[kCapacity]; // xyz, range
    Vec4 color[kCapacity];    // rgb times intensity, type
    Vec4 direction[kCapacity];
};

struct WorldRenderer::LitProgram {
    GlProgram program;
    GLint model, viewProjection, normalMatrix, uvTransform, color, metallic, glossiness, highlight, emission, cutoff, eye,
        lightPosition, lightColor, lightDirection, skyColor, groundColor, fogColor, fogDensity;
    uint64_t cameraPass = 0; // the pass whose camera values it holds

    LitProgram(int suns, int lamps, bool cutout)
        : program("lit", shaders::kLitVertex, shaders::kLitFragment,
                  "SUNS " + std::to_string(suns) + "\nLAMPS " + std::to_string(lamps) + (cutout ? "\nCUTOUT" : "")) {
        GlProgram& p = program;
        model = p.uniform("uModel");
        viewProjection = p.uniform("uViewProjection");
        normalMatrix = p.uniform("uNormalMatrix");
        uvTransform = p.uniform("uUvTransform");
        color = p.uniform("uColor");
        metallic = p.uniform("uMetallic");
        glossiness = p.uniform("uGlossiness");
        highlight = p.uniform("uHighlight");
        emission = p.uniform("uEmission");
        cutoff = p.uniform("uCutoff");
        eye = p.uniform("uEye");
        lightPosition = p.uniform("uLightPosition");
        lightColor = p.uniform("uLightColor");
        lightDirection = p.uniform("uLightDirection");
        skyColor = p.uniform("uSkyColor");
        groundColor = p.uniform("uGroundColor");
        fogColor = p.uniform("uFogColor");
        fogDensity = p.uniform("uFogDensity");
        p.use();
        glUniform1i(p.uniform("uTexture"), 0);
    }
};

WorldRenderer::LitProgram& WorldRenderer::litProgram(int suns, int lamps, bool cutout) {
    std::unique_ptr<LitProgram>& slot = lit_[size_t((suns * (kMaxLightsPerDraw + 1) + lamps) * 2 + (cutout ? 1 : 0))];
    if (!slot) slot = std::make_unique<LitProgram>(suns, lamps, cutout);
    return *slot;
}

WorldRenderer::WorldRenderer(GpuCache& cache, UiRenderer& ui, UiBuilder& builder)
    : cache_(cache), ui_(ui), builder_(builder), lights_(std::make_unique<LightSet>()),
      glow_("glow", shaders::kGlowVertex, shaders::kGlowFragment),
      billboard_("billboard", shaders::kBillboardVertex, shaders::kBillboardFragment) {
    glowModel_ = glow_.uniform("uModel");
    glowViewProjection_ = glow_.uniform("uViewProjection");
    glowColor_ = glow_.uniform("uColor");
    glow_.use();
    glUniform1i(glow_.uniform("uTexture"), 0);
    billboardViewProjection_ = billboard_.uniform("uViewProjection");
    billboard_.use();
    glUniform1i(billboard_.uniform("uTexture"), 0);

    glowQuad_ = engine::content::makeMesh("plane");
    softDot_ = engine::content::makeTexture("neon/#ffffff");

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

void WorldRenderer::draw(const FrameScene& frame, engine::Vec2 screen, double gameTime, const UiState& ui) {
    stats_ = {};
    // Smoke moves with game time: nothing while the game is paused or between frames.
    const float dt = lastGameTime_ < 0 ? 0.f : float(std::clamp(gameTime - lastGameTime_, 0.0, 0.25));
    if (gameTime < lastGameTime_) smoke_.clear(); // a new game
    lastGameTime_ = gameTime;
    smoke_.advance(frame.smoke, dt);

    const float aspect = screen.y > 0 ? screen.x / screen.y : 1.f;
    bool first = true;
    for (const engine::Camera* camera : frame.cameras) {
        const Color bg = camera->backgroundColor;
        if (first) glClearColor(bg.r, bg.g, bg.b, 1);
        glClear(first ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_DEPTH_BUFFER_BIT);
        first = false;
        const Mat4 view = camera->viewMatrix();
        const Mat4 viewProjection = camera->projectionMatrix(aspect) * view;
        const Vec3 eye = camera->object().position();
        chooseLights(frame, eye, *lights_);
        collect(frame, viewProjection, eye, *lights_);
        const LightSet& lights = *lights_;

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL); // a later material slot paints over an earlier one on the same mesh
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        const PassLook look = lookOfCamera(*camera);
        drawSurfaces(opaque_, viewProjection, eye, lights, look);
        drawGlows(viewProjection);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE); // glass is seen from both sides
        drawSurfaces(transparent_, viewProjection, eye, lights, look);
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

void WorldRenderer::collect(const FrameScene& frame, const Mat4& viewProjection, Vec3 eye, const LightSet& lights) {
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
            if (!mesh) continue;
            const GpuMesh* gpu = cache_.mesh(*mesh);
            if (!gpu) continue;
            const Vec3 centre = Vec3(item.model * Vec4(gpu->boundsCenter, 1));
            if (!frustum.sees(centre, gpu->boundsRadius * maxScale(item.model))) {
                ++stats_.culled;
                continue;
            }
            const float radius = gpu->boundsRadius * maxScale(item.model);
            const GLuint texture = cache_.texture(look.texture);
            DrawItem d{gpu, item.model, std::move(look), texture, glm::length(centre - eye)};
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
    std::stable_sort(transparent_.begin(), transparent_.end(), [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });
}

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
        set.direction[i] = Vec4(l.direction, cone);
    };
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
    for (const LightItem& l : frame.lights)
        if (l.light->type != engine::LightType::Directional && l.light->intensity > 0)
            lamps_.push_back({glm::length(l.position - eye) - l.light->range, &l});
    std::sort(lamps_.begin(), lamps_.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [d, l] : lamps_) add(*l);
}

WorldRenderer::PassLook WorldRenderer::lookOfCamera(const engine::Camera& camera) {
    // The ambient light takes the colour of the sky the camera shows; far things fade into it.
    return {rgb(camera.backgroundColor) * 0.45f + Vec3(0.22f), Vec3(0.20f, 0.19f, 0.18f), rgb(camera.backgroundColor),
            1.2f / std::max(camera.farClipPlane, 1.f)};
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
    }
    glBindVertexArray(0);
}

GLuint WorldRenderer::drawMap(const FrameScene& frame, const MapItem& map, int size) {
    MapPicture& m = maps_[map.map];
    m.used = true;
    if (m.size != size) {
        // A colour texture and a depth buffer of the map's size, made again when it changes.
        glDeleteFramebuffers(1, &m.framebuffer);
        glDeleteTextures(1, &m.color);
        glDeleteRenderbuffers(1, &m.depth);
        glGenTextures(1, &m.color);
        glBindTexture(GL_TEXTURE_2D, m.color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenRenderbuffers(1, &m.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, m.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size, size);
        glGenFramebuffers(1, &m.framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m.framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m.color, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m.depth);
        m.size = size;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m.framebuffer);
    glViewport(0, 0, size, size);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // A camera high above the centre looking straight down, `up` at the top of the picture;
    // built as the game's cameras are (+Z ahead), so east stays on the right.
    const Vec3 ahead(0, -1, 0), up = glm::normalize(map.up), right = glm::cross(up, ahead);
    const float height = 400;
    Mat4 cameraToWorld(1);
    cameraToWorld[0] = Vec4(right, 0);
    cameraToWorld[1] = Vec4(up, 0);
    cameraToWorld[2] = Vec4(ahead, 0);
    cameraToWorld[3] = Vec4(map.center + Vec3(0, height, 0), 1);
    const Mat4 view = glm::scale(Mat4(1), Vec3(1, 1, -1)) * glm::inverse(cameraToWorld);
    const Mat4 viewProjection = glm::ortho(-map.radius, map.radius, -map.radius, map.radius, 1.f, height * 2) * view;
    const Vec3 eye = map.center + Vec3(0, height, 0);
    chooseLights(frame, eye, *lights_);
    lights_->count = lights_->directional; // sunlight only: lamps are for the street, not the map
    const RenderStats kept = stats_;
    collect(frame, viewProjection, eye, *lights_);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    // Flat and bright: a map, not a view.
    drawSurfaces(opaque_, viewProjection, eye, *lights_, {Vec3(0.75f), Vec3(0.6f), Vec3(0), 0});
    stats_ = kept;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return m.color;
}

void WorldRenderer::releaseUnusedMaps() {
    for (auto it = maps_.begin(); it != maps_.end();) {
        MapPicture& m = it->second;
        if (m.used) {
            m.used = false;
            ++it;
            continue;
        }
        glDeleteFramebuffers(1, &m.framebuffer);
        glDeleteTextures(1, &m.color);
        glDeleteRenderbuffers(1, &m.depth);
        it = maps_.erase(it);
    }
}

void WorldRenderer::drawGlows(const Mat4& viewProjection) {
    if (glows_.empty()) return;
    glow_.use();
    glUniformMatrix4fv(glowViewProjection_, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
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

void WorldRenderer::drawBillboards(const FrameScene& frame, const Mat4& view, const Mat4& viewProjection) {
    billboardData_.clear();
    // The camera's right and up in world space: rows of the view matrix.
    const Vec3 right(view[0][0], view[1][0], view[2][0]);
    const Vec3 up(view[0][1], view[1][1], view[2][1]);
    auto quad = [&](Vec3 centre, float size, const Color& color) {
        if (billboardData_.size() / 4 >= kMaxBillboards || color.a <= 0) return;
        const Vec3 r = right * (size * 0.5f), u = up * (size * 0.5f);
        const uint32_t rgba = packColor(color);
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
    glDrawElements(GL_TRIANGLES, GLsizei(billboardData_.size() / 4 * 6), GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
}

void WorldRenderer::drawTexts(const FrameScene& frame, const Mat4& viewProjection, Vec3 eye, engine::Vec2 screen, const UiState& ui) {
    // Texts and world canvases read the right way round from whichever side they are seen.
    auto facing = [&](const Mat4& model) {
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
            const engine::Vec2 lo{origin.x + g.min.x, origin.y - g.max.y}, hi{origin.x + g.max.x, origin.y - g.min.y};
            if (g.sprite < 0) {
                textBatch_.rect(nullptr, lo, hi, g.uvMin, g.uvMax, t.color);
            } else if (const engine::Sprite* s = t.inlineSprite(g.sprite); s && s->texture) {
                const float w = float(std::max(1, s->texture->width)), h = float(std::max(1, s->texture->height));
                const bool whole = s->width <= 0 || s->height <= 0;
                const engine::Vec2 uv0 = whole ? engine::Vec2(0) : engine::Vec2(float(s->x) / w, float(s->y) / h);
                const engine::Vec2 uv1 = whole ? engine::Vec2(1) : engine::Vec2(float(s->x + s->width) / w, float(s->y + s->height) / h);
                // Pictures keep their own colours.
                textBatch_.rect(s->texture, lo, hi, uv0, uv1, Color{1, 1, 1, t.color.a});
            }
        }
        const float unit = t.characterSize * kTextUnitsPerPixel;
        ui_.drawInWorld(textBatch_, viewProjection * facing(item.model) * glm::scale(Mat4(1), Vec3(unit, unit, unit)));
        ++stats_.texts;
    }
    for (const CanvasItem& item : frame.worldCanvases) {
        textBatch_.clear();
        builder_.build(*item.canvas, screen, ui, textBatch_);
        ui_.drawInWorld(textBatch_, viewProjection * facing(item.model));
    }
}

} // namespace window
