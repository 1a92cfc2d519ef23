/*
 * Translates the message templates first, then fills in the layout and reason.
 */
#include "shell/DockStateRefusal.h"

#include "ui/ToastManager.h"
#include "ui/Translate.h"

namespace veltrane {

namespace {

constexpr char kDockStateRefusedTitle[] = "Layout not restored";
constexpr char kDockStateRefusedBody[] = "%1 was not restored: %2. The panels stay as they are.";

} // namespace

void announceDockStateRefused(const QString& what, const QString& refusal)
{
    // One arg call fills both places, so a layout named "%2" stays literal; chained calls would
    // substitute inside it.
    ToastManager::instance().showToast(ToastManager::Warning, translate(QLatin1String(kDockStateRefusedTitle)),
                                       translate(QLatin1String(kDockStateRefusedBody)).arg(what, refusal));
}

} // namespace veltrane
