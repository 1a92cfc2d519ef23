#include "shell/NewsPanelDock.h"

#include "panels/framework/NewsPanelWindow.h"
#include "shell/MainShellWindow.h"
#include "shell/ShellContextState.h"
#include "shell/ShellFeedHelpers.h"
#include "shell/ShellInvoke.h"
#include "shell/ShellPanelHelpers.h"

#include <DockManager.h>
#include <DockWidget.h>

namespace veltrane {

namespace {

constexpr PanelDockSpec kNewsPanelDock{"headlines", "news-panel", "News"};

ads::CDockWidget* createNewsPanelDock(MainShellWindow* win)
{
    NewsPanelWindow* window = nullptr;
    ads::CDockWidget* dock = makeSingletonDock(win, kNewsPanelDock, [&](ads::CDockWidget* parent) {
        return window = new NewsPanelWindow(groupSymbolBusFor(*win, parent), parent);
    });
    win->contextState->newsPanelWindow = window;
    // The panel shows headlines at once rather than after the next poll.
    fetchHeadlines(win);
    return dock;
}

} // namespace

NewsPanelDock::NewsPanelDock(MainShellWindow& shell) : shell_(shell) {}

void NewsPanelDock::onAddHeadlinesPanel()
{
    openBuiltPanel(&shell_, QString::fromLatin1(kNewsPanelDock.key), &createNewsPanelDock,
                   tabBeside(&shell_, {"newsFeed", "econCalendar"}, ads::BottomDockWidgetArea));
}

} // namespace veltrane
