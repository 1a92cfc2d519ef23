// The study legend on the price pane and the study panes below it, as the last frame drew
// them: the kept painting of each, keyed by what they show; and the records of the rows and
// pane titles whose buttons a press acts on.
#pragma once

#include "charts/ChartChromeState.h"
#include "charts/ChartCachedPaint.h"

#include <QList>
#include <QtGlobal>

#include <cstdint>

namespace veltrane {

// A legend row or pane title as the press handler reads it; an empty range (x0 0, x1 -1)
// is a button that cannot act.
struct ChartLegendRowHit {
    quint64 id = 0;
    float top = 0;
    float bottom = 0;
    ChartBandRange gear;
    ChartBandRange eye;
    ChartBandRange remove;
};
struct ChartPaneTitleHit {
    quint64 id = 0;
    float top = 0;
    float bottom = 0;
    ChartBandRange up;
    ChartBandRange down;
};

struct ChartStudyLegend {
    ChartCachedPaint panes;
    ChartCachedPaint legend;
};

} // namespace veltrane
