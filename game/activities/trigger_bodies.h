#pragma once
// A car is built of several colliders, and each one entering a trigger is an event of its own.
// TriggerBodies counts the colliders of each body inside a trigger, so that a drive through a
// pickup, a zone or a checker counts once: enter() is true for a body's first collider in,
// exit() for its last collider out.
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace game {

class TriggerBodies {
public:
    bool enter(engine::Collider& c) {
        const void* body = bodyOf(c);
        auto it = find(body);
        if (it != inside_.end()) return ++it->second, false;
        inside_.emplace_back(body, 1);
        return true;
    }
    bool exit(engine::Collider& c) {
        auto it = find(bodyOf(c));
        if (it == inside_.end()) return true; // in before the script was, or a stray event
        if (--it->second > 0) return false;
        inside_.erase(it);
        return true;
    }

private:
    static const void* bodyOf(engine::Collider& c) {
        if (engine::Rigidbody* rb = c.attachedRigidbody()) return rb;
        return &c;
    }
    std::vector<std::pair<const void*, int>>::iterator find(const void* body) {
        return std::find_if(inside_.begin(), inside_.end(), [&](const auto& e) { return e.first == body; });
    }
    std::vector<std::pair<const void*, int>> inside_;
};

} // namespace game
