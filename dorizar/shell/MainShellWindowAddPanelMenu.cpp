/*
 * Builds the "Add Panel" menu of the shell from constant tables. Each table row describes one menu
 * action, and kSections ties each table to a submenu by that submenu's title. buildAddPanelMenu
 * creates the submenus first and records them by title, lets the window add its catalog entries,
 * then walks the tables and connects each row that passes its gate. Titles therefore serve as
 * lookup keys as well as labels and have to agree between the tables. The same rows supply
 * addPanelMenuSlots with the slot names, and the scanner presets become a last submenu.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellMenuState.h"

#include "shell/ShellHelpers.h"
#include "shell/ShellInvoke.h"
#include "shell/ShellPanelHelpers.h"
#include "shell/ShellMenuHelpers.h"
#include "ui/LiteralMenuText.h"

#include <DockWidget.h>

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include <span>

namespace veltrane {

namespace {

// In these texts a single ampersand marks the next letter as the access key and a doubled one
// shows as a plain ampersand: "Ca&talysts && Securities" reads "Catalysts & Securities" and opens
// on T.
constexpr char kAddPanelTitle[] = "&Add Panel";
constexpr char kMacroTitle[] = "&Macro";
constexpr char kWorkflowTitle[] = "&Workflow";
// Shared by the macro group list, the section table and the lookup that hangs the penny presets,
// so all three change together.
constexpr char kCatalystsTitle[] = "Ca&talysts && Securities";
constexpr char kPennyPresetsTitle[] = "Penny Scanner &Panels";

// The submenus of "&Add Panel", in order; "&Macro" holds the ten after it.
constexpr char kOptionsTitle[] = "&Options";
// Name of the catalog group, not a menu title. It has no ampersand and is matched separately from
// kOptionsTitle.
constexpr char kOptionsCatalogGroup[] = "Options";
// Sets the order in which these submenus appear. The order of kSections has no effect on that,
// because the menus already exist when the sections are filled.
constexpr const char* kTopSubmenus[] = {"&Zorevav", "&Charts", "&Indicators", "Order &Flow", kOptionsTitle,
                                        "&Stocks",  "&Risk",   "&Quant",      "&Performance"};

// Catalog group, and the "&Macro" submenu that shows it.
constexpr const char* kMacroGroups[][2] = {
    {"Rates", "&Rates && Curve"},
    {"Liquidity", "&Liquidity && Central Banks"},
    {"Growth", "&Growth && Inflation"},
    {"Credit", "&Credit && Stress"},
    {"Fiscal", "&Fiscal && Government"},
    {"Global", "Global && F&X"},
    {"Equities", "&Equities && Breadth"},
    {"Positioning", "&Positioning && Options"},
    {"Catalysts", kCatalystsTitle},
    {"Crypto", "Crypto && Energ&y"},
};

// Entries that open a panel which may exist more than once, or that are not add-panel slots.
enum class Opens { Slot, GammaStream, ChatDock };
// Decides whether a row is shown at all. DevPanels and DevMode are tested against two separate
// switches, and one does not imply the other.
enum class Gate { Always, DevPanels, DevMode };

// One menu action. Rows are filled by position, so a new field belongs at the end, or every row
// that reaches past the insertion point has to change. Values left out take the defaults: the
// "&Watchlist" row gives three, so it opens a slot, is always shown and has no separator or tips.
struct Entry {
    // Label with access-key markup. Some labels hold characters outside ASCII, so they are
    // converted with utf8() and not as Latin-1.
    const char* text;
    // Key sequence in QKeySequence's text form, or null for none. It must be written out as
    // nullptr when a slot follows.
    const char* shortcut = nullptr;
    // Name of the window slot to run, needed whenever opens is Slot. It is plain text, so the
    // compiler does not notice a misspelt name. Rows with another Opens value leave it null.
    const char* slot = nullptr;
    // Chooses the handler connected in buildAddPanelMenu. A new value needs its own case in the
    // switch there, or its action does nothing when clicked.
    Opens opens = Opens::Slot;
    Gate gate = Gate::Always;
    // Puts a separator above this row, provided the row itself passes its gate.
    bool separatorBefore = false;
    // Status tip and tool tip are set independently. A row that wants only the tool tip passes
    // nullptr here, as "Market &Board" does.
    const char* statusTip = nullptr;
    const char* toolTip = nullptr;
};

// Used as both status tip and tool tip of the chart row; being one constant keeps the two the
// same.
constexpr char kChartTip[] = "Open a chart. Click again to add another independent chart (each its own "
                             "symbol/timeframe) — or use Chart Grid to tile them.";
constexpr char kAskTheShipTip[] = "Type a question to the ship (no microphone needed) — or talk to it.";
constexpr char kChartGridTip[] = "Tile several chart panes side by side, each its own symbol/timeframe.";

// Besides slot rows, this table holds the one ChatDock row, which has no slot name, and a slicer
// row that appears only with developer panels on.
const Entry kZorevav[] = {
    {"Auto &Duza — Tavrin trades her call-outs, on paper", nullptr, "onAddAutoDuzaPanel", Opens::Slot, Gate::Always,
     false,
     "A paper duza that rests orders in front of the morning walls and the overnight range, manages the bracket, "
     "journals every trade with a note. Armed by you; simulated fills."},
    {"&Watchlist", "Ctrl+Shift+W", "onAddWatchlistPanel"},
    {"Market &Board — ticker wall", "Ctrl+Shift+U", "onAddMarketBoardPanel", Opens::Slot, Gate::Always, false, nullptr,
     "A wall of names for any section of any market — US, Europe, China, and the list you build yourself."},
    {"&Order Entry", "Ctrl+Shift+O", "onAddOrderEntryPanel"},
    {"&Positions", "Ctrl+Shift+P", "onAddPositionsPanel"},
    {"&Ask the Ship  (chat / voice)", "Ctrl+/", nullptr, Opens::ChatDock, Gate::Always, false, kAskTheShipTip,
     kAskTheShipTip},
    {"Or&ders", "Ctrl+Alt+U", "onAddOrdersPanel"},
    {"&Account", "Ctrl+Shift+A", "onAddAccountPanel"},
    {"A&lerts", "Ctrl+Shift+L", "onAddAlertsPanel"},
    {"Position Si&ze Calculator", "Ctrl+Alt+Z", "onAddPositionCalcPanel"},
    {"R&isk Parity Calculator", nullptr, "onAddRiskParityPanel"},
    {"Position &Sizing (risk calculator)", nullptr, "onAddPositionSizingPanel"},
    {"Brac&ket Templates", nullptr, "onAddBracketTemplatePanel"},
    {"TWAP / V&WAP Slicer", nullptr, "onAddTwapSlicerPanel", Opens::Slot, Gate::DevPanels},
    {"Trade &Plan Checklist", nullptr, "onAddTradePlanPanel"},
};

// "&Chart" and "&DOM" in the order flow table name slots that add another panel.
const Entry kCharts[] = {
    {"&Chart (add another)", nullptr, "onAddAnotherChartV3", Opens::Slot, Gate::Always, false, kChartTip, kChartTip},
    {"Chart &Grid (Multi-Chart) — multiple charts side by side", nullptr, "onAddChartGridPanel", Opens::Slot,
     Gate::Always, false, kChartGridTip, kChartGridTip},
    {"Object &Tree (drawings && studies)", nullptr, "onAddObjectTreePanel"},
    {"Re&play", "Ctrl+Alt+R", "onAddReplayPanel"},
    {"S&pread Chart (Pair trading + Z-score)", "Ctrl+Alt+/", "onAddSpreadChartPanel"},
    {"&Quad Chart (1m/5m/15m/1h)", "Ctrl+Alt+Q", "onAddMultiChartPanel"},
    {"Pair S&pread (z-score, mean-reversion)", nullptr, "onAddPairSpreadPanel"},
    {"Au&to S/R (pivot-cluster detector)", nullptr, "onAddSRDetectorPanel"},
    {"Pattern Recogni&tion (swing structure)", nullptr, "onAddPatternRecognitionPanel"},
    {"&Anchored VWAP", nullptr, "onAddAnchoredVwapPanel"},
    {"&Regression Channel", nullptr, "onAddRegressionChannelPanel"},
    {"&Fibonacci Retracement", nullptr, "onAddFibonacciPanel"},
    {"Pi&vot Points", nullptr, "onAddPivotPointsPanel"},
};

// No row here has a shortcut, yet each spells out nullptr, because the slot name is the third
// positional value.
const Entry kIndicators[] = {
    {"&β-Weighted Δ Exposure", nullptr, "onAddBetaDeltaPanel"},
    {"S&queeze (BB ∩ KC)", nullptr, "onAddSqueezePanel"},
    {"Cumulative Volume &Delta", nullptr, "onAddCvdPanel"},
    {"MAC&D (12/26/9)", nullptr, "onAddMacdPanel"},
    {"Donchian C&hannels", nullptr, "onAddDonchianPanel"},
    {"Sto&chastic Oscillator", nullptr, "onAddStochasticPanel"},
    {"&Ichimoku Cloud", nullptr, "onAddIchimokuPanel"},
    {"Williams %&R", nullptr, "onAddWilliamsRPanel"},
    {"&On-Balance Volume", nullptr, "onAddObvPanel"},
    {"Cho&ppiness Index", nullptr, "onAddChoppinessPanel"},
};

const Entry kOrderFlow[] = {
    {"&Time && Sales", "Ctrl+Shift+T", "onAddTimeSalesPanel"},
    {"&TPO (Multi-period profile)", "Ctrl+Alt+T", "onAddTpoV2Panel"},
    {"&Footprint (Per-bar volume profile)", "Ctrl+Alt+F", "onAddFootprintV2Panel"},
    {"&DOM (Multi-lane depth ladder)", "Ctrl+Alt+D", "onAddAnotherDomV2"},
    {"Add &Minimal DOM (ladder only)", nullptr, "onAddMinimalDomV2"},
    {"&Reconstructed Tape (Full T&&S feed)", "Ctrl+Alt+S", "onAddReconTapePanel"},
    {"Vol&ume Profile (Session VP)", "Ctrl+Alt+V", "onAddVolumeProfilePanel"},
    {"Order Flow Gau&ge", nullptr, "onAddOrderflowGaugePanel"},
    {"&Latency Monitor", nullptr, "onAddLatencyMonitorPanel"},
};

// The Gamma Stream row bypasses the slot mechanism and calls openGammaStream directly, so its slot
// stays null. The catalog's own options entries are appended below these rows after a separator,
// not placed above them as in the macro submenus.
const Entry kOptions[] = {
    {"&Gamma Stream (GEX ladder)", nullptr, nullptr, Opens::GammaStream, Gate::Always, false,
     "Per-strike dealer gamma: walls, flip, regime. Click again for another independent panel pinned to a "
     "different book."},
    {"&Options Chain", "Ctrl+Shift+C", "onAddOptionsChainPanel"},
    {"Options &Greeks Dashboard", "Ctrl+Alt+G", "onAddOptionsGreeksPanel"},
    {"Strategy &Builder (Multi-leg options)", "Ctrl+Alt+X", "onAddStrategyBuilderPanel"},
    {"&Vol Surface (IV heatmap)", "Ctrl+Alt+I", "onAddVolSurfacePanel"},
    {"Vol C&one (realized vol percentile)", "Ctrl+Alt+L", "onAddVolConePanel"},
    {"Aggre&gate Greeks (portfolio)", nullptr, "onAddAggregateGreeksPanel"},
    {"3D Vo&l Surface (isometric)", nullptr, "onAddVolSurface3DPanel"},
    {"Options Pa&yoff (strategy P&&L)", nullptr, "onAddOptionsPayoffPanel"},
    {"&Vol Forecast (EWMA + √t)", nullptr, "onAddVolForecastPanel"},
    {"Gr&eeks Slide (what-if)", nullptr, "onAddGreeksSlidePanel"},
};

// Short Interest is the one row in these tables that asks for a separator, which splits this long
// submenu in two. Moving that row moves the line with it.
const Entry kStocks[] = {
    {"&Intel Screen — the scored morning screen", nullptr, "onAddIntelScreenPanel", Opens::Slot, Gate::Always, false,
     "Every scanned stock scored 0-100 with the components printed"},
    {"&Financials Sheet (income / balance / cash flow — follows symbol)", nullptr, "onAddFinancialsSheetPanel",
     Opens::Slot, Gate::Always, false,
     "As-filed SEC statements, up to eight quarters across, with margins, free cash flow, YoY and a trend per line."},
    {"Corporate &Blueprint (structure schematic — follows symbol)", nullptr, "onAddCorporateBlueprintPanel",
     Opens::Slot, Gate::Always, false,
     "The company as a drawn schematic: every filed subsidiary with its jurisdiction, offshore entities flagged, and "
     "who holds the shares."},
    {"Stock &Screener (find companies by their filed numbers)", nullptr, "onAddStockScreenerPanel", Opens::Slot,
     Gate::Always, false,
     "Screen the whole US market on as-filed SEC fundamentals, then click a row to walk the duza to that company."},
    {"Stock Score&card (Piotroski F + Altman Z — follows symbol)", nullptr, "onAddStockScorecardPanel", Opens::Slot,
     Gate::Always, false,
     "Published scores computed on as-filed SEC annuals, with every input shown. Analysis, not investment advice."},
    {"&Peer Comparison (against its own SIC peers — follows symbol)", nullptr, "onAddPeerComparisonPanel"},
    {"Fund &Browser (13F — what each manager holds)", nullptr, "onAddFundBrowserPanel"},
    {"&Dark Pool Venues (FINRA ATS, by venue)", nullptr, "onAddDarkPoolPanel"},
    {"Short &Interest (Squeeze risk)", nullptr, "onAddShortInterestPanel", Opens::Slot, Gate::Always, true},
    {"F&undamentals (FA/DES — follows symbol)", nullptr, "onAddFundamentalsPanel"},
    {"Institutional &Ownership (13F/HDS — follows symbol)", nullptr, "onAddInstitutionalOwnershipPanel"},
    {"Insider &Activity (Form 4 — follows symbol)", nullptr, "onAddInsiderActivityPanel"},
    {"10-K &Diff (this year vs last — follows symbol)", nullptr, "onAddFilingDiffPanel"},
    {"Activist Sta&kes (13D radar)", nullptr, "onAddActivistStakesPanel"},
    {"Analyst &Ratings (ANR — follows symbol)", nullptr, "onAddAnalystRatingsPanel"},
    {"&Penny Scanner (all-in-one)", nullptr, "onAddPennyScannerPanel"},
    {"Zorevav &Halts (live LUDP / news / regulatory)", nullptr, "onAddHaltsPanel"},
    {"Catalyst &Feed (regulatory filings — ahead of the news)", nullptr, "onAddCatalystFeedPanel"},
    {"Short Sale Heat &Map (daily short volume)", nullptr, "onAddShortVolumePanel"},
    {"Reg &SHO Status (threshold + SSR uptick)", nullptr, "onAddRegShoPanel"},
    {"FTD Pre&ssure (fails-to-deliver)", nullptr, "onAddFtdPanel"},
    {"Security Mas&ter (FIGI/LEI/SIC — follows symbol)", nullptr, "onAddSecurityMasterPanel"},
    {"&Wikipedia Buzz (attention signal — follows symbol)", nullptr, "onAddWikiBuzzPanel"},
    {"Corporate Ac&tions (splits / CUSIP / schemes)", nullptr, "onAddCorpActionsFeedPanel"},
    {"&IPO / M&&A Pipeline (S-1 / 424B4 / DEFM14A)", nullptr, "onAddIpoPipelinePanel"},
    {"Capital &Returns (dividends + buybacks — follows symbol)", nullptr, "onAddCapitalReturnsPanel"},
    {"FDA Catal&yst Rail (approvals + recalls)", nullptr, "onAddFdaCatalystPanel"},
    {"&Earnings Calendar (Upcoming reports)", "Ctrl+Alt+Shift+E", "onAddEarningsCalendarPanel"},
    {"Pre&-Market Scanner (Gappers + RVOL)", "Ctrl+Alt+Shift+M", "onAddPreMarketScannerPanel"},
    {"Sy&mbol Profile (single-ticker dashboard)", nullptr, "onAddSymbolProfilePanel"},
};

const Entry kRisk[] = {
    {"&Risk Dashboard (Exposure + DD)", "Ctrl+Alt+Shift+R", "onAddRiskDashboardPanel"},
    {"Risk of R&uin (Vince + Monte Carlo)", nullptr, "onAddRiskOfRuinPanel"},
    {"Trail-Stop Manager", nullptr, "onAddTrailStopPanel"},
    {"Concentration Risk", nullptr, "onAddConcentrationRiskPanel"},
};

const Entry kQuant[] = {
    {"Stat-&Arb Scanner (cross-pair Z-score)", "Ctrl+Alt+Shift+S", "onAddStatArbScannerPanel"},
    {"&Walk-Forward Analyzer (IS/OOS Sharpe)", "Ctrl+Alt+Shift+W", "onAddWalkForwardPanel"},
    {"&Monte Carlo (forecast fan)", nullptr, "onAddMonteCarloPanel"},
    {"Cointegratio&n (Engle-Granger ADF)", nullptr, "onAddCointegrationPanel"},
    {"Market Regi&me Classifier", nullptr, "onAddRegimeClassifierPanel"},
    {"Hurst / DFA (persistence)", nullptr, "onAddHurstDfaPanel"},
    {"Gran&ger Causality (lead-lag)", nullptr, "onAddGrangerPanel"},
    {"Kalman &Hedge Ratio (dynamic β)", nullptr, "onAddKalmanHedgePanel"},
    {"FFT Periodo&gram (dominant cycles)", nullptr, "onAddFftPeriodogramPanel"},
    {"&CUSUM Change Points", nullptr, "onAddCusumPanel"},
    {"An&omaly Detector", nullptr, "onAddAnomalyDetectorPanel"},
    {"&HMM Regime (EM + Viterbi)", nullptr, "onAddHmmRegimePanel"},
};

// Both backtest rows are behind the developer panel gate. With it off, this submenu shows two of
// its four rows, and the shortcuts of the hidden ones are not registered either.
const Entry kPerformance[] = {
    {"Bac&ktest", "Ctrl+Alt+B", "onAddBacktestPanel", Opens::Slot, Gate::DevPanels},
    {"&Backtest Results (Sharpe/Sortino/DD)", "Ctrl+Alt+Shift+K", "onAddBacktestResultsPanel", Opens::Slot,
     Gate::DevPanels},
    {"Time-of-D&ay Heatmap (hour × day P&&L)", nullptr, "onAddTodHeatmapPanel"},
    {"Sli&ppage Analyzer (fill quality)", nullptr, "onAddSlippageAnalyzerPanel"},
};

// From here to kCrypto come the tables for the macro submenus. Their rows follow whatever the
// catalog adds under the matching group, so the first row here need not be the first item the user
// sees.
const Entry kRates[] = {
    {"&TIPS Breakeven && Real Yield (inflation-implied)", nullptr, "onAddTipsBreakevenPanel"},
    {"Reverse &Repo / RRP (daily ops)", nullptr, "onAddNyFedRrpPanel"},
    {"&Money Market Funds (AUM + repo plumbing / RRP)", nullptr, "onAddMmfMonitorPanel"},
    {"&Funding && Repo Monitor (SOFR/SOMA/QT)", nullptr, "onAddFedFundingPanel"},
    {"&Yield Curve (UST 1M..30Y)", "Ctrl+Alt+Shift+Y", "onAddYieldCurvePanel"},
    {"Yield S&preads (rolling)", nullptr, "onAddYieldSpreadPanel"},
};

const Entry kLiquidity[] = {
    {"Central &Bank Monitor (60+ banks · speeches)", nullptr, "onAddCentralBankPanel"},
    {"Net &Liquidity (Fed B/S − TGA − RRP)", nullptr, "onAddNetLiquidityPanel"},
    {"&Money Supply / M2 (growth + velocity)", nullptr, "onAddMoneySupplyPanel"},
    {"USD &Liquidity Swaps (dollar-funding stress)", nullptr, "onAddFxSwapLinesPanel"},
};

const Entry kGrowth[] = {
    {"&Housing Dashboard (mortgage rates + home prices)", nullptr, "onAddHousingPanel"},
    {"Recession &Watch (prob + Sahm + curve spreads)", nullptr, "onAddRecessionPanel"},
    {"&Leading Indicators (CLI · G7 + EM)", nullptr, "onAddOecdCliPanel"},
    {"Economic S&urprise Index (actual vs expected)", nullptr, "onAddEconSurprisePanel"},
    {"&Inflation Monitor (CPI/PCE/PPI YoY vs 2% target)", nullptr, "onAddInflationMonitorPanel"},
    {"&GDP Nowcast (live current-quarter growth)", nullptr, "onAddGdpNowcastPanel"},
    {"&National Activity (recession signal)", nullptr, "onAddNationalActivityPanel"},
    {"&Jobless Claims (weekly initial + continuing)", nullptr, "onAddJoblessClaimsPanel"},
    {"Consumer &Pulse (retail sales + sentiment)", nullptr, "onAddConsumerPulsePanel"},
    {"&Industrial Production (output + capacity)", nullptr, "onAddIndustrialProductionPanel"},
    {"&Business Pulse (expectations + uncertainty)", nullptr, "onAddBusinessPulsePanel"},
};

const Entry kCredit[] = {
    {"&Credit Spreads", nullptr, "onAddCreditSpreadsPanel"},
    {"Bank Stress &Monitor (bank failures)", nullptr, "onAddBankStressPanel"},
    {"Bank &Financials Screener (uninsured deposits)", nullptr, "onAddBankFinancialsPanel"},
    {"C&DS Activity Monitor (credit-swap flow)", nullptr, "onAddCdsPanel"},
    {"Financial &Stress Index (composite + sub-indices)", nullptr, "onAddFinancialStressPanel"},
    {"Bank &Credit / Lending", nullptr, "onAddBankCreditPanel"},
    {"Loan &Delinquency (credit quality)", nullptr, "onAddLoanDelinquencyPanel"},
};

const Entry kFiscal[] = {
    {"Re&gulatory Wire (rules + filings + enforcement)", nullptr, "onAddRegulatoryPanel"},
    {"Federal &Debt Cost (avg coupon by Bills/Notes/Bonds/TIPS/FRN)", nullptr, "onAddFederalDebtCostPanel"},
    {"Debt &Composition (Bills/Notes/Bonds/TIPS/FRN mix)", nullptr, "onAddDebtCompositionPanel"},
    {"Treasury &Buybacks (operations + demand ratio)", nullptr, "onAddTreasuryBuybacksPanel"},
    {"Treasury &Auctions (bid-to-cover demand tape)", nullptr, "onAddTreasuryAuctionsPanel"},
    {"Fiscal &Pulse (Debt/TGA/Avg-Rate)", nullptr, "onAddTreasuryFiscalPanel"},
};

const Entry kGlobal[] = {
    {"&World Map", "Ctrl+Alt+Shift+G", "onAddWorldMapPanel"},
    {"&FX Strength Meter (USD/EUR/...)", "Ctrl+Alt+Shift+F", "onAddCurrencyStrengthPanel"},
    {"FX &Matrix (G8 cross grid)", nullptr, "onAddFxMatrixPanel"},
    {"C&orrelated Markets (follows the traded symbol)", nullptr, "onAddCorrelatedMarketsPanel"},
    {"Global Macro Matri&x (G7 + EM: GDP/CPI/unemp)", nullptr, "onAddIntlMacroPanel"},
    {"Confidence &Heatmap (business + consumer, G7+EM)", nullptr, "onAddConfidenceHeatmapPanel"},
    {"Bra&zil Focus (EM survey: Selic/IPCA/BRL/GDP)", nullptr, "onAddBrazilFocusPanel"},
    {"&EU Macro (HICP + unemployment league table)", nullptr, "onAddEuMacroPanel"},
    {"C&hokepoint Monitor (Shipping straits)", nullptr, "onAddChokepointPanel"},
};

// "S&&P" needs the doubled ampersand to show as "S&P"; a single one would vanish from the label
// and make P a second access key.
const Entry kEquities[] = {
    {"Sector &Heatmap", "Ctrl+Shift+H", "onAddSectorHeatmapPanel"},
    {"Market &Breadth", "Ctrl+Alt+Shift+B", "onAddBreadthScannerPanel"},
    {"&Correlation Matrix (N×N heatmap)", "Ctrl+Alt+M", "onAddCorrelationMatrixPanel"},
    {"&Sector Rotation (RS vs SPY)", nullptr, "onAddSectorRotationPanel"},
    {"Macro &Dashboard (DXY/10Y/VIX/Gold/Oil/BTC)", "Ctrl+Alt+Shift+D", "onAddMacroDashboardPanel"},
    {"Sector &Treemap (S&&P 500 sectors)", nullptr, "onAddSectorTreemapPanel"},
    {"&Beta Tracker (vs SPY)", nullptr, "onAddBetaTrackerPanel"},
    {"Market &Internals (A/D + Arms)", nullptr, "onAddMarketInternalsPanel"},
    {"Correlation &Network Graph", nullptr, "onAddCorrNetPanel"},
};

const Entry kPositioning[] = {
    {"&ETF Flows", nullptr, "onAddEtfFlowsPanel"},
    {"&Volatility Term Structure (VIX curve + SKEW)", nullptr, "onAddVolTermPanel"},
    {"Expiration Cale&ndar (OPEX / quad-witch / VIX settle)", nullptr, "onAddOpexPanel"},
    {"Put/Call &Ratio", nullptr, "onAddPutCallRatioPanel"},
    {"&COT Report (Managed money)", nullptr, "onAddCotReportPanel"},
};

// A single row, but the submenu also receives catalog entries above it and the penny scanner
// presets below it.
const Entry kCatalysts[] = {
    {"Pre&diction Markets", nullptr, "onAddPredictionMarketsPanel"},
};

const Entry kCrypto[] = {
    {"Perp F&unding (Multi-Exchange)", "Ctrl+Alt+Shift+P", "onAddCryptoFundingPanel"},
    {"&Deribit Crypto Options (IV term structure — BYOD)", nullptr, "onAddDeribitOptionsPanel"},
    {"Crypto &Open Interest (OKX perps — BYOD)", nullptr, "onAddCryptoOiPanel"},
    {"&Grid Price Map (NYISO power LMP — BYOD)", nullptr, "onAddGridLmpPanel"},
    {"Stablecoin &Peg Monitor", nullptr, "onAddStablecoinPegPanel"},
    {"&Energy Inventories (crude/products/natgas)", nullptr, "onAddEnergyPanel"},
    {"Petroleum &Demand (implied / product supplied)", nullptr, "onAddProductSuppliedPanel"},
};

// The diagnostics row is the only one that depends on developer mode rather than developer panels.
// It comes first in the table, so when it is skipped the next row simply takes its place.
const Entry kWorkflow[] = {
    {"Engine &Diagnostics", "Ctrl+Shift+K", "onAddKitchenSinkPanel", Opens::Slot, Gate::DevMode},
    {"Morning &Packet (pre-session briefing)", nullptr, "onAddMorningPacketPanel"},
    {"&Market Clock", "Ctrl+Shift+M", "onAddMarketClockPanel"},
    {"Sound &Lab", nullptr, "onAddSoundLabPanel"},
    {"&Commander Profile", nullptr, "onAddCommanderProfilePanel"},
    {"Tavrin's &Yesterday (her receipt of the day before)", nullptr, "onAddTavrinYesterdayPanel"},
    {"Contract &Specs", nullptr, "onAddContractSpecsPanel"},
    {"Ship's Code&x (databank)", nullptr, "onAddCodexPanel"},
    {"Symbol &Quote", "Ctrl+Shift+Q", "onAddSymbolQuotePanel"},
    {"&Economic Calendar", "Ctrl+Shift+E", "onAddEconCalendarPanel"},
    {"S&canner", "Ctrl+Shift+R", "onAddScannerPanel"},
    {"Over&view (Multi-symbol grid)", "Ctrl+Alt+O", "onAddOverviewPanel"},
    {"&Notes (Per-symbol traders' notes)", "Ctrl+Alt+N", "onAddNotesPanel"},
    {"News &Feed (Symbol-tagged wire)", "Ctrl+Alt+W", "onAddNewsFeedPanel"},
    {"News &Headlines (importance + symbol filters)", nullptr, "onAddHeadlinesPanel"},
    {"Session &Stats (HOD/LOD/IB)", "Ctrl+Alt+Shift+I", "onAddSessionStatsPanel"},
    {"Session &P&&L (day P&&L, avg win/loss, drawdown)", nullptr, "onAddPnlStripPanel"},
    {"&Log Viewer (tail dorizar.log)", nullptr, "onAddLogViewerPanel"},
    {"D&aily Briefing (morning summary)", nullptr, "onAddDailyBriefingPanel"},
    {"Symbol Co&mpare (normalized overlay)", nullptr, "onAddSymbolComparePanel"},
    {"Trade &Ideas (signal scanner)", nullptr, "onAddTradeIdeaPanel"},
    {"&News Alerter (keyword toast)", nullptr, "onAddNewsAlerterPanel"},
    {"&Watchlist Filter (predicate scanner)", nullptr, "onAddWatchlistFilterPanel"},
};

// Pairs a submenu title with the rows that go into it.
struct Section {
    // Must equal a title used to create a submenu, ampersands included: "&Rates && Curve", not the
    // group name "Rates".
    const char* menu;
    // A view of one of the constant arrays, which takes its length from the array. Adding a row to
    // a table therefore needs no change here; adding a table needs a new line in kSections.
    std::span<const Entry> entries;
};

// Each submenu's direct entries, by the submenu's title.
const Section kSections[] = {
    {"&Zorevav", kZorevav},
    {"&Charts", kCharts},
    {"&Indicators", kIndicators},
    {"Order &Flow", kOrderFlow},
    {"&Options", kOptions},
    {"&Stocks", kStocks},
    {"&Risk", kRisk},
    {"&Quant", kQuant},
    {"&Performance", kPerformance},
    {"&Rates && Curve", kRates},
    {"&Liquidity && Central Banks", kLiquidity},
    {"&Growth && Inflation", kGrowth},
    {"&Credit && Stress", kCredit},
    {"&Fiscal && Government", kFiscal},
    {"Global && F&X", kGlobal},
    {"&Equities && Breadth", kEquities},
    {"&Positioning && Options", kPositioning},
    {kCatalystsTitle, kCatalysts},
    {"Crypto && Energ&y", kCrypto},
    {kWorkflowTitle, kWorkflow},
};

} // namespace

// The single list of scanner presets. The id and the title are both handed to openScannerPreset,
// while the menu shows only the title.
const QList<MainShellWindow::ScannerPreset>& MainShellWindow::scannerPresets()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QList<ScannerPreset> presets{
        {QStringLiteral("gainers"), QStringLiteral("Top Gainers")},
        {QStringLiteral("premarket"), QStringLiteral("Pre-Market")},
        {QStringLiteral("lowfloat"), QStringLiteral("Low Float")},
        {QStringLiteral("most_active"), QStringLiteral("Most Active")},
        {QStringLiteral("losers"), QStringLiteral("Top Losers")},
        {QStringLiteral("runners"), QStringLiteral("Vol Spike (RVOL)")},
    };
    return presets;
}

// Lists the slot names in table order. Gates are ignored on purpose of completeness:
// "onAddBacktestPanel" is returned even when its menu row is hidden, so the result does not show
// what the user can currently see.
QList<QByteArray> addPanelMenuSlots()
{
    QList<QByteArray> names;
    for (const Section& section : kSections) {
        for (const Entry& entry : section.entries) {
            // Gamma Stream and chat rows carry a null slot and would otherwise add empty names to
            // the list.
            if (entry.opens == Opens::Slot)
                names.append(QByteArray(entry.slot));
        }
    }
    return names;
}

// Creates and fills the whole menu in one pass. The order of steps decides the layout: submenus,
// then catalog entries, then table rows, then the options catalog and the presets. Each call adds
// another top-level menu, as nothing here looks for one already built.
void buildAddPanelMenu(MainShellWindow* win)
{
    QMenu* addPanel = win->menuBar()->addMenu(utf8(kAddPanelTitle));
    // Kept in the window's menu state so that other code can reach the menu after this function
    // returns.
    win->menuState->addPanelMenu = addPanel;
    // Finds a submenu by its title while the tables are walked. It covers the nine top submenus,
    // the ten macro ones and Workflow, which are the twenty titles kSections uses.
    QHash<QString, QMenu*> menus;
    for (const char* title : kTopSubmenus)
        menus.insert(utf8(title), addPanel->addMenu(utf8(title)));
    QMenu* macro = addPanel->addMenu(utf8(kMacroTitle));
    // Holds the same ten macro menus under their catalog group names, the form
    // populateCatalogMenus is given.
    QHash<QString, QMenu*> macroGroups;
    // For the first pair, "Rates" becomes the key in macroGroups and "&Rates && Curve" the key in
    // menus, both leading to one QMenu.
    for (const auto& [group, title] : kMacroGroups) {
        QMenu* menu = macro->addMenu(utf8(title));
        menus.insert(utf8(title), menu);
        macroGroups.insert(utf8(group), menu);
    }
    // Added after Macro so that Workflow is the last submenu of Add Panel.
    QMenu* workflow = addPanel->addMenu(utf8(kWorkflowTitle));
    menus.insert(utf8(kWorkflowTitle), workflow);

    // Catalog entries go in before any direct entry, so they come first in their submenus.
    win->populateCatalogMenus(macroGroups);
    // Workflow is not a macro group, so it is passed in a map of its own with its catalog name.
    win->populateCatalogMenus({{QStringLiteral("Workflow"), workflow}});

    // Both switches are read once for the whole build. Changing one later leaves an already built
    // menu as it is.
    const bool devPanels = devPanelsEnabled();
    const bool devMode = developerModeOn(win);
    for (const Section& section : kSections) {
        // The lookup gives null for a title that was never entered, and the rows below use the
        // pointer directly, so each section title has to match one of the keys above.
        QMenu* menu = menus.value(utf8(section.menu));
        for (const Entry& entry : section.entries) {
            // The gate is tested before anything is added, so a hidden row leaves neither a
            // separator nor an active shortcut behind.
            if ((entry.gate == Gate::DevPanels && !devPanels) || (entry.gate == Gate::DevMode && !devMode))
                continue;
            if (entry.separatorBefore)
                menu->addSeparator();
            QAction* action = menu->addAction(utf8(entry.text));
            // Shortcuts must be unique in the window: when two enabled actions share a sequence,
            // Qt treats the key press as ambiguous and triggers neither. Check the other tables
            // before assigning one.
            if (entry.shortcut)
                action->setShortcut(QKeySequence(utf8(entry.shortcut)));
            if (entry.statusTip)
                action->setStatusTip(utf8(entry.statusTip));
            if (entry.toolTip)
                action->setToolTip(utf8(entry.toolTip));
            switch (entry.opens) {
            case Opens::Slot: {
                // The lambda holds its own copy of the name, and the panel is opened by name when
                // the action is triggered. Passing win as context drops the connection when the
                // window is destroyed.
                const QByteArray slot(entry.slot);
                QObject::connect(action, &QAction::triggered, win, [win, slot] { runPanelOpener(win, slot); });
                break;
            }
            case Opens::GammaStream:
                // Connected to a member function, so unlike the slot names this target is checked
                // at compile time.
                QObject::connect(action, &QAction::triggered, win, &MainShellWindow::openGammaStream);
                break;
            case Opens::ChatDock:
                QObject::connect(action, &QAction::triggered, win, &MainShellWindow::showChatWindow);
                break;
            }
        }
    }

    // The catalogue's own options panels (hedge tape, gamma by expiry, pin risk) close the
    // Options submenu, after its direct entries.
    QMenu* options = menus.value(utf8(kOptionsTitle));
    // This has to come after the loop; placed earlier, the separator and the catalog entries would
    // sit above the rows of kOptions.
    options->addSeparator();
    win->populateCatalogMenus({{QString::fromLatin1(kOptionsCatalogGroup), options}});

    // Also after the loop, which puts the preset submenu below Prediction Markets.
    QMenu* presets = menus.value(utf8(kCatalystsTitle))->addMenu(utf8(kPennyPresetsTitle));
    for (const MainShellWindow::ScannerPreset& preset : MainShellWindow::scannerPresets()) {
        // The title is ordinary text without access-key markup, unlike the table labels, so it
        // goes through literalMenuText instead of utf8().
        QAction* action = presets->addAction(literalMenuText(preset.title));
        // Captures a copy of the preset, although the loop variable is a reference, so the action
        // carries its own id and title.
        QObject::connect(action, &QAction::triggered, win, [win, preset] { win->openScannerPreset(preset.id, preset.title); });
    }
}

} // namespace veltrane
