#pragma once
// The registry of component types: each type's name, fields and public methods. One registry
// serves the scene loader (fields), deferred calls and UI buttons (methods by name, argument
// bound in the scene), the automation driver (fields and methods) and remote calls.
// Only the JSON type's name: the header itself is for the files that read or write values
// (platform/engine/value.h), so the many files that merely name a type do not compile it.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

class Asset;
class Component;
class SceneObject;
template <class T> class TypeBuilder; // platform/engine/reflect.h
using Json = nlohmann::json;

// A data or argument error; the message names what is wrong. Callers add file/object context.
class DataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Turns references in data (scene ids, names, network ids) into live objects and assets.
class RefResolver {
public:
    virtual ~RefResolver() = default;
    // Null JSON never reaches these. Returning null means "no such thing" (a dangling reference).
    virtual std::shared_ptr<SceneObject> object(const Json& ref) const = 0;
    virtual std::shared_ptr<Asset> asset(std::type_index kind, const Json& ref) const = 0;
};

// A read of a field or a method result; defined in platform/engine/value.h.
struct Value;

// How the driver turns an argument's text into JSON for a parameter.
enum class ParamKind { Bool, Int, Float, String, Object, Component, Asset, Other };

struct FieldInfo {
    std::string name;
    std::string typeName;
    std::function<Value(Component&)> read;
    std::function<void(Component&, const Json&, const RefResolver&)> write;
};

struct ParamInfo {
    std::string typeName;
    ParamKind kind = ParamKind::Other;
};

struct MethodInfo {
    std::string name;
    std::vector<ParamInfo> params;
    // Throws DataError when the arguments do not fit the parameters.
    std::function<Value(Component&, const std::vector<Json>&, const RefResolver&)> invoke;
};

// Hooks a type overrides; the world only calls those.
enum HookBits : uint32_t {
    kHookFixedStep = 1u << 0,
    kHookUpdate = 1u << 1,
    kHookLateUpdate = 1u << 2,
    kHookPhysicsEvents = 1u << 3, // any trigger or collision hook
    kHookTriggerStay = 1u << 4,   // sent every step while overlapping, so asked for apart
};

struct TypeInfo {
    std::string name;
    std::type_index cppType = typeid(void);
    const TypeInfo* base = nullptr;
    std::function<std::shared_ptr<Component>()> create; // null for abstract types
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    uint32_t hooks = 0;

    // Searches this type, then its bases.
    const FieldInfo* field(std::string_view n) const;
    const MethodInfo* method(std::string_view n) const;
    bool isA(const TypeInfo& other) const;
};

class TypeRegistry {
public:
    TypeInfo& add(TypeInfo info); // throws std::logic_error on a duplicate name
    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(std::type_index t) const;
    std::vector<const TypeInfo*> all() const;

private:
    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::unordered_map<std::string, TypeInfo*> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
};

// A module's registration function, e.g. registerUiTypes(TypeRegistry&).
using TypeModule = void (*)(TypeRegistry&);

} // namespace engine
