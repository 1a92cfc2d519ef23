/*
 * Tests the orders window from the outside: snapshots go into the shared SnapshotStore, and the
 * tests read the table, the counts line, the empty state and the log. The window rebuilds its
 * model from the store both when it is created and when a new body arrives. Two tests show the
 * window and compare the painted text with the model's, to catch cut cells. The interaction
 * fixture then opens row menus and clicks cancel buttons, watching the request signals and the
 * order id they carry. The store belongs to the whole process, so the fixture clears it around
 * each test.
 */
#include "zorevav/OrdersWindow.h"

#include "OrdersTestSupport.h"

#include "marketdata/SnapshotStore.h"
#include "ui/PaintedTexts.h"
#include "ui/TabularNumericDelegate.h"
#include "ui/UiPalette.h"
#include "zorevav/CancelButtonDelegate.h"
#include "OwnLoopProbe.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace veltrane {
namespace {

using test::BrokerOrder;
using test::logRingContains;
using test::kDash;
using test::ordersBody;

// One working, one filled and one rejected order.
QByteArray threeOrders()
{
    // The trailing numbers are quantity, filled, limit and stop, so R3 has no limit and a stop of
    // 70.5.
    return ordersBody({
        BrokerOrder{"W1", "ES", "BUY", "WORKING", "LMT", "DAY", 2, 0, 5000.25},
        BrokerOrder{"F2", "NQ", "SELL", "FILLED", "MKT", "DAY", 1, 1},
        BrokerOrder{"R3", "CL", "SELL", "REJECTED", "STP", "GTC", 3, 0, 0, 70.5},
    });
}

class OrdersWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ordersTestEnvironment();
        // Cleared before the test as well as after it, because another suite in the same process
        // may have left a snapshot that a new window would pick up.
        SnapshotStore::instance().clear();
    }
    void TearDown() override { SnapshotStore::instance().clear(); }

    static QLabel* emptyState(OrdersWindow& window)
    {
        // The widgets are found by object name, so these strings must match the names the window
        // gives them. A renamed label or table makes the lookup return null.
        return window.findChild<QLabel*>(QStringLiteral("ordersEmptyState"));
    }
    static QString counts(OrdersWindow& window)
    {
        return window.findChild<QLabel*>(QStringLiteral("ordersCounts"))->text();
    }
    static QTableView* table(OrdersWindow& window)
    {
        return window.findChild<QTableView*>(QStringLiteral("ordersTable"));
    }
    // Uses isHidden rather than isVisible, because several tests never show the window. A child of
    // an unshown window is not visible even when nobody hid it, while isHidden tells whether the
    // label itself was hidden.
    static bool emptyStateShown(OrdersWindow& window) { return !emptyState(window)->isHidden(); }
};

TEST_F(OrdersWindowTest, WithoutASnapshotTheTableIsEmptyAndSaysSo)
{
    OrdersWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Orders"));
    EXPECT_EQ(window.minimumSize(), QSize(740, 260));
    EXPECT_EQ(window.model()->rowCount(), 0);
    EXPECT_TRUE(emptyStateShown(window));
    EXPECT_EQ(emptyState(window)->text(), QStringLiteral("NO WORKING ORDERS"));
    EXPECT_EQ(counts(window), kDash);
    // The log is searched as UTF-8 bytes, so the dash in the message is written as its three
    // bytes.
    EXPECT_TRUE(logRingContains("OrdersWindow::rebuildWorkspace \xE2\x80\x94 no cached orders snapshot"));
}

TEST_F(OrdersWindowTest, AnIngestedSnapshotFillsTableAndCounts)
{
    OrdersWindow window;
    // No events are processed between this call and the checks, so the window must have rebuilt by
    // the time ingestOrders returns.
    ASSERT_TRUE(SnapshotStore::instance().ingestOrders(threeOrders()));

    ASSERT_EQ(window.model()->rowCount(), 3);
    EXPECT_EQ(window.model()->row(0).orderId, QStringLiteral("W1"));
    EXPECT_EQ(window.model()->row(2).status, OrdersModel::Rejected);
    EXPECT_FALSE(emptyStateShown(window));
    // The body holds no cancelled order: the rejected one is counted under cancelled, both here
    // and in the log line.
    EXPECT_EQ(counts(window),
              QStringLiteral("3 rows  \u00b7  1 working  \u00b7  1 filled  \u00b7  1 cancelled"));
    EXPECT_TRUE(logRingContains("OrdersWindow::rebuildWorkspace \xE2\x80\x94 rows=3 working=1 filled=1 cancelled=1"));

    // An empty list never reads "0 rows".
    ASSERT_TRUE(SnapshotStore::instance().ingestOrders(R"({"orders":[]})"));
    EXPECT_EQ(window.model()->rowCount(), 0);
    EXPECT_TRUE(emptyStateShown(window));
    EXPECT_EQ(counts(window), kDash);
}

TEST_F(OrdersWindowTest, ASnapshotStoredBeforehandShowsAtOnce)
{
    // The store is filled before the window exists, so no change notice can reach it. The rows can
    // come only from the window reading the store while it is being built.
    ASSERT_TRUE(SnapshotStore::instance().ingestOrders(threeOrders()));
    OrdersWindow window;
    EXPECT_EQ(window.model()->rowCount(), 3);
    EXPECT_FALSE(emptyStateShown(window));
}

TEST_F(OrdersWindowTest, ABodyTheEngineRefusesEmptiesTheTable)
{
    OrdersWindow window;
    ASSERT_TRUE(SnapshotStore::instance().ingestOrders(threeOrders()));
    ASSERT_EQ(window.model()->rowCount(), 3);

    // The store takes any object with an "orders" array; the engine wants numbers.
    ASSERT_TRUE(SnapshotStore::instance().ingestOrders(R"({"orders":[{"id":"Q","qty":"5"}]})"));

    // The three rows of the previous snapshot must go. Keeping them would show orders that the
    // latest body no longer confirms.
    EXPECT_EQ(window.model()->rowCount(), 0);
    EXPECT_TRUE(emptyStateShown(window));
    EXPECT_EQ(counts(window), kDash);
    // Two fragments are matched rather than the whole line, so the parser's own detail at the end
    // of the message is free to vary.
    EXPECT_TRUE(logRingContains("OrdersWindow::rebuildWorkspace \xE2\x80\x94 compute failed: EngineError("));
    EXPECT_TRUE(logRingContains("OrdersV2Workspace::computeFromJson: orders_v2: JSON parse failed: "));
}

TEST_F(OrdersWindowTest, NumbersAndButtonsHaveTheirDelegates)
{
    OrdersWindow window;
    QTableView* view = table(window);
    ASSERT_NE(view, nullptr);
    struct Case {
        int column;
        int decimals;
    };
    // Quantities are whole lots without decimals; the two price columns use two.
    for (const Case& c : {Case{OrdersModel::QtyColumn, 0}, Case{OrdersModel::FilledColumn, 0},
                          Case{OrdersModel::LimitColumn, 2}, Case{OrdersModel::StopColumn, 2}}) {
        // The cast gives null both for a missing delegate and for one of another type, so the next
        // check covers both.
        const auto* numeric = qobject_cast<TabularNumericDelegate*>(view->itemDelegateForColumn(c.column));
        ASSERT_NE(numeric, nullptr) << c.column;
        EXPECT_EQ(numeric->decimals(), c.decimals) << c.column;
    }
    EXPECT_NE(qobject_cast<CancelButtonDelegate*>(view->itemDelegateForColumn(OrdersModel::ActionsColumn)), nullptr);
}

// No cell a trader reads is cut: at the width the desk gives the panel, in the terminal's
// table style, long crypto and dated futures symbols, the time, the prices and the status
// ("WORKI…" before) read whole.
TEST_F(OrdersWindowTest, EveryCellReadsWholeAtTheDesksWidth)
{
    constexpr int64_t kAfternoonMs = 1'767'542'399'000;  // a time with two-digit hours
    ASSERT_TRUE(SnapshotStore::instance().ingestOrders(ordersBody({
        BrokerOrder{"W1", "BTC-PERP", "BUY", "WORKING", "LMT", "GTC", 2, 0, 98'765.5, 0, 0, kAfternoonMs},
        BrokerOrder{"W2", "ESH27", "SELL", "WORKING", "STP", "DAY", 1, 0, 0, 5'010.25, 0, kAfternoonMs},
        BrokerOrder{"W3", "MNQM27-CME", "BUY", "PARTIAL", "LMT", "DAY", 10, 4, 21'000.75, 0, 0, kAfternoonMs},
    })));
    OrdersWindow window;
    // The style is set before the window is shown, since fonts and padding decide how much of a
    // text fits in its column.
    window.setStyleSheet(tableStyleSheet());
    window.resize(870, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTableView* view = table(window);
    // Takes the strings as they were painted. A cut cell paints a shortened string with an
    // ellipsis, so its full text is missing from the list.
    const QStringList painted = paintedTexts(*view->viewport());
    for (int row = 0; row < window.model()->rowCount(); ++row) {
        // Stops before Actions, the last column, which has no text to look for.
        for (int column = 0; column < OrdersModel::ActionsColumn; ++column) {
            const QString cell = window.model()->index(row, column).data().toString();
            // The list is searched for a whole equal entry, not a part of one, so "WORKI…" does
            // not pass for "WORKING".
            EXPECT_TRUE(painted.contains(cell)) << cell.toStdString() << " in " << painted.join(u'|').toStdString();
        }
    }
}

// The first working order the shell adds to a shown, empty panel at its least size reads
// whole in its key columns: the columns had been fitted to the header alone, so its time,
// symbol, limit and status were cut to "…".
TEST_F(OrdersWindowTest, TheFirstOrderAddedToAShownPanelReadsWhole)
{
    OrdersWindow window;
    window.setStyleSheet(tableStyleSheet());
    // The least size is the hardest case for the columns: 740 pixels wide, against 870 in the test
    // above.
    window.resize(window.minimumSize());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    OrderRow row;
    row.orderId = QStringLiteral("P1");
    row.symbol = QStringLiteral("MNQM27-CME");
    row.side = 1;
    row.status = OrdersModel::Working;
    row.orderType = 1;
    row.timeInForce = 1;
    row.quantity = 12;
    row.limitPrice = 37'647.25;
    // This moment is 10:59:59 Eastern time, so the time cell has its full eight characters.
    row.placedMs = 1'767'542'399'000;
    // Added through the model, not the store, so the window gets no snapshot and has just the row
    // insertion to react to.
    window.model()->appendOrder(row);
    // Posted events are delivered first and the remaining ones processed after, so that any queued
    // layout work is done before the painted text is read.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QTableView* view = table(window);
    const QStringList painted = paintedTexts(*view->viewport());
    // Only the key columns are required to read whole at this width; Type, Filled, Stop and TIF
    // are left out.
    for (const int column : {OrdersModel::TimeColumn, OrdersModel::SymbolColumn, OrdersModel::SideColumn,
                             OrdersModel::QtyColumn, OrdersModel::LimitColumn, OrdersModel::StatusColumn}) {
        const QString cell = window.model()->index(0, column).data().toString();
        EXPECT_TRUE(painted.contains(cell)) << cell.toStdString() << " in " << painted.join(u'|').toStdString();
    }
}

// A shown window with one order per status, for clicks and menus.
class OrdersWindowInteractionTest : public OrdersWindowTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because it clears the store that the next step fills.
        OrdersWindowTest::SetUp();
        ASSERT_TRUE(SnapshotStore::instance().ingestOrders(ordersBody({
            BrokerOrder{"W1", "ES", "BUY", "WORKING"},
            BrokerOrder{"P2", "ES", "BUY", "PARTIAL"},
            BrokerOrder{"N3", "ES", "BUY", "PENDING_NEW"},
            BrokerOrder{"C4", "ES", "BUY", "PENDING_CANCEL"},
            BrokerOrder{"M5", "ES", "BUY", "PENDING_REPLACE"},
        })));
        // Created after the snapshot is stored, so the five rows are there from the start, in the
        // order of the body. The tests below address them by that row number.
        window = std::make_unique<OrdersWindow>();
        window->resize(900, 400);
        window->show();
        // Cell rectangles are meaningful only once the window is laid out and exposed. A fatal
        // failure here also keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        view = table(*window);
    }

    QPoint centreOf(int row, int column) const
    {
        // The result is in viewport coordinates, the ones indexAt and a click on the viewport work
        // with.
        return view->visualRect(view->model()->index(row, column)).center();
    }

    // Plain copies of what the menu showed, because the menu itself is gone by the time a test
    // looks. An entry that is missing from the menu reads the same as a disabled one.
    struct MenuSeen {
        bool shown = false;
        bool cancelEnabled = false;
        bool modifyEnabled = false;
        bool deletedOnClose = false;
    };

    // The row's menu once the request has returned, or null when none opened. A menu that
    // held its own loop is closed by the guard and fails the test instead of hanging it.
    QMenu* requestMenuAt(const QPoint& pos)
    {
        EXPECT_FALSE(testing_support::ranItsOwnLoop([this, pos] { window->onContextMenuRequested(pos); }))
            << "the menu ran its own event loop";
        // The menu is searched among the window's children, so it must be parented to the window
        // and carry this name. One that exists but is already closed counts as none.
        auto* menu = window->findChild<QMenu*>(QStringLiteral("ordersRowMenu"));
        return menu && menu->isVisible() ? menu : nullptr;
    }

    static QAction* entry(QMenu& menu, const QString& text)
    {
        // Compares the complete label, including the dots of "Modify...".
        for (QAction* action : menu.actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

    // Picks `choose` with the keyboard as a trader would, or dismisses the menu for nothing.
    static bool pickAndClose(QMenu* menu, const QString& choose)
    {
        // The guarded pointer turns null when the menu is destroyed, so the result can be read
        // without touching a deleted object.
        const QPointer<QMenu> watched = menu;
        // A name that is not in the menu takes the same path as an empty one: the menu is
        // dismissed with Escape.
        if (QAction* picked = choose.isEmpty() ? nullptr : entry(*menu, choose)) {
            menu->setActiveAction(picked);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            QTest::keyClick(menu, Qt::Key_Escape);
        }
        // Qt does not deliver deferred deletions with an ordinary flush of posted events, so they
        // are asked for by type. Without this a menu closed through deleteLater would still be
        // alive at the return.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return watched.isNull();
    }

    // Opens the row's menu; `choose` names the entry to pick, or nothing to dismiss it.
    MenuSeen openMenuAt(const QPoint& pos, const QString& choose = {})
    {
        MenuSeen seen;
        QMenu* menu = requestMenuAt(pos);
        if (!menu)
            return seen;
        seen.shown = true;
        if (QAction* cancel = entry(*menu, QStringLiteral("Cancel")))
            seen.cancelEnabled = cancel->isEnabled();
        if (QAction* modify = entry(*menu, QStringLiteral("Modify...")))
            seen.modifyEnabled = modify->isEnabled();
        // Comes after the entries have been read, because closing the menu destroys it.
        seen.deletedOnClose = pickAndClose(menu, choose);
        return seen;
    }

    std::unique_ptr<OrdersWindow> window;
    // Owned by the window's widget tree, so it is valid only as long as window holds that object.
    QTableView* view = nullptr;
};

TEST_F(OrdersWindowInteractionTest, MenuOffersWhatTheStatusAllows)
{
    struct Case {
        const char* name;
        int row;
        bool cancel;
        bool modify;
    };
    const Case cases[] = {
        {"working", 0, true, true},         {"partial", 1, true, true},
        {"pending new", 2, true, false},    {"pending cancel", 3, false, false},
        {"pending modify", 4, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing is chosen, so the menu is dismissed and the same window serves the next case.
        const MenuSeen seen = openMenuAt(centreOf(c.row, OrdersModel::SymbolColumn));
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.cancelEnabled, c.cancel);
        EXPECT_EQ(seen.modifyEnabled, c.modify);
    }
}

TEST_F(OrdersWindowInteractionTest, ChosenEntryRequestsOnlyThatForItsRow)
{
    struct Case {
        const char* name;
        const char* entry;
        int cancels;
        int modifies;
    };
    const Case cases[] = {
        {"modify", "Modify...", 0, 1},
        {"cancel", "Cancel", 1, 0},
        {"dismissed", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New spies for each case start at zero, although the window is shared by all three.
        QSignalSpy cancels(window.get(), &OrdersWindow::cancelRequested);
        QSignalSpy modifies(window.get(), &OrdersWindow::modifyRequested);
        const MenuSeen seen = openMenuAt(centreOf(1, OrdersModel::StatusColumn), QString::fromLatin1(c.entry));
        ASSERT_TRUE(seen.shown);
        EXPECT_TRUE(seen.deletedOnClose);
        ASSERT_EQ(cancels.count(), c.cancels);
        ASSERT_EQ(modifies.count(), c.modifies);
        // Points at the spy expected to have fired. For the dismissed case that is the modify spy
        // with a count of 0, so the id check is skipped.
        QSignalSpy& fired = c.cancels ? cancels : modifies;
        if (fired.count() == 1) {
            EXPECT_EQ(fired.at(0).at(0).toString(), QStringLiteral("P2"));
        }
    }
}

// The menu leaves the loop running: orders land while it is open, and a pick still acts on
// the order it was opened for; a panel closed under it takes the menu along and sends nothing.
TEST_F(OrdersWindowInteractionTest, TheMenuActsOnItsOrderWhileTheLoopRuns)
{
    QSignalSpy cancels(window.get(), &OrdersWindow::cancelRequested);
    QMenu* menu = requestMenuAt(centreOf(1, OrdersModel::StatusColumn));
    ASSERT_NE(menu, nullptr);
    // Replaces the rows under the open menu: row 1 was P2 and is now W1, and P2 is no longer
    // listed. The request must still name P2, so the menu has to remember the order id and not the
    // row number.
    ASSERT_TRUE(SnapshotStore::instance().ingestOrders(ordersBody({
        BrokerOrder{"X9", "NQ", "SELL", "WORKING"},
        BrokerOrder{"W1", "ES", "BUY", "WORKING"},
    })));
    ASSERT_EQ(window->model()->row(1).orderId, QStringLiteral("W1"));
    EXPECT_TRUE(pickAndClose(menu, QStringLiteral("Cancel")));
    ASSERT_EQ(cancels.count(), 1);
    EXPECT_EQ(cancels.at(0).at(0).toString(), QStringLiteral("P2"));

    const QPointer<QMenu> open = requestMenuAt(centreOf(0, OrdersModel::StatusColumn));
    ASSERT_FALSE(open.isNull());
    // Destroys the window while its second menu is open, on the row of X9. The pointer view is
    // dangling from here on and must not be used. The count stays at 1, the earlier request for
    // P2.
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open.isNull());
    EXPECT_EQ(cancels.count(), 1);
}

TEST_F(OrdersWindowInteractionTest, RightClickBelowTheRowsShowsNoMenu)
{
    // A point two pixels above the lower edge of the viewport. The next check confirms that the
    // five rows do not reach that far; otherwise the test would open a real row's menu.
    const QPoint below(20, view->viewport()->height() - 2);
    ASSERT_FALSE(view->indexAt(below).isValid());
    EXPECT_FALSE(openMenuAt(below).shown);
}

TEST_F(OrdersWindowInteractionTest, CancelButtonClickReachesTheWindowOnlyForCancellableRows)
{
    struct Case {
        const char* name;
        int row;
        const char* requested;  // empty: nothing
    };
    const Case cases[] = {
        {"working", 0, "W1"},
        {"pending new", 2, "N3"},
        {"pending cancel", 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy cancels(window.get(), &OrdersWindow::cancelRequested);
        // A real mouse click on the viewport, so the request has to travel through the view and
        // the button's delegate to the window's signal. The pending cancel row gets the same click
        // and must send nothing.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(c.row, OrdersModel::ActionsColumn));
        const QString expected = QString::fromLatin1(c.requested);
        ASSERT_EQ(cancels.count(), expected.isEmpty() ? 0 : 1);
        if (!expected.isEmpty()) {
            EXPECT_EQ(cancels.at(0).at(0).toString(), expected);
        }
    }
}

} // namespace
} // namespace veltrane
