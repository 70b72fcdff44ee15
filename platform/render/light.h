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

// A soft dark patch on the ground under an object with no wheels to find the ground by (a
// pickup), so it sits in the street rather than floating over it: `size` metres across, centred
// on the object's origin. Cars get theirs from their wheels.
class ContactShadow : public Component {
public:
    float size = 1.5f;
    float strength = 0.5f; // how much of the light beneath it takes away at its middle, 0 to 1

    static void bind(engine::TypeBuilder<ContactShadow>& t);
};

} // namespace engine
