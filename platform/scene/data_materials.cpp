/*
 * Turns material definitions from the data files into engine materials, by name and on demand. The
 * generator holds an index of definitions: the first request reads all the data files to fill it,
 * later ones look the name up and build the material. Definitions point into parsed documents, so
 * the index keeps those documents for as long as it lives. The helpers that read single values
 * throw errors saying only what is wrong, and makeMaterial adds the file, material and field.
 */
#include "platform/scene/data_materials.h"

#include "platform/engine/reflect.h"

#include <map>

namespace scene {

using engine::DataError;

namespace {

struct Definition {
    std::string file;
    // Points into a document held by MaterialIndex::docs_, so a Definition must not outlive its
    // index.
    const Json* body;
};

// Every material of every data file, read once; a name defined twice is an error at any lookup.
class MaterialIndex {
public:
    explicit MaterialIndex(std::shared_ptr<DataFiles> files) : files_(std::move(files)) {}

    DataFiles& files() { return *files_; }

    const Definition* find(const std::string& name) {
        if (!built_) build();
        auto it = definitions_.find(name);
        return it == definitions_.end() ? nullptr : &it->second;
    }

private:
    void build() {
        // Collected aside and moved in only when every file has passed: an error leaves built_
        // false, and the next lookup reads again instead of searching half an index.
        std::map<std::string, Definition> found;
        for (const std::string& file : files_->dataFileList()) {
            auto doc = files_->load(file);
            // Data tables may sit in the same file as materials, so "values" is accepted here and
            // then ignored.
            checkKeys(*doc, {"format", "materials", "values"}, file);
            docs_.push_back(doc);
            auto materials = doc->find("materials");
            if (materials == doc->end()) continue;
            if (!materials->is_object()) throw DataError(file + ": materials: expected an object keyed by material name");
            for (auto& [name, body] : materials->items()) {
                auto [it, added] = found.emplace(name, Definition{file, &body});
                // The file list is sorted, so with Car3Body in data/a.json and data/b.json the
                // error starts with data/b.json and ends by naming data/a.json.
                if (!added) throw DataError(file + ": material \"" + name + "\" is also defined in " + it->second.file);
            }
        }
        definitions_ = std::move(found);
        built_ = true;
    }

    std::shared_ptr<DataFiles> files_;
    std::vector<std::shared_ptr<const Json>> docs_; // keeps the definitions alive
    std::map<std::string, Definition> definitions_;
    bool built_ = false;
};

std::shared_ptr<engine::Texture> texture(const Json& j, engine::AssetLibrary& assets) {
    if (!j.is_string()) throw DataError("expected a texture name, got " + engine::describeJson(j));
    auto t = assets.get<engine::Texture>(j.get<std::string>());
    if (!t) throw DataError("no texture named " + j.dump());
    return t;
}

// "floats", "colors", "textures": property name -> value; absent means none.
const Json& properties(const Json& body, const char* key) {
    // Static because a reference to it is returned, and the callers loop over items(), which does
    // not keep its object alive. A section given as null is not absent: it throws.
    static const Json none = Json::object();
    auto it = body.find(key);
    if (it == body.end()) return none;
    if (!it->is_object()) throw DataError("expected an object keyed by property name");
    return *it;
}

std::shared_ptr<engine::Material> makeMaterial(const std::string& name, const Definition& d, engine::AssetLibrary& assets,
                                               DataFiles& files) {
    const std::string where = d.file + ": material \"" + name + "\"";
    const Json& body = *d.body;
    if (!body.is_object()) throw DataError(where + ": expected an object, got " + engine::describeJson(body));
    checkKeys(body, {"shader", "mainTexture", "color", "mainTextureOffset", "mainTextureScale", "floats", "colors", "textures"}, where);
    auto m = std::make_shared<engine::Material>(name);
    // The place being read, for the catch below: text given for a float Glow is reported under
    // "floats.Glow".
    std::string field;
    try {
        // The three property sections match no branch and are read after this loop. A new key
        // needs its name in the checkKeys list as well as a branch here.
        for (auto& [key, v] : body.items()) {
            field = key;
            if (key == "shader") {
                if (!v.is_string()) throw DataError("expected a shader name, got " + engine::describeJson(v));
                m->shader = v.get<std::string>();
            } else if (key == "mainTexture") {
                // Null means no texture here; inside "textures" it throws.
                m->mainTexture = v.is_null() ? nullptr : texture(v, assets);
            } else if (key == "color") {
                m->color = engine::parseColor(v);
            } else if (key == "mainTextureOffset") {
                engine::readFloats(v, &m->mainTextureOffset.x, 2, 2, "[x, y]");
            } else if (key == "mainTextureScale") {
                engine::readFloats(v, &m->mainTextureScale.x, 2, 2, "[x, y]");
            }
        }
        field = "floats";
        for (auto& [prop, given] : properties(body, "floats").items()) {
            field = "floats." + prop;
            // {"data": "looks/GlassTransparency[0]"}: a number kept in one of the data tables.
            const bool ref = given.is_object() && given.size() == 1 && given.contains("data") && given["data"].is_string();
            // "data" must be the only key: with a second one the object itself is taken as the
            // value and refused as not a number.
            const Json& v = ref ? dataValue(files, given["data"].get<std::string>()) : given;
            if (!engine::isFloatNumber(v)) throw DataError("expected a number, got " + engine::describeJson(v));
            m->floats[prop] = v.get<float>();
        }
        field = "colors";
        for (auto& [prop, v] : properties(body, "colors").items()) {
            field = "colors." + prop;
            m->colors[prop] = engine::parseColor(v);
        }
        field = "textures";
        for (auto& [prop, v] : properties(body, "textures").items()) {
            field = "textures." + prop;
            m->textures[prop] = texture(v, assets);
        }
    } catch (const DataError& e) {
        throw DataError(where + ": " + field + ": " + e.what());
    }
    return m;
}

} // namespace

engine::AssetLibrary::Generator<engine::Material> dataMaterialGenerator(std::shared_ptr<DataFiles> files) {
    // Shared, so copies of the returned function use one index and the files are indexed once.
    auto index = std::make_shared<MaterialIndex>(std::move(files));
    return [index](const std::string& name, engine::AssetLibrary& assets) -> std::shared_ptr<engine::Material> {
        const Definition* d = index->find(name);
        // A name that no data file defines gives null, not an error.
        return d ? makeMaterial(name, *d, assets, index->files()) : nullptr;
    };
}

} // namespace scene
