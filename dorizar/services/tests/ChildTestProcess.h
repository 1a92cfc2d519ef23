#pragma once

// Runs one test of this executable again in a child process, for a test that needs a
// process of its own (a fixed start-up ratio, a once-per-process open). The child gets
// this process's environment plus `extra`; a value of nullopt removes a variable.

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace veltrane::testing_support {

using ChildEnv = std::vector<std::pair<QString, std::optional<QString>>>;

// The child's output; the test fails unless the child ran exactly that test and passed.
inline std::string expectPassesInChild(const char* testName, const ChildEnv& extra = {})
{
    QProcess child;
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
