// The bracket preset chip's menu: one checkable entry per preset of the ticket's table,
// the one in force checked, each carrying its index.
#pragma once

class QAction;
class QMenu;
class QWidget;

namespace veltrane {

class DomBracketPresetMenu {
public:
    // Not yet shown; `current` is the ticket's preset index (-1: a custom bracket, none checked).
    static QMenu* make(QWidget* parent, int current);
    // The preset an entry of that menu stands for.
    static int presetOf(const QAction& chosen);
};

} // namespace veltrane
