#include "shell/MainShellWindow.h"
#include "shell/ShellPanelState.h"

#include "replay/GameFilmWindow.h"

#include "ChildTestProcess.h"
#include "ShellTestSupport.h"
#include "XvfbCase.h"

#include <DockManager.h>
#include <DockWidget.h>
#include <FloatingDockContainer.h>

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace veltrane {
namespace {

constexpr char kQuitChildVar[] = "VELTRANE_QUIT_CHILD";
constexpr char kQuitRoadVar[] = "VELTRANE_QUIT_ROAD";
// Only for a quit that never comes: the child's event loop ends on its own long before.
constexpr int kQuitHoldOutMs = 30000;
constexpr int kQuitNeverCame = 2;
// Qt closes the top-level windows in no set order and stops at the first that stays open:
// with this many of them shown, the main window comes first only now and then.
constexpr int kRefusingWindows = 12;

// A floating dock's window: it hides itself and refuses the close, noting whether the main
// window was still showing when it was asked.
class RefusingWindow : public QWidget {
public:
    explicit RefusingWindow(const QWidget* main) : main_(main) {}
    bool mainShownWhenAsked = false;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        mainShownWhenAsked = mainShownWhenAsked || main_->isVisible();
        event->ignore();
        hide();
    }

private:
    const QWidget* main_;
};

// The quit ends the process's own event handling for good, so it runs in a child.
TEST(QuitClosesTheWindowFirstTest, AQuitWithFloatingWindowsShownIsNotRefused)
{
    testing_support::shellTestApp();
    testing_support::expectPassesInChild("QuitClosesTheWindowFirstChild.TheMainWindowClosesBeforeAnyOther",
                                         {{QString::fromLatin1(kQuitChildVar), QStringLiteral("1")}});
}

// File > Quit, Ctrl+Q in a floating window and the main window's own close, each with a
// replay, a drill, an undocked panel and a dialog showing, on a real X server: there the
// floating windows are windows of their own, which alone keep an event loop running.
TEST(QuitClosesTheWindowFirstTest, EveryRoadToTheQuitEndsTheProcessWhateverFloats)
{
    for (const char* road : {"menu", "key", "close"}) {
        SCOPED_TRACE(road);
        testing_support::runCaseUnderXvfb(
            QStringLiteral("QuitClosesTheWindowFirstChild.TheQuitEndsTheEventLoopWithFloatingWindowsShown"),
            {{kQuitChildVar, "1"}, {kQuitRoadVar, road}});
    }
}

class QuitClosesTheWindowFirstChild : public testing_support::SkippedStartupShellFixture {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet(kQuitChildVar))
            GTEST_SKIP() << "runs only as the child of QuitClosesTheWindowFirstTest";
        SkippedStartupShellFixture::SetUp();
    }
};

TEST_F(QuitClosesTheWindowFirstChild, TheMainWindowClosesBeforeAnyOther)
{
    shell->show();
    std::vector<std::unique_ptr<RefusingWindow>> floating;
    for (int i = 0; i < kRefusingWindows; ++i) {
        floating.push_back(std::make_unique<RefusingWindow>(shell.get()));
        floating.back()->show();
    }
    QEvent quit(QEvent::Quit);
    quit.setAccepted(true);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);

    EXPECT_TRUE(quit.isAccepted()) << "the quit was given up";
    EXPECT_FALSE(shell->isVisible());
    for (const auto& window : floating)
        EXPECT_FALSE(window->mainShownWhenAsked) << "a floating window was asked before the main window closed";
}

TEST_F(QuitClosesTheWindowFirstChild, TheQuitEndsTheEventLoopWithFloatingWindowsShown)
{
    const QByteArray road = qgetenv(kQuitRoadVar);
    shell->registerCommands();
    shell->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    GameFilmWindow* replay = shell->ensureGameFilmDock(QStringLiteral("ES"), false, QStringLiteral("Game Film"), false, 0);
    GameFilmWindow* drill = shell->ensureGameFilmDock(QStringLiteral("ES"), true, QStringLiteral("Vir Ado"), false, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return replay->isVisible() && drill->isVisible(); }));
    shell->onAddTimeSalesPanel();
    ads::CDockWidget* tape = shell->panelState->singletonDocks.value(QStringLiteral("timeSales"));
    ASSERT_NE(tape, nullptr);
    ads::CFloatingDockContainer* undocked = shell->dockManager->addDockWidgetFloating(tape);
    ASSERT_NE(undocked, nullptr);
    undocked->show();
    shell->openNewAlertDialog(QStringLiteral("ES"), 5000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return replay->isVisible() && drill->isVisible() && undocked->isVisible(); }));
    ASSERT_TRUE(drill->window()->isWindow() && drill->window() != shell.get()) << "the drill floats";
    QWidget* dialog = QApplication::activeWindow();
    ASSERT_TRUE(dialog && dialog != shell.get() && dialog->isVisible()) << "the dialog shows";

    if (road == "key") {
        auto* quantity = drill->findChild<QAbstractSpinBox*>();
        ASSERT_NE(quantity, nullptr);
        drill->activateWindow();
        quantity->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([quantity] { return QApplication::focusWidget() == quantity; }));
    }
    QSignalSpy flushed(QCoreApplication::instance(), &QCoreApplication::aboutToQuit);
    QTimer::singleShot(0, shell.get(), [&] {
        if (road == "menu") {
            for (QAction* action : shell->findChildren<QAction*>())
                if (action->text() == QStringLiteral("&Quit") && action->shortcut() == QKeySequence(QKeySequence::Quit))
                    action->trigger();
        } else if (road == "key") {
            // Pressed in the drill's quantity box, a field that keeps every other key.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
        } else {
            shell->close();
        }
    });
    QTimer::singleShot(kQuitHoldOutMs, [] { QCoreApplication::exit(kQuitNeverCame); });
    EXPECT_EQ(QApplication::exec(), 0) << "the process was still running " << kQuitHoldOutMs << " ms after the quit";
    EXPECT_EQ(flushed.count(), 1) << "the quit's flush";
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible()) << top->metaObject()->className() << " still shows";
}

} // namespace
} // namespace veltrane
