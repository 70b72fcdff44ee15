/*
 * Maps property names to getter and setter calls on a scene object. Reading wraps the result in a
 * Value and gives nullopt for an unknown name. Writing converts the JSON to the setter's type
 * before the setter runs, so a bad value throws and leaves the object as it was. Names are
 * compared one by one in separate chains, so a new settable property needs a branch in both, and
 * in the text check too if it takes a string.
 */
#include "platform/driver/object_properties.h"

#include "platform/engine/reflect.h"

namespace driver {

namespace {
using engine::Json;
using engine::Value;
using engine::Vec3;

Value vec(const Vec3& v) { return Value::of(Json::array({v.x, v.y, v.z})); }

// A null object is allowed and keeps the Object kind, so a missing parent reads as an empty
// reference rather than as an unknown property.
Value objectValue(engine::SceneObject* o) {
    Value v;
    v.kind = Value::Kind::Object;
    v.object = o;
    return v;
}

Vec3 toVec(const Json& j) {
    Vec3 v;
    engine::readFloats(j, &v.x, 3, 3, "[x, y, z]");
    return v;
}

bool toBool(const Json& j) {
    // Numbers are refused here: 1 or 0 must already have become a JSON boolean.
    if (!j.is_boolean()) throw engine::DataError("expected true or false, got " + engine::describeJson(j));
    return j.get<bool>();
}

std::string toText(const Json& j) {
    if (!j.is_string()) throw engine::DataError("expected a string, got " + engine::describeJson(j));
    return j.get<std::string>();
}
} // namespace

std::optional<Value> readObjectProperty(engine::SceneObject& o, std::string_view n) {
    if (n == "name") return Value::of(o.name());
    if (n == "tag") return Value::of(o.tag());
    if (n == "layer") return Value::of(o.layer());
    if (n == "active") return Value::of(o.activeInHierarchy());
    if (n == "activeSelf") return Value::of(o.activeSelf());
    if (n == "position") return vec(o.position());
    if (n == "localPosition") return vec(o.localPosition());
    if (n == "eulerAngles") return vec(o.eulerAngles());
    if (n == "localEulerAngles") return vec(o.localEulerAngles());
    if (n == "localScale") return vec(o.localScale());
    if (n == "parent") return objectValue(o.parent());
    if (n == "children") {
        Value v;
        v.kind = Value::Kind::Array;
        for (engine::SceneObject* c : o.children()) v.items.push_back(objectValue(c));
        return v;
    }
    return std::nullopt;
}

bool isTextProperty(std::string_view n) { return n == "name" || n == "tag"; }

// There is no branch for parent or children, so writing them returns false just as an unknown name
// does.
bool writeObjectProperty(engine::SceneObject& o, std::string_view n, const Json& j) {
    if (n == "name") o.setName(toText(j));
    else if (n == "tag") o.setTag(toText(j));
    else if (n == "layer") {
        if (!j.is_number_integer()) throw engine::DataError("expected an integer, got " + engine::describeJson(j));
        o.setLayer(j.get<int>());
    } else if (n == "active" || n == "activeSelf") o.setActive(toBool(j));
    else if (n == "position") o.setPosition(toVec(j));
    else if (n == "localPosition") o.setLocalPosition(toVec(j));
    else if (n == "eulerAngles") o.setEulerAngles(toVec(j));
    else if (n == "localEulerAngles") o.setLocalEulerAngles(toVec(j));
    else if (n == "localScale") o.setLocalScale(toVec(j));
    else return false;
    return true;
}

} // namespace driver
