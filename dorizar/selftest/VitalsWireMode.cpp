#include "selftest/VitalsWireMode.h"

#include "journal/JournalDb.h"
#include "journal/TradeStore.h"
#include "replay/SessionRecorder.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessSandbox.h"
#include "shell/CockpitVitals.h"
#include "shell/PositionBook.h"
#include "shell/ShellHelpers.h"
#include "ui/PhraseTables.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

constexpr int64_t kDayMs = 86400000;
constexpr int64_t kStepMs = 30 * 60000;
constexpr int64_t kFirstTripIntoDayMs = 57600000;

// The texts the vitals show, each of which every language must translate.
constexpr std::array kVitalsTexts{
    kVitalsPaceLine,
    kVitalsSizeAfterLossLine,
    kVitalsSizeLine,
    "%1 order moves on this %2 trade · 9 in 10 of your trades have %3 or fewer",
    "%1 order moves on this %2 trade · 9 in 10 of your trades have none",
    kVitalsTooltip,
    kVitalsToastTitle,
    "At entry",
    "State my pace and size when they leave my own baseline",
};

// The vitals of the newest entry, read as the cockpit reads them: the store's trades
// without drills and theoretical fills, history dated by its New York trade date.
struct VitalsWireHook {
    TradeStore& store;
    int64_t dayStartMs;
    QDate today;
    VitalsTranslate translate;

    static QDate tradeDateOf(int64_t ms) { return newYorkTradeDate(QDateTime::fromMSecsSinceEpoch(ms)); }

    QList<JournalTrade> trades() const
    {
        TradeFilter all;
        all.includeOpen = true;
        all.excludeAccount = QLatin1String(kVitalsSimAccount);
        all.excludeFillSource = QLatin1String(kTheoFillSource);
        return store.trades(all);
    }

    VitalsTripSet trips(int64_t evaluatedId) const
    {
        return collectVitalsTrips(trades(), evaluatedId, dayStartMs, today, &tradeDateOf, true);
    }

    VitalsBaseline baseline() const { return computeVitalsBaseline(trips(-1).history); }

    // The open trade entered last, -1 when none is open.
    int64_t newestEntryId() const
    {
        int64_t id = -1;
        int64_t openMs = std::numeric_limits<int64_t>::min();
        for (const JournalTrade& trade : trades()) {
            if (trade.closeMs < 1 && trade.openMs >= openMs) {
                openMs = trade.openMs;
                id = trade.id;
            }
        }
        return id;
    }

    QStringList linesForNewestEntry() const
    {
        const VitalsTripSet set = trips(newestEntryId());
        return vitalsSizeAndCadenceLines(computeVitalsBaseline(set.history), set.today, set.currentIndex, true,
                                         translate);
    }
};

bool fill(TradeStore& store, const char* account, const char* side, int qty, double price, int64_t timeMs)
{
    const bool booked = store.recordFill(QStringLiteral("ES"), QString::fromLatin1(side), qty, price, 0.0, QString(),
                                         0.0, QString::fromLatin1(account), timeMs, QString(), QString(), 0, QString());
    // A closed trip is in the journal's book once it is stored.
    store.flushWrites();
    return booked;
}

QString joined(const QStringList& lines)
{
    return lines.join(QStringLiteral(" | "));
}

} // namespace

int runVitalsWireChecks(QCoreApplication* app, std::FILE* out)
{
    // The journal, the film and the settings all stay apart from the user's own.
    const TemporarySettingsSandbox settings;
    const QString dataDir = enterHarnessSandbox(app, QStringLiteral("vitalswire"));
    const QString dbPath = journalDbPath();
    if (dataDir.isEmpty() || !dbPath.contains(QLatin1String("harness/vitalswire")) || !isInsideHarnessSandbox(dbPath)) {
        std::fprintf(out, "vitalswire: FAIL journal is not sandboxed (%s)\n", qPrintable(dbPath));
        std::fflush(out);
        return 1;
    }
    QFile::remove(dbPath);
    TradeStore& store = TradeStore::instance();
    CheckReporter report(QStringLiteral("vitalswire"), out);

    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    const int64_t dayStart = tradeDayStartMs(now);
    const VitalsWireHook hook{store, dayStart, VitalsWireHook::tradeDateOf(now), {}};

    for (int back = 10; back >= 5; --back) {
        for (int i = 0; i < 6; ++i) {
            const int64_t entry = dayStart - back * kDayMs + kFirstTripIntoDayMs + i * kStepMs;
            fill(store, "PAPER", "BUY", i == 0 ? 2 : 1, 5000.0, entry);
            fill(store, "PAPER", "SELL", i == 0 ? 2 : 1, i % 2 ? 4995.0 : 5005.0, entry + 600000);
        }
    }
    for (int i = 0; i < 30; ++i) {
        const int64_t entry = dayStart - 3 * kDayMs + i * 60000;
        fill(store, kVitalsSimAccount, "BUY", 9, 5000.0, entry);
        fill(store, kVitalsSimAccount, "SELL", 9, 4990.0, entry + 30000);
    }
    const int64_t e = std::max(dayStart + 60000, now - 600000);
    fill(store, "PAPER", "BUY", 1, 5000.0, e);

    const VitalsBaseline baseline = hook.baseline();
    report.check(hasVitalsHistory(baseline) && baseline.sessions == 6 && baseline.trades == 36,
                 QStringLiteral("the store's history fits: %1 trades over %2 sessions (drills left out)")
                     .arg(QString::number(baseline.trades), QString::number(baseline.sessions)));
    report.check(std::abs(baseline.medianGapMin - 30.0) < 1e-9,
                 QStringLiteral("median gap %1 min").arg(baseline.medianGapMin, 0, 'g', 6));
    report.check(baseline.bySymbol.value(QStringLiteral("ES")).medianSizeAfterLoss == 1.0,
                 QStringLiteral("ES after-loss median 1"));
    report.check(hook.linesForNewestEntry().isEmpty(), QStringLiteral("the first entry of the day: nothing"));

    fill(store, "PAPER", "SELL", 1, 5001.0, e + 20000);
    fill(store, "PAPER", "BUY", 1, 5001.0, e + 40000);
    fill(store, "PAPER", "SELL", 1, 5002.0, e + 60000);
    fill(store, "PAPER", "BUY", 1, 5002.0, e + 80000);
    const QStringList run = hook.linesForNewestEntry();
    report.check(run == QStringList{QStringLiteral("3 entries in 1 min · your median gap 30 min")},
                 QStringLiteral("a run of three entries: ") + joined(run));

    fill(store, "PAPER", "SELL", 1, 4990.0, e + 100000);
    fill(store, "PAPER", "BUY", 2, 4990.0, e + 120000);
    const QStringList afterLoss = hook.linesForNewestEntry();
    report.check(afterLoss
                     == QStringList{QStringLiteral("4 entries in 2 min · your median gap 30 min"),
                                    QStringLiteral("ES size 2 right after a loss · your median after a loss 1")},
                 QStringLiteral("pace and size right after a loss: ") + joined(afterLoss));

    // The film: entries, the trader's own move on every third trade, and a trailing stop
    // that moves on every trade by itself.
    const QString filmDir = dataDir + QStringLiteral("/vitals-film");
    if (isInsideHarnessSandbox(filmDir))
        QDir(filmDir).removeRecursively();
    const int64_t filmFrom = dayStart - 20 * kDayMs;
    SessionRecorder& recorder = SessionRecorder::instance();
    recorder.begin(filmFrom, filmDir);
    int trip = 0;
    for (int back = 10; back >= 6; --back) {
        for (int i = 0; i < 6; ++i, ++trip) {
            const int64_t entry = dayStart - back * kDayMs + kFirstTripIntoDayMs + i * kStepMs;
            recorder.append({entry + 3, SessionEventType::fill, QStringLiteral("es"), QStringLiteral("BUY 1 @ 5000")});
            if (trip % 3 == 0)
                recorder.append({entry + 60000, SessionEventType::order_modify, QStringLiteral("ES"),
                                 QStringLiteral("move #7 -> 4996.00")});
            recorder.append({entry + 120000, SessionEventType::order_modify, QStringLiteral("ES"),
                             QStringLiteral("trail #8 -> 4997.00")});
        }
    }
    QList<OrderMoveEvent> events;
    for (const SessionEvent& event : loadSessionEvents(filmDir, filmFrom, dayStart))
        events.append({event.tMs, sessionEventTypeName(event.type), event.symbol, event.detail});
    const VitalsMoveBaseline moves = orderMoveBaseline(hook.trips(-1).history, buildOrderMoveIndex(events));
    report.check(moves.trades == 30 && moves.p90 == 1,
                 QStringLiteral("film-read baseline: %1 filmed trades, p90 %2 (the trail stop's moves are not the trader's)")
                     .arg(QString::number(moves.trades), QString::number(moves.p90)));

    const PhraseTable german = sharedPhraseDictionary(QStringLiteral("de"));
    const QString germanLine = vitalsMoveLine(moves, QStringLiteral("ES"), 3,
                                              [&german](const QString& text) { return german.value(text, text); });
    report.check(germanLine
                     == QStringLiteral("3 Orderverschiebungen in diesem ES-Trade · 9 von 10 deiner Trades haben 1 oder weniger"),
                 QStringLiteral("German: ") + germanLine);

    int missing = 0;
    for (const char* code : {"es", "zh", "ko", "de", "fr", "ja", "pt", "it", "ar"}) {
        const PhraseTable table = sharedPhraseDictionary(QString::fromLatin1(code));
        for (const char* text : kVitalsTexts)
            missing += table.contains(QString::fromUtf8(text)) ? 0 : 1;
    }
    report.check(missing == 0, QStringLiteral("every vitals line in all nine languages (%1 missing)").arg(missing));

    fill(store, "PAPER", "SELL", 2, 4991.0, e + 140000);
    int64_t lastId = -1;
    int64_t lastOpen = std::numeric_limits<int64_t>::min();
    TradeFilter all;
    all.includeOpen = true;
    int todays = 0;
    for (const JournalTrade& trade : store.trades(all)) {
        if (trade.openMs >= dayStart && trade.account != QLatin1String(kVitalsSimAccount)) {
            ++todays;
            if (trade.openMs >= lastOpen) {
                lastOpen = trade.openMs;
                lastId = trade.id;
            }
        }
    }
    store.setTradeNote(lastId, QStringLiteral("Long 2 at 4990.00, one point in front of X (4989.00), cash session, "
                                              "regime unknown. Tavrin duza, paper."));
    const qsizetype counted = hook.trips(-1).today.size();
    report.check(todays == 4 && counted == 3,
                 QStringLiteral("the duza's trade is not the trader's (%1 of 4 today are)").arg(counted));

    std::fprintf(out, "VITALSWIRETEST fails=%d\n", report.failures());
    std::fflush(out);
    std::fflush(stderr);
    return report.failures();
}

} // namespace veltrane
