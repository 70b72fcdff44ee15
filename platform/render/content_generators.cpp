#include "platform/render/content_generators.h"

namespace engine {

namespace content {

std::shared_ptr<Material> makeMaterial(const std::string& name, AssetLibrary& library) {
    const std::string_view n = name;
    if (!n.starts_with("material/")) return nullptr;
    const std::string_view rest = n.substr(9);
    const size_t colon = rest.find(':');
    if (rest.empty() || colon == 0) return nullptr;
    auto material = std::make_shared<Material>(name);
    if (colon != std::string_view::npos) {
        material->mainTexture = library.get<Texture>(std::string(rest.substr(colon + 1)));
        if (!material->mainTexture) return nullptr;
    }
    return material;
}

} // namespace content

void installContentGenerators(AssetLibrary& library) {
    library.addGenerator<Texture>([](const std::string& n, AssetLibrary&) { return content::makeTexture(n); });
    library.addGenerator<Sprite>(content::makeSprite);
    library.addGenerator<SpriteSet>(content::makeSpriteSet);
    library.addGenerator<Mesh>([](const std::string& n, AssetLibrary&) { return content::makeMesh(n); });
    library.addGenerator<AudioClip>([](const std::string& n, AssetLibrary&) { return content::makeSound(n); });
    library.addGenerator<Material>(content::makeMaterial);
}

} // namespace engine
