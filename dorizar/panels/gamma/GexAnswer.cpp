#include "panels/gamma/GexAnswer.h"

#include "marketdata/MarketRoot.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace veltrane {

namespace {

struct GexAnswerLevelKey {
    const char* key;
    const char* label;  // UTF-8
    int32_t type;
};

// Made in this order; the list keeps it.
constexpr GexAnswerLevelKey kGexAnswerLevelKeys[] = {
    {"callWall", "CALL WALL", DorizarGexLevel::CallWall},
    {"putWall", "PUT WALL", DorizarGexLevel::PutWall},
    {"gexFlip", "GEX FLIP", DorizarGexLevel::GammaFlip},
    {"maxPain", "MAX PAIN", DorizarGexLevel::MaxPain},
    {"volTrigger", "VOL TRG", DorizarGexLevel::VolTrigger},
    {"emHigh", "EM+", DorizarGexLevel::ExpectedMoveUp},
    {"emLow", "EM\xE2\x88\x92", DorizarGexLevel::ExpectedMoveDown},  // U+2212 minus sign
    {"vannaLevel", "VANNA", DorizarGexLevel::Vanna},
    {"charmLevel", "CHARM", DorizarGexLevel::Charm},
};

template <typename Record>
struct GexAnswerNumberKey {
    const char* key;
    double Record::*field;
};

// The live answer fills the first fourteen fields; open interest, vanna and charm stay 0.
constexpr GexAnswerNumberKey<GexStrike> kGexAnswerStrikeKeys[] = {
    {"strike", &GexStrike::strike},           {"net_gex", &GexStrike::netGex},
    {"call_gex", &GexStrike::callGex},        {"put_gex", &GexStrike::putGex},
    {"call_gex_vol", &GexStrike::callGexVol}, {"put_gex_vol", &GexStrike::putGexVol},
    {"net_gex_vol", &GexStrike::netGexVol},   {"zero_dte_gex", &GexStrike::zeroDteGex},
    {"call_dex", &GexStrike::callDex},        {"put_dex", &GexStrike::putDex},
    {"net_dex", &GexStrike::netDex},          {"call_dex_vol", &GexStrike::callDexVol},
    {"put_dex_vol", &GexStrike::putDexVol},   {"net_dex_vol", &GexStrike::netDexVol},
};

constexpr GexAnswerNumberKey<GexPositioningStrike> kGexAnswerPositioningKeys[] = {
    {"strike", &GexPositioningStrike::strike},       {"callSigned", &GexPositioningStrike::callSigned},
    {"putSigned", &GexPositioningStrike::putSigned}, {"netSigned", &GexPositioningStrike::netSigned},
    {"vol", &GexPositioningStrike::vol},
};

constexpr GexAnswerNumberKey<GexWallTrailPoint> kGexAnswerWallTrailKeys[] = {
    {"t", &GexWallTrailPoint::t},
    {"callWall", &GexWallTrailPoint::callWall},
    {"putWall", &GexWallTrailPoint::putWall},
    {"zeroGamma", &GexWallTrailPoint::zeroGamma},
    {"callWallVol", &GexWallTrailPoint::callWallVol},
    {"putWallVol", &GexWallTrailPoint::putWallVol},
};

// A finite JSON number; absent members, texts and anything non-finite are none, so no
// unreadable value is ever stored.
std::optional<double> gexAnswerNumber(const QJsonValue& value)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

double gexAnswerNumberOr(const QJsonValue& value, double fallback)
{
    return gexAnswerNumber(value).value_or(fallback);
}

int32_t gexAnswerSaturatedInt32(double number)
{
    return int32_t(std::clamp(std::trunc(number), double(std::numeric_limits<int32_t>::min()),
                              double(std::numeric_limits<int32_t>::max())));
}

// Truncated and saturated to 32 bits.
int32_t gexAnswerTruncatedOr(const QJsonValue& value, int32_t fallback)
{
    const std::optional<double> number = gexAnswerNumber(value);
    return number ? gexAnswerSaturatedInt32(*number) : fallback;
}

// Only a whole number counts; 7.5 takes the fallback.
int32_t gexAnswerWholeOr(const QJsonValue& value, int32_t fallback)
{
    const std::optional<double> number = gexAnswerNumber(value);
    return number && std::trunc(*number) == *number ? gexAnswerSaturatedInt32(*number) : fallback;
}

// Truncated; beyond the 64-bit range it saturates instead of wrapping.
int64_t gexAnswerTruncatedInt64Or(const QJsonValue& value, int64_t fallback)
{
    const std::optional<double> number = gexAnswerNumber(value);
    if (!number)
        return fallback;
    constexpr double kTwoTo63 = 9223372036854775808.0;
    const double whole = std::trunc(*number);
    if (whole >= kTwoTo63)
        return std::numeric_limits<int64_t>::max();
    if (whole < -kTwoTo63)
        return std::numeric_limits<int64_t>::min();
    return int64_t(whole);
}

template <typename Record, std::size_t N>
Record gexAnswerRecord(const QJsonObject& object, const GexAnswerNumberKey<Record> (&keys)[N])
{
    Record record;
    for (const GexAnswerNumberKey<Record>& key : keys)
        record.*key.field = gexAnswerNumberOr(object.value(QLatin1String(key.key)), 0.0);
    return record;
}

QList<DorizarGexLevel> gexAnswerLevels(const QJsonObject& answer)
{
    QList<DorizarGexLevel> levels;
    for (const GexAnswerLevelKey& named : kGexAnswerLevelKeys) {
        const std::optional<double> price = gexAnswerNumber(answer.value(QLatin1String(named.key)));
        if (price && *price > 0)
            levels.append(DorizarGexLevel{*price, QString::fromUtf8(named.label), named.type});
    }
    return levels;
}

QList<GexStrike> gexAnswerStrikes(const QJsonArray& rows)
{
    QList<GexStrike> strikes;
    strikes.reserve(rows.size());
    for (const QJsonValue& value : rows) {
        const GexStrike strike = gexAnswerRecord(value.toObject(), kGexAnswerStrikeKeys);
        if (strike.strike > 0)
            strikes.append(strike);
    }
    return strikes;
}

QList<GexPriorWindow> gexAnswerPriors(const QJsonArray& windows)
{
    QList<GexPriorWindow> priors;
    for (const QJsonValue& value : windows) {
        const QJsonObject window = value.toObject();
        GexPriorWindow prior;
        prior.minutes = gexAnswerTruncatedOr(window.value(QStringLiteral("windowMin")), 0);
        prior.t = gexAnswerNumberOr(window.value(QStringLiteral("t")), 0.0);
        for (const QJsonValue& pointValue : window.value(QStringLiteral("strikes")).toArray()) {
            const QJsonObject point = pointValue.toObject();
            const double strike = gexAnswerNumberOr(point.value(QStringLiteral("strike")), 0.0);
            if (strike > 0)
                prior.strikes.append(QPointF(strike, gexAnswerNumberOr(point.value(QStringLiteral("net_gex")), 0.0)));
        }
        if (prior.minutes > 0 && !prior.strikes.isEmpty())
            priors.append(prior);
    }
    return priors;
}

QList<GexMaxChange> gexAnswerMaxChanges(const QJsonArray& changes)
{
    QList<GexMaxChange> out;
    for (const QJsonValue& value : changes) {
        const QJsonObject object = value.toObject();
        GexMaxChange change;
        change.windowMin = gexAnswerTruncatedOr(object.value(QStringLiteral("windowMin")), 0);
        change.strike = gexAnswerNumberOr(object.value(QStringLiteral("strike")), 0.0);
        change.delta = gexAnswerNumberOr(object.value(QStringLiteral("delta")), 0.0);
        change.basis = object.value(QStringLiteral("basis")).toString();
        if (change.windowMin > 0 && change.strike > 0)
            out.append(change);
    }
    return out;
}

GexPositioning gexAnswerPositioning(const QJsonObject& object)
{
    GexPositioning positioning;
    if (object.isEmpty())
        return positioning;
    positioning.asOfMs = gexAnswerTruncatedInt64Or(object.value(QStringLiteral("asOfMs")), 0);
    positioning.delayedMin =
        gexAnswerWholeOr(object.value(QStringLiteral("delayedMin")), GexPositioning::kDefaultDelayedMin);
    for (const QJsonValue& value : object.value(QStringLiteral("strikes")).toArray()) {
        const GexPositioningStrike strike = gexAnswerRecord(value.toObject(), kGexAnswerPositioningKeys);
        if (strike.strike > 0)
            positioning.strikes.append(strike);
    }
    positioning.source = object.value(QStringLiteral("source")).toString();
    const double scale = gexAnswerNumberOr(object.value(QStringLiteral("scaleRatio")), 0.0);
    positioning.scaleRatio = scale > 0 ? scale : 0.0;
    return positioning;
}

QList<GexWallTrailPoint> gexAnswerWallTrail(const QJsonArray& points)
{
    QList<GexWallTrailPoint> trail;
    trail.reserve(points.size());
    for (const QJsonValue& value : points)
        trail.append(gexAnswerRecord(value.toObject(), kGexAnswerWallTrailKeys));
    return trail;
}

QList<QPointF> gexAnswerTopStrikes(const QJsonArray& levels)
{
    QList<QPointF> points;
    for (const QJsonValue& value : levels) {
        const QJsonObject level = value.toObject();
        const double price = gexAnswerNumberOr(level.value(QStringLiteral("price")), 0.0);
        if (price > 0)
            points.append(QPointF(price, gexAnswerNumberOr(level.value(QStringLiteral("gamma")), 0.0)));
    }
    return points;
}

GexSummary gexAnswerSummary(const QJsonObject& answer)
{
    GexSummary summary;
    summary.regime = answer.value(QStringLiteral("regime")).toString();
    summary.zeroDtePct = gexAnswerNumberOr(answer.value(QStringLiteral("zeroDtePct")), -1.0);
    summary.spot = gexAnswerNumberOr(answer.value(QStringLiteral("spot")), 0.0);
    summary.updatedAt = answer.value(QStringLiteral("updatedAt")).toString();
    if (const std::optional<double> total = gexAnswerNumber(answer.value(QStringLiteral("totalGex")))) {
        summary.totalGex = *total;
        summary.hasTotalGex = true;
    }
    return summary;
}

QList<double> gexAnswerNumbers(const QJsonArray& values)
{
    QList<double> numbers;
    numbers.reserve(values.size());
    for (const QJsonValue& value : values)
        numbers.append(gexAnswerNumberOr(value, 0.0));
    return numbers;
}

QList<qint32> gexAnswerWholeNumbers(const QJsonArray& values)
{
    QList<qint32> numbers;
    numbers.reserve(values.size());
    for (const QJsonValue& value : values)
        numbers.append(gexAnswerWholeOr(value, 0));
    return numbers;
}

} // namespace

GexProjection parseGexProjection(const QJsonObject& object)
{
    GexProjection projection;
    projection.raw = object;
    const QJsonValue spotAxis = object.value(QStringLiteral("spot_axis"));
    if (object.isEmpty() || !spotAxis.isArray())
        return projection;
    projection.present = true;
    projection.spotRef = gexAnswerNumberOr(object.value(QStringLiteral("spot_ref")), 0.0);
    projection.spotAxis = gexAnswerNumbers(spotAxis.toArray());
    projection.horizonsMin = gexAnswerWholeNumbers(object.value(QStringLiteral("horizons_min")).toArray());
    const QJsonArray rows = object.value(QStringLiteral("net_gex")).toArray();
    projection.netGex.reserve(rows.size());
    for (const QJsonValue& row : rows)
        projection.netGex.append(gexAnswerNumbers(row.toArray()));
    // A null or any other non-number flip is "no crossing", never a price.
    projection.flip = gexAnswerNumbers(object.value(QStringLiteral("flip")).toArray());
    projection.liveContracts = gexAnswerWholeNumbers(object.value(QStringLiteral("live_contracts")).toArray());
    projection.expiredOiShare = gexAnswerNumbers(object.value(QStringLiteral("expired_oi_share")).toArray());
    projection.contracts = gexAnswerWholeOr(object.value(QStringLiteral("contracts")), 0);
    projection.totalOi = gexAnswerNumberOr(object.value(QStringLiteral("total_oi")), 0.0);
    projection.ivSource = object.value(QStringLiteral("iv_source")).toString();
    projection.oiBasis = object.value(QStringLiteral("oi_basis")).toString();
    const QJsonObject assumptions = object.value(QStringLiteral("greeks_assumptions")).toObject();
    const std::optional<double> riskFree = gexAnswerNumber(assumptions.value(QStringLiteral("risk_free")));
    const std::optional<double> dividendYield = gexAnswerNumber(assumptions.value(QStringLiteral("dividend_yield")));
    if (riskFree && dividendYield) {
        projection.hasAssumptions = true;
        projection.riskFree = *riskFree;
        projection.dividendYield = *dividendYield;
    }
    projection.stale = assumptions.value(QStringLiteral("stale")).toBool(false);
    return projection;
}

std::optional<GexAnswer> parseGexAnswer(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    return parseGexAnswer(document.object());
}

std::optional<GexAnswer> parseGexAnswer(const QJsonObject& answer)
{
    GexAnswer read;
    read.root = canonicalMarketSymbol(answer.value(QStringLiteral("symbol")).toString());
    if (read.root.isEmpty())
        return std::nullopt;
    read.levels = gexAnswerLevels(answer);
    read.strikes = gexAnswerStrikes(answer.value(QStringLiteral("strikes")).toArray());
    read.priors = gexAnswerPriors(answer.value(QStringLiteral("strikesPrior")).toArray());
    read.maxChanges = gexAnswerMaxChanges(answer.value(QStringLiteral("maxChange")).toArray());
    read.positioning = gexAnswerPositioning(answer.value(QStringLiteral("positioning")).toObject());
    read.projection = parseGexProjection(answer.value(QStringLiteral("projection")).toObject());
    read.wallTrail = gexAnswerWallTrail(answer.value(QStringLiteral("wallTrail")).toArray());
    read.summary = gexAnswerSummary(answer);
    read.topStrikes = gexAnswerTopStrikes(answer.value(QStringLiteral("topLevels")).toArray());
    return read;
}

} // namespace veltrane
