/*
 * Photographs the P&L strip for one fixed day from a journal seeded with known fills. The sandbox
 * comes first, then the fills, the clock and the reload, because the strip has to find both the
 * trades and its date when it reads. The exit code tells only whether the picture was saved, so an
 * empty path gives 1.
 */
#include "selftest/PanelDialogShots.h"

#include "journal/TradeStore.h"
#include "panels/duzatools/PnlStripWindow.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/JournalShotFixtures.h"
#include "selftest/ShotImageCheck.h"

#include <QApplication>

namespace veltrane {

namespace {

// The strip's day: three round trips closed that afternoon, two won and one lost.
const QDate kPnlShotDay(2026, 12, 14);

void seedPnlStripBook(TradeStore& store)
{
    struct Trip {
        const char* symbol;
        const char* open;
        const char* close;
        double entry;
        double exit;
        int minute;
    };
    // In points the trips make +4.25, +14.75 (a short, sold first) and -2.25. Minutes count from
    // 14:00 and each trip closes nine minutes later, so 70 relies on utcMs carrying into the next
    // hour: 15:10 to 15:19. The first ES trip closes at 14:44, before the second opens, which
    // keeps them two separate round trips.
    const Trip trips[] = {{"ES", "BUY", "SELL", 6010.25, 6014.5, 35},
                          {"NQ", "SELL", "BUY", 21400.0, 21385.25, 50},
                          {"ES", "BUY", "SELL", 6016.0, 6013.75, 70}};
    for (const Trip& trip : trips) {
        const QString symbol = QString::fromLatin1(trip.symbol);
        recordFillFixture(store, symbol, QString::fromLatin1(trip.open), 1, trip.entry, QString(),
                          utcMs(kPnlShotDay, 14, trip.minute));
        recordFillFixture(store, symbol, QString::fromLatin1(trip.close), 1, trip.exit, QString(),
                          utcMs(kPnlShotDay, 14, trip.minute + 9));
    }
}

} // namespace

int runPnlStripShotMode(QApplication* app, const QString& path, std::FILE* out)
{
    // The strip reads the journal: this run's own, seeded with the day's round trips.
    const TemporarySettingsSandbox settings;
    const bool sandboxed = !enterSeededJournalSandbox(app, QStringLiteral("pnlshot"), settings).isEmpty();
    if (sandboxed && !shotBookLeftEmpty())
        seedPnlStripBook(TradeStore::instance());
    PnlStripWindow strip;
    // Set before reload(), so that the strip takes the seeded day as today whatever the date of
    // the run.
    strip.setClock([] { return utcMs(kPnlShotDay, 21, 0); });
    strip.reload();
    strip.resize(980, 120);
    const bool saved = !path.isEmpty() && renderOffscreen(&strip).save(path);
    std::fprintf(out, "pnlshot -> %s ok=%d\n", path.toUtf8().constData(), saved ? 1 : 0);
    int trades = 0;
    for (const PnlStripRow& row : strip.rows())
        trades += row.trades;
    reportShotContent(path, {{QStringLiteral("rows"), QString::number(strip.rows().size())},
                             {QStringLiteral("trades"), QString::number(trades)}}, out);
    return saved ? 0 : 1;
}

} // namespace veltrane
