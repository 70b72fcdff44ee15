#pragma once
// Wheels in two parts that keep their own materials: the tyre (tread and rounded sidewalls, open
// in the middle) and the rim inside it (barrel, lips, hub and spokes, with gaps between the
// spokes through which the brake caliper shows). Both have their axle along X, are centred on
// the origin and are symmetric side to side, so one mesh serves both sides of a car.
#include "platform/engine/asset.h"

#include <memory>
#include <string>

namespace engine::content {

constexpr float kTyreRadius = 0.35f, kTyreWidth = 0.25f, kRimRadius = 0.235f;

// `level` 0 is the full wheel; 1 and 2 the coarser stand-ins drawn while the wheel is small on the
// screen ("tyre-far", "tyre-farther", "rim-far/<spokes>", "rim-farther/<spokes>"). Each level
// names the next.
std::shared_ptr<Mesh> makeTyre(const std::string& name, int level = 0);
std::shared_ptr<Mesh> makeRim(const std::string& name, int spokes, int level = 0);

} // namespace engine::content
