#pragma once
// What the world renderer drew in its last frame.

namespace window {

struct RenderStats {
    int meshDraws = 0;   // draw calls of lit meshes
    int culled = 0;      // mesh slots outside the camera's view
    int distant = 0;     // mesh slots drawn as their coarser stand-in
    int triangles = 0;   // of the lit meshes drawn
    int glows = 0;
    int particles = 0;   // particles and smoke puffs
    int texts = 0;
};

} // namespace window
