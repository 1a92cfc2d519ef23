/*
 * Drives a replay transport by hand through its buttons, slots and tick(), then reads back the
 * cursor, scrubber, labels and button states. No test waits on real time: a cursor move comes from
 * a direct call, so the expected offsets are exact. The numbers rest on a session of 23,400,000 ms
 * and a scrubber running from 0 to 1000, which makes one scrubber unit 23,400 ms and one step of
 * 1% 234,000 ms. The fixture builds a new window for each test, while the language is shared by
 * the process and has to be put back.
 */
#include "panels/duzatools/ReplayWindow.h"

#include "settings/DisplayZone.h"
#include "ui/Translate.h"

#include "panels/framework/tests/FrameworkTestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

using State = ReplayWindow::TransportState;

class ReplayWindowTest : public ::testing::Test {
protected:
    // Measured from the session start, so the expected values do not depend on the date the window
    // was built for.
    qint64 cursorMs() const { return window.sessionStart().msecsTo(window.cursor()); }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            window.tick();
    }

    // Members are built in declaration order, so the application has to stay above the window: a
    // QWidget cannot be created before a QApplication exists.
    QApplication* app = testing_support::frameworkTestApp();
    ReplayWindow window;
};

TEST_F(ReplayWindowTest, TheDemoSessionIsFourteenThirtyToTwentyOneUtcOfThePreviousDay)
{
    // 02:15 UTC belongs to the calendar day after the session, so the start falls on the 9th. The
    // 345 ms are carried over from the given time; only hour, minute and second are replaced.
    const QDateTime now(QDate(2026, 3, 10), QTime(2, 15, 7, 345), Qt::UTC);
    const QDateTime start = ReplayWindow::demoSessionStart(now);
    EXPECT_EQ(start, QDateTime(QDate(2026, 3, 9), QTime(14, 30, 0, 345), Qt::UTC));
    // 6.5 hours, 14:30 to 21:00, is 6.5 * 3,600,000 = 23,400,000 ms.
    EXPECT_EQ(window.sessionStart().msecsTo(window.sessionEnd()), 23'400'000);
    EXPECT_EQ(window.sessionStart().toUTC().time().hour(), 14);
    EXPECT_EQ(window.state(), State::Stopped);
    EXPECT_EQ(window.percentLabel()->text(), QStringLiteral("0%"));
    EXPECT_EQ(window.statusLabel()->text(), QStringLiteral("■ Stopped"));
    EXPECT_TRUE(window.playButton()->isEnabled());
    EXPECT_FALSE(window.pauseButton()->isEnabled());
    EXPECT_FALSE(window.stopButton()->isEnabled());
}

TEST_F(ReplayWindowTest, EachTickAdvancesBySpeedTimesAHundredMillisecondsOnlyWhilePlaying)
{
    struct Case {
        int index;
        qint64 perTickMs;
    };
    // Index 2 is normal speed: 100 ms of session per tick. Index 6 is 16 times that and index 0 a
    // quarter, 25 ms. The order jumps about, so each change must take effect on the very next
    // tick.
    const std::vector<Case> cases{{2, 100}, {6, 1600}, {0, 25}};
    ticks(3);
    EXPECT_EQ(cursorMs(), 0) << "stopped does not move";
    window.playButton()->click();
    EXPECT_EQ(window.statusLabel()->text(), QStringLiteral("▶ Playing"));
    for (const Case& c : cases) {
        window.speedBox()->setCurrentIndex(c.index);
        const qint64 before = cursorMs();
        window.tick();
        EXPECT_EQ(cursorMs() - before, c.perTickMs) << window.speedBox()->currentText().toStdString();
    }
    // click() does nothing on a disabled button, so this also relies on Play having enabled Pause.
    window.pauseButton()->click();
    const qint64 paused = cursorMs();
    ticks(5);
    EXPECT_EQ(cursorMs(), paused);
    EXPECT_EQ(window.statusLabel()->text(), QStringLiteral("❚❚ Paused"));
}

TEST_F(ReplayWindowTest, StepsClampAtTheEndsAndPauseAPlayingTransport)
{
    // The cursor is already at 0, so a step back has nowhere to go and must not turn negative.
    window.onStepBackward();
    EXPECT_EQ(cursorMs(), 0);
    EXPECT_EQ(window.percentLabel()->text(), QStringLiteral("0%"));

    window.onStepForward();
    EXPECT_EQ(cursorMs(), 234'000);
    EXPECT_EQ(window.state(), State::Stopped) << "a stopped transport stays stopped";
    EXPECT_EQ(window.scrubber()->value(), 10);

    // 995 is 99.5% of the session. A further 1% would reach 100.5%, so the cursor is held at the
    // session end, and the transport ends up paused rather than stopped because the step came from
    // the user and not from a tick.
    window.onScrubberChanged(995);
    window.onPlay();
    window.onStepForward();
    EXPECT_EQ(window.cursor(), window.sessionEnd());
    EXPECT_EQ(window.percentLabel()->text(), QStringLiteral("100%"));
    EXPECT_EQ(window.state(), State::Paused);
}

TEST_F(ReplayWindowTest, PlayingToTheEndStopsAndJumpToEndStopsAtOnce)
{
    window.speedBox()->setCurrentIndex(6);
    // Going to the end and one step back leaves exactly 234,000 ms to play. At 1,600 ms a tick,
    // 146 ticks cover 233,600 ms.
    window.onScrubberChanged(1000);
    window.onStepBackward();  // 1% before the end
    window.onPlay();
    ticks(146);  // 233.6 s of 234 s
    EXPECT_EQ(window.state(), State::Playing);
    // The 147th tick would land at 235,200 ms, 1,200 past the end. The cursor is cut to the end
    // and stays there, unlike onStop(), which takes it back to the start.
    window.tick();
    EXPECT_EQ(window.state(), State::Stopped);
    EXPECT_EQ(window.cursor(), window.sessionEnd());
    EXPECT_EQ(window.scrubber()->value(), 1000);

    // Stop rewinds first, so the jump is made from a transport that is really playing and has the
    // whole session ahead of it.
    window.onStop();
    window.onPlay();
    window.onJumpEnd();
    EXPECT_EQ(window.state(), State::Stopped);
    EXPECT_FALSE(window.pauseButton()->isEnabled());
    EXPECT_FALSE(window.stopButton()->isEnabled());
    window.onJumpStart();
    EXPECT_EQ(cursorMs(), 0);
    EXPECT_EQ(window.state(), State::Stopped);
}

TEST_F(ReplayWindowTest, ADragMovesTheCursorAndKeepsPlaying)
{
    window.onPlay();
    window.onScrubberChanged(500);
    // 500 scrubber units * 23,400 ms = 11,700,000 ms, half of the session.
    EXPECT_EQ(cursorMs(), 11'700'000);
    EXPECT_EQ(window.percentLabel()->text(), QStringLiteral("50%"));
    EXPECT_EQ(window.state(), State::Playing);
    window.onStop();
    EXPECT_EQ(cursorMs(), 0);
    EXPECT_EQ(window.scrubber()->value(), 0);
}

TEST_F(ReplayWindowTest, TheRangeLabelReadsExchangeTime)
{
    // The times below hold only in exchange time, so a different zone mode ends the test here
    // instead of failing on the label.
    ASSERT_EQ(displayZoneMode(), DisplayZoneMode::Exchange);
    const QString label = window.rangeLabel()->text();
    EXPECT_TRUE(label.startsWith(QStringLiteral("Demo Session — ES — "))) << label.toStdString();
    // The session is fixed in UTC, so its New York reading moves with daylight saving: 14:30 UTC
    // is 10:30 at four hours behind and 09:30 at five. The offset is taken at the session's own
    // start, which keeps the test valid all year.
    const int offset = easternUtcOffset(window.sessionStart().toSecsSinceEpoch());
    const QString expected = offset == -4 * 3600 ? QStringLiteral("10:30 to 17:00") : QStringLiteral("09:30 to 16:00");
    EXPECT_TRUE(label.endsWith(expected)) << label.toStdString();
}


// The transport's state reads in the language shown through play, pause and stop.
TEST_F(ReplayWindowTest, TheTransportStateReadsInTheLanguageShown)
{
    // Runs however the test ends, so later tests do not inherit the last language of the loop.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        std::array<const char*, 3> states; // playing, paused, stopped
    } cases[] = {
        {"de", {"▶ Läuft", "❚❚ Pausiert", "■ Gestoppt"}},
        {"ja", {"▶ 再生中", "❚❚ 一時停止中", "■ 停止中"}},
        {"ar", {"▶ قيد التشغيل", "❚❚ متوقف مؤقتًا", "■ متوقف"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        // The order matters: Pause is disabled until Play is pressed, and the closing Stop leaves
        // the transport ready for the next language's Play. The window was built before the
        // language changed, so the label has to be translated anew on each change of state.
        window.playButton()->click();
        EXPECT_EQ(window.statusLabel()->text(), QString::fromUtf8(c.states[0]));
        window.pauseButton()->click();
        EXPECT_EQ(window.statusLabel()->text(), QString::fromUtf8(c.states[1]));
        window.stopButton()->click();
        EXPECT_EQ(window.statusLabel()->text(), QString::fromUtf8(c.states[2]));
    }
}

} // namespace
} // namespace veltrane
