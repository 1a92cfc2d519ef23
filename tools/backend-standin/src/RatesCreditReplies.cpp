/*
 * Keeps the usual level, swing, cadence and bounds of the rates, credit and liquidity series, and
 * turns them into JSON documents, histories and dated readings. A shape is found by its path or
 * key, then handed with the seed and the clock to the shared series functions; no state is kept
 * here between calls. The same shape constants serve the single series and the table rows, so a
 * rate reads alike in both. Requests are tried against the series, then the tables, then
 * ratesPanelReply, whose panels read back through ratesCreditHistory, ratesCreditDates and
 * ratesCreditValuesOn.
 */
#include "RatesCreditReplies.h"

#include "RatesPanelReplies.h"
#include "MarketState.h"
#include "SeriesDocument.h"
#include "ExchangeDays.h"

#include <QDateTime>

namespace veltrane::standin {

// Named, so that its helpers stay apart from those of the other answer files in one unity batch.
namespace rates_credit {
namespace {

// Rates in percent cannot print below zero, except where a central bank has gone there.
constexpr double kZero = 0.0;

// The series that move with another: `shape` on the walk of `walk`.
constexpr SeriesShape following(SeriesShape shape, const char* walk)
{
    // `shape` is a by-value copy, so the caller's shape keeps its own walk. The path is left as it
    // was: the series is still looked up under its own name and only borrows the movement of
    // another.
    shape.walk = walk;
    return shape;
}

// The overnight rates, commercial paper and the Treasury curve all move with the policy
// rate, each at its usual distance from it: one walk, the effective fed funds rate's.
constexpr SeriesShape kEffr{kPolicyWalk, kUsualMarket.curve.policy, 0.35, 2, Cadence::Daily, "%", "", "NY Fed · daily", false, kZero};

// The swing comes from kEffr, so a change to its 0.35 reaches SOFR, IORB, the ON RRP rate and the
// commercial paper rates together. Only the level sets these rates apart: SOFR at 4.32 and IORB at
// 4.40 usually sit 0.08 apart. kEffr has to stay defined above this function.
constexpr SeriesShape moneyRate(const char* path, double level, const char* sub)
{
    return following({path, level, kEffr.swing, 2, Cadence::Daily, "%", "", sub, false, kZero}, kPolicyWalk);
}

// Used by the single series and by two tables. The Fed funding and swap line panels also look it
// up by this path text; after a rename here alone they would get an empty history, whose latest
// value reads as 0.
constexpr SeriesShape kSofr = moneyRate("/api/panels/sofr", 4.32, "NY Fed · daily");
constexpr SeriesShape kIorb = moneyRate("/api/panels/iorb", 4.40, "Federal Reserve · daily");
// The reverse repo panel prints the latest value of this series as the award rate of each
// operation it lists.
constexpr SeriesShape kRrpRate = moneyRate("/api/panels/rrp-award-rate", 4.25, "NY Fed · daily");
// It has no lower bound, as a real yield can go below zero, and it does not borrow the policy
// walk. tipsBreakevenAnswer subtracts it from the 10-year Treasury yield to get the 10-year
// breakeven, so its level has to fit the curve's: with a nominal yield of 4.30, the 2.05 here
// leaves 2.25.
constexpr SeriesShape kRealYield{"/api/panels/real-yield-10y", 2.05, 0.3, 2, Cadence::Daily, "%", "",
                                 "FRED · DFII10 · daily", false};
// The TIPS panel takes this as the near end of its breakevens and runs from it to the 10-year one,
// so a level far from the 10-year breakeven would bend the 7-year row as well.
constexpr SeriesShape kBreakeven5y{"/api/panels/breakeven-5y", 2.35, 0.2, 2, Cadence::Daily, "%", "",
                                   "FRED · T5YIE · daily", false};
constexpr SeriesShape kFiveYearFiveYear{"/api/panels/inflation-5y5y", 2.25, 0.15, 2, Cadence::Daily, "%", "",
                                        "FRED · T5YIFR · daily", false};
// The index is centred on zero and usually stands at -0.48 here, so it is given no floor; kZero
// would hold it at 0.
constexpr SeriesShape kNfci{"/api/panels/financial-conditions", -0.48, 0.1, 2, Cadence::Weekly, "", "",
                            "Chicago Fed NFCI · weekly", false};

// Delinquency and charge-off rates, quarterly, percent of loans.
constexpr SeriesShape kCardDelinquency{"/api/panels/credit-card-delinquency", 3.1, 0.3, 2, Cadence::Quarterly, "%", "",
                                       "Federal Reserve · quarterly", false, kZero};
// loanDelinquencyAnswer reads this rate and the card, real estate and business ones by path. That
// keeps the loan panel, the single panels and the credit table on one figure for each kind of
// loan.
constexpr SeriesShape kMortgageDelinquency{"/api/panels/mortgage-delinquency", 1.75, 0.2, 2, Cadence::Quarterly, "%",
                                           "", "Federal Reserve · quarterly", false, kZero};
constexpr SeriesShape kBusinessDelinquency{"/api/panels/business-loan-delinquency", 1.15, 0.15, 2, Cadence::Quarterly,
                                           "%", "", "Federal Reserve · quarterly", false, kZero};
constexpr SeriesShape kCreDelinquency{"/api/panels/cre-delinquency", 1.35, 0.3, 2, Cadence::Quarterly, "%", "",
                                      "Federal Reserve · quarterly", false, kZero};
constexpr SeriesShape kAllChargeoff{"/api/panels/chargeoff-all-loans", 0.66, 0.1, 2, Cadence::Quarterly, "%", "",
                                    "Federal Reserve · quarterly", false, kZero};
constexpr SeriesShape kConsumerChargeoff{"/api/panels/chargeoff-consumer", 2.45, 0.3, 2, Cadence::Quarterly, "%", "",
                                         "Federal Reserve · quarterly", false, kZero};
constexpr SeriesShape kBusinessChargeoff{"/api/panels/business-loan-chargeoff", 0.45, 0.12, 2, Cadence::Quarterly, "%",
                                         "", "Federal Reserve · quarterly", false, kZero};
// A net share, banks tightening less banks easing, so it can be negative. That is why the bounds
// are -60 and 90 and not zero and 100: with a level of 8 and a swing of 12, values under zero are
// ordinary.
constexpr SeriesShape kSloosLarge{"/api/panels/sloos-ci-large", 8.0, 12.0, 1, Cadence::Quarterly, "%", "",
                                  "Fed SLOOS · net tightening · quarterly", false, -60.0, 90.0};
constexpr SeriesShape kSloosSmall{"/api/panels/sloos-ci-small", 10.0, 12.0, 1, Cadence::Quarterly, "%", "",
                                  "Fed SLOOS · net tightening · quarterly", false, -60.0, 90.0};

// The order here is the order in which ratesCreditSeriesPaths lists the paths. Lookups stop at the
// first match, so a path added twice would hide its second entry. Bounds follow what a series can
// do: the euro area, Japanese and Swiss rates and the mortgage charge-off rate have floors below
// zero, while the credit gap has none because its usual level is already -9.5.
constexpr SeriesShape kRatesSeriesShapes[] = {
    // Policy rates at home and abroad, monthly averages.
    {"/api/panels/euro-area-rate", 2.75, 0.7, 2, Cadence::Monthly, "%", "", "ECB deposit facility · monthly", false,
     -0.5},
    {"/api/panels/uk-rate", 4.5, 0.5, 2, Cadence::Monthly, "%", "", "Bank of England · monthly", false, kZero},
    {"/api/panels/japan-rate", 0.4, 0.2, 2, Cadence::Monthly, "%", "", "Bank of Japan · monthly", false, -0.1},
    {"/api/panels/canada-rate", 3.25, 0.8, 2, Cadence::Monthly, "%", "", "Bank of Canada · monthly", false, kZero},
    {"/api/panels/australia-rate", 4.1, 0.35, 2, Cadence::Monthly, "%", "", "RBA cash rate · monthly", false, kZero},
    {"/api/panels/switzerland-rate", 0.75, 0.5, 2, Cadence::Monthly, "%", "", "SNB policy rate · monthly", false,
     -0.75},
    {"/api/panels/china-rate", 3.2, 0.2, 2, Cadence::Monthly, "%", "", "PBoC 1Y loan prime rate · monthly", false,
     kZero},
    {"/api/panels/india-rate", 6.25, 0.3, 2, Cadence::Monthly, "%", "", "RBI repo rate · monthly", false, kZero},
    {"/api/panels/mexico-rate", 10.0, 1.0, 2, Cadence::Monthly, "%", "", "Banxico · monthly", false, kZero},
    {"/api/panels/turkey-rate", 45.0, 6.0, 2, Cadence::Monthly, "%", "", "CBRT one-week repo · monthly", false, kZero},
    {"/api/panels/indonesia-rate", 6.0, 0.3, 2, Cadence::Monthly, "%", "", "Bank Indonesia · monthly", false, kZero},
    {"/api/panels/south-africa-rate", 7.75, 0.5, 2, Cadence::Monthly, "%", "", "SARB repo rate · monthly", false,
     kZero},
    {"/api/panels/south-korea-rate", 3.0, 0.4, 2, Cadence::Monthly, "%", "", "Bank of Korea · monthly", false, kZero},
    // Overnight money and commercial paper.
    kSofr,
    kEffr,
    kIorb,
    kRrpRate,
    moneyRate("/api/panels/cp-rate-financial", 4.42, "Fed CP · 90-day · daily"),
    moneyRate("/api/panels/cp-rate-nonfinancial", 4.32, "Fed CP · 90-day · daily"),
    moneyRate("/api/panels/cp-rate-financial-1m", 4.36, "Fed CP · 30-day · daily"),
    moneyRate("/api/panels/cp-rate-nonfinancial-1m", 4.30, "Fed CP · 30-day · daily"),
    {"/api/panels/cp-outstanding", 1265.0, 60.0, 1, Cadence::Weekly, "B", "$", "Federal Reserve · weekly", true, kZero},
    // Yields and inflation expectations.
    {"/api/panels/mortgage-rate", 6.8, 0.4, 2, Cadence::Weekly, "%", "", "Mortgage rate survey · weekly", false, kZero},
    {"/api/panels/corporate-yield", 7.5, 0.4, 2, Cadence::Monthly, "%", "", "Bank prime loan rate · monthly", false,
     kZero},
    kRealYield,
    kFiveYearFiveYear,
    kBreakeven5y,
    // Conditions and the dollar.
    kNfci,
    {"/api/panels/credit-risk-premium", -0.42, 0.12, 2, Cadence::Weekly, "", "", "Chicago Fed NFCI risk · weekly",
     false},
    {"/api/panels/dollar-index", 122.0, 3.0, 2, Cadence::Daily, "", "", "Fed H.10 broad · daily", false, kZero},
    {"/api/panels/dollar-index-aff", 112.0, 3.0, 2, Cadence::Daily, "", "", "Fed H.10 advanced · daily", false, kZero},
    {"/api/panels/foreign-ust-holdings", 8600.0, 160.0, 0, Cadence::Monthly, "B", "$", "Treasury TIC · monthly", true,
     kZero},
    // Household and business credit.
    kCardDelinquency,
    kMortgageDelinquency,
    kBusinessDelinquency,
    kCreDelinquency,
    kAllChargeoff,
    kConsumerChargeoff,
    kBusinessChargeoff,
    {"/api/panels/mortgage-chargeoff", 0.03, 0.02, 2, Cadence::Quarterly, "%", "", "Federal Reserve · quarterly", false,
     -0.05},
    kSloosLarge,
    kSloosSmall,
    {"/api/panels/debt-service-ratio", 11.3, 0.3, 2, Cadence::Quarterly, "%", "", "Federal Reserve · quarterly", false,
     kZero},
    {"/api/panels/private-dsr", 15.2, 0.5, 1, Cadence::Quarterly, "%", "", "BIS · quarterly", false, kZero},
    {"/api/panels/revolving-credit", 1335.0, 25.0, 1, Cadence::Monthly, "B", "$", "Fed G.19 · monthly", true, kZero},
    {"/api/panels/credit-to-gdp", 148.0, 3.0, 1, Cadence::Quarterly, "%", "", "BIS · quarterly", false, kZero},
    {"/api/panels/credit-gap", -9.5, 3.0, 1, Cadence::Quarterly, "pp", "", "BIS · quarterly", false},
};

constexpr char kDaily[] = "FRED · daily";
constexpr SeriesShape kHyOas{"credit/hy-oas", 3.3, 0.6, 2, Cadence::Daily, "%", "", "Corporate bond index · daily", false, kZero};

// A Treasury yield of one tenor; the levels across tenors make the curve, and the front
// end moves with the policy rate more than the long end does.
constexpr SeriesShape yieldShape(const char* key, double level, double swing)
{
    // The swing says how far a tenor follows the shared walk. It falls from 0.35 for the 3-month
    // bill to 0.17 at 30 years, so one move of the policy rate shifts the short end about twice as
    // far as the long end.
    return following({key, level, swing, 2, Cadence::Daily, "%", "", "Treasury · daily", false, kZero}, kPolicyWalk);
}

// Keys such as rates/curve-10y have no document of their own; they serve the lookups below, and
// TreasuryCurve reads the five curve keys by these exact texts. Each spread's swing is the
// difference of its tenors' swings, 0.21 - 0.30 = -0.09 for 10Y − 2Y and 0.21 - 0.35 = -0.14 for
// 10Y − 3M, so a changed tenor swing must be carried over by hand. The spreads have no floor,
// since a curve can invert.
const std::vector<SheetRowShape> kRatesTableRows = {
    {"POLICY", "Fed funds (EFFR)", kEffr},
    {"POLICY", "SOFR", kSofr},
    {"POLICY", "IORB", kIorb},
    {"POLICY", "ON RRP", kRrpRate},
    {"CURVE", "3M bill", yieldShape("rates/curve-3m", kUsualMarket.curve.bill3m, 0.35)},
    {"CURVE", "2Y", yieldShape("rates/curve-2y", kUsualMarket.curve.y2, 0.30)},
    {"CURVE", "5Y", yieldShape("rates/curve-5y", kUsualMarket.curve.y5, 0.26)},
    {"CURVE", "10Y", yieldShape("rates/curve-10y", kUsualMarket.curve.y10, 0.21)},
    {"CURVE", "30Y", yieldShape("rates/curve-30y", kUsualMarket.curve.y30, 0.17)},
    // The curve's own spreads: its tenors' distances and swings apart.
    {"SPREADS", "10Y − 2Y", following({"rates/spread-2s10s", kUsualMarket.curve.y10 - kUsualMarket.curve.y2, -0.09, 2, Cadence::Daily, "%", "", kDaily}, kPolicyWalk)},
    {"SPREADS", "10Y − 3M", following({"rates/spread-3m10y", kUsualMarket.curve.y10 - kUsualMarket.curve.bill3m, -0.14, 2, Cadence::Daily, "%", "", kDaily}, kPolicyWalk)},
    {"REAL", "10Y real yield", kRealYield},
    {"REAL", "5Y breakeven", kBreakeven5y},
    {"REAL", "5Y5Y forward", kFiveYearFiveYear},
};

// Shapes that other tables or panels also print are named constants; those written inline belong
// to this table alone. The stress indices carry no floor because their usual levels lie below
// zero.
const std::vector<SheetRowShape> kCreditTableRows = {
    {"SPREADS", "HY OAS", kHyOas},
    {"SPREADS", "BBB OAS", {"credit/bbb-oas", 1.2, 0.2, 2, Cadence::Daily, "%", "", "Corporate bond index · daily", false, kZero}},
    {"SPREADS", "IG OAS", {"credit/ig-oas", 0.95, 0.15, 2, Cadence::Daily, "%", "", "Corporate bond index · daily", false, kZero}},
    {"DELINQUENCY", "Credit cards", kCardDelinquency},
    {"DELINQUENCY", "Residential mortgages", kMortgageDelinquency},
    {"DELINQUENCY", "Commercial real estate", kCreDelinquency},
    {"DELINQUENCY", "Business loans", kBusinessDelinquency},
    {"CHARGE-OFFS", "All loans", kAllChargeoff},
    {"CHARGE-OFFS", "Consumer loans", kConsumerChargeoff},
    {"CHARGE-OFFS", "Business loans", kBusinessChargeoff},
    {"STANDARDS", "C&I — large firms", kSloosLarge},
    {"STANDARDS", "C&I — small firms", kSloosSmall},
    {"STRESS", "St. Louis Fed stress", {"credit/stlfsi", -0.6, 0.35, 2, Cadence::Weekly, "", "", "St. Louis Fed · weekly",
                                        false}},
    {"STRESS", "NFCI", kNfci},
};

// netLiquidityAnswer combines the assets, Treasury account and reverse repo rows of this table. It
// walks assets and the account by the same index, so those two must keep one cadence; the reverse
// repo is daily and is read there on the weekly dates.
const std::vector<SheetRowShape> kLiquidityTableRows = {
    {"BALANCE SHEET", "Fed total assets",
     {"liquidity/fed-assets", 6750.0, 120.0, 0, Cadence::Weekly, "B", "$", "Fed H.4.1 · weekly", true, kZero}},
    {"BALANCE SHEET", "Reserve balances",
     {"liquidity/reserves", 3250.0, 150.0, 0, Cadence::Weekly, "B", "$", "Fed H.4.1 · weekly", true, kZero}},
    {"BALANCE SHEET", "Treasury General Account",
     {"liquidity/tga", 760.0, 110.0, 0, Cadence::Weekly, "B", "$", "Fed H.4.1 · weekly", false, kZero}},
    {"BALANCE SHEET", "ON RRP usage",
     {"liquidity/rrp", 180.0, 90.0, 0, Cadence::Daily, "B", "$", "NY Fed · daily", false, kZero}},
    {"RISK", "HY OAS", kHyOas},
    {"RISK", "VIX", {"liquidity/vix", kUsualMarket.volatility.vix, 3.5, 2, Cadence::Daily, "", "", "VIX close · daily", false, 9.0}},
    {"RISK", "MOVE", {"liquidity/move", 98.0, 15.0, 1, Cadence::Daily, "", "", "Treasury option index · daily", false, 40.0}},
    {"RISK", "Financial conditions", kNfci},
};

// The repo rates go through moneyRate and so share one walk and one swing, which keeps their usual
// order: TGCR 4.30, BGCR 4.31, SOFR 4.32, and the 99th percentile at 4.41. Dealers' net Treasury
// positions have no floor, because a net position can be short.
const std::vector<SheetRowShape> kFundingPlumbingRows = {
    {"REPO", "SOFR", kSofr},
    {"REPO", "Tri-party GC (TGCR)", moneyRate("funding/tgcr", 4.30, "NY Fed · daily")},
    {"REPO", "Broad GC (BGCR)", moneyRate("funding/bgcr", 4.31, "NY Fed · daily")},
    {"REPO", "SOFR volume",
     {"funding/sofr-volume", 2450.0, 150.0, 0, Cadence::Daily, "B", "$", "NY Fed · daily", true, kZero}},
    {"REPO", "SOFR 99th percentile", moneyRate("funding/sofr-99th", 4.41, "NY Fed · daily")},
    {"DEALERS", "Net Treasury positions",
     {"funding/dealer-treasuries", 330.0, 45.0, 0, Cadence::Weekly, "B", "$", "NY Fed primary dealers · weekly"}},
    {"DEALERS", "Repo borrowing",
     {"funding/dealer-repo", 2900.0, 180.0, 0, Cadence::Weekly, "B", "$", "NY Fed primary dealers · weekly", true,
      kZero}},
    {"MONEY FUNDS", "Total assets",
     {"funding/mmf-assets", 7050.0, 150.0, 0, Cadence::Weekly, "B", "$", "ICI · weekly", true, kZero}},
    {"MONEY FUNDS", "Repo with the Fed",
     {"funding/mmf-fed-repo", 190.0, 90.0, 0, Cadence::Monthly, "B", "$", "OFR MMF monitor · monthly", false, kZero}},
    {"MONEY FUNDS", "Private repo",
     {"funding/mmf-private-repo", 1550.0, 120.0, 0, Cadence::Monthly, "B", "$", "OFR MMF monitor · monthly", true,
      kZero}},
};

constexpr char kFormPf[] = "OFR Form PF · quarterly";

// Leverage ratios have a floor of 1, since gross assets are not less than net assets. The amounts
// in dollars stop at zero instead.
const std::vector<SheetRowShape> kLeverageRows = {
    {"ALL FUNDS", "Gross leverage (GAV/NAV)",
     {"leverage/gross", 2.9, 0.15, 2, Cadence::Quarterly, "x", "", kFormPf, false, 1.0}},
    {"ALL FUNDS", "Repo borrowing",
     {"leverage/repo", 1750.0, 140.0, 0, Cadence::Quarterly, "B", "$", kFormPf, false, kZero}},
    {"ALL FUNDS", "Gross notional exposure",
     {"leverage/notional", 38.5, 2.5, 1, Cadence::Quarterly, "T", "$", kFormPf, false, kZero}},
    {"BY STRATEGY", "Relative value", {"leverage/relative-value", 9.2, 0.8, 1, Cadence::Quarterly, "x", "", kFormPf,
                                       false, 1.0}},
    {"BY STRATEGY", "Macro", {"leverage/macro", 7.1, 0.7, 1, Cadence::Quarterly, "x", "", kFormPf, false, 1.0}},
    {"BY STRATEGY", "Multi-strategy", {"leverage/multi", 6.2, 0.5, 1, Cadence::Quarterly, "x", "", kFormPf, false, 1.0}},
    {"BY STRATEGY", "Credit", {"leverage/credit", 2.4, 0.2, 1, Cadence::Quarterly, "x", "", kFormPf, false, 1.0}},
    {"BY STRATEGY", "Equity", {"leverage/equity", 1.9, 0.15, 1, Cadence::Quarterly, "x", "", kFormPf, false, 1.0}},
};

constexpr char kOfrDaily[] = "OFR FSI · daily";

// The index's contributions sum to it, by category and by region: each follows the
// composite's walk with its share of the composite's level and swing.
constexpr SeriesShape stressShare(const char* key, double level, double swing)
{
    // The shares have to add up to the composite in both level and swing. By category, -0.30 -
    // 1.10 + 0.20 + 0.35 - 0.65 = -1.50 and 0.25 + 0.45 + 0.15 + 0.20 + 0.35 = 1.40; by region,
    // -0.80 - 0.45 - 0.25 = -1.50 and 0.75 + 0.40 + 0.25 = 1.40. Changing one share means changing
    // another or the composite. No floor is given, because a floor on one share would break the
    // sum.
    return following({key, level, swing, 2, Cadence::Daily, "", "", kOfrDaily, false}, "stress/composite");
}

// A calm market's split: equity valuations and volatility well under their averages, credit
// a little under, funding and safe assets a little over.
const std::vector<SheetRowShape> kStressRows = {
    {"COMPOSITE", "OFR Financial Stress Index", stressShare("stress/composite", -1.5, 1.4)},
    {"BY CATEGORY", "Credit", stressShare("stress/credit", -0.30, 0.25)},
    {"BY CATEGORY", "Equity valuation", stressShare("stress/equity", -1.10, 0.45)},
    {"BY CATEGORY", "Funding", stressShare("stress/funding", 0.20, 0.15)},
    {"BY CATEGORY", "Safe assets", stressShare("stress/safe-assets", 0.35, 0.20)},
    {"BY CATEGORY", "Volatility", stressShare("stress/volatility", -0.65, 0.35)},
    {"BY REGION", "United States", stressShare("stress/us", -0.80, 0.75)},
    {"BY REGION", "Other advanced", stressShare("stress/advanced", -0.45, 0.40)},
    {"BY REGION", "Emerging markets", stressShare("stress/emerging", -0.25, 0.25)},
};

constexpr char kAuctions[] = "Treasury auctions · monthly";

// Indirect take-up is a share of the sale and is held between 0 and 100. A tail can be negative
// when a sale clears below the expected yield, so with a level of 0.3 and a swing of 0.8 it has no
// floor.
const std::vector<SheetRowShape> kAuctionRows = {
    {"BID-TO-COVER", "2-year note", {"auctions/btc-2y", 2.62, 0.12, 2, Cadence::Monthly, "x", "", kAuctions, true, 1.5}},
    {"BID-TO-COVER", "5-year note", {"auctions/btc-5y", 2.40, 0.1, 2, Cadence::Monthly, "x", "", kAuctions, true, 1.5}},
    {"BID-TO-COVER", "10-year note", {"auctions/btc-10y", 2.50, 0.12, 2, Cadence::Monthly, "x", "", kAuctions, true,
                                      1.5}},
    {"BID-TO-COVER", "30-year bond", {"auctions/btc-30y", 2.38, 0.12, 2, Cadence::Monthly, "x", "", kAuctions, true,
                                      1.5}},
    {"INDIRECT TAKE-UP", "2-year note", {"auctions/ind-2y", 66.0, 5.0, 1, Cadence::Monthly, "%", "", kAuctions, true,
                                         kZero, 100.0}},
    {"INDIRECT TAKE-UP", "5-year note", {"auctions/ind-5y", 68.0, 5.0, 1, Cadence::Monthly, "%", "", kAuctions, true,
                                         kZero, 100.0}},
    {"INDIRECT TAKE-UP", "10-year note", {"auctions/ind-10y", 70.0, 5.0, 1, Cadence::Monthly, "%", "", kAuctions, true,
                                          kZero, 100.0}},
    {"INDIRECT TAKE-UP", "30-year bond", {"auctions/ind-30y", 66.5, 5.0, 1, Cadence::Monthly, "%", "", kAuctions, true,
                                          kZero, 100.0}},
    {"TAIL", "10-year note", {"auctions/tail-10y", 0.3, 0.8, 1, Cadence::Monthly, "bp", "", kAuctions, false}},
    {"TAIL", "30-year bond", {"auctions/tail-30y", 0.5, 1.0, 1, Cadence::Monthly, "bp", "", kAuctions, false}},
};

struct RatesTable {
    const char* path;
    // A reference to one of the row vectors above, not a copy. Those vectors have static storage,
    // so the reference stays valid for the whole run; a temporary list must not be bound here.
    const std::vector<SheetRowShape>& rows;
};

// The row vectors are filled when the program starts, so the lookups below should not be called
// from another file's static initialisers, which could run first and find no rows.
const RatesTable kRatesTables[] = {
    {"/api/panels/fred-rates-table", kRatesTableRows},
    {"/api/panels/fred-credit-table", kCreditTableRows},
    {"/api/panels/fred-liquidity-table", kLiquidityTableRows},
    {"/api/panels/funding-plumbing-table", kFundingPlumbingRows},
    {"/api/panels/ofr-leverage-table", kLeverageRows},
    {"/api/panels/ofr-stress-table", kStressRows},
    {"/api/panels/treasury-auctions-table", kAuctionRows},
};

}  // namespace
}  // namespace rates_credit

// Built from the same array that ratesCreditAnswer searches, so a listed path is one it answers.
QStringList ratesCreditSeriesPaths()
{
    QStringList paths;
    for (const SeriesShape& shape : rates_credit::kRatesSeriesShapes)
        paths.append(QString::fromLatin1(shape.path));
    return paths;
}

// Lists the tables' own paths only. The keys of their rows are left out, as no document is served
// under them.
QStringList ratesCreditTablePaths()
{
    QStringList paths;
    for (const rates_credit::RatesTable& table : rates_credit::kRatesTables)
        paths.append(QString::fromLatin1(table.path));
    return paths;
}

std::vector<double> ratesCreditHistory(const char* key, uint32_t seed, int64_t nowMs)
{
    // The number of points depends on the cadence alone. ratesCreditDates uses the same pointsOf
    // call, which is what keeps value i and date i of a series together.
    const auto history = [seed, nowMs](const SeriesShape& shape) {
        return seriesValues(shape, seed, nowMs, pointsOf(shape.cadence));
    };
    // Single series are searched first, then the rows of each table in turn. A key such as SOFR's
    // occurs in several places, but each place holds the same constant, so it does not matter
    // which one matches.
    for (const SeriesShape& shape : rates_credit::kRatesSeriesShapes) {
        if (qstrcmp(shape.path, key) == 0)
            return history(shape);
    }
    for (const rates_credit::RatesTable& table : rates_credit::kRatesTables) {
        for (const SheetRowShape& row : table.rows) {
            if (qstrcmp(row.series.path, key) == 0)
                return history(row.series);
        }
    }
    // An unknown key is not reported as an error. The panels' latest() and pointsBack() turn the
    // empty history into 0, so a misspelt key shows up as a zero figure.
    return {};
}

std::vector<QDate> ratesCreditDates(const char* key, int64_t nowMs)
{
    // The day is taken in UTC, as in ratesPanelReply, so a series and the panel that dates it
    // agree on what today is. No seed is needed: the dates depend on the clock and the cadence
    // only.
    const QDate today = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC).date();
    for (const SeriesShape& shape : rates_credit::kRatesSeriesShapes) {
        if (qstrcmp(shape.path, key) == 0)
            return seriesPeriods(shape, today, pointsOf(shape.cadence));
    }
    for (const rates_credit::RatesTable& table : rates_credit::kRatesTables) {
        for (const SheetRowShape& row : table.rows) {
            if (qstrcmp(row.series.path, key) == 0)
                return seriesPeriods(row.series, today, pointsOf(row.series.cadence));
        }
    }
    return {};
}

std::vector<double> ratesCreditValuesOn(const char* key, uint32_t seed, const std::vector<QDate>& dates)
{
    const auto on = [&](const SeriesShape& shape) {
        // A daily print stands until the next; the NY Fed's operations keep the bond market's days.
        std::vector<QDate> days;
        // One day is pushed per requested date, in the caller's order, so the positions match even
        // when dates fall together: a Saturday and the Sunday after it both become the Friday
        // before, if the bond market was open then. Weekly, monthly and quarterly series take the
        // date unchanged.
        for (const QDate& date : dates)
            days.push_back(shape.cadence != Cadence::Daily ? date : bondDayOnOrBefore(date));
        return seriesValuesOn(shape, seed, days);
    };
    for (const SeriesShape& shape : rates_credit::kRatesSeriesShapes) {
        if (qstrcmp(shape.path, key) == 0)
            return on(shape);
    }
    for (const rates_credit::RatesTable& table : rates_credit::kRatesTables) {
        for (const SheetRowShape& row : table.rows) {
            if (qstrcmp(row.series.path, key) == 0)
                return on(row.series);
        }
    }
    return {};
}

// Has a value only for a single series' path or a table's path. A row key such as rates/curve-2y
// has a history but gives std::nullopt here.
std::optional<QJsonObject> ratesCreditAnswer(const QString& path, uint32_t seed, int64_t nowMs)
{
    for (const SeriesShape& shape : rates_credit::kRatesSeriesShapes) {
        if (path == QLatin1String(shape.path))
            return seriesDocument(shape, seed, nowMs);
    }
    for (const rates_credit::RatesTable& table : rates_credit::kRatesTables) {
        if (path == QLatin1String(table.path))
            return sheetDocument(table.rows, seed, nowMs);
    }
    return std::nullopt;
}

std::optional<HttpReply> ratesCreditReply(const HttpRequest& request, Market& market)
{
    // The condition tests whether there is an answer at all, not whether the object has members.
    // If neither series nor tables match, the panels decide, and their empty result is passed on
    // for the caller to handle.
    if (const std::optional<QJsonObject> answer = ratesCreditAnswer(request.path(), market.seed(), market.nowMs()))
        return HttpReply::json(200, *answer);
    return ratesPanelReply(request, market);
}

QStringList ratesCreditPaths()
{
    // Covers the same three groups that ratesCreditReply tries, in the same order. A new group has
    // to be added in both places, or its paths would be listed without an answer or answered
    // without being listed.
    return ratesCreditSeriesPaths() + ratesCreditTablePaths() + ratesPanelPaths();
}

}  // namespace veltrane::standin
