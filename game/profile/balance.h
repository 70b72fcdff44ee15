#pragma once
// Payments into the profile's integer balances and stocks. A sum past the range of a 32-bit
// int stops at its end instead of wrapping: a rich player stays rich.
#include "platform/store/profile_store.h"

#include <cstdint>
#include <string_view>

namespace game::profile {

int32_t saturatingAdd(int32_t balance, int64_t amount);
// Reads the balance under `key`, adds `amount` (negative takes away) and writes the sum back.
void addToBalance(store::ProfileStore& prefs, std::string_view key, int64_t amount);

} // namespace game::profile
