// Real failing processes: the driver starts like the terminal, installs the crash capture
// and fails; the test reads the report it left beside its log.
#include "LogTestSupport.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <string>
#include <vector>

namespace veltrane {
namespace {

// Compares by prefix because the rest of such a line, a frame's address or a dump's time stamp,
// differs from run to run.
bool driverLinesHave(const std::vector<std::string>& lines, const std::string& prefix)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(prefix); });
}

// Gives the driver a throwaway home, so its logs, reports and dumps land under `home_`, where the
// test can read and delete them.
class CrashDriverTest : public ::testing::Test {
protected:
    // Follows the XDG_DATA_HOME that runDriver sets; change the two together, or the test looks in
    // a folder the driver never wrote to.
    QString dataFolder() const { return home_.path() + QStringLiteral("/data/Veltrane Zorevav/Veltrane Dorizar"); }

    // Runs the driver; returns the signal that ended it, or -1 when it was not a signal.
    int runDriver(const char* kind)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // HOME and both XDG folders are redirected, so a run neither touches the user's own data
        // nor picks up their settings.
        env.insert(QStringLiteral("HOME"), home_.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home_.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // A level set in the developer's shell could filter out the lines the test looks for in
        // the log and the ring.
        env.remove(QStringLiteral("VELTRANE_LOG_LEVEL"));
        QProcess driver;
        driver.setProcessEnvironment(env);
        driver.setProcessChannelMode(QProcess::MergedChannels);
        driver.start(testing_support::besideTestProgram(VELTRANE_CRASH_DRIVER), {QString::fromLatin1(kind)});
        EXPECT_TRUE(driver.waitForFinished(20000));
        output_ = driver.readAll().toStdString();
        // On Unix, QProcess gives the signal number as the exit code of a crashed process, so a
        // segfault returns 11. A driver that exits by itself, or is still running after 20 s,
        // gives -1, which matches no case.
        return driver.exitStatus() == QProcess::CrashExit ? driver.exitCode() : -1;
    }

    QTemporaryDir home_;
    std::string output_;
};

TEST_F(CrashDriverTest, EachWayOfFailingLeavesOneReportWithItsReasonStackAndLogRing)
{
    struct Case {
        const char* kind;
        int signal;
        std::string reason; // a regular expression
        bool otherThread;
        bool accessViolation;
        bool dump; // fatal signals write one; handlers that abort do not
        std::string critLine; // what the log's last line ends with
    };
    // Three cases end by SIGABRT from a handler and expect no dump; double-free ends by the same
    // signal but is reported as a fatal signal and expects one. Only worker-segv fails off the
    // main thread and by a bad read.
    const Case cases[] = {
        {"pure-virtual", SIGABRT, "pure virtual function call", false, false, false, "CRIT  crash: pure virtual call"},
        {"worker-segv", SIGSEGV, R"(fatal signal SIGSEGV \(11\) at veltrane_crash_driver\+0x[0-9a-f]+)", true, true, true,
         "CRIT  crash: fatal signal SIGSEGV (11) at veltrane_crash_driver+0x"},
        {"qfatal-in-loop", SIGABRT, R"(qFatal: \[Qt\]\[.+:[0-9]+\] feed ESZ6 gone)", false, false, false, "] feed ESZ6 gone"},
        {"double-free", SIGABRT, R"(fatal signal SIGABRT \(6\) at libc\.so\.6\+0x[0-9a-f]+)", false, false, true,
         "CRIT  crash: fatal signal SIGABRT (6) at libc.so.6+0x"},
        {"uncaught", SIGABRT, "uncaught std::exception: journal locked", false, false, false,
         "CRIT  crash: uncaught std::exception: journal locked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // All cases share `home_`, so what the last one left must go first; otherwise the second
        // case would find two reports.
        QDir(dataFolder()).removeRecursively();
        EXPECT_EQ(runDriver(c.kind), c.signal) << output_;

        const QStringList reports =
            QDir(dataFolder() + QStringLiteral("/logs")).entryList({QStringLiteral("crash-*.log")}, QDir::Files);
        // The code below takes the first report, so any other count ends the whole test, later
        // cases included.
        ASSERT_EQ(reports.size(), 1) << output_;
        EXPECT_TRUE(std::regex_match(reports.front().toStdString(),
                                     std::regex(R"(crash-\d{4}-\d{2}-\d{2}T\d{2}-\d{2}-\d{2}\.log)")));
        const std::vector<std::string> report =
            testing_support::readFileLines(dataFolder() + QStringLiteral("/logs/") + reports.front());
        ASSERT_GE(report.size(), 9u);
        EXPECT_EQ(report[0], "Veltrane Dorizar crash report");
        EXPECT_EQ(std::count(report.begin(), report.end(), report[0]), 1) << "one report, not one per signal";
        std::smatch ids;
        ASSERT_TRUE(std::regex_match(report[2], ids, std::regex("pid: ([0-9]+)  tid: ([0-9]+)"))) << report[2];
        // On Linux the main thread's tid equals the pid, so the two differ only when another
        // thread failed.
        EXPECT_EQ(ids[1] != ids[2], c.otherThread) << report[2];
        EXPECT_EQ(report[3], "app version: 4.5.6");
        EXPECT_TRUE(std::regex_match(report[4], std::regex("reason: " + c.reason))) << report[4];
        EXPECT_EQ(report[5], "harness: offscreen/qa (not uploaded)");
        EXPECT_EQ(report[6], std::string(40, '-'));
        // Checked both ways: the line must be there for the null read and must not be there for
        // the other cases.
        EXPECT_EQ(report[7] == "access violation: READ of 0x0", c.accessViolation) << report[7];
        EXPECT_TRUE(driverLinesHave(report, "stack trace (up to 32 frames):"));
        EXPECT_TRUE(driverLinesHave(report, "  #00 "));
        EXPECT_EQ(driverLinesHave(report, "minidump: crashdumps/crash-"), c.dump);
        EXPECT_TRUE(driverLinesHave(report, "log ring ("));
        const std::string lastTraced = std::string("driver: about to ") + c.kind;
        // The search skips the seven header lines and compares line ends, since ring lines may
        // carry a time and level in front. A match shows that the ring held what the driver logged
        // just before failing.
        EXPECT_TRUE(std::any_of(report.begin() + 7, report.end(),
                                [&](const std::string& line) { return line.ends_with(lastTraced); }));
        EXPECT_EQ(QDir(dataFolder() + QStringLiteral("/crashdumps"))
                      .entryList({QStringLiteral("crash-*.dmp")}, QDir::Files)
                      .size(),
                  c.dump ? 1 : 0);

        const std::vector<std::string> log = testing_support::readFileLines(dataFolder() + QStringLiteral("/logs/dorizar.log"));
        ASSERT_FALSE(log.empty());
        // Searches within the line because the fatal signal texts stop at "0x" and the offset's
        // digits follow.
        EXPECT_NE(log.back().find(c.critLine), std::string::npos) << log.back();
    }
}

} // namespace
} // namespace veltrane
