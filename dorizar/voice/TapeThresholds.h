// What makes a print a block, a sweep or an absorption for one futures root: the built-in
// values of the roots we have measured, overridden per root by "squawk/tape/<ROOT>/<field>".
#pragma once

#include <QString>

#include <cstdint>

namespace veltrane {

struct TapeThresholds {
    double block_min = 0;            // 0 or less: no blocks
    int32_t block_max_prices = 2;
    double sweep_min = 0;            // 0 or less: no sweeps
    int32_t sweep_min_prices = 10;
    double absorb_min = 0;           // 0 or less: no absorptions
    int32_t absorb_window_ms = 15000;
    int32_t absorb_hold_ms = 15000;
    int32_t absorb_through_ticks = 2;
    int32_t absorb_cooldown_ms = 180000;
    double tick = 0.25;

    bool operator==(const TapeThresholds&) const = default;
};

inline constexpr char kTapeSettingsKeyTemplate[] = "squawk/tape/%1/%2";

// The root of a futures symbol ("MNQZ6" is "MNQ", "esh27" is "ES"); anything that is no
// dated contract is its own root, trimmed and upper-cased.
QString futuresRootOf(const QString& symbol);
// True when the root has built-in values ("NQ", "ES"; case-sensitive); only then is
// `out` filled.
bool tapeLaneDefaults(const QString& root, TapeThresholds* out = nullptr);
QString tapeSettingsKey(const QString& root, const QString& field);
TapeThresholds nqTapeThresholds();
// The thresholds of the symbol's root from the built-in values and the stored settings;
// `active` says whether the lane listens at all for this symbol.
TapeThresholds tapeLaneThresholds(const QString& symbol, bool* active = nullptr);

} // namespace veltrane
