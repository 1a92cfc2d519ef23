#pragma once

// Every test program that links Qt keeps its settings in a folder of its own
// (ProgramSettingsStore.cpp, built into each). Its child processes find the folder in this
// variable and share it; programs running side by side never read each other's settings.

#include <QString>
#include <QtGlobal>

namespace veltrane::testing_support {

inline constexpr char kProgramSettingsVariable[] = "VELTRANE_TEST_SETTINGS_DIR";

// The program's own settings folder.
inline QString programSettingsFolder()
{
    return qEnvironmentVariable(kProgramSettingsVariable);
}

} // namespace veltrane::testing_support
