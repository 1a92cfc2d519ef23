/*
 * Holds the table of panel kinds and derives from a row the names the shell uses for it. Lookup
 * goes from a stem through a hash to the row, and the naming functions then work on that row
 * alone, except panelKindDockKey, which also consults the singleton key list from PanelKeys.h.
 * Where a row gives its own object name, key or window class, that replaces the derived one. The
 * table and its index are built on first use and never change afterwards, so rows can be handed
 * out by reference or pointer.
 */
#include "shell/PanelKinds.h"

#include "shell/PanelKeys.h"

#include <QHash>

namespace veltrane {

namespace {

// Table order; the windows are built by their slots, the creator docks by their creators.
const QList<PanelKind>& kindTable()
{
    // Rows are filled by position: stem, title, inputs, place, tab anchor, flags, object name,
    // key, window class. Trailing fields may be left out and become null, but a skipped one in the
    // middle needs nullptr, as in Granger, which gives an object name and a window class and
    // leaves its key derived. Anchors are dock keys, not stems: CurrencyStrength tabs onto
    // "correlation", the key CorrelationMatrix names, so changing a key means changing the anchors
    // that use it. Stems must be unique and plain ASCII, since lookup and the derived names are
    // built from them.
    static const QList<PanelKind> kinds{
    {"Overview", "Overview", kInputEngine | kInputSymbolBus, PanelPlace::Centre, nullptr, 0},
    {"Notes", "Notes", kInputSymbolBus, PanelPlace::Right, "symbolQuote", 0},
    {"VolumeProfile", "Volume Profile", kInputEngine | kInputSymbolBus, PanelPlace::Right, nullptr, 0},
    {"OptionsGreeks", "Greeks", kInputEngine | kInputSymbolBus, PanelPlace::Bottom, "optionsChain", 0},
    {"RiskDashboard", "Risk", kInputPositions, PanelPlace::Bottom, "positions", kKindPositionsFirst},
    {"VolSurface", "Vol Surface", kInputEngine | kInputSymbolBus, PanelPlace::Bottom, "optionsGreeks", 0},
    {"NewsFeed", "News Feed", kInputSymbolBus, PanelPlace::Bottom, nullptr, 0},
    {"CorrelationMatrix", "Correlation", kInputEngine | kInputSymbolBus, PanelPlace::Centre, nullptr, 0, "correlation-panel", "correlation"},
    {"SessionStats", "Session Stats", kInputEngine | kInputSymbolBus, PanelPlace::Top, nullptr, 0},
    {"PnlStrip", "Session P&L", 0, PanelPlace::Bottom, nullptr, 0},
    {"VolCone", "Vol Cone", kInputEngine | kInputSymbolBus, PanelPlace::Bottom, "optionsGreeks", 0},
    {"BacktestResults", "Backtest Results", kInputEngine | kInputSymbolBus, PanelPlace::Bottom, "backtest", 0},
    {"CurrencyStrength", "FX Strength", kInputEngine, PanelPlace::Centre, "correlation", 0},
    {"CryptoFunding", "Perp Funding", kInputEngine, PanelPlace::Float, nullptr, kKindNoKey},
    {"DeribitOptions", "Deribit Options", kInputEngine, PanelPlace::Float, nullptr, kKindNoKey},
    {"CryptoOi", "Crypto OI", kInputEngine, PanelPlace::Float, nullptr, kKindNoKey},
    {"GridLmp", "Grid Price Map", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"FxMatrix", "FX Matrix", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"SectorRotation", "Sector Rotation", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"StablecoinPeg", "Stablecoin Peg", kInputEngine, PanelPlace::Float, nullptr, kKindNoKey},
    {"EtfFlows", "ETF Flows", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"StockScorecard", "Scorecard", kInputEngine | kInputSymbolBus, PanelPlace::Float, nullptr, 0},
    {"StockScreener", "Screener", kInputEngine | kInputSymbolBus, PanelPlace::Float, nullptr, 0},
    {"CorporateBlueprint", "Corporate Blueprint", kInputEngine | kInputSymbolBus, PanelPlace::Float, nullptr, 0},
    {"FinancialsSheet", "Financials Sheet", kInputEngine | kInputSymbolBus, PanelPlace::Float, nullptr, 0},
    {"CreditSpreads", "Credit Spreads", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"PredictionMarkets", "Prediction Markets", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"ShortInterest", "Short Interest", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"FundBrowser", "Fund Browser", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"PeerComparison", "Peer Comparison", kInputEngine | kInputSymbolBus, PanelPlace::Float, nullptr, kKindLinkGroups},
    {"PutCallRatio", "Put/Call Ratio", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"CotReport", "COT Report", kInputEngine, PanelPlace::Float, nullptr, kKindLinkGroups | kKindLinkMenu},
    {"FedFunding", "Funding & Repo", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"TreasuryFiscal", "Fiscal Pulse", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"Chokepoint", "Chokepoints", kInputEngine, PanelPlace::Float, nullptr, 0, nullptr, nullptr, "ChokepointMonitorWindow"},
    {"Fundamentals", "Fundamentals", kInputEngine, PanelPlace::Float, nullptr, kKindLinkGroups | kKindLinkMenu},
    {"FilingDiff", "10-K Diff", kInputEngine, PanelPlace::Float, nullptr, kKindLinkGroups},
    {"MarketMonitor", "Market Monitor", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"FdaCatalyst", "FDA Catalysts", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"AnalystRatings", "Analyst Ratings", kInputEngine, PanelPlace::Float, nullptr, kKindLinkGroups | kKindLinkMenu},
    {"VolTerm", "Vol Term", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"CentralBank", "Central Banks", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"Regulatory", "Regulatory", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"BankStress", "Bank Stress", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"Housing", "Housing", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"IntlMacro", "Global Macro", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"Cds", "CDS Flow", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"BrazilFocus", "Brazil Focus", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"TipsBreakeven", "TIPS Breakeven", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"EuMacro", "EU Macro", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"FinancialStress", "Fin Stress", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"EconSurprise", "Econ Surprise", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"InflationMonitor", "Inflation", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"TreasuryAuctions", "Auctions", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"NyFedRrp", "RRP", kInputEngine, PanelPlace::Float, nullptr, 0, "nyfed-rrp-panel"},
    {"NetLiquidity", "Net Liquidity", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"BankCredit", "Bank Credit", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"LoanDelinquency", "Delinquency", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"MoneySupply", "Money Supply", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"FxSwapLines", "USD Swaps", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"GdpNowcast", "GDP Nowcast", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"NationalActivity", "Natl Activity", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"DebtComposition", "Debt Mix", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"TreasuryBuybacks", "Buybacks", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"JoblessClaims", "Claims", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"ConsumerPulse", "Consumer", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"IndustrialProduction", "Industrial", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"ProductSupplied", "Oil Demand", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"ActivistStakes", "Activists", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"BusinessPulse", "Biz Pulse", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"BankFinancials", "Bank Stress", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"ConfidenceHeatmap", "Confidence", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"OecdCli", "Leading Ind", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"Opex", "OPEX", kInputEngine, PanelPlace::Float, nullptr, 0},
    {"WikiBuzz", "Wiki Buzz", kInputEngine, PanelPlace::Float, nullptr, kKindLinkGroups | kKindLinkMenu},
    {"SecurityMaster", "Sec Master", kInputEngine, PanelPlace::Float, nullptr, kKindLinkGroups | kKindLinkMenu},
    {"MacroDashboard", "Macro", kInputSymbolBus, PanelPlace::Top, nullptr, 0},
    {"YieldCurve", "Yield Curve", kInputEngine, PanelPlace::Top, "macroDashboard", 0},
    {"WalkForward", "Walk-Forward", kInputEngine | kInputSymbolBus, PanelPlace::Bottom, "backtestResults", 0, "walkforward-panel"},
    {"EarningsCalendar", "Earnings", kInputSymbolBus, PanelPlace::Bottom, "econCalendar", kKindNoKey},
    {"AggregateGreeks", "Agg Greeks", kInputPositions, PanelPlace::Bottom, "optionsGreeks", kKindPositionsFirst},
    {"SymbolProfile", "Symbol Profile", kInputEngine | kInputSymbolBus, PanelPlace::Right, "symbolQuote", 0},
    {"VolSurface3D", "3D Vol Surface", kInputEngine | kInputSymbolBus, PanelPlace::Centre, "volSurface", 0, "vol-surface-3d-panel"},
    {"SymbolCompare", "Compare", kInputEngine, PanelPlace::Centre, "correlation", 0},
    {"TradeIdea", "Ideas", kInputEngine | kInputSymbolBus, PanelPlace::Centre, "statArb", 0},
    {"OptionsPayoff", "Payoff", 0, PanelPlace::Centre, nullptr, 0},
    {"PairSpread", "Spread", kInputEngine, PanelPlace::Centre, nullptr, 0},
    {"MonteCarlo", "Monte Carlo", 0, PanelPlace::Centre, nullptr, 0},
    {"SRDetector", "Auto S/R", kInputEngine | kInputSymbolBus, PanelPlace::Right, nullptr, 0, "sr-detector-panel", "srDetector"},
    {"RiskOfRuin", "Risk of Ruin", 0, PanelPlace::Right, nullptr, 0},
    {"Cointegration", "Cointegration", kInputEngine, PanelPlace::Centre, nullptr, 0},
    {"RegimeClassifier", "Regime", kInputEngine | kInputSymbolBus, PanelPlace::Centre, nullptr, 0},
    {"HurstDfa", "Hurst/DFA", kInputEngine | kInputSymbolBus, PanelPlace::Centre, nullptr, 0},
    {"VolForecast", "Vol Forecast", kInputEngine | kInputSymbolBus, PanelPlace::Centre, nullptr, 0},
    {"NewsAlerter", "News Alerter", 0, PanelPlace::Bottom, nullptr, 0},
    {"TwapSlicer", "Slicer", 0, PanelPlace::Centre, nullptr, 0},
    {"Granger", "Granger", kInputEngine, PanelPlace::Centre, nullptr, 0, "granger-causality-panel", nullptr, "GrangerCausalityWindow"},
    {"PatternRecognition", "Patterns", kInputEngine | kInputSymbolBus, PanelPlace::Centre, nullptr, 0, nullptr, "patternRec"},
    {"ConcentrationRisk", "Concentration", kInputPositions, PanelPlace::Right, nullptr, kKindPositionsFirst},
    {"AnchoredVwap", "AVWAP", kInputEngine | kInputSymbolBus, PanelPlace::Centre, nullptr, 0},
    {"KalmanHedge", "Kalman", kInputEngine, PanelPlace::Centre, nullptr, 0},
    {"FftPeriodogram", "FFT", kInputEngine | kInputSymbolBus, PanelPlace::Centre, nullptr, 0},
    {"BetaDelta", "β·Δ", kInputEngine | kInputPositions, PanelPlace::Right, nullptr, kKindPositionsFirst},
    {"RegressionChannel", "Reg Channel", kInputEngine | kInputSymbolBus, PanelPlace::Centre, nullptr, 0},
    {"Cusum", "CUSUM", kInputEngine | kInputSymbolBus, PanelPlace::Centre, nullptr, 0},
    {"TradePlan", "Plan", 0, PanelPlace::Right, nullptr, 0},
    {"AnomalyDetector", "Anomaly", kInputEngine | kInputSymbolBus, PanelPlace::Centre, nullptr, 0},
    {"GreeksSlide", "Greeks Slide", kInputPositions, PanelPlace::Centre, nullptr, kKindPositionsFirst},
    {"HmmRegime", "HMM Regime", kInputEngine | kInputSymbolBus, PanelPlace::Centre, nullptr, 0},
    {"Fibonacci", "Fibonacci", kInputEngine | kInputSymbolBus, PanelPlace::Centre, nullptr, 0},
    {"CorrNet", "ρ Network", kInputEngine, PanelPlace::Centre, nullptr, 0, "correlation-network-panel", nullptr, "CorrelationNetworkWindow"},
    {"Squeeze", "Squeeze", kInputEngine | kInputSymbolBus, PanelPlace::Centre, nullptr, 0},
    {"PivotPoints", "Pivots", kInputEngine | kInputSymbolBus, PanelPlace::Centre, nullptr, 0},
    {"Cvd", "CVD", kInputEngine | kInputSymbolBus, PanelPlace::Centre, nullptr, 0},
    {"Donchian", "Donchian", kInputEngine | kInputSymbolBus, PanelPlace::Centre, nullptr, 0},
    {"Ichimoku", "Ichimoku", kInputEngine | kInputSymbolBus, PanelPlace::Centre, nullptr, 0},
    {"WilliamsR", "%R", kInputEngine | kInputSymbolBus, PanelPlace::Centre, nullptr, 0},
    {"Obv", "OBV", kInputEngine | kInputSymbolBus, PanelPlace::Centre, nullptr, 0},
    {"Choppiness", "Chop", kInputEngine | kInputSymbolBus, PanelPlace::Centre, nullptr, 0},
    {"DailyBriefing", "Daily Briefing", kInputEngine, PanelPlace::Centre, nullptr, 0},
    {"MorningPacket", "Morning Packet", kInputEngine | kInputPaper | kInputAlerts, PanelPlace::Centre, nullptr, 0},
    {"MarketInternals", "Internals", 0, PanelPlace::Top, "macroDashboard", 0},
    {"LogViewer", "Log Viewer", 0, PanelPlace::Bottom, nullptr, 0},
    {"YieldSpread", "Yield Spreads", kInputEngine, PanelPlace::Top, "yieldCurve", 0},
    {"BetaTracker", "Beta Tracker", kInputEngine | kInputSymbolBus, PanelPlace::Centre, "correlation", 0},
    {"SlippageAnalyzer", "Slippage", 0, PanelPlace::Bottom, "journal", 0},
    {"SectorTreemap", "Sectors", kInputSymbolBus, PanelPlace::Centre, nullptr, 0},
    {"TodHeatmap", "Time-of-Day", 0, PanelPlace::Bottom, "journal", 0},
    {"PreMarketScanner", "Premarket", kInputSymbolBus, PanelPlace::Centre, "scanner", 0, "premarket-scanner-panel"},
    // Docks made by their creators: title and object name are the creator's.
    {"CorrelatedMarkets", "Correlated Markets", 0, PanelPlace::Float, nullptr, kKindCreator},
    {"DarkPool", "Dark Pool Venues", 0, PanelPlace::Float, nullptr, kKindCreator},
    {"InstitutionalOwnership", "Ownership", 0, PanelPlace::Float, nullptr, kKindCreator},
    {"MarketBoard", "Market Board", 0, PanelPlace::Float, nullptr, kKindCreator},
    {"InsiderActivity", "Insider Activity", 0, PanelPlace::Float, nullptr, kKindCreator},
    {"PennyScanner", "Penny Scanner", 0, PanelPlace::Float, nullptr, kKindCreator},
    {"Halts", "Halts", 0, PanelPlace::Float, nullptr, kKindCreator},
    {"CatalystFeed", "Catalysts", 0, PanelPlace::Float, nullptr, kKindCreator},
    {"IntelScreen", "Intel Screen", 0, PanelPlace::Float, nullptr, kKindCreator},
    {"ShortVolume", "Short Heat", 0, PanelPlace::Float, nullptr, kKindCreator},
    {"RegSho", "Reg SHO", 0, PanelPlace::Float, nullptr, kKindCreator, "regsho-panel"},
    {"Ftd", "FTD", 0, PanelPlace::Float, nullptr, kKindCreator},
    {"Energy", "Energy", 0, PanelPlace::Float, nullptr, kKindCreator},
    {"Recession", "Recession", 0, PanelPlace::Float, nullptr, kKindCreator},
    {"CapitalReturns", "Cap Returns", 0, PanelPlace::Float, nullptr, kKindCreator},
    {"IpoPipeline", "IPO Pipeline", 0, PanelPlace::Float, nullptr, kKindCreator},
    {"FederalDebtCost", "Debt Cost", 0, PanelPlace::Float, nullptr, kKindCreator},
    {"MmfMonitor", "MMF Monitor", 0, PanelPlace::Float, nullptr, kKindCreator},
    {"CorpActionsFeed", "Corp Actions", 0, PanelPlace::Float, nullptr, kKindCreator},
    {"RiskParity", "Risk Parity", 0, PanelPlace::Centre, nullptr, kKindCreator},
    {"WatchlistFilter", "Filter", 0, PanelPlace::Centre, nullptr, kKindCreator},
    {"SpreadChart", "Spread Chart", 0, PanelPlace::Centre, nullptr, kKindCreator | kKindNoKey},
    {"MultiChart", "Quad Chart", 0, PanelPlace::Centre, nullptr, kKindCreator | kKindNoKey},
    {"PositionSizing", "Sizing", 0, PanelPlace::Right, nullptr, kKindCreator},
    {"BracketTemplate", "Brackets", 0, PanelPlace::Right, nullptr, kKindCreator},
    {"TrailStop", "Trail Stop", 0, PanelPlace::Right, nullptr, kKindCreator},
    {"OrderflowGauge", "OF Gauge", 0, PanelPlace::Bottom, nullptr, kKindCreator},
    {"LatencyMonitor", "Latency", 0, PanelPlace::Bottom, nullptr, kKindCreator},
    {"ReconTape", "Tape", 0, PanelPlace::Right, "domV2", kKindCreator},
    {"PositionCalc", "Position Calc", 0, PanelPlace::Right, "orderEntry", kKindCreator},
    {"StrategyBuilder", "Strategy Builder", 0, PanelPlace::Centre, "optionsChain", kKindCreator},
    {"StatArbScanner", "Stat-Arb", 0, PanelPlace::Centre, "correlation", kKindCreator, "statarb-scanner-panel", "statArb"},
    {"GexProfile", "Gamma Stream", 0, PanelPlace::BesideChart, nullptr, kKindCreator},
    };
    // The list is a const static, initialised once even if several threads arrive together, so row
    // addresses stay valid until static objects are destroyed at exit.
    return kinds;
}

// Lowers the first letter and leaves the rest, so "OptionsGreeks" gives "optionsGreeks" and "Cds"
// gives "cds". A stem that starts with two capitals comes out badly: "SRDetector" would give
// "sRDetector", which is why that row states its key as "srDetector".
QString lowerFirst(const char* stem)
{
    QString text = QString::fromLatin1(stem);
    // Indexing the first character of an empty string is out of range, so an empty stem is
    // returned unchanged.
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

} // namespace

// The table itself sits in the unnamed namespace; other files reach it through this function and
// get the same list each time, without a copy.
const QList<PanelKind>& panelKinds()
{
    return kindTable();
}

// Matches the whole stem, case included: "VolTerm" is found, "volTerm" is not, because that is a
// key. An unknown stem gives null, so callers must check. The pointer refers into the static table
// and must not be deleted.
const PanelKind* findPanelKind(const QString& stem)
{
    // The lambda runs once, on the first lookup, and turns later lookups into a hash probe instead
    // of a walk over the table. It stores positions, which stay right because the table is const.
    static const QHash<QString, qsizetype> index = [] {
        QHash<QString, qsizetype> byStem;
        const auto& kinds = panelKinds();
        // Inserting an existing key replaces its value, so if two rows had the same stem, the
        // later one would be found and the earlier one could not be reached by lookup.
        for (qsizetype i = 0; i < kinds.size(); ++i)
            byStem.insert(QLatin1String(kinds[i].stem), i);
        return byStem;
    }();
    // The iterator tells a miss from a hit at position 0. A plain value lookup would return 0 for
    // an unknown stem, and that is the position of Overview.
    const auto found = index.constFind(stem);
    return found == index.cend() ? nullptr : &panelKinds()[*found];
}

// The object name identifies the dock in saved layouts, whereas the title is only shown and may be
// translated. Changing a stem therefore changes this name, unless the row states one, and layouts
// saved earlier no longer match the dock.
QString panelKindObjectName(const PanelKind& kind)
{
    // A stated name is returned whole, so it must already include the "-panel" ending.
    if (kind.objectName)
        return QLatin1String(kind.objectName);
    QString name;
    // Builds the name one character at a time. For "FdaCatalyst" the F opens the name without a
    // dash, the later C adds one, and the result is "fda-catalyst-panel".
    for (const char* c = kind.stem; *c; ++c) {
        const QChar ch = QLatin1Char(*c);
        // The check for an empty name keeps a dash from leading the result. Each later capital
        // starts a new word, even inside a run of capitals or after a digit: "VolSurface3D" would
        // become "vol-surface3-d-panel" and "SRDetector" would become "s-r-detector-panel", so
        // both rows state their own names.
        if (ch.isUpper() && !name.isEmpty())
            name += QLatin1Char('-');
        // Digits have no lower case and pass through unchanged.
        name += ch.toLower();
    }
    return name + QStringLiteral("-panel");
}

// Works from the row alone and does not look at the saved key list, so for a kind the workspace
// knows by an older word the result can differ from panelKindDockKey.
QString panelKindKey(const PanelKind& kind)
{
    // Tested first, so the flag wins even over a key stated in the row. CryptoFunding gives an
    // empty string here, and callers must treat that as having no key rather than look it up.
    if (kind.has(kKindNoKey))
        return {};
    // PatternRecognition states "patternRec" and gets that; HurstDfa states nothing and gets
    // "hurstDfa".
    return kind.key ? QString::fromLatin1(kind.key) : lowerFirst(kind.stem);
}

// Unlike panelKindKey, this does not test kKindNoKey, so it returns a word for those kinds too.
QString panelKindDockKey(const PanelKind& kind)
{
    // The workspace knows some kinds by older words ("chokepoints", "correlation"); the
    // dock is kept under the word the save writes, found through the kind's slot.
    const QByteArray slot = panelKindSlot(kind);
    // A linear scan in dispatch order, where the first row with this opener and a dock key
    // decides. Several keys may share an opener, so the order of that list matters when their dock
    // keys differ.
    for (const SingletonPanelKey& row : singletonPanelKeys()) {
        // Rows with an empty dock key are passed over rather than returned, since an empty key
        // could not identify a dock.
        if (row.opener == slot && !row.dockKey.isEmpty())
            return row.dockKey;
    }
    // With no matching row the kind falls back to its own key, or to one made from the stem:
    // CryptoFunding would give "cryptoFunding".
    return kind.key ? QString::fromLatin1(kind.key) : lowerFirst(kind.stem);
}

// The result is a bare method name without parentheses or arguments, compared byte for byte with
// SingletonPanelKey::opener and matching the method names in PanelKindSlots. A changed stem must
// be changed in those places as well, or the kind is no longer matched to its opener and its saved
// key.
QByteArray panelKindSlot(const PanelKind& kind)
{
    // The stem is pasted in with its capitals kept, so "SRDetector" gives "onAddSRDetectorPanel".
    return QByteArrayLiteral("onAdd") + QByteArray(kind.stem) + QByteArrayLiteral("Panel");
}

// Returns only a class name and does not check that such a class exists. It ignores the flags, so
// a kKindCreator row gets a name too, for example "HaltsWindow" for Halts.
QString panelKindWindowClass(const PanelKind& kind)
{
    // CorrNet states "CorrelationNetworkWindow" because its shortened stem would give
    // "CorrNetWindow"; VolCone states nothing and becomes "VolConeWindow".
    return kind.windowClass ? QString::fromLatin1(kind.windowClass)
                            : QString::fromLatin1(kind.stem) + QStringLiteral("Window");
}

} // namespace veltrane
