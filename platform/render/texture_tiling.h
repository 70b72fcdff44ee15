#pragma once
// Repeats a renderer's texture by its object's size rather than once a face, so one facade
// texture gives every building floors and windows of the same size however tall it is.
#include "platform/engine/engine.h"

namespace engine {

class TextureTiling : public Component {
public:
    // Metres the texture covers across and up, and the floors (rows of windows) it holds. The
    // repeat is stretched a little up so a whole number of floors fits the object's height.
    Vec2 tileSize{25.6f, 28.f};
    int rows = 8;

    void onCreate() override;
    static void bind(engine::TypeBuilder<TextureTiling>& t);
};

} // namespace engine
