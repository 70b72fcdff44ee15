#pragma once
// View ids are the same on every client. Views of scene objects have ids below kViewBlock, set
// in the scene; a player allocates the ids of the objects it creates from its own block
// (player number × kViewBlock + 1, + 2 ...), so ids never clash and the server can tell at a
// glance whether an id is the sender's to use.
#include <cstdint>

namespace network {

inline constexpr int32_t kViewBlock = 1'000'000;
// Player numbers stay below this so that their blocks fit in 32 bits.
inline constexpr int32_t kMaxPlayerNumber = 2000;

inline bool isSceneView(int32_t viewId) { return viewId > 0 && viewId < kViewBlock; }
inline int32_t blockOwner(int32_t viewId) { return viewId / kViewBlock; }

} // namespace network
