// The columns dialog on its own: the columns it lists and the order and ticks it hands back.
#include "DomTestSupport.h"
#include "dom/DomColumnsDialog.h"

#include <QDialog>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

class DomColumnsDialogTest : public ::testing::Test {
protected:
    // The dialog is made of widgets, which Qt allows only once the application object exists.
    void SetUp() override { testing_support::domTestApp(); }
};

// Finds the list by its object name and returns null if the dialog has none, so the callers assert
// on the result before they use it.
QListWidget* domColumnsDialogList(QDialog& dialog)
{
    return dialog.findChild<QListWidget*>(QStringLiteral("domColumnsList"));
}

TEST_F(DomColumnsDialogTest, ListsTheColumnsInTheirOrderWithTheirTicks)
{
    // The middle key is one the dialog has no label for. It must neither be dropped nor stop the
    // others from being listed.
    const QList<DomColumn> columns{{QStringLiteral("tapeStrip"), true},
                                   {QStringLiteral("someFutureColumn"), false},
                                   {QStringLiteral("gexLevels"), false}};
    const std::unique_ptr<QDialog> dialog = DomColumnsDialog::make(columns, nullptr);
    QListWidget* list = domColumnsDialogList(*dialog);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Tape (last trades)"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("someFutureColumn")) << "an unknown key reads as itself";
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("Gamma Levels overlay"));
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(2)->checkState(), Qt::Unchecked);
    // The items show labels, yet the keys come back, so the key has to travel with the item and
    // can't be read from its text.
    EXPECT_EQ(DomColumnsDialog::chosen(*dialog), columns) << "untouched, it hands back what it showed";
}

TEST_F(DomColumnsDialogTest, HandsBackTheOrderAndTicksTheUserLeft)
{
    const std::unique_ptr<QDialog> dialog = DomColumnsDialog::make(
        {{QStringLiteral("depthProfile"), true}, {QStringLiteral("cumDepth"), false}}, nullptr);
    QListWidget* list = domColumnsDialogList(*dialog);
    ASSERT_NE(list, nullptr);
    // Selects cumDepth, the last of the two. Down must therefore leave it where it is.
    list->setCurrentRow(1);
    dialog->findChild<QPushButton*>(QStringLiteral("domColumnsDown"))->click();
    EXPECT_EQ(list->currentRow(), 1) << "the last item has nowhere to go";
    // Up swaps the two columns, so item 0 in the next line is cumDepth. Ticking it completes the
    // expected list, in which both are on.
    dialog->findChild<QPushButton*>(QStringLiteral("domColumnsUp"))->click();
    list->item(0)->setCheckState(Qt::Checked);
    const QList<DomColumn> expected{{QStringLiteral("cumDepth"), true}, {QStringLiteral("depthProfile"), true}};
    EXPECT_EQ(DomColumnsDialog::chosen(*dialog), expected);
}

TEST_F(DomColumnsDialogTest, ADialogWithoutTheListChoosesNothing)
{
    // The answer is no value at all, which a caller can tell apart from an empty list of columns.
    QDialog other;
    EXPECT_FALSE(DomColumnsDialog::chosen(other).has_value());
}

} // namespace
} // namespace veltrane
