// Price text by the instrument's tick: how many decimals a tick needs, and the treasury
// 32nds notation of the bond futures. Pure functions, safe on any thread.
#pragma once

#include <QString>

#include <optional>

namespace veltrane {

// The smallest p in 0..8 with tick × 10^p whole (within 1e-9); at least 2 for ticks in
// [0.01, 1); 2 for a tick of 0 or less, not a number, or one that needs more than 8 decimals.
int decimalsForTick(double tick);

// 1 (treasury 32nds) for ZB, UB, ZN and ZF and their dated contracts (ZNH6) after trimming
// and upper-casing; 0 for everything else (ZT's eighths of a 32nd read in decimals).
int priceFormatForSymbol(const QString& symbol);

// The price rounded to the tick (kept on the half tick when it lies there), as whole'32nds
// ("120'16") and "-" in front of a negative price. On a grid of quarter 32nds or finer the
// rest reads "\u00BC", "+" or "\u00BE" for a quarter, a half or three quarters; on a coarser
// one, or with no tick, "+" when the rest is at least a quarter of a 32nd.
QString formatPrice32nds(double price, double tick);

// The tick's decimals, and those of half a tick for a price that lies between two ticks
// on the half tick (a market fill at last ± half a tick).
int priceDecimals(double price, double tick);

// 32nds for the bond futures, else fixed notation with `priceDecimals` of the
// instrument's one tick (`tickSizeForSymbol`); while its contract details are on their way,
// a price with more decimals keeps them (2 to 8).
QString formatPriceForSymbol(double price, const QString& symbol);

// The price on the tick's grid, at the tick's decimals so that it carries no binary residue
// (2008.4, never 2008.3999999999999). A price or tick that is no finite number, or a tick of
// 0 or less, leaves the price as it is.
double snapToTick(double price, double tick);

// The price rounded to 8 decimals, the finest any tick has, where it lies: a sum of prices
// and ticks kept without its binary residue (2008.4, never 2008.3999999999999).
double cleanPrice(double price);

// A price typed in the 32nds notation ("110'16", "110'16+", "110'16\u00BC", "-0'08") or in
// decimals ("110.5"); nullopt for text that reads as neither, or a 32nds part of 32 or more.
std::optional<double> parsePrice32nds(const QString& text);

} // namespace veltrane
