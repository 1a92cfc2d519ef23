/*
 * Checks how touches of price levels are found, graded and stored, adding each result to one
 * LevelReport. runLevelTouchTest empties the sandbox journal and confirms the tick sizes, then
 * runs two groups. classifierChecks sends scripted ticks through a new classifier per series and
 * needs no journal. storeChecks works on the shared LevelsStore, first through the live engine,
 * then through parsed historical ticks and the backfiller. Its later steps reuse ids and rows of
 * the earlier ones, so their order is part of the test.
 */
#include "selftest/LevelTouchMode.h"

#include "journal/HistoricalTickFetcher.h"
#include "journal/LevelBackfiller.h"
#include "journal/LevelTouchClassifier.h"
#include "journal/LevelTouchEngine.h"
#include "journal/LevelsStore.h"
#include "marketdata/Symbols.h"
#include "selftest/LevelStoreKit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace veltrane {

QList<LevelTouchRow> classifyTickSeries(const LevelObject& level, const QList<QPair<int64_t, double>>& ticks)
{
    const double size = tickSizeForSymbol(level.symbol);
    // A tick size of zero or less cannot serve as a unit of distance, so 0.01 replaces it. One
    // classifier sees the whole series because a touch is recognised from several ticks in
    // sequence: coming near the level, then moving away.
    LevelTouchClassifier classifier(level, size > 0.0 ? size : 0.01);
    QList<LevelTouchRow> rows;
    for (const auto& [tsMs, price] : ticks) {
        // A price of 0 let through after 5302 would look like a fall through a level at 5300.
        if (price > 0.0)
            LevelTouchEngine::classifyHistoricalTick(classifier, tsMs, price, rows);
    }
    return rows;
}

namespace {

using Series = QList<QPair<int64_t, double>>;

// The symbol is fixed to ES because its 0.25 tick gives the series their meaning: 5301.0 is four
// ticks from a level at 5300. storeChecks passes id 0 for a level the store has yet to number.
LevelObject classifierLevel(int64_t id, int32_t kind, double price1, double price2 = 0.0, int64_t t1 = 0,
                            int64_t t2 = 0)
{
    LevelObject level;
    level.id = id;
    level.symbol = QStringLiteral("ES");
    level.kind = kind;
    level.price1 = price1;
    level.price2 = price2;
    level.t1_ms = t1;
    level.t2_ms = t2;
    return level;
}

// Exactly one row is demanded, so a stray second row fails the check. The size is tested first,
// which keeps rows[0] from being read on an empty list.
bool oneRowOf(const QList<LevelTouchRow>& rows, LevelTouchKind kind)
{
    return rows.size() == 1 && rows[0].kind == int32_t(kind);
}

// The bound sits just under 4 because reactionTicks is a double, and a bounce of exactly four
// ticks may come out a hair smaller.
bool reactionReachesRespect(const QList<LevelTouchRow>& rows)
{
    return rows.size() == 1 && rows[0].reactionTicks >= 3.999999;
}

// The historical reply the backfill reads: four ticks around 5400 a tenth of a second apart.
QJsonArray replyTicks()
{
    // The bounce of classifierChecks moved up by 100: down from 5402.0, one tick through 5400 at
    // 5399.75, then back to 5401.0, four ticks above.
    const struct {
        int64_t ms;
        double price;
        const char* side;
    } ticks[] = {
        {1700000000000LL, 5402.0, "s"},
        {1700000000100LL, 5400.25, "s"},
        {1700000000200LL, 5399.75, "b"},
        {1700000000300LL, 5401.0, "b"},
    };
    // Times go out in microseconds, so 1700000000000 ms becomes 1.7e15. That is below 2^53, about
    // 9.0e15, so the double holds it exactly and the parser can return the same millisecond.
    QJsonArray array;
    for (const auto& t : ticks)
        array.append(QJsonObject{{QStringLiteral("t"), double(t.ms) * 1000.0},
                                 {QStringLiteral("p"), t.price},
                                 {QStringLiteral("s"), 1},
                                 {QStringLiteral("side"), QString::fromLatin1(t.side)}});
    return array;
}

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The first tick of a series sets the side price comes from: 5302 is above a level at 5300, 5298
// below it. The levels can be reused between series because classifyTickSeries carries no state
// from one call to the next.
void classifierChecks(LevelReport& report)
{
    const LevelObject horizontal = classifierLevel(100, LevelObject::kPlainLevel, 5300.0);
    const LevelObject zone = classifierLevel(101, LevelObject::kZone, 5300.0, 5290.0);
    // The line rises 10 points in 10000 ms, so at time 15000 it stands at 5300 + 10 * 5000 / 10000
    // = 5305. The trend series is built round that value.
    const LevelObject trend = classifierLevel(102, LevelObject::kTrend, 5300.0, 5310.0, 10000, 20000);
    // The edges are those of the other zone. Its series makes it the from-below case by starting
    // at 5288, under the lower edge.
    const LevelObject zoneFromBelow = classifierLevel(103, LevelObject::kZone, 5300.0, 5290.0);
    using K = LevelTouchKind;

    // Price gets within one tick at 5300.25, dips one tick under the level and returns to 5301.0.
    // That is (5301 - 5300) / 0.25 = 4 ticks, just enough for Respected.
    const QList<LevelTouchRow> bounce =
        classifyTickSeries(horizontal, Series{{1000, 5302.0}, {1100, 5300.25}, {1200, 5299.75}, {1300, 5301.0}});
    report.check(oneRowOf(bounce, K::Respected), QStringLiteral("horizontal: respected bounce → 1 Respected"));
    report.check(reactionReachesRespect(bounce), QStringLiteral("respected: reaction_ticks >= kRespect (4)"));
    // The approach is the same, but 5299.0 lies four ticks beyond the level, on the side away from
    // the start.
    report.check(oneRowOf(classifyTickSeries(horizontal, Series{{1000, 5302.0}, {1100, 5300.25}, {1200, 5299.0}}),
                          K::Broken),
                 QStringLiteral("horizontal: clean break → 1 Broken"));
    // The nearest tick, 5301.0, is still four ticks away, so no touch may begin.
    report.check(classifyTickSeries(horizontal, Series{{1000, 5302.0}, {1100, 5301.0}, {1200, 5302.0}}).isEmpty(),
                 QStringLiteral("shallow poke (never enters band) → 0 rows"));
    // The move back ends at 5300.75, three ticks above the level and one short of a respected
    // bounce.
    report.check(oneRowOf(classifyTickSeries(horizontal, Series{{1000, 5302.0}, {1100, 5300.25}, {1200, 5300.0},
                                                                {1300, 5300.75}}),
                          K::Touch),
                 QStringLiteral("< kRespect reaction → Touch (not Respected)"));
    // After the break at 5299.0 price runs on to 5298.0, returns to 5300.25 and falls away to
    // 5298.5. That second visit must count as a Retest, not as another Broken.
    const QList<LevelTouchRow> retest =
        classifyTickSeries(horizontal, Series{{1000, 5302.0}, {1100, 5300.25}, {1200, 5299.0}, {1300, 5298.0},
                                              {1400, 5300.25}, {1500, 5298.5}});
    report.check(retest.size() == 2
                     && ((retest[0].kind == int32_t(K::Broken) && retest[1].kind == int32_t(K::Retest))
                         || (retest[0].kind == int32_t(K::Retest) && retest[1].kind == int32_t(K::Broken))),
                 QStringLiteral("retest after break → Broken then Retest"));
    // From above, the near edge is price1 at 5300. The ticks at 5299 and 5297 are inside the zone,
    // and 5301.0 is four ticks back out.
    report.check(oneRowOf(classifyTickSeries(zone, Series{{1000, 5302.0}, {1100, 5299.0}, {1200, 5297.0},
                                                          {1300, 5301.0}}),
                          K::Respected),
                 QStringLiteral("zone: enter + bounce out near edge → Respected"));
    report.check(
        oneRowOf(classifyTickSeries(zone, Series{{1000, 5302.0}, {1100, 5299.0}, {1200, 5289.0}}), K::Broken),
        QStringLiteral("zone: trade past far edge → Broken"));
    // At time 15003 the line stands at 5305.003, so 5306.5 is almost six ticks above it. Only the
    // first row is judged.
    const QList<LevelTouchRow> onTrend =
        classifyTickSeries(trend, Series{{15000, 5307.0}, {15001, 5305.25}, {15002, 5304.75}, {15003, 5306.5}});
    report.check(!onTrend.isEmpty() && onTrend[0].kind == int32_t(K::Respected),
                 QStringLiteral("trendline: projected-price touch resolves"));
    // This tick comes 365 days after the line's end at 20000. Continuing the slope that far would
    // give a meaningless price.
    report.check(classifyTickSeries(trend, Series{{31536020000LL, 5305.0}}).isEmpty(),
                 QStringLiteral("trendline: tick far outside window is skipped"));
    // Both ticks are eight ticks from the level, so none lands near it. The crossing itself has to
    // produce the row.
    report.check(oneRowOf(classifyTickSeries(horizontal, Series{{1000, 5302.0}, {1100, 5298.0}}), K::Broken),
                 QStringLiteral("gap-through above→below → 1 Broken (never silent)"));
    report.check(oneRowOf(classifyTickSeries(horizontal, Series{{1000, 5298.0}, {1100, 5302.0}}), K::Broken),
                 QStringLiteral("gap-through below→above → 1 Broken (symmetry)"));
    report.check(classifyTickSeries(horizontal, Series{{1000, 5302.0}, {1100, 5301.0}}).isEmpty(),
                 QStringLiteral("same-side approach (no cross) → 0 rows"));
    // The first bounce mirrored: price rises from 5298, goes one tick through, and drops to
    // 5299.0, four ticks below.
    const QList<LevelTouchRow> fromBelow =
        classifyTickSeries(horizontal, Series{{1000, 5298.0}, {1100, 5299.75}, {1200, 5300.25}, {1300, 5299.0}});
    report.check(oneRowOf(fromBelow, K::Respected), QStringLiteral("from-below: respected bounce → 1 Respected"));
    report.check(reactionReachesRespect(fromBelow), QStringLiteral("from-below respected: reaction_ticks >= kRespect"));
    report.check(oneRowOf(classifyTickSeries(horizontal, Series{{1000, 5298.0}, {1100, 5299.75}, {1200, 5301.0}}),
                          K::Broken),
                 QStringLiteral("from-below: clean break up → 1 Broken"));
    report.check(oneRowOf(classifyTickSeries(horizontal, Series{{1000, 5298.0}, {1100, 5299.75}, {1200, 5300.0},
                                                                {1300, 5299.25}}),
                          K::Touch),
                 QStringLiteral("from-below: < kRespect reaction → Touch"));
    // From below, the near edge is price2 at 5290, and 5289.0 is four ticks back under it.
    report.check(oneRowOf(classifyTickSeries(zoneFromBelow, Series{{1000, 5288.0}, {1100, 5291.0}, {1200, 5293.0},
                                                                   {1300, 5289.0}}),
                          K::Respected),
                 QStringLiteral("zone from-below: bounce out near edge → Respected"));
}

// An id without an entry gives a default-constructed summary, which is why the callers also test
// that the id is at least 1.
LevelTouchSummary summaryOf(LevelsStore& store, int64_t id)
{
    return store.summariesForSymbol(QStringLiteral("ES")).value(id);
}

// The levels are read from the store again on each call, so a mute flag changed since the last run
// reaches the engine with them.
void feedEngine(LevelsStore& store, std::initializer_list<double> prices)
{
    LevelTouchEngine& engine = LevelTouchEngine::instance();
    engine.setLevels(QStringLiteral("ES"), store.forSymbol(QStringLiteral("ES")));
    for (const double price : prices)
        engine.onTick(QStringLiteral("ES"), price);
}

void storeChecks(LevelReport& report)
{
    LevelsStore& store = LevelsStore::instance();
    report.check(store.isDbBacked(), QStringLiteral("store DB-backed (driver present)"));
    LevelObject engineLevel = classifierLevel(0, LevelObject::kPlainLevel, 5300.0);
    const int64_t e = store.upsert(engineLevel);
    report.check(e >= 1, QStringLiteral("upsert engine-test Horizontal"));
    feedEngine(store, {5302.0, 5300.25, 5299.75, 5301.0});
    const LevelTouchSummary live = summaryOf(store, e);
    report.check(e >= 1 && live.touchCount == 1 && live.respectedCount == 1,
                 QStringLiteral("live engine: respected bounce recorded (1)"));
    report.check(store.setMuted(e, true), QStringLiteral("setMuted true"));
    // These ticks end in a clean break, which would add a Broken row if the level were not muted.
    // The count is still 0 from the bounce before, so this must run ahead of the Broken row
    // recorded by hand below.
    feedEngine(store, {5302.0, 5300.25, 5299.0});
    report.check(e >= 1 && summaryOf(store, e).brokenCount == 0, QStringLiteral("muted level records NOTHING"));
    store.setMuted(e, false);

    LevelTouchRow touch;
    touch.tsMs = 1700000000000LL;
    touch.kind = int32_t(LevelTouchKind::Broken);
    touch.price = 5299.0;
    touch.reactionTicks = 1.0;
    touch.mfeTicks = 4.0;
    touch.source = int32_t(LevelTouchSource::Live);
    report.check(store.recordTouch(e, QStringLiteral("ES"), touch), QStringLiteral("recordTouch inserts"));
    report.check(!store.recordTouch(e, QStringLiteral("ES"), touch),
                 QStringLiteral("recordTouch same (ts,kind) deduped (INSERT OR IGNORE)"));

    LevelObject backfillLevel = classifierLevel(0, LevelObject::kPlainLevel, 5400.0);
    // Places the level's creation before the fixture ticks, which start at 1700000000000. The
    // returned id is then put on the same object, because the backfiller is handed the level
    // itself.
    backfillLevel.created_ms = 1;
    backfillLevel.id = store.upsert(backfillLevel);
    const int64_t b = backfillLevel.id;
    report.check(b >= 1, QStringLiteral("upsert backfill-test Horizontal"));

    const QJsonObject reply{{QStringLiteral("symbol"), QStringLiteral("ES")},
                            {QStringLiteral("from"), 1.7e12},
                            {QStringLiteral("to"), 1.7000000004e12},
                            {QStringLiteral("ticks"), replyTicks()},
                            {QStringLiteral("count"), 4},
                            {QStringLiteral("truncated"), false},
                            {QStringLiteral("clamped"), false}};
    // Both flags start as the opposite of what the reply says, so the check passes only if the
    // parser writes them.
    bool truncated = true;
    bool clamped = true;
    const QList<HistoricalTick> ticks = HistoricalTickFetcher::parseTicksJson(compact(reply), &truncated, &clamped);
    report.check(ticks.size() == 4, QStringLiteral("parseTicksJson parses all 4 fixture ticks"));
    report.check(!ticks.isEmpty() && ticks[0].tsMs == 1700000000000LL,
                 QStringLiteral("parseTicksJson normalizes micros → ms (no clamp)"));
    report.check(!truncated && !clamped, QStringLiteral("parseTicksJson reads truncated/clamped flags"));

    constexpr int64_t kHorizon = 1700000000000LL;
    LevelBackfiller& backfiller = LevelBackfiller::instance();
    report.check(b >= 1 && backfiller.backfillFromTicks(backfillLevel, ticks, kHorizon) == 1,
                 QStringLiteral("backfillFromTicks records 1 Respected (bulk)"));
    const LevelTouchSummary backfilled = summaryOf(store, b);
    report.check(b >= 1 && backfilled.respectedCount == 1, QStringLiteral("backfill summary: respectedCount == 1"));
    report.check(b >= 1 && backfilled.backfilledFromMs == kHorizon,
                 QStringLiteral("backfill stamps backfilled_from_ms (horizon)"));
    // The same ticks give the same touch again, and a row already stored must not be counted as
    // inserted.
    report.check(b >= 1 && backfiller.backfillFromTicks(backfillLevel, ticks, kHorizon) == 0,
                 QStringLiteral("backfill re-run is idempotent (0 inserted)"));

    const QJsonObject flagged{{QStringLiteral("symbol"), QStringLiteral("ES")},
                              {QStringLiteral("ticks"), replyTicks()},
                              {QStringLiteral("truncated"), true},
                              {QStringLiteral("clamped"), true}};
    truncated = false;
    clamped = false;
    const QList<HistoricalTick> flaggedTicks =
        HistoricalTickFetcher::parseTicksJson(compact(flagged), &truncated, &clamped);
    report.check(truncated && clamped, QStringLiteral("parseTicksJson surfaces truncated+clamped=true"));
    report.check(flaggedTicks.size() == 4, QStringLiteral("clamped payload still yields its ticks"));
    // Set to true so that a parser leaving early on an error, without clearing the flags, would be
    // noticed.
    truncated = true;
    clamped = true;
    const QList<HistoricalTick> refused =
        HistoricalTickFetcher::parseTicksJson(QByteArrayLiteral("{\"error\":\"forbidden\",\"ticks\":[]}"), &truncated,
                                              &clamped);
    report.check(refused.isEmpty(), QStringLiteral("error/403-shaped payload → 0 ticks (no fabricate)"));
    report.check(!truncated && !clamped, QStringLiteral("error payload leaves flags false"));

    // Shows that there are rows to lose; otherwise the empty result after remove() would prove
    // nothing.
    report.check(b >= 1 && !store.touchesFor(b, 10).isEmpty(),
                 QStringLiteral("backfill level has touch rows before remove"));
    report.check(store.remove(b), QStringLiteral("remove(backfill level)"));
    report.check(b >= 1 && store.touchesFor(b, 10).isEmpty(), QStringLiteral("remove() cascade-deletes level_touches"));

    const JournalFileProbe disk(QStringLiteral("leveltouchtest_reopen"));
    if (disk.isOpen()) {
        const QVariant version = disk.scalar(QStringLiteral("PRAGMA user_version"));
        report.check(version.isValid() && version.toInt() >= 6, QStringLiteral("reopen: PRAGMA user_version >= 6"));
        report.check(disk.levelsColumnsPresent(), QStringLiteral("reopen: levels columns of schema 6 to 8 on disk"));
        // The query yields a row only if the table exists, so a valid value is the existence test.
        report.check(disk.scalar(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND "
                                                "name='level_touches'"))
                         .isValid(),
                     QStringLiteral("reopen: level_touches table on disk"));
    }
}

} // namespace

int runLevelTouchTest(QCoreApplication* app, const QString& selectorValue, std::FILE* out)
{
    LevelReport report(QStringLiteral("leveltouchtest"), "LEVELTOUCHTEST", out);
    // This has to come before storeChecks first asks for the store, which would otherwise open the
    // old journal. On refusal one failed check is recorded, so the mode returns a failure without
    // touching the store.
    if (!prepareLevelsJournal(app, QStringLiteral("leveltouchtest"))) {
        report.check(false, QStringLiteral("journal is not sandboxed"));
        return report.finish(selectorValue);
    }
    const struct {
        const char* label;
        const char* symbol;
        double expected;
    } sizes[] = {
        {"shared tickSizeForSymbol(ES) == 0.25", "ES", 0.25},
        {"dated-suffix ESZ5 resolves to 0.25", "ESZ5", 0.25},
        {"unknown symbol AAPL defaults to 0.01", "AAPL", 0.01},
    };
    // Checked first because the later series depend on it: with a tick of 0.01, the approach at
    // 5300.25 would be 25 ticks from the level instead of one.
    for (const auto& s : sizes)
        report.check(nearlyEqual(tickSizeForSymbol(QString::fromLatin1(s.symbol)), s.expected),
                     QString::fromUtf8(s.label));
    classifierChecks(report);
    storeChecks(report);
    return report.finish(selectorValue);
}

} // namespace veltrane
