/*
 * Turns three constant tables of panels into registry commands and opens the right dock when one
 * runs. Registration walks the tables family by family, drops rows whose gate is closed, and gives
 * each remaining row a callback holding its key, slot name and optional builder signature. At run
 * time that callback looks the target up by name among the window's slot hosts: a builder comes
 * first, then the add-panel slot, then a placeholder. Because targets are strings, a misspelled
 * one still compiles, and a separate check lists the targets that no host provides. Docks made by
 * a builder are shared through the window's singletonDocks map.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellPanelState.h"

#include "shell/CommandRegistry.h"
#include "shell/PanelKeys.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellInvoke.h"
#include "shell/ShellPanelHelpers.h"

#include <DockWidget.h>

#include <QMetaMethod>
#include <QMetaObject>

#include <cctype>
#include <span>

namespace veltrane {

namespace {

constexpr char kDevPanelsEnvVar[] = "VELTRANE_DEV_PANELS";
constexpr char kPanelCommandPrefix[] = "view.panel.";

// Decides whether a row becomes a command at all. The gate is evaluated while registering, so a
// later change of mode does not add or remove commands already registered.
enum class RegistrationGate { Always, DevMode, DevPanels };
using enum RegistrationGate;

// One panel-opening command. The slot is "onAdd<Key>Panel" unless named; a `creator`
// names a dock builder whose dock the command keeps and places itself.
struct PanelToggle {
    // Serves three purposes: the tail of the command id, the source of the default slot name, and
    // the fallback key in singletonDocks. Renaming a key therefore changes the command id and may
    // break the slot lookup.
    const char* key;
    // Read as UTF-8, so signs such as "β" and "×" survive; the other text fields are read as
    // Latin-1 and need to stay plain ASCII.
    const char* name;
    // Null becomes an empty string in the command, meaning no shortcut.
    const char* shortcut = nullptr;
    // The bare method name without parentheses; "()" is appended just before the lookup.
    const char* slot = nullptr;
    RegistrationGate gate = Always;
    // Unlike `slot`, this is the full signature including "()", because it goes to the lookup
    // unchanged. The builder must take no arguments and return an ads::CDockWidget*.
    const char* creator = nullptr;
};

// clang-format off
constexpr PanelToggle kViewToggles[] = {
    {"kitchenSink", "Engine Diagnostics", "Ctrl+Shift+K", nullptr, DevMode},
    {"marketClock", "Market Clock", "Ctrl+Shift+M"},
    {"soundLab", "Sound Lab"},
    {"commanderProfile", "Commander Profile"},
    {"contractSpecs", "Contract Specs"},
    {"codex", "Ship's Codex (databank)", "Shift+F1"},
    {"marketMonitor", "Market Monitor (the board)"},
    {"marketBoard", "Market Board (ticker wall, any market section)",
     nullptr, nullptr, Always, "createMarketBoardDock()"},
    {"fundamentals", "Fundamentals"},
    {"insiderActivity", "Insider Activity", nullptr, nullptr, Always, "createInsiderActivityDock()"},
    {"institutionalOwnership", "Institutional Ownership (13F holders)",
     nullptr, nullptr, Always, "createInstitutionalOwnershipDock()"},
    {"analystRatings", "Analyst Ratings"},
    {"corporateBlueprint", "Corporate Blueprint"},
    {"securityMaster", "Security Master"},
    {"financialsSheet", "Financials Sheet"},
    {"stockScorecard", "Stock Scorecard"},
    {"stockScreener", "Stock Screener"},
    {"intelScreen", "Intel Screen (nightly scored names)", nullptr, nullptr, Always, "createIntelScreenDock()"},
    {"capitalReturns", "Capital Returns (dividends & buybacks)",
     nullptr, nullptr, Always, "createCapitalReturnsDock()"},
    {"objectTree", "Object Tree (chart drawings + studies)"},
    {"watchlist", "Watchlist", "Ctrl+Shift+W"},
    {"orderEntry", "Order Entry", "Ctrl+Shift+O"},
    {"positions", "Positions", "Ctrl+Shift+P"},
    {"orders", "Orders"},
    {"account", "Account", "Ctrl+Shift+A"},
    {"chartCanvas", "Chart", nullptr, "onAddChartCanvasV3Panel"},
    {"chartGrid", "Chart Grid (multi / multiple / quad / four charts grid)"},
    {"timeSales", "Time & Sales", "Ctrl+Shift+T"},
    {"optionsChain", "Options Chain", "Ctrl+Shift+C"},
    {"journal", "Journal Board", "Ctrl+Alt+J"},
    {"tradeGallery", "Trade Gallery"},
    {"playbook", "Playbook Tree"},
    {"tpoV2", "TPO (Multi-period profile)", "Ctrl+Alt+T"},
    {"footprintV2", "Footprint (Per-bar volume profile)", "Ctrl+Alt+F"},
    {"alerts", "Alerts", "Ctrl+Shift+L"},
    {"symbolQuote", "Symbol Quote", "Ctrl+Shift+Q"},
    {"news", "News", "Ctrl+Shift+N", "onAddNewsFeedPanel"},
    {"econCalendar", "Economic Calendar", "Ctrl+Shift+E"},
    {"scanner", "Scanner", "Ctrl+Shift+R"},
    {"sectorHeatmap", "Sector Heatmap", "Ctrl+Shift+H"},
    {"worldMap", "World Map", "Ctrl+Alt+Shift+G"},
    {"breadthScanner", "Market Breadth", "Ctrl+Alt+Shift+B"},
    {"replay", "Replay", "Ctrl+Alt+R"},
    {"backtest", "Backtest", "Ctrl+Alt+B", nullptr, DevPanels},
    {"domV2", "DOM (Multi-lane depth ladder)", "Ctrl+Alt+D"},
    {"overview", "Overview (Multi-symbol grid)", "Ctrl+Alt+O"},
    {"reconTape", "Reconstructed Tape (Full T&S feed)", "Ctrl+Alt+S"},
    {"notes", "Notes (Per-symbol traders' notes)", "Ctrl+Alt+N"},
    {"positionCalc", "Position Size Calculator", "Ctrl+Alt+Z"},
    {"volumeProfile", "Volume Profile (Session VP + POC/VAH/VAL)", "Ctrl+Alt+V"},
    {"greeks", "Options Greeks Dashboard", "Ctrl+Alt+G", "onAddOptionsGreeksPanel"},
    {"risk", "Risk Dashboard (Exposure, Daily P&L vs Limit, R-multiples)", "Ctrl+Alt+K", "onAddRiskDashboardPanel"},
    {"strategyBuilder", "Strategy Builder (Multi-leg options P&L curve)", "Ctrl+Alt+X"},
    {"volSurface", "Vol Surface (Implied vol heatmap)", "Ctrl+Alt+I"},
    {"newsFeed", "News Feed (Symbol-tagged wire)", "Ctrl+Alt+W"},
    {"correlation", "Correlation Matrix", "Ctrl+Alt+M", "onAddCorrelationMatrixPanel"},
    {"spreadChart", "Spread Chart (Pair trading)", "Ctrl+Alt+/"},
    {"sessionStats", "Session Stats (HOD/LOD/IB)", "Ctrl+Alt+H"},
    {"pnlStrip", "Session P&L"},
    {"multiChart", "Quad Chart (1m/5m/15m/1h)", "Ctrl+Alt+Q"},
    {"volCone", "Vol Cone (realized vol percentile)", "Ctrl+Alt+L"},
    {"backtestResults", "Backtest Results (Sharpe/Sortino/DD)", "Ctrl+Alt+Shift+T", nullptr, DevPanels},
    {"fxStrength", "FX Strength Meter", "Ctrl+Alt+Shift+F", "onAddCurrencyStrengthPanel"},
    {"cryptoFunding", "Perp Funding (Crypto basis + funding)", "Ctrl+Alt+Shift+P"},
    {"macroDashboard", "Macro Dashboard", "Ctrl+Alt+Shift+D"},
    {"yieldCurve", "Yield Curve (UST 1M..30Y)", "Ctrl+Alt+Shift+Y"},
    {"statArb", "Stat-Arb Scanner", "Ctrl+Alt+Shift+S", "onAddStatArbScannerPanel"},
    {"walkForward", "Walk-Forward Analyzer", "Ctrl+Alt+Shift+W"},
    {"earningsCalendar", "Earnings Calendar", "Ctrl+Alt+Shift+E"},
    {"preMarketScanner", "Pre-Market Scanner (Gappers + RVOL)", "Ctrl+Alt+Shift+M"},
    {"sectorTreemap", "Sector Rotation (S&P 500)"},
    {"todHeatmap", "Time-of-Day Heatmap (hour × DOW P&L)"},
    {"betaTracker", "Beta Tracker (vs SPY)"},
    {"slippageAnalyzer", "Slippage Analyzer"},
    {"riskParity", "Risk Parity Calculator"},
    {"aggregateGreeks", "Aggregate Greeks (portfolio)"},
    {"yieldSpread", "Yield Spreads (rolling)"},
    {"logViewer", "Log Viewer (tail dorizar.log)"},
    {"symbolProfile", "Symbol Profile"},
    {"marketInternals", "Market Internals (A/D + Arms)"},
    {"volSurface3D", "3D Vol Surface (isometric)"},
    {"morningPacket", "Morning Packet (pre-session briefing)"},
    {"dailyBriefing", "Daily Briefing (morning summary)"},
    {"symbolCompare", "Symbol Compare (normalized overlay)"},
    {"tradeIdea", "Trade Ideas (signal scanner)"},
    {"positionSizing", "Position Sizing (risk calculator)"},
    {"optionsPayoff", "Options Payoff (strategy P&L)"},
    {"pairSpread", "Pair Spread (z-score)"},
    {"monteCarlo", "Monte Carlo Forecast"},
    {"srDetector", "Auto S/R Detector", nullptr, "onAddSRDetectorPanel"},
    {"riskOfRuin", "Risk of Ruin (Vince + MC)"},
    {"orderflowGauge", "Order Flow Gauge"},
    {"bracketTemplate", "Bracket Templates"},
    {"cointegration", "Cointegration (Engle-Granger)"},
    {"regimeClassifier", "Market Regime Classifier"},
    {"trailStop", "Trail-Stop Manager"},
    {"hurstDfa", "Hurst / DFA Persistence"},
    {"volForecast", "Vol Forecast (EWMA)"},
    {"newsAlerter", "News Keyword Alerter"},
    {"twapSlicer", "TWAP/VWAP Slicer", nullptr, nullptr, DevPanels},
    {"granger", "Granger Causality"},
    {"latencyMonitor", "Latency Monitor"},
    {"patternRec", "Pattern Recognition", nullptr, "onAddPatternRecognitionPanel"},
    {"concentrationRisk", "Concentration Risk"},
    {"anchoredVwap", "Anchored VWAP"},
    {"kalmanHedge", "Kalman Hedge Ratio"},
    {"fftPeriodogram", "FFT Periodogram"},
    {"betaDelta", "β-Weighted Δ Exposure"},
    {"regressionChannel", "Regression Channel"},
    {"cusum", "CUSUM Change Points"},
    {"tradePlan", "Trade Plan Checklist"},
    {"anomalyDetector", "Anomaly Detector"},
    {"greeksSlide", "Greeks Slide (what-if)"},
    {"hmmRegime", "HMM Regime Classifier"},
    {"fibonacci", "Fibonacci Retracement"},
    {"corrNet", "Correlation Network"},
    {"watchlistFilter", "Watchlist Filter"},
    {"squeeze", "Squeeze (BB ∩ KC)"},
    {"pivotPoints", "Pivot Points"},
    {"cvd", "Cumulative Volume Delta"},
    {"donchian", "Donchian Channels"},
    {"ichimoku", "Ichimoku Cloud"},
    {"williamsR", "Williams %R"},
    {"obv", "On-Balance Volume"},
    {"choppiness", "Choppiness Index"},
};

// These rows rely on the defaults throughout: "netLiquidity" gets the id "view.panel.netLiquidity"
// and the slot "onAddNetLiquidityPanel". The id prefix is the same for all three tables, so a key
// must be unique across them, not just within its own.
constexpr PanelToggle kMacroToggles[] = {
    {"netLiquidity", "Net Liquidity (Fed B/S − TGA − RRP)"},
    {"bankCredit", "Bank Credit / Lending"},
    {"loanDelinquency", "Loan Delinquency (credit quality)"},
    {"moneySupply", "Money Supply / M2 (growth + velocity)"},
    {"fxSwapLines", "USD Liquidity Swaps (dollar-funding stress)"},
    {"gdpNowcast", "GDP Nowcast (live current-quarter growth)"},
    {"nationalActivity", "National Activity (recession signal)"},
    {"debtComposition", "Debt Composition (Bills/Notes/Bonds/TIPS/FRN mix)"},
    {"treasuryBuybacks", "Treasury Buybacks (operations + demand ratio)"},
    {"joblessClaims", "Jobless Claims (weekly initial + continuing)"},
    {"consumerPulse", "Consumer Pulse (retail sales + sentiment)"},
    {"industrialProduction", "Industrial Production (output + capacity)"},
    {"productSupplied", "Petroleum Demand (implied / product supplied)"},
    {"activistStakes", "Activist Stakes (13D radar)"},
    {"businessPulse", "Business Pulse (expectations + uncertainty)"},
    {"bankFinancials", "Bank Financials Screener (uninsured deposits)"},
    {"confidenceHeatmap", "Confidence Heatmap (business + consumer)"},
};

// Only the title and category differ from the other tables; "macd" is still registered under
// "view.panel." and opens through the same path.
constexpr PanelToggle kChartToggles[] = {
    {"macd", "MACD Study"},
    {"stochastic", "Stochastic Study"},
};
// clang-format on

struct ToggleFamily {
    // A view, not a copy. The constexpr arrays behind it have static storage, so the span stays
    // valid for the whole run.
    std::span<const PanelToggle> toggles;
    // Joined directly to the panel name, so it has to end with its own space.
    const char* titlePrefix;
    const char* category;
};

// The order here is the order of registration: view rows first, then macro, then chart. A new
// table has no effect until it is listed here.
const ToggleFamily kToggleFamilies[] = {
    {kViewToggles, "View: Toggle ", "View"},
    {kMacroToggles, "Macro: Toggle ", "Macro"},
    {kChartToggles, "Chart: Add ", "Chart"},
};

// Only the first letter of the key changes: "tpoV2" gives "onAddTpoV2Panel", with the inner
// capital kept. Keys whose slot is spelled differently, such as "srDetector" with
// "onAddSRDetectorPanel", need an explicit slot in their row.
QByteArray toggleSlot(const PanelToggle& toggle)
{
    if (toggle.slot)
        return toggle.slot;
    QByteArray key(toggle.key);
    // The key must not be empty, since its first character is written here. The cast to unsigned
    // char is needed because toupper is undefined for negative char values.
    key[0] = char(std::toupper(static_cast<unsigned char>(key[0])));
    return "onAdd" + key + "Panel";
}

// The dev-panels flag is passed in by the caller, while developer mode is queried for each row
// that needs it.
bool toggleRegistered(RegistrationGate gate, bool devPanels)
{
    switch (gate) {
    case RegistrationGate::DevMode:
        return devModeEnabled();
    case RegistrationGate::DevPanels:
        return devPanels;
    case RegistrationGate::Always:
        break;
    }
    // Reached through the Always case, which leaves the switch with a break.
    return true;
}

// The key the slot keeps the dock under, which is not always the command's key
// ("insiderActivity" opens the dock the slot keeps as "insider"): one dock either way.
QString toggleDockKey(const QString& key, const QByteArray& slot)
{
    // Rows are matched by opener, which has to be the bare slot name as toggleSlot returns it. A
    // match with an empty dock key is passed over and the search goes on.
    for (const SingletonPanelKey& row : singletonPanelKeys()) {
        if (row.opener == slot && !row.dockKey.isEmpty())
            return row.dockKey;
    }
    // With no usable row the command's own key names the dock.
    return key;
}

} // namespace

namespace {

// Opens one toggled panel: through its dock builder when it has one (kept and placed
// here), else through its add-panel slot.
void openToggledPanel(MainShellWindow* win, const QString& key, const QByteArray& slot, const char* creator);
// False when the shell has no such builder.
bool openCreatedSingleton(MainShellWindow* win, const QString& key, const char* creator);

} // namespace

bool devPanelsEnabled()
{
    // Only the presence of the variable counts, not its value: setting it to 0 turns the dev
    // panels on just the same.
    return qEnvironmentVariableIsSet(kDevPanelsEnvVar);
}

void registerPanelToggleCommands(MainShellWindow* win)
{
    CommandRegistry* registry = CommandRegistry::instance();
    // Read once, so all rows of this pass see the same answer.
    const bool devPanels = devPanelsEnabled();
    // The registry is a process-wide instance and may keep a command longer than the window lives.
    // The QPointer turns null when the window is destroyed, and the callback then does nothing.
    const QPointer<MainShellWindow> self(win);
    for (const ToggleFamily& family : kToggleFamilies) {
        for (const PanelToggle& toggle : family.toggles) {
            if (!toggleRegistered(toggle.gate, devPanels))
                continue;
            const QString key = QLatin1String(toggle.key);
            // The callback keeps its own copies of the key and slot name. The builder is captured
            // as a bare pointer, which is sound because it points at a string literal in the
            // tables.
            registry->registerCommand({QLatin1String(kPanelCommandPrefix) + key,
                                       QLatin1String(family.titlePrefix) + QString::fromUtf8(toggle.name),
                                       QLatin1String(family.category), QLatin1String(toggle.shortcut),
                                       [self, key, slot = toggleSlot(toggle), creator = toggle.creator] {
                                           if (self)
                                               openToggledPanel(self, key, slot, creator);
                                       }});
        }
    }
}

// Gates are ignored on purpose of coverage: a row hidden in this run is checked too. The window
// must not be null.
QStringList missingPanelToggleTargets(MainShellWindow* win)
{
    QStringList missing;
    for (const ToggleFamily& family : kToggleFamilies) {
        for (const PanelToggle& toggle : family.toggles) {
            // A row with a builder is checked for the builder alone, so its add-panel slot, used
            // only as a fallback, is not reported. The listed names carry "()", as in
            // "onAddOrdersPanel()".
            const QByteArray target = toggle.creator ? QByteArray(toggle.creator) : toggleSlot(toggle) + "()";
            if (!hostedMethod(win->addPanelSlotHosts(), target.constData()).owner)
                missing << QString::fromLatin1(target);
        }
    }
    return missing;
}

namespace {

void openToggledPanel(MainShellWindow* win, const QString& key, const QByteArray& slot, const char* creator)
{
    // A row without a builder skips this call entirely. When the builder is not found the call
    // returns false and control falls through to the slot.
    if (creator && openCreatedSingleton(win, toggleDockKey(key, slot), creator))
        return;
    // The meta-object lookup needs a full signature, hence the added parentheses. The temporary
    // byte array lives until the call has returned.
    const HostedMethod opener = hostedMethod(win->addPanelSlotHosts(), (slot + "()").constData());
    if (opener.owner) {
        // A direct connection runs the slot at once on this thread, so the panel's opener has
        // finished when this function returns.
        opener.method().invoke(opener.owner, Qt::DirectConnection);
        return;
    }
    // A panel whose own slot is not built yet still opens, as a placeholder.
    if (isAddPanelSlot(slot))
        runPanelOpener(win, slot);
}

// Reuses the dock kept under the key, or builds, stores and places one the first time. The result
// tells the caller whether a builder was found, not whether a dock appeared.
bool openCreatedSingleton(MainShellWindow* win, const QString& key, const char* creator)
{
    const HostedMethod create = hostedMethod(win->addPanelSlotHosts(), creator);
    if (!create.owner)
        return false;
    ads::CDockWidget* dock = win->panelState->singletonDocks.value(key);
    if (!dock) {
        // The pointer is null on entry, so an invocation that fails leaves it null and is caught
        // by the next test.
        create.method().invoke(create.owner, Qt::DirectConnection, Q_RETURN_ARG(ads::CDockWidget*, dock));
        // A builder that yields no dock still counts as found. Returning false here would make the
        // caller run the add-panel slot as well.
        if (!dock)
            return true;
        // Stored under the same key the add-panel slot uses, so opening by either route finds this
        // dock instead of building a second one.
        win->panelState->singletonDocks.insert(key, dock);
        win->presentDock(dock);
    }
    // Runs for a new dock and a kept one alike; placing happens only for the new one.
    win->surfaceSingletonDock(dock, key);
    return true;
}

} // namespace

} // namespace veltrane
