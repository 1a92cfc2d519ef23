// Reading a built menu without opening it: its entries' texts and the entry at the end of
// a path of texts through the submenus.
#pragma once

#include <QAction>
#include <QMenu>
#include <QStringList>

namespace veltrane::testing_support {

// Separators read "--".
inline QStringList chartMenuTexts(const QMenu& menu)
{
    QStringList out;
    for (QAction* action : menu.actions())
        out << (action->isSeparator() ? QStringLiteral("--") : action->text());
    return out;
}

// Null when absent.
inline QAction* chartMenuActionAt(const QMenu& menu, const QStringList& path)
{
    const QMenu* level = &menu;
    QAction* found = nullptr;
    for (const QString& text : path) {
        if (!level)
            return nullptr;
        found = nullptr;
        for (QAction* action : level->actions())
            if (!action->isSeparator() && action->text() == text)
                found = action;
        if (!found)
            return nullptr;
        level = found->menu();
    }
    return found;
}

} // namespace veltrane::testing_support
