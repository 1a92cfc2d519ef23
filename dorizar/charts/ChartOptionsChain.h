// The options chain the chart's option studies and overlays read: fetched on a timer while
// a study needs it, parsed into points around the money.
#pragma once

#include "charts/OptionStructure.h"

#include <QList>
#include <QString>

#include <cstdint>

class QTimer;

namespace veltrane {

class PanelDataFetcher;

struct ChartOptionsChain {
    PanelDataFetcher* fetcher = nullptr;
    QTimer* timer = nullptr;
    QString underlying;
    QString status;
    QList<ChainPoint> points;
    double spot = 0;
    int64_t expirySec = 0;
    uint64_t generation = 0;
};

} // namespace veltrane
