#pragma once
// The root of a UI tree. A screen-space canvas covers the screen; with scaleWithScreenSize its
// children are laid out in reference pixels and scaled to the real screen, so one layout serves
// phones of every size. A world-space canvas (floating reward texts, speed boards) is laid out
// in its own UiRect's units and placed by its object's transform.
#include "platform/engine/engine.h"

namespace engine {

enum class CanvasMode { ScreenSpace = 0, WorldSpace = 1 };

class Canvas : public Component {
public:
    CanvasMode renderMode = CanvasMode::ScreenSpace;
    int sortOrder = 0;                 // canvases draw in increasing order, later ones on top
    bool scaleWithScreenSize = false;  // otherwise one canvas unit is one pixel times scaleFactor
    Vec2 referenceResolution{800, 600};
    float matchWidthOrHeight = 0;      // 0: scale by width, 1: by height, between: a blend of both
    float scaleFactor = 1;             // with constant pixel size

    // Screen pixels per canvas unit on a screen of this size (1 for a world-space canvas).
    float scaleFor(Vec2 screenSize) const;

    static void bind(engine::TypeBuilder<Canvas>& t);
};

} // namespace engine
