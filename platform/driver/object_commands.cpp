// Commands that reach into the scene: calling scripts' methods, clicking and typing into
// widgets, reading and setting fields by address, and finding objects by tag.
#include "platform/driver/address.h"
#include "platform/driver/driver_error.h"
#include "platform/driver/interpreter.h"
#include "platform/driver/name_lookup.h"
#include "platform/driver/value_json.h"
#include "platform/driver/widget_actions.h"
#include "platform/driver/word_values.h"
#include "platform/engine/reflect.h"

namespace driver {

namespace {
// Walks from the type up through its bases, so a type's own methods come before the inherited
// ones.
std::string methodList(const engine::TypeInfo& t) {
    std::string out;
    for (const engine::TypeInfo* b = &t; b; b = b->base)
        for (const auto& m : b->methods) out += (out.empty() ? "" : ", ") + m.name;
    return out.empty() ? "none" : out;
}

// Lists type names only, since the caller prints them after the expected count; a method without
// parameters gives an empty text.
std::string paramList(const engine::MethodInfo& m) {
    std::string out;
    for (const auto& p : m.params) out += (out.empty() ? "" : ", ") + p.typeName;
    return out;
}

// The object an address names: the object itself, or the object of a component.
engine::SceneObject& addressedObject(engine::World& world, const Address& a) {
    const engine::Value v = readAddress(world, a);
    // A null reference of the right kind fails both tests here and gets its own message below,
    // apart from a value that is no object at all, such as a number.
    if (v.kind == engine::Value::Kind::Object && v.object) return *v.object;
    if (v.kind == engine::Value::Kind::Component && v.component) return v.component->object();
    if ((v.kind == engine::Value::Kind::Object || v.kind == engine::Value::Kind::Component))
        throw DriverError(a.text + " is null");
    throw DriverError(a.text + " is not a scene object");
}
} // namespace

void Interpreter::call(const Args& a) {
    // "TYPE" is the first active component of that type; "#OBJECT:TYPE" the one on that object.
    const std::string& target = a[0].text;
    // The last colon splits the target, so an object name may hold colons itself: "#A:B:Door"
    // means the object "A:B" and the type "Door".
    const size_t colon = target.rfind(':');
    // The name between # and the colon must not be empty. "#:Door" fails this test and is looked
    // up whole as a type name.
    const bool onObject = target.size() > 1 && target[0] == '#' && colon != std::string::npos && colon > 1;
    const engine::TypeInfo& type = typeNamed(world(), onObject ? target.substr(colon + 1) : target);
    engine::Component* c = nullptr;
    if (onObject) {
        const std::string objectName = target.substr(1, colon - 1);
        // Uses the world's own lookup, not findObjectByName, so the search does not fall back to
        // switched-off objects as reading by name does.
        engine::SceneObject* o = world().find(objectName);
        if (!o) throw DriverError("no active object \"" + objectName + "\" in the scene");
        // The first match in component order wins, and a component of a derived type counts as a
        // match.
        for (const auto& candidate : o->components())
            if (!candidate->removed() && candidate->type().isA(type)) {
                c = candidate.get();
                break;
            }
        if (!c) throw DriverError("\"" + objectName + "\" has no " + type.name);
    } else {
        c = findComponentOfType(world(), type);
    }
    if (!c) throw DriverError("no active " + type.name + " in the scene");
    const std::string label = type.name + "." + a[1].text;
    // Looked up on the component's actual type, so naming a base type still reaches methods that
    // only the derived type has. The label keeps the type as the script wrote it.
    const engine::MethodInfo* m = c->type().method(a[1].text);
    if (!m) throw DriverError(type.name + " has no method \"" + a[1].text + "\" (methods: " + methodList(c->type()) + ")");
    // Takes off the target and the method name; the command table demands at least two words, so
    // this cannot wrap below zero.
    const size_t given = a.size() - 2;
    if (given != m->params.size())
        throw DriverError(label + " takes " + std::to_string(m->params.size()) + " argument(s) (" + paramList(*m) +
                          "), got " + std::to_string(given));
    // Every word is converted by the kind of its parameter before the method is invoked, so a bad
    // argument stops the command with nothing run. Messages count arguments from 1.
    std::vector<engine::Json> args;
    for (size_t i = 0; i < given; ++i)
        args.push_back(wordToJson(a[i + 2], wordKindOf(m->params[i].kind), "argument " + std::to_string(i + 1) + " of " + label));
    // Lets arguments that stand for objects or assets be given by name.
    NameResolver names(world());
    engine::Value result;
    // Failures are thrown again with the label in front, so the error line says which call went
    // wrong.
    try {
        result = m->invoke(*c, args, names);
    } catch (const engine::DataError& e) {
        throw DriverError(label + ": " + e.what());
    } catch (const std::exception& e) {
        throw DriverError(label + " failed: " + e.what());
    }
    // A method that returns something answers with it; one that only acts prints nothing.
    if (result.kind != engine::Value::Kind::Data || !result.data.is_null())
        answer({{"call", label}, {"value", valueToJson(result)}});
}

void Interpreter::click(const Args& a) { clickButton(addressedObject(world(), parseAddress(a[0].text))); }

// Only the text of the second word is used, so a quoted and a bare 5 type the same thing.
void Interpreter::type(const Args& a) { typeText(addressedObject(world(), parseAddress(a[0].text)), a[1].text); }

void Interpreter::get(const Args& a) {
    const Address address = parseAddress(a[0].text);
    answer({{"address", address.text}, {"value", valueToJson(readAddress(world(), address))}});
}

// Passes the value as a whole word, not just its text, so writeAddress can still see whether it
// was quoted.
void Interpreter::set(const Args& a) { writeAddress(world(), parseAddress(a[0].text), a[1]); }

void Interpreter::tagged(const Args& a) {
    engine::Json names = engine::Json::array();
    // No match gives an empty list, not an error. Objects that share a name are each listed, so
    // names can repeat.
    for (engine::SceneObject* o : world().findAllWithTag(a[0].text)) names.push_back(o->name());
    answer({{"tagged", a[0].text}, {"names", names}});
}

} // namespace driver
