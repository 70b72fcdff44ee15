#pragma once
// Payments into the profile's balances ("MoneyDolar", "Gold"): read, add, write back. A sum past
// the int range stays at its end instead of wrapping round to a debt.
#include "platform/store/profile_store.h"

#include <cstdint>
#include <string_view>

namespace game {

inline void payInto(store::ProfileStore& prefs, std::string_view key, int32_t amount) {
    const int64_t sum = int64_t(prefs.getInt(key)) + amount;
    prefs.setInt(key, sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : int32_t(sum));
}

} // namespace game
