// The news panel's dock and its headlines: asked when the panel opens and on every
// 30-second feed poll, and handed to the panel whole.
#include "shell/MainShellWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "panels/framework/NewsPanelWindow.h"
#include "shell/ShellContextState.h"
#include "shell/ShellFeedHelpers.h"
#include "shell/ShellPanelHelpers.h"

#include <DockManager.h>
#include <DockWidget.h>

namespace veltrane {

namespace {

constexpr PanelDockSpec kNewsPanelDock{"headlines", "news-panel", "News"};
constexpr char kHeadlinesPath[] = "/api/news";
constexpr int kHeadlinesTimeoutMs = 9000;

ads::CDockWidget* createNewsPanelDock(MainShellWindow* win)
{
    NewsPanelWindow* window = nullptr;
    ads::CDockWidget* dock = makeSingletonDock(win, kNewsPanelDock, [&](ads::CDockWidget* parent) {
        return window = new NewsPanelWindow(win->symbolBus, parent);
    });
    win->contextState->newsPanelWindow = window;
    // The panel shows headlines at once rather than after the next poll.
    fetchHeadlines(win);
    return dock;
}

} // namespace

void MainShellWindow::onAddHeadlinesPanel()
{
    openBuiltPanel(this, QString::fromLatin1(kNewsPanelDock.key), &createNewsPanelDock,
                   tabBeside(this, {"newsFeed", "econCalendar"}, ads::BottomDockWidgetArea));
}

void ensureHeadlinesFetcher(MainShellWindow* win)
{
    if (win->contextState->headlinesFetcher)
        return;
    win->contextState->headlinesFetcher = new PanelDataFetcher(win);
    QObject::connect(win->contextState->headlinesFetcher, &PanelDataFetcher::fetched, win, &MainShellWindow::onHeadlinesFetched);
}

void fetchHeadlines(MainShellWindow* win)
{
    ensureHeadlinesFetcher(win);
    win->contextState->headlinesFetcher->fetch(QString::fromLatin1(kHeadlinesPath), kHeadlinesTimeoutMs);
}

void feedNewsPanel(MainShellWindow* win, const QByteArray& body)
{
    if (!win->contextState->newsPanelWindow)
        return;
    if (std::optional<std::vector<NewsItem>> items = parseNewsHeadlines(body))
        win->contextState->newsPanelWindow->newsModel()->setItems(std::move(*items));
}

} // namespace veltrane
