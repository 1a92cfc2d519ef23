/*
 * Runs dialogs and menus modally as children of a panel widget and checks what the caller gets
 * back, even when that panel is destroyed mid-run. The exec calls block, so each test first queues
 * a zero timer that acts from inside the nested event loop. A finished dialog or menu must stay
 * readable until the posted deferred deletes are delivered, which the tests do by hand.
 */
#include "ui/ParentedModal.h"

#include "StyleTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace veltrane {
namespace {

class ParentedModalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::styleTestApp();
        panel = std::make_unique<QWidget>();
    }

    // No event loop runs in a test body, so objects waiting for deleteLater() stay alive until
    // this delivers that event type for every receiver.
    static void runDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    std::unique_ptr<QWidget> panel;
};

TEST_F(ParentedModalTest, AnAcceptedDialogCanBeReadAfterwardsAndIsThenDeleted)
{
    QPointer<QDialog> dialog = new QDialog(panel.get());
    QTimer::singleShot(0, dialog, &QDialog::accept);
    EXPECT_TRUE(execParentedDialog(dialog));
    EXPECT_FALSE(dialog.isNull()) << "still readable by the caller";
    runDeferredDeletes();
    EXPECT_TRUE(dialog.isNull());
}

TEST_F(ParentedModalTest, AnAcceptedDialogWhosePanelIsDestroyedCountsAsCancelled)
{
    auto* dialog = new QDialog(panel.get());
    // The dialog is already accepted when its panel takes it down, so the accept result alone must
    // not count.
    QTimer::singleShot(0, dialog, [this, dialog] {
        dialog->accept();
        panel.reset();
    });
    EXPECT_FALSE(execParentedDialog(dialog));
}

TEST_F(ParentedModalTest, ADialogWhosePanelIsDestroyedWhileItRunsCountsAsCancelled)
{
    auto* dialog = new QDialog(panel.get());
    QTimer::singleShot(0, [this] { panel.reset(); });
    EXPECT_FALSE(execParentedDialog(dialog));
}

TEST_F(ParentedModalTest, TheChosenActionOutlivesTheMenuUntilTheEventLoopRuns)
{
    QPointer<QMenu> menu = new QMenu(panel.get());
    menu->addAction(QStringLiteral("first"));
    QAction* second = menu->addAction(QStringLiteral("second"));
    QTimer::singleShot(0, menu, [menu, second] {
        // Return triggers the active action, so the second one has to be made active first.
        menu->setActiveAction(second);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QAction* chosen = execParentedMenu(menu, QPoint(10, 10));
    ASSERT_EQ(chosen, second);
    EXPECT_EQ(chosen->text(), QStringLiteral("second"));
    runDeferredDeletes();
    EXPECT_TRUE(menu.isNull());
}

TEST_F(ParentedModalTest, AMenuWhosePanelIsDestroyedWhileItRunsChoosesNothing)
{
    auto* menu = new QMenu(panel.get());
    menu->addAction(QStringLiteral("only"));
    QTimer::singleShot(0, [this] { panel.reset(); });
    EXPECT_EQ(execParentedMenu(menu, QPoint(10, 10)), nullptr);
}

} // namespace
} // namespace veltrane
