/*
 * Answers the requests behind the company panels and the stock screener with invented JSON
 * documents. The entry point matches the path, sends the screener to its own handler, and
 * otherwise has the symbol looked up and hands the company to the builder its route names. Figures
 * come from two sources: the table of listed companies, scaled by fixed formulas, and seeded
 * random draws, some of them tied to a quarter's end date so that a past quarter keeps its values.
 * The random stream is passed along by reference, so the order of draws is part of the result:
 * adding, dropping or moving one changes what later draws give. A figure a filer does not report
 * travels as NaN and is dropped when the JSON is written.
 */
#include "CompanyDetailReplies.h"

#include "CompanyReplies.h"
#include "Instrument.h"
#include "InventedNames.h"
#include "IssuerNames.h"
#include "TapeRandom.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace veltrane::standin {
namespace {

// Marks a figure that was not reported. NaN works without a separate flag because a comparison
// with it is false, so it passes no screen threshold, but it must be filtered out before a plain
// sort and before it reaches the JSON.
constexpr double kNoFigure = std::numeric_limits<double>::quiet_NaN();

// The figures of one filer's latest annual filing, in the units the panels show them
// (money in dollars, margins and growth in percent).
struct FilerFigures {
    QString ticker;
    QString name;
    QString sic;
    QString industry;
    bool financial = false;  // banks and insurers report no comparable revenue total
    double revenue = 0;
    // May be negative, as may the operating, net and free cash flow margins of an invented filer.
    double revenueGrowth = 0;
    double grossMargin = 0;
    double opMargin = 0;
    double netMargin = 0;
    double roe = 0;
    double fcf = 0;
    double fcfMargin = 0;
    double debtToEquity = 0;
    double currentRatio = 0;
    // A fraction, not a percent: 0.12 means 12 % of assets. It is written to the JSON in that
    // form, unlike the margins above.
    double cashToAssets = 0;
    double cashConversion = 0;
    // A whole number from 0 to 9, held as a double so that the same pointer-to-member type can
    // reach it as the other figures.
    double fScore = 0;
    double zDoublePrime = 0;
};

// Takes revenue, growth, gross and net margin from the company and derives the rest from the net
// margin, with no random draw, so a company reads the same in the screener and in the peer table.
// A net margin of 25 gives an operating margin of 30, ROE of 35.5, an FCF margin of 23.75, debt to
// equity of 0.6, an F-score of 8 and a Z'' of 7.125. The financial flag keeps its default of
// false.
FilerFigures listedFigures(const StandinCompany& company)
{
    FilerFigures figures;
    figures.ticker = QString::fromLatin1(company.symbol);
    figures.name = QString::fromUtf8(company.name);
    figures.sic = QString::fromLatin1(company.sic);
    figures.industry = QString::fromUtf8(company.industry);
    figures.revenue = company.revenueTtm;
    figures.revenueGrowth = company.revenueGrowthPct;
    figures.grossMargin = company.grossMarginPct;
    figures.netMargin = company.netMarginPct;
    figures.opMargin = company.netMarginPct * 1.2;
    figures.roe = company.netMarginPct * 1.1 + 8.0;
    figures.fcfMargin = company.netMarginPct * 0.95;
    // Needs the margin set on the line before. The division by 100 turns the percent into a share
    // of revenue.
    figures.fcf = company.revenueTtm * figures.fcfMargin / 100.0;
    figures.debtToEquity = company.netMarginPct > 30 ? 0.2 : 0.6;
    figures.currentRatio = company.netMarginPct > 30 ? 3.4 : 1.1;
    figures.cashToAssets = 0.12;
    figures.cashConversion = 1.15;
    figures.fScore = company.netMarginPct > 20 ? 8 : 6;
    figures.zDoublePrime = 4.0 + company.netMarginPct / 8.0;
    return figures;
}

// Holds plain pointers and owns nothing, so the strings must outlive it. That holds for the
// literals below and for an entry built from a listed company while that company is in use.
struct IndustryCode {
    const char* sic;
    const char* industry;
    bool financial;
};

constexpr IndustryCode kIndustryCodes[] = {
    {"3674", "Semiconductors", false},          {"7372", "Prepackaged Software", false},
    {"2834", "Pharmaceutical Preparations", false}, {"3711", "Motor Vehicles", false},
    {"5961", "Catalog & Mail-Order Retail", false}, {"4911", "Electric Services", false},
    {"1311", "Crude Petroleum & Natural Gas", false}, {"3560", "General Industrial Machinery", false},
    {"6022", "State Commercial Banks", true},   {"6331", "Fire, Marine & Casualty Insurance", true},
    {"7370", "Computer Programming & Data Processing", false}, {"2000", "Food & Kindred Products", false},
};

// Draws one filer that is not in the company table. Without an industry it first spends a draw on
// choosing one, so the two ways of calling it leave the random stream at different places. The
// issuer is drawn next, then the figures from top to bottom.
FilerFigures inventedFigures(TapeRandom& random, const IndustryCode* industry = nullptr)
{
    const IndustryCode& code = industry ? *industry : pickOf(random, kIndustryCodes);
    const Issuer issuer = inventedIssuer(random);
    FilerFigures figures;
    figures.ticker = issuer.ticker;
    figures.name = issuer.name;
    figures.sic = QString::fromLatin1(code.sic);
    figures.industry = QString::fromUtf8(code.industry);
    figures.financial = code.financial;
    // The exponential spreads sizes evenly by ratio, giving many small filers and few large ones.
    // For a uniform draw between 0 and 1 the range runs from 200 million to about 49 billion
    // dollars.
    figures.revenue = 2e8 * std::exp(random.uniform() * 5.5);
    figures.revenueGrowth = 6.0 + random.normal() * 14.0;
    figures.grossMargin = std::clamp(38.0 + random.normal() * 16.0, 4.0, 92.0);
    // Scaled from the gross margin so that it stays below it, with 4 points taken off so that thin
    // margins can turn into losses. A gross margin of 38 and a draw of 0.5 give 38 * 0.375 - 4 =
    // 10.25, and the net margin is then 7.69.
    figures.opMargin = figures.grossMargin * (0.15 + random.uniform() * 0.45) - 4.0;
    figures.netMargin = figures.opMargin * 0.75;
    figures.roe = figures.netMargin * 1.3 + random.normal() * 5.0;
    figures.fcfMargin = figures.netMargin + random.normal() * 4.0;
    figures.fcf = figures.revenue * figures.fcfMargin / 100.0;
    figures.debtToEquity = std::max(0.0, 0.8 + random.normal() * 0.6);
    figures.currentRatio = std::max(0.3, 1.6 + random.normal() * 0.7);
    figures.cashToAssets = 0.02 + random.uniform() * 0.3;
    figures.cashConversion = 0.6 + random.uniform() * 0.9;
    // Rounded to a whole number and then held within 0 to 9, since a wide normal draw could land
    // outside the scale.
    figures.fScore = double(std::clamp<int64_t>(5 + roundHalfAway(random.normal() * 1.8), 0, 9));
    figures.zDoublePrime = 0.4 + random.uniform() * 7.0 + figures.netMargin / 20.0;
    // Blanks the figures only after everything is drawn. A bank therefore uses up as many draws as
    // any other filer, and its ROE and free cash flow, worked out from the margins above, stay
    // real numbers.
    if (figures.financial) {
        figures.grossMargin = figures.opMargin = figures.netMargin = figures.fcfMargin = kNoFigure;
        figures.currentRatio = figures.zDoublePrime = kNoFigure;
    }
    return figures;
}

// A JSON number, or nothing for a figure the filing did not carry.
void insertFigure(QJsonObject& object, const QString& key, double value)
{
    // Leaves the key out altogether for NaN, which JSON has no number for. Other values are
    // rounded to two decimals, so 23.456 is written as 23.46.
    if (!std::isnan(value))
        object.insert(key, std::round(value * 100.0) / 100.0);
}

// One calendar quarter with both its first and last day included. The end date also seeds the
// figures drawn for that quarter.
struct FiscalQuarter {
    QString label;  // "Q3 2026"
    QDate start;
    QDate end;
    // True for October to December. The financials sheet marks such a quarter as derived.
    bool fourth = false;
};

// The newest `count` calendar quarters filed before `nowMs` (a 10-Q comes some 40 days
// after the quarter ends), newest first.
std::vector<FiscalQuarter> filedQuarters(int64_t nowMs, int count)
{
    // Steps back by the filing delay first and then takes the last quarter that had ended by that
    // day. On 15 August 2026 this gives 6 July, so Q2 2026 is the newest; on 5 August it gives 26
    // June, and Q1 2026 is still the newest.
    const QDate filedBy = standinToday(nowMs).addDays(-40);
    // Integer division drops the month to the first of its quarter: for August, (8 - 1) / 3 * 3 +
    // 1 = 7, which is July. That quarter is still running on the given day, so the next line goes
    // back one more.
    QDate start(filedBy.year(), ((filedBy.month() - 1) / 3) * 3 + 1, 1);
    start = start.addMonths(-3);
    std::vector<FiscalQuarter> quarters;
    // Moving the start by whole months carries over the year end without special handling, from
    // January 2026 to October 2025.
    for (int i = 0; i < count; ++i, start = start.addMonths(-3)) {
        const int quarter = (start.month() - 1) / 3 + 1;
        quarters.push_back({QStringLiteral("Q%1 %2").arg(QString::number(quarter),
                                                         QString::number(start.year())), start,
                            start.addMonths(3).addDays(-1), quarter == 4});
    }
    return quarters;
}

// The last fiscal year whose annual report is filed (10-Ks come by the end of February).
int lastFiledYear(int64_t nowMs)
{
    // From March on, last year's report counts as filed; in January and February the newest is the
    // one before it. February 2026 gives 2024, March 2026 gives 2025.
    const QDate today = standinToday(nowMs);
    return today.month() >= 3 ? today.year() - 1 : today.year() - 2;
}

// Keeps the first word of the name and cuts a ".com" out of it, so "Example.com Inc" becomes
// "Example". A name of one word comes back whole.
QString shortNameOf(const StandinCompany& company)
{
    QString name = QString::fromUtf8(company.name).section(QLatin1Char(' '), 0, 0);
    name.remove(QLatin1String(".com"));
    return name;
}

struct SubsidiaryForm {
    const char* suffix;
    const char* jurisdiction;
    bool offshore;
};

// The position of an entry matters, because a subsidiary's stem is chosen from it: inserting a
// form in the middle renames the ones after it. The relationships document reads entries up to
// index 14 without a check, so the table must keep at least 15.
constexpr SubsidiaryForm kSubsidiaryForms[] = {
    {"Operations LLC", "Delaware", false},         {"Sales Inc", "California", false},
    {"Capital LLC", "Delaware", false},            {"Ventures LLC", "Delaware", false},
    {"International Ltd", "Ireland", false},       {"Europe BV", "Netherlands", false},
    {"Holdings BV", "Netherlands", false},         {"Asia Pte Ltd", "Singapore", false},
    {"Japan GK", "Japan", false},                  {"UK Ltd", "United Kingdom", false},
    {"Deutschland GmbH", "Germany", false},        {"Finance Sarl", "Luxembourg", true},
    {"Overseas Ltd", "Cayman Islands", true},      {"Global Holdings Ltd", "Bermuda", true},
    {"Investments Ltd", "British Virgin Islands", true}, {"Canada ULC", "British Columbia", false},
    {"Technology (Shanghai) Co Ltd", "China", false}, {"India Pvt Ltd", "India", false},
    {"Brasil Ltda", "Brazil", false},              {"Australia Pty Ltd", "Australia", false},
};

QString inventedCode(TapeRandom& random, int length, bool lettersToo)
{
    static const QString alphabet = QStringLiteral("0123456789ABCDEFGHJKLMNPQRSTUVWXYZ");
    QString code;
    for (int i = 0; i < length; ++i)
        code += alphabet.at(int(random.below(lettersToo ? alphabet.size() : 10)));
    return code;
}

// Identifiers from ranges no registry issues: issuer numbers from 990000 are kept for
// private use, no issuing unit holds the LEI prefix, and item numbers end far below these.
QString inventedIsin(TapeRandom& random)
{
    // Four fixed characters and eight digits make up the twelve an ISIN has.
    return QStringLiteral("US99") + inventedCode(random, 8, false);
}

QString inventedLei(TapeRandom& random)
{
    // Six fixed characters, twelve mixed ones and two digits add up to the twenty of an LEI, which
    // ends in two digits.
    return QStringLiteral("ZZZZ00") + inventedCode(random, 12, true) + inventedCode(random, 2, false);
}

QString inventedWikidataId(TapeRandom& random)
{
    return QStringLiteral("Q999") + inventedCode(random, 9, false);
}

// Invented names for the groups' own entities, so none passes for a real subsidiary.
constexpr const char* kSubsidiaryStems[] = {"Quenbury", "Marlowick", "Ostervale", "Thrannock", "Vellacourt",
                                            "Brindlemere", "Carrowvane", "Dunsellow", "Elverstoke", "Fenwray"};

// The subsidiary of a group's `index`th legal form: each company its own run of the stems.
QString subsidiaryName(const StandinCompany& company, size_t index)
{
    // Finds the company's position by subtracting addresses, so the reference must point into the
    // list that standinCompanies() returns. A copy of a company would give a meaningless number
    // here.
    const size_t first = size_t(&company - standinCompanies().data());
    // The remainder wraps the stems round while the suffix follows the index alone. For the
    // company at position 3 and index 9, (3 + 9) % 10 = 2 gives "Ostervale UK Ltd". The index must
    // be below the number of forms. Nothing random goes in, so both documents that use this name
    // an entity alike.
    return QStringLiteral("%1 %2").arg(QString::fromUtf8(kSubsidiaryStems[(first + index) % std::size(kSubsidiaryStems)]),
                                       QString::fromUtf8(kSubsidiaryForms[index].suffix));
}

// Draws in this order: one number for each legal form, the Wikidata id, the ISIN, the ownership
// shares and the filing date. The seed parameter is unnamed because it is not needed; it is there
// so that the function fits the route table.
QJsonObject blueprintDocument(const StandinCompany& company, TapeRandom& random, int64_t nowMs, uint32_t)
{
    const QString shortName = shortNameOf(company);
    QJsonArray subsidiaries;
    for (size_t i = 0; i < std::size(kSubsidiaryForms); ++i) {
        const SubsidiaryForm& form = kSubsidiaryForms[i];
        // Leaves out about a fifth of the forms, so that groups differ in their list. The draw is
        // taken for a skipped form as well, which keeps the count of draws the same for each
        // company.
        if (random.uniform() < 0.2)
            continue;
        subsidiaries.append(QJsonObject{{QStringLiteral("name"), subsidiaryName(company, i)},
                                        {QStringLiteral("jurisdiction"), QString::fromUtf8(form.jurisdiction)},
                                        {QStringLiteral("offshore"), form.offshore}});
    }
    QJsonArray formerNames;
    // An empty string means the company has had no other name, and the array then stays empty. The
    // pointer is read without a check, so it must not be null.
    if (*company.formerName)
        formerNames.append(QString::fromUtf8(company.formerName));
    const int year = lastFiledYear(nowMs);
    const QJsonObject identity{{QStringLiteral("name"), QString::fromUtf8(company.name)},
                               {QStringLiteral("cik"), QString::fromLatin1(company.cik)},
                               {QStringLiteral("sic_description"), QString::fromUtf8(company.industry)},
                               {QStringLiteral("incorporated"), QStringLiteral("DE")},
                               {QStringLiteral("hq"), QString::fromUtf8(company.headquarters)},
                               {QStringLiteral("former_names"), formerNames}};
    const QJsonObject profile{{QStringLiteral("wikidata_id"), inventedWikidataId(random)},
                              {QStringLiteral("founded"), QString::fromLatin1(company.founded)},
                              {QStringLiteral("employees"), company.employees},
                              {QStringLiteral("employees_as_of"), QStringLiteral("%1-12-31").arg(year)},
                              {QStringLiteral("industry"), QString::fromUtf8(company.industry)},
                              {QStringLiteral("isin"), inventedIsin(random)},
                              {QStringLiteral("exchange"), QString::fromLatin1(company.exchange)},
                              {QStringLiteral("brands"), QJsonArray{shortName}}};
    // The ranges are chosen so that the two shares cannot pass 100 % together: insiders reach at
    // most 12.1 and institutions at most 85, for uniform draws between 0 and 1.
    const QJsonObject ownership{{QStringLiteral("insiders_pct"), std::round((0.1 + random.uniform() * 12.0) * 100) / 100},
                                {QStringLiteral("institutions_pct"), std::round((55.0 + random.uniform() * 30.0) * 100) / 100},
                                {QStringLiteral("institutions_count"), int(3000 + random.below(4000))}};
    // Falls between 25 January and 23 February of the year after the fiscal year. That agrees with
    // lastFiledYear, which takes the report as filed from March on.
    const QDate filed = QDate(year + 1, 1, 25).addDays(random.below(30));
    return {{QStringLiteral("symbol"), QString::fromLatin1(company.symbol)},
            {QStringLiteral("data_state"), QStringLiteral("live")},
            {QStringLiteral("identity"), identity},
            {QStringLiteral("profile"), profile},
            {QStringLiteral("ownership"), ownership},
            {QStringLiteral("subsidiaries"), subsidiaries},
            {QStringLiteral("sub_source"), QJsonObject{{QStringLiteral("form"), QStringLiteral("10-K")},
                                                       {QStringLiteral("filed"), filed.toString(Qt::ISODate)}}}};
}

// Each pair is the kind sent as a key, followed by the wording that says what the percentage is a
// share of.
constexpr const char* kConcentrationKinds[][2] = {
    {"customer", "largest customer, share of revenue"},
    {"geographic", "revenue from outside the United States"},
    {"supplier", "largest supplier, share of cost of revenue"},
};

QJsonObject relationshipsDocument(const StandinCompany& company, TapeRandom& random)
{
    // The firms a filing mentions are invented issuers: a mention is a fact of the filing, and
    // no listed company is given one it never made.
    QJsonArray mentions;
    // Gives 10 to 17 mentions, since below(8) yields 0 to 7.
    const int named = 10 + int(random.below(8));
    for (int i = 0; i < named; ++i) {
        const Issuer issuer = inventedIssuer(random);
        mentions.append(QJsonObject{{QStringLiteral("name"), issuer.name},
                                    {QStringLiteral("ticker"), random.uniform() < 0.7 ? issuer.ticker : QString()},
                                    {QStringLiteral("count"), int(1 + random.below(14))}});
    }
    QJsonArray concentration;
    // Each percentage is drawn by itself, from 8 up to 53 with one decimal. They are shares of
    // different totals, so they need not add up to 100.
    for (const auto& kind : kConcentrationKinds)
        concentration.append(QJsonObject{{QStringLiteral("kind"), QString::fromLatin1(kind[0])},
                                         {QStringLiteral("pct"), std::round((8.0 + random.uniform() * 45.0) * 10) / 10},
                                         {QStringLiteral("basis"), QString::fromLatin1(kind[1])}});
    QJsonArray children;
    const int childCount = 4 + int(random.below(10));
    // Lists at most eight names while children_total keeps the full count: a group of 13 shows 8
    // names beside a total of 13. Doubling the index takes every other legal form, 0, 2, 4 up to
    // 14, for a wider spread of countries.
    for (int i = 0; i < std::min(childCount, 8); ++i)
        children.append(subsidiaryName(company, size_t(i) * 2));
    const QJsonObject lei{{QStringLiteral("lei"), inventedLei(random)},
                          {QStringLiteral("children_total"), childCount},
                          {QStringLiteral("children"), children}};
    return {{QStringLiteral("symbol"), QString::fromLatin1(company.symbol)},
            {QStringLiteral("mentions"), mentions},
            {QStringLiteral("concentration"), concentration},
            {QStringLiteral("lei"), lei}};
}

// The quarter a company's usual figures (its yearly revenue, margins, buybacks) describe; the
// quarters before and after it are grown back and forth from there.
const QDate kFiguresStandOn(2026, 6, 30);

// One row of the statements. The unit is not only shown: it also decides how the row's values are
// rounded.
struct SheetLine {
    const char* section;
    const char* label;
    const char* key;
    const char* unit;
};

// The order is tied to the quarterValues array in financialsDocument, which is matched to it by
// position alone. A line added, removed or moved here needs the same change there.
constexpr SheetLine kSheetLines[] = {
    {"income", "Revenue", "revenue", "USD"},
    {"income", "Gross profit", "grossProfit", "USD"},
    {"income", "Operating income", "opIncome", "USD"},
    {"income", "Net income", "netIncome", "USD"},
    {"income", "Diluted EPS", "epsDiluted", "USD/shares"},
    {"balance", "Cash and equivalents", "cash", "USD"},
    {"balance", "Total assets", "assets", "USD"},
    {"balance", "Total liabilities", "liabilities", "USD"},
    {"balance", "Stockholders' equity", "equity", "USD"},
    {"balance", "Shares outstanding", "sharesOutstanding", "shares"},
    {"cashflow", "Operating cash flow", "ocf", "USD"},
    {"cashflow", "Capital expenditure", "capex", "USD"},
    {"cashflow", "Share repurchases", "buybacks", "USD"},
};

// Leaves the shared random stream alone and makes a fresh one for each quarter from the seed, the
// company and the end date. Quarters can then drop out of the window without shifting the figures
// of those that remain.
QJsonObject financialsDocument(const StandinCompany& company, TapeRandom&, int64_t nowMs, uint32_t seed)
{
    const std::vector<FiscalQuarter> quarters = filedQuarters(nowMs, 8);
    // Divides the net income for the per-share figure further down, so it must not be zero.
    const double shares = sharesOutstanding(company);
    const double growth = company.revenueGrowthPct / 100.0;
    const QString subject = QStringLiteral("financials/") + QLatin1String(company.symbol);
    QJsonArray periods;
    for (const FiscalQuarter& quarter : quarters)
        periods.append(QJsonObject{{QStringLiteral("label"), quarter.label}});
    QJsonArray rows;
    // One array for each sheet line. The loop below goes quarter by quarter but appends to all the
    // lines, so position q in each array belongs to period q, newest first.
    std::vector<QJsonArray> values(std::size(kSheetLines));
    QJsonArray derived;
    for (size_t q = 0; q < quarters.size(); ++q) {
        // A quarter's figures follow its own end date, so a filed quarter reads the same whenever
        // asked; the share count is the company's one count at every clock.
        TapeRandom draw = datedRandom(seed, subject, quarters[q].end);
        // Negative for quarters before the reference date and positive after it, in fractions of a
        // year.
        const double years = double(kFiguresStandOn.daysTo(quarters[q].end)) / 365.25;
        // Starts from a quarter of the yearly revenue and compounds the growth by the distance in
        // time. With 400 a year and 20 % growth, a quarter one year before the reference date
        // comes to about 83.3 instead of 100, before some 3 % of noise. Growth must be above -100
        // %, or the power has no usable result.
        const double revenue = company.revenueTtm / 4.0 * std::pow(1.0 + growth, years) * (1.0 + 0.03 * draw.normal());
        const double gross = revenue * company.grossMarginPct / 100.0;
        // Takes the second draw of the quarter's stream, after the one for revenue. The net margin
        // thus moves a little from quarter to quarter while the gross margin stays fixed.
        const double net = revenue * company.netMarginPct / 100.0 * (1.0 + 0.05 * draw.normal());
        const double assets = company.revenueTtm * (0.9 - 0.08 * years);
        // Equity is 45 % of assets and liabilities are entered as the remainder, so the two sides
        // of the balance sheet agree before rounding.
        const double equity = assets * 0.45;
        // Thirteen values in the order of kSheetLines. The loop below counts by that table, so a
        // value missing here would make it read past the end of this array.
        const double quarterValues[] = {revenue, gross, net * 1.2, net, net / shares, assets * 0.12, assets,
                                        assets - equity, equity, shares, net * 1.15,
                                        revenue * 0.06, company.buybackPerYear / 4.0};
        // Dollars and shares as whole numbers, per-share figures to the cent.
        for (size_t line = 0; line < std::size(kSheetLines); ++line) {
            // Earnings of 2.3456 per share become 2.35 with a scale of 100, where a scale of 1
            // would leave 2. The comparison is by text, so the unit in the table must be spelled
            // exactly like this.
            const double scale = QLatin1String(kSheetLines[line].unit) == QLatin1String("USD/shares") ? 100.0 : 1.0;
            values[line].append(std::round(quarterValues[line] * scale) / scale);
        }
        // One flag for each period, shared by all rows. A fourth quarter has no 10-Q of its own,
        // so its figures are worked out from the annual report, and the flag says so.
        derived.append(quarters[q].fourth ? 1 : 0);
    }
    // Runs after all quarters are in, because a JSON object takes the array as it is at that
    // moment and would not see later additions.
    for (size_t line = 0; line < std::size(kSheetLines); ++line) {
        const SheetLine& sheet = kSheetLines[line];
        rows.append(QJsonObject{{QStringLiteral("section"), QString::fromLatin1(sheet.section)},
                                {QStringLiteral("label"), QString::fromUtf8(sheet.label)},
                                {QStringLiteral("key"), QString::fromLatin1(sheet.key)},
                                {QStringLiteral("unit"), QString::fromLatin1(sheet.unit)},
                                {QStringLiteral("values"), values[line]},
                                {QStringLiteral("derived"), derived}});
    }
    return {{QStringLiteral("symbol"), QString::fromLatin1(company.symbol)},
            {QStringLiteral("data_state"), QStringLiteral("live")},
            {QStringLiteral("periods"), periods},
            {QStringLiteral("rows"), rows}};
}

// Covers three years of quarters, newest first, so the first four passes of the loop make up the
// trailing twelve months. A company that pays no dividend or buys back no shares gets an empty
// array for it.
QJsonObject capitalReturnsDocument(const StandinCompany& company, TapeRandom&, int64_t nowMs, uint32_t seed)
{
    const std::vector<FiscalQuarter> quarters = filedQuarters(nowMs, 12);
    QJsonArray dividends;
    QJsonArray buybacks;
    double ttmDividend = 0;
    double ttmBuyback = 0;
    for (size_t q = 0; q < quarters.size(); ++q) {
        const FiscalQuarter& quarter = quarters[q];
        // Builds the row shape that dividends and buybacks share. It refers to the current
        // quarter, so it is only usable within this pass of the loop.
        const auto row = [&quarter](double value) {
            return QJsonObject{{QStringLiteral("period"), quarter.label},
                               {QStringLiteral("start"), quarter.start.toString(Qt::ISODate)},
                               {QStringLiteral("end"), quarter.end.toString(Qt::ISODate)},
                               {QStringLiteral("val"), value}};
        };
        if (company.dividendPerQuarter > 0) {
            // Raised once a year, some 4 % at a time, counted from the quarter's own date.
            const double years = std::floor(double(kFiguresStandOn.daysTo(quarter.end)) / 365.25);
            // The whole-year count is rounded down, also below zero. The quarter ending 31 March
            // 2026 lies 91 days before the reference date, which gives -1, so a dividend of 0.50
            // was 0.50 / 1.04 = 0.4808 then.
            const double dividend = company.dividendPerQuarter * std::pow(1.04, years);
            dividends.append(row(std::round(dividend * 10000.0) / 10000.0));
            // Adds the unrounded dividend, and the total is rounded once at the end, so it can
            // differ from the sum of the four rows in the last decimal.
            ttmDividend += q < 4 ? dividend : 0.0;
        }
        if (company.buybackPerYear > 0) {
            TapeRandom draw = datedRandom(seed, QStringLiteral("buybacks/") + QLatin1String(company.symbol), quarter.end);
            // Varies a quarter of the yearly amount between 70 % and 130 % and rounds it to whole
            // millions. For 4 billion a year and a draw of 0.25 the result is 1 billion * 0.85, or
            // 850 million.
            const double buyback = std::round(company.buybackPerYear / 4.0 * (0.7 + 0.6 * draw.uniform()) / 1e6) * 1e6;
            buybacks.append(row(buyback));
            // Adds the rounded amount, so this total equals the sum of the four newest rows.
            ttmBuyback += q < 4 ? buyback : 0.0;
        }
    }
    QJsonObject document{{QStringLiteral("symbol"), QString::fromLatin1(company.symbol)},
                         {QStringLiteral("dividends"), dividends},
                         {QStringLiteral("buybacks"), buybacks}};
    // The total is left out, not sent as zero, when there is nothing to add up. The buyback total
    // below follows the same rule.
    if (!dividends.isEmpty())
        document.insert(QStringLiteral("ttm_div"), std::round(ttmDividend * 10000.0) / 10000.0);
    if (!buybacks.isEmpty())
        document.insert(QStringLiteral("ttm_buyback"), ttmBuyback);
    return document;
}

// Nine tests, which the score is counted from. The "scored" value in scorecardDocument is written
// as a plain 9 and must follow any change in their number.
constexpr const char* kPiotroskiTests[] = {
    "Positive net income",        "Positive operating cash flow", "Return on assets improving",
    "Cash flow above net income", "Long-term leverage falling",   "Current ratio improving",
    "No new shares issued",       "Gross margin improving",       "Asset turnover improving",
};

// Both limits belong to the grey zone: 2.99 and 1.81 are grey, 3.00 is safe and 1.80 is distress.
QString altmanZoneOf(double z)
{
    return z > 2.99 ? QStringLiteral("safe") : z >= 1.81 ? QStringLiteral("grey") : QStringLiteral("distress");
}

// Builds the score by drawing each test's result and counting the passes, so the score and the
// list of tests agree. The altman, quality and history parts are worked out separately and do not
// follow from the tests.
QJsonObject scorecardDocument(const StandinCompany& company, TapeRandom& random, int64_t nowMs, uint32_t)
{
    const int year = lastFiledYear(nowMs);
    // The chance that a single test passes. It favours companies with a net margin above 20 %; one
    // at exactly 20 gets the lower chance.
    const double passShare = company.netMarginPct > 20 ? 0.85 : 0.6;
    QJsonArray tests;
    int score = 0;
    for (const char* label : kPiotroskiTests) {
        const bool pass = random.uniform() < passShare;
        score += pass ? 1 : 0;
        const double current = 5.0 + random.uniform() * 30.0;
        const double prior = current * (pass ? 0.9 : 1.1);
        tests.append(QJsonObject{{QStringLiteral("label"), QString::fromUtf8(label)},
                                 {QStringLiteral("detail"), QStringLiteral("FY%1 %2 vs FY%3 %4")
                                                                .arg(QString::number(year),
                                                                     QString::number(current, 'f', 1),
                                                                     QString::number(year - 1),
                                                                     QString::number(prior, 'f', 1))},
                                 {QStringLiteral("pass"), pass}});
    }
    // A net margin of 20 gives 2 + 5 plus a draw, so between 7 and 8 and safe; a margin of -8
    // gives 0 plus the draw, which is distress. The zone is judged on this exact value, while the
    // document shows it with two decimals.
    const double z = 2.0 + company.netMarginPct / 4.0 + random.uniform();
    const QJsonObject quality{
        {QStringLiteral("accrualsRatio"), std::round((random.normal() * 0.04 - 0.03) * 1000) / 1000},
        {QStringLiteral("cashConversion"), std::round((0.9 + random.uniform() * 0.5) * 100) / 100},
        {QStringLiteral("dilutionPct"), std::round((random.normal() * 1.2 - 0.8) * 100) / 100}};
    QJsonArray history;
    // Counts down so that the oldest year comes first, the reverse of the quarterly sheets, which
    // start with the newest.
    for (int back = 4; back >= 0; --back) {
        // Takes the growth out again for each year back: 121 at 10 % growth was 100 two years
        // before. The newest year equals the trailing revenue itself. Growth of exactly -100 %
        // would divide by zero.
        const double revenue = company.revenueTtm / std::pow(1.0 + company.revenueGrowthPct / 100.0, back);
        history.append(QJsonObject{{QStringLiteral("label"), QStringLiteral("FY%1").arg(year - back)},
                                   {QStringLiteral("revenue"), std::round(revenue)},
                                   {QStringLiteral("fcf"), std::round(revenue * company.netMarginPct / 100.0 * 0.95)},
                                   {QStringLiteral("netIncome"), std::round(revenue * company.netMarginPct / 100.0)},
                                   {QStringLiteral("grossMargin"), company.grossMarginPct}});
    }
    return {{QStringLiteral("symbol"), QString::fromLatin1(company.symbol)},
            {QStringLiteral("data_state"), QStringLiteral("live")},
            {QStringLiteral("name"), QString::fromUtf8(company.name)},
            {QStringLiteral("fiscal"), QJsonObject{{QStringLiteral("current"), QStringLiteral("FY%1").arg(year)},
                                                   {QStringLiteral("prior"), QStringLiteral("FY%1").arg(year - 1)}}},
            {QStringLiteral("piotroski"), QJsonObject{{QStringLiteral("score"), score},
                                                      {QStringLiteral("scored"), 9},
                                                      {QStringLiteral("tests"), tests}}},
            {QStringLiteral("altman"), QJsonObject{{QStringLiteral("z"), std::round(z * 100.0) / 100.0},
                                                   {QStringLiteral("zone"), altmanZoneOf(z)}}},
            {QStringLiteral("quality"), quality},
            {QStringLiteral("history"), history}};
}

// Used for the subject and for its peers, so both sides of the comparison have the same keys and
// rounding. A figure that is NaN has no key in the row.
QJsonObject peerRow(const FilerFigures& figures)
{
    QJsonObject row{{QStringLiteral("symbol"), figures.ticker},
                    {QStringLiteral("name"), figures.name},
                    {QStringLiteral("financial"), figures.financial}};
    insertFigure(row, QStringLiteral("revenue"), figures.revenue);
    insertFigure(row, QStringLiteral("gross_margin"), figures.grossMargin);
    insertFigure(row, QStringLiteral("rev_growth"), figures.revenueGrowth);
    insertFigure(row, QStringLiteral("cash_conversion"), figures.cashConversion);
    insertFigure(row, QStringLiteral("f_score"), figures.fScore);
    if (!figures.financial)
        insertFigure(row, QStringLiteral("z_double_prime"), figures.zDoublePrime);
    return row;
}

// Takes the figure as a pointer to member, so one function serves each column. Only filers that
// report the figure count, and "n" tells how many did; if none did, the result is an empty object.
QJsonObject medianOf(const std::vector<FilerFigures>& peers, double FilerFigures::*field)
{
    std::vector<double> values;
    for (const FilerFigures& peer : peers)
        if (!std::isnan(peer.*field))
            values.push_back(peer.*field);
    if (values.empty())
        return {};
    // Sorting relies on the filter above, since NaN has no place in an order and would break the
    // sort.
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    // An odd count has a middle value; an even one takes the mean of the two around it. For 10,
    // 20, 40 and 50, mid is 2 and the median is (20 + 40) / 2 = 30.
    const double median = values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
    return {{QStringLiteral("value"), std::round(median * 100.0) / 100.0}, {QStringLiteral("n"), int(values.size())}};
}

// The limit is the exact number of peers returned, not a maximum, and must be at least 1; the
// caller checks that. The subject is kept out of its own peer group.
QJsonObject peerComparisonDocument(const StandinCompany& company, TapeRandom& random, int limit)
{
    const FilerFigures subject = listedFigures(company);
    // Gives the invented peers the subject's own industry. The financial flag is set to false, so
    // none of them has its margins blanked.
    const IndustryCode industry{company.sic, company.industry, false};
    // The listed companies of its industry, then of its sector, fill half the table; filers
    // that list no stock, the rest.
    std::vector<FilerFigures> peers;
    // Goes through the companies twice, first for the same industry code and then for others of
    // the same sector, so the closest matches take the places first.
    for (const bool sameIndustry : {true, false}) {
        for (const StandinCompany& other : standinCompanies()) {
            // The subject is recognised by its address, so it must be an element of the list
            // itself. The codes are compared as text because equal strings may lie at different
            // addresses. With a limit of 10 at most 5 listed companies get in; with a limit of 1,
            // none.
            if (&other == &company || QLatin1String(other.sector) != QLatin1String(company.sector) ||
                (QLatin1String(other.sic) == QLatin1String(company.sic)) != sameIndustry || int(peers.size()) >= limit / 2)
                continue;
            peers.push_back(listedFigures(other));
        }
    }
    // Fills whatever the listed companies left open: with a limit of 10 and 3 of them found, 7 are
    // invented.
    while (int(peers.size()) < limit)
        peers.push_back(inventedFigures(random, &industry));
    peers.resize(size_t(limit));
    // Puts listed and invented filers into one order by size, as the basis text promises. The
    // medians below do not depend on it.
    std::sort(peers.begin(), peers.end(), [](const FilerFigures& a, const FilerFigures& b) { return a.revenue > b.revenue; });
    QJsonArray rows;
    for (const FilerFigures& peer : peers)
        rows.append(peerRow(peer));
    const QJsonObject medians{{QStringLiteral("grossMargin"), medianOf(peers, &FilerFigures::grossMargin)},
                              {QStringLiteral("revGrowth"), medianOf(peers, &FilerFigures::revenueGrowth)},
                              {QStringLiteral("cashConv"), medianOf(peers, &FilerFigures::cashConversion)},
                              {QStringLiteral("f"), medianOf(peers, &FilerFigures::fScore)},
                              {QStringLiteral("zpp"), medianOf(peers, &FilerFigures::zDoublePrime)}};
    return {{QStringLiteral("symbol"), subject.ticker},
            {QStringLiteral("data_state"), QStringLiteral("live")},
            {QStringLiteral("peer_basis"), QStringLiteral("SIC %1 · %2 and its sector · %3 largest filers by revenue")
                                               .arg(subject.sic, subject.industry, QString::number(peers.size()))},
            {QStringLiteral("subject"), peerRow(subject)},
            {QStringLiteral("medians"), medians},
            {QStringLiteral("peers"), rows}};
}

// Ties a name to a figure. The same name is the key in a row and the value the "sort" query
// accepts.
struct ScreenerField {
    const char* key;
    double FilerFigures::*field;
};

// The order decides what can be sorted by. The last three, cashToAssets, fScore and zDoublePrime,
// appear in the rows but are refused as a sort; a field inserted higher up would push currentRatio
// out of the sortable ones.
constexpr ScreenerField kScreenerFields[] = {
    {"revenue", &FilerFigures::revenue},         {"revenueGrowth", &FilerFigures::revenueGrowth},
    {"grossMargin", &FilerFigures::grossMargin}, {"opMargin", &FilerFigures::opMargin},
    {"netMargin", &FilerFigures::netMargin},     {"roe", &FilerFigures::roe},
    {"fcf", &FilerFigures::fcf},                 {"fcfMargin", &FilerFigures::fcfMargin},
    {"debtToEquity", &FilerFigures::debtToEquity}, {"currentRatio", &FilerFigures::currentRatio},
    {"cashToAssets", &FilerFigures::cashToAssets}, {"fScore", &FilerFigures::fScore},
    {"zDoublePrime", &FilerFigures::zDoublePrime},
};
// The first ten fields are the ones a header click sorts by.
constexpr size_t kScreenerSortFields = 10;

// The rule is text for the reader and the function is what filters. Nothing links them, so a
// changed threshold has to be changed in both.
struct Screen {
    const char* key;
    const char* label;
    const char* rule;
    bool (*passes)(const FilerFigures&);
};

// A bank or insurer with blanked figures fails all of these but "growth", because a comparison
// with NaN is false. That holds for the distress screen too: an unreported ratio does not count as
// a low one.
constexpr Screen kScreens[] = {
    {"quality", "Quality compounders", "gross margin ≥ 40% · ROE ≥ 15% · F-score ≥ 7",
     [](const FilerFigures& f) { return f.grossMargin >= 40 && f.roe >= 15 && f.fScore >= 7; }},
    {"growth", "High growth", "revenue growth ≥ 25%", [](const FilerFigures& f) { return f.revenueGrowth >= 25; }},
    {"cash", "Cash machines", "FCF margin ≥ 20%", [](const FilerFigures& f) { return f.fcfMargin >= 20; }},
    {"balance", "Fortress balance sheets", "D/E ≤ 0.3 · current ratio ≥ 2",
     [](const FilerFigures& f) { return f.debtToEquity <= 0.3 && f.currentRatio >= 2; }},
    {"distress", "Distress watch", "Z'' < 1.1 or current ratio < 0.8",
     [](const FilerFigures& f) { return f.zDoublePrime < 1.1 || f.currentRatio < 0.8; }},
};

// The number the universe is filled up to. Listed companies are all taken in first, so it would be
// larger only if they alone exceeded this.
constexpr int kScreenerUniverse = 260;

// The whole universe, the same for every screen and sort, drawn from the fiscal year its figures
// were filed for: one set of filers and figures until the next year's filings.
std::vector<FilerFigures> screenerUniverse(uint32_t seed, int64_t nowMs)
{
    // The fiscal year is part of the seed, so the invented filers stay the same from one March to
    // the next.
    TapeRandom random(tapeSeed(seed, QStringLiteral("stock-screener universe"), uint64_t(lastFiledYear(nowMs))));
    std::vector<FilerFigures> universe;
    QSet<QString> taken;
    for (const StandinCompany& company : standinCompanies()) {
        universe.push_back(listedFigures(company));
        taken.insert(universe.back().ticker);
    }
    // Each filer once: a second draw of a company is not a second filer.
    while (int(universe.size()) < kScreenerUniverse) {
        // A rejected duplicate has still used its draws, which does no harm since the same seed
        // repeats the same rejections. The loop ends only if the invented issuers offer enough
        // different tickers to reach the target.
        FilerFigures figures = inventedFigures(random);
        if (!taken.contains(figures.ticker)) {
            // The ticker is stored before the filer is moved into the list, because the move may
            // leave its strings empty.
            taken.insert(figures.ticker);
            universe.push_back(std::move(figures));
        }
    }
    return universe;
}

// One shape for refused queries: status 400 with the reason under "error".
HttpReply refusalOf(const QString& reason)
{
    return HttpReply::json(400, {{QStringLiteral("error"), reason}});
}

// Checks the whole query before building anything, so a bad parameter is refused without the cost
// of drawing the universe. Then it filters, sorts and cuts, in that order.
HttpReply screenerReply(const HttpRequest& request, const Market& market)
{
    const QString screenKey = request.queryItem(QStringLiteral("screen"));
    // A missing and an empty parameter are treated alike: sorting is by revenue and, below, in
    // descending order.
    const QString sortKey = request.queryItem(QStringLiteral("sort")).isEmpty() ? QStringLiteral("revenue")
                                                                                 : request.queryItem(QStringLiteral("sort"));
    const QString dir = request.queryItem(QStringLiteral("dir")).isEmpty() ? QStringLiteral("desc")
                                                                           : request.queryItem(QStringLiteral("dir"));
    const Screen* screen = nullptr;
    for (const Screen& candidate : kScreens)
        if (screenKey == QLatin1String(candidate.key))
            screen = &candidate;
    // No screen at all is allowed and means the full universe, while an unknown name is refused.
    // The name is cut to 40 characters so that a long query is not sent back in full.
    if (!screenKey.isEmpty() && !screen)
        return refusalOf(QStringLiteral("unknown screen: %1").arg(screenKey.left(40)));
    const ScreenerField* sort = nullptr;
    // Looks only through the sortable fields at the head of the table, so a name that exists
    // further down is still unknown here.
    for (size_t i = 0; i < kScreenerSortFields; ++i)
        if (sortKey == QLatin1String(kScreenerFields[i].key))
            sort = &kScreenerFields[i];
    if (!sort)
        return refusalOf(QStringLiteral("unknown sort: %1").arg(sortKey.left(40)));
    if (dir != QLatin1String("asc") && dir != QLatin1String("desc"))
        return refusalOf(QStringLiteral("dir must be asc or desc"));
    // Starts as true because the default of 120 does not go through the conversion. Text such as
    // "abc", or a number too large for an int, sets it to false.
    bool limitOk = true;
    const QString limitText = request.queryItem(QStringLiteral("limit"));
    const int limit = limitText.isEmpty() ? 120 : limitText.toInt(&limitOk);
    if (!limitOk || limit < 1 || limit > 500)
        return refusalOf(QStringLiteral("limit must be 1 to 500"));

    std::vector<FilerFigures> matched;
    const std::vector<FilerFigures> universe = screenerUniverse(market.seed(), market.nowMs());
    for (const FilerFigures& filer : universe)
        if (!screen || screen->passes(filer))
            matched.push_back(filer);
    const bool descending = dir == QLatin1String("desc");
    // Filers without the figure go last either way.
    std::stable_sort(matched.begin(), matched.end(), [sort, descending](const FilerFigures& a, const FilerFigures& b) {
        const double x = a.*(sort->field);
        const double y = b.*(sort->field);
        // Puts a reported figure before a missing one in both directions, and treats two missing
        // ones as equal. Without this branch, comparisons with NaN would break the consistent
        // order that the sort requires.
        if (std::isnan(x) || std::isnan(y))
            return !std::isnan(x) && std::isnan(y);
        return descending ? x > y : x < y;
    });
    QJsonArray rows;
    // The cut comes after sorting, so the rows are the top of the whole match. "matched" below
    // still counts all of them: 180 matches with the default limit give 120 rows.
    for (size_t i = 0; i < matched.size() && int(i) < limit; ++i) {
        QJsonObject row{{QStringLiteral("ticker"), matched[i].ticker}, {QStringLiteral("name"), matched[i].name}};
        for (const ScreenerField& field : kScreenerFields)
            insertFigure(row, QString::fromLatin1(field.key), matched[i].*(field.field));
        rows.append(row);
    }
    // The list of screens is sent with each successful reply, whichever screen was chosen, so the
    // panel can offer the others.
    QJsonArray screens;
    for (const Screen& candidate : kScreens)
        screens.append(QJsonObject{{QStringLiteral("key"), QString::fromLatin1(candidate.key)},
                                   {QStringLiteral("label"), QString::fromUtf8(candidate.label)},
                                   {QStringLiteral("rule"), QString::fromUtf8(candidate.rule)}});
    // Flows such as revenue cover the whole fiscal year, while balance sheet figures hold for its
    // last day, hence two kinds of period.
    const int year = lastFiledYear(market.nowMs());
    const QJsonObject period{{QStringLiteral("durations"), QStringLiteral("FY%1").arg(year)},
                             {QStringLiteral("prior"), QStringLiteral("FY%1").arg(year - 1)},
                             {QStringLiteral("instants"), QStringLiteral("%1-12-31").arg(year)}};
    QJsonObject document{{QStringLiteral("rows"), rows},
                         {QStringLiteral("screens"), screens},
                         {QStringLiteral("matched"), int(matched.size())},
                         {QStringLiteral("universe"), int(universe.size())},
                         {QStringLiteral("period"), period}};
    // Present only when a screen was asked for; without one the key is missing.
    if (screen)
        document.insert(QStringLiteral("screen"), QJsonObject{{QStringLiteral("label"), QString::fromUtf8(screen->label)},
                                                              {QStringLiteral("rule"), QString::fromUtf8(screen->rule)}});
    return HttpReply::json(200, document);
}

constexpr const char* kRiskLedes[] = {
    "We depend on a limited number of third parties to manufacture and assemble our products",
    "Changes in trade policy, including new tariffs and export controls, could reduce demand",
    "Our operations could be disrupted by cyber attacks on our systems or those of our vendors",
    "New rules on the use of artificial intelligence may increase our compliance costs",
    "We face intense competition and may lose share to companies with greater resources",
    "Fluctuations in foreign exchange rates may reduce our reported revenue",
    "Our results may vary from quarter to quarter because of seasonal demand",
    "We may not realise the expected benefits of acquisitions we have made or will make",
    "Climate-related events could disrupt our supply chain and our data centres",
    "Adverse rulings in pending litigation could require changes to our business practices",
    "Concentration of our revenue among a few large customers exposes us to their decisions",
    "Higher interest rates could increase our cost of borrowing and reduce customer spending",
};

QJsonObject filingDiffDocument(const StandinCompany& company, TapeRandom& random, int64_t nowMs, uint32_t)
{
    const int year = lastFiledYear(nowMs);
    QJsonArray added;
    QJsonArray removed;
    // A single draw sorts each lede: below 0.3 it was added, from 0.3 to below 0.45 it was
    // removed, and otherwise it is not listed. No lede can therefore be both added and removed.
    for (const char* lede : kRiskLedes) {
        const double draw = random.uniform();
        if (draw < 0.3)
            added.append(QJsonObject{{QStringLiteral("lede"), QString::fromUtf8(lede)}});
        else if (draw < 0.45)
            removed.append(QJsonObject{{QStringLiteral("lede"), QString::fromUtf8(lede)}});
    }
    // These counts have no text behind them, unlike the added and removed ones, which are the
    // lengths of their arrays.
    const int unchanged = 40 + int(random.below(40));
    const int rewritten = int(random.below(6));
    const int edited = 4 + int(random.below(12));
    // Removed passages count as well, so the total covers both years' text. It is at least 44,
    // from 40 unchanged and 4 edited, so the division below is never by zero.
    const int total = unchanged + rewritten + edited + int(added.size()) + int(removed.size());
    // The share of passages that are not unchanged. With 60 unchanged, 2 rewritten, 8 edited, 4
    // added and 2 removed, 16 of 76 gives 21.
    const int churn = int(std::lround(100.0 * double(total - unchanged) / double(total)));
    const QJsonObject counts{{QStringLiteral("added"), int(added.size())},   {QStringLiteral("removed"), int(removed.size())},
                             {QStringLiteral("rewritten"), rewritten},       {QStringLiteral("edited"), edited},
                             {QStringLiteral("unchanged"), unchanged},       {QStringLiteral("churnPct"), churn}};
    return {{QStringLiteral("symbol"), QString::fromLatin1(company.symbol)},
            {QStringLiteral("data_state"), QStringLiteral("live")},
            {QStringLiteral("periods"), QJsonObject{{QStringLiteral("prior"), QString::number(year - 1)},
                                                    {QStringLiteral("current"), QString::number(year)}}},
            {QStringLiteral("riskFactors"), QJsonObject{{QStringLiteral("available"), true},
                                                        {QStringLiteral("counts"), counts},
                                                        {QStringLiteral("suspectHighChurn"), churn > 50},
                                                        {QStringLiteral("added"), added},
                                                        {QStringLiteral("removed"), removed}}}};
}

// The answer for a symbol with no SEC filings, as each company panel reads one.
QJsonObject noFilerDocument(const QString& path, const QString& symbol)
{
    // Capital returns has no data_state key, so an unknown symbol reads like a company that pays
    // nothing out. The other panels are told by a state, and the peer comparison uses a different
    // word for it than the rest.
    if (path.endsWith(QLatin1String("/capital-returns")))
        return {{QStringLiteral("symbol"), symbol},
                {QStringLiteral("dividends"), QJsonArray{}},
                {QStringLiteral("buybacks"), QJsonArray{}}};
    if (path.endsWith(QLatin1String("/peer-comparison")))
        return {{QStringLiteral("symbol"), symbol}, {QStringLiteral("data_state"), QStringLiteral("no_such_symbol")}};
    return {{QStringLiteral("symbol"), symbol}, {QStringLiteral("data_state"), QStringLiteral("no_filer")}};
}

using CompanyDocument = QJsonObject (*)(const StandinCompany&, TapeRandom&, int64_t, uint32_t);

// Connects a path with the function that builds its document. All builders share one signature,
// and each leaves the parameters it does not need unnamed.
struct CompanyPath {
    const char* path;
    CompanyDocument document;  // null: built below with its own query
};

// The small function in the second entry adapts a builder that takes neither time nor seed. A path
// added here is served and also listed by companyDetailPaths.
constexpr CompanyPath kCompanyPaths[] = {
    {"/api/panels/corporate-blueprint", blueprintDocument},
    {"/api/panels/company-relationships",
     [](const StandinCompany& c, TapeRandom& r, int64_t, uint32_t) { return relationshipsDocument(c, r); }},
    {"/api/panels/financials", financialsDocument},
    {"/api/panels/capital-returns", capitalReturnsDocument},
    {"/api/panels/stock-scorecard", scorecardDocument},
    {"/api/panels/peer-comparison", nullptr},
    {"/api/panels/filing-diff", filingDiffDocument},
};

}  // namespace

// Returns nothing for a path outside this family, which is different from a refusal: a refused
// query is an answer with status 400.
std::optional<HttpReply> companyDetailReply(const HttpRequest& request, Market& market)
{
    const QString path = request.path();
    if (path == QLatin1String("/api/panels/stock-screener"))
        return screenerReply(request, market);
    const CompanyPath* route = nullptr;
    for (const CompanyPath& candidate : kCompanyPaths)
        if (path == QLatin1String(candidate.path))
            route = &candidate;
    if (!route)
        return std::nullopt;
    // The function passed in refers to local variables here, the path and the route among them, so
    // it can only be run while this call lasts.
    return symbolTableReply(request, market, [&](const QString& symbol, TapeRandom& random) {
        // The request symbol the panels send: "BRK.B" asks for "BRK".
        const StandinCompany* listed = standinCompanyFor(symbol);
        const StandinCompany* company = listed ? listed : standinCompanyFor(symbol.section(QLatin1Char('.'), 0, 0));
        // An unknown company is an ordinary answer with status 200, not an error. It comes before
        // the limit is checked, so a bad limit goes unnoticed for such a symbol.
        if (!company)
            return HttpReply::json(200, noFilerDocument(path, symbol));
        // Returns for all routes with a builder. Only the peer comparison has none, so the code
        // after this is for it alone.
        if (route->document)
            return HttpReply::json(200, route->document(*company, random, market.nowMs(), market.seed()));
        // Works as in the screener, but with a default of 10 and a maximum of 50.
        bool limitOk = true;
        const QString limitText = request.queryItem(QStringLiteral("limit"));
        const int limit = limitText.isEmpty() ? 10 : limitText.toInt(&limitOk);
        if (!limitOk || limit < 1 || limit > 50)
            return refusalOf(QStringLiteral("limit must be 1 to 50"));
        return HttpReply::json(200, peerComparisonDocument(*company, random, limit));
    });
}

// Returns the stems and the suffixes as separate entries, not joined into names. Both come from
// the tables the names are built from, so a new stem or form is included without a change here.
QStringList subsidiaryNameParts()
{
    return namesOf(kSubsidiaryStems) + namesOf(kSubsidiaryForms, &SubsidiaryForm::suffix);
}

// The screener path is added by hand because it has no entry in the route table; it takes no
// symbol and is handled before the routes are searched.
QStringList companyDetailPaths()
{
    QStringList paths{QStringLiteral("/api/panels/stock-screener")};
    for (const CompanyPath& candidate : kCompanyPaths)
        paths << QString::fromLatin1(candidate.path);
    return paths;
}

}  // namespace veltrane::standin
