#pragma once

// Runs one test of this executable again in a child process, for a test that needs a
// process of its own (a fixed start-up ratio, a once-per-process open). The child gets
// this process's environment plus `extra`; a value of nullopt removes a variable.
// Suites that run only in such a child end in "Child": the test programs' CTest entries
// leave them out, and a parent finds their cases with childTestNames, never by a list.

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

#include <grp.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace veltrane::testing_support {

using ChildEnv = std::vector<std::pair<QString, std::optional<QString>>>;

// Who the child runs as. Root passes every permission check, so a check of what a user
// may not read or write runs as nobody when the tests run as root.
enum class ChildUser { Same, Unprivileged };

inline constexpr uid_t kUnprivilegedUid = 65534;  // nobody
inline constexpr gid_t kUnprivilegedGid = 65534;  // nogroup

// Makes `folder` and everything in it the unprivileged user's, for a child that runs as
// that user; nothing to do unless the tests run as root. False when a change failed.
inline bool handToUnprivilegedUser(const QString& folder)
{
    if (geteuid() != 0)
        return true;
    bool changed = ::lchown(QFile::encodeName(folder).constData(), kUnprivilegedUid, kUnprivilegedGid) == 0;
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QByteArray path = QFile::encodeName(entries.next());
        changed = ::lchown(path.constData(), kUnprivilegedUid, kUnprivilegedGid) == 0 && changed;
    }
    return changed;
}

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

// The child's output; the test fails unless the child ran exactly that test and passed.
inline std::string expectPassesInChild(const char* testName, const ChildEnv& extra = {},
                                       ChildUser user = ChildUser::Same)
{
    QProcess child;
    if (user == ChildUser::Unprivileged && geteuid() == 0) {
        // Between fork and exec: a failed drop ends the child, which then fails the test.
        child.setChildProcessModifier([] {
            if (setgroups(0, nullptr) != 0 || setresgid(kUnprivilegedGid, kUnprivilegedGid, kUnprivilegedGid) != 0
                || setresuid(kUnprivilegedUid, kUnprivilegedUid, kUnprivilegedUid) != 0)
                _exit(126);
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
    EXPECT_TRUE(child.waitForFinished(-1));
    const std::string output = child.readAll().toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    return output;
}

} // namespace veltrane::testing_support
