#pragma once
// Beacon: makes a pickup or marker easy to find from afar. It turns `spinning` (a child that
// only shows, so the trigger volume stays still for the physics) about the vertical axis and
// puts a marker for its object on the city's minimap (the object tagged "MiniMap") while it
// exists. The glow itself is the template's light and emissive material.
#include "platform/engine/engine.h"
#include "platform/minimap/minimap.h"

#include <string>

namespace game {

class Beacon : public engine::Component {
public:
    engine::Ref<engine::SceneObject> spinning;
    float degreesPerSecond = 90;
    engine::Color markerColor = engine::Color::white();
    std::string markerIcon; // a sprite name; empty draws a dot

    void onStart() override;
    void onUpdate() override;
    void onDestroy() override;
    static void bind(engine::TypeBuilder<Beacon>& t);

private:
    engine::Ref<minimap::MiniMap> map_;
    // The last frame's turn, kept because frames are mostly the same length.
    float turnFor_ = -1, turnRate_ = 0;
    engine::Quat turn_{1, 0, 0, 0};
};

} // namespace game
