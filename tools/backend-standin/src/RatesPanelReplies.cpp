/*
 * Builds the rates and credit panels that need more than one plain series, from the yield curve
 * and net liquidity to auctions, bank failures and credit trades. ratesPanelReply finds a panel by
 * its path and calls its function with PanelInputs. Figures come from the shared series through
 * ratesCreditHistory and ratesCreditValuesOn, from datedLevels for amounts set by seed and date,
 * or from a generator seeded with a date, so a past day reads the same later. Two panels draw from
 * the path's generator instead. Settlement dates go through one set of calendar helpers.
 */
#include "RatesPanelReplies.h"

#include "InventedNames.h"
#include "IssuerNames.h"
#include "RatesCreditReplies.h"
#include "SeriesDocument.h"
#include "TapeRandom.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include "ExchangeDays.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace veltrane::standin {

// Named, so that its helpers stay apart from those of the other answer files in one unity batch.
namespace rates_panels {
namespace {

// Lives for one call. `random` refers to a local generator of ratesPanelReply, and drawing from it
// advances it even though the struct is passed as const, so the order of draws is part of a
// panel's result. Only creditSpreadsAnswer and bankFinancialsAnswer use it.
struct PanelInputs {
    uint32_t seed;
    int64_t nowMs;
    QDate today;  // the stand-in's clock, in UTC
    TapeRandom& random;
};

double roundedTo(double value, int decimals)
{
    // std::round takes halves away from zero, for negative values too. With two decimals 4.3261
    // becomes 432.61, then 433, then 4.33.
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

QString isoDay(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// `count` settlement days before `date` (the day itself when count is 0 and it is one): the
// bond market's calendar, so nothing settles on a weekend or a holiday of its own.
QDate weekdaysBack(QDate date, int count)
{
    // The start is moved to an open day first, so a count of 0 already gives a valid settlement
    // day. Each later step goes back one calendar day and then to the nearest open day: one step
    // from a Monday passes Sunday and Saturday and lands on Friday, if that was open.
    date = bondDayOnOrBefore(date);
    for (int i = 0; i < count; ++i)
        date = bondDayOnOrBefore(date.addDays(-1));
    return date;
}

// The last settlement day before today: the newest day a daily figure is published for.
QDate lastBusinessDay(const QDate& today)
{
    // One day is taken off before the calendar is applied, so today itself is not returned even
    // when the market is open. On a Monday this gives the Friday before, or an earlier day if that
    // was a holiday.
    return weekdaysBack(today.addDays(-1), 0);
}

// The date of point `index` of a daily history of `count` points that ends with the
// stand-in's newest daily print.
QDate dailyPointDate(const QDate& today, int index, int count)
{
    // Index count - 1 is the newest print and index 0 lies count - 1 settlement days before it.
    // The result fits a history only if `count` is that history's full length.
    return weekdaysBack(lastObservation(Cadence::Daily, today), count - 1 - index);
}

double normalCdf(double z)
{
    // The complementary error function gives the lower tail directly: z = 0 gives 0.5 and z = -0.4
    // gives about 0.34.
    return 0.5 * std::erfc(-z / std::sqrt(2.0));
}

// Returns 0 for an empty history, so an unknown series key leads to a zero figure and not to a
// read past the end.
double latest(const std::vector<double>& values)
{
    return values.empty() ? 0.0 : values.back();
}

// A history `daysBack` points before its newest, or its oldest when shorter.
double pointsBack(const std::vector<double>& values, int daysBack)
{
    if (values.empty())
        return 0.0;
    // `daysBack` counts points, so it means weeks in a weekly history and quarters in a quarterly
    // one. It must not be negative. Too large a value is clamped: 21 back in a history of 10
    // points gives -12, then 0, the oldest, and a change measured from it covers a shorter time.
    const int index = std::max(0, static_cast<int>(values.size()) - 1 - daysBack);
    return values[static_cast<std::size_t>(index)];
}

// The dates of a weekly history of `count` points ending with the newest weekly print.
std::vector<QDate> weeklyDates(const QDate& today, int count)
{
    // A negative count gives an empty list. The list is filled from the back in steps of seven
    // calendar days, so the dates share one weekday and are not moved for holidays.
    std::vector<QDate> dates(static_cast<std::size_t>(std::max(count, 0)));
    QDate week = lastObservation(Cadence::Weekly, today);
    for (int i = count - 1; i >= 0; --i, week = week.addDays(-7))
        dates[static_cast<std::size_t>(i)] = week;
    return dates;
}

// A level that grows at about `growthPct` a year from `level` at 2026's start and strays from
// that trend by about `wobblePct`, one value per date: each date's figure is fixed by the seed
// and the date, so a release reads the same whenever it is asked.
std::vector<double> datedLevels(uint32_t seed, const char* key, Cadence cadence, double level, double growthPct,
                                double wobblePct, const std::vector<QDate>& dates)
{
    // With a level of 0 and a swing of 1 the series gives a bare distance from the trend, to six
    // decimals. The trend and the wobble are then added in the exponent, which keeps the result
    // positive. For 21600 growing 3.5 percent a year, one year after the anchor gives about 22356
    // at distance 0; a distance of 1 with a wobble of 1.0 raises that by about one percent. Dates
    // before the anchor have negative years and follow the trend backwards.
    const SeriesShape walk{key, 0.0, 1.0, 6, cadence};
    const std::vector<double> distances = seriesValuesOn(walk, seed, dates);
    const QDate anchor(2026, 1, 1);
    std::vector<double> values;
    for (std::size_t i = 0; i < dates.size(); ++i) {
        const double years = anchor.daysTo(dates[i]) / 365.25;
        values.push_back(level * std::exp(std::log1p(growthPct / 100.0) * years + wobblePct / 100.0 * distances[i]));
    }
    return values;
}

std::vector<QDate> monthlyDates(const QDate& newest, int count)
{
    std::vector<QDate> dates(static_cast<std::size_t>(std::max(count, 0)));
    // Each date is counted from `newest` and not from its neighbour. addMonths shortens a day that
    // a month does not have, so stepping from one to the next would lose it for good: from 31
    // March, February gives its last day, but January is still the 31st.
    for (int i = 0; i < count; ++i)
        dates[static_cast<std::size_t>(i)] = newest.addMonths(i - count + 1);
    return dates;
}

double percentChange(double now, double before)
{
    // A base of zero gives 0, because infinity or NaN has no JSON number.
    return before != 0 ? (now / before - 1.0) * 100.0 : 0.0;
}

template <typename T, std::size_t N>
const T& pick(TapeRandom& random, const std::array<T, N>& choices)
{
    // Returns a reference into `choices`, so the array must outlive the result. Each call uses up
    // one draw. An entry listed twice is twice as likely.
    return choices[static_cast<std::size_t>(random.below(static_cast<int64_t>(N)))];
}

// ---- The Treasury curve, from the rates table's tenors ----

struct CurveAnchor {
    double months;
    const char* key;
};

// Must stay in ascending order of months, as yieldAt takes the first anchor at or past a tenor.
// The position also links an anchor with its history in TreasuryCurve::anchors. The keys are those
// of the rates table's curve rows.
constexpr CurveAnchor kCurveAnchors[] = {
    {3, "rates/curve-3m"}, {24, "rates/curve-2y"}, {60, "rates/curve-5y"}, {120, "rates/curve-10y"},
    {360, "rates/curve-30y"},
};

struct CurveTenor {
    const char* tenor;
    double months;
    double offset;  // where the tenor usually sits against the line through the anchors
};

// The tenors that are anchors themselves, 3, 24, 60, 120 and 360 months, have an offset of 0, so
// the curve shows the same yield for them as the rates table.
constexpr CurveTenor kCurveTenors[] = {
    {"M1", 1, 0.04}, {"M2", 2, 0.03},  {"M3", 3, 0.0},    {"M6", 6, -0.04}, {"Y1", 12, -0.09}, {"Y2", 24, 0.0},
    {"Y3", 36, -0.02}, {"Y5", 60, 0.0}, {"Y7", 84, 0.03}, {"Y10", 120, 0.0}, {"Y20", 240, 0.12}, {"Y30", 360, 0.0},
};

// Reads the anchors' histories once and works out the other tenors on demand. An object is tied to
// the seed and clock it was built with, and each panel builds its own.
class TreasuryCurve {
public:
    TreasuryCurve(uint32_t seed, int64_t nowMs)
    {
        for (const CurveAnchor& anchor : kCurveAnchors)
            anchors.push_back(ratesCreditHistory(anchor.key, seed, nowMs));
    }

    // The length of the first anchor's history stands for all five, which holds because they are
    // all daily series.
    int days() const { return static_cast<int>(anchors.front().size()); }

    // The yield at a tenor `daysBack` daily prints before the newest, in percent.
    double yieldAt(double months, double offset, int daysBack) const
    {
        const auto anchorYield = [&](std::size_t j) { return pointsBack(anchors[j], daysBack); };
        // Tenors shorter than the first anchor are not extrapolated: the 1-month yield is the
        // 3-month one plus its offset of 0.04. This branch also means the loop can start at 1 and
        // read anchor j - 1.
        if (months <= kCurveAnchors[0].months)
            return anchorYield(0) + offset;
        for (std::size_t j = 1; j < anchors.size(); ++j) {
            if (months <= kCurveAnchors[j].months) {
                // Interpolated in the square root of the tenor: the curve bends where it is short.
                const double a = std::sqrt(kCurveAnchors[j - 1].months);
                const double b = std::sqrt(kCurveAnchors[j].months);
                // For 12 months the anchors are 3 and 24: (3.464 - 1.732) / (4.899 - 1.732) gives
                // t of about 0.55, where a line in plain months would give 0.43. At an anchor's
                // own tenor t is 1, so its yield comes back unchanged.
                const double t = (std::sqrt(months) - a) / (b - a);
                return anchorYield(j - 1) + t * (anchorYield(j) - anchorYield(j - 1)) + offset;
            }
        }
        // Reached only for tenors past 30 years, which take the last anchor's yield.
        return anchorYield(anchors.size() - 1) + offset;
    }

    double tenorYield(double months, int daysBack) const
    {
        // The exact comparison works because tenors are whole numbers of months written as
        // constants. A tenor not in the list, such as the 4 months of the 17-week bill, is
        // interpolated with no offset.
        for (const CurveTenor& tenor : kCurveTenors) {
            if (tenor.months == months)
                return yieldAt(months, tenor.offset, daysBack);
        }
        return yieldAt(months, 0.0, daysBack);
    }

private:
    std::vector<std::vector<double>> anchors;
};

double spreadBps(const TreasuryCurve& curve, double longMonths, double shortMonths, int daysBack)
{
    // Yields are in percent, so the difference times 100 is in basis points: 4.30 less 3.95 gives
    // 35.0. Rounding comes after the subtraction, so the two yields' own rounding does not add up
    // in the spread.
    return roundedTo((curve.tenorYield(longMonths, daysBack) - curve.tenorYield(shortMonths, daysBack)) * 100.0, 1);
}

QJsonArray curvePoints(const TreasuryCurve& curve, int daysBack, bool withChanges)
{
    QJsonArray points;
    for (const CurveTenor& tenor : kCurveTenors) {
        const double now = curve.yieldAt(tenor.months, tenor.offset, daysBack);
        QJsonObject point{{QStringLiteral("tenor"), QString::fromLatin1(tenor.tenor)},
                          {QStringLiteral("yield_pct"), roundedTo(now, 3)}};
        // The changes use the same tenor one and five daily prints earlier, five being a trading
        // week. They are computed from unrounded yields, so they can differ a little from the
        // difference of two printed yields. The older reference curves leave these fields out.
        if (withChanges) {
            const double dayAgo = curve.yieldAt(tenor.months, tenor.offset, daysBack + 1);
            const double weekAgo = curve.yieldAt(tenor.months, tenor.offset, daysBack + 5);
            point.insert(QStringLiteral("change_bps"), roundedTo((now - dayAgo) * 100.0, 1));
            point.insert(QStringLiteral("change_1w_bps"), roundedTo((now - weekAgo) * 100.0, 1));
        }
        points.append(point);
    }
    return points;
}

QJsonObject yieldCurveAnswer(const PanelInputs& in)
{
    const TreasuryCurve curve(in.seed, in.nowMs);
    // Forward rates need the yields as fractions, so 4.2 percent becomes 0.042 here, and the
    // results are turned back into percent below.
    const double y1 = curve.tenorYield(12, 0) / 100.0;
    const double y2 = curve.tenorYield(24, 0) / 100.0;
    const double y5 = curve.tenorYield(60, 0) / 100.0;
    const double y10 = curve.tenorYield(120, 0) / 100.0;
    // The one-year rate one year ahead is what two years at y2 earn beyond one year at y1. With
    // 4.0 and 4.2 percent, 1.042 squared over 1.04 gives 4.40 percent.
    const double oneOne = (std::pow(1 + y2, 2) / (1 + y1) - 1) * 100.0;
    // The five-year rate five years ahead: ten years' growth over five years' growth, brought back
    // to one year by the power 0.2. With 4.00 percent at five years and 4.25 at ten, it is about
    // 4.50.
    const double fiveFive = (std::pow(std::pow(1 + y10, 10) / std::pow(1 + y5, 5), 0.2) - 1) * 100.0;
    const double twoTen = spreadBps(curve, 120, 24, 0);
    // 18 months of weekly 2s10s: the year the tenors' histories cover, and before it the same
    // two series read on each older week's date, so a week reads one spread at every clock.
    constexpr int kWeeks = 78;
    // Five daily prints make a week. With a history of 250 points, 50 weeks are covered and the
    // oldest 28 of the 78 have to be read by date.
    const int coveredWeeks = curve.days() / 5;
    std::vector<double> history(kWeeks);
    for (int w = 0; w < kWeeks; ++w) {
        const int weeksBack = kWeeks - 1 - w;
        // `history` runs oldest first, so the covered weeks fill its end. weeksBack * 5 stays
        // inside the history because weeksBack is less than coveredWeeks.
        if (weeksBack < coveredWeeks)
            history[static_cast<std::size_t>(w)] = spreadBps(curve, 120, 24, weeksBack * 5);
    }
    const int uncovered = kWeeks - coveredWeeks;
    const std::vector<QDate> covered = ratesCreditDates("rates/curve-10y", in.nowMs);
    if (uncovered > 0 && !covered.empty()) {
        // The position of the oldest covered week's print: with 250 dates and 50 weeks, 249 - 49 *
        // 5 = 4. The older weeks are counted back from that date in steps of seven days, so the
        // two parts join without a gap or an overlap.
        const std::size_t oldestWeek = covered.size() - 1 - std::min<std::size_t>(covered.size() - 1, std::size_t(coveredWeeks - 1) * 5);
        std::vector<QDate> olderWeeks;
        for (int w = 0; w < uncovered; ++w)
            olderWeeks.push_back(covered[oldestWeek].addDays(-7 * (uncovered - w)));
        const std::vector<double> tens = ratesCreditValuesOn("rates/curve-10y", in.seed, olderWeeks);
        const std::vector<double> twos = ratesCreditValuesOn("rates/curve-2y", in.seed, olderWeeks);
        // The table's two series are subtracted directly, which matches spreadBps only because the
        // 2-year and 10-year tenors have an offset of 0. Giving either one an offset would put a
        // step where the two parts of the history meet.
        for (std::size_t w = 0; w < olderWeeks.size() && w < tens.size() && w < twos.size(); ++w)
            history[w] = roundedTo((tens[w] - twos[w]) * 100.0, 1);
    }
    QJsonArray spreadHistory;
    for (double value : history)
        spreadHistory.append(value);
    struct Reference {
        const char* label;
        int daysBack;
    };
    QJsonArray references;
    // The distances are daily prints: about 250 in a year, 126 in half a year and 21 in a month. A
    // distance longer than the history shows its oldest curve, as pointsBack clamps it.
    for (const Reference& reference : {Reference{"1Y AGO", 250}, Reference{"6M AGO", 126}, Reference{"1M AGO", 21}})
        references.append(QJsonObject{{QStringLiteral("label"), QString::fromLatin1(reference.label)},
                                      {QStringLiteral("points"), curvePoints(curve, reference.daysBack, false)}});
    return {
        {QStringLiteral("country"), QString()},  // the Treasury curve
        {QStringLiteral("points"), curvePoints(curve, 0, true)},
        {QStringLiteral("spreads"),
         QJsonObject{{QStringLiteral("two_ten"), twoTen},
                     {QStringLiteral("three_month_ten"), spreadBps(curve, 120, 3, 0)},
                     {QStringLiteral("five_thirty"), spreadBps(curve, 360, 60, 0)},
                     {QStringLiteral("two_ten_change_1d"), roundedTo(twoTen - spreadBps(curve, 120, 24, 1), 1)}}},
        {QStringLiteral("forwards"), QJsonObject{{QStringLiteral("one_one"), roundedTo(oneOne, 3)},
                                                 {QStringLiteral("five_five"), roundedTo(fiveFive, 3)}}},
        {QStringLiteral("spread_history"), spreadHistory},
        {QStringLiteral("history"), references},
        {QStringLiteral("as_of"), isoDay(lastObservation(Cadence::Daily, in.today))},
    };
}

QJsonObject yieldSpreadsAnswer(const PanelInputs& in)
{
    const TreasuryCurve curve(in.seed, in.nowMs);
    QJsonArray points;
    // Runs from the oldest print to the newest. The points carry no dates of their own; only the
    // newest is dated, through as_of.
    for (int daysBack = curve.days() - 1; daysBack >= 0; --daysBack)
        points.append(QJsonObject{{QStringLiteral("s10y2y"), spreadBps(curve, 120, 24, daysBack)},
                                  {QStringLiteral("s10y3m"), spreadBps(curve, 120, 3, daysBack)},
                                  {QStringLiteral("s30y10y"), spreadBps(curve, 360, 120, daysBack)}});
    return {{QStringLiteral("as_of"), isoDay(lastObservation(Cadence::Daily, in.today))},
            {QStringLiteral("points"), points}};
}

QJsonObject tipsBreakevenAnswer(const PanelInputs& in)
{
    const TreasuryCurve curve(in.seed, in.nowMs);
    const std::vector<double> real10 = ratesCreditHistory("/api/panels/real-yield-10y", in.seed, in.nowMs);
    const std::vector<double> breakeven5 = ratesCreditHistory("/api/panels/breakeven-5y", in.seed, in.nowMs);
    // `months` finds the nominal yield, while `along` and `overTen` place the breakeven. The
    // 7-year's 0.4 is its way from 5 to 10 years, (84 - 60) / (120 - 60).
    struct Tenor {
        const char* label;
        double months;
        double along;     // its breakeven's place from the 5-year's (0) to the 10-year's (1)
        double overTen;   // and its distance past the 10-year's
    };
    // Each tenor's real yield is the nominal one less its breakeven, the breakevens running
    // from the 5-year's to the 10-year's (the nominal 10-year less its real yield) and on.
    const auto realYield = [&](const Tenor& tenor, int daysBack) {
        // For the 10-year `along` is 1, so the nominal yield cancels out and the result is the
        // real yield series itself. With a 5-year breakeven of 2.35 and a 10-year one of 2.25, the
        // 7-year's is 2.35 - 0.10 * 0.4 = 2.31.
        const double five = pointsBack(breakeven5, daysBack);
        const double ten = curve.tenorYield(120, daysBack) - pointsBack(real10, daysBack);
        return curve.tenorYield(tenor.months, daysBack) - (five + (ten - five) * tenor.along + tenor.overTen);
    };
    QJsonArray rows;
    double heroBreakeven = 0;
    double heroReal = 0;
    for (const Tenor& tenor : {Tenor{"5Y", 60, 0, 0}, Tenor{"7Y", 84, 0.4, 0}, Tenor{"10Y", 120, 1, 0},
                               Tenor{"20Y", 240, 1, 0.03}, Tenor{"30Y", 360, 1, 0.01}}) {
        // Nominal and real are rounded first and the breakeven is taken from the rounded pair, so
        // the three printed columns add up. Rounding each one on its own could leave them 0.01
        // apart.
        const double nominal = roundedTo(curve.tenorYield(tenor.months, 0), 2);
        const double real = roundedTo(realYield(tenor, 0), 2);
        const double breakeven = roundedTo(nominal - real, 2);
        const double before = curve.tenorYield(tenor.months, 1) - realYield(tenor, 1);
        rows.append(QJsonObject{
            {QStringLiteral("tenor"), QString::fromLatin1(tenor.label)},
            {QStringLiteral("nominal"), nominal},
            {QStringLiteral("real"), real},
            {QStringLiteral("breakeven"), breakeven},
            {QStringLiteral("change_bps"), static_cast<qint64>(roundHalfAway((breakeven - before) * 100.0))},
        });
        // The headline figures are copied from the 10-year row, so they cannot differ from the
        // table below them. Without a row of exactly 120 months they would stay 0.
        if (tenor.months == 120) {
            heroBreakeven = breakeven;
            heroReal = real;
        }
    }
    return {{QStringLiteral("date"), isoDay(lastObservation(Cadence::Daily, in.today))},
            {QStringLiteral("hero_breakeven"), heroBreakeven},
            {QStringLiteral("hero_real"), heroReal},
            {QStringLiteral("rows"), rows}};
}

// ---- Liquidity and money ----

QJsonObject liquidityComponent(const std::vector<double>& weekly)
{
    // One point back is one week, so the argument must be a weekly history. With a single point
    // the change is 0, since pointsBack then returns that same point.
    return {{QStringLiteral("value"), roundedTo(latest(weekly), 1)},
            {QStringLiteral("wow"), roundedTo(latest(weekly) - pointsBack(weekly, 1), 1)}};
}

QJsonObject netLiquidityAnswer(const PanelInputs& in)
{
    const std::vector<double> assets = ratesCreditHistory("liquidity/fed-assets", in.seed, in.nowMs);
    const std::vector<double> tga = ratesCreditHistory("liquidity/tga", in.seed, in.nowMs);
    // The reverse repo on each week's own date, whatever day the week is read on.
    const std::vector<QDate> weeks = weeklyDates(in.today, static_cast<int>(assets.size()));
    // The reverse repo is a daily series, and its own history would not line up with weekly
    // balances. Reading it on the weeks' dates gives one value per week, so index i means the same
    // week in all three lists.
    const std::vector<double> rrp = ratesCreditValuesOn("liquidity/rrp", in.seed, weeks);
    QJsonArray spark;
    std::vector<double> net(assets.size());
    for (std::size_t i = 0; i < assets.size(); ++i) {
        // Amounts are in billions. At the usual levels this is 6750 - 760 - 180 = 5810. The loop
        // runs over the assets' length and relies on the other two lists being as long.
        net[i] = assets[i] - tga[i] - rrp[i];
        spark.append(roundedTo(net[i], 1));
    }
    return {
        {QStringLiteral("net_liquidity_b"), roundedTo(latest(net), 1)},
        {QStringLiteral("net_liquidity_wow_b"), roundedTo(latest(net) - pointsBack(net, 1), 1)},
        {QStringLiteral("balance_sheet"), liquidityComponent(assets)},
        {QStringLiteral("tga"), liquidityComponent(tga)},
        {QStringLiteral("rrp"), liquidityComponent(rrp)},
        {QStringLiteral("spark"), spark},
        {QStringLiteral("as_of"), isoDay(lastObservation(Cadence::Weekly, in.today))},
        {QStringLiteral("data_state"), QStringLiteral("live")},
    };
}

QJsonObject moneySupplyAnswer(const PanelInputs& in)
{
    constexpr int kMonths = 60;
    // Each month's stock is that month's own, and the velocity its quarter's.
    const QDate month = lastObservation(Cadence::Monthly, in.today);
    // Twelve months more than the sparkline shows, so that its first point already has a month one
    // year earlier to compare with.
    const std::vector<QDate> months = monthlyDates(month, kMonths + 12);
    const std::vector<double> m2 = datedLevels(in.seed, "money/m2", Cadence::Monthly, 21600.0, 3.5, 1.0, months);
    // Only the newest M1 figure is shown, so a single date is enough. A month's level does not
    // depend on which other dates are asked for.
    const std::vector<double> m1 = datedLevels(in.seed, "money/m1", Cadence::Monthly, 18300.0, 2.5, 1.2, {month});
    QJsonArray yoy;
    // Point 12 is compared with point 0, and so on to the newest, which gives 60 yearly changes.
    for (int i = 12; i < kMonths + 12; ++i)
        yoy.append(roundedTo(percentChange(m2[static_cast<std::size_t>(i)], m2[static_cast<std::size_t>(i - 12)]), 2));
    const QDate quarter = lastObservation(Cadence::Quarterly, in.today);
    const SeriesShape velocityShape{"money/velocity", 1.39, 0.03, 3, Cadence::Quarterly};
    // The older quarter is listed first, so velocity[0] is the previous quarter and velocity[1]
    // the current one in the answer below.
    const std::vector<double> velocity = seriesValuesOn(velocityShape, in.seed, {quarter.addMonths(-3), quarter});
    // The three-month rate is compounded to a year by the fourth power: a rise of 1 percent over
    // three months gives 4.06 percent.
    return {
        {QStringLiteral("m2"),
         QJsonObject{{QStringLiteral("value_b"), roundedTo(latest(m2), 1)},
                     {QStringLiteral("yoy_pct"), roundedTo(percentChange(latest(m2), pointsBack(m2, 12)), 2)},
                     {QStringLiteral("ann3m_pct"),
                      roundedTo((std::pow(latest(m2) / pointsBack(m2, 3), 4.0) - 1.0) * 100.0, 2)}}},
        {QStringLiteral("m1"), QJsonObject{{QStringLiteral("value_b"), roundedTo(latest(m1), 1)}}},
        {QStringLiteral("velocity"), QJsonObject{{QStringLiteral("value"), velocity[1]},
                                                 {QStringLiteral("qoq"), roundedTo(velocity[1] - velocity[0], 3)}}},
        {QStringLiteral("yoy_spark"), yoy},
        {QStringLiteral("as_of"), month.toString(QStringLiteral("yyyy-MM"))},
        {QStringLiteral("data_state"), QStringLiteral("live")},
    };
}

QJsonObject bankCreditRow(const char* label, const std::vector<double>& weekly)
{
    // In a weekly history 13 points are a quarter and 52 a year. The history must hold at least 53
    // points, or the yearly change is measured from its oldest point.
    return {{QStringLiteral("label"), QString::fromLatin1(label)},
            {QStringLiteral("value_b"), roundedTo(latest(weekly), 1)},
            {QStringLiteral("chg3m_pct"), roundedTo(percentChange(latest(weekly), pointsBack(weekly, 13)), 2)},
            {QStringLiteral("yoy_pct"), roundedTo(percentChange(latest(weekly), pointsBack(weekly, 52)), 2)}};
}

QJsonObject bankCreditAnswer(const PanelInputs& in)
{
    // The 52 extra weeks give the yearly change its base however short kWeeklyPoints is. The
    // sparkline leaves them out.
    constexpr int kWeeks = kWeeklyPoints + 52;
    struct Category {
        const char* label;
        double level;
        double growthPct;
    };
    constexpr Category kCategories[] = {
        {"Securities", 5250.0, -1.5},         {"Treasury & agency", 4000.0, -2.0}, {"C&I loans", 2790.0, 1.5},
        {"Real estate loans", 5560.0, 2.0},   {"Consumer loans", 1920.0, 2.5},     {"Other loans", 2080.0, 4.0},
    };
    // Each week's figures are that week's own.
    const std::vector<QDate> weeks = weeklyDates(in.today, kWeeks);
    std::vector<std::vector<double>> levels;
    for (const Category& category : kCategories) {
        // The label is part of the key that the figures come from, so rewording a label also
        // changes that category's numbers.
        const QByteArray key = QByteArray("bank-credit/") + category.label;
        levels.push_back(datedLevels(in.seed, key.constData(), Cadence::Weekly, category.level, category.growthPct, 0.8, weeks));
    }
    // Treasuries and agencies are part of securities; the loans and securities make the total.
    std::vector<double> total(kWeeks, 0.0);
    for (std::size_t c = 0; c < levels.size(); ++c) {
        // Index 1 is the Treasury and agency row, already counted inside securities. The test goes
        // by position, so reordering kCategories means changing it. At the usual levels the total
        // is 5250 + 2790 + 5560 + 1920 + 2080 = 17600.
        if (c == 1)
            continue;
        for (int w = 0; w < kWeeks; ++w)
            total[static_cast<std::size_t>(w)] += levels[c][static_cast<std::size_t>(w)];
    }
    QJsonArray rows;
    for (std::size_t c = 0; c < levels.size(); ++c)
        rows.append(bankCreditRow(kCategories[c].label, levels[c]));
    QJsonArray spark;
    // Starts after the first 52 weeks, so the sparkline has kWeeklyPoints points and ends on the
    // same week as the headline.
    for (int w = kWeeks - kWeeklyPoints; w < kWeeks; ++w)
        spark.append(roundedTo(total[static_cast<std::size_t>(w)], 1));
    return {{QStringLiteral("headline"), bankCreditRow("Total bank credit", total)},
            {QStringLiteral("rows"), rows},
            {QStringLiteral("spark"), spark},
            {QStringLiteral("as_of"), isoDay(lastObservation(Cadence::Weekly, in.today))},
            {QStringLiteral("data_state"), QStringLiteral("live")}};
}

QJsonObject delinquencyRow(const char* label, const std::vector<double>& quarterly)
{
    // One point back is the previous quarter and four are the same quarter a year before. Rates
    // are in percent, so the difference times 100 is in basis points: 3.10 after 2.95 gives 15.
    return {{QStringLiteral("label"), QString::fromLatin1(label)},
            {QStringLiteral("rate_pct"), roundedTo(latest(quarterly), 2)},
            {QStringLiteral("qoq_bps"), roundedTo((latest(quarterly) - pointsBack(quarterly, 1)) * 100.0, 0)},
            {QStringLiteral("yoy_bps"), roundedTo((latest(quarterly) - pointsBack(quarterly, 4)) * 100.0, 0)}};
}

QString quarterText(const QDate& quarterStart)
{
    // The integer division groups the months by three: April gives (4 - 1) / 3 + 1 = 2. Any month
    // of the quarter works, not just its first.
    return QStringLiteral("Q%1 %2").arg(QString::number((quarterStart.month() - 1) / 3 + 1),
                                        QString::number(quarterStart.year()));
}

QJsonObject loanDelinquencyAnswer(const PanelInputs& in)
{
    // These three series are used by this panel alone, so they are defined here and read with
    // seriesValues. The other four rows use the histories behind their own panels. The headline is
    // a series of its own and not an average of the rows.
    constexpr SeriesShape kAllLoans{"credit/delinquency-all", 1.55, 0.2, 2, Cadence::Quarterly, "%"};
    constexpr SeriesShape kOtherConsumer{"credit/delinquency-other-consumer", 2.6, 0.25, 2, Cadence::Quarterly, "%"};
    constexpr SeriesShape kFarm{"credit/delinquency-farm", 1.0, 0.2, 2, Cadence::Quarterly, "%"};
    const std::vector<double> all = seriesValues(kAllLoans, in.seed, in.nowMs, kQuarterlyPoints);
    struct Row {
        const char* label;
        std::vector<double> history;
    };
    const Row rows[] = {
        {"Residential mortgages", ratesCreditHistory("/api/panels/mortgage-delinquency", in.seed, in.nowMs)},
        {"Commercial real estate", ratesCreditHistory("/api/panels/cre-delinquency", in.seed, in.nowMs)},
        {"Credit cards", ratesCreditHistory("/api/panels/credit-card-delinquency", in.seed, in.nowMs)},
        {"Other consumer", seriesValues(kOtherConsumer, in.seed, in.nowMs, kQuarterlyPoints)},
        {"Business loans", ratesCreditHistory("/api/panels/business-loan-delinquency", in.seed, in.nowMs)},
        {"Farm loans", seriesValues(kFarm, in.seed, in.nowMs, kQuarterlyPoints)},
    };
    QJsonArray out;
    for (const Row& row : rows)
        out.append(delinquencyRow(row.label, row.history));
    QJsonArray spark;
    for (double value : all)
        spark.append(value);
    return {{QStringLiteral("headline"), delinquencyRow("All loans", all)},
            {QStringLiteral("rows"), out},
            {QStringLiteral("spark"), spark},
            {QStringLiteral("as_of"), quarterText(lastObservation(Cadence::Quarterly, in.today))},
            {QStringLiteral("data_state"), QStringLiteral("live")}};
}

// ---- The Treasury ----

QJsonObject debtCompositionAnswer(const PanelInputs& in)
{
    struct DebtClass {
        const char* label;
        double level;
    };
    constexpr DebtClass kClasses[] = {
        {"Bills", 6250.0}, {"Notes", 14600.0}, {"Bonds", 4950.0}, {"TIPS", 2050.0}, {"FRN", 630.0},
    };
    // Month-end figures: the last day of the month before this one, each month's its own.
    const QDate monthEnd = QDate(in.today.year(), in.today.month(), 1).addDays(-1);
    // Holds two month ends, the older one first. On 15 March they are 31 January and the last day
    // of February, so levels[0] is the month before and levels[1] the current figure.
    const std::vector<QDate> months{QDate(monthEnd.year(), monthEnd.month(), 1).addDays(-1), monthEnd};
    std::vector<double> amounts;
    double marketable = 0;
    double marketableBefore = 0;
    // Both months are summed in one pass, because the monthly change at the end needs the earlier
    // total as well. The class label is part of the key, so renaming a class changes its figures.
    for (const DebtClass& debtClass : kClasses) {
        const QByteArray key = QByteArray("debt/") + debtClass.label;
        const std::vector<double> levels = datedLevels(in.seed, key.constData(), Cadence::Monthly, debtClass.level, 6.0, 2.0, months);
        amounts.push_back(levels[1]);
        marketable += levels[1];
        marketableBefore += levels[0];
    }
    const std::vector<double> nonmarketable = datedLevels(in.seed, "debt/nonmarketable", Cadence::Monthly, 7550.0, 4.0, 1.5, months);
    QJsonArray classes;
    // Shares are of marketable debt, not of the total, so that the classes add up to 100 before
    // rounding. This needs the finished sum, hence a second loop. At the usual levels bills are
    // 6250 of 28480, about 21.9 percent.
    for (std::size_t i = 0; i < amounts.size(); ++i)
        classes.append(QJsonObject{{QStringLiteral("label"), QString::fromLatin1(kClasses[i].label)},
                                   {QStringLiteral("total_b"), roundedTo(amounts[i], 1)},
                                   {QStringLiteral("share_pct"), roundedTo(amounts[i] / marketable * 100.0, 2)}});
    const double total = marketable + nonmarketable[1];
    // amounts[0] is taken as the bills, so that class must stay first in kClasses. The monthly
    // change compares unrounded totals, including the nonmarketable part.
    return {{QStringLiteral("total_b"), roundedTo(total, 1)},
            {QStringLiteral("marketable_b"), roundedTo(marketable, 1)},
            {QStringLiteral("nonmarketable_b"), roundedTo(nonmarketable[1], 1)},
            {QStringLiteral("bill_share_pct"), roundedTo(amounts[0] / marketable * 100.0, 2)},
            {QStringLiteral("mom_total_chg_b"), roundedTo(total - marketableBefore - nonmarketable[0], 1)},
            {QStringLiteral("classes"), classes},
            {QStringLiteral("as_of"), isoDay(monthEnd)},
            {QStringLiteral("data_state"), QStringLiteral("live")}};
}

QJsonObject treasuryBuybacksAnswer(const PanelInputs& in)
{
    struct Bucket {
        const char* type;
        const char* maturity;
        double offered;  // usual size of the Treasury's offer, billions
    };
    constexpr std::array<Bucket, 8> kBuckets{{
        {"Nominal Coupons", "1M-2Y", 10.0},
        {"Nominal Coupons", "2Y-3Y", 4.0},
        {"Nominal Coupons", "3Y-5Y", 4.0},
        {"Nominal Coupons", "5Y-7Y", 3.0},
        {"Nominal Coupons", "7Y-10Y", 2.0},
        {"Nominal Coupons", "10Y-20Y", 2.0},
        {"Nominal Coupons", "20Y-30Y", 2.0},
        {"Inflation-Protected", "1Y-7.5Y", 1.0},
    }};
    constexpr int kOperations = 24;
    QJsonArray operations;
    double offeredTotal = 0;
    double redeemedTotal = 0;
    // One operation a settlement day, its bucket and sizes drawn from its own date: a past
    // operation reads the same at every clock.
    QDate day = lastBusinessDay(in.today);
    // `day` moves back one settlement day per operation, so the list is newest first and no two
    // operations share a date.
    for (int i = 0; i < kOperations; ++i, day = weekdaysBack(day, 1)) {
        TapeRandom random = datedRandom(in.seed, QStringLiteral("buyback"), day);
        const Bucket& bucket = pick(random, kBuckets);
        // The bucket's size scales what is redeemed, 60 to 100 percent of it, and the offers are
        // then a multiple of 1.8 to 4 of that. So offers exceed redemptions and the ratio never
        // divides by zero. With a size of 10 and both draws at 0.5, 8.0 is redeemed and 23.2
        // offered, a ratio of 2.9. Swapping the draws would change past operations.
        const double redeemed = roundedTo(bucket.offered * (0.6 + 0.4 * random.uniform()), 3);
        const double offered = roundedTo(redeemed * (1.8 + 2.2 * random.uniform()), 3);
        offeredTotal += offered;
        redeemedTotal += redeemed;
        operations.append(QJsonObject{{QStringLiteral("date"), isoDay(day)},
                                      {QStringLiteral("security_type"), QString::fromLatin1(bucket.type)},
                                      {QStringLiteral("maturity_bucket"), QString::fromLatin1(bucket.maturity)},
                                      {QStringLiteral("offered_b"), offered},
                                      {QStringLiteral("redeemed_b"), redeemed},
                                      {QStringLiteral("ratio"), roundedTo(offered / redeemed, 2)}});
    }
    // The first operation is the newest. first() needs a non-empty array, which holds as long as
    // kOperations is above zero.
    return {{QStringLiteral("operations"), operations},
            {QStringLiteral("latest_date"), operations.first().toObject().value(QStringLiteral("date"))},
            {QStringLiteral("total_offered_b"), roundedTo(offeredTotal, 3)},
            {QStringLiteral("total_redeemed_b"), roundedTo(redeemedTotal, 3)},
            {QStringLiteral("data_state"), QStringLiteral("live")}};
}

struct AuctionTerm {
    const char* type;
    const char* term;
    // Where the sale is priced on the curve through tenorYield, so the 13-week bill has 3 and the
    // 4-week bill has 1.
    double months;
    double offering;  // billions
    double bidToCover;
    double indirectPct;
};

// treasuryAuctionsAnswer picks these by position: 0 and 1 on Mondays, 2 on Wednesdays, 3 and 4 on
// Thursdays. A bill inserted in the middle would move the others to the wrong weekday.
constexpr AuctionTerm kWeeklyBills[] = {
    {"Bill", "13-Week", 3, 78.0, 2.85, 58.0}, {"Bill", "26-Week", 6, 70.0, 2.95, 60.0},  // Mondays
    {"Bill", "17-Week", 4, 62.0, 3.05, 55.0},                                          // Wednesdays
    {"Bill", "4-Week", 1, 85.0, 2.80, 52.0},  {"Bill", "8-Week", 2, 80.0, 2.90, 54.0},  // Thursdays
};

struct MonthlyCoupon {
    int day;  // day of the month, moved to the weekday before when it falls on a weekend
    AuctionTerm term;
};

// Days must exist in each month, so none may be above 28. The smallest is 9, which leaves room to
// move back over a weekend or holiday without leaving the month that couponSaleDay works in.
constexpr MonthlyCoupon kMonthlyCoupons[] = {
    {9, {"Note", "3-Year", 36, 58.0, 2.60, 65.0}},   {10, {"Note", "10-Year", 120, 42.0, 2.52, 70.0}},
    {11, {"Bond", "30-Year", 360, 25.0, 2.40, 66.0}}, {18, {"Bond", "20-Year", 240, 16.0, 2.65, 68.0}},
    {24, {"Note", "2-Year", 24, 69.0, 2.62, 64.0}},   {25, {"Note", "5-Year", 60, 70.0, 2.42, 67.0}},
    {26, {"Note", "7-Year", 84, 44.0, 2.55, 68.0}},
};

// A coupon's sale day in `day`'s month: its day of the month, the weekday before when that is a weekend.
QDate couponSaleDay(const QDate& day, const MonthlyCoupon& coupon)
{
    // When the 10th is a Sunday this gives Friday the 8th, if the market is open then. Two coupons
    // may fall on the same day this way, and both are then held.
    return weekdaysBack(QDate(day.year(), day.month(), coupon.day), 0);
}

QJsonObject auctionRow(const QDate& date, const AuctionTerm& term, const TreasuryCurve& curve, int daysBack,
                       TapeRandom& random)
{
    // Members of a braced list are evaluated from left to right, so the draws are used in the
    // order yield, cover, indirect share. Reordering these fields would change the results of past
    // auctions. The indirect share is held between 20 and 90, since the noise could otherwise
    // carry it past a believable share.
    return {{QStringLiteral("auction_date"), isoDay(date)},
            {QStringLiteral("type"), QString::fromLatin1(term.type)},
            {QStringLiteral("term"), QString::fromLatin1(term.term)},
            {QStringLiteral("offering_amount_b"), term.offering},
            {QStringLiteral("high_yield_pct"), roundedTo(curve.tenorYield(term.months, daysBack) + 0.01 * random.normal(), 3)},
            {QStringLiteral("bid_to_cover"), roundedTo(term.bidToCover + 0.12 * random.normal(), 2)},
            {QStringLiteral("indirect_pct"), roundedTo(std::clamp(term.indirectPct + 5.0 * random.normal(), 20.0, 90.0), 1)}};
}

QJsonObject treasuryAuctionsAnswer(const PanelInputs& in)
{
    const TreasuryCurve curve(in.seed, in.nowMs);
    const QDate newestPrint = lastObservation(Cadence::Daily, in.today);
    QJsonArray auctions;
    double issued = 0;
    double coverSum = 0;
    // Newest first, over the last 90 days, each auction priced on that day's curve.
    for (QDate day = in.today.addDays(-1); day > in.today.addDays(-90); day = day.addDays(-1)) {
        // Closed days are skipped before the weekday test, so a weekly bill is not sold when its
        // day is a holiday. Coupons are still sold that week, because couponSaleDay has already
        // moved them to an earlier open day.
        if (isBondMarketClosed(day))
            continue;
        // The curve's daily prints between the auction and the newest: its own day's curve.
        int daysBack = 0;
        // Counts the open days after the auction, up to and including the newest print. With the
        // newest print on a Friday and an auction on the Wednesday before, Friday and Thursday
        // give 2. For an auction later than the newest print the loop does not run and the newest
        // curve is used.
        for (QDate print = newestPrint; print > day; print = print.addDays(-1))
            daysBack += isExchangeClosed(print) ? 0 : 1;
        // The pointers lead to the constant tables above, so they stay valid and no term is
        // copied.
        std::vector<const AuctionTerm*> terms;
        if (day.dayOfWeek() == 1)
            terms = {&kWeeklyBills[0], &kWeeklyBills[1]};
        else if (day.dayOfWeek() == 3)
            terms = {&kWeeklyBills[2]};
        else if (day.dayOfWeek() == 4)
            terms = {&kWeeklyBills[3], &kWeeklyBills[4]};
        for (const MonthlyCoupon& coupon : kMonthlyCoupons) {
            // The sale day is worked out for this day's month and compared, so a coupon appears
            // once per month, on its moved date.
            if (couponSaleDay(day, coupon) == day)
                terms.push_back(&coupon.term);
        }
        for (const AuctionTerm* term : terms) {
            // Each sale's results are drawn from its own date and term, the same at every clock.
            TapeRandom sale = datedRandom(in.seed, QStringLiteral("auction ") + QLatin1String(term->term), day);
            const QJsonObject row = auctionRow(day, *term, curve, daysBack, sale);
            issued += term->offering;
            // The cover is read back from the finished row, so the average is of the rounded
            // figures that the list shows. Each auction counts the same, whatever its size.
            coverSum += row.value(QStringLiteral("bid_to_cover")).toDouble();
            auctions.append(row);
        }
    }
    // With no auctions the average is 0, which avoids a division by zero.
    return {{QStringLiteral("avg_bid_to_cover"), auctions.isEmpty() ? 0.0 : roundedTo(coverSum / auctions.size(), 2)},
            {QStringLiteral("total_issued_b"), roundedTo(issued, 1)},
            {QStringLiteral("auction_count"), static_cast<qint64>(auctions.size())},
            {QStringLiteral("auctions"), auctions}};
}

QJsonObject treasuryFiscalAnswer(const PanelInputs& in)
{
    // The day's debt and cash figures are the record day's own, the average rate its month's.
    const QDate recordDay = lastBusinessDay(in.today);
    // These amounts are in dollars, not in billions as in the other panels: 29.15e12 is 29.15
    // trillion. Asking datedLevels for one date gives one value, so front() is valid.
    const double publicDebt = datedLevels(in.seed, "fiscal/debt-public", Cadence::Daily, 29.15e12, 6.0, 0.5, {recordDay}).front();
    const double intragov = datedLevels(in.seed, "fiscal/debt-intragov", Cadence::Daily, 7.30e12, 3.0, 0.5, {recordDay}).front();
    // The day's cash balance is the one the liquidity figures hold at that day's statement, so
    // each record day reads one balance and the next statement's previous.
    const auto cashOn = [&in](const QDate& day) {
        // The balance is the newest value of the history as it stood at 16:00 UTC on that day, and
        // not at the current clock. One date therefore gives the same balance whether it is asked
        // for as the record day or as the day before a later one.
        const int64_t statementMs = QDateTime(day, QTime(16, 0), Qt::UTC).toMSecsSinceEpoch();
        return roundedTo(latest(ratesCreditHistory("liquidity/tga", in.seed, statementMs)), 1);
    };
    const double tga = cashOn(recordDay);
    // lastBusinessDay starts from the day before its argument, so this is the settlement day
    // before the record day.
    const double tgaPrevious = cashOn(lastBusinessDay(recordDay));
    const double tgaChange = tga - tgaPrevious;
    // The last day of the previous month, the newest month that is complete.
    const QDate rateMonth = QDate(in.today.year(), in.today.month(), 1).addDays(-1);
    const SeriesShape averageRate{"fiscal/average-rate", 3.35, 0.08, 3, Cadence::Monthly};
    return {
        {QStringLiteral("total_debt_usd"), std::round(publicDebt + intragov)},
        {QStringLiteral("debt_held_public_usd"), std::round(publicDebt)},
        {QStringLiteral("intragov_usd"), std::round(intragov)},
        {QStringLiteral("debt_record_date"), isoDay(recordDay)},
        {QStringLiteral("tga_balance_b"), roundedTo(tga, 1)},
        {QStringLiteral("tga_prev_b"), roundedTo(tgaPrevious, 1)},
        {QStringLiteral("tga_change_b"), roundedTo(tgaChange, 1)},
        {QStringLiteral("tga_date"), isoDay(recordDay)},
        {QStringLiteral("avg_rate_total_pct"), seriesValuesOn(averageRate, in.seed, {rateMonth}).front()},
        {QStringLiteral("avg_rate_date"), isoDay(rateMonth)},
        // Published at 16:00 UTC on the record day.
        {QStringLiteral("as_of_ms"), static_cast<double>(QDateTime(recordDay, QTime(16, 0), Qt::UTC).toMSecsSinceEpoch())},
    };
}

// ---- The Fed ----

QJsonObject fundingRate(uint32_t seed, const char* label, double rate, double volume, double volumeSpread, const QDate& day)
{
    // The band of a rate's day is drawn from its label and that day.
    TapeRandom random = datedRandom(seed, QStringLiteral("funding band ") + QLatin1String(label), day);
    // The band surrounds the rate: p1 lies 0.03 to 0.06 below it and p99 0.04 to 0.10 above, so
    // their order holds after rounding. A volumeSpread of 0 leaves the volume as passed, which
    // SOFR uses to show the volume of its own series.
    return {{QStringLiteral("label"), QString::fromLatin1(label)},
            {QStringLiteral("effective_date"), isoDay(day)},
            {QStringLiteral("rate"), roundedTo(rate, 2)},
            {QStringLiteral("p1"), roundedTo(rate - 0.03 - 0.03 * random.uniform(), 2)},
            {QStringLiteral("p99"), roundedTo(rate + 0.04 + 0.06 * random.uniform(), 2)},
            {QStringLiteral("volume_billions"), roundedTo(volume * (1.0 + volumeSpread * random.normal()), 0)}};
}

// The Fed's holdings on a Wednesday: Treasuries and mortgage securities running off at their
// own pace, each week's figures its own.
struct SomaWeek {
    double treasuries;
    double mbs;
    // Derived on each call from the two parts, so it cannot fall out of step with them.
    double total() const { return treasuries + mbs; }
};

SomaWeek somaOn(uint32_t seed, const QDate& wednesday)
{
    // The negative growth rates make the holdings shrink by about 5 and 7 percent a year around
    // their wobble. Both levels are asked for the same Wednesday.
    return {datedLevels(seed, "soma/treasuries", Cadence::Weekly, 4180.0, -5.0, 0.4, {wednesday}).front(),
            datedLevels(seed, "soma/mbs", Cadence::Weekly, 2170.0, -7.0, 0.3, {wednesday}).front()};
}

QJsonObject somaHoldings(uint32_t seed, const QDate& today)
{
    // The weekly report comes out on Thursday with the Wednesday's levels.
    const QDate thursday = today.addDays(-((today.dayOfWeek() + 3) % 7));
    // On a Thursday (4 + 3) % 7 is 0, so that day's report counts as out; on a Wednesday it is 6,
    // which goes back to last week's Thursday. The levels are those of the day before the report.
    const QDate wednesday = thursday.addDays(-1);
    const SomaWeek week = somaOn(seed, wednesday);
    // Steps of 7 and 91 days are whole weeks, 91 being 13 of them, so the compared dates are
    // Wednesdays too. Changes are taken from unrounded totals.
    return {{QStringLiteral("total_b"), roundedTo(week.total(), 1)},
            {QStringLiteral("treasury_b"), roundedTo(week.treasuries, 1)},
            {QStringLiteral("mbs_b"), roundedTo(week.mbs, 1)},
            {QStringLiteral("as_of"), isoDay(wednesday)},
            {QStringLiteral("wow_change_b"), roundedTo(week.total() - somaOn(seed, wednesday.addDays(-7)).total(), 1)},
            {QStringLiteral("qtr_change_b"), roundedTo(week.total() - somaOn(seed, wednesday.addDays(-91)).total(), 1)}};
}

QJsonObject fedFundingAnswer(const PanelInputs& in)
{
    const QDate day = lastBusinessDay(in.today);
    const double sofr = latest(ratesCreditHistory("/api/panels/sofr", in.seed, in.nowMs));
    const double effr = latest(ratesCreditHistory("/api/panels/fed-funds-rate", in.seed, in.nowMs));
    const double tgcr = latest(ratesCreditHistory("funding/tgcr", in.seed, in.nowMs));
    const double bgcr = latest(ratesCreditHistory("funding/bgcr", in.seed, in.nowMs));
    const double sofrVolume = latest(ratesCreditHistory("funding/sofr-volume", in.seed, in.nowMs));
    // SOFR, EFFR, TGCR and BGCR are the newest values of the shared series. OBFR has no series of
    // its own and is set 0.01 below EFFR, so it moves with it.
    const QJsonArray rates{
        fundingRate(in.seed, "SOFR", sofr, sofrVolume, 0.0, day),
        fundingRate(in.seed, "EFFR", effr, 95.0, 0.12, day),
        fundingRate(in.seed, "OBFR", effr - 0.01, 245.0, 0.1, day),
        fundingRate(in.seed, "TGCR", tgcr, 1050.0, 0.06, day),
        fundingRate(in.seed, "BGCR", bgcr, 1110.0, 0.05, day),
    };
    return {
        {QStringLiteral("rates"), rates},
        {QStringLiteral("soma"), somaHoldings(in.seed, in.today)},
        {QStringLiteral("repo_tri_rate"), roundedTo(tgcr, 2)},
        {QStringLiteral("repo_tri_date"), isoDay(day)},
    };
}

QJsonObject nyFedRrpAnswer(const PanelInputs& in)
{
    const std::vector<double> accepted = ratesCreditHistory("liquidity/rrp", in.seed, in.nowMs);
    const double awardRate = latest(ratesCreditHistory("/api/panels/rrp-award-rate", in.seed, in.nowMs));
    constexpr int kOperations = 60;
    const int count = static_cast<int>(accepted.size());
    QJsonArray operations;
    // Goes from the newest print back through at most 60, or fewer when the history is shorter.
    // The index i refers to the whole history, which is what dailyPointDate expects together with
    // `count`.
    for (int i = count - 1; i >= std::max(0, count - kOperations); --i) {
        const double amount = accepted[static_cast<std::size_t>(i)];
        const QDate date = dailyPointDate(in.today, i, count);
        // The noise in the counterparty count comes from the operation's own date. A volume of 180
        // gives 8 + 36 = 44 counterparties before noise, and the count is kept at 1 or more.
        TapeRandom day = datedRandom(in.seed, QStringLiteral("rrp counterparties"), date);
        QJsonObject operation{{QStringLiteral("accepted_usd_billions"), roundedTo(amount, 3)},
                              {QStringLiteral("op_date"), isoDay(date)},
                              {QStringLiteral("stop_out_rate_pct"), roundedTo(awardRate, 2)},
                              {QStringLiteral("counterparty_count"),
                               static_cast<qint64>(std::max<int64_t>(1, roundHalfAway(8 + amount / 5.0 + 4 * day.normal())))}};
        operations.append(operation);
    }
    return {{QStringLiteral("operations"), operations}};
}

QJsonObject fxSwapLinesAnswer(const PanelInputs& in)
{
    struct Counterparty {
        const char* name;
        // A value of 0 goes with weeklyOperations being false. Those banks are listed with nothing
        // outstanding and without date, rate or term.
        double usualWeekly;  // dollars drawn in a calm week
        bool weeklyOperations;
    };
    constexpr Counterparty kCounterparties[] = {
        {"ECB", 180e6, true}, {"BoJ", 120e6, true}, {"SNB", 20e6, true}, {"BoE", 0.0, false}, {"BoC", 0.0, false},
    };
    const double sofr = latest(ratesCreditHistory("/api/panels/sofr", in.seed, in.nowMs));
    // The weekly operations settle on Thursdays.
    const QDate lastThursday = weekdaysBack(in.today.addDays(-((in.today.dayOfWeek() + 2) % 7 + 1)), 0);
    QJsonArray counterparties;
    double total = 0;
    for (const Counterparty& counterparty : kCounterparties) {
        // A week's operation is drawn from the counterparty and its Thursday.
        TapeRandom week = datedRandom(in.seed, QStringLiteral("swap line ") + QLatin1String(counterparty.name), lastThursday);
        // The && stops before drawing when there are no weekly operations. Otherwise four weeks in
        // five have an operation of 0.2 to 1.8 times the usual size, rounded to whole millions. A
        // week without one gives 0, and the row is then marked as not outstanding.
        const double amount =
            counterparty.weeklyOperations && week.uniform() < 0.8
                ? std::round(counterparty.usualWeekly * (0.2 + 1.6 * week.uniform()) / 1e6) * 1e6
                : 0.0;
        total += amount;
        QJsonObject row{{QStringLiteral("short"), QString::fromLatin1(counterparty.name)},
                        {QStringLiteral("outstanding"), amount},
                        {QStringLiteral("last_amount"), amount},
                        {QStringLiteral("is_outstanding"), amount > 0}};
        // The last date and the rate are given even in a week when nothing was drawn. The rate is
        // the newest SOFR plus 0.25.
        if (counterparty.weeklyOperations) {
            row.insert(QStringLiteral("last_date"), isoDay(lastThursday));
            row.insert(QStringLiteral("rate"), roundedTo(sofr + 0.25, 2));
            row.insert(QStringLiteral("term_days"), 7);
        }
        counterparties.append(row);
    }
    QJsonArray history;
    // The 52 weeks before the current one, oldest first. Their mean of 320 million is the sum of
    // the usual weekly amounts, 180 + 120 + 20. The noise can push the factor below zero, so max()
    // holds it at 0.
    for (int week = 52; week > 0; --week) {
        TapeRandom drawn = datedRandom(in.seed, QStringLiteral("swap lines week"), lastThursday.addDays(-7 * week));
        history.append(QJsonObject{
            {QStringLiteral("amount"), std::round(320e6 * std::max(0.0, 1.0 + 0.6 * drawn.normal()) / 1e6) * 1e6}});
    }
    // The newest point is the total of the rows above and not a separate draw, so the end of the
    // history matches the headline. The thresholds for the regime are strict: exactly 5 billion is
    // still NORMAL.
    history.append(QJsonObject{{QStringLiteral("amount"), total}});
    const char* regime = total > 50e9 ? "STRESS" : total > 5e9 ? "ELEVATED" : "NORMAL";
    return {{QStringLiteral("total_outstanding"), total},
            {QStringLiteral("regime"), QString::fromLatin1(regime)},
            {QStringLiteral("as_of"), isoDay(lastThursday)},
            {QStringLiteral("counterparties"), counterparties},
            {QStringLiteral("history"), history}};
}

// ---- Credit and stress ----

QJsonObject creditSpreadsAnswer(const PanelInputs& in)
{
    constexpr const char* kSeries[] = {
        "IG corporate OAS", "High-yield OAS",   "BBB OAS",          "CCC & lower OAS",  "Euro high-yield OAS",
        "EM corporate OAS", "Leveraged loans",  "CP − bill spread", "NFCI credit",      "NFCI leverage",
        "NFCI risk",        "Bank CDS basket",
    };
    QJsonArray rows;
    // The rows draw from the path's generator one after another, so adding a series in the middle
    // changes the ones after it. The figures depend on the seed and the path, not on the clock.
    for (const char* series : kSeries) {
        const double level = std::clamp(0.7 * in.random.normal() - 0.4, -2.5, 3.0);
        // The percentile is derived from the level so that the two agree: a level of -0.4 gives
        // about 34 before up to a few points of noise. It is kept between 1 and 100.
        const double percentile = std::clamp(std::round(normalCdf(level) * 100.0 + 6.0 * in.random.normal()), 1.0, 100.0);
        // The names need fromUtf8, because "CP − bill spread" holds a minus sign outside Latin-1.
        rows.append(QJsonObject{{QStringLiteral("series"), QString::fromUtf8(series)},
                                {QStringLiteral("level_bps"), roundedTo(level, 2)},
                                {QStringLiteral("change_1d_bps"), roundedTo(0.04 * in.random.normal(), 2)},
                                {QStringLiteral("change_1w_bps"), roundedTo(0.12 * in.random.normal(), 2)},
                                {QStringLiteral("change_1m_bps"), roundedTo(0.3 * in.random.normal(), 2)},
                                {QStringLiteral("pct_5y"), percentile}});
    }
    return {{QStringLiteral("rows"), rows}};
}

// The size is written out. Taking a town away without lowering it would leave a null pointer at
// the end, which pick() could return. The same goes for the two arrays below.
constexpr std::array<const char*, 16> kBankTowns{
    "Elmhurst, IL",  "Dalton, GA",     "Kearney, NE",  "Bristol, TN", "Ottumwa, IA",   "Pueblo, CO",
    "Salina, KS",    "Lufkin, TX",     "Hanford, CA",  "Mankato, MN", "Bangor, ME",    "Joplin, MO",
    "Florence, AL",  "Wausau, WI",     "Tupelo, MS",   "Casper, WY",
};
// Invented stems, so no failure reads as a real bank's.
constexpr std::array<const char*, 16> kBankNames{
    "Quarrowby",  "Tellmoraine", "Brannochvale", "Vesselwick", "Orchavelle", "Kindrelmoor", "Ambervaine", "Hollisdrae",
    "Corravind",  "Prestwoldy",  "Windevale",    "Thimblecrest", "Ossingmere", "Drovenkirk", "Faldrewood", "Gavrenholt",
};
constexpr std::array<const char*, 6> kBankKinds{
    "Community Bank", "Savings Bank", "State Bank", "Bank & Trust", "National Bank", "Federal Savings",
};

QJsonObject bankStressAnswer(const PanelInputs& in)
{
    // Failures happen on Fridays, a handful a year; each Friday's failure, if any, is drawn
    // from its own date, so a failure reads the same whenever the list is asked.
    constexpr int kRows = 20;
    // Twelve years of Fridays bound the search, so it ends even if few weeks have a failure. At
    // 0.12 a week there are about six failures a year, and 20 rows are usually found in three to
    // four years.
    constexpr int kMostWeeks = 52 * 12;
    QDate friday = in.today.addDays(-((in.today.dayOfWeek() + 2) % 7));
    // On a Friday the formula above gives today itself. It is moved back a week, so only days
    // already past are listed.
    if (friday >= in.today)
        friday = friday.addDays(-7);
    QJsonArray rows;
    for (int week = 0; week < kMostWeeks && rows.size() < kRows; ++week, friday = friday.addDays(-7)) {
        TapeRandom random = datedRandom(in.seed, QStringLiteral("bank failure"), friday);
        // This first draw decides whether the week has a failure. The generator is new for each
        // Friday, so skipping a week has no effect on the others.
        if (random.uniform() >= 0.12)
            continue;
        // The exponent spreads the sizes evenly on a log scale from 40 million to about 2.2
        // billion, so small banks are the common case. Sizes are rounded to 100,000.
        const double assets = std::round(std::exp(std::log(40e6) + 4.0 * random.uniform()) / 1e5) * 1e5;
        // The date shown moves to the open day before when the Friday is a holiday, while the
        // draws stay tied to the Friday itself.
        QJsonObject row{{QStringLiteral("name"), QStringLiteral("%1 %2").arg(QString::fromLatin1(pick(random, kBankNames)),
                                                                            QString::fromLatin1(pick(random, kBankKinds)))},
                        {QStringLiteral("location"), QString::fromLatin1(pick(random, kBankTowns))},
                        {QStringLiteral("date"), isoDay(weekdaysBack(friday, 0))},
                        {QStringLiteral("assets"), assets}};
        // Between 5 and 35 percent of the assets. When there is no estimate the field is left out
        // altogether, so a reader must not take its absence for a cost of 0.
        const double cost = std::round(assets * (0.05 + 0.3 * random.uniform()) / 1e5) * 1e5;
        // Some failures carry no loss estimate in the list.
        if (random.uniform() < 0.85)
            row.insert(QStringLiteral("cost"), cost);
        rows.append(row);
    }
    return {{QStringLiteral("rows"), rows}};
}

// The credit indices, then single names from the stand-in's invented issuers, the same
// companies its screener and filings list.
constexpr const char* kCreditIndices[] = {"CDX.NA.IG.42", "CDX.NA.HY.42", "ITRAXX EUROPE S41", "ITRAXX CROSSOVER S41",
                                          "CDX.EM.41"};

const QStringList& cdsReferences()
{
    // Built on the first call and kept for the rest of the run. The seed is a constant 0, so the
    // names do not change with the market's seed.
    static const QStringList references = [] {
        QStringList names = namesOf(kCreditIndices);
        TapeRandom random(tapeSeed(0, QStringLiteral("cds single names")));
        // The five indices come first, then issuers are drawn until there are 14 names, with
        // repeats thrown away and drawn again. cdsAnswer tells an index from a company by its
        // position, so the indices must stay in front.
        while (names.size() < 14) {
            const QString name = inventedIssuer(random).name;
            if (!names.contains(name))
                names.append(name);
        }
        return names;
    }();
    return references;
}

QJsonObject cdsAnswer(const PanelInputs& in)
{
    const QStringList& references = cdsReferences();
    constexpr std::array<const char*, 4> kActions{"NEW", "NEW", "TERM", "MODIFY"};
    constexpr double kCap = 100e6;
    const QDate day = lastBusinessDay(in.today);
    // The day's trades are drawn from the day itself.
    TapeRandom random = datedRandom(in.seed, QStringLiteral("cds trades"), day);
    // Newest first, from late afternoon back to the morning.
    int secondsOfDay = 20 * 3600;
    QJsonArray trades;
    for (int i = 0; i < 40; ++i) {
        // Each trade is 60 to 959 seconds before the one listed above it, so the times strictly
        // decrease. Forty of the longest steps take 38,360 seconds off 20:00, which ends at
        // 09:20:40, so the time cannot pass midnight.
        secondsOfDay -= 60 + static_cast<int>(random.below(900));
        const std::size_t index = static_cast<std::size_t>(random.below(static_cast<int64_t>(references.size())));
        const bool isIndex = index < std::size(kCreditIndices);
        // Sizes run up to about 4.95 times the base: 25 to 124 million for an index and 5 to 25
        // million for a company. Only index trades can therefore reach the cap.
        double notional = std::round(std::exp(std::log(isIndex ? 25e6 : 5e6) + 1.6 * random.uniform()) / 1e6) * 1e6;
        // Tested after rounding to whole millions and before the cut, because afterwards a trade
        // of exactly 100 million could not be told from a larger one. Both kinds are marked as
        // capped.
        const bool capped = notional >= kCap;
        notional = std::min(notional, kCap);
        trades.append(QJsonObject{
            {QStringLiteral("reference"), references.at(qsizetype(index))},
            {QStringLiteral("time"), QTime(0, 0).addSecs(secondsOfDay).toString(QStringLiteral("HH:mm:ss"))},
            {QStringLiteral("product"), isIndex ? QStringLiteral("Credit:Index") : QStringLiteral("Credit:SingleName")},
            {QStringLiteral("action"), QString::fromLatin1(pick(random, kActions))},
            {QStringLiteral("notional"), notional},
            {QStringLiteral("capped"), capped}});
    }
    return {{QStringLiteral("date"), day.toString(QStringLiteral("yyyy_MM_dd"))}, {QStringLiteral("trades"), trades}};
}

QJsonObject ofrFsiAnswer(const PanelInputs& in)
{
    // The stress table's categories, whose sum is the composite.
    struct Category {
        const char* key;
        const char* name;
    };
    constexpr Category kCategories[] = {
        {"stress/credit", "credit"}, {"stress/equity", "equity_valuation"}, {"stress/funding", "funding"},
        {"stress/safe-assets", "safe_assets"}, {"stress/volatility", "volatility"},
    };
    std::vector<std::vector<double>> histories;
    for (const Category& category : kCategories)
        histories.push_back(ratesCreditHistory(category.key, in.seed, in.nowMs));
    // The first category's length is used for all five, which works because they share one
    // cadence. The dates are likewise those of the first.
    const int count = static_cast<int>(histories.front().size());
    // Each row carries the date its categories' prints are of.
    const std::vector<QDate> dates = ratesCreditDates(kCategories[0].key, in.nowMs);
    QJsonArray entries;
    for (int i = count - 1; i >= 0; --i) {
        QJsonObject entry{{QStringLiteral("date"), isoDay(dates[static_cast<std::size_t>(i)])}};
        double composite = 0;
        for (std::size_t c = 0; c < histories.size(); ++c) {
            const double value = histories[c][static_cast<std::size_t>(i)];
            // The composite is added up from the row's own categories and not read from its
            // series, so the printed parts make up the printed whole. Entries run from newest to
            // oldest.
            composite += value;
            entry.insert(QString::fromLatin1(kCategories[c].name), value);
        }
        entry.insert(QStringLiteral("composite"), roundedTo(composite, 3));
        entries.append(entry);
    }
    return {{QStringLiteral("entries"), entries}};
}

// Listed from largest to smallest, since bankFinancialsAnswer gives each bank a smaller balance
// sheet than the one before.
constexpr const char* kBanks[] = {
    "Marrowgate National Bank", "Ellsbrand Financial",  "Caskerby Bancorp",     "Vollinshaw Union Bank",
    "Denmoral Trust",           "Ruthervane Bank Group", "Quillmarsh Bancorp",  "Sarrowden Financial",
    "Hethermoor Bank",          "Tarnwick Bancorp",     "Obbleston Holdings",   "Brackenvoss Bank",
    "Yarrowcliff Financial",    "Glenvassey Bancorp",   "Lorrimund Bank",
};

QJsonObject bankFinancialsAnswer(const PanelInputs& in)
{
    QJsonArray banks;
    double assets = 3.9;
    double uninsuredWeighted = 0;
    double assetsTotal = 0;
    for (const char* name : kBanks) {
        const double uninsured = std::clamp(40.0 + 11.0 * in.random.normal(), 15.0, 75.0);
        // The system share is weighted by assets, so the first banks count most. Unrounded values
        // are used, and the sum of assets cannot be 0 because the first bank has 3.9.
        uninsuredWeighted += uninsured * assets;
        assetsTotal += assets;
        banks.append(QJsonObject{{QStringLiteral("name"), QString::fromLatin1(name)},
                                 {QStringLiteral("asset_t"), roundedTo(assets, 3)},
                                 {QStringLiteral("uninsured_pct"), roundedTo(uninsured, 1)},
                                 {QStringLiteral("roa"), roundedTo(1.05 + 0.3 * in.random.normal(), 2)}});
        // Each bank has 62 to 87 percent of the assets of the one before: after 3.9 trillion the
        // second has between about 2.42 and 3.39. The draw is part of the sequence, so adding a
        // bank shifts the figures of those after it.
        assets *= 0.62 + 0.25 * in.random.uniform();
    }
    return {{QStringLiteral("system_uninsured_pct"), roundedTo(uninsuredWeighted / assetsTotal, 1)},
            {QStringLiteral("banks"), banks}};
}

struct RatesPanel {
    const char* path;
    // A plain function pointer, so an answer may depend only on PanelInputs and constants.
    QJsonObject (*answer)(const PanelInputs&);
};

// ratesPanelPaths and ratesPanelReply both read this table, so a new panel needs one row here to
// be listed and answered.
constexpr RatesPanel kRatesPanels[] = {
    {"/api/panels/yield-curve", yieldCurveAnswer},
    {"/api/panels/net-liquidity", netLiquidityAnswer},
    {"/api/panels/money-supply", moneySupplyAnswer},
    {"/api/panels/bank-credit", bankCreditAnswer},
    {"/api/panels/loan-delinquency", loanDelinquencyAnswer},
    {"/api/panels/debt-composition", debtCompositionAnswer},
    {"/api/panels/treasury-buybacks", treasuryBuybacksAnswer},
    {"/api/panels/fed-funding", fedFundingAnswer},
    {"/api/panels/nyfed-rrp", nyFedRrpAnswer},
    {"/api/panels/treasury-auctions", treasuryAuctionsAnswer},
    {"/api/panels/fx-swap-lines", fxSwapLinesAnswer},
    {"/api/panels/yield-spreads", yieldSpreadsAnswer},
    {"/api/panels/treasury-fiscal", treasuryFiscalAnswer},
    {"/api/panels/tips-breakeven", tipsBreakevenAnswer},
    {"/api/panels/credit-spreads", creditSpreadsAnswer},
    {"/api/panels/bank-stress", bankStressAnswer},
    {"/api/panels/cds", cdsAnswer},
    {"/api/panels/ofr-fsi", ofrFsiAnswer},
    {"/api/panels/bank-financials", bankFinancialsAnswer},
};

}  // namespace
}  // namespace rates_panels

QStringList ratesPanelPaths()
{
    QStringList paths;
    for (const rates_panels::RatesPanel& panel : rates_panels::kRatesPanels)
        paths.append(QString::fromLatin1(panel.path));
    return paths;
}

std::optional<HttpReply> ratesPanelReply(const HttpRequest& request, Market& market)
{
    const QString path = request.path();
    for (const rates_panels::RatesPanel& panel : rates_panels::kRatesPanels) {
        if (path != QLatin1String(panel.path))
            continue;
        // A market-wide panel: its figures follow its path alone, whatever the query adds.
        TapeRandom random(tapeSeed(market.seed(), path));
        // The date is taken in UTC, as in ratesCreditDates, so the panels' own dates agree with
        // those of the shared series.
        const QDate today = QDateTime::fromMSecsSinceEpoch(market.nowMs(), Qt::UTC).date();
        const rates_panels::PanelInputs inputs{market.seed(), market.nowMs(), today, random};
        // The answer is built while `random` is still alive, which the reference in PanelInputs
        // requires. The returned object keeps no link to it.
        return HttpReply::json(200, panel.answer(inputs));
    }
    return std::nullopt;
}

QStringList bankNameParts()
{
    // The credit indices trade beside the banks' and issuers' names.
    using namespace rates_panels;
    // The stems and kinds of failed banks are given as separate parts, because bankStressAnswer
    // joins them only when it draws a failure. The other two lists hold whole names.
    return namesOf(kBankNames) + namesOf(kBankKinds) + namesOf(kBanks) + namesOf(kCreditIndices);
}

bool holdsCouponAuction(const QDate& day)
{
    // A closed day cannot hold a sale, as couponSaleDay moves sales to open days. Using that same
    // function keeps this answer in step with the auctions panel. The weekly bills do not count
    // here.
    if (isBondMarketClosed(day))
        return false;
    for (const rates_panels::MonthlyCoupon& coupon : rates_panels::kMonthlyCoupons) {
        if (rates_panels::couponSaleDay(day, coupon) == day)
            return true;
    }
    return false;
}

}  // namespace veltrane::standin
