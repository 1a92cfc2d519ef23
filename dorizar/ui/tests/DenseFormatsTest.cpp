/*
 * Checks the text and number helpers of the dense panels, largely through tables of inputs and
 * expected results whose name or input is printed on failure. The fixture fixes theme and language
 * and routes the helpers' clock to a variable, so results that depend on today can be set up by a
 * test. Capture mode changes what reveals and status pills give and is fixed for the life of a
 * process; the tests it affects accept either mode, and one starts a new process to check it.
 */
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include "StyleTestSupport.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace veltrane {
namespace {

constexpr double kFormatsNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kFormatsInf = std::numeric_limits<double>::infinity();

// The clock source is a plain function pointer and cannot carry state, so the time lives in this
// global. A test that depends on today has to set it before the call, as the value survives from
// one test to the next.
std::int64_t formatsTestNowMs = 0;

std::int64_t formatsTestClock()
{
    return formatsTestNowMs;
}

// Noon keeps the calendar day the same in time zones less than twelve hours from UTC, so day
// counts do not shift with the machine's zone.
std::int64_t formatsUtcMs(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
}

class DenseFormatsTest : public test::StyleFixture {
protected:
    DenseFormatsTest()
    {
        setThemeMode(0);
        setLanguage(QStringLiteral("en"));
        dense::setClockSource(&formatsTestClock);
    }
    // The clock source outlives the fixture, so the test clock is taken out again before other
    // tests run.
    ~DenseFormatsTest() override { dense::setClockSource(nullptr); }
};

TEST_F(DenseFormatsTest, MoneyIsShortenedByMagnitude)
{
    // The unit follows from the amount before rounding: 999999 is still below a million and reads
    // $1000K. The minus follows from the amount after rounding, so -0.3 gives $0 but -0.6 gives
    // -$1. Trillions keep two decimals, while millions and billions have one and lose it when it
    // is zero.
    const struct {
        const char* name;
        double value;
        const char* text;
    } cases[] = {
        {"negative millions", -2500000, "-$2.5M"},
        {"whole billions lose .0", 3e9, "$3B"},
        {"trillions keep .00", 1e12, "$1.00T"},
        {"trillions with cents", 2.345e12, "$2.35T"},
        {"thousands without decimals", 1234, "$1K"},
        {"just below a million", 999999, "$1000K"},
        {"small amount", 12.4, "$12"},
        {"zero", 0, "$0"},
        {"a loss under half a dollar reads no minus", -0.3, "$0"},
        {"a loss of a dollar keeps its minus", -0.6, "-$1"},
        {"NaN is no value", kFormatsNaN, ""},
        {"infinity is no value", kFormatsInf, ""},
        {"minus infinity is no value", -kFormatsInf, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dense::formatMoney(c.value), QString::fromLatin1(c.text)) << c.name;
}

TEST_F(DenseFormatsTest, MoneyTextTakesItsSignFromTheShownFigure)
{
    // The style's values stand, in order, for the decimals, a plus on gains, thousands separators
    // and the dollar sign. Rounding comes first and the sign is read from the rounded figure:
    // -0.001 at two decimals becomes zero and gets neither minus nor plus. Halves go away from
    // zero, so -0.005 gives -$0.01. A value that is not finite becomes a dash here, where
    // formatMoney returns an empty text.
    const struct {
        const char* name;
        double value;
        dense::MoneyStyle style;
        const char* text;
    } cases[] = {
        {"gain", 12.345, {}, "$12.35"},
        {"loss", -12.345, {}, "-$12.35"},
        {"a loss under half a cent", -0.004, {}, "$0.00"},
        {"the net of a +1 and a -1 tick trade", 12.5 - 12.5000000001, {}, "$0.00"},
        {"negative zero", -0.0, {}, "$0.00"},
        {"half a cent rounds away from zero", -0.005, {}, "-$0.01"},
        {"signed gain", 1.2, {2, true}, "+$1.20"},
        {"signed loss under half a cent", -0.001, {2, true}, "$0.00"},
        {"signed zero", 0.0, {2, true}, "$0.00"},
        {"whole dollars", -0.4, {0, true}, "$0"},
        {"whole dollars of a loss", -1234.5, {0, true, true}, "-$1,235"},
        {"grouped", 1234567.891, {2, false, true}, "$1,234,567.89"},
        {"without the currency", -0.001, {2, true, false, false}, "0.00"},
        {"without the currency, a loss", -3.456, {2, true, false, false}, "-3.46"},
        {"not finite", kFormatsNaN, {}, "\u2014"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dense::moneyText(c.value, c.style), QString::fromUtf8(c.text)) << c.name;
}

TEST_F(DenseFormatsTest, MoneyToWholeCentsNeverGivesANegativeZero)
{
    // Rounding -0.004 to cents naturally yields -0.0, which would bring a minus back wherever the
    // number is formatted later, so the result has to be a positive zero.
    const struct {
        const char* name;
        double value;
        double cents;
    } cases[] = {
        {"a loss under half a cent", -0.004, 0.0},
        {"negative zero itself", -0.0, 0.0},
        {"a loss over half a cent", -0.006, -0.01},
        {"a round trip's points as booked", -184.5, -184.5},
        {"a gain", 37.504, 37.5},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(dense::wholeCents(c.value), c.cents) << c.name;
        // The comparison above treats -0.0 and 0.0 as equal, so the sign bit needs a check of its
        // own.
        EXPECT_FALSE(dense::wholeCents(c.value) == 0.0 && std::signbit(dense::wholeCents(c.value))) << c.name;
    }
    // NaN passes through as NaN, so a missing value is not turned into an amount of zero.
    EXPECT_TRUE(std::isnan(dense::wholeCents(std::numeric_limits<double>::quiet_NaN())));
}

TEST_F(DenseFormatsTest, CountIsShortenedByMagnitude)
{
    // Below 1000 the number stands without a unit; from exactly 1000 it gets one. One decimal is
    // kept for millions and billions, so 1.05 million rounds to 1.1M, and a zero decimal is
    // dropped, as in 1K.
    const struct {
        const char* name;
        double value;
        const char* text;
    } cases[] = {
        {"a thousand", 1000, "1K"},
        {"below a thousand", 999, "999"},
        {"ten thousand", 10000, "10K"},
        {"millions with a decimal", 2.5e6, "2.5M"},
        {"negative billions", -1.2e9, "-1.2B"},
        {"decimal zero inside kept", 1.05e6, "1.1M"},
        {"NaN is no value", kFormatsNaN, ""},
        {"infinity is no value", kFormatsInf, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dense::formatCount(c.value), QString::fromLatin1(c.text)) << c.name;
}

TEST_F(DenseFormatsTest, TrailingZeroIsDroppedOnlyBeforeANonDigit)
{
    // A ".0" goes only if no digit follows, and the end of the text counts as no digit. In 2.05M a
    // 5 follows and in $1.00T another 0, so both stay whole; dropping it there would change the
    // figure or leave a broken one.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"1.0B", "1B"}, {"10.0", "10"}, {"2.05M", "2.05M"}, {"$1.00T", "$1.00T"}, {"7", "7"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dense::stripTrailingZero(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST_F(DenseFormatsTest, NiceStepPicksOneTwoOrFiveTimesAPowerOfTen)
{
    // Rounded picks a near step: 149 gives 100 and 150 gives 200, 6.9 gives 5 and 7 gives 10.
    // Otherwise the step is the smallest one not below the input, so 23 gives 50 and 1 stays 1.
    // Zero, negative and non-finite inputs give 1, which keeps a caller from dividing by zero or
    // looping forever.
    const struct {
        double raw;
        bool rounded;
        double step;
    } cases[] = {
        {0, true, 1},      {-3, false, 1},     {kFormatsNaN, true, 1},    {kFormatsInf, false, 1},  {0.8, true, 1},
        {23, true, 20},    {23, false, 50},    {1.0, false, 1},    {149, true, 100},  {150, true, 200},
        {4.5, false, 5},   {6.9, true, 5},     {7.0, true, 10},    {0.021, false, 0.05},
    };
    // Steps below 1 such as 0.05 have no exact binary form, hence the tolerance.
    for (const auto& c : cases)
        EXPECT_NEAR(dense::niceStep(c.raw, c.rounded), c.step, 1e-12) << c.raw << (c.rounded ? " rounded" : "");
}

TEST_F(DenseFormatsTest, StatusPillSaysWhatThePanelKnows)
{
    const UiPalette& palette = uiPalette();
    const std::int64_t now = 1719705600000;
    const QString error = QStringLiteral("HTTP 503");
    // An error outranks everything else: it reads STALE after an earlier update and OFFLINE
    // without one. The age appears only from zero up to less than a day, so a future time and a
    // full 86400 s both give plain LIVE. Seconds are cut, not rounded: 5999 ms reads 5s.
    const struct {
        const char* name;
        std::int64_t lastGood;
        bool hasData;
        QString error;
        QString text;
        QColor color;
    } cases[] = {
        {"error before any update", 0, false, error, QStringLiteral("OFFLINE"), palette.statusError},
        {"error after an update", now - 5000, true, error, QStringLiteral("STALE"), palette.statusWarn},
        {"waiting for data", 0, false, {}, test::q("…"), palette.textMuted},
        {"data without a good time", 0, true, {}, QStringLiteral("LIVE"), palette.statusOk},
        {"future update", now + 5000, true, {}, QStringLiteral("LIVE"), palette.statusOk},
        {"a day less a second", now - 86399000, true, {}, test::q("LIVE · 86399s"), palette.statusOk},
        {"a full day", now - 86400000, true, {}, QStringLiteral("LIVE"), palette.statusOk},
        {"fresh", now - 5999, true, {}, test::q("LIVE · 5s"), palette.statusOk},
    };
    for (const auto& c : cases) {
        // The time is passed in, so this helper does not depend on the fixture's clock.
        const dense::ColoredText pill = dense::panelStatusPill(c.lastGood, c.hasData, c.error, now);
        // Capture mode shows a fresh panel without its age.
        const QString expected = dense::captureMode() && c.text.startsWith(test::q("LIVE ·"))
                                     ? QStringLiteral("LIVE")
                                     : c.text;
        EXPECT_EQ(pill.text, expected) << c.name;
        EXPECT_EQ(pill.color, c.color) << c.name;
    }
}

TEST_F(DenseFormatsTest, PeriodicityWordsAndTheirOverdueLimits)
{
    // Words are matched inside longer text and in either case, as in "weekly, SA" or "QoQ saar".
    // Change abbreviations count as the period they compare over, so YoY gets the annual limit. A
    // limit of -1 means there is none.
    const struct {
        const char* word;
        dense::Periodicity period;
        int days;
    } cases[] = {
        {"Daily", dense::Daily, 8},       {"DoD %", dense::Daily, 8},         {"weekly, SA", dense::Weekly, 21},
        {"WoW", dense::Weekly, 21},       {"Monthly", dense::Monthly, 95},    {"MoM", dense::Monthly, 95},
        {"Quarterly", dense::Quarterly, 220}, {"QoQ saar", dense::Quarterly, 220}, {"YoY", dense::Annual, 600},
        {"Annual", dense::Annual, 600},   {"", dense::NoPeriod, -1},          {"irregular", dense::NoPeriod, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dense::periodicityOf(QString::fromLatin1(c.word)), c.period) << c.word;
        EXPECT_EQ(dense::staleAfterDays(QString::fromLatin1(c.word)), c.days) << c.word;
    }
}

TEST_F(DenseFormatsTest, ObservationDatesReadAsDayOrMonthEnd)
{
    // A month without a day stands for its last day, which makes February 2024 the 29th and
    // February 2023 the 28th, and the result is marked as not exact. Text after the month is
    // ignored, but a lone year or month 13 gives an invalid date.
    const struct {
        const char* text;
        QDate date;
        bool exact;
    } cases[] = {
        {"2024-03-15", QDate(2024, 3, 15), true},
        {"2024-03-15T08:30:00", QDate(2024, 3, 15), true},
        {"2024-02", QDate(2024, 2, 29), false},
        {"2023-02 (p)", QDate(2023, 2, 28), false},
        {"2024", QDate(), false},
        {"2024-13", QDate(), false},
        {"soon", QDate(), false},
        {"", QDate(), false},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of what is expected, so a call that leaves the flag untouched
        // fails, including the calls that cannot read a date.
        bool exact = !c.exact;
        EXPECT_EQ(dense::parseObservationDate(QString::fromLatin1(c.text), &exact), c.date) << c.text;
        EXPECT_EQ(exact, c.exact) << c.text;
    }
}

TEST_F(DenseFormatsTest, ObservationLabelNamesTheDateAndFlagsLateReleases)
{
    const UiPalette& palette = uiPalette();
    // A label turns overdue only once the limit has passed: daily data of 15 March may be 8 days
    // old, so it is in time up to 23 March and late on the 24th. Only weekly data gets the W/E
    // prefix, and only month dates show the year.
    const struct {
        const char* name;
        const char* date;
        const char* period;
        std::int64_t now;
        const char* text;
        QColor color;
    } cases[] = {
        {"week ending", "2024-07-05", "Weekly", formatsUtcMs(2024, 7, 10), "W/E 5 JUL", palette.statusOk},
        {"daily day", "2024-03-15", "Daily", formatsUtcMs(2024, 3, 20), "15 MAR", palette.statusOk},
        {"daily late", "2024-03-15", "Daily", formatsUtcMs(2024, 3, 24), "15 MAR · OVERDUE", palette.statusWarn},
        // A month counts from its last day: 31 Mar + 95 days is 4 Jul.
        {"month on its limit", "2024-03", "Monthly", formatsUtcMs(2024, 7, 4), "MAR 2024", palette.statusOk},
        {"month a day late", "2024-03", "Monthly", formatsUtcMs(2024, 7, 5), "MAR 2024 · OVERDUE", palette.statusWarn},
        {"no periodicity is never late", "2001-01-02", "", formatsUtcMs(2024, 7, 5), "2 JAN", palette.statusOk},
        {"unreadable date", "n/a", "Monthly", formatsUtcMs(2024, 7, 5), "", palette.textMuted},
    };
    for (const auto& c : cases) {
        // The label compares the date with the clock source, so the time must be in place before
        // the call.
        formatsTestNowMs = c.now;
        const dense::ColoredText label =
            dense::observationLabel(QString::fromLatin1(c.date), QString::fromLatin1(c.period));
        EXPECT_EQ(label.text, QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(label.color, c.color) << c.name;
    }
}

TEST_F(DenseFormatsTest, ObservationMonthFollowsTheLanguage)
{
    formatsTestNowMs = formatsUtcMs(2024, 3, 20);
    setLanguage(QStringLiteral("de"));
    const QString label = dense::observationLabel(QStringLiteral("2024-03-15"), QStringLiteral("Daily")).text;
    const QString expected = localizedDate(QDate(2024, 3, 15), QStringLiteral("d MMM")).toUpper();
    // The language is global, so it goes back to English as soon as both texts exist.
    setLanguage(QStringLiteral("en"));
    EXPECT_EQ(label, expected);
    // The expected text comes from the same translation helper, so the two would also agree if
    // neither were translated. This rules that out.
    EXPECT_NE(label, QStringLiteral("15 MAR"));
}

TEST_F(DenseFormatsTest, RevealEasesOutAfterEachElementsDelay)
{
    dense::RevealState state;
    // Starting at progress 0.5 of 400 ms puts the elapsed time at 200 ms, which the table below
    // builds on.
    dense::startReveal(state, 0.5, 400);
    EXPECT_DOUBLE_EQ(state.totalMs, 400);
    // In capture mode a reveal is complete from the start, so the timing cases below do not apply.
    if (dense::captureMode()) {
        EXPECT_TRUE(state.finished);
        EXPECT_DOUBLE_EQ(dense::revealEase(state, 300, 100), 1.0);
        return;
    }
    EXPECT_DOUBLE_EQ(state.elapsedMs, 200);
    EXPECT_FALSE(state.finished);
    // Progress is 1 - (1 - t)^3 with t = (elapsed - delay) / duration, held between 0 and 1. At
    // 200 ms, delay 150 and duration 100 give t = 0.5 and so 1 - 0.125 = 0.875. A duration of 0 is
    // taken as 1 ms to avoid a division by zero: delay 200 gives t = 0, delay 199 gives t = 1.
    const struct {
        const char* name;
        double delay;
        double duration;
        double progress;
    } cases[] = {
        {"not started", 250, 100, 0.0},
        {"half way", 150, 100, 1.0 - 0.125},
        {"done", 0, 100, 1.0},
        {"zero duration counts as 1 ms", 200, 0, 0.0},
        {"zero duration one ms on", 199, 0, 1.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(dense::revealEase(state, c.delay, c.duration), c.progress, 1e-12) << c.name;
    state.elapsedMs = 200.5;
    EXPECT_NEAR(dense::revealEase(state, 200, 0), 1.0 - 0.125, 1e-12);

    dense::startReveal(state, 1.0, 400);
    EXPECT_TRUE(state.finished);
    // A finished reveal ignores the delay: 10000 ms lies far beyond the total of 400, yet the
    // element is fully shown.
    EXPECT_DOUBLE_EQ(dense::revealEase(state, 10000, 100), 1.0);
}

// Capture mode is read once per process, so a fresh process checks it.
TEST_F(DenseFormatsTest, CaptureModeFinishesRevealsAndHidesAges)
{
    // This style runs the test program anew for the child. A plain fork would inherit the mode
    // this process may already have read.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The variable is set before the child asks for the mode. The reveal starts at 0 yet must
    // already stand at its full 600 ms, and the pill, 5 s old, must read LIVE without an age.
    // Checks made in the child would not reach the parent's report, so both results travel in the
    // exit code, and std::_Exit leaves without running exit handlers.
    EXPECT_EXIT(
        {
            qputenv("VELTRANE_CAPTURE", "1");
            dense::RevealState state;
            dense::startReveal(state, 0.0, 600);
            const bool revealed = state.finished && state.elapsedMs == 600 && dense::revealEase(state, 500, 50) == 1.0;
            const bool ageless =
                dense::panelStatusPill(1000, true, {}, 6000).text == QLatin1String("LIVE");
            std::_Exit(revealed && ageless ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace veltrane
