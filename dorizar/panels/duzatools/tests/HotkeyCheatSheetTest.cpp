/*
 * Feeds a small command list to the cheat sheet and checks how it is shown, filtered and run. Each
 * command becomes a table row that carries its id as user data, and the filter hides rows instead
 * of removing them, so row numbers stay stable throughout. Running a row, by double-click or by
 * Enter in the filter box, hands its id to the callback and closes the sheet.
 */
#include "panels/duzatools/HotkeyCheatSheet.h"

#include "DuzaToolsTestKit.h"

#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

namespace veltrane {
namespace {

using HotkeyCheatSheetTest = test::DuzaToolsTest;

// The rows are chosen so that each filter has a distinct answer. "ORD" finds the first row and
// also the shortcut Alt+Ord; "lists" occurs only in the last row's category, since its title ends
// in "list".
QList<CheatSheetCommand> sampleCommands()
{
    return {
        {QStringLiteral("view.panel.orders"), QStringLiteral("View: Orders"), QStringLiteral("View"), QStringLiteral("Ctrl+O")},
        {QStringLiteral("trade.flatten"), QStringLiteral("Trade: Flatten"), QStringLiteral("Trade"), QString()},
        {QStringLiteral("help.about"), QStringLiteral("Help: About"), QStringLiteral("Help"), QStringLiteral("Alt+Ord")},
        {QStringLiteral("view.panel.watchlist"), QStringLiteral("View: Watchlist"), QStringLiteral("Lists"), QString()},
    };
}

// Gives the ids of the rows the filter left visible, in table order, read from the user data of
// the first column.
QStringList visibleIds(const QTableWidget& table)
{
    QStringList ids;
    for (int row = 0; row < table.rowCount(); ++row) {
        if (!table.isRowHidden(row))
            ids << table.item(row, 0)->data(Qt::UserRole).toString();
    }
    return ids;
}

TEST_F(HotkeyCheatSheetTest, RowsShowCodeAndShortcutOrAGreyDash)
{
    HotkeyCheatSheet sheet(sampleCommands(), {});
    QTableWidget* table = sheet.table();
    ASSERT_EQ(table->rowCount(), 4);
    EXPECT_EQ(table->horizontalHeaderItem(2)->text(), QStringLiteral("Code"));
    EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("ORD"));
    EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("Ctrl+O"));
    EXPECT_EQ(table->item(0, 3)->foreground().color(), QColor(255, 107, 53));
    EXPECT_EQ(table->item(0, 0)->foreground().color(), QColor(224, 71, 158));
    // No code and no key: a grey dash in both.
    for (int column : {2, 3}) {
        EXPECT_EQ(table->item(1, column)->text(), QStringLiteral("—"));
        EXPECT_EQ(table->item(1, column)->foreground().color(), QColor(85, 90, 96));
    }
    // The id is repeated in the other columns too, so a row can be identified from whichever cell
    // was clicked.
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(table->item(2, column)->data(Qt::UserRole).toString(), QStringLiteral("help.about"));
    EXPECT_EQ(table->currentRow(), 0);
}

TEST_F(HotkeyCheatSheetTest, FilterMatchesAnyColumnInAnyCaseAndSelectsTheFirstMatch)
{
    const struct {
        const char* name;
        const char* filter;
        QStringList visible;
    } cases[] = {
        {"code, title and shortcut", "ORD", {"view.panel.orders", "help.about"}},
        {"blanks trimmed", "  trade ", {"trade.flatten"}},
        {"category", "LISTS", {"view.panel.watchlist"}},
        {"empty shows all", "", {"view.panel.orders", "trade.flatten", "help.about", "view.panel.watchlist"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HotkeyCheatSheet sheet(sampleCommands(), {});
        sheet.filterBox()->setText(QString::fromLatin1(c.filter));
        EXPECT_EQ(visibleIds(*sheet.table()), c.visible);
        // currentRow() counts hidden rows as well: filtering by "LISTS" selects row 3, not row 0.
        EXPECT_EQ(sheet.table()->item(sheet.table()->currentRow(), 0)->data(Qt::UserRole).toString(),
                  c.visible.first());
    }
}

TEST_F(HotkeyCheatSheetTest, NoMatchKeepsTheSelection)
{
    HotkeyCheatSheet sheet(sampleCommands(), {});
    sheet.filterBox()->setText(QStringLiteral("trade"));
    sheet.filterBox()->setText(QStringLiteral("zzz"));
    EXPECT_TRUE(visibleIds(*sheet.table()).isEmpty());
    // Row 1 was selected by "trade" and stays current although "zzz" has hidden it.
    EXPECT_EQ(sheet.table()->currentRow(), 1);
}

TEST_F(HotkeyCheatSheetTest, DoubleClickAndEnterRunTheRowAndAccept)
{
    QStringList ran;
    // Records the ids in call order. The list is shared by the three sheets below, so one
    // comparison at the end also shows that the empty sheet added nothing.
    const auto run = [&ran](const QString& id) {
        ran << id;
        return true;
    };
    {
        HotkeyCheatSheet sheet(sampleCommands(), run);
        sheet.show();
        sheet.onRowDoubleClicked(2, 1);
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
    }
    {
        HotkeyCheatSheet sheet(sampleCommands(), run);
        sheet.show();
        QApplication::setActiveWindow(&sheet);
        // Leaves just the watchlist row visible and makes it current, which is the row Enter then
        // runs.
        sheet.filterBox()->setText(QStringLiteral("watch"));
        QTest::keyClick(sheet.filterBox(), Qt::Key_Return);
        EXPECT_FALSE(sheet.isVisible());
    }
    {
        // An empty table runs nothing on Enter.
        HotkeyCheatSheet sheet({}, run);
        sheet.show();
        QApplication::setActiveWindow(&sheet);
        QTest::keyClick(sheet.filterBox(), Qt::Key_Return);
        EXPECT_TRUE(sheet.isVisible());
    }
    EXPECT_EQ(ran, (QStringList{QStringLiteral("help.about"), QStringLiteral("view.panel.watchlist")}));
}

} // namespace
} // namespace veltrane
