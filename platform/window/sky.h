#pragma once
// The sky over an outdoor camera: a gradient from the horizon to the zenith that follows the
// sun (blue by day, warm while the sun is low, dark with stars at night), and the light and haze
// that go with it, so the city's surfaces and its far edge take the sky's colour.
#include "platform/engine/engine.h"
#include "platform/window/gl_program.h"

namespace window {

struct SkyLook {
    engine::Vec3 zenith{0}, horizon{0};
    engine::Vec3 sunGlow{0};   // the halo and disc round the sun, zero once it has set
    engine::Vec3 toSun{0, 1, 0};
    float stars = 0;           // 0 by day, 1 in full night
    engine::Vec3 ambientSky{0}, ambientGround{0}; // the light from above and from below
};

// The sky for a sun shining along `sunDirection` (world space, pointing down by day).
SkyLook skyFor(engine::Vec3 sunDirection);

// Draws the sky behind what is already in the depth buffer: only pixels nothing covers are
// shaded, which a software renderer needs.
class SkyPainter {
public:
    SkyPainter();
    ~SkyPainter();
    SkyPainter(const SkyPainter&) = delete;
    SkyPainter& operator=(const SkyPainter&) = delete;
    void draw(const SkyLook& sky, const engine::Mat4& view, const engine::Mat4& projection);

private:
    GlProgram program_;
    GLint cameraToWorld_, projectionScale_, zenith_, horizon_, sunGlow_, toSun_, stars_;
    GLuint vao_ = 0;
};

} // namespace window
