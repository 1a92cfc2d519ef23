#pragma once

// VELTRANE_GEXPROFILESHOT: the dealer-gamma profile window fed a complete synthetic gamma
// picture (or a saved live payload), saved to the selector's path; with
// VELTRANE_GEXPROFILESHOT_INTERACT=1 also zoomed and dragged, saved again and judged.

#include "marketdata/DorizarGexLevel.h"
#include "marketdata/GexRecords.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>

#include <cstdio>

class QApplication;

namespace veltrane {

// The whole picture the window is fed.
struct GexProfileFixture {
    QList<GexStrike> strikes;
    QList<DorizarGexLevel> walls;
    QList<QPointF> spotHistory; // (ms since the epoch, price)
    QList<GexWallTrailPoint> wallTrail;
    QList<GexPriorWindow> priors;
    QList<GexMaxChange> openInterestLevels;
    QList<QPointF> topStrikes;
    GexPositioning positioning;
    GexSummary summary;
};

// The synthetic picture around spot 7541, its times from `baseMs` (today 08:00 New York).
GexProfileFixture syntheticGexProfile(qint64 baseMs);

// A saved live payload read into `fixture`: its strikes and walls replace the synthetic
// ones when it has any, its spot and regime the summary's. False when it gives no strikes.
bool applyLiveGexPayload(const QByteArray& json, GexProfileFixture& fixture);

// The summary's total, the top strikes and the positioning rows for the strikes in use.
void finishGexProfile(GexProfileFixture& fixture);

// "full" 1, "levels" 2, "pos" 3, "delta" 4, "oi" 6, "vanna" 7, "charm" 8, else 0.
int gexProfileViewMode(const QString& name);

int runGexProfileShotMode(QApplication* app, const QString& path, std::FILE* out = stderr);

} // namespace veltrane
