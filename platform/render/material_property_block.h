#pragma once
// Values that override a material's shader properties for one renderer (or one of its material
// slots) while the material itself stays shared, so kerbs and tiles can differ without new
// materials. Colours and vectors share storage, as shaders see both as four floats.
#include "platform/engine/asset.h"
#include "platform/engine/math.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class MaterialPropertyBlock {
public:
    void setFloat(std::string_view name, float value);
    void setVector(std::string_view name, const Vec4& value);
    void setColor(std::string_view name, const Color& value);
    void setTexture(std::string_view name, std::shared_ptr<Texture> value);

    // An absent property reads 0, (0, 0, 0, 0), a clear colour or null.
    float getFloat(std::string_view name) const;
    Vec4 getVector(std::string_view name) const;
    Color getColor(std::string_view name) const;
    std::shared_ptr<Texture> getTexture(std::string_view name) const;

    bool hasFloat(std::string_view name) const { return find(name, Kind::Float) != nullptr; }
    bool hasVector(std::string_view name) const { return find(name, Kind::Vector) != nullptr; }
    bool hasTexture(std::string_view name) const { return find(name, Kind::Texture) != nullptr; }
    bool isEmpty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }

private:
    enum class Kind { Float, Vector, Texture };
    struct Entry {
        std::string name;
        Kind kind;
        Vec4 value{0};
        std::shared_ptr<Texture> texture;
    };
    // A handful of properties per block: a flat list beats a map and keeps copies cheap.
    const Entry* find(std::string_view name, Kind kind) const;
    Entry& slot(std::string_view name, Kind kind);
    std::vector<Entry> entries_;
};

} // namespace engine
