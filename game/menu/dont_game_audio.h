#pragma once
// DontGameAudio: keeps the menu music (its object, tagged "MenuSesYeni") playing across scene
// loads through the menu, garage and lobby, and removes it once a city scene is active. A menu
// scene loaded again brings its own copy, which removes itself while the first one lives.
#include "platform/engine/engine.h"

namespace game {

class DontGameAudio : public engine::Component {
public:
    void onCreate() override;
    void onUpdate() override;
};

} // namespace game
