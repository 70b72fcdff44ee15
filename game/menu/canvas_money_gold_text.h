#pragma once
// Canvas_Money_Gold_Text: the floating reward text a pickup leaves behind ("+500"); whoever
// creates it sets the text, and it removes itself after `destroytiming` seconds.
#include "platform/engine/engine.h"
#include "platform/ui/graphics.h"

namespace game {

class Canvas_Money_Gold_Text : public engine::Component {
public:
    engine::Ref<engine::Text> CurrentText;
    float destroytiming = 3;

    void onStart() override { invoke("DestroyNewObject", destroytiming); }
    void DestroyNewObject() { world().destroy(object()); }

    static void bind(engine::TypeBuilder<Canvas_Money_Gold_Text>& t);
};

} // namespace game
