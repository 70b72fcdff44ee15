#pragma once
// Draws UI batches with OpenGL: on the screen (pixels, origin bottom-left) or in the world
// (world-space canvases and 3D texts, through a model-view-projection matrix, depth-tested).
#include "platform/window/gl_program.h"
#include "platform/window/gpu_cache.h"
#include "platform/window/ui_batch.h"
#include "platform/window/ui_font.h"

namespace window {

class UiRenderer {
public:
    UiRenderer(const UiFont& font, GpuCache& cache);
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    void drawOnScreen(const UiBatch& batch, engine::Vec2 screen);
    // Depth-tested against the scene but not writing depth, so overlapping glyphs blend.
    void drawInWorld(const UiBatch& batch, const engine::Mat4& modelViewProjection);

private:
    void draw(const UiBatch& batch, const engine::Mat4& transform);

    GpuCache& cache_;
    GlProgram program_;
    GLint transform_ = -1;
    GLuint fontTexture_ = 0, vao_ = 0, vertexBuffer_ = 0, indexBuffer_ = 0;
};

} // namespace window
