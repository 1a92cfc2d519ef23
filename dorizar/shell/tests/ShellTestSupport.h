#pragma once

// The cheapest shell, one built without its start-up, and the helpers of the tests that
// drive the window; the application and the home fixture come from ShellTestApp.h.

#include "dom/DomV2Window.h"
#include "journal/LevelObject.h"
#include "marketdata/DepthBook.h"
#include "marketdata/TradeBus.h"
#include "marketdata/TradeTick.h"
#include "marketdata/WsStreamClient.h"
#include "paper/PaperZorevavEngine.h"
#include "services/FileWriteBehind.h"
#include "shell/MainShellWindow.h"
#include "shell/OrderRegistryStore.h"
#include "shell/ShellWorkspaceState.h"

#include "ShellTestApp.h"
#include "OwnLoopProbe.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace veltrane::testing_support {

// What the file writer was handed has landed and its outcome been told on the GUI thread:
// a lockout shows once its mark is on disk.
inline void landFilesBehind()
{
    waitForFilesBehind();
    QCoreApplication::sendPostedEvents();
}

// A fresh shell per test with buses and a dock manager, but no docks, stream or restore.
// Suites that pin clocks or stores first do so before calling SetUp.
class SkippedStartupShellFixture : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    }

    void TearDown() override
    {
        shell.reset();
        ShellFixture::TearDown();
    }

    std::unique_ptr<MainShellWindow> shell;
};

// Runs the queued calls posted so far (stream and bus deliveries), nothing else.
// The paper books keep their state files across shells of one test: a shell that must
// start on empty books forgets them first.
inline void forgetSavedPaperBooks()
{
    QDir(QFileInfo(PaperZorevavEngine::paperStatePath(QStringLiteral("paper"))).absolutePath()).removeRecursively();
}

// The broker orders a shell stored for the next run: a shell that must start without
// orders of an earlier one forgets them first.
inline void forgetStoredBrokerOrders()
{
    QFile::remove(OrderRegistryStore::defaultPath());
    QFile::remove(OrderRegistryStore::markerPath(OrderRegistryStore::defaultPath()));
}

inline void deliverQueuedCalls()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

// What the window handed to the workspace's commit thread is in the store, and the window
// was told so.
inline void landWorkspaceStore(MainShellWindow& shell)
{
    shell.workspaceState->commitThread.waitForDone();
    deliverQueuedCalls();
}

// The same shell given the market stream's two sources, as the start-up wiring hands them
// over, without a thread or a socket: tests emit and publish on them directly.
class StreamSourcesShellFixture : public SkippedStartupShellFixture {
protected:
    void TearDown() override
    {
        SkippedStartupShellFixture::TearDown();
        client.reset();
    }

    void giveShellItsSources()
    {
        tradeBus = new TradeBus(60, 1024, shell.get());
        client = std::make_unique<WsStreamClient>(shell->tickCoalescer);
        shell->tradeBus = tradeBus;
        shell->streamClient = client.get();
    }

    // The prints as one drain of the bus hands them on, and the queued consumers run.
    void drainThroughBus(const std::vector<TradeTick>& prints)
    {
        for (const TradeTick& tick : prints)
            tradeBus->publish(tick.symbol, tick.price, tick.size, tick.isBuy, 0);
        tradeBus->drain();
        deliverQueuedCalls();
    }

    TradeBus* tradeBus = nullptr;
    std::unique_ptr<WsStreamClient> client;
};

// The entry `text` of the menu bar's menu `menuTitle` ("&Help"); null when there is none.
// The question `ask` leaves open on `shell`, titled `title`, once `ask` has returned; null when
// none is open. A question holding its own loop is cancelled by the guard, so the test fails
// instead of hanging.
inline QPointer<QDialog> questionLeftOpen(MainShellWindow& shell, const QString& title, const std::function<void()>& ask)
{
    EXPECT_FALSE(ranItsOwnLoop(ask)) << "the question ran its own event loop";
    QPointer<QDialog> question;
    for (QDialog* dialog : shell.findChildren<QDialog*>())
        if (dialog->isVisible() && dialog->windowTitle() == title)
            question = dialog;
    return question;
}

inline QAction* menuBarEntry(const MainShellWindow& shell, const QString& menuTitle, const QString& text)
{
    for (QAction* top : shell.menuBar()->actions()) {
        if (!top->menu() || top->text() != menuTitle)
            continue;
        for (QAction* action : top->menu()->actions())
            if (action->text() == text)
                return action;
    }
    return nullptr;
}

// Stream timing for tests: no pings, round-trip checks or staleness while a test runs.
inline WsStreamClient::Timing quietStreamTiming()
{
    constexpr int kNeverMs = 3'600'000;
    WsStreamClient::Timing timing;
    timing.pingMs = kNeverMs;
    timing.rttMs = kNeverMs;
    timing.staleCheckMs = kNeverMs;
    return timing;
}

// A stream client on the GUI thread, connected to the stand-in at `url`; null when it
// did not connect within five seconds.
inline std::unique_ptr<WsStreamClient> connectedStreamClient(const QString& url)
{
    qputenv("VELTRANE_WS_URL", url.toUtf8());
    auto client = std::make_unique<WsStreamClient>(nullptr);
    client->setTiming(quietStreamTiming());
    client->start();
    if (!QTest::qWaitFor([&client] { return client->isConnected(); }, 5000))
        return nullptr;
    return client;
}

// A depth book with only its best bid and ask set.
inline std::shared_ptr<const DepthBook> bookWithBest(double bestBid, double bestAsk)
{
    auto made = std::make_shared<DepthBook>();
    made->bestBid = bestBid;
    made->bestAsk = bestAsk;
    return made;
}

// A book a ladder takes: `levels` levels a side, `tick` apart, around bestBid / bestBid + tick.
inline std::shared_ptr<const DepthBook> ladderBook(double bestBid, double tick, int levels = 5, int32_t size = 10)
{
    auto made = std::make_shared<DepthBook>();
    made->tickSize = tick;
    for (int i = 0; i < levels; ++i) {
        made->bids.push_back(DepthLevel{bestBid - i * tick, size});
        made->asks.push_back(DepthLevel{bestBid + (i + 1) * tick, size});
    }
    made->bestBid = bestBid;
    made->bestAsk = bestBid + tick;
    made->mid = bestBid + tick / 2;
    return made;
}

// The trader's arming click on the ladder's chip (refused under a risk lockout).
inline void setLadderArmed(DomV2Window& ladder, bool armed)
{
    if (ladder.isArmed() != armed)
        ladder.toggleArmedFromChip();
}

// The paper book's file holds what it took and what waited for it is told: the views hear
// of a placed order or a fill only then.
inline void landPaperBook(PaperZorevavEngine* book)
{
    if (book)
        book->flushState();
}

// A paper position made as a trader makes one: a market order that the next print fills
// at `price` (or that fills at once against a fresh last). A print alone makes no position.
// Returns once the fill is told, which waits for the book's file.
inline void holdPaperPosition(PaperZorevavEngine& book, const QString& symbol, int qty, double price)
{
    if (qty != 0 && book.placeOrder(symbol, qty > 0, std::abs(qty), 0.0, true, 0, 0, 0.25, 0) != 0)
        book.onLiveTrade(symbol, price);
    book.flushState();
}

// The book knows the symbol and a fresh last price but holds no position: a resting order,
// cancelled again, makes the symbol known, since a print alone never does.
inline void givePaperLast(PaperZorevavEngine& book, const QString& symbol, double price)
{
    book.cancelOrder(book.placeOrder(symbol, true, 1, price / 2, false, 0, 0, 0.25, 0));
    book.onLiveTrade(symbol, price);
}

// A resting entry keeps its bracket inside the book until it fills: one print at the first
// resting order's price fills it, and the protection orders that it armed are returned.
inline QList<PaperOrder> protectionAfterFill(PaperZorevavEngine& book, const QString& symbol)
{
    const QList<PaperOrder> resting = book.ordersFor(symbol);
    if (resting.isEmpty())
        return {};
    book.onLiveTrade(symbol, resting.first().price);
    QList<PaperOrder> protection;
    for (const PaperOrder& order : book.ordersFor(symbol)) {
        if (order.child)
            protection.append(order);
    }
    return protection;
}

// The price of the first protection order of the kind ("LMT" a target, "STP" the stop); 0
// when there is none.
inline double protectionPrice(const QList<PaperOrder>& protection, const char* kind)
{
    for (const PaperOrder& order : protection) {
        if (order.kind == QLatin1String(kind))
            return order.price;
    }
    return 0.0;
}

// One print as the trade bus carries it.
inline TradeTick print(const char* symbol, double price, double size = 1, bool isBuy = true)
{
    return TradeTick{QString::fromUtf8(symbol), price, size, isBuy, 0};
}

// A plain level drawn at `price` on the symbol's charts.
inline LevelObject plainLevel(const QString& symbol, double price)
{
    LevelObject level;
    level.symbol = symbol;
    level.kind = LevelObject::kPlainLevel;
    level.price1 = price;
    return level;
}

} // namespace veltrane::testing_support
