/*
 * Turns an address such as "Type.field[2]" or "#Object:Type.field" into steps, follows them
 * through the scene, and reads or sets the value they lead to. Parsing looks only at the text;
 * names are looked up while walking. The walk carries the current value together with the place it
 * came from, and replaces both at each owner it enters. Reading needs just the value, while
 * writing walks first and then uses the place to choose how the word is stored.
 */
#include "platform/driver/address.h"

#include "platform/driver/driver_error.h"
#include "platform/driver/name_lookup.h"
#include "platform/driver/object_properties.h"
#include "platform/driver/value_json.h"
#include "platform/driver/word_values.h"

#include "platform/engine/ref.h"
#include "platform/engine/reflect.h"

#include <charconv>

namespace driver {

using engine::Json;
using engine::Value;

// ---------------------------------------------------------------- parsing

namespace {
// These four characters separate the parts of an address, so no name can contain them: "#Wheel.L"
// means the object "Wheel" and the step "L". Spaces are allowed.
bool isNameChar(char c) { return c != '.' && c != '[' && c != ']' && c != ':'; }

// Consumes the rest of the text from `i`. For ".items[2].x" it appends the name "items", the index
// 2 and the name "x". Columns in messages count from 1.
void parseSteps(const std::string& text, size_t i, Address& a) {
    while (i < text.size()) {
        AddressStep step;
        if (text[i] == '.') {
            size_t end = ++i;
            while (end < text.size() && isNameChar(text[end])) ++end;
            if (end == i) throw DriverError("address \"" + text + "\": empty field name at column " + std::to_string(i + 1));
            step.name = text.substr(i, end - i);
            i = end;
        } else if (text[i] == '[') {
            const size_t close = text.find(']', i);
            if (close == std::string::npos) throw DriverError("address \"" + text + "\": missing ']'");
            const std::string digits = text.substr(i + 1, close - i - 1);
            auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), step.index);
            // from_chars stops at the first character that is no digit, so the end check is what
            // refuses "2x"; the error code covers text without a leading number and values too
            // large for the index.
            if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
                throw DriverError("address \"" + text + "\": index \"" + digits + "\" is not a whole number");
            step.isIndex = true;
            i = close + 1;
        } else {
            throw DriverError("address \"" + text + "\": expected '.field' or '[i]' at column " + std::to_string(i + 1));
        }
        a.steps.push_back(std::move(step));
    }
}

// Returns the position just after the name, where the caller goes on parsing; `what` only
// completes the error message.
size_t readName(const std::string& text, size_t i, std::string& out, const char* what) {
    size_t end = i;
    while (end < text.size() && isNameChar(text[end])) ++end;
    if (end == i) throw DriverError("address \"" + text + "\": missing " + what);
    out = text.substr(i, end - i);
    return end;
}
} // namespace

// "#Car:Engine.power[1]" gives object "Car", type "Engine" and the steps "power" and 1. Without
// '#', the first name is the component type and `object` stays empty, which is how walk() tells
// the two forms apart.
Address parseAddress(const std::string& text) {
    Address a;
    a.text = text;
    size_t i = 0;
    if (!text.empty() && text[0] == '#') {
        i = readName(text, 1, a.object, "object name after '#'");
        if (i < text.size() && text[i] == ':') i = readName(text, i + 1, a.type, "component type after ':'");
    } else {
        i = readName(text, 0, a.type, "component type");
    }
    const bool needsField = !a.type.empty();
    parseSteps(text, i, a);
    // walk() reads the name of the first step without checking when no object is given, so an
    // address with a type must start with a field. "#Car" alone has no type and may end there.
    if (needsField && (a.steps.empty() || a.steps.front().isIndex))
        throw DriverError("address \"" + text + "\": expected " + a.type + ".field");
    return a;
}

// ---------------------------------------------------------------- resolving

namespace {
// Where the value being read lives, so `set` can write it back.
struct Place {
    // None marks a value that can be read but not set.
    enum class Kind { None, Field, ComponentEnabled, ObjectProperty } kind = Kind::None;
    engine::Component* component = nullptr;
    const engine::FieldInfo* field = nullptr;
    // Empty when the address names the whole field; for "Type.list[2].x" it holds 2 and "x".
    std::vector<AddressStep> inner; // steps into the field's value
    engine::SceneObject* object = nullptr;
    std::string property;
};

struct Walk {
    Value value;
    Place place;
    std::string sofar; // the address up to here, for messages
};

Value componentValue(engine::Component* c) {
    Value v;
    v.kind = Value::Kind::Component;
    v.component = c;
    return v;
}

std::string fieldList(const engine::TypeInfo& t) {
    std::string out;
    // Lists the type's own fields first, then those of its base types up the chain.
    for (const engine::TypeInfo* b = &t; b; b = b->base)
        for (const auto& f : b->fields) out += (out.empty() ? "" : ", ") + f.name;
    return out.empty() ? "none" : out;
}

void stepIntoComponent(Walk& w, engine::Component& c, const std::string& name);

// The order decides when names clash: an object property wins over a component type, and that over
// a component's field.
void stepIntoObject(Walk& w, engine::SceneObject& o, const std::string& name) {
    if (auto v = readObjectProperty(o, name)) {
        w.value = *v;
        w.place = Place{};
        w.place.kind = Place::Kind::ObjectProperty;
        w.place.object = &o;
        w.place.property = name;
        return;
    }
    if (engine::Component* c = o.getComponent(name)) {
        w.value = componentValue(c);
        w.place = Place{};
        return;
    }
    // Lets "#Car.power" leave out the component type. With several components having such a field,
    // the first in the object's list is taken.
    for (const auto& c : o.components())
        if (!c->removed() && c->type().field(name)) return stepIntoComponent(w, *c, name);
    throw DriverError(w.sofar + ": object \"" + o.name() + "\" has no property, component or field named \"" + name + "\"");
}

// A declared field named "enabled" hides the component's own flag, since fields are tried first.
void stepIntoComponent(Walk& w, engine::Component& c, const std::string& name) {
    if (const engine::FieldInfo* f = c.type().field(name)) {
        w.value = f->read(c);
        w.place = Place{};
        w.place.kind = Place::Kind::Field;
        w.place.component = &c;
        w.place.field = f;
        return;
    }
    if (name == "enabled") {
        w.value = Value::of(c.enabled());
        w.place = Place{};
        w.place.kind = Place::Kind::ComponentEnabled;
        w.place.component = &c;
        return;
    }
    // Hands over only a name that stepIntoObject() resolves in its first two lookups. It hands
    // back only names that are fields here, so the two cannot call each other endlessly.
    if (readObjectProperty(c.object(), name) || c.object().getComponent(name)) return stepIntoObject(w, c.object(), name);
    throw DriverError(w.sofar + ": " + c.type().name + " has no field \"" + name + "\" (fields: " + fieldList(c.type()) + ")");
}

void stepIntoData(Walk& w, const AddressStep& s) {
    const Json& d = w.value.data;
    Json next;
    if (s.isIndex) {
        if (!d.is_array()) throw DriverError(w.sofar + " is not an array");
        if (s.index >= d.size())
            throw DriverError(w.sofar + "[" + std::to_string(s.index) + "] is out of range (" + std::to_string(d.size()) + " items)");
        // Copied out first because `d` refers into w.value, which is replaced below.
        next = d[s.index];
    } else {
        if (!d.is_object() || !d.contains(s.name)) throw DriverError(w.sofar + " has no key \"" + s.name + "\"");
        next = d[s.name];
    }
    w.value = Value::of(std::move(next));
    // Inside a field the step is remembered, so that writing can rebuild the whole field.
    // Elsewhere the place is cleared: a part of an object property can be read but not set alone.
    if (w.place.kind == Place::Kind::Field) w.place.inner.push_back(s);
    else w.place = Place{};
}

void step(Walk& w, const AddressStep& s) {
    using K = Value::Kind;
    switch (w.value.kind) {
    case K::Data:
        stepIntoData(w, s);
        break;
    case K::Array:
        if (!s.isIndex) throw DriverError(w.sofar + " is an array: index it with [i]");
        if (s.index >= w.value.items.size())
            throw DriverError(w.sofar + "[" + std::to_string(s.index) + "] is out of range (" +
                              std::to_string(w.value.items.size()) + " items)");
        {
            // The item lives inside w.value, so it is copied out before the assignment destroys
            // the array that holds it.
            Value item = w.value.items[s.index];
            w.value = std::move(item);
        }
        if (w.place.kind == Place::Kind::Field) w.place.inner.push_back(s);
        else w.place = Place{};
        break;
    case K::Object:
    case K::Component: {
        // A component counts as null here just like an object, so one check covers both kinds of
        // empty reference.
        engine::SceneObject* o = w.value.kind == K::Object ? w.value.object
                                 : w.value.component ? &w.value.component->object() : nullptr;
        if (!o) throw DriverError(w.sofar + " is null");
        if (s.isIndex) throw DriverError(w.sofar + " is not an array");
        if (w.value.kind == K::Component) stepIntoComponent(w, *w.value.component, s.name);
        else stepIntoObject(w, *o, s.name);
        break;
    }
    case K::Asset: {
        if (!w.value.asset) throw DriverError(w.sofar + " is null");
        auto* m = dynamic_cast<const engine::Material*>(w.value.asset.get());
        // Assets are read through a JSON snapshot: a material offers its state, other assets only
        // "name". Clearing the place before the step keeps anything below an asset from being set.
        w.value = Value::of(m ? materialState(*m) : Json{{"name", w.value.asset->name()}});
        w.place = Place{};
        stepIntoData(w, s);
        break;
    }
    }
    // Appended piece by piece: gcc 12 at -O3 sees an overlap that is not there in "." + name.
    if (s.isIndex) w.sofar.append("[").append(std::to_string(s.index)).append("]");
    else w.sofar.append(".").append(s.name);
}

Walk walk(engine::World& world, const Address& a) {
    Walk w;
    size_t first = 0;
    if (!a.object.empty()) {
        engine::SceneObject* o = findObjectByName(world, a.object);
        if (!o) throw DriverError("no object named \"" + a.object + "\" in the scene");
        w.sofar = "#" + a.object;
        if (a.type.empty()) {
            w.value.kind = Value::Kind::Object;
            w.value.object = o;
        } else {
            const engine::TypeInfo& type = typeNamed(world, a.type);
            engine::Component* c = o->getComponent(type);
            if (!c) throw DriverError("object \"" + a.object + "\" has no " + a.type + " component");
            w.sofar += ":" + a.type;
            w.value = componentValue(c);
        }
    } else {
        const engine::TypeInfo& type = typeNamed(world, a.type);
        engine::Component* c = findComponentOfType(world, type);
        if (!c) throw DriverError("no active " + a.type + " in the scene");
        // The first step is taken here, so the loop starts at 1. Its name is added to `sofar`
        // beforehand, which makes an error in this step name the full "Type.field".
        w.sofar = a.type + "." + a.steps.front().name;
        stepIntoComponent(w, *c, a.steps.front().name);
        first = 1;
    }
    for (size_t i = first; i < a.steps.size(); ++i) step(w, a.steps[i]);
    return w;
}

// Replaces the element at `path` inside `whole`.
void replaceInside(Json& whole, const std::vector<AddressStep>& path, Json value) {
    Json* at = &whole;
    // Moves one level down per step without range checks, so the path must be one walk() has
    // already followed. An empty path would replace the whole value.
    for (const AddressStep& s : path) at = s.isIndex ? &(*at)[s.index] : &(*at)[s.name];
    *at = std::move(value);
}
} // namespace

Value readAddress(engine::World& world, const Address& a) {
    try {
        return walk(world, a).value;
    } catch (const engine::NullReference& e) {
        throw DriverError(a.text + ": " + e.what());
    }
}

// Walking first means that a wrong address fails before anything is changed.
void writeAddress(engine::World& world, const Address& a, const Word& word) {
    Walk w = walk(world, a);
    const std::string what = "the value of " + a.text;
    NameResolver names(world);
    try {
        switch (w.place.kind) {
        case Place::Kind::Field: {
            const engine::FieldInfo& f = *w.place.field;
            if (w.place.inner.empty()) {
                f.write(*w.place.component, wordToJson(word, wordKindOf(f.typeName), what), names);
            } else {
                // Only the whole field can be written: change one element of a copy, write it all back.
                const bool element = w.place.inner.size() == 1 && w.place.inner.front().isIndex;
                Json whole = valueToFieldJson(f.read(*w.place.component));
                // With a field of [1, 2, 3], setting element 1 to 9 writes back [1, 9, 3]. Only a
                // path of one index, such as [1], asks for the element's word kind; [1].x does
                // not.
                replaceInside(whole, w.place.inner, wordToJson(word, wordKindOf(f.typeName, element), what));
                f.write(*w.place.component, whole, names);
            }
            // Called after a whole-field and a partial write alike, so the component can react to
            // the new value.
            w.place.component->onValidate();
            break;
        }
        case Place::Kind::ComponentEnabled:
            w.place.component->setEnabled(wordToJson(word, WordKind::Bool, what).get<bool>());
            break;
        case Place::Kind::ObjectProperty: {
            const WordKind kind = isTextProperty(w.place.property) ? WordKind::String : WordKind::Json;
            if (!writeObjectProperty(*w.place.object, w.place.property, wordToJson(word, kind, what)))
                throw DriverError(a.text + " cannot be set");
            break;
        }
        case Place::Kind::None:
            // Reached for a bare "#Object", a component itself, and values inside assets or object
            // properties.
            throw DriverError(a.text + " cannot be set: only fields, enabled flags and object properties can");
        }
    } catch (const engine::DataError& e) {
        throw DriverError("cannot set " + a.text + ": " + e.what());
    }
}

} // namespace driver
