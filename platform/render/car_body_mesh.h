#pragma once
// Car bodies made from a few lines instead of art files. A body is drawn in five parts, each its
// own mesh so each keeps its own material: the painted body, the glass, the black trim (bumpers,
// sills, grille, door lines, wings), the bright parts (chrome, exhaust tips) and the driver's
// door, which swings on its hinge. The lamps, plate and badge sit on places read from the same
// lines, so they follow each car's nose and tail.
//
// Mesh names: car-body/<part>/<style>/<17 numbers> (see carBodyMeshName); the numbers are the
// car's layout and its lines, in metres and degrees, so the same car gives the same name and the
// content cache makes each body once. car-body-far/... and car-body-farther/... (same numbers)
// are coarser stand-ins for a car further away, each named by the one before (Mesh::distantName).
#include "platform/engine/asset.h"
#include "platform/engine/math.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine::content {

enum class CarBodyPart { Body, Glass, Trim, Bright, Door };

struct CarBodyShape {
    std::string style = "Sedan"; // one of carBodyStyles()
    // The car's layout, from its physics set-up: the body is built round it.
    float width = 1.8f, height = 1.4f, length = 4.2f, clearance = 0.3f;
    float wheelRadius = 0.34f, track = 0.76f, frontAxle = 1.35f, rearAxle = -1.35f;
    // The body's own lines. Heights are above the ground; rakes are degrees from upright.
    float noseHeight = 0.7f;    // top of the nose at the very front
    float bonnetHeight = 0.9f;  // bonnet at the foot of the windscreen
    float bootHeight = 0.95f;   // boot lid (or hatch foot, or bed rails) at the tail
    float roofLength = 1.2f;    // the flat of the roof
    float roofCentre = -0.2f;   // middle of the roof, forward of the car's middle
    float windscreenRake = 58;
    float rearRake = 50;
    float shoulderWidth = 0.94f; // width at the shoulders (the belt line), share of the width
    float roofWidth = 0.74f;     // width of the roof, share of the width
};

// The styles a body may have: the sixteen of the car table.
const std::vector<std::string>& carBodyStyles();

std::string carBodyMeshName(CarBodyPart part, const CarBodyShape& shape);
// The mesh of that name, or null for a name outside the grammar.
std::shared_ptr<Mesh> makeCarBodyMesh(const std::string& name);

// Where a part of the car's dressing sits, in the car's own space (origin on the ground under its
// middle, +Z forward), and how big it is; `round` lamps are discs facing along Z.
struct CarBodyPlace {
    Vec3 centre{0};
    Vec3 size{0};
    bool round = false;
};
// Places by the name of the object that sits there: HeadlightLeft, HeadlampLeft, FogLightLeft,
// TailLightLeft, BrakeLightLeft, MarkerFrontLeft, MarkerRearLeft (and ...Right), Flasher,
// LightBarLeft/Right, NumberPlate, AvatarBadge, DoorHinge. Nothing for any other name.
std::optional<CarBodyPlace> carBodyPlace(const CarBodyShape& shape, std::string_view name);

} // namespace engine::content
