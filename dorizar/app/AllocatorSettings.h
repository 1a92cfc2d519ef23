#pragma once

namespace veltrane {

// The terminal runs over a hundred threads (network, pool, GL rasteriser), and glibc gives
// each its own malloc arena, up to eight per core. Chart layer and heat images are made on
// pool threads and freed on the GUI thread back into the arena that made them, so freed
// image memory sits in scattered arenas that no later image of that size lands in, and the
// resident size creeps up over a session while the heap in use stays flat. A few shared
// arenas reuse those holes and trim their tops; fewer still would keep less, but put more
// of the pools' threads on the GUI thread's arena lock.
inline constexpr int kMallocArenas = 8;

// Caps the malloc arenas at kMallocArenas, unless GLIBC_TUNABLES sets glibc.malloc.arena_max
// itself. Only arenas made afterwards obey it: call it first in main, before any thread starts.
void limitMallocArenas();

} // namespace veltrane
