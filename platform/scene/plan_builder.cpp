/*
 * Turns a plan into live objects in several passes over the same list: create, link to parents,
 * deactivate, add components, and last write the fields. Fields have to wait because a reference
 * may name an object further down the list. The created objects and components keep the plan's
 * order, so a plan index finds its live counterpart. A field that fails is reported and the build
 * goes on.
 */
#include "platform/scene/plan_builder.h"

#include "platform/engine/asset.h"
#include "platform/engine/reflect.h"

namespace scene {

using engine::DataError;
using engine::Json;
using engine::SceneObject;

namespace {

// Supplies words for error messages only. Kinds are compared exactly, and one not listed reads as
// "asset".
std::string assetKindName(std::type_index kind) {
    if (kind == typeid(engine::Texture)) return "texture";
    if (kind == typeid(engine::Sprite)) return "sprite";
    if (kind == typeid(engine::Mesh)) return "mesh";
    if (kind == typeid(engine::AudioClip)) return "sound clip";
    if (kind == typeid(engine::Material)) return "material";
    return "asset";
}

// Object references are ids of the plan, looked up in the scope of the file that wrote them;
// assets are names in the world's library (generated or defined in data).
class PlanResolver : public engine::RefResolver {
public:
    PlanResolver(const ScenePlan& plan, const std::vector<SceneObject*>& created, engine::AssetLibrary& assets)
        : plan_(plan), created_(created), assets_(assets) {}
    // Has to be called before object(), since the scope starts out null. It keeps a pointer into
    // the plan, which must outlive the resolver.
    void setScope(uint32_t scope) { scope_ = &plan_.scopes[scope]; }

    std::shared_ptr<SceneObject> object(const Json& ref) const override {
        // Just one key is allowed, so {"ref": "door", "x": 1} is refused. A value that is no
        // object takes the end iterator and fails the same test below.
        auto id = ref.is_object() && ref.size() == 1 ? ref.find("ref") : ref.end();
        if (id == ref.end() || !id->is_string())
            throw DataError("expected an object reference {\"ref\": \"id\"}, got " + engine::describeJson(ref));
        // The scope is joined to the id first, so the same id written in two scopes can stand for
        // two different objects.
        auto it = plan_.byId.find(joinId(*scope_, id->get_ref<const std::string&>()));
        if (it == plan_.byId.end()) throw DataError("no object with id \"" + id->get<std::string>() + "\"");
        return created_[size_t(it->second)]->sharedSelf();
    }

    std::shared_ptr<engine::Asset> asset(std::type_index kind, const Json& ref) const override {
        if (!ref.is_string()) throw DataError("expected the name of a " + assetKindName(kind) + ", got " + engine::describeJson(ref));
        // The kind is known only at run time, hence the lookup by type index and the untyped
        // result.
        auto found = assets_.getAny(kind, ref.get<std::string>());
        if (!found) throw DataError("no " + assetKindName(kind) + " named " + ref.dump());
        return found;
    }

private:
    const ScenePlan& plan_;
    const std::vector<SceneObject*>& created_;
    engine::AssetLibrary& assets_;
    const std::string* scope_ = nullptr;
};

} // namespace

std::vector<SceneObject*> buildPlan(engine::World& world, engine::AssetLibrary& assets, const ScenePlan& plan,
                                    SceneObject* parent, const std::string* rootName, const BuildErrorSink& onError) {
    std::vector<SceneObject*> created;
    created.reserve(plan.objects.size());
    for (size_t i = 0; i < plan.objects.size(); ++i) {
        const PlannedObject& p = plan.objects[i];
        // The given name replaces only the root's; the other objects keep the names from the plan.
        SceneObject& o = world.createObject(rootName && int(i) == plan.root ? *rootName : p.name);
        if (p.tag != "Untagged") o.setTag(p.tag);
        o.setLayer(p.layer);
        o.setLocalPosition(p.position);
        o.setLocalRotation(p.rotation);
        o.setLocalScale(p.scale);
        created.push_back(&o);
    }
    // A pass of its own, because a parent may stand later in the list than its child.
    for (size_t i = 0; i < plan.objects.size(); ++i) {
        const int up = plan.objects[i].parent;
        // A negative index marks an object without a parent in the plan; it goes under the
        // caller's parent, if there is one.
        if (up >= 0) created[i]->setParent(created[size_t(up)], false);
        else if (parent) created[i]->setParent(parent, false);
    }
    for (size_t i = 0; i < plan.objects.size(); ++i)
        if (!plan.objects[i].active) created[i]->setActive(false);

    // The plan names the types of the world it was made for; a scratch world has its own copies.
    const bool ownTypes = plan.types == &world.registry();
    // Entry [i][k] is the live form of component k of planned object i; the field pass relies on
    // this match.
    std::vector<std::vector<engine::Component*>> components(plan.objects.size());
    for (size_t i = 0; i < plan.objects.size(); ++i) {
        for (const PlannedComponent& pc : plan.objects[i].components) {
            // Another world's registry is searched by name, so it must hold each type that the
            // plan uses.
            const engine::TypeInfo* type = ownTypes ? pc.type : world.registry().find(pc.type->name);
            engine::Component& c = created[i]->addComponent(*type);
            if (!pc.enabled) c.setEnabled(false);
            components[i].push_back(&c);
        }
    }

    PlanResolver resolver(plan, created, assets);
    for (size_t i = 0; i < plan.objects.size(); ++i) {
        const PlannedObject& p = plan.objects[i];
        for (size_t k = 0; k < p.components.size(); ++k) {
            for (const PlannedField& f : p.components[k].fields) {
                // Set for each field, not once per component, because fields of one component can
                // come from different scopes.
                resolver.setScope(f.scope);
                try {
                    f.field->write(*components[i][k], f.value, resolver);
                } catch (const std::exception& e) {
                    // Any standard exception ends here and costs only this field; the remaining
                    // ones are still written. The message names the source file, object, component
                    // and field.
                    onError(plan.sources[f.source] + ": object \"" + p.id + "\" (\"" + p.name + "\"): " +
                            p.components[k].type->name + "." + f.field->name + ": " + e.what());
                }
            }
        }
    }
    return created;
}

} // namespace scene
