// The time and close of every bar of a chart reply's "ohlc" array, read as they stand:
// each caller keeps its own rule for which bars count. Reading a two-day minute reply
// takes tens of milliseconds, so callers run it on a pool thread.
#pragma once

#include "services/PoolTask.h"

#include <QByteArray>

#include <optional>
#include <utility>
#include <vector>

namespace veltrane {

struct ChartReplyClose {
    double time = 0;   // a missing or non-numeric field reads as 0
    double close = 0;
};

// Nothing when the body is not a JSON object.
std::optional<std::vector<ChartReplyClose>> chartReplyCloses(const QByteArray& body);

// Reads `body` on a pool thread; `apply(closes)` runs on the GUI thread while `receiver` lives.
template <typename Apply>
void readChartClosesOnPool(QObject* receiver, const QByteArray& body, Apply apply)
{
    runOnPool(receiver, [body] { return chartReplyCloses(body); }, std::move(apply));
}

} // namespace veltrane
