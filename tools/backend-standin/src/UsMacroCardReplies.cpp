/*
 * Answers the paths of a set of US macro panels with JSON built from seeded series. A path is
 * looked up first in a table of builder functions and then in a table of plain metric lists. A
 * builder draws its figures through cardWalk, which cuts a series to its newest prints and dates
 * the last one, and then writes them as numbers or as ready-made text. The reply depends on the
 * path, the seed and the clock passed in; the only things kept between calls are constant tables
 * and locales. The list of paths is read from the same two tables as the answers, so the two stay
 * in step.
 */
#include "UsMacroCardReplies.h"

#include "MarketState.h"
#include "SeriesDocument.h"
#include "UsMacroShapes.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace veltrane::standin {

namespace usmacro {
namespace {

// How many months of points a monthly card's small chart carries.
constexpr int kCardHistoryMonths = 36;
constexpr int kJoltsHistoryMonths = 24;
constexpr int kClaimsHistoryWeeks = 52;
// Days between two nowcast updates; it sets both how many there are and the date of each.
constexpr int kNowcastStepDays = 3;
constexpr double kInflationTarget = 2.0;

// The data_state of the cards that send that field. The inflation monitor, surprise, housing,
// confidence and metric list replies leave it out.
const QString kUsCardLive = QStringLiteral("live");

// A spread of the Treasury curve: its tenors' distance, on the walk the curve moves with.
constexpr SeriesShape curveSpread(const char* key, double level, double swing)
{
    // Only the leading fields are given here and the rest keep their defaults; the walk is then
    // set by name, so the fields before it need not be spelled out.
    SeriesShape shape{key, level, swing, 2, Cadence::Daily};
    shape.walk = kPolicyWalk;
    return shape;
}

QDate cardToday(int64_t nowMs)
{
    // The day is taken in UTC, so a reply for the same instant is the same whatever time zone the
    // host runs in.
    return QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC).date();
}

double cardRounded(double value, int decimals)
{
    // Halves go away from zero: -0.125 at two decimals becomes -12.5, then -13, then -0.13. The
    // main use is on differences and means, where binary fractions leave a tail: 4.1 - 4.0 is a
    // hair under 0.1 until it is rounded.
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// The newest `count` prints of a series and the period of the last one.
struct CardWalk {
    // Oldest first, so the back is the newest print and belongs to the period `last`.
    std::vector<double> values;
    QDate last;
    Cadence cadence;

    // Needs at least one value; cardWalk gives two unless it is asked for another count.
    double latest() const { return values.back(); }
    // The step from the print before to the newest, unrounded. A walk of one value has nothing to
    // compare with and reports zero.
    double change() const { return values.size() < 2 ? 0.0 : values.back() - values[values.size() - 2]; }
    QDate periodAt(std::size_t index) const
    {
        // Dates are counted back from the newest print, so only `last` has to be stored. With 24
        // monthly values ending in January 2027, index 23 is zero steps back and index 0 is 23
        // steps back, February 2025.
        const int back = static_cast<int>(values.size() - 1 - index);
        switch (cadence) {
        case Cadence::Daily:
            return last.addDays(-back);
        case Cadence::Weekly:
            return last.addDays(-7 * back);
        case Cadence::Monthly:
            return last.addMonths(-back);
        case Cadence::Quarterly:
            return last.addMonths(-3 * back);
        case Cadence::Annual:
            return last.addYears(-back);
        }
        // Reached only by a cadence not handled above, which then dates every index with the
        // newest period.
        return last;
    }
    QString asOf() const
    {
        // Daily and weekly prints are dated to the day, the slower ones to the month, so a
        // quarterly walk shows the month its `last` falls in.
        const bool byDay = cadence == Cadence::Daily || cadence == Cadence::Weekly;
        return last.toString(byDay ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM"));
    }
};

// The default count of two is the least that gives both a newest value and its change.
CardWalk cardWalk(const SeriesShape& shape, uint32_t seed, int64_t nowMs, int count = 2)
{
    // The whole history is walked, so a card shows the same prints as the series' own panel.
    const int points = std::max(count, pointsOf(shape.cadence));
    // Takes `points` values with the newest at the end. A count above the cadence's usual length
    // lengthens the walk rather than running short.
    std::vector<double> values = seriesValues(shape, seed, nowMs, points);
    // Keeps the last `count` values. This relies on the series having returned at least that many,
    // which the max above asks for.
    values.erase(values.begin(), values.end() - count);
    // The values and the date must come from the same shape and clock, since periodAt and asOf
    // pair them without any check.
    return {std::move(values), lastObservation(shape, cardToday(nowMs)), shape.cadence};
}

// The scale changes the unit on the way out, as from thousands to persons for claims; by default
// values pass through as they are.
QJsonArray cardArray(const std::vector<double>& values, double scale = 1.0)
{
    QJsonArray out;
    for (const double value : values)
        out.append(value * scale);
    return out;
}

// The change's key is left to the caller because its name tells the period it is measured over.
// Only the change is rounded, as it comes from a subtraction; the value goes out as the walk holds
// it.
QJsonObject cardFigure(const CardWalk& walk, const char* changeKey, int decimals)
{
    return {{QStringLiteral("value"), walk.latest()},
            {QLatin1String(changeKey), cardRounded(walk.change(), decimals)}};
}

// Openings per unemployed worker, from the same openings and jobless rate the panels show.
QJsonObject joltsAnswer(uint32_t seed, int64_t nowMs)
{
    // The jobless rate is turned into a head count with this fixed labour force, in thousands like
    // the openings. A rate of 4% makes 6,740 thousand unemployed, so 7,414 thousand openings give
    // a ratio of 1.1.
    constexpr double kLabourForceThousands = 168'500;
    const CardWalk openings = cardWalk(kJobOpenings, seed, nowMs, kJoltsHistoryMonths);
    // The jobless rate is released sooner: each month's openings are divided by that month's rate.
    constexpr int kMostAhead = 3;
    // Three months longer than the openings, so that after skipping up to kMostAhead newer rates
    // there is still one for the oldest month of openings.
    const CardWalk unemployment = cardWalk(kUnemployment, seed, nowMs, kJoltsHistoryMonths + kMostAhead);
    // Whole months by which the rate's last period leads the openings': January 2027 against
    // November 2026 is 12 + 1 - 11 = 2. The clamp keeps the index below within the extra months
    // that were fetched.
    const int ahead = std::clamp((unemployment.last.year() - openings.last.year()) * 12 + unemployment.last.month() -
                                     openings.last.month(),
                                 0, kMostAhead);
    // A walk made by hand: it borrows the openings' last month, so cardFigure and asOf work on the
    // ratio as they do on a drawn series.
    CardWalk ratio{{}, openings.last, Cadence::Monthly};
    for (std::size_t i = 0; i < openings.values.size(); ++i) {
        // Counts back from the newest rate, first past the months the openings do not have yet,
        // then as far as month i lies behind the newest openings. With 27 rates, 24 openings and a
        // lead of 2, i = 23 reads rate 24 and i = 0 reads rate 1. The unsigned sum cannot drop
        // below zero because the lead is at most 3.
        const std::size_t month = unemployment.values.size() - 1 - std::size_t(ahead) - (openings.values.size() - 1 - i);
        const double unemployed = unemployment.values[month] / 100.0 * kLabourForceThousands;
        // Rounded before it is stored, so the headline, its change and the chart all work from the
        // same two-decimal ratios.
        ratio.values.push_back(cardRounded(openings.values[i] / unemployed, 2));
    }
    return {
        {QStringLiteral("vu_ratio"), cardFigure(ratio, "mom", 2)},
        {QStringLiteral("openings"), cardFigure(openings, "mom", 0)},
        {QStringLiteral("hires"), cardFigure(cardWalk(kHires, seed, nowMs), "mom", 0)},
        {QStringLiteral("quits"), cardFigure(cardWalk(kQuits, seed, nowMs), "mom", 0)},
        {QStringLiteral("layoffs"), cardFigure(cardWalk(kLayoffs, seed, nowMs), "mom", 0)},
        {QStringLiteral("vu_spark"), cardArray(ratio.values)},
        {QStringLiteral("as_of"), ratio.asOf()},
        {QStringLiteral("data_state"), kUsCardLive},
    };
}

// The claims card counts persons; the shapes count thousands.
QJsonObject joblessClaimsAnswer(uint32_t seed, int64_t nowMs)
{
    // Applied to every figure on the way out; the walks themselves stay in thousands.
    constexpr double kPersons = 1000.0;
    const CardWalk initial = cardWalk(kInitialClaims, seed, nowMs, kClaimsHistoryWeeks);
    const CardWalk continuing = cardWalk(kContinuingClaims, seed, nowMs);
    // Mean of the four newest weeks, so the walk must hold at least four. Weeks of 220, 224, 228
    // and 232 average 226, sent as 226,000 persons; the rounding in the reply drops the part of a
    // person the division can leave.
    const double ma4 = std::accumulate(initial.values.end() - 4, initial.values.end(), 0.0) / 4.0;
    return {
        {QStringLiteral("initial"),
         QJsonObject{{QStringLiteral("value"), initial.latest() * kPersons},
                     {QStringLiteral("wow_chg"), initial.change() * kPersons}}},
        {QStringLiteral("ma4"), QJsonObject{{QStringLiteral("value"), std::round(ma4 * kPersons)}}},
        {QStringLiteral("continuing"),
         QJsonObject{{QStringLiteral("value"), continuing.latest() * kPersons},
                     {QStringLiteral("wow_chg"), continuing.change() * kPersons}}},
        {QStringLiteral("initial_spark"), cardArray(initial.values, kPersons)},
        {QStringLiteral("as_of"), initial.asOf()},
        {QStringLiteral("data_state"), kUsCardLive},
    };
}

// The bounds are tested from the lowest up, so each test can assume the ones before it failed.
QString activityRegime(double ma3)
{
    // The bound itself counts here: exactly -0.7 is already the recession signal.
    if (ma3 <= -0.7)
        return QStringLiteral("RECESSION SIGNAL");
    // This bound does not count: -0.5 is weakening, while exactly -0.35 is only below trend.
    if (ma3 < -0.35)
        return QStringLiteral("WEAKENING");
    // Exactly zero reads as above trend.
    return ma3 < 0 ? QStringLiteral("BELOW TREND") : QStringLiteral("ABOVE TREND");
}

QJsonObject nationalActivityAnswer(uint32_t seed, int64_t nowMs)
{
    constexpr SeriesShape kIndex{"us/cfnai", -0.1, 0.35, 2, Cadence::Monthly, "", "", "Chicago Fed · monthly"};
    constexpr SeriesShape kDiffusion{"us/cfnai-diffusion", -0.08, 0.2, 2, Cadence::Monthly, "", "",
                                     "Chicago Fed · monthly"};
    // Two extra months, because a three-month mean needs two prints before its own: 38 prints give
    // 36 means.
    const CardWalk index = cardWalk(kIndex, seed, nowMs, kCardHistoryMonths + 2);
    std::vector<double> ma3;
    for (std::size_t i = 2; i < index.values.size(); ++i)
        ma3.push_back(cardRounded((index.values[i - 2] + index.values[i - 1] + index.values[i]) / 3.0, 2));
    // The headline, the regime and the chart's last point all come from the same rounded mean, so
    // a label cannot disagree with the number beside it.
    return {
        {QStringLiteral("ma3"), ma3.back()},
        {QStringLiteral("cfnai"), index.latest()},
        {QStringLiteral("diffusion"), cardWalk(kDiffusion, seed, nowMs).latest()},
        {QStringLiteral("regime"), activityRegime(ma3.back())},
        {QStringLiteral("ma3_spark"), cardArray(ma3)},
        {QStringLiteral("as_of"), index.asOf()},
        {QStringLiteral("data_state"), kUsCardLive},
    };
}

// The nowcast of the quarter under way, updated every few days since its first day.
QJsonObject gdpNowcastAnswer(uint32_t seed, int64_t nowMs)
{
    constexpr SeriesShape kTrack{"us/gdp-nowcast", 2.3, 0.8, 1, Cadence::Daily, "%", "", "Atlanta Fed · nowcast"};
    constexpr SeriesShape kActual{"us/gdp-actual", 2.4, 1.1, 1, Cadence::Quarterly, "%", "", "BEA · quarterly"};
    const QDate today = cardToday(nowMs);
    // Integer division finds the quarter: August gives (8 - 1) / 3 = 2, then 2 * 3 + 1 = 7, so the
    // quarter starts on 1 July.
    const QDate quarterStart(today.year(), (today.month() - 1) / 3 * 3 + 1, 1);
    // The clock's own day has no update yet.
    const int updates = static_cast<int>(std::max<qint64>(quarterStart.daysTo(today) - 1, 0)) / kNowcastStepDays + 1;
    // Each update reads the walk on its own date, so an update reads the same all quarter.
    std::vector<QDate> dates;
    // On 5 July the quarter is four days old, so (4 - 1) / 3 + 1 = 2 updates, dated 1 and 4 July;
    // on 4 July there is still only the first. On the quarter's first day the max holds the count
    // at one, so the track and the newest value below always exist.
    for (int i = 0; i < updates; ++i)
        dates.push_back(quarterStart.addDays(i * kNowcastStepDays));
    // Asked for by date rather than as the newest so many, and read back by position: value i
    // belongs to date i.
    const std::vector<double> values = seriesValuesOn(kTrack, seed, dates);
    QJsonArray track;
    for (int i = 0; i < updates; ++i) {
        track.append(QJsonObject{{QStringLiteral("date"), dates[static_cast<std::size_t>(i)].toString(Qt::ISODate)},
                                 {QStringLiteral("value"), values[static_cast<std::size_t>(i)]}});
    }
    // The headline is the last point of the track, and as_of is that point's date, not the clock's
    // day.
    return {
        {QStringLiteral("nowcast_pct"), values.back()},
        {QStringLiteral("prior_actual_pct"), cardWalk(kActual, seed, nowMs).latest()},
        {QStringLiteral("track"), track},
        {QStringLiteral("as_of"), quarterStart.addDays((updates - 1) * kNowcastStepDays).toString(Qt::ISODate)},
        {QStringLiteral("data_state"), kUsCardLive},
    };
}

QJsonObject inflationMonitorAnswer(uint32_t seed, int64_t nowMs)
{
    // Holds a pointer to the shape, so the shape has to outlive the static table below.
    struct Measure {
        const char* id;
        const SeriesShape* shape;
    };
    static const Measure kMeasures[] = {
        {"CORE_PCE", &kCorePce}, {"CORE_CPI", &kCoreCpi}, {"CPI", &kCpi}, {"PCE", &kPce}, {"PPI", &kPpiFinalDemand},
    };
    // The series go out in the order of the table.
    QJsonArray series;
    for (const Measure& measure : kMeasures) {
        const CardWalk walk = cardWalk(*measure.shape, seed, nowMs, kMonthlyPoints);
        QJsonArray points;
        for (std::size_t i = 0; i < walk.values.size(); ++i) {
            // The walk stores no dates, so each point's month is worked out from its distance to
            // the newest print.
            points.append(QJsonObject{{QStringLiteral("date"), walk.periodAt(i).toString(QStringLiteral("yyyy-MM"))},
                                      {QStringLiteral("yoy_pct"), walk.values[i]}});
        }
        series.append(QJsonObject{{QStringLiteral("id"), QLatin1String(measure.id)}, {QStringLiteral("points"), points}});
    }
    return {{QStringLiteral("target_yoy"), kInflationTarget}, {QStringLiteral("series"), series}};
}

// Each release against the trailing mean of its last year of prints, in standard deviations.
QJsonObject economicSurpriseAnswer(uint32_t seed, int64_t nowMs)
{
    struct Release {
        const char* category;
        const char* label;
        const char* units;
        SeriesShape shape;
        // The scoring below reads this flag and not the shape's own, so a release's good direction
        // is set in this table.
        bool upIsGood;
    };
    // The order matters twice: it is the order of the rows, and on equal scores the earlier
    // release keeps the biggest beat or miss.
    static const Release kReleases[] = {
        {"LABOR", "Nonfarm payrolls", "K", kPayrolls, true},
        {"LABOR", "Unemployment rate", "%", kUnemployment, false},
        {"LABOR", "Avg hourly earnings ($)", "", kHourlyEarnings, true},
        {"LABOR", "Initial claims", "K", kInitialClaims, false},
        {"INFLATION", "CPI YoY", "%", kCpi, false},
        {"INFLATION", "Core CPI YoY", "%", kCoreCpi, false},
        {"INFLATION", "Core PCE YoY", "%", kCorePce, false},
        {"INFLATION", "PPI final demand YoY", "%", kPpiFinalDemand, false},
        {"GROWTH", "Industrial production YoY", "%", kIndustrialProductionYoy, true},
        {"GROWTH", "Capacity utilization", "%", kCapacityUtilization, true},
        {"GROWTH", "Durable goods orders ($B)", "", kDurableGoods, true},
        {"GROWTH", "Core capex orders ($B)", "", kCoreCapex, true},
        {"CONSUMER", "Retail sales MoM", "%", kRetailMom, true},
        {"CONSUMER", "UMich sentiment", "", kConsumerSentiment, true},
        {"CONSUMER", "Real PCE YoY", "%", kRealPce, true},
        {"HOUSING", "Housing starts", "K", kHousingStarts, true},
        {"HOUSING", "New home sales", "K", kNewHomeSales, true},
        {"HOUSING", "Existing home sales", "M", kExistingHomeSales, true},
    };
    // Counted in prints, so it spans a year for a monthly series but only twelve weeks for a
    // weekly one.
    constexpr int kTrailing = 12;
    QJsonArray rows;
    double sum = 0;
    // Starting points far outside ordinary scores, so the first release takes both labels and a
    // later one has to go strictly beyond it to replace them.
    double best = -1e9;
    double worst = 1e9;
    QString bestLabel;
    QString worstLabel;
    for (const Release& release : kReleases) {
        // One print more than the trailing window: the newest is the actual, and the twelve before
        // it make the expectation.
        const CardWalk walk = cardWalk(release.shape, seed, nowMs, kTrailing + 1);
        // The newest print is left out, since a surprise measured against a mean that contains it
        // would come out smaller.
        const double expected = std::accumulate(walk.values.begin(), walk.values.end() - 1, 0.0) / kTrailing;
        double spread = 0;
        for (auto it = walk.values.begin(); it != walk.values.end() - 1; ++it)
            spread += (*it - expected) * (*it - expected);
        // The sample deviation, dividing by 11 for twelve prints. The floor keeps a history that
        // never moved from dividing by zero.
        spread = std::max(std::sqrt(spread / (kTrailing - 1)), 1e-9);
        // With an expected 4.0 and a spread of 0.2, an actual 4.3 scores 1.5. For the unemployment
        // rate, where up is bad, that becomes a beat of -1.5.
        const double z = cardRounded((walk.latest() - expected) / spread, 2);
        // A beat is a surprise in the good direction: a lower jobless rate beats.
        const double beat = release.upIsGood ? z : -z;
        sum += beat;
        const QString label = QString::fromUtf8(release.label);
        if (beat > best) {
            best = beat;
            bestLabel = label;
        }
        if (beat < worst) {
            worst = beat;
            worstLabel = label;
        }
        // z_surprise carries the beat with its sign already turned, so positive means good news in
        // every row. The expected value gets one decimal more than the prints, as a mean often
        // falls between two of them.
        rows.append(QJsonObject{{QStringLiteral("label"), label},
                                {QStringLiteral("category"), QLatin1String(release.category)},
                                {QStringLiteral("units"), QLatin1String(release.units)},
                                {QStringLiteral("actual"), walk.latest()},
                                {QStringLiteral("expected"), cardRounded(expected, release.shape.decimals + 1)},
                                {QStringLiteral("z_surprise"), beat}});
    }
    // A plain mean, each release weighing the same whatever its category. The bounds below are
    // exclusive: 0.25 and -0.25 are both still in line.
    const double aggregate = cardRounded(sum / static_cast<double>(std::size(kReleases)), 2);
    const QString regime = aggregate > 0.25    ? QStringLiteral("BEATING")
                           : aggregate < -0.25 ? QStringLiteral("MISSING")
                                               : QStringLiteral("IN LINE");
    return {{QStringLiteral("aggregate_z"), aggregate},
            {QStringLiteral("regime"), regime},
            {QStringLiteral("biggest_beat_label"), bestLabel},
            {QStringLiteral("biggest_miss_label"), worstLabel},
            {QStringLiteral("rows"), rows}};
}

// A text reading: the number grouped in threes between its prefix and unit.
QString cardText(double value, int decimals, const char* prefix, const char* unit)
{
    // A fixed locale, so the commas and the decimal point do not follow the host's settings;
    // static, so it is built once.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Formatted without its sign, which is put ahead of the prefix: -1234.5 with "$" and "K" reads
    // -$1,234.5K rather than $-1,234.5K.
    const QString number = english.toString(std::abs(value), 'f', decimals);
    return (value < 0 ? QStringLiteral("-") : QString()) + QLatin1String(prefix) + number + QLatin1String(unit);
}

QString cardChangeText(double change, int decimals, const char* unit)
{
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Rounded before the sign is chosen, so the sign fits the digits shown: a change of 0.004 at
    // two decimals is written 0.00 with no plus.
    const double shown = cardRounded(change, decimals);
    const QString sign = shown > 0 ? QStringLiteral("+") : shown < 0 ? QStringLiteral("-") : QString();
    return sign + english.toString(std::abs(shown), 'f', decimals) + QLatin1String(unit);
}

QString cardDirection(double change, int decimals)
{
    // Uses the same rounding as cardChangeText, so a change shown as zero is also flat.
    const double shown = cardRounded(change, decimals);
    return shown > 0 ? QStringLiteral("up") : shown < 0 ? QStringLiteral("down") : QStringLiteral("flat");
}

// One reading of a dashboard list: its series, how its value and change are written.
struct UsReading {
    const char* label;
    SeriesShape shape;
    const char* prefix;
    const char* unit;
    // Separate from the value's unit because a level in percent moves in percentage points: "%"
    // for the value, " pp" for the change.
    const char* changeUnit;
};

// Takes the walk from the caller instead of drawing it, so metricsAnswer can judge the level and
// the date on the same prints it shows.
QJsonObject readingMetric(const UsReading& reading, const CardWalk& walk)
{
    const int decimals = reading.shape.decimals;
    QJsonObject metric{{QStringLiteral("label"), QString::fromUtf8(reading.label)},
                       {QStringLiteral("value"), cardText(walk.latest(), decimals, reading.prefix, reading.unit)},
                       {QStringLiteral("change"), cardChangeText(walk.change(), decimals, reading.changeUnit)},
                       {QStringLiteral("dir"), cardDirection(walk.change(), decimals)}};
    return metric;
}

QJsonObject housingAnswer(uint32_t seed, int64_t nowMs)
{
    // Rows that name a shared shape, such as housing starts, show the same prints as the other
    // cards using that shape; the rest have shapes of their own, written in place.
    static const UsReading kReadings[] = {
        {"30Y Mortgage Rate", {"us/mortgage-30y", 6.85, 0.35, 2, Cadence::Weekly}, "", "%", ""},
        {"15Y Mortgage Rate", {"us/mortgage-15y", 6.15, 0.35, 2, Cadence::Weekly}, "", "%", ""},
        {"Mortgage-Treasury Spread", {"us/mortgage-spread", 2.55, 0.2, 2, Cadence::Weekly}, "", " pp", ""},
        {"Case-Shiller Index", {"us/case-shiller", 325.5, 3.0, 1, Cadence::Monthly}, "", "", ""},
        {"FHFA House Price Index", {"us/fhfa-hpi", 421.0, 4.0, 1, Cadence::Monthly}, "", "", ""},
        {"Median Sales Price", {"us/median-price", 412, 9, 0, Cadence::Monthly}, "$", "K", "K"},
        {"Housing Starts", kHousingStarts, "", "K", "K"},
        {"Building Permits", {"us/building-permits", 1420, 70, 0, Cadence::Monthly}, "", "K", "K"},
        {"New Home Sales", kNewHomeSales, "", "K", "K"},
        {"Existing Home Sales", kExistingHomeSales, "", "M", "M"},
        {"Months' Supply (new)", {"us/months-supply", 8.4, 0.7, 1, Cadence::Monthly}, "", " mo", ""},
    };
    QJsonArray metrics;
    for (const UsReading& reading : kReadings)
        metrics.append(readingMetric(reading, cardWalk(reading.shape, seed, nowMs)));
    // The card has one date for rows of mixed cadence and takes the newest weekly one, so a
    // monthly row's print may belong to an earlier period.
    const QDate asOf = lastObservation(Cadence::Weekly, cardToday(nowMs));
    return {{QStringLiteral("as_of"), asOf.toString(Qt::ISODate)},
            {QStringLiteral("as_of_ms"), static_cast<double>(QDateTime(asOf, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch())},
            {QStringLiteral("metrics"), metrics}};
}

// A monthly walk's value for `month`, or its newest before it: a figure released sooner than the
// card's own month reads that month's print, the same once the next one is out.
double monthlyValueFor(const CardWalk& walk, const QDate& month)
{
    // Walks from the newest print down to index 0. The test comes before the decrement, so the
    // unsigned index ends the loop instead of wrapping round.
    for (std::size_t i = walk.values.size(); i-- > 0;) {
        const QDate period = walk.periodAt(i);
        // Year and month are folded into one number, so the day plays no part and a year's end
        // needs no special case. For prints of October to January and a wanted November, January
        // and December are passed over and November is returned.
        if (period.year() * 12 + period.month() <= month.year() * 12 + month.month())
            return walk.values[i];
    }
    // Every print is later than the wanted month, so the oldest is the nearest there is. The walk
    // must not be empty.
    return walk.values.front();
}

QJsonObject consumerPulseAnswer(uint32_t seed, int64_t nowMs)
{
    // Sets the month of the whole card: its last period is as_of and also picks the sentiment
    // print. The four sentiment prints fetched below allow sentiment to run up to three months
    // ahead of retail and still match its month.
    const CardWalk retail = cardWalk(kRetailYoy, seed, nowMs, kCardHistoryMonths);
    return {
        {QStringLiteral("retail"),
         QJsonObject{{QStringLiteral("yoy_pct"), retail.latest()},
                     {QStringLiteral("mom_pct"), cardWalk(kRetailMom, seed, nowMs).latest()}}},
        {QStringLiteral("sentiment"),
         QJsonObject{{QStringLiteral("value"), monthlyValueFor(cardWalk(kConsumerSentiment, seed, nowMs, 4), retail.last)}}},
        {QStringLiteral("saving_rate"), cardWalk(kSavingRate, seed, nowMs).latest()},
        {QStringLiteral("real_pce_yoy"), cardWalk(kRealPce, seed, nowMs).latest()},
        {QStringLiteral("retail_yoy_spark"), cardArray(retail.values)},
        {QStringLiteral("as_of"), retail.asOf()},
        {QStringLiteral("data_state"), kUsCardLive},
    };
}

QJsonObject industrialProductionAnswer(uint32_t seed, int64_t nowMs)
{
    // The yearly rate gives the headline, the chart and as_of; the other figures are each the
    // newest print of their own series.
    const CardWalk output = cardWalk(kIndustrialProductionYoy, seed, nowMs, kCardHistoryMonths);
    return {
        {QStringLiteral("indpro"),
         QJsonObject{{QStringLiteral("yoy_pct"), output.latest()},
                     {QStringLiteral("mom_pct"), cardWalk(kIndustrialProductionMom, seed, nowMs).latest()}}},
        {QStringLiteral("cap_util"), cardWalk(kCapacityUtilization, seed, nowMs).latest()},
        {QStringLiteral("mfg_yoy"), cardWalk(kManufacturingYoy, seed, nowMs).latest()},
        {QStringLiteral("mining_yoy"), cardWalk(kMiningYoy, seed, nowMs).latest()},
        {QStringLiteral("indpro_yoy_spark"), cardArray(output.values)},
        {QStringLiteral("as_of"), output.asOf()},
        {QStringLiteral("data_state"), kUsCardLive},
    };
}

QJsonObject businessPulseAnswer(uint32_t seed, int64_t nowMs)
{
    constexpr SeriesShape kSalesExpectation{"us/sbu-sales-expectation", 4.6, 0.6, 2, Cadence::Monthly};
    constexpr SeriesShape kEmploymentExpectation{"us/sbu-employment-expectation", 2.1, 0.4, 2, Cadence::Monthly};
    constexpr SeriesShape kSalesUncertainty{"us/sbu-sales-uncertainty", 3.7, 0.4, 2, Cadence::Monthly, "", "", "",
                                            false, 0.5};
    constexpr SeriesShape kEmploymentUncertainty{"us/sbu-employment-uncertainty", 2.9, 0.3, 2, Cadence::Monthly,
                                                 "", "", "", false, 0.5};
    const CardWalk sales = cardWalk(kSalesExpectation, seed, nowMs, kCardHistoryMonths);
    // For the figures sent as a bare value; only the sales expectation also carries a change and a
    // chart. It captures by reference, so it is for use within this function only.
    const auto figure = [&](const SeriesShape& shape) {
        return QJsonObject{{QStringLiteral("value"), cardWalk(shape, seed, nowMs).latest()}};
    };
    return {
        {QStringLiteral("sales_exp"), cardFigure(sales, "mom", 2)},
        {QStringLiteral("emp_exp"), figure(kEmploymentExpectation)},
        {QStringLiteral("sales_unc"), figure(kSalesUncertainty)},
        {QStringLiteral("emp_unc"), figure(kEmploymentUncertainty)},
        {QStringLiteral("sales_exp_spark"), cardArray(sales.values)},
        {QStringLiteral("as_of"), sales.asOf()},
        {QStringLiteral("data_state"), kUsCardLive},
    };
}

QJsonObject confidenceHeatmapAnswer(uint32_t seed, int64_t nowMs)
{
    static const char* const kCountries[] = {
        "United States", "Euro area",   "Germany",     "France",  "Italy",  "Spain",       "Netherlands",
        "Belgium",       "Austria",     "United Kingdom", "Sweden", "Denmark", "Finland",   "Norway",
        "Switzerland",   "Poland",      "Czechia",     "Japan",   "Korea",  "Australia",   "Canada",
        "Mexico",        "Brazil",      "China",       "Turkey",  "South Africa",
    };
    QJsonArray rows;
    QString asOf;
    for (const char* country : kCountries) {
        // The country's name is part of the key, which gives each country its own two series. A
        // shape only points at its key, so these arrays must live until both walks are drawn.
        const QByteArray business = QByteArrayLiteral("confidence/business/") + country;
        const QByteArray consumer = QByteArrayLiteral("confidence/consumer/") + country;
        const CardWalk bci = cardWalk({business.constData(), 100.0, 1.3, 1, Cadence::Monthly}, seed, nowMs);
        const CardWalk cci = cardWalk({consumer.constData(), 100.0, 1.6, 1, Cadence::Monthly}, seed, nowMs);
        // Overwritten by each row, so the reply carries the date of the last country's business
        // series.
        asOf = bci.asOf();
        rows.append(QJsonObject{{QStringLiteral("country"), QLatin1String(country)},
                                {QStringLiteral("bci"), bci.latest()},
                                {QStringLiteral("cci"), cci.latest()},
                                {QStringLiteral("bci_chg"), cardRounded(bci.change(), 1)},
                                {QStringLiteral("cci_chg"), cardRounded(cci.change(), 1)}});
    }
    return {{QStringLiteral("rows"), rows}, {QStringLiteral("as_of"), asOf}};
}

// How far the reading has strayed from its usual level in the bad direction, in swings.
QString readingLevel(const SeriesShape& shape, double value)
{
    // Positive means the bad side: where up is good the sign is turned. With a level of 10 and a
    // swing of 2, and up bad, 13.2 strays 1.6 swings and is an alert, 12 strays 1.0 and is a
    // warning. The swing must not be zero.
    const double strayed = (value - shape.level) / shape.swing * (shape.upIsGood ? -1.0 : 1.0);
    if (strayed > 1.5)
        return QStringLiteral("alert");
    // Both bounds are exclusive, so exactly 1.5 swings is still a warning. A reading near its
    // usual level, or off it in the good direction, gets an empty string.
    return strayed > 0.75 ? QStringLiteral("warn") : QString();
}

// A panel that is nothing but a list of readings, so it needs a table entry and no builder of its
// own.
struct UsMetricsList {
    const char* path;
    const char* source;
    std::vector<UsReading> readings;
};

const std::vector<UsMetricsList>& metricsLists()
{
    // Built on the first call and kept for the rest of the run, so the reference handed out stays
    // valid. The vectors inside rule out a constexpr table like kCards.
    static const std::vector<UsMetricsList> lists = {
        {"/api/panels/energy",
         "EIA · Weekly Petroleum Status Report / Natural Gas Storage Report",
         {
             {"Crude stocks (ex-SPR)", {"energy/crude-stocks", 445, 15, 1, Cadence::Weekly}, "", " mb", " mb"},
             {"Cushing stocks", {"energy/cushing", 25, 6, 1, Cadence::Weekly}, "", " mb", " mb"},
             {"Strategic reserve", {"energy/spr", 372, 8, 1, Cadence::Weekly}, "", " mb", " mb"},
             {"Gasoline stocks", {"energy/gasoline", 228, 12, 1, Cadence::Weekly}, "", " mb", " mb"},
             {"Distillate stocks", {"energy/distillate", 121, 9, 1, Cadence::Weekly}, "", " mb", " mb"},
             {"Propane stocks", {"energy/propane", 88, 14, 1, Cadence::Weekly}, "", " mb", " mb"},
             {"Natural gas storage", {"energy/natgas-storage", 3100, 450, 0, Cadence::Weekly}, "", " Bcf", " Bcf"},
             {"Refinery utilization", {"energy/utilization", 90.5, 3.5, 1, Cadence::Weekly, "", "", "", true, 70, 100},
              "", "%", " pp"},
         }},
        {"/api/panels/recession",
         "Fed · BLS · leading index · Chicago Fed · NY Fed",
         {
             {"Sahm rule", {"recession/sahm", 0.33, 0.15, 2, Cadence::Monthly, "", "", "", false, 0.0}, "", " pp",
              " pp"},
             // The curve's own spreads, on the policy rate's walk as the rates table has them.
             {"10Y-3M Treasury spread", curveSpread("recession/10y3m", kUsualMarket.curve.y10 - kUsualMarket.curve.bill3m, -0.14),
              "", " pp", " pp"},
             {"10Y-2Y Treasury spread", curveSpread("recession/10y2y", kUsualMarket.curve.y10 - kUsualMarket.curve.y2, -0.09), "",
              " pp", " pp"},
             {"Recession probability (12m)",
              {"recession/probability", 42, 12, 1, Cadence::Monthly, "", "", "", false, 0, 100}, "", "%", " pp"},
             {"Leading index YoY", {"recession/lei-yoy", -4.5, 1.8, 1, Cadence::Monthly}, "", "%", " pp"},
             {"CFNAI 3-month avg", {"recession/cfnai-ma3", -0.12, 0.3, 2, Cadence::Monthly}, "", "", ""},
             {"Initial claims 4-wk avg", {"recession/claims-ma4", 228, 14, 1, Cadence::Weekly, "", "", "", false, 150},
              "", "K", "K"},
             {"Unemployment rate", kUnemployment, "", "%", " pp"},
             {"High-yield spread", {"recession/hy-spread", 3.3, 0.5, 2, Cadence::Daily, "", "", "", false, 2.0}, "",
              "%", " pp"},
         }},
        {"/api/panels/mmf-monitor",
         "ICI · NY Fed · OFR",
         {
             {"Total MMF assets", {"mmf/total", 6.1, 0.12, 2, Cadence::Weekly}, "$", "T", "T"},
             {"Government funds", {"mmf/government", 4.9, 0.1, 2, Cadence::Weekly}, "$", "T", "T"},
             {"Prime funds", {"mmf/prime", 1.08, 0.05, 2, Cadence::Weekly}, "$", "T", "T"},
             {"Tax-exempt funds", {"mmf/tax-exempt", 131, 6, 0, Cadence::Weekly}, "$", "B", "B"},
             {"ON RRP usage", {"mmf/on-rrp", 420, 120, 0, Cadence::Daily, "", "", "", true, 0.0}, "$", "B", "B"},
             {"Tri-party repo volume", {"mmf/tri-party", 1450, 80, 0, Cadence::Daily}, "$", "B", "B"},
             {"Avg 7-day yield", {"mmf/yield", 5.12, 0.08, 2, Cadence::Weekly, "", "", "", true, 0.0}, "", "%", " pp"},
             {"Weighted avg maturity", {"mmf/wam", 33, 3, 0, Cadence::Weekly, "", "", "", true, 10}, "", " days",
              " days"},
         }},
        {"/api/panels/federal-debt-cost",
         "US Treasury · FiscalData · Monthly Treasury Statement",
         {
             {"Total public debt", {"debt/total", 34.8, 0.4, 2, Cadence::Monthly, "", "", "", false}, "$", "T", "T"},
             {"Debt held by the public", {"debt/public", 27.9, 0.35, 2, Cadence::Monthly, "", "", "", false}, "$",
              "T", "T"},
             {"Avg rate, marketable debt", {"debt/rate-marketable", 3.25, 0.12, 3, Cadence::Monthly, "", "", "", false},
              "", "%", " pp"},
             {"Avg rate, bills", {"debt/rate-bills", 5.3, 0.15, 3, Cadence::Monthly, "", "", "", false}, "", "%",
              " pp"},
             {"Avg rate, notes", {"debt/rate-notes", 2.65, 0.1, 3, Cadence::Monthly, "", "", "", false}, "", "%",
              " pp"},
             {"Avg rate, bonds", {"debt/rate-bonds", 3.2, 0.08, 3, Cadence::Monthly, "", "", "", false}, "", "%",
              " pp"},
             {"Interest outlays (12m)", {"debt/interest-12m", 1.05, 0.05, 2, Cadence::Monthly, "", "", "", false}, "$",
              "T", "T"},
             {"Interest / receipts", {"debt/interest-receipts", 21.0, 1.5, 1, Cadence::Monthly, "", "", "", false}, "",
              "%", " pp"},
             {"Bills share of marketable", {"debt/bill-share", 21.8, 1.0, 1, Cadence::Monthly, "", "", "", false}, "",
              "%", " pp"},
         }},
    };
    return lists;
}

QJsonObject metricsAnswer(const UsMetricsList& list, uint32_t seed, int64_t nowMs)
{
    QJsonArray metrics;
    // Starts as a null date, which sorts before every valid one, so the first reading with a valid
    // date sets as_of.
    QDate newest;
    QString asOf;
    for (const UsReading& reading : list.readings) {
        const CardWalk walk = cardWalk(reading.shape, seed, nowMs);
        QJsonObject metric = readingMetric(reading, walk);
        // An addition to what readingMetric writes; the housing card uses the same rows without a
        // level.
        metric.insert(QStringLiteral("level"), readingLevel(reading.shape, walk.latest()));
        metrics.append(metric);
        // as_of follows the newest reading and takes its format as well: a weekly print gives a
        // full date, a monthly one year and month. On equal dates the earlier reading in the list
        // stays.
        if (walk.last > newest) {
            newest = walk.last;
            asOf = walk.asOf();
        }
    }
    return {{QStringLiteral("as_of"), asOf},
            {QStringLiteral("source"), QString::fromUtf8(list.source)},
            {QStringLiteral("metrics"), metrics}};
}

using UsCardAnswer = QJsonObject (*)(uint32_t seed, int64_t nowMs);

// Pairs a path with a plain function pointer, which lets the whole table be constexpr; every
// builder must therefore keep the same two parameters.
struct UsCard {
    const char* path;
    UsCardAnswer answer;
};

// A row here is enough for a new card to be both listed and answered, as both functions below walk
// this table.
constexpr UsCard kCards[] = {
    {"/api/panels/jolts", joltsAnswer},
    {"/api/panels/jobless-claims", joblessClaimsAnswer},
    {"/api/panels/national-activity", nationalActivityAnswer},
    {"/api/panels/gdp-nowcast", gdpNowcastAnswer},
    {"/api/panels/inflation-monitor", inflationMonitorAnswer},
    {"/api/panels/economic-surprise", economicSurpriseAnswer},
    {"/api/panels/housing", housingAnswer},
    {"/api/panels/consumer-pulse", consumerPulseAnswer},
    {"/api/panels/industrial-production", industrialProductionAnswer},
    {"/api/panels/business-pulse", businessPulseAnswer},
    {"/api/panels/confidence-heatmap", confidenceHeatmapAnswer},
};

}  // namespace
}  // namespace usmacro

QStringList usMacroCardPaths()
{
    // The builder cards come first, then the metric lists, each in its table's order.
    QStringList paths;
    for (const usmacro::UsCard& card : usmacro::kCards)
        paths.append(QString::fromLatin1(card.path));
    for (const usmacro::UsMetricsList& list : usmacro::metricsLists())
        paths.append(QString::fromLatin1(list.path));
    return paths;
}

std::optional<QJsonObject> usMacroCardAnswer(const QString& path, uint32_t seed, int64_t nowMs)
{
    // The whole path has to match exactly, case included, so a query string or a trailing slash
    // finds nothing. The reply is built anew on each call.
    for (const usmacro::UsCard& card : usmacro::kCards) {
        if (path == QLatin1String(card.path))
            return card.answer(seed, nowMs);
    }
    // Looked at only when no builder card has the path, so a path in both tables would go to the
    // card.
    for (const usmacro::UsMetricsList& list : usmacro::metricsLists()) {
        if (path == QLatin1String(list.path))
            return usmacro::metricsAnswer(list, seed, nowMs);
    }
    // No value, rather than an empty object, tells the caller that the path is not one of these
    // panels.
    return std::nullopt;
}

}  // namespace veltrane::standin
