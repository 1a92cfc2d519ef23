#pragma once

// The trade day rolls at 18:00 New York time, the realized P&L filter leaves the drill
// account out, and a locked ladder refuses every entry while exits stay open; the
// automated duza's entries meet the same lockout. The shell and its paper book are built
// in the harness sandbox, on a throw-away settings store.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdio>
#include <functional>

class QApplication;

namespace veltrane {

// Check lines and the summary go to `out`; a selector value holding a slash or a
// backslash names a file that receives the check lines too. Returns the failure count.
int riskLockSelfTest(QApplication* app, const QString& selectorValue, std::FILE* out = stderr);
// The same checks on another trade-day rule (newYorkTradeDate's signature): one that rolls
// at another hour fails the checks of the roll it misses.
using TradeDateRule = std::function<QDate(const QDateTime& moment)>;
int riskLockSelfTest(QApplication* app, const TradeDateRule& newYorkTradeDate, const QString& selectorValue,
                     std::FILE* out = stderr);

} // namespace veltrane
