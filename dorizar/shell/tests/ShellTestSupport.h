#pragma once

// The one QApplication of the shell tests, the fixture that gives each test a home of
// its own, and the cheapest shell: one built without its start-up.

#include "dom/DomV2Window.h"
#include "journal/LevelBackfiller.h"
#include "journal/LevelObject.h"
#include "marketdata/DepthBook.h"
#include "marketdata/TradeBus.h"
#include "marketdata/TradeTick.h"
#include "marketdata/VixFetcher.h"
#include "marketdata/WsStreamClient.h"
#include "panels/framework/TerminalPolish.h"
#include "paper/PaperZorevavEngine.h"
#include "services/SessionToken.h"
#include "shell/CommandFrecency.h"
#include "shell/MainShellWindow.h"
#include "voice/TradeMilestones.h"

#include "journal/tests/JournalTestSupport.h"

#include "IsolatedHomeFixture.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QTest>
#include <QTimeZone>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace veltrane::testing_support {

// The action of that text anywhere under the menu, submenus included.
inline QAction* menuActionAnywhere(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
        if (action->menu()) {
            if (QAction* found = menuActionAnywhere(action->menu(), text))
                return found;
        }
    }
    return nullptr;
}

// The store the chosen look is written to and read from at start-up.
inline std::unique_ptr<QSettings> themeChoiceStore()
{
    return std::make_unique<QSettings>(QStringLiteral("Veltrane"), QStringLiteral("Terminal"));
}

// The depth clock the paper suites pin before they trade.
inline constexpr int64_t kPaperClockMs = 1'790'000'000'000;

// Never destroyed: Qt's teardown after windows and fonts crashes at process exit.
inline QApplication* shellTestApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "dorizar_shell_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// The application-wide table polish, installed once as the terminal's start-up does.
inline void ensureTerminalPolishInstalled()
{
    static const bool installed = [] {
        installTerminalPolish(shellTestApp());
        return true;
    }();
    (void)installed;
}

class ShellFixture : public IsolatedHomeFixture {
protected:
    ShellFixture()
    {
        shellTestApp();
        // Requests of a test without its own stand-in are refused at once on loopback,
        // instead of waiting on a name lookup that may still run when the process exits.
        if (qEnvironmentVariableIsEmpty("VELTRANE_BACKEND_URL"))
            qputenv("VELTRANE_BACKEND_URL", "http://127.0.0.1:9");
        if (qEnvironmentVariableIsEmpty("VELTRANE_UPDATE_URL"))
            qputenv("VELTRANE_UPDATE_URL", "http://127.0.0.1:9");
    }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        // Every test starts signed out: a token left by an earlier one is refused by a fresh stand-in.
        setSessionToken(QString());
        // The VIX's public services are refused on loopback too.
        QSettings settings;
        settings.setValue(QLatin1String(VixFetcher::kChartHostKey), QStringLiteral("http://127.0.0.1:9"));
        settings.setValue(QLatin1String(VixFetcher::kQuoteHostKey), QStringLiteral("http://127.0.0.1:9"));
        // The journal opens once per process, in a folder that outlives this test's home.
        journalTestDb();
        // These outlive every shell: an earlier test's day of milestones or queued level
        // history would speak or fetch in this one.
        TradeMilestones::instance().reset();
        LevelBackfiller::instance().cancelAll();
    }

    void TearDown() override
    {
        // Command uses still waiting for their write belong in this test's home.
        flushCommandFrecency();
        IsolatedHomeFixture::TearDown();
    }
};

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

inline void deliverQueuedCalls()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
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

// Runs the event loop until the condition holds, thirty seconds at the most: it returns as
// soon as it holds, and a machine loaded by other builds can take many times the usual.
inline bool waitFor(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 30000);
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

// A paper position made as a trader makes one: a market order that the next print fills
// at `price` (or that fills at once against a fresh last). A print alone makes no position.
inline void holdPaperPosition(PaperZorevavEngine& book, const QString& symbol, int qty, double price)
{
    if (qty != 0 && book.placeOrder(symbol, qty > 0, std::abs(qty), 0.0, true, 0, 0, 0.25, 0) != 0)
        book.onLiveTrade(symbol, price);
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

// A wall-clock moment in New York, where the trade day and the risk session turn.
inline QDateTime newYork(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone("America/New_York"));
}

} // namespace veltrane::testing_support
