// A second symbol drawn against the chart's own: the symbol, whether its spread pane
// shows, and the table built from its stored history off the GUI thread.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

namespace veltrane {

struct CompareSeriesData;

struct ChartCompareState {
    QString symbol;
    bool spread = false;
    std::shared_ptr<const CompareSeriesData> data;
    QByteArray bytes;
    QByteArray pendingBytes;
    qulonglong token = 0;
    int buildsSubmitted = 0;
    uint64_t generation = 0;
};

} // namespace veltrane
