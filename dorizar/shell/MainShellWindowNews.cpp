// The news panel's dock and its headlines: asked when the panel opens and on every
// 30-second feed poll, and handed to the panel whole.
#include "shell/MainShellWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "panels/framework/NewsPanelWindow.h"
#include "shell/ShellContextState.h"

#include <DockManager.h>
#include <DockWidget.h>

namespace veltrane {

namespace {

constexpr MainShellWindow::PanelDockSpec kNewsPanelDock{"headlines", "news-panel", "News"};
constexpr char kHeadlinesPath[] = "/api/news";
constexpr int kHeadlinesTimeoutMs = 9000;

} // namespace

ads::CDockWidget* MainShellWindow::createNewsPanelDock()
{
    NewsPanelWindow* window = nullptr;
    ads::CDockWidget* dock = makeSingletonDock(kNewsPanelDock, [&](ads::CDockWidget* parent) {
        return window = new NewsPanelWindow(symbolBus, parent);
    });
    contextState->newsPanelWindow = window;
    // The panel shows headlines at once rather than after the next poll.
    fetchHeadlines();
    return dock;
}

void MainShellWindow::onAddHeadlinesPanel()
{
    openBuiltPanel(QString::fromLatin1(kNewsPanelDock.key), &MainShellWindow::createNewsPanelDock,
                   tabBeside({"newsFeed", "econCalendar"}, ads::BottomDockWidgetArea));
}

void MainShellWindow::ensureHeadlinesFetcher()
{
    if (contextState->headlinesFetcher)
        return;
    contextState->headlinesFetcher = new PanelDataFetcher(this);
    connect(contextState->headlinesFetcher, &PanelDataFetcher::fetched, this, &MainShellWindow::onHeadlinesFetched);
}

void MainShellWindow::fetchHeadlines()
{
    ensureHeadlinesFetcher();
    contextState->headlinesFetcher->fetch(QString::fromLatin1(kHeadlinesPath), kHeadlinesTimeoutMs);
}

void MainShellWindow::feedNewsPanel(const QByteArray& body)
{
    if (!contextState->newsPanelWindow)
        return;
    if (std::optional<std::vector<NewsItem>> items = parseNewsHeadlines(body))
        contextState->newsPanelWindow->newsModel()->setItems(std::move(*items));
}

} // namespace veltrane
