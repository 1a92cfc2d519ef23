#pragma once

// The ladder's keyboard trading through its whole safety ladder: refusals while safe, the
// arm chip, prices and quantities of keyboard orders, a stale book, bracket presets,
// cancel-last and cancel-all, disabling, and the deferred surface resize. The ladder is
// built unshown on a pinned depth clock and a throw-away settings store.

#include <QString>

#include <cstdio>

namespace veltrane {

// Check lines and the summary go to `out`; a selector value holding a slash or a
// backslash names a file that receives the check lines too. Returns the failure count.
int keyboardTradeSelfTest(const QString& selectorValue, std::FILE* out = stderr);

} // namespace veltrane
