// The macro sheet's model and fetching: the one-at-a-time pass against the backend stand-in
// over a real socket, the whole-sheet reply, how a series object reads into its row, the
// date and change helpers, and the timers.
#include "panels/economy/MacroSheetWindow.h"

#include "marketdata/DepthBook.h"
#include "marketdata/PanelDataFetcher.h"
#include "panels/economy/MacroSheetSeriesSets.h"

#include "BackendStandin.h"
#include "LogTestSupport.h"
#include "PaintRecording.h"
#include "StandinOnLoopback.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

// Upper limit for one wait, not a fixed delay: the waits poll a condition and return as soon as it
// holds, so this time is spent in full just when a test is about to fail.
constexpr int kSheetWaitMs = 8000;
constexpr char kSheetRefiningPath[] = "/api/panels/eia-refining-table";

// The entries of `extra` go in last and replace a default with the same key. That is how a case
// turns a live series into a refused one: `{{"data_state", "partial"}}` overwrites "live", and
// `{{"value", "4.1"}}` overwrites the number with text.
QJsonObject sheetLiveSeries(double value, QJsonObject extra = {})
{
    QJsonObject object{{"value", value}, {"data_state", "live"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

QByteArray sheetBody(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Dates `stepMonths` apart ending with `last`, oldest first.
QJsonArray sheetDates(int count, QDate last, int stepMonths)
{
    QJsonArray dates;
    // Each date is counted back from `last` itself, not from its neighbour, so a clamped month end
    // could not carry over into later dates. Five dates, 3 months apart, ending 2026-03-01 give
    // 2025-03-01, 06-01, 09-01, 12-01 and 2026-03-01.
    for (int i = count - 1; i >= 0; --i)
        dates.append(last.addMonths(-i * stepMonths).toString(QStringLiteral("yyyy-MM-dd")));
    return dates;
}

QJsonArray sheetValues(const std::vector<double>& values)
{
    QJsonArray array;
    for (double v : values)
        array.append(v);
    return array;
}

// Noon leaves twelve hours on either side, so the instant falls on the same calendar day in local
// zones from UTC-12 to just under UTC+12.
qint64 sheetNoonUtc(QDate day)
{
    return QDateTime(day, QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
}

// Harness-driven sheets: answers go in through the slots and nothing reaches the network.
class MacroSheetHarnessTest : public ::testing::Test {
protected:
    // Runs before a test body can build a sheet, because Qt requires the application object to
    // exist before the first widget.
    MacroSheetHarnessTest() { testing_support::panelTestApp(); }

    // The clock is set through a free function and so outlives the fixture. Putting it back to 0
    // keeps the date chosen by the age test from reaching the next test.
    void TearDown() override
    {
        sheet.reset();
        setDepthClockMs(0);
    }

    // Each call builds a new sheet and destroys the previous one, so a reference returned by an
    // earlier call dangles afterwards. `parsed()` calls this too, and therefore also replaces the
    // current sheet.
    MacroSheetWindow& perSeries(QList<MacroSheetSeries> specs = energyDuzaSeries())
    {
        sheet = std::make_unique<MacroSheetWindow>(nullptr, QStringLiteral("OIL & ENERGY DUZA"), QStringLiteral("EIA"),
                                                   std::move(specs));
        return *sheet;
    }

    // Parses into a fresh row on a fresh sheet and returns a copy that does not depend on that
    // sheet. The check is EXPECT rather than ASSERT because a fatal assertion can be used only in
    // a function returning void.
    MacroSeriesRow parsed(const QJsonObject& object)
    {
        MacroSeriesRow row;
        EXPECT_TRUE(perSeries().parseMacroSeries(object, row));
        return row;
    }

    // Both overrides are declared ahead of `sheet`. Members are destroyed in reverse order, so the
    // environment is still overridden whenever a sheet is built or torn down.
    ScopedEnv noNet{"VELTRANE_SHOT_NO_NET", "1"};
    ScopedEnv noShot{"VELTRANE_MACROSHEETSHOT", std::nullopt};
    std::unique_ptr<MacroSheetWindow> sheet;
};

TEST_F(MacroSheetHarnessTest, SeriesObjectsReadIntoTheirRow)
{
    struct Case {
        const char* name;
        QJsonObject object;
        bool accepted;
        // Left empty for refused objects. Calling an empty std::function throws, so the loop
        // invokes it only in the accepted branch.
        std::function<void(const MacroSeriesRow&)> check;
    };
    const std::vector<Case> cases = {
        {"a partial series is not live", sheetLiveSeries(4.0, {{"data_state", "partial"}}), false, {}},
        {"no data_state is not live", QJsonObject{{"value", 4.0}}, false, {}},
        {"a text value is no value", sheetLiveSeries(0, {{"value", "4.1"}}), false, {}},
        {"an empty object", QJsonObject{}, false, {}},
        {"half decimals read as one", sheetLiveSeries(3.14159, {{"decimals", 2.5}}), true,
         [](const MacroSeriesRow& row) {
             // 2.5 is not a whole number, so it is neither truncated to 2 nor rounded to 3: the
             // fallback of 1 applies, and 3.14159 prints as 3.1.
             EXPECT_EQ(row.decimals, 1);
             EXPECT_EQ(MacroSheetWindow::formatSeriesValue(row, row.value), QStringLiteral("3.1"));
         }},
        {"text decimals read as one", sheetLiveSeries(2.0, {{"decimals", "3"}}), true,
         [](const MacroSeriesRow& row) { EXPECT_EQ(row.decimals, 1); }},
        {"negative decimals print none", sheetLiveSeries(1234.6, {{"decimals", -1}, {"prefix", "$"}}), true,
         [](const MacroSeriesRow& row) {
             // A negative count acts as zero decimals: 1234.6 rounds to 1235, gets its thousands
             // separator, and the prefix goes in front.
             EXPECT_EQ(MacroSheetWindow::formatSeriesValue(row, row.value), QStringLiteral("$1,235"));
         }},
        {"decimals above ten print ten", sheetLiveSeries(0.5, {{"decimals", 40}}), true,
         [](const MacroSeriesRow& row) {
             // Only the printed text is checked here, with ten digits after the point for a
             // request of 40. The test leaves open whether the limit is applied on reading or on
             // printing.
             EXPECT_EQ(MacroSheetWindow::formatSeriesValue(row, row.value), QStringLiteral("0.5000000000"));
         }},
        {"an empty range is no range", sheetLiveSeries(5.0, {{"range_lo", 5}, {"range_hi", 5}}), true,
         [](const MacroSeriesRow& row) {
             // Equal ends clear the flag but are still stored, so code that draws a range has to
             // test `hasRange` and not the two numbers. A span of zero would also leave nothing to
             // divide by when placing a marker.
             EXPECT_FALSE(row.hasRange);
             EXPECT_EQ(row.rangeLo, 5.0);
             EXPECT_EQ(row.rangeHi, 5.0);
         }},
        {"a range needs both ends", sheetLiveSeries(5.0, {{"range_lo", 1}, {"range_hi", "9"}}), true,
         [](const MacroSeriesRow& row) { EXPECT_FALSE(row.hasRange); }},
        {"twelve points with eleven dates drop the dates",
         sheetLiveSeries(10.0, {{"spark", sheetValues(std::vector<double>(12, 9.0))},
                                {"spark_dates", sheetDates(11, QDate(2026, 3, 1), 1)}}),
         true,
         [](const MacroSeriesRow& row) {
             // Points and dates are paired by index, so lists of 12 and 11 cannot be matched up.
             // The points survive for drawing, the dates are dropped as a whole, and without dates
             // no month change can be computed.
             EXPECT_EQ(row.spark.size(), 12u);
             EXPECT_TRUE(row.sparkDates.isEmpty());
             for (int months : {1, 3, 6})
                 EXPECT_FALSE(MacroSheetWindow::changeOverMonths(row, months).valid) << months;
         }},
        {"text points read as zero", sheetLiveSeries(1.0, {{"spark", QJsonArray{1.5, "x", QJsonValue()}}}), true,
         [](const MacroSeriesRow& row) { EXPECT_EQ(row.spark, (std::vector<double>{1.5, 0.0, 0.0})); }},
        {"flags follow the numbers", sheetLiveSeries(7.0, {{"mom", 0.5}, {"yoy_pct", "n/a"}, {"avg", 6.0}}), true,
         [](const MacroSeriesRow& row) {
             // Each flag depends on its own field alone: the text in `yoy_pct` clears `hasYoy`
             // without affecting the month change or the average, and without refusing the series.
             EXPECT_TRUE(row.hasMom);
             EXPECT_EQ(row.mom, 0.5);
             EXPECT_FALSE(row.hasYoy);
             EXPECT_TRUE(row.hasAvg);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sheet for each case, because parsing also feeds state kept on the sheet, such as
        // the common labels.
        perSeries();
        MacroSeriesRow row;
        // A marker that no case carries as its value. If a refused object wrote to the row before
        // being turned down, the -3.0 would be gone.
        row.value = -3.0;
        EXPECT_EQ(sheet->parseMacroSeries(c.object, row), c.accepted);
        if (!c.accepted) {
            EXPECT_FALSE(row.hasValue);
            EXPECT_EQ(row.value, -3.0) << "a refused object leaves the row untouched";
        } else {
            EXPECT_TRUE(row.hasValue);
            c.check(row);
        }
    }
}

// The JSON reader refuses a number beyond double range, so the whole reply is unreadable.
TEST_F(MacroSheetHarnessTest, AnOverflowedNumberMakesTheReplyNoData)
{
    // In the second and third body `value` is a plain 2, so the row can stay empty only because
    // the document as a whole was refused. The overflow sits in a side field on purpose.
    for (const char* body : {R"({"value":1e999,"data_state":"live"})", R"({"value":2,"mom":-1e999,"data_state":"live"})",
                             R"({"value":2,"range_lo":0,"range_hi":1e999,"data_state":"live"})"}) {
        SCOPED_TRACE(body);
        perSeries().onFetched(QByteArray(body));
        const MacroSeriesRow& row = sheet->series()[0];
        EXPECT_FALSE(row.hasValue);
        EXPECT_EQ(row.error, QStringLiteral("no data"));
        // The count is 1 in every round because each body goes to a newly built sheet, where it
        // answers the first row.
        EXPECT_EQ(sheet->failures(), 1);
    }
}

TEST_F(MacroSheetHarnessTest, SignedFixedWritesASignAlwaysAndATypographicMinus)
{
    struct Case {
        double number;
        int precision;
        const char* text;
    };
    for (const Case& c : {Case{-1.5, 1, "\u22121.5"}, Case{0, 1, "+0.0"}, Case{2.25, 0, "+2"}, Case{3.0, -2, "+3"},
                          Case{-0.04, 1, "\u22120.0"}}) {
        EXPECT_EQ(MacroSheetWindow::formatSignedFixed(c.number, c.precision), QString::fromUtf8(c.text)) << c.text;
    }
}

TEST_F(MacroSheetHarnessTest, CommonLabelsStayEmptyOnceTwoSeriesDisagree)
{
    // The labels are gathered on the sheet as series are parsed, not read from the row, which is
    // why one `row` can be reused for every call here.
    MacroSheetWindow& made = perSeries();
    MacroSeriesRow row;
    made.parseMacroSeries(sheetLiveSeries(1, {{"range_label", "52W"}, {"avg_label", "5Y AVG"}}), row);
    // This series has no average label. A missing label is no disagreement, so "5Y AVG" from the
    // first series is still the common one at the end.
    made.parseMacroSeries(sheetLiveSeries(1, {{"range_label", "52W"}}), row);
    EXPECT_EQ(made.commonRangeLabel(), QStringLiteral("52W"));
    made.parseMacroSeries(sheetLiveSeries(1, {{"range_label", "5Y"}}), row);
    EXPECT_TRUE(made.commonRangeLabel().isEmpty());
    // Agreeing again does not undo the conflict, and neither does the refresh after it. If the
    // state were rebuilt from the latest label, "52W" would come back here.
    made.parseMacroSeries(sheetLiveSeries(1, {{"range_label", "52W"}}), row);
    made.refresh();
    EXPECT_TRUE(made.commonRangeLabel().isEmpty()) << "mixed labels stay mixed for the sheet's life";
    EXPECT_EQ(made.commonAvgLabel(), QStringLiteral("5Y AVG"));
}

TEST_F(MacroSheetHarnessTest, ObservationDatesReadDaysMonthsAndYears)
{
    struct Case {
        const char* text;
        QDate date;
    };
    // A partial date stands for the last day of its period: "2024-02 (p)" gives 29 February, as
    // 2024 is a leap year, and "2024" gives 31 December. Month 13 fails as a day and as a month,
    // so "2024-13-01" falls back to its year. Of the bare years, 2199 is still accepted while 1900
    // and 2200 give an invalid date.
    for (const Case& c : {Case{"2024-03-14", QDate(2024, 3, 14)}, Case{"2024-03-14T10:00:00Z", QDate(2024, 3, 14)},
                          Case{"2024-03", QDate(2024, 3, 31)}, Case{"2024-02 (p)", QDate(2024, 2, 29)},
                          Case{"2024", QDate(2024, 12, 31)}, Case{"2199", QDate(2199, 12, 31)}, Case{"1900", QDate()},
                          Case{"2200", QDate()}, Case{"abc", QDate()}, Case{"", QDate()},
                          Case{"2024-13-01", QDate(2024, 12, 31)}}) {
        EXPECT_EQ(MacroSheetWindow::parseObservationDate(QString::fromLatin1(c.text)), c.date) << c.text;
    }
}

TEST_F(MacroSheetHarnessTest, AgeAndOverdueFollowThePeriodicityAllowance)
{
    const QDate today(2026, 6, 30);
    // Has to come before the rows are parsed: age and overdue are worked out during parsing and
    // stored in the row, so moving the clock later would not change them.
    setDepthClockMs(sheetNoonUtc(today));
    struct Case {
        const char* name;
        QJsonObject extra;
        int ageDays;
        bool overdue;
        int periodicity;
    };
    // The pairs sit on either side of each limit: a monthly series is in time at 95 days and
    // overdue at 96, a weekly one in time at 21 and overdue at 22. The words match in any case. An
    // age of -1 means no readable date, and such a row is not overdue whatever its periodicity.
    const std::vector<Case> cases = {
        {"monthly 96 days old", {{"mom_str", "MoM"}, {"as_of", today.addDays(-96).toString(Qt::ISODate)}}, 96, true, 3},
        {"monthly 95 days old", {{"mom_str", "mom"}, {"as_of", today.addDays(-95).toString(Qt::ISODate)}}, 95, false, 3},
        {"weekly by its sub", {{"sub", "WEEKLY data"}, {"as_of", today.addDays(-22).toString(Qt::ISODate)}}, 22, true, 2},
        {"weekly within 21 days", {{"sub", "Weekly"}, {"as_of", today.addDays(-21).toString(Qt::ISODate)}}, 21, false,
         2},
        {"no periodicity is never overdue", {{"as_of", "2020-01-01"}}, static_cast<int>(QDate(2020, 1, 1).daysTo(today)),
         false, 0},
        {"an unreadable date", {{"mom_str", "mom"}, {"as_of", "1900"}}, -1, false, 3},
        {"no date at all", {{"mom_str", "mom"}, {"as_of", "abc"}}, -1, false, 3},
        {"codes win over words", {{"mom_str", "qoq"}, {"sub", "daily"}}, -1, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MacroSeriesRow row = parsed(sheetLiveSeries(1.0, c.extra));
        EXPECT_EQ(row.ageDays, c.ageDays);
        EXPECT_EQ(row.overdue, c.overdue);
        // The table holds the enum's numeric values: 0 for none, 2 weekly, 3 monthly, 4 quarterly.
        // Inserting or reordering enumerators shifts these numbers and fails the cases even if the
        // parsing still works.
        EXPECT_EQ(static_cast<int>(row.periodicity), c.periodicity);
    }
}

TEST_F(MacroSheetHarnessTest, ChangesOverMonthsMatchTheNearestHistoryPoint)
{
    const QDate last(2026, 3, 1);
    struct Case {
        const char* name;
        QJsonObject object;
        int months;
        bool valid;
        double change;
        bool inPoints;
    };
    // Quarterly history: the points lie about 91 days apart.
    const QJsonObject quarterly = sheetLiveSeries(
        104.0, {{"spark", sheetValues({90, 95, 100, 102, 104})}, {"spark_dates", sheetDates(5, last, 3)}});
    // Monthly "%" history ending with 4.1; three months before it reads 3.9.
    const QJsonObject rate = sheetLiveSeries(4.1, {{"suffix", "%"},
                                                   {"spark", sheetValues({3.5, 3.6, 3.7, 3.9, 4.0, 4.05, 4.1})},
                                                   {"spark_dates", sheetDates(7, last, 1)}});
    // The points run from November 2025 to March 2026. Two months back is January with 100, so 110
    // is a change of 10 percent. Six months back lies before the first point, which makes the same
    // series serve as the case beyond the history.
    const QJsonObject level = sheetLiveSeries(
        110.0, {{"spark", sheetValues({90, 95, 100, 105, 110})}, {"spark_dates", sheetDates(5, last, 1)}});
    // Two months back the value is 0, and a percentage of zero is undefined, so the change is
    // invalid instead of infinite.
    const QJsonObject zeroBase =
        sheetLiveSeries(5.0, {{"spark", sheetValues({0, 2, 5})}, {"spark_dates", sheetDates(3, last, 1)}});
    // From -4 to 5 the plain formula gives (5 / -4 - 1) * 100 = -225 percent, a fall for a value
    // that rose. A base of the other sign is therefore refused.
    const QJsonObject otherSign =
        sheetLiveSeries(5.0, {{"spark", sheetValues({-4, 2, 5})}, {"spark_dates", sheetDates(3, last, 1)}});
    // A net position that passed close to zero: 2 three months back, 30 and 24 around it.
    const QJsonObject nearZero =
        sheetLiveSeries(24.0, {{"spark", sheetValues({30, 2, 24})}, {"spark_dates", sheetDates(3, last, 1)}});
    // The matched point must lie close enough to the wanted date. One month before 2026-03-01 the
    // quarterly history has nothing nearer than 28 days, and that is the last point itself, so
    // there is no 1M change. In `nearZero`, one month back is the 2, which would give +1100
    // percent and is refused; two months back is 30, giving -20 percent.
    const std::vector<Case> cases = {
        {"quarterly has no 1M", quarterly, 1, false, 0, false},
        {"quarterly 3M", quarterly, 3, true, (104.0 / 102.0 - 1) * 100, false},
        {"quarterly 6M", quarterly, 6, true, (104.0 / 100.0 - 1) * 100, false},
        {"a % series changes in points", rate, 3, true, 0.2, true},
        {"a level changes in percent", level, 2, true, 10.0, false},
        {"monthly 6M", rate, 6, true, 0.6, true},
        {"a zero base", zeroBase, 2, false, 0, false},
        {"a base of the other sign", otherSign, 2, false, 0, false},
        {"a base near zero beside the history", nearZero, 1, false, 0, false},
        {"a base of the history's size", nearZero, 2, true, (24.0 / 30.0 - 1) * 100, false},
        {"beyond the history", level, 6, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MacroSeriesRow row = parsed(c.object);
        const MacroSheetWindow::MonthChange change = MacroSheetWindow::changeOverMonths(row, c.months);
        EXPECT_EQ(change.valid, c.valid);
        // The number and its unit are compared for valid changes only, so the zeros in the table's
        // invalid cases say nothing about what the struct holds then.
        if (c.valid) {
            // A tolerance is needed because 4.1 - 3.9 is not exactly 0.2 in binary floating point.
            EXPECT_NEAR(change.change, c.change, 1e-9);
            EXPECT_EQ(change.inPoints, c.inPoints);
        }
    }
}

TEST_F(MacroSheetHarnessTest, ARefusedAnswerMarksTheRowAndKeepsItsEarlierValues)
{
    MacroSheetWindow& made = perSeries();
    // Fills row 0 and moves the cursor to 1. The five refused bodies below then land on rows 1 to
    // 5, and the two transport failures at the end on rows 6 and 7.
    made.onFetched(sheetBody(sheetLiveSeries(13.2, {{"mom", 0.1}})));
    ASSERT_TRUE(made.series()[0].hasValue);
    struct Case {
        const char* name;
        QByteArray body;
    };
    const std::vector<Case> cases = {
        {"an array", QByteArrayLiteral("[1,2,3]")},
        {"not JSON", QByteArrayLiteral("<html>")},
        {"a partial series", sheetBody(sheetLiveSeries(99.0, {{"data_state", "partial"}}))},
        {"a text value", sheetBody(sheetLiveSeries(0, {{"value", "n/a"}}))},
        {"a table body", sheetBody(QJsonObject{{"rows", QJsonArray{sheetLiveSeries(5.0)}}})},
    };
    int failures = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each answer is the current row's: the cursor walks on with every one.
        const std::size_t at = made.fetchCursor();
        made.onFetched(c.body);
        ++failures;
        // Fatal on purpose: the next line indexes the list with `at`, which would run past the end
        // if the cursor had moved too far.
        ASSERT_LT(at, static_cast<std::size_t>(made.series().size()));
        EXPECT_EQ(made.series()[static_cast<qsizetype>(at)].error, QStringLiteral("no data"));
        EXPECT_EQ(made.failures(), failures);
        EXPECT_EQ(made.fetchCursor(), at + 1);
    }
    // A sheet built from a fixed list of series treats a body with `rows` as one more refused
    // answer. The list keeps its length and its paths, so the pass can go on with the next
    // request.
    EXPECT_EQ(made.series().size(), 11) << "a table body never replaces the series list";
    EXPECT_EQ(made.series()[1].path, QStringLiteral("/api/panels/crude-imports"));
    EXPECT_EQ(made.series()[0].value, 13.2);
    EXPECT_TRUE(made.series()[0].hasValue);

    // An empty message is replaced by "unavailable", so a failed row has an error text to show; a
    // message that is given is kept word for word.
    made.onFetchFailed(QString());
    EXPECT_EQ(made.series()[6].error, QStringLiteral("unavailable"));
    made.onFetchFailed(QStringLiteral("Connection refused"));
    EXPECT_EQ(made.series()[7].error, QStringLiteral("Connection refused"));
}

TEST_F(MacroSheetHarnessTest, TimersRefreshEverySixHoursAndRetryOnceAfterNinetySeconds)
{
    MacroSheetWindow& made = perSeries();
    ASSERT_NE(made.refreshTimer(), nullptr);
    ASSERT_NE(made.retryTimer(), nullptr);
    EXPECT_TRUE(made.refreshTimer()->isActive());
    EXPECT_FALSE(made.refreshTimer()->isSingleShot());
    // Six hours in milliseconds: 6 * 60 * 60 * 1000 = 21600000.
    EXPECT_EQ(made.refreshTimer()->interval(), 21600000);
    // The retry timer exists from the start but stays idle until a pass has failed. Being
    // single-shot, it brings one retry for each time it is started and does not repeat by itself.
    EXPECT_FALSE(made.retryTimer()->isActive());
    EXPECT_TRUE(made.retryTimer()->isSingleShot());
    EXPECT_EQ(made.retryTimer()->interval(), 90000);
    EXPECT_EQ(made.minimumSize(), QSize(420, 200));
    EXPECT_TRUE(made.testAttribute(Qt::WA_MouseTracking));
}

TEST_F(MacroSheetHarnessTest, ScreenshotFixturesDecideByContent)
{
    // Set before the sheet is built, so it covers construction, show and the answer alike. As a
    // local it lies over the fixture's own setting and ends with the test body, before TearDown.
    ScopedEnv shot("VELTRANE_MACROSHEETSHOT", "1");
    MacroSheetWindow& made = perSeries();
    made.show();
    QCoreApplication::processEvents();
    // This sheet also starts from the fixed series list, yet here a body with `rows` replaces that
    // list, unlike in the refused-answer test. The second element has a number but no
    // `data_state`, so it becomes a row with an error.
    made.onFetched(sheetBody(QJsonObject{
        {"rows", QJsonArray{QJsonObject{{"group", "G"}, {"label", "One"}, {"value", 1.0}, {"data_state", "live"}},
                            QJsonObject{{"group", "G"}, {"label", "Two"}, {"value", 2.0}}}}}));
    ASSERT_EQ(made.series().size(), 2);
    EXPECT_EQ(made.series()[0].label, QStringLiteral("One"));
    EXPECT_TRUE(made.series()[0].path.isEmpty());
    EXPECT_EQ(made.series()[1].error, QStringLiteral("no data"));
    // One body answers all rows at once, so the cursor stands past the last of them and the pass
    // counts as finished.
    EXPECT_EQ(made.fetchCursor(), 2u);
}

// --- Against the backend stand-in -------------------------------------------------------

class MacroSheetBackendTest : public ::testing::Test, protected testing_support::StandinOnLoopback {
protected:
    MacroSheetBackendTest() { testing_support::panelTestApp(); }

    void SetUp() override
    {
        // A fatal failure here keeps the test body from running and returns before
        // `watchRequests()`, which dereferences `backend`.
        ASSERT_TRUE(startStandin());
        watchRequests();
    }

    void TearDown() override
    {
        // The sheet goes before the server, so no fetcher is left waiting on a stopped backend. A
        // request recorded late finds `sheet` null and is ignored.
        sheet.reset();
        stopStandin();
        setDepthClockMs(0);
    }

    // Notes, as each series request arrives, how many series had been answered.
    void watchRequests()
    {
        // `backend` is the context object, so the connection ends with it and the lambda is not
        // called through a dead server.
        QObject::connect(&backend->recorder(), &standin::Recorder::requestRecorded, backend.get(),
                         [this](const standin::HttpRequest& request) {
                             if (!request.path().startsWith(QLatin1String("/api/panels/")) || !sheet)
                                 return;
                             int answered = 0;
                             for (const MacroSeriesRow& row : sheet->series())
                                 answered += row.hasValue ? 1 : 0;
                             // A failed series has no value, so failures are added to get the
                             // number of answers. This holds for a first pass, where each answered
                             // row has either a value or a failure; later, a row could have both
                             // an old value and a new failure.
                             answeredAtRequest.push_back(answered + sheet->failures());
                         });
    }

    // Lists the paths in order of arrival since the server started. The counts are cumulative, so
    // a second pass of 11 is expected to bring the total to 22.
    std::vector<QString> panelRequests() const
    {
        std::vector<QString> paths;
        for (const standin::HttpRequest& request : backend->recorder().requests())
            if (request.path().startsWith(QLatin1String("/api/panels/")))
                paths.push_back(request.path());
        return paths;
    }

    // Reports that the requests have arrived, not that they were answered; a test that needs the
    // result has to wait for the cursor or the rows as well.
    bool waitForRequests(std::size_t count) const
    {
        return QTest::qWaitFor([&] { return panelRequests().size() >= count; }, kSheetWaitMs);
    }

    // True while the cursor stands past the last row, so it also holds between passes and for a
    // sheet without rows (0 >= 0). Before waiting for a later pass, first wait for its requests.
    bool waitForPassEnd() const
    {
        return QTest::qWaitFor([&] { return sheet->fetchCursor() >= static_cast<std::size_t>(sheet->series().size()); },
                               kSheetWaitMs);
    }

    ScopedEnv noShot{"VELTRANE_MACROSHEETSHOT", std::nullopt};
    ScopedEnv netOn{"VELTRANE_SHOT_NO_NET", std::nullopt};
    std::unique_ptr<MacroSheetWindow> sheet;
    std::vector<int> answeredAtRequest;
};

TEST_F(MacroSheetBackendTest, APassAsksEachSeriesInTurnAndOnlyAfterTheLastAnswer)
{
    const QList<MacroSheetSeries> specs = energyDuzaSeries();
    for (int i = 0; i < specs.size(); ++i) {
        // Each series gets its own value, 10 + i, so an answer stored in the wrong row would show:
        // row 10 must end at 20.0. The 404 in the middle proves that a failure does not stop the
        // pass, and the total of 11 requests that it is not repeated by the fetcher.
        standin::HttpReply reply = i == 4 ? standin::HttpReply::error(404, QStringLiteral("gone"))
                                          : standin::HttpReply::json(200, sheetLiveSeries(10.0 + i));
        // Keeps each answer open for a moment. If the sheet sent the next request without waiting,
        // it would arrive with too low a count in `answeredAtRequest`.
        reply.delayMs = 15;
        backend->queueReply(specs[i].path, reply);
    }
    sheet = std::make_unique<MacroSheetWindow>(nullptr, QStringLiteral("OIL & ENERGY DUZA"), QStringLiteral("EIA"),
                                               specs);
    sheet->resize(800, 400);
    QTest::qWait(50);
    EXPECT_TRUE(panelRequests().empty()) << "a hidden sheet asks for nothing";

    sheet->show();
    ASSERT_TRUE(waitForPassEnd());
    const std::vector<QString> sent = panelRequests();
    ASSERT_EQ(sent.size(), 11u);
    for (int i = 0; i < specs.size(); ++i)
        EXPECT_EQ(sent[static_cast<std::size_t>(i)], specs[i].path) << i;
    // When request k arrived, exactly k series had been answered: never two in flight.
    EXPECT_EQ(answeredAtRequest, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(sheet->failures(), 1);
    EXPECT_FALSE(sheet->series()[4].hasValue);
    EXPECT_FALSE(sheet->series()[4].error.isEmpty());
    EXPECT_EQ(sheet->series()[10].value, 20.0);
    EXPECT_GT(sheet->lastUpdatedMs(), 0);
    EXPECT_TRUE(sheet->retryTimer()->isActive()) << "a pass with a failure retries the whole pass";
    EXPECT_EQ(sheet->retryTimer()->interval(), 90000);

    // Each show is a new pass.
    sheet->hide();
    // Each path had one reply queued and the first pass used it, so the second pass is checked
    // only for the number and order of its requests.
    sheet->show();
    // Needed before the pass-end wait, which could otherwise be met by the cursor position left
    // from the first pass.
    ASSERT_TRUE(waitForRequests(22));
    ASSERT_TRUE(waitForPassEnd());
    EXPECT_EQ(panelRequests().size(), 22u);
    EXPECT_EQ(panelRequests()[11], specs[0].path);
}

TEST_F(MacroSheetBackendTest, AServerErrorIsRetriedByTheFetcherBeforeTheSheetSeesIt)
{
    const QList<MacroSheetSeries> specs = energyDuzaSeries().mid(0, 3);
    backend->queueReply(specs[0].path, standin::HttpReply::json(200, sheetLiveSeries(1.0)));
    // One first attempt plus three retries use up exactly these four replies. With the single
    // requests for the other two series, that makes the 6 requests expected below.
    for (int i = 0; i < 4; ++i)
        backend->queueReply(specs[1].path, standin::HttpReply::error(503, QStringLiteral("busy")));
    backend->queueReply(specs[2].path, standin::HttpReply::json(200, sheetLiveSeries(3.0)));
    sheet = std::make_unique<MacroSheetWindow>(nullptr, QStringLiteral("T"), QStringLiteral("S"), specs);
    std::vector<int> delays;
    // Installed before `show()`, which starts the pass. It records the delay asked for and runs
    // the retry on the next turn of the event loop, so the test checks 900, 1350 and 1800 ms
    // without spending those 4050 ms.
    sheet->findChild<PanelDataFetcher*>()->setRetryScheduler([&delays](int delayMs, std::function<void()> action) {
        delays.push_back(delayMs);
        QTimer::singleShot(0, std::move(action));
    });
    QSignalSpy failed(sheet->findChild<PanelDataFetcher*>(), &PanelDataFetcher::failed);
    sheet->show();
    ASSERT_TRUE(waitForPassEnd());
    EXPECT_EQ(delays, (std::vector<int>{900, 1350, 1800}));
    EXPECT_EQ(failed.size(), 1) << "one failure reaches the sheet after the last retry";
    EXPECT_EQ(panelRequests().size(), 6u);
    EXPECT_EQ(sheet->failures(), 1);
    EXPECT_FALSE(sheet->series()[1].error.isEmpty());
    EXPECT_TRUE(sheet->series()[2].hasValue);
}

TEST_F(MacroSheetBackendTest, ASheetReplyRebuildsTheRowsAndAFaultyOneFailsTheSheet)
{
    const QString path = QString::fromLatin1(kSheetRefiningPath);
    // Two usable rows, one with text for a value, and one element that is a bare number. All four
    // must become rows, so that a bad element is shown as an error in its place and does not shift
    // the ones after it.
    const QJsonObject full{
        {"rows", QJsonArray{sheetLiveSeries(16.1, {{"group", "INPUTS"}, {"label", "Crude runs"}, {"suffix", "mb/d"}}),
                            sheetLiveSeries(92.5, {{"group", "INPUTS"}, {"label", "Utilisation"}, {"suffix", "%"}}),
                            QJsonObject{{"group", "OUTPUT"}, {"label", "Jet"}, {"value", "n/a"}}, QJsonValue(7)}}};
    backend->queueReply(path, standin::HttpReply::json(200, full));
    sheet = std::make_unique<MacroSheetWindow>(nullptr, QStringLiteral("US REFINING BALANCE"),
                                               QStringLiteral("EIA · Weekly Petroleum Status Report"), path);
    EXPECT_TRUE(sheet->series().isEmpty());
    sheet->show();
    // Waits for the row count and not for the pass end, since an empty sheet already meets the
    // pass-end condition.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->series().size() == 4; }, kSheetWaitMs));
    EXPECT_EQ(sheet->series()[1].label, QStringLiteral("Utilisation"));
    EXPECT_EQ(sheet->series()[2].error, QStringLiteral("no data"));
    EXPECT_EQ(sheet->series()[3].error, QStringLiteral("no data")) << "an element that is no object";
    EXPECT_TRUE(sheet->series()[0].path.isEmpty());
    EXPECT_EQ(sheet->failures(), 2);
    // Bad elements count as failures, but the reply as a whole was readable, so no retry is
    // started. The retry is for a reply that fails the entire sheet, as in the cases below.
    EXPECT_FALSE(sheet->retryTimer()->isActive());

    struct Case {
        const char* name;
        standin::HttpReply reply;
        bool fails;
        QString error;
    };
    standin::HttpReply array;
    array.body = QByteArrayLiteral("[]");
    // An empty `rows` array is a valid answer that changes nothing, while a missing one is a
    // failure. An empty body is told apart from an unreadable one by its error text.
    const std::vector<Case> cases = {
        {"empty rows keep the rows", standin::HttpReply::json(200, QJsonObject{{"rows", QJsonArray{}}}), false, {}},
        {"a body without rows", standin::HttpReply::json(200, sheetLiveSeries(1.0)), true, QStringLiteral("no data")},
        {"an array body", array, true, QStringLiteral("no data")},
        {"an empty body", standin::HttpReply(), true, QStringLiteral("empty body")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend->queueReply(path, c.reply);
        // Taken before the refresh, so the wait below is for the request this case causes and not
        // for one already recorded.
        const std::size_t before = panelRequests().size();
        sheet->refresh();
        ASSERT_TRUE(waitForRequests(before + 1));
        // A failure counts every row; an applied reply moves the cursor past them.
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.fails ? sheet->failures() == 4 : sheet->fetchCursor() == 4; },
                                    kSheetWaitMs));
        ASSERT_EQ(sheet->series().size(), 4);
        // The values come from the very first reply and have to survive every case. The error of a
        // failed sheet goes to rows without a value, such as row 2, while row 0 goes on showing
        // 16.1.
        EXPECT_EQ(sheet->series()[0].value, 16.1);
        EXPECT_TRUE(sheet->series()[0].error.isEmpty()) << "a row with a value keeps no error";
        if (c.fails) {
            EXPECT_EQ(sheet->series()[2].error, c.error);
            EXPECT_TRUE(sheet->retryTimer()->isActive());
        }
    }
    // One request for the first show and one for each of the four cases.
    EXPECT_EQ(panelRequests().size(), 5u) << "a faulty sheet body never starts per-series fetches";
}

} // namespace
} // namespace veltrane

namespace veltrane {
namespace {

// --- The fixed series sets -------------------------------------------------------------------

TEST(MacroSheetSeriesSetsTest, EurCrossesAreOneBandOfTwelveQuoteCurrenciesWithTheirPathsAndKeys)
{
    // `codes` and `keys` are matched by index, so both must list the currencies in the same order
    // as `eurCrossSeries()`.
    const char* const codes[] = {"USD", "GBP", "JPY", "CHF", "AUD", "CAD", "CNY", "SEK", "NOK", "MXN", "ZAR", "TRY"};
    const char* const keys[] = {"fxEurUsd", "fxEurGbp", "fxEurJpy", "fxEurChf", "fxEurAud", "fxEurCad",
                                "fxEurCny", "fxEurSek", "fxEurNok", "fxEurMxn", "fxEurZar", "fxEurTry"};
    const QList<MacroSheetSeries> rows = eurCrossSeries();
    // Fatal because the loop runs over `rows.size()` and indexes both arrays of twelve; a longer
    // list would read past their ends.
    ASSERT_EQ(rows.size(), 12);
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(codes[i]);
        EXPECT_EQ(rows[i].group, QStringLiteral("EUR CROSSES"));
        EXPECT_EQ(rows[i].label, QLatin1String(codes[i]));
        // The path is derived from the label: "USD" must give /api/panels/eur-usd.
        EXPECT_EQ(rows[i].path, QStringLiteral("/api/panels/eur-") + QString::fromLatin1(codes[i]).toLower());
        EXPECT_EQ(rows[i].catalogKey, QLatin1String(keys[i]));
    }
}

TEST(MacroSheetSeriesSetsTest, BothListsComeBackCompleteAndInTheSameOrderOnEveryCall)
{
    const auto same = [](const QList<MacroSheetSeries>& a, const QList<MacroSheetSeries>& b) {
        // Comparing sizes first keeps `b[i]` within range in the loop.
        if (a.size() != b.size())
            return false;
        for (int i = 0; i < a.size(); ++i)
            if (a[i].group != b[i].group || a[i].label != b[i].label || a[i].path != b[i].path
                || a[i].catalogKey != b[i].catalogKey)
                return false;
        return true;
    };
    EXPECT_TRUE(same(eurCrossSeries(), eurCrossSeries()));
    EXPECT_TRUE(same(energyDuzaSeries(), energyDuzaSeries()));
    QStringList bands;
    // A band is noted whenever the group differs from the row before. A band split in two would
    // therefore appear twice and fail the comparison, so this also checks that the rows of a group
    // stay together.
    for (const MacroSheetSeries& row : energyDuzaSeries())
        if (bands.isEmpty() || bands.back() != row.group)
            bands << row.group;
    EXPECT_EQ(bands, (QStringList{"CRUDE SUPPLY", "STOCKS", "REFINED OUTPUT", "PRICES"}));
    EXPECT_EQ(energyDuzaSeries()[4].catalogKey, QStringLiteral("cushingStocks"));
}

TEST_F(MacroSheetBackendTest, TheStandinAnswersEveryEurCrossSeriesLive)
{
    // No replies are queued here, so the answers are the backend's own. A path in the series set
    // that it does not serve as live data would show up as a failure.
    sheet = std::make_unique<MacroSheetWindow>(nullptr, QStringLiteral("EUR CROSS RATES"),
                                               QStringLiteral("ECB daily reference rates"), eurCrossSeries());
    sheet->resize(800, 400);
    sheet->show();
    ASSERT_TRUE(waitForPassEnd());
    EXPECT_EQ(sheet->failures(), 0);
    ASSERT_EQ(sheet->series().size(), 12);
    for (const MacroSeriesRow& row : sheet->series()) {
        EXPECT_TRUE(row.hasValue);
        EXPECT_TRUE(row.error.isEmpty());
    }
}

} // namespace
} // namespace veltrane
