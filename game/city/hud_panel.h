#pragma once
// HudPanel: lets the HUD's buttons open and close the panel it sits on, such as the fuel
// panel's close button. A closed fuel panel opens again while the tank stays empty.
#include "platform/engine/engine.h"

namespace game {

class HudPanel : public engine::Component {
public:
    void Open() { object().setActive(true); }
    void Close() { object().setActive(false); }

    static void bind(engine::TypeBuilder<HudPanel>& t);
};

} // namespace game
