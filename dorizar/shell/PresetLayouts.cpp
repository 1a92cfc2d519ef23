/*
 * Turns a table of short layout phrases into lists of steps that place docks. Each row is split at
 * its semicolons, each phrase is matched against the placement words, and the dock names around
 * those words are checked before a step is stored. The row's list of current docks follows as
 * steps of its own kind. Text that cannot be read is collected in the layout's problems instead of
 * stopping the rest. The built-in table is parsed once, on first use, and callers then share the
 * same read-only list.
 */
#include "shell/PresetLayouts.h"

#include <QRegularExpression>

#include <array>

namespace veltrane {

namespace {

// One desk as plain text. `steps` holds phrases parted by semicolons and `current` holds dock
// names parted by commas; an empty `current`, as in "dom-only", simply yields no Current steps.
// The strings are read as Latin-1, so a new row should stay within plain ASCII.
struct LayoutRow {
    const char* id;
    const char* steps;
    const char* current;
};

// Each id occurs once; the match order of the preset table is kept by the shell.
constexpr std::array kLayoutRows{
    // Cockpits around the ladder and the chart.
    LayoutRow{"opening",
              "DomV2 centre; ChartCanvasV3 left; CentralBank below ChartCanvasV3; Regulatory tab of CentralBank; "
              "CorrelatedMarkets right; BankStress tab of CorrelatedMarkets; Watchlist below CorrelatedMarkets; "
              "GexProfile below Watchlist",
              "DomV2, ChartCanvasV3, CorrelatedMarkets, CentralBank"},
    LayoutRow{"command-center",
              "DomV2 centre; ChartCanvasV3 left; TimeSales below ChartCanvasV3; SectorTreemap right; "
              "Watchlist below SectorTreemap; BreadthScanner below Watchlist; WorldMap bottom; "
              "NewsFeed tab of WorldMap",
              "DomV2, SectorTreemap"},
    LayoutRow{"wall-of-data",
              "DomV2 centre; ChartCanvasV3 left; TimeSales below ChartCanvasV3; Watchlist below TimeSales; "
              "BreadthScanner right; MacroDashboard below BreadthScanner; NewsFeed below MacroDashboard; "
              "SectorTreemap bottom; YieldCurve and MarketInternals tabs of SectorTreemap",
              "DomV2, SectorTreemap"},
    LayoutRow{"market-pulse",
              "ChartCanvasV3 centre; BreadthScanner left; Watchlist below BreadthScanner; CorpActionsFeed right; "
              "IpoPipeline below CorpActionsFeed; NewsFeed bottom; "
              "CatalystFeed, EconCalendar, EarningsCalendar, Halts and FdaCatalyst tabs of NewsFeed",
              "ChartCanvasV3, BreadthScanner, CorpActionsFeed, NewsFeed"},
    LayoutRow{"day-trader",
              "DomV2 centre; ChartCanvasV3 left; FootprintV2, TpoV2 and MultiChart tabs of ChartCanvasV3; "
              "TimeSales right; Positions bottom; Orders tab of Positions",
              "DomV2"},
    LayoutRow{"scalper",
              "DomV2 centre; ChartCanvasV3 left; TimeSales right; Positions bottom; OrderEntry tab of Positions",
              "DomV2"},
    LayoutRow{"order-flow",
              "DomV2 centre; FootprintV2 left; TimeSales right; OrderflowGauge and GexProfile tabs of TimeSales; "
              "VolumeProfile opened",
              "DomV2"},
    LayoutRow{"veltrane", "DomV2 centre; FootprintV2 right; GexProfile below FootprintV2", "DomV2"},
    LayoutRow{"dom-only", "DomV2 centre; TimeSales right", ""},
    LayoutRow{"footprint", "FootprintV2 centre", "FootprintV2"},
    LayoutRow{"analysis", "ChartGrid centre", "ChartGrid"},
    LayoutRow{"swing", "ChartCanvasV3 centre; Positions bottom", "ChartCanvasV3"},
    LayoutRow{"scanner", "Scanner left; ChartCanvasV3 centre; NewsFeed right", "ChartCanvasV3"},
    LayoutRow{"portfolio",
              "Positions centre; Orders and Account tabs of Positions; CorrelationMatrix right; "
              "RiskDashboard opened; ShortInterest opened",
              "Positions"},
    LayoutRow{"review-duza",
              "Journal centre; Playbook left; TradePlan below Playbook; ChartCanvasV3 right; "
              "CommanderProfile below ChartCanvasV3",
              "Journal, Playbook, ChartCanvasV3"},

    // Desks led by catalog sheets and boards.
    LayoutRow{"systemic-risk",
              "'stressTable' centre; 'liquidityTable' centre; VolTerm centre; YieldCurve below VolTerm; "
              "TipsBreakeven and YieldSpread tabs of YieldCurve; Recession below YieldCurve; "
              "GdpNowcast and NationalActivity tabs of Recession; BankStress left; Regulatory below BankStress; "
              "Cds below Regulatory; MmfMonitor, CreditSpreads, FedFunding, NyFedRrp, NetLiquidity, BankCredit, "
              "LoanDelinquency, MoneySupply and FxSwapLines tabs of Cds; CentralBank right; "
              "FinancialStress tab of CentralBank; MarketInternals below CentralBank",
              "VolTerm, BankStress, FinancialStress, 'stressTable'"},
    LayoutRow{"global-macro",
              "'ratesBoard' centre; 'inflationBoard' centre; WorldMap centre; BreadthScanner left; "
              "MarketInternals, IntlMacro, OecdCli, BrazilFocus and EuMacro tabs of BreadthScanner; "
              "MacroDashboard right; YieldCurve and Housing tabs of MacroDashboard; SectorTreemap bottom; "
              "EconCalendar, CurrencyStrength, CotReport, Chokepoint, SectorRotation, 'dollarIndex', "
              "'tradeBalance' and 'crudeProduction' tabs of SectorTreemap",
              "WorldMap, BreadthScanner, MacroDashboard, SectorTreemap, 'ratesBoard'"},
    LayoutRow{"credit-duza",
              "'liquidityTable' centre; 'creditBoard' centre; CreditSpreads centre; FinancialStress left; "
              "BankStress below FinancialStress; Cds below BankStress; BankFinancials right; "
              "DebtComposition below BankFinancials; BankCredit below DebtComposition; LoanDelinquency bottom; "
              "'creditRiskPremium', 'corporateYield', 'emCreditSpread', 'financialConditions', "
              "'businessLoanDelinq' and 'mortgageDelinq' tabs of LoanDelinquency",
              "CreditSpreads, FinancialStress, BankFinancials, LoanDelinquency, 'liquidityTable'"},
    LayoutRow{"options-duza",
              "OptionsChain centre; StrategyBuilder and 'pinRisk' tabs of OptionsChain; ChartCanvasV3 below "
              "OptionsChain; VolTerm left; VolSurface below VolTerm; OptionsGreeks right; GexProfile below "
              "OptionsGreeks; VolCone below GexProfile",
              "OptionsChain, VolTerm, OptionsGreeks"},

    // A hero with side columns.
    LayoutRow{"shortsqueeze",
              "ChartCanvasV3 centre; CatalystFeed below ChartCanvasV3; ShortVolume left; Ftd below ShortVolume; "
              "RegSho right; Halts below RegSho; CorpActionsFeed tab of Halts",
              "ChartCanvasV3, ShortVolume"},
    LayoutRow{"voldesk",
              "'pinRisk' centre; VolTerm centre; PutCallRatio below VolTerm; VolSurface left; VolCone below "
              "VolSurface; Opex tab of VolCone; GexProfile right; CentralBank below GexProfile; EconCalendar tab of "
              "CentralBank",
              "VolTerm, GexProfile, 'pinRisk'"},
    LayoutRow{"policydesk",
              "'ratesBoard' centre; ChartCanvasV3 centre; EconCalendar below ChartCanvasV3; CentralBank left; "
              "Regulatory below CentralBank; BankStress right; YieldCurve below BankStress",
              "ChartCanvasV3, CentralBank, 'ratesBoard'"},
    LayoutRow{"stock-scorecard",
              "StockScorecard centre; FinancialsSheet and CorporateBlueprint tabs of StockScorecard; ChartCanvasV3 "
              "below StockScorecard; AnalystRatings right; CapitalReturns tab of AnalystRatings; "
              "InstitutionalOwnership below AnalystRatings; InsiderActivity tab of InstitutionalOwnership",
              "StockScorecard, AnalystRatings, InstitutionalOwnership, ChartCanvasV3"},
    LayoutRow{"stock-hunt",
              "StockScreener centre; CorporateBlueprint and FinancialsSheet tabs of StockScreener; ChartCanvasV3 "
              "below StockScreener; InstitutionalOwnership right; InsiderActivity tab of InstitutionalOwnership; "
              "AnalystRatings below InstitutionalOwnership",
              "StockScreener, InstitutionalOwnership, ChartCanvasV3"},
    LayoutRow{"company-blueprint",
              "CorporateBlueprint centre; FinancialsSheet tab of CorporateBlueprint; ChartCanvasV3 below "
              "CorporateBlueprint; InstitutionalOwnership left; InsiderActivity and ActivistStakes tabs of "
              "InstitutionalOwnership; Fundamentals right; CapitalReturns below Fundamentals; ShortInterest tab of "
              "CapitalReturns",
              "CorporateBlueprint, InstitutionalOwnership, Fundamentals"},
    LayoutRow{"financials-lab",
              "FinancialsSheet centre; ChartCanvasV3 below FinancialsSheet; EarningsCalendar tab of ChartCanvasV3; "
              "Fundamentals left; SymbolProfile tab of Fundamentals; CapitalReturns below Fundamentals; "
              "AnalystRatings right; ShortInterest tab of AnalystRatings; InstitutionalOwnership below "
              "AnalystRatings; InsiderActivity tab of InstitutionalOwnership",
              "FinancialsSheet, Fundamentals, AnalystRatings, InstitutionalOwnership, ChartCanvasV3"},
    LayoutRow{"market-brief",
              "GexProfile centre; ChartCanvasV3 right of GexProfile; Overview right; Watchlist tab of Overview; "
              "EconCalendar bottom; PreMarketScanner tab of EconCalendar",
              "GexProfile"},
    LayoutRow{"options-analyst",
              "OptionsChain centre; StrategyBuilder and OptionsPayoff tabs of OptionsChain; ChartCanvasV3 below "
              "OptionsChain; VolSurface left; AggregateGreeks below VolSurface; GreeksSlide tab of AggregateGreeks; "
              "GexProfile right; OptionsGreeks below GexProfile; VolCone tab of OptionsGreeks",
              "OptionsChain, VolSurface, GexProfile"},
    LayoutRow{"opex-day",
              "GexProfile centre; ChartCanvasV3 below GexProfile; Opex left; PutCallRatio below Opex; EconCalendar "
              "tab of PutCallRatio; VolTerm right; VolCone below VolTerm; VolForecast tab of VolCone",
              "GexProfile, Opex, VolTerm"},
    LayoutRow{"macro-duza",
              "'ratesTable' centre; 'inflationTable' centre; MacroDashboard centre; YieldCurve below MacroDashboard; "
              "TipsBreakeven, InflationMonitor, FederalDebtCost and TreasuryFiscal tabs of YieldCurve; CentralBank "
              "left; EconCalendar below CentralBank; EconSurprise tab of EconCalendar; FxMatrix right; Housing "
              "below FxMatrix; Energy, GridLmp and TreasuryAuctions tabs of Housing",
              "MacroDashboard, CentralBank, FxMatrix, 'ratesTable'"},
    LayoutRow{"energy-duza",
              "'refiningTable' left; 'gasStorageTable', 'gieStorageTable' and Energy tabs of 'refiningTable'; "
              "CotReport below 'refiningTable'; GridLmp centre; ChartCanvasV3 below GridLmp; 'powerBoard' right",
              "'refiningTable', GridLmp"},
    LayoutRow{"research",
              "ChartCanvasV3 centre; CatalystFeed below ChartCanvasV3; IpoPipeline tab of CatalystFeed; "
              "SecurityMaster left; Scanner below SecurityMaster; NewsFeed right; EconCalendar below NewsFeed; "
              "EarningsCalendar tab of EconCalendar",
              "ChartCanvasV3, SecurityMaster, NewsFeed"},
    LayoutRow{"rates-duza",
              "'ratesTable' centre; 'fundingPlumbingTable' tab of 'ratesTable'; YieldCurve centre; TipsBreakeven "
              "and YieldSpread tabs of YieldCurve; FedFunding left; NyFedRrp below FedFunding; CreditSpreads right; "
              "Cds below CreditSpreads; TreasuryAuctions bottom; TreasuryBuybacks and FederalDebtCost tabs of "
              "TreasuryAuctions",
              "YieldCurve, FedFunding, CreditSpreads, TreasuryAuctions, 'ratesTable'"},
    LayoutRow{"liquidity-duza",
              "'liquidityTable' centre; NetLiquidity, 'stressTable' and 'fundingPlumbingTable' tabs of "
              "'liquidityTable'; NyFedRrp left; TreasuryFiscal below NyFedRrp; FedFunding right; FxSwapLines below "
              "FedFunding; MmfMonitor below FxSwapLines; 'ratesTable' bottom; MoneySupply and BankCredit tabs of "
              "'ratesTable'",
              "'liquidityTable', NyFedRrp, FedFunding, 'ratesTable'"},
    LayoutRow{"econ-data",
              "'laborTable' centre; 'inflationTable' and GdpNowcast tabs of 'laborTable'; JoblessClaims left; "
              "NationalActivity below JoblessClaims; Recession below NationalActivity; IndustrialProduction right; "
              "BusinessPulse below IndustrialProduction; ConsumerPulse below BusinessPulse; ConfidenceHeatmap "
              "bottom; EconSurprise, ProductSupplied, 'weeklyActivity', 'businessSales', 'heavyTruck', "
              "'capacityUtil' and 'transportServicesIndex' tabs of ConfidenceHeatmap",
              "'laborTable', JoblessClaims, IndustrialProduction, ConfidenceHeatmap"},
    LayoutRow{"fx-duza",
              "'fxCrossBoard' centre; 'euroTable' centre; FxMatrix centre; CurrencyStrength left; YieldSpread below "
              "CurrencyStrength; CentralBank right; FxSwapLines below CentralBank; IntlMacro bottom; EuMacro and "
              "BrazilFocus tabs of IntlMacro",
              "FxMatrix, CurrencyStrength, CentralBank, IntlMacro, 'fxCrossBoard'"},
    LayoutRow{"smart-money",
              "ChartCanvasV3 centre; ShortInterest left; ShortVolume below ShortInterest; RegSho tab of ShortVolume; "
              "ActivistStakes right; InstitutionalOwnership below ActivistStakes; InsiderActivity tab of "
              "InstitutionalOwnership; CotReport bottom; EtfFlows, CapitalReturns and 'fundLeverageTable' tabs of "
              "CotReport",
              "ChartCanvasV3, ShortInterest, ActivistStakes, CotReport"},
    LayoutRow{"earnings-duza",
              "ChartCanvasV3 centre; AnalystRatings left; Fundamentals below AnalystRatings; CapitalReturns right; "
              "InsiderActivity below CapitalReturns; EarningsCalendar bottom; CatalystFeed and IpoPipeline tabs of "
              "EarningsCalendar",
              "ChartCanvasV3, AnalystRatings, CapitalReturns, EarningsCalendar"},
    LayoutRow{"morning-brief",
              "DailyBriefing centre; MarketClock left; Watchlist below MarketClock; PreMarketScanner right; "
              "BreadthScanner below PreMarketScanner; NewsFeed bottom; EconCalendar and EarningsCalendar tabs of "
              "NewsFeed",
              "DailyBriefing, MarketClock, PreMarketScanner, NewsFeed"},
    LayoutRow{"quant-duza",
              "StatArbScanner centre; SpreadChart below StatArbScanner; HmmRegime left; CorrelationMatrix below "
              "HmmRegime; Cointegration right; KalmanHedge below Cointegration; PairSpread bottom; Granger and "
              "RegimeClassifier tabs of PairSpread",
              "StatArbScanner, HmmRegime, Cointegration, PairSpread"},
    LayoutRow{"risk-monitor",
              "'ratesTable' centre; 'positioningTable' below 'ratesTable'; 'fundLeverageTable' tab of "
              "'positioningTable'; 'liquidityTable' left; 'auctionsTable' and 'stressTable' tabs of "
              "'liquidityTable'; VolTerm below 'liquidityTable'; PutCallRatio below VolTerm; MarketInternals right; "
              "SectorRotation below MarketInternals; CurrencyStrength tab of SectorRotation; FinancialStress bottom; "
              "Recession tab of FinancialStress",
              "'ratesTable', 'liquidityTable', MarketInternals, FinancialStress"},
    LayoutRow{"oil-duza",
              "'refiningTable' left; 'oilSheet' below 'refiningTable'; 'gasStorageTable' tab of 'refiningTable'; "
              "Energy right; ProductSupplied below Energy",
              "'refiningTable', Energy"},
    LayoutRow{"events-duza",
              "'dealsSheet' left; ActivistStakes centre; IpoPipeline below ActivistStakes; CatalystFeed right; "
              "CorpActionsFeed below CatalystFeed; Halts below CorpActionsFeed",
              "'dealsSheet', ActivistStakes, CatalystFeed"},

    // Event days: the event's sheet over the chart, a left column and the yield curve on the right.
    LayoutRow{"cpi-day",
              "'inflationTable' centre; 'supercoreCpi', 'foodCpi' and 'energyCpi' tabs of 'inflationTable'; "
              "ChartCanvasV3 below 'inflationTable'; InflationMonitor left; TipsBreakeven, 'breakeven5y' and "
              "'inflation5y5y' tabs of InflationMonitor; EconCalendar below InflationMonitor; EconSurprise and "
              "CentralBank tabs of EconCalendar; YieldCurve right; GexProfile below YieldCurve",
              "'inflationTable', InflationMonitor, YieldCurve"},
    LayoutRow{"fomc-day",
              "'ratesTable' centre; ChartCanvasV3 below 'ratesTable'; CentralBank left; Regulatory tab of "
              "CentralBank; EconCalendar below CentralBank; YieldCurve right; YieldSpread and 'fedFundsRate' tabs of "
              "YieldCurve; FedFunding below YieldCurve; NetLiquidity tab of FedFunding; GexProfile below FedFunding",
              "'ratesTable', CentralBank, YieldCurve"},
    LayoutRow{"nfp-day",
              "'laborTable' centre; 'payrolls', 'unemployment', 'hourlyEarnings' and 'jolts' tabs of 'laborTable'; "
              "ChartCanvasV3 below 'laborTable'; JoblessClaims left; EconCalendar below JoblessClaims; EconSurprise "
              "tab of EconCalendar; YieldCurve right; CurrencyStrength below YieldCurve; GexProfile below "
              "CurrencyStrength",
              "'laborTable', JoblessClaims, YieldCurve"},

    // Map desks: a catalog sheet and the world map in the centre, two columns and a bottom row.
    LayoutRow{"geo-risk-duza",
              "'stressTable' centre; WorldMap centre; FinancialStress left; Recession below FinancialStress; "
              "CreditSpreads right; VolTerm below CreditSpreads; CurrencyStrength bottom; NewsFeed tab of "
              "CurrencyStrength",
              "WorldMap, FinancialStress, CreditSpreads, CurrencyStrength, 'stressTable'"},
    LayoutRow{"trade-flows",
              "'currentAccountBoard' centre; 'freightTradeTable' tab of 'currentAccountBoard'; WorldMap centre; "
              "Chokepoint left; ProductSupplied below Chokepoint; 'grainTransport' below ProductSupplied; "
              "'tradeActions' below 'grainTransport'; CurrencyStrength right; FxMatrix below CurrencyStrength; "
              "CotReport bottom; SectorRotation tab of CotReport",
              "WorldMap, Chokepoint, CurrencyStrength, CotReport, 'currentAccountBoard'"},
    LayoutRow{"energy-geo",
              "'refiningTable' centre; WorldMap centre; GridLmp left; Energy below GridLmp; ChartCanvasV3 right; "
              "CotReport below ChartCanvasV3; ProductSupplied bottom",
              "WorldMap, GridLmp, ChartCanvasV3, ProductSupplied, 'refiningTable'"},
    LayoutRow{"fx-flows",
              "'fxCrossBoard' centre; WorldMap centre; FxMatrix left; CurrencyStrength below FxMatrix; CentralBank "
              "right; YieldCurve below CentralBank; FxSwapLines bottom; IntlMacro tab of FxSwapLines",
              "WorldMap, FxMatrix, CentralBank, FxSwapLines, 'fxCrossBoard'"},
    LayoutRow{"risk-regime-map",
              "'stressTable' centre; WorldMap centre; VolTerm left; PutCallRatio below VolTerm; CreditSpreads "
              "right; Cds below CreditSpreads; Recession bottom; YieldCurve tab of Recession",
              "WorldMap, VolTerm, CreditSpreads, Recession, 'stressTable'"},

    // Desks made mostly of catalog panels.
    LayoutRow{"labor-duza",
              "'laborTable' left; 'inflationTable' below 'laborTable'; 'jolts' right; JoblessClaims below 'jolts'",
              "'laborTable', 'jolts'"},
    LayoutRow{"fiscal-duza",
              "'federalContracts' left; 'defenseContracts' below 'federalContracts'; 'federalGrants' below "
              "'defenseContracts'; 'stateTax' centre; TreasuryFiscal below 'stateTax'; DebtComposition below "
              "TreasuryFiscal; 'auctionsTable' right; FederalDebtCost below 'auctionsTable'; TreasuryAuctions below "
              "FederalDebtCost; TreasuryBuybacks below TreasuryAuctions",
              "'federalContracts', 'stateTax', 'auctionsTable'"},
    LayoutRow{"awards-duza",
              "'foreignUstHoldings' left; 'corpProfits' below 'foreignUstHoldings'; 'healthContracts' below "
              "'corpProfits'; 'homelandContracts' centre; 'nasaContracts' below 'homelandContracts'; "
              "'transportContracts' right; 'trialSetbacks' below 'transportContracts'",
              "'foreignUstHoldings', 'homelandContracts', 'transportContracts'"},
    LayoutRow{"consumer-duza", "'consumerSheet' left; 'inflationTable' right", "'consumerSheet', 'inflationTable'"},
    LayoutRow{"ag-duza", "'agSheet' left; ChartCanvasV3 right; 'grainTransport' below ChartCanvasV3",
              "'agSheet', ChartCanvasV3"},
    LayoutRow{"euro-compare-duza", "'euroIpCompare' left; 'marketBoard' right", "'euroIpCompare', 'marketBoard'"},

    // Single boards.
    LayoutRow{"euro-duza", "'marketBoard' centre", "'marketBoard'"},
    LayoutRow{"edgar-duza", "'filingsSheet' centre", "'filingsSheet'"},
    LayoutRow{"rates-board", "'ratesBoard' centre", "'ratesBoard'"},
    LayoutRow{"inflation-board", "'inflationBoard' centre", "'inflationBoard'"},
    LayoutRow{"credit-board", "'creditBoard' centre", "'creditBoard'"},
    LayoutRow{"em-duza", "'emBoard' centre", "'emBoard'"},
    LayoutRow{"power-duza", "'powerBoard' centre", "'powerBoard'"},
    LayoutRow{"sovereign-duza", "'sovereignBoard' centre", "'sovereignBoard'"},
    LayoutRow{"fx-rates-duza", "'fxCrossBoard' centre", "'fxCrossBoard'"},
    LayoutRow{"fiscal-balance-duza", "'fiscalBalanceBoard' centre", "'fiscalBalanceBoard'"},
    LayoutRow{"current-account-duza", "'currentAccountBoard' centre", "'currentAccountBoard'"},
    LayoutRow{"euro-detail", "'euroTable' centre; 'gieStorageTable' tab of 'euroTable'", "'euroTable'"},
};

using StepKind = PresetLayoutStep::Kind;

// A panel name or a quoted catalog id; false for anything else.
bool readDockName(const QString& word, QString* name, bool* catalog)
{
    // A panel name starts with a capital and goes on with letters and digits only, so "DomV2"
    // passes while "left", "Dom V2" and an empty string do not. Both patterns are static because
    // this function runs for every name in the table and compiling them each time would be wasted
    // work.
    static const QRegularExpression panel(QStringLiteral("^[A-Z][A-Za-z0-9]*$"));
    // A catalog id must stand in single quotes and may also hold dots, dashes and underscores, but
    // no blanks. The quotes are what tells the two kinds apart: an id written without them is
    // refused if it starts with a small letter, and taken for a panel if it has a panel's form.
    static const QRegularExpression quoted(QStringLiteral("^'([A-Za-z0-9_.-]+)'$"));
    if (panel.match(word).hasMatch()) {
        *name = word;
        *catalog = false;
        return true;
    }
    // The first group is the text between the quotes, so "'pinRisk'" comes back as "pinRisk" with
    // the catalog flag set.
    const QRegularExpressionMatch match = quoted.match(word);
    // Name and flag are written only on success, so after a false return the caller's variables
    // still hold their earlier values.
    if (!match.hasMatch())
        return false;
    *name = match.captured(1);
    *catalog = true;
    return true;
}

// "A", "A and B", "A, B and C".
QStringList splitNameList(const QString& text)
{
    QStringList names;
    // The separator includes its blanks, so the letters "and" inside a name do not split it.
    // "CatalystFeed, EconCalendar, EarningsCalendar, Halts and FdaCatalyst" first falls into two
    // parts; the commas then cut the first part into four names and leave the second as one, five
    // in all and in written order.
    const QStringList parts = text.split(QStringLiteral(" and "));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // Empty pieces are kept on purpose of the check that follows: "A, B, and C" gives "A",
        // "B", "" and "C", and readDockName refuses the empty one, so the whole step is reported
        // rather than read with a gap.
        for (const QString& part : parts[i].split(QLatin1Char(',')))
            names << part.trimmed();
    }
    return names;
}

// One placement phrase. The blanks in `words` are part of the match: the leading one keeps the
// phrase from matching inside a name, and the trailing one of an anchored phrase requires
// something to follow it. `anchored` says whether a dock name comes after the phrase or the phrase
// has to end the text.
struct Placement {
    const char* words;
    StepKind kind;
    bool anchored;
};

// Longest phrases first, so "right of" wins over "right".
constexpr std::array kPlacements{
    Placement{" right of ", StepKind::RightOf, true}, Placement{" tabs of ", StepKind::Tab, true},
    Placement{" tab of ", StepKind::Tab, true},       Placement{" below ", StepKind::Below, true},
    Placement{" centre", StepKind::Centre, false},    Placement{" left", StepKind::Left, false},
    Placement{" right", StepKind::Right, false},      Placement{" bottom", StepKind::Bottom, false},
    Placement{" opened", StepKind::Open, false},
};

// Reads one phrase of the form "docks, placement, optional anchor" and appends one step per dock.
// "YieldCurve and MarketInternals tabs of SectorTreemap" becomes two Tab steps, both anchored to
// SectorTreemap, first for YieldCurve and then for MarketInternals. On false nothing has been
// appended. The text must come in trimmed, since a blank at the end would keep an unanchored
// phrase from matching.
bool readStep(const QString& text, QList<PresetLayoutStep>* steps)
{
    // The first entry that fits decides the kind. If the names around it then fail to read, the
    // step is refused at once and later entries are not tried.
    for (const Placement& placement : kPlacements) {
        const QString words = QLatin1String(placement.words);
        // In "TimeSales below ChartCanvasV3" the phrase " below " is found at 9 and is 7
        // characters long, so the docks are the first 9 characters and the anchor starts at 16.
        const qsizetype at = text.indexOf(words);
        // An index of -1 means the phrase is absent and 0 means no dock stands before it; both
        // move on to the next entry. An unanchored phrase must also reach the end: in "DomV2
        // centre left" the word " centre" stops at 12 of 17 characters and is passed over, then "
        // left" fits, and "DomV2 centre" is refused as a name because of its blank.
        if (at <= 0 || (!placement.anchored && at + words.size() != text.size()))
            continue;
        // Serves as a template for the whole phrase: kind and anchor are filled in once and stay
        // the same, while the dock fields are overwritten for each name before the step is copied.
        PresetLayoutStep step;
        step.kind = placement.kind;
        // The anchor is a single name, not a list, so "A below B and C" is refused. It may be a
        // panel or a quoted catalog id, and its own flag records which. Nothing here checks that
        // an earlier step has placed it; the order of the phrases in a row has to take care of
        // that.
        if (placement.anchored
            && !readDockName(text.mid(at + words.size()).trimmed(), &step.anchor, &step.anchorCatalog))
            return false;
        const QStringList docks = splitNameList(text.left(at));
        // Steps are gathered here first and join the output only after every name has been read.
        // With one bad name among three, the caller gets no step at all instead of two, and the
        // phrase in the problems list accounts for everything that is absent.
        QList<PresetLayoutStep> read;
        for (const QString& dock : docks) {
            // A successful read sets both the name and the catalog flag, so a quoted id followed
            // by a plain panel name cannot pass its flag on to the next step.
            if (!readDockName(dock, &step.dock, &step.catalog))
                return false;
            read << step;
        }
        *steps += read;
        return true;
    }
    // No phrase fitted, as with a bare "DomV2" or an empty text.
    return false;
}

} // namespace

// Parses one layout and always returns it, however much of the text could be read. The placing
// steps come first in written order, followed by the Current steps. Each phrase or name that was
// refused is in `problems`, trimmed but otherwise as written, so a caller that needs a complete
// layout has to look there. The "scalper" row gives five placing steps and one Current step.
PresetLayout readPresetLayout(const QString& id, const QString& steps, const QString& current)
{
    PresetLayout layout;
    // Stored as given: neither its form nor its uniqueness is checked here.
    layout.id = id;
    // Empty parts are skipped, so a semicolon at the very end does no harm. A part made only of
    // blanks is not empty at this point; it trims down to nothing, is refused by readStep and adds
    // an empty string to the problems.
    for (const QString& part : steps.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // readStep appends straight to the layout's list and leaves it untouched on failure, so
        // the good phrases around a bad one keep their order.
        if (!readStep(part.trimmed(), &layout.steps))
            layout.problems << part.trimmed();
    }
    // This list knows commas only. "A and B" would be looked at as one name and refused because of
    // its blanks, unlike in the placing phrases, where "and" separates names.
    for (const QString& part : current.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // A fresh step for each name, so no field carries over from the one before.
        PresetLayoutStep step;
        // The anchor fields keep their defaults, as a Current step names just a dock. Whether a
        // placing step has put that dock on the desk is not checked here.
        step.kind = StepKind::Current;
        if (readDockName(part.trimmed(), &step.dock, &step.catalog))
            layout.steps << step;
        else
            layout.problems << part.trimmed();
    }
    return layout;
}

// The list follows the order of the table. Callers get a reference to the one shared list, not a
// copy.
const QList<PresetLayout>& builtInPresetLayouts()
{
    // The lambda runs on the first call only, and the language guarantees that a second thread
    // arriving meanwhile waits for it to finish. The list is const from then on, so references and
    // pointers to its elements stay valid until the static objects are destroyed at program exit.
    static const QList<PresetLayout> layouts = [] {
        QList<PresetLayout> read;
        // A row with problems is kept with the steps that could be read, and nothing is reported
        // at this point. As an example, "opening" yields eight placing steps and four Current
        // steps.
        for (const LayoutRow& row : kLayoutRows)
            read << readPresetLayout(QLatin1String(row.id), QLatin1String(row.steps), QLatin1String(row.current));
        return read;
    }();
    return layouts;
}

// Returns a pointer into the shared list: the caller must not delete it and may keep it while the
// program runs. Null means that no built-in layout has this id, so check before use. The first
// call of all also pays for parsing the table.
const PresetLayout* findBuiltInPresetLayout(const QString& id)
{
    for (const PresetLayout& layout : builtInPresetLayouts()) {
        // The comparison is exact and respects letter case, so "Opening" does not find "opening".
        // The scan is linear and the first hit wins, which would leave a later row with the same
        // id out of reach.
        if (layout.id == id)
            return &layout;
    }
    return nullptr;
}

} // namespace veltrane
