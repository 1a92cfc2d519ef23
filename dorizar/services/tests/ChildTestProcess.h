#pragma once

// Runs one test of this executable again in a child process, for a test that needs a
// process of its own (a fixed start-up ratio, a once-per-process open). The child gets
// this process's environment plus `extra`; a value of nullopt removes a variable.
// Suites that run only in such a child end in "Child": the test programs' CTest entries
// leave them out, and a parent finds their cases with childTestNames, never by a list.

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace veltrane::testing_support {

using ChildEnv = std::vector<std::pair<QString, std::optional<QString>>>;

// How privileged the child is. Root passes every file permission check, so a check of
// what a user may not read or write runs in a child that, when the tests run as root,
// keeps its user but not the capabilities that override file permissions: the mode bits
// then hold for it as for anyone, while it still reaches the clone wherever it lies.
enum class ChildUser { Same, Unprivileged };

// The names of the cases of `suite` in this program (without the suite), in the order
// Google Test holds them; a parent's parameters, so that a new child case runs unlisted.
inline std::vector<std::string> childTestNames(const char* suite)
{
    std::vector<std::string> names;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& found = *unit.GetTestSuite(i);
        if (std::string(found.name()) != suite)
            continue;
        for (int j = 0; j < found.total_test_count(); ++j)
            names.push_back(found.GetTestInfo(j)->name());
    }
    return names;
}

// For a parent that starts its children by name (each under an environment of its own):
// fails naming every case of `suite` that `started` leaves out, so that a case added to
// the suite without a parent to start it cannot pass unseen.
inline void expectStartsEveryChild(const char* suite, const std::vector<std::string>& started)
{
    for (const std::string& name : childTestNames(suite)) {
        EXPECT_NE(std::find(started.begin(), started.end(), name), started.end())
            << suite << "." << name << " is started by no parent";
    }
}

struct ChildRun {
    bool finished = false;
    bool exitedNormally = false;
    int exitCode = -1;
    std::string output;
};

// Runs `testName` in a child and returns how it ended, for a parent that expects a failure.
inline ChildRun runInChild(const char* testName, const ChildEnv& extra = {},
                           ChildUser user = ChildUser::Same)
{
    QProcess child;
    if (user == ChildUser::Unprivileged && geteuid() == 0) {
        // Between fork and exec. Out of the bounding set, the program started does not get
        // them back; a failed drop ends the child, which then fails the test.
        child.setChildProcessModifier([] {
            for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
                if (prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0)
                    _exit(126);
            }
        });
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A sharded run would hand the child only its shard of the one test it names.
    env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    for (const auto& [name, value] : extra) {
        if (value)
            env.insert(name, *value);
        else
            env.remove(name);
    }
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + QLatin1String(testName)});
    ChildRun run;
    run.finished = child.waitForFinished(-1);
    run.output = child.readAll().toStdString();
    run.exitedNormally = child.exitStatus() == QProcess::NormalExit;
    run.exitCode = child.exitCode();
    return run;
}

// The child's output; the test fails unless the child ran exactly that test and passed.
inline std::string expectPassesInChild(const char* testName, const ChildEnv& extra = {},
                                       ChildUser user = ChildUser::Same)
{
    const ChildRun run = runInChild(testName, extra, user);
    EXPECT_TRUE(run.finished);
    EXPECT_TRUE(run.exitedNormally) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
    return run.output;
}

} // namespace veltrane::testing_support
