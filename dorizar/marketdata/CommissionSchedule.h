// The user's commission schedule: per-contract rates by futures root, written as text
// (one "ROOT = rate" or "ROOT: rate" a line, "#" starts a comment).
#pragma once

#include <QHash>
#include <QString>

namespace veltrane {

// Upper-cased root to a finite rate of at least 0 per contract.
using CommissionSchedule = QHash<QString, double>;

// Lines that do not read cleanly are dropped, never guessed; a later line for the same
// root replaces an earlier one.
CommissionSchedule parseCommissionSchedule(const QString& text);

} // namespace veltrane
