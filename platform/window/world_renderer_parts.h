/*
 * The shared groundwork for drawing lit meshes: leaving out what a camera cannot see, holding its
 * lights, and owning the shader variants. Frustum takes its planes from a view-projection matrix
 * and tests world-space spheres; maxScale gives the factor by which a model matrix can enlarge a
 * local radius for such a test. LightSet keeps a camera's lights in parallel arrays, so one index
 * addresses all parts of a light. LitProgram compiles the shader for one count of suns and lamps
 * and looks up its uniforms once, which needs a current GL context.
 */
#pragma once
// Pieces the world renderer's files share: its light set and lit programs, and small helpers.
#include "platform/window/world_renderer.h"
#include "platform/window/world_shaders.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace window {

namespace detail {

inline engine::Vec3 rgb(const engine::Color& c) { return {c.r, c.g, c.b}; }

// The six planes of a view-projection matrix, pointing inwards.
struct Frustum {
    engine::Vec4 planes[6];
    // GLM stores columns, so the transpose makes t[i] row i of the matrix. A point is inside when
    // -w <= x <= w in clip space, and likewise for y and z, which gives the sums and differences
    // of the last row with the others.
    explicit Frustum(const engine::Mat4& m) {
        const engine::Mat4 t = glm::transpose(m);
        planes[0] = t[3] + t[0];
        planes[1] = t[3] - t[0];
        planes[2] = t[3] + t[1];
        planes[3] = t[3] - t[1];
        planes[4] = t[3] + t[2];
        planes[5] = t[3] - t[2];
        // Unit normals turn the plane equation into a distance in world units; without this the
        // comparison with a radius in sees() would be meaningless.
        for (engine::Vec4& p : planes) p /= glm::length(engine::Vec3(p));
    }
    // Errs towards drawing: a sphere just outside a corner can pass all six planes. With a signed
    // distance of -2 and a radius of 3 the sphere still reaches in and is kept.
    bool sees(engine::Vec3 centre, float radius) const {
        for (const engine::Vec4& p : planes)
            if (glm::dot(engine::Vec3(p), centre) + p.w < -radius) return false;
        return true;
    }
};

// Compares squared lengths of the three axis columns and takes one root at the end: scales of 1, 2
// and 3 give 3, and mirroring makes no difference.
inline float maxScale(const engine::Mat4& m) {
    return std::sqrt(std::max({glm::dot(engine::Vec3(m[0]), engine::Vec3(m[0])), glm::dot(engine::Vec3(m[1]), engine::Vec3(m[1])),
                               glm::dot(engine::Vec3(m[2]), engine::Vec3(m[2]))}));
}

} // namespace detail

// Every light that may reach what this camera sees; each draw takes the few that reach it.
struct WorldRenderer::LightSet {
    // Must stay within 256, as DrawItem stores its light indices in a uint8_t.
    static constexpr int kCapacity = 64;
    int count = 0, directional = 0;
    engine::Vec4 position[kCapacity]; // xyz, range
    engine::Vec4 color[kCapacity];    // rgb times intensity, type
    engine::Vec4 direction[kCapacity];
};

struct WorldRenderer::LitProgram {
    GlProgram program;
    GLint model, viewProjection, normalMatrix, uvTransform, color, metallic, glossiness, highlight, emission, cutoff, eye,
        lightPosition, lightColor, lightDirection, skyColor, groundColor, fogColor, fogDensity, nightWindows;
    uint64_t cameraPass = 0; // the pass whose camera values it holds

    // Suns and lamps together must not exceed the 8 entries of the shader's light arrays. For
    // example, 1, 3 and true give the defines SUNS 1, LAMPS 3 and CUTOUT. Variants differ in what
    // they read: uCutoff matters with CUTOUT, uNightWindows without it.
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
        nightWindows = p.uniform("uNightWindows");
        // glUniform writes to the program in use, so this comes first. The program keeps the
        // value, so texture unit 0 is set once here.
        p.use();
        glUniform1i(p.uniform("uTexture"), 0);
    }
};

} // namespace window
