// The main shell the shell benchmarks drive: built without the live road, with settings
// in a throw-away folder and a GPU self-test that never comes due.
#pragma once

#include "shell/MainShellWindow.h"
#include "ui/GpuProbe.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

namespace veltrane::bench {

inline std::unique_ptr<MainShellWindow> makeBenchShell()
{
    static QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.filePath(QStringLiteral("config")));
    GpuProbeSetup setup;
    setup.scheduleDelay = std::chrono::hours(24);
    GpuProbe::configure(setup);
    return std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
}

} // namespace veltrane::bench
