#pragma once

// A dock's link group as the panel framework keeps it: the manager's entry under the
// dock's object name, and the tab's "linkGroup" property that the tab style colours.

#include "marketdata/LinkGroupManager.h"

#include <DockWidget.h>
#include <DockWidgetTab.h>

#include <QStyle>

namespace veltrane {

// `group` is 0 (none) to 7; a null manager or dock does nothing.
inline void setDockLinkGroup(LinkGroupManager* manager, ads::CDockWidget* dock, int group)
{
    if (!manager || !dock || group < 0 || group > LinkGroupManager::kMaxGroup)
        return;
    manager->assign(dock->objectName(), group);
    ads::CDockWidgetTab* tab = dock->tabWidget();
    if (!tab)
        return;
    tab->setProperty("linkGroup", group);
    // The property only reaches the style sheet through a fresh polish.
    tab->style()->unpolish(tab);
    tab->style()->polish(tab);
}

} // namespace veltrane
