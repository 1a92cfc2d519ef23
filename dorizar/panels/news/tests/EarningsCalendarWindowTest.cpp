// The earnings calendar: how entries are read and ordered, the filters and the week's
// count, the countdown, what it paints, and which presses set the workspace symbol.
#include "panels/news/EarningsCalendarWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SymbolBus.h"
#include "ui/UiPalette.h"

#include "NewsTestSupport.h"
#include "PaintRecording.h"

#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::PaintRecord;
using testing_support::paintOf;
using testing_support::penOf;

// Counted from the current date, so the expected day counts don't depend on when the tests run; a
// negative offset gives a past day.
QString day(int fromToday)
{
    return QDate::currentDate().addDays(fromToday).toString(QStringLiteral("yyyy-MM-dd"));
}

// Entries `count` long, symbols S0.., each reporting i days out.
QByteArray manyEntries(int count)
{
    QString body = QStringLiteral(R"({"entries":[)");
    // The second argument fills both %2 places, so S3 reports in 3 days and the symbol's number
    // matches its position once sorted by days. The comma goes before every entry but the first,
    // which keeps the JSON valid.
    for (int i = 0; i < count; ++i)
        body += QStringLiteral(R"(%1{"symbol":"S%2","report_date":"%3","days_to_report":%2,"time_of_day":"BMO"})")
                    .arg(i ? QStringLiteral(",") : QString())
                    .arg(i)
                    .arg(day(i));
    return (body + QStringLiteral("]}")).toUtf8();
}

// Tests that feed answers by hand call make() first and then use window; the bus is declared
// before the window, so it outlives it.
class EarningsCalendarWindowTest : public testing_support::StandinPanelFixture {
protected:
    void make()
    {
        window = std::make_unique<EarningsCalendarWindow>(&bus);
        // Silences the panel's own fetcher, so no real answer or failure can arrive through its
        // signals between the hand-fed ones and change the state under test.
        window->findChild<PanelDataFetcher*>()->blockSignals(true);
    }
    void TearDown() override
    {
        // The window goes before the base fixture is torn down, so it isn't alive while the
        // fixture's support is being dismantled.
        window.reset();
        StandinPanelFixture::TearDown();
    }
    SymbolBus bus;
    std::unique_ptr<EarningsCalendarWindow> window;
};

TEST_F(EarningsCalendarWindowTest, OpensWithTheStandInsEntriesSortedByDays)
{
    // Signs in before the panel exists, and uses a local panel instead of make(), whose blocked
    // signals would keep the answer from arriving.
    signInWithStandinToken();
    EarningsCalendarWindow panel(&bus);
    panel.resize(EarningsCalendarWindow::kMinimumWidth, EarningsCalendarWindow::kMinimumHeight);
    panel.show();
    // Runs the event loop for up to 8 seconds until rows arrive; on a timeout the panel's status
    // text is printed as a clue.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.rows().empty(); }, 8000)) << panel.statusText().toStdString();
    EXPECT_EQ(panel.statusText(), QStringLiteral("LIVE"));
    // Compares neighbours, and lets reports with the same number of days stand in either order.
    for (size_t i = 1; i < panel.rows().size(); ++i)
        EXPECT_LE(panel.rows()[i - 1].daysToReport, panel.rows()[i].daysToReport);
    const PaintRecord picture = paintOf(panel, {760, 380});
    EXPECT_TRUE(picture.has(QStringLiteral("UPCOMING EARNINGS")));
    EXPECT_TRUE(picture.has(panel.rows()[0].symbol));
}

TEST_F(EarningsCalendarWindowTest, EntriesReadTimingMegaCapAndMissingValues)
{
    const QDate today = QDate::currentDate();
    // The market caps pin the mega-cap limit: 2e11 qualifies and 1.99e11 does not. The timing
    // words are case-sensitive, so "bmo" is as unknown as the number 7, and both give a dash with
    // neither flag set.
    const struct {
        const char* json;
        const char* timing;
        bool before;
        bool after;
        bool mega;
    } cases[] = {
        {R"({"symbol":"A","time_of_day":"BMO","market_cap_usd":2e11})", "BMO", true, false, true},
        {R"({"symbol":"B","time_of_day":"BEFOREOPEN","market_cap_usd":1.99e11})", "BMO", true, false, false},
        {R"({"symbol":"C","time_of_day":"AFTERCLOSE"})", "AMC", false, true, false},
        {R"({"symbol":"D","time_of_day":"bmo"})", "—", false, false, false},
        {R"({"symbol":"E","time_of_day":7})", "—", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const EarningsRow row = parseEarningsEntry(QJsonDocument::fromJson(c.json).object(), today);
        EXPECT_EQ(row.timingLabel, QString::fromUtf8(c.timing));
        EXPECT_EQ(row.beforeOpen, c.before);
        EXPECT_EQ(row.afterClose, c.after);
        EXPECT_EQ(row.megaCap, c.mega);
        // Filter numbers are the combo box's positions: 3 is before the open, 4 after the close, 1
        // mega-cap.
        EXPECT_EQ(earningsRowPasses(row, 3), c.before);
        EXPECT_EQ(earningsRowPasses(row, 4), c.after);
        EXPECT_EQ(earningsRowPasses(row, 1), c.mega);
    }
    // An empty symbol is passed through by the parser rather than replaced.
    EXPECT_TRUE(parseEarningsEntry(QJsonDocument::fromJson(R"({"symbol":""})").object(), today).symbol.isEmpty());
}

// A report day that does not parse is unknown, and a missing day count comes from the date.
TEST_F(EarningsCalendarWindowTest, AnUnknownDateShowsADashAndMissingDaysComeFromTheDate)
{
    const QDate today = QDate::currentDate();
    const auto parse = [&](const QString& json) { return parseEarningsEntry(QJsonDocument::fromJson(json.toUtf8()).object(), today); };

    // With no day count given, the date five days ahead supplies 5, which also places the row
    // inside the week filter, number 2.
    const EarningsRow noDays = parse(QStringLiteral(R"({"symbol":"X","report_date":"%1"})").arg(day(5)));
    EXPECT_EQ(noDays.daysToReport, 5);
    EXPECT_NE(earningsDateText(noDays), QStringLiteral("TODAY"));
    EXPECT_TRUE(earningsRowPasses(noDays, 2));

    // The given count of 3 doesn't rescue an unreadable date: the instant stays 0 and the text is
    // a dash.
    const EarningsRow badDate = parse(QStringLiteral(R"({"symbol":"Y","report_date":"soon","days_to_report":3})"));
    EXPECT_EQ(badDate.reportInstantMs, 0);
    EXPECT_EQ(earningsDateText(badDate), QStringLiteral("—"));

    // With neither a date nor a count, the row must stay out of the week filter instead of passing
    // as due today.
    const EarningsRow nothing = parse(QStringLiteral(R"({"symbol":"Z"})"));
    EXPECT_EQ(earningsDateText(nothing), QStringLiteral("—"));
    EXPECT_FALSE(earningsRowPasses(nothing, 2));

    // The two sides of the boundary: -1 day reads as reported, 0 as today.
    const EarningsRow past = parse(QStringLiteral(R"({"symbol":"P","report_date":"%1","days_to_report":-1})").arg(day(-1)));
    EXPECT_EQ(earningsDateText(past), QStringLiteral("reported"));
    const EarningsRow now = parse(QStringLiteral(R"({"symbol":"T","report_date":"%1","days_to_report":0})").arg(day(0)));
    EXPECT_EQ(earningsDateText(now), QStringLiteral("TODAY"));
}

TEST_F(EarningsCalendarWindowTest, TheCountdownNamesTheFirstLaterReport)
{
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    std::vector<EarningsRow> rows(3);
    // This symbol is merely a name; its instant lies one second in the past, so the countdown has
    // to skip it.
    rows[0].symbol = QStringLiteral("TODAY");
    rows[0].reportInstantMs = now - 1000;
    rows[1].symbol = QStringLiteral("NEXT");
    // 50 hours and 30 minutes ahead, which is 2 days, 2 hours and 30 minutes; the expected text
    // drops the minutes.
    rows[1].reportInstantMs = now + (50 * 60 + 30) * 60 * 1000LL;
    rows[2].symbol = QStringLiteral("LATER");
    rows[2].reportInstantMs = now + 100LL * 3600 * 1000;
    EXPECT_EQ(earningsNextText(rows, now), QStringLiteral("NEXT · 2d 2h"));
    // Leaves just the report already past, for which there is no countdown.
    rows.erase(rows.begin() + 1, rows.end());
    EXPECT_TRUE(earningsNextText(rows, now).isEmpty());
}

TEST_F(EarningsCalendarWindowTest, WeekCountIgnoresTheFilterAndTheFilterRepaintsWithoutAFetch)
{
    make();
    // Seven days is the last day inside the week; eight days and the past report fall outside, so
    // the week's count is 1.
    window->onFetched(QStringLiteral(R"({"entries":[{"symbol":"W7","report_date":"%1","days_to_report":7},
        {"symbol":"W8","report_date":"%2","days_to_report":8,"market_cap_usd":3e11},
        {"symbol":"PAST","report_date":"%3","days_to_report":-1}]})")
                          .arg(day(7), day(8), day(-1))
                          .toUtf8());
    ASSERT_EQ(window->rows().size(), 3u);
    // Sorting by days puts the past report first, then W7, then W8, although it came last in the
    // answer.
    EXPECT_EQ(window->rows()[0].symbol, QStringLiteral("PAST"));
    PaintRecord picture = paintOf(*window, {760, 380});
    ASSERT_TRUE(picture.has(QStringLiteral("THIS WK")));
    EXPECT_EQ(penOf(picture, QStringLiteral("1")), uiPalette().magenta);
    EXPECT_EQ(penOf(picture, QStringLiteral("reported")), uiPalette().textDim);
    EXPECT_EQ(penOf(picture, QStringLiteral("W8")), uiPalette().accent) << "mega-cap";

    // Position 2 is the week filter. visibleRows() holds indexes into rows(), so the expected 1 is
    // W7's place in the sorted list, not a count.
    window->filterBox()->setCurrentIndex(2);
    picture = paintOf(*window, {760, 380});
    EXPECT_EQ(window->visibleRows(), (std::vector<int>{1}));
    EXPECT_TRUE(picture.has(QStringLiteral("W7")));
    EXPECT_FALSE(picture.has(QStringLiteral("W8")));
    EXPECT_TRUE(picture.has(QStringLiteral("1")));  // the week's count stays
}

// The order of the steps matters: a failure with no rows held reads as offline, whereas a bad
// answer after a good one reads as stale and keeps the two rows.
TEST_F(EarningsCalendarWindowTest, StatusColoursForEmptyOfflineAndStale)
{
    make();
    window->onFetched(R"({"entries":[]})");
    PaintRecord picture = paintOf(*window, {760, 380});
    EXPECT_EQ(penOf(picture, QStringLiteral("NO DATA")), uiPalette().textMuted);
    EXPECT_TRUE(picture.has(QStringLiteral("Awaiting earnings data…")));
    EXPECT_FALSE(picture.has(QStringLiteral("THIS WK")));

    window->onFetchFailed(QStringLiteral("timeout"));
    picture = paintOf(*window, {760, 380});
    EXPECT_EQ(penOf(picture, QStringLiteral("OFFLINE — timeout")), uiPalette().negative);
    EXPECT_TRUE(picture.has(QStringLiteral("Couldn't reach the earnings feed")));

    window->onFetched(manyEntries(2));
    window->onFetched("not json");
    EXPECT_EQ(window->statusText(), QStringLiteral("STALE — bad json"));
    EXPECT_EQ(window->rows().size(), 2u);
    picture = paintOf(*window, {760, 380});
    EXPECT_EQ(penOf(picture, QStringLiteral("STALE — bad json")), uiPalette().accent);
}

// Only the rows painted above the footer can be picked: a press under the last drawn row,
// where more visible rows exist but none is shown, picks nothing.
TEST_F(EarningsCalendarWindowTest, APressPicksOnlyADrawnRow)
{
    make();
    window->onFetched(manyEntries(40));
    window->resize(EarningsCalendarWindow::kMinimumWidth, EarningsCalendarWindow::kMinimumHeight);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Paints at once, because the drawn row count and first row position read below depend on a
    // completed paint.
    window->repaint();
    const int drawn = window->drawnRowCount();
    // Both bounds are needed for the presses below: row 2 must be on screen, and at least one of
    // the 40 rows must be hidden.
    ASSERT_GT(drawn, 3);
    ASSERT_LT(drawn, 40);
    // Attached after the setup, so it counts nothing but the presses.
    QSignalSpy set(&bus, &SymbolBus::symbolChanged);
    const int top = window->firstRowTop();
    // Two presses that must set nothing: the wrong button on a row, and the left button two pixels
    // above the first row.
    QTest::mousePress(window.get(), Qt::RightButton, {}, QPoint(200, top + 5));
    QTest::mousePress(window.get(), Qt::LeftButton, {}, QPoint(200, top - 2));
    EXPECT_EQ(set.size(), 0);
    // Rows are 18 pixels high, so 41 pixels below the top falls in the row spanning 36 to 53, the
    // third, which holds S2.
    QTest::mousePress(window.get(), Qt::LeftButton, {}, QPoint(200, top + 18 * 2 + 5));
    ASSERT_EQ(set.size(), 1);
    EXPECT_EQ(set[0][0].toString(), QStringLiteral("S2"));
    // Lands where the first undrawn row would be; the count staying at 1 shows that the press set
    // no further symbol.
    QTest::mousePress(window.get(), Qt::LeftButton, {}, QPoint(200, top + 18 * drawn + 5));
    EXPECT_EQ(set.size(), 1) << "the row under the footer is not on screen";
}

} // namespace
} // namespace veltrane
