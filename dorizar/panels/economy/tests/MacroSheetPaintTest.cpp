// The macro sheet as drawn: header states, which columns fit, the section walk down to the
// footer zone, the cells' texts and colours, and the mouse over the rows of the last paint.
// Texts are recorded as painted; one case renders through the panel's cache into an image.
#include "panels/economy/MacroSheetWindow.h"

#include "marketdata/DepthBook.h"
#include "panels/economy/MacroSheetSeriesSets.h"
#include "ui/UiPalette.h"

#include "LogTestSupport.h"
#include "PaintRecording.h"
#include "TranslationMissRun.h"

#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace veltrane {
namespace {

using testing_support::PaintedText;
using testing_support::ScopedEnv;
using testing_support::RecordingDevice;

// The extras are inserted last and replace a default of the same key, so a case can override the
// value or the data state as well as add fields.
QJsonObject paintSeries(double value, QJsonObject extra = {})
{
    QJsonObject object{{"value", value}, {"data_state", "live"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// A monthly history ending on 2026-03-01 whose point `months` before the last is `base`.
QJsonObject paintHistory(double base, int months = 1)
{
    // Values and dates run side by side, oldest first, seven months from 2025-09-01 to 2026-03-01.
    // With months = 1 the base lands on 2026-02-01 and the other points are 1.0; with months = 6
    // it is the first point. A number outside 0 to 6 would place no base at all.
    QJsonArray values;
    QJsonArray dates;
    for (int i = 6; i >= 0; --i) {
        values.append(i == months ? base : 1.0);
        dates.append(QDate(2026, 3, 1).addMonths(-i).toString(QStringLiteral("yyyy-MM-dd")));
    }
    return {{"spark", values}, {"spark_dates", dates}};
}

// On a key both objects hold, b wins. The first object is taken by value, so the caller's own
// stays unchanged.
QJsonObject paintMerged(QJsonObject a, const QJsonObject& b)
{
    for (auto it = b.begin(); it != b.end(); ++it)
        a.insert(it.key(), it.value());
    return a;
}

// A series carrying every optional column's data.
QJsonObject paintFullSeries(double value)
{
    // The range runs from 0 to twice the value, which puts the value in its middle, and both the
    // average and the point six months back are one below it. The history holds no point a year
    // back, so yoy_pct is given beside it.
    return paintSeries(value, paintMerged({{"mom", 1.0}, {"yoy_pct", 2.0}, {"avg", value - 1}, {"range_lo", 0},
                                           {"range_hi", value * 2}, {"as_of", "2026-03-01"}, {"mom_str", "mom"}},
                                          paintHistory(value - 1, 6)));
}

// Numbering starts at 0 on each call, so two lists joined together repeat their labels, paths and
// keys and differ in the group alone. That does no harm here, as the tests hand in answers by
// order and not by key.
QList<MacroSheetSeries> paintSpecs(int count, const char* group = "G")
{
    QList<MacroSheetSeries> specs;
    for (int i = 0; i < count; ++i)
        specs.append({QString::fromLatin1(group), QStringLiteral("Series %1").arg(i), QStringLiteral("/api/panels/s%1").arg(i),
                      QStringLiteral("key%1").arg(i)});
    return specs;
}

// Each test builds a sheet with make or makeSheetMode, feeds it through answer or onFetched, and
// paints it into a recording that keeps every text with its place and pen. The order matters:
// rowRects() is filled by a paint, so clicks and hovers that aim at a row need one first. After a
// hover the sheet must be painted again before the new footer can be read.
class MacroSheetPaintTest : public ::testing::Test {
protected:
    MacroSheetPaintTest()
    {
        testing_support::panelTestApp();
        // The expected colours are read from uiPalette(), so the theme is set to a fixed mode
        // before any test asks for them.
        setThemeMode(0);
        // "Overdue" is judged against this clock. Pinned to noon on 20 March 2026, the fixed dates
        // in the cases keep the same age whenever the tests run.
        setDepthClockMs(QDateTime(QDate(2026, 3, 20), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
    }

    void TearDown() override
    {
        // The sheet goes first, so none is alive when the clock changes under it. The clock is set
        // through a free function and would otherwise carry the pinned date into later tests.
        sheet.reset();
        setDepthClockMs(0);
    }

    // Replaces the sheet of an earlier call, so a loop can build one per case. The reference
    // returned, and any taken before, is good only until the next call or the end of the test.
    MacroSheetWindow& make(QList<MacroSheetSeries> specs, QSize size)
    {
        sheet = std::make_unique<MacroSheetWindow>(nullptr, QStringLiteral("OIL & ENERGY DUZA"), QStringLiteral("EIA"),
                                                   std::move(specs));
        sheet->resize(size);
        sheet->show();
        return *sheet;
    }

    // Given a path instead of a list of series, the sheet takes its rows from a single reply with
    // a "rows" array. How many rows there are is unknown until that reply comes.
    MacroSheetWindow& makeSheetMode(QSize size = {800, 400})
    {
        sheet = std::make_unique<MacroSheetWindow>(nullptr, QStringLiteral("US REFINING BALANCE"), QStringLiteral("EIA"),
                                                   QStringLiteral("/api/panels/eia-refining-table"));
        sheet->resize(size);
        sheet->show();
        return *sheet;
    }

    // Answers the series in order, as the pass would.
    void answer(const std::vector<QJsonObject>& objects)
    {
        // Nothing in the call names a series, so the position decides: the first object answers
        // the first series. Handing in fewer objects than there are series leaves the pass open.
        for (const QJsonObject& object : objects)
            sheet->onFetched(QJsonDocument(object).toJson(QJsonDocument::Compact));
    }

    // Calls paintContent directly, past the cache that render goes through, and so records what is
    // drawn on this very call. The caller owns the device, and the pointers that find, status and
    // startingWith return point into it: they end when the device is replaced by the next paint.
    std::unique_ptr<RecordingDevice> paint()
    {
        auto device = std::make_unique<RecordingDevice>(sheet->size());
        testing_support::recordPaint(*device, [&](QPainter& painter) { sheet->paintContent(painter, sheet->rect()); });
        return device;
    }

    // The header's status: the last text on the header row's right half.
    static const PaintedText* status(const RecordingDevice& device, int width)
    {
        // Keeps the last match in painting order, not the one furthest right. The width must be
        // the one the sheet was built with, or the half is wrong. Null when nothing was drawn
        // there.
        const PaintedText* found = nullptr;
        for (const PaintedText& drawn : device.texts())
            if (drawn.at.y() < 22 && drawn.at.x() > width / 2.0)
                found = &drawn;
        return found;
    }

    // The pieces drawn inside a cell of a row, left to right, joined.
    static std::pair<QString, QColor> cellText(const RecordingDevice& device, const QRect& row, int left, int right)
    {
        std::vector<const PaintedText*> pieces;
        for (const PaintedText& drawn : device.texts()) {
            // The middle of a piece decides its column, so a text that sticks out over an edge
            // still counts for one cell. Vertically a row at 54 with height 17 accepts y from just
            // over 54 up to 71, and the next row, at 71, takes only what lies beyond 71: no text
            // falls into two rows.
            const double middle = (drawn.at.x() + drawn.right) / 2;
            if (drawn.at.y() > row.top() && drawn.at.y() <= row.bottom() + 1 && middle >= left && middle <= right)
                pieces.push_back(&drawn);
        }
        // Pieces may be painted in any order, for instance a sign apart from its number, so they
        // are put in reading order before joining.
        std::sort(pieces.begin(), pieces.end(), [](const PaintedText* a, const PaintedText* b) { return a->at.x() < b->at.x(); });
        QString text;
        for (const PaintedText* piece : pieces)
            text += piece->text;
        // The colour is that of the rightmost piece. An empty cell gives an empty text and an
        // invalid colour.
        return {text, pieces.empty() ? QColor() : pieces.back()->pen};
    }

    static const PaintedText* startingWith(const RecordingDevice& device, const QString& prefix)
    {
        // The first match in painting order, or null. It serves footers whose end the test does
        // not want to spell out.
        for (const PaintedText& drawn : device.texts())
            if (drawn.text.startsWith(prefix))
                return &drawn;
        return nullptr;
    }

    // Returns whether the sheet took the press. A mouse event starts out accepted, so false means
    // the sheet turned it down.
    bool press(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent event(QEvent::MouseButtonPress, at, sheet->mapToGlobal(at), button, button, Qt::NoModifier);
        QApplication::sendEvent(sheet.get(), &event);
        return event.isAccepted();
    }

    // A move with no button held. Qt passes such moves only to widgets with mouse tracking on, so
    // this helper also depends on the sheet having it.
    void hover(QPoint at)
    {
        QMouseEvent event(QEvent::MouseMove, at, sheet->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(sheet.get(), &event);
    }

    // Members are set up before the constructor body and destroyed in reverse order, so both
    // environment settings are in place before any sheet exists and outlast it. Keep them above
    // the sheet.
    ScopedEnv noNet{"VELTRANE_SHOT_NO_NET", "1"};
    ScopedEnv noShot{"VELTRANE_MACROSHEETSHOT", std::nullopt};
    std::unique_ptr<MacroSheetWindow> sheet;
};

// One table of cases covers the order of precedence in the status: loading while answers are due,
// then unavailable if all failed, else the newest date followed by what is overdue or down.
TEST_F(MacroSheetPaintTest, HeaderStatusFollowsTheCounts)
{
    const UiPalette& palette = uiPalette();
    struct Case {
        const char* name;
        int specs;
        std::vector<QJsonObject> answers;
        int failures;
        const char* status;
        QColor color;
        bool notice;
    };
    // Six days old on the pinned clock. It is the newest date in the cases, so it has to win
    // wherever it stands among the answers.
    const QJsonObject latest = paintSeries(1, {{"as_of", "2026-03-14"}});
    // Eighteen days old, but with no cadence given, and so not counted as overdue.
    const QJsonObject older = paintSeries(1, {{"as_of", "2026-03-02"}});
    // A weekly series whose last print is 77 days old on the pinned clock, which makes it overdue.
    const QJsonObject late = paintSeries(1, {{"as_of", "2026-01-02"}, {"mom_str", "wow"}});
    // Failures count as answered: two replies and one failure out of eleven read 3/11. In "live"
    // the newest date sits between two older ones, which shows that the maximum is taken and not
    // the last reply. A date without a day is shown as month and year, and a finished pass without
    // any date is still in the good colour.
    const std::vector<Case> cases = {
        {"loading", 11, {latest, latest}, 1, "LOADING 3/11", palette.textMuted, false},
        {"every series failed", 11, {}, 11, "FEED UNAVAILABLE", palette.statusError, true},
        {"live", 3, {older, latest, older}, 0, "LATEST 14 MAR", palette.statusOk, false},
        {"late and down", 3, {late, latest}, 1, "LATEST 14 MAR \u00b7 1 OVERDUE \u00b7 1 DOWN", palette.statusWarn,
         false},
        {"a month only", 1, {paintSeries(1, {{"as_of", "2026-02"}})}, 0, "LATEST FEB 2026", palette.statusOk, false},
        {"no dates", 2, {paintSeries(1), paintSeries(2)}, 0, "NO VINTAGE", palette.statusOk, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(paintSpecs(c.specs), {800, 400});
        answer(c.answers);
        // The failures come after the replies and so fall on the series that are left: in "late
        // and down" the third one fails.
        for (int i = 0; i < c.failures; ++i)
            sheet->onFetchFailed(QStringLiteral("timed out"));
        const auto device = paint();
        const PaintedText* shown = status(*device, 800);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->text, QString::fromUtf8(c.status));
        EXPECT_EQ(shown->pen, c.color);
        // Notice and table exclude each other, so both are checked in every case: one failure
        // among good replies must not bring up the notice.
        EXPECT_EQ(device->has(QStringLiteral("Couldn't reach the data feed")), c.notice);
        EXPECT_EQ(device->has(QStringLiteral("SERIES")), !c.notice) << "the notice replaces the table";
    }
}

TEST_F(MacroSheetPaintTest, ASheetWithNoRowsTellsWaitingFromUnreachable)
{
    const UiPalette& palette = uiPalette();
    makeSheetMode();
    // Nothing has been answered yet. The text is the same as for a finished sheet without dates,
    // and only the muted colour tells the two apart.
    auto device = paint();
    ASSERT_NE(status(*device, 800), nullptr);
    EXPECT_EQ(status(*device, 800)->text, QStringLiteral("NO VINTAGE"));
    EXPECT_EQ(status(*device, 800)->pen, palette.textMuted);
    EXPECT_FALSE(device->has(QStringLiteral("Couldn't reach the data feed")));

    // With no rows to fall back on, one failure is enough to call the feed unavailable, and the
    // retry timer has to run or the sheet would stay that way.
    sheet->onFetchFailed(QStringLiteral("Connection refused"));
    device = paint();
    EXPECT_EQ(status(*device, 800)->text, QStringLiteral("FEED UNAVAILABLE"));
    EXPECT_EQ(status(*device, 800)->pen, palette.statusError);
    EXPECT_TRUE(device->has(QStringLiteral("Couldn't reach the data feed")));
    EXPECT_TRUE(sheet->retryTimer()->isActive());

    // A good reply after the failure must bring back both the status and the table.
    sheet->onFetched(QJsonDocument(QJsonObject{{"rows", QJsonArray{paintSeries(2, {{"label", "Runs"}, {"as_of", "2026-03-14"}})}}})
                         .toJson());
    device = paint();
    EXPECT_EQ(status(*device, 800)->text, QStringLiteral("LATEST 14 MAR"));
    EXPECT_TRUE(device->has(QStringLiteral("Runs")));
}

// Columns are dropped when the series column would get too narrow. FQ takes 24 px: at 1030 px the
// name keeps 132, while at 1029 it would keep 131, so FQ goes and the name gets 131 + 24 = 155. At
// 420 the name has 136, and FQ would leave it 112.
TEST_F(MacroSheetPaintTest, OptionalColumnsFitTheWidthInTheirOrder)
{
    struct Case {
        int width;
        std::vector<const char*> shown;
        std::vector<const char*> dropped;
        int nameWidth;
    };
    const std::vector<Case> cases = {
        {420, {"AS OF", "LAST", "UNIT", "PRIOR"}, {"%\u0394", "1M", "3M", "6M", "1Y", "%R", "LOW", "HIGH", "vs AVG", "FQ"}, 136},
        {1030, {"AS OF", "%\u0394", "1M", "3M", "6M", "1Y", "%R", "LOW", "HIGH", "vs AVG", "FQ"}, {}, 132},
        {1029, {"AS OF", "%\u0394", "1M", "3M", "6M", "1Y", "%R", "LOW", "HIGH", "vs AVG"}, {"FQ"}, 155},
        // FQ is narrow enough to fit after wider columns dropped out.
        {700, {"AS OF", "%\u0394", "1M", "3M", "6M", "FQ"}, {"1Y", "%R", "LOW", "HIGH", "vs AVG"}, 142},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // Both series carry data for every optional column, so a column that is missing here was
        // dropped for width and not for lack of data.
        make(paintSpecs(2), {c.width, 300});
        answer({paintFullSeries(10), paintFullSeries(20)});
        const auto device = paint();
        for (const char* header : c.shown)
            EXPECT_TRUE(device->has(QString::fromUtf8(header))) << header;
        for (const char* header : c.dropped)
            EXPECT_FALSE(device->has(QString::fromUtf8(header))) << header;
        // The series column ends at the vertical rule.
        const bool rule = std::any_of(device->lines().begin(), device->lines().end(), [&](const auto& stroke) {
            // A single point also has equal x at both ends, so null lines are ruled out first. The
            // rule stands 8 px of left margin beyond the name width: at 420 px that is 136 + 8 =
            // 144.
            return !stroke.line.isNull() && stroke.line.x1() == stroke.line.x2() && stroke.line.x1() == c.nameWidth + 8;
        });
        EXPECT_TRUE(rule);
    }
}

// A sheet too low for its eleven series: the walk paints seven and stops in the middle of a
// section. The rest must leave no text, no rectangle and no place for the mouse.
TEST_F(MacroSheetPaintTest, TheWalkStopsAtTheFooterZoneAndUnpaintedRowsTakeNoMouse)
{
    make(energyDuzaSeries(), {800, 250});
    std::vector<QJsonObject> answers;
    for (int i = 0; i < 11; ++i)
        answers.push_back(paintSeries(10 + i));
    answer(answers);
    const auto device = paint();

    // A band takes 15 px and a row 17. The first band at 39 puts the rows at 54, 71, 88 and 105;
    // the next band at 122 puts two at 137 and 154; the band at 171 puts one at 186. An eighth row
    // would reach from 203 to 219, too close to the bottom of a 250 px sheet.
    const std::vector<int> rowTops = {54, 71, 88, 105, 137, 154, 186};
    // Rows that were not painted keep their entry as a null rectangle, so an index means the same
    // series whatever the height.
    ASSERT_EQ(sheet->rowRects().size(), 11);
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        if (i < 7) {
            // The width is 800 less a margin of 8 px on either side.
            EXPECT_EQ(sheet->rowRects()[i], QRect(8, rowTops[static_cast<std::size_t>(i)], 784, 17));
        } else {
            EXPECT_TRUE(sheet->rowRects()[i].isNull());
        }
    }
    struct Band {
        const char* text;
        int top;
    };
    for (const Band& band : {Band{"CRUDE SUPPLY", 39}, Band{"STOCKS", 122}, Band{"REFINED OUTPUT", 171}}) {
        const PaintedText* drawn = device->find(QString::fromLatin1(band.text));
        ASSERT_NE(drawn, nullptr) << band.text;
        EXPECT_GT(drawn->at.y(), band.top) << band.text;
        EXPECT_LE(drawn->at.y(), band.top + 15) << band.text;
    }
    // Neither the next row of the open section nor the band of the section after it may appear.
    EXPECT_FALSE(device->has(QStringLiteral("PRICES")));
    EXPECT_FALSE(device->has(QStringLiteral("Distillate")));
    // The footer tells how many of the series are on view, so the cut is not silent.
    EXPECT_NE(startingWith(*device, QStringLiteral("showing 7/11 \u00b7 ")), nullptr);

    QSignalSpy activated(sheet.get(), &MacroSheetWindow::seriesActivated);
    // At y 210, where the eighth row would have stood: no hover, the press is not taken, and no
    // series is opened.
    hover({100, 210});
    EXPECT_EQ(sheet->hoverIndex(), -1);
    EXPECT_FALSE(press({100, 210}));
    EXPECT_TRUE(activated.isEmpty());
    // At y 190 the pointer is in the seventh row, 186 to 202, so the last painted row still
    // answers.
    hover({100, 190});
    EXPECT_EQ(sheet->hoverIndex(), 6);
}

TEST_F(MacroSheetPaintTest, CellsShowChangesRangesAndAverages)
{
    const UiPalette& palette = uiPalette();
    // At 1030 px every column shows: LAST 140-212, FQ 276-300, Δ PRIOR 300-368, %Δ 374-426,
    // 1M 432-490, %R 686-726, vs AVG 896-958, AS OF 964-1018.
    struct Column {
        int left;
        int right;
    };
    // The value with its prefix, its thousands grouped and the number of decimals the series asks
    // for.
    const Column last{140, 212};
    // The change since the prior print, which is mom as sent, with the series' own decimals: -0.5
    // at two decimals reads as 0.50 behind a true minus.
    const Column prior{300, 368};
    // The prior is the value less mom: 102 with a mom of 2 came from 100, hence +2.0%. A value of
    // 1 with a mom of 3 came from -2, and a percentage across a change of sign means nothing, so a
    // dash is shown.
    const Column pct{374, 426};
    // Compared with the history point one month back. From 100 to 112.34 is +12.3%, while 223.4
    // gives +123%, without the decimal. A series in percent shows the difference in points
    // instead: 4.1 after 3.9 is +0.2pp. Beyond 9999 the figure is capped: 121 after 1 would be
    // +12000%.
    const Column month{432, 490};
    // The place between low and high in percent, held within 0 and 100: in a range of 20 to 40 a
    // value of 30 gives 50, and 45 would give 125 but shows 100. Both ends are drawn in the
    // primary text colour, the middle muted.
    const Column position{686, 726};
    // The value less its average, 30 - 32.5 = -2.5, coloured by its sign.
    const Column vsAvg{896, 958};
    // Each date is shown as finely as the feed gave it: day and month, month and year, or the year
    // alone. Text that is no date becomes a dash, and the warning colour marks an overdue print.
    const Column asOf{964, 1018};
    struct Case {
        const char* name;
        QJsonObject object;
        Column column;
        const char* text;
        QColor color;
    };
    // The place in this list is also the row in the sheet, so a new case needs nothing but its
    // entry, as long as all the rows still fit the height.
    const std::vector<Case> cases = {
        {"prior print up", paintSeries(102.0, {{"mom", 2.0}}), prior, "+2.0", palette.positive},
        {"percent of the prior", paintSeries(102.0, {{"mom", 2.0}}), pct, "+2.0%", palette.positive},
        {"a prior of the other sign", paintSeries(1.0, {{"mom", 3.0}}), pct, "\u2014", palette.textDim},
        {"prior print down", paintSeries(50.0, {{"mom", -0.5}, {"decimals", 2}}), prior, "\u22120.50", palette.negative},
        {"a huge rise", paintSeries(121.0, paintHistory(1.0)), month, "+>9999%", palette.positive},
        {"a huge fall in points", paintSeries(-11990.0, paintMerged({{"suffix", "%"}}, paintHistory(10.0))), month,
         "\u2212>9999pp", palette.negative},
        {"three digits", paintSeries(223.4, paintHistory(100.0)), month, "+123%", palette.positive},
        {"two digits", paintSeries(112.34, paintHistory(100.0)), month, "+12.3%", palette.positive},
        {"a rate in points", paintSeries(4.1, paintMerged({{"suffix", "%"}}, paintHistory(3.9))), month, "+0.2pp",
         palette.positive},
        {"no history", paintSeries(4.1), month, "\u2014", palette.textDim},
        {"at the low", paintSeries(20.0, {{"range_lo", 20}, {"range_hi", 40}}), position, "0", palette.textPrimary},
        {"in the middle", paintSeries(30.0, {{"range_lo", 20}, {"range_hi", 40}}), position, "50", palette.textMuted},
        {"above the high", paintSeries(45.0, {{"range_lo", 20}, {"range_hi", 40}}), position, "100",
         palette.textPrimary},
        {"below the average", paintSeries(30.0, {{"avg", 32.5}}), vsAvg, "\u22122.5", palette.negative},
        {"a grouped value", paintSeries(1234567.0, {{"decimals", 0}, {"prefix", "$"}}), last, "$1,234,567",
         palette.textPrimary},
        {"a day", paintSeries(1.0, {{"as_of", "2026-03-14"}}), asOf, "14 Mar", palette.textDim},
        {"a month, overdue", paintSeries(1.0, {{"as_of", "2025-10"}, {"mom_str", "mom"}}), asOf, "Oct 25",
         palette.statusWarn},
        {"a year", paintSeries(1.0, {{"as_of", "2025"}}), asOf, "2025", palette.textDim},
        {"an unreadable date", paintSeries(1.0, {{"as_of", "soon"}}), asOf, "\u2014", palette.textDim},
    };
    // One sheet holds every case, so all optional columns have data somewhere.
    std::vector<QJsonObject> answers;
    for (const Case& c : cases)
        answers.push_back(c.object);
    // Comes after the cases, so their row numbers are not shifted. It is not checked itself.
    answers.push_back(paintFullSeries(10));
    // The column edges above hold at a width of 1030 only. The height leaves room for all rows:
    // twenty of 17 px below one band, from 54, end at 394 of 600.
    make(paintSpecs(static_cast<int>(answers.size())), {1030, 600});
    answer(answers);
    const auto device = paint();
    // Without FQ the series column would grow by 24 px and push LAST away from the edges given
    // above, so the test stops here and does not compare the wrong cells.
    ASSERT_TRUE(device->has(QStringLiteral("FQ")));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const QRect row = sheet->rowRects()[static_cast<qsizetype>(i)];
        // A null rectangle means the row was not painted, and cellText would then search in the
        // wrong place.
        ASSERT_FALSE(row.isNull());
        const auto [text, color] = cellText(*device, row, c.column.left, c.column.right);
        EXPECT_EQ(text, QString::fromUtf8(c.text));
        EXPECT_EQ(color, c.color);
    }
}

TEST_F(MacroSheetPaintTest, SectionsShareTheirUnitAndPeriodicity)
{
    // The group name makes the section: two rows under STOCKS and two under MIXED give two bands.
    QList<MacroSheetSeries> specs = paintSpecs(2, "STOCKS");
    specs.append(paintSpecs(2, "MIXED"));
    make(specs, {1030, 300});
    // The two rows of STOCKS name their weekly rhythm differently, one by mom_str "wow" and one by
    // the sub line "Weekly", and must still count as the same. The MIXED rows differ in both unit
    // and rhythm.
    answer({paintSeries(1, {{"suffix", "mb"}, {"mom_str", "wow"}}), paintSeries(2, {{"suffix", "mb"}, {"sub", "Weekly"}}),
            paintSeries(3, {{"suffix", "mb"}, {"mom_str", "mom"}}), paintSeries(4, {{"suffix", "$"}, {"mom_str", "wow"}})});
    const auto device = paint();
    EXPECT_TRUE(device->has(QStringLiteral("STOCKS   \u00b7   mb   \u00b7   weekly")));
    // The band has the group name alone: a unit or rhythm that holds for just one of its rows must
    // not stand for the section.
    EXPECT_TRUE(device->has(QStringLiteral("MIXED")));
    // Only AS OF and FQ have data to show, so the series column is 722 px: UNIT 814-866, FQ 866-890.
    // The shared unit leaves the UNIT cells of its section blank; the mixed section names each.
    const auto unitOf = [&](int row) { return cellText(*device, sheet->rowRects()[row], 814, 866).first; };
    // Blank, as the band already says mb. The next two rows share no unit, so each names its own.
    EXPECT_EQ(unitOf(0), QString());
    EXPECT_EQ(unitOf(2), QStringLiteral("mb"));
    EXPECT_EQ(unitOf(3), QStringLiteral("$"));
    // The FQ cell follows the same rule with one-letter codes: M for the series with mom, W for
    // the one with wow.
    const auto codeOf = [&](int row) { return cellText(*device, sheet->rowRects()[row], 866, 890).first; };
    EXPECT_EQ(codeOf(0), QString()) << "a shared periodicity is named in the band";
    EXPECT_EQ(codeOf(2), QStringLiteral("M"));
    EXPECT_EQ(codeOf(3), QStringLiteral("W"));
}

// In German a band reads the translations of its parts as they were joined: the group
// (a phrase or a label that came with the data, "STOCKS" as inventories), the shared unit
// and the periodicity word.
// The joined text is no phrase of its own and must not be recorded as a miss.
TEST_F(MacroSheetPaintTest, GermanBandsJoinTranslatedPartsWithoutRecordingTheJoinedText)
{
    // Set before the sheet is built, so all its texts are looked up in German, and kept to the
    // end, as it also holds the list of misses.
    const testing_support::TranslationMissRun german("de");
    QList<MacroSheetSeries> specs = paintSpecs(2, "STOCKS");
    specs.append(paintSpecs(2, "DATA LABEL"));
    make(specs, {1030, 300});
    // The second group has no suffix, so its band goes from the name straight to the rhythm with
    // no empty part between.
    answer({paintSeries(1, {{"suffix", "mb"}, {"mom_str", "wow"}}), paintSeries(2, {{"suffix", "mb"}, {"mom_str", "wow"}}),
            paintSeries(3, {{"mom_str", "wow"}}), paintSeries(4, {{"mom_str", "wow"}})});
    const auto device = paint();
    EXPECT_TRUE(device->has(QStringLiteral("BEST\u00c4NDE   \u00b7   mb   \u00b7   w\u00f6chentlich")));
    // A label without a translation is shown as it came, while the word beside it is still
    // translated.
    EXPECT_TRUE(device->has(QStringLiteral("DATA LABEL   \u00b7   w\u00f6chentlich")));
    // The middle dot appears in the joined text, which makes it the mark to look for. A part
    // recorded as a miss by itself does not fail the test.
    for (const QString& miss : german.misses())
        EXPECT_FALSE(miss.contains(u'\u00b7')) << miss.toStdString();
}

TEST_F(MacroSheetPaintTest, AClickOpensTheRowsSeriesAndHoverDetailsIt)
{
    make(energyDuzaSeries(), {1030, 400});
    // All eleven series are answered, which ends the pass. Only the fifth carries a range, an
    // average and a date, and the footer checks below rest on that.
    std::vector<QJsonObject> answers(11, paintSeries(5.0));
    answers[4] = paintSeries(30.0, {{"decimals", 1},
                                    {"avg", 25.0},
                                    {"suffix", "%"},
                                    {"range_lo", 20.0},
                                    {"range_hi", 40.0},
                                    {"as_of", "2026-08-07"}});
    answer(answers);
    sheet->onFetchFailed(QStringLiteral("timed out"));  // nothing is in flight: ignored once the pass is over
    QSignalSpy activated(sheet.get(), &MacroSheetWindow::seriesActivated);
    EXPECT_FALSE(press({100, 100})) << "before any paint no row has a place";
    EXPECT_TRUE(activated.isEmpty());

    // The recording is thrown away: this paint is needed just to give the rows their places.
    paint();
    const QPoint cushing = sheet->rowRects()[4].center();
    EXPECT_TRUE(press(cushing));
    ASSERT_EQ(activated.size(), 1);
    // The signal carries the series' key, not its label. takeFirst also empties the spy, so the
    // check after the right click sees new signals only.
    EXPECT_EQ(activated.takeFirst().at(0).toString(), QStringLiteral("cushingStocks"));
    EXPECT_FALSE(press(cushing, Qt::RightButton));
    EXPECT_TRUE(activated.isEmpty());

    hover(cushing);
    EXPECT_EQ(sheet->hoverIndex(), 4);
    auto device = paint();
    const PaintedText* footer = startingWith(*device, QString::fromUtf8("Cushing crude  \u00b7"));
    ASSERT_NE(footer, nullptr);
    // The average is shown with its unit and the range without, both at the one decimal the series
    // asks for. The date is given in full here, unlike in the AS OF cell.
    EXPECT_EQ(footer->text,
              QString::fromUtf8("Cushing crude  \u00b7  AVG 25.0%  \u00b7  range 20.0\u201340.0  \u00b7  as of 2026-08-07"));
    // The footer sits in the lowest 32 px and starts at the left margin.
    EXPECT_GE(footer->at.y(), 400 - 32);
    EXPECT_LE(footer->at.x(), 11);

    // Without this the last row would stay marked after the pointer has left the sheet.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(sheet.get(), &leave);
    EXPECT_EQ(sheet->hoverIndex(), -1);
    device = paint();
    // With no row hovered the footer goes back to the summary. Only series with a range are
    // counted, here one, and at 30 in a range of 20 to 40 it sits at neither end.
    EXPECT_NE(startingWith(*device, QStringLiteral("11 series \u00b7 EIA  \u00b7  0 of 1 sitting at a range extreme")),
              nullptr);
}

TEST_F(MacroSheetPaintTest, RowsOfATableSheetTakeTheClickWithoutOpeningAnything)
{
    makeSheetMode();
    // The first row has a value and no key to open, the second nothing but a label, which looks
    // like markup.
    sheet->onFetched(QJsonDocument(QJsonObject{{"rows", QJsonArray{paintSeries(1, {{"label", "Runs"}}),
                                                                   QJsonObject{{"label", "<b>Jet</b>"}}}}})
                         .toJson());
    paint();
    QSignalSpy activated(sheet.get(), &MacroSheetWindow::seriesActivated);
    // The press is taken although nothing opens: the rows of a table sheet have no series behind
    // them, so no signal may be sent.
    EXPECT_TRUE(press(sheet->rowRects()[0].center()));
    EXPECT_TRUE(press(sheet->rowRects()[1].center()));
    EXPECT_TRUE(activated.isEmpty());
    // Hovers the row without a value, which leaves the footer at its summary instead of an empty
    // detail line.
    hover(sheet->rowRects()[1].center());
    const auto device = paint();
    EXPECT_TRUE(device->has(QStringLiteral("   no data")));
    EXPECT_TRUE(device->has(QStringLiteral("<b>Jet</b>"))) << "backend labels are plain text, never markup";
    EXPECT_NE(startingWith(*device, QStringLiteral("2 series \u00b7 EIA")), nullptr) << "a row without a value has no detail";
}

// Goes through render, and so through the widget's own painting and its cache, which the other
// tests bypass.
TEST_F(MacroSheetPaintTest, TheCachedRenderShowsBandsRowsAndTheHoverTint)
{
    make(energyDuzaSeries(), {800, 400});
    answer(std::vector<QJsonObject>(11, paintSeries(5.0)));
    QImage image(sheet->size(), QImage::Format_ARGB32_Premultiplied);
    sheet->render(&image);
    EXPECT_EQ(QColor(image.pixel(400, 5)), uiPalette().panelBackground);
    // y 45 lies within the first band, 39 to 53.
    EXPECT_EQ(QColor(image.pixel(400, 45)), QColor(0x12, 0x12, 0x16)) << "the first section band";
    // Taken before the hover and at the same pixel as the second sample, so only the tint can make
    // the two differ.
    const QColor plain = image.pixel(400, sheet->rowRects()[0].center().y());
    hover(sheet->rowRects()[0].center());
    // Nothing in the data has changed since the first render, so this catches a cache that would
    // hand back the old picture without the tint.
    sheet->render(&image);
    const QColor hovered = image.pixel(400, sheet->rowRects()[0].center().y());
    EXPECT_NE(hovered, plain);
    EXPECT_GT(hovered.red(), plain.red()) << "the accent tint is orange";
}


// A table sheet built as the catalogue builds it reads in the language shown: its column
// heads (the feed's average label among them), the feed's section heads, row labels and
// country names, a unit word, a row without data, a month the feed names, the source line and, on
// hover, the row's "source · cadence" line piece by piece.
TEST_F(MacroSheetPaintTest, ATableSheetReadsInTheLanguageShown)
{
    const struct {
        const char* code;
        std::vector<const char*> shown;
    } cases[] = {
        {"de", {"REIHE", "EINHEIT", "ggü. Ø", "keine Daten", "Std.", "BESCHÄFTIGUNG", "Beschäftigung außerhalb der Landwirtschaft", "INDUSTRIELÄNDER",
                "Deutschland", "JANUAR 2027", "Arbeitsmarktbericht / JOLTS", "BLS · Veränderung ggü. Vormonat"}},
        {"ja", {"系列", "単位", "対 平均", "データなし", "時間", "雇用者数", "非農業部門雇用者数", "先進国", "ドイツ", "雇用統計 / JOLTS", "BLS · 前月差"}},
        {"ar", {"السلسلة", "الوحدة", "متوسط", "لا بيانات", "ساعات", "الوظائف", "الوظائف غير الزراعية", "الاقتصادات المتقدمة", "ألمانيا", "يناير",
                "تقرير التوظيف / JOLTS", "التغير الشهري"}},
    };
    // The rows share every field but group, label and sub. The average label comes with the data
    // and not from the sheet, so it has to be translated too.
    const auto sheetRow = [](const char* group, const char* label, const char* sub) {
        return paintSeries(150, {{"group", group}, {"label", label}, {"sub", sub}, {"as_of", "2026-03-01"},
                                 {"mom", 12.0}, {"mom_str", "mom"}, {"avg", 140.0}, {"avg_label", "AVG"}});
    };
    // The second row carries no value: the sheet tells it has no data.
    const QJsonObject reply{{"rows", QJsonArray{sheetRow("PAYROLLS", "Nonfarm payrolls", "BLS · monthly change"),
                                                QJsonObject{{"group", "PAYROLLS"}, {"label", "Private payrolls"}},
                                                paintMerged(sheetRow("ADVANCED", "Germany", "IMF WEO · annual"),
                                                            {{"suffix", "hrs"}}),
                                                sheetRow("JANUARY 2027", "Jan 08 · 4d", "Max pain · open interest by strike")}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Set anew for each case, before the sheet is built, so that no text from the language
        // before is left in it.
        const testing_support::TranslationMissRun language(c.code);
        sheet = std::make_unique<MacroSheetWindow>(nullptr, QStringLiteral("US LABOR MARKET"),
                                                   QStringLiteral("BLS · Employment Situation / JOLTS"),
                                                   QStringLiteral("/api/panels/bls-labor-table"));
        // Well above the 1030 px at which all optional columns fit, so no heading is missing for
        // want of room.
        sheet->resize(1600, 400);
        sheet->show();
        sheet->onFetched(QJsonDocument(reply).toJson(QJsonDocument::Compact));
        // Two paints are needed: this one gives the rows their places for the hover, and the next
        // one draws the hovered row's source line, which the case then looks for.
        paint();
        hover(sheet->rowRects().at(0).center());
        const auto device = paint();
        // Texts are painted in pieces, so they are joined in painting order and searched as one,
        // which also finds a phrase that was split.
        QString all;
        for (const PaintedText& drawn : device->texts())
            all += drawn.text;
        // Figures in a right-to-left line are painted inside directional isolates: marks, not words.
        for (char16_t isolate = 0x2066; isolate <= 0x2069; ++isolate)
            all.remove(QChar(isolate));
        for (const char* text : c.shown)
            EXPECT_TRUE(all.contains(QString::fromUtf8(text))) << text << " in\n" << all.toStdString();
        // The other half of the check: a translated heading could stand beside one left in
        // English. The search minds upper and lower case, and the German JANUAR does not contain
        // JANUARY.
        for (const char* english : {"SERIES", "UNIT", "AVG", "no data", "hrs", "PAYROLLS", "Nonfarm", "ADVANCED", "Germany", "JANUARY",
                                    "Employment Situation", "monthly change"})
            EXPECT_FALSE(all.contains(QString::fromLatin1(english))) << english << " in\n" << all.toStdString();
    }
}

// In Arabic a row's label runs right to left with its figure whole, as the painter's other
// texts do: a Latin word stands left of the Arabic one before it, a sign beside its number.
TEST_F(MacroSheetPaintTest, AnArabicRowLabelReadsRightToLeftWithItsFigureWhole)
{
    const testing_support::TranslationMissRun language("ar");
    // One label mixes Arabic with a Latin word, the other has a signed percentage in the middle of
    // Arabic text.
    const QJsonObject reply{{"rows", QJsonArray{
        paintSeries(150, {{"group", "PAYROLLS"}, {"label", "قطاعات S&P"}}),
        paintSeries(150, {{"group", "PAYROLLS"}, {"label", "ارتفع +4.00% اليوم"}})}}};
    makeSheetMode({1200, 400});
    sheet->onFetched(QJsonDocument(reply).toJson(QJsonDocument::Compact));
    const auto device = paint();
    // Finds the first piece in the row that contains the wanted text, with the same vertical
    // limits as cellText. Null when no single piece holds it.
    const auto pieceOn = [&](int row, const QString& wanted) -> const PaintedText* {
        const QRect rect = sheet->rowRects().at(row);
        for (const PaintedText& drawn : device->texts())
            if (drawn.at.y() > rect.top() && drawn.at.y() <= rect.bottom() + 1 && drawn.text.contains(wanted))
                return &drawn;
        return nullptr;
    };
    const PaintedText* latin = pieceOn(0, QStringLiteral("S&P"));
    const PaintedText* arabic = pieceOn(0, QStringLiteral("قطاعات"));
    ASSERT_NE(latin, nullptr);
    ASSERT_NE(arabic, nullptr);
    // The Latin word comes second in the label, and in a line read from right to left that puts it
    // further left.
    EXPECT_LT(latin->at.x(), arabic->at.x());
    // The search looks inside one piece at a time, so a sign or percent mark painted apart from
    // its number would not be found.
    EXPECT_NE(pieceOn(1, QStringLiteral("+4.00%")), nullptr);
}

} // namespace
} // namespace veltrane
