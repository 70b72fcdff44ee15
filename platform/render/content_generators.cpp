/*
 * Registers one maker per asset type with a library. Shared types pass through the process-wide
 * ContentCache, while materials are built directly. Makers that receive the library can ask it for
 * other assets by name, as a material does for its texture.
 */
#include "platform/render/content_generators.h"

#include "platform/render/content_cache.h"

namespace engine {

namespace content {

std::shared_ptr<Material> makeMaterial(const std::string& name, AssetLibrary& library) {
    const std::string_view n = name;
    if (!n.starts_with("material/")) return nullptr;
    const std::string_view rest = n.substr(9);
    // The first colon ends the label and later ones belong to the texture name.
    // "material/Body:solid/#ff0000" leaves a colon at 4 and asks for "solid/#ff0000".
    const size_t colon = rest.find(':');
    if (rest.empty() || colon == 0) return nullptr;
    auto material = std::make_shared<Material>(name);
    if (colon != std::string_view::npos) {
        material->mainTexture = library.get<Texture>(std::string(rest.substr(colon + 1)));
        // A texture that can't be made fails the whole material.
        if (!material->mainTexture) return nullptr;
    }
    return material;
}

} // namespace content

namespace {

// Pictures, meshes and sounds never change once made, so every World shares them; materials are
// each World's own, since scripts change them.
template <class A, class Make>
void addShared(AssetLibrary& library, Make make) {
    library.addGenerator<A>(
        [make](const std::string& n, AssetLibrary& lib) {
            // The cache calls make before get returns, so capturing n and lib by reference holds.
            // On a cache hit, lib goes unused.
            return content::ContentCache::process().get<A>(n, [&] { return make(n, lib); });
        },
        AssetLibrary::Keep::WhileUsed);
}

} // namespace

void installContentGenerators(AssetLibrary& library) {
    addShared<Texture>(library, [](const std::string& n, AssetLibrary&) { return content::makeTexture(n); });
    addShared<Sprite>(library, content::makeSprite);
    addShared<SpriteSet>(library, content::makeSpriteSet);
    addShared<Mesh>(library, [](const std::string& n, AssetLibrary&) { return content::makeMesh(n); });
    addShared<AudioClip>(library, [](const std::string& n, AssetLibrary&) { return content::makeSound(n); });
    library.addGenerator<Material>(content::makeMaterial);
}

} // namespace engine
