/*
 * Tests the levels store in two modes, each on an emptied journal in a sandbox of its own.
 * runLevelsStoreTest writes four levels, reads them back through the store, then edits, mutes and
 * removes some, using a second connection to see what is on disk. runLevelScoreTest seeds
 * backdated levels with touches and compares the store's statistics with totals worked out by
 * hand. In both, the journal is prepared before the store is first requested, and
 * waitForLevelWrites comes before steps that depend on finished writes.
 */
#include "selftest/LevelsStoreMode.h"

#include "journal/LevelsStore.h"
#include "selftest/LevelStoreKit.h"

#include <QDateTime>

#include <cmath>

namespace veltrane {

namespace {

// A missing id gives a default-constructed level, which callers detect by testing that its id is
// at least 1.
LevelObject levelIn(const QList<LevelObject>& levels, int64_t id)
{
    for (const LevelObject& level : levels) {
        if (level.id == id)
            return level;
    }
    return {};
}

LevelObject fixtureLevel(const char* symbol, int32_t kind, double price1)
{
    LevelObject level;
    level.symbol = QString::fromLatin1(symbol);
    level.kind = kind;
    level.price1 = price1;
    return level;
}

// In a scorecard by kind, the row's key holds the kind. A missing kind gives a default row, so the
// expected counts then fail.
LevelScoreRow kindRow(const QList<LevelScoreRow>& rows, int32_t kind)
{
    for (const LevelScoreRow& row : rows) {
        if (row.key == kind)
            return row;
    }
    return {};
}

// Rates are percentages, so seven in ten is 70.0 and not 0.7. The tolerance absorbs the rounding
// of the division.
bool rateIs(double rate, double expected)
{
    return std::abs(rate - expected) < 0.01;
}

} // namespace

int runLevelsStoreTest(QCoreApplication* app, const QString& selectorValue, std::FILE* out)
{
    LevelReport report(QStringLiteral("levelstest"), "LEVELSTEST", out);
    if (!prepareLevelsJournal(app, QStringLiteral("levelstest"))) {
        report.check(false, QStringLiteral("journal is not sandboxed"));
        return report.finish(selectorValue);
    }
    LevelsStore& store = LevelsStore::instance();
    report.check(store.isDbBacked(), QStringLiteral("store DB-backed (driver present)"));
    // Connected before the first upsert so that no signal is missed. The lambda refers to this
    // local variable, so the connection is cut below, before the function can return and leave the
    // shared store with a dangling reference.
    int changes = 0;
    const QMetaObject::Connection counter =
        QObject::connect(&store, &LevelsStore::levelsChanged, [&changes](const QString&) { ++changes; });

    LevelObject h = fixtureLevel("ES", LevelObject::kPlainLevel, 5321.25);
    h.color_index = 4;
    h.note = QStringLiteral("ES range high");
    LevelObject z = fixtureLevel("ES", LevelObject::kZone, 5300.0);
    z.price2 = 5290.5;
    z.color_index = 7;
    // Set against the default: the plain level leaves the flag alone and is expected back armed. A
    // store that dropped the field would therefore fail on the zone.
    z.alert_armed = false;
    LevelObject t = fixtureLevel("ES", LevelObject::kTrend, 5250.0);
    t.price2 = 5330.0;
    // The two times are 3600000 ms, one hour, apart, so swapped or merged columns would show.
    t.t1_ms = 1700000000000LL;
    t.t2_ms = 1700003600000LL;
    t.color_index = 9;
    const LevelObject n = fixtureLevel("NQ", LevelObject::kPlainLevel, 18650.75);

    const int64_t hId = store.upsert(h);
    report.check(hId >= 1, QStringLiteral("upsert Horizontal returns id"));
    const int64_t zId = store.upsert(z);
    report.check(zId >= 1 && zId != hId, QStringLiteral("upsert Zone returns fresh id"));
    const int64_t tId = store.upsert(t);
    report.check(tId >= 1, QStringLiteral("upsert Trendline returns id"));
    report.check(store.upsert(n) >= 1, QStringLiteral("upsert NQ Horizontal returns id"));
    // Each is told once it is on disk.
    waitForLevelWrites();
    // A lower bound, so extra signals are accepted. Without the wait above, the count could be
    // read before the writes were told.
    report.check(changes >= 4, QStringLiteral("levelsChanged emitted on each upsert"));
    QObject::disconnect(counter);

    const QList<LevelObject> es = store.forSymbol(QStringLiteral("ES"));
    report.check(es.size() == 3, QStringLiteral("ES query returns 3 levels"));
    for (const LevelObject& level : es)
        report.check(level.symbol == QLatin1String("ES"), QStringLiteral("ES query rows are all ES (no NQ leak)"));
    report.check(store.forSymbol(QStringLiteral("NQ")).size() == 1, QStringLiteral("NQ query returns 1 level"));
    report.check(!es.isEmpty() && es.first().id == hId, QStringLiteral("forSymbol ordered by created_ms (H first)"));

    const LevelObject hBack = levelIn(es, hId);
    // The kinds are compared as the plain numbers 0, 1 and 2. Rows on disk hold these numbers, so
    // renumbering the constants would change the meaning of saved levels, and these checks would
    // catch it.
    report.check(hBack.id >= 1 && hBack.kind == 0 && nearlyEqual(hBack.price1, 5321.25) && hBack.color_index == 4
                     && hBack.alert_armed && !hBack.muted && hBack.note == QLatin1String("ES range high")
                     && hBack.created_ms >= 1 && hBack.updated_ms >= 1,
                 QStringLiteral("Horizontal fields round-trip"));
    const LevelObject zBack = levelIn(es, zId);
    report.check(zBack.id >= 1 && zBack.kind == 1 && nearlyEqual(zBack.price1, 5300.0)
                     && nearlyEqual(zBack.price2, 5290.5) && zBack.color_index == 7 && !zBack.alert_armed,
                 QStringLiteral("Zone fields round-trip (price1/price2/armed)"));
    const LevelObject tBack = levelIn(es, tId);
    report.check(tBack.id >= 1 && tBack.kind == 2 && nearlyEqual(tBack.price1, 5250.0)
                     && nearlyEqual(tBack.price2, 5330.0) && tBack.t1_ms == 1700000000000LL
                     && tBack.t2_ms == 1700003600000LL && tBack.color_index == 9,
                 QStringLiteral("Trendline fields round-trip (incl. t1_ms/t2_ms)"));

    // Starts from the copy read back, which carries the id. With that id upsert must change the
    // existing row; the fixture h has none and would create another level.
    LevelObject moved = hBack;
    moved.price1 = 5325.0;
    report.check(hId >= 1 && store.upsert(moved) == hId, QStringLiteral("upsert(existing id) updates in place"));
    const LevelObject hAgain = levelIn(store.forSymbol(QStringLiteral("ES")), hId);
    // The creation time must stay equal, but updated_ms may be equal too, because both writes can
    // fall in the same millisecond.
    report.check(hAgain.id >= 1 && nearlyEqual(hAgain.price1, 5325.0) && hAgain.created_ms == hBack.created_ms
                     && hAgain.updated_ms >= hBack.updated_ms,
                 QStringLiteral("update preserves created_ms, edits price"));

    report.check(store.setMuted(zId, true), QStringLiteral("setMuted returns true"));
    // The probe below reads the file through its own connection, so the mute must have landed
    // first or it could still see 0.
    waitForLevelWrites();
    {
        // The block ends the probe, and with it the second connection, before the store goes on to
        // remove a level.
        const JournalFileProbe disk(QStringLiteral("levelstest_reopen"));
        report.check(disk.isOpen(), QStringLiteral("reopen: independent connection opens"));
        if (disk.isOpen()) {
            const QVariant muted = disk.scalar(QStringLiteral("SELECT muted FROM levels WHERE id = ?"), qint64(zId));
            report.check(muted.isValid() && muted.toInt() == 1, QStringLiteral("reopen: muted bit persisted to disk"));
            const QVariant version = disk.scalar(QStringLiteral("PRAGMA user_version"));
            report.check(version.isValid() && version.toInt() >= 6,
                         QStringLiteral("reopen: PRAGMA user_version >= 6 (LV-2)"));
            report.check(disk.levelsColumnsPresent(),
                         QStringLiteral("reopen: levels columns of schema 6 to 8 on disk (LV-2)"));
        }
    }

    report.check(store.remove(tId), QStringLiteral("remove(Trendline) returns true"));
    // The same id again: the first call took the level away, so there is nothing left to remove.
    // Of the three ES levels, two remain.
    report.check(!store.remove(tId), QStringLiteral("remove(already-gone) returns false"));
    report.check(store.forSymbol(QStringLiteral("ES")).size() == 2, QStringLiteral("ES query has 2 levels after remove"));
    return report.finish(selectorValue);
}

int runLevelScoreTest(QCoreApplication* app, const QString& selectorValue, std::FILE* out)
{
    LevelReport report(QStringLiteral("levelscoretest"), "LEVELSCORETEST", out);
    if (!prepareLevelsJournal(app, QStringLiteral("levelscoretest"))) {
        report.check(false, QStringLiteral("journal is not sandboxed"));
        return report.finish(selectorValue);
    }
    LevelsStore& store = LevelsStore::instance();
    report.check(store.isDbBacked(), QStringLiteral("store DB-backed (driver present)"));

    // 24 * 60 * 60 * 1000 milliseconds.
    constexpr int64_t kDay = 86'400'000;
    // Read once, so that the ages below are measured from the same instant and keep their
    // distances however long seeding takes.
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    // Creation is moved into the past because the touches lie there too and must follow it. The
    // first ES level is created 864000000 ms before now and first touched at 860400000, one hour
    // later. A failed backdate returns -1, which the seed check below catches.
    const auto seed = [&store](const char* symbol, int32_t kind, double price, int64_t createdMs) {
        const int64_t id = store.upsert(fixtureLevel(symbol, kind, price));
        // Backdated once the store has written it.
        waitForLevelWrites();
        return id >= 1 ? backdateLevel(id, createdMs) : id;
    };
    const int64_t esH = seed("ES", LevelObject::kPlainLevel, 5300.0, now - 10 * kDay);
    const int64_t esZ = seed("ES", LevelObject::kZone, 5280.0, now - 40 * kDay);
    const int64_t esT = seed("ES", LevelObject::kTrend, 5250.0, now - 2 * kDay);
    const int64_t nqH = seed("NQ", LevelObject::kPlainLevel, 18600.0, now - 5 * kDay);
    // Kinds are given as numbers: 0 is a plain touch, 1 respected, 2 broken and 3 a retest. The
    // result of recordTouch is not looked at here, but a lost row would upset the totals below.
    // Times within one level must differ, since a row with the same time and kind is dropped.
    const auto touch = [&store](int64_t id, const char* symbol, int32_t kind, double reaction, int64_t tsMs) {
        LevelTouchRow row;
        row.tsMs = tsMs;
        row.kind = kind;
        row.price = 5000.0;
        row.reactionTicks = reaction;
        row.source = int32_t(LevelTouchSource::Backfill);
        store.recordTouch(id, QString::fromLatin1(symbol), row);
    };
    touch(esH, "ES", 1, 0.5, now - 860'400'000);
    touch(esH, "ES", 1, 1.5, now - 691'200'000);
    touch(esH, "ES", 1, 3.0, now - 432'000'000);
    touch(esH, "ES", 1, 6.0, now - 86'400'000);
    touch(esH, "ES", 1, 20.0, now - 3'600'000);
    touch(esH, "ES", 2, 0.0, now - 1'800'000);
    touch(esH, "ES", 0, 0.0, now - 1'200'000);
    touch(esH, "ES", 3, 2.0, now - 600'000);
    touch(esZ, "ES", 1, 2.0, now - 39 * kDay);
    touch(esZ, "ES", 1, 3.0, now - 38 * kDay);
    touch(esZ, "ES", 1, 4.0, now - 37 * kDay);
    touch(esZ, "ES", 2, 0.0, now - 35 * kDay);
    touch(esZ, "ES", 2, 0.0, now - 34 * kDay);
    touch(esZ, "ES", 2, 0.0, now - 33 * kDay);
    touch(esT, "ES", 1, 4.0, now - 169'200'000);
    touch(nqH, "NQ", 1, 3.0, now - 345'600'000);
    touch(nqH, "NQ", 1, 5.0, now - 259'200'000);
    touch(nqH, "NQ", 2, 0.0, now - 172'800'000);
    touch(nqH, "NQ", 2, 0.0, now - 86'400'000);
    report.check(esH >= 1 && esZ >= 1 && esT >= 1 && nqH >= 1,
                 QStringLiteral("seed: 4 levels created across 2 symbols / 3 kinds"));

    // Levels of one kind are pooled across symbols, so the four levels give three rows.
    const QList<LevelScoreRow> byKind = store.scorecardByKind();
    report.check(byKind.size() == 3, QStringLiteral("scorecardByKind: 3 rows (H / Z / T)"));
    const LevelScoreRow h = kindRow(byKind, LevelObject::kPlainLevel);
    const LevelScoreRow z = kindRow(byKind, LevelObject::kZone);
    const LevelScoreRow t = kindRow(byKind, LevelObject::kTrend);
    // The ES level adds 5 respected and 1 broken, the NQ level 2 and 2, which makes 7 and 3.
    report.check(h.respectedCount == 7 && h.brokenCount == 3,
                 QStringLiteral("byKind H: 7 respected / 3 broken across symbols"));
    report.check(h.levelCount == 2, QStringLiteral("byKind H: levelCount = 2 (ES + NQ)"));
    // Only respected and broken touches enter the rate: 7 / (7 + 3) = 70%. Dividing by the 12
    // touches would give about 58%.
    report.check(rateIs(h.respectRate, 70.0), QStringLiteral("byKind H: respectRate = 70.0%"));
    report.check(rateIs(h.breakRate, 30.0), QStringLiteral("byKind H: breakRate = 30.0%"));
    report.check(h.totalTouches == 12, QStringLiteral("byKind H: totalTouches = 12 (Touch+Retest counted)"));
    report.check(h.retestCount == 1, QStringLiteral("byKind H: retestCount = 1 (excluded from rate)"));
    report.check(rateIs(z.respectRate, 50.0), QStringLiteral("byKind Z: respectRate = 50.0%"));
    report.check(t.respectedCount == 1 && t.brokenCount == 0, QStringLiteral("byKind T: 1 respected / 0 broken"));
    report.check(rateIs(t.respectRate, 100.0), QStringLiteral("byKind T: respectRate = 100.0% (but n=1)"));
    report.check(nearlyEqual(h.maxReactionTicks, 20.0), QStringLiteral("byKind H: maxReactionTicks = 20"));
    report.check(h.avgReactionTicks > 0.0, QStringLiteral("byKind H: avgReactionTicks > 0"));

    const QList<LevelScoreRow> bySymbol = store.scorecardBySymbol();
    report.check(bySymbol.size() == 2, QStringLiteral("scorecardBySymbol: 2 rows (ES, NQ)"));
    // Ordered by number of touches. The three ES levels have 8 + 6 + 1 = 15, against 4 for NQ.
    report.check(!bySymbol.isEmpty() && bySymbol[0].label == QLatin1String("ES") && bySymbol[0].totalTouches == 15,
                 QStringLiteral("bySymbol: ES first, 15 touches (most-touched)"));
    report.check(bySymbol.size() == 2 && bySymbol[1].label == QLatin1String("NQ") && bySymbol[1].totalTouches == 4,
                 QStringLiteral("bySymbol: NQ second, 4 touches"));

    const auto bucketSum = [](const ReactionDistribution& d) {
        return d.upTo1 + d.upTo2 + d.upTo4 + d.upTo8 + d.upTo16 + d.over16;
    };
    // With no symbol and kind -1 nothing is filtered out, so the result covers the 19 seeded
    // touches.
    const ReactionDistribution all = store.reactionDistribution(QString(), -1);
    // Two from the first ES level, three from the zone and two from NQ. They are counted apart
    // from the buckets, so 7 + 12 gives 19 again.
    report.check(all.zeroReaction == 7, QStringLiteral("reactionDistribution: zeroReaction = 7"));
    // The retest with a reaction of 2 ticks is among the 12, so the distribution is not limited to
    // respected touches.
    report.check(bucketSum(all) == 12, QStringLiteral("reactionDistribution: 12 reaction bars total"));
    report.check(all.over16 == 1, QStringLiteral("reactionDistribution: one 16+ tick bounce"));
    report.check(all.upTo1 == 1, QStringLiteral("reactionDistribution: one 0-1 tick bounce"));
    const ReactionDistribution nq = store.reactionDistribution(QStringLiteral("NQ"), -1);
    // The NQ bounces of 3 and 5 ticks fill the bars; its two breaks have no reaction.
    report.check(bucketSum(nq) == 2 && nq.zeroReaction == 2, QStringLiteral("reactionDistribution(NQ): 2 bars, 2 zero"));

    const QList<LevelDecayBand> bands = store.decayAnalysis(QString(), -1);
    report.check(bands.size() == 4, QStringLiteral("decayAnalysis: 4 age buckets"));
    report.check(bands.size() == 4 && bands[0].label == QLatin1String("<1d") && bands[3].label == QLatin1String(">30d"),
                 QStringLiteral("decayAnalysis: bands ordered <1d..>30d"));
    report.check(bands.size() == 4 && bands[0].respectedCount >= 1,
                 QStringLiteral("decayAnalysis: <1d band has a respect"));
    // The bands must add up to the 19 seeded touches, which shows that none is lost or counted
    // twice at a band's edge.
    int32_t aged = 0;
    for (const LevelDecayBand& band : bands)
        aged += band.totalTouches;
    report.check(aged == 19, QStringLiteral("decayAnalysis: 19 aged touches across bands"));

    // The second argument is the least number of respected plus broken touches a kind needs. Plain
    // levels have 10 at 70% and zones 6 at 50%. The trendline's 100% rests on a single touch, so
    // it is passed over.
    const LevelArchetypePick best = store.bestArchetype(QString(), 5);
    report.check(best.kind == LevelObject::kPlainLevel, QStringLiteral("bestArchetype: Horizontal wins (70% over 50%)"));
    report.check(best.kind != LevelObject::kTrend, QStringLiteral("bestArchetype: tiny-sample Trendline NOT crowned"));
    report.check(best.decisions >= 5, QStringLiteral("bestArchetype: winner clears the n>=5 floor"));
    report.check(rateIs(best.respectRate, 70.0), QStringLiteral("bestArchetype: winner respectRate = 70.0%"));
    // The largest sample is 10, so a floor of 100 leaves no candidate, and a negative kind says
    // so.
    report.check(store.bestArchetype(QString(), 100).kind < 0,
                 QStringLiteral("bestArchetype: no kind credible at floor=100"));
    return report.finish(selectorValue);
}

} // namespace veltrane
