/*
 * Drives OrdersModel directly, without a window, and reads the results back through Qt's item
 * roles and the row accessors. The tables of cases pin how numeric codes, prices and times become
 * cell text, colours, sort values and permissions. Later tests follow a change through the model:
 * a broker body parsed by OrdersV2Workspace, a status update, replaced terms, an appended order.
 * Row counts, kept fields and the emitted Qt signals are checked together, because a view learns
 * of changes from the signals alone. The cases build a fresh model on each pass, so no result
 * leaks from one case into the next.
 */
#include "zorevav/OrdersModel.h"

#include "OrdersTestSupport.h"

#include "engine/OrdersV2Workspace.h"
#include "ui/UiPalette.h"

#include <QFont>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace veltrane {
namespace {

using test::BrokerOrder;
using test::kDash;
using test::ordersBody;

constexpr int kColumns = OrdersModel::ColumnCount;

// Builds a minimal row: symbol ES, quantity 5, working unless told otherwise. Other fields keep
// OrderRow's own defaults, so a test sets whatever else it depends on. Some expectations rely on
// the quantity of 5 given here.
OrderRow order(const char* id, uint8_t status = OrdersModel::Working)
{
    OrderRow row;
    row.orderId = QString::fromLatin1(id);
    row.symbol = QStringLiteral("ES");
    row.status = status;
    row.quantity = 5;
    return row;
}

// Asks for the display role, which is the default of data(). A cell without a value yields an
// invalid variant, which turns into an empty string, so an expected "" accepts both.
QString shown(const OrdersModel& model, int row, int column)
{
    return model.data(model.index(row, column)).toString();
}

// An invalid variant converts to a default QColor, which is how a cell without a foreground
// compares equal to QColor() in the status table.
QColor foregroundOf(const OrdersModel& model, int row, int column)
{
    return model.data(model.index(row, column), Qt::ForegroundRole).value<QColor>();
}

class OrdersModelTest : public ::testing::Test {
protected:
    void SetUp() override { test::ordersTestEnvironment(); }
};

TEST_F(OrdersModelTest, StatusCodesGiveTheirWordColourAndActions)
{
    const UiPalette& palette = uiPalette();
    struct Case {
        const char* name;
        uint8_t status;
        const char* word;
        QColor colour;  // invalid: no foreground
        bool cancellable;
        bool modifiable;
    };
    // The codes 0 to 7 have words; 8 is the first beyond them and 255 the largest a uint8_t can
    // hold, so both ends of the unknown range are tried. An unknown code gives empty text, no
    // colour and neither permission. A pending new order can be cancelled but not modified, which
    // is why the two flags are kept apart.
    const Case cases[] = {
        {"working", 0, "WORKING", palette.textMuted, true, true},
        {"partial", 1, "PARTIAL", palette.positive, true, true},
        {"filled", 2, "FILLED", palette.positive, false, false},
        {"cancelled", 3, "CANCELLED", palette.textDim, false, false},
        {"rejected", 4, "REJECTED", palette.negative, false, false},
        {"pending new", 5, "PENDING NEW", palette.textMuted, true, false},
        {"pending cancel", 6, "PENDING CXL", palette.textMuted, false, false},
        {"pending modify", 7, "PENDING MOD", palette.textMuted, false, false},
        {"code past the table", 8, "", QColor(), false, false},
        {"highest code", 255, "", QColor(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrdersModel model;
        model.setOrders({order("A1", c.status)});
        EXPECT_EQ(shown(model, 0, OrdersModel::StatusColumn), QString::fromLatin1(c.word));
        EXPECT_EQ(foregroundOf(model, 0, OrdersModel::StatusColumn), c.colour);
        // The sort value is the code, not the word. By code PARTIAL (1) comes before CANCELLED
        // (3), while sorting the words would put them the other way round.
        EXPECT_EQ(model.data(model.index(0, OrdersModel::StatusColumn), OrdersModel::SortValueRole).toInt(),
                  int(c.status));
        // The request flags and the id answer alike on every column of the row.
        for (int column = 0; column < kColumns; ++column) {
            const QModelIndex cell = model.index(0, column);
            EXPECT_EQ(cell.data(OrdersModel::CancellableRole).toBool(), c.cancellable) << column;
            EXPECT_EQ(cell.data(OrdersModel::ModifiableRole).toBool(), c.modifiable) << column;
            EXPECT_EQ(cell.data(OrdersModel::OrderIdRole).toString(), QStringLiteral("A1")) << column;
        }
    }
}

TEST_F(OrdersModelTest, SideTypeAndTimeInForceCodesGiveTheirWords)
{
    const UiPalette& palette = uiPalette();
    struct Case {
        const char* name;
        uint8_t side;
        uint8_t type;
        uint8_t tif;
        const char* sideWord;
        QColor sideColour;
        const char* typeWord;
        const char* tifWord;
    };
    // There are three side words but four type and four time in force words, so the fourth case
    // reuses side 0. Unlike an unknown status, an unknown side still has a colour, the muted one.
    // Short shares the negative colour of sell.
    const Case cases[] = {
        {"buy market day", 0, 0, 0, "BUY", palette.positive, "MKT", "DAY"},
        {"sell limit gtc", 1, 1, 1, "SELL", palette.negative, "LMT", "GTC"},
        {"short stop ioc", 2, 2, 2, "SHORT", palette.negative, "STP", "IOC"},
        {"stop limit fok", 0, 3, 3, "BUY", palette.positive, "STP LMT", "FOK"},
        {"codes past the tables", 3, 4, 4, "", palette.textMuted, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderRow row = order("A1");
        row.side = c.side;
        row.orderType = c.type;
        row.timeInForce = c.tif;
        OrdersModel model;
        model.setOrders({row});
        EXPECT_EQ(shown(model, 0, OrdersModel::SideColumn), QString::fromLatin1(c.sideWord));
        EXPECT_EQ(foregroundOf(model, 0, OrdersModel::SideColumn), c.sideColour);
        EXPECT_EQ(shown(model, 0, OrdersModel::TypeColumn), QString::fromLatin1(c.typeWord));
        EXPECT_EQ(shown(model, 0, OrdersModel::TifColumn), QString::fromLatin1(c.tifWord));
    }
}

TEST_F(OrdersModelTest, CellsShowTimesPricesAndQuantities)
{
    struct Case {
        const char* name;
        const char* symbol;
        double limit;
        double stop;
        int64_t placedMs;
        const char* time;
        const char* limitText;
        const char* stopText;
    };
    // The price format follows the symbol. For ZN the fraction is counted in 32nds: 0.515625 x 32
    // = 16.5, shown as 16 with a plus for the half, and 0.5 x 32 = 16 exactly. ES shows two
    // decimals here and 6E five. A price or time of zero means nothing was recorded and shows the
    // dash.
    const Case cases[] = {
        // 2026-03-05 14:30:15 UTC is 09:30:15 Eastern standard time.
        {"winter time, index future", "ES", 4521.25, 0, 1772721015000, "09:30:15", "4521.25", "\u2014"},
        // 2026-07-01 13:30:00 UTC is 09:30:00 Eastern daylight time.
        {"summer time, bond 32nds", "ZN", 110.515625, 110.5, 1782912600000, "09:30:00", "110'16+", "110'16"},
        {"nothing recorded", "6E", 0, 1.08765, 0, "\u2014", "\u2014", "1.08765"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderRow row = order("A1");
        row.symbol = QString::fromLatin1(c.symbol);
        row.limitPrice = c.limit;
        row.stopPrice = c.stop;
        row.placedMs = c.placedMs;
        // Quantity and filled differ, so swapping the two columns would fail the checks below.
        row.quantity = 3;
        row.filled = 2;
        OrdersModel model;
        model.setOrders({row});
        EXPECT_EQ(shown(model, 0, OrdersModel::TimeColumn), QString::fromUtf8(c.time));
        EXPECT_EQ(shown(model, 0, OrdersModel::LimitColumn), QString::fromUtf8(c.limitText));
        EXPECT_EQ(shown(model, 0, OrdersModel::StopColumn), QString::fromUtf8(c.stopText));
        EXPECT_EQ(shown(model, 0, OrdersModel::QtyColumn), QStringLiteral("3"));
        EXPECT_EQ(shown(model, 0, OrdersModel::FilledColumn), QStringLiteral("2"));
        // The Actions cell has no text of its own; its button is drawn by a delegate in the
        // window.
        EXPECT_EQ(shown(model, 0, OrdersModel::ActionsColumn), QString());
        // Time and price sort by the raw number. Text such as 110'16+ or a dash has no usable
        // numeric order.
        EXPECT_EQ(model.data(model.index(0, OrdersModel::TimeColumn), OrdersModel::SortValueRole).toLongLong(),
                  c.placedMs);
        EXPECT_EQ(model.data(model.index(0, OrdersModel::LimitColumn), OrdersModel::SortValueRole).toDouble(),
                  c.limit);
    }
}

TEST_F(OrdersModelTest, HeadersFlagsAlignmentAndBoldColumns)
{
    OrdersModel model;
    model.setOrders({order("A1")});
    // Both arrays are in column order and have eleven entries. The loop indexes them by column, so
    // adding or moving a column means changing both.
    const char* headers[] = {"Time", "Symbol", "Side",   "Type", "Qty",    "Filled",
                             "Limit", "Stop",  "Status", "TIF",  "Actions"};
    const Qt::Alignment horizontal[] = {Qt::AlignLeft,    Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignHCenter,
                                        Qt::AlignRight,   Qt::AlignRight,   Qt::AlignRight,   Qt::AlignRight,
                                        Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignHCenter};
    ASSERT_EQ(model.columnCount(), 11);
    // A table has no children, so a valid parent index must report zero rows and zero columns.
    // Otherwise Qt would take the cells for branches of a tree.
    EXPECT_EQ(model.columnCount(model.index(0, 0)), 0);
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
    for (int column = 0; column < kColumns; ++column) {
        SCOPED_TRACE(headers[column]);
        EXPECT_EQ(model.headerData(column, Qt::Horizontal).toString(), QString::fromLatin1(headers[column]));
        // Qt's base class numbers the sections of a header by default, so the model has to answer
        // the vertical header with nothing itself.
        EXPECT_FALSE(model.headerData(column, Qt::Vertical).isValid());
        EXPECT_FALSE(model.headerData(column, Qt::Horizontal, Qt::ToolTipRole).isValid());
        const QModelIndex cell = model.index(0, column);
        // The role's value is read as an int and turned back into flags. Vertical centring is
        // expected on top of the horizontal part in every column.
        EXPECT_EQ(Qt::Alignment(cell.data(Qt::TextAlignmentRole).toInt()), horizontal[column] | Qt::AlignVCenter);
        const bool bold = column == OrdersModel::SymbolColumn || column == OrdersModel::SideColumn
                          || column == OrdersModel::StatusColumn;
        EXPECT_EQ(cell.data(Qt::FontRole).value<QFont>().weight() == QFont::Bold, bold);
        // Only the Actions cell is editable: that is how the view hands clicks to its button.
        EXPECT_EQ(model.flags(cell).testFlag(Qt::ItemIsEditable), column == OrdersModel::ActionsColumn);
        EXPECT_TRUE(model.flags(cell).testFlag(Qt::ItemIsSelectable));
    }
}

TEST_F(OrdersModelTest, WorkspaceRowsBecomeOrdersWithTheirCodes)
{
    // The bodies mix upper, lower and mixed case on purpose, because the words are matched without
    // regard to case: "gtc", "Sell" and "Fok" are all recognised. The numbers after the words are
    // quantity, filled, limit, stop, average fill and placing time; those left out take the
    // defaults of BrokerOrder.
    const QByteArray body = ordersBody({
        BrokerOrder{"ORD-00000000000000000001", "ESZ5", "SS", "PENDING_CANCEL", "StopLimit", "gtc", 4, 1, 5000.25,
                    4999.5, 5000, 1772721015000},
        BrokerOrder{"B7", "NQ", "buy", "NEW", "weird", "GTD", 2},
        BrokerOrder{"C9", "CL", "Sell", "PartiallyFilled", "MKT", "Fok", 10, 3, 0, 0, 71.5},
    });
    // Goes through the engine's real parsing rather than a hand-made workspace, so the test covers
    // the path from the broker's words to the codes in the rows.
    const OrdersV2Workspace workspace = OrdersV2Workspace::computeFromJson(body);
    OrdersModel model;
    model.setFromWorkspace(workspace);
    // Stops the test on a wrong count, since the checks below access rows 0 to 2.
    ASSERT_EQ(model.rowCount(), 3);

    const OrderRow& first = model.row(0);
    // The row keeps at most the first 23 characters of the id.
    EXPECT_EQ(first.orderId, QStringLiteral("ORD-00000000000000000001").left(23));
    EXPECT_EQ(first.symbol, QStringLiteral("ESZ5"));
    // The codes are the same as in the tables above: "SS" becomes 2 (short), "StopLimit" becomes 3
    // and "gtc" becomes 1.
    EXPECT_EQ(first.side, 2);
    EXPECT_EQ(first.status, OrdersModel::PendingCancel);
    EXPECT_EQ(first.orderType, 3);
    EXPECT_EQ(first.timeInForce, 1);
    EXPECT_EQ(first.quantity, 4);
    EXPECT_EQ(first.filled, 1);
    EXPECT_EQ(first.limitPrice, 5000.25);
    EXPECT_EQ(first.stopPrice, 4999.5);
    EXPECT_EQ(first.averageFillPrice, 5000);
    EXPECT_EQ(first.placedMs, 1772721015000);

    // Words the broker tables do not know read as working, limit and day.
    EXPECT_EQ(shown(model, 1, OrdersModel::StatusColumn), QStringLiteral("WORKING"));
    EXPECT_EQ(shown(model, 1, OrdersModel::SideColumn), QStringLiteral("BUY"));
    EXPECT_EQ(shown(model, 1, OrdersModel::TypeColumn), QStringLiteral("LMT"));
    EXPECT_EQ(shown(model, 1, OrdersModel::TifColumn), QStringLiteral("DAY"));

    EXPECT_EQ(shown(model, 2, OrdersModel::StatusColumn), QStringLiteral("PARTIAL"));
    EXPECT_EQ(shown(model, 2, OrdersModel::SideColumn), QStringLiteral("SELL"));
    EXPECT_EQ(shown(model, 2, OrdersModel::TypeColumn), QStringLiteral("MKT"));
    EXPECT_EQ(shown(model, 2, OrdersModel::TifColumn), QStringLiteral("FOK"));
    // The tenth field of the body fills the average price only; limit and stop were sent as zero
    // for this order.
    EXPECT_EQ(model.row(2).averageFillPrice, 71.5);
}

TEST_F(OrdersModelTest, UpdateOrderRemovesFinalOrdersAndUpdatesTheRest)
{
    // Neither value is a usable fill or price, and NaN also fails every ordered comparison, so a
    // plain "less than zero" check would let it through.
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        const char* orderId;
        uint8_t status;
        double filled;
        double average;
        // The row index of an order updated in place, or -1. Since -1 stands both for a removed
        // order and for an unknown id, rowsLeft is needed to tell them apart: 2 after a removal, 3
        // when nothing matched.
        int returned;
        int rowsLeft;
        // The three "after" fields are not read for cases that remove the order, hence their
        // zeros.
        uint8_t statusAfter;  // of "B2"
        double filledAfter;
        double averageAfter;
    };
    // "B2" starts PENDING NEW, filled 1 at 100.
    const Case cases[] = {
        {"filled leaves the table", "B2", OrdersModel::Filled, 5, 101, -1, 2, 0, 0, 0},
        {"cancelled leaves the table", "B2", OrdersModel::Cancelled, -1, 0, -1, 2, 0, 0, 0},
        {"rejected leaves the table", "B2", OrdersModel::Rejected, -1, 0, -1, 2, 0, 0, 0},
        {"partial fill updates in place", "B2", OrdersModel::Partial, 3, 101.5, 1, 3, OrdersModel::Partial, 3, 101.5},
        {"no fill news changes only the status", "B2", OrdersModel::Working, -1, 0, 1, 3, OrdersModel::Working, 1,
         100},
        {"unreadable numbers keep their fields", "B2", OrdersModel::Partial, kNaN, kInf, 1, 3, OrdersModel::Partial,
         1, 100},
        {"zero filled is taken", "B2", OrdersModel::Working, 0, -3, 1, 3, OrdersModel::Working, 0, 100},
        {"unknown id changes nothing", "b2", OrdersModel::Filled, 5, 101, -1, 3, OrdersModel::PendingNew, 1, 100},
    };
    // The two numbers follow different rules. A filled amount of 0 is news and replaces the 1,
    // while -1 or NaN leaves it. An average must be above zero and finite: 0, -3 and infinity all
    // leave the 100 in place.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderRow pending = order("B2", OrdersModel::PendingNew);
        pending.filled = 1;
        pending.averageFillPrice = 100;
        OrdersModel model;
        // The order under test sits between two others, so a removal or update that hits a
        // neighbour shows up.
        model.setOrders({order("A1"), pending, order("C3")});
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

        EXPECT_EQ(model.updateOrder(QString::fromLatin1(c.orderId), c.status, c.filled, c.average), c.returned);

        ASSERT_EQ(model.rowCount(), c.rowsLeft);
        // One removal signal for a final status, 3 - 2 = 1, and none for the other cases, 3 - 3 =
        // 0. A silent removal would leave a view with stale rows.
        EXPECT_EQ(removed.count(), 3 - c.rowsLeft);
        EXPECT_EQ(model.row(0).orderId, QStringLiteral("A1"));
        // The last row is C3 whether it stayed at index 2 or moved up to 1.
        EXPECT_EQ(model.row(c.rowsLeft - 1).orderId, QStringLiteral("C3"));
        // Looked up by id again instead of trusting the returned index, so the lookup is also
        // tested after a removal.
        const int at = model.rowForOrderId(QStringLiteral("B2"));
        if (c.rowsLeft == 2) {
            EXPECT_EQ(at, -1);
            continue;
        }
        ASSERT_EQ(at, 1);
        EXPECT_EQ(model.row(at).status, c.statusAfter);
        EXPECT_EQ(model.row(at).filled, c.filledAfter);
        EXPECT_EQ(model.row(at).averageFillPrice, c.averageAfter);
    }
}

TEST_F(OrdersModelTest, StatusChangeRefreshesTheCancelButton)
{
    OrdersModel model;
    model.setOrders({order("A1", OrdersModel::PendingNew)});
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // A fill of -1 and an average of 0 mean no fill news, so this is a change of status alone.
    ASSERT_EQ(model.updateOrder(QStringLiteral("A1"), OrdersModel::PendingCancel, -1, 0), 0);

    // A single signal has to cover both the Status and the Actions cell. If its range ended at
    // Status, or its role list left out CancellableRole, the button could go on looking enabled
    // after the order stopped being cancellable.
    ASSERT_EQ(changed.count(), 1);
    const QModelIndex topLeft = changed.at(0).at(0).toModelIndex();
    const QModelIndex bottomRight = changed.at(0).at(1).toModelIndex();
    const auto roles = changed.at(0).at(2).value<QList<int>>();
    EXPECT_LE(topLeft.column(), int(OrdersModel::StatusColumn));
    EXPECT_EQ(bottomRight.column(), int(OrdersModel::ActionsColumn));
    EXPECT_TRUE(roles.contains(OrdersModel::CancellableRole));
    EXPECT_TRUE(roles.contains(Qt::ForegroundRole));
    EXPECT_FALSE(model.index(0, OrdersModel::ActionsColumn).data(OrdersModel::CancellableRole).toBool());
}

TEST_F(OrdersModelTest, ApplyExecutionTakesTheReplacedTerms)
{
    struct Case {
        const char* name;
        const char* orderId;
        double quantity;
        double limit;
        double stop;
        int returned;
        double quantityAfter;
        double limitAfter;
        double stopAfter;
    };
    // The order starts at 5 lots, limit 5000, stop 4990.
    const Case cases[] = {
        {"new terms", "A1", 7, 5001.25, 0, 0, 7, 5001.25, 0},
        {"negative values keep their fields", "A1", -1, -1, -1, 0, 5, 5000, 4990},
        {"a NaN keeps its field", "A1", std::nan(""), 5002, std::nan(""), 0, 5, 5002, 4990},
        {"unknown id", "Z9", 7, 5001.25, 0, -1, 5, 5000, 4990},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderRow row = order("A1");
        row.limitPrice = 5000;
        row.stopPrice = 4990;
        OrdersModel model;
        model.setOrders({row});
        // Returns the row index, 0 here, or -1 for an unknown id, in which case the existing row
        // keeps its terms.
        EXPECT_EQ(model.applyExecution(QString::fromLatin1(c.orderId), c.quantity, c.limit, c.stop), c.returned);
        EXPECT_EQ(model.row(0).quantity, c.quantityAfter);
        EXPECT_EQ(model.row(0).limitPrice, c.limitAfter);
        EXPECT_EQ(model.row(0).stopPrice, c.stopAfter);
    }
}

TEST_F(OrdersModelTest, AppendedOrdersArriveAtTheEndAndAreFoundByExactId)
{
    OrdersModel model;
    model.setOrders({order("A1")});
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    model.appendOrder(order("veltrane-000001", OrdersModel::PendingNew));

    ASSERT_EQ(inserted.count(), 1);
    // The second argument of rowsInserted is the first new row. It is 1 because one order was
    // there before.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 1);
    EXPECT_EQ(model.rowForOrderId(QStringLiteral("veltrane-000001")), 1);
    // Ids are compared with case, and an empty id finds no row.
    EXPECT_EQ(model.rowForOrderId(QStringLiteral("a1")), -1);
    EXPECT_EQ(model.rowForOrderId(QString()), -1);
    EXPECT_EQ(shown(model, 1, OrdersModel::StatusColumn), QStringLiteral("PENDING NEW"));
}

} // namespace
} // namespace veltrane
