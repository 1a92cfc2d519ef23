// The study legend on the price pane and the study panes below it, as the last frame drew
// them: the cached picture or image of each, keyed by what they show; and the records of
// the rows and pane titles whose buttons a press acts on.
#pragma once

#include "charts/ChartChromeState.h"
#include "charts/ChartLayerCache.h"

#include <QList>
#include <QtGlobal>

#include <cstdint>
#include <memory>

class QPicture;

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
    uint64_t panesKey = uint64_t(-1);
    std::shared_ptr<QPicture> panesPicture;
    SparseLayerImage panesImage;
    uint64_t legendKey = uint64_t(-1);
    std::shared_ptr<QPicture> legendPicture;
    SparseLayerImage legendImage;
};

} // namespace veltrane
