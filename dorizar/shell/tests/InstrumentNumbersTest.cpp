// One instrument, one set of numbers, for the catalogue's instruments (listed futures on
// decimals, 32nds and currency, perpetuals known from their master records and an unlisted
// stock on its kind's default), whatever step their books show: one tick on
// every road that prices or fills (the ladder's buttons, its flatten and reverse, the ticket and its
// bracket, the command line, the chart's menu, flatten-all, a paper move and the lockout's cut of
// an exit), each fill read in the
// instrument's format, and one mark shared by every figure of a position (the
// ladder's tag and session box, the positions table, the status strip's OPEN, the lockout,
// the journal's live row).
#include "shell/MainShellWindow.h"
#include "shell/ShellTradeDockState.h"

#include "dom/DomV2Window.h"
#include "journal/JournalBlotterModel.h"
#include "journal/TradeStore.h"
#include "marketdata/DepthBook.h"
#include "marketdata/InstrumentCatalogue.h"
#include "marketdata/Symbols.h"
#include "marketdata/TickEvent.h"
#include "marketdata/TradeBus.h"
#include "marketdata/TradeTick.h"
#include "paper/PaperZorevavEngine.h"
#include "shell/ShellChartHelpers.h"
#include "shell/ShellFeedHelpers.h"
#include "shell/ShellOrderHelpers.h"
#include "zorevav/PositionsModel.h"
#include "zorevav/PositionsWindow.h"

#include "ShellTestSupport.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <DockWidget.h>

#include <cmath>
#include <functional>
#include <memory>

namespace veltrane {
namespace {

using testing_support::kPaperClockMs;

struct Instrument {
    const char* name;
    const char* symbol;
    double masterTick; // the instrument master's answer; 0 when it names none
    double bookStep;   // the step its feed's books show, never its tick
    double tick;       // the instrument's one tick
    double last;
    const char* buyText; // a buy's fill, last + half a tick, as the instrument's format reads it
};

const Instrument kInstruments[] = {
    {"listed future", "ES", 0, 0.5, 0.25, 5000.0, "5000.125"},
    {"crypto perpetual", "BTC-PERP", 0.5, 1.0, 0.5, 64694.5, "64694.75"},
    {"unlisted stock", "ACME", 0, 0.05, 0.01, 45.1, "45.105"},
    {"32nds future", "ZN", 0, 1.0 / 32, 1.0 / 64, 110.5, "110'16\u00BC"},
    {"currency future", "6E", 0, 0.0001, 0.00005, 1.0845, "1.084525"},
    {"perpetual known from its record", "ETH-PERP", 0.05, 0.5, 0.05, 2132.5, "2132.525"},
};

class InstrumentNumbersTest : public testing_support::StreamSourcesShellFixture {
protected:
    void SetUp() override
    {
        StreamSourcesShellFixture::SetUp();
        setDepthClockMs(kPaperClockMs);
        TradeStore::instance().clearTradesForTests();
        InstrumentCatalogue::instance().forget();
    }
    void TearDown() override
    {
        InstrumentCatalogue::instance().forget();
        TradeStore::instance().clearTradesForTests();
        setDepthClockMs(0);
        StreamSourcesShellFixture::TearDown();
    }

    // The instrument master's answer settles the record, then an armed ladder of the shell's
    // own making takes a feed book of the instrument around `last`, levels a step apart
    // that is not its tick.
    DomV2Window* armedLadderOn(const Instrument& instrument)
    {
        const QString symbol = QString::fromLatin1(instrument.symbol);
        if (instrument.masterTick > 0)
            InstrumentCatalogue::instance().noteMasterRecord(symbol, instrument.masterTick);
        else
            InstrumentCatalogue::instance().noteRecordMissing(symbol);
        ads::CDockWidget* dock = shell->createExtraDomV2Dock(symbol, QString(), false);
        auto* ladder = dock ? qobject_cast<DomV2Window*>(dock->widget()) : nullptr;
        if (!ladder)
            return nullptr;
        auto book = std::make_shared<DepthBook>();
        for (int i = 0; i < 5; ++i) {
            book->bids.push_back({instrument.last - i * instrument.bookStep, 5});
            book->asks.push_back({instrument.last + (i + 1) * instrument.bookStep, 5});
        }
        book->bestBid = book->bids.front().price;
        book->bestAsk = book->asks.front().price;
        book->tickSize = instrument.bookStep;
        ladder->ingestDepthBook(symbol, book);
        ladder->setZorevavEnabled(true);
        if (!ladder->isArmed())
            ladder->toggleArmedFromChip();
        return ladder;
    }

    // A print reaches the paper book (through the trade bus) and the coalesced tick the
    // tables and the last-price map, as the stream delivers both.
    void print(const char* symbol, double price)
    {
        shell->paperEngine->onLiveTrade(QString::fromLatin1(symbol), price);
        TickEvent event;
        event.kind = TickEvent::kTradeKind;
        event.price = price;
        setTickSymbol(event, QString::fromLatin1(symbol));
        onCoalescedTick(shell.get(), event);
    }

    static QPushButton* button(const DomV2Window& ladder, const char* text)
    {
        for (QPushButton* candidate : ladder.parts().orderBar.buttons()) {
            if (candidate && candidate->text() == QLatin1String(text))
                return candidate;
        }
        return nullptr;
    }
};

TEST_F(InstrumentNumbersTest, EveryRoadFillsAtLastAndHalfTheInstrumentsOwnTick)
{
    struct Road {
        const char* name;
        // Opens, turns or closes the instrument's position; the fills it makes are checked.
        std::function<void(MainShellWindow&, DomV2Window&, const QString&)> act;
    };
    const Road roads[] = {
        {"ladder BUY button", [](MainShellWindow&, DomV2Window& ladder, const QString&) {
             button(ladder, "BUY")->click();
         }},
        {"ladder Flatten button", [](MainShellWindow&, DomV2Window& ladder, const QString&) {
             button(ladder, "Flatten")->click();
         }},
        {"ticket market order", [](MainShellWindow& shell, DomV2Window&, const QString& symbol) {
             shell.routeTicketToPaper(symbol, QStringLiteral("SELL"), 1, 0.0, 0.0, QStringLiteral("MARKET"), 0, 0);
         }},
        {"ladder Reverse button", [](MainShellWindow&, DomV2Window& ladder, const QString&) {
             button(ladder, "Reverse")->click();
         }},
        {"command line", [](MainShellWindow& shell, DomV2Window&, const QString& symbol) {
             shell.placeMarketOrder(QStringLiteral("BUY"), 1, symbol, false);
         }},
        {"flatten all", [](MainShellWindow& shell, DomV2Window&, const QString&) { shell.flattenAll(); }},
    };
    for (const Instrument& instrument : kInstruments) {
        const QString symbol = QString::fromLatin1(instrument.symbol);
        DomV2Window* ladder = armedLadderOn(instrument);
        ASSERT_NE(ladder, nullptr) << instrument.name;
        PaperZorevavEngine* book = shell->ensurePaperEngine();
        testing_support::givePaperLast(*book, symbol, instrument.last);
        QSignalSpy fills(book, &PaperZorevavEngine::filled);
        for (const Road& road : roads) {
            // A print at the last price fills nothing and marks the book afresh.
            book->onLiveTrade(symbol, instrument.last);
            fills.clear();
            road.act(*shell, *ladder, symbol);
            book->flushState();
            ASSERT_FALSE(fills.isEmpty()) << instrument.name << ": " << road.name;
            // Each fill marks the book: a second order of the road fills from the first's price.
            double mark = instrument.last;
            for (const QList<QVariant>& fill : fills) {
                const bool buy = fill.at(1).toBool();
                const double expected = mark + (buy ? 0.5 : -0.5) * instrument.tick;
                EXPECT_NEAR(fill.at(3).toDouble(), expected, 1e-9) << instrument.name << ": " << road.name;
                if (buy && mark == instrument.last) {
                    EXPECT_EQ(InstrumentCatalogue::instance().formatPrice(fill.at(3).toDouble(), symbol),
                              QString::fromUtf8(instrument.buyText))
                        << instrument.name << ": " << road.name;
                }
                mark = fill.at(3).toDouble();
            }
        }
        EXPECT_EQ(book->positionFor(symbol).qty, 0) << instrument.name;
    }
}

TEST_F(InstrumentNumbersTest, AnOptionFillsAndFlattensOnItsNickelFromTheCommandLine)
{
    const QString option = QStringLiteral("ES_CALL_7450");
    constexpr double kLast = 12.35;
    constexpr double kOptionTick = 0.05;
    PaperZorevavEngine* book = ensureOptionsPaperEngine(shell.get());
    testing_support::givePaperLast(*book, option, kLast);
    QSignalSpy fills(book, &PaperZorevavEngine::filled);
    ASSERT_TRUE(shell->placeMarketOrder(QStringLiteral("BUY"), 1, option, false));
    book->onLiveTrade(option, kLast);
    shell->flattenAll();
    book->flushState();
    ASSERT_EQ(fills.size(), 2);
    EXPECT_NEAR(fills.at(0).at(3).toDouble(), kLast + kOptionTick / 2, 1e-9) << "the command line's buy";
    EXPECT_NEAR(fills.at(1).at(3).toDouble(), kLast - kOptionTick / 2, 1e-9) << "flatten all";
    EXPECT_EQ(book->positionFor(option).qty, 0);
}

TEST_F(InstrumentNumbersTest, TheChartMenuRestsTheOrderOnTheInstrumentsTick)
{
    for (const Instrument& instrument : kInstruments) {
        const QString symbol = QString::fromLatin1(instrument.symbol);
        ASSERT_NE(armedLadderOn(instrument), nullptr) << instrument.name;
        PaperZorevavEngine* book = shell->ensurePaperEngine();
        testing_support::givePaperLast(*book, symbol, instrument.last);
        // A third of a tick off the grid, below the market: a resting buy limit.
        const double asked = instrument.last - 4 * instrument.tick - instrument.tick / 3;
        shell->chartPlaceOrder(symbol, true, asked, false);
        const QList<PaperOrder> resting = book->ordersFor(symbol);
        ASSERT_EQ(resting.size(), 1) << instrument.name;
        EXPECT_NEAR(resting.first().price, instrument.last - 4 * instrument.tick, 1e-9) << instrument.name;
        EXPECT_NEAR(resting.first().tick, instrument.tick, 1e-12) << instrument.name;
        book->cancelOrder(resting.first().id);
    }
}

TEST_F(InstrumentNumbersTest, TheTicketRestsItsPricesOnTheInstrumentsTick)
{
    const struct {
        const char* name;
        const char* orderType;
        double limitOff; // ticks from last, and a third of a tick off the grid; 0 for none
        double stopOff;
        const char* kind;
        double restsOff;
    } tickets[] = {
        {"limit", "LIMIT", -4, 0, "LMT", -4},
        {"stop", "STOP", 0, 4, "STP", 4},
    };
    for (const Instrument& instrument : kInstruments) {
        const QString symbol = QString::fromLatin1(instrument.symbol);
        ASSERT_NE(armedLadderOn(instrument), nullptr) << instrument.name;
        PaperZorevavEngine* book = shell->ensurePaperEngine();
        testing_support::givePaperLast(*book, symbol, instrument.last);
        for (const auto& t : tickets) {
            const auto offGrid = [&](double ticks) {
                return ticks == 0 ? 0.0 : instrument.last + ticks * instrument.tick + instrument.tick / 3;
            };
            shell->routeTicketToPaper(symbol, QStringLiteral("BUY"), 1, offGrid(t.limitOff), offGrid(t.stopOff),
                                      QString::fromLatin1(t.orderType), 0, 0);
            const QList<PaperOrder> resting = book->ordersFor(symbol);
            ASSERT_EQ(resting.size(), 1) << instrument.name << ": " << t.name;
            EXPECT_EQ(resting.first().kind.toStdString(), t.kind) << instrument.name << ": " << t.name;
            EXPECT_NEAR(resting.first().price, instrument.last + t.restsOff * instrument.tick, 1e-9)
                << instrument.name << ": " << t.name;
            book->cancelOrder(resting.first().id);
        }
        // A market ticket with its bracket, both legs a third of a tick off the grid: the
        // legs rest on the tick, the target above, the stop below.
        const double target = instrument.last + 8 * instrument.tick + instrument.tick / 3;
        const double stop = instrument.last - 8 * instrument.tick + instrument.tick / 3;
        ASSERT_TRUE(shell->routeTicketToPaper(symbol, QStringLiteral("BUY"), 1, 0.0, 0.0, QStringLiteral("MARKET"),
                                              target, stop))
            << instrument.name;
        const QList<PaperOrder> legs = book->ordersFor(symbol);
        ASSERT_EQ(legs.size(), 2) << instrument.name << ": the bracket's legs";
        for (const PaperOrder& leg : legs) {
            const double expected = instrument.last + (leg.kind == kPaperStopKind ? -8 : 8) * instrument.tick;
            EXPECT_NEAR(leg.price, expected, 1e-9) << instrument.name << ": " << leg.kind.toStdString();
        }
        book->cancelAllFor(symbol);
        book->flatten(symbol, tickSizeForSymbol(symbol));
        book->flushState();
        ASSERT_EQ(book->positionFor(symbol).qty, 0) << instrument.name;
    }
}

// A resting limit moved by hand lands on the tick, and a print through it fills it at its
// own price.
TEST_F(InstrumentNumbersTest, AMovedLimitRestsOnTheTickAndFillsAtItsOwnPrice)
{
    for (const Instrument& instrument : kInstruments) {
        const QString symbol = QString::fromLatin1(instrument.symbol);
        ASSERT_NE(armedLadderOn(instrument), nullptr) << instrument.name;
        PaperZorevavEngine* book = shell->ensurePaperEngine();
        testing_support::givePaperLast(*book, symbol, instrument.last);
        shell->chartPlaceOrder(symbol, true, instrument.last - 4 * instrument.tick, false);
        const QList<PaperOrder> resting = book->ordersFor(symbol);
        ASSERT_EQ(resting.size(), 1) << instrument.name;
        const double moved = instrument.last - 6 * instrument.tick;
        ASSERT_TRUE(book->modifyOrder(resting.first().id, moved - instrument.tick / 3)) << instrument.name;
        ASSERT_EQ(book->ordersFor(symbol).size(), 1) << instrument.name;
        EXPECT_NEAR(book->ordersFor(symbol).first().price, moved, 1e-9) << instrument.name << ": the paper move";

        QSignalSpy fills(book, &PaperZorevavEngine::filled);
        book->onLiveTrade(symbol, instrument.last - 7 * instrument.tick);
        book->flushState();
        ASSERT_EQ(fills.size(), 1) << instrument.name;
        const double price = fills.first().at(3).toDouble();
        EXPECT_NEAR(price, moved, 1e-9) << instrument.name << ": a triggered limit fills at its own price";
        book->flatten(symbol, tickSizeForSymbol(symbol));
        book->flushState();
        EXPECT_EQ(book->positionFor(symbol).qty, 0) << instrument.name;
    }
}

// The lockout cuts an exit larger than the position and places it again: on the
// instrument's tick, whatever tick the exit was first placed with, so a later move of it
// snaps there too.
TEST_F(InstrumentNumbersTest, TheLockoutPlacesACutExitAgainOnTheInstrumentsTick)
{
    constexpr double kAnotherTick = 1.0 / 3;
    for (const Instrument& instrument : kInstruments) {
        const QString symbol = QString::fromLatin1(instrument.symbol);
        ASSERT_NE(armedLadderOn(instrument), nullptr) << instrument.name;
        PaperZorevavEngine* book = shell->ensurePaperEngine();
        testing_support::givePaperLast(*book, symbol, instrument.last);
        ASSERT_TRUE(shell->placeMarketOrder(QStringLiteral("BUY"), 1, symbol, false)) << instrument.name;
        book->flushState();
        ASSERT_EQ(book->positionFor(symbol).qty, 1) << instrument.name;
        const double exitPrice = instrument.last + 4 * instrument.tick;
        ASSERT_NE(book->placeTicketOrder(symbol, false, 3, exitPrice, false, false, 0, 0, kAnotherTick), 0u)
            << instrument.name;

        shell->engageRiskLockout(-5000.0, 1000.0, false);
        const QList<PaperOrder> resting = book->ordersFor(symbol);
        ASSERT_EQ(resting.size(), 1) << instrument.name;
        EXPECT_EQ(resting.first().qty, 1) << instrument.name << ": cut to the position";
        EXPECT_NEAR(resting.first().price, exitPrice, 1e-9) << instrument.name;
        EXPECT_NEAR(resting.first().tick, instrument.tick, 1e-12) << instrument.name << ": placed again on its tick";

        shell->releaseRiskLockout();
        book->flatten(symbol, tickSizeForSymbol(symbol));
        book->flushState();
        ASSERT_EQ(book->positionFor(symbol).qty, 0) << instrument.name;
    }
}

TEST_F(InstrumentNumbersTest, EveryFigureOfAPositionMovesWithItsOneMark)
{
    struct Case {
        const char* name;
        const Instrument& instrument;
        // Prints after the fill, in order: the position's own, then another spelling of its market.
        const char* firstPrint;
        double firstPrice;
        const char* secondPrint;
        double secondPrice;
    };
    const Case cases[] = {
        {"crypto perpetual, the spot ticker printing last", kInstruments[1], "BTC-PERP", 64712.5, "BTC", 64690.0},
        {"listed future, its contract printing last", kInstruments[0], "ES", 5003.0, "ESZ5", 4998.5},
        {"unlisted stock", kInstruments[2], "ACME", 45.3, "ACME", 45.25},
    };
    // The stream's consumers as the start-up wires them, the context's before the paper book's.
    giveShellItsSources();
    wireContextKicks(shell.get());
    TradeStore& store = TradeStore::instance();
    // The journal's clock, moved by hand so that the burst starts a window of its own.
    const auto wallMs = std::make_shared<int64_t>(QDateTime::currentMSecsSinceEpoch());
    store.setWallClock([wallMs] { return *wallMs; });
    // A print as the stream hands it to the trade bus.
    const auto feedPrint = [](const char* print, double price) { return testing_support::print(print, price); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString symbol = QString::fromLatin1(c.instrument.symbol);
        shell->tradeDockState->positionsWindow = new PositionsWindow(nullptr, shell.get());
        DomV2Window* ladder = armedLadderOn(c.instrument);
        ASSERT_NE(ladder, nullptr);
        PaperZorevavEngine* book = shell->ensurePaperEngine();
        testing_support::givePaperLast(*book, symbol, c.instrument.last);
        // Two, so that a stock's half-cent fill makes no half-cent of open money.
        book->placeOrder(symbol, true, 2, 0.0, true, 0, 0, tickSizeForSymbol(symbol), 0);
        book->flushState();
        ASSERT_EQ(book->positionFor(symbol).qty, 2);
        const double average = book->positionFor(symbol).avg;
        const auto openAt = [&](double mark) { return 2 * (mark - average) * pointValueFor(symbol); };
        // The trip's opening on disk: what the journal tells next is the burst's.
        store.flushWrites();
        ASSERT_EQ(store.openTrips().size(), 1);
        const QString tripKey = store.openTrips().cbegin().key();
        const double fees = store.openTrip(tripKey)->trade.fees;

        // Every change the journal tells carries the book's mark of that moment, never a
        // batch's high or low on its way.
        QObject listener;
        int told = 0;
        QObject::connect(&store, &TradeStore::tradeUpdated, &listener, [&] {
            ++told;
            EXPECT_NEAR(store.openTrip(tripKey)->trade.netPnl, openAt(book->positionFor(symbol).last) - fees, 1e-6)
                << "the journal told a mark that is not the book's";
        });
        // The Journal Board's live row, repainting between the burst's batches.
        JournalBlotterModel rows;
        QSignalSpy repainted(&rows, &QAbstractItemModel::modelReset);
        const auto rowNet = [&] { return rows.trades.isEmpty() ? 0.0 : rows.trades.first().netPnl; };

        // A burst through the feed inside one window of the journal: a batch that spikes
        // both ways and ends on the first price, the row repaints, then another spelling's print.
        *wallMs += TradeStore::kMarkThrottleMs;
        const double swing = 8 * c.instrument.tick;
        drainThroughBus({feedPrint(c.firstPrint, c.firstPrice + swing), feedPrint(c.firstPrint, c.firstPrice - swing),
                         feedPrint(c.firstPrint, c.firstPrice)});
        ASSERT_EQ(told, 1) << "the burst's first batch is told at once";
        ASSERT_TRUE(repainted.wait(1000));
        EXPECT_NEAR(rowNet(), openAt(c.firstPrice) - fees, 1e-6);
        drainThroughBus({feedPrint(c.secondPrint, c.secondPrice)});
        EXPECT_EQ(told, 1) << "inside the window";
        // Then silence past the window's end.
        *wallMs += TradeStore::kMarkThrottleMs;
        const double mark = book->positionFor(symbol).last;
        const double open = openAt(mark);
        EXPECT_NEAR(store.openTrip(tripKey)->trade.mfe, openAt(c.firstPrice + swing), 1e-6) << "the spike's high";
        EXPECT_LE(store.openTrip(tripKey)->trade.mae, openAt(c.firstPrice - swing) + 1e-6) << "the spike's low";

        const PaperPosition tag = ladder->parts().orders.position();
        EXPECT_DOUBLE_EQ(tag.last, mark) << "the ladder's tag";
        EXPECT_NEAR(tag.qty * (tag.last - tag.avg) * pointValueFor(symbol), open, 1e-6) << "the tag's points";
        // The session box and the strip repaint on the session clock's tick.
        shell->tickSessionClock();
        EXPECT_TRUE(ladder->parts().stats.sessionStats().unrealizedKnown);
        EXPECT_NEAR(ladder->parts().stats.sessionStats().unrealizedPnl, open, 1e-6) << "the ladder's session box";
        PositionsModel* model = shell->tradeDockState->positionsWindow->model();
        const int row = model->rowForSymbol(symbol);
        ASSERT_GE(row, 0);
        EXPECT_NEAR(model->row(row).openPnl, open, 1e-6) << "the positions table";
        EXPECT_NEAR(shell->aggregateOpenPnl(), open, 1e-6) << "the strip's OPEN and the lockout";
        EXPECT_EQ(shell->openPnlLabel->text().toStdString(),
                  QString::asprintf("OPEN %s$%.2f", open < 0 ? "-" : "+", std::abs(open)).toStdString())
            << "the strip's OPEN as painted";
        // The journal's live row ends on the same mark, net of its fees as its NET column says,
        // once the window ends.
        while (std::abs(rowNet() - (open - fees)) > 1e-6 && repainted.wait(2 * TradeStore::kMarkThrottleMs)) {
        }
        EXPECT_NEAR(rowNet(), open - fees, 1e-6) << "the journal's live row";
        EXPECT_EQ(told, 2) << "one change per window";

        QObject::disconnect(&store, nullptr, &listener, nullptr);
        if (c.name == cases[std::size(cases) - 1].name)
            store.setWallClock({});
        book->flatten(symbol, tickSizeForSymbol(symbol));
        book->flushState();
        delete shell->tradeDockState->positionsWindow.data();
    }
}

} // namespace
} // namespace veltrane
