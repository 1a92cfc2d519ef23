// The dealer-gamma records of one market root as the gamma feed decodes them and the
// charts, ladders and gamma views take them: plain values in implicitly shared lists.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QString>

#include <cstdint>

namespace veltrane {

// One strike row of a market's dealer-gamma picture, as the gamma feed decodes it.
struct GexStrike {
    double strike = 0.0;
    double netGex = 0.0;
    double callGex = 0.0;
    double putGex = 0.0;
    double callGexVol = 0.0;
    double putGexVol = 0.0;
    double netGexVol = 0.0;
    double zeroDteGex = 0.0;
    double callDex = 0.0;
    double putDex = 0.0;
    double netDex = 0.0;
    double callDexVol = 0.0;
    double putDexVol = 0.0;
    double netDexVol = 0.0;
    // Filled by the gamma views' own history fetch; 0 from the live feed.
    double callOi = 0.0;
    double putOi = 0.0;
    double vanna = 0.0;
    double charm = 0.0;

    friend bool operator==(const GexStrike&, const GexStrike&) = default;
};

// An earlier gamma window: its length and the gamma it saw per strike. The chart keeps
// these unchanged and draws them behind the live gamma ladder.
struct GexPriorWindow {
    int minutes = 0;
    // (strike, gamma) pairs.
    QList<QPointF> strikes;
    // The backend's time stamp of the window, passed on as sent.
    double t = 0.0;

    friend bool operator==(const GexPriorWindow&, const GexPriorWindow&) = default;
};

// The regime, spot and totals of a market's dealer-gamma picture.
struct GexSummary {
    QString regime;            // "positive" or "negative"; other texts are carried as sent
    double zeroDtePct = -1.0;  // below 0: not given
    double spot = 0.0;         // 0: not given
    QString updatedAt;         // ISO 8601, with or without milliseconds
    double totalGex = 0.0;
    bool hasTotalGex = false;

    friend bool operator==(const GexSummary&, const GexSummary&) = default;
};

// One of the largest recent per-strike gamma changes of a market, over a window of minutes.
struct GexMaxChange {
    int32_t windowMin = 0;
    double strike = 0.0;
    double delta = 0.0;
    QString basis;  // the backend's word for what changed, as sent

    friend bool operator==(const GexMaxChange&, const GexMaxChange&) = default;
};

// The estimated customer positioning at one strike, signed per side.
struct GexPositioningStrike {
    double strike = 0.0;
    double callSigned = 0.0;
    double putSigned = 0.0;
    double netSigned = 0.0;
    double vol = 0.0;

    friend bool operator==(const GexPositioningStrike&, const GexPositioningStrike&) = default;
};

// The delayed estimate of customer positioning of a market, per strike.
struct GexPositioning {
    // The estimate is published this many minutes late unless the answer says otherwise.
    static constexpr int32_t kDefaultDelayedMin = 15;

    int64_t asOfMs = 0;
    int32_t delayedMin = kDefaultDelayedMin;
    QList<GexPositioningStrike> strikes;
    QString source;           // the instrument the estimate was measured on
    double scaleRatio = 0.0;  // 0: not scaled

    friend bool operator==(const GexPositioning&, const GexPositioning&) = default;
};

// Where the walls and the zero-gamma level stood at one moment of the day.
struct GexWallTrailPoint {
    double t = 0.0;  // ms since the epoch
    double callWall = 0.0;
    double putWall = 0.0;
    double zeroGamma = 0.0;
    double callWallVol = 0.0;
    double putWallVol = 0.0;

    friend bool operator==(const GexWallTrailPoint&, const GexWallTrailPoint&) = default;
};

// The dealer-gamma model projection of one market root: net gamma over a grid of
// hypothetical spot prices (columns) and time horizons (rows); the default is "not present".
struct GexProjection {
    bool present = false;
    double spotRef = 0.0;
    QList<double> spotAxis;
    QList<qint32> horizonsMin;
    QList<QList<double>> netGex; // one row per horizon, one value per spot column
    QList<double> flip;          // per horizon; 0 means no crossing
    QList<qint32> liveContracts;
    QList<double> expiredOiShare;
    qint32 contracts = 0;
    double totalOi = 0.0;
    bool hasAssumptions = false;
    double riskFree = 0.0;
    double dividendYield = 0.0;
    QString ivSource;
    QString oiBasis;
    bool stale = false;
    QString refusal;
    // The answer's "projection" object as sent, for views that read more of it.
    QJsonObject raw;
};

// The name the gamma views use for the projection record.
using GexPayload = GexProjection;

} // namespace veltrane
