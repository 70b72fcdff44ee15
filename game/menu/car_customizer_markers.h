#pragma once
// Markers on a car template's customisable parts, so code finds them by type: the body, glass,
// neon projector, each wheel rim, each brake caliper, and the 3D text of the avatar badge.
// They have no fields and no behaviour.
#include "platform/engine/engine.h"

namespace game {

class CarCustomizer : public engine::Component {};
class CarCustomizer_Glass : public engine::Component {};
class CarCustomizer_Neon : public engine::Component {};
class CArCustomizer_Whell : public engine::Component {};
class CarCustomize_Caliper : public engine::Component {};
class CarCustomize_Avatar : public engine::Component {};

} // namespace game
