/*
 * Walks the JSON recursively and appends objects to one flat plan. Scene files and templates both
 * feed entry(), which passes plain objects to object() and template instances to instance(). The
 * latter calls templateAt() to append the template's objects under a longer id prefix, then edits
 * them in place with its overrides. Steps refer to objects by index, because the vector may move
 * as it grows. Parents given by id are only noted on the way, so finish() must run once after the
 * whole expansion to resolve them and reject loops.
 */
#include "platform/scene/plan_expander.h"

#include "platform/engine/bounded_json.h"
#include "platform/engine/reflect.h"

#include <algorithm>

namespace scene {

using engine::DataError;
using engine::TypeInfo;

// Names the file that created the object, even where another file has overridden its values since.
std::string describeObject(const ScenePlan& plan, const PlannedObject& o) {
    return plan.sources[o.source] + ": object \"" + o.id + "\" (\"" + o.name + "\")";
}

namespace {

const std::initializer_list<const char*> kObjectKeys = {"id", "name", "tag", "layer", "active", "parent",
                                                       "position", "rotation", "scale", "components", "children"};
// An instance takes no "components" or "children" directly; those changes go through "overrides".
const std::initializer_list<const char*> kInstanceKeys = {"template", "id", "name", "tag", "layer", "active",
                                                         "parent", "position", "rotation", "scale", "overrides"};
// There is no "id" or "parent" here: an override changes an object's values, not its identity or
// its place in the tree.
const std::initializer_list<const char*> kOverrideKeys = {"name", "tag", "layer", "active", "position", "rotation",
                                                         "scale", "components", "addComponents", "addChildren"};

// A car on a base car on a base car ...: far more than any real chain, far less than the stack.
constexpr size_t kMaxTemplateNesting = 32;
// Templates multiply: a few small files could otherwise ask for millions of objects.
constexpr size_t kMaxPlanObjects = 100000;
// Follows the default in JsonLimits, so a change of the limit there applies here too.
constexpr size_t kMaxValueDepth = engine::JsonLimits{}.maxDepth;

// Where references written in one file are looked up, and which file wrote them.
struct Scope {
    // The prefix is put before ids written in the file: empty at the top level, "car3" inside the
    // instance "car3". The two numbers are positions in ScenePlan::scopes and ScenePlan::sources.
    std::string prefix;
    uint32_t index = 0;
    uint32_t source = 0;
};

// `fullId` is the lookup key and `written` the text shown in an error. `source` is the file that
// named the parent, which for an instance is not the template file that created the object.
struct PendingParent {
    int object;
    std::string fullId;
    std::string written;
    uint32_t source;
};

// The result refers into `j`, so it is valid only as long as the document it came from.
const std::string& requireString(const Json& j, const std::string& where) {
    if (!j.is_string()) throw DataError(where + ": expected a string, got " + engine::describeJson(j));
    return j.get_ref<const std::string&>();
}

const Json& requireArray(const Json& j, const std::string& where) {
    if (!j.is_array()) throw DataError(where + ": expected an array, got " + engine::describeJson(j));
    return j;
}

// A "/" is refused because joinId() uses it as separator: a plain object "car3/body" could
// otherwise clash with "body" inside the instance "car3".
std::string readId(const Json& entry, const std::string& where) {
    auto it = entry.find("id");
    if (it == entry.end()) throw DataError(where + ": \"id\" is missing");
    const std::string& id = requireString(*it, where + ": id");
    if (id.empty() || id.find('/') != std::string::npos)
        throw DataError(where + ": id \"" + id + "\" must be non-empty and without \"/\" (paths address instances)");
    return id;
}

std::string readTemplateName(const Json& j, const std::string& where, DataFiles& files) {
    const std::string& name = requireString(j, where);
    // The name is tested first, so a malformed one is rejected before a path is made from it.
    if (!isResourceName(name) || !files.exists(templatePath(name))) throw DataError(where + ": no template \"" + name + "\"");
    return name;
}

// "CarColor" is the first CarColor component, "CarColor[1]" the second.
std::pair<std::string, size_t> componentAddress(const std::string& key) {
    const size_t open = key.find('[');
    // An empty key has no "[", so back() is not reached on an empty string. A malformed address
    // such as "CarColor[x]" comes back whole with index 0 and is then looked up as a type name.
    if (open == std::string::npos || key.back() != ']') return {key, 0};
    // For "CarColor[12]" the bracket is at 8 and the size is 12, so this takes 12 - 8 - 2 = 2
    // characters from position 9: "12".
    const std::string digits = key.substr(open + 1, key.size() - open - 2);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return {key, 0};
    return {key.substr(0, open), std::stoul(digits)};
}

// Good for one expansion: call sceneFile() or templateAt() once from outside, then finish(). It
// keeps references to its arguments, which must outlive it.
class Expander {
public:
    Expander(DataFiles& files, const engine::TypeRegistry& types, ScenePlan& plan)
        : files_(files), types_(types), plan_(plan) {}

    void sceneFile(const std::string& name) {
        const std::string path = scenePath(name);
        auto doc = files_.load(path);
        checkKeys(*doc, {"format", "objects"}, path);
        const Scope s = scopeFor("", path);
        // A scene without "objects" is accepted and stays empty, unlike a template without a base,
        // which must have them.
        if (auto objects = doc->find("objects"); objects != doc->end()) {
            requireArray(*objects, path + ": objects");
            for (size_t i = 0; i < objects->size(); ++i)
                entry((*objects)[i], s, -1, false, path + ": objects[" + std::to_string(i) + "]");
        }
    }

    // Appends the template's objects and returns the index of its root. `prefix` is the full id of
    // the instance being expanded, or empty when the template is expanded on its own.
    int templateAt(const std::string& name, const std::string& prefix) {
        const std::string path = templatePath(name);
        // If "Car" has the base "Frame" and that has the base "Car", the second visit finds stack_
        // = {Car, Frame} and reports "Car -> Frame -> Car". Using one template twice side by side
        // is fine, since its name is popped in between.
        if (std::find(stack_.begin(), stack_.end(), name) != stack_.end()) {
            std::string chain;
            for (const std::string& n : stack_) chain += n + " -> ";
            throw DataError(path + ": templates form a cycle: " + chain + name);
        }
        if (stack_.size() >= kMaxTemplateNesting)
            throw DataError(path + ": templates nested more than " + std::to_string(kMaxTemplateNesting) + " deep (through " +
                            stack_.front() + ")");
        auto doc = files_.load(path);
        stack_.push_back(name);
        const Scope s = scopeFor(prefix, path);
        checkKeys(*doc, {"format", "base", "objects", "overrides"}, path);
        int root = -1;
        if (auto base = doc->find("base"); base != doc->end()) {
            if (doc->contains("objects"))
                throw DataError(path + ": a template with a base adds objects through \"overrides\" (\"addChildren\")");
            const std::string baseName = readTemplateName(*base, path + ": base", files_);
            // The base is expanded under the same prefix, so its ids stay the same in the derived
            // template. This template's overrides follow, and those of an instance come later
            // still, so the outermost change wins.
            root = templateAt(baseName, prefix);
            if (auto ov = doc->find("overrides"); ov != doc->end()) overrides(*ov, s, prefix, path, baseName);
        } else {
            if (doc->contains("overrides")) throw DataError(path + ": \"overrides\" needs a \"base\" template");
            auto objects = doc->find("objects");
            if (objects == doc->end()) throw DataError(path + ": \"objects\" is missing");
            requireArray(*objects, path + ": objects");
            // The size stands for "no root yet". The root is searched for in a pass of its own,
            // because entry() must be told which entry it is and the root need not come first.
            size_t rootEntry = objects->size();
            for (size_t i = 0; i < objects->size(); ++i) {
                // An entry that is not an object counts as a root candidate here; if it is the
                // only one, entry() rejects it with a clearer message.
                if ((*objects)[i].is_object() && (*objects)[i].contains("parent")) continue;
                if (rootEntry != objects->size())
                    throw DataError(path + ": objects[" + std::to_string(rootEntry) + "] and objects[" + std::to_string(i) +
                                    "] are both roots; a template has one, the others name a \"parent\"");
                rootEntry = i;
            }
            if (rootEntry == objects->size()) throw DataError(path + ": has no root object (an entry without \"parent\")");
            for (size_t i = 0; i < objects->size(); ++i) {
                const int index = entry((*objects)[i], s, -1, i == rootEntry, path + ": objects[" + std::to_string(i) + "]");
                if (i == rootEntry) root = index;
            }
        }
        // An error skips this pop, which does no harm: the expander and its plan are dropped
        // together with the exception.
        stack_.pop_back();
        return root;
    }

    // byId is complete only now, so a "parent" may name an object further down the file or one
    // inside an instance, such as "car3/body".
    void finish() {
        for (const PendingParent& p : pending_) {
            auto it = plan_.byId.find(p.fullId);
            if (it == plan_.byId.end())
                throw DataError(at(p.object, p.source) + ": parent: no object with id \"" + p.written + "\"");
            plan_.objects[size_t(p.object)].parent = it->second;
        }
        // 0: not seen, 1: on the current walk up, 2: known to reach a root.
        std::vector<char> state(plan_.objects.size(), 0);
        // With parents 0 -> 1 -> 2 -> none, the first walk marks all three as 2 and the walks from
        // 1 and 2 stop at once, so the total work stays linear. With 0 -> 1 -> 0, the walk meets
        // object 0 again while it is still 1 and throws.
        for (size_t i = 0; i < plan_.objects.size(); ++i) {
            std::vector<int> walk;
            for (int o = int(i); o >= 0 && state[size_t(o)] != 2; o = plan_.objects[size_t(o)].parent) {
                if (state[size_t(o)] == 1) throw DataError(at(o, plan_.objects[size_t(o)].source) + ": parent: the object is its own ancestor");
                state[size_t(o)] = 1;
                walk.push_back(o);
            }
            for (int o : walk) state[size_t(o)] = 2;
        }
    }

private:
    Scope scopeFor(const std::string& prefix, const std::string& file) {
        Scope s;
        s.prefix = prefix;
        s.index = indexOf(plan_.scopes, prefix);
        s.source = indexOf(plan_.sources, file);
        return s;
    }
    // Returns the position of `v`, appending it if it is new. Entries are not removed or
    // reordered, so positions already stored in fields and objects stay valid.
    static uint32_t indexOf(std::vector<std::string>& list, const std::string& v) {
        auto it = std::find(list.begin(), list.end(), v);
        if (it != list.end()) return uint32_t(it - list.begin());
        list.push_back(v);
        return uint32_t(list.size() - 1);
    }
    // Unlike describeObject(), this takes the file to blame, so a bad override is reported against
    // the file that wrote it and not the one that created the object.
    std::string at(int object, uint32_t source) const {
        const PlannedObject& o = plan_.objects[size_t(object)];
        return plan_.sources[source] + ": object \"" + o.id + "\" (\"" + o.name + "\")";
    }
    // The reference is valid only until add() next grows the vector; code that may add objects
    // must keep the index and ask again.
    PlannedObject& obj(int index) { return plan_.objects[size_t(index)]; }
    // An entry not yet added: its name is the written one, else its id.
    std::string describeEntry(const Scope& s, const std::string& fullId, const Json& e) const {
        auto name = e.find("name");
        // The name has not been validated yet, hence the type test. For "car3/body" this shows
        // "body"; without a "/", rfind() gives npos and npos + 1 wraps to 0, which keeps the whole
        // id.
        const std::string shown = name != e.end() && name->is_string() ? name->get<std::string>() : fullId.substr(fullId.rfind('/') + 1);
        return plan_.sources[s.source] + ": object \"" + fullId + "\" (\"" + shown + "\")";
    }

    // `parent` is the index of the enclosing object, or -1 for an entry that is not nested; a
    // "parent" key is handled later through pending_.
    int entry(const Json& e, const Scope& s, int parent, bool isRoot, const std::string& where) {
        if (!e.is_object()) throw DataError(where + ": expected an object, got " + engine::describeJson(e));
        if (!e.contains("template")) return object(e, s, parent, isRoot, where);
        if (isRoot) throw DataError(where + ": a template's root is a plain object; build on another template with \"base\"");
        return instance(e, s, parent, where);
    }

    // Checks both ids and the object limit before it stores anything, then enters the id and the
    // alias for the same index. An empty alias means there is none.
    int add(PlannedObject o, const std::string& alias, const std::string& where) {
        auto unused = [&](const std::string& id) {
            if (auto it = plan_.byId.find(id); it != plan_.byId.end())
                throw DataError(where + ": duplicate id \"" + id + "\", already used by " + describeObject(plan_, obj(it->second)));
        };
        unused(o.id);
        if (!alias.empty()) unused(alias);
        if (plan_.objects.size() >= kMaxPlanObjects)
            throw DataError(where + ": more than " + std::to_string(kMaxPlanObjects) + " objects in one scene or template");
        const int index = int(plan_.objects.size());
        plan_.byId.emplace(o.id, index);
        if (!alias.empty()) plan_.byId.emplace(alias, index);
        plan_.objects.push_back(std::move(o));
        return index;
    }

    int object(const Json& e, const Scope& s, int parent, bool isRoot, const std::string& where) {
        const std::string id = readId(e, where);
        // The keys are checked after the id is read, so that the message can name the object.
        checkKeys(e, kObjectKeys, describeEntry(s, joinId(s.prefix, id), e));
        // An instance's root answers to the instance id ("car3") and to "car3/<its own id>".
        const bool instanceRoot = isRoot && !s.prefix.empty();
        PlannedObject o;
        // With the prefix "car3" and the id "chassis", a root is stored as "car3" with the alias
        // "car3/chassis", while another entry "body" becomes "car3/body". Without a prefix the
        // root is simply "chassis".
        o.id = instanceRoot ? s.prefix : joinId(s.prefix, id);
        // The id serves as the name until header() finds a written one.
        o.name = id;
        o.parent = parent;
        o.source = s.source;
        const int index = add(std::move(o), instanceRoot ? joinId(s.prefix, id) : std::string(), describeEntry(s, joinId(s.prefix, id), e));
        header(index, e, at(index, s.source));
        // Built again after header(), so that later messages show the final name.
        const std::string here = at(index, s.source);
        if (auto p = e.find("parent"); p != e.end()) {
            if (parent >= 0) throw DataError(here + ": parent: set both by nesting and by \"parent\"");
            const std::string& written = requireString(*p, here + ": parent");
            // The written id is joined with this file's prefix, so a template's objects find
            // parents inside their own instance and not in the scene around it.
            pending_.push_back({index, joinId(s.prefix, written), written, s.source});
        }
        if (auto list = e.find("components"); list != e.end()) {
            requireArray(*list, here + ": components");
            for (size_t i = 0; i < list->size(); ++i) {
                PlannedComponent c = component((*list)[i], s, index, here + ": components[" + std::to_string(i) + "]");
                // File order is kept, because an address such as "CarColor[1]" in an override
                // counts components in this order.
                obj(index).components.push_back(std::move(c));
            }
        }
        if (auto list = e.find("children"); list != e.end()) {
            requireArray(*list, here + ": children");
            // Children are added after their parent, whose index they need.
            for (size_t i = 0; i < list->size(); ++i) entry((*list)[i], s, index, false, here + ": children[" + std::to_string(i) + "]");
        }
        return index;
    }

    // The order decides who wins: first the template's own values, then "overrides", then the keys
    // of the entry itself. A "position" on the instance therefore beats one that its overrides set
    // on the root.
    int instance(const Json& e, const Scope& s, int parent, const std::string& where) {
        const std::string id = readId(e, where);
        const std::string prefix = joinId(s.prefix, id);
        const std::string here = describeEntry(s, prefix, e);
        checkKeys(e, kInstanceKeys, here);
        // Tested before the expansion, so a clash is reported against this entry and not against
        // the template's root.
        if (auto it = plan_.byId.find(prefix); it != plan_.byId.end())
            throw DataError(here + ": duplicate id \"" + id + "\", already used by " + describeObject(plan_, obj(it->second)));
        const std::string templateName = readTemplateName(e["template"], here + ": template", files_);
        const int root = templateAt(templateName, prefix);
        // Passes the scope of the file that holds the instance, not that of the template, while
        // `prefix` selects the objects to change.
        if (auto ov = e.find("overrides"); ov != e.end()) overrides(*ov, s, prefix, here, templateName);
        header(root, e, at(root, s.source));
        // The template's root was added with parent -1 and gets its place in the tree here.
        obj(root).parent = parent;
        if (auto p = e.find("parent"); p != e.end()) {
            if (parent >= 0) throw DataError(at(root, s.source) + ": parent: set both by nesting and by \"parent\"");
            const std::string& written = requireString(*p, at(root, s.source) + ": parent");
            pending_.push_back({root, joinId(s.prefix, written), written, s.source});
        }
        return root;
    }

    // Touches only the keys that are present. A new object thus keeps its defaults and an
    // overridden one its earlier values, which lets both cases share this method.
    void header(int index, const Json& e, const std::string& where) {
        PlannedObject& o = obj(index);
        if (auto it = e.find("name"); it != e.end()) o.name = requireString(*it, where + ": name");
        if (auto it = e.find("tag"); it != e.end()) o.tag = requireString(*it, where + ": tag");
        if (auto it = e.find("layer"); it != e.end()) {
            // The integer test comes first, so 3.0 and "3" are refused; 0 and 31 are both
            // accepted.
            if (!it->is_number_integer() || *it < 0 || *it > 31)
                throw DataError(where + ": layer: expected an integer from 0 to 31, got " + engine::describeJson(*it));
            o.layer = it->get<int>();
        }
        if (auto it = e.find("active"); it != e.end()) {
            if (!it->is_boolean()) throw DataError(where + ": active: expected true or false, got " + engine::describeJson(*it));
            o.active = it->get<bool>();
        }
        // readFloats() is not told which object it reads for, so its errors are caught and given
        // the file and object in front. The three floats are written through the address of x.
        try {
            if (auto it = e.find("position"); it != e.end()) engine::readFloats(*it, &o.position.x, 3, 3, "position [x, y, z]");
            if (auto it = e.find("rotation"); it != e.end()) {
                engine::Vec3 degrees;
                engine::readFloats(*it, &degrees.x, 3, 3, "rotation in Euler degrees [x, y, z]");
                o.rotation = engine::quatFromEulerDegrees(degrees);
            }
            if (auto it = e.find("scale"); it != e.end()) engine::readFloats(*it, &o.scale.x, 3, 3, "scale [x, y, z]");
        } catch (const DataError& err) {
            throw DataError(where + ": " + err.what());
        }
    }

    // `writer` is the file doing the overriding; its references and added objects live in its scope.
    void overrides(const Json& all, const Scope& writer, const std::string& targetPrefix, const std::string& where,
                   const std::string& templateName) {
        if (!all.is_object()) throw DataError(where + ": overrides: expected an object of changes by id");
        for (auto& [key, body] : all.items()) {
            // For the instance "car3" the key "body" finds "car3/body" and "trailer/wheel" reaches
            // into a nested instance. The root is found by its own id through the alias that
            // object() registers. An object added through "addChildren" uses the writer's prefix
            // instead: "flag" written in a scene stays "flag", not "car3/flag".
            auto found = plan_.byId.find(joinId(targetPrefix, key));
            if (found == plan_.byId.end())
                throw DataError(where + ": overrides: template \"" + templateName + "\" has no object with id \"" + key + "\"");
            const int index = found->second;
            const std::string here = at(index, writer.source) + ": overrides";
            if (!body.is_object()) throw DataError(here + ": expected an object, got " + engine::describeJson(body));
            checkKeys(body, kOverrideKeys, here);
            header(index, body, here);
            // Changes come before "addComponents", so an address counts only the components that
            // were there before this override.
            if (auto changes = body.find("components"); changes != body.end()) {
                if (!changes->is_object()) throw DataError(here + ": components: expected an object keyed by component type");
                for (auto& [address, change] : changes->items()) changeComponent(index, address, change, writer, here);
            }
            if (auto list = body.find("addComponents"); list != body.end()) {
                requireArray(*list, here + ": addComponents");
                for (size_t i = 0; i < list->size(); ++i) {
                    PlannedComponent c = component((*list)[i], writer, index, here + ": addComponents[" + std::to_string(i) + "]");
                    obj(index).components.push_back(std::move(c));
                }
            }
            if (auto list = body.find("addChildren"); list != body.end()) {
                requireArray(*list, here + ": addChildren");
                for (size_t i = 0; i < list->size(); ++i)
                    entry((*list)[i], writer, index, false, here + ": addChildren[" + std::to_string(i) + "]");
            }
        }
    }

    void changeComponent(int index, const std::string& address, const Json& change, const Scope& writer, const std::string& here) {
        const auto [typeName, nth] = componentAddress(address);
        PlannedComponent* target = nullptr;
        size_t seen = 0;
        for (PlannedComponent& c : obj(index).components)
            if (c.type->name == typeName && seen++ == nth) { target = &c; break; }
        if (!target) throw DataError(here + ": components: the object has no " + address + " component to change");
        const std::string where = here + ": " + address;
        if (!change.is_object()) throw DataError(where + ": expected {\"enabled\", \"fields\"}, got " + engine::describeJson(change));
        checkKeys(change, {"enabled", "fields"}, where);
        if (auto en = change.find("enabled"); en != change.end()) {
            if (!en->is_boolean()) throw DataError(where + ": enabled: expected true or false");
            target->enabled = en->get<bool>();
        }
        // `target` points into the object's component list, which is safe to hold because fields()
        // changes the component but adds none to the list.
        if (auto f = change.find("fields"); f != change.end()) fields(*target, *f, writer, at(index, writer.source));
    }

    // Returns the component without attaching it; `index` serves only to name the object in
    // errors.
    PlannedComponent component(const Json& entry, const Scope& s, int index, const std::string& where) {
        if (!entry.is_object()) throw DataError(where + ": expected {\"type\", \"fields\"}, got " + engine::describeJson(entry));
        checkKeys(entry, {"type", "enabled", "fields"}, where);
        auto t = entry.find("type");
        if (t == entry.end()) throw DataError(where + ": \"type\" is missing");
        const std::string& typeName = requireString(*t, where + ": type");
        const TypeInfo* type = types_.find(typeName);
        if (!type) throw DataError(where + ": unknown component type \"" + typeName + "\"");
        if (!type->create) throw DataError(where + ": component type \"" + typeName + "\" cannot be created on its own");
        PlannedComponent c;
        c.type = type;
        if (auto en = entry.find("enabled"); en != entry.end()) {
            if (!en->is_boolean()) throw DataError(where + ": enabled: expected true or false");
            c.enabled = en->get<bool>();
        }
        if (auto f = entry.find("fields"); f != entry.end()) fields(c, *f, s, at(index, s.source));
        return c;
    }

    // Used for new components and for overrides alike, so a field may already have a value when it
    // gets here.
    void fields(PlannedComponent& c, const Json& values, const Scope& s, const std::string& objectWhere) {
        if (!values.is_object()) throw DataError(objectWhere + ": " + c.type->name + ": \"fields\" must be an object");
        for (auto& [name, v] : values.items()) {
            const std::string where = objectWhere + ": " + c.type->name + "." + name;
            const engine::FieldInfo* f = c.type->field(name);
            if (!f) throw DataError(where + ": " + c.type->name + " has no field \"" + name + "\"");
            PlannedField planned{f, value(v, where), s.index, s.source};
            auto same = std::find_if(c.fields.begin(), c.fields.end(), [&](const PlannedField& p) { return p.field == f; });
            // The whole entry is replaced, scope and source included, so a reference in the new
            // value is looked up where the overriding file means it. Values are not merged: [4]
            // over [1, 2, 3] leaves [4].
            if (same != c.fields.end()) *same = std::move(planned);
            else c.fields.push_back(std::move(planned));
        }
    }

    // Substitutes {"data": "file/key"} by the table's value and checks {"template": name}. The
    // files are parsed within a depth limit already; the bound here keeps that promise local.
    Json value(const Json& v, const std::string& where, size_t depth = 0) {
        if (depth > kMaxValueDepth) throw DataError(where + ": nested deeper than " + std::to_string(kMaxValueDepth) + " levels");
        if (v.is_object()) {
            // Only an object with exactly one member can be a marker; {"data": "a/b", "x": 1} is
            // copied as an ordinary value.
            if (v.size() == 1) {
                if (auto d = v.find("data"); d != v.end()) {
                    const std::string& ref = requireString(*d, where + ": data");
                    try {
                        // The table's value is returned as it is, without another pass through
                        // value().
                        return dataValue(files_, ref);
                    } catch (const DataError& e) {
                        throw DataError(where + ": " + e.what());
                    }
                }
                // The marker is replaced by the bare name, so {"template": "Car"} becomes the
                // string "Car" once that template is known to exist.
                if (auto t = v.find("template"); t != v.end()) return readTemplateName(*t, where, files_);
            }
            Json out = Json::object();
            for (auto& [k, x] : v.items()) out[k] = value(x, where, depth + 1);
            return out;
        }
        if (v.is_array()) {
            Json out = Json::array();
            // The index is added to the location, so an error deep in a list reads like
            // "CarColor.colors[2]".
            for (size_t i = 0; i < v.size(); ++i) out.push_back(value(v[i], where + "[" + std::to_string(i) + "]", depth + 1));
            return out;
        }
        return v;
    }

    DataFiles& files_;
    const engine::TypeRegistry& types_;
    ScenePlan& plan_;
    // Names of the templates being expanded, outermost first; it serves both the cycle check and
    // the nesting limit.
    std::vector<std::string> stack_;
    std::vector<PendingParent> pending_;
};

} // namespace

ScenePlan expandScene(DataFiles& files, const engine::TypeRegistry& types, const std::string& name) {
    ScenePlan plan;
    // The plan points at type and field descriptions owned by the registry, so `types` must
    // outlive it.
    plan.types = &types;
    Expander e(files, types, plan);
    e.sceneFile(name);
    e.finish();
    return plan;
}

ScenePlan expandTemplate(DataFiles& files, const engine::TypeRegistry& types, const std::string& name) {
    ScenePlan plan;
    plan.types = &types;
    Expander e(files, types, plan);
    // The root need not be object 0, since entries that name a "parent" may stand before it in the
    // file.
    plan.root = e.templateAt(name, "");
    e.finish();
    return plan;
}

} // namespace scene
