// Dealer-book alert rules: the evaluator of one rule against one gamma reading, with the
// per-rule memory that makes a change count only once it holds across two fresh cycles.
#pragma once

#include "alerts/AlertEntry.h"
#include "alerts/GammaReading.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>

namespace veltrane {

// A change must hold across this many consecutive readings.
inline constexpr int kBookRuleConfirmCycles = 2;
// A reading older than this is stale.
inline constexpr int64_t kBookRuleStaleMs = 300000;

struct BookRuleState {
    bool baselineTaken = false;
    double baseline = 0.0;
    int baselineRegime = 0;  // 1 positive, -1 negative, 0 none
    QString baselineRegimeLabel;
    double baselineNetGamma = 0.0;
    bool baselineHasNetGamma = false;
    int confirmingCount = 0;
    int pendingDirection = 0;
    int64_t lastAsOfMs = 0;
};

struct BookRuleResult {
    bool fired = false;
    QString firedDetail;
    QString status;
    int confirmingCount = 0;
};

// Rule memory by alert id.
using BookRuleMemory = QHash<QString, BookRuleState>;

BookRuleResult evaluateBookRule(BookRuleMemory& memory, const AlertEntry& entry, const GammaReading& reading);
int bookRuleConfirmCount(const BookRuleMemory& memory, const AlertEntry& entry);
void pruneBookRuleStates(BookRuleMemory& memory, const QSet<QString>& liveIds);

QString gammaRegimeLabel(int regime);
// "+1.3K", "-2.5B", "+0"; empty without `present`.
QString compactSignedNumber(bool present, double value);
QString gammaStaleText(int64_t ageMs);

} // namespace veltrane
