/*
 * Turns a panel kind's stem into a docked window. openPanelKind looks the kind up and gives
 * openBuiltPanel a creator and a placer; the creator, PanelKindDocks::createPanelKindDock, finds a
 * build function in a static table and runs it from the callback it hands to
 * makeRestoredPanelDock, with the inputs gathered for that kind. A stem without a table row goes
 * to the wired and trade-tool creators, then to a placeholder. State is shared through the shell:
 * windows by stem, docks by dock key, the positions window whose model some kinds read and which
 * must exist before them. The closing slots add studies to the main chart and open two dialogs.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellTradeDockState.h"

#include "alerts/AlertsWindow.h"
#include "charts/ChartCanvasV3.h"
#include "marketdata/BarFeed.h"
#include "marketdata/DockSymbolBus.h"
#include "marketdata/Symbols.h"
#include "panels/framework/LinkGroupDock.h"
#include "paper/PaperZorevavEngine.h"
#include "shell/CommandRegistry.h"
#include "shell/PanelKeys.h"
#include "shell/PanelKindDocks.h"
#include "shell/PanelKinds.h"
#include "ui/PendingPanel.h"
#include "zorevav/PositionsWindow.h"

#include "panels/boards/MarketInternalsWindow.h"
#include "panels/boards/MarketMonitorWindow.h"
#include "panels/boards/PreMarketScannerWindow.h"
#include "panels/briefings/DailyBriefingWindow.h"
#include "panels/briefings/MorningPacketWindow.h"
#include "panels/briefings/TradeIdeaWindow.h"
#include "panels/duzatools/HotkeyCheatSheet.h"
#include "panels/duzatools/LogViewerWindow.h"
#include "panels/duzatools/NotesWindow.h"
#include "panels/duzatools/PnlStripWindow.h"
#include "panels/duzatools/RiskDashboardWindow.h"
#include "panels/duzatools/SessionStatsWindow.h"
#include "panels/duzatools/SlippageAnalyzerWindow.h"
#include "panels/duzatools/TodHeatmapWindow.h"
#include "panels/economy/BrazilFocusWindow.h"
#include "panels/economy/BusinessPulseWindow.h"
#include "panels/economy/ChokepointMonitorWindow.h"
#include "panels/economy/ConfidenceHeatmapWindow.h"
#include "panels/economy/ConsumerPulseWindow.h"
#include "panels/economy/EconSurpriseWindow.h"
#include "panels/economy/EuMacroWindow.h"
#include "panels/economy/GdpNowcastWindow.h"
#include "panels/economy/HousingWindow.h"
#include "panels/economy/IndustrialProductionWindow.h"
#include "panels/economy/InflationMonitorWindow.h"
#include "panels/economy/IntlMacroWindow.h"
#include "panels/economy/JoblessClaimsWindow.h"
#include "panels/economy/MacroDashboardWindow.h"
#include "panels/economy/NationalActivityWindow.h"
#include "panels/economy/OecdCliWindow.h"
#include "panels/economy/ProductSuppliedWindow.h"
#include "panels/framework/OverviewWindow.h"
#include "panels/fundamentals/CorporateBlueprintWindow.h"
#include "panels/fundamentals/FilingDiffWindow.h"
#include "panels/fundamentals/FinancialsSheetWindow.h"
#include "panels/fundamentals/FundamentalsWindow.h"
#include "panels/fundamentals/PeerComparisonWindow.h"
#include "panels/fundamentals/SecurityMasterWindow.h"
#include "panels/fundamentals/StockScorecardWindow.h"
#include "panels/fundamentals/StockScreenerWindow.h"
#include "panels/fundamentals/SymbolProfileWindow.h"
#include "panels/gamma/OptionsGreeksWindow.h"
#include "panels/news/CentralBankWindow.h"
#include "panels/news/EarningsCalendarWindow.h"
#include "panels/news/FdaCatalystWindow.h"
#include "panels/news/NewsFeedWindow.h"
#include "panels/news/PredictionMarketsWindow.h"
#include "panels/news/RegulatoryWindow.h"
#include "panels/news/WikiBuzzWindow.h"
#include "panels/options/AggregateGreeksWindow.h"
#include "panels/options/OpexWindow.h"
#include "panels/options/OptionsPayoffWindow.h"
#include "panels/options/PutCallRatioWindow.h"
#include "panels/options/VolConeWindow.h"
#include "panels/options/VolSurface3DWindow.h"
#include "panels/options/VolSurfaceWindow.h"
#include "panels/ownership/ActivistStakesWindow.h"
#include "panels/ownership/AnalystRatingsWindow.h"
#include "panels/ownership/FundBrowserWindow.h"
#include "panels/planning/BetaDeltaWindow.h"
#include "panels/planning/ConcentrationRiskWindow.h"
#include "panels/planning/GreeksSlideWindow.h"
#include "panels/planning/NewsAlerterWindow.h"
#include "panels/planning/SymbolSwitcherDialog.h"
#include "panels/planning/TradePlanWindow.h"
#include "panels/planning/TwapSlicerWindow.h"
#include "panels/publicfeeds/CryptoFundingWindow.h"
#include "panels/publicfeeds/CryptoOiWindow.h"
#include "panels/publicfeeds/DeribitOptionsWindow.h"
#include "panels/publicfeeds/GridLmpWindow.h"
#include "panels/publicfeeds/StablecoinPegWindow.h"
#include "panels/publicfeeds/VolTermWindow.h"
#include "panels/quant/BacktestResultsWindow.h"
#include "panels/quant/BetaTrackerWindow.h"
#include "panels/quant/CorrelationMatrixWindow.h"
#include "panels/quant/MonteCarloWindow.h"
#include "panels/quant/PairSpreadWindow.h"
#include "panels/quant/SymbolCompareWindow.h"
#include "panels/quant/WalkForwardWindow.h"
#include "panels/rates/BankCreditWindow.h"
#include "panels/rates/BankFinancialsWindow.h"
#include "panels/rates/BankStressWindow.h"
#include "panels/rates/CdsWindow.h"
#include "panels/rates/CreditSpreadsWindow.h"
#include "panels/rates/DebtCompositionWindow.h"
#include "panels/rates/FedFundingWindow.h"
#include "panels/rates/FinancialStressWindow.h"
#include "panels/rates/FxSwapLinesWindow.h"
#include "panels/rates/LoanDelinquencyWindow.h"
#include "panels/rates/MoneySupplyWindow.h"
#include "panels/rates/NetLiquidityWindow.h"
#include "panels/rates/NyFedRrpWindow.h"
#include "panels/rates/TipsBreakevenWindow.h"
#include "panels/rates/TreasuryAuctionsWindow.h"
#include "panels/rates/TreasuryBuybacksWindow.h"
#include "panels/rates/TreasuryFiscalWindow.h"
#include "panels/rates/YieldCurveWindow.h"
#include "panels/rates/YieldSpreadWindow.h"
#include "panels/sectors/CotReportWindow.h"
#include "panels/sectors/CurrencyStrengthWindow.h"
#include "panels/sectors/EtfFlowsWindow.h"
#include "panels/sectors/FxMatrixWindow.h"
#include "panels/sectors/SectorRotationWindow.h"
#include "panels/sectors/SectorTreemapWindow.h"
#include "panels/sectors/ShortInterestWindow.h"
#include "panels/statistics/AnomalyDetectorWindow.h"
#include "panels/statistics/CointegrationWindow.h"
#include "panels/statistics/CorrelationNetworkWindow.h"
#include "panels/statistics/CusumWindow.h"
#include "panels/statistics/FftPeriodogramWindow.h"
#include "panels/statistics/GrangerCausalityWindow.h"
#include "panels/statistics/HmmRegimeWindow.h"
#include "panels/statistics/HurstDfaWindow.h"
#include "panels/statistics/KalmanHedgeWindow.h"
#include "panels/statistics/PatternRecognitionWindow.h"
#include "panels/statistics/RegimeClassifierWindow.h"
#include "panels/statistics/RegressionChannelWindow.h"
#include "panels/statistics/RiskOfRuinWindow.h"
#include "panels/statistics/SRDetectorWindow.h"
#include "panels/statistics/VolForecastWindow.h"
#include "panels/technicals/AnchoredVwapWindow.h"
#include "panels/technicals/ChoppinessWindow.h"
#include "panels/technicals/CvdWindow.h"
#include "panels/technicals/DonchianWindow.h"
#include "panels/technicals/FibonacciWindow.h"
#include "panels/technicals/IchimokuWindow.h"
#include "panels/technicals/ObvWindow.h"
#include "panels/technicals/PivotPointsWindow.h"
#include "panels/technicals/SqueezeWindow.h"
#include "panels/technicals/WilliamsRWindow.h"
#include "profiles/VolumeProfileWindow.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellPanelHelpers.h"
#include "shell/TypedSymbolBars.h"
#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>

#include <memory>

namespace veltrane {

namespace {

// Handed to surfaceSingletonDock when a study is added to the main chart; the BesideChart placer
// finds the same dock through kChartDockKey instead.
constexpr char kChartTag[] = "chartV3";

// What a kind's window may be handed ahead of its dock.
struct KindInputs {
    // The handle PanelKindDocks was constructed with; stays null unless the kind's mask has
    // kInputEngine.
    EngineHandle* engine = nullptr;
    // Either the shell's own bus or a new one tied to the dock, as groupSymbolBusFor decides.
    SymbolBus* symbolBus = nullptr;
    // Can be null even for a kind that asks for it: the model belongs to the positions window, and
    // without that window there is nothing to point at.
    PositionsModel* positions = nullptr;
    // Null unless asked for with kInputPaper, so that opening an unrelated panel does not start
    // the paper engine.
    PaperZorevavEngine* paper = nullptr;
    // Null too when no alerts window exists at the moment the inputs are gathered; nothing fills
    // it in afterwards.
    AlertsModel* alerts = nullptr;
};

// One row of the table below. A default-made row has a null build, which is what a lookup of an
// unknown stem returns and what createPanelKindDock tests for.
struct KindWindowMaker {
    // A plain function pointer, so a builder cannot capture state: all it needs has to come from
    // the shell, the inputs or the dock.
    QWidget* (*build)(MainShellWindow& shell, const KindInputs& in, ads::CDockWidget* dock) = nullptr;
    // Link-group kinds: hands the window its group's symbol.
    void (*passSymbol)(QWidget* window, const QString& symbol) = nullptr;
};

// Inputs lists KindInputs members in the order of the window's constructor parameters, with the
// dock always last. With engine and symbolBus listed, VolumeProfileWindow is made as new
// VolumeProfileWindow(in.engine, in.symbolBus, dock); with an empty list, PnlStripWindow is made
// as new PnlStripWindow(dock).
template <class Window, auto... Inputs>
QWidget* buildWindow(MainShellWindow&, const KindInputs& in, ads::CDockWidget* dock)
{
    // An input the kind's mask does not name arrives here as null without any error, so the
    // members listed in a table row and the kind's inputs mask have to be changed together.
    return new Window((in.*Inputs)..., dock);
}

// The alerts panel hands its rules to the packet through the shell's pointer.
template <class Window, auto... Inputs>
QWidget* buildMorningPacket(MainShellWindow& shell, const KindInputs& in, ads::CDockWidget* dock)
{
    auto* packet = new Window((in.*Inputs)..., dock);
    // Each build overwrites the pointer, so the shell refers to the packet built last.
    shell.panelState->morningPacketWindow = packet;
    return packet;
}

// The overview reads the bars registry; the bar feed keeps its twenty symbols filled.
QWidget* buildOverview(MainShellWindow& shell, const KindInputs& in, ads::CDockWidget* dock)
{
    auto* overview = new OverviewWindow(in.engine, in.symbolBus, dock);
    // The list is read once, at build; no signal is connected for later changes of it, unlike in
    // the pair tools.
    watchOverviewSymbols(&shell, overview->symbols());
    return overview;
}

// The pair tools read daily bars of symbols the bar feed does not watch by default.
QWidget* buildPairSpread(MainShellWindow& shell, const KindInputs& in, ads::CDockWidget* dock)
{
    auto* window = new PairSpreadWindow(in.engine, dock);
    // The signal connected next reports edits, so the symbols the window starts with are put on
    // watch here.
    watchOverviewSymbols(&shell, window->barSymbols());
    // The shell is the connection's context object: the connection goes when either the window or
    // the shell is destroyed, so the captured shell pointer is not used after its end.
    QObject::connect(window, &PairSpreadWindow::barSymbolsEdited, &shell,
                     [win = &shell](const QStringList& symbols) { watchOverviewSymbols(win, symbols); });
    return window;
}

// The symbols come from a static function, so they do not depend on this window and there is no
// edit signal to follow; one watch call at build is enough.
QWidget* buildBetaTracker(MainShellWindow& shell, const KindInputs& in, ads::CDockWidget* dock)
{
    auto* window = new BetaTrackerWindow(in.engine, in.symbolBus, dock);
    watchOverviewSymbols(&shell, BetaTrackerWindow::barSymbols());
    return window;
}

// A bar panel that ticks on its own timer, fed its typed symbol's bars.
template <class Window>
QWidget* buildBarPanel(MainShellWindow& shell, const KindInputs& in, ads::CDockWidget* dock)
{
    // Engine and bus are fixed for this family, so a kind built here needs both kInputEngine and
    // kInputSymbolBus in its mask, or the constructor receives null for the one left out.
    auto* window = new Window(in.engine, in.symbolBus, dock);
    // The lambda is the recompute step; it takes the panel by reference and captures nothing, so
    // feedTypedSymbolBars decides which panel it runs on and when.
    feedTypedSymbolBars(shell.barFeed, window, [](Window& panel) {
        // Chosen at compile time for each Window. A panel with analyseSwings() gets that call and
        // not onTick(), even if it has both; one without it must offer onTick() or the template
        // does not compile. An analyseSwings() that this code may not access counts as absent, so
        // making it private switches the panel to onTick() without a message.
        if constexpr (requires { panel.analyseSwings(); })
            panel.analyseSwings();
        else
            panel.onTick();
    });
    return window;
}

// The pair panels read the registry without a bus: the bar feed watches both legs, and
// new bars of a leg run the test again.
template <class Window>
QWidget* buildPairPanel(MainShellWindow& shell, const KindInputs& in, ads::CDockWidget* dock)
{
    // Window must offer pairChanged, pairSymbols() and onRun(), all reachable from here; the
    // constructor gets no bus, so these panels are not driven by the linked symbol.
    auto* window = new Window(in.engine, dock);
    QObject::connect(window, &Window::pairChanged, &shell,
                     [win = &shell](const QStringList& symbols) { watchOverviewSymbols(win, symbols); });
    // Covers the two legs the window starts with; pairChanged takes care of the legs chosen later.
    watchOverviewSymbols(&shell, window->pairSymbols());
    // Without a bar feed the panel is still built, but no new bars make it run. The window is the
    // context object, so the connection ends with it and the raw pointer in the lambda does not
    // outlive its target.
    if (shell.barFeed)
        QObject::connect(shell.barFeed, &BarFeed::barsIngested, window, [window](const QString& symbol) {
            // The legs are asked for on each signal, so a pair changed after the build is
            // honoured. With legs A and B, bars for B run the test and bars for C are ignored; a
            // signal for A followed by one for B runs it twice.
            if (window->pairSymbols().contains(symbol))
                window->onRun();
        });
    return window;
}

// The concentration list follows the positions table on every change of it.
QWidget* buildConcentration(MainShellWindow&, const KindInputs& in, ads::CDockWidget* dock)
{
    // The constructor takes the dock alone; the positions model reaches the list through the feed
    // connected next.
    auto* window = new ConcentrationRiskWindow(dock);
    // The model is null here if the positions window did not exist when the inputs were gathered,
    // which is why the order in createPanelKindDock matters.
    connectConcentrationFeed(window, in.positions);
    return window;
}

// Compare reads whatever daily series the bar feed holds for the three typed symbols.
QWidget* buildSymbolCompare(MainShellWindow& shell, const KindInputs& in, ads::CDockWidget* dock)
{
    auto* window = new SymbolCompareWindow(in.engine, dock);
    // Has to be done before anything is typed: barSymbolsEdited speaks of edits, and the symbols
    // preset in the window would otherwise go unwatched.
    watchOverviewSymbols(&shell, window->barSymbols());
    QObject::connect(window, &SymbolCompareWindow::barSymbolsEdited, &shell,
                     [win = &shell](const QStringList& symbols) { watchOverviewSymbols(win, symbols); });
    return window;
}

// The walk-forward runs once its linked symbol's history lands, not only on RUN.
QWidget* buildWalkForward(MainShellWindow& shell, const KindInputs& in, ads::CDockWidget* dock)
{
    auto* window = new WalkForwardWindow(in.engine, in.symbolBus, dock);
    // The slot receives the signal for each symbol the feed ingests, with no filter in between as
    // the pair panels have. Without a bar feed the window is built but gets no such signal.
    if (shell.barFeed)
        QObject::connect(shell.barFeed, &BarFeed::barsIngested, window, &WalkForwardWindow::onBarsIngested);
    return window;
}

// Gives windows of different classes one signature, so that the table can hold them as function
// pointers.
template <class Window>
void passSymbol(QWidget* window, const QString& symbol)
{
    // The cast is unchecked. A table row must name the same class in its builder and in
    // passSymbol, as the PeerComparison row does; a mismatch compiles and is undefined behaviour
    // at the first symbol.
    static_cast<Window*>(window)->setSymbol(symbol);
}

// The table is built on the first call and kept until the program ends, so the returned reference
// stays valid for callers.
const QHash<QString, KindWindowMaker>& kindWindowMakers()
{
    // Keys must equal the stems callers pass to createPanelKindDock, letter for letter; a mistyped
    // key does not fail but sends its kind down the fallback path to a placeholder. A null second
    // member means createPanelKindDock does not join the dock to a link group, though a window
    // given a symbol bus can still follow its group through that. Row order has no effect, since
    // this is a hash.
    static const QHash<QString, KindWindowMaker> makers{
        {"Overview", {&buildOverview, nullptr}},
        {"Notes", {&buildWindow<NotesWindow, &KindInputs::symbolBus>, nullptr}},
        {"VolumeProfile", {&buildWindow<VolumeProfileWindow, &KindInputs::engine, &KindInputs::symbolBus>, nullptr}},
        {"OptionsGreeks", {&buildWindow<OptionsGreeksWindow, &KindInputs::engine, &KindInputs::symbolBus>, nullptr}},
        {"RiskDashboard", {&buildWindow<RiskDashboardWindow, &KindInputs::positions>, nullptr}},
        {"VolSurface", {&buildWindow<VolSurfaceWindow, &KindInputs::engine, &KindInputs::symbolBus>, nullptr}},
        {"NewsFeed", {&buildWindow<NewsFeedWindow, &KindInputs::symbolBus>, nullptr}},
        {"CorrelationMatrix", {&buildWindow<CorrelationMatrixWindow, &KindInputs::engine, &KindInputs::symbolBus>, nullptr}},
        {"SessionStats", {&buildWindow<SessionStatsWindow, &KindInputs::engine, &KindInputs::symbolBus>, nullptr}},
        {"PnlStrip", {&buildWindow<PnlStripWindow>, nullptr}},
        {"VolCone", {&buildWindow<VolConeWindow, &KindInputs::engine, &KindInputs::symbolBus>, nullptr}},
        {"BacktestResults", {&buildWindow<BacktestResultsWindow, &KindInputs::engine, &KindInputs::symbolBus>, nullptr}},
        {"CurrencyStrength", {&buildWindow<CurrencyStrengthWindow, &KindInputs::engine>, nullptr}},
        {"CryptoFunding", {&buildWindow<CryptoFundingWindow, &KindInputs::engine>, nullptr}},
        {"DeribitOptions", {&buildWindow<DeribitOptionsWindow, &KindInputs::engine>, nullptr}},
        {"CryptoOi", {&buildWindow<CryptoOiWindow, &KindInputs::engine>, nullptr}},
        {"GridLmp", {&buildWindow<GridLmpWindow, &KindInputs::engine>, nullptr}},
        {"FxMatrix", {&buildWindow<FxMatrixWindow, &KindInputs::engine>, nullptr}},
        {"SectorRotation", {&buildWindow<SectorRotationWindow, &KindInputs::engine>, nullptr}},
        {"StablecoinPeg", {&buildWindow<StablecoinPegWindow, &KindInputs::engine>, nullptr}},
        {"EtfFlows", {&buildWindow<EtfFlowsWindow, &KindInputs::engine>, nullptr}},
        {"StockScorecard", {&buildWindow<StockScorecardWindow, &KindInputs::engine, &KindInputs::symbolBus>, nullptr}},
        {"StockScreener", {&buildWindow<StockScreenerWindow, &KindInputs::engine, &KindInputs::symbolBus>, nullptr}},
        {"CorporateBlueprint", {&buildWindow<CorporateBlueprintWindow, &KindInputs::engine, &KindInputs::symbolBus>, nullptr}},
        {"FinancialsSheet", {&buildWindow<FinancialsSheetWindow, &KindInputs::engine, &KindInputs::symbolBus>, nullptr}},
        {"CreditSpreads", {&buildWindow<CreditSpreadsWindow, &KindInputs::engine>, nullptr}},
        {"PredictionMarkets", {&buildWindow<PredictionMarketsWindow, &KindInputs::engine>, nullptr}},
        {"ShortInterest", {&buildWindow<ShortInterestWindow, &KindInputs::engine>, nullptr}},
        {"FundBrowser", {&buildWindow<FundBrowserWindow, &KindInputs::engine>, nullptr}},
        {"PeerComparison", {&buildWindow<PeerComparisonWindow, &KindInputs::engine, &KindInputs::symbolBus>, &passSymbol<PeerComparisonWindow>}},
        {"PutCallRatio", {&buildWindow<PutCallRatioWindow, &KindInputs::engine>, nullptr}},
        {"CotReport", {&buildWindow<CotReportWindow, &KindInputs::engine>, &passSymbol<CotReportWindow>}},
        {"FedFunding", {&buildWindow<FedFundingWindow, &KindInputs::engine>, nullptr}},
        {"TreasuryFiscal", {&buildWindow<TreasuryFiscalWindow, &KindInputs::engine>, nullptr}},
        {"Chokepoint", {&buildWindow<ChokepointMonitorWindow, &KindInputs::engine>, nullptr}},
        {"Fundamentals", {&buildWindow<FundamentalsWindow, &KindInputs::engine>, &passSymbol<FundamentalsWindow>}},
        {"FilingDiff", {&buildWindow<FilingDiffWindow, &KindInputs::engine>, &passSymbol<FilingDiffWindow>}},
        {"MarketMonitor", {&buildWindow<MarketMonitorWindow, &KindInputs::engine>, nullptr}},
        {"FdaCatalyst", {&buildWindow<FdaCatalystWindow, &KindInputs::engine>, nullptr}},
        {"AnalystRatings", {&buildWindow<AnalystRatingsWindow, &KindInputs::engine>, &passSymbol<AnalystRatingsWindow>}},
        {"VolTerm", {&buildWindow<VolTermWindow, &KindInputs::engine>, nullptr}},
        {"CentralBank", {&buildWindow<CentralBankWindow, &KindInputs::engine>, nullptr}},
        {"Regulatory", {&buildWindow<RegulatoryWindow, &KindInputs::engine>, nullptr}},
        {"BankStress", {&buildWindow<BankStressWindow, &KindInputs::engine>, nullptr}},
        {"Housing", {&buildWindow<HousingWindow, &KindInputs::engine>, nullptr}},
        {"IntlMacro", {&buildWindow<IntlMacroWindow, &KindInputs::engine>, nullptr}},
        {"Cds", {&buildWindow<CdsWindow, &KindInputs::engine>, nullptr}},
        {"BrazilFocus", {&buildWindow<BrazilFocusWindow, &KindInputs::engine>, nullptr}},
        {"TipsBreakeven", {&buildWindow<TipsBreakevenWindow, &KindInputs::engine>, nullptr}},
        {"EuMacro", {&buildWindow<EuMacroWindow, &KindInputs::engine>, nullptr}},
        {"FinancialStress", {&buildWindow<FinancialStressWindow, &KindInputs::engine>, nullptr}},
        {"EconSurprise", {&buildWindow<EconSurpriseWindow, &KindInputs::engine>, nullptr}},
        {"InflationMonitor", {&buildWindow<InflationMonitorWindow, &KindInputs::engine>, nullptr}},
        {"TreasuryAuctions", {&buildWindow<TreasuryAuctionsWindow, &KindInputs::engine>, nullptr}},
        {"NyFedRrp", {&buildWindow<NyFedRrpWindow, &KindInputs::engine>, nullptr}},
        {"NetLiquidity", {&buildWindow<NetLiquidityWindow, &KindInputs::engine>, nullptr}},
        {"BankCredit", {&buildWindow<BankCreditWindow, &KindInputs::engine>, nullptr}},
        {"LoanDelinquency", {&buildWindow<LoanDelinquencyWindow, &KindInputs::engine>, nullptr}},
        {"MoneySupply", {&buildWindow<MoneySupplyWindow, &KindInputs::engine>, nullptr}},
        {"FxSwapLines", {&buildWindow<FxSwapLinesWindow, &KindInputs::engine>, nullptr}},
        {"GdpNowcast", {&buildWindow<GdpNowcastWindow, &KindInputs::engine>, nullptr}},
        {"NationalActivity", {&buildWindow<NationalActivityWindow, &KindInputs::engine>, nullptr}},
        {"DebtComposition", {&buildWindow<DebtCompositionWindow, &KindInputs::engine>, nullptr}},
        {"TreasuryBuybacks", {&buildWindow<TreasuryBuybacksWindow, &KindInputs::engine>, nullptr}},
        {"JoblessClaims", {&buildWindow<JoblessClaimsWindow, &KindInputs::engine>, nullptr}},
        {"ConsumerPulse", {&buildWindow<ConsumerPulseWindow, &KindInputs::engine>, nullptr}},
        {"IndustrialProduction", {&buildWindow<IndustrialProductionWindow, &KindInputs::engine>, nullptr}},
        {"ProductSupplied", {&buildWindow<ProductSuppliedWindow, &KindInputs::engine>, nullptr}},
        {"ActivistStakes", {&buildWindow<ActivistStakesWindow, &KindInputs::engine>, nullptr}},
        {"BusinessPulse", {&buildWindow<BusinessPulseWindow, &KindInputs::engine>, nullptr}},
        {"BankFinancials", {&buildWindow<BankFinancialsWindow, &KindInputs::engine>, nullptr}},
        {"ConfidenceHeatmap", {&buildWindow<ConfidenceHeatmapWindow, &KindInputs::engine>, nullptr}},
        {"OecdCli", {&buildWindow<OecdCliWindow, &KindInputs::engine>, nullptr}},
        {"Opex", {&buildWindow<OpexWindow, &KindInputs::engine>, nullptr}},
        {"WikiBuzz", {&buildWindow<WikiBuzzWindow, &KindInputs::engine>, &passSymbol<WikiBuzzWindow>}},
        {"SecurityMaster", {&buildWindow<SecurityMasterWindow, &KindInputs::engine>, &passSymbol<SecurityMasterWindow>}},
        {"MacroDashboard", {&buildWindow<MacroDashboardWindow, &KindInputs::symbolBus>, nullptr}},
        {"YieldCurve", {&buildWindow<YieldCurveWindow, &KindInputs::engine>, nullptr}},
        {"WalkForward", {&buildWalkForward, nullptr}},
        {"EarningsCalendar", {&buildWindow<EarningsCalendarWindow, &KindInputs::symbolBus>, nullptr}},
        {"AggregateGreeks", {&buildWindow<AggregateGreeksWindow, &KindInputs::positions>, nullptr}},
        {"SymbolProfile", {&buildWindow<SymbolProfileWindow, &KindInputs::engine, &KindInputs::symbolBus>, nullptr}},
        {"VolSurface3D", {&buildWindow<VolSurface3DWindow, &KindInputs::engine, &KindInputs::symbolBus>, nullptr}},
        {"SymbolCompare", {&buildSymbolCompare, nullptr}},
        {"TradeIdea", {&buildWindow<TradeIdeaWindow, &KindInputs::engine, &KindInputs::symbolBus>, nullptr}},
        {"OptionsPayoff", {&buildWindow<OptionsPayoffWindow>, nullptr}},
        {"PairSpread", {&buildPairSpread, nullptr}},
        {"MonteCarlo", {&buildWindow<MonteCarloWindow>, nullptr}},
        {"SRDetector", {&buildBarPanel<SRDetectorWindow>, nullptr}},
        {"RiskOfRuin", {&buildWindow<RiskOfRuinWindow>, nullptr}},
        {"Cointegration", {&buildPairPanel<CointegrationWindow>, nullptr}},
        {"RegimeClassifier", {&buildBarPanel<RegimeClassifierWindow>, nullptr}},
        {"HurstDfa", {&buildBarPanel<HurstDfaWindow>, nullptr}},
        {"VolForecast", {&buildBarPanel<VolForecastWindow>, nullptr}},
        {"NewsAlerter", {&buildWindow<NewsAlerterWindow>, nullptr}},
        {"TwapSlicer", {&buildWindow<TwapSlicerWindow>, nullptr}},
        {"Granger", {&buildPairPanel<GrangerCausalityWindow>, nullptr}},
        {"PatternRecognition", {&buildBarPanel<PatternRecognitionWindow>, nullptr}},
        {"ConcentrationRisk", {&buildConcentration, nullptr}},
        {"AnchoredVwap", {&buildBarPanel<AnchoredVwapWindow>, nullptr}},
        {"KalmanHedge", {&buildPairPanel<KalmanHedgeWindow>, nullptr}},
        {"FftPeriodogram", {&buildBarPanel<FftPeriodogramWindow>, nullptr}},
        {"BetaDelta", {&buildWindow<BetaDeltaWindow, &KindInputs::engine, &KindInputs::positions>, nullptr}},
        {"RegressionChannel", {&buildBarPanel<RegressionChannelWindow>, nullptr}},
        {"Cusum", {&buildBarPanel<CusumWindow>, nullptr}},
        {"TradePlan", {&buildWindow<TradePlanWindow>, nullptr}},
        {"AnomalyDetector", {&buildBarPanel<AnomalyDetectorWindow>, nullptr}},
        {"GreeksSlide", {&buildWindow<GreeksSlideWindow, &KindInputs::positions>, nullptr}},
        {"HmmRegime", {&buildBarPanel<HmmRegimeWindow>, nullptr}},
        {"Fibonacci", {&buildBarPanel<FibonacciWindow>, nullptr}},
        {"CorrNet", {&buildWindow<CorrelationNetworkWindow, &KindInputs::engine>, nullptr}},
        {"Squeeze", {&buildBarPanel<SqueezeWindow>, nullptr}},
        {"PivotPoints", {&buildBarPanel<PivotPointsWindow>, nullptr}},
        {"Cvd", {&buildBarPanel<CvdWindow>, nullptr}},
        {"Donchian", {&buildBarPanel<DonchianWindow>, nullptr}},
        {"Ichimoku", {&buildBarPanel<IchimokuWindow>, nullptr}},
        {"WilliamsR", {&buildBarPanel<WilliamsRWindow>, nullptr}},
        {"Obv", {&buildBarPanel<ObvWindow>, nullptr}},
        {"Choppiness", {&buildBarPanel<ChoppinessWindow>, nullptr}},
        {"DailyBriefing", {&buildWindow<DailyBriefingWindow, &KindInputs::engine>, nullptr}},
        {"MorningPacket", {&buildMorningPacket<MorningPacketWindow, &KindInputs::engine, &KindInputs::paper, &KindInputs::alerts>, nullptr}},
        {"MarketInternals", {&buildWindow<MarketInternalsWindow>, nullptr}},
        {"LogViewer", {&buildWindow<LogViewerWindow>, nullptr}},
        {"YieldSpread", {&buildWindow<YieldSpreadWindow, &KindInputs::engine>, nullptr}},
        {"BetaTracker", {&buildBetaTracker, nullptr}},
        {"SlippageAnalyzer", {&buildWindow<SlippageAnalyzerWindow>, nullptr}},
        {"SectorTreemap", {&buildWindow<SectorTreemapWindow, &KindInputs::symbolBus>, nullptr}},
        {"TodHeatmap", {&buildWindow<TodHeatmapWindow>, nullptr}},
        {"PreMarketScanner", {&buildWindow<PreMarketScannerWindow, &KindInputs::symbolBus>, nullptr}},    };
    return makers;
}

// Only the inputs the kind takes are fetched: asking for the paper engine builds it.
KindInputs inputsFor(MainShellWindow& shell, EngineHandle* engine, const PanelKind& kind, QWidget* dock)
{
    // All members start null and the tests below are independent. A mask of kInputEngine |
    // kInputSymbolBus fills two of them and leaves positions, paper and alerts null.
    KindInputs in;
    if (kind.inputs & kInputEngine)
        in.engine = engine;
    // The call can create a new bus object, which is another reason to ask for it just for kinds
    // that use one.
    if (kind.inputs & kInputSymbolBus)
        in.symbolBus = groupSymbolBusFor(shell, dock);
    // The positions window is not created here. A kind that needs the model must also carry
    // kKindPositionsFirst, or it gets null whenever the positions panel has not been opened yet.
    if ((kind.inputs & kInputPositions) && shell.tradeDockState->positionsWindow)
        in.positions = shell.tradeDockState->positionsWindow->model();
    if (kind.inputs & kInputPaper)
        in.paper = shell.ensurePaperEngine();
    // An alerts window is not created on demand either; a kind built before it simply starts with
    // a null model.
    if ((kind.inputs & kInputAlerts) && shell.marketDockState->alertsWindow)
        in.alerts = shell.marketDockState->alertsWindow->model();
    return in;
}

// Maps a kind's place to a docking side. It also serves as the area passed along with a tab
// anchor, so places with their own placer, such as BesideChart, need a sensible value here too.
ads::DockWidgetArea areaOf(PanelPlace place)
{
    switch (place) {
    case PanelPlace::Right:
    case PanelPlace::BesideChart:
        return ads::RightDockWidgetArea;
    case PanelPlace::Bottom:
        return ads::BottomDockWidgetArea;
    case PanelPlace::Top:
        return ads::TopDockWidgetArea;
    // These two have no side of their own and leave the switch for the centre value. There is no
    // default label, so a compiler that warns about unhandled enumerators can point out a new
    // place here.
    case PanelPlace::Centre:
    case PanelPlace::Float:
        break;
    }
    return ads::CenterDockWidgetArea;
}

// Returns a function that positions a finished dock later. The closures made here hold the shell
// by reference, so a placer must not be kept beyond the shell's life.
DockPlacer placerFor(MainShellWindow& shell, const PanelKind& kind)
{
    // An anchor wins over the place: a kind with a tab anchor and place Float goes through
    // tabBeside, with the centre area passed along, and is not floated.
    if (kind.tabAnchor)
        return tabBeside(&shell, {kind.tabAnchor}, areaOf(kind.place));
    switch (kind.place) {
    case PanelPlace::Float:
        // No area is named, so presentDock alone decides where the dock appears.
        return [&shell](ads::CDockWidget* dock) { shell.presentDock(dock); };
    case PanelPlace::BesideChart:
        return [&shell](ads::CDockWidget* dock) {
            // Looked up when the placer runs, not when it is made, because the chart dock may be
            // created or closed in between. A missing or destroyed chart gives null.
            const ads::CDockWidget* chart = shell.panelState->singletonDocks.value(QLatin1String(kChartDockKey));
            // With a chart, its area is split and the dock takes the right part. With a null area
            // the dock manager puts the dock at the right edge of the whole layout instead.
            shell.dockManager->addDockWidget(ads::RightDockWidgetArea, dock, chart ? chart->dockAreaWidget() : nullptr);
        };
    // Left for Right, Bottom, Top and Centre, which differ just in the side areaOf returns.
    default:
        return inDockArea(&shell, areaOf(kind.place));
    }
}

} // namespace

// Builds nothing yet. The shell is kept by reference and so has to outlive this object; the engine
// is passed on to each kind that asks for it.
PanelKindDocks::PanelKindDocks(MainShellWindow& shell, EngineHandle* engine) : shell_(shell), engine_(engine)
{
}

// Makes the dock for a stem but does not place it; openPanelKind supplies the placer separately.
// Returns null for an unknown stem or while the shell has no dock manager, so callers have to
// check the result.
ads::CDockWidget* PanelKindDocks::createPanelKindDock(const QString& stem)
{
    MainShellWindow* win = &shell_;
    const PanelKind* kind = findPanelKind(stem);
    if (!kind || !win->dockManager)
        return nullptr;
    const QString title = QString::fromUtf8(kind->title);
    // Copied out of the table, so the callbacks below can hold the function pointers by value. A
    // missing stem gives a row with a null build rather than an error.
    const KindWindowMaker maker = kindWindowMakers().value(stem);
    if (!maker.build) {
        // The order of the attempts matters: a creator answers null for a stem it does not make,
        // which passes the stem on, and the placeholder comes last because it accepts every kind.
        if (ads::CDockWidget* wired = createWiredKindDock(stem))
            return wired;
        if (ads::CDockWidget* tool = createTradeToolKindDock(win, stem))
            return tool;
        // A creator whose panel comes later: its dock, titled and named, with a stand-in.
        return makeSingletonDock(win, panelKindObjectName(*kind), title,
                                 [title](ads::CDockWidget* dock) { return new PendingPanel(title, dock); });
    }
    // However the dock comes to be made, a kind that reads the positions gets their model.
    if (kind->has(kKindPositionsFirst) && !win->tradeDockState->positionsWindow)
        win->onAddPositionsPanel();
    // The group's last symbol, for a window built after the group handed it over.
    const auto groupSymbol = std::make_shared<QString>();
    // The window is made inside the callback, which may run after this method has returned. That
    // is why stem, maker and the shared symbol are captured by value; kind is a bare pointer, so
    // the entry findPanelKind returned has to stay in place.
    ads::CDockWidget* dock = makeRestoredPanelDock(
        win, panelKindObjectName(*kind), title,
        [win, engine = engine_, stem, kind, maker, groupSymbol](ads::CDockWidget* parent) {
            // Inputs are gathered at the moment of building, so a positions or alerts window
            // opened in the meantime is picked up. The dock is passed along because its object
            // name decides which symbol bus the window gets.
            QWidget* window = maker.build(*win, inputsFor(*win, engine, *kind, parent), parent);
            // Replaces an earlier entry for the stem, so the link-group callback reaches the
            // window built last.
            win->panelState->panelKindWindows.insert(stem, window);
            // Covers a symbol that arrived before the window did: if the group sends XYZ while
            // there is no window, the callback below stores it and it is handed over here. An
            // empty string means that no symbol has come yet.
            if (maker.passSymbol && !groupSymbol->isEmpty())
                maker.passSymbol(window, *groupSymbol);
            return window;
        });
    // Both conditions are needed: the flag says the kind takes part in link groups, and passSymbol
    // is the way to deliver the symbol. Without either, the link menu is not installed here.
    if (kind->has(kKindLinkGroups) && maker.passSymbol) {
        // A window kept already gets the symbol the group holds now at once.
        win->joinLinkGroup(dock, [win, stem, groupSymbol, pass = maker.passSymbol](const QString& symbol) {
            *groupSymbol = symbol;
            // The window is looked up by stem on each symbol instead of being captured, since it
            // may not exist yet when the group first calls. In that case the symbol just waits in
            // groupSymbol.
            if (QWidget* window = win->panelState->panelKindWindows.value(stem))
                pass(window, symbol);
        });
        // Nested on purpose under the join: the menu is for docks that have joined a group.
        if (kind->has(kKindLinkMenu))
            installLinkGroupMenu(win->linkGroupManager, dock);
    }
    return dock;
}

// Picks the bus a dock's window listens to, so that a window in a named dock can follow its own
// link group while others share the shell's symbol.
SymbolBus* groupSymbolBusFor(MainShellWindow& win, QWidget* dock)
{
    // The object name is what ties a bus to its dock, so a dock must be named before its window is
    // built; an unnamed one gets the shell-wide bus.
    if (!win.linkGroupManager || !dock || dock->objectName().isEmpty())
        return win.symbolBus;
    // Each call makes a new bus, so ask once per window and keep the result.
    return new DockSymbolBus(*win.linkGroupManager, dock->objectName(), dock);
}

// Entry point for opening a kind by stem. Gives null when the stem is unknown or the shell has no
// dock manager; otherwise the result is whatever openBuiltPanel returns.
ads::CDockWidget* openPanelKind(MainShellWindow* win, const QString& stem)
{
    const PanelKind* kind = findPanelKind(stem);
    if (!kind || !win->dockManager)
        return nullptr;
    const QString dockKey = panelKindDockKey(*kind);
    // Adds the positions panel just when neither this kind's dock nor the positions dock exists.
    // If the kind's dock is already there, reopening it does not bring up a positions panel. A key
    // that was never stored and a dock since destroyed both read as null. createPanelKindDock
    // makes its own check against the window, for docks that are made without passing through
    // here.
    if (kind->has(kKindPositionsFirst) && win->panelState->singletonDocks.value(dockKey).isNull()
        && win->panelState->singletonDocks.value(QLatin1String(kPositionsDockKey)).isNull())
        win->onAddPositionsPanel();
    const QString key = panelKindKey(*kind);
    // The creator captures the stem by value and reaches panelKindDocks through the shell it is
    // given, so that member must be set before the creator runs. An empty key turns the flag
    // before it to false.
    return openBuiltPanel(
        win, dockKey, [stem](MainShellWindow* shell) { return shell->panelKindDocks->createPanelKindDock(stem); }, placerFor(*win, *kind),
        !key.isEmpty(), key);
}

// -- the chart study slots --

namespace {

// Surfacing comes first because it may have to create the chart; the canvas is read afterwards,
// when it can be expected to exist.
void addStudyToMainChart(MainShellWindow& shell, const QString& typeId)
{
    // The creator keeps the chart dock it makes and returns the kept one afterwards.
    shell.surfaceSingletonDock(shell.createChartCanvasV3Dock(), QLatin1String(kChartTag));
    // The hasStudy test makes repeated requests harmless: asking for "macd" twice surfaces the
    // chart both times but adds one study. If there is still no canvas, the request ends without
    // adding anything.
    if (shell.chartCanvas && !shell.chartCanvas->hasStudy(typeId))
        shell.chartCanvas->addStudy(typeId);
}

} // namespace

// Opens no panel of its own despite the name: the study lands on the main chart, creating that
// chart's dock if needed. The id must be one the chart canvas recognises.
void MainShellWindow::onAddMacdPanel()
{
    addStudyToMainChart(*this, QStringLiteral("macd"));
}

// Takes the same route as the MACD slot under a different id, so the two studies can be on the
// chart together.
void MainShellWindow::onAddStochasticPanel()
{
    addStudyToMainChart(*this, QStringLiteral("stoch"));
}

void MainShellWindow::onShowSymbolSwitcher()
{
    // Opens without a loop of its own; a pick goes to the symbol bus from the dialog.
    auto* dialog = new SymbolSwitcherDialog(symbolBus, SymbolSwitcherDialog::defaultSymbols(), this);
    // open() returns at once, so the dialog lives on the heap and has to remove itself. Without
    // this attribute each closed dialog would remain a child of the shell until the shell itself
    // goes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void MainShellWindow::onShowHotkeyCheatSheet()
{
    CommandRegistry* registry = CommandRegistry::instance();
    // A snapshot taken at opening: commands or shortcuts changed while the sheet is up appear the
    // next time it is opened.
    QList<CheatSheetCommand> rows;
    // Rows keep the registry's order. The shortcut is asked from effectiveShortcut instead of
    // being read off the command, while the id is kept because the sheet runs a row by passing it
    // back to registry->execute.
    for (const Command& command : registry->commands())
        rows.append({command.id, command.title, command.category, CommandRegistry::effectiveShortcut(command)});
    // Opened window-modal without a nested loop; a fresh sheet each time, gone once closed.
    auto* sheet = new HotkeyCheatSheet(rows, [registry](const QString& id) { return registry->execute(id); }, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

} // namespace veltrane
