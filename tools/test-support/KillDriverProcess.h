#pragma once

// The start of a crash test's driver program: the terminal's own settings and data names,
// inside Qt's test folders of the HOME the test gave it, and the log opened as the
// terminal opens it.

#include "services/Logger.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace veltrane::testing_support {

// Call with the application object made.
inline void prepareKillDriverProcess()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Veltrane Zorevav"));
    QCoreApplication::setApplicationName(QStringLiteral("Veltrane Dorizar"));
    QStandardPaths::setTestModeEnabled(true);
    initLogging();
}

} // namespace veltrane::testing_support
