/*
 * Drives the symbol dialog as a user would, by typing in the filter, pressing keys and
 * double-clicking, and checks the rows offered and the symbol that reaches the SymbolBus. Typed
 * text becomes the first row in upper case, ahead of the default symbols that contain it. Enter
 * routes the current row and closes the dialog, so a second route needs a second dialog.
 */
#include "panels/planning/SymbolSwitcherDialog.h"

#include "marketdata/SymbolBus.h"

#include "panels/framework/tests/FrameworkTestSupport.h"

#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

class SymbolSwitcherDialogTest : public ::testing::Test {
protected:
    // Reads the symbol from the item's user data, because the text of the typed row also carries
    // the words "route as typed".
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < dialog.symbolList()->count(); ++i)
            out << dialog.symbolList()->item(i)->data(Qt::UserRole).toString();
        return out;
    }
    void type(const QString& text) { dialog.filterEdit()->setText(text); }
    // Keys go to the filter field and not to the list, so the tests also cover the dialog passing
    // Up, Down and Enter on to the list.
    void key(Qt::Key k) { QTest::keyClick(dialog.filterEdit(), k); }

    // Declaration order matters: the application has to exist before the dialog, and the bus is
    // built before the dialog that points to it and destroyed after it.
    QApplication* app = testing_support::frameworkTestApp();
    SymbolBus bus;
    SymbolSwitcherDialog dialog{&bus, SymbolSwitcherDialog::defaultSymbols()};
};

TEST_F(SymbolSwitcherDialogTest, OpensWithTheThirtyFourDefaultsAndEnterRoutesSpy)
{
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Go to symbol"));
    EXPECT_TRUE(dialog.isWindow());
    EXPECT_EQ(dialog.size(), QSize(420, 420));
    ASSERT_EQ(rows().size(), 34);
    EXPECT_EQ(rows().front(), QStringLiteral("SPY"));
    EXPECT_EQ(rows().back(), QStringLiteral("ETH"));
    EXPECT_EQ(dialog.symbolList()->currentRow(), 0);
    key(Qt::Key_Return);
    EXPECT_EQ(bus.symbol(), QStringLiteral("SPY"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(SymbolSwitcherDialogTest, TypedTextFiltersBySubstringBehindTheRouteAsTypedRow)
{
    struct Case {
        const char* name;
        QString typed;
        QStringList expected;
    };
    // Expected rows start with the typed text, trimmed and in upper case, followed by the matches
    // in list order. An exact match is not merged with the typed row, so "gld" gives GLD twice,
    // and text without a match still leaves one row to route.
    const std::vector<Case> cases{
        {"nv", QStringLiteral("nv"), {"NV", "NVDA"}},
        {"am keeps list order", QStringLiteral("am"), {"AM", "AMZN", "AMD"}},
        {"s anywhere", QStringLiteral("s"), {"S", "SPY", "MSFT", "TSLA", "GS", "SLV", "USO"}},
        {"no match", QStringLiteral("zz"), {"ZZ"}},
        {"blanks trimmed", QStringLiteral("  gld "), {"GLD", "GLD"}},
    };
    for (const Case& c : cases) {
        type(c.typed);
        EXPECT_EQ(rows(), c.expected) << c.name;
        EXPECT_EQ(dialog.symbolList()->currentRow(), 0) << c.name;
        EXPECT_TRUE(dialog.symbolList()->item(0)->text().contains(QLatin1String("route as typed"))) << c.name;
    }
    type(QStringLiteral("   "));
    EXPECT_EQ(rows().size(), 34) << "only blanks show the full list";
}

TEST_F(SymbolSwitcherDialogTest, EnterRoutesTheTypedTextAndDownThenEnterTheMatch)
{
    dialog.show();
    type(QStringLiteral("nv"));
    key(Qt::Key_Return);
    EXPECT_EQ(bus.symbol(), QStringLiteral("NV")) << "taken as typed";

    SymbolSwitcherDialog second(&bus, SymbolSwitcherDialog::defaultSymbols());
    second.show();
    // The second dialog is made the active window so that it has the keyboard focus. Down then
    // moves from the typed NV in row 0 to NVDA in row 1.
    QApplication::setActiveWindow(&second);
    second.filterEdit()->setText(QStringLiteral("nv"));
    QTest::keyClick(second.filterEdit(), Qt::Key_Down);
    QTest::keyClick(second.filterEdit(), Qt::Key_Return);
    EXPECT_EQ(bus.symbol(), QStringLiteral("NVDA"));
}

TEST_F(SymbolSwitcherDialogTest, UpAndDownStopAtTheEnds)
{
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    key(Qt::Key_Up);
    EXPECT_EQ(dialog.symbolList()->currentRow(), 0);
    // "nv" leaves two rows, so the second Down has nowhere to go and must stay on row 1 instead of
    // wrapping to the top.
    type(QStringLiteral("nv"));
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(dialog.symbolList()->currentRow(), 1);
}

TEST_F(SymbolSwitcherDialogTest, DoubleClickRoutesThatRowAndAnEmptyChoiceKeepsTheDialogOpen)
{
    dialog.show();
    QListWidget* list = dialog.symbolList();
    // value(0) gives a null pointer when nothing is found, and the ASSERT stops the test before
    // the item is used.
    QListWidgetItem* amd = list->findItems(QStringLiteral("AMD"), Qt::MatchExactly).value(0);
    ASSERT_NE(amd, nullptr);
    list->setCurrentItem(amd);
    emit list->itemDoubleClicked(amd);
    EXPECT_EQ(bus.symbol(), QStringLiteral("AMD"));

    // With no symbols and no typed text there is no row to take, so Enter must leave the dialog
    // open. Typing "cl" then creates a row, and Enter accepts it even with a null bus.
    SymbolSwitcherDialog empty(nullptr, {});
    empty.show();
    QTest::keyClick(empty.filterEdit(), Qt::Key_Return);
    EXPECT_TRUE(empty.isVisible()) << "nothing to route";
    empty.filterEdit()->setText(QStringLiteral("cl"));
    QTest::keyClick(empty.filterEdit(), Qt::Key_Return);
    EXPECT_FALSE(empty.isVisible()) << "no bus still closes";
}

} // namespace
} // namespace veltrane
