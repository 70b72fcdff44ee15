#pragma once
// Registered fields backed by a getter (and a setter), for state that has rules: a clamped
// slider value, an animator's current state, whether a sound is playing. Scene data, the
// automation driver and scripts then all go through the same rules.
#include "platform/engine/reflect.h"

#include <string>
#include <type_traits>

namespace engine {

template <class T, class G, class S>
TypeBuilder<T>& propertyField(TypeBuilder<T>& t, std::string name, G (T::*getter)() const, void (T::*setter)(S)) {
    using V = std::decay_t<G>;
    FieldInfo f;
    f.name = std::move(name);
    f.typeName = Codec<V>::name();
    f.read = [getter](Component& c) { return Codec<V>::read((static_cast<T&>(c).*getter)()); };
    f.write = [setter](Component& c, const Json& j, const RefResolver& r) {
        V v{};
        Codec<V>::write(v, j, r);
        (static_cast<T&>(c).*setter)(std::move(v));
    };
    t.info().fields.push_back(std::move(f));
    return t;
}

// A field that can be read but not set: writing it is a data error naming the field.
template <class T, class G>
TypeBuilder<T>& readOnlyField(TypeBuilder<T>& t, std::string name, G (T::*getter)() const) {
    using V = std::decay_t<G>;
    FieldInfo f;
    f.name = name;
    f.typeName = Codec<V>::name();
    f.read = [getter](Component& c) { return Codec<V>::read((static_cast<T&>(c).*getter)()); };
    f.write = [name](Component&, const Json&, const RefResolver&) { throw DataError(name + " is read-only"); };
    t.info().fields.push_back(std::move(f));
    return t;
}

} // namespace engine
