#include "shell/MainShellWindow.h"
#include "shell/ShellInvoke.h"
#include "shell/ShellPanelHelpers.h"
#include "shell/ShellTradeDockState.h"

#include "alerts/AlertsWindow.h"
#include "engine/EngineHandle.h"
#include "charts/ChartCanvasV3.h"
#include "marketdata/LinkGroupManager.h"
#include "marketdata/SymbolBus.h"
#include "panels/news/WikiBuzzWindow.h"
#include "panels/framework/LinkGroupDock.h"
#include "panels/framework/SymbolQuoteWindow.h"
#include "paper/PaperZorevavEngine.h"
#include "panels/briefings/DailyBriefingWindow.h"
#include "panels/briefings/MorningPacketWindow.h"
#include "panels/briefings/TradeIdeaWindow.h"
#include "panels/duzatools/HotkeyCheatSheet.h"
#include "shell/CommandRegistry.h"

#include <QLineEdit>
#include <QTableWidget>

#include "panels/duzatools/RiskDashboardWindow.h"
#include "panels/fundamentals/CompanyPanelFrame.h"
#include "panels/fundamentals/PeerComparisonWindow.h"
#include "panels/planning/SymbolSwitcherDialog.h"
#include "panels/planning/TrailStopWindow.h"
#include "panels/sectors/CotReportWindow.h"
#include "panels/statistics/BarAnalysisPanel.h"
#include "panels/statistics/GrangerCausalityWindow.h"
#include "panels/statistics/HurstDfaWindow.h"
#include "panels/statistics/PatternRecognitionWindow.h"
#include "marketdata/BarCache.h"
#include "marketdata/BarFeed.h"
#include "panels/sectors/DarkPoolWindow.h"
#include "panels/ownership/AnalystRatingsWindow.h"
#include "panels/ownership/InsiderActivityWindow.h"
#include "panels/ownership/InstitutionalOwnershipWindow.h"
#include "panels/options/AggregateGreeksWindow.h"
#include "shell/PanelKindDocks.h"
#include "shell/PanelKinds.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellPanelState.h"
#include "ui/Fnv1a64.h"
#include "ui/PendingPanel.h"
#include "zorevav/PositionsWindow.h"

#include "BackendStandin.h"
#include "LogTestSupport.h"
#include "ShellTestSupport.h"
#include "StandinOnLoopback.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <string>
#include <typeinfo>

namespace veltrane {
namespace {

// The shell sits in a smart pointer of the base fixture, so a test can replace it. Docks and
// windows fetched from the old shell must not be used after that.
class PanelKindsTest : public testing_support::SkippedStartupShellFixture {
protected:
    void showShell()
    {
        // A fixed size and an exposed window give the dock areas real geometry, which onEdge()
        // reads.
        shell->resize(1400, 900);
        shell->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    }

    static const PanelKind& kind(const char* stem)
    {
        const PanelKind* found = findPanelKind(QLatin1String(stem));
        EXPECT_NE(found, nullptr) << stem;
        // The function returns a reference, so an unknown stem needs an object to refer to. The
        // failure is recorded and the test goes on with an empty row instead of dereferencing
        // null.
        static const PanelKind none{};
        return found ? *found : none;
    }

    bool open(const PanelKind& k)
    {
        // Goes by the slot's name, derived from the table row, and looks among all the slot hosts;
        // the test needs no C++ member for each kind.
        return callAddPanelSlot(shell->addPanelSlotHosts(), panelKindSlot(k));
    }
    bool open(const char* stem) { return open(kind(stem)); }

    // Gives null for a key under which nothing is kept, and tests use that to show that a panel
    // has not been opened.
    ads::CDockWidget* kept(const QString& dockKey) const { return shell->panelState->singletonDocks.value(dockKey); }
    // The dock key can differ from the stem and from the panel key, so it is taken from the row:
    // "Chokepoint" is kept under "chokepoints".
    ads::CDockWidget* keptKind(const char* stem) const { return kept(panelKindDockKey(kind(stem))); }

    // A docked stand-in kept under `key`, as another slot would have left it.
    ads::CDockWidget* placeKept(const char* key, ads::DockWidgetArea area)
    {
        ads::CDockWidget* dock = makeSingletonDock(shell.get(), QLatin1String(key) + QStringLiteral("-standin"),
                                                   QLatin1String(key), [](ads::CDockWidget* parent) {
                                                       return new QWidget(parent);
                                                   });
        // Filing the dock under the key is what lets a later tab placement find it as its anchor;
        // being in the dock manager alone would not tie it to the key.
        shell->panelState->singletonDocks.insert(QLatin1String(key), dock);
        shell->dockManager->addDockWidget(area, dock);
        return dock;
    }

    // Which side of the dock manager the dock's area sits on, read from its geometry.
    bool onEdge(const ads::CDockWidget* dock, ads::DockWidgetArea edge) const
    {
        const QWidget* area = dock->dockAreaWidget();
        // A dock that sits in no area is on no edge.
        if (!area)
            return false;
        const QRect r(area->mapTo(shell->dockManager, QPoint(0, 0)), area->size());
        const QSize s = shell->dockManager->size();
        // An area counts as on an edge when its centre lies in that half and its border comes
        // within 4 pixels of the manager's. In a manager 1400 wide the centre must be past 700 and
        // right() at least 1396; a flush area has 1399, since QRect counts the last pixel inside.
        switch (edge) {
        case ads::RightDockWidgetArea:
            return r.center().x() > s.width() / 2 && r.right() >= s.width() - 4;
        case ads::BottomDockWidgetArea:
            return r.center().y() > s.height() / 2 && r.bottom() >= s.height() - 4;
        case ads::TopDockWidgetArea:
            return r.center().y() < s.height() / 2 && r.top() <= 4;
        default:
            return true;  // the centre is whatever the edges leave
        }
    }

    // Clamped because substr throws when the start lies past the end, which would happen if the
    // log had become shorter since the mark was taken.
    static std::string loggedSince(std::size_t from) { return logText().substr(std::min(from, logText().size())); }
};

// -- the table --

TEST_F(PanelKindsTest, TableHoldsEveryKindOnceWithItsOwnNameAndDockKey)
{
    const QList<PanelKind>& kinds = panelKinds();
    ASSERT_EQ(kinds.size(), 162);
    QSet<QString> stems;
    QSet<QString> names;
    QSet<QString> dockKeys;
    int creators = 0;
    for (const PanelKind& k : kinds) {
        SCOPED_TRACE(k.stem);
        // The three checks come before the inserts, since afterwards each row would find itself in
        // the sets.
        EXPECT_FALSE(stems.contains(QLatin1String(k.stem)));
        EXPECT_FALSE(names.contains(panelKindObjectName(k)));
        EXPECT_FALSE(dockKeys.contains(panelKindDockKey(k)));
        stems.insert(QLatin1String(k.stem));
        names.insert(panelKindObjectName(k));
        dockKeys.insert(panelKindDockKey(k));
        // Counts the kinds flagged as having a creator of their own; the slice test treats these
        // differently.
        creators += k.has(kKindCreator) ? 1 : 0;
        // The lookup wants a full signature, hence the "()" added to the bare slot name. An empty
        // owner means that no host has the slot.
        EXPECT_TRUE(hostedMethod(shell->addPanelSlotHosts(), panelKindSlot(k) + "()").owner) << "no slot";
    }
    EXPECT_EQ(creators, 33);
    // Two kinds, one title.
    EXPECT_STREQ(kind("BankStress").title, "Bank Stress");
    EXPECT_STREQ(kind("BankFinancials").title, "Bank Stress");
}

TEST_F(PanelKindsTest, NamesKeysAndWindowsFollowTheStemUnlessTheKindSaysOtherwise)
{
    // Four names derived from one stem. The key appears in the log line written when a dock is
    // brought forward, and the dock key is the entry in singletonDocks; a kind may override either
    // without the other.
    struct Case {
        const char* stem;
        const char* objectName;
        const char* key;
        const char* dockKey;
        const char* windowClass;
    };
    // OptionsGreeks shows the plain rule: dashed lower case plus "-panel", a lower first letter
    // for both keys, and "Window" after the stem. Others depart from it in one place or more:
    // NyFedRrp has key "nyFedRrp" but dock key "nyfedRrp", and Granger has its own object name and
    // class. An empty key marks a kind without one, which still has a dock key.
    const Case cases[] = {
        {"OptionsGreeks", "options-greeks-panel", "optionsGreeks", "optionsGreeks", "OptionsGreeksWindow"},
        {"CorrelationMatrix", "correlation-panel", "correlation", "correlation", "CorrelationMatrixWindow"},
        {"NyFedRrp", "nyfed-rrp-panel", "nyFedRrp", "nyfedRrp", "NyFedRrpWindow"},
        {"WalkForward", "walkforward-panel", "walkForward", "walkForward", "WalkForwardWindow"},
        {"VolSurface3D", "vol-surface-3d-panel", "volSurface3D", "volSurface3D", "VolSurface3DWindow"},
        {"SRDetector", "sr-detector-panel", "srDetector", "srDetector", "SRDetectorWindow"},
        {"Granger", "granger-causality-panel", "granger", "granger", "GrangerCausalityWindow"},
        {"PatternRecognition", "pattern-recognition-panel", "patternRec", "patternRec", "PatternRecognitionWindow"},
        {"CorrNet", "correlation-network-panel", "corrNet", "corrNet", "CorrelationNetworkWindow"},
        {"PreMarketScanner", "premarket-scanner-panel", "preMarketScanner", "preMarketScanner",
         "PreMarketScannerWindow"},
        {"Chokepoint", "chokepoint-panel", "chokepoint", "chokepoints", "ChokepointMonitorWindow"},
        {"PutCallRatio", "put-call-ratio-panel", "putCallRatio", "put-call-ratio-panel", "PutCallRatioWindow"},
        {"BankFinancials", "bank-financials-panel", "bankFinancials", "bankFinancials", "BankFinancialsWindow"},
        {"RegSho", "regsho-panel", "regSho", "regsho", "RegShoWindow"},
        {"StatArbScanner", "statarb-scanner-panel", "statArb", "statArb", "StatArbScannerWindow"},
        {"InstitutionalOwnership", "institutional-ownership-panel", "institutionalOwnership", "ownership",
         "InstitutionalOwnershipWindow"},
        {"FundBrowser", "fund-browser-panel", "fundBrowser", "fundBrowser", "FundBrowserWindow"},
        {"CryptoFunding", "crypto-funding-panel", "", "cryptoFunding", "CryptoFundingWindow"},
        {"EarningsCalendar", "earnings-calendar-panel", "", "earningsCalendar", "EarningsCalendarWindow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem);
        const PanelKind& k = kind(c.stem);
        EXPECT_EQ(panelKindObjectName(k), QLatin1String(c.objectName));
        EXPECT_EQ(panelKindKey(k), QLatin1String(c.key));
        EXPECT_EQ(panelKindDockKey(k), QLatin1String(c.dockKey));
        EXPECT_EQ(panelKindWindowClass(k), QLatin1String(c.windowClass));
    }

    // Collected in table order, so moving one of these rows changes the expected list as well.
    QStringList keyless;
    for (const PanelKind& k : panelKinds()) {
        if (panelKindKey(k).isEmpty())
            keyless.append(QLatin1String(k.stem));
    }
    EXPECT_EQ(keyless, (QStringList{"CryptoFunding", "DeribitOptions", "CryptoOi", "StablecoinPeg", "EarningsCalendar",
                                    "SpreadChart", "MultiChart"}));
}

TEST_F(PanelKindsTest, EveryTabAnchorIsAKindOrACorePanel)
{
    // Dock keys of panels that can serve as anchors without being rows of the kind table.
    QSet<QString> known{"positions", "orderEntry", "optionsChain", "symbolQuote", "scanner",
                        "domV2",     "journal",    "backtest",     "econCalendar"};
    // Filled completely before any anchor is checked, because a kind may name an anchor that
    // stands further down the table.
    for (const PanelKind& k : panelKinds())
        known.insert(panelKindDockKey(k));
    for (const PanelKind& k : panelKinds()) {
        // Null means that the kind does not join another panel's tabs.
        if (k.tabAnchor) {
            EXPECT_TRUE(known.contains(QLatin1String(k.tabAnchor))) << k.stem << " -> " << k.tabAnchor;
        }
    }
}

TEST_F(PanelKindsTest, TheRatesAndCreditKindsOpenTheirOwnPanelsNotPlaceholders)
{
    showShell();
    shell->workspaceReady = true;
    const char* const stems[] = {"NetLiquidity",   "MoneySupply",     "BankCredit",    "LoanDelinquency", "DebtComposition",
                                 "TreasuryBuybacks", "FedFunding",    "NyFedRrp",      "TreasuryAuctions", "FxSwapLines",
                                 "YieldSpread",     "TreasuryFiscal", "TipsBreakeven", "CreditSpreads",   "BankStress",
                                 "Cds",             "FinancialStress", "BankFinancials"};
    for (const char* stem : stems) {
        SCOPED_TRACE(stem);
        const PanelKind& k = kind(stem);
        ASSERT_TRUE(open(k));
        ads::CDockWidget* dock = kept(panelKindDockKey(k));
        ASSERT_NE(dock, nullptr);
        EXPECT_EQ(dock->objectName(), panelKindObjectName(k));
        // PendingPanel is the placeholder, so a failed cast is the good outcome here.
        EXPECT_EQ(qobject_cast<PendingPanel*>(dock->widget()), nullptr);
        // The meta-object reports the qualified name, as in "veltrane::NyFedRrpWindow". This works
        // only for classes that declare Q_OBJECT; one without it would report its base class.
        EXPECT_EQ(QString::fromLatin1(dock->widget()->metaObject()->className()),
                  QStringLiteral("veltrane::") + panelKindWindowClass(k));
    }
}

// -- every slot --

// A shell holding every kind's dock at once spends most of its time laying them out: the
// kinds are opened in slices, each slice in a shell of its own.
constexpr int kPanelKindSlices = 8;

// The parameter is the index of the slice's first row.
class PanelKindSliceTest : public PanelKindsTest, public ::testing::WithParamInterface<int> {
};

TEST_P(PanelKindSliceTest, EverySlotBuildsItsDockOnceAndBringsTheSameDockForwardAfterwards)
{
    showShell();
    shell->workspaceReady = true;
    const QList<PanelKind>& kinds = panelKinds();
    // Steps through every eighth row from the parameter on. Slice 0 opens rows 0, 8 and so on up
    // to 160. With 162 rows, slices 0 and 1 get 21 kinds and the other six get 20, so each row is
    // opened in exactly one slice.
    for (qsizetype i = GetParam(); i < kinds.size(); i += kPanelKindSlices) {
        const PanelKind& k = kinds.at(i);
        SCOPED_TRACE(k.stem);
        const QString dockKey = panelKindDockKey(k);
        ASSERT_TRUE(open(k));
        ads::CDockWidget* dock = kept(dockKey);
        ASSERT_NE(dock, nullptr);
        EXPECT_EQ(dock->objectName(), panelKindObjectName(k));
        EXPECT_EQ(dock->property("i18nEnglish").toString(), QString::fromUtf8(k.title));
        // Closing must only hide the dock: singletonDocks keeps the pointer, and the second
        // opening below uses it again.
        EXPECT_FALSE(dock->features().testFlag(ads::CDockWidget::DockWidgetDeleteOnClose));
        QWidget* window = dock->widget();
        ASSERT_NE(window, nullptr);
        // Kinds with a creator are spared both checks. In the class check the final E closes a
        // nested name in the Itanium mangling used by GCC and Clang, as in
        // "N8veltrane19OptionsGreeksWindowE".
        if (!k.has(kKindCreator)) {
            EXPECT_EQ(shell->panelState->panelKindWindows.value(QLatin1String(k.stem)), window);
            // The dynamic type: a window class need not declare its own meta-object.
            EXPECT_TRUE(QString::fromLatin1(typeid(*window).name()).endsWith(panelKindWindowClass(k) + QLatin1Char('E')))
                << typeid(*window).name();
        }
        // A tab anchor outranks the Float placement, so a kind that has both is expected docked.
        // This holds while the shell is visible; a hidden one does not float its kinds.
        EXPECT_EQ(k.place == PanelPlace::Float && !k.tabAnchor, dock->isFloating());

        // Taken before the second opening, which must not add a dock to the manager.
        const qsizetype docks = shell->dockManager->dockWidgetsMap().size();
        // Closed first, so that the second opening has something to bring back.
        dock->toggleView(false);
        // Marks the end of the log, so that lines from the first opening cannot satisfy the search
        // below.
        const std::size_t before = logText().size();
        ASSERT_TRUE(open(k));
        EXPECT_EQ(kept(dockKey), dock);
        EXPECT_EQ(dock->widget(), window);
        EXPECT_EQ(shell->dockManager->dockWidgetsMap().size(), docks);
        EXPECT_FALSE(dock->isClosed());
        const std::string log = loggedSince(before);
        const QString key = panelKindKey(k);
        // A kind without a key comes back without the surfaceSingletonDock line; for the others
        // the line carries the panel key, not the dock key.
        if (key.isEmpty())
            EXPECT_EQ(log.find("surfaceSingletonDock["), std::string::npos);
        else
            EXPECT_NE(log.find("surfaceSingletonDock[" + key.toStdString() + "]: EXIT"), std::string::npos);
    }
}

// Range leaves out its end, giving 0 to 7. It has to use the same constant as the loop's step, or
// rows would be opened twice or not at all.
INSTANTIATE_TEST_SUITE_P(Slices, PanelKindSliceTest, ::testing::Range(0, kPanelKindSlices));

TEST_F(PanelKindsTest, WindowsGetTheInputsTheirKindTakes)
{
    // Set before the panels open, because the first check is about what a window shows straight
    // after its creation.
    shell->symbolBus->setSymbol(QStringLiteral("NQ"));
    ASSERT_TRUE(open("PeerComparison"));
    auto* peers = qobject_cast<PeerComparisonWindow*>(keptKind("PeerComparison")->widget());
    ASSERT_NE(peers, nullptr);
    ASSERT_NE(peers->bus, nullptr);
    EXPECT_EQ(peers->bus->symbol(), shell->symbolBus->symbol())
        << "its dock's group bus, in group 1 on the active symbol";
    // A link-group kind shows its group's symbol from its first opening.
    EXPECT_EQ(peers->symbol, QStringLiteral("NQ"));
    ASSERT_TRUE(open("CotReport"));
    auto* cot = qobject_cast<CotReportWindow*>(keptKind("CotReport")->widget());
    ASSERT_NE(cot, nullptr);
    EXPECT_EQ(cot->linkedRoot(), QStringLiteral("NQ"));
    shell->symbolBus->setSymbol(QStringLiteral("MCLZ5"));
    // The report takes a futures root, not a contract: MCLZ5 arrives as CL, without the leading M
    // and the month and year code Z5.
    EXPECT_EQ(cot->linkedRoot(), QStringLiteral("CL"));
    // Every dock offers the link-group menu, a kind that does not ask for it too.
    EXPECT_FALSE(keptKind("CotReport")->findChildren<QMenu*>(Qt::FindDirectChildrenOnly).isEmpty());
    EXPECT_FALSE(keptKind("PeerComparison")->findChildren<QMenu*>(Qt::FindDirectChildrenOnly).isEmpty());
}

// -- the kinds with their own steps --

TEST_F(PanelKindsTest, TheBarAnalysisKindsOpenTheirOwnPanelsThatFollowTheShellsBus)
{
    for (const char* stem : {"HmmRegime", "Cvd", "RegimeClassifier", "SRDetector", "HurstDfa", "VolForecast", "Cusum",
                             "AnomalyDetector"}) {
        SCOPED_TRACE(stem);
        ASSERT_TRUE(open(stem));
        auto* panel = qobject_cast<BarAnalysisPanel*>(keptKind(stem)->widget());
        // The cast fails for a placeholder, so passing it shows that the kind has its real panel.
        ASSERT_NE(panel, nullptr) << "not a stand-in";
        shell->symbolBus->setSymbol(QStringLiteral("MSFT"));
        EXPECT_EQ(panel->symbol(), QStringLiteral("MSFT"));
        // Moves the bus away from MSFT, so that the next pass makes a real change of symbol and
        // its panel must react to it.
        shell->symbolBus->setSymbol(QStringLiteral("AAPL"));
    }
}

TEST_F(PanelKindsTest, ThePairKindsHaveTheBarFeedWatchBothLegs)
{
    for (const char* stem : {"Cointegration", "KalmanHedge"}) {
        SCOPED_TRACE(stem);
        ASSERT_TRUE(open(stem));
        auto* panel = qobject_cast<BarAnalysisPanel*>(keptKind(stem)->widget());
        ASSERT_NE(panel, nullptr) << "not a stand-in";
    }
    // Nothing is typed in this test, and neither KO nor PEP is among the feed's default symbols,
    // so opening the panels must have announced both legs.
    EXPECT_TRUE(shell->barFeed->watchedSymbols().contains(QStringLiteral("KO")));
    EXPECT_TRUE(shell->barFeed->watchedSymbols().contains(QStringLiteral("PEP")));
}

TEST_F(PanelKindsTest, GrangerHasTheBarFeedWatchTheLegsItIsGiven)
{
    ASSERT_TRUE(open("Granger"));
    auto* panel = qobject_cast<GrangerCausalityWindow*>(keptKind("Granger")->widget());
    ASSERT_NE(panel, nullptr) << "not a stand-in";
    // The first two line edits found are taken as X and Y. A spin box owns a line edit too, so the
    // list can be longer than the visible symbol fields.
    const QList<QLineEdit*> fields = panel->findChildren<QLineEdit*>();
    ASSERT_GE(fields.size(), 2) << "X and Y, then the lag box's own editor";
    fields[0]->setText(QStringLiteral("xom"));
    fields[1]->setText(QStringLiteral("cvx"));
    // The legs go in as "xom" and "cvx"; after the run the feed must list them in upper case.
    panel->onRun();
    EXPECT_TRUE(shell->barFeed->watchedSymbols().contains(QStringLiteral("XOM")));
    EXPECT_TRUE(shell->barFeed->watchedSymbols().contains(QStringLiteral("CVX")));
}

TEST_F(PanelKindsTest, TheBarPanelsRecomputeWhenTheFeedLandsBarsOfTheirSymbol)
{
    EngineHandle engine;
    // Without this, make_unique would build the new shell while the old one was still alive.
    shell.reset();
    shell = std::make_unique<MainShellWindow>(&engine, nullptr, nullptr, true);
    ASSERT_NE(shell->barFeed, nullptr);
    const QString symbol = QStringLiteral("LANDS");
    const char* stems[] = {"VolForecast", "Cusum", "AnomalyDetector", "PatternRecognition"};
    for (const char* stem : stems)
        ASSERT_TRUE(open(stem)) << stem;
    shell->symbolBus->setSymbol(symbol);
    // PatternRecognitionWindow is not a BarAnalysisPanel and has its own way of telling that bars
    // arrived, so it is tried first and the second cast is left to the other kinds.
    const auto fed = [this](const char* stem) {
        QWidget* widget = keptKind(stem)->widget();
        if (auto* pattern = qobject_cast<PatternRecognitionWindow*>(widget))
            return pattern->hasData();
        return qobject_cast<BarAnalysisPanel*>(widget)->barsReceived() > 0;
    };
    // The panels have now asked for LANDS and found nothing. Those empty answers sit in the bar
    // cache, which is why its clock is moved later on.
    for (const char* stem : stems)
        EXPECT_FALSE(fed(stem)) << stem << " has nothing to read yet";

    std::vector<EngineBar> bars;
    // 120 bars, 86400 seconds or one day apart. The remainders by 7 and 5 keep the prices moving,
    // so the analyses do not get a flat series.
    for (int i = 0; i < 120; ++i)
        bars.push_back({1'704'153'600 + i * 86400LL, 100.0 + i % 7, 102.0 + i % 7, 98.0 + i % 7, 100.0 + i % 5, 1000, 0, 0});
    // The engine files bars under the FNV-1a hash of the symbol, so the panels find them only if
    // they ask with the hash of the same spelling.
    engine.ingestBars(fnv1a64(symbol), bars);
    // The panels' empty reads have aged out of the bar cache.
    BarCache::instance().setClock([] {
        // Real steady time plus 10,000,000,000 nanoseconds: the cache believes that ten more
        // seconds have passed, while its clock still runs forward.
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                   .count() +
               10'000'000'000;
    });
    // Bars put straight into the engine bypass the feed, so its signal is sent by hand. The panels
    // must read within this call, while the shifted clock still applies.
    emit shell->barFeed->barsIngested(symbol, static_cast<int>(bars.size()));
    // The cache is one instance for the process, so the test's clock must not stay behind for
    // later tests.
    BarCache::instance().setClock({});
    for (const char* stem : stems)
        EXPECT_TRUE(fed(stem)) << stem;
}

TEST_F(PanelKindsTest, ASymbolTypedIntoABarPanelIsWatchedByTheBarFeed)
{
    const struct {
        const char* stem;
        const char* typed;
    } cases[] = {{"Cusum", "ROKU"}, {"PatternRecognition", "ADBE"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stem);
        const QString typed = QLatin1String(c.typed);
        // A symbol the feed watches anyway would pass without the panel's announcement.
        ASSERT_FALSE(shell->barFeed->watchedSymbols().contains(typed));
        ASSERT_TRUE(open(c.stem));
        // Takes the first line edit found in the panel as its symbol field.
        auto* field = keptKind(c.stem)->widget()->findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        field->setText(typed.toLower());
        // QLineEdit sends editingFinished on Return or loss of focus, not from setText, so the
        // test sends it itself.
        emit field->editingFinished();
        EXPECT_TRUE(shell->barFeed->watchedSymbols().contains(typed));
    }
}

// The road of a typed symbol over a real socket: the field's edit makes the shell's bar feed
// ask the backend stand-in for the symbol's history, and the panel recomputes the moment it
// lands, without waiting for a tick or a bar cache copy to age.
class BarPanelTypedSymbolTest : public PanelKindsTest, protected testing_support::StandinOnLoopback {
protected:
    void SetUp() override
    {
        PanelKindsTest::SetUp();
        ASSERT_TRUE(startStandin());
        shell.reset();
        shell = std::make_unique<MainShellWindow>(&engine, nullptr, nullptr, true);
        ASSERT_NE(shell->barFeed, nullptr);
    }

    void TearDown() override
    {
        shell.reset();
        stopStandin();
        PanelKindsTest::TearDown();
    }

    // Members of a derived class are destroyed before those of its base, so the engine would go
    // before the shell if TearDown did not reset the shell first.
    EngineHandle engine;
};

TEST_F(BarPanelTypedSymbolTest, EveryBarPanelHasItsTypedSymbolFedAndRecomputesWhenItsBarsLand)
{
    // Each panel gets a symbol that no other case uses, so bars fetched for one cannot make a
    // later one pass.
    const struct {
        const char* stem;
        const char* typed;
    } cases[] = {
        {"HmmRegime", "KO"},         {"Cvd", "PEP"},          {"RegimeClassifier", "XOM"}, {"SRDetector", "CVX"},
        {"FftPeriodogram", "JPM"},   {"RegressionChannel", "BAC"}, {"Obv", "WMT"},      {"WilliamsR", "DIS"},
        {"Choppiness", "INTC"},      {"Donchian", "CSCO"},    {"Ichimoku", "ORCL"},       {"Squeeze", "IBM"},
        {"PivotPoints", "PFE"},      {"Fibonacci", "MRK"},    {"AnchoredVwap", "VZ"},     {"HurstDfa", "BA"},
        {"VolForecast", "CAT"},      {"Cusum", "HD"},         {"AnomalyDetector", "NKE"}, {"PatternRecognition", "UNH"},
    };
    showShell();
    // One spy serves all the cases and its record keeps growing, so a landing is recognised by its
    // symbol and not by the number of signals.
    QSignalSpy landed(shell->barFeed, &BarFeed::barsIngested);
    const auto fed = [](QWidget* widget) {
        if (auto* pattern = qobject_cast<PatternRecognitionWindow*>(widget))
            return pattern->hasData();
        // The Hurst panel reads its own lookback of bars.
        if (auto* hurst = qobject_cast<HurstDfaWindow*>(widget))
            return hurst->barsUsed() > 0;
        // Comes after the Hurst test because that window is a BarAnalysisPanel as well and would
        // be caught here. Any other widget yields null and counts as not fed.
        auto* panel = qobject_cast<BarAnalysisPanel*>(widget);
        return panel && panel->barsReceived() > 0;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stem);
        const QString typed = QLatin1String(c.typed);
        // The feed asks for its default symbols by itself, so with one of those the typed edit
        // would prove nothing.
        ASSERT_FALSE(BarFeed::defaultSymbols().contains(typed));
        ASSERT_TRUE(open(c.stem));
        ads::CDockWidget* dock = keptKind(c.stem);
        ASSERT_NE(dock, nullptr);
        // The docks of earlier cases stay open in this shell; this brings the current one to the
        // front.
        dock->toggleView(true);
        dock->setAsCurrentTab();
        QWidget* widget = dock->widget();
        auto* field = widget->findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        field->setText(typed.toLower());
        emit field->editingFinished();
        EXPECT_FALSE(fed(widget)) << "nothing of " << c.typed << " is in the engine yet";
        // The symbol is already on the watch list when the edit returns, before any bars have come
        // back.
        EXPECT_TRUE(shell->barFeed->watchedSymbols().contains(typed));

        // The panel hears the feed before this spy does: once the spy has the symbol the
        // panel has read its bars.
        const auto symbolLanded = [&] {
            // The first argument of barsIngested is the symbol.
            return std::any_of(landed.cbegin(), landed.cend(),
                               [&](const QList<QVariant>& signal) { return signal.at(0).toString() == typed; });
        };
        // The wait runs the event loop, which lets the socket traffic through, and ends as soon as
        // the symbol has landed; 15 seconds is only the upper limit.
        ASSERT_TRUE(QTest::qWaitFor(symbolLanded, 15000)) << c.typed << " never landed";
        EXPECT_TRUE(fed(widget)) << c.typed << " landed but the panel did not read it";
    }
}

// The trailing stop reads the bars of whatever symbol is typed into it: the feed asks the
// backend for them and the panel reads them as they land, instead of awaiting them for ever.
TEST_F(BarPanelTypedSymbolTest, TheTrailStopHasItsTypedSymbolFedAndReadsItsBarsWhenTheyLand)
{
    showShell();
    QSignalSpy landed(shell->barFeed, &BarFeed::barsIngested);
    shell->onAddTrailStopPanel();
    // The trailing stop window is fetched from the trade dock state, where the shell keeps a
    // pointer to it, and not through the kind table.
    TrailStopWindow* trail = shell->tradeDockState->trailStopWindow;
    ASSERT_NE(trail, nullptr);
    const QString typed = QStringLiteral("MCD");
    ASSERT_FALSE(BarFeed::defaultSymbols().contains(typed));

    trail->symbolField()->setText(typed.toLower());
    emit trail->symbolField()->editingFinished();

    // The window takes "mcd" over as MCD at once, even though it has no bars for it yet.
    EXPECT_EQ(trail->symbol(), typed);
    EXPECT_FALSE(trail->hasBars()) << "nothing of MCD is in the engine yet";
    EXPECT_TRUE(shell->barFeed->watchedSymbols().contains(typed));
    const auto symbolLanded = [&] {
        return std::any_of(landed.cbegin(), landed.cend(),
                           [&](const QList<QVariant>& signal) { return signal.at(0).toString() == typed; });
    };
    // The condition is tested between rounds of event handling, so slots called directly by the
    // landing signal have finished when the wait returns. The window can be asked straight away.
    ASSERT_TRUE(QTest::qWaitFor(symbolLanded, 15000)) << "MCD never landed";
    EXPECT_TRUE(trail->hasBars()) << "MCD landed but the panel did not read it";
}

TEST_F(PanelKindsTest, PatternRecognitionFollowsTheShellsBus)
{
    ASSERT_TRUE(open("PatternRecognition"));
    // This window has a class of its own outside BarAnalysisPanel, so the loop over the bar
    // analysis kinds cannot cover it.
    auto* panel = qobject_cast<PatternRecognitionWindow*>(keptKind("PatternRecognition")->widget());
    ASSERT_NE(panel, nullptr) << "not a stand-in";
    shell->symbolBus->setSymbol(QStringLiteral("MSFT"));
    EXPECT_EQ(panel->symbol(), QStringLiteral("MSFT"));
    shell->symbolBus->setSymbol(QStringLiteral("AAPL"));
}

TEST_F(PanelKindsTest, RiskOpensPositionsFirstAndTabsIntoItsArea)
{
    showShell();
    // Makes sure that the positions dock found below was opened by the risk slot.
    ASSERT_EQ(kept(QStringLiteral("positions")), nullptr);
    ASSERT_TRUE(open("RiskDashboard"));
    ads::CDockWidget* positions = kept(QStringLiteral("positions"));
    ads::CDockWidget* risk = keptKind("RiskDashboard");
    ASSERT_NE(positions, nullptr);
    ASSERT_NE(risk, nullptr);
    ASSERT_NE(positions->dockAreaWidget(), nullptr);
    // Two docks in the same area are tabs of each other, and the newly opened one has to be the
    // tab in front.
    EXPECT_EQ(risk->dockAreaWidget(), positions->dockAreaWidget());
    EXPECT_TRUE(risk->isCurrentTab());
    auto* window = qobject_cast<RiskDashboardWindow*>(risk->widget());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(shell->tradeDockState->positionsWindow, nullptr);
    // The pointers are compared: the dashboard works on the very model of the positions window,
    // not on a copy.
    EXPECT_EQ(window->positionsModel(), shell->tradeDockState->positionsWindow->model());
}

TEST_F(PanelKindsTest, AggregateGreeksAlwaysGetsThePositionsModel)
{
    showShell();
    // With no positions window yet, the model found at the end can only come from one that the
    // creator opened.
    ASSERT_EQ(shell->tradeDockState->positionsWindow, nullptr);
    // Made by its creator directly (as a restored layout makes it), not through its menu slot.
    ads::CDockWidget* dock = shell->panelKindDocks->createPanelKindDock(QStringLiteral("AggregateGreeks"));
    ASSERT_NE(dock, nullptr);
    auto* window = qobject_cast<AggregateGreeksWindow*>(dock->widget());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(shell->tradeDockState->positionsWindow, nullptr) << "the positions panel opens first";
    EXPECT_EQ(window->positionsModel(), shell->tradeDockState->positionsWindow->model());
}

TEST_F(PanelKindsTest, BetaDeltaOpensPositionsFirstYetGoesToTheRightEdge)
{
    showShell();
    ASSERT_TRUE(open("BetaDelta"));
    ads::CDockWidget* positions = kept(QStringLiteral("positions"));
    ads::CDockWidget* beta = keptKind("BetaDelta");
    ASSERT_NE(positions, nullptr);
    ASSERT_NE(beta, nullptr);
    // Positions is opened for this kind as well, but the dock does not join its tabs: the order of
    // opening and the placement are separate matters.
    EXPECT_NE(beta->dockAreaWidget(), positions->dockAreaWidget());
    EXPECT_TRUE(onEdge(beta, ads::RightDockWidgetArea));
}

TEST_F(PanelKindsTest, MorningPacketGetsThePaperEngineAndNoAlertsModelWithoutOpeningAlerts)
{
    ASSERT_TRUE(open("MorningPacket"));
    // dynamic_cast recognises the class through C++ type information and so does not depend on the
    // window having its own meta-object.
    auto* packet = dynamic_cast<MorningPacketWindow*>(keptKind("MorningPacket")->widget());
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(shell->panelState->morningPacketWindow, packet);
    // With no alerts window open, the packet has to accept a null model. The last two checks make
    // sure that neither the alerts dock nor its window was made just to supply one.
    EXPECT_EQ(packet->alertsModel, nullptr);
    EXPECT_NE(packet->paperEngine(), nullptr);
    EXPECT_EQ(packet->paperEngine(), shell->paperEngine);
    EXPECT_EQ(kept(QStringLiteral("alerts")), nullptr);
    EXPECT_EQ(shell->marketDockState->alertsWindow, nullptr);
}

TEST_F(PanelKindsTest, BriefingAndIdeasGetTheEngineAndTheSymbolBus)
{
    ASSERT_TRUE(open("DailyBriefing"));
    ASSERT_TRUE(open("TradeIdea"));
    auto* briefing = dynamic_cast<DailyBriefingWindow*>(keptKind("DailyBriefing")->widget());
    auto* ideas = dynamic_cast<TradeIdeaWindow*>(keptKind("TradeIdea")->widget());
    ASSERT_NE(briefing, nullptr);
    ASSERT_NE(ideas, nullptr);
    // Both are handed the shell's one engine handle (this fixture's shell runs without one).
    EXPECT_EQ(ideas->engine(), briefing->engine());
    ASSERT_NE(shell->symbolBus, nullptr);
    // The window holds the bus of its dock's link group, so the comparison is between the symbols
    // and not between the two bus pointers.
    ASSERT_NE(ideas->symbolBus(), nullptr);
    EXPECT_EQ(ideas->symbolBus()->symbol(), shell->symbolBus->symbol())
        << "its dock's group bus, in group 1 on the active symbol";
}

TEST_F(PanelKindsTest, TabPlacementsJoinTheAnchorOnlyWhileItSitsInAnArea)
{
    // An anchor can be in one of three states: in an area, kept but outside any area, or absent.
    // Only the first lets the new dock join it; the other two lead to the fallback edge.
    struct Case {
        const char* stem;
        const char* anchorKey;
        bool anchorPresent;
        bool anchorInArea;
        ads::DockWidgetArea fallback;
    };
    // VolSurface runs through all three states with one anchor: it shares the area of
    // optionsGreeks first, then goes to the bottom edge twice. The other rows bring in the centre,
    // top and right placements.
    const Case cases[] = {
        {"VolSurface", "optionsGreeks", true, true, ads::BottomDockWidgetArea},
        {"VolSurface", "optionsGreeks", true, false, ads::BottomDockWidgetArea},
        {"VolSurface", "optionsGreeks", false, false, ads::BottomDockWidgetArea},
        {"TradeIdea", "statArb", true, true, ads::CenterDockWidgetArea},
        {"TradeIdea", "statArb", false, false, ads::CenterDockWidgetArea},
        {"YieldSpread", "yieldCurve", true, true, ads::TopDockWidgetArea},
        {"Notes", "symbolQuote", false, false, ads::RightDockWidgetArea},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stem) + (c.anchorPresent ? (c.anchorInArea ? " anchored" : " orphan") : " alone"));
        // A fresh shell for each case, because a dock kept from the previous one would just be
        // brought forward and its placement would not be decided again.
        shell.reset();
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        showShell();
        // Something on the left keeps the fallback edge apart from the centre.
        placeKept("left", ads::LeftDockWidgetArea);
        ads::CDockWidget* anchor = nullptr;
        if (c.anchorPresent) {
            anchor = placeKept(c.anchorKey, ads::LeftDockWidgetArea);
            // Taking the dock out of the manager leaves its entry in singletonDocks, so a lookup
            // by key still finds it, now without an area.
            if (!c.anchorInArea)
                shell->dockManager->removeDockWidget(anchor);
        }
        ASSERT_TRUE(open(c.stem));
        ads::CDockWidget* dock = keptKind(c.stem);
        ASSERT_NE(dock, nullptr);
        ASSERT_NE(dock->dockAreaWidget(), nullptr);
        if (c.anchorPresent && c.anchorInArea) {
            // The anchor stands on the left, away from each fallback edge, so sharing its area
            // cannot be mistaken for the fallback.
            EXPECT_EQ(dock->dockAreaWidget(), anchor->dockAreaWidget());
        } else {
            EXPECT_TRUE(!anchor || dock->dockAreaWidget() != anchor->dockAreaWidget());
            EXPECT_TRUE(onEdge(dock, c.fallback));
        }
    }
}

TEST_F(PanelKindsTest, FloatedKindDocksInTheCentreWhileTheWindowIsHidden)
{
    // showShell() is left out here. In a visible shell this kind would get a floating window of
    // its own.
    ASSERT_FALSE(shell->isVisible());
    ASSERT_TRUE(open("Housing"));
    ads::CDockWidget* dock = keptKind("Housing");
    ASSERT_NE(dock, nullptr);
    EXPECT_FALSE(dock->isFloating());
    // Not floating would also be true of a dock that was never placed; having an area rules that
    // out.
    EXPECT_NE(dock->dockAreaWidget(), nullptr);
}

TEST_F(PanelKindsTest, StudySlotsBringTheChartForwardAndAddTheirStudyOnce)
{
    ASSERT_EQ(shell->chartCanvas, nullptr);
    // Called by name and directly, so the slot has finished when this returns. The slot makes the
    // chart if there is none, whereas restoring the stored key "macd" without a chart opens
    // nothing.
    ASSERT_TRUE(QMetaObject::invokeMethod(shell.get(), "onAddMacdPanel", Qt::DirectConnection));
    ASSERT_NE(shell->chartCanvas, nullptr);
    ads::CDockWidget* chartDock = kept(QStringLiteral("chartCanvas"));
    ASSERT_NE(chartDock, nullptr);
    EXPECT_NE(chartDock->dockAreaWidget(), nullptr);
    EXPECT_TRUE(shell->chartCanvas->hasStudy(QStringLiteral("macd")));
    // Taken after the first study went in, so studies that the chart may bring along do not
    // matter: repeating MACD keeps the number and the stochastic adds one.
    const int studies = shell->chartCanvas->studyCount();
    ASSERT_TRUE(QMetaObject::invokeMethod(shell.get(), "onAddMacdPanel", Qt::DirectConnection));
    EXPECT_EQ(kept(QStringLiteral("chartCanvas")), chartDock);
    EXPECT_EQ(shell->chartCanvas->studyCount(), studies);
    ASSERT_TRUE(QMetaObject::invokeMethod(shell.get(), "onAddStochasticPanel", Qt::DirectConnection));
    // The chart knows this study as "stoch", while the stored panel key is "stochastic".
    EXPECT_TRUE(shell->chartCanvas->hasStudy(QStringLiteral("stoch")));
    EXPECT_EQ(shell->chartCanvas->studyCount(), studies + 1);
}

TEST_F(PanelKindsTest, GoToSymbolMovesTheBusToThePick)
{
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    QStringList titles;
    // Queued beforehand because the switcher blocks: the timer fires inside the dialog's own event
    // loop, where the dialog is the active modal widget.
    QTimer::singleShot(0, [&titles] {
        auto* dialog = qobject_cast<SymbolSwitcherDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        titles << dialog->windowTitle();
        // Typed in lower case; the list must still offer NQ and have it as its current row.
        dialog->filterEdit()->setText(QStringLiteral("nq"));
        ASSERT_GT(dialog->symbolList()->count(), 0);
        EXPECT_TRUE(dialog->symbolList()->currentItem()->text().contains(QLatin1String("NQ")));
        // Return takes the current row and ends the dialog, which lets the blocked call below come
        // back.
        QTest::keyClick(dialog->filterEdit(), Qt::Key_Return);
    });
    shell->onShowSymbolSwitcher();
    // The pick comes from the loop that was running.
    ASSERT_TRUE(QTest::qWaitFor([&titles] { return !titles.isEmpty(); }));
    EXPECT_TRUE(shell->symbolBus->symbol().contains(QLatin1String("NQ")));

    // One title means that the queued steps ran once and met the expected dialog.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Go to symbol")}));
}

// The sheet opens without a nested loop: the call returns with the sheet on screen,
// listing the registry's commands; Enter runs the highlighted one and closes it.
TEST_F(PanelKindsTest, CheatSheetOpensWithoutBlockingAndRunsTheHighlightedCommand)
{
    int runs = 0;
    // The probe gives the test a command whose run it can count, without setting off anything in
    // the shell.
    CommandRegistry::instance()->registerCommand(
        {QStringLiteral("test.cheatSheetProbe"), QStringLiteral("Test: Cheat Sheet Probe"), QStringLiteral("Test"),
         QString(), [&runs] { ++runs; }});
    shell->onShowHotkeyCheatSheet();
    auto* sheet = shell->findChild<HotkeyCheatSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Hotkey Cheat Sheet"));
    // Compared before anything is typed, so each registered command must have a row.
    EXPECT_EQ(sheet->table()->rowCount(), CommandRegistry::instance()->commands().size());

    QApplication::setActiveWindow(sheet);
    // Blanks around the text, lower case and only a part of the name: the filter must still find
    // "Test: Cheat Sheet Probe" and highlight it for Return.
    sheet->filterBox()->setText(QStringLiteral("  cheat sheet probe "));
    QTest::keyClick(sheet->filterBox(), Qt::Key_Return);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(sheet->isVisible());
    // The registry outlives the test, and the probe's handler refers to the local counter, so it
    // must be gone before the function returns.
    CommandRegistry::instance()->unregisterCommand(QStringLiteral("test.cheatSheetProbe"));
}

// -- link groups --

// The symbols a link-group kind's window was handed, in order.
QStringList symbolsHandedTo(QWidget* window)
{
    // These windows know just their current symbol, so the list has at most one entry, and an
    // empty symbol becomes an empty list instead of a list holding a blank.
    if (auto* pool = qobject_cast<DarkPoolWindow*>(window))
        return pool->symbol().isEmpty() ? QStringList{} : QStringList{pool->symbol()};
    if (auto* cot = qobject_cast<CotReportWindow*>(window))
        return cot->linkedRoot().isEmpty() ? QStringList{} : QStringList{cot->linkedRoot()};
    // One branch on the common frame class serves the kinds without a branch of their own, such as
    // Fundamentals and PeerComparison.
    if (auto* company = qobject_cast<CompanyPanelFrame*>(window))
        return company->symbol.isEmpty() ? QStringList{} : QStringList{company->symbol};
    if (auto* owners = qobject_cast<InstitutionalOwnershipWindow*>(window))
        return owners->symbol().isEmpty() ? QStringList{} : QStringList{owners->symbol()};
    if (auto* insiders = qobject_cast<InsiderActivityWindow*>(window))
        return insiders->symbol().isEmpty() ? QStringList{} : QStringList{insiders->symbol()};
    if (auto* ratings = qobject_cast<AnalystRatingsWindow*>(window))
        return ratings->symbol().isEmpty() ? QStringList{} : QStringList{ratings->symbol()};
    if (auto* buzz = qobject_cast<WikiBuzzWindow*>(window))
        return buzz->symbol().isEmpty() ? QStringList{} : QStringList{buzz->symbol()};
    // A window of any other class gives an empty list, so a stem added to the test below without a
    // branch here fails its comparison.
    return {};
}

TEST_F(PanelKindsTest, LinkGroupKindsTakeTheirGroupsSymbolWhenJoiningAndOnEveryChangeOfIt)
{
    LinkGroupManager* groups = shell->linkGroupManager;
    ASSERT_NE(groups, nullptr);
    const char* stems[] = {"SecurityMaster",   "WikiBuzz",   "CapitalReturns",         "AnalystRatings",
                           "InsiderActivity",  "FilingDiff", "InstitutionalOwnership", "Fundamentals",
                           "CotReport",        "DarkPool",   "PeerComparison"};
    for (const char* stem : stems) {
        SCOPED_TRACE(stem);
        // Group 3 has its symbol before the dock joins, so joining alone must hand it over. On
        // later passes this also moves the group back from AAPL.
        groups->publish(3, QStringLiteral("MSFT"));
        ASSERT_TRUE(open(stem));
        ads::CDockWidget* dock = keptKind(stem);
        ASSERT_NE(dock, nullptr);
        QWidget* window = dock->widget();
        ASSERT_NE(window, nullptr);
        // Opening may already have handed over a symbol from the dock's first group; this count
        // lets the comparison skip it.
        const qsizetype before = symbolsHandedTo(window).size();

        // From here on only group 3 counts for the dock. TSLA goes to group 4 and the blank to
        // group 3 itself, and both must be passed by before AAPL arrives.
        setDockLinkGroup(groups, dock, 3);
        groups->publish(4, QStringLiteral("TSLA"));
        groups->publish(3, QStringLiteral(""));
        groups->publish(3, QStringLiteral("AAPL"));

        const QStringList handed = symbolsHandedTo(window);
        // These keep only the symbol they show.
        const QStringList showsOne{"DarkPool", "CotReport", "InstitutionalOwnership", "InsiderActivity",
                                   "AnalystRatings"};
        if (showsOne.contains(QLatin1String(stem)) || qobject_cast<CompanyPanelFrame*>(window) ||
            qobject_cast<WikiBuzzWindow*>(window)) {
            EXPECT_EQ(handed, QStringList{QStringLiteral("AAPL")});
            continue;
        }
        // For a window that records its symbols, MSFT comes from joining and AAPL from the later
        // change; nothing may stand between them.
        EXPECT_EQ(handed.mid(before), (QStringList{QStringLiteral("MSFT"), QStringLiteral("AAPL")}))
            << "another group's symbol and a blank one are not handed over";
    }
}

TEST_F(PanelKindsTest, QuoteTileTakesANewGroupSymbolWithItsKeyAndForgetsTheOldQuote)
{
    LinkGroupManager* groups = shell->linkGroupManager;
    ads::CDockWidget* dock = shell->createSymbolQuoteDock();
    SymbolQuoteWindow* tile = shell->marketDockState->symbolQuoteWindow;
    ASSERT_TRUE(dock && tile);
    setDockLinkGroup(groups, dock, 5);
    groups->publish(5, QStringLiteral("NQ"));
    ASSERT_EQ(tile->symbol, QStringLiteral("NQ"));
    // The tile's series id is the hash of its symbol, the same kind of key under which the engine
    // takes in bars. It has to change together with the symbol, or the tile would show one name
    // with another's prices.
    EXPECT_EQ(tile->seriesId, fnv1a64(QStringLiteral("NQ")));

    // A quote planted by hand, with values that cannot be confused with the zeros of an empty
    // tile.
    tile->bid = 21000.25;
    tile->ask = 21000.5;
    tile->quoteMs = 42;
    // Publishing the same symbol again is not a change, so it must not wipe the quote.
    groups->publish(5, QStringLiteral("NQ"));
    EXPECT_EQ(tile->bid, 21000.25) << "the same symbol keeps its quote";

    groups->publish(5, QStringLiteral("CL"));
    EXPECT_EQ(tile->symbol, QStringLiteral("CL"));
    EXPECT_EQ(tile->seriesId, fnv1a64(QStringLiteral("CL")));
    // Zero stands for no quote yet. Without this reset the NQ prices would stay on screen under
    // the name CL until the first CL quote came in.
    EXPECT_EQ(tile->bid, 0.0);
    EXPECT_EQ(tile->ask, 0.0);
    EXPECT_EQ(tile->quoteMs, 0);
}

} // namespace
} // namespace veltrane
