// The data panels' dated marks and periods, per source, and their painting in thin rows
// under the top of the plot.
#pragma once

#include "charts/ChartViewport.h"
#include "charts/TimeBand.h"
#include "ui/ChartTheme.h"

#include <veltrane/chart_v2.h>

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>

class QPainter;

namespace veltrane {

// Guarantees: no source holds an empty list; the drawn list is always every source's
// bands in key order; every change moves the revision.
class ChartTimeBandLayer {
public:
    // A non-empty list replaces the source's bands, an empty one drops them. False only
    // when an empty list drops a source that had none.
    bool setSource(const QString& source, const QList<TimeBand>& bands);
    // Empty for a source that has none.
    const QList<TimeBand>& source(const QString& source) const;
    const QList<TimeBand>& bands() const { return merged_; }
    int revision() const { return revision_; }

    // What a paint needs of the chart: the bars, the span of them in view, where a time
    // sits inside its bar, the mapping, the plot and the colours.
    struct Frame {
        const ChartV2Bar* bars = nullptr;
        int64_t barCount = 0;
        uint64_t firstVisibleBar = 0;
        int visibleBarCount = 0;
        std::function<float(int64_t ms)> timeToX;
        const ChartViewport& viewport;
        const ChartPlotGeometry& plot;
        const ChartTheme& theme;
    };
    // Spans as short bars with end ticks, single dates as small triangles on a stem; a
    // band wholly before the first bar or outside the view is not drawn.
    void paint(QPainter& painter, const Frame& frame) const;

private:
    std::map<QString, QList<TimeBand>> sources_;
    QList<TimeBand> merged_;
    int revision_ = 0;
};

} // namespace veltrane
