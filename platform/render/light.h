#pragma once
// A light source. The headlights, blinkers and siren lights are switched with the component's
// enabled flag or their object's active flag.
#include "platform/engine/engine.h"

namespace engine {

enum class LightType { Directional = 0, Point = 1, Spot = 2 };

class Light : public Component {
public:
    LightType type = LightType::Point;
    Color color = Color::white();
    float intensity = 1;
    float range = 10;      // metres; point and spot lights
    float spotAngle = 30;  // full cone angle in degrees; spot lights

    static void bind(engine::TypeBuilder<Light>& t);
};

} // namespace engine
