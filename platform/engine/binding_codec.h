#pragma once
// Scene data for scene-bound calls, so widget fields of type Binding and Event can be filled
// from data:
//
//   {"target": "menu", "type": "UIScripts", "method": "OpenSceene", "arg": "FreeCityMode1"}
//
// "target" is an object id (or {"ref": id}); "arg" is read per the method's one parameter: a
// JSON scalar, an object reference or an asset name. "passesValue": true instead hands the
// widget's own value (a slider's value) to the method. An Event is an array of bindings.
#include "platform/engine/binding.h"
#include "platform/engine/reflect.h"

namespace engine {

// Throws DataError naming what does not fit: no such target, type, method, or an argument of
// the wrong kind. Checks the target carries the component, so a typo fails at load, not on click.
void readBinding(Binding& out, const Json& j, const RefResolver& resolver);
Json describeBinding(const Binding& b);

template <> struct Codec<Binding> {
    static constexpr ParamKind kind = ParamKind::Other;
    static std::string name() { return "binding"; }
    static Value read(const Binding& b) { return Value::of(describeBinding(b)); }
    static void write(Binding& b, const Json& j, const RefResolver& r) { readBinding(b, j, r); }
};

// Writing replaces the data-bound calls only; listeners added by code stay.
template <> struct Codec<Event> {
    static constexpr ParamKind kind = ParamKind::Other;
    static std::string name() { return "event"; }
    static Value read(const Event& e) {
        Json out = Json::array();
        for (const Binding& b : e.bindings) out.push_back(describeBinding(b));
        return Value::of(std::move(out));
    }
    static void write(Event& e, const Json& j, const RefResolver& r) {
        std::vector<Binding> bindings;
        if (!j.is_null()) Codec<std::vector<Binding>>::write(bindings, j, r);
        e.bindings = std::move(bindings);
    }
};

} // namespace engine
