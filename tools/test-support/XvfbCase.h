// Runs one case of the current test program again on a private X server (Xvfb), for the
// few checks that need real windows, exposure and buffer swaps; the rest stay offscreen.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <utility>

namespace veltrane::testing_support {

// Set in the child run: the case body runs instead of handing itself to Xvfb.
inline constexpr char kUnderXvfbEnv[] = "VELTRANE_TEST_UNDER_XVFB";

inline bool underXvfb()
{
    return qEnvironmentVariableIsSet(kUnderXvfbEnv);
}

using XvfbEnv = std::initializer_list<std::pair<const char*, const char*>>;

// Runs `testCase` ("Suite.Name") of this program on a fresh Xvfb display with the xcb
// platform and `extraEnv`, and checks that it passed. Skips when Xvfb is missing or the
// child skipped.
inline void runCaseUnderXvfb(const QString& testCase, XvfbEnv extraEnv = {})
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    QProcess xvfb;
    // -displayfd picks a free display and writes its number to standard output.
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                        QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                                        QStringLiteral("tcp")});
    ASSERT_TRUE(xvfb.waitForStarted(5000));
    for (int waited = 0; !xvfb.canReadLine() && waited < 100; ++waited)
        xvfb.waitForReadyRead(100);
    ASSERT_TRUE(xvfb.canReadLine()) << "Xvfb gave no display: " << xvfb.readAllStandardError().toStdString();
    const QString display = QLatin1Char(':') + QString::fromLatin1(xvfb.readLine().trimmed());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QLatin1String(kUnderXvfbEnv), QStringLiteral("1"));
    // The child runs exactly the one case, whatever shard this run is.
    env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    for (const auto& [name, value] : extraEnv)
        env.insert(QLatin1String(name), QLatin1String(value));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    child.start(QString::fromStdString(self.string()), {QStringLiteral("--gtest_filter=") + testCase});
    const bool finished = child.waitForStarted(5000) && child.waitForFinished(60000);
    const QString output = QString::fromLocal8Bit(child.readAll());
    if (!finished)
        child.kill();
    const bool xvfbAlive = xvfb.state() == QProcess::Running;
    // A terminated server removes its lock file and socket; a killed one leaves them.
    xvfb.terminate();
    if (!xvfb.waitForFinished(5000))
        xvfb.kill();
    const std::string xvfbLog = "\nXvfb " + display.toStdString() + (xvfbAlive ? "" : " (died)") + ":\n" +
                                xvfb.readAllStandardError().toStdString();
    ASSERT_TRUE(finished) << "the case did not finish on Xvfb:\n" << output.toStdString() << xvfbLog;
    if (output.contains(QLatin1String("[  SKIPPED ]")))
        GTEST_SKIP() << output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString() << xvfbLog;
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString() << xvfbLog;
    EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 1 test"))) << output.toStdString();
}

// The running case, again on Xvfb: `if (!underXvfb()) return runThisCaseUnderXvfb();`
inline void runThisCaseUnderXvfb(XvfbEnv extraEnv = {})
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    runCaseUnderXvfb(QString::fromLatin1(info->test_suite_name()) + QLatin1Char('.') + QLatin1String(info->name()),
                     extraEnv);
}

} // namespace veltrane::testing_support
