#pragma once
// A scene or template read, expanded and checked: every object with its final values, ready to
// be created any number of times without touching the files again.
#include "platform/engine/math.h"
#include "platform/engine/registry.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace scene {

struct PlannedField {
    const engine::FieldInfo* field = nullptr;
    engine::Json value;  // data-table values already substituted
    uint32_t scope = 0;  // ScenePlan::scopes: the id prefix that object references are looked up in
    uint32_t source = 0; // ScenePlan::sources: the file that set the value
};

struct PlannedComponent {
    const engine::TypeInfo* type = nullptr;
    bool enabled = true;
    std::vector<PlannedField> fields;
};

struct PlannedObject {
    // Full id: "body" in the file itself, "car3/body" inside the instance "car3" of a template.
    std::string id;
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    int parent = -1; // index into ScenePlan::objects
    engine::Vec3 position{0};
    engine::Quat rotation{1, 0, 0, 0};
    engine::Vec3 scale{1};
    std::vector<PlannedComponent> components;
    uint32_t source = 0;
};

struct ScenePlan {
    std::vector<PlannedObject> objects;
    // Full ids, and for each template instance "instance/rootId" as a second name of its root.
    std::unordered_map<std::string, int> byId;
    std::vector<std::string> scopes;
    std::vector<std::string> sources;
    int root = 0; // a template's one root object
    const engine::TypeRegistry* types = nullptr; // the registry the component types come from
};

inline std::string joinId(const std::string& prefix, const std::string& id) {
    return prefix.empty() ? id : prefix + "/" + id;
}

// "scenes/Garage.json: object "car3/body" ("Body")"
std::string describeObject(const ScenePlan& plan, const PlannedObject& o);

} // namespace scene
