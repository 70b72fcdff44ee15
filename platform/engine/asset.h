#pragma once
// Assets addressed by name: textures, sprites, meshes, sound clips and materials. Content that
// would otherwise be an art file is made by generators registered with the AssetLibrary.
#include "platform/engine/math.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

class Asset {
public:
    explicit Asset(std::string name) : name_(std::move(name)), instanceId_(nextInstanceId_++) {}
    virtual ~Asset() = default;
    const std::string& name() const { return name_; }
    // Unique among the assets of the process, copies included; renderers sort by it.
    int instanceId() const { return instanceId_; }

private:
    std::string name_;
    int instanceId_;
    inline static std::atomic<int> nextInstanceId_{1};
};

class Texture : public Asset {
public:
    using Asset::Asset;
    int width = 0, height = 0;
    // width * height * 4, row 0 at the top. A generated texture is painted on the first call:
    // a headless game never draws most of its pictures, and should not pay for them.
    const std::vector<uint8_t>& pixels() const {
        std::call_once(painted_, [this] {
            if (paint_) std::exchange(paint_, nullptr)(const_cast<Texture&>(*this));
        });
        return rgba;
    }
    // Paints `rgba` when pixels() is first called instead of now.
    void paintOnFirstUse(std::function<void(Texture&)> paint) { paint_ = std::move(paint); }

    std::vector<uint8_t> rgba; // what pixels() returns; painters write it (read it through pixels())

private:
    mutable std::once_flag painted_;
    mutable std::function<void(Texture&)> paint_;
};

class Sprite : public Asset {
public:
    using Asset::Asset;
    std::shared_ptr<Texture> texture;
    // Pixel rectangle of the sprite inside its texture.
    int x = 0, y = 0, width = 0, height = 0;
};

class Mesh : public Asset {
public:
    using Asset::Asset;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<uint32_t> indices; // triangles
    Vec3 boundsMin{0}, boundsMax{0};
    // A mesh of fewer triangles drawn in this one's place where it covers few pixels (empty:
    // none). Made only when first needed, so a scene never seen from afar never makes it.
    std::string distantName;
    void computeBounds();
};

class AudioClip : public Asset {
public:
    using Asset::Asset;
    int sampleRate = 22050;
    std::vector<float> samples; // mono, -1..1
    float lengthSeconds() const { return sampleRate ? float(samples.size()) / float(sampleRate) : 0.f; }
};

// A shared material: what a renderer draws with. Scripts change shared materials (every renderer
// using it changes) or a renderer's own copy.
class Material : public Asset {
public:
    using Asset::Asset;
    std::string shader = "Standard";
    std::shared_ptr<Texture> mainTexture;
    Color color = Color::white();
    Vec2 mainTextureOffset{0, 0};
    Vec2 mainTextureScale{1, 1};
    std::map<std::string, float> floats;    // "_Metallic", "_Glossiness" ...
    std::map<std::string, Color> colors;    // "_EmissionColor" ...
    std::map<std::string, std::shared_ptr<Texture>> textures; // "_ShadowTex" ...

    float getFloat(const std::string& n) const { auto it = floats.find(n); return it == floats.end() ? 0.f : it->second; }
    Color getColor(const std::string& n) const { auto it = colors.find(n); return it == colors.end() ? Color::clear() : it->second; }
    std::shared_ptr<Texture> getTexture(const std::string& n) const;
    std::shared_ptr<Material> clone(std::string newName) const;
};

// Named assets of every kind. A name not yet known is offered to the generators of its kind,
// in registration order; the first that makes it wins and the result is kept: for good, or, from
// a generator whose results are shared and kept elsewhere, for as long as anyone holds it.
class AssetLibrary {
public:
    enum class Keep { Always, WhileUsed };
    template <class A>
    using Generator = std::function<std::shared_ptr<A>(const std::string& name, AssetLibrary&)>;

    template <class A>
    std::shared_ptr<A> get(const std::string& name) {
        return std::static_pointer_cast<A>(getAny(typeid(A), name));
    }
    template <class A>
    void add(std::shared_ptr<A> asset) {
        const std::string n = asset->name();
        assets_[typeid(A)][n] = std::move(asset);
    }
    template <class A>
    void addGenerator(Generator<A> g, Keep keep = Keep::Always) {
        generators_[typeid(A)].push_back({[g = std::move(g)](const std::string& n, AssetLibrary& lib) -> std::shared_ptr<Asset> {
            return g(n, lib);
        }, keep});
    }
    std::shared_ptr<Asset> getAny(std::type_index kind, const std::string& name);
    // Names of assets of one kind that exist now (generated ones only once asked for).
    std::vector<std::string> names(std::type_index kind) const;

private:
    struct AnyGenerator {
        std::function<std::shared_ptr<Asset>(const std::string&, AssetLibrary&)> make;
        Keep keep;
    };
    std::unordered_map<std::type_index, std::unordered_map<std::string, std::shared_ptr<Asset>>> assets_;
    std::unordered_map<std::type_index, std::unordered_map<std::string, std::weak_ptr<Asset>>> used_;
    size_t usedAfterSweep_ = 0;
    std::unordered_map<std::type_index, std::vector<AnyGenerator>> generators_;
};

} // namespace engine
