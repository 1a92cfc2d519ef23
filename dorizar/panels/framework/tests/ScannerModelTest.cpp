// The scanner's table cells, the sector proxies and the scan conditions.
#include "panels/framework/ScannerModel.h"
#include "panels/framework/ScannerWindow.h"
#include "panels/framework/SectorProxySymbols.h"

#include "FrameworkTestSupport.h"

#include <QBrush>
#include <QFont>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace veltrane {
namespace {

// In a row's gap this means that there is no gap. As a change it stands for a value that couldn't
// be read.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Symbol and sector are the same in each row, so the cases differ only in their numbers.
ScannerRow scannerRow(double last, double changePct, double volume, double gapPct)
{
    ScannerRow row;
    row.symbol = QStringLiteral("AAA");
    row.sector = QStringLiteral("Tech");
    row.last = last;
    row.changePct = changePct;
    row.volume = volume;
    row.gapPct = gapPct;
    return row;
}

class ScannerModelTest : public ::testing::Test {
protected:
    ScannerModelTest() { testing_support::frameworkTestApp(); }

    QVariant cell(const ScannerRow& row, int column, int role)
    {
        // Replaces the whole model with this one row, so the cell is at row 0 on each call and
        // nothing carries over from the case before.
        model.setRows({row});
        return model.data(model.index(0, column), role);
    }

    ScannerModel model;
};

TEST_F(ScannerModelTest, CellsShowTheirTextAndColour)
{
    const QColor up(59, 130, 246);
    const QColor down(239, 68, 68);
    const QColor grey(144, 144, 154);
    struct Case {
        const char* name;
        ScannerRow row;
        int column;
        QString text;
        QColor foreground;  // invalid: none
    };
    // Most cases sit at a boundary. Exactly 100 still gets four decimals and 100.01 gets two; a
    // change of 0 takes the plus sign and the rising colour; 999 is written out while 1000 turns
    // into 1.0K. A billion has two decimals where thousands and millions have one.
    const Case cases[] = {
        {"last of exactly 100 has four decimals", scannerRow(100, 1, 1, 1), 2, QStringLiteral("100.0000"), {}},
        {"last above 100 has two", scannerRow(100.01, 1, 1, 1), 2, QStringLiteral("100.01"), {}},
        {"zero change is positive", scannerRow(1, 0, 1, 1), 3, QStringLiteral("+0.00%"), up},
        {"negative change", scannerRow(1, -1.256, 1, 1), 3, QStringLiteral("-1.26%"), down},
        {"volume 999", scannerRow(1, 1, 999, 1), 4, QStringLiteral("999"), {}},
        {"volume 1000", scannerRow(1, 1, 1000, 1), 4, QStringLiteral("1.0K"), {}},
        {"volume a million", scannerRow(1, 1, 1e6, 1), 4, QStringLiteral("1.0M"), {}},
        {"volume a billion", scannerRow(1, 1, 1e9, 1), 4, QStringLiteral("1.00B"), {}},
        {"no gap is a grey dash", scannerRow(1, 1, 1, kNaN), 5, QString::fromUtf8("—"), grey},
        {"negative gap", scannerRow(1, 1, 1, -0.5), 5, QStringLiteral("-0.50%"), down},
        {"sector is grey", scannerRow(1, 1, 1, 1), 1, QStringLiteral("Tech"), grey},
        {"symbol", scannerRow(1, 1, 1, 1), 0, QStringLiteral("AAA"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cell(c.row, c.column, Qt::DisplayRole).toString(), c.text);
        const QVariant foreground = cell(c.row, c.column, Qt::ForegroundRole);
        // Where no colour is expected the model must answer with an invalid value, which leaves
        // the view to use its own text colour; a default brush would override it.
        if (c.foreground.isValid())
            EXPECT_EQ(foreground.value<QBrush>().color(), c.foreground);
        else
            EXPECT_FALSE(foreground.isValid());
    }
}

TEST_F(ScannerModelTest, SortValuesAlignmentAndFontFollowTheColumn)
{
    const ScannerRow row = scannerRow(12.5, -3, 4000, kNaN);
    // Sorting uses the raw numbers, because the shown texts would order wrongly: as text, "4.0K"
    // comes after "12.0K".
    EXPECT_EQ(cell(row, 2, kScannerSortRole).toDouble(), 12.5);
    EXPECT_EQ(cell(row, 4, kScannerSortRole).toDouble(), 4000);
    // NaN compares false with every number, which would leave a sort without a consistent order,
    // so a missing gap is given minus infinity.
    EXPECT_EQ(cell(row, 5, kScannerSortRole).toDouble(), -kInf) << "no gap sorts below every gap";
    EXPECT_EQ(cell(row, 0, kScannerSortRole).toString(), QStringLiteral("AAA"));
    EXPECT_EQ(cell(row, 1, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    // Columns 2 to 5 are the numeric ones and line up on the right.
    for (int column = 2; column < 6; ++column)
        EXPECT_EQ(cell(row, column, Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    // An invalid value leaves alignment, font or tooltip to the view's defaults.
    EXPECT_FALSE(cell(row, 0, Qt::TextAlignmentRole).isValid());
    EXPECT_EQ(cell(row, 0, Qt::FontRole).value<QFont>().weight(), QFont::Bold);
    EXPECT_FALSE(cell(row, 1, Qt::FontRole).isValid());
    EXPECT_FALSE(cell(row, 0, Qt::ToolTipRole).isValid());
}

// A table has no children, so any valid parent must report no rows and no columns; otherwise a
// view could take each cell for the root of another table.
TEST_F(ScannerModelTest, HeadersAndShapeAnswerOnlyTheRoot)
{
    model.setRows({scannerRow(1, 1, 1, 1), scannerRow(2, 2, 2, 2)});
    QStringList headers;
    for (int section = 0; section < model.columnCount(); ++section)
        headers.append(model.headerData(section, Qt::Horizontal).toString());
    EXPECT_EQ(headers, (QStringList{"Sym", "Sector", "Last", "Chg%", "Vol", "Gap%"}));
    EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
    EXPECT_EQ(model.columnCount(model.index(0, 0)), 0);
    EXPECT_EQ(model.flags(model.index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_EQ(model.flags(QModelIndex()), Qt::NoItemFlags);
    // An empty list must remove the two earlier rows and not be taken as no change.
    model.setRows({});
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(SectorProxySymbolsTest, ElevenTagsInKeyOrder)
{
    const QMap<QString, QString>& proxies = sectorProxySymbols();
    // QMap keeps its keys sorted, so this order comes from the tags themselves and not from how
    // the map was filled.
    EXPECT_EQ(proxies.keys(), (QStringList{"Auto", "Crypto", "Energy", "FX", "Grains", "Index", "Media", "Metal",
                                           "Rates", "Tech", "Vol"}));
    EXPECT_EQ(proxies.value(QStringLiteral("Index")), QStringLiteral("ES"));
    EXPECT_EQ(proxies.value(QStringLiteral("FX")), QStringLiteral("DXY"));
    // Both calls must return the same object, so a reference taken once stays good and no copy is
    // built per call.
    EXPECT_EQ(&sectorProxySymbols(), &proxies);
}

// The heatmap's dock asks the bar feed for the very symbols its tiles read, "DXY" among them.
TEST(SectorProxySymbolsTest, TheHeatmapSeedsAreTheProxiesInTheDocksOrder)
{
    EXPECT_EQ(sectorHeatmapSeeds(),
              (QStringList{"ES", "NQ", "VIX", "TSLA", "NFLX", "BTC", "CL", "GC", "ZN", "DXY", "ZC"}));
    // The dock's order and the map's key order differ: ES comes first among the seeds, but its tag
    // "Index" is the sixth key. Sorting both leaves only the contents to compare, and duplicates
    // are kept, so a repeated or missing symbol still fails.
    QStringList proxies = sectorProxySymbols().values();
    QStringList seeds = sectorHeatmapSeeds();
    proxies.sort();
    seeds.sort();
    EXPECT_EQ(seeds, proxies);
}

TEST(ScanConditionTest, EveryConditionMustHoldAndUnreadableValuesFail)
{
    struct Case {
        const char* name;
        ScannerRow row;
        // Each condition is a field, an operator and a threshold. In the cases fields 0 to 3 read
        // last, change, volume and gap; operator 0 is at least, 1 is at most, and 2 compares the
        // absolute value with at least.
        std::vector<ScanCondition> conditions;
        bool met;
    };
    // A change of -2.5 meets operator 2 with a threshold of 2, since its size is 2.5. NaN fails
    // even |x| >= 0, which every number meets. An unknown field reads as 0, so it meets >= 0 but
    // not >= 1, while an unknown operator fails whatever the value. An empty list needs its own
    // check, because "all conditions hold" would otherwise be true of no conditions and let every
    // row through.
    const Case cases[] = {
        {"last at the threshold", scannerRow(100, 0, 0, 0), {{0, 0, 100}}, true},
        {"last above a ceiling", scannerRow(100, 0, 0, 0), {{0, 1, 99.99}}, false},
        {"absolute change of a fall", scannerRow(1, -2.5, 0, 0), {{1, 2, 2}}, true},
        {"NaN change fails >=", scannerRow(1, kNaN, 0, 0), {{1, 0, -100}}, false},
        {"NaN change fails <=", scannerRow(1, kNaN, 0, 0), {{1, 1, 100}}, false},
        {"NaN change fails |x|", scannerRow(1, kNaN, 0, 0), {{1, 2, 0}}, false},
        {"no gap fails >=", scannerRow(1, 0, 0, kNaN), {{3, 0, -100}}, false},
        {"no gap fails <=", scannerRow(1, 0, 0, kNaN), {{3, 1, 100}}, false},
        {"no gap fails |x|", scannerRow(1, 0, 0, kNaN), {{3, 2, 0}}, false},
        {"infinite volume is above", scannerRow(1, 0, kInf, 0), {{2, 0, 1e6}}, true},
        {"infinite volume is not below", scannerRow(1, 0, kInf, 0), {{2, 1, 1e6}}, false},
        {"minus infinite change is below", scannerRow(1, -kInf, 0, 0), {{1, 1, 0}}, true},
        {"minus infinite change is large", scannerRow(1, -kInf, 0, 0), {{1, 2, 1e300}}, true},
        {"unknown op never holds", scannerRow(1, 5, 0, 0), {{1, 3, 0}}, false},
        {"negative op never holds", scannerRow(1, 5, 0, 0), {{1, -1, 0}}, false},
        {"unknown field compares 0", scannerRow(1, 5, 0, 0), {{7, 0, 0}}, true},
        {"unknown field compares only 0", scannerRow(1, 5, 0, 0), {{7, 0, 1}}, false},
        {"one of two fails", scannerRow(1, 5, 10, 0), {{1, 0, 2}, {2, 0, 11}}, false},
        {"both hold", scannerRow(1, 5, 10, 0), {{1, 0, 2}, {2, 0, 10}}, true},
        {"no conditions are met by no row", scannerRow(1, 5, 10, 0), {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rowMeetsScanConditions(c.row, c.conditions), c.met) << c.name;
}

} // namespace
} // namespace veltrane
