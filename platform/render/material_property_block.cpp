/*
 * Keeps overrides in a flat list searched by name and kind together, so one name can hold a float,
 * a vector and a texture at once. Setters go through slot(), which adds a missing entry, while
 * getters go through find(), so reading never grows the block.
 */
#include "platform/render/material_property_block.h"

namespace engine {

const MaterialPropertyBlock::Entry* MaterialPropertyBlock::find(std::string_view name, Kind kind) const {
    for (const Entry& e : entries_)
        if (e.kind == kind && e.name == name) return &e;
    return nullptr;
}

// The reference lasts only until entries_ next grows, so callers write through it at once.
MaterialPropertyBlock::Entry& MaterialPropertyBlock::slot(std::string_view name, Kind kind) {
    for (Entry& e : entries_)
        if (e.kind == kind && e.name == name) return e;
    return entries_.emplace_back(Entry{std::string(name), kind, Vec4(0), nullptr});
}

void MaterialPropertyBlock::setFloat(std::string_view name, float value) { slot(name, Kind::Float).value.x = value; }
void MaterialPropertyBlock::setVector(std::string_view name, const Vec4& value) { slot(name, Kind::Vector).value = value; }
// Stored under the Vector kind: a later setVector with the same name overwrites the colour.
void MaterialPropertyBlock::setColor(std::string_view name, const Color& c) { setVector(name, Vec4(c.r, c.g, c.b, c.a)); }
void MaterialPropertyBlock::setTexture(std::string_view name, std::shared_ptr<Texture> value) {
    // A null texture still occupies an entry, so hasTexture reports true.
    slot(name, Kind::Texture).texture = std::move(value);
}

float MaterialPropertyBlock::getFloat(std::string_view name) const {
    const Entry* e = find(name, Kind::Float);
    return e ? e->value.x : 0.f;
}

Vec4 MaterialPropertyBlock::getVector(std::string_view name) const {
    const Entry* e = find(name, Kind::Vector);
    return e ? e->value : Vec4(0);
}

Color MaterialPropertyBlock::getColor(std::string_view name) const {
    const Vec4 v = getVector(name);
    return {v.x, v.y, v.z, v.w};
}

std::shared_ptr<Texture> MaterialPropertyBlock::getTexture(std::string_view name) const {
    const Entry* e = find(name, Kind::Texture);
    return e ? e->texture : nullptr;
}

} // namespace engine
