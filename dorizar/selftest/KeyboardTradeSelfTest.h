#pragma once

// The ladder's keyboard trading through its whole safety ladder: refusals while safe, the
// arm chip, prices and quantities of keyboard orders, a stale book, bracket presets,
// cancel-last and cancel-all, disabling, and the deferred surface resize. The ladder is
// built unshown on a pinned depth clock and a throw-away settings store.

#include <QString>

#include <cstdio>
#include <functional>
#include <memory>

namespace veltrane {

class DomV2Window;

// Check lines and the summary go to `out`; a selector value holding a slash or a
// backslash names a file that receives the check lines too. Returns the failure count.
int keyboardTradeSelfTest(const QString& selectorValue, std::FILE* out = stderr);

// The ladder the checks drive: ES, 660 x 920, as a new ladder starts.
std::unique_ptr<DomV2Window> keyboardLadder();
// The same checks on a ladder from another factory: one that starts in another state or
// on another symbol fails the checks of the step it spoils.
using KeyboardLadderFactory = std::function<std::unique_ptr<DomV2Window>()>;
int keyboardTradeSelfTest(const KeyboardLadderFactory& ladder, const QString& selectorValue,
                          std::FILE* out = stderr);

} // namespace veltrane
