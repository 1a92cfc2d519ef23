/*
 * Drives WinShell without a real desktop and checks its state, texts and log lines. One test walks
 * the process-wide instance; the others use shells of their own, with callbacks standing in for
 * the background check and the toast service. Progress and the unseen count go in through setters,
 * and what would be shown is read back from progressValue(), badgeCount() and tooltipText().
 * Progress and badge need initialize() with a window handle first, while toasts depend on the
 * background check alone.
 */
#include "services/WinShell.h"

#include "services/Logger.h"

#include "LogTestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace veltrane {
namespace {

using namespace testing_support;

// Flushes first, so that lines logged just before the call are in the file. A log that can't be
// opened counts as 0, so a check for 0 says little until a later one finds a line in the same log.
int linesContaining(std::string_view text)
{
    flushLogging();
    QFile file(logFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    int count = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.contains(QByteArray(text.data(), static_cast<qsizetype>(text.size()))))
            ++count;
    }
    return count;
}

// The shell object lives for the whole process, so one test walks its whole life.
TEST(WinShellTest, InitializesOnceAndOnlyForANonZeroWindow)
{
    QTemporaryDir temp;
    // HOME and the test mode are set before initLogging(), so that the log lands in the temporary
    // folder and not among the user's files.
    const ScopedEnv home("HOME", temp.path().toStdString());
    const ScopedEnv level("VELTRANE_LOG_LEVEL", std::nullopt);
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltrane Zorevav"));
    QCoreApplication::setApplicationName(QStringLiteral("Veltrane Dorizar"));
    initLogging();

    // Called twice to show that repeating it adds no log line either.
    setAppUserModelId();
    setAppUserModelId();
    EXPECT_EQ(linesContaining("win-shell:"), 0);

    WinShell& shell = WinShell::instance();
    EXPECT_EQ(&shell, &WinShell::instance());
    // A zero handle must not use up the single initialisation: the non-zero one after it still has
    // to take effect.
    shell.initialize(0);
    EXPECT_EQ(linesContaining("win-shell:"), 0);
    shell.initialize(0x2a00007);
    shell.initialize(0x2a00009);
    shutdownLogging();

    // The first check finds the expected line, the second shows it is the only one of the shell's,
    // so the second non-zero handle was ignored silently.
    EXPECT_EQ(linesContaining("INFO  win-shell: initialized (taskbar=unavailable)"), 1);
    EXPECT_EQ(linesContaining("win-shell:"), 1);
}

// A shell of its own with a main window set and the background under the test's control.
struct WinShellUnderTest {
    // Both callbacks capture this, so the object has to stay where it was built; a copy's shell
    // would go on reading and filling the original. The window is left unset, and tests that need
    // one call initialize() themselves.
    WinShellUnderTest()
    {
        shell.setBackgroundProbe([this] { return background; });
        shell.setToastSender([this](const QString& title, const QString& body, int urgency,
                                    const WinShell::ToastRefused& refused) {
            // Keeps the refusal callback so that a test can call it later, as a toast service
            // would that accepts a toast and then fails.
            lastRefused = refused;
            toasts.push_back(title + QStringLiteral(" | ") + body + QStringLiteral(" | ") + QString::number(urgency));
            return toastsWork;
        });
    }
    WinShell shell;
    bool background = true;
    bool toastsWork = true;
    std::vector<QString> toasts;
    WinShell::ToastRefused lastRefused;
};

TEST(WinShellStateTest, ProgressIsCappedRoundedAndCleared)
{
    WinShellUnderTest t;
    t.shell.setProgress(0.5);
    EXPECT_EQ(t.shell.progressValue(), -1) << "nothing before a main window is set";

    t.shell.initialize(0x2a00011);
    struct Case {
        const char* name;
        double fraction;
        int shown;
    };
    // Progress is held in steps of 0 to 1000, with -1 for none. 0.4996 gives 499.6 and so 500,
    // where cutting off would give 499. The cases share one shell and their order counts: each
    // clearing case follows a visible bar, so a call that did nothing would be noticed.
    const std::vector<Case> cases = {
        {"over one is a full bar", 1.7, 1000},
        {"rounded to the nearest step", 0.4996, 500},
        {"zero is an empty bar", 0.0, 0},
        {"half", 0.5, 500},
        {"negative clears", -1.0, -1},
        {"infinity is full", std::numeric_limits<double>::infinity(), 1000},
        {"not a number clears", std::nan(""), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.shell.setProgress(c.fraction);
        EXPECT_EQ(t.shell.progressValue(), c.shown);
    }
}

TEST(WinShellStateTest, BadgeIsDrawnInTheBackgroundOncePerCountAndClearedByZero)
{
    WinShellUnderTest t;
    t.shell.setUnseenAlerts(4);
    EXPECT_EQ(t.shell.badgeCount(), 0) << "nothing before a main window is set";
    t.shell.initialize(0x2a00013);

    t.background = false;
    // The count is remembered even though no badge is drawn for it.
    t.shell.setUnseenAlerts(3);
    EXPECT_EQ(t.shell.badgeCount(), 0) << "the trader is looking";
    EXPECT_EQ(t.shell.unseenAlerts(), 3);

    t.background = true;
    t.shell.setUnseenAlerts(12);
    // Repeats the count on purpose; the draw counter checked below must move only when the number
    // changes.
    t.shell.setUnseenAlerts(12);
    EXPECT_EQ(t.shell.badgeCount(), 12);
    EXPECT_EQ(t.shell.badgeDraws(), 1) << "the same count is drawn once";
    t.shell.setUnseenAlerts(13);
    EXPECT_EQ(t.shell.badgeDraws(), 2);

    t.background = false;
    t.shell.setUnseenAlerts(14);
    EXPECT_EQ(t.shell.badgeCount(), 13) << "a shown badge stays until cleared";
    // Zero clears the badge even with the window in front, unlike a new count, which waits.
    t.shell.setUnseenAlerts(0);
    EXPECT_EQ(t.shell.badgeCount(), 0);
    // A negative count is stored as 0, not as given.
    t.shell.setUnseenAlerts(-5);
    EXPECT_EQ(t.shell.badgeCount(), 0);
    EXPECT_EQ(t.shell.unseenAlerts(), 0);
}

TEST(WinShellStateTest, BadgeAndTooltipTexts)
{
    struct Case {
        int count;
        const char* text;
    };
    for (const Case& c : {Case{1, "1"}, Case{9, "9"}, Case{10, "9+"}, Case{250, "9+"}})
        EXPECT_EQ(WinShell::badgeText(c.count), QString::fromLatin1(c.text)) << c.count;

    WinShellUnderTest t;
    t.shell.initialize(0x2a00015);
    EXPECT_EQ(t.shell.tooltipText(), QStringLiteral("Veltrane Dorizar"));
    t.shell.setUnseenAlerts(3);
    t.shell.setProgress(0.4996);
    // The percentage comes from the rounded steps: 0.4996 becomes 500 of 1000, hence 50%. The
    // alert line gives the full number, where the badge itself stops at 9+.
    EXPECT_EQ(t.shell.tooltipText(), QStringLiteral("Veltrane Dorizar\n3 unseen alerts\n50% downloaded"));

    // The translator gets the phrase with %1 still in it and the number is filled in afterwards,
    // so a translation must keep the placeholder.
    t.shell.setTranslator([](const QString& phrase) {
        return phrase == QLatin1String("%1 unseen alerts") ? QStringLiteral("%1 alertes non vues") : phrase;
    });
    EXPECT_EQ(t.shell.badgeDescription(3), QStringLiteral("3 alertes non vues"));
}

TEST(WinShellStateTest, NotifyShowsOnlyInTheBackgroundAndFallsBackAfterOneFailure)
{
    QTemporaryDir temp;
    const ScopedEnv home("HOME", temp.path().toStdString());
    const ScopedEnv level("VELTRANE_LOG_LEVEL", std::nullopt);
    QStandardPaths::setTestModeEnabled(true);
    initLogging();

    WinShellUnderTest t;
    WinShell windowless;
    EXPECT_FALSE(windowless.isInBackground()) << "no main window: not in the background";
    // True means the caller has nothing left to do, not that a toast appeared; false asks the
    // caller to show the message itself.
    EXPECT_TRUE(windowless.notify(QStringLiteral("Alert fired"), QStringLiteral("ES"), 1));

    t.shell.initialize(0x2a00017);
    t.background = false;
    EXPECT_TRUE(t.shell.notify(QStringLiteral("Alert fired"), QStringLiteral("ES"), 1));
    EXPECT_TRUE(t.toasts.empty()) << "in front: nothing to show";

    t.background = true;
    EXPECT_TRUE(t.shell.notify(QStringLiteral("Feed idle"), QStringLiteral("no prints"), 2));
    ASSERT_EQ(t.toasts.size(), 1u);
    EXPECT_EQ(t.toasts[0], QStringLiteral("Feed idle | no prints | 2"));

    t.toastsWork = false;
    EXPECT_FALSE(t.shell.notify(QStringLiteral("Alert fired"), QStringLiteral("NQ"), 1));
    EXPECT_FALSE(t.shell.notify(QStringLiteral("Alert fired"), QStringLiteral("RTY"), 1));
    // Three calls were made in the background but only two reached the sender: one that worked and
    // the first failure. The RTY call was answered false without trying.
    EXPECT_EQ(t.toasts.size(), 2u) << "not tried again in this run";
    EXPECT_TRUE(t.shell.toastFailedThisRun());
    // Logging is closed before counting; two false answers must have left a single line.
    shutdownLogging();
    EXPECT_EQ(linesContaining(WinShell::kToastFailedLog), 1);
}

TEST(WinShellStateTest, ALateRefusalRunsThatToastsFallbackAndEndsToastsForTheRun)
{
    WinShellUnderTest t;
    int fallbacks = 0;
    // No initialize() here: the probe says background, and that is enough for the toast to reach
    // the sender.
    EXPECT_TRUE(t.shell.notify(QStringLiteral("Alert fired"), QStringLiteral("ES"), 1, [&] { ++fallbacks; }));
    EXPECT_EQ(fallbacks, 0);
    EXPECT_FALSE(t.shell.toastFailedThisRun());
    ASSERT_TRUE(t.lastRefused);
    // Plays a refusal that arrives after notify() has already answered true, when the caller can
    // no longer react to the return value.
    t.lastRefused();
    EXPECT_EQ(fallbacks, 1);
    EXPECT_TRUE(t.shell.toastFailedThisRun());
    EXPECT_FALSE(t.shell.notify(QStringLiteral("Alert fired"), QStringLiteral("NQ"), 1, [&] { ++fallbacks; }));
    EXPECT_EQ(t.toasts.size(), 1u);
    EXPECT_EQ(fallbacks, 1) << "a false answer leaves the fallback to the caller";
}

TEST(WinShellStateTest, UrgentToastsAreCriticalAndAllAreSilent)
{
    for (int urgency : {0, 1, 2}) {
        SCOPED_TRACE(urgency);
        const QVariantMap hints = WinShell::toastHints(urgency);
        // Urgencies 0 and 1 both become 1; only 2 is passed on as 2, the critical level of desktop
        // notifications.
        EXPECT_EQ(hints.value(QStringLiteral("urgency")).value<uchar>(), urgency == 2 ? 2 : 1);
        EXPECT_TRUE(hints.value(QStringLiteral("suppress-sound")).toBool());
    }
}

} // namespace
} // namespace veltrane
