/*
 * Finds scene objects, components and types by the names a script writes. Each search asks the
 * world's own lookup first and walks the object list only when that finds nothing, which lets it
 * reach objects that are switched off. NameResolver offers the same object search to code that
 * turns JSON into references, and adds lookup by id and by asset name.
 */
#include "platform/driver/name_lookup.h"

#include "platform/driver/driver_error.h"
#include "platform/engine/reflect.h"

namespace driver {

engine::SceneObject* findObjectByName(engine::World& world, std::string_view nameOrPath) {
    if (engine::SceneObject* active = world.find(nameOrPath)) return active;
    // The search starts at 1 so that a leading slash alone does not make a path. "/Canvas/Panel"
    // gives the root "Canvas" and the child path "Panel", while "/Canvas" stays a plain name,
    // slash included.
    const size_t slash = nameOrPath.find('/', 1);
    const bool isPath = slash != std::string_view::npos;
    std::string_view path = isPath && nameOrPath.front() == '/' ? nameOrPath.substr(1) : nameOrPath;
    const std::string_view rootName = isPath ? path.substr(0, path.find('/')) : path;
    for (const auto& o : world.objects()) {
        if (o->removed() || o->name() != rootName) continue;
        if (!isPath) return o.get();
        // A path must begin at an object without a parent, whereas a plain name matches at any
        // depth.
        if (o->parent()) continue;
        // A miss does not end the search, because another root of the same name may hold the
        // child.
        if (engine::SceneObject* child = o->findChild(path.substr(rootName.size() + 1))) return child;
    }
    return nullptr;
}

engine::Component* findComponentOfType(engine::World& world, const engine::TypeInfo& type) {
    if (engine::Component* c = world.findComponent(type)) return c;
    for (const auto& o : world.objects()) {
        // Asks only that the object is active, so a disabled component on it can still be found.
        if (o->removed() || !o->activeInHierarchy()) continue;
        for (const auto& c : o->components())
            if (!c->removed() && c->type().isA(type)) return c.get();
    }
    return nullptr;
}

const engine::TypeInfo& typeNamed(engine::World& world, std::string_view name) {
    const engine::TypeInfo* type = world.registry().find(name);
    if (!type) throw DriverError("no component type named \"" + std::string(name) + "\"");
    return *type;
}

std::shared_ptr<engine::SceneObject> NameResolver::object(const engine::Json& ref) const {
    // A negative or fractional id fails this test and resolves to null.
    if (ref.is_object() && ref.contains("$id") && ref["$id"].is_number_unsigned())
        return world_.objectById(ref["$id"].get<uint64_t>());
    if (!ref.is_string()) return nullptr;
    engine::SceneObject* o = findObjectByName(world_, ref.get<std::string>());
    return o ? o->sharedSelf() : nullptr;
}

std::shared_ptr<engine::Asset> NameResolver::asset(std::type_index kind, const engine::Json& ref) const {
    if (!ref.is_string()) return nullptr;
    return world_.assets().getAny(kind, ref.get<std::string>());
}

} // namespace driver
