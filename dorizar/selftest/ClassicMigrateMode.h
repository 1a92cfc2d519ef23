#pragma once

// VELTRANE_CLASSICMIGRATETEST: the one-time move of the older chart's drawings into the
// levels store. It clears the migration's done-flag and the whole "drawings" group, so it
// runs only on a throw-away settings store and in the "classicmigrate" harness sandbox.

#include <cstdio>

class QCoreApplication;

namespace veltrane {

// Returns the failure count; 1 at once when the settings or the journal are not sandboxed.
int runClassicMigrateTest(QCoreApplication* app, std::FILE* out = stderr);

} // namespace veltrane
