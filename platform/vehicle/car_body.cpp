/*
 * Reads and writes a car's body lines as JSON and fits the body parts to them. The codec checks
 * and stores the lines; shape() adds the size and wheel positions found on the car itself; apply()
 * names a mesh for each shaped part from that result and moves the smaller parts to their places.
 * CarSetup and the wheel objects therefore need to be in place before apply() runs.
 */
#include "platform/vehicle/car_body.h"

#include "platform/render/render.h"
#include "platform/ui/text_mesh_3d.h"
#include "platform/vehicle/car_setup.h"

#include <algorithm>

namespace engine {

namespace {
struct LineField {
    const char* key;
    float content::CarBodyShape::*number;
};
// Reading and writing share this table, so a new line needs one entry here. Width, wheel radius
// and the other layout values are absent on purpose: shape() fills them, and a key for one is
// refused as unknown.
constexpr LineField kLineFields[] = {
    {"noseHeight", &content::CarBodyShape::noseHeight},     {"bonnetHeight", &content::CarBodyShape::bonnetHeight},
    {"bootHeight", &content::CarBodyShape::bootHeight},     {"roofLength", &content::CarBodyShape::roofLength},
    {"roofCentre", &content::CarBodyShape::roofCentre},     {"windscreenRake", &content::CarBodyShape::windscreenRake},
    {"rearRake", &content::CarBodyShape::rearRake},         {"shoulderWidth", &content::CarBodyShape::shoulderWidth},
    {"roofWidth", &content::CarBodyShape::roofWidth},
};
} // namespace

Value Codec<content::CarBodyShape>::read(const content::CarBodyShape& v) {
    Json out = {{"style", v.style}};
    for (const auto& f : kLineFields) out[f.key] = v.*f.number;
    return Value::of(std::move(out));
}

void Codec<content::CarBodyShape>::write(content::CarBodyShape& v, const Json& j, const RefResolver&) {
    if (!j.is_object()) throw DataError("expected a car body {\"style\": ..., \"bonnetHeight\": ...}, got " + describeJson(j));
    // Works on a copy that is assigned at the end, so a bad key or value throws with v unchanged.
    // Keys left out keep the values v had.
    content::CarBodyShape out = v;
    for (auto& [key, value] : j.items()) {
        if (key == "style") {
            const auto& styles = content::carBodyStyles();
            if (!value.is_string() || std::find(styles.begin(), styles.end(), value.get<std::string>()) == styles.end())
                throw DataError("\"style\": " + describeJson(value) + " is not a body style");
            out.style = value.get<std::string>();
            continue;
        }
        // The init-capture is needed because a structured binding could not be captured by name
        // before C++20.
        const auto* f = std::find_if(std::begin(kLineFields), std::end(kLineFields), [&k = key](const LineField& l) { return k == l.key; });
        if (f == std::end(kLineFields)) throw DataError("unknown car body line \"" + key + "\"");
        // Written as a negated <= so that NaN, which fails every comparison, is rejected as well.
        if (!isFloatNumber(value) || !(std::abs(value.get<double>()) <= 90))
            throw DataError("\"" + key + "\": expected a number from -90 to 90, got " + describeJson(value));
        out.*f->number = value.get<float>();
    }
    v = out;
}

} // namespace engine

namespace vehicle {

using engine::SceneObject;
using engine::Vec3;
namespace content = engine::content;

void CarBody::bind(engine::TypeBuilder<CarBody>& t) { t.field("lines", &CarBody::lines).method("apply", &CarBody::apply); }

content::CarBodyShape CarBody::shape() const {
    // A copy, so that lines keeps what the table gave and layout values do not leak into it.
    // Without a CarSetup or the wheel objects, the copy's own values stand.
    content::CarBodyShape s = lines;
    SceneObject& car = object();
    if (const auto* setup = car.getComponent<CarSetup>()) {
        s.width = setup->size.x;
        s.height = setup->size.y;
        s.length = setup->size.z;
        s.clearance = setup->groundClearance;
        s.wheelRadius = std::max(0.1f, setup->wheelRadius);
    }
    // The wheels where CarSetup put them: the arches go round them, whatever the layout rule.
    if (const SceneObject* front = car.findChild("Wheels/FrontLeft")) {
        // A left wheel at x -0.8 gives a track of 0.8, the distance from the centre line to one
        // wheel. The position is relative to Wheels, so it matches the car's space as long as
        // Wheels sits at the car's origin.
        s.track = std::abs(front->localPosition().x);
        s.frontAxle = front->localPosition().z;
    }
    if (const SceneObject* rear = car.findChild("Wheels/RearLeft")) s.rearAxle = rear->localPosition().z;
    return s;
}

namespace {

// Accepts null, so a car lacking one of the parts is still shaped. Position and scale are reset
// because the mesh is built to size, and a leftover offset or stretch would distort it.
void drawPart(SceneObject* o, const std::string& mesh) {
    if (!o) return;
    if (auto* filter = o->getComponent<engine::MeshFilter>()) filter->mesh = o->world().assets().get<engine::Mesh>(mesh);
    o->setLocalPosition(Vec3(0));
    o->setLocalScale(Vec3(1));
}

// Moves a lamp (or plate, badge, hinge) to its place on the body; a lamp drawn as a block takes
// the place's size, and a round one becomes a disc facing along the car.
void placeOn(SceneObject& o, const content::CarBodyShape& shape) {
    // The place is looked up by the object's name, so renaming a part changes or loses its place;
    // a part with no place stays where it is.
    const auto place = content::carBodyPlace(shape, o.name());
    if (!place) return;
    o.setLocalPosition(place->centre);
    // A zero size means a position alone; using it as a scale would flatten the part to nothing.
    if (place->size == Vec3(0)) return;
    // The plate's text keeps to the plate, however long the player's name.
    if (auto* text = o.getComponent<engine::TextMesh3D>(); text && o.name() == "NumberPlate") text->maxWidth = place->size.x;
    auto* filter = o.getComponent<engine::MeshFilter>();
    if (!filter) return;
    if (place->round) {
        filter->mesh = o.world().assets().get<engine::Mesh>("cylinder/20");
        o.setLocalEulerAngles({90, 0, 0});
        // The scale applies before the quarter turn about x, which lays the cylinder's y axis
        // along z, so y and z swap: a place of 0.2 x 0.3 x 0.05 is scaled 0.2, 0.05, 0.3.
        o.setLocalScale({place->size.x, place->size.z, place->size.y});
    } else {
        o.setLocalScale(place->size);
    }
}

} // namespace

// Sets meshes and places outright and adds nothing up, so it can be run again after the lines
// change.
void CarBody::apply() {
    SceneObject& car = object();
    const content::CarBodyShape s = shape();
    SceneObject* body = car.findChild("Body");
    drawPart(body, content::carBodyMeshName(content::CarBodyPart::Body, s));
    drawPart(car.findChild("Glass"), content::carBodyMeshName(content::CarBodyPart::Glass, s));
    // Glass hangs on the car and is done by now; the parts up to the door hang under Body.
    if (!body) return;
    drawPart(body->findChild("Trim"), content::carBodyMeshName(content::CarBodyPart::Trim, s));
    drawPart(body->findChild("Bright"), content::carBodyMeshName(content::CarBodyPart::Bright, s));
    for (SceneObject* part : body->children()) placeOn(*part, s);
    // The door hangs on its hinge, which the loop above can move; drawPart sets the door's local
    // position to zero, so it sits exactly at the hinge.
    if (SceneObject* door = body->findChild("DoorHinge/Door")) drawPart(door, content::carBodyMeshName(content::CarBodyPart::Door, s));
    for (const char* name : {"NumberPlate", "AvatarBadge"})
        if (SceneObject* o = car.findChild(name)) placeOn(*o, s);
}

} // namespace vehicle
