/*
 * Turns the sun's direction into sky colours and ambient light, and paints that sky with one
 * screen-filling triangle. skyFor is plain arithmetic without GL; its SkyLook goes to
 * SkyPainter::draw, which hands the sky's part to the shader. The painter makes its GL objects in
 * the constructor and frees them in the destructor, so a GL context must be current for both. Draw
 * after the scene, so that the depth test can reject the covered pixels.
 */
#include "platform/window/sky.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>

namespace window {

namespace {

using engine::Vec3;

// The sky at a few heights of the sun (the sine of its elevation), blended in between.
struct SkyKey {
    float height;
    Vec3 zenith, horizon, glow;
};
// Heights must rise strictly: skyFor searches them in order and divides by the gap between
// neighbours.
constexpr std::array<SkyKey, 5> kKeys{{
    {-0.30f, {0.010f, 0.014f, 0.040f}, {0.030f, 0.045f, 0.090f}, {0, 0, 0}},
    {-0.10f, {0.050f, 0.060f, 0.160f}, {0.300f, 0.170f, 0.200f}, {0.20f, 0.06f, 0.02f}},
    {0.06f, {0.260f, 0.340f, 0.600f}, {0.980f, 0.600f, 0.340f}, {1.00f, 0.55f, 0.25f}},
    {0.30f, {0.220f, 0.440f, 0.820f}, {0.640f, 0.760f, 0.900f}, {0.90f, 0.85f, 0.70f}},
    {1.00f, {0.180f, 0.400f, 0.800f}, {0.600f, 0.740f, 0.900f}, {0.80f, 0.80f, 0.70f}},
}};

// Vertices 0, 1 and 2 land at (-1,-1), (3,-1) and (-1,3), which covers the screen without a vertex
// buffer. With z and w both 1 the depth is the farthest there is.
const char* const kVertex = R"(#version 330 core
uniform mat3 uCameraToWorld;
uniform vec2 uProjectionScale; // 1 / the projection's x and y scale
out vec3 vDirection;
void main() {
    // One triangle over the whole screen, on the far plane.
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vDirection = uCameraToWorld * vec3(p * uProjectionScale, -1.0);
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The power of 6 makes the wide halo and the power of 900 the small disc. Stars come from hashing
// the direction's cell: the 0.9975 threshold lights about one cell in 400, and smoothstep fades
// them out towards the horizon.
const char* const kFragment = R"(#version 330 core
in vec3 vDirection;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uSunGlow;
uniform vec3 uToSun;
uniform float uStars;
out vec4 outColor;
void main() {
    vec3 d = normalize(vDirection);
    float up = max(d.y, 0.0);
    vec3 color = mix(uHorizon, uZenith, sqrt(up));
    // Below the horizon (past the ground's edge) the haze thickens into the horizon's colour.
    color = d.y < 0.0 ? uHorizon * (1.0 - 0.25 * min(-d.y * 4.0, 1.0)) : color;
    float s = max(dot(d, uToSun), 0.0);
    color += uSunGlow * (0.45 * pow(s, 6.0) + 4.0 * pow(s, 900.0));
    if (uStars > 0.0) {
        vec3 cell = floor(d * 220.0);
        float h = fract(sin(dot(cell, vec3(12.9898, 78.233, 37.719))) * 43758.5453);
        color += vec3(0.9, 0.92, 1.0) * (step(0.9975, h) * uStars * smoothstep(0.0, 0.25, d.y) * (0.4 + 0.6 * fract(h * 97.0)));
    }
    outColor = vec4(color, 1.0);
}
)";

} // namespace

SkyLook skyFor(Vec3 sunDirection) {
    const float len = glm::length(sunDirection);
    // A direction of almost no length cannot be normalised, so the sun is then put straight
    // overhead.
    const Vec3 toSun = len > 1e-6f ? -sunDirection / len : Vec3(0, 1, 0);
    const float h = std::clamp(toSun.y, kKeys.front().height, kKeys.back().height);
    // The search stops at the last pair, so i + 1 stays a valid key. A height of 0.18 lies between
    // 0.06 and 0.30, which gives i = 2 and t = 0.5.
    size_t i = 0;
    while (i + 2 < kKeys.size() && h > kKeys[i + 1].height) ++i;
    const SkyKey &a = kKeys[i], &b = kKeys[i + 1];
    const float t = (h - a.height) / (b.height - a.height);
    SkyLook s;
    s.zenith = glm::mix(a.zenith, b.zenith, t);
    s.horizon = glm::mix(a.horizon, b.horizon, t);
    s.sunGlow = glm::mix(a.glow, b.glow, t);
    s.toSun = toSun;
    // Uses the unclamped height: no stars at -0.08 or above, half at -0.155, all from -0.23 down.
    s.stars = std::clamp((-0.08f - toSun.y) / 0.15f, 0.f, 1.f);
    // Surfaces lit by the sky: bright under a day sky, a dim blue at night, never pitch black.
    s.ambientSky = glm::mix(s.zenith, s.horizon, 0.4f) * 0.85f + Vec3(0.05f, 0.055f, 0.07f);
    // Moonlight: enough to read the street and the cars by at night.
    s.ambientSky += Vec3(0.06f, 0.075f, 0.11f) * s.stars;
    s.ambientGround = s.horizon * 0.25f + Vec3(0.03f);
    return s;
}

SkyPainter::SkyPainter() : program_("sky", kVertex, kFragment) {
    cameraToWorld_ = program_.uniform("uCameraToWorld");
    projectionScale_ = program_.uniform("uProjectionScale");
    zenith_ = program_.uniform("uZenith");
    horizon_ = program_.uniform("uHorizon");
    sunGlow_ = program_.uniform("uSunGlow");
    toSun_ = program_.uniform("uToSun");
    stars_ = program_.uniform("uStars");
    glGenVertexArrays(1, &vao_); // a core profile draws nothing without one
}

SkyPainter::~SkyPainter() { glDeleteVertexArrays(1, &vao_); }

void SkyPainter::draw(const SkyLook& sky, const engine::Mat4& view, const engine::Mat4& projection) {
    program_.use();
    // The transpose equals the inverse only for a pure rotation, so the view must not scale.
    const glm::mat3 cameraToWorld = glm::transpose(glm::mat3(view)); // the view's rotation, inverted
    glUniformMatrix3fv(cameraToWorld_, 1, GL_FALSE, glm::value_ptr(cameraToWorld));
    glUniform2f(projectionScale_, 1.f / projection[0][0], 1.f / projection[1][1]);
    glUniform3fv(zenith_, 1, glm::value_ptr(sky.zenith));
    glUniform3fv(horizon_, 1, glm::value_ptr(sky.horizon));
    glUniform3fv(sunGlow_, 1, glm::value_ptr(sky.sunGlow));
    glUniform3fv(toSun_, 1, glm::value_ptr(sky.toSun));
    glUniform1f(stars_, sky.stars);
    glDepthMask(GL_FALSE);
    // The sky lies at depth 1, the same as a buffer cleared to 1, so GL_LESS would reject it
    // everywhere.
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    // Culling and depth writes are on after this, whatever they were before the call.
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
}

} // namespace window
