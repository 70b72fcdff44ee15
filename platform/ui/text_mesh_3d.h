#pragma once
// Text standing in the world (number plates, name badges), with inline pictures from an
// exchangeable sprite set: a badge's text is "<sprite=0>" and swapping the set swaps the avatar.
#include "platform/engine/engine.h"
#include "platform/render/sprite_set.h"
#include "platform/ui/graphics.h"
#include "platform/ui/inline_sprites.h"

#include <memory>
#include <string>

namespace engine {

class TextMesh3D : public Component {
public:
    std::string text;
    Color color = Color::white();
    float characterSize = 1;  // world units per font unit
    int fontSize = 0;         // 0: the font's own size
    TextAlignment alignment = TextAlignment::MiddleCenter;
    // World units across that the text may take (0: no limit): a longer one, such as a long
    // player name on a plate, is drawn smaller so that it stays on its plate.
    float maxWidth = 0;
    std::shared_ptr<SpriteSet> spriteAsset;

    // The picture "<sprite=i>" shows, or null (no set, or no such entry).
    const Sprite* inlineSprite(int index) const { return spriteAsset ? spriteAsset->at(index) : nullptr; }

    static void bind(engine::TypeBuilder<TextMesh3D>& t);
};

} // namespace engine
