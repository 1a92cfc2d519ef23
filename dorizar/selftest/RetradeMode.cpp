#include "selftest/RetradeMode.h"

#include "journal/JournalDb.h"
#include "journal/JournalWindow.h"
#include "journal/TradeStore.h"
#include "marketdata/RetradeWindow.h"
#include "replay/GameFilmWindow.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/JournalShotFixtures.h"
#include "selftest/ShotImageCheck.h"
#include "ui/ApplicationStyle.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTimeZone>

#include <memory>

namespace veltrane {

namespace {

constexpr char kRetradeMyTapeKey[] = "gamefilm/mytape";
constexpr char kRetradeAccount[] = "APEX-1";
constexpr int kRetradeTapeTicks = 600;

struct RetradeRequest {
    QString symbol;
    qlonglong fromMs = 0;
    qlonglong toMs = 0;
    QString contextLine;
    qlonglong tradeId = 0;
};

void retradePump(int times)
{
    for (int i = 0; i < times; ++i)
        QCoreApplication::processEvents();
}

void retradeCheckWindows(CheckReporter& report)
{
    JournalTrade trade;
    trade.openMs = 10000000;
    trade.closeMs = 10060000;
    const RetradeWindow closed = retradeWindow(trade);
    report.check(closed.valid && closed.fromMs == 9880000 && closed.toMs == 10660000 && !closed.exitBeyondWindow,
                 QStringLiteral("2 min before the entry to 10 min after the exit"));
    JournalTrade open = trade;
    open.closeMs = 0;
    report.check(!retradeWindow(open).valid, QStringLiteral("an open trade has no re-trade window"));
    JournalTrade held = trade;
    held.closeMs = trade.openMs + 28800000;
    const RetradeWindow capped = retradeWindow(held);
    report.check(capped.valid && capped.exitBeyondWindow && capped.toMs - capped.fromMs == 23400000,
                 QStringLiteral("an 8 h hold is capped at one 390-min drill and says the exit is past it"));
}

bool retradeFill(TradeStore& store, const char* side, int qty, double price, int64_t timeMs)
{
    const bool booked = store.recordFill(QStringLiteral("ES"), QString::fromLatin1(side), qty, price, 0.0, QString(),
                                         0.0, QString::fromLatin1(kRetradeAccount), timeMs, QString(), QString(), 0,
                                         QString());
    // A closed trip is in the journal's book once it is stored.
    store.flushWrites();
    return booked;
}

// The bracketed trade entered at T + 2 s; 0 when the journal holds none.
qint64 retradeRecordFillFixture(TradeStore& store, int64_t baseMs)
{
    retradeFill(store, "BUY", 2, 7000.0, baseMs + 2000);
    store.setPlannedStopTarget(QStringLiteral("ES"), 6998.0, 7004.0, QString::fromLatin1(kRetradeAccount), QString());
    retradeFill(store, "SELL", 2, 7001.0, baseMs + 6000);
    retradeFill(store, "BUY", 1, 7000.5, baseMs + 8000);
    retradeFill(store, "SELL", 1, 7000.75, baseMs + 10000);
    for (const JournalTrade& trade : store.trades(TradeFilter{})) {
        if (trade.openMs == baseMs + 2000)
            return trade.id;
    }
    return 0;
}

void retradeCheckJournalRequest(CheckReporter& report, qint64 tradeId, int64_t baseMs)
{
    JournalWindow journal;
    RetradeRequest request;
    QObject::connect(&journal, &JournalWindow::retradeRequested, &journal,
                     [&request](const QString& symbol, qlonglong fromMs, qlonglong toMs, const QString& contextLine,
                                qlonglong id) { request = {symbol, fromMs, toMs, contextLine, id}; });
    journal.retradeForTest(tradeId);
    report.check(request.tradeId == tradeId && request.symbol == QLatin1String("ES")
                     && request.fromMs == baseMs - 118000 && request.toMs == baseMs + 606000,
                 QStringLiteral("RE-TRADE emits the trade and its window"));
    report.check(request.contextLine.startsWith(QString::fromUtf8("RE-TRADE · LONG 2 · 7000.00 → 7001.00"))
                     && request.contextLine.contains(QLatin1String("+$100.00")),
                 QStringLiteral("the drill header names the trade, gross (got '%1')").arg(request.contextLine));
}

void retradeSaveDrillPicture(GameFilmWindow& drill, const QString& path, std::FILE* out)
{
    drill.setScorecardVisible(false);
    drill.show();
    retradePump(10);
    drill.setScorecardVisible(true);
    retradePump(20);
    drill.grab().toImage().save(path);
    // The reference trade's fills on the tape and its row at the head of the scorecard.
    const QString firstRow = drill.scorecardCell(1, 0);
    reportShotContent(path, {{QStringLiteral("fills"), QString::number(drill.ghostCount())},
                             {QStringLiteral("first"), firstRow.isEmpty() ? QStringLiteral("-") : firstRow}}, out);
}

} // namespace

QByteArray retradeTestTape(int64_t baseMs)
{
    QJsonArray ticks;
    for (int i = 0; i < kRetradeTapeTicks; ++i) {
        ticks.append(QJsonObject{
            {QStringLiteral("t"), double((baseMs + 20LL * i) * 1000)},
            {QStringLiteral("p"), 7000.0 + 0.25 * ((i / 60) % 5)},
            {QStringLiteral("s"), (7 * i % 9) + 1},
            {QStringLiteral("side"), i % 2 ? QStringLiteral("b") : QStringLiteral("s")},
        });
    }
    const QJsonObject tape{
        {QStringLiteral("symbol"), QStringLiteral("ES")},
        {QStringLiteral("from"), double(baseMs - 50)},
        {QStringLiteral("to"), double(baseMs + 12050)},
        {QStringLiteral("ticks"), ticks},
        {QStringLiteral("count"), kRetradeTapeTicks},
        {QStringLiteral("truncated"), false},
        {QStringLiteral("clamped"), false},
    };
    return QJsonDocument(tape).toJson(QJsonDocument::Compact);
}

int runRetradeChecks(QApplication* app, const QString& selectorValue, std::FILE* out)
{
    // The film window plays cues and speaks at a drill's end: silent before any sound exists.
    qputenv("VELTRANE_SILENT", "1");
    // The key the mode removes lives in a throw-away store, never the user's own.
    const TemporarySettingsSandbox settings;
    enterHarnessSandbox(app, QStringLiteral("retrade"));
    // A journal opened before the sandbox is the user's own, whatever the path would be now.
    const QString dbPath = liveJournalDbPath();
    if (!settings.isActive() || !dbPath.contains(QLatin1String("harness/retrade")) || !isInsideHarnessSandbox(dbPath)) {
        std::fprintf(out, "retrade: FAIL journal is not sandboxed\n");
        std::fflush(out);
        return 1;
    }
    QFile::remove(dbPath);
    writeSettingBehind(QLatin1String(kRetradeMyTapeKey), QVariant());
    CheckReporter report(QStringLiteral("retrade"), out);

    retradeCheckWindows(report);

    const int64_t baseMs =
        QDateTime(QDate(2026, 9, 21), QTime(10, 5), QTimeZone("America/New_York")).toMSecsSinceEpoch();
    TradeStore& store = TradeStore::instance();
    // The empty book leaves the journal without the trade the drill re-trades.
    const qint64 tradeId = shotBookLeftEmpty() ? 0 : retradeRecordFillFixture(store, baseMs);
    report.check(tradeId >= 1, QStringLiteral("the bracketed trade closed into the journal"));

    retradeCheckJournalRequest(report, tradeId, baseMs);
    const QByteArray tape = retradeTestTape(baseMs);
    applyApplicationStyle(app);

    {
        GameFilmWindow review(nullptr, false);
        report.check(!review.setReferenceTrade(tradeId), QStringLiteral("film review takes no reference trade"));
    }
    auto drill = std::make_unique<GameFilmWindow>(nullptr, true);
    report.check(!drill->setReferenceTrade(987654321), QStringLiteral("a missing trade is refused"));
    report.check(drill->setReferenceTrade(tradeId) && drill->referenceTradeId() == tradeId,
                 QStringLiteral("a closed trade is the drill's reference"));
    report.check(drill->loadTapeJson(QStringLiteral("ES"), tape), QStringLiteral("the tape loads"));
    report.check(drill->ghostCount() == 2,
                 QStringLiteral("MY TAPE is the re-traded trade's 2 fills, not the other trade's (got %1)")
                     .arg(drill->ghostCount()));
    report.check(!settingValue(QLatin1String(kRetradeMyTapeKey)).isValid(), QStringLiteral("the saved MY TAPE preference is untouched"));

    drill->resize(1400, 820);
    drill->setScorecardVisible(true);
    report.check(drill->scorecardCell(0, 3) == QLatin1String("GROSS"),
                 QStringLiteral("the money column says GROSS (got '%1')").arg(drill->scorecardCell(0, 3)));
    report.check(drill->scorecardCell(1, 0) == QLatin1String("ORIG") && drill->scorecardCell(1, 3) == QLatin1String("$100.00")
                     && drill->scorecardCell(1, 4) == QLatin1String("0.50R"),
                 QStringLiteral("ORIG row: $100.00 gross, 0.50R on the plan's $200 risk (got '%1' '%2')")
                     .arg(drill->scorecardCell(1, 3), drill->scorecardCell(1, 4)));
    report.check(drill->scorecardCell(2, 0) == QLatin1String("#1"), QStringLiteral("attempt 1 sits under ORIG"));

    {
        GameFilmWindow plain(nullptr, true);
        const bool loaded = plain.loadTapeJson(QStringLiteral("ES"), tape);
        plain.setScorecardVisible(true);
        report.check(loaded && plain.scorecardCell(0, 3) == QLatin1String("NET P&L")
                         && plain.scorecardCell(1, 0) == QLatin1String("#1") && plain.ghostCount() == 0,
                     QStringLiteral("a plain drill is unchanged: NET P&L, no ORIG, MY TAPE off"));
    }

    if (selectorValue.endsWith(QLatin1String(".png")))
        retradeSaveDrillPicture(*drill, selectorValue, out);

    std::fprintf(out, "retrade: %s (%d failure(s))\n", report.failures() ? "FAILED" : "PASSED", report.failures());
    std::fflush(out);
    drill.reset();
    return report.failures();
}

} // namespace veltrane
