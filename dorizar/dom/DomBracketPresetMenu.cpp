/*
 * Builds a checkable menu from the preset labels of DomClickTrading and reads the chosen index
 * back from an entry.
 */
#include "dom/DomBracketPresetMenu.h"

#include "dom/DomClickTrading.h"

#include <QAction>
#include <QMenu>

namespace veltrane {

QMenu* DomBracketPresetMenu::make(QWidget* parent, int current)
{
    auto* menu = new QMenu(parent);
    for (int i = 0; i < DomClickTrading::kBracketPresetCount; ++i) {
        QAction* action = menu->addAction(DomClickTrading::bracketPresetLabel(i));
        action->setCheckable(true);
        action->setChecked(i == current);
        action->setData(i);
    }
    return menu;
}

int DomBracketPresetMenu::presetOf(const QAction& chosen)
{
    // An action without data would read as 0, the first preset, so pass only entries built by
    // make.
    return chosen.data().toInt();
}

} // namespace veltrane
