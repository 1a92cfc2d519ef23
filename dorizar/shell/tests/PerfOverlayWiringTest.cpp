/*
 * A real engine handle and dispatcher are joined to a shell, and the tests check that the
 * performance overlay answers F12 and counts engine heartbeats. The overlay exists only after
 * completeStartup, and F12 needs the window to be active, so the set-up does both before a test
 * begins.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellStartupState.h"

#include "engine/EngineHandle.h"
#include "engine/EventDispatcher.h"
#include "ui/PerfOverlay.h"

#include "ShellTestSupport.h"

#include <QAction>
#include <QTest>

#include <memory>

namespace veltrane {
namespace {

class PerfOverlayWiringTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The variable would show the overlay at start; these cases begin hidden.
        qunsetenv(PerfOverlay::kShowEnvVar);
        shell = std::make_unique<MainShellWindow>(&engine, &dispatcher, nullptr, true);
        // The post-restore step makes the overlay and its F12 action.
        shell->completeStartup();
        shell->resize(900, 600);
        shell->show();
        shell->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(shell.get()));
    }

    void TearDown() override
    {
        // The shell holds pointers to the engine and the dispatcher, so it goes first. The member
        // order below gives the same result if this step is not reached.
        shell.reset();
        ShellFixture::TearDown();
    }

    EngineHandle engine;
    EventDispatcher dispatcher;
    std::unique_ptr<MainShellWindow> shell;
};

TEST_F(PerfOverlayWiringTest, F12ShowsAndHidesTheOverlayAtTheCurrentTopRightCorner)
{
    ASSERT_TRUE(shell->startupState->perfOverlay);
    PerfOverlay* overlay = shell->startupState->perfOverlay;
    EXPECT_FALSE(overlay->isVisible()) << "hidden until asked for";

    QTest::keyClick(shell.get(), Qt::Key_F12);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->pos(), QPoint(900 - PerfOverlay::kWidth - 8, 32));
    QTest::keyClick(shell.get(), Qt::Key_F12);
    EXPECT_FALSE(overlay->isVisible());

    // The window grows while the overlay is hidden. The next F12 must therefore work out the
    // corner anew, 300 pixels further right, and not reuse the old place.
    shell->resize(1200, 700);
    QTest::keyClick(shell.get(), Qt::Key_F12);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->pos(), QPoint(1200 - PerfOverlay::kWidth - 8, 32));
}

TEST_F(PerfOverlayWiringTest, EngineHeartbeatsCountOnTheOverlayBesideTheEngineVersion)
{
    PerfOverlay* overlay = shell->startupState->perfOverlay;
    ASSERT_NE(overlay, nullptr);
    for (int i = 0; i < 3; ++i)
        engine.heartbeat();
    // Heartbeats reach the overlay with a delay, so the test waits for the count before it reads
    // the lines.
    ASSERT_TRUE(testing_support::waitFor([&] { return overlay->heartbeats() == 3; }));
    const QList<PerfOverlay::Line> lines = overlay->lines();
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[5].text, QStringLiteral("heartbeats: 3"));
    EXPECT_EQ(lines[6].text, QStringLiteral("engine v") + engine.engineVersion());
}

} // namespace
} // namespace veltrane
