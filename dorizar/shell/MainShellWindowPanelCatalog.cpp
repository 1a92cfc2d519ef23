// Every entry of the panel catalog, in registration order: that order is the order of
// the actions in each Add Panel submenu and of the toggle commands.

#include "shell/MainShellWindow.h"

#include "panels/economy/JoltsWindow.h"
#include "panels/economy/MacroSheetSeriesSets.h"
#include "panels/economy/MacroSheetWindow.h"
#include "panels/news/TrialSetbacksWindow.h"
#include "panels/ownership/EdgarSheetWindow.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellPanelHelpers.h"

#include <DockWidget.h>

#include <span>

namespace veltrane {

namespace {

// A single-series panel or a tape. A null endpoint is "/api/panels/" and the id in
// hyphenated words; a null big title is the title in capitals (the tapes give both).
struct CatalogSeriesRow {
    // Doubles as the source of the path when endpoint is null, so renaming such a row also changes
    // what it requests: "durableGoods" asks for "/api/panels/durable-goods". Give the old path in
    // endpoint if only the id is meant to change.
    const char* id;
    const char* title;
    // Qt menu markup: a single '&' makes the next character the mnemonic and "&&" prints one
    // ampersand, so "&Tender Offers (M&&A)" reads "Tender Offers (M&A)" with T as its key. The
    // title field is written without this markup, as in "Rates & Curve Table" beside the menu text
    // "Rates && Cur&ve (table)".
    const char* menuText;
    const char* group;
    // Has to be given when the path is not the id respelt: "freightTsi" would yield
    // "/api/panels/freight-tsi", while its row names "/api/panels/freight-activity".
    const char* endpoint = nullptr;
    // Has to be given when capitals of the title are not the wanted heading. "EURO-AREA HICP
    // (YoY)" keeps lower-case letters and other words than "Euro-Area Inflation Rate", so
    // toUpper() could not produce it.
    const char* bigTitle = nullptr;
};

// The three sheets registered from a record that their factory keeps whole.
struct CatalogSheetRecord {
    const char* id;
    const char* title;
    const char* menuText;
    const char* group;
    // This field, source and endpoint have no default: the factory hands them to the sheet window
    // without a null test, so a record fills all seven fields.
    const char* bigTitle;
    const char* source;
    const char* endpoint;
};

// Picks the factory in the switch of buildPanelCatalog. That switch has no default branch, so a
// new enumerator needs a case there too; otherwise its row would be registered with a
// default-constructed factory.
enum class CatalogOwnKind { TableSheet, EurCrossSheet, EnergySheet, GammaByExpiry };

// The own entries registered between the sheet records and the first series. A table
// sheet gives its heading, source line and endpoint; the other kinds take theirs from
// their panel.
struct CatalogOwnRow {
    // Decides which of the last three fields are read: TableSheet uses bigTitle, source and
    // endpoint, EurCrossSheet and EnergySheet use bigTitle and source, and GammaByExpiry uses none
    // of them.
    CatalogOwnKind kind;
    const char* id;
    const char* title;
    const char* menuText;
    const char* group;
    // May stay null only for a kind whose factory does not read it. The gamma row stops after its
    // group for that reason, while the EUR cross and energy rows still set this field and source.
    const char* bigTitle = nullptr;
    const char* source = nullptr;
    // Left null by the EUR cross and energy rows, whose panel is built from a list of series and
    // not from one table address.
    const char* endpoint = nullptr;
};

// The fixed texts of a sheet that gathers several filing feeds. Its feeds and tab names sit in
// separate arrays beside it, and registerFilingsSheet takes the three together, so each sheet must
// be passed with its own pair.
struct CatalogFilingsSheet {
    const char* id;
    const char* title;
    const char* menuText;
    const char* group;
    const char* bigTitle;
    // Explains the sheet's sources and the NEW and AMD marks to the reader. It is the last text
    // given to the window, after the feeds and the tab names.
    const char* legend;
};

// One feed inside a filings sheet. The paths repeat those of single tapes in kCatalogFilingsTapes,
// so a path that changes has to be changed in both tables.
struct CatalogSheetFeedRow {
    const char* label;
    const char* path;
    // Zero-based position in the tab-name array that goes with the same sheet: in the deals sheet,
    // 2 puts drug shortages under "CATALYSTS". Reordering or removing a tab name means renumbering
    // the feeds, since nothing here checks the range.
    qint32 tab;
};

// The twelve economies of the sovereign, fiscal and current-account families: the id
// suffix of each family, the name shown, the endpoint slug and each family's heading.
struct CatalogEconomy {
    // Completes "sovDebt" to an id, as in "sovDebtUs". It is not interchangeable with
    // balanceSuffix, which spells some economies differently.
    const char* debtSuffix;
    // Shared by the fiscal and current-account ids: "US" gives "fiscalBalUS" and "caBalUS", and
    // South Africa is "SAfrica" here but "SouthAfrica" in the debt id.
    const char* balanceSuffix;
    // Starts the title and, behind an '&', the menu text, so its first letter becomes the
    // mnemonic: "S.Africa" gives "&S.Africa Debt/GDP". An ampersand inside a name would be read as
    // menu markup as well.
    const char* name;
    // Goes into the path as written, with no case or hyphen handling, so it must already be in
    // lower-case hyphenated form: "south-africa" gives "/api/panels/fiscal-balance-south-africa".
    const char* slug;
    const char* debtHeading;
    const char* balanceHeading;
    const char* accountHeading;
};

// Group of laborSheet, ratesBoard and inflationBoard. Their counterparts laborTable, ratesTable
// and inflationTable show the same tables under a named group, Growth or Rates.
constexpr char kCatalogEmptyGroup[] = "";
// Ends with a slash, so catalogSeriesEndpointFor can put the slug straight after it.
constexpr char kCatalogSeriesEndpointPrefix[] = "/api/panels/";
// An id ending in this, with the capital G, has the ending spelt out as "-generation" in its path.
// The six power rows from electricityGen to coalGen give no endpoint and depend on it.
constexpr char kCatalogGenerationSuffix[] = "Gen";

// The laborSheet heading, source and endpoint are written again in the laborTable row of
// kCatalogOwnRows. A change to one has to be made in the other, or the two entries stop showing
// the same table.
constexpr CatalogSheetRecord kCatalogSheetRecords[] = {
    {"laborSheet", "Labor Market Table", "Labor &Market (table)", kCatalogEmptyGroup, "US LABOR MARKET",
     "BLS · Employment Situation / JOLTS", "/api/panels/bls-labor-table"},
    {"consumerSheet", "Consumer Duza", "&Consumer Duza (table)", "Global", "US CONSUMER",
     "Census · BEA · Fed · UMich", "/api/panels/fred-consumer-table"},
    {"agSheet", "Ag Balance Duza", "&Ag Balance Duza (table)", "Global", "AG COMPLEX", "USDA FAS · NASS",
     "/api/panels/usda-ag-table"},
};

// This heading and the five constants after it are named because two rows each use them:
// ratesBoard with ratesTable, and inflationBoard with inflationTable. Editing one here keeps both
// entries of a pair alike.
constexpr char kRatesTableHeading[] = "RATES & CURVE";
constexpr char kRatesTableSource[] = "Federal Reserve H.15 / Treasury";
constexpr char kRatesTableEndpoint[] = "/api/panels/fred-rates-table";
constexpr char kInflationTableHeading[] = "CPI BY COMPONENT";
constexpr char kInflationTableSource[] = "BLS · Consumer Price Index";
constexpr char kInflationTableEndpoint[] = "/api/panels/bls-inflation-table";

// One row for each entry, with the kind choosing what is built when the panel opens. Go by the
// texts and the endpoint, not by the id: marketBoard, for instance, holds the Euro-area member
// states. The rates and CPI tables appear twice under different ids and groups, so a lookup by
// title or heading would not tell the two apart; the id does.
constexpr CatalogOwnRow kCatalogOwnRows[] = {
    {CatalogOwnKind::TableSheet, "ratesBoard", "Rates & Curve Table", "Rates && Cur&ve (table)", kCatalogEmptyGroup,
     kRatesTableHeading, kRatesTableSource, kRatesTableEndpoint},
    {CatalogOwnKind::TableSheet, "inflationBoard", "CPI Components", "CPI Co&mponents (table)", kCatalogEmptyGroup,
     kInflationTableHeading, kInflationTableSource, kInflationTableEndpoint},
    {CatalogOwnKind::TableSheet, "creditBoard", "Credit Board", "Credit Board (table)", "Rates",
     "CREDIT & BANK STRESS", "Federal Reserve", "/api/panels/fred-credit-table"},
    {CatalogOwnKind::TableSheet, "sovereignBoard", "Sovereign Debt / GDP", "Sovereign Debt / GDP (table)", "Global",
     "SOVEREIGN DEBT / GDP", "IMF WEO", "/api/panels/imf-sovereign-table"},
    {CatalogOwnKind::EurCrossSheet, "fxCrossBoard", "EUR Cross Rates", "EUR Cross Rates (table)", "Global",
     "EUR CROSS RATES", "ECB daily reference rates"},
    {CatalogOwnKind::TableSheet, "fiscalBalanceBoard", "Fiscal Balance / GDP", "Fiscal Balance / GDP (table)",
     "Global", "FISCAL BALANCE / GDP", "IMF WEO", "/api/panels/imf-fiscal-table"},
    {CatalogOwnKind::TableSheet, "currentAccountBoard", "Current Account / GDP", "Current Account / GDP (table)",
     "Global", "CURRENT ACCOUNT / GDP", "IMF WEO", "/api/panels/imf-current-table"},
    {CatalogOwnKind::TableSheet, "marketBoard", "Euro Area — Member States", "Euro Area — Member States (table)",
     "Global", "EURO AREA — MEMBER STATES", "Eurostat", "/api/panels/eurostat-euro-table"},
    {CatalogOwnKind::TableSheet, "emBoard", "Emerging Markets", "Emerging Markets (table)", "Global",
     "EMERGING MARKETS", "IMF WEO", "/api/panels/em-macro-table"},
    {CatalogOwnKind::TableSheet, "powerBoard", "Power & Fuels", "Power && Fuels (table)", "Global", "POWER & FUELS",
     "EIA · FRED", "/api/panels/eia-power-table"},
    {CatalogOwnKind::TableSheet, "gasStorageTable", "Gas Storage vs 5Y Band", "&Gas Storage vs 5Y band (table)",
     "Global", "GAS STORAGE vs 5Y SEASONAL BAND", "EIA · Weekly Natural Gas Storage Report",
     "/api/panels/eia-gas-storage-table"},
    {CatalogOwnKind::TableSheet, "refiningTable", "US Refining Balance", "US &Refining Balance (table)", "Global",
     "US REFINING BALANCE", "EIA · Weekly Petroleum Status Report", "/api/panels/eia-refining-table"},
    {CatalogOwnKind::TableSheet, "fundingPlumbingTable", "Dealer & Funding Plumbing",
     "Dealer && &Funding Plumbing (table)", "Liquidity", "DEALER & FUNDING PLUMBING", "NY Fed · OFR",
     "/api/panels/funding-plumbing-table"},
    {CatalogOwnKind::TableSheet, "fundLeverageTable", "Fund Leverage", "F&und Leverage (table)", "Positioning",
     "FUND LEVERAGE", "OFR · Form PF", "/api/panels/ofr-leverage-table"},
    {CatalogOwnKind::TableSheet, "freightTradeTable", "Freight & Trade", "Frei&ght && Trade (table)", "Growth",
     "FREIGHT & TRADE", "BTS · BLS · FRED", "/api/panels/freight-trade-table"},
    {CatalogOwnKind::TableSheet, "gieStorageTable", "EU Gas Storage", "EU Gas St&orage (table)", "Global",
     "EU GAS STORAGE", "GIE AGSI+", "/api/panels/gie-storage-table"},
    {CatalogOwnKind::GammaByExpiry, "gexExpiries", "Gamma by Expiry", "Gamma by &Expiry (each expiry's walls and flip)",
     "Options"},
    // The symbol is part of the endpoint: the calendar does not follow the active symbol.
    {CatalogOwnKind::TableSheet, "pinRisk", "Pin Risk Calendar", "&Pin Risk Calendar (table)", "Options",
     "PIN RISK CALENDAR - SPY", "Max pain by expiry - describes where the book is heaviest, not a forecast",
     "/api/panels/pin-risk-table?symbol=SPY"},
    {CatalogOwnKind::TableSheet, "euroTable", "Euro Duza", "&Euro Duza (table)", "Global", "EURO DUZA",
     "European Central Bank", "/api/panels/ecb-euro-table"},
    {CatalogOwnKind::TableSheet, "ratesTable", "Rates & Curve Table", "Rates && Cur&ve (table)", "Rates",
     kRatesTableHeading, kRatesTableSource, kRatesTableEndpoint},
    {CatalogOwnKind::TableSheet, "stressTable", "Financial Stress, Decomposed", "Financial &Stress, decomposed (table)",
     "Liquidity", "FINANCIAL STRESS — DECOMPOSED", "OFR Financial Stress Index · contributions sum to the composite",
     "/api/panels/ofr-stress-table"},
    {CatalogOwnKind::TableSheet, "liquidityTable", "Fed Liquidity & Risk", "Fed Li&quidity && Risk (table)",
     "Liquidity", "FED LIQUIDITY & RISK", "Federal Reserve H.4.1 / ICE BofA / CBOE",
     "/api/panels/fred-liquidity-table"},
    {CatalogOwnKind::TableSheet, "auctionsTable", "Treasury Auction Demand", "Treasury &Auction Demand (table)",
     "Rates", "TREASURY AUCTION DEMAND", "US Treasury · FiscalData auction results",
     "/api/panels/treasury-auctions-table"},
    {CatalogOwnKind::TableSheet, "positioningTable", "Positioning (COT)", "&Positioning — large traders (table)",
     "Positioning", "LARGE-TRADER POSITIONING", "CFTC Commitments of Traders · non-commercial net",
     "/api/panels/cot-positioning-table"},
    {CatalogOwnKind::TableSheet, "laborTable", "Labor Market Table", "Labor &Market (table)", "Growth",
     "US LABOR MARKET", "BLS · Employment Situation / JOLTS", "/api/panels/bls-labor-table"},
    {CatalogOwnKind::TableSheet, "inflationTable", "CPI Components", "CPI Co&mponents (table)", "Growth",
     kInflationTableHeading, kInflationTableSource, kInflationTableEndpoint},
    {CatalogOwnKind::EnergySheet, "oilSheet", "Oil & Energy Duza", "Oil && Energy &Duza (sheet)", "Global",
     "OIL & ENERGY DUZA", "EIA"},
};

// heavyTruck to constructionSpending.
constexpr CatalogSeriesRow kCatalogFirstSeries[] = {
    {"heavyTruck", "Heavy Truck Sales", "Heavy &Truck Sales (recession lead)", "Growth",
     "/api/panels/heavy-truck-sales", "HEAVY TRUCK SALES"},
    {"stateTax", "State Tax Receipts", "State Tax &Receipts", "Fiscal", "/api/panels/state-tax-receipts",
     "STATE TAX RECEIPTS"},
    {"corpProfits", "Corporate Profits", "Corporate &Profits", "Equities", "/api/panels/corporate-profits",
     "CORPORATE PROFITS"},
    {"ccDelinquency", "Card Delinquency", "Credit-&Card Delinquency", "Credit", "/api/panels/credit-card-delinquency",
     "CARD DELINQUENCY"},
    {"tradeBalance", "Trade Balance", "Trade &Balance", "Global", "/api/panels/trade-balance", "TRADE BALANCE"},
    {"mortgageRate", "Mortgage Rate", "30-Yr Mortgage R&ate", "Rates", "/api/panels/mortgage-rate", "MORTGAGE RATE"},
    {"freightTsi", "Freight Activity", "&Freight Activity (TSI)", "Growth", "/api/panels/freight-activity"},
    {"durableGoods", "Durable Goods Orders", "&Durable Goods Orders", "Growth"},
    {"coreCapex", "Core Capex Orders", "Core &Capex Orders (ex-aircraft)", "Growth"},
    {"vehicleSales", "Vehicle Sales", "&Vehicle Sales", "Growth"},
    {"savingRate", "Saving Rate", "Personal &Saving Rate", "Growth", nullptr, "PERSONAL SAVING RATE"},
    {"debtService", "Debt Service Ratio", "Household &Debt Service Ratio", "Credit", "/api/panels/debt-service-ratio"},
    {"revolvingCredit", "Revolving Credit", "&Revolving Credit", "Credit"},
    {"consumerSentiment", "Consumer Sentiment", "Consumer Se&ntiment (UMich)", "Growth"},
    {"unemployment", "Unemployment Rate", "&Unemployment Rate", "Growth", "/api/panels/unemployment-rate"},
    {"payrolls", "Nonfarm Payrolls", "Nonfarm &Payrolls", "Growth", "/api/panels/nonfarm-payrolls"},
    {"participation", "Participation Rate", "Labor Force Partic&ipation", "Growth", "/api/panels/participation-rate"},
    {"hourlyEarnings", "Hourly Earnings", "Average &Hourly Earnings", "Growth"},
    {"disposableIncome", "Disposable Income", "Real Disposable &Income", "Growth", nullptr, "REAL DISP. INCOME"},
    {"inventorySales", "Inventory/Sales", "In&ventory / Sales Ratio", "Growth", nullptr, "INVENTORY / SALES"},
    {"capacityUtil", "Capacity Utilization", "Capacity Uti&lization", "Growth", "/api/panels/capacity-utilization"},
    {"mortgageDelinq", "Mortgage Delinquency", "&Mortgage Delinquency", "Credit", "/api/panels/mortgage-delinquency"},
    {"dollarIndex", "Dollar Index", "Broad &Dollar Index", "Global"},
    {"weeklyActivity", "Weekly Activity", "&Weekly Economic Activity", "Growth"},
    {"financialConditions", "Financial Conditions", "&Financial Conditions (NFCI)", "Credit"},
    {"gasPrice", "Gasoline Price", "&Gasoline Price (retail)", "Growth"},
    {"weeklyHours", "Avg Weekly Hours", "Avg Weekly H&ours", "Growth"},
    {"tempEmployment", "Temp Employment", "Temp Emplo&yment (turn signal)", "Growth"},
    {"underemployment", "U-6 Underemployment", "U-&6 Underemployment", "Growth"},
    {"consumerSpending", "Consumer Spending", "Consumer Spen&ding (PCE)", "Growth"},
    {"corporateYield", "Prime Loan Rate", "&Prime Loan Rate", "Credit"},
    {"creditRiskPremium", "Financial Risk", "Financial &Risk Conditions", "Credit", nullptr,
     "FINANCIAL RISK CONDITIONS"},
    {"businessSales", "Business Sales", "&Business Sales", "Growth"},
    {"constructionSpending", "Construction Spending", "Residential &Construction Spending", "Growth", nullptr,
     "RESI CONSTRUCTION"},
};

// Thirteen rows that all give both endpoint and heading. The endpoint matters most for
// tradeActions, whose path is "/api/panels/tariff-tape"; its id would have given
// "/api/panels/trade-actions". The rows go through registerEdgar, not registerFred, so one moved
// into a series table would be registered as another sort of panel.
constexpr CatalogSeriesRow kCatalogFilingsTapes[] = {
    {"goingPrivate", "Going-Private", "&Going-Private Watch", "Catalysts", "/api/panels/going-private",
     "GOING-PRIVATE WATCH"},
    {"lateFilers", "Late Filers", "&Late Filers (NT 10-K)", "Catalysts", "/api/panels/late-filers", "LATE FILERS"},
    {"tenderOffers", "Tender Offers", "&Tender Offers (M&&A)", "Catalysts", "/api/panels/tender-offers",
     "TENDER OFFERS"},
    {"passiveStakes", "Passive Stakes", "&Passive Stakes (13G)", "Positioning", "/api/panels/passive-stakes",
     "PASSIVE STAKES (13G)"},
    {"drugShortages", "Drug Shortages", "&Drug Shortages", "Catalysts", "/api/panels/drug-shortages",
     "DRUG SHORTAGES"},
    {"tradeActions", "Trade Actions", "&Trade Actions (Tariffs)", "Catalysts", "/api/panels/tariff-tape",
     "TRADE ACTIONS & TARIFFS"},
    {"buybackFilings", "Buyback Tape", "&Buyback Tape", "Catalysts", "/api/panels/buyback-filings", "BUYBACKS"},
    {"spinoffFilings", "Spin-off Tape", "&Spin-off Tape", "Catalysts", "/api/panels/spinoff-filings", "SPIN-OFFS"},
    {"bondIssuance", "Bond Issuance", "&Bond Issuance", "Catalysts", "/api/panels/bond-issuance", "BOND ISSUANCE"},
    {"bankruptcyFilings", "Bankruptcy (Ch.11)", "&Bankruptcy (Ch.11)", "Distress", "/api/panels/bankruptcy-filings",
     "BANKRUPTCY · CH.11"},
    {"restatementFilings", "Restatements", "&Restatements (4.02)", "Distress", "/api/panels/restatement-filings",
     "RESTATEMENTS"},
    {"goingConcern", "Going Concern", "&Going Concern", "Distress", "/api/panels/going-concern", "GOING CONCERN"},
    {"materialWeakness", "Material Weakness", "&Material Weakness", "Distress", "/api/panels/material-weakness",
     "MATERIAL WEAKNESS"},
};

// Gathers the seven tapes from buybackFilings to materialWeakness in one sheet; the single tapes
// stay in the catalog as entries of their own.
constexpr CatalogFilingsSheet kCatalogFilingsRadar{
    "filingsSheet", "Filings Sheet", "&Filings Sheet (all EDGAR tapes)", "Distress", "FILINGS RADAR",
    "EDGAR full-text 8-K / 10-K signals, newest first · NEW = fresh filing, AMD = amendment"};
// The array position is the tab number used by the feeds below: 0 is CATALYSTS and 1 is DISTRESS.
constexpr const char* kCatalogFilingsRadarTabs[] = {"CATALYSTS", "DISTRESS"};
// Three feeds go to tab 0 and four to tab 1. Here CatalogSheetFeedRow::path is always written out;
// the rule that derives a path from an id applies to CatalogSeriesRow and the policy rates only.
constexpr CatalogSheetFeedRow kCatalogFilingsRadarFeeds[] = {
    {"BUYBACKS", "/api/panels/buyback-filings", 0},         {"SPIN-OFFS", "/api/panels/spinoff-filings", 0},
    {"BOND ISSUANCE", "/api/panels/bond-issuance", 0},      {"CHAPTER 11", "/api/panels/bankruptcy-filings", 1},
    {"RESTATEMENTS", "/api/panels/restatement-filings", 1}, {"GOING CONCERN", "/api/panels/going-concern", 1},
    {"MATERIAL WEAKNESS", "/api/panels/material-weakness", 1},
};

// Takes five of the six tapes that the radar sheet leaves out. The sixth, tradeActions, is in
// neither sheet and can be opened only as its own tape.
constexpr CatalogFilingsSheet kCatalogDealsSheet{
    "dealsSheet", "Deals & Flags", "&Deals && Flags (M&&A, 13G, late filers)", "Catalysts", "DEALS & FLAGS",
    "Takeover, stake and late-filing signals from EDGAR, drug shortages from the FDA · NEW = fresh filing"};
// Three names, so the feeds below may use the tab numbers 0 to 2.
constexpr const char* kCatalogDealsSheetTabs[] = {"DEALS", "FLAGS", "CATALYSTS"};
// Two of the three tabs hold a single feed, late filers in FLAGS and drug shortages in CATALYSTS.
// Dropping either row would leave its tab without a feed while the tab name is still passed on.
constexpr CatalogSheetFeedRow kCatalogDealsSheetFeeds[] = {
    {"GOING-PRIVATE", "/api/panels/going-private", 0}, {"TENDER OFFERS", "/api/panels/tender-offers", 0},
    {"13G STAKES", "/api/panels/passive-stakes", 0},   {"LATE FILERS", "/api/panels/late-filers", 1},
    {"DRUG SHORTAGES", "/api/panels/drug-shortages", 2},
};

// Read three times by buildPanelCatalog, once for each family, so a row added here yields three
// catalog entries and its position counts in all three families. Each row therefore needs a path
// on the server for sovereign debt, fiscal balance and current account under the one slug.
constexpr CatalogEconomy kCatalogEconomies[] = {
    {"Us", "US", "US", "us",
     "US DEBT / GDP", "US FISCAL BAL", "US CURRENT ACCT"},
    {"Japan", "Japan", "Japan", "japan",
     "JAPAN DEBT / GDP", "JAPAN FISCAL BAL", "JAPAN CURRENT ACCT"},
    {"China", "China", "China", "china",
     "CHINA DEBT / GDP", "CHINA FISCAL BAL", "CHINA CURRENT ACCT"},
    {"Germany", "Germany", "Germany", "germany",
     "GERMANY DEBT / GDP", "GERMANY FISCAL BAL", "GERMANY CURRENT ACCT"},
    {"France", "France", "France", "france",
     "FRANCE DEBT / GDP", "FRANCE FISCAL BAL", "FRANCE CURRENT ACCT"},
    {"Italy", "Italy", "Italy", "italy",
     "ITALY DEBT / GDP", "ITALY FISCAL BAL", "ITALY CURRENT ACCT"},
    {"Uk", "UK", "UK", "uk",
     "UK DEBT / GDP", "UK FISCAL BAL", "UK CURRENT ACCT"},
    {"Canada", "Canada", "Canada", "canada",
     "CANADA DEBT / GDP", "CANADA FISCAL BAL", "CANADA CURRENT ACCT"},
    {"Spain", "Spain", "Spain", "spain",
     "SPAIN DEBT / GDP", "SPAIN FISCAL BAL", "SPAIN CURRENT ACCT"},
    {"Mexico", "Mexico", "Mexico", "mexico",
     "MEXICO DEBT / GDP", "MEXICO FISCAL BAL", "MEXICO CURRENT ACCT"},
    {"Turkey", "Turkey", "Turkey", "turkey",
     "TURKEY DEBT / GDP", "TURKEY FISCAL BAL", "TURKEY CURRENT ACCT"},
    {"SouthAfrica", "SAfrica", "S.Africa", "south-africa",
     "S.AFRICA DEBT / GDP", "S.AFRICA FISCAL BAL", "S.AFRICA CURRENT ACCT"},
};

// The EUR crosses: the id suffix, title, menu text and heading of each.
struct CatalogEurCross {
    // Used twice: as written to end the id and in lower case to end the path, so "Usd" gives
    // "fxEurUsd" and "/api/panels/eur-usd".
    const char* suffix;
    const char* title;
    const char* menuText;
    // Written with spaces around the slash, unlike the title, so it cannot be derived from the
    // title by capitals alone.
    const char* heading;
};

// Every menu text has its mnemonic on the E of EUR, so within this family the key does not single
// out one cross.
constexpr CatalogEurCross kCatalogEurCrosses[] = {
    {"Usd", "EUR/USD", "&EUR/USD", "EUR / USD"},
    {"Gbp", "EUR/GBP", "&EUR/GBP", "EUR / GBP"},
    {"Jpy", "EUR/JPY", "&EUR/JPY", "EUR / JPY"},
    {"Chf", "EUR/CHF", "&EUR/CHF", "EUR / CHF"},
    {"Aud", "EUR/AUD", "&EUR/AUD", "EUR / AUD"},
    {"Cad", "EUR/CAD", "&EUR/CAD", "EUR / CAD"},
    {"Cny", "EUR/CNY", "&EUR/CNY", "EUR / CNY"},
    {"Sek", "EUR/SEK", "&EUR/SEK", "EUR / SEK"},
    {"Nok", "EUR/NOK", "&EUR/NOK", "EUR / NOK"},
    {"Mxn", "EUR/MXN", "&EUR/MXN", "EUR / MXN"},
    {"Zar", "EUR/ZAR", "&EUR/ZAR", "EUR / ZAR"},
    {"Try", "EUR/TRY", "&EUR/TRY", "EUR / TRY"},
};

// euroIpCompare to emCreditSpread, after the four economy families.
constexpr CatalogSeriesRow kCatalogMiddleSeries[] = {
    {"euroIpCompare", "Euro IP Compare", "Euro &IP Compare (DE/FR/IT/ES)", "Global", nullptr,
     "EURO IP · DE/FR/IT/ES"},
    {"crudeProduction", "Crude Production", "Crude &Production (US)", "Global"},
    {"crudeExports", "Crude Exports", "Crude E&xports", "Global"},
    {"crudeImports", "Crude Imports", "Crude I&mports", "Global"},
    {"refineryInputs", "Refinery Inputs", "Refinery &Inputs (runs)", "Global"},
    {"cushingStocks", "Cushing Stocks", "&Cushing Crude Stocks", "Global", nullptr, "CUSHING CRUDE STOCKS"},
    {"natgasPrice", "Natural Gas Price", "&Natural Gas Price (Henry Hub)", "Global"},
    {"electricityPrice", "Electricity Price", "E&lectricity Retail Price", "Global",
     "/api/panels/electricity-retail-price", "ELECTRICITY RETAIL PRICE"},
    {"gasolineProduction", "Gasoline Production", "&Gasoline Production", "Global"},
    {"distillateProduction", "Distillate Production", "&Distillate Production", "Global"},
    {"dieselPrice", "Diesel Price", "Diesel Pri&ce (retail)", "Growth"},
    {"propaneStocks", "Propane Stocks", "Propane S&tocks", "Global"},
    {"businessLoanDelinq", "Business Loan Delinq", "&Business Loan Delinquency", "Credit",
     "/api/panels/business-loan-delinquency"},
    {"emCreditSpread", "EM Currency Stress", "&EM Currency Stress", "Credit"},
};

// Tapes of contract and grant awards, all in the Fiscal group and registered through
// registerAward. They reuse the row type of the series; the headings are explicit because some say
// more than the title, as "NASA / SPACE CONTRACTS" does for "NASA / Space".
constexpr CatalogSeriesRow kCatalogAwardTapes[] = {
    {"federalContracts", "Federal Contracts", "&Federal Contracts", "Fiscal", "/api/panels/federal-contracts",
     "FEDERAL CONTRACTS"},
    {"defenseContracts", "Defense Contracts", "&Defense Contracts", "Fiscal", "/api/panels/defense-contracts",
     "DEFENSE CONTRACTS"},
    {"federalGrants", "Federal Grants", "Federal &Grants", "Fiscal", "/api/panels/federal-grants", "FEDERAL GRANTS"},
    {"nasaContracts", "NASA / Space", "&NASA / Space Contracts", "Fiscal", "/api/panels/nasa-contracts",
     "NASA / SPACE CONTRACTS"},
    {"transportContracts", "Transport Contracts", "Transp&ort Contracts (infra)", "Fiscal",
     "/api/panels/transport-contracts", "TRANSPORT CONTRACTS"},
    {"homelandContracts", "Homeland Contracts", "Home&land Contracts", "Fiscal", "/api/panels/homeland-contracts",
     "HOMELAND CONTRACTS"},
    {"healthContracts", "Health Contracts", "&Health Contracts", "Fiscal", "/api/panels/health-contracts",
     "HEALTH CONTRACTS"},
};

// electricityGen to the policy rates.
constexpr CatalogSeriesRow kCatalogGenerationSeries[] = {
    {"electricityGen", "Electricity Generation", "Electricity &Generation (total)", "Global"},
    {"nuclearGen", "Nuclear Generation", "N&uclear Generation", "Global"},
    {"solarGen", "Solar Generation", "&Solar Generation", "Global"},
    {"windGen", "Wind Generation", "&Wind Generation", "Global"},
    {"gasGen", "Gas Generation", "Gas-&Fired Generation", "Global", nullptr, "GAS-FIRED GENERATION"},
    {"coalGen", "Coal Generation", "Coal Generatio&n", "Global"},
    {"ethanolProduction", "Ethanol Production", "Et&hanol Production", "Global"},
    {"cpOutstanding", "CP Outstanding", "Commercial &Paper Outstanding", "Liquidity", "/api/panels/cp-outstanding",
     "COMMERCIAL PAPER OUTSTANDING"},
};

// The policy rates: P + " Rate", "&" + P + " Policy Rate" (China's mnemonic is its h), and
// the heading.
struct CatalogPolicyRate {
    // The only source of the path, since this type has no endpoint field: "euroAreaRate" always
    // becomes "/api/panels/euro-area-rate". A rate whose path differs from its id has to go into a
    // CatalogSeriesRow table.
    const char* id;
    // The title without its ending, which the call to registerPolicyRates supplies: "Japan"
    // becomes "Japan Rate" in this table, "Turkey" becomes "Turkey Policy Rate" in the later one.
    const char* name;
    const char* menuText;
    const char* heading;
};

// The group is missing from the rows because registerPolicyRates puts every one of them under
// "Rates".
constexpr CatalogPolicyRate kCatalogPolicyRates[] = {
    {"euroAreaRate", "Euro-Area", "&Euro-Area Policy Rate", "EURO-AREA POLICY RATE"},
    {"ukRate", "UK", "&UK Policy Rate", "UK POLICY RATE"},
    {"japanRate", "Japan", "&Japan Policy Rate", "JAPAN POLICY RATE"},
    {"canadaRate", "Canada", "&Canada Policy Rate", "CANADA POLICY RATE"},
    {"australiaRate", "Australia", "&Australia Policy Rate", "AUSTRALIA POLICY RATE"},
    {"switzerlandRate", "Switzerland", "&Switzerland Policy Rate", "SWITZERLAND POLICY RATE"},
    {"chinaRate", "China", "C&hina Policy Rate", "CHINA POLICY RATE"},
    {"indiaRate", "India", "&India Policy Rate", "INDIA POLICY RATE"},
    {"mexicoRate", "Mexico", "&Mexico Policy Rate", "MEXICO POLICY RATE"},
};

// The later policy rates are titled Q + " Policy Rate".
constexpr CatalogPolicyRate kCatalogLaterPolicyRates[] = {
    {"turkeyRate", "Turkey", "&Turkey Rate", "TURKEY POLICY RATE"},
    {"indonesiaRate", "Indonesia", "&Indonesia Rate", "INDONESIA POLICY RATE"},
    {"southAfricaRate", "South Africa", "South &Africa Rate", "SOUTH AFRICA POLICY RATE"},
    {"southKoreaRate", "South Korea", "South &Korea Rate", "SOUTH KOREA POLICY RATE"},
};

// cpRateNonfin to inflation5y5y; then three later policy rates.
constexpr CatalogSeriesRow kCatalogFundingSeries[] = {
    {"cpRateNonfin", "CP Rate (Nonfin)", "&Nonfinancial CP Rate", "Liquidity", "/api/panels/cp-rate-nonfinancial",
     "NONFINANCIAL CP RATE"},
    {"cpRateFin", "CP Rate (Fin)", "&Financial CP Rate", "Liquidity", "/api/panels/cp-rate-financial",
     "FINANCIAL CP RATE"},
    {"creDelinquency", "CRE Delinquency", "C&RE Loan Delinquency", "Credit", nullptr, "CRE LOAN DELINQUENCY"},
    {"bizLoanChargeoff", "Biz Loan Charge-Off", "Business Loan C&harge-Offs", "Credit",
     "/api/panels/business-loan-chargeoff", "BUSINESS LOAN CHARGE-OFF"},
    {"mortgageChargeoff", "Mortgage Charge-Off", "Mortgage Charge-O&ffs", "Credit"},
    {"dailySentiment", "Daily News Sentiment", "Daily News Sen&timent", "Growth"},
    {"deUnemployment", "Germany Unemployment Rate", "&Germany Unemployment", "Global"},
    {"itUnemployment", "Italy Unemployment Rate", "&Italy Unemployment", "Global"},
    {"eaRetailSales", "Euro-Area Retail Sales", "Euro-Area &Retail Sales", "Global"},
    {"emGdpChina", "China Real GDP Growth", "&China Real GDP Growth", "Global"},
    {"emGdpIndia", "India Real GDP Growth", "India Real GDP &Growth", "Global"},
    {"emGdpIndonesia", "Indonesia Real GDP Growth", "Indonesia Real GDP Gro&wth", "Global"},
    {"emCpiTurkey", "Turkey CPI Inflation", "&Turkey CPI Inflation", "Global"},
    {"emCpiBrazil", "Brazil CPI Inflation", "&Brazil CPI Inflation", "Global"},
    {"emCpiIndia", "India CPI Inflation", "India CPI In&flation", "Global"},
    {"emDebtBrazil", "Brazil Govt Debt / GDP", "&Brazil Govt Debt / GDP", "Fiscal", nullptr,
     "BRAZIL GENERAL GOVT DEBT / GDP"},
    {"emDebtIndia", "India Govt Debt / GDP", "&India Govt Debt / GDP", "Fiscal", nullptr,
     "INDIA GENERAL GOVT DEBT / GDP"},
    {"emCurrentAccountSouthAfrica", "South Africa Current Account / GDP", "South Africa Current &Account / GDP",
     "Global"},
    {"emCurrentAccountTurkey", "Turkey Current Account / GDP", "Turkey Current Acc&ount / GDP", "Global"},
    {"emUnemploymentSouthAfrica", "South Africa Unemployment Rate", "South Africa &Unemployment", "Global"},
    {"sofr", "Secured Overnight Financing Rate (SOFR)", "&SOFR (secured overnight)", "Rates", nullptr, "SOFR"},
    {"fedFundsRate", "Effective Federal Funds Rate (EFFR)", "Effective Fed &Funds Rate", "Rates", nullptr, "EFFR"},
    {"iorb", "Interest on Reserve Balances (IORB)", "I&ORB (interest on reserves)", "Rates", nullptr, "IORB"},
    {"rrpAwardRate", "Overnight Reverse Repo Award Rate", "Overnight &Reverse Repo Rate", "Liquidity", nullptr,
     "ON-RRP RATE"},
    {"cpRateFinancial1m", "30-Day Financial Commercial Paper Rate", "30-Day Financial &CP Rate", "Liquidity", nullptr,
     "CP 30D FIN"},
    {"cpRateNonfinancial1m", "30-Day Nonfinancial Commercial Paper Rate", "30-Day Nonfinancial CP Ra&te",
     "Liquidity", nullptr, "CP 30D NONFIN"},
    {"chargeoffAllLoans", "Charge-Off Rate · All Loans", "Charge-Off Rate · &All Loans", "Credit", nullptr,
     "CHG-OFF ALL"},
    {"chargeoffConsumer", "Charge-Off Rate · Consumer Loans", "Charge-Off Rate · Co&nsumer Loans", "Credit", nullptr,
     "CHG-OFF CONS"},
    {"sloosCiLarge", "Lending Standards — Large Firms", "&Lending Standards — Large Firms (SLOOS)", "Credit",
     nullptr, "LENDING STD — LARGE FIRMS"},
    {"sloosCiSmall", "Lending Standards — Small Firms", "Lending &Standards — Small Firms (SLOOS)", "Credit",
     nullptr, "LENDING STD — SMALL FIRMS"},
    {"realYield10y", "10-Year Real Yield (TIPS)", "10-Year Real &Yield (TIPS)", "Rates", nullptr, "10Y REAL"},
    {"inflation5y5y", "5Y/5Y Forward Inflation Expectations", "5Y/5Y Forward Inflation E&xpectations", "Rates",
     "/api/panels/inflation-5y5y", "5Y5Y FWD"},
};

// foreignUstHoldings to breakeven5y; then the last later policy rate.
constexpr CatalogSeriesRow kCatalogHoldingsSeries[] = {
    {"foreignUstHoldings", "Foreign Holdings of US Treasury Debt", "&Foreign Holdings of Treasuries", "Fiscal",
     nullptr, "FOREIGN-HELD US TREASURY DEBT"},
    {"reerUsd", "US Real Effective Exchange Rate", "US Real Effective E&xchange Rate", "Global"},
    {"reerCny", "China Real Effective Exchange Rate", "China Real Effective Exc&hange Rate", "Global"},
    {"creditToGdp", "Private Credit-to-GDP Ratio", "Private Credit-to-&GDP Ratio", "Credit"},
    {"creditGap", "Credit-to-GDP Gap", "Credit-to-GDP Ga&p (early warning)", "Credit", nullptr,
     "CREDIT-TO-GDP GAP (EARLY WARNING)"},
    {"wtiSpot", "WTI Crude Spot", "&WTI Crude Spot", "Global"},
    {"brentSpot", "Brent Crude Spot", "Brent Crude S&pot", "Global"},
    {"gasolineCrack", "Gasoline Crack Spread", "Gasoline Crac&k Spread", "Global"},
    {"lumberPpi", "Lumber Producer Prices", "&Lumber Producer Prices", "Growth"},
    {"breakeven5y", "5Y Inflation Breakeven", "5Y Inflation &Breakeven", "Rates"},
};

// energyCpi to copperPpi.
constexpr CatalogSeriesRow kCatalogLastSeries[] = {
    {"energyCpi", "Energy CPI", "&Energy CPI", "Growth"},
    {"foodCpi", "Food CPI", "Food CP&I", "Growth"},
    {"shelterCpi", "Shelter CPI", "S&helter CPI", "Growth"},
    {"supercoreCpi", "Supercore Services CPI", "Supercore Services CPI (ex-&housing)", "Growth"},
    {"eaHicp", "Euro-Area Inflation Rate", "Euro-Area &Inflation (HICP)", "Global", nullptr, "EURO-AREA HICP (YoY)"},
    {"frHicp", "France Inflation Rate", "&France Inflation (HICP)", "Global", nullptr, "FRANCE HICP (YoY)"},
    {"esHicp", "Spain Inflation Rate", "&Spain Inflation (HICP)", "Global", nullptr, "SPAIN HICP (YoY)"},
    {"frUnemployment", "France Unemployment Rate", "France &Unemployment", "Global"},
    {"eaIndustrialProduction", "Euro-Area Industrial Production", "Euro-Area Industrial &Output", "Global", nullptr,
     "EURO-AREA INDUSTRIAL OUTPUT"},
    {"eaPpi", "Euro-Area Producer Prices", "Euro-Area &Producer Prices", "Global", nullptr, "EURO-AREA PPI (YoY)"},
    {"deIndustrialProduction", "Germany Industrial Production", "Germany Industrial O&utput", "Global", nullptr,
     "GERMANY INDUSTRIAL OUTPUT"},
    {"frIndustrialProduction", "France Industrial Production", "France Industrial Ou&tput", "Global", nullptr,
     "FRANCE INDUSTRIAL OUTPUT"},
    {"itIndustrialProduction", "Italy Industrial Production", "Italy Industrial Outp&ut", "Global", nullptr,
     "ITALY INDUSTRIAL OUTPUT"},
    {"esIndustrialProduction", "Spain Industrial Production", "Spain Industrial Output (&IP)", "Global", nullptr,
     "SPAIN INDUSTRIAL OUTPUT"},
    {"dePpi", "Germany Producer Prices", "Germany Producer P&rices", "Global", nullptr, "GERMANY PPI"},
    {"frPpi", "France Producer Prices", "France Producer Pri&ces", "Global", nullptr, "FRANCE PPI"},
    {"itPpi", "Italy Producer Prices", "Italy Producer Pric&es", "Global", nullptr, "ITALY PPI"},
    {"esPpi", "Spain Producer Prices", "Spain Producer Prices (&PPI)", "Global", nullptr, "SPAIN PPI"},
    {"deHicp", "Germany Inflation Rate", "Germany Inflation (HI&CP)", "Global", nullptr, "GERMANY HICP (YoY)"},
    {"itHicp", "Italy Inflation Rate", "Italy Inflation (H&ICP)", "Global", nullptr, "ITALY HICP (YoY)"},
    {"esUnemployment", "Spain Unemployment Rate", "Spain U&nemployment", "Global"},
    {"grainTransport", "Grain Barge Movements", "Grain &Barge Movements", "Global", nullptr, "GRAIN BARGE TONNAGE"},
    {"transportServicesIndex", "Transport Services Index", "Transportation Services In&dex", "Growth",
     "/api/panels/transportation-services-index"},
    {"soybeanExports", "Soybean Export Sales", "Soybean E&xport Sales", "Global", "/api/panels/soybean-export-sales"},
    {"cornExports", "Corn Export Sales", "Corn Export Sa&les", "Global", "/api/panels/corn-export-sales"},
    {"wheatExports", "Wheat Export Sales", "Wheat Export Sales (&USDA)", "Global", "/api/panels/wheat-export-sales"},
    {"soybeanStocks", "Soybean Stocks", "Soybean Stoc&ks", "Global"},
    {"cornStocks", "Corn Stocks", "Corn St&ocks", "Global"},
    {"wheatStocks", "Wheat Stocks", "Wheat Stocks (quarterl&y)", "Global"},
    {"dollarIndexAff", "Advanced-Economies Dollar Index", "Dollar vs &Advanced Economies", "Global", nullptr,
     "DOLLAR vs ADVANCED ECONOMIES"},
    {"privateDsr", "Private-Sector Debt-Service Ratio", "Private-Sector Debt-Ser&vice Ratio", "Credit"},
    {"ppiFinalDemand", "Producer Prices (Final Demand)", "Producer Prices (&Final Demand)", "Growth", nullptr,
     "PRODUCER PRICES · FINAL DEMAND"},
    {"copperPpi", "Copper Producer Prices", "&Copper Producer Prices", "Growth"},
};

// Converts the table texts, which hold characters outside ASCII such as the middle dot and the
// long dash. Decoding them as Latin-1 would turn each of these into several wrong characters.
QString utf8Text(const char* text)
{
    // A null pointer gives a null QString here, so optional fields would not crash but would
    // silently become empty text. Callers that want a fallback test the pointer first, as
    // registerRows does.
    return QString::fromUtf8(text);
}

// The series endpoint spelt from its id: "realYield10y" -> "/api/panels/real-yield-10y",
// "windGen" -> "/api/panels/wind-generation".
QString catalogSeriesEndpointFor(const QString& id)
{
    // A working copy, because the ending may be cut off while the caller still needs the id
    // unchanged.
    QString stem = id;
    // Remembered in a flag since the ending is gone after the chop, and it is needed again once
    // the slug is built. The comparison is case-sensitive, so only a capital G counts.
    const bool generation = stem.endsWith(QLatin1String(kCatalogGenerationSuffix));
    // The size of the array includes the terminating zero, hence the minus one: "Gen" occupies
    // four chars and three are chopped, leaving "wind" from "windGen".
    if (generation)
        stem.chop(int(std::size(kCatalogGenerationSuffix)) - 1);
    QString slug;
    // Room for a few hyphens, and only a capacity hint. For "windGen" it reserves 4 + 8 = 12
    // characters and the result "wind-generation" has 15, in which case the string simply grows.
    slug.reserve(stem.size() + 8);
    // Goes character by character and adds at most one hyphen before each, so the letters and
    // digits keep their order and only their case changes.
    for (qsizetype i = 0; i < stem.size(); ++i) {
        const QChar c = stem.at(i);
        // A word starts at a capital, or at a digit that follows a letter. Digits in a row stay
        // together, as in "10y". The second 5 of "inflation5y5y" follows a letter and would give
        // "inflation-5y-5y", which is why that row states its endpoint. The test i > 0 comes
        // first: it prevents a leading hyphen and keeps stem.at(i - 1) in range.
        const bool newWord = i > 0 && (c.isUpper() || (c.isDigit() && stem.at(i - 1).isLetter()));
        if (newWord)
            slug.append(QLatin1Char('-'));
        // Lower-cases every character, capitals that opened a word included; digits pass through
        // unchanged.
        slug.append(c.toLower());
    }
    // Appended after the loop with its own hyphen, because the loop no longer saw the G that would
    // have started a word.
    if (generation)
        slug.append(QLatin1String("-generation"));
    return QLatin1String(kCatalogSeriesEndpointPrefix) + slug;
}

} // namespace

// Turns the tables above into catalog entries. Panels that need their own construction go through
// registerPanel with a factory; rows made only of texts go through registerFred, registerEdgar or
// registerAward. The four local lambdas hold the repeated work, and the calls after them set the
// sequence. The guard looks at the whole list, so an entry placed there before this call would
// keep all of these out.
void MainShellWindow::buildPanelCatalog()
{
    // Filled once: a second menu build must not list every entry twice.
    if (!panelState->panelCatalog.isEmpty())
        return;
    using SeriesRegistrar = void (MainShellWindow::*)(const QString&, const QString&, const QString&, const QString&,
                                                      const QString&, const QString&);
    // The one place where the null defaults of a CatalogSeriesRow are resolved. The registrar is a
    // member function pointer, so registerFred, registerEdgar and registerAward must keep the same
    // six-string signature to be usable here.
    const auto registerRows = [this](std::span<const CatalogSeriesRow> rows, SeriesRegistrar registrar) {
        for (const CatalogSeriesRow& row : rows) {
            // Kept in a variable because it serves twice, as the id and as the input for the
            // derived path. For "durableGoods", with both optional fields null, the call receives
            // "/api/panels/durable-goods" and "DURABLE GOODS ORDERS".
            const QString id = utf8Text(row.id);
            const QString title = utf8Text(row.title);
            (this->*registrar)(id, title, utf8Text(row.menuText), utf8Text(row.group),
                               row.endpoint ? utf8Text(row.endpoint) : catalogSeriesEndpointFor(id),
                               row.bigTitle ? utf8Text(row.bigTitle) : title.toUpper());
        }
    };
    // Fixes the registrar for the plain series tables. It captures registerRows by reference,
    // which holds because both lambdas live and are called only within this method.
    const auto registerSeriesRows = [&registerRows](std::span<const CatalogSeriesRow> rows) {
        registerRows(rows, &MainShellWindow::registerFred);
    };
    // The parameter is generic so that it takes the whole kCatalogPolicyRates array as well as the
    // spans cut from the later rates. A span made in the call expression lives until the call
    // returns, which is long enough because nothing here keeps it.
    const auto registerPolicyRates = [this](const auto& rates, const char* titleSuffix) {
        for (const CatalogPolicyRate& rate : rates) {
            const QString name = utf8Text(rate.name);
            const QString id = utf8Text(rate.id);
            // The suffix must bring its own leading space, as " Rate" does, or it would join the
            // name. It is read as Latin-1, unlike the table texts, so it should stay plain ASCII.
            registerFred(id, name + QLatin1String(titleSuffix), utf8Text(rate.menuText), QStringLiteral("Rates"),
                         catalogSeriesEndpointFor(id), utf8Text(rate.heading));
        }
    };
    // Both spans are only views of their arrays, and the factory made below keeps the views. The
    // arrays passed in must therefore last as long as the catalog entry; those at namespace scope
    // do, a local array would not.
    const auto registerFilingsSheet = [this](const CatalogFilingsSheet& sheet,
                                             std::span<const CatalogSheetFeedRow> feedRows,
                                             std::span<const char* const> tabNames) {
        // The six pointers of the sheet are copied into the factory although the parameter is a
        // reference. They point to string literals, which last for the whole program, so the
        // factory can run long after this method has returned.
        registerPanel(utf8Text(sheet.id), utf8Text(sheet.title), utf8Text(sheet.menuText), utf8Text(sheet.group),
                      [sheet, feedRows, tabNames](EngineHandle* engine, ads::CDockWidget* dock) -> QWidget* {
                          // Built inside the factory and not at registration, so each opening of
                          // the panel starts from full lists even though they are moved into the
                          // window below.
                          QList<EdgarSheetWindow::Feed> feeds;
                          feeds.reserve(qsizetype(feedRows.size()));
                          // The fields are passed by position as label, path and tab, so this line
                          // depends on the member order of EdgarSheetWindow::Feed.
                          for (const CatalogSheetFeedRow& feed : feedRows)
                              feeds.append({utf8Text(feed.label), utf8Text(feed.path), feed.tab});
                          QStringList tabs;
                          // Keeps the array order, on which the tab numbers of the feeds rely.
                          for (const char* tab : tabNames)
                              tabs.append(utf8Text(tab));
                          // Moving is allowed because both lists are locals of this one call; the
                          // captured spans remain untouched for the next one.
                          return new EdgarSheetWindow(engine, utf8Text(sheet.bigTitle), std::move(feeds),
                                                      std::move(tabs), utf8Text(sheet.legend), dock);
                      });
    };

    // Own entries first: the call-out log, the hedge tape, trial setbacks, labour turnover.
    registerPanel(QStringLiteral("calloutLog"), QStringLiteral("Tavrin Call-outs"),
                  QStringLiteral("Tavrin &Call-outs (what she called, time and price)"), QStringLiteral("Workflow"),
                  [this](EngineHandle*, ads::CDockWidget* dock) { return makeCalloutLogPanel(this, dock); });
    // The engine argument is unnamed here and in the call-out entry because neither panel takes
    // it: both are built from the captured window, which therefore has to be alive whenever the
    // factory runs.
    registerPanel(QStringLiteral("hedgeTape"), QStringLiteral("Hedge Tape"),
                  QStringLiteral("&Hedge Tape (model-implied dealer hedging)"), QStringLiteral("Options"),
                  [this](EngineHandle*, ads::CDockWidget* dock) { return makeHedgeTapePanel(this, dock); });
    // Captures nothing, as does the entry after it: the engine and the dock handed over at opening
    // are all that these windows receive.
    registerPanel(QStringLiteral("trialSetbacks"), QStringLiteral("Trial Setbacks"),
                  QStringLiteral("Trial Setbac&ks (terminated / suspended)"), QStringLiteral("Catalysts"),
                  [](EngineHandle* engine, ads::CDockWidget* dock) { return new TrialSetbacksWindow(engine, dock); });
    registerPanel(QStringLiteral("jolts"), QStringLiteral("Labor Turnover"),
                  QStringLiteral("Labor T&urnover (JOLTS / Beveridge)"), QStringLiteral("Growth"),
                  [](EngineHandle* engine, ads::CDockWidget* dock) { return new JoltsWindow(engine, dock); });

    // The loop variable is a reference, but the factory below captures the record by value, so it
    // does not depend on the iteration.
    for (const CatalogSheetRecord& record : kCatalogSheetRecords) {
        registerPanel(utf8Text(record.id), utf8Text(record.title), utf8Text(record.menuText), utf8Text(record.group),
                      [record](EngineHandle* engine, ads::CDockWidget* dock) -> QWidget* {
                          // The texts are converted each time the panel is opened; until then the
                          // entry holds just the pointers.
                          return new MacroSheetWindow(engine, utf8Text(record.bigTitle), utf8Text(record.source),
                                                      utf8Text(record.endpoint), dock);
                      });
    }

    // Rows become entries in table order whatever their kind, so a row can be moved without
    // touching the switch.
    for (const CatalogOwnRow& row : kCatalogOwnRows) {
        // Declared inside the loop, so every row starts with a new factory and none can carry over
        // from the row before.
        PanelCatalogEntry::Factory factory;
        switch (row.kind) {
        case CatalogOwnKind::TableSheet:
            // Copies the whole row and passes its three optional texts without a null test, so a
            // TableSheet row has to give bigTitle, source and endpoint.
            factory = [row](EngineHandle* engine, ads::CDockWidget* dock) -> QWidget* {
                return new MacroSheetWindow(engine, utf8Text(row.bigTitle), utf8Text(row.source),
                                            utf8Text(row.endpoint), dock);
            };
            break;
        case CatalogOwnKind::EurCrossSheet:
        case CatalogOwnKind::EnergySheet:
            // One factory for two kinds. It needs the row at opening time to tell them apart, and
            // the window because makeSeriesSheetPanel takes it as its first argument.
            factory = [this, row](EngineHandle* engine, ads::CDockWidget* dock) -> QWidget* {
                // The kind is tested again when the panel opens, so the series list is made then
                // and not stored with the entry. Any third kind added to these case labels would
                // get the energy list from this either-or choice.
                const QList<MacroSheetSeries> series =
                    row.kind == CatalogOwnKind::EurCrossSheet ? eurCrossSeries() : energyDuzaSeries();
                // Heading and source come from the row and the data from the series list, which is
                // why these rows leave endpoint null.
                return makeSeriesSheetPanel(this, engine, utf8Text(row.bigTitle), utf8Text(row.source), series, dock);
            };
            break;
        case CatalogOwnKind::GammaByExpiry:
            // Reads nothing but the window, so the row is not captured and its null texts are
            // never converted.
            factory = [this](EngineHandle*, ads::CDockWidget* dock) { return makeGexExpiriesPanel(this, dock); };
            break;
        }
        // Shared by all kinds: the switch decides only how the panel is built, while id, title,
        // menu text and group always come from the row. The factory is not used again in this
        // iteration, so it can be moved.
        registerPanel(utf8Text(row.id), utf8Text(row.title), utf8Text(row.menuText), utf8Text(row.group),
                      std::move(factory));
    }

    // The array converts to a span that carries its length, so rows can be added to the table
    // without changing a count here.
    registerSeriesRows(kCatalogFirstSeries);
    // Same path as the series rows but with another registrar, which is the only thing that
    // separates a tape from a series at this point.
    registerRows(kCatalogFilingsTapes, &MainShellWindow::registerEdgar);
    // The sheet, its feeds and its tabs are three loose arguments, and the compiler would accept
    // the tabs of one sheet with the feeds of another. Keep the three names of a call matched.
    registerFilingsSheet(kCatalogFilingsRadar, kCatalogFilingsRadarFeeds, kCatalogFilingsRadarTabs);
    registerFilingsSheet(kCatalogDealsSheet, kCatalogDealsSheetFeeds, kCatalogDealsSheetTabs);

    // The economies are walked once for each family instead of once for all three, so all debt
    // entries come together, followed by the EUR crosses and then the other two families. Merging
    // the loops would interleave the families and change the menu order.
    for (const CatalogEconomy& economy : kCatalogEconomies) {
        const QString name = utf8Text(economy.name);
        // For the first row this gives the id "sovDebtUs", the title "US Sovereign Debt", the menu
        // text "&US Debt/GDP" and the path "/api/panels/sovereign-debt-us".
        registerFred(QStringLiteral("sovDebt") + utf8Text(economy.debtSuffix), name + QStringLiteral(" Sovereign Debt"),
                     QLatin1Char('&') + name + QStringLiteral(" Debt/GDP"), QStringLiteral("Global"),
                     QStringLiteral("/api/panels/sovereign-debt-") + utf8Text(economy.slug),
                     utf8Text(economy.debtHeading));
    }
    for (const CatalogEurCross& cross : kCatalogEurCrosses) {
        const QString suffix = utf8Text(cross.suffix);
        // The path is assembled here because catalogSeriesEndpointFor would spell "fxEurUsd" as
        // "fx-eur-usd", while these paths begin with "eur-".
        registerFred(QStringLiteral("fxEur") + suffix, utf8Text(cross.title), utf8Text(cross.menuText),
                     QStringLiteral("Global"), QStringLiteral("/api/panels/eur-") + suffix.toLower(),
                     utf8Text(cross.heading));
    }
    for (const CatalogEconomy& economy : kCatalogEconomies) {
        const QString name = utf8Text(economy.name);
        // Uses balanceSuffix, not debtSuffix: South Africa becomes "fiscalBalSAfrica" with the
        // path "/api/panels/fiscal-balance-south-africa". The id and the path are put together
        // from separate fields and need not match.
        registerFred(QStringLiteral("fiscalBal") + utf8Text(economy.balanceSuffix),
                     name + QStringLiteral(" Fiscal Balance"), QLatin1Char('&') + name + QStringLiteral(" Fiscal Bal"),
                     QStringLiteral("Global"), QStringLiteral("/api/panels/fiscal-balance-") + utf8Text(economy.slug),
                     utf8Text(economy.balanceHeading));
    }
    for (const CatalogEconomy& economy : kCatalogEconomies) {
        const QString name = utf8Text(economy.name);
        // Again balanceSuffix, with another prefix to keep the id apart from the fiscal one:
        // "caBalUK" beside "fiscalBalUK". Here the menu shortens to "Curr Acct" what the title
        // writes as "Current Account".
        registerFred(QStringLiteral("caBal") + utf8Text(economy.balanceSuffix),
                     name + QStringLiteral(" Current Account"), QLatin1Char('&') + name + QStringLiteral(" Curr Acct"),
                     QStringLiteral("Global"), QStringLiteral("/api/panels/current-account-") + utf8Text(economy.slug),
                     utf8Text(economy.accountHeading));
    }
    registerSeriesRows(kCatalogMiddleSeries);

    // Stands between two series tables, which is why the series are split into several arrays:
    // each array ends where entries of another sort come in.
    registerRows(kCatalogAwardTapes, &MainShellWindow::registerAward);

    registerSeriesRows(kCatalogGenerationSeries);
    // With this suffix "UK" is titled "UK Rate", although the menu text and the heading of the row
    // say policy rate.
    registerPolicyRates(kCatalogPolicyRates, " Rate");
    registerSeriesRows(kCatalogFundingSeries);
    // Takes Turkey, Indonesia and South Africa; the one remaining row follows after the holdings
    // series. The longer suffix gives "Turkey Policy Rate".
    registerPolicyRates(std::span(kCatalogLaterPolicyRates).first(3), " Policy Rate");
    registerSeriesRows(kCatalogHoldingsSeries);
    // Takes South Korea, the fourth of four rows. The two slices cover the table only while it has
    // exactly four: with a fifth row, first(3) would take rows 0 to 2 and last(1) row 4, and row 3
    // would not be registered. Adjust both counts when the table grows.
    registerPolicyRates(std::span(kCatalogLaterPolicyRates).last(1), " Policy Rate");
    registerSeriesRows(kCatalogLastSeries);
}

} // namespace veltrane
