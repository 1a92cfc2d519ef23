#pragma once

#include <cstdint>

class QTimer;

namespace veltrane {

// Qt's coarse timers of a second or more wake on whole seconds of the monotonic clock, so the
// terminal's once-a-second ticks all run in the same turn of the event loop. A long periodic
// job started there stacks onto them; started half a second off, it runs between them.
inline constexpr int kBetweenTicksMs = 500;

// How long from `nowMs` until the clock's millisecond within its second reads `fractionMs`
// (0 when it reads that now).
int msUntilSecondFraction(int64_t nowMs, int fractionMs);

// Starts `timer` (its interval kept) as a precise timer whose timeouts come `fractionMs` into
// a second of the monotonic clock. It runs at once; within a second it is restarted on that
// fraction, unless it was stopped meanwhile.
void startOffTheSecond(QTimer* timer, int fractionMs = kBetweenTicksMs);

} // namespace veltrane
