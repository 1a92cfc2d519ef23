/*
 * Exercises the positions window through its widgets, its model and the shared SnapshotStore. A
 * body ingested into the store reaches the window, which computes it and fills the table, footer
 * and empty notice, while paper fills go straight into the window's model. Several tests check
 * state without showing the window; those on column widths and colours show it first, because they
 * depend on real layout and painting. The store belongs to the whole process, so it is cleared
 * around each test.
 */
#include "zorevav/PositionsWindow.h"

#include "OrdersTestSupport.h"
#include "PaintedTextCheck.h"

#include "marketdata/SnapshotStore.h"
#include "ui/UiPalette.h"
#include "zorevav/ColoredPnlDelegate.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using test::logRingContains;

// ES gains (5010 - 5000) * 2 * 50 = 1000 and NQ sits at its average, so the portfolio P&L is 1000.
// Net value is 2*5010*50 - 1*18000*20 = 141000.
const QByteArray kTwoPositions = R"({"positions":[
    {"symbol":"ES","qty":2,"avg":5000,"mark":5010,"mult":50},
    {"symbol":"NQ","qty":-1,"avg":18000,"mark":18000,"mult":20}]})";

class PositionsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ordersTestEnvironment();
        // A new window loads whatever snapshot the store holds, so one left by another test would
        // fill its table.
        SnapshotStore::instance().clear();
    }
    void TearDown() override { SnapshotStore::instance().clear(); }

    // Finds a button by its exact caption and gives null when there is none, so callers assert the
    // result before clicking.
    static QPushButton* button(PositionsWindow& window, const char* text)
    {
        for (QPushButton* b : window.findChildren<QPushButton*>()) {
            if (b->text() == QLatin1String(text))
                return b;
        }
        return nullptr;
    }
    static QColor textColour(const QLabel* label) { return label->palette().color(QPalette::WindowText); }
    static void selectRow(PositionsWindow& window, int row)
    {
        // Replaces any earlier selection with the whole row. The index is taken from
        // window.model(), which works because the table shows that model directly, with no proxy
        // between.
        window.table()->selectionModel()->select(window.model()->index(row, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
};

TEST_F(PositionsWindowTest, WithoutASnapshotTheTableIsEmptyAndTheFooterReadsZero)
{
    PositionsWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Positions"));
    EXPECT_EQ(window.minimumSize(), QSize(620, 280));
    EXPECT_EQ(window.model()->rowCount(), 0);
    // isHidden reads the label's own flag. isVisible would be false here whatever the label's
    // state, as the window is never shown.
    EXPECT_FALSE(window.emptyStateLabel()->isHidden());
    EXPECT_EQ(window.emptyStateLabel()->text(), QStringLiteral("NO OPEN POSITIONS"));
    EXPECT_EQ(window.portfolioPnlLabel()->text(), QStringLiteral("Portfolio PnL: $0.00"));
    // Zero gets the muted colour, being neither a gain nor a loss.
    EXPECT_EQ(textColour(window.portfolioPnlLabel()), uiPalette().textMuted);
    EXPECT_EQ(window.tickLabel()->text(), QStringLiteral("Last tick: --   |   Ticks: 0"));
    EXPECT_TRUE(logRingContains("PositionsWindow::rebuildWorkspace \xE2\x80\x94 no cached positions snapshot"));
}

TEST_F(PositionsWindowTest, AnIngestedSnapshotFillsTheTableAndABodyTheEngineRefusesEmptiesIt)
{
    PositionsWindow window;
    // The window exists before the body arrives and no events are processed in between, so the
    // store's notice has to reach it within this call.
    ASSERT_TRUE(SnapshotStore::instance().ingestPositions(kTwoPositions));
    ASSERT_EQ(window.model()->rowCount(), 2);
    EXPECT_TRUE(window.emptyStateLabel()->isHidden());
    EXPECT_EQ(window.portfolioPnlLabel()->text(), QStringLiteral("Portfolio PnL: +$1000.00"));
    EXPECT_TRUE(logRingContains("PositionsWindow::rebuildWorkspace \xE2\x80\x94 rows=2 net_liq=141000.00"));

    // The store accepts this body, but the quantity is a string and the engine refuses it on
    // computing. The table is then emptied, so the earlier rows do not stay on show as if current.
    ASSERT_TRUE(SnapshotStore::instance().ingestPositions(R"({"positions":[{"symbol":"ES","qty":"2"}]})"));
    EXPECT_EQ(window.model()->rowCount(), 0);
    EXPECT_FALSE(window.emptyStateLabel()->isHidden());
    EXPECT_TRUE(logRingContains("PositionsWindow::rebuildWorkspace \xE2\x80\x94 compute failed: EngineError("));
}

// Neither a snapshot nor updateSummary is involved: the notice has to react to the model's own row
// changes, both when the first row opens and when the last one closes.
TEST_F(PositionsWindowTest, TheEmptyNoticeFollowsPaperFillsThatOpenAndCloseRows)
{
    PositionsWindow window;
    ASSERT_FALSE(window.emptyStateLabel()->isHidden());
    // applyFill returns the row's index, so 0 or more means that a row is open; the closing fill
    // below returns -1.
    ASSERT_GE(window.model()->applyFill(QStringLiteral("ES"), QStringLiteral("BUY"), 2, 5298.25, 50.0), 0);
    EXPECT_TRUE(window.emptyStateLabel()->isHidden());

    EXPECT_EQ(window.model()->applyFill(QStringLiteral("ES"), QStringLiteral("SELL"), 2, 5301.0, 50.0), -1);
    ASSERT_EQ(window.model()->rowCount(), 0);
    EXPECT_FALSE(window.emptyStateLabel()->isHidden());
}

TEST_F(PositionsWindowTest, ButtonsAskToScaleTheSelectedRowAndNothingWithoutOne)
{
    PositionsWindow window;
    ASSERT_TRUE(SnapshotStore::instance().ingestPositions(kTwoPositions));
    QSignalSpy spy(&window, &PositionsWindow::scaleRequested);
    // Reverse sends 100 like the full close, so the flag is what tells the two requests apart.
    const struct {
        const char* button;
        int pct;
        bool reverse;
        const char* tooltip;
    } cases[] = {
        {"Close 25%", 25, false, "Close 25% of the selected position"},
        {"Close 50%", 50, false, "Close 50% of the selected position"},
        {"Close 100%", 100, false, "Close the selected position entirely"},
        {"Reverse", 100, true, "Flatten and re-open with opposite side"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        QPushButton* b = button(window, c.button);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->toolTip(), QString::fromLatin1(c.tooltip));
        // The previous round left row 1 selected; without this the click would emit and the empty
        // case would go untested.
        window.table()->selectionModel()->clearSelection();
        b->click();
        EXPECT_EQ(spy.count(), 0) << "no row selected";

        selectRow(window, 1);
        b->click();
        ASSERT_EQ(spy.count(), 1);
        // Row 1 is NQ, a short, yet the percentage stays positive: the request carries no
        // direction, just symbol, share and the reverse flag.
        EXPECT_EQ(spy.first(), (QList<QVariant>{QStringLiteral("NQ"), c.pct, c.reverse}));
        spy.clear();
    }
}

// One ES at 50 a point: (4998.395 - 5000) * 50 = -80.25 and (5024.69 - 5000) * 50 = 1234.50. The
// footer writes a loss as "$-80.25", unlike the table cells, which put the minus before the dollar
// sign.
TEST_F(PositionsWindowTest, FooterColoursThePortfolioPnlBySignAndCountsTicks)
{
    PositionsWindow window;
    const struct {
        const char* name;
        double mark;
        const char* text;
        QColor colour;
    } cases[] = {
        {"a loss", 4998.395, "Portfolio PnL: $-80.25", uiPalette().negative},
        {"a gain", 5024.69, "Portfolio PnL: +$1234.50", uiPalette().positive},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the previous round's row; otherwise the second buy would add to it and the P&L
        // would be for two contracts.
        window.model()->resetRows({});
        window.model()->applyFill(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 5000, 50);
        window.model()->markRow(0, c.mark);
        window.updateSummary();
        EXPECT_EQ(window.portfolioPnlLabel()->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(textColour(window.portfolioPnlLabel()), c.colour);
    }

    window.tickCount = 3;
    window.updateSummary();
    // The time comes from the real clock, so its shape is checked and not its value, while the
    // count has to be exact.
    const QRegularExpression tick(QStringLiteral("^Last tick: \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d   \\|   Ticks: 3$"));
    EXPECT_TRUE(tick.match(window.tickLabel()->text()).hasMatch()) << window.tickLabel()->text().toStdString();
}

TEST_F(PositionsWindowTest, TableKeepsTheSymbolColumnFrozenWithSignColouredPnl)
{
    PositionsWindow window;
    QTableView* table = window.table();
    // The frozen column is a second table view laid over the first and found by object name.
    // Sharing the model keeps its symbols in step with the rows beneath.
    auto* overlay = table->findChild<QTableView*>(QStringLiteral("frozenColumnView"));
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->model(), table->model());
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(table->horizontalHeader()->minimumSectionSize(), 64);
    for (const int column : {PositionsModel::QtyColumn, PositionsModel::PnlColumn, PositionsModel::PnlPercentColumn}) {
        auto* delegate = qobject_cast<ColoredPnlDelegate*>(table->itemDelegateForColumn(column));
        ASSERT_TRUE(delegate) << column;
        EXPECT_TRUE(delegate->colorBySign());
    }
    // The last price uses the same delegate class with sign colouring off, since a price is
    // positive anyway and its sign says nothing about gain or loss.
    auto* last = qobject_cast<ColoredPnlDelegate*>(table->itemDelegateForColumn(PositionsModel::LastColumn));
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->colorBySign());
}

// No cell a trader reads is cut: at the panel's narrowest, in the terminal's table style,
// a long symbol and six-figure prices and P&L get the width their cells ask for.
TEST_F(PositionsWindowTest, EveryColumnIsAsWideAsItsCellsAtTheNarrowestPanel)
{
    // Ingested before the window is built, so the rows come from the cached snapshot read at
    // construction and not from a later notice.
    ASSERT_TRUE(SnapshotStore::instance().ingestPositions(R"({"positions":[
        {"symbol":"BTC-PERP","qty":3,"avg":98765.5,"mark":131234.25,"mult":1},
        {"symbol":"MNQM27-CME","qty":-120,"avg":21000.75,"mark":20500.25,"mult":20}]})"));
    PositionsWindow window;
    // Style, size and showing come before measuring, because the style sheet can change fonts and
    // padding and with them the width that cells ask for.
    window.setStyleSheet(tableStyleSheet());
    window.resize(window.minimumSize());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTableView* table = window.table();
    // QTableView makes sizeHintForColumn protected while QAbstractItemView has it public. The base
    // reference allows the call, and virtual dispatch still runs the table's version.
    const QAbstractItemView& measured = *table;
    for (int column = 0; column < PositionsModel::ColumnCount; ++column) {
        if (table->isColumnHidden(column))
            continue;
        EXPECT_GE(table->columnWidth(column), measured.sizeHintForColumn(column))
            << column << ": " << table->model()->index(0, column).data().toString().toStdString();
    }
}

// A paper fill that opens the first row of a shown, empty panel gets columns as wide as its
// cells: they had kept the widths of the header's captions.
TEST_F(PositionsWindowTest, TheFirstPaperFillInAShownPanelGetsWholeColumns)
{
    PositionsWindow window;
    window.setStyleSheet(tableStyleSheet());
    window.resize(window.minimumSize());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_GE(window.model()->applyFill(QStringLiteral("MNQM27-CME"), QStringLiteral("SELL"), 120, 37'647.25, 2.0), 0);
    // Columns may be fitted by work posted to the event loop, so it is run before the widths are
    // read.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QTableView* table = window.table();
    const QAbstractItemView& measured = *table;
    for (const int column : {PositionsModel::SymbolColumn, PositionsModel::QtyColumn, PositionsModel::AvgPriceColumn,
                             PositionsModel::LastColumn, PositionsModel::PnlColumn}) {
        EXPECT_GE(table->columnWidth(column), measured.sizeHintForColumn(column))
            << column << ": " << table->model()->index(0, column).data().toString().toStdString();
    }
}

// Pixels of the widget's area in the render that carry exactly `colour`.
int pixelsInColour(const QImage& shot, const QWidget& window, const QWidget& part, const QColor& colour)
{
    // Moves the part's rectangle into window coordinates, which then index the image directly;
    // this needs one image pixel per logical pixel.
    const QRect area(part.mapTo(&window, QPoint(0, 0)), part.size());
    int count = 0;
    // QRect's bottom() and right() are the last row and column inside it, hence <= in both loops.
    // Alpha is dropped before comparing, and blended glyph edges do not match, so callers ask for
    // a handful of pixels rather than a full text's worth.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += QColor(shot.pixel(x, y)).rgb() == colour.rgb() ? 1 : 0;
    return count;
}

TEST_F(PositionsWindowTest, AnOffscreenRenderShowsTheNoticeAndTheFooterInTheirColours)
{
    PositionsWindow window;
    window.resize(760, 360);
    window.model()->applyFill(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 5000, 50);
    // Ten points down on one contract at 50 is a loss of 500, which puts the footer in the
    // negative colour.
    window.model()->markRow(0, 4990);
    window.updateSummary();
    window.show();
    QCoreApplication::processEvents();
    const QImage shot = testing_support::renderPanel(window, Qt::white);

    EXPECT_GT(pixelsInColour(shot, window, *window.portfolioPnlLabel(), uiPalette().negative), 10)
        << "the loss is drawn in the down colour";
    EXPECT_GT(pixelsInColour(shot, window, *window.tickLabel(), QColor(0xa0, 0xa5, 0xaa)), 10);

    // The store is empty in this test, so rebuilding finds no snapshot and the panel ends up with
    // no rows and its notice showing.
    window.model()->resetRows({});
    window.rebuildWorkspace();
    QCoreApplication::processEvents();
    const QImage empty = testing_support::renderPanel(window, Qt::white);
    const QWidget& notice = *window.emptyStateLabel();
    EXPECT_GT(pixelsInColour(empty, window, notice, QColor(0xa0, 0xa5, 0xaa)), 2) << "the notice's text";
    const QRect area(notice.mapTo(&window, QPoint(0, 0)), notice.size());
    // The underlay is white, with a lightness of 255, so pixels below 80 have to come from the
    // notice itself. More than half are required, not all, because the notice's text is lighter.
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark += QColor(empty.pixel(x, y)).lightness() < 80 ? 1 : 0;
    EXPECT_GT(dark, area.width() * area.height() / 2) << "the notice's dark veil over the white underlay";
}

} // namespace
} // namespace veltrane
