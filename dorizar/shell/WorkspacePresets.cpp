/*
 * Holds the catalogue of workspace presets with their menu groups, and decides which preset a
 * launch opens with. A constant table is turned once into Qt strings and then shared by reference.
 * The stored choice is trimmed and checked against that catalogue, with the default taking the
 * place of an unknown id. An environment variable or an offscreen platform can keep the choice
 * from being applied, and an empty id stands for no preset throughout. Callers can therefore test
 * the result for emptiness and otherwise rely on its being a catalogue id.
 */
#include "shell/WorkspacePresets.h"

#include "services/SettingsBehind.h"

#include <QSettings>

#include <algorithm>
#include <array>

namespace veltrane {

namespace {

// One catalogue row as plain C strings, so the whole table can be a compile-time constant. The
// pointers refer to string literals, which live as long as the program. The fields are filled by
// position, so a new field or a changed order affects every row of the table and the append in
// buildCatalog, which copies them one by one.
struct PresetRow {
    // The value kept in the settings and compared exactly, case included. Renaming one makes
    // stored choices of the old id fall back to the default preset.
    const char* id;
    // Plain text with single ampersands, as in "Rates & Curve"; the menu group titles further down
    // double theirs.
    const char* title;
    // One of the group ids of workspacePresetGroups, except that "trading" stands for "zorevav"
    // and goes through presetMenuGroup first.
    const char* group;
    // UTF-8 text for the user; some rows hold characters beyond ASCII, such as the arrow in
    // "opening" and the multiplication sign in "gex-board".
    const char* description;
};

// Display order everywhere (menus, Preferences).
constexpr std::array kPresetRows{
    PresetRow{"opening", "Opening", "trading",
              "The default opening duza: the order-flow ladder large in the CENTRE, the chart over the central-bank "
              "and regulatory feeds on the LEFT, correlated markets over the watchlist over the dealer-gamma ladder "
              "on the RIGHT. Preferences ▸ General changes it, or turns it off to restore your own last layout."},
    PresetRow{"wall-of-data", "Wall of Data", "trading",
              "The densest trading wall: the ladder in the CENTRE, chart over time & sales over the watchlist on the "
              "LEFT, breadth over the macro dashboard over the news feed on the RIGHT, and the sector treemap with "
              "yield curve and internals tabs along the BOTTOM."},
    PresetRow{"command-center", "Command Center", "trading",
              "The ladder in the CENTRE, chart over time & sales on the LEFT, sector treemap over the watchlist over "
              "breadth on the RIGHT, and the world map with the news feed along the BOTTOM."},
    PresetRow{"pre-market-prep", "Pre-Market Prep", "trading",
              "Futures prep around the chart: the chart with gamma walls and volume profile in the CENTRE, ladder "
              "over footprint on the LEFT, the instrument overview with gamma over the watchlist on the RIGHT, and "
              "the economic calendar with news along the BOTTOM."},
    PresetRow{"one-screen", "One Screen", "trading",
              "Fit the whole read on a SINGLE monitor — for traders without a multi-screen wall. Chart hero with the "
              "gamma walls + volume profile drawn as overlays, the order-flow DOM (mag7 basket built in) on the "
              "RIGHT, and a compact session/VIX stats strip along the BOTTOM. Everything on one dense screen."},
    PresetRow{"flight-deck", "Flight Deck", "trading",
              "A three-column day-trading cockpit: the ladder in the CENTRE above two deck charts and the TPO, the "
              "footprint on the LEFT, the overview over the watchlist on the RIGHT."},
    PresetRow{"market-pulse", "Market Pulse", "trading",
              "Every live event pipeline: the chart in the CENTRE, breadth over the watchlist on the LEFT, corporate "
              "actions over the IPO pipeline on the RIGHT, and the news feed with catalysts, calendars, halts and "
              "FDA dates along the BOTTOM."},
    PresetRow{"cpi-day", "CPI Day", "events",
              "CPI release desk: the inflation table with its CPI breakdowns in the CENTRE over the chart, the "
              "inflation monitor, breakevens and calendar on the LEFT, the yield curve over gamma on the RIGHT."},
    PresetRow{"fomc-day", "FOMC Day", "events",
              "Fed decision desk: the rates table in the CENTRE over the chart, central banks and the calendar on "
              "the LEFT, the yield curve, fed funding and gamma on the RIGHT."},
    PresetRow{"nfp-day", "NFP Day", "events",
              "Payrolls desk: the labour table with payrolls, unemployment, earnings and JOLTS in the CENTRE over "
              "the chart, jobless claims and the calendar on the LEFT, the yield curve, currency strength and gamma "
              "on the RIGHT."},
    PresetRow{"opex-day", "OPEX Day", "events",
              "Expiration desk: dealer gamma in the CENTRE over the chart, OPEX and put/call on the LEFT, the "
              "volatility term structure over the vol cone on the RIGHT."},
    PresetRow{"global-macro", "Global Macro", "macro-global",
              "The world map in the CENTRE with the rates and inflation boards, breadth and international macro on "
              "the LEFT, the macro dashboard with the yield curve on the RIGHT, and sectors, currencies and "
              "positioning along the BOTTOM."},
    PresetRow{"crypto-duza", "Crypto Duza", "research",
              "The ladder on a perpetual in the CENTRE, chart over time & sales on the LEFT, Deribit options with "
              "open interest and stablecoin pegs on the RIGHT, and funding rates along the BOTTOM."},
    PresetRow{"day-trader", "Day Trader", "trading",
              "The ladder in the CENTRE, the chart with footprint, TPO and multi-chart tabs on the LEFT, time & "
              "sales on the RIGHT, and positions with orders along the BOTTOM."},
    PresetRow{"order-flow", "Order Flow", "orderflow",
              "The ladder in the CENTRE, the footprint on the LEFT, and time & sales with the order-flow gauge and "
              "gamma on the RIGHT."},
    PresetRow{"veltrane", "Veltrane", "orderflow",
              "The ladder in the CENTRE with the footprint over dealer gamma on the RIGHT."},
    PresetRow{"market-brief", "Market Brief", "trading",
              "Dealer gamma beside the chart in the CENTRE, the overview with the watchlist on the RIGHT, and the "
              "economic calendar with the pre-market scanner along the BOTTOM."},
    PresetRow{"multi-dom", "Multi-DOM", "orderflow", "Four ladders in a row: ES, NQ, QQQ and SPY side by side."},
    PresetRow{"gex-board", "GEX Board", "options",
              "A 2 × 2 gamma board: ES and NQ spot gamma on the TOP row, their gamma levels on the BOTTOM row."},
    PresetRow{"chart-fleet", "Chart Fleet", "trading",
              "Two execution charts (ES over NQ) on the LEFT beside an 18-chart grid in the CENTRE."},
    PresetRow{"options-duza", "Options Duza", "options",
              "The options chain with the strategy builder and pin risk in the CENTRE over the chart, the vol term "
              "structure over the surface on the LEFT, greeks, gamma and the vol cone on the RIGHT."},
    PresetRow{"options-analyst", "Options Analyst", "options",
              "The options chain with strategy builder and payoff in the CENTRE over the chart, the vol surface over "
              "aggregate greeks on the LEFT, gamma over greeks and the vol cone on the RIGHT."},
    PresetRow{"macro-duza", "Macro Duza", "macro",
              "The macro dashboard with the rates and inflation tables in the CENTRE over the yield curve, central "
              "banks and the calendar on the LEFT, the FX matrix over housing and energy on the RIGHT."},
    PresetRow{"energy-duza", "Energy Duza", "macro",
              "Refining and gas storage tables over COT on the LEFT, the power grid over the chart in the CENTRE, "
              "the power board on the RIGHT."},
    PresetRow{"research", "Research", "research",
              "The chart in the CENTRE over catalysts and IPOs, the security master over the scanner on the LEFT, "
              "news over the economic and earnings calendars on the RIGHT."},
    PresetRow{"portfolio", "Portfolio", "trading",
              "Positions with orders and account in the CENTRE, the correlation matrix on the RIGHT; the risk "
              "dashboard and short interest open beside them."},
    PresetRow{"scalper", "Scalper", "orderflow",
              "The ladder in the CENTRE, the chart on the LEFT, time & sales on the RIGHT, and positions with the "
              "order ticket along the BOTTOM."},
    PresetRow{"swing", "Swing", "trading", "The chart in the CENTRE with positions along the BOTTOM."},
    PresetRow{"analysis", "Analysis", "trading", "The chart grid across the whole CENTRE."},
    PresetRow{"scanner", "Scanner", "research",
              "The scanner on the LEFT, the chart in the CENTRE, the news feed on the RIGHT."},
    PresetRow{"pennystocks", "Penny Stocks", "research",
              "A scanner wall: gainers and most-active over catalysts on the LEFT, pre-market over losers in the "
              "CENTRE, low-float and runners over halts and corporate actions on the RIGHT."},
    PresetRow{"shortsqueeze", "Short Squeeze", "research",
              "The chart over catalysts in the CENTRE, short volume over fails-to-deliver on the LEFT, Reg SHO over "
              "halts and corporate actions on the RIGHT."},
    PresetRow{"voldesk", "Volatility Duza", "options",
              "The vol term structure with pin risk over put/call in the CENTRE, the vol surface over the cone and "
              "OPEX on the LEFT, gamma over central banks and the calendar on the RIGHT."},
    PresetRow{"policydesk", "Policy Duza", "macro",
              "The chart with the rates board over the calendar in the CENTRE, central banks over regulatory feeds "
              "on the LEFT, bank stress over the yield curve on the RIGHT."},
    PresetRow{"stock-scorecard", "Scorecard", "stocks",
              "The stock scorecard with financials and blueprint tabs in the CENTRE over the chart, analyst ratings, "
              "capital returns and ownership with insiders on the RIGHT."},
    PresetRow{"china-duza", "China", "stocks",
              "The market board on the China main board in the CENTRE with the market clock on the RIGHT."},
    PresetRow{"us-tape-duza", "US Tape", "stocks",
              "The market board on the live US tape over the SPY chart in the CENTRE, the ladder with time & sales "
              "and the market clock on the RIGHT."},
    PresetRow{"europe-duza", "Europe", "stocks",
              "The market board on Amsterdam in the CENTRE with the market clock on the RIGHT."},
    PresetRow{"stock-hunt", "Stock Hunt", "stocks",
              "The stock screener with blueprint and financials tabs in the CENTRE over the chart, ownership with "
              "insiders over analyst ratings on the RIGHT."},
    PresetRow{"company-blueprint", "Blueprint", "stocks",
              "The corporate blueprint with the financials sheet in the CENTRE over the chart, ownership, insiders "
              "and activists on the LEFT, fundamentals over capital returns and short interest on the RIGHT."},
    PresetRow{"financials-lab", "Financials Lab", "stocks",
              "The financials sheet in the CENTRE over the chart and earnings calendar, fundamentals and profile "
              "over capital returns on the LEFT, analyst ratings and ownership on the RIGHT."},
    PresetRow{"equity-research", "Equity Research", "stocks",
              "Single-name research: the chart with blueprint, options and gamma tabs in the CENTRE over catalysts "
              "and earnings, the security master over fundamentals on the LEFT, analysts over ownership and insiders "
              "on the RIGHT."},
    PresetRow{"systemic-risk", "Systemic Risk", "macro",
              "The stress and liquidity tables with the vol term structure in the CENTRE over the yield curve and "
              "recession gauges, bank stress, regulatory feeds and credit on the LEFT, central banks over internals "
              "on the RIGHT."},
    PresetRow{"rates-duza", "Rates Duza", "macro",
              "The rates table and yield curve in the CENTRE, fed funding over the reverse repo on the LEFT, credit "
              "spreads over CDS on the RIGHT, and Treasury auctions and buybacks along the BOTTOM."},
    PresetRow{"liquidity-duza", "Liquidity", "macro",
              "The liquidity table with net liquidity and funding in the CENTRE, the reverse repo over the Treasury "
              "account on the LEFT, fed funding, swap lines and money funds on the RIGHT, and the rates table along "
              "the BOTTOM."},
    PresetRow{"econ-data", "Econ Data", "macro",
              "The labour table with inflation and GDPNow in the CENTRE, claims, activity and recession gauges on the "
              "LEFT, production and business and consumer pulse on the RIGHT, and the confidence heatmap with "
              "activity series along the BOTTOM."},
    PresetRow{"credit-duza", "Credit Duza", "macro",
              "Credit spreads with the liquidity and credit boards in the CENTRE, financial and bank stress over CDS "
              "on the LEFT, bank financials, debt and credit on the RIGHT, and delinquencies along the BOTTOM."},
    PresetRow{"fx-duza", "FX Duza", "macro",
              "The FX matrix with the cross board and euro table in the CENTRE, currency strength over yield spreads "
              "on the LEFT, central banks over swap lines on the RIGHT, and international macro along the BOTTOM."},
    PresetRow{"smart-money", "Smart Money", "orderflow",
              "The chart in the CENTRE, short interest and short volume on the LEFT, activists over ownership and "
              "insiders on the RIGHT, and COT, ETF flows and fund leverage along the BOTTOM."},
    PresetRow{"earnings-duza", "Earnings Duza", "trading",
              "The chart in the CENTRE, analyst ratings over fundamentals on the LEFT, capital returns over insiders "
              "on the RIGHT, and the earnings calendar with catalysts and IPOs along the BOTTOM."},
    PresetRow{"morning-brief", "Morning Brief", "trading",
              "The daily briefing in the CENTRE, the market clock over the watchlist on the LEFT, the pre-market "
              "scanner over breadth on the RIGHT, and news with the calendars along the BOTTOM."},
    PresetRow{"quant-duza", "Quant Duza", "research",
              "The stat-arb scanner over the spread chart in the CENTRE, the HMM regime over correlations on the "
              "LEFT, cointegration over the Kalman hedge on the RIGHT, and pair spread with Granger and regime tabs "
              "along the BOTTOM."},
    PresetRow{"risk-monitor", "Risk Monitor", "macro",
              "The rates table over positioning in the CENTRE, liquidity, auctions and stress over vol and put/call "
              "on the LEFT, internals over sector rotation on the RIGHT, and financial stress along the BOTTOM."},
    PresetRow{"geo-risk-duza", "Geo Risk", "macro-global",
              "The world map with the stress table in the CENTRE, financial stress over recession on the LEFT, "
              "credit spreads over the vol term structure on the RIGHT, and currencies with news along the BOTTOM."},
    PresetRow{"trade-flows", "Trade Flows", "macro-global",
              "The world map with the current-account board in the CENTRE, chokepoints and shipped goods on the "
              "LEFT, currency strength over the FX matrix on the RIGHT, and COT with sector rotation along the "
              "BOTTOM."},
    PresetRow{"energy-geo", "Energy Geo", "macro-global",
              "The world map with the refining table in the CENTRE, the power grid over energy on the LEFT, the "
              "chart over COT on the RIGHT, and product supplied along the BOTTOM."},
    PresetRow{"fx-flows", "FX Flows", "macro-global",
              "The world map with the FX cross board in the CENTRE, the FX matrix over currency strength on the "
              "LEFT, central banks over the yield curve on the RIGHT, and swap lines with international macro along "
              "the BOTTOM."},
    PresetRow{"risk-regime-map", "Risk Regime", "macro-global",
              "The world map with the stress table in the CENTRE, vol term structure over put/call on the LEFT, "
              "credit spreads over CDS on the RIGHT, and recession with the yield curve along the BOTTOM."},
    PresetRow{"labor-duza", "Labor Duza", "macro",
              "The labour table over the inflation table on the LEFT, JOLTS over jobless claims on the RIGHT."},
    PresetRow{"oil-duza", "Oil & Energy", "macro",
              "The refining table over the oil sheet with gas storage on the LEFT, energy over product supplied on "
              "the RIGHT."},
    PresetRow{"fiscal-duza", "Federal Money", "macro",
              "Federal, defence and grant contracts on the LEFT, state taxes over the Treasury account and debt "
              "composition in the CENTRE, auctions, debt cost and buybacks on the RIGHT."},
    PresetRow{"consumer-duza", "Consumer Health", "macro",
              "The consumer sheet on the LEFT and the inflation table on the RIGHT."},
    PresetRow{"ag-duza", "Ag Balance", "macro",
              "The agriculture sheet on the LEFT, the chart over grain transport on the RIGHT."},
    PresetRow{"euro-duza", "Euro Macro", "macro-global", "The euro-area member-states board across the CENTRE."},
    PresetRow{"events-duza", "M&A & Catalysts", "research",
              "The deals sheet on the LEFT, activist stakes over the IPO pipeline in the CENTRE, catalysts over "
              "corporate actions and halts on the RIGHT."},
    PresetRow{"edgar-duza", "Filings Radar", "research", "The filings sheet across the CENTRE."},
    PresetRow{"rates-board", "Rates & Curve", "macro", "The rates board across the CENTRE."},
    PresetRow{"inflation-board", "Inflation", "macro", "The inflation board across the CENTRE."},
    PresetRow{"credit-board", "Credit & Funding", "macro", "The credit board across the CENTRE."},
    PresetRow{"em-duza", "EM Macro", "macro-global", "The emerging-markets board across the CENTRE."},
    PresetRow{"power-duza", "Energy & Power", "macro", "The power board across the CENTRE."},
    PresetRow{"euro-detail", "Euro Duza", "macro-global",
              "The euro table with gas storage as a tab across the CENTRE."},
    PresetRow{"awards-duza", "Fiscal & Gov", "research",
              "Foreign Treasury holdings, corporate profits and health contracts on the LEFT, homeland and NASA "
              "contracts in the CENTRE, transport contracts over trial setbacks on the RIGHT."},
    PresetRow{"sovereign-duza", "Sovereign Debt", "macro-global", "The sovereign debt board across the CENTRE."},
    PresetRow{"fx-rates-duza", "Euro FX", "macro-global", "The FX cross board across the CENTRE."},
    PresetRow{"fiscal-balance-duza", "Fiscal Balance", "macro-global", "The fiscal balance board across the CENTRE."},
    PresetRow{"current-account-duza", "Current Account", "macro-global",
              "The current-account board across the CENTRE."},
    PresetRow{"euro-compare-duza", "Euro Compare", "macro-global",
              "Euro-area industrial production compared on the LEFT, the member-states board on the RIGHT."},
    PresetRow{"review-duza", "Review Duza", "review",
              "The journal in the CENTRE, the playbook over the trade plan on the LEFT, the chart over the commander "
              "profile on the RIGHT."},
    PresetRow{"footprint", "Footprint", "orderflow", "Full-screen Footprint order-flow"},
    PresetRow{"dom-only", "DOM Only", "orderflow", "DOM + T&S side by side"},
    PresetRow{"minimal", "Minimal", "trading", "A single chart — build the rest yourself"},
};
// The array takes its length from its rows, so adding or dropping one stops the build here until
// the number is changed too. That makes a row lost in an edit or a merge show up at compile time.
static_assert(kPresetRows.size() == 82);

// Converts the table row by row and keeps its order, which is the order of display.
// openingPresetCatalog calls it once, so a later call costs no conversion.
QList<WorkspacePresetInfo> buildCatalog()
{
    QList<WorkspacePresetInfo> rows;
    // The length is known beforehand, so the list grows to its final size in one allocation.
    rows.reserve(qsizetype(kPresetRows.size()));
    // Decoding as UTF-8 matters for the descriptions: read as Latin-1, a dash or an arrow would
    // come out as several wrong characters.
    for (const PresetRow& row : kPresetRows)
        rows.append({QString::fromUtf8(row.id), QString::fromUtf8(row.title), QString::fromUtf8(row.group),
                     QString::fromUtf8(row.description)});
    return rows;
}

} // namespace

// The one list that the id check in this code searches, so an id is known exactly when it has a
// row in the table. Being built on first use, it does not depend on the order in which static
// objects of other sources are set up.
const QList<WorkspacePresetInfo>& openingPresetCatalog()
{
    // Initialised on the first call, and the language makes that happen once even when two threads
    // arrive together. The reference returned stays valid until static objects are destroyed at
    // exit.
    static const QList<WorkspacePresetInfo> catalog = buildCatalog();
    return catalog;
}

// Pairs a group id with its menu title. After presetMenuGroup, every group used in the table has
// an entry here: "trading" arrives as "zorevav" and the other eight ids match as they are. A
// preset row with a new group needs an entry here as well, since nothing checks the two lists
// against each other.
const QList<WorkspacePresetGroup>& workspacePresetGroups()
{
    // In Qt menu text a single ampersand marks the shortcut letter and a doubled one shows as an
    // ampersand, so "&Macro && Rates" reads "Macro & Rates" with M as its shortcut.
    static const QList<WorkspacePresetGroup> groups{
        {QStringLiteral("zorevav"), QStringLiteral("&Zorevav")},
        {QStringLiteral("events"), QStringLiteral("&Event Days")},
        {QStringLiteral("stocks"), QStringLiteral("&Stocks")},
        {QStringLiteral("macro"), QStringLiteral("&Macro && Rates")},
        {QStringLiteral("macro-global"), QStringLiteral("&Global Macro")},
        {QStringLiteral("research"), QStringLiteral("&Research")},
        {QStringLiteral("orderflow"), QStringLiteral("&Order Flow")},
        {QStringLiteral("options"), QStringLiteral("&Options && Vol")},
        {QStringLiteral("review"), QStringLiteral("Re&view")},
    };
    return groups;
}

// Maps a row's group to the id used in workspacePresetGroups. Code that sorts presets into menus
// has to compare this result, not the row's own group: "cpi-day" keeps "events", while "swing"
// moves from "trading" to "zorevav".
QString presetMenuGroup(const QString& rowGroup)
{
    if (rowGroup == QLatin1String("trading"))
        return QStringLiteral("zorevav");
    // Other ids pass through unchanged and unchecked, so an unknown group comes back as it was
    // given.
    return rowGroup;
}

// An exact match after no clean-up at all: "cpi-day" is known, "CPI-Day" and " cpi-day" are not.
// Trimming is left to openingPresetFrom, so other callers must pass a bare id.
bool isKnownOpeningPreset(const QString& id)
{
    // Empty means that no preset is chosen; it is a legal setting but not a preset, so callers
    // that accept it test for it separately.
    if (id.isEmpty())
        return false;
    const auto& catalog = openingPresetCatalog();
    // A linear search is enough for a table of this size, and it keeps the catalogue in display
    // order without a second index.
    return std::any_of(catalog.cbegin(), catalog.cend(), [&](const WorkspacePresetInfo& row) { return row.id == id; });
}

namespace {

// Turns a raw stored value into either an empty string or an id from the catalogue, never anything
// else. Both ways of reading the setting pass through here, so they treat a bad value alike. A
// value that has no text form becomes empty and so counts as no preset.
QString openingPresetFrom(const QVariant& value)
{
    // Trimmed before both tests, so " cpi-day " is returned as "cpi-day" and a value of blanks
    // alone means no preset.
    const QString stored = value.toString().trimmed();
    // The empty case has to be let through here; falling on to the default would undo a user's
    // choice to open without a preset.
    if (stored.isEmpty() || isKnownOpeningPreset(stored))
        return stored;
    // A stale or hand-edited id never reaches the preset builder.
    const QString fallback = QLatin1String(kDefaultOpeningPreset);
    // The default is checked like any other id. If its row were dropped from the table, an unknown
    // stored id would lead to no preset instead of one that cannot be built.
    return isKnownOpeningPreset(fallback) ? fallback : QString();
}

// Whether this launch applies the stored choice at all.
bool openingPresetApplies()
{
    // Read again on each call, so a change to the variable within the process counts from the next
    // call on.
    const QByteArray forced = qgetenv(kOpeningLayoutEnvVar);
    // Compared exactly: "1" wins even on an offscreen platform, while "true", "yes" or an empty
    // value decide nothing and leave the choice to the platform test. Applying the choice does not
    // create one, so with an empty setting "1" still gives no preset.
    if (forced == "1")
        return true;
    // Turns the preset off for this launch on any platform; the stored setting is not changed.
    if (forced == "0")
        return false;
    // Headless test and screenshot runs keep the layout they were given.
    return !qgetenv("QT_QPA_PLATFORM").contains("offscreen");
}

} // namespace

// The choice as stored, whatever the environment says, which makes it the one to show or edit. Use
// effectiveOpeningPreset for what this launch does: in an offscreen run without the variable, this
// can return "cpi-day" while that one returns an empty string.
QString openingPresetSetting(SettingsBatch& settings)
{
    // The default given here serves a store without the key. A key that is present but empty is a
    // different case and stays empty in openingPresetFrom.
    return openingPresetFrom(settings.value(QLatin1String(kOpeningPresetKey), QLatin1String(kDefaultOpeningPreset)));
}

// Empty has two causes that the caller cannot tell apart: the user chose no preset, or this launch
// does not apply the choice. Either way no preset is to be opened.
QString effectiveOpeningPreset(SettingsBatch& settings)
{
    // The launch test comes first, so the store is not read when the choice would be ignored.
    return openingPresetApplies() ? openingPresetSetting(settings) : QString();
}

// The same decision for a caller that has no settings batch at hand; the value comes through
// settingValue instead. The two overloads must keep the same key, default and launch test, or they
// could name different presets for one launch.
QString effectiveOpeningPreset()
{
    if (!openingPresetApplies())
        return {};
    // Goes through the same clean-up as the batch overload, so a stored id that is no longer in
    // the catalogue gives the default here too.
    return openingPresetFrom(settingValue(QLatin1String(kOpeningPresetKey), QLatin1String(kDefaultOpeningPreset)));
}

// Stores the id as given, without trimming or checking it, because the readers do both on every
// read. An empty id selects no preset. Syncing is left to the caller, who can put further changes
// into the same batch.
void setOpeningPreset(SettingsBatch& settings, const QString& id)
{
    settings.setValue(QLatin1String(kOpeningPresetKey), id);
}

// True when this launch opens with a preset, false when none is chosen or the launch ignores the
// choice. It follows effectiveOpeningPreset and not the bare setting, so the two cannot disagree:
// a stored "swing" with the variable at "0" gives false.
bool fixedLayoutActive(SettingsBatch& settings)
{
    return !effectiveOpeningPreset(settings).isEmpty();
}

} // namespace veltrane
