// Stacked repeating calls: a script that schedules the same repeating call on every frame gets
// exactly the calls it would get from plain repeating calls, frame by frame, while the
// scheduler keeps one entry per moment instead of one per call.
#include "platform/engine/engine.h"
#include "platform/engine/reflect.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

struct Counter : Component {
    int calls = 0;
    int cancelAt = -1; // cancels everything from inside its own call number cancelAt
    std::vector<std::string>* order = nullptr;
    std::string label;
    void Tick() {
        ++calls;
        if (order) order->push_back(label);
        if (calls == cancelAt) cancelInvoke();
    }
    void Other() {}
    static void bind(TypeBuilder<Counter>& t) { t.method("Tick", &Counter::Tick).method("Other", &Counter::Other); }
};

void registerCounter(TypeRegistry& r) { registerType<Counter>(r, "Counter"); }

struct Pair {
    World world{[] { WorldConfig c; c.modules = {registerCounter}; return c; }()};
    Counter& plain = world.createObject("Plain").addComponent<Counter>();
    Counter& stacked = world.createObject("Stacked").addComponent<Counter>();
    // One more repeating call on each, every frame, as the drift scorer does.
    void pileUp(int frames, double dt) {
        for (int i = 0; i < frames; ++i) {
            plain.invokeRepeating("Tick", 0.1, 1);
            stacked.invokeRepeatingStacked("Tick", 0.1, 1);
            world.frame(dt);
            ASSERT_EQ(stacked.calls, plain.calls) << "frame " << i << " at " << 1 / dt << " fps";
        }
    }
};

} // namespace

TEST(StackedInvokes, GiveThePlainCallsFrameByFrameAtAnyFrameRate) {
    for (double fps : {60.0, 45.0, 144.0, 7.0}) {
        Pair p;
        p.pileUp(int(fps * 20), 1 / fps);
        EXPECT_GT(p.plain.calls, int(fps * 20 * 5)) << "the pile really repeats";
        // The plain calls hold one entry each; the stacks about one per frame of the period.
        const size_t plainEntries = size_t(fps * 20);
        EXPECT_LE(p.world.pendingInvokes() - plainEntries, size_t(fps) + 2);
    }
}

TEST(StackedInvokes, CancellingAndRemovalDropEveryCallOfTheStack) {
    Pair p;
    p.pileUp(120, 1.0 / 60);
    EXPECT_TRUE(p.stacked.isInvoking("Tick"));
    p.stacked.cancelInvoke();
    EXPECT_FALSE(p.stacked.isInvoking("Tick"));
    const int before = p.stacked.calls;
    p.world.frames(180, 1.0 / 60);
    EXPECT_EQ(p.stacked.calls, before);

    // By name, and with the object.
    Counter& a = p.world.createObject("A").addComponent<Counter>();
    Counter& b = p.world.createObject("B").addComponent<Counter>();
    for (int i = 0; i < 30; ++i) {
        a.invokeRepeatingStacked("Tick", 0.1, 1);
        b.invokeRepeatingStacked("Tick", 0.1, 1);
        p.world.frame(1.0 / 60);
    }
    a.cancelInvoke("Other");
    EXPECT_TRUE(a.isInvoking("Tick"));
    a.cancelInvoke("Tick");
    EXPECT_FALSE(a.isInvoking("Tick"));
    const int aBefore = a.calls;
    EXPECT_GT(aBefore, 0);
    p.world.destroy(b.object());
    p.world.frames(120, 1.0 / 60);
    EXPECT_EQ(a.calls, aBefore);
}

TEST(StackedInvokes, ACallThatCancelsStopsTheRestOfItsStack) {
    World world{[] { WorldConfig c; c.modules = {registerCounter}; return c; }()};
    Counter& c = world.createObject("C").addComponent<Counter>();
    for (int i = 0; i < 5; ++i) c.invokeRepeatingStacked("Tick", 1, 1); // one frame: one stack of 5
    EXPECT_EQ(world.pendingInvokes(), 5u) << "not merged before the frame runs";
    world.frame(0.5);
    EXPECT_EQ(world.pendingInvokes(), 1u);
    c.cancelAt = 3;
    world.frames(4, 0.5);
    EXPECT_EQ(c.calls, 3);
}

TEST(StackedInvokes, RunInDueOrderAmongPlainCalls) {
    World world{[] { WorldConfig c; c.modules = {registerCounter}; return c; }()};
    std::vector<std::string> order;
    Counter& s = world.createObject("S").addComponent<Counter>();
    Counter& p = world.createObject("P").addComponent<Counter>();
    s.order = p.order = &order;
    s.label = "s";
    p.label = "p";
    p.invokeRepeating("Tick", 0.2, 1);
    s.invokeRepeatingStacked("Tick", 0.1, 1);
    s.invokeRepeatingStacked("Tick", 0.1, 1);
    p.invoke("Tick", 0.3);
    world.frame(0.5);
    EXPECT_EQ(order, (std::vector<std::string>{"s", "s", "p", "p"}));
}
