// The canary of the ThreadSanitizer suppressions: a queued slot that races with its sender is
// reported under them, and a clean hand-over through the same queue is not.
#include "TestPaths.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// Each mode and route pair gets a child process of its own, because the first ThreadSanitizer
// report ends the process that raised it.
TEST(TsanCanaryConcurrencyTest, OurQueuedSlotsRacesAreReportedAndCleanHandOversAreNot)
{
    struct Case {
        const char* mode;
        const char* route;
        bool reported;
    };
    const Case cases[] = {
        {"race", "signal", true},
        {"race", "invoke", true},
        {"handover", "signal", false},
        {"handover", "invoke", false},
    };
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // This replaces any inherited TSAN_OPTIONS. halt_on_error=1 makes the canary stop with a
    // failing exit code at its first report, which the exit code check for the racing modes relies
    // on.
    environment.insert(QStringLiteral("TSAN_OPTIONS"),
                       QStringLiteral("halt_on_error=1:suppressions=")
                           + veltrane::testing_support::besideTestProgram(VELTRANE_TSAN_SUPPRESSIONS));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " by " + c.route);
        QProcess canary;
        canary.setProcessEnvironment(environment);
        canary.setProcessChannelMode(QProcess::MergedChannels);
        canary.start(veltrane::testing_support::besideTestProgram(VELTRANE_TSAN_CANARY),
                     {QString::fromLatin1(c.mode), QString::fromLatin1(c.route)});
        // A canary that hangs or cannot start leaves the test here, so the remaining cases do not
        // run.
        ASSERT_TRUE(canary.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(canary.readAll());
        EXPECT_EQ(output.contains(QLatin1String("WARNING: ThreadSanitizer: data race")), c.reported)
            << output.toStdString();
        if (c.reported) {
            // Finding the slot's name ties the report to the queued read, so a race reported
            // elsewhere in the process does not satisfy the case.
            EXPECT_TRUE(output.contains(QLatin1String("tsanCanaryTake"))) << "the report names our slot";
            EXPECT_NE(canary.exitCode(), 0);
        } else {
            EXPECT_EQ(canary.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(canary.exitCode(), 0);
            // The printed value proves that the slot ran and read what the worker wrote; a run
            // that handed nothing over would also be free of reports.
            EXPECT_TRUE(output.contains(QLatin1String("seen 1")));
        }
    }
}

} // namespace
