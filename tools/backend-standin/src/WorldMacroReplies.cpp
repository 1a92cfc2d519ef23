/*
 * Answers the world macro panels: single series, grouped tables and boards of many countries.
 * Constant tables of SeriesShape say what each series looks like, and seriesDocument(),
 * sheetDocument() and seriesValues() turn a shape, the market's seed and its clock into figures.
 * worldMacroReply() is the way in: it looks for a series with the request's exact path first, then
 * compares the rest of the path with the names of the tables and boards. Tables reuse the shapes
 * of the single panels, so a country's panel and its table row are drawn from the same definition.
 * Several tables are tied together by position alone, so their order is part of the contract.
 */
#include "WorldMacroReplies.h"

#include "SeriesDocument.h"
#include "TapeRandom.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace veltrane::standin {

namespace {

// Source captions shared by many shapes: a change here shows in each series that names the
// constant.
constexpr char kWorldWeo[] = "IMF WEO · annual";
constexpr char kWorldEurostat[] = "Eurostat · monthly";
constexpr char kWorldEurostatIndex[] = "Eurostat · 2021=100 · monthly";
constexpr char kWorldEcbDaily[] = "ECB · daily";
constexpr char kWorldEcbMonthly[] = "ECB · monthly";

// The twelve economies of the sovereign, fiscal and current-account series, in the
// catalog's order; their rows in the tables are grouped as advanced or emerging.
struct WorldEconomy {
    // Matched to the series by position; the name serves only as the row's label.
    const char* name;
    bool emerging;
};

// Entry i belongs to entry i of kWorldSovereignDebt, kWorldFiscalBalance and kWorldCurrentAccount,
// since worldEconomyRows() uses one index for both. worldEmRows() also picks entries 2, 9, 10 and
// 11 of the debt table by number, for China, Mexico, Turkey and South Africa. Moving a country
// means moving it in all four tables and changing those numbers.
constexpr WorldEconomy kWorldEconomies[] = {
    {"US", false},     {"Japan", false},  {"China", true},  {"Germany", false},
    {"France", false}, {"Italy", false},  {"UK", false},    {"Canada", false},
    {"Spain", false},  {"Mexico", true},  {"Turkey", true}, {"South Africa", true},
};

// General government gross debt, % of GDP.
constexpr SeriesShape kWorldSovereignDebt[] = {
    {"/api/panels/sovereign-debt-us", 121.0, 5.0, 1, Cadence::Annual, "%", "", kWorldWeo, false, 0.0},
    {"/api/panels/sovereign-debt-japan", 236.0, 8.0, 1, Cadence::Annual, "%", "", kWorldWeo, false, 0.0},
    {"/api/panels/sovereign-debt-china", 88.0, 8.0, 1, Cadence::Annual, "%", "", kWorldWeo, false, 0.0},
    {"/api/panels/sovereign-debt-germany", 63.0, 3.0, 1, Cadence::Annual, "%", "", kWorldWeo, false, 0.0},
    {"/api/panels/sovereign-debt-france", 113.0, 4.0, 1, Cadence::Annual, "%", "", kWorldWeo, false, 0.0},
    {"/api/panels/sovereign-debt-italy", 135.0, 4.0, 1, Cadence::Annual, "%", "", kWorldWeo, false, 0.0},
    {"/api/panels/sovereign-debt-uk", 102.0, 4.0, 1, Cadence::Annual, "%", "", kWorldWeo, false, 0.0},
    {"/api/panels/sovereign-debt-canada", 110.0, 4.0, 1, Cadence::Annual, "%", "", kWorldWeo, false, 0.0},
    {"/api/panels/sovereign-debt-spain", 102.0, 4.0, 1, Cadence::Annual, "%", "", kWorldWeo, false, 0.0},
    {"/api/panels/sovereign-debt-mexico", 58.0, 3.0, 1, Cadence::Annual, "%", "", kWorldWeo, false, 0.0},
    {"/api/panels/sovereign-debt-turkey", 26.0, 3.0, 1, Cadence::Annual, "%", "", kWorldWeo, false, 0.0},
    {"/api/panels/sovereign-debt-south-africa", 77.0, 4.0, 1, Cadence::Annual, "%", "", kWorldWeo, false, 0.0},
};

// General government net lending (+) or borrowing (−), % of GDP.
constexpr SeriesShape kWorldFiscalBalance[] = {
    {"/api/panels/fiscal-balance-us", -7.0, 1.5, 1, Cadence::Annual, "%", "", kWorldWeo},
    {"/api/panels/fiscal-balance-japan", -3.5, 1.5, 1, Cadence::Annual, "%", "", kWorldWeo},
    {"/api/panels/fiscal-balance-china", -7.3, 1.5, 1, Cadence::Annual, "%", "", kWorldWeo},
    {"/api/panels/fiscal-balance-germany", -2.1, 1.0, 1, Cadence::Annual, "%", "", kWorldWeo},
    {"/api/panels/fiscal-balance-france", -5.8, 1.0, 1, Cadence::Annual, "%", "", kWorldWeo},
    {"/api/panels/fiscal-balance-italy", -3.8, 1.5, 1, Cadence::Annual, "%", "", kWorldWeo},
    {"/api/panels/fiscal-balance-uk", -4.6, 1.5, 1, Cadence::Annual, "%", "", kWorldWeo},
    {"/api/panels/fiscal-balance-canada", -2.0, 1.2, 1, Cadence::Annual, "%", "", kWorldWeo},
    {"/api/panels/fiscal-balance-spain", -3.0, 1.2, 1, Cadence::Annual, "%", "", kWorldWeo},
    {"/api/panels/fiscal-balance-mexico", -4.6, 1.0, 1, Cadence::Annual, "%", "", kWorldWeo},
    {"/api/panels/fiscal-balance-turkey", -4.9, 1.2, 1, Cadence::Annual, "%", "", kWorldWeo},
    {"/api/panels/fiscal-balance-south-africa", -6.0, 1.2, 1, Cadence::Annual, "%", "", kWorldWeo},
};

// Current account balance, % of GDP.
constexpr SeriesShape kWorldCurrentAccount[] = {
    {"/api/panels/current-account-us", -3.9, 0.8, 1, Cadence::Annual, "%", "", kWorldWeo},
    {"/api/panels/current-account-japan", 4.8, 1.0, 1, Cadence::Annual, "%", "", kWorldWeo},
    {"/api/panels/current-account-china", 2.2, 0.8, 1, Cadence::Annual, "%", "", kWorldWeo},
    {"/api/panels/current-account-germany", 5.7, 1.0, 1, Cadence::Annual, "%", "", kWorldWeo},
    {"/api/panels/current-account-france", 0.1, 0.8, 1, Cadence::Annual, "%", "", kWorldWeo},
    {"/api/panels/current-account-italy", 1.1, 1.0, 1, Cadence::Annual, "%", "", kWorldWeo},
    {"/api/panels/current-account-uk", -2.7, 0.8, 1, Cadence::Annual, "%", "", kWorldWeo},
    {"/api/panels/current-account-canada", -0.5, 0.8, 1, Cadence::Annual, "%", "", kWorldWeo},
    {"/api/panels/current-account-spain", 3.0, 1.0, 1, Cadence::Annual, "%", "", kWorldWeo},
    {"/api/panels/current-account-mexico", -0.6, 0.6, 1, Cadence::Annual, "%", "", kWorldWeo},
    {"/api/panels/current-account-turkey", -0.8, 1.5, 1, Cadence::Annual, "%", "", kWorldWeo},
    {"/api/panels/current-account-south-africa", -0.6, 1.0, 1, Cadence::Annual, "%", "", kWorldWeo},
};

// The euro area and its four largest members, in the order of the euro-area table.
constexpr const char* kWorldEuroMembers[] = {"Euro area", "Germany", "France", "Italy", "Spain"};

// The euro area is the weighted mean of its four largest members (their shares of the
// four's output), so an aggregate never falls outside its members' range.
constexpr double kWorldEuroWeights[] = {0.39, 0.27, 0.20, 0.14};

// Ties each member to its weight by position, so the members must come as Germany, France, Italy,
// Spain. The weights add up to 1.00: readings of 2.0, 1.0, 2.0 and 3.0 give 0.78 + 0.27 + 0.40 +
// 0.42 = 1.87. Only the addresses of the members are kept, so the array passed in has to live as
// long as the parts do; the arrays used here are constants at namespace scope.
constexpr std::array<SeriesPart, 4> euroParts(const SeriesShape* members)
{
    return {{{&members[0], kWorldEuroWeights[0]},
             {&members[1], kWorldEuroWeights[1]},
             {&members[2], kWorldEuroWeights[2]},
             {&members[3], kWorldEuroWeights[3]}}};
}

// Works on its own copy of the shape and adds the parts to it. The span does not own them, which
// is why each parts array below is a named constant and not a temporary.
constexpr SeriesShape euroArea(SeriesShape shape, std::span<const SeriesPart> parts)
{
    shape.parts = parts;
    return shape;
}

// HICP, annual rate of change.
constexpr SeriesShape kWorldHicpMembers[] = {
    {"/api/panels/de-hicp", 2.2, 0.9, 1, Cadence::Monthly, "%", "", kWorldEurostat, false},
    {"/api/panels/fr-hicp", 1.4, 0.9, 1, Cadence::Monthly, "%", "", kWorldEurostat, false},
    {"/api/panels/it-hicp", 1.6, 0.9, 1, Cadence::Monthly, "%", "", kWorldEurostat, false},
    {"/api/panels/es-hicp", 2.6, 1.0, 1, Cadence::Monthly, "%", "", kWorldEurostat, false},
};
// The steps have to come in this order: members first, then the parts that point at them, then the
// list that joins the aggregate with copies of the members.
constexpr std::array<SeriesPart, 4> kWorldHicpParts = euroParts(kWorldHicpMembers);
// The euro area stands at index 0 and the members follow in the order of kWorldEuroMembers,
// because worldEuroRows() labels rows by index. worldHicpOf() and worldEuMacro() also read entry 0
// as the euro area.
constexpr SeriesShape kWorldHicp[] = {
    euroArea({"/api/panels/ea-hicp", 2.1, 0.8, 1, Cadence::Monthly, "%", "", kWorldEurostat, false},
             kWorldHicpParts),
    kWorldHicpMembers[0],
    kWorldHicpMembers[1],
    kWorldHicpMembers[2],
    kWorldHicpMembers[3],
};

// Unemployment, % of the labour force, seasonally adjusted. The euro area's own rate has
// no panel of its own; it is a row of the table only.
constexpr SeriesShape kWorldUnemploymentMembers[] = {
    {"/api/panels/de-unemployment", 3.6, 0.3, 1, Cadence::Monthly, "%", "", kWorldEurostat, false, 0.0},
    {"/api/panels/fr-unemployment", 7.5, 0.4, 1, Cadence::Monthly, "%", "", kWorldEurostat, false, 0.0},
    {"/api/panels/it-unemployment", 6.2, 0.6, 1, Cadence::Monthly, "%", "", kWorldEurostat, false, 0.0},
    {"/api/panels/es-unemployment", 10.8, 0.8, 1, Cadence::Monthly, "%", "", kWorldEurostat, false, 0.0},
};
constexpr std::array<SeriesPart, 4> kWorldUnemploymentParts = euroParts(kWorldUnemploymentMembers);
// The aggregate's path lacks the "/api/panels/" prefix, and worldMacroReply() turns such a path
// away before it looks at any series. That is what keeps this entry a table row without a panel.
constexpr SeriesShape kWorldUnemployment[] = {
    euroArea({"eurostat/ea-unemployment", 6.3, 0.3, 1, Cadence::Monthly, "%", "", kWorldEurostat, false, 0.0},
             kWorldUnemploymentParts),
    kWorldUnemploymentMembers[0],
    kWorldUnemploymentMembers[1],
    kWorldUnemploymentMembers[2],
    kWorldUnemploymentMembers[3],
};

// Industrial production, volume index.
constexpr SeriesShape kWorldIndustrialProductionMembers[] = {
    {"/api/panels/de-industrial-production", 90.5, 2.5, 1, Cadence::Monthly, "", "", kWorldEurostatIndex},
    {"/api/panels/fr-industrial-production", 99.0, 2.0, 1, Cadence::Monthly, "", "", kWorldEurostatIndex},
    {"/api/panels/it-industrial-production", 93.5, 2.0, 1, Cadence::Monthly, "", "", kWorldEurostatIndex},
    {"/api/panels/es-industrial-production", 101.5, 2.0, 1, Cadence::Monthly, "", "", kWorldEurostatIndex},
};
constexpr std::array<SeriesPart, 4> kWorldIndustrialProductionParts = euroParts(kWorldIndustrialProductionMembers);
// Besides the table, worldIpCompare() reads this list by number: 1 is Germany, and 2 to 4 are
// France, Italy and Spain.
constexpr SeriesShape kWorldIndustrialProduction[] = {
    euroArea({"/api/panels/ea-industrial-production", 97.5, 2.0, 1, Cadence::Monthly, "", "", kWorldEurostatIndex,
              true},
             kWorldIndustrialProductionParts),
    kWorldIndustrialProductionMembers[0],
    kWorldIndustrialProductionMembers[1],
    kWorldIndustrialProductionMembers[2],
    kWorldIndustrialProductionMembers[3],
};

// Industrial producer prices, annual rate of change.
constexpr SeriesShape kWorldPpiMembers[] = {
    {"/api/panels/de-ppi", -0.5, 2.5, 1, Cadence::Monthly, "%", "", kWorldEurostat, false},
    {"/api/panels/fr-ppi", 0.8, 2.5, 1, Cadence::Monthly, "%", "", kWorldEurostat, false},
    {"/api/panels/it-ppi", 1.0, 3.0, 1, Cadence::Monthly, "%", "", kWorldEurostat, false},
    {"/api/panels/es-ppi", 0.2, 3.0, 1, Cadence::Monthly, "%", "", kWorldEurostat, false},
};
constexpr std::array<SeriesPart, 4> kWorldPpiParts = euroParts(kWorldPpiMembers);
// Same layout as the three lists above, with the aggregate first, since worldEuroRows() handles
// the four alike.
constexpr SeriesShape kWorldPpi[] = {
    euroArea({"/api/panels/ea-ppi", 0.4, 2.5, 1, Cadence::Monthly, "%", "", kWorldEurostat, false},
             kWorldPpiParts),
    kWorldPpiMembers[0],
    kWorldPpiMembers[1],
    kWorldPpiMembers[2],
    kWorldPpiMembers[3],
};

// Retail trade volume, index.
constexpr SeriesShape kWorldEaRetailSales = {
    "/api/panels/ea-retail-sales", 101.2, 1.2, 1, Cadence::Monthly, "", "", kWorldEurostatIndex};

// The emerging-market series of their own panels.
constexpr SeriesShape kWorldEmSeries[] = {
    {"/api/panels/em-gdp-china", 5.0, 0.6, 1, Cadence::Quarterly, "%", "", "NBS · real GDP, y/y · quarterly"},
    {"/api/panels/em-gdp-india", 7.0, 1.0, 1, Cadence::Quarterly, "%", "", "MoSPI · real GDP, y/y · quarterly"},
    {"/api/panels/em-gdp-indonesia", 5.0, 0.3, 1, Cadence::Quarterly, "%", "", "BPS · real GDP, y/y · quarterly"},
    {"/api/panels/em-cpi-turkey", 38.0, 12.0, 1, Cadence::Monthly, "%", "", "TurkStat · CPI, y/y · monthly", false, 0.0},
    {"/api/panels/em-cpi-brazil", 4.8, 1.0, 1, Cadence::Monthly, "%", "", "IBGE · IPCA, y/y · monthly", false},
    {"/api/panels/em-cpi-india", 3.5, 1.2, 1, Cadence::Monthly, "%", "", "MoSPI · CPI, y/y · monthly", false},
    {"/api/panels/em-debt-brazil", 87.0, 4.0, 1, Cadence::Annual, "%", "", kWorldWeo, false, 0.0},
    {"/api/panels/em-debt-india", 83.0, 3.0, 1, Cadence::Annual, "%", "", kWorldWeo, false, 0.0},
    {"/api/panels/em-current-account-south-africa", -1.0, 1.2, 1, Cadence::Quarterly, "%", "",
     "SARB · % of GDP, saar · quarterly"},
    {"/api/panels/em-current-account-turkey", -2.5, 1.5, 1, Cadence::Quarterly, "%", "",
     "CBRT · % of GDP, 4Q sum · quarterly"},
    {"/api/panels/em-unemployment-south-africa", 32.5, 1.0, 1, Cadence::Quarterly, "%", "",
     "Stats SA · QLFS · quarterly", false, 0.0, 100.0},
    {"/api/panels/em-credit-spread", 1.90, 0.35, 2, Cadence::Daily, "%", "", "EM corporate bond index OAS · daily",
     false, 0.5},
};

// Finds a shape by comparing the text of the path, not the pointer, so a literal written elsewhere
// matches. The reference points into the constant array and stays valid.
const SeriesShape& worldEmShape(const char* path)
{
    for (const SeriesShape& shape : kWorldEmSeries) {
        if (QLatin1String(shape.path) == QLatin1String(path))
            return shape;
    }
    // A path that is not in the list yields the first entry, China's GDP. The literals in
    // worldEmRows() must therefore match the table letter for letter, as a misspelt one raises no
    // error.
    return kWorldEmSeries[0];
}

// Expects one shape for each economy, in the order of kWorldEconomies; a shorter span would be
// read past its end.
std::vector<SheetRowShape> worldEconomyRows(std::span<const SeriesShape> shapes)
{
    std::vector<SheetRowShape> rows;
    // Two passes over the same catalog put the advanced group first and keep the catalog's order
    // within each group. The index stays that of the catalog, not of the row: China is the ninth
    // row, the first of the emerging ones, yet still takes shapes[2].
    for (const bool emerging : {false, true}) {
        for (std::size_t i = 0; i < std::size(kWorldEconomies); ++i) {
            if (kWorldEconomies[i].emerging == emerging)
                rows.push_back({emerging ? "EMERGING" : "ADVANCED", kWorldEconomies[i].name, shapes[i]});
        }
    }
    return rows;
}

std::vector<SheetRowShape> worldEuroRows()
{
    std::vector<SheetRowShape> rows;
    // Takes at most five shapes, the length of kWorldEuroMembers, with the euro area first. The
    // four lists passed below have exactly five each, which gives 20 rows before the retail one.
    const auto add = [&rows](const char* group, std::span<const SeriesShape> shapes) {
        for (std::size_t i = 0; i < shapes.size(); ++i)
            rows.push_back({group, kWorldEuroMembers[i], shapes[i]});
    };
    add("HICP · Y/Y", kWorldHicp);
    add("UNEMPLOYMENT", kWorldUnemployment);
    add("INDUSTRIAL OUTPUT", kWorldIndustrialProduction);
    add("PRODUCER PRICES · Y/Y", kWorldPpi);
    // Retail has a single shape and no members, so it is added by hand with a label that also says
    // what is measured.
    rows.push_back({"RETAIL", "Euro area retail volume", kWorldEaRetailSales});
    return rows;
}

std::vector<SheetRowShape> worldEmRows()
{
    // Returns a copy of the shape, so each row holds its own while the path stays that of the
    // panel.
    const auto em = [](const char* path) { return worldEmShape(path); };
    // Three kinds of rows meet here. Those through em() and those from the debt and
    // current-account tables reuse a panel's shape, so row and panel follow one definition. The
    // others carry an "em-macro/" path, which matches no panel and belongs to this table alone.
    // Turkey's and South Africa's current accounts come from the quarterly emerging-market series,
    // while China's and Mexico's are the annual ones.
    const std::vector<SheetRowShape> rows = {
        {"REAL GDP · Y/Y", "China", em("/api/panels/em-gdp-china")},
        {"REAL GDP · Y/Y", "India", em("/api/panels/em-gdp-india")},
        {"REAL GDP · Y/Y", "Indonesia", em("/api/panels/em-gdp-indonesia")},
        {"REAL GDP · Y/Y", "Brazil", {"em-macro/gdp-brazil", 2.5, 0.8, 1, Cadence::Quarterly, "%", "", "IBGE · quarterly"}},
        {"REAL GDP · Y/Y", "Mexico", {"em-macro/gdp-mexico", 1.3, 1.0, 1, Cadence::Quarterly, "%", "", "INEGI · quarterly"}},
        {"REAL GDP · Y/Y", "Turkey", {"em-macro/gdp-turkey", 3.5, 1.5, 1, Cadence::Quarterly, "%", "", "TurkStat · quarterly"}},
        {"REAL GDP · Y/Y", "South Africa",
         {"em-macro/gdp-south-africa", 0.8, 0.6, 1, Cadence::Quarterly, "%", "", "Stats SA · quarterly"}},
        {"CPI · Y/Y", "Brazil", em("/api/panels/em-cpi-brazil")},
        {"CPI · Y/Y", "India", em("/api/panels/em-cpi-india")},
        {"CPI · Y/Y", "Turkey", em("/api/panels/em-cpi-turkey")},
        {"CPI · Y/Y", "China", {"em-macro/cpi-china", 0.3, 0.6, 1, Cadence::Monthly, "%", "", "NBS · monthly", false}},
        {"CPI · Y/Y", "Mexico", {"em-macro/cpi-mexico", 4.2, 0.6, 1, Cadence::Monthly, "%", "", "INEGI · monthly", false}},
        {"CPI · Y/Y", "Indonesia",
         {"em-macro/cpi-indonesia", 2.3, 0.8, 1, Cadence::Monthly, "%", "", "BPS · monthly", false}},
        {"CPI · Y/Y", "South Africa",
         {"em-macro/cpi-south-africa", 4.4, 0.8, 1, Cadence::Monthly, "%", "", "Stats SA · monthly", false}},
        {"GOVT DEBT / GDP", "Brazil", em("/api/panels/em-debt-brazil")},
        {"GOVT DEBT / GDP", "India", em("/api/panels/em-debt-india")},
        {"GOVT DEBT / GDP", "China", kWorldSovereignDebt[2]},
        {"GOVT DEBT / GDP", "Mexico", kWorldSovereignDebt[9]},
        {"GOVT DEBT / GDP", "Turkey", kWorldSovereignDebt[10]},
        {"GOVT DEBT / GDP", "South Africa", kWorldSovereignDebt[11]},
        {"CURRENT ACCOUNT / GDP", "South Africa", em("/api/panels/em-current-account-south-africa")},
        {"CURRENT ACCOUNT / GDP", "Turkey", em("/api/panels/em-current-account-turkey")},
        {"CURRENT ACCOUNT / GDP", "China", kWorldCurrentAccount[2]},
        {"CURRENT ACCOUNT / GDP", "Mexico", kWorldCurrentAccount[9]},
    };
    return rows;
}

// Fields are given by position, so a shape that names another series in its last field must also
// fill the place before it. Infinity fills it without setting a limit.
constexpr double kWorldNoCeiling = std::numeric_limits<double>::infinity();
// Kept apart from the table because two other rates refer to its path.
constexpr SeriesShape kWorldEcbDeposit{"ecb/deposit-facility", 2.00, 0.35, 2, Cadence::Monthly, "%", "",
                                       kWorldEcbMonthly, false, -0.5};

std::vector<SheetRowShape> worldEcbRows()
{
    // The three policy rates move together only while their numbers keep the same distance. The
    // refinancing rate has 2.00 + 0.15 = 2.15 and a floor of -0.50 + 0.15 = -0.35; the lending
    // rate has 2.00 + 0.40 = 2.40 and a floor of -0.50 + 0.40 = -0.10. The spread of 0.35 and the
    // two decimals are equal in all three. A change to the deposit rate has to be carried over to
    // the other two. The "ecb/" paths have no panels of their own.
    const std::vector<SheetRowShape> rows = {
        // One corridor: the refinancing and lending rates sit a fixed 15 and 40 bp over the deposit rate.
        {"POLICY RATES", "Deposit facility", kWorldEcbDeposit},
        {"POLICY RATES", "Main refinancing",
         {"ecb/main-refinancing", 2.15, 0.35, 2, Cadence::Monthly, "%", "", kWorldEcbMonthly, false, -0.35,
          kWorldNoCeiling, kWorldEcbDeposit.path}},
        {"POLICY RATES", "Marginal lending",
         {"ecb/marginal-lending", 2.40, 0.35, 2, Cadence::Monthly, "%", "", kWorldEcbMonthly, false, -0.1,
          kWorldNoCeiling, kWorldEcbDeposit.path}},
        {"MONEY MARKET", "€STR", {"ecb/estr", 1.93, 0.30, 3, Cadence::Daily, "%", "", kWorldEcbDaily, false, -0.6}},
        {"MONEY MARKET", "Euribor 3M",
         {"ecb/euribor-3m", 2.05, 0.30, 3, Cadence::Daily, "%", "", kWorldEcbDaily, false, -0.6}},
        {"MONEY MARKET", "Euribor 12M",
         {"ecb/euribor-12m", 2.20, 0.30, 3, Cadence::Daily, "%", "", kWorldEcbDaily, false, -0.6}},
        {"AAA CURVE", "2Y", {"ecb/aaa-2y", 1.95, 0.25, 2, Cadence::Daily, "%", "", kWorldEcbDaily, false}},
        {"AAA CURVE", "5Y", {"ecb/aaa-5y", 2.25, 0.25, 2, Cadence::Daily, "%", "", kWorldEcbDaily, false}},
        {"AAA CURVE", "10Y", {"ecb/aaa-10y", 2.65, 0.25, 2, Cadence::Daily, "%", "", kWorldEcbDaily, false}},
        {"AAA CURVE", "30Y", {"ecb/aaa-30y", 3.10, 0.25, 2, Cadence::Daily, "%", "", kWorldEcbDaily, false}},
        {"MONEY & CREDIT", "M3 growth", {"ecb/m3", 3.2, 1.0, 1, Cadence::Monthly, "%", "", kWorldEcbMonthly}},
        {"MONEY & CREDIT", "Loans to firms",
         {"ecb/loans-nfc", 2.4, 1.0, 1, Cadence::Monthly, "%", "", kWorldEcbMonthly}},
        {"MONEY & CREDIT", "Loans to households",
         {"ecb/loans-households", 2.0, 0.8, 1, Cadence::Monthly, "%", "", kWorldEcbMonthly}},
        {"MONEY & CREDIT", "Firm borrowing cost",
         {"ecb/cost-of-borrowing-nfc", 3.9, 0.4, 2, Cadence::Monthly, "%", "", kWorldEcbMonthly, false, 0.0}},
        {"EXCHANGE RATE", "EER-41 nominal",
         {"ecb/eer-41", 124.0, 2.0, 2, Cadence::Daily, "", "", kWorldEcbDaily}},
    };
    return rows;
}

// Germany's output drawn against France's, Italy's and Spain's: the same series as the four
// countries' own panels.
QJsonObject worldIpCompare(uint32_t seed, int64_t nowMs)
{
    // Starts from the full document of Germany's own panel, entry 1 of the list, and adds to it.
    // insert() replaces a value already stored under the same key, so these lines must follow this
    // call.
    QJsonObject document = seriesDocument(kWorldIndustrialProduction[1], seed, nowMs);
    document.insert(QStringLiteral("sub"), QStringLiteral("Eurostat · 2021=100 · monthly · DE vs FR/IT/ES"));
    document.insert(QStringLiteral("primary_label"), QStringLiteral("DE"));
    // One count for the three other countries gives their lines equal length, so they can be laid
    // over each other point by point.
    const int count = pointsOf(Cadence::Monthly);
    QJsonArray extras;
    const char* labels[] = {"FR", "IT", "ES"};
    // The list holds the euro area and Germany before these three, hence i + 2: label 0, "FR",
    // goes with entry 2.
    for (int i = 0; i < 3; ++i) {
        QJsonArray spark;
        for (const double v : seriesValues(kWorldIndustrialProduction[i + 2], seed, nowMs, count))
            spark.append(v);
        extras.append(QJsonObject{{QStringLiteral("label"), QString::fromLatin1(labels[i])},
                                  {QStringLiteral("spark"), spark}});
    }
    document.insert(QStringLiteral("extras"), extras);
    return document;
}

double worldRounded(double value, int decimals)
{
    // Halves go away from zero: 0.25 to one decimal becomes 2.5, then 3, then 0.3.
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

QDate worldToday(int64_t nowMs)
{
    // The day is the UTC one, so every period derived from it turns over at midnight UTC, whatever
    // the machine's time zone.
    return QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC).date();
}

// The boards say when they were put together: on the hour before the clock.
double worldAsOfMs(int64_t nowMs)
{
    // Cuts the remainder of the hour: 7,500,000 ms becomes 7,200,000. A double holds present-day
    // millisecond stamps exactly, so nothing is lost on the way into JSON.
    constexpr int64_t kHourMs = 3'600'000;
    return static_cast<double>(nowMs - nowMs % kHourMs);
}

// The latest annual figures of the major economies: GDP growth, inflation, unemployment and
// current account, each the economy's usual level plus this year's draw.
struct WorldMatrixCountry {
    // The four figures are centres in percent; worldMacroMatrix() adds the draw and does the
    // rounding.
    const char* country;
    double gdp;
    double cpi;
    double unemp;
    double cab;
};

// All rows draw from one generator in this order, so a country added in the middle changes the
// draws of those after it, while one added at the end leaves the earlier rows alone.
constexpr WorldMatrixCountry kWorldMatrixCountries[] = {
    {"United States", 2.5, 3.2, 4.0, -3.5},  {"China", 5.0, 0.4, 5.1, 1.6},      {"Japan", 0.6, 2.8, 2.5, 4.0},
    {"Germany", -0.1, 2.4, 3.3, 6.0},        {"India", 7.2, 5.0, 4.2, -0.9},     {"United Kingdom", 0.8, 4.5, 4.2, -2.9},
    {"France", 1.0, 2.8, 7.4, -0.4},         {"Italy", 0.8, 1.6, 7.6, 0.9},      {"Brazil", 3.0, 4.4, 7.8, -1.6},
    {"Canada", 1.3, 2.6, 6.3, -0.6},         {"South Korea", 1.5, 2.5, 2.7, 3.7}, {"Australia", 1.8, 3.4, 3.9, -1.0},
    {"Mexico", 2.2, 4.8, 2.8, -0.8},         {"Spain", 2.6, 3.0, 11.8, 2.6},     {"Indonesia", 5.0, 2.8, 3.4, -0.4},
    {"Turkey", 4.0, 50.0, 9.0, -3.6},        {"Saudi Arabia", 1.2, 2.0, 4.9, 3.2}, {"Netherlands", 0.8, 3.8, 3.6, 9.5},
    {"Switzerland", 1.1, 1.5, 4.1, 9.0},     {"South Africa", 0.7, 5.5, 32.0, -1.6}, {"Poland", 2.5, 5.0, 2.9, 1.0},
    {"Sweden", 0.5, 3.0, 8.2, 6.5},
};

QJsonObject worldMacroMatrix(const HttpRequest& request, const Market& market)
{
    // The generator is set up anew from the market's seed and the request on each call, so no
    // state is carried from one answer to the next.
    TapeRandom random = requestRandom(market.seed(), request);
    // Annual figures are labelled with the last full year, the one before the clock's.
    const QString year = QString::number(worldToday(market.nowMs()).year() - 1);
    QJsonArray rows;
    for (const WorldMatrixCountry& c : kWorldMatrixCountries) {
        // Inflation moves in proportion to its level, the others by fixed steps. A draw of 1 takes
        // Turkey from 50.0 to 60.0 but Switzerland only from 1.5 to 1.8. The floor of -1.0 stops
        // an extreme draw from giving deep deflation.
        const double cpi = std::max(c.cpi * (1.0 + 0.2 * random.normal()), -1.0);
        // A braced list is evaluated from left to right, so the draws fall in a fixed order:
        // inflation above, then growth, unemployment and current account. Moving a line here moves
        // its draw too. Unemployment is held at 0.5 or more.
        rows.append(QJsonObject{
            {QStringLiteral("country"), QString::fromLatin1(c.country)},
            {QStringLiteral("gdp"), worldRounded(c.gdp + 0.8 * random.normal(), 1)},
            {QStringLiteral("cpi"), worldRounded(cpi, 1)},
            {QStringLiteral("unemp"), worldRounded(std::max(c.unemp + 0.4 * random.normal(), 0.5), 1)},
            {QStringLiteral("cab"), worldRounded(c.cab + 0.8 * random.normal(), 1)},
            {QStringLiteral("year"), year},
        });
    }
    return {{QStringLiteral("rows"), rows}, {QStringLiteral("as_of_ms"), worldAsOfMs(market.nowMs())}};
}

// HICP headline and core, unemployment: the two aggregates first, then the members.
struct WorldEuMember {
    // The name is also the key by which worldHicpOf() finds a published series, not just a label.
    const char* name;
    double hicp;
    double core;
    double unemp;
    // True for the two aggregates; the other entries leave it out and get false.
    bool agg = false;
};

// "EU27", "Euro area", "Germany", "France", "Italy" and "Spain" must keep this spelling. Under
// another one worldHicpOf() finds nothing, and the row falls back to a drawn figure that no longer
// agrees with the HICP panels.
constexpr WorldEuMember kWorldEuMembers[] = {
    {"EU27", 2.4, 2.6, 5.9, true}, {"Euro area", 2.2, 2.5, 6.3, true},
    {"Austria", 3.0, 3.2, 5.4},    {"Belgium", 3.6, 2.9, 5.8},       {"Bulgaria", 3.4, 3.8, 3.8},
    {"Croatia", 4.4, 4.9, 4.8},    {"Cyprus", 0.8, 1.6, 4.5},        {"Czechia", 2.6, 2.9, 2.8},
    {"Denmark", 1.8, 1.6, 6.4},    {"Estonia", 5.0, 4.6, 7.2},       {"Finland", 1.9, 2.1, 9.4},
    {"France", 1.0, 1.6, 7.5},     {"Germany", 2.1, 2.7, 3.6},       {"Greece", 3.4, 3.9, 8.6},
    {"Hungary", 4.5, 5.1, 4.4},    {"Ireland", 1.6, 2.2, 4.3},       {"Italy", 1.7, 2.1, 6.2},
    {"Latvia", 3.5, 3.3, 6.9},     {"Lithuania", 3.1, 3.6, 6.8},     {"Luxembourg", 2.4, 2.3, 6.4},
    {"Malta", 2.5, 2.4, 2.9},      {"Netherlands", 3.0, 3.3, 3.8},   {"Poland", 3.4, 3.5, 3.2},
    {"Portugal", 2.1, 2.6, 6.4},   {"Romania", 5.5, 5.8, 5.9},       {"Slovakia", 4.2, 4.5, 5.4},
    {"Slovenia", 2.3, 2.6, 3.7},   {"Spain", 2.5, 2.3, 10.8},        {"Sweden", 2.0, 2.4, 8.7},
};

// The members whose HICP Eurostat's own series carry, and the euro area of them.
struct WorldHicpSeries {
    // Must be spelt as in kWorldEuMembers, since the two are compared as text.
    const char* name;
    // Points into the constant tables above and is never null in the list below.
    const SeriesShape* shape;
};

// The euro area comes from kWorldHicp, as only that entry carries the parts of the aggregate. The
// members are taken from the array those parts point to.
const WorldHicpSeries kWorldHicpSeries[] = {
    {"Euro area", &kWorldHicp[0]},         {"Germany", &kWorldHicpMembers[0]}, {"France", &kWorldHicpMembers[1]},
    {"Italy", &kWorldHicpMembers[2]},      {"Spain", &kWorldHicpMembers[3]},
};

// A member's HICP for the month: Eurostat's series where it carries one, so one country has
// one figure a month; the EU as a whole a little over the euro area.
std::optional<double> worldHicpOf(const char* name, const Market& market)
{
    // The EU has no series of its own: it is looked up as the euro area and raised by 0.2 at the
    // end, so 2.1 for the euro area gives 2.3 for the EU.
    const QLatin1String wanted(name);
    const QLatin1String lookup(wanted == QLatin1String("EU27") ? "Euro area" : name);
    for (const WorldHicpSeries& series : kWorldHicpSeries) {
        if (lookup != QLatin1String(series.name))
            continue;
        // The newest value stands last, so back() is the latest month.
        const double value = seriesValues(*series.shape, market.seed(), market.nowMs(), pointsOf(Cadence::Monthly)).back();
        return wanted == QLatin1String("EU27") ? value + 0.2 : value;
    }
    // Most members, Austria for one, have no series here; the caller then keeps the figure it has
    // drawn.
    return std::nullopt;
}

QJsonObject worldEuMacro(const HttpRequest& request, const Market& market)
{
    TapeRandom random = requestRandom(market.seed(), request);
    // One month serves the whole board, taken from the euro area's HICP series, so the heading
    // names the month that series has reached.
    const QDate month = lastObservation(kWorldHicp[0], worldToday(market.nowMs()));
    QJsonArray rows;
    for (const WorldEuMember& m : kWorldEuMembers) {
        // The common move is kept by itself because the core rate below follows half of it. The
        // second draw belongs to the headline alone.
        double move = 0.4 * random.normal();
        // Both draws are made even where a published figure replaces the result. Each row thus
        // uses the same number of draws, and whether one country has a series does not disturb the
        // rows after it.
        double hicp = m.hicp + move + 0.3 * random.normal();
        if (const std::optional<double> published = worldHicpOf(m.name, market)) {
            hicp = *published;
            // The move is worked back from the published figure so that core still goes with
            // headline. If Germany's series stands at 2.7 against a usual 2.1, the move is 0.6 and
            // core starts from 2.7 + 0.3 = 3.0 before its own draw.
            move = hicp - m.hicp;
        }
        // Unemployment is drawn apart from inflation and held at 1.0 or more. Rounding comes last,
        // so core follows the unrounded move.
        rows.append(QJsonObject{
            {QStringLiteral("name"), QString::fromLatin1(m.name)},
            {QStringLiteral("hicp"), worldRounded(hicp, 1)},
            {QStringLiteral("core"), worldRounded(m.core + 0.5 * move + 0.2 * random.normal(), 1)},
            {QStringLiteral("unemp"), worldRounded(std::max(m.unemp + 0.3 * random.normal(), 1.0), 1)},
            {QStringLiteral("agg"), m.agg},
        });
    }
    // Inflation comes out a month ahead of unemployment.
    return {
        {QStringLiteral("hicp_period"), month.toString(QStringLiteral("yyyy-MM"))},
        {QStringLiteral("unemp_period"), month.addMonths(-1).toString(QStringLiteral("yyyy-MM"))},
        {QStringLiteral("rows"), rows},
        {QStringLiteral("as_of_ms"), worldAsOfMs(market.nowMs())},
    };
}

// The name becomes part of the series' path in worldLeadingIndicators(), so renaming a country
// gives it another path as well as another label.
constexpr const char* kWorldCliCountries[] = {
    "OECD total", "G7",        "Euro area", "United States", "Japan",     "Germany", "France",
    "United Kingdom", "Italy", "Canada",    "China",         "India",     "Brazil",  "Korea",
    "Australia", "Spain",      "Mexico",    "Turkey",        "Indonesia", "South Africa",
};

// Composite leading indicators, 100 = long-term trend, two months behind the clock.
QJsonObject worldLeadingIndicators(const HttpRequest&, const Market& market)
{
    // Each country's index is a monthly walk of its own, read on its month and the one before.
    const QDate month = lastObservation(Cadence::Monthly, worldToday(market.nowMs())).addMonths(-1);
    // All rows carry the same month, so the text is made once.
    const QString date = month.toString(QStringLiteral("yyyy-MM"));
    QJsonArray rows;
    for (const char* country : kWorldCliCountries) {
        // The path is the only field in which these shapes differ, so it alone sets one country's
        // walk apart from another's. The byte array must outlive the shape, which keeps just a
        // pointer to its text; that is why it is a named variable and not a temporary.
        const QByteArray key = QByteArray("oecd-cli/") + country;
        const SeriesShape shape{key.constData(), 100.0, 0.8, 2, Cadence::Monthly};
        // The dates go in oldest first: cli[0] is the month before and cli[1] the month shown.
        // From 100.31 to 100.42 the change is 0.11, and rounding removes the tail that subtracting
        // two doubles leaves.
        const std::vector<double> cli = seriesValuesOn(shape, market.seed(), {month.addMonths(-1), month});
        rows.append(QJsonObject{
            {QStringLiteral("country"), QString::fromLatin1(country)},
            {QStringLiteral("cli"), cli[1]},
            {QStringLiteral("change"), worldRounded(cli[1] - cli[0], 2)},
            {QStringLiteral("date"), date},
        });
    }
    return {{QStringLiteral("rows"), rows}};
}

// The forecasters' median for this year and the next three.
struct WorldFocusIndicator {
    // Serves both as the row's label and as part of the series' path.
    const char* label;
    const char* unit;
    // Counted from the clock's year, not from a fixed one: path[0] is always the current year, so
    // the same numbers move on with the calendar each January.
    double path[4];
    double spread;
};

// Labels must differ from each other, or two rows would share their paths.
constexpr WorldFocusIndicator kWorldFocusIndicators[] = {
    {"IPCA", "%", {4.6, 4.0, 3.7, 3.5}, 0.15},
    {"GDP", "%", {2.2, 1.8, 2.0, 2.0}, 0.10},
    {"Selic", "%", {14.75, 12.50, 10.75, 10.00}, 0.25},
    {"BRL/USD", "", {5.55, 5.60, 5.65, 5.70}, 0.05},
    {"IGP-M", "%", {4.2, 4.0, 3.8, 3.7}, 0.20},
    {"Primary balance", "%", {-0.6, -0.5, -0.3, 0.0}, 0.10},
    {"Net public debt", "%", {65.5, 68.8, 71.4, 73.6}, 0.50},
};

QJsonObject worldBrazilFocus(const HttpRequest&, const Market& market)
{
    const QDate today = worldToday(market.nowMs());
    // The survey closes on Fridays; the latest one before today.
    const int sinceFriday = (today.dayOfWeek() + 2) % 7;
    // Qt counts Monday as 1 and Sunday as 7. On a Monday (1 + 2) % 7 = 3 days lead back to Friday,
    // on a Saturday 1. On a Friday the result is 0 and becomes 7, so the survey is the one of the
    // week before and never today's.
    const QDate survey = today.addDays(-(sinceFriday == 0 ? 7 : sinceFriday));
    // Kept as text because the same strings are the keys of each row's values; a reader takes a
    // year from this list and looks it up there.
    QJsonArray years;
    for (int i = 0; i < 4; ++i)
        years.append(QString::number(today.year() + i));
    QJsonArray rows;
    for (const WorldFocusIndicator& indicator : kWorldFocusIndicators) {
        QJsonObject values;
        for (int i = 0; i < 4; ++i) {
            // A year's median is a weekly walk of that year's own, read on the survey's Friday.
            const QByteArray key = QByteArray("brazil-focus/") + indicator.label + '/' + QByteArray::number(today.year() + i);
            // The calendar year is in the path, not the position, so the medians of different
            // years are separate walks. The key is a local for the same reason as in
            // worldLeadingIndicators(): the shape only points to its text.
            const SeriesShape shape{key.constData(), indicator.path[i], indicator.spread, 2, Cadence::Weekly};
            // One date is asked for, so the result has one value and front() is that value.
            values.insert(years[i].toString(), seriesValuesOn(shape, market.seed(), {survey}).front());
        }
        rows.append(QJsonObject{{QStringLiteral("label"), QString::fromLatin1(indicator.label)},
                                {QStringLiteral("unit"), QString::fromLatin1(indicator.unit)},
                                {QStringLiteral("values"), values}});
    }
    // Seeded from the survey's day and not from the request, so the number of respondents stays
    // the same until the next survey.
    TapeRandom responses(tapeSeed(market.seed(), QStringLiteral("brazil-focus responses"), uint64_t(survey.toJulianDay())));
    return {
        {QStringLiteral("years"), years},
        {QStringLiteral("n"), static_cast<int>(100 + responses.below(40))},
        {QStringLiteral("as_of"), survey.toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("rows"), rows},
    };
}

// The one register of single series: worldSeries() answers from it and worldMacroSeriesPaths()
// lists it, so a table added here is served and listed at once. The retail shape is no array and
// is wrapped as a span of one. The spans only point at the constant tables.
const std::span<const SeriesShape> kWorldSeriesLists[] = {
    std::span<const SeriesShape>(kWorldSovereignDebt), std::span<const SeriesShape>(kWorldFiscalBalance),
    std::span<const SeriesShape>(kWorldCurrentAccount), std::span<const SeriesShape>(kWorldHicp),
    std::span<const SeriesShape>(kWorldUnemployment), std::span<const SeriesShape>(kWorldIndustrialProduction),
    std::span<const SeriesShape>(kWorldPpi), std::span<const SeriesShape>(kWorldEmSeries),
    std::span<const SeriesShape>(&kWorldEaRetailSales, 1)};

// A plain search in the order of the register. The whole path must match, case included, and the
// first hit wins, so two shapes must not share a path.
std::optional<QJsonObject> worldSeries(const QString& path, uint32_t seed, int64_t nowMs)
{
    for (const std::span<const SeriesShape> shapes : kWorldSeriesLists) {
        for (const SeriesShape& shape : shapes) {
            if (path == QLatin1String(shape.path))
                return seriesDocument(shape, seed, nowMs);
        }
    }
    return std::nullopt;
}

}  // namespace

// Gives the single series first, then the six tables, which have no SeriesShape of their own and
// are named by hand.
QStringList worldMacroSeriesPaths()
{
    QStringList paths;
    for (const std::span<const SeriesShape> shapes : kWorldSeriesLists) {
        for (const SeriesShape& shape : shapes)
            paths.append(QString::fromLatin1(shape.path));
    }
    // These names have to be kept in step with the comparisons in worldMacroReply(); nothing else
    // ties the two together.
    for (const char* table : {"imf-sovereign-table", "imf-fiscal-table", "imf-current-table", "eurostat-euro-table",
                              "em-macro-table", "ecb-euro-table"})
        paths.append(QStringLiteral("/api/panels/") + QLatin1String(table));
    return paths;
}

// Returns nothing for a path it does not know, which leaves the caller free to try elsewhere. The
// method of the request is not looked at.
std::optional<HttpReply> worldMacroReply(const HttpRequest& request, Market& market)
{
    const QString path = request.path();
    if (!path.startsWith(QLatin1String("/api/panels/")))
        return std::nullopt;
    const uint32_t seed = market.seed();
    // Read once, so a series or table is built for a single moment. The four boards that take the
    // market itself read its clock on their own.
    const int64_t nowMs = market.nowMs();
    const auto ok = [](const QJsonObject& document) { return HttpReply::json(200, document); };
    // Single series come before the names below, so a shape whose path equalled a table's would
    // hide that table.
    if (std::optional<QJsonObject> series = worldSeries(path, seed, nowMs))
        return ok(*series);
    // "/api/panels/" has 12 characters, so "/api/panels/eu-macro" leaves "eu-macro". The view
    // points into path, which therefore has to be a named local that lives to the end of the
    // function.
    const QStringView slug = QStringView(path).mid(12);
    if (slug == u"euro-ip-compare")
        return ok(worldIpCompare(seed, nowMs));
    // The three IMF tables differ only in the list they pass; worldEconomyRows() gives them the
    // same rows and groups.
    if (slug == u"imf-sovereign-table")
        return ok(sheetDocument(worldEconomyRows(kWorldSovereignDebt), seed, nowMs));
    if (slug == u"imf-fiscal-table")
        return ok(sheetDocument(worldEconomyRows(kWorldFiscalBalance), seed, nowMs));
    if (slug == u"imf-current-table")
        return ok(sheetDocument(worldEconomyRows(kWorldCurrentAccount), seed, nowMs));
    if (slug == u"eurostat-euro-table")
        return ok(sheetDocument(worldEuroRows(), seed, nowMs));
    if (slug == u"em-macro-table")
        return ok(sheetDocument(worldEmRows(), seed, nowMs));
    if (slug == u"ecb-euro-table")
        return ok(sheetDocument(worldEcbRows(), seed, nowMs));
    // The boards get the whole request, though only this one and the next use it, to seed their
    // draws.
    if (slug == u"intl-macro")
        return ok(worldMacroMatrix(request, market));
    if (slug == u"eu-macro")
        return ok(worldEuMacro(request, market));
    if (slug == u"oecd-cli")
        return ok(worldLeadingIndicators(request, market));
    if (slug == u"brazil-focus")
        return ok(worldBrazilFocus(request, market));
    return std::nullopt;
}

QStringList worldMacroPaths()
{
    // Adds the comparison and the four boards to the series and tables. A new name in
    // worldMacroReply() has to be entered here or in worldMacroSeriesPaths() to be listed.
    QStringList paths = worldMacroSeriesPaths();
    for (const char* slug : {"euro-ip-compare", "intl-macro", "eu-macro", "oecd-cli", "brazil-focus"})
        paths.append(QStringLiteral("/api/panels/") + QLatin1String(slug));
    return paths;
}

}  // namespace veltrane::standin
