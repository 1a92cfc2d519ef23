#include "services/WinShell.h"

#include "services/Logger.h"

#include "LogTestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using namespace testing_support;

int linesContaining(std::string_view text)
{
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
    const ScopedEnv home("HOME", temp.path().toStdString());
    const ScopedEnv level("VELTRANE_LOG_LEVEL", std::nullopt);
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltrane Zorevav"));
    QCoreApplication::setApplicationName(QStringLiteral("Veltrane Dorizar"));
    initLogging();

    setAppUserModelId();
    setAppUserModelId();
    EXPECT_EQ(linesContaining("win-shell:"), 0);

    WinShell& shell = WinShell::instance();
    EXPECT_EQ(&shell, &WinShell::instance());
    shell.initialize(0);
    EXPECT_EQ(linesContaining("win-shell:"), 0);
    shell.initialize(0x2a00007);
    shell.initialize(0x2a00009);
    shutdownLogging();

    EXPECT_EQ(linesContaining("INFO  win-shell: initialized (taskbar=unavailable)"), 1);
    EXPECT_EQ(linesContaining("win-shell:"), 1);
}

} // namespace
} // namespace veltrane
