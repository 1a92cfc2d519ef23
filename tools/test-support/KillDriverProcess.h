#pragma once

// The start of a crash test's driver program: the terminal's own settings and data names,
// inside Qt's test folders of the HOME the test gave it, the log opened as the terminal
// opens it, and the files held as the terminal holds them under its instance lock (what a
// killed run left is swept).

#include "services/Logger.h"
#include "services/WriteLeftovers.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <cstdio>
#include <string>

namespace veltrane::testing_support {

// One line to the parent, at once: it reads the driver's output while the driver runs.
inline void say(const std::string& line)
{
    std::fputs((line + '\n').c_str(), stdout);
    std::fflush(stdout);
}

// Call with the application object made.
inline void prepareKillDriverProcess()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Veltrane Zorevav"));
    QCoreApplication::setApplicationName(QStringLiteral("Veltrane Dorizar"));
    QStandardPaths::setTestModeEnabled(true);
    initLogging();
    holdTerminalFiles();
}

} // namespace veltrane::testing_support
