// The first-launch greeting: the guided tour and the extras offer get the window and the
// callbacks through which they act on it.
#include "shell/MainShellWindow.h"
#include "services/SettingsBehind.h"
#include "shell/ShellMenuHelpers.h"

#include "marketdata/SymbolBus.h"
#include "settings/onboarding/FirstVoyage.h"
#include "ui/Translate.h"
#include "voice/SquawkEngine.h"

#include <DockWidget.h>

#include <QPointer>
#include <QSettings>

namespace veltrane {

// Each hook that acts on the window holds a guarded pointer to it, so a call made after the window
// is destroyed does nothing, or returns null or an empty string.
VoyageHooks voyageHostHooks(MainShellWindow* win)
{
    const QPointer<MainShellWindow> self(win);
    VoyageHooks hooks;
    hooks.openPanel = [self](const QString& key) -> QWidget* {
        ads::CDockWidget* dock = self ? self->openPanelByKey(key) : nullptr;
        if (!dock)
            return nullptr;
        // A dock without content is itself returned, so null means that no panel was opened.
        return dock->widget() ? dock->widget() : dock;
    };
    hooks.currentSymbol = [self] { return self && self->symbolBus ? self->symbolBus->symbol() : QString(); };
    hooks.showSymbolSwitcher = [self] {
        if (self)
            self->onShowSymbolSwitcher();
    };
    // Speech goes through the shared engine and needs no window, hence no guard.
    hooks.speak = [](const QString& line) { SquawkEngine::instance().readBack(translate(line)); };
    hooks.applyPreset = [self](const QString& presetId) {
        if (self)
            self->applyPreset(presetId);
    };
    hooks.setSymbol = [self](const QString& symbol) {
        if (self && self->symbolBus && !symbol.isEmpty())
            self->symbolBus->setSymbol(symbol);
    };
    hooks.applyTheme = [self](bool light) {
        if (self)
            self->applyTheme(light, true);
    };
    return hooks;
}

// The launched-before flag is written here after the tour and the extras offer have had their
// turn, so this function does not mark a first launch as past before they run. Later launches find
// it true and skip the write.
void MainShellWindow::maybeGreetOnFirstLaunch()
{
    FirstVoyage::maybeStart(this, voyageHostHooks(this));
    FirstVoyage::maybeAskExtrasOnce(this);
    SettingsBatch settings;
    if (!settings.value(QLatin1String(FirstVoyage::kHasLaunchedBeforeKey), false).toBool())
        settings.setValue(QLatin1String(FirstVoyage::kHasLaunchedBeforeKey), true);
}

} // namespace veltrane
