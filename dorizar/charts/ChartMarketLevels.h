// What the shell's market context pushes onto a chart: dealer-gamma levels and the gamma
// ladder's inputs, the week's period levels and the economic events. Each list has its
// generation, so the layer caches and the frame key see a change without comparing lists.
#pragma once

#include "marketdata/ChartEconEvent.h"
#include "marketdata/DorizarGexLevel.h"
#include "marketdata/GexRecords.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>

#include <cstdint>

namespace veltrane {

// One of last and this week's value-area levels, or the week's open.
struct ChartPeriodLevel {
    double price = 0.0;
    QByteArray label;  // "PW POC", "CW VAL", "wk-Op", ...
    int32_t kind = 0;  // 0 last week, 1 this week, 2 week open
};

struct ChartMarketLevels {
    QList<DorizarGexLevel> gexLevels;
    bool gexOn = true;
    bool ladderOn = true;
    int ladderPos = 2;
    QString gexStatus;
    QList<GexStrike> strikes;
    QList<GexPriorWindow> priors;
    QList<QPointF> topStrikes;
    GexSummary summary;
    uint64_t gexGeneration = 0;
    uint64_t ladderGeneration = 0;

    QList<ChartPeriodLevel> periodLevels;
    uint64_t periodGeneration = 0;

    QList<ChartEconEvent> econEvents;
    uint64_t econGeneration = 0;
};

} // namespace veltrane
