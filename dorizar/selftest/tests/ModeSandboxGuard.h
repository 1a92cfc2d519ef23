#pragma once

// A mode run in the test process may enter its harness sandbox: that renames the
// application and switches the standard locations to their test mode for the whole
// process. The guard puts both back, so the tests after it see the process as it was.

#include <QCoreApplication>
#include <QStandardPaths>
#include <QString>

namespace veltrane {

class ModeSandboxGuard {
public:
    ModeSandboxGuard()
        : name_(QCoreApplication::applicationName()), testMode_(QStandardPaths::isTestModeEnabled())
    {
    }
    ~ModeSandboxGuard()
    {
        QCoreApplication::setApplicationName(name_);
        QStandardPaths::setTestModeEnabled(testMode_);
    }
    ModeSandboxGuard(const ModeSandboxGuard&) = delete;
    ModeSandboxGuard& operator=(const ModeSandboxGuard&) = delete;

private:
    QString name_;
    bool testMode_;
};

} // namespace veltrane
