// The news panel's headlines: asked when the panel opens and on every 30-second feed
// poll, and handed to the panel whole.
#include "shell/MainShellWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "panels/framework/NewsPanelWindow.h"
#include "shell/ShellContextState.h"
#include "shell/ShellFeedHelpers.h"

namespace veltrane {

namespace {

constexpr char kHeadlinesPath[] = "/api/news";
constexpr int kHeadlinesTimeoutMs = 9000;

} // namespace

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
