#pragma once

// The trade black box on a real shell over a fresh journal: the context captured at entry
// and close, its storage with the trade, the entry checkpoint of an open trip and its merge
// into the closed trade.

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <cstdio>

class QApplication;

namespace veltrane {

// Where the log goes: the selector's value "1" (or nothing) gives "veltrane_blackbox.log"
// in `sandboxFolder`, any other value is the log's path.
QString blackboxLogPath(const QString& selectorValue, const QString& sandboxFolder);

// The failure count.
int runBlackBoxMode(QApplication* app, const QString& selectorValue);

// The id of the account's first open trip in the trade store, 0 when none.
int64_t firstOpenTripId(const QString& account);
// The "entry" object of the context of the account's newest closed trade of `symbol`.
QJsonObject closedTradeEntryContext(const QString& account, const QString& symbol);
// The entry text of the account's stored open-trip row; empty when none.
QString openTripCheckpointJson(const QString& account);

} // namespace veltrane
