/*
 * Builds the per-car key texts through one helper, so that all of them write the index the same
 * way.
 */
#include "game/profile/profile_keys.h"

#include <cassert>

namespace game::keys {

namespace {
// Joins prefix, decimal index and optional suffix without padding: "Car", 3 and
// "_RearSuspensionsDistance" give "Car3_RearSuspensionsDistance".
std::string composed(std::string_view prefix, int n, std::string_view suffix = {}) {
    // A negative index would put a minus sign into a stored key.
    assert(n >= 0 && "car indices are never negative");
    std::string key(prefix);
    key += std::to_string(n);
    key += suffix;
    return key;
}
} // namespace

std::string car(int n) { return composed("Car", n); }
std::string araba(int n) { return composed("Araba", n); }
std::string arabaCam(int n) { return composed("ArabaCam", n); }
std::string arabaTekerlek(int n) { return composed("ArabaTekerlek", n); }
std::string arabaCaliper(int n) { return composed("ArabaCaliper", n); }
std::string arabaNeon(int n) { return composed("ArabaNeon", n); }
std::string frontSuspension(int n) { return composed("Car", n, "_FrontSuspensionsDistance"); }
std::string rearSuspension(int n) { return composed("Car", n, "_RearSuspensionsDistance"); }

} // namespace game::keys
