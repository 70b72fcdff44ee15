// Reads run about thirty times a frame: reading an existing key must not allocate.
#include "platform/store/profile_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
}

// Counts every allocation in this test program; the counter is only compared around reads.
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace store {
namespace {

TEST(StoreReads, ReadingExistingAndAbsentKeysDoesNotAllocate) {
    auto s = makeMemoryStore();
    const std::string longKey = "Car16_FrontSuspensionsDistance";
    s->setInt("MoneyDolar", 1000);
    s->setFloat(longKey, 0.05f);
    s->setString("UserName", "a name longer than any small-string buffer");

    const long before = allocations.load();
    int32_t money = s->getInt("MoneyDolar");
    float suspension = s->getFloat(longKey);
    size_t nameLength = s->getString("UserName").size();
    int32_t absent = s->getInt("NeverWritten") + s->getInt("UserName");
    EXPECT_EQ(allocations.load(), before);

    EXPECT_EQ(money, 1000);
    EXPECT_EQ(suspension, 0.05f);
    EXPECT_GT(nameLength, 16u);
    EXPECT_EQ(absent, 0);
}

} // namespace
} // namespace store
