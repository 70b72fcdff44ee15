/*
 * Turns member pointers into type-erased readers, writers and callers that work on a Component and
 * JSON. registerType puts a TypeInfo into the registry first, then lets T::bind fill that stored
 * entry through a TypeBuilder. Each bound field or method picks a Codec from its C++ type at
 * compile time; the Codec's write checks JSON and stores it, and its read produces a Value. A call
 * converts its arguments into a tuple, runs the function and encodes the result. Bad data surfaces
 * as a DataError, to which the array and argument layers add their position.
 */
#pragma once
// Binding component types into the registry:
//
//   struct Spinner : engine::Component {
//       float speed = 90;
//       Ref<SceneObject> target;
//       void Spin(float s);
//       static void bind(engine::TypeBuilder<Spinner>& t) {
//           t.field("speed", &Spinner::speed).field("target", &Spinner::target).method("Spin", &Spinner::Spin);
//       }
//   };
//   engine::registerType<Spinner>(registry, "Spinner");
//
// Field and argument values travel as JSON; references as whatever the RefResolver understands.
#include "platform/engine/asset.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/registry.h"
#include "platform/engine/value.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/world.h"

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

template <class T> class TypeBuilder;

std::string describeJson(const Json& j); // short text of a value for error messages
bool isFloatNumber(const Json& j);       // a number a float holds (finite, in range)

// The integer j holds when T can hold it exactly.
template <class T> bool integerOf(const Json& j, T& out) {
    // Must come before the signed test, because the JSON library also reports unsigned numbers as
    // integers, and one above the long long range would turn negative there. For an 8-bit unsigned
    // T, 255 passes and 256 returns false with out untouched.
    if (j.is_number_unsigned()) {
        const auto u = j.get<unsigned long long>();
        if (u > static_cast<unsigned long long>(std::numeric_limits<T>::max())) return false;
        out = static_cast<T>(u);
        return true;
    }
    if (j.is_number_integer()) {
        const auto i = j.get<long long>();
        if constexpr (std::is_signed_v<T>) {
            if (i < static_cast<long long>(std::numeric_limits<T>::min()) || i > static_cast<long long>(std::numeric_limits<T>::max())) return false;
        } else {
            // Compared as unsigned, since the maximum of a 64-bit unsigned T does not fit in long
            // long. The test for i < 0 has to come first, or -1 would convert to a huge positive
            // number.
            if (i < 0 || static_cast<unsigned long long>(i) > static_cast<unsigned long long>(std::numeric_limits<T>::max())) return false;
        }
        out = static_cast<T>(i);
        return true;
    }
    if (j.is_number_float()) {
        // Whole numbers written as 3.0; the range check comes first, as casting a value out of range is undefined.
        const double d = j.get<double>();
        // Written as a negated "in range" so that NaN, which fails every comparison, is refused
        // too. For an int, 3.0 passes and 3.5 fails the trunc test.
        if (!(d >= double(std::numeric_limits<T>::min()) && d <= double(std::numeric_limits<T>::max())) || d != std::trunc(d)) return false;
        out = static_cast<T>(d);
        return true;
    }
    return false;
}

// Gives the range part of the integer error, such as " from -128 to 127" for a signed 8-bit type;
// types of 8 bytes or more get no range text.
template <class T> std::string rangeOf() {
    if constexpr (sizeof(T) >= 8) return "";
    else return " from " + std::to_string(std::numeric_limits<T>::min()) + " to " + std::to_string(std::numeric_limits<T>::max());
}

// The primary template has no definition, so binding a member or parameter of an unsupported type
// fails to compile. A new specialisation needs kind, name, read and write, because TypeBuilder
// uses all four; write should throw DataError on a misfit, the one exception type the callers here
// add context to.
template <class T, class Enable = void>
struct Codec; // specialised below for every field and argument type

template <> struct Codec<bool> {
    static constexpr ParamKind kind = ParamKind::Bool;
    static std::string name() { return "bool"; }
    static Value read(const bool& v) { return Value::of(v); }
    static void write(bool& v, const Json& j, const RefResolver&) {
        if (j.is_boolean()) v = j.get<bool>();
        else if (j.is_number_integer() && (j == 0 || j == 1)) v = j.get<int>() == 1;
        else throw DataError("expected true or false, got " + describeJson(j));
    }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static constexpr ParamKind kind = ParamKind::Int;
    static std::string name() { return "int"; }
    static Value read(const T& v) { return Value::of(v); }
    static void write(T& v, const Json& j, const RefResolver&) {
        if (!integerOf(j, v)) throw DataError("expected an integer" + rangeOf<T>() + ", got " + describeJson(j));
    }
};

// An enum travels as its number, not its name. The int codec does the checking, so the number is
// not matched against the enumerators.
template <class T>
struct Codec<T, std::enable_if_t<std::is_enum_v<T>>> {
    static constexpr ParamKind kind = ParamKind::Int;
    static std::string name() { return "int"; }
    static Value read(const T& v) { return Value::of(static_cast<int>(v)); }
    static void write(T& v, const Json& j, const RefResolver& r) {
        int i = 0;
        Codec<int>::write(i, j, r);
        v = static_cast<T>(i);
    }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static constexpr ParamKind kind = ParamKind::Float;
    static std::string name() { return "float"; }
    static Value read(const T& v) { return Value::of(v); }
    static void write(T& v, const Json& j, const RefResolver&) {
        // The limit is that of float even when T is double, so 1e39 is refused for both.
        if (!isFloatNumber(j)) throw DataError("expected a number, got " + describeJson(j));
        v = j.get<T>();
    }
};

template <> struct Codec<std::string> {
    static constexpr ParamKind kind = ParamKind::String;
    static std::string name() { return "string"; }
    static Value read(const std::string& v) { return Value::of(v); }
    static void write(std::string& v, const Json& j, const RefResolver&) {
        if (!j.is_string()) throw DataError("expected a string, got " + describeJson(j));
        v = j.get<std::string>();
    }
};

// Vectors as [x, y(, z)]; colours as [r, g, b(, a)] or "#rrggbb(aa)"; rotations as Euler degrees [x, y, z].
void readFloats(const Json& j, float* out, size_t minCount, size_t maxCount, const char* what);
Color parseColor(const Json& j);

template <> struct Codec<Vec2> {
    static constexpr ParamKind kind = ParamKind::Other;
    static std::string name() { return "vector2"; }
    static Value read(const Vec2& v) { return Value::of(Json::array({v.x, v.y})); }
    // Passes the address of x as an array of two floats, which works because GLM stores the
    // components one after another. The Vec3 codec and the Euler angles below do the same with
    // three.
    static void write(Vec2& v, const Json& j, const RefResolver&) { readFloats(j, &v.x, 2, 2, "[x, y]"); }
};
template <> struct Codec<Vec3> {
    static constexpr ParamKind kind = ParamKind::Other;
    static std::string name() { return "vector3"; }
    static Value read(const Vec3& v) { return Value::of(Json::array({v.x, v.y, v.z})); }
    static void write(Vec3& v, const Json& j, const RefResolver&) { readFloats(j, &v.x, 3, 3, "[x, y, z]"); }
};
template <> struct Codec<Quat> {
    static constexpr ParamKind kind = ParamKind::Other;
    static std::string name() { return "rotation"; }
    // The angles come from the rotation, not from what was written: -90 reads back as 270, and
    // with x at 90 the y and z values may differ while the rotation stays the same.
    static Value read(const Quat& q) { Vec3 e = eulerDegreesFromQuat(q); return Value::of(Json::array({e.x, e.y, e.z})); }
    static void write(Quat& q, const Json& j, const RefResolver&) {
        // Read into a temporary because the quaternion's own components are not angles; q keeps
        // its old rotation if the array is refused.
        Vec3 e;
        readFloats(j, &e.x, 3, 3, "Euler degrees [x, y, z]");
        q = quatFromEulerDegrees(e);
    }
};
template <> struct Codec<Color> {
    static constexpr ParamKind kind = ParamKind::Other;
    static std::string name() { return "color"; }
    static Value read(const Color& c) { return Value::of(Json::array({c.r, c.g, c.b, c.a})); }
    static void write(Color& c, const Json& j, const RefResolver&) { c = parseColor(j); }
};

template <> struct Codec<Ref<SceneObject>> {
    static constexpr ParamKind kind = ParamKind::Object;
    static std::string name() { return "object"; }
    static Value read(const Ref<SceneObject>& r) {
        Value v;
        v.kind = Value::Kind::Object;
        // get() gives null for a removed target, so a dead reference reads the same as one that
        // was never set.
        v.object = r.get();
        return v;
    }
    static void write(Ref<SceneObject>& r, const Json& j, const RefResolver& res) {
        // Null clears the reference here because the resolver must not be handed null JSON. A
        // reference that resolves to nothing is an error instead, and leaves r as it was.
        if (j.is_null()) { r = nullptr; return; }
        auto o = res.object(j);
        if (!o) throw DataError("no object " + describeJson(j));
        r = Ref<SceneObject>(o);
    }
};

// A reference to a component is written as a reference to its object; the object must carry one.
template <class C>
struct Codec<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    static constexpr ParamKind kind = ParamKind::Component;
    static std::string name() { return "component"; }
    static Value read(const Ref<C>& r) {
        Value v;
        v.kind = Value::Kind::Component;
        v.component = r.get();
        return v;
    }
    static void write(Ref<C>& r, const Json& j, const RefResolver& res) {
        if (j.is_null()) { r = nullptr; return; }
        auto o = res.object(j);
        if (!o) throw DataError("no object " + describeJson(j));
        // The lookup asks the object for a C, so the data names only the object and cannot say
        // which component is meant. An object without one gets its own error, apart from the
        // missing-object case.
        C* c = o->template getComponent<C>();
        if (!c) throw DataError("object \"" + o->name() + "\" has no component of the needed type");
        r = Ref<C>(c);
    }
};

template <class A>
struct Codec<std::shared_ptr<A>, std::enable_if_t<std::is_base_of_v<Asset, A>>> {
    static constexpr ParamKind kind = ParamKind::Asset;
    static std::string name() { return "asset"; }
    static Value read(const std::shared_ptr<A>& a) {
        Value v;
        v.kind = Value::Kind::Asset;
        v.asset = a;
        return v;
    }
    static void write(std::shared_ptr<A>& a, const Json& j, const RefResolver& res) {
        if (j.is_null()) { a = nullptr; return; }
        auto found = res.asset(typeid(A), j);
        if (!found) throw DataError("no asset " + describeJson(j));
        // The cast is unchecked: the resolver is told the wanted type through typeid(A) and must
        // return an asset that really is an A.
        a = std::static_pointer_cast<A>(found);
    }
};

// Handles arrays of whatever has a codec itself, nested arrays included. T must be
// default-constructible, and cannot be bool, since the elements of std::vector<bool> do not bind
// to the bool& that write takes.
template <class T>
struct Codec<std::vector<T>> {
    static constexpr ParamKind kind = ParamKind::Other;
    static std::string name() { return Codec<T>::name() + "[]"; }
    static Value read(const std::vector<T>& items) {
        Value v;
        v.kind = Value::Kind::Array;
        v.items.reserve(items.size());
        for (const T& i : items) v.items.push_back(Codec<T>::read(i));
        return v;
    }
    static void write(std::vector<T>& items, const Json& j, const RefResolver& r) {
        if (!j.is_array()) throw DataError("expected an array, got " + describeJson(j));
        // Filled apart and moved in at the end, so a bad element leaves the old array whole. The
        // new array replaces the old one rather than adding to it.
        std::vector<T> out(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            try {
                Codec<T>::write(out[i], j[i], r);
            } catch (const DataError& e) {
                // Each level puts its zero-based index in front, so a bad first element of the
                // second inner array reads "[1]: [0]: expected ...".
                throw DataError("[" + std::to_string(i) + "]: " + e.what());
            }
        }
        items = std::move(out);
    }
};

namespace detail {
// Finds overridden hooks at compile time. &T::onUpdate has the type of a Component member unless
// T, or a base between them, declares its own, so inherited overrides count as well. A type with
// its own onUpdate and onTriggerStay gets 2 | 8 | 16 = 26. The hooks must be accessible from here
// and not overloaded, or taking their address does not compile.
template <class T> constexpr uint32_t hookMask() {
    uint32_t m = 0;
    if constexpr (!std::is_same_v<decltype(&T::onFixedStep), void (Component::*)()>) m |= kHookFixedStep;
    if constexpr (!std::is_same_v<decltype(&T::onUpdate), void (Component::*)()>) m |= kHookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::onLateUpdate), void (Component::*)()>) m |= kHookLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::onTriggerEnter), void (Component::*)(Collider&)>) m |= kHookPhysicsEvents;
    if constexpr (!std::is_same_v<decltype(&T::onTriggerStay), void (Component::*)(Collider&)>) m |= kHookPhysicsEvents | kHookTriggerStay;
    if constexpr (!std::is_same_v<decltype(&T::onTriggerExit), void (Component::*)(Collider&)>) m |= kHookPhysicsEvents;
    if constexpr (!std::is_same_v<decltype(&T::onCollisionEnter), void (Component::*)(const Collision&)>) m |= kHookPhysicsEvents;
    return m;
}
// Asks for a bind that accepts TypeBuilder<T>. A bind inherited from a base takes that base's
// builder and does not match, so the base's fields are not bound a second time.
template <class T> concept HasBind = requires(TypeBuilder<T>& b) { T::bind(b); };
} // namespace detail

// Adds fields and methods to a TypeInfo it does not own, which must outlive it. registerType
// passes the registry's stored entry, whose address stays fixed, so its returned builder can go on
// adding members.
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}
    TypeInfo& info() { return info_; }

    template <class M, class C>
    TypeBuilder& field(std::string name, M C::*member) {
        // C is deduced apart from T because a pointer to an inherited member carries the base's
        // type; the assertion only lets through members that T really has.
        static_assert(std::is_base_of_v<C, T>);
        FieldInfo f;
        f.name = std::move(name);
        f.typeName = Codec<M>::name();
        // The downcast is unchecked, so a FieldInfo may only be used on a component that is a T or
        // derives from it. The lambda keeps just the member pointer, so one FieldInfo serves every
        // instance.
        f.read = [member](Component& c) { return Codec<M>::read(static_cast<T&>(c).*member); };
        f.write = [member](Component& c, const Json& j, const RefResolver& r) { Codec<M>::write(static_cast<T&>(c).*member, j, r); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // Binds a member function. This signature does not match const member functions, so those
    // cannot be bound by their plain address. Parameter types are decayed before the codec is
    // chosen: const std::string& is described and converted as std::string.
    template <class R, class C, class... A>
    TypeBuilder& method(std::string name, R (C::*fn)(A...)) {
        static_assert(std::is_base_of_v<C, T>);
        MethodInfo m;
        m.name = std::move(name);
        (m.params.push_back(ParamInfo{Codec<std::decay_t<A>>::name(), Codec<std::decay_t<A>>::kind}), ...);
        // The lambda needs its own copy of the name, because m is moved into the registry below.
        const std::string methodName = m.name;
        m.invoke = [fn, methodName](Component& c, const std::vector<Json>& args, const RefResolver& r) -> Value {
            // Checked before converting, since arguments() indexes args without a bounds check.
            if (args.size() != sizeof...(A))
                throw DataError(methodName + " takes " + std::to_string(sizeof...(A)) + " argument(s), got " + std::to_string(args.size()));
            return call(static_cast<T&>(c), fn, args, r, std::index_sequence_for<A...>{});
        };
        info_.methods.push_back(std::move(m));
        return *this;
    }

    // A static function of the type, called by name like its methods.
    template <class R, class... A>
    TypeBuilder& method(std::string name, R (*fn)(A...)) {
        static_assert(!std::is_same_v<R, Routine>, "a routine needs its component");
        MethodInfo m;
        m.name = std::move(name);
        (m.params.push_back(ParamInfo{Codec<std::decay_t<A>>::name(), Codec<std::decay_t<A>>::kind}), ...);
        const std::string methodName = m.name;
        // The component is accepted only to fit MethodInfo::invoke and is not used.
        m.invoke = [fn, methodName](Component&, const std::vector<Json>& args, const RefResolver& r) -> Value {
            if (args.size() != sizeof...(A))
                throw DataError(methodName + " takes " + std::to_string(sizeof...(A)) + " argument(s), got " + std::to_string(args.size()));
            return callStatic(fn, args, r, std::index_sequence_for<A...>{});
        };
        info_.methods.push_back(std::move(m));
        return *this;
    }

private:
    // Converts the whole argument list before the function runs, so a bad argument means no call
    // at all. Each slot starts default-constructed and is then written by its codec, so parameter
    // types need a default constructor once decayed.
    template <class... A, size_t... I>
    static std::tuple<std::decay_t<A>...> arguments(const std::vector<Json>& args, const RefResolver& r, std::index_sequence<I...>) {
        [[maybe_unused]] std::tuple<std::decay_t<A>...> values;
        [[maybe_unused]] auto convert = [&](auto& slot, size_t i) {
            try {
                Codec<std::decay_t<decltype(slot)>>::write(slot, args[i], r);
            } catch (const DataError& e) {
                // Arguments count from 1, unlike array elements: a bad second one reads "argument
                // 2: ...". The fold below runs left to right, so the first bad argument is the one
                // reported.
                throw DataError("argument " + std::to_string(i + 1) + ": " + e.what());
            }
        };
        (convert(std::get<I>(values), I), ...);
        return values;
    }
    template <class R, class... A, size_t... I>
    static Value callStatic(R (*fn)(A...), const std::vector<Json>& args, const RefResolver& r, std::index_sequence<I...> seq) {
        [[maybe_unused]] auto values = arguments<A...>(args, r, seq);
        if constexpr (std::is_same_v<R, void>) {
            fn(std::get<I>(values)...);
            return {};
        } else {
            // The result goes through a codec too, so a bound function must return void or a type
            // that has one.
            return Codec<std::decay_t<R>>::read(fn(std::get<I>(values)...));
        }
    }
    template <class R, class C, class... A, size_t... I>
    static Value call(T& self, R (C::*fn)(A...), const std::vector<Json>& args, const RefResolver& r, std::index_sequence<I...> seq) {
        // The arguments live in this tuple only until call() returns. A coroutine copies its
        // by-value parameters into its frame but keeps references as references, so a routine
        // bound here must take its parameters by value to use them after a wait.
        [[maybe_unused]] auto values = arguments<A...>(args, r, seq);
        if constexpr (std::is_same_v<R, void>) {
            (self.*fn)(std::get<I>(values)...);
            return {};
        } else if constexpr (std::is_same_v<R, Routine>) {
            // A method that is a routine starts as one, owned by the component.
            self.startRoutine((self.*fn)(std::get<I>(values)...));
            // The caller gets an empty value, not the routine or its outcome.
            return {};
        } else {
            return Codec<std::decay_t<R>>::read((self.*fn)(std::get<I>(values)...));
        }
    }
    TypeInfo& info_;
};

// Registers T under `name`, with `Base` (already registered) as its base type for inherited
// fields and methods, and calls T::bind when T has one.
template <class T, class Base = void>
TypeBuilder<T> registerType(TypeRegistry& registry, std::string name) {
    TypeInfo info;
    info.name = std::move(name);
    info.cppType = typeid(T);
    if constexpr (!std::is_void_v<Base>) {
        // The base is looked up by C++ type, so modules must register bases before the types
        // derived from them. Only the pointer is kept: inherited members are found by walking it,
        // not copied.
        info.base = registry.find(typeid(Base));
        if (!info.base) throw std::logic_error("base type of " + info.name + " not registered yet");
    }
    // An abstract T cannot be constructed, so create stays empty and callers must test it before
    // use.
    if constexpr (!std::is_abstract_v<T>) info.create = [] { return std::make_shared<T>(); };
    info.hooks = detail::hookMask<T>();
    // The entry is added before binding because the builder must write into the registry's copy;
    // info has been moved from after this line.
    TypeBuilder<T> builder(registry.add(std::move(info)));
    if constexpr (detail::HasBind<T>) T::bind(builder);
    return builder;
}

} // namespace engine

// Registers a game script under its class name, written once: the registered name is the
// class's name letter for letter. An optional second argument names its registered base type.
//   ENGINE_REGISTER_TYPE(registry, UIScripts);
//   ENGINE_REGISTER_TYPE(registry, CityMiniMap, minimap::MiniMap);
#define ENGINE_REGISTER_TYPE(registry, Type, ...) ::engine::registerType<Type __VA_OPT__(, ) __VA_ARGS__>(registry, #Type)
