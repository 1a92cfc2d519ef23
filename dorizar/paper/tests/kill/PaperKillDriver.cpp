// A paper book for the crash tests: it trades while its parent kills it at a random
// moment, then a second run reports what the saved book brought back.
// The parent points HOME at a folder of its own; the state file lands under its test-mode paths.
//
//   trade <n>  n entries, each on a symbol of its own and each with a stop and a target:
//              resting limits filled by a print, market orders filled at once against a
//              fresh last, and entries whose target is hit at once; "entry <i>" after each.
//              They come one per timer tick from the event loop, as prints reach the
//              terminal, so the book's writer lands a document every spacing while it trades.
//   cancel <n> n resting orders, each on a symbol of its own, placed one per timer tick and
//              cancelled at the next tick once the placement was told; "cancelled <symbol>"
//              once the book tells the cancel.
//   cut <n>    n positions of one lot, each on a symbol of its own with a resting exit of
//              three lots; once the file holds them all, one exit per timer tick is cut to
//              one lot as the loss lockout cuts it; "cut <symbol>" after each.
//   check      restores the book, then per symbol "book <symbol> <qty> <stop qty> <target qty>",
//              "exit <symbol> <qty> <exit qty>" (the resting orders that close the position,
//              bracket or not) and "order <symbol>" per restored working order, "rejected
//              <reason>" when the file was refused
// "ready" marks where the part under test begins, so the parent's kills land inside it: in
// trade, once the file on disk holds a position, so that every kill has one to restore; in
// cancel, once the first cancel was told.
#include "paper/PaperZorevavEngine.h"
#include "services/Logger.h"

#include "KillDriverProcess.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using veltrane::PaperOrder;
using veltrane::PaperZorevavEngine;

constexpr double kTick = 0.25;
constexpr double kEntry = 100.0;
constexpr int kTargetTicks = 8;
constexpr int kStopTicks = 4;
// Several of the writer's spacings long in all, so kills fall between documents it landed.
constexpr int kEntryIntervalMs = 6;

using veltrane::testing_support::say;

// Same width for every entry, so no symbol is a contract of another.
QString symbolOf(int entry)
{
    return QStringLiteral("KL%1").arg(entry, 4, 10, QLatin1Char('0'));
}

void enter(PaperZorevavEngine& book, int i)
{
    const QString symbol = symbolOf(i);
    switch (i % 3) {
    case 0:
        book.placeOrder(symbol, true, 2, kEntry, false, kTargetTicks, kStopTicks, kTick, 0);
        book.onLiveTrade(symbol, kEntry);
        break;
    case 1:
        // A cancelled order makes the symbol known; the print then gives it a fresh last.
        book.cancelOrder(book.placeOrder(symbol, true, 1, kEntry / 2, false, 0, 0, kTick, 0));
        book.onLiveTrade(symbol, kEntry);
        book.placeTicketOrder(symbol, false, 3, 0.0, true, false, kEntry - 2.0, kEntry + 1.0, kTick);
        break;
    default:
        book.placeOrder(symbol, true, 1, kEntry, false, kTargetTicks, kStopTicks, kTick, 0);
        book.onLiveTrade(symbol, kEntry);
        book.onLiveTrade(symbol, kEntry + kTargetTicks * kTick);
        break;
    }
    say("entry " + std::to_string(i));
}

// The state file as the writer last landed it holds an open position.
bool savedBookHoldsAPosition(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    PaperZorevavEngine saved;
    QString reason;
    if (!saved.stateFromJson(file.readAll(), reason))
        return false;
    const QStringList symbols = saved.activeSymbols(); // non-flat positions first
    return !symbols.isEmpty() && saved.positionFor(symbols.first()).qty != 0;
}

// Runs the event loop until the last entry is on disk.
int trade(PaperZorevavEngine& book, int count)
{
    int next = 0;
    bool ready = false;
    const auto sayReadyOnce = [&ready] {
        if (!ready)
            say("ready");
        ready = true;
    };
    QTimer ticks;
    ticks.setInterval(kEntryIntervalMs);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        if (next < count)
            enter(book, next++);
        if (!ready && savedBookHoldsAPosition(book.statePath()))
            sayReadyOnce();
        if (next < count)
            return;
        ticks.stop();
        book.flushState();
        sayReadyOnce(); // at the latest now: the flushed file holds every entry
        QCoreApplication::quit();
    });
    ticks.start();
    return QCoreApplication::exec();
}

// Runs the event loop until the last cancel is told.
int cancel(PaperZorevavEngine& book, int count)
{
    QSet<QString> placed;
    QSet<QString> toldPlaced;
    QSet<QString> cancelling;
    int told = 0;
    QObject::connect(&book, &PaperZorevavEngine::orderBookChanged, [&](const QString& symbol) {
        const bool resting = !book.ordersFor(symbol).isEmpty();
        if (resting && placed.contains(symbol)) {
            toldPlaced.insert(symbol);
            return;
        }
        if (resting || !cancelling.remove(symbol))
            return;
        say("cancelled " + symbol.toStdString());
        if (++told == 1)
            say("ready");
        if (told == count)
            QCoreApplication::quit();
    });
    int next = 0;
    QTimer ticks;
    ticks.setInterval(kEntryIntervalMs);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        for (const QString& symbol : std::as_const(toldPlaced)) {
            placed.remove(symbol);
            cancelling.insert(symbol);
            book.cancelOrder(book.ordersFor(symbol).first().id);
        }
        toldPlaced.clear();
        if (next < count) {
            const QString symbol = symbolOf(next++);
            placed.insert(symbol);
            book.placeOrder(symbol, true, 1, kEntry, false, 0, 0, kTick, 0);
        }
    });
    ticks.start();
    return QCoreApplication::exec();
}

// Runs the event loop until the last cut is on disk.
int cut(PaperZorevavEngine& book, int count)
{
    for (int i = 0; i < count; ++i) {
        const QString symbol = symbolOf(i);
        book.placeOrder(symbol, true, 1, kEntry, false, 0, 0, kTick, 0);
        book.onLiveTrade(symbol, kEntry);
        book.placeTicketOrder(symbol, false, 3, kEntry + 5.0, false, false, 0.0, 0.0, kTick);
    }
    book.flushState();
    say("ready");
    int next = 0;
    QTimer ticks;
    ticks.setInterval(kEntryIntervalMs);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const QString symbol = symbolOf(next++);
        book.replaceOrderQty(book.ordersFor(symbol).first().id, 1, kTick);
        say("cut " + symbol.toStdString());
        if (next < count)
            return;
        ticks.stop();
        book.flushState();
        QCoreApplication::quit();
    });
    ticks.start();
    return QCoreApplication::exec();
}

void check(PaperZorevavEngine& book)
{
    QObject::connect(&book, &PaperZorevavEngine::stateRejected,
                     [](const QString& reason) { say("rejected " + reason.toStdString()); });
    book.restoreState(QStringLiteral("paper"));
    say("ready");
    for (const QString& symbol : book.activeSymbols()) {
        const int qty = book.positionFor(symbol).qty;
        int stop = 0;
        int target = 0;
        for (const PaperOrder& order : book.ordersFor(symbol)) {
            // Protection sits on the side that closes the position.
            if (!order.child || order.buy == (qty > 0))
                continue;
            (order.kind == veltrane::kPaperStopKind ? stop : target) += order.qty;
        }
        say("book " + symbol.toStdString() + ' ' + std::to_string(qty) + ' ' + std::to_string(stop) + ' '
            + std::to_string(target));
        int exits = 0;
        for (const PaperOrder& order : book.ordersFor(symbol))
            exits += qty != 0 && order.buy == (qty < 0) ? order.qty : 0;
        say("exit " + symbol.toStdString() + ' ' + std::to_string(qty) + ' ' + std::to_string(exits));
        for (qsizetype i = 0; i < book.ordersFor(symbol).size(); ++i)
            say("order " + symbol.toStdString());
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    veltrane::testing_support::prepareKillDriverProcess();
    const QStringList args = QCoreApplication::arguments();
    const QString mode = args.value(1);

    PaperZorevavEngine book;
    if (mode == QLatin1String("trade")) {
        book.restoreState(QStringLiteral("paper"));
        if (trade(book, args.value(2).toInt()) != 0)
            return 1;
    } else if (mode == QLatin1String("cancel")) {
        book.restoreState(QStringLiteral("paper"));
        if (cancel(book, args.value(2).toInt()) != 0)
            return 1;
        book.flushState();
    } else if (mode == QLatin1String("cut")) {
        book.restoreState(QStringLiteral("paper"));
        if (cut(book, args.value(2).toInt()) != 0)
            return 1;
    } else if (mode == QLatin1String("check")) {
        check(book);
    } else {
        return 2;
    }
    say("done");
    veltrane::shutdownLogging();
    return 0;
}
