// The automated duza for the crash tests: it trades while its parent kills it at a random
// moment, then a second run reports the ledger its state file brought back.
// The parent points HOME at a folder of its own; the state file lands under its test-mode paths.
//
//   trade <n>  n trading days, one after the other on the duza's clock: each day the cash
//              session opens with the put wall, the duza's entry rests, fills and closes at
//              its target on a paper book, one step per timer tick from the event loop, as
//              prints reach the terminal; "closed <date>" when the duza tells a close.
//   flatten <n> n days on a paper book with a state file: the entry rests and fills, and with
//              its stop and target resting the session ends and the duza flattens the trade;
//              "session <n>" as a day begins, "entered <date>" when the entry's fill is told,
//              "closed <date>" when the close is.
//              The book's disk is slow, so a kill finds documents on their way.
//   check      loads the state, then "trade <date> <result>" per trade of its ledger
//   book       loads the paper book too, then "book <qty> <stop qty> <target qty>": the
//              position and the closing side's resting stops and limits
// "ready" marks where the part under test begins: once the first close is told, so that
// every kill has a told close to find again.
#include "paper/AutoDuza.h"

#include "marketdata/DepthBook.h"
#include "marketdata/TradeTick.h"
#include "paper/PaperZorevavEngine.h"
#include "services/Logger.h"
#include "services/StateFileWriter.h"

#include "KillDriverProcess.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimeZone>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>

namespace {

using veltrane::AutoDuza;
using veltrane::DaySnapshot;
using veltrane::DuzaTrade;
using veltrane::PaperOrder;
using veltrane::PaperZorevavEngine;
using veltrane::StateFileWriter;

const QString kSymbol = QStringLiteral("ES");
constexpr double kWall = 6500;
constexpr int kStepIntervalMs = 4;
// Longer than the book writer's spacing, as a session's end is from its fill: the flatten's
// first document is handed to the disk at once.
constexpr int kHeldTradeMs = StateFileWriter::kDefaultSpacingMs + 50;
constexpr int kSlowDiskMs = 100;

using veltrane::testing_support::say;

// 09:41 in New York on the n-th weekday from Tuesday 8 September 2026.
int64_t sessionMinute(int n)
{
    QDate date(2026, 9, 8);
    for (int left = n; left > 0;) {
        date = date.addDays(1);
        if (date.dayOfWeek() <= 5)
            --left;
    }
    return QDateTime(date, QTime(9, 41), QTimeZone("America/New_York")).toMSecsSinceEpoch();
}

void wire(AutoDuza& duza)
{
    duza.levelsSource = [](const QString&) {
        DaySnapshot snapshot;
        snapshot.regime = QStringLiteral("positive");
        snapshot.levels = {{QStringLiteral("put_wall"), QStringLiteral("the put wall"), kWall, true}};
        return snapshot;
    };
    duza.rangeRequest = [](const QString&, const QString&) {};
    duza.entryGate = [](const QString&, bool, int) { return true; };
}

// Runs the event loop until the last day is on disk.
int trade(AutoDuza& duza, PaperZorevavEngine& book, int days)
{
    bool ready = false;
    QObject::connect(&duza, &AutoDuza::tradeClosed, [&ready](const DuzaTrade& t) {
        say("closed " + t.date.toStdString());
        if (!std::exchange(ready, true))
            say("ready");
    });
    duza.setArmed(true);
    int step = 0;
    QTimer ticks;
    ticks.setInterval(kStepIntervalMs);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const int day = step / 3;
        const int64_t open = sessionMinute(day);
        switch (step++ % 3) {
        case 0:
            veltrane::setDepthClockMs(open);
            duza.onClockTick();
            duza.onPrint(veltrane::TradeTick{kSymbol, kWall + 20, 1, true, 0}, kWall + 20);
            break;
        case 1:
            veltrane::setDepthClockMs(open + 4 * 60'000);
            book.onLiveTrade(kSymbol, kWall + 1);
            break;
        default:
            veltrane::setDepthClockMs(open + 16 * 60'000);
            book.onLiveTrade(kSymbol, kWall + 7);
            break;
        }
        if (step < days * 3)
            return;
        ticks.stop();
        duza.flushState();
        QCoreApplication::quit();
    });
    ticks.start();
    return QCoreApplication::exec();
}

// Day after day the duza's trade is held with its stop and target until the session ends
// and the duza flattens it; runs the event loop until the last close is told.
int flatten(AutoDuza& duza, PaperZorevavEngine& book, int days)
{
    int step = 0;
    QTimer ticks;
    ticks.setSingleShot(true);
    bool ready = false;
    // The next day begins once this one's close is told.
    QObject::connect(&duza, &AutoDuza::tradeClosed, [&](const DuzaTrade& t) {
        say("closed " + t.date.toStdString());
        if (!std::exchange(ready, true))
            say("ready");
        if (step < days * 3) {
            ticks.start(kStepIntervalMs);
            return;
        }
        duza.flushState();
        book.flushState();
        QCoreApplication::quit();
    });
    QObject::connect(&book, &PaperZorevavEngine::filled,
                     [](const QString&, bool buy, int, double, const QString&, bool child) {
                         if (buy && !child)
                             say("entered " + QDateTime::fromMSecsSinceEpoch(veltrane::depthClockMs(),
                                                                             QTimeZone("America/New_York"))
                                                  .date()
                                                  .toString(Qt::ISODate)
                                                  .toStdString());
                     });
    duza.setArmed(true);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const int64_t open = sessionMinute(step / 3);
        switch (step++ % 3) {
        case 0:
            // Told before anything of the day can reach the disk: a fill is told only once it
            // landed, so a kill may find the day's position on disk before its "entered".
            say("session " + std::to_string(step / 3));
            veltrane::setDepthClockMs(open);
            duza.onClockTick();
            duza.onPrint(veltrane::TradeTick{kSymbol, kWall + 20, 1, true, 0}, kWall + 20);
            ticks.start(kStepIntervalMs);
            break;
        case 1:
            veltrane::setDepthClockMs(open + 4 * 60'000);
            book.onLiveTrade(kSymbol, kWall + 1);
            ticks.start(kHeldTradeMs);
            break;
        default:
            // Past the session's end, a print between the stop and the target just before.
            veltrane::setDepthClockMs(open + (960 - 581) * 60'000);
            book.onLiveTrade(kSymbol, kWall + 3);
            duza.onClockTick();
            break;
        }
    });
    ticks.start(kStepIntervalMs);
    return QCoreApplication::exec();
}

void sayBook(const PaperZorevavEngine& book)
{
    const int qty = book.positionFor(kSymbol).qty;
    int stops = 0;
    int targets = 0;
    for (const PaperOrder& o : book.ordersFor(kSymbol)) {
        if (qty == 0 || o.buy == (qty > 0))
            continue;
        if (o.kind == QLatin1String("STP"))
            stops += o.qty;
        else if (o.kind == QLatin1String("LMT"))
            targets += o.qty;
    }
    say("book " + std::to_string(qty) + ' ' + std::to_string(stops) + ' ' + std::to_string(targets));
}

void check(const AutoDuza& duza)
{
    say("ready");
    for (const DuzaTrade& t : duza.trades())
        say("trade " + t.date.toStdString() + ' ' + t.result.toStdString());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    veltrane::testing_support::prepareKillDriverProcess();
    const QStringList args = QCoreApplication::arguments();
    const QString mode = args.value(1);

    PaperZorevavEngine book;
    if (mode == QLatin1String("flatten")) {
        book.setStateCommit([](const QString& path, const QByteArray& document, StateFileWriter::Stage* stage) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kSlowDiskMs));
            return StateFileWriter::writeNow("paper", path, document, stage);
        });
    }
    if (mode == QLatin1String("flatten") || mode == QLatin1String("book")) {
        book.restoreState(QStringLiteral("paper"));
        if (mode == QLatin1String("book"))
            sayBook(book);
    }
    AutoDuza duza;
    wire(duza);
    duza.attachPaperEngine(&book);
    if (mode == QLatin1String("flatten")) {
        if (flatten(duza, book, args.value(2).toInt()) != 0)
            return 1;
    } else if (mode == QLatin1String("trade")) {
        if (trade(duza, book, args.value(2).toInt()) != 0)
            return 1;
    } else if (mode == QLatin1String("check") || mode == QLatin1String("book")) {
        check(duza);
    } else {
        return 2;
    }
    say("done");
    veltrane::shutdownLogging();
    return 0;
}
