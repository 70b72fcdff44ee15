#include "game/profile/balance.h"

#include <algorithm>
#include <limits>

namespace game::profile {

int32_t saturatingAdd(int32_t balance, int64_t amount) {
    constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    // Clamping the amount first keeps the 64-bit sum itself from overflowing.
    return int32_t(std::clamp(int64_t(balance) + std::clamp(amount, 2 * lo, 2 * hi), lo, hi));
}

void addToBalance(store::ProfileStore& prefs, std::string_view key, int64_t amount) {
    prefs.setInt(key, saturatingAdd(prefs.getInt(key), amount));
}

} // namespace game::profile
