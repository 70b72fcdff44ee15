/*
 * Uploads batches of UI triangles and draws them run by run, one texture per run. The constructor
 * builds the shader, the font texture and the vertex layout once; both public draws set the depth
 * test and pass their matrix to a common routine that streams the batch into the same two buffers.
 * A current OpenGL context is needed from construction through destruction.
 */
#include "platform/window/ui_renderer.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace window {

namespace {

const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uTransform;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uTransform * vec4(aPosition, 0.0, 1.0);
}
)";

// Fragments that are almost fully transparent are dropped, so they take no part in blending.
const char* kFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 outColor;
void main() {
    outColor = texture(uTexture, vUv) * vColor;
    if (outColor.a <= 0.002) discard;
}
)";

} // namespace

UiRenderer::UiRenderer(const UiFont& font, GpuCache& cache) : cache_(cache), program_("ui", kVertex, kFragment) {
    transform_ = program_.uniform("uTransform");
    // glUniform1i writes to the program in use, so this must come before it. Texture unit 0
    // matches the unit activated in draw.
    program_.use();
    glUniform1i(program_.uniform("uTexture"), 0);

    // The pixel font stays sharp when sampled nearest at its own size; linear keeps scaled text smooth.
    glGenTextures(1, &fontTexture_);
    glBindTexture(GL_TEXTURE_2D, fontTexture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, font.atlasWidth(), font.atlasHeight(), 0, GL_RGBA, GL_UNSIGNED_BYTE, font.atlasPixels());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vertexBuffer_);
    glGenBuffers(1, &indexBuffer_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    // The vertex array remembers this index buffer binding because it is bound at this point. That
    // is why draw binds only the vertex buffer again.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(2);
    // Colours are stored as four bytes and normalised on the way in, so 255 reaches the shader as
    // 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, rgba)));
    glBindVertexArray(0);
}

UiRenderer::~UiRenderer() {
    glDeleteBuffers(1, &vertexBuffer_);
    glDeleteBuffers(1, &indexBuffer_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteTextures(1, &fontTexture_);
}

void UiRenderer::drawOnScreen(const UiBatch& batch, engine::Vec2 screen) {
    glDisable(GL_DEPTH_TEST);
    // Maps pixel (0, 0) to the bottom-left corner and the screen size to the top-right, so y grows
    // upwards.
    draw(batch, glm::ortho(0.f, screen.x, 0.f, screen.y, -1.f, 1.f));
}

void UiRenderer::drawInWorld(const UiBatch& batch, const engine::Mat4& mvp) {
    glEnable(GL_DEPTH_TEST);
    // Less-or-equal lets UI lying at exactly the depth already stored still show.
    glDepthFunc(GL_LEQUAL);
    draw(batch, mvp);
}

void UiRenderer::draw(const UiBatch& batch, const engine::Mat4& transform) {
    if (batch.empty()) return;
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha gets its own factors so that coverage builds up properly: 0.5 over 0.5 gives 0.5 + 0.5
    // * 0.5 = 0.75, where using source alpha for both would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    program_.use();
    glUniformMatrix4fv(transform_, 1, GL_FALSE, glm::value_ptr(transform));
    glBindVertexArray(vao_);
    // Orphaning the buffers each time keeps the driver from waiting on the last frame's draw.
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(batch.vertices.size() * sizeof(UiVertex)), batch.vertices.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(batch.indices.size() * sizeof(uint32_t)), batch.indices.data(), GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    for (const UiRun& run : batch.runs) {
        // A ready GL texture wins, then an image looked up through the cache; a run with neither
        // uses the font atlas, which serves text.
        glBindTexture(GL_TEXTURE_2D, run.picture ? run.picture : run.texture ? cache_.texture(run.texture) : fontTexture_);
        // The offset is in bytes: a run starting at index 6 begins at byte 24.
        glDrawElements(GL_TRIANGLES, GLsizei(run.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(uintptr_t(run.firstIndex) * sizeof(uint32_t)));
    }
    glBindVertexArray(0);
    // Depth writes must be back on for later passes, as a depth clear also obeys this mask.
    // Blending, culling and the depth test stay as set here.
    glDepthMask(GL_TRUE);
}

} // namespace window
