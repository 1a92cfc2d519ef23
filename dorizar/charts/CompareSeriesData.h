// The compare symbol's closes by bar time, built off the GUI thread from its stored
// history and never changed afterwards, so the painting reads it without locks.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QtGlobal>

#include <memory>

namespace veltrane {

struct CompareSeriesData {
    // Bar time in ms to close; only positive times and closes.
    QHash<qint64, double> closes;
};

// The compare job: the "ohlc" rows of a history body; times below 1e12 are seconds, and
// of two rows with one time the later close stays. Never null; empty for a body that
// does not parse.
std::shared_ptr<CompareSeriesData> buildCompareSeries(const QByteArray& body);

} // namespace veltrane
