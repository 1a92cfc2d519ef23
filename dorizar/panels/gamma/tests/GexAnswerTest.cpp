#include "panels/gamma/GexAnswer.h"

#include "marketdata/PanelDataFetcher.h"
#include "services/BackendAddress.h"

#include "GammaStandin.h"
#include "GammaTestApp.h"
#include "LogTestSupport.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace veltrane {
namespace {

// Going through bytes makes the tests use the same overload that takes a fetched body, not the one
// for a parsed object.
QByteArray compactJson(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The projection the model sends for a two-horizon, three-column grid.
QJsonObject workedProjection()
{
    // net_gex has one row for each entry of horizons_min and one column for each entry of
    // spot_axis: the last number, 3e12, belongs to horizon 30 and spot 7100. flip, live_contracts
    // and expired_oi_share also run along the horizons.
    return QJsonDocument::fromJson(R"({
        "kind": "model_projection", "iv_source": "chain_iv_held_constant", "oi_basis": "frozen_at_cycle",
        "greeks_assumptions": {"risk_free": 0.045, "dividend_yield": 0.013, "stale": false},
        "contracts": 120, "total_oi": 50000, "spot_ref": 7000, "spot_axis": [6900, 7000, 7100],
        "horizons_min": [0, 30], "net_gex": [[-1e12, 2e12, 5e12], [-5e11, 1e12, 3e12]],
        "flip": [6950.5, null], "live_contracts": [120, 100], "expired_oi_share": [0, 0.2]})")
        .object();
}

// An ES answer with every section the feed reads.
QJsonObject fullEsAnswer()
{
    // Some rows are there to be dropped: strikes at 0 or -1, windows of 0, a price of 0, and a
    // prior for 60 whose only strike is 0. The texts "many" and "x" stand where numbers belong,
    // and call_oi is sent although the reader does not take it.
    return QJsonDocument::fromJson(R"({
        "symbol": "ES", "callWall": 7100, "putWall": 6900, "gexFlip": 6950.5, "maxPain": 7000,
        "volTrigger": 6925, "emHigh": 7080, "emLow": 6920, "vannaLevel": 7050, "charmLevel": 6975,
        "updatedAt": "2026-03-02T14:59:00.000Z", "regime": "positive", "zeroDtePct": 41.5, "spot": 7001.25,
        "totalGex": 2.5e12,
        "strikes": [{"strike": 7000, "net_gex": 1e12, "call_gex": 2e12, "put_gex": -1e12, "call_gex_vol": 1,
                     "put_gex_vol": 2, "net_gex_vol": 3, "zero_dte_gex": 4, "call_dex": 5, "put_dex": 6,
                     "net_dex": 7, "call_dex_vol": 8, "put_dex_vol": 9, "net_dex_vol": 10, "call_oi": 99},
                    {"strike": 0, "net_gex": 5},
                    {"strike": 6900, "net_gex": -2e11, "call_gex": "many"}],
        "strikesPrior": [{"windowMin": 15, "t": 1772463000, "strikes": [{"strike": 7000, "net_gex": 8e11},
                                                                         {"strike": -1, "net_gex": 1}]},
                         {"windowMin": 0, "strikes": [{"strike": 7000, "net_gex": 1}]},
                         {"windowMin": 60, "strikes": [{"strike": 0}]}],
        "maxChange": [{"windowMin": 15, "strike": 7000, "delta": 2e11, "basis": "net_gex"},
                      {"windowMin": 0, "strike": 7000, "delta": 1}, {"windowMin": 5, "strike": 0}],
        "positioning": {"asOfMs": 1772462700000, "delayedMin": 20, "source": "SPX", "scaleRatio": 0.1,
                        "strikes": [{"strike": 7000, "callSigned": 1, "putSigned": -2, "netSigned": -1, "vol": 3},
                                    {"strike": 0, "vol": 9}]},
        "wallTrail": [{"t": 1772460000000, "callWall": 7100, "putWall": 6900, "zeroGamma": 6950},
                      {"t": 1772460900000, "callWall": "x"}],
        "topLevels": [{"price": 7000, "gamma": 1e12}, {"price": 0, "gamma": 5}],
        "projection": {"spot_axis": [7000], "horizons_min": [0], "net_gex": [[1]], "flip": [0],
                       "live_contracts": [1], "expired_oi_share": [0], "iv_source": "a", "oi_basis": "b"},
        "expiries": [{"expiry": "2026-03-02"}]})")
        .object();
}

// ASSERT macros need a function that returns void, so a missing answer is reported with EXPECT and
// replaced by an empty one. The calling test can then go on to its own size checks without
// dereferencing an empty optional.
GexAnswer readEs(const QJsonObject& answer)
{
    const std::optional<GexAnswer> read = parseGexAnswer(compactJson(answer));
    EXPECT_TRUE(read.has_value());
    return read.value_or(GexAnswer{});
}

// The object is taken by value, so the caller's sample stays as it was and calls can be nested.
// insert() replaces the value of a key that already exists.
QJsonObject withKey(QJsonObject object, const char* key, const QJsonValue& value)
{
    object.insert(QLatin1String(key), value);
    return object;
}

// A removed key differs from one set to null or to a wrong type; the tests use this for the member
// that was not sent at all.
QJsonObject withoutKey(QJsonObject object, const char* key)
{
    object.remove(QLatin1String(key));
    return object;
}

TEST(GexProjectionTest, WorkedExampleReadsWhole)
{
    const GexProjection p = parseGexProjection(workedProjection());
    EXPECT_TRUE(p.present);
    EXPECT_EQ(p.spotRef, 7000.0);
    EXPECT_EQ(p.spotAxis, (QList<double>{6900, 7000, 7100}));
    EXPECT_EQ(p.horizonsMin, (QList<qint32>{0, 30}));
    // The row count is asserted because the next lines index into the grid. The first index is the
    // horizon and the second the spot column, so [1][2] is the 3e12 of horizon 30 at 7100.
    ASSERT_EQ(p.netGex.size(), 2);
    EXPECT_EQ(p.netGex[1][2], 3e12);
    EXPECT_EQ(p.netGex[0][0], -1e12);
    EXPECT_EQ(p.contracts, 120);
    EXPECT_EQ(p.totalOi, 50000.0);
    EXPECT_EQ(p.flip, (QList<double>{6950.5, 0.0})) << "a null flip is no crossing";
    EXPECT_EQ(p.liveContracts, (QList<qint32>{120, 100}));
    EXPECT_EQ(p.expiredOiShare, (QList<double>{0.0, 0.2}));
    EXPECT_TRUE(p.hasAssumptions);
    EXPECT_EQ(p.riskFree, 0.045);
    EXPECT_EQ(p.dividendYield, 0.013);
    EXPECT_FALSE(p.stale);
    EXPECT_EQ(p.ivSource, QStringLiteral("chain_iv_held_constant"));
    EXPECT_EQ(p.oiBasis, QStringLiteral("frozen_at_cycle"));
    EXPECT_TRUE(p.refusal.isEmpty());
}

// Two kinds of loss are kept apart: without a usable spot axis the whole projection is absent,
// while trouble in another member costs only that member.
TEST(GexProjectionTest, VariantsDegradeToTheirDefaults)
{
    const QJsonObject worked = workedProjection();
    // The assumptions count only when both rates are numbers. With risk_free 0.045 alone,
    // hasAssumptions is false, yet stale is still read from the same object. A stale flag is
    // looked for there only, not on the projection itself.
    const struct {
        const char* name;
        QJsonObject object;
        bool present;
        bool hasAssumptions;
        bool stale;
        qsizetype shortRowLength;  // -1: not checked
    } cases[] = {
        {"empty object", QJsonObject{}, false, false, false, -1},
        {"spot axis not an array", withKey(worked, "spot_axis", 7000), false, false, false, -1},
        {"no spot axis", withoutKey(worked, "spot_axis"), false, false, false, -1},
        {"risk free without a dividend yield",
         withKey(worked, "greeks_assumptions", QJsonObject{{"risk_free", 0.045}, {"stale", true}}), true, false, true,
         -1},
        {"dividend yield as text",
         withKey(worked, "greeks_assumptions", QJsonObject{{"risk_free", 0.045}, {"dividend_yield", "0.013"}}), true,
         false, false, -1},
        {"stale on the projection itself is not read", withKey(worked, "stale", true), true, true, false, -1},
        {"ragged grid", withKey(worked, "net_gex", QJsonArray{QJsonArray{1, 2, 3}, QJsonArray{1, 2}}), true, true,
         false, 2},
    };
    for (const auto& c : cases) {
        const GexProjection p = parseGexProjection(c.object);
        EXPECT_EQ(p.present, c.present) << c.name;
        EXPECT_EQ(p.hasAssumptions, c.hasAssumptions) << c.name;
        EXPECT_EQ(p.stale, c.stale) << c.name;
        // A single valid rate is not kept: the 0.045 that was sent must read 0, so the pair is
        // either complete or blank.
        if (!c.hasAssumptions) {
            EXPECT_EQ(p.riskFree, 0.0) << c.name;
            EXPECT_EQ(p.dividendYield, 0.0) << c.name;
        }
        // An absent projection carries nothing over from the members that were fine: the 120
        // contracts of the sample read 0.
        if (!c.present) {
            EXPECT_TRUE(p.spotAxis.isEmpty() && p.netGex.isEmpty() && p.ivSource.isEmpty()) << c.name;
            EXPECT_EQ(p.contracts, 0) << c.name;
        }
        // A short row keeps its own length and is not padded to the three spot columns. Code that
        // walks the grid therefore has to go by the size of each row, not by that of spotAxis.
        if (c.shortRowLength >= 0) {
            ASSERT_EQ(p.netGex.size(), 2) << c.name;
            EXPECT_EQ(p.netGex[1].size(), c.shortRowLength) << c.name;
        }
    }
    // An unusable horizon keeps its place as 0 instead of being left out, so [7.5, "30", 45] still
    // has three entries and later ones stay in line with their grid rows. 7.5 is not rounded or
    // truncated, and 12.5 contracts read 0 by the same rule.
    const GexProjection odd = parseGexProjection(withKey(withKey(worked, "horizons_min", QJsonArray{7.5, "30", 45}),
                                                         "contracts", 12.5));
    EXPECT_EQ(odd.horizonsMin, (QList<qint32>{0, 0, 45})) << "non-integers read 0";
    EXPECT_EQ(odd.contracts, 0);
    const GexProjection noBasis = parseGexProjection(withoutKey(worked, "oi_basis"));
    EXPECT_TRUE(noBasis.present);
    EXPECT_TRUE(noBasis.oiBasis.isEmpty());
}

TEST(GexAnswerTest, LevelsComeInTableOrderWithTheirKindsAndLabels)
{
    const GexAnswer answer = readEs(fullEsAnswer());
    EXPECT_EQ(answer.root, QStringLiteral("ES"));
    // In the order of the level types, so the position in this table is also the expected type
    // number. One label has bytes beyond ASCII, which is why the comparison goes through fromUtf8.
    const struct {
        double price;
        const char* label;
    } expected[] = {{7100, "CALL WALL"}, {6900, "PUT WALL"}, {6950.5, "GEX FLIP"}, {7000, "MAX PAIN"},
                    {6925, "VOL TRG"},   {7080, "EM+"},      {6920, "EM\xE2\x88\x92"}, {7050, "VANNA"},
                    {6975, "CHARM"}};
    ASSERT_EQ(answer.levels.size(), 9);
    for (int kind = 0; kind < 9; ++kind) {
        EXPECT_EQ(answer.levels[kind].type, kind);
        EXPECT_EQ(answer.levels[kind].price, expected[kind].price) << kind;
        EXPECT_EQ(answer.levels[kind].label, QString::fromUtf8(expected[kind].label)) << kind;
    }
}

// A level that fails is left out instead of being kept with price 0.
TEST(GexAnswerTest, ALevelNeedsANumberAboveZero)
{
    const struct {
        const char* name;
        QJsonValue callWall;
    } cases[] = {
        {"zero", 0}, {"negative", -5}, {"text", "6400"}, {"null", QJsonValue::Null}, {"object", QJsonObject{}},
    };
    for (const auto& c : cases) {
        const GexAnswer answer = readEs(withKey(fullEsAnswer(), "callWall", c.callWall));
        // Eight levels remain and the put wall moves to the front. An index into levels equals the
        // type only when all nine were sent, so a level has to be found by its type.
        ASSERT_EQ(answer.levels.size(), 8) << c.name;
        EXPECT_EQ(answer.levels.first().type, DorizarGexLevel::PutWall) << c.name;
    }
}

TEST(GexAnswerTest, RowsUnderTheirThresholdsAreDroppedAndOrderKept)
{
    const GexAnswer answer = readEs(fullEsAnswer());
    // The row at strike 0 is dropped. The remaining two keep the order they were sent in, 7000
    // before 6900.
    ASSERT_EQ(answer.strikes.size(), 2);
    const GexStrike& first = answer.strikes[0];
    EXPECT_EQ(first.strike, 7000.0);
    // Listed in the same order as the numbers in sent. Those are thirteen different values, so two
    // members filled from each other's keys would show. The strike itself was checked above, hence
    // "field i + 1" in the message.
    const double rest[] = {first.netGex,     first.callGex,  first.putGex,  first.callGexVol, first.putGexVol,
                               first.netGexVol,  first.zeroDteGex, first.callDex, first.putDex,   first.netDex,
                               first.callDexVol, first.putDexVol, first.netDexVol};
    const double sent[] = {1e12, 2e12, -1e12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(rest[i], sent[i]) << "field " << i + 1;
    EXPECT_EQ(first.callOi, 0.0) << "open interest comes only from the stored ladders";
    EXPECT_EQ(answer.strikes[1].strike, 6900.0) << "not sorted";
    EXPECT_EQ(answer.strikes[1].callGex, 0.0) << "a text reads 0";

    // Two of three priors go for different reasons: one has a window of 0, the other has no strike
    // left once its only row, at strike 0, is dropped.
    ASSERT_EQ(answer.priors.size(), 1);
    EXPECT_EQ(answer.priors[0].minutes, 15);
    EXPECT_EQ(answer.priors[0].t, 1772463000.0);
    EXPECT_EQ(answer.priors[0].strikes, (QList<QPointF>{{7000, 8e11}}));

    // An entry needs both a window and a strike above 0; the second fails on the first condition
    // and the third on the other.
    ASSERT_EQ(answer.maxChanges.size(), 1);
    EXPECT_EQ(answer.maxChanges[0], (GexMaxChange{15, 7000, 2e11, QStringLiteral("net_gex")}));

    ASSERT_EQ(answer.positioning.strikes.size(), 1);
    EXPECT_EQ(answer.positioning.strikes[0], (GexPositioningStrike{7000, 1, -2, -1, 3}));
    EXPECT_EQ(answer.positioning.asOfMs, 1772462700000);
    EXPECT_EQ(answer.positioning.delayedMin, 20);
    EXPECT_EQ(answer.positioning.source, QStringLiteral("SPX"));
    EXPECT_EQ(answer.positioning.scaleRatio, 0.1);

    ASSERT_EQ(answer.wallTrail.size(), 2) << "every trail point is taken";
    // The last two members are not in the sent point and stay 0. The second point has a text for
    // callWall and lacks the other levels, so all but its time reads 0. Users of the trail must
    // therefore take 0 as no level.
    EXPECT_EQ(answer.wallTrail[0], (GexWallTrailPoint{1772460000000.0, 7100, 6900, 6950, 0, 0}));
    EXPECT_EQ(answer.wallTrail[1], (GexWallTrailPoint{1772460900000.0, 0, 0, 0, 0, 0}));

    // A top level becomes a point with the price as x and the gamma as y; the one priced 0 is
    // dropped.
    EXPECT_EQ(answer.topStrikes, (QList<QPointF>{{7000, 1e12}}));
    EXPECT_TRUE(answer.projection.present);
    EXPECT_EQ(answer.summary, (GexSummary{QStringLiteral("positive"), 41.5, 7001.25,
                                          QStringLiteral("2026-03-02T14:59:00.000Z"), 2.5e12, true}));
}

TEST(GexAnswerTest, MissingOrMistypedSectionsGiveEmptyListsAndDefaultRecords)
{
    // The symbol alone is enough for an answer to exist; each other section has a default to fall
    // back on.
    QJsonObject bare{{"symbol", "ES"}};
    const GexAnswer answer = readEs(bare);
    EXPECT_TRUE(answer.levels.isEmpty());
    EXPECT_TRUE(answer.strikes.isEmpty());
    EXPECT_TRUE(answer.priors.isEmpty());
    EXPECT_TRUE(answer.maxChanges.isEmpty());
    EXPECT_TRUE(answer.wallTrail.isEmpty());
    EXPECT_TRUE(answer.topStrikes.isEmpty());
    EXPECT_EQ(answer.positioning, GexPositioning{});
    EXPECT_FALSE(answer.projection.present);
    // zeroDtePct defaults to -1 because 0 is a possible percentage, and the final flag tells a
    // total that was not sent from one that is really 0.
    EXPECT_EQ(answer.summary, (GexSummary{QString(), -1.0, 0.0, QString(), 0.0, false}));

    // Each section has a JSON type its reader cannot use. Numbers written as texts, such as "41"
    // or "7000", are not converted, and no wrong section makes the answer itself fail.
    const QJsonObject mistyped{{"symbol", "ES"},       {"strikes", "none"},  {"strikesPrior", 3},
                               {"maxChange", true},    {"positioning", QJsonArray{1}},
                               {"wallTrail", "x"},     {"topLevels", QJsonObject{}},
                               {"projection", "grid"}, {"regime", 5},        {"zeroDtePct", "41"},
                               {"spot", "7000"},       {"totalGex", "1e12"}, {"updatedAt", 1}};
    const GexAnswer odd = readEs(mistyped);
    EXPECT_TRUE(odd.strikes.isEmpty() && odd.priors.isEmpty() && odd.maxChanges.isEmpty() && odd.wallTrail.isEmpty()
                && odd.topStrikes.isEmpty());
    EXPECT_EQ(odd.positioning, GexPositioning{});
    EXPECT_FALSE(odd.projection.present);
    EXPECT_EQ(odd.summary, GexSummary{});
}

TEST(GexAnswerTest, PositioningNumbersByTheirOwnRules)
{
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    // The three numbers follow different rules. A delay that is missing, a text or not whole
    // becomes 15, so 7.5 is not cut to 7. A scale must be above 0, otherwise it reads 0. A time is
    // truncated, and 1e30 or -1e30 stops at the end of the 64-bit range, since converting such a
    // double directly is undefined in C++.
    const struct {
        const char* name;
        QJsonObject positioning;
        int32_t delayedMin;
        double scaleRatio;
        int64_t asOfMs;
    } cases[] = {
        {"half a minute of delay", {{"delayedMin", 7.5}}, 15, 0.0, 0},
        {"whole delay", {{"delayedMin", 5}}, 5, 0.0, 0},
        {"delay as text", {{"delayedMin", "5"}}, 15, 0.0, 0},
        {"negative scale", {{"scaleRatio", -1}}, 15, 0.0, 0},
        {"zero scale", {{"scaleRatio", 0}}, 15, 0.0, 0},
        {"time truncated", {{"asOfMs", 1772462700000.9}}, 15, 0.0, 1772462700000},
        {"time past the 64-bit range", {{"asOfMs", 1e30}}, 15, 0.0, kMax},
        {"time below the 64-bit range", {{"asOfMs", -1e30}}, 15, 0.0, kMin},
        {"empty object", {}, 15, 0.0, 0},
    };
    for (const auto& c : cases) {
        // The whole positioning object is replaced, so the 20 minutes and the 0.1 of the sample
        // cannot hide a missing default.
        const GexAnswer answer = readEs(withKey(fullEsAnswer(), "positioning", c.positioning));
        EXPECT_EQ(answer.positioning.delayedMin, c.delayedMin) << c.name;
        EXPECT_EQ(answer.positioning.scaleRatio, c.scaleRatio) << c.name;
        EXPECT_EQ(answer.positioning.asOfMs, c.asOfMs) << c.name;
    }
}

TEST(GexAnswerTest, AnAnswerWithoutAUsableRootIsDroppedWhole)
{
    // In the last two bodies the other sections are all intact: without a root there is nothing to
    // file them under, so no partial answer is returned.
    const struct {
        const char* name;
        QByteArray body;
    } cases[] = {
        {"not JSON", "<html>502</html>"},
        {"cut short", compactJson(fullEsAnswer()).chopped(10)},
        {"empty body", ""},
        {"an array", "[{\"symbol\":\"ES\"}]"},
        {"a number", "42"},
        {"empty object", "{}"},
        {"empty symbol", compactJson(withKey(fullEsAnswer(), "symbol", ""))},
        {"symbol not a text", compactJson(withKey(fullEsAnswer(), "symbol", 5))},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(parseGexAnswer(c.body).has_value()) << c.name;
    // The counterpart to the refused symbols: "ESZ5" is not itself a root but leads to one, and
    // the answer is kept under "ES".
    const std::optional<GexAnswer> contract = parseGexAnswer(compactJson(withKey(fullEsAnswer(), "symbol", "ESZ5")));
    ASSERT_TRUE(contract.has_value());
    EXPECT_EQ(contract->root, QStringLiteral("ES")) << "a contract reads as its root";
}

// The stand-in's ES answer over a real socket, through the fetcher every panel uses.
TEST(GexAnswerStandinTest, TheBackendsEsAnswerReadsEverySection)
{
    const testing_support::GammaStandin standin;
    ASSERT_TRUE(standin.started());

    PanelDataFetcher fetcher;
    // The spies are connected before fetch() so that no signal can be missed. Only fetched is
    // waited for; failed is there to supply the reason in the message.
    QSignalSpy fetched(&fetcher, &PanelDataFetcher::fetched);
    QSignalSpy failed(&fetcher, &PanelDataFetcher::failed);
    fetcher.fetch(QStringLiteral("/api/gex/public?symbol=ES"), 45000);
    ASSERT_TRUE(fetched.wait(20000)) << failed.value(0).value(0).toString().toStdString();

    const QByteArray body = fetched.first().first().toByteArray();
    // A separate plain parse of the same body, used to count what was sent.
    const QJsonObject raw = QJsonDocument::fromJson(body).object();
    const std::optional<GexAnswer> answer = parseGexAnswer(body);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->root, QStringLiteral("ES"));
    ASSERT_EQ(answer->levels.size(), 9);
    for (int kind = 0; kind < 9; ++kind)
        EXPECT_EQ(answer->levels[kind].type, kind);
    EXPECT_EQ(answer->strikes.size(), raw.value(QStringLiteral("strikes")).toArray().size());
    EXPECT_EQ(answer->priors.size(), raw.value(QStringLiteral("strikesPrior")).toArray().size());
    EXPECT_EQ(answer->maxChanges.size(), raw.value(QStringLiteral("maxChange")).toArray().size());
    EXPECT_EQ(answer->wallTrail.size(), raw.value(QStringLiteral("wallTrail")).toArray().size());
    EXPECT_EQ(answer->topStrikes.size(), raw.value(QStringLiteral("topLevels")).toArray().size());
    // Equal sizes would hold for empty lists too, so the sections must also have content.
    EXPECT_FALSE(answer->strikes.isEmpty() || answer->priors.isEmpty() || answer->maxChanges.isEmpty()
                 || answer->wallTrail.isEmpty() || answer->positioning.strikes.isEmpty());
    EXPECT_EQ(answer->positioning.source, QStringLiteral("ES"));
    EXPECT_EQ(answer->summary.spot, raw.value(QStringLiteral("spot")).toDouble());
    EXPECT_TRUE(answer->summary.hasTotalGex);

    const GexProjection& p = answer->projection;
    // Asserted first because an absent projection has empty lists, for which the size comparisons
    // below would hold without proving anything.
    ASSERT_TRUE(p.present);
    EXPECT_GT(p.spotAxis.size(), 1);
    // The shape a full grid must have: a row for each horizon, a column for each spot and a flip
    // for each horizon. The parser does not enforce the row length, as the ragged case above
    // shows, so it is checked on the fetched data here.
    EXPECT_EQ(p.netGex.size(), p.horizonsMin.size());
    for (const QList<double>& row : p.netGex)
        EXPECT_EQ(row.size(), p.spotAxis.size());
    EXPECT_EQ(p.flip.size(), p.horizonsMin.size());
    EXPECT_TRUE(p.hasAssumptions);
}

} // namespace
} // namespace veltrane
