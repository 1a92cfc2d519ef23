// The user's commission schedule: per-contract rates by futures root, written as text
// (one "ROOT = rate" or "ROOT: rate" a line, "#" starts a comment), and the commission
// of one fill, which says whether the broker reported it or the schedule estimated it.
#pragma once

#include <QHash>
#include <QString>

namespace veltrane {

// Upper-cased root to a finite rate of at least 0 per contract.
using CommissionSchedule = QHash<QString, double>;

// Lines that do not read cleanly are dropped, never guessed; a later line for the same
// root replaces an earlier one.
CommissionSchedule parseCommissionSchedule(const QString& text);

// The journal stores these codes as a fill's fee source.
enum class CommissionSource : int { Unknown = 0, Reported = 1, Estimated = 2 };

struct FillCommission {
    double amount = 0.0; // money, 0 or more
    CommissionSource source = CommissionSource::Unknown;
};

// A finite reported fee wins as its magnitude (a reported 0 is a real fee); otherwise
// quantity x the rate of the symbol's root; otherwise 0, Unknown. No quantity costs
// nothing.
FillCommission commissionForFill(const QString& symbol, int quantity, bool reported, double reportedFee,
                                 const CommissionSchedule& schedule);

} // namespace veltrane
