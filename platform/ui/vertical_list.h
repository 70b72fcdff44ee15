#pragma once
// VerticalList: stacks the active children of its object from the top down, each pinned to the
// top edge at its own height plus `spacing`, so lists filled at run time (rooms, players, chat
// lines) need no positions of their own. The first `skipChildren` children (a panel's title and
// buttons) keep their own places.
#include "platform/engine/engine.h"

namespace engine {

class VerticalList : public Component {
public:
    float spacing = 8;
    float padding = 8; // above the first child
    int skipChildren = 0;

    // Places the children now; also after every frame.
    void arrange();
    void onLateUpdate() override { arrange(); }

    static void bind(TypeBuilder<VerticalList>& t);
};

} // namespace engine
