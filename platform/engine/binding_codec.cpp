/*
 * Turns the JSON form of a bound call into a Binding and describes a Binding as JSON again.
 * Reading resolves the target first, then uses its world's registry to find the component type and
 * method, and the method's parameter list decides whether an argument is needed and how it is
 * checked. Object and asset arguments are resolved at load and stored in their own fields, while
 * plain values stay as JSON and are converted again at each call. Failures found here are thrown
 * as DataError.
 */
#include "platform/engine/binding_codec.h"

#include "platform/engine/world.h"

#include <optional>

namespace engine {

namespace {

// A method's asset parameter does not say which kind of asset it takes, but its conversion asks
// the resolver for exactly that kind before the method could run. This resolver answers by
// aborting the call, so the kind is learnt without invoking anything.
struct AssetKindProbe : RefResolver {
    struct Learnt {};
    // Mutable because the resolver's interface is const, yet the probe has to record what it was
    // asked for.
    mutable std::optional<std::type_index> kind;
    std::shared_ptr<SceneObject> object(const Json&) const override { throw Learnt{}; }
    std::shared_ptr<Asset> asset(std::type_index k, const Json&) const override {
        kind = k;
        throw Learnt{};
    }
};

// Empty when the conversion never asked for an asset, for example because it asked for an object
// instead. Only Learnt is caught, so other exceptions from the conversion reach the caller.
std::optional<std::type_index> assetKindOf(Component& c, const MethodInfo& m) {
    AssetKindProbe probe;
    try {
        m.invoke(c, {Json("probe")}, probe);
    } catch (const AssetKindProbe::Learnt&) {
    }
    return probe.kind;
}

// Object arguments and targets are ids; the resolver takes them in the {"ref": id} form.
Json asObjectRef(const Json& j) { return j.is_string() ? Json{{"ref", j}} : j; }

// Needs a method with at least one parameter, and b.type and b.method already filled in, since the
// error text uses them. Scalars are converted into a throwaway local just to prove that they fit;
// the raw JSON in b.argument is what the call later receives.
void readArgument(Binding& b, Component& c, const MethodInfo& m, const Json& arg, const RefResolver& resolver) {
    const ParamInfo& p = m.params.front();
    b.hasArgument = true;
    b.argument = arg;
    try {
        switch (p.kind) {
        case ParamKind::Bool: { bool v; Codec<bool>::write(v, arg, resolver); break; }
        case ParamKind::Int: { long long v; Codec<long long>::write(v, arg, resolver); break; }
        case ParamKind::Float: { double v; Codec<double>::write(v, arg, resolver); break; }
        case ParamKind::String: { std::string v; Codec<std::string>::write(v, arg, resolver); break; }
        case ParamKind::Object:
        case ParamKind::Component:
            // A component parameter gets the object; the method's own conversion finds the component.
            if (arg.is_null()) break;
            if (auto o = resolver.object(asObjectRef(arg))) b.objectArgument = Ref<SceneObject>(o);
            else throw DataError("no object " + describeJson(arg));
            b.argument = nullptr; // once the object is gone, the method gets null
            break;
        case ParamKind::Asset: {
            // Null is accepted for an asset, as for an object: hasArgument is true and argument
            // holds null, so callBinding passes null to the method.
            if (arg.is_null()) break;
            const auto kind = assetKindOf(c, m);
            if (!kind) throw DataError("cannot tell which kind of asset the parameter takes");
            b.assetArgument = resolver.asset(*kind, arg);
            if (!b.assetArgument) throw DataError("no asset " + describeJson(arg));
            b.argument = nullptr;
            break;
        }
        case ParamKind::Other:
            break; // converted when called
        }
    } catch (const DataError& e) {
        // Rethrown with the method and parameter type in front, as the codec's own message cannot
        // know which binding it was reading.
        throw DataError("binding " + b.type + "." + b.method + ": arg (" + p.typeName + "): " + e.what());
    }
}

// The result refers into j, so it must be copied before j goes away.
const std::string& requireString(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) throw DataError(std::string("binding: \"") + key + "\" must be a string");
    return it->get_ref<const std::string&>();
}

} // namespace

// The checks build on each other: the target gives the world, the world the type, and the type
// both the component and the method.
void readBinding(Binding& out, const Json& j, const RefResolver& resolver) {
    if (!j.is_object()) throw DataError("expected a binding {\"target\", \"type\", \"method\"}, got " + describeJson(j));
    // A misspelt optional key such as "args" would otherwise be ignored and the binding would load
    // without it.
    for (auto& [key, value] : j.items())
        if (key != "target" && key != "type" && key != "method" && key != "arg" && key != "passesValue")
            throw DataError("binding: unknown key \"" + key + "\"");
    if (!j.contains("target") || j["target"].is_null()) throw DataError("binding: \"target\" is missing");

    // Filled in locally and moved to out at the very end, so a throw on the way leaves the
    // caller's binding as it was.
    Binding b;
    b.type = requireString(j, "type");
    b.method = requireString(j, "method");
    auto target = resolver.object(asObjectRef(j["target"]));
    if (!target) throw DataError("binding: no target object " + describeJson(j["target"]));
    b.target = Ref<SceneObject>(target);

    const TypeInfo* type = target->world().registry().find(b.type);
    if (!type) throw DataError("binding: unknown component type \"" + b.type + "\"");
    Component* c = target->getComponent(*type);
    if (!c) throw DataError("binding: object \"" + target->name() + "\" has no " + b.type + " component");
    const MethodInfo* m = type->method(b.method);
    if (!m) throw DataError("binding: " + b.type + " has no method \"" + b.method + "\"");
    // Must come before readArgument, which looks at the first parameter only.
    if (m->params.size() > 1)
        throw DataError("binding: " + b.type + "." + b.method + " takes " + std::to_string(m->params.size()) +
                        " arguments; a binding passes at most one");

    // An explicit "arg": null counts as given, so it satisfies a method that needs an argument but
    // is refused for one that takes none.
    const bool hasArg = j.contains("arg");
    if (auto pv = j.find("passesValue"); pv != j.end()) {
        if (!pv->is_boolean()) throw DataError("binding: \"passesValue\" must be true or false");
        b.passesValue = pv->get<bool>();
    }
    // The widget's value is unknown at load, so only the parameter count can be checked here, not
    // whether the value will suit the parameter.
    if (b.passesValue) {
        if (m->params.size() != 1) throw DataError("binding: " + b.type + "." + b.method + " takes no value to pass");
        if (hasArg) throw DataError("binding: \"arg\" and \"passesValue\" exclude each other");
    } else if (m->params.empty()) {
        if (hasArg) throw DataError("binding: " + b.type + "." + b.method + " takes no argument");
    } else {
        if (!hasArg)
            throw DataError("binding: " + b.type + "." + b.method + " needs an argument (" + m->params.front().typeName + ")");
        readArgument(b, *c, *m, j["arg"], resolver);
    }
    out = std::move(b);
}

// Objects and assets appear by name. The argument is chosen in the same order as in callBinding:
// the widget's value, then object, asset and plain JSON. An object argument that has since been
// removed therefore shows as null.
Json describeBinding(const Binding& b) {
    Json out{{"target", b.target ? Json(b.target->name()) : Json()}, {"type", b.type}, {"method", b.method}};
    if (b.passesValue) out["passesValue"] = true;
    else if (b.objectArgument) out["arg"] = b.objectArgument->name();
    else if (b.assetArgument) out["arg"] = b.assetArgument->name();
    else if (b.hasArgument) out["arg"] = b.argument;
    return out;
}

} // namespace engine
