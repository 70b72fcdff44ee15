// The minimap's picture: the world's opaque surfaces seen from straight above, into a texture.
#include "platform/window/world_renderer_parts.h"

namespace window {

using engine::Color;
using engine::Mat4;
using engine::Vec3;
using engine::Vec4;
using detail::rgb;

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
    collect(frame, viewProjection, eye, *lights_, 0);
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

} // namespace window
