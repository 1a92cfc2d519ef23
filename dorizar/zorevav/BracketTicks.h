// A bracket leg's price as a distance in ticks from its entry, the form the ladder's
// bracket templates and the brokers' bracket orders carry.
#pragma once

namespace veltrane {

// Whole ticks from `entry` to `bracketPrice` on the leg's own side: a target above a long's
// entry (below a short's), a stop below a long's entry (above a short's). 0 refuses: a
// price on the wrong side or at the entry, no entry or tick, an unreadable number, or an
// offset off the tick grid (never rounded up into a bracket the trader did not ask for).
int bracketDistanceTicks(double bracketPrice, double entry, double tick, bool isLong, bool isTarget);

} // namespace veltrane
