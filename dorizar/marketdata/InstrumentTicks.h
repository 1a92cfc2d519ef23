// The ticks the feeds and venues answer for instruments the symbol table does not list
// (a crypto perpetual, an unlisted share). `tickSizeForSymbol` reads them after the table,
// so every road that prices, snaps, fills or formats asks one source. Safe on any thread.
#pragma once

#include <QString>

namespace veltrane {

// Keeps the finest step a book of `symbol` has shown; a step below 1e-8, not a number or
// at or below 0 is ignored.
void noteFeedTick(const QString& symbol, double step);
// The step kept for `symbol`'s instrument, or 0 when no feed has answered.
double feedTickFor(const QString& symbol);
// True when the table lists the instrument or a feed has answered for it.
bool hasInstrumentTick(const QString& symbol);
// For tests: forgets every feed's answer.
void forgetFeedTicks();

}  // namespace veltrane
