#pragma once

// The dealer-gamma feed's latest answers per market root (`canonicalMarketSymbol`): the
// levels every chart, ladder and profile window marks, and the rest of the feed's
// picture, and the state of the fetch cycle that asks for them. Held by the main window;
// read by its gamma, market dock, chart, ladder, context and assistant sources.

#include "marketdata/DorizarGexLevel.h"
#include "marketdata/GexRecords.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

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
    // The latest dealer-gamma projection per market root; the hedge tape reads it.
    QHash<QString, GexProjection> gexProjections;

    // -- the fetch cycle: one request at a time, root after root --
    QStringList gexQueue;
    bool gexFetchInFlight = false;
    QString gexCurrentRoot;
    QHash<QString, int> gexFailuresByRoot;
    QHash<QString, qint64> gexLastOkMsByRoot;
    QHash<QString, double> gexLastFlipByRoot;
    // The poll as the OPT chip reads it: the last error word (empty while healthy) and
    // whether any poll has answered with levels.
    QString gexStatusText;
    bool gexLiveSeen = false;

    // -- the spot trail of the gamma windows --
    // Last 1-minute preload request per market root; a failed one drops its root.
    QHash<QString, qint64> spotPreloadMs;
    // Preloaded spot history per root (x: time in ms, y: close).
    QHash<QString, QList<QPointF>> gexSpotHistoryByRoot;

    // -- the gamma alerts --
    // Canonical symbols whose gamma alerts are armed; read from the settings once per shell.
    QStringList gammaArmedSymbols;
    bool gammaArmedLoaded = false;
    // The price each automatic alert was last placed at, by root and level kind.
    QHash<QString, QHash<int, double>> gammaAutoLevels;
    // Fresh payloads in a row that lacked a kind's level while its alert existed.
    QHash<QString, QHash<int, int>> gammaMissCounts;
};

} // namespace veltrane
