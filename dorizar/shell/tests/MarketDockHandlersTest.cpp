#include "shell/MainShellWindow.h"
#include "shell/ShellGammaState.h"
#include "shell/ShellPanelState.h"

#include "alerts/AlertsWindow.h"
#include "journal/LevelsStore.h"
#include "localfeed/AlertWebhook.h"
#include "marketdata/DepthBook.h"
#include "marketdata/LinkGroupManager.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TradeBus.h"
#include "marketdata/TradeTick.h"
#include "marketdata/WsStreamClient.h"
#include "panels/framework/EconCalendarWindow.h"
#include "panels/framework/ScannerWindow.h"
#include "panels/framework/SymbolQuoteWindow.h"
#include "panels/gamma/GexProfileWindow.h"
#include "panels/gamma/OptionsChainWindow.h"
#include "profiles/FootprintV2Window.h"
#include "profiles/TimeSalesWindow.h"
#include "profiles/TpoV2Window.h"
#include "shell/ShellBrokerState.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellFeedHelpers.h"
#include "ui/Fnv1a64.h"
#include "ui/Translate.h"
#include "ui/TurretStrip.h"
#include "zorevav/DataFreshness.h"

#include "ShellTestSupport.h"

#include <QScopeGuard>
#include "StreamServerFixture.h"
#include "TestNumbers.h"

#include <DockWidget.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QSettings>
#include <QStatusBar>
#include <QTest>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace veltrane {
namespace {

using testing_support::deliverQueuedCalls;
using testing_support::bookWithBest;
using testing_support::waitFor;

constexpr int64_t kNowMs = 1'790'000'000'000;

using testing_support::print;

// The frames the stand-in received for channels beginning with `prefix`, in order.
QStringList framesOfChannel(const test::StreamServer& server, const char* prefix)
{
    QStringList frames;
    for (const QString& frame : std::as_const(server.frames)) {
        if (frame.contains(QLatin1String(prefix)))
            frames.append(frame);
    }
    return frames;
}

QString streamFrame(const char* type, const char* channel)
{
    return QStringLiteral(R"({"type":"%1","channel":"%2"})").arg(QLatin1String(type), QLatin1String(channel));
}

class MarketDockHandlersTest : public testing_support::StreamSourcesShellFixture {
protected:
    void SetUp() override
    {
        setDepthClockMs(kNowMs);
        AlertWebhook::instance().abortAll();
        StreamSourcesShellFixture::SetUp();
    }

    void TearDown() override
    {
        StreamSourcesShellFixture::TearDown();
        AlertWebhook::instance().abortAll();
        setDepthClockMs(0);
    }

    void deliverBatch(const QList<TradeTick>& batch)
    {
        emit tradeBus->tradesReceived(batch);
        deliverQueuedCalls();
    }

    ads::CDockWidget* dock(const char* key) const { return shell->panelState->singletonDocks.value(QLatin1String(key)); }
};

// -- Time & Sales --

TEST_F(MarketDockHandlersTest, TimeSalesTakesPrintsOfItsSymbolIgnoringCaseOnly)
{
    struct Case {
        const char* name;
        TradeTick tick;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"same text", print("ES", 5000.25, 2, true), true},
        {"lower case", print("es", 5000.5, 1, false), true},
        {"mixed case", print("eS", 5000.75, 3, true), true},
        {"dated contract of the root", print("ESZ5", 5001, 1, true), false},
        {"other instrument", print("NQ", 18000, 1, false), false},
        {"prefix of the symbol", print("E", 1, 1, true), false},
        {"unreadable price", print("ES", kNaN, 1, true), false},
    };
    giveShellItsSources();
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    shell->onAddTimeSalesPanel();
    TimeSalesWindow* window = shell->marketDockState->timeSalesWindow;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(dock("timeSales")->objectName(), QStringLiteral("time-and-sales-panel"));
    EXPECT_EQ(dock("timeSales")->windowTitle(), QStringLiteral("Time & Sales · ES"));
    EXPECT_FALSE(window->emptyOverlay()->isHidden());

    QList<TradeTick> batch;
    for (const Case& c : cases)
        batch.append(c.tick);
    deliverBatch(batch);
    // Rows reach the table at the model's coalesced flush and the overlay goes at the
    // next header refresh; both are driven here rather than waited for.
    window->model()->flushPending();
    window->refreshHeader();

    // Newest on top: the last kept print is row 0.
    int kept = 0;
    for (const Case& c : cases)
        kept += c.kept ? 1 : 0;
    int row = kept;
    for (const Case& c : cases) {
        if (!c.kept)
            continue;
        ASSERT_GT(row, 0) << c.name;
        const TimeSalesPrint& shown = window->model()->print(--row);
        EXPECT_EQ(shown.symbol, c.tick.symbol) << c.name;
        EXPECT_EQ(shown.price, c.tick.price) << c.name;
        EXPECT_EQ(shown.size, c.tick.size) << c.name;
        EXPECT_EQ(aggressorText(shown.side), c.tick.isBuy ? QStringLiteral("Lift") : QStringLiteral("Hit"))
            << c.name;
    }
    EXPECT_EQ(window->model()->rowCount(), kept);
    EXPECT_EQ(window->liveCount(), kept);
    EXPECT_DOUBLE_EQ(window->printsPerSecond(), kept / 3.0);
    EXPECT_TRUE(window->emptyOverlay()->isHidden());
}

TEST_F(MarketDockHandlersTest, TimeSalesRateCountsTheLastThreeSecondsAndOverlayWaitsForARow)
{
    giveShellItsSources();
    shell->symbolBus->setSymbol(QStringLiteral("NQ"));
    shell->onAddTimeSalesPanel();
    TimeSalesWindow* window = shell->marketDockState->timeSalesWindow;
    ASSERT_NE(window, nullptr);

    deliverBatch({print("ES", 5000)});
    EXPECT_FALSE(window->emptyOverlay()->isHidden()) << "no row of its own yet";

    deliverBatch({print("NQ", 18000), print("NQ", 18000.25), print("NQ", 18000.5)});
    EXPECT_DOUBLE_EQ(window->printsPerSecond(), 1.0);
    setDepthClockMs(kNowMs + 3001);
    deliverBatch({print("NQ", 18001)});
    EXPECT_DOUBLE_EQ(window->printsPerSecond(), 1.0 / 3.0);
    EXPECT_EQ(window->liveCount(), 4);

    shell->symbolBus->setSymbol(QStringLiteral("CL"));
    EXPECT_EQ(window->symbol(), QStringLiteral("CL"));
    EXPECT_EQ(dock("timeSales")->windowTitle(), QStringLiteral("Time & Sales · CL"));
}

// -- gamma --

TEST_F(MarketDockHandlersTest, ExtraGammaDocksShareTheCounterAndLeaveTheRegistryWhenDestroyed)
{
    shell->extraCounter = 4;
    ads::CDockWidget* first = shell->openExtraGexDock(QStringLiteral("SPX"), {});
    ads::CDockWidget* named = shell->openExtraGexDock(QStringLiteral("NDX"), QStringLiteral("pinned-gex"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(first->objectName(), QStringLiteral("gexExtra#5"));
    EXPECT_EQ(named->objectName(), QStringLiteral("pinned-gex"));
    EXPECT_EQ(shell->extraCounter, 6);
    EXPECT_EQ(first->windowTitle(), translate(QStringLiteral("Gamma Stream · %1")).arg(QStringLiteral("SPX")));
    ASSERT_EQ(shell->extraPanels.size(), 2);
    EXPECT_EQ(shell->extraPanels[0].kind, QStringLiteral("gexProfile"));
    EXPECT_EQ(shell->extraPanels[0].symbol, QStringLiteral("SPX"));

    auto* window = qobject_cast<GexProfileWindow*>(shell->extraPanels[1].window.data());
    ASSERT_NE(window, nullptr);
    emit window->pinnedSymbolChanged(QStringLiteral("QQQ"));
    EXPECT_EQ(named->windowTitle(), translate(QStringLiteral("Gamma Stream · %1")).arg(QStringLiteral("QQQ")));
    emit window->gammaAlertsToggled(QStringLiteral("qqq"), true);
    EXPECT_TRUE(shell->gammaState->gammaArmedSymbols.contains(QStringLiteral("QQQ")));
    emit window->gammaAlertsToggled(QStringLiteral("QQQ"), false);
    EXPECT_FALSE(shell->gammaState->gammaArmedSymbols.contains(QStringLiteral("QQQ")));

    delete first;
    ASSERT_EQ(shell->extraPanels.size(), 1);
    EXPECT_EQ(shell->extraPanels[0].dock, named);
}

TEST_F(MarketDockHandlersTest, GammaSpotTrailFollowsMatchingPositivePrints)
{
    struct Case {
        const char* name;
        TradeTick tick;
        double spotAfter;
        bool dirty;
        size_t trailAfter;
    };
    // Each case is a new second, so every accepted print adds one trail point.
    const std::vector<Case> cases = {
        {"own symbol", print("ES", 5000), 5000, true, 1},
        {"dated contract of the root", print("ESZ5", 5001), 5001, true, 2},
        {"same price again keeps the picture", print("es", 5001), 5001, false, 3},
        {"bare prefix is another instrument", print("ESTC", 12), 5001, false, 3},
        {"other instrument", print("NQ", 18000), 5001, false, 3},
        {"zero price", print("ES", 0), 5001, false, 3},
        {"negative price", print("ES", -1), 5001, false, 3},
        {"unreadable price", print("ES", kNaN), 5001, false, 3},
    };
    giveShellItsSources();
    shell->openExtraGexDock(QStringLiteral("ES"), {});
    auto* window = qobject_cast<GexProfileWindow*>(shell->extraPanels.last().window.data());
    ASSERT_NE(window, nullptr);

    int64_t now = kNowMs;
    for (const Case& c : cases) {
        now += 1000;
        setDepthClockMs(now);
        window->grab();
        deliverBatch({c.tick});
        EXPECT_EQ(window->spot, c.spotAfter) << c.name;
        EXPECT_EQ(window->contentDirty(), c.dirty) << c.name;
        EXPECT_EQ(size_t(window->spotTicks.size()), size_t(c.trailAfter)) << c.name;
    }
}

// The gamma dock is titled in the language shown when it is built and when its group moves
// on, as its pin retitles it.
TEST_F(MarketDockHandlersTest, TheGammaDocksTitleReadsInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    setLanguage(QStringLiteral("ja"));
    shell->onAddGexProfilePanel();
    GexProfileWindow* window = shell->marketDockState->gexProfileWindow;
    ASSERT_NE(window, nullptr);
    ads::CDockWidget* gex = dock("gexProfile");
    const QString expected = translate(QStringLiteral("Gamma Stream · %1"));
    ASSERT_NE(expected, QStringLiteral("Gamma Stream · %1"));
    EXPECT_EQ(gex->windowTitle(), expected.arg(window->symbol()));
    shell->symbolBus->setSymbol(QStringLiteral("CL"));
    EXPECT_EQ(gex->windowTitle(), expected.arg(window->symbol()));
}

TEST_F(MarketDockHandlersTest, MainGammaDockRetitlesOnPinAndRefreshesContextAgainLater)
{
    shell->onAddGexProfilePanel();
    GexProfileWindow* window = shell->marketDockState->gexProfileWindow;
    ASSERT_NE(window, nullptr);
    ads::CDockWidget* gex = dock("gexProfile");
    EXPECT_EQ(gex->objectName(), QStringLiteral("gex-profile-panel"));
    EXPECT_EQ(gex->windowTitle(), QStringLiteral("Gamma Stream · ") + window->symbol());
    EXPECT_EQ(shell->marketDockState->symbolContextRefreshes, 1);

    emit window->gammaAlertsToggled(QStringLiteral("NDX"), true);
    emit window->pinnedSymbolChanged(QStringLiteral("NDX"));
    EXPECT_EQ(gex->windowTitle(), translate(QStringLiteral("Gamma Stream · %1")).arg(QStringLiteral("NDX")));
    EXPECT_TRUE(window->alertsArmed);
    EXPECT_EQ(shell->marketDockState->symbolContextRefreshes, 2);

    // The bus moving on names the window's own symbol again.
    shell->symbolBus->setSymbol(QStringLiteral("CL"));
    EXPECT_EQ(gex->windowTitle(), QStringLiteral("Gamma Stream · ") + window->symbol());

    EXPECT_TRUE(waitFor([this] { return shell->marketDockState->symbolContextRefreshes == 3; }));
}

// -- profile windows --

TEST_F(MarketDockHandlersTest, ProfileWindowsFollowTheirGroupUntilTheUserPicksASymbol)
{
    struct Case {
        const char* name;
        const char* key;
        void (MainShellWindow::*open)();
        const char* title;
    };
    const std::vector<Case> cases = {
        {"TPO", "tpoV2", &MainShellWindow::onAddTpoV2Panel, "TPO"},
        {"footprint", "footprintV2", &MainShellWindow::onAddFootprintV2Panel, "Footprint"},
    };
    for (const Case& c : cases) {
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        (shell.get()->*c.open)();
        ads::CDockWidget* profileDock = dock(c.key);
        ASSERT_NE(profileDock, nullptr) << c.name;
        // The dock holds a placeholder until it is first shown.
        shell->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get())) << c.name;
        const auto filled = [&] {
            return qobject_cast<TpoV2Window*>(profileDock->widget()) != nullptr
                || qobject_cast<FootprintV2Window*>(profileDock->widget()) != nullptr;
        };
        ASSERT_TRUE(QTest::qWaitFor(filled)) << c.name;
        QWidget* window = profileDock->widget();
        const auto symbolOf = [window] {
            if (auto* tpo = qobject_cast<TpoV2Window*>(window))
                return tpo->symbol();
            return qobject_cast<FootprintV2Window*>(window)->symbol();
        };
        const QString title = QString::fromLatin1(c.title);

        shell->linkGroupManager->assign(profileDock->objectName(), 3);
        shell->linkGroupManager->publish(3, QStringLiteral("NQ"));
        EXPECT_EQ(symbolOf(), QStringLiteral("NQ")) << c.name;
        EXPECT_EQ(profileDock->windowTitle(), title + QStringLiteral(" · NQ")) << c.name;
        shell->linkGroupManager->publish(2, QStringLiteral("GC"));
        EXPECT_EQ(symbolOf(), QStringLiteral("NQ")) << c.name << ": another group";

        if (auto* tpo = qobject_cast<TpoV2Window*>(window))
            emit tpo->userPickedSymbol(QStringLiteral("CL"));
        else
            emit qobject_cast<FootprintV2Window*>(window)->userPickedSymbol(QStringLiteral("CL"));
        EXPECT_EQ(shell->linkGroupManager->groupOf(profileDock->objectName()), 0) << c.name;
        EXPECT_EQ(profileDock->windowTitle(), title + QStringLiteral(" · CL")) << c.name;

        shell->linkGroupManager->publish(3, QStringLiteral("RTY"));
        EXPECT_EQ(symbolOf(), QStringLiteral("NQ")) << c.name << ": left its group";
        EXPECT_EQ(profileDock->windowTitle(), title + QStringLiteral(" · CL")) << c.name;
    }
}

TEST_F(MarketDockHandlersTest, TradeSubscriptionMovesSubscribingBeforeUnsubscribing)
{
    test::StreamServer server;
    client = testing_support::connectedStreamClient(server.baseUrl());
    ASSERT_NE(client, nullptr);
    shell->streamClient = client.get();

    const auto tradeFrames = [&server] { return framesOfChannel(server, "trades:"); };

    QString stored;
    shell->retargetTradeSubscription(stored, QStringLiteral("es"));
    shell->retargetTradeSubscription(stored, QStringLiteral("ES"));
    shell->retargetTradeSubscription(stored, QStringLiteral("NQ"));
    EXPECT_EQ(stored, QStringLiteral("NQ"));
    const QStringList expected = {streamFrame("subscribe", "trades:ES"), streamFrame("subscribe", "trades:NQ"),
                                  streamFrame("unsubscribe", "trades:ES")};
    ASSERT_TRUE(waitFor([&] { return tradeFrames().size() >= expected.size(); }));
    QTest::qWait(50);
    EXPECT_EQ(tradeFrames(), expected);
    qunsetenv("VELTRANE_WS_URL");
    client->stop();
}

// -- options chain and quote --

TEST_F(MarketDockHandlersTest, OptionsChainSwitchesOnNewTextAndBringsBackThePickedExpiry)
{
    shell->onAddOptionsChainPanel();
    OptionsChainWindow* window = shell->marketDockState->optionsChainWindow;
    ASSERT_NE(window, nullptr);
    const QString name = dock("optionsChain")->objectName();
    shell->linkGroupManager->assign(name, 4);
    const QString start = window->symbol();
    window->chooseExpiry(QStringLiteral("2026-01-16"));
    using Overlay = OptionsChainWindow::Overlay;

    struct Step {
        const char* name;
        QString published;
        QString symbol;
        bool pending;
        QString requested;
        Overlay overlay;
    };
    const std::vector<Step> steps = {
        {"own symbol is ignored", start, start, true, QStringLiteral("2026-01-16"), Overlay::Loading},
        {"new symbol without a pick shows no feed", QStringLiteral("QQQ"), QStringLiteral("QQQ"), false, {},
         Overlay::NoFeed},
        {"return brings the picked expiry back", start, start, true, QStringLiteral("2026-01-16"), Overlay::Loading},
    };
    for (const Step& s : steps) {
        shell->linkGroupManager->publish(4, s.published);
        EXPECT_EQ(window->symbol(), s.symbol) << s.name;
        EXPECT_EQ(window->switchPending(), s.pending) << s.name;
        EXPECT_EQ(window->requestedExpiry(), s.requested) << s.name;
        EXPECT_EQ(window->overlay(), s.overlay) << s.name;
        EXPECT_EQ(window->model()->rowCount(), 0) << s.name;
        EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("optionsChainTitle"))->text(),
                  QStringLiteral("Options Chain - ") + s.symbol)
            << s.name;
    }

    ASSERT_NE(shell->connectionsAction, nullptr);
    int opened = 0;
    QObject::connect(shell->connectionsAction.data(), &QAction::triggered, [&opened] { ++opened; });
    int dialogs = 0;
    shell->brokerState->runConnectionsDialog = [&dialogs](ConnectionsWindow*) { ++dialogs; };
    emit window->openBrokerConnectionsRequested();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(dialogs, 1);
}

TEST_F(MarketDockHandlersTest, QuoteTileTakesTopOfBookOfItsInstrumentOnly)
{
    struct Case {
        const char* name;
        const char* bookSymbol;
        std::shared_ptr<const DepthBook> depth;
        double bid;
        double ask;
        int64_t quoteMs;
    };
    constexpr double kOldBid = 1.0;
    constexpr double kOldAsk = 2.0;
    constexpr int64_t kOldMs = 7;
    const std::vector<Case> cases = {
        {"own symbol", "ES", bookWithBest(5000, 5000.25), 5000, 5000.25, kNowMs},
        {"lower-case own symbol", "es", bookWithBest(5000, 5000.25), 5000, 5000.25, kNowMs},
        {"dated contract", "ESZ5", bookWithBest(5001, 5001.25), 5001, 5001.25, kNowMs},
        {"one side only", "ES", bookWithBest(-3, 5000.25), 0, 5000.25, kNowMs},
        {"both sides empty clear the stamp", "ES", bookWithBest(0, 0), 0, 0, 0},
        {"unreadable sides", "ES", bookWithBest(kNaN, kNaN), 0, 0, 0},
        {"other instrument", "NQ", bookWithBest(18000, 18000.25), kOldBid, kOldAsk, kOldMs},
        {"bare prefix", "ESTC", bookWithBest(10, 11), kOldBid, kOldAsk, kOldMs},
        {"no book", "ES", nullptr, kOldBid, kOldAsk, kOldMs},
    };
    giveShellItsSources();
    shell->onAddSymbolQuotePanel();
    SymbolQuoteWindow* window = shell->marketDockState->symbolQuoteWindow;
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->symbol, QStringLiteral("ES"));

    for (const Case& c : cases) {
        window->bid = kOldBid;
        window->ask = kOldAsk;
        window->quoteMs = kOldMs;
        emit client->depthBookReceived(QString::fromLatin1(c.bookSymbol), c.depth);
        deliverQueuedCalls();
        EXPECT_EQ(window->bid, c.bid) << c.name;
        EXPECT_EQ(window->ask, c.ask) << c.name;
        EXPECT_EQ(window->quoteMs, c.quoteMs) << c.name;
    }
    // Stamped quotes count as live book data for the symbol.
    const FreshnessEntry freshness = symbolFreshness().entry(QStringLiteral("ES"));
    EXPECT_EQ(freshness.kind, FreshnessKind::LiveBook);
    EXPECT_EQ(freshness.lastUpdateMs, kNowMs);

    shell->linkGroupManager->assign(dock("symbolQuote")->objectName(), 5);
    shell->linkGroupManager->publish(5, QStringLiteral("NQ"));
    EXPECT_EQ(window->symbol, QStringLiteral("NQ"));
    EXPECT_EQ(window->seriesId, fnv1a64(QStringLiteral("NQ")));
    EXPECT_EQ(window->bid, 0.0);
    EXPECT_EQ(window->quoteMs, 0);
}

// The tile outside group 1 asks the stream for its own book; only the bus's symbol has one otherwise.
TEST_F(MarketDockHandlersTest, QuoteTileInAnotherLinkGroupSubscribesItsBookAndShowsItsBidAndAsk)
{
    test::StreamServer server;
    client = testing_support::connectedStreamClient(server.baseUrl());
    ASSERT_NE(client, nullptr);
    shell->streamClient = client.get();
    const auto depthFrames = [&server] { return framesOfChannel(server, "depth:"); };

    shell->onAddSymbolQuotePanel();
    SymbolQuoteWindow* tile = shell->marketDockState->symbolQuoteWindow;
    ASSERT_NE(tile, nullptr);
    shell->linkGroupManager->assign(dock("symbolQuote")->objectName(), 2);
    shell->linkGroupManager->publish(2, QStringLiteral("NQ"));
    ASSERT_EQ(tile->symbol, QStringLiteral("NQ"));
    ASSERT_TRUE(waitFor([&] { return depthFrames().contains(streamFrame("subscribe", "depth:NQ")); }))
        << depthFrames().join(u'\n').toStdString();

    server.push(QStringLiteral(
        R"({"channel":"depth:NQ","data":{"symbol":"NQ","bids":[{"price":18000,"size":3}],"asks":[{"price":18000.25,"size":2}]}})"));
    ASSERT_TRUE(waitFor([&] { return tile->bid > 0; }));
    EXPECT_EQ(tile->bid, 18000.0);
    EXPECT_EQ(tile->ask, 18000.25);

    // The group moves on: the tile takes the new book first, then lets the old one go.
    shell->linkGroupManager->publish(2, QStringLiteral("CL"));
    const QStringList expected = {streamFrame("subscribe", "depth:ES"), streamFrame("subscribe", "depth:NQ"),
                                  streamFrame("unsubscribe", "depth:ES"), streamFrame("subscribe", "depth:CL"),
                                  streamFrame("unsubscribe", "depth:NQ")};
    ASSERT_TRUE(waitFor([&] { return depthFrames().size() >= expected.size(); }));
    EXPECT_EQ(depthFrames(), expected);
    qunsetenv("VELTRANE_WS_URL");
    client->stop();
}

// -- alerts, scanner and calendar --

TEST_F(MarketDockHandlersTest, AlertFireRewritesStatusLineChipTurretAndQueuesTheWebhook)
{
    struct Case {
        const char* name;
        AlertEntry entry;
        double price;
        QString statusLine;
        QString chip;
        QString turret;
    };
    AlertEntry priceAlert;
    priceAlert.symbol = QStringLiteral("ES");
    priceAlert.op = AlertEntry::Above;
    priceAlert.threshold = 5000;
    AlertEntry crossAlert = priceAlert;
    crossAlert.op = AlertEntry::CrossesDown;
    crossAlert.threshold = 4990.5;
    AlertEntry bookWithDetail;
    bookWithDetail.symbol = QStringLiteral("NQ");
    bookWithDetail.book_metric = 2;
    bookWithDetail.firedDetail = QStringLiteral("bid wall 420 lots");
    AlertEntry bookBare = bookWithDetail;
    bookBare.firedDetail.clear();
    const QString bookBareText = describeAlert(bookBare);

    const std::vector<Case> cases = {
        {"price alert", priceAlert, 5001.5, QStringLiteral("ALERT  ES  >= 5000.00  @  5001.50"),
         QStringLiteral("ALERTS  2 ARMED  -  LAST ES @ 5001.50"), QStringLiteral("ES >= 5000.00 @ 5001.50")},
        {"crossing alert", crossAlert, 4990.25, QStringLiteral("ALERT  ES  crosses ↓ 4990.50  @  4990.25"),
         QStringLiteral("ALERTS  2 ARMED  -  LAST ES @ 4990.25"), QStringLiteral("ES crosses ↓ 4990.50 @ 4990.25")},
        {"book alert with detail", bookWithDetail, 0, QStringLiteral("ALERT  NQ  bid wall 420 lots"),
         QStringLiteral("ALERTS  2 ARMED  -  LAST NQ BOOK"), QStringLiteral("NQ  bid wall 420 lots")},
        {"book alert without detail", bookBare, 0, QStringLiteral("ALERT  ") + bookBareText,
         QStringLiteral("ALERTS  2 ARMED  -  LAST NQ BOOK"), bookBareText},
    };
    testing_support::storeSetting(QLatin1String(kWebhookEnabledKey), true);
    // A receiver address that passes the loopback rules; nothing needs to answer there.
    testing_support::storeSetting(QLatin1String(kWebhookUrlKey), QStringLiteral("http://127.0.0.1:9/hook"));
    shell->onAddAlertsPanel();
    ASSERT_NE(shell->marketDockState->alertsWindow, nullptr);
    AlertsModel* model = shell->marketDockState->alertsWindow->model();
    model->addAlert(priceAlert);
    model->addAlert(crossAlert);
    AlertEntry spent = priceAlert;
    spent.fired = true;
    model->addAlert(spent);

    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        emit model->alertFired(c.entry, c.price);
        EXPECT_EQ(shell->statusBar()->currentMessage(), c.statusLine) << c.name;
        EXPECT_EQ(shell->alertsLabel->text(), c.chip) << c.name;
        EXPECT_EQ(shell->turretStrip->detail(TurretStrip::Alerts), c.turret) << c.name;
        EXPECT_EQ(shell->turretStrip->level(TurretStrip::Alerts), 1.0) << c.name;
        EXPECT_EQ(AlertWebhook::instance().queue().size(), qsizetype(i + 1)) << c.name;
    }
    EXPECT_TRUE(logged("Shell received alertFired — ALERT  ES  >= 5000.00  @  5001.50"));

    testing_support::storeSetting(QLatin1String(kWebhookEnabledKey), false);
    emit model->alertFired(priceAlert, 5002);
    EXPECT_EQ(AlertWebhook::instance().queue().size(), qsizetype(cases.size())) << "webhook off";
}

TEST_F(MarketDockHandlersTest, AlertsModelChangesSyncChartLinesAndReloadsReconcileLevels)
{
    shell->onAddAlertsPanel();
    AlertsWindow* window = shell->marketDockState->alertsWindow;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(shell->marketDockState->chartAlertLineSyncs, 1) << "once at build";
    window->model()->addAlert(AlertEntry{});
    EXPECT_EQ(shell->marketDockState->chartAlertLineSyncs, 2);
    EXPECT_FALSE(window->model()->entries().front().id.isEmpty());
    EXPECT_TRUE(window->model()->entries().front().created.isValid());

    emit window->modelReloaded();
    emit LevelsStore::instance().levelsChanged(QStringLiteral("ES"));
    EXPECT_EQ(shell->marketDockState->levelAlertReconciles, 2);
}

TEST_F(MarketDockHandlersTest, ScannerHitsReachTheStatusLineOnlyThroughAnOpenAlertsDock)
{
    shell->onAddScannerPanel();
    ScannerWindow* scanner = shell->marketDockState->scannerWindow;
    ASSERT_NE(scanner, nullptr);

    emit scanner->scanHit(QStringLiteral("TSLA"), QStringLiteral("TSLA RVOL spike"));
    EXPECT_TRUE(shell->statusBar()->currentMessage().isEmpty()) << "no alerts dock";

    shell->onAddAlertsPanel();
    AlertsModel* model = shell->marketDockState->alertsWindow->model();
    emit scanner->scanHit(QStringLiteral("TSLA"), QStringLiteral("   "));
    EXPECT_TRUE(model->fireLog().isEmpty()) << "blank label";
    emit scanner->scanHit(QStringLiteral("TSLA,NFLX"), QStringLiteral("Gap up > 4%"));
    ASSERT_EQ(model->fireLog().size(), 1);
    EXPECT_EQ(model->fireLog().first().symbol, QStringLiteral("TSLA,NFLX"));
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Gap up > 4%"));
}

TEST_F(MarketDockHandlersTest, CalendarRefreshLightsTheEconChannel)
{
    shell->onAddEconCalendarPanel();
    ASSERT_NE(shell->marketDockState->econCalendarWindow, nullptr);
    EXPECT_TRUE(shell->turretStrip->isWired(TurretStrip::Econ));
    shell->marketDockState->econCalendarWindow->model()->setEvents({EconEvent{}});
    EXPECT_EQ(shell->turretStrip->detail(TurretStrip::Econ), QStringLiteral("calendar refreshed"));
    EXPECT_DOUBLE_EQ(shell->turretStrip->level(TurretStrip::Econ), 0.6);
}

// -- missing targets --

TEST_F(MarketDockHandlersTest, HandlersWithoutTheirTargetDoNothing)
{
    struct Case {
        const char* name;
        std::function<void(MainShellWindow&)> act;
        std::function<bool(MainShellWindow&)> untouched;
    };
    const auto noMessage = [](MainShellWindow& s) { return s.statusBar()->currentMessage().isEmpty(); };
    const std::vector<Case> cases = {
        {"tape batch without a tape", [](MainShellWindow& s) { onTimeSalesTrades(&s, {print("ES", 1)}); }, noMessage},
        {"spot trail without a gamma window",
         [](MainShellWindow&) { onGammaSpotTrades(nullptr, {print("ES", 1)}); }, noMessage},
        {"quote book without a tile", [](MainShellWindow& s) { onQuoteDepthBook(&s, QStringLiteral("ES"), bookWithBest(1, 2)); },
         noMessage},
        {"chain switch without a chain",
         [](MainShellWindow& s) { switchOptionsChainSymbol(&s, QStringLiteral("QQQ")); }, noMessage},
        {"scan hit without an alerts dock",
         [](MainShellWindow& s) { onScanHit(&s, QStringLiteral("ES"), QStringLiteral("hit")); }, noMessage},
        {"main gamma retitle without its dock", [](MainShellWindow& s) { s.retitleGexDock(QStringLiteral("SPX")); },
         [](MainShellWindow& s) { return s.panelState->singletonDocks.isEmpty(); }},
        {"extra gamma retitle of a closed dock",
         [](MainShellWindow& s) { s.retitleExtraGexDock(nullptr, QStringLiteral("SPX")); }, noMessage},
        // Nothing is sent, but the panel's symbol still moves for the stream that comes later.
        {"trade subscription without a stream",
         [](MainShellWindow& s) { s.retargetTradeSubscription(s.marketDockState->tpoTradeSymbol, QStringLiteral("ES")); },
         [](MainShellWindow& s) { return s.marketDockState->tpoTradeSymbol == QLatin1String("ES"); }},
        {"turret post without a strip",
         [](MainShellWindow& s) {
             delete s.turretStrip.data();
             s.postAlertToTurret(AlertEntry{}, 1);
             onEconCalendarReset(&s);
         },
         noMessage},
        {"calendar refresh when the strip is gone",
         [](MainShellWindow& s) {
             delete s.turretStrip.data();
             s.onAddEconCalendarPanel();
             s.marketDockState->econCalendarWindow->model()->setEvents({EconEvent{}});
         },
         [](MainShellWindow& s) { return s.marketDockState->econCalendarWindow && s.marketDockState->econCalendarWindow->model()->rowCount() == 1; }},
        {"broker connections without the menu action",
         [](MainShellWindow& s) {
             delete s.connectionsAction.data();
             s.onAddOptionsChainPanel();
             emit s.marketDockState->optionsChainWindow->openBrokerConnectionsRequested();
         },
         noMessage},
        {"alert fire without a chip or alerts dock",
         [](MainShellWindow& s) {
             delete s.alertsLabel.data();
             s.onAlertFired(AlertEntry{}, 1);
         },
         [](MainShellWindow& s) { return s.statusBar()->currentMessage().startsWith(QLatin1String("ALERT  ")); }},
    };
    for (const Case& c : cases) {
        auto fresh = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        c.act(*fresh);
        EXPECT_TRUE(c.untouched(*fresh)) << c.name;
    }

}

} // namespace
} // namespace veltrane
