/*
 * Forces the write of a closed trade to fail, then lets it succeed, and follows the trip through
 * both stages. Buy and sell fills enter through the store. While writes fail, the trip must show
 * up in the retry queue and in the in-memory book. After the retry, rows loaded straight from the
 * database are compared with the book. The stages share one store and must run in this order,
 * since the second uses the close that the first left held.
 */
#include "selftest/JournalStoreMode.h"

#include "journal/JournalDb.h"
#include "journal/TradeStore.h"
#include "journal/TradeStoreTestHooks.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessSandbox.h"

#include <QFile>

#include <algorithm>

namespace veltrane {

int runJournalStoreChecks(QCoreApplication* app, std::FILE* out)
{
    const TemporarySettingsSandbox settings;
    const QString dataDir = enterHarnessSandbox(app, QStringLiteral("journaltest"));
    const QString dbPath = journalDbPath();
    if (dataDir.isEmpty() || !isInsideHarnessSandbox(dbPath)) {
        std::fprintf(out, "journal: FAIL journal is not sandboxed (%s)\n", qPrintable(dbPath));
        std::fprintf(out, "journal: FAILED (1 failure(s))\n");
        std::fflush(out);
        return 1;
    }
    // Removed before the store is first used here, so that a ZZJT row from an earlier run can't
    // upset the count of exactly one stored trip below.
    QFile::remove(dbPath);
    TradeStore& store = TradeStore::instance();
    CheckReporter report(QStringLiteral("journal"), out);

    TradeStoreTestHooks::dropPendingCloses(store);
    // Later checks compare against this count: base + 1 while the close is held, base again once
    // it is stored.
    const int32_t base = store.pendingCloseCount();
    TradeStoreTestHooks::setFailCloseWrites(store, true);
    const auto fill = [&store](const char* side, double price) {
        store.recordFill(QStringLiteral("ZZJT"), QString::fromLatin1(side), 1, price, 0.0, QString(), 0.0,
                         QStringLiteral("PAPER"), 0, QString());
    };
    // Buying 1 at 100 and selling 1 at 101 with zero fees closes the trip at a gain, hence the
    // netPnl > 0 tests.
    fill("BUY", 100.0);
    fill("SELL", 101.0);
    report.check(store.pendingCloseCount() == base + 1, QStringLiteral("failed-close-enqueued-for-retry"));
    const QList<JournalTrade> trades = store.trades(TradeFilter{});
    report.check(std::any_of(trades.cbegin(), trades.cend(),
                             [](const JournalTrade& t) {
                                 return t.symbol == QLatin1String("ZZJT") && t.closeMs > 0 && t.id < 0 && t.netPnl > 0;
                             }),
                 QStringLiteral("failed-close-retained-in-memory-negative-id"));

    // Writes work again: the retry stores the held close once, and the book's trip takes
    // the stored id.
    TradeStoreTestHooks::setFailCloseWrites(store, false);
    TradeStoreTestHooks::retryHeldCloses(store);
    // The rows are read from the database next, so queued writes have to be finished first.
    store.flushWrites();
    report.check(store.pendingCloseCount() == base, QStringLiteral("retry-queue-cleared"));
    const QList<JournalTrade> stored = JournalDb::instance().loadTrades();
    const auto storedTrip = std::find_if(stored.cbegin(), stored.cend(),
                                         [](const JournalTrade& t) { return t.symbol == QLatin1String("ZZJT"); });
    const qsizetype storedCount = std::count_if(stored.cbegin(), stored.cend(),
                                                [](const JournalTrade& t) { return t.symbol == QLatin1String("ZZJT"); });
    const QList<JournalTrade> book = store.trades(TradeFilter{});
    const bool bookHasStoredId = storedTrip != stored.cend() &&
                                 std::any_of(book.cbegin(), book.cend(), [&](const JournalTrade& t) {
                                     return t.symbol == QLatin1String("ZZJT") && t.id == storedTrip->id;
                                 });
    // The count is tested first: with no ZZJT row storedTrip is the end iterator, and && stops
    // before it is dereferenced.
    report.check(storedCount == 1 && storedTrip->id > 0 && storedTrip->netPnl > 0 && bookHasStoredId,
                 QStringLiteral("held-close-written-once-writes-work (stored %1)").arg(storedCount));

    std::fprintf(out, "journal: %s (%d failure(s))\n", report.failures() == 0 ? "ALL PASS" : "FAILED",
                 report.failures());
    std::fflush(out);
    return report.failures();
}

} // namespace veltrane
