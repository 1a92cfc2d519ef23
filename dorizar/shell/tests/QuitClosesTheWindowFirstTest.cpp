#include "shell/MainShellWindow.h"

#include "ChildTestProcess.h"
#include "ShellTestSupport.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace veltrane {
namespace {

constexpr char kQuitChildVar[] = "VELTRANE_QUIT_CHILD";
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

} // namespace
} // namespace veltrane
