/*
 * Computes mesh bounds, looks up and copies materials, and finds assets by kind and name. A
 * library lookup tries kept assets, then generated ones still in use, then the generators.
 * Generated results land in one of the first two tables, so later lookups find them there.
 */
#include "platform/engine/asset.h"

#include <algorithm>

namespace engine {

void Mesh::computeBounds() {
    if (positions.empty()) { boundsMin = boundsMax = Vec3(0); return; }
    // Starts from a real point, since starting from zero would stretch a mesh spanning 5 to 8 into
    // 0 to 8.
    boundsMin = boundsMax = positions.front();
    for (const Vec3& p : positions) {
        boundsMin = glm::min(boundsMin, p);
        boundsMax = glm::max(boundsMax, p);
    }
}

std::shared_ptr<Texture> Material::getTexture(const std::string& n) const {
    // The main texture lives in its own field, so an entry of this name in the map is not
    // consulted.
    if (n == "_MainTex") return mainTexture;
    auto it = textures.find(n);
    return it == textures.end() ? nullptr : it->second;
}

// The maps are copied but the textures in them stay shared. A field added to Material must be
// copied here too.
std::shared_ptr<Material> Material::clone(std::string newName) const {
    auto m = std::make_shared<Material>(std::move(newName));
    m->shader = shader;
    m->mainTexture = mainTexture;
    m->color = color;
    m->mainTextureOffset = mainTextureOffset;
    m->mainTextureScale = mainTextureScale;
    m->floats = floats;
    m->colors = colors;
    m->textures = textures;
    return m;
}

std::shared_ptr<Asset> AssetLibrary::getAny(std::type_index kind, const std::string& name) {
    // References into an unordered_map survive rehashing, so this one stays valid if a generator
    // requests other assets through the library.
    auto& table = assets_[kind];
    if (auto it = table.find(name); it != table.end()) return it->second;
    auto& used = used_[kind];
    if (auto it = used.find(name); it != used.end()) {
        // Locking takes ownership in the same step as the test, so the asset cannot expire before
        // it is returned.
        if (auto alive = it->second.lock()) return alive;
        used.erase(it);
    }
    if (auto g = generators_.find(kind); g != generators_.end()) {
        for (auto& gen : g->second) {
            // A null result means the generator declines and the next one is asked.
            if (auto made = gen.make(name, *this)) {
                if (gen.keep == Keep::Always) {
                    table[name] = made;
                } else {
                    used[name] = made;
                    // Names of pieces nobody uses any more are swept now and then, not kept forever.
                    if (used.size() >= 2 * usedAfterSweep_ + 64) {
                        std::erase_if(used, [](const auto& entry) { return entry.second.expired(); });
                        // The first sweep comes at 64 names; if 50 are still alive after one, the
                        // next comes at 164. The new asset survives because made holds it.
                        usedAfterSweep_ = used.size();
                    }
                }
                return made;
            }
        }
    }
    // Failures are not remembered, so a generator added later can still supply the name.
    return nullptr;
}

std::vector<std::string> AssetLibrary::names(std::type_index kind) const {
    std::vector<std::string> out;
    if (auto it = assets_.find(kind); it != assets_.end())
        for (auto& [n, a] : it->second) out.push_back(n);
    if (auto it = used_.find(kind); it != used_.end())
        for (auto& [n, a] : it->second)
            if (!a.expired()) out.push_back(n);
    std::sort(out.begin(), out.end());
    // unique only drops neighbours, so it depends on the sort before it.
    out.erase(std::unique(out.begin(), out.end()), out.end()); // a name added over a generated one
    return out;
}

} // namespace engine
