#pragma once
// GLSL of the world renderer: lit surfaces, projector glows and camera-facing billboards.

namespace window::shaders {

// What changes slowly over a surface (the sky's light and reflection, the view-angle term, the
// fog) is worked out per vertex: a software renderer pays for every instruction per pixel.
inline const char* const kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
uniform vec4 uUvTransform; // tiling xy, offset zw
uniform vec3 uEye;
uniform vec3 uSkyColor;
uniform vec3 uGroundColor;
uniform float uFogDensity;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec3 vAmbient;    // the sky's light on this side
out vec3 vReflection; // the sky seen in the surface
out float vGrazing;   // how edge-on the surface is seen, 0 to 1
out float vFog;

vec3 environment(vec3 d) {
    vec3 horizon = mix(uGroundColor, uSkyColor, 0.6) * 1.3;
    return d.y >= 0.0 ? mix(horizon, uSkyColor * 1.5, sqrt(d.y)) : mix(horizon, uGroundColor * 0.8, sqrt(-d.y));
}

void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vec3 n = normalize(uNormalMatrix * aNormal);
    vNormal = n;
    vUv = aUv * uUvTransform.xy + uUvTransform.zw;
    vec3 toEye = uEye - world.xyz;
    vec3 v = normalize(toEye);
    vAmbient = mix(uGroundColor, uSkyColor, n.y * 0.5 + 0.5);
    vReflection = environment(reflect(-v, n));
    vGrazing = pow(1.0 - abs(dot(n, v)), 5.0);
    // Clear nearby, thickening with distance, so the city's edge fades into the sky.
    float haze = uFogDensity * length(toEye);
    vFog = 1.0 - exp(-haze * haze);
    gl_Position = uViewProjection * world;
}
)";

// A small physically minded model: metals reflect in their own colour and lose their diffuse
// light; glossiness narrows the highlight and strengthens the reflection of the sky.
// SUNS and LAMPS (directional, then point and spot lights) are fixed per program, so the light
// loops unroll with constant indices: a software renderer pays dearly for branches and for
// indexing uniforms by a variable.
inline const char* const kLitFragment = R"(#version 330 core
#ifndef SUNS
#define SUNS 0
#endif
#ifndef LAMPS
#define LAMPS 0
#endif
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec3 vAmbient;
in vec3 vReflection;
in float vGrazing;
in float vFog;
uniform sampler2D uTexture;
uniform vec4 uColor;
uniform float uMetallic;
uniform float uGlossiness;
uniform vec2 uHighlight;        // exponent, and the factor that keeps its energy
uniform vec3 uEmission;
uniform float uCutoff;
uniform vec3 uEye;
uniform vec4 uLightPosition[8];  // xyz, range (8: WorldRenderer::kMaxLightsPerDraw)
uniform vec4 uLightColor[8];     // rgb times intensity
uniform vec4 uLightDirection[8]; // where it shines, cosine of the half cone (-2 for a point light)
uniform vec3 uFogColor;
uniform vec3 uNightWindows;      // zero by day and for blended surfaces
out vec4 outColor;

vec3 shade(vec3 n, vec3 v, vec3 l, vec3 radiance, vec3 diffuse, vec3 f0) {
    float ndl = max(dot(n, l), 0.0);
    float highlight = pow(max(dot(n, normalize(l + v)), 0.0), uHighlight.x) * uHighlight.y;
    return radiance * ndl * (diffuse + f0 * highlight);
}

void main() {
    vec4 texel = texture(uTexture, vec2(vUv.x, 1.0 - vUv.y));
    vec4 albedo = texel * uColor;
#ifdef CUTOUT
    // Only cut-out materials discard: a shader that may discard loses the early depth test.
    if (albedo.a < uCutoff) discard;
#endif
    vec3 n = normalize(gl_FrontFacing ? vNormal : -vNormal);
    vec3 v = normalize(uEye - vWorld);
    float g = uGlossiness;
    vec3 diffuse = albedo.rgb * (1.0 - uMetallic);
    vec3 f0 = mix(vec3(0.04), albedo.rgb, uMetallic);
    vec3 color = diffuse * vAmbient + vReflection * (f0 + (1.0 - f0) * vGrazing * g) * (0.15 + 0.85 * g);
    for (int i = 0; i < SUNS; ++i)
        color += shade(n, v, -uLightDirection[i].xyz, uLightColor[i].rgb, diffuse, f0);
    for (int i = SUNS; i < SUNS + LAMPS; ++i) {
        vec3 d = uLightPosition[i].xyz - vWorld;
        float dist = length(d);
        vec3 l = d / max(dist, 1e-4);
        float r = dist / uLightPosition[i].w;
        float reach = clamp(1.0 - r * r, 0.0, 1.0);
        float outer = uLightDirection[i].w;
        float cone = smoothstep(outer, mix(outer, 1.0, 0.3), dot(-l, uLightDirection[i].xyz));
        // Lamps light without a highlight of their own: the sun and the sky give the shine,
        // and a lamp's pixels stay cheap enough for a street of them.
        color += uLightColor[i].rgb * (reach * reach * cone * max(dot(n, l), 0.0)) * diffuse;
    }
    color += uEmission;
#ifndef CUTOUT
    // An opaque surface's texture alpha below one marks a window lit after dark (facades).
    color += uNightWindows * (1.0 - texel.a);
#endif
    // Glass seen edge-on reflects more and lets less through.
    outColor = vec4(mix(color, uFogColor, vFog), mix(albedo.a, 1.0, vGrazing * g));
}
)";

inline const char* const kGlowVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProjection;
out vec2 vUv;
void main() {
    vUv = aUv;
    gl_Position = uViewProjection * uModel * vec4(aPosition, 1.0);
}
)";

// Added to what is beneath, as light is.
inline const char* const kGlowFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uTexture;
uniform vec4 uColor;
out vec4 outColor;
void main() {
    vec4 t = texture(uTexture, vec2(vUv.x, 1.0 - vUv.y));
    outColor = vec4(t.rgb * uColor.rgb * t.a * uColor.a * 2.0, 1.0);
}
)";

// Takes light away from what is beneath, as a shadow does.
inline const char* const kShadowFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uTexture;
uniform float uStrength;
out vec4 outColor;
void main() {
    outColor = vec4(0.0, 0.0, 0.0, texture(uTexture, vUv).a * uStrength);
}
)";

inline const char* const kBillboardVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

inline const char* const kBillboardFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 outColor;
void main() {
    outColor = texture(uTexture, vUv) * vColor;
    if (outColor.a <= 0.003) discard;
}
)";

} // namespace window::shaders
