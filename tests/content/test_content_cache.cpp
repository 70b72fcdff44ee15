// Generated content is made once per process, shared by its Worlds, and what the process keeps
// of it stays within a bound however many distinct names the game asks for.
#include "content_world.h"
#include "platform/render/content_cache.h"

#include <malloc.h>

#include <cstdio>

using namespace engine;

namespace {

// Checks how much generated content is made and kept. The first test sends 300 large pictures
// through the process-wide cache and compares heap growth with the cache's limit, the second
// counts what two Worlds make between them, and the third uses a small cache of its own to pin
// down the trimming order. Tests in one process share the process-wide cache, so its counts are
// compared with a figure taken just before.
size_t heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd; // small blocks and mmapped big ones
}

// Gives a different name for each i used here: 300 * 7919 is 2375700, still below 0xffffff, so the
// remainder never folds two onto one colour. For i = 1 the colour is #001eef.
std::string bigPicture(int i) {
    char name[48];
    std::snprintf(name, sizeof name, "sprite/solid/#%06x@1024", i * 7919 % 0xffffff);
    return name;
}

} // namespace

TEST_F(ContentWorld, ManyDistinctPicturesStayWithinTheCacheBound) {
    auto& cache = content::ContentCache::process();
    // Held to the end of the test, so this picture is in use while the others pass through; the
    // last check depends on that.
    const std::shared_ptr<Sprite> kept = world.assets().get<Sprite>(bigPicture(0));
    ASSERT_TRUE(kept);
    const size_t before = heapInUse();
    // Each returned pointer is dropped at once, leaving the cache as the one to decide what stays.
    for (int i = 1; i <= 300; ++i) ASSERT_TRUE(world.assets().get<Sprite>(bigPicture(i))) << bigPicture(i);
    // The sizes are unsigned, so a heap that shrank would wrap to a huge number; taking the
    // smaller value gives a growth of 0.
    const size_t grown = heapInUse() - std::min(before, heapInUse());
    // 300 pictures of 4 MB each: 1.2 GB if every one were kept.
    EXPECT_LE(cache.bytes(), cache.byteLimit());
    EXPECT_LE(grown, cache.byteLimit() + (size_t(16) << 20)) << "heap grew by " << (grown >> 20) << " MB";
    EXPECT_EQ(world.assets().get<Sprite>(bigPicture(0)), kept) << "a picture in use is found again, not made twice";
}

TEST(ContentCache, AProcessMakesEachPieceOnceForAllItsWorlds) {
    auto world = [] {
        auto w = std::make_unique<World>(WorldConfig{});
        installContentGenerators(w->assets());
        return w;
    };
    auto first = world(), second = world();
    auto& cache = content::ContentCache::process();
    const auto texture = first->assets().get<Texture>("noise/7@128");
    const auto mesh = first->assets().get<Mesh>("cylinder/24");
    const auto sound = first->assets().get<AudioClip>("engine-loop");
    // Taken after the first World has asked, so whatever the second one adds shows as a
    // difference.
    const size_t made = cache.made();
    EXPECT_EQ(second->assets().get<Texture>("noise/7@128"), texture);
    EXPECT_EQ(second->assets().get<Mesh>("cylinder/24"), mesh);
    EXPECT_EQ(second->assets().get<AudioClip>("engine-loop"), sound);
    EXPECT_EQ(second->assets().get<Sprite>("sprite/noise/7@128")->texture, texture);
    EXPECT_EQ(cache.made(), made + 1) << "only the sprite around the shared texture was new";
    EXPECT_NE(first->assets().get<Material>("material/paint"), second->assets().get<Material>("material/paint"))
        << "materials change under scripts, so each World has its own";
    EXPECT_EQ(second->assets().get<Texture>("noise/not-a-seed"), nullptr);
}

TEST(ContentCache, TrimsTheLeastRecentlyAskedForFirst) {
    content::ContentCache cache(3000);
    auto picture = [](int size) {
        auto t = std::make_shared<Texture>("t");
        t->rgba.assign(size_t(size), 0);
        return t;
    };
    // Weak pointers do not keep a picture alive, so expired() tells whether the cache has let it
    // go.
    std::weak_ptr<Texture> a = cache.get<Texture>("a", [&] { return picture(1000); });
    std::weak_ptr<Texture> b = cache.get<Texture>("b", [&] { return picture(1000); });
    cache.get<Texture>("a", [&] { return picture(1000); }); // a is the newer now
    cache.get<Texture>("c", [&] { return picture(1000); });
    EXPECT_FALSE(a.expired());
    EXPECT_TRUE(b.expired()) << "b was asked for least recently";
    EXPECT_LE(cache.bytes(), 3000u);
    cache.setByteLimit(0);
    // Three makers ran for four requests: the second request for a was answered from the cache.
    EXPECT_EQ(cache.made(), 3u);
    EXPECT_TRUE(a.expired()) << "a lower limit trims at once, all but the newest";
}
