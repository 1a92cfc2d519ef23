// The backend's dealer-gamma answer for one market root ("/api/gex/public?symbol="), read
// into the records the gamma feed keeps per root. Every list and record is what this answer
// gave: a key it lacks gives an empty list or a default record, never an older value.
#pragma once

#include "marketdata/DorizarGexLevel.h"
#include "marketdata/GexRecords.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QString>

#include <optional>

namespace veltrane {

struct GexAnswer {
    QString root;                     // canonicalMarketSymbol of "symbol"; never empty
    QList<DorizarGexLevel> levels;    // in the order call wall, put wall, ... charm
    QList<GexStrike> strikes;         // in the answer's order
    QList<GexPriorWindow> priors;
    QList<GexMaxChange> maxChanges;
    GexPositioning positioning;
    GexProjection projection;
    QList<GexWallTrailPoint> wallTrail;
    GexSummary summary;
    QList<QPointF> topStrikes;        // (price, gamma)
};

// Nothing for a body that is not a JSON object or names no market root; any other part
// that does not read takes its default.
std::optional<GexAnswer> parseGexAnswer(const QByteArray& body);
// The same for an answer already parsed, so one parse serves every reader of the body.
std::optional<GexAnswer> parseGexAnswer(const QJsonObject& answer);

// The body overload's reading straight from the bytes, without a JSON tree. `deferred`
// when the body holds something only QJsonDocument's own reading settles (text beyond ASCII, a
// number at the edge of the double range, deep nesting, anything that is not strict JSON):
// parseGexAnswer then reads it through QJsonDocument.
struct GexAnswerBytesRead {
    std::optional<GexAnswer> answer;
    bool deferred = false;
};
GexAnswerBytesRead readGexAnswerBytes(QByteArrayView body);

// The model projection grid; `present` only when the object holds a "spot_axis" array.
// Row lengths are not checked here: a ragged grid is refused by the panel that draws it.
GexProjection parseGexProjection(const QJsonObject& object);
// The self-tests' name for the projection parser.
inline GexProjection parseGexPayload(const QJsonObject& object)
{
    return parseGexProjection(object);
}

} // namespace veltrane
