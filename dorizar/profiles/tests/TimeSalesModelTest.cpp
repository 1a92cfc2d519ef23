/*
 * Checks the table model behind the time and sales view and the proxy that filters it by size.
 * Prints enter in two ways: addPrint queues live prints until a flush, by timer or by
 * flushPending, moves them into rows, while setWorkspace replaces rows and queue with an engine
 * result. Both put the last print on row 0 and keep no more rows than the cap. The tests then read
 * cells back through the Qt roles. The fixture pins the clock that stamps live prints and restores
 * the dark theme.
 */
#include "profiles/MinSizeFilterProxy.h"
#include "profiles/TimeSalesModel.h"

#include "engine/TimeSalesV2Workspace.h"
#include "ui/UiPalette.h"

#include "TapeTestSupport.h"

#include <veltrane/time_sales_v2.h>

#include <QColor>
#include <QFont>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

using testing_support::kTapeNowMs;
using testing_support::risingTape;
using testing_support::tapeBody;
using testing_support::TapePrint;

class TimeSalesModelTest : public testing_support::TapeFixture {
protected:
    // Takes the same path as a view, index first and then data, so a test can ask for a role on
    // whichever column it likes.
    static QVariant cell(const TimeSalesModel& model, int row, int column, int role = Qt::DisplayRole)
    {
        return model.data(model.index(row, column), role);
    }

    // Prints whose price is their number, flushed at once.
    static void addFlushed(TimeSalesModel& model, int count, double size = 1)
    {
        // Print i has the price 1000 + i, so a row's price tells which print survived a trim.
        for (int i = 0; i < count; ++i)
            model.addPrint(QStringLiteral("ES"), 1000.0 + i, size, TapeAggressor::Buy);
        model.flushPending();
    }
};

// 1003 prints are three more than the fallback cap of 1000, so the first two cases show both that
// the fallback applies and that it trims. The third shows that a positive cap is used as given.
TEST_F(TimeSalesModelTest, NonPositiveCapacityKeepsAThousandRows)
{
    const struct {
        const char* name;
        int maxRows;
        int kept;
    } cases[] = {{"zero", 0, 1000}, {"negative", -5, 1000}, {"own cap", 7, 7}};
    for (const auto& c : cases) {
        TimeSalesModel model(c.maxRows);
        addFlushed(model, 1003);
        EXPECT_EQ(model.rowCount(), c.kept) << c.name;
    }
}

// addPrint only queues and arms the flush, so a burst costs the view one insertion instead of one
// per print.
TEST_F(TimeSalesModelTest, PrintsQueuedWithinTheDelayArriveInOneFlushNewestOnTop)
{
    TimeSalesModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.addPrint(QStringLiteral("ES"), 5000.00, 1, TapeAggressor::Buy);
    model.addPrint(QStringLiteral("ES"), 5000.25, 2, TapeAggressor::Sell);
    model.addPrint(QStringLiteral("ES"), 5000.50, 3, TapeAggressor::Buy);
    EXPECT_EQ(model.rowCount(), 0) << "nothing reaches the view before the flush";
    EXPECT_TRUE(model.isFlushScheduled());

    // Runs the event loop so that the model's own timer does the flush; flushPending is not called
    // in this test.
    ASSERT_TRUE(inserted.wait(1000));
    ASSERT_EQ(inserted.count(), 1);
    // Arguments 1 and 2 of rowsInserted are the first and last row, so three prints fill rows 0 to
    // 2 in one notice.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 0);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 2);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.print(0).price, 5000.50) << "the last added is on top";
    EXPECT_EQ(model.print(2).price, 5000.00);
    EXPECT_EQ(model.print(0).timeMs, kTapeNowMs) << "stamped by the market-data clock";
    // The flag has to drop with the flush, or the next print would find a flush apparently pending
    // and none would come.
    EXPECT_FALSE(model.isFlushScheduled());

    model.addPrint(QStringLiteral("ES"), 5001, 1, TapeAggressor::Buy);
    EXPECT_TRUE(model.isFlushScheduled()) << "the next print arms a new flush";
}

// The new rows go in on top before the old ones leave. 1000 rows plus 3 make 1003 for a moment, so
// the removal covers rows 1000 to 1002, numbered after the insertion. Trimming first would report
// 997 to 999 instead.
TEST_F(TimeSalesModelTest, FlushPastTheCapDropsTheOldestWithOneNoticeEach)
{
    TimeSalesModel model;
    addFlushed(model, 1000);
    // The spies start after the fill, so they count the notices of the second flush alone.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    for (int i = 0; i < 3; ++i)
        model.addPrint(QStringLiteral("ES"), 9000.0 + i, 1, TapeAggressor::Sell);
    model.flushPending();

    ASSERT_EQ(inserted.count(), 1);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(1).toInt(), 1000);
    EXPECT_EQ(removed.at(0).at(2).toInt(), 1002);
    ASSERT_EQ(model.rowCount(), 1000);
    EXPECT_EQ(model.print(0).price, 9002.0);
    EXPECT_EQ(model.print(999).price, 1003.0) << "prints 1000, 1001 and 1002 were the oldest";
}

// A single flush can bring more prints than the table holds. Of 1500 prints the last 1000 stay,
// numbers 500 to 1499, and the 1000 rows from before all go, still with one insertion and one
// removal notice.
TEST_F(TimeSalesModelTest, BurstLongerThanTheCapKeepsItsNewestPrints)
{
    TimeSalesModel model;
    addFlushed(model, 1000);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    for (int i = 0; i < 1500; ++i)
        model.addPrint(QStringLiteral("ES"), 9000.0 + i, 1, TapeAggressor::Buy);
    model.flushPending();

    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(removed.count(), 1);
    ASSERT_EQ(model.rowCount(), 1000);
    EXPECT_EQ(model.print(0).price, 9000.0 + 1499);
    EXPECT_EQ(model.print(999).price, 9000.0 + 500);
}

// Four rows are shown and one print is still queued when clear runs, so both places have something
// to lose.
TEST_F(TimeSalesModelTest, ClearEmptiesRowsAndQueueInOneReset)
{
    TimeSalesModel model;
    addFlushed(model, 4);
    model.addPrint(QStringLiteral("ES"), 1, 1, TapeAggressor::Buy);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.clear();
    // Stands in for the timer armed by the queued print. It must add no row and cause no second
    // reset.
    model.flushPending();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 0) << "the armed flush finds nothing queued";
}

// Of 1500 engine prints the last 1000 stay: row 0 is print 1499 at price 6499 and row 999 is print
// 500 at price 5500.
TEST_F(TimeSalesModelTest, EngineTapeKeepsItsLastRowsWithTheLastPrintOnTop)
{
    const TimeSalesV2Workspace workspace =
        TimeSalesV2Workspace::computeFromJson(QStringLiteral("ES"), tapeBody(risingTape(1500), "ESH6"));
    TimeSalesModel model;
    addFlushed(model, 5);
    model.addPrint(QStringLiteral("ES"), 1, 1, TapeAggressor::Buy);

    model.setWorkspace(*workspace.result());
    // If the queue had survived setWorkspace, this flush would put the live print at price 1 on
    // row 0.
    model.flushPending();
    ASSERT_EQ(model.rowCount(), 1000) << "live rows and the queue are replaced";
    EXPECT_EQ(model.print(0).price, 5000.0 + 1499);
    EXPECT_EQ(model.print(999).price, 5000.0 + 500);
    // The symbol inside the tape body wins over the ES passed to computeFromJson.
    EXPECT_EQ(cell(model, 0, TimeSalesModel::SymbolColumn).toString(), QStringLiteral("ESH6"));
    // Print 1499 lies 1499 * 10 = 14990 ms after the start. Live prints take the clock's time
    // instead.
    EXPECT_EQ(model.print(0).timeMs, kTapeNowMs + 14990) << "the print's own time";
}

// The Eastern offset follows the date of each print: 14:30 UTC in March is 09:30, five hours
// behind, while the July print at 13:46:40 UTC is 09:46:40, four hours behind. A time in seconds
// is recognised by its value, since the body carries no unit, even beside prints in milliseconds.
// Side text may be a letter or a word, and text that is not known shows a dash.
TEST_F(TimeSalesModelTest, EnginePrintsShowTheirTimeOnTheEasternClockAndTheirSide)
{
    const struct {
        const char* name;
        TapePrint print;
        const char* time;
        const char* side;
    } cases[] = {
        {"buy, standard time", {kTapeNowMs + 123, 5000.25, 2, "B"}, "09:30:00.123", "Lift"},
        {"sell", {kTapeNowMs + 1000, 5000.5, 2, "sell"}, "09:30:01.000", "Hit"},
        {"unknown side text", {kTapeNowMs + 2000, 5000.75, 2, "X"}, "09:30:02.000", "\u2014"},
        {"daylight time", {1783000000000, 5001, 2, "S"}, "09:46:40.000", "Hit"},
        {"time in seconds", {kTapeNowMs / 1000 + 5, 5001, 2, "S"}, "09:30:05.000", "Hit"},
    };
    std::vector<TapePrint> prints;
    for (const auto& c : cases)
        prints.push_back(c.print);
    const TimeSalesV2Workspace workspace = TimeSalesV2Workspace::computeFromJson(QStringLiteral("ES"), tapeBody(prints));
    TimeSalesModel model;
    model.setWorkspace(*workspace.result());
    ASSERT_EQ(model.rowCount(), 5);
    // The last case is on row 0, so the row counts down as the cases go up. Order in the body
    // decides the row, not time: the July print sits below the March print that follows it.
    int row = model.rowCount();
    for (const auto& c : cases) {
        --row;
        EXPECT_EQ(cell(model, row, TimeSalesModel::TimeColumn).toString(), QString::fromUtf8(c.time)) << c.name;
        EXPECT_EQ(cell(model, row, TimeSalesModel::SideColumn).toString(), QString::fromUtf8(c.side)) << c.name;
    }
}

// The engine's side is a plain byte, so values beyond the known ones can occur. Both 2 and 9 must
// become Unknown and not be cast to a side that does not exist.
TEST_F(TimeSalesModelTest, RawSidesMapToBuySellOrUnknownAndUnknownIsGrey)
{
    const struct {
        const char* name;
        uint8_t raw;
        TapeAggressor code;
        const char* text;
        QColor darkColor;
    } cases[] = {
        {"buy", 0, TapeAggressor::Buy, "Lift", QColor(59, 130, 246)},
        {"sell", 1, TapeAggressor::Sell, "Hit", QColor(239, 68, 68)},
        {"neither", 2, TapeAggressor::Unknown, "\u2014", QColor(144, 144, 144)},
        {"out of range", 9, TapeAggressor::Unknown, "\u2014", QColor(144, 144, 144)},
    };
    std::vector<TimeSalesV2Print> prints;
    for (const auto& c : cases)
        prints.push_back(TimeSalesV2Print{kTapeNowMs, 5000.0, 1, c.raw});
    // The result only points at the prints vector, which therefore has to stay alive and unchanged
    // while the model reads it. The braces zero the fields not set here.
    TimeSalesV2Result result{};
    result.prints = prints.data();
    result.print_count = prints.size();
    TimeSalesModel model;
    model.setWorkspace(result);

    int row = model.rowCount();
    for (const auto& c : cases) {
        --row;
        EXPECT_EQ(aggressorFromRaw(c.raw), c.code) << c.name;
        EXPECT_EQ(cell(model, row, TimeSalesModel::SideColumn).toString(), QString::fromUtf8(c.text)) << c.name;
        // SideRole is asked on column 0: the raw roles describe the whole row, whichever column
        // the index names.
        EXPECT_EQ(cell(model, row, 0, TimeSalesModel::SideRole).toInt(), int(c.code)) << c.name;
        EXPECT_EQ(cell(model, row, TimeSalesModel::SideColumn, Qt::ForegroundRole).value<QColor>(), c.darkColor)
            << c.name;
        // The price has the side's colour at alpha 220, a little fainter than the side text
        // itself.
        QColor price = c.darkColor;
        price.setAlpha(220);
        EXPECT_EQ(cell(model, row, TimeSalesModel::PriceColumn, Qt::ForegroundRole).value<QColor>(), price) << c.name;
        // An invalid value leaves the size text in the view's own colour.
        EXPECT_FALSE(cell(model, row, TimeSalesModel::SizeColumn, Qt::ForegroundRole).isValid()) << c.name;
    }
    EXPECT_EQ(cell(model, 0, TimeSalesModel::SymbolColumn).toString(), QString()) << "no engine symbol";
}

TEST_F(TimeSalesModelTest, LargePrintsAreBoldAndTintedFromTwentyFive)
{
    const struct {
        const char* name;
        double size;
        PrintSizeTier tier;
        bool bold;
        int darkAlpha; // 0: no tint
        int lightAlpha;
    } cases[] = {
        {"small", 4.9, PrintSizeTier::Small, false, 0, 0},
        {"medium from five", 5, PrintSizeTier::Medium, false, 0, 0},
        {"just below large", 24.9, PrintSizeTier::Medium, false, 0, 0},
        {"large", 25, PrintSizeTier::Large, true, 26, 30},
        {"huge", 100, PrintSizeTier::Huge, true, 60, 64},
    };
    for (const int theme : {0, 1}) {
        setThemeMode(theme);
        for (const auto& c : cases) {
            TimeSalesModel model;
            model.addPrint(QStringLiteral("ES"), 5000, c.size, TapeAggressor::Buy);
            model.flushPending();
            EXPECT_EQ(printSizeTier(c.size), c.tier) << c.name;
            const QVariant font = cell(model, 0, TimeSalesModel::SizeColumn, Qt::FontRole);
            EXPECT_EQ(font.isValid() && font.value<QFont>().bold(), c.bold) << c.name;
            const QVariant tint = cell(model, 0, TimeSalesModel::TimeColumn, Qt::BackgroundRole);
            const int alpha = theme == 0 ? c.darkAlpha : c.lightAlpha;
            // An assertion that stops the test, because the colour checks below need a tint to
            // read.
            ASSERT_EQ(tint.isValid(), alpha > 0) << c.name << " theme " << theme;
            if (alpha == 0)
                continue;
            const QColor base = theme == 0 ? QColor(248, 200, 80) : QColor(154, 52, 18);
            // rgb() leaves out the alpha, so hue and strength are checked apart and a failure
            // tells which one is off.
            EXPECT_EQ(tint.value<QColor>().rgb(), base.rgb()) << c.name << " theme " << theme;
            EXPECT_EQ(tint.value<QColor>().alpha(), alpha) << c.name << " theme " << theme;
        }
    }
}

// The prints go in as Unknown, Sell, Buy and come out newest first, so the expected colours run
// Buy, Sell, Unknown.
TEST_F(TimeSalesModelTest, LightThemeSideColoursFollowThePalette)
{
    setThemeMode(1);
    TimeSalesModel model;
    model.addPrint(QStringLiteral("ES"), 5000, 1, TapeAggressor::Unknown);
    model.addPrint(QStringLiteral("ES"), 5000, 1, TapeAggressor::Sell);
    model.addPrint(QStringLiteral("ES"), 5000, 1, TapeAggressor::Buy);
    model.flushPending();
    const QColor expected[] = {QColor(29, 78, 216), QColor(185, 28, 28), QColor(107, 98, 90)};
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(cell(model, row, TimeSalesModel::SideColumn, Qt::ForegroundRole).value<QColor>(), expected[row])
            << row;
}

// Sizes keep the decimals they need, so 0.4 does not round to 0, and ES and BTC-PERP prices show
// two decimals. ZN reads in 32nds: 110.515625 is 110 plus 0.515625 * 32 = 16.5 of them, written
// 110'16+ with the plus for the half.
TEST_F(TimeSalesModelTest, CellsReadAsTradersExpect)
{
    const struct {
        const char* name;
        const char* symbol;
        double price;
        double size;
        const char* priceText;
        const char* sizeText;
    } cases[] = {
        {"whole futures size", "ES", 5000.25, 12, "5000.25", "12"},
        {"half lot", "ES", 5000, 0.5, "5000.00", "0.5"},
        {"tiny crypto size", "BTC-PERP", 64000.5, 0.00061, "64000.50", "0.00061"},
        {"fractional size", "BTC-PERP", 64000, 79.46, "64000.00", "79.46"},
        {"below one is not zero", "BTC-PERP", 64000, 0.4, "64000.00", "0.4"},
        {"treasury note in 32nds", "ZN", 110.515625, 3, "110'16+", "3"},
    };
    for (const auto& c : cases) {
        TimeSalesModel model;
        model.addPrint(QString::fromLatin1(c.symbol), c.price, c.size, TapeAggressor::Buy);
        model.flushPending();
        EXPECT_EQ(cell(model, 0, TimeSalesModel::PriceColumn).toString(), QLatin1String(c.priceText)) << c.name;
        EXPECT_EQ(cell(model, 0, TimeSalesModel::SizeColumn).toString(), QLatin1String(c.sizeText)) << c.name;
        // The raw roles return the number as it was added, not one parsed back from the cell text,
        // so exact comparison holds.
        EXPECT_EQ(cell(model, 0, 0, TimeSalesModel::SizeRole).toDouble(), c.size) << c.name;
        EXPECT_EQ(cell(model, 0, 0, TimeSalesModel::PriceRole).toDouble(), c.price) << c.name;
    }
}

TEST_F(TimeSalesModelTest, CellsOutsideTheTableAndOtherRolesAreEmpty)
{
    TimeSalesModel model;
    addFlushed(model, 1);
    EXPECT_FALSE(model.data(QModelIndex(), Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.data(model.index(0, TimeSalesModel::SideColumn), Qt::ToolTipRole).isValid());
    EXPECT_EQ(model.flags(QModelIndex()), Qt::NoItemFlags);
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    // A cell has no children. Counting rows or columns under a valid index would make the flat
    // table look like a tree.
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
    EXPECT_EQ(model.columnCount(model.index(0, 0)), 0);
    EXPECT_EQ(cell(model, 0, TimeSalesModel::PriceColumn, Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(cell(model, 0, TimeSalesModel::SideColumn, Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignLeft | Qt::AlignVCenter);
}

// Section 5 is the first past the last column and must give nothing, as must the vertical header
// and a role without a value.
TEST_F(TimeSalesModelTest, HeaderNamesTheDisplayZone)
{
    const TimeSalesModel model;
    const char* const names[] = {"Time (ET)", "Symbol", "Price", "Size", "Side"};
    for (int section = 0; section < 5; ++section)
        EXPECT_EQ(model.headerData(section, Qt::Horizontal).toString(), QLatin1String(names[section]));
    EXPECT_FALSE(model.headerData(5, Qt::Horizontal).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
}

// The filter compares the unrounded size and keeps prints equal to the minimum. With a minimum of
// 1, the sizes 2, 50, 1 and 120 pass and 0.4 does not; with 25, only 50 and 120 pass.
TEST_F(TimeSalesModelTest, MinimumSizeHidesSmallerPrintsByTheirRawSize)
{
    TimeSalesModel model;
    for (const double size : {2.0, 50.0, 1.0, 120.0, 0.4})
        model.addPrint(QStringLiteral("ES"), 5000, size, TapeAggressor::Buy);
    model.flushPending();
    MinSizeFilterProxy proxy;
    proxy.setSourceModel(&model);
    const struct {
        const char* name;
        int minSize;
        int shown;
    } steps[] = {
        {"every print", 0, 5},
        {"large only", 25, 2},
        {"back to all", 0, 5},
        {"a 0.4 print is below one", 1, 4},
        {"negative shows all", -3, 5},
    };
    // One proxy goes through the steps in order, so each change must filter again at once, both
    // when it hides rows and when it brings them back.
    for (const auto& s : steps) {
        proxy.setMinSize(s.minSize);
        EXPECT_EQ(proxy.rowCount(), s.shown) << s.name;
    }
}

} // namespace
} // namespace veltrane
