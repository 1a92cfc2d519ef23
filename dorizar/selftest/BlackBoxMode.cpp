/*
 * Drives the journal's trade context capture end to end inside a sandbox and returns the number of
 * failed checks. It shows a real main window, seeds it with gamma levels and one drawn level, then
 * checks the captured JSON, its round trip through SQLite, and a trip that is opened, checkpointed
 * and closed through the trade store. The checks share one log, which carries the failure count,
 * and meet in the journal and trade store singletons. Order matters: the sandbox comes before any
 * journal access, and the levels are seeded before the captures that expect them.
 */
#include "selftest/BlackBoxMode.h"

#include "engine/EngineHandle.h"
#include "engine/EventDispatcher.h"
#include "journal/JournalDb.h"
#include "journal/JournalRecords.h"
#include "journal/LevelsStore.h"
#include "journal/TradeStore.h"
#include "marketdata/DorizarGexLevel.h"
#include "selftest/HarnessSandbox.h"
#include "shell/MainShellWindow.h"
#include "shell/ShellGammaState.h"
#include "ui/ApplicationStyle.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

#include <functional>
#include <memory>

namespace veltrane {

namespace {

constexpr QSize kBlackBoxWindowSize(1200, 800);
constexpr int kShellPasses = 20;
constexpr int kLevelPasses = 10;
constexpr int kWaitSliceMs = 10;
// Tested between slices, so a wait can overrun it by the length of one pass.
constexpr int kWaitLimitMs = 3000;
// Ten minutes; subtracted from the current time, so the fixture trade's open time lies in the
// past.
constexpr int64_t kTripLengthMs = 600000;
// Differs from the fixture's PAPER account, so lookups by account do not pick up the fixture rows.
const char* const kTestAccount = "BLACKBOXTEST";

// One assertion line to standard error and to the log, flushed each time.
class BlackBoxLog {
public:
    explicit BlackBoxLog(const QString& path) : file_(path)
    {
        // With an empty path, or when the open fails, the file stays closed and lines go to
        // standard error alone. Truncating drops the lines of an earlier run.
        if (!path.isEmpty())
            file_.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }

    void write(const QString& line)
    {
        const QByteArray bytes = line.toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fflush(stderr);
        if (file_.isOpen()) {
            file_.write(bytes);
            file_.flush();
        }
    }

    int failures = 0;

private:
    QFile file_;
};

// A failed check is counted but does not stop the run, so later checks must cope with results that
// an earlier step failed to produce.
void blackboxAssert(BlackBoxLog& log, bool passed, const QString& label)
{
    log.write(QStringLiteral("blackbox %1: %2\n").arg(passed ? QStringLiteral("ok") : QStringLiteral("ASSERT FAIL"), label));
    if (!passed)
        ++log.failures;
}

// A fixed number of event loop passes without sleeping, for work that is already queued. Use
// waitFor when the result may take real time to arrive.
void runPasses(int passes)
{
    for (int pass = 0; pass < passes; ++pass)
        QCoreApplication::processEvents();
}

// Processes events until `done` holds or the limit passes; the last answer of `done`.
bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested first, so one that already holds returns without handling events. It
    // is called repeatedly, and once more after the loop, so it must tolerate being run again.
    while (!done() && clock.elapsed() < kWaitLimitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, kWaitSliceMs);
        QThread::msleep(kWaitSliceMs);
    }
    return done();
}

JournalFill fill(int64_t ms, double price)
{
    JournalFill f;
    f.unixMs = ms;
    f.price = price;
    f.qty = 1;
    return f;
}

JournalTrade fixtureTrade()
{
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    JournalTrade trade;
    trade.symbol = QStringLiteral("ESM6");
    trade.account = QStringLiteral("PAPER");
    trade.direction = 1;
    trade.qtyMax = 1;
    trade.multiplier = 50;
    trade.openMs = now - kTripLengthMs;
    trade.entryFills = {fill(trade.openMs, 7400.0)};
    return trade;
}

// Works on a copy, so the caller's trade stays open and can still be captured as such.
JournalTrade closedCopy(const JournalTrade& open, const QString& account)
{
    JournalTrade trade = open;
    trade.account = account;
    trade.closeMs = QDateTime::currentMSecsSinceEpoch();
    trade.exitFills = {fill(trade.closeMs, 7405.0)};
    // The 5.0 is the distance between the fixture's fills: 7405 - 7400 = 5 points, times the
    // multiplier of 50, gives 250. Change the prices and this must change too. No costs are
    // modelled, so net equals gross.
    trade.grossPnl = 5.0 * trade.multiplier;
    trade.netPnl = trade.grossPnl;
    return trade;
}

std::optional<JournalTrade> storedTrade(int64_t id)
{
    for (const JournalTrade& trade : JournalDb::instance().loadTrades()) {
        if (trade.id == id)
            return trade;
    }
    return std::nullopt;
}

void giveEsGammaAndLevel(MainShellWindow& shell)
{
    // Keyed by ES while the fixture trades ESM6, so the capture finds these levels only if it maps
    // the contract to its root.
    shell.gammaState->gexLevelCache.insert(QStringLiteral("ES"),
                               {{7450.0, QStringLiteral("CALL WALL"), DorizarGexLevel::CallWall},
                                {7380.0, QStringLiteral("PUT WALL"), DorizarGexLevel::PutWall},
                                {7415.0, QStringLiteral("GEX FLIP"), DorizarGexLevel::GammaFlip}});
    // The fan-out is handed no levels, so the cache has to be filled before it.
    shell.fanOutGexLevels();
    LevelObject level;
    level.symbol = QStringLiteral("ES");
    level.price1 = 7440.0;
    level.note = QStringLiteral("overnight high");
    LevelsStore::instance().upsert(level);
    runPasses(kLevelPasses);
}

void checkCapturedContext(BlackBoxLog& log, MainShellWindow& shell, const JournalTrade& trade)
{
    const QJsonObject ctx = shell.captureTradeContext(trade);
    blackboxAssert(log, ctx.value(QStringLiteral("symbol")).toString() == QLatin1String("ESM6"),
                   QStringLiteral("context carries the traded symbol"));
    const QJsonObject gex = ctx.value(QStringLiteral("gex")).toObject();
    blackboxAssert(log, gex.value(QStringLiteral("symbol")).toString() == QLatin1String("ES"),
                   QStringLiteral("GEX mapped ESM6 → ES"));
    // Must equal the number of levels seeded in giveEsGammaAndLevel; adding one there means
    // raising this count.
    blackboxAssert(log, gex.value(QStringLiteral("walls")).toArray().size() == 3,
                   QStringLiteral("all 3 GEX walls captured"));
    blackboxAssert(log, ctx.value(QStringLiteral("levels")).toArray().size() >= 1,
                   QStringLiteral("drawn level captured"));
    blackboxAssert(log, ctx.contains(QStringLiteral("chart")), QStringLiteral("chart state captured"));
    blackboxAssert(log, ctx.value(QStringLiteral("v")).toInt() == 2, QStringLiteral("black box schema v2 (entry snapshot)"));

    // Empties the book first, so the snapshot has no depth to report. The last check then wants
    // the book key to be absent, not filled with a neutral value.
    shell.clearLiveBook();
    const QJsonObject entry = shell.buildEntryContext(trade);
    blackboxAssert(log, entry.contains(QStringLiteral("entryPx")), QStringLiteral("entry snapshot carries entryPx"));
    blackboxAssert(log, entry.value(QStringLiteral("direction")).toString() == QLatin1String("long"),
                   QStringLiteral("entry snapshot carries direction"));
    blackboxAssert(log, !entry.contains(QStringLiteral("book")),
                   QStringLiteral("no fabricated book imbalance when no live book"));
}

void checkStoredContext(BlackBoxLog& log, MainShellWindow& shell, const JournalTrade& trade, const QString& dataFolder)
{
    JournalDb& db = JournalDb::instance();
    const int64_t id = db.insertTrade(closedCopy(trade, trade.account));
    blackboxAssert(log, id >= 1, QStringLiteral("trade inserted (v7 schema migrated cleanly)"));
    // Captured once and kept as text, because the comparison below is on the exact string and a
    // second capture could differ.
    const QString context =
        QString::fromUtf8(QJsonDocument(shell.captureTradeContext(trade)).toJson(QJsonDocument::Compact));
    // The image need not exist; only the path text is stored and compared.
    const QStringList screenshots{dataFolder + QStringLiteral("/blackbox/x.png")};
    db.updateContext(id, screenshots.join(QLatin1Char('\n')), context);
    const std::optional<JournalTrade> stored = storedTrade(id);
    blackboxAssert(log, stored.has_value(), QStringLiteral("inserted trade reloads from SQLite"));
    // Testing the optional first turns a missing row into a failed check instead of a read through
    // an empty optional.
    blackboxAssert(log, stored && stored->contextJson == context, QStringLiteral("context_json round-trips byte-identical"));
    blackboxAssert(log, stored && stored->screenshots == screenshots, QStringLiteral("screenshots round-trip"));

    const int64_t simId = db.insertTrade(closedCopy(trade, QStringLiteral("SIM")));
    shell.captureBlackBox(simId);
    // Gives a queued capture the chance to write before the row is read; otherwise an empty
    // context could just mean the read came too early.
    runPasses(kLevelPasses);
    const std::optional<JournalTrade> sim = storedTrade(simId);
    blackboxAssert(log, simId >= 1 && sim && sim->contextJson.isEmpty(),
                   QStringLiteral("SIM close skipped (no black box on replay/sim)"));
}

void checkOpenTripBlackBox(BlackBoxLog& log)
{
    TradeStore& store = TradeStore::instance();
    const QString account = QLatin1String(kTestAccount);
    store.recordFill(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 7400.0, 0.0, QString(), 0.0, account, 0, QString());
    const int64_t tripId = firstOpenTripId(account);
    // Open trips carry negative ids here, and firstOpenTripId answers 0 when there is none, so
    // this one test covers both.
    blackboxAssert(log, tripId < 0, QStringLiteral("entry-capture test: the broker trip is open"));
    blackboxAssert(log, waitFor([&] { return openTripCheckpointJson(account).contains(QLatin1String("entryPx")); }),
                   QStringLiteral("entry black box checkpointed to SQLite (survives a restart)"));
    // The harness key marks this text. Finding it in the row shows the update was written, and
    // finding it again after the close shows which entry snapshot was merged.
    store.setOpenTripEntryJson(tripId, QStringLiteral("{\"entryPx\":7400,\"direction\":\"long\",\"harness\":1}"));
    blackboxAssert(log, waitFor([&] { return openTripCheckpointJson(account).contains(QLatin1String("harness")); }),
                   QStringLiteral("entry black box re-checkpoints on update"));

    // Sells the same single lot that was bought, which brings the trip back to flat and closes it.
    store.recordFill(QStringLiteral("ES"), QStringLiteral("SELL"), 1, 7405.0, 0.0, QString(), 0.0, account, 0, QString());
    QJsonObject entry;
    // The result is not needed: on a timeout the entry stays empty and both checks below fail.
    waitFor([&] {
        entry = closedTradeEntryContext(account, QStringLiteral("ES"));
        return !entry.isEmpty();
    });
    blackboxAssert(log, entry.value(QStringLiteral("harness")).toInt() == 1,
                   QStringLiteral("the checkpointed entry black box merged at close"));
    blackboxAssert(log, !entry.isEmpty() && !entry.contains(QStringLiteral("unavailable")),
                   QStringLiteral("a real capture is not marked unavailable"));
    // Tests for null, not empty, since an empty string means the row still exists but holds no
    // entry JSON.
    blackboxAssert(log, waitFor([&] { return openTripCheckpointJson(account).isNull(); }),
                   QStringLiteral("the checkpoint row retires with the flat trip"));
}

} // namespace

// An empty value or "1" selects the log in the sandbox folder, and without such a folder the empty
// result means no log file. Any other value is used as the path unchanged.
QString blackboxLogPath(const QString& selectorValue, const QString& sandboxFolder)
{
    // A fixed name in the shared temporary folder could be anyone's file or a link to one.
    if (selectorValue.isEmpty() || selectorValue == QLatin1String("1"))
        return sandboxFolder.isEmpty() ? QString() : sandboxFolder + QStringLiteral("/veltrane_blackbox.log");
    return selectorValue;
}

int64_t firstOpenTripId(const QString& account)
{
    for (const TradeStore::OpenTrip& trip : TradeStore::instance().openTrips()) {
        if (trip.trade.account.compare(account, Qt::CaseInsensitive) == 0)
            return trip.trade.id;
    }
    return 0;
}

QJsonObject closedTradeEntryContext(const QString& account, const QString& symbol)
{
    const QList<JournalTrade>& closed = TradeStore::instance().closedTrades();
    // Searches from the back, so the last matching trade in the list wins.
    for (auto it = closed.crbegin(); it != closed.crend(); ++it) {
        if (it->account.compare(account, Qt::CaseInsensitive) != 0 || it->symbol.compare(symbol, Qt::CaseInsensitive) != 0)
            continue;
        // The search ends at this match even if it holds no entry. Missing or unparsable JSON also
        // gives an empty object, so callers that expect an entry have to poll.
        return QJsonDocument::fromJson(it->contextJson.toUtf8()).object().value(QStringLiteral("entry")).toObject();
    }
    return {};
}

// Null means the account has no row; a row without entry JSON gives a non-null empty string, which
// keeps the two cases apart.
QString openTripCheckpointJson(const QString& account)
{
    for (const OpenTripRow& row : JournalDb::instance().loadOpenTrips()) {
        if (row.trade.account.compare(account, Qt::CaseInsensitive) == 0)
            return row.entryJson.isNull() ? QStringLiteral("") : row.entryJson;
    }
    return {};
}

int runBlackBoxMode(QApplication* app, const QString& selectorValue)
{
    const QString dataFolder = enterHarnessSandbox(app, QStringLiteral("blackbox"));
    BlackBoxLog log(blackboxLogPath(selectorValue, dataFolder));
    const QString dbPath = journalDbPath();
    // Has to come before the remove below, which would otherwise delete a journal outside the
    // sandbox. This path returns 1.
    if (dataFolder.isEmpty() || !isInsideHarnessSandbox(dbPath)) {
        blackboxAssert(log, false, QStringLiteral("journal is sandboxed (%1)").arg(dbPath));
        log.write(QStringLiteral("blackbox: %1 failure(s)\n").arg(log.failures));
        return log.failures;
    }
    // Starts the run without rows left from an earlier one, and must happen before the journal is
    // first opened.
    QFile::remove(dbPath);
    applyApplicationStyle(app);
    // Declared ahead of the engine and window so that it is destroyed after them.
    const TemporarySettingsSandbox settings;

    EngineHandle engine;
    auto dispatcher = std::make_unique<EventDispatcher>(app);
    auto shell = std::make_unique<MainShellWindow>(&engine, dispatcher.get());
    shell->resize(kBlackBoxWindowSize);
    shell->show();
    // Lets the show and layout events be handled before anything is captured from the window.
    runPasses(kShellPasses);

    giveEsGammaAndLevel(*shell);
    const JournalTrade trade = fixtureTrade();
    checkCapturedContext(log, *shell, trade);
    checkStoredContext(log, *shell, trade, dataFolder);
    checkOpenTripBlackBox(log);

    log.write(QStringLiteral("blackbox: %1 failure(s)\n").arg(log.failures));
    shell->close();
    // The window holds raw pointers to the dispatcher and the engine, so it goes first, then the
    // dispatcher, and the engine last at scope exit.
    shell.reset();
    dispatcher.reset();
    return log.failures;
}

} // namespace veltrane
