#pragma once

// The dealer-gamma feed's latest answers per market root (`canonicalMarketSymbol`): the
// levels every chart, ladder and profile window marks, and the rest of the feed's
// picture. Held by the main window; read by its gamma, market dock, chart, ladder,
// context and assistant sources.

#include "marketdata/DorizarGexLevel.h"
#include "marketdata/GexRecords.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QString>

namespace veltrane {

struct ShellGammaState {
    // The latest dealer-gamma levels per market root; a root no answer has named has no
    // entry.
    QHash<QString, QList<DorizarGexLevel>> gexLevelCache;
    // The gamma feed's latest picture per market root, next to `gexLevelCache`; a root the
    // feed has not answered for has no entry.
    struct GexFeedState {
        QList<GexStrike> strikes;
        QList<GexPriorWindow> priors;
        QList<GexMaxChange> maxChanges;
        GexPositioning positioning;
        QList<GexWallTrailPoint> wallTrail;
        QList<QPointF> topStrikes;
        GexSummary summary;
    };
    QHash<QString, GexFeedState> gexFeedByRoot;
};

} // namespace veltrane
