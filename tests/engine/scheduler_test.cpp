// The scheduler's promises to scripts that the lifecycle tests do not pin down: a call due in a
// frame is dropped when its component is removed earlier in that same frame, however it was
// scheduled; and a path lookup sees only children that are active.
#include "platform/engine/engine.h"
#include "platform/engine/reflect.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

struct Counter : Component {
    int calls = 0;
    void Tick() { ++calls; }
    static void bind(TypeBuilder<Counter>& t) { t.method("Tick", &Counter::Tick); }
};

// Removes its target component in its update, which runs before the frame's deferred calls.
// (A whole object's removal is queued to the end of the frame; until then it is alive.)
struct Remover : Component {
    Counter* target = nullptr;
    void onUpdate() override {
        if (target) world().destroy(*target);
        target = nullptr;
    }
};

void registerTypes(TypeRegistry& r) {
    registerType<Counter>(r, "Counter");
    registerType<Remover>(r, "Remover");
}

World makeWorld() { return World([] { WorldConfig c; c.modules = {registerTypes}; return c; }()); }

TEST(Scheduler, ACallDueInAFrameIsDroppedWhenItsComponentIsRemovedEarlierInThatFrame) {
    enum class How { Once, Repeating, Stacked };
    for (How how : {How::Once, How::Repeating, How::Stacked}) {
        SCOPED_TRACE(testing::Message() << "schedule " << int(how));
        World world = makeWorld();
        auto& counter = world.createObject("Target").addComponent<Counter>();
        auto& remover = world.createObject("Remover").addComponent<Remover>();
        world.frame(0.02); // both started; the remover waits for a target
        if (how == How::Once) counter.invoke("Tick", 0);
        if (how == How::Repeating) counter.invokeRepeating("Tick", 0, 0.02);
        if (how == How::Stacked) counter.invokeRepeatingStacked("Tick", 0, 0.02);
        // Kept alive past its removal, so the test can read what it was called.
        std::shared_ptr<Component> keep = counter.shared_from_this();
        remover.target = &counter;

        world.frame(0.02); // the removal, then the frame's deferred calls
        world.frames(3, 0.02);
        EXPECT_TRUE(counter.removed());
        EXPECT_EQ(counter.calls, 0);
        EXPECT_EQ(world.pendingInvokes(), 0u) << "nothing is left for a removed component";
        EXPECT_TRUE(world.log().lines().empty());
    }
}

TEST(PathLookup, SeesOnlyChildrenActiveInTheHierarchy) {
    struct Case {
        const char* what;
        bool parentActive, childActive, siblingFirstInactive;
        bool found;
    };
    const Case cases[] = {
        {"both active", true, true, false, true},
        {"child switched off", true, false, false, false},
        {"parent switched off", false, true, false, false},
        {"an inactive namesake comes first", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world = makeWorld();
        auto& parent = world.createObject("Parent");
        if (c.siblingFirstInactive) world.createObject("Child", &parent).setActive(false);
        auto& child = world.createObject("Child", &parent);
        child.setActive(c.childActive);
        parent.setActive(c.parentActive);
        EXPECT_EQ(world.find("Parent/Child"), c.found ? &child : nullptr);
        EXPECT_EQ(world.find("/Parent/Child"), c.found ? &child : nullptr);
    }
}

} // namespace
