// A paper trading loop on a real paper state folder and a real journal.db, for the crash
// test that kills it again and again in one home. Each run starts as the terminal does:
// the saved book, the journal, then the two reconciled; it reports what it found and then
// trades, the journal booking each fill as the shell books it once the fill is told.
// The parent points HOME at a folder of its own; the files land under its test-mode paths.
//
//   trade <seed> <ops>  at start "saved <qty>" and "bkey <key> <signed qty>" per recent fill as the
//                       book's file holds them, then after the reconcile
//                       "book <qty> <avg>", "journal <qty> <avg>" for the paper
//                       position on ES and "jkey <key> <signed qty>" per paper fill the
//                       journal holds (a fill that turned the position in two parts),
//                       then "ready"; then <ops> seeded steps (prints, market and bracketed
//                       limit orders, cancels, moves), "fill <key> <signed qty>" for each
//                       fill the step booked in the book (before the book tells it) and
//                       "ack <key>" once it was told and handed to the journal; "done".
#include "journal/PaperBookReconcile.h"
#include "journal/TradeStore.h"
#include "marketdata/DepthBook.h"
#include "paper/PaperZorevavEngine.h"
#include "services/Logger.h"

#include "KillDriverProcess.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using veltrane::PaperFill;
using veltrane::PaperOrder;
using veltrane::PaperZorevavEngine;
using veltrane::TradeStore;

const QString kSymbol = QStringLiteral("ES");
const QString kAccount = QStringLiteral("PAPER");
constexpr double kTick = 0.25;
constexpr int kStepMs = 1;
constexpr int kMostHeld = 4;

using veltrane::testing_support::say;

std::string number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.9f", value);
    return text;
}

void reportStart(const PaperZorevavEngine& book, const TradeStore& store)
{
    const veltrane::PaperPosition held = book.positionFor(kSymbol);
    say("book " + std::to_string(held.qty) + ' ' + number(held.avg));
    const TradeStore::OpenTrip* trip = store.openTrip(TradeStore::tripKey(kAccount, kSymbol, QString()));
    say("journal " + std::to_string(trip ? trip->posQty : 0) + ' ' + number(trip ? trip->avgOpenPx : 0.0));
    const auto keys = [](const veltrane::JournalTrade& trade) {
        for (const QList<veltrane::JournalFill>* fills : {&trade.entryFills, &trade.exitFills}) {
            for (const veltrane::JournalFill& fill : *fills)
                say("jkey " + fill.importKey.toStdString() + ' ' + std::to_string(fill.qty));
        }
    };
    for (const veltrane::JournalTrade& trade : store.closedTrades()) {
        if (trade.account == kAccount)
            keys(trade);
    }
    if (trip)
        keys(trip->trade);
}

// One seeded step of a trader on one symbol.
class Trader {
public:
    Trader(PaperZorevavEngine& book, quint32 seed) : book_(book), random_(seed) {}

    void step()
    {
        const int roll = int(random_.bounded(100));
        const bool buy = random_.bounded(2) == 0;
        const int qty = 1 + int(random_.bounded(2));
        if (std::abs(book_.positionFor(kSymbol).qty) > kMostHeld) {
            book_.flattenAtLast(kSymbol, kTick);
        } else if (roll < 35) {
            last_ += (int(random_.bounded(5)) - 2) * kTick;
            book_.onLiveTrade(kSymbol, last_);
        } else if (roll < 50) {
            const int bracket = random_.bounded(2) == 0 ? 0 : 6;
            book_.placeOrder(kSymbol, buy, qty, 0.0, true, bracket, bracket, kTick, 0);
        } else if (roll < 70) {
            const double away = (1 + int(random_.bounded(3))) * kTick;
            book_.placeOrder(kSymbol, buy, qty, buy ? last_ - away : last_ + away, false, 6, 4, kTick, 0);
        } else if (roll < 85) {
            const QList<PaperOrder> orders = book_.ordersFor(kSymbol);
            if (!orders.isEmpty())
                book_.cancelOrder(orders.at(int(random_.bounded(int(orders.size())))).id);
        } else {
            const QList<PaperOrder> orders = book_.ordersFor(kSymbol);
            if (!orders.isEmpty()) {
                const PaperOrder& order = orders.at(int(random_.bounded(int(orders.size()))));
                book_.modifyOrder(order.id, order.price + (buy ? kTick : -kTick));
            }
        }
    }

    // A fresh last before the first market order.
    void openMarket() { book_.onLiveTrade(kSymbol, last_); }

private:
    PaperZorevavEngine& book_;
    QRandomGenerator random_;
    double last_ = 5000.0;
};

int trade(quint32 seed, int ops)
{
    TradeStore& store = TradeStore::instance();
    PaperZorevavEngine book;
    book.restoreState(QStringLiteral("paper"));
    say("saved " + std::to_string(book.positionFor(kSymbol).qty));
    for (const PaperFill& fill : book.recentFills())
        say("bkey " + fill.key.toStdString() + ' ' + std::to_string(fill.buy ? fill.qty : -fill.qty));
    reconcilePaperBooks(store, {veltrane::JournaledPaperBook{&book, QString(), {}}}, kAccount);
    // What the reconcile recorded is in the journal's book once it is on disk.
    store.flushWrites();
    reportStart(book, store);
    say("ready");

    // Booked in the book: said as the step that booked it returns, which is before the book
    // tells it (its document's outcome comes back through the event loop) and, but for a
    // writer thread that writes and syncs the whole file in the microseconds between, before
    // the file holds it.
    QString lastKey = book.recentFills().isEmpty() ? QString() : book.recentFills().last().key;
    const auto sayBooked = [&book, &lastKey] {
        const QList<PaperFill>& fills = book.recentFills();
        qsizetype first = fills.size();
        while (first > 0 && fills.at(first - 1).key != lastKey)
            --first;
        for (qsizetype i = first; i < fills.size(); ++i) {
            const PaperFill& fill = fills.at(i);
            say("fill " + fill.key.toStdString() + ' ' + std::to_string(fill.buy ? fill.qty : -fill.qty));
        }
        if (!fills.isEmpty())
            lastKey = fills.last().key;
    };
    // Told: the journal books it as the shell does, then it is acknowledged.
    QObject::connect(&book, &PaperZorevavEngine::filled,
                     [&store](const QString& symbol, bool buy, int qty, double price, const QString&, bool,
                              const QString& key) {
                         store.recordFill(symbol, buy ? QStringLiteral("BUY") : QStringLiteral("SELL"), qty, price, 0.0,
                                          QString(), price, kAccount, veltrane::depthClockMs(), QString(), key, 0,
                                          QString());
                         say("ack " + key.toStdString());
                     });

    Trader trader(book, seed);
    trader.openMarket();
    sayBooked();
    int done = 0;
    QTimer steps;
    steps.setInterval(kStepMs);
    QObject::connect(&steps, &QTimer::timeout, [&] {
        if (done < ops) {
            trader.step();
            sayBooked();
            ++done;
            return;
        }
        steps.stop();
        book.flushState();
        store.flushWrites();
        QCoreApplication::quit();
    });
    steps.start();
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    veltrane::testing_support::prepareKillDriverProcess();
    const QStringList args = QCoreApplication::arguments();
    if (args.value(1) != QLatin1String("trade"))
        return 2;
    if (trade(args.value(2).toUInt(), args.value(3).toInt()) != 0)
        return 1;
    say("done");
    veltrane::shutdownLogging();
    return 0;
}
