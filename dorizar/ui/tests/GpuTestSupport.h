// Shared by the GPU detection and self-test tests: the log, opened in a temporary home.
#pragma once

#include "services/Logger.h"
#include "services/tests/LogTestSupport.h"

#include "StyleTestSupport.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <string>

namespace veltrane::test {

// Open for the lifetime of the object, with a fresh file, at the default level.
class ScopedTestLog {
public:
    ScopedTestLog()
    {
        // Settings fix their folder on first use: pin it to the tests' config folder
        // before test mode moves the standard paths into this temporary home.
        styleTestApp();
        testing_support::TestSettings pinned;
        QStandardPaths::setTestModeEnabled(true);
        initLogging();
    }
    ~ScopedTestLog()
    {
        shutdownLogging();
        QStandardPaths::setTestModeEnabled(false);
    }
    ScopedTestLog(const ScopedTestLog&) = delete;
    ScopedTestLog& operator=(const ScopedTestLog&) = delete;

    // Read from the file: the ring keeps only the head of a long line.
    static bool has(const std::string& line)
    {
        flushLogging();
        QFile file(logFilePath());
        return file.open(QIODevice::ReadOnly) && file.readAll().toStdString().find(line) != std::string::npos;
    }

private:
    QTemporaryDir home_;
    testing_support::ScopedEnv homeEnv_{"HOME", home_.path().toStdString()};
    testing_support::ScopedEnv level_{"VELTRANE_LOG_LEVEL", std::nullopt};
};

} // namespace veltrane::test
