/*
 * Fetches several filings feeds, keeps a separate state for each and merges their rows into one
 * table. A timer calls refresh, each fetcher reports back with its feed's index, and a good answer
 * replaces that feed's rows and rebuilds the merged list. Choosing a view by key or chip rebuilds
 * the same list with a filter. Feeds, fetchers and states are parallel lists sharing one index,
 * and each row carries that index to find its label and tab. Painting also records the chip
 * rectangles that mouse presses are tested against.
 */
#include "panels/ownership/EdgarSheetWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "panels/ownership/FilingsTape.h"
#include "ui/InterfaceTexts.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace veltrane {

namespace {

constexpr int kSheetTimeoutMs = 9000;
constexpr int kSheetRefreshMs = 600000;
constexpr int kSheetRowHeight = 17;
// Filled with the healthy and the total feed count; statusText uses it as it stands, while
// paintContent translates it first.
constexpr char kSheetFeedsTemplate[] = "%1/%2 FEEDS";

// Takes the zero-based tab of a feed, not the view number, which is one higher.
QColor tabColour(int tab)
{
    const UiPalette& palette = uiPalette();
    switch (tab) {
    case 0:
        return palette.positive;
    case 1:
        return palette.negative;
    case 2:
        return palette.accent;
    default:
        return palette.textSecondary;
    }
}

} // namespace

// Creates one fetcher and one state per feed. The callbacks capture the feed's index, so the feed
// list must keep its order and length afterwards.
EdgarSheetWindow::EdgarSheetWindow(EngineHandle* engine, const QString& title, QList<Feed> feeds, QStringList tabs,
                                   const QString& caption, QWidget* parent)
    : PerfPanel(parent),
      engine_(engine),
      title_(title),
      feeds_(std::move(feeds)),
      tabs_(std::move(tabs)),
      caption_(caption)
{
    setMinimumSize(420, 300);
    // Qt no longer clears the background with this attribute, so paintContent has to fill the
    // whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The number keys reach this panel only once it has focus, which a click gives it.
    setFocusPolicy(Qt::ClickFocus);
    feedStates_.resize(feeds_.size());
    for (int index = 0; index < feeds_.size(); ++index) {
        auto* fetcher = new PanelDataFetcher(this);
        connect(fetcher, &PanelDataFetcher::fetched, this,
                [this, index](const QByteArray& body) { onFeedFetched(index, body); });
        connect(fetcher, &PanelDataFetcher::failed, this,
                [this, index](const QString& reason) { onFeedFailed(index, reason); });
        fetchers_.append(fetcher);
    }
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &EdgarSheetWindow::refresh);
    timer_->start(kSheetRefreshMs);
    // The timer first fires after a full interval, so the first load is started here.
    refresh();
}

// Starts a request for each feed and leaves the states untouched, so earlier rows stay on screen
// meanwhile.
void EdgarSheetWindow::refresh()
{
    for (int index = 0; index < feeds_.size(); ++index)
        fetchers_.at(index)->fetch(feeds_.at(index).path, kSheetTimeoutMs);
}

void EdgarSheetWindow::onFeedFetched(int index, const QByteArray& body)
{
    if (index < 0 || index >= feeds_.size())
        return;
    std::optional<FilingsDocument> document = readFilingsDocument(body, FilingsReader::Sheet);
    // An unreadable body counts as a failed fetch, and the feed keeps its last good rows.
    if (!document) {
        onFeedFailed(index, QString::fromLatin1(kFilingsBadJson));
        return;
    }
    FeedState& state = feedStates_[index];
    state.rows = std::move(document->rows);
    // Once merged, a row no longer shows which feed it came from; this index is what the filter,
    // the sort and the label lookup rely on.
    for (FilingRow& row : state.rows)
        row.feedIndex = index;
    state.total = document->totalCount;
    state.answered = true;
    state.down = false;
    state.lastOkMs = dense::nowMs();
    rebuildRows();
}

// Only marks the feed as down. Its rows, total and last good time remain, so the merged list needs
// no rebuild, just a repaint; the next good answer clears the mark.
void EdgarSheetWindow::onFeedFailed(int index, const QString&)
{
    if (index < 0 || index >= feeds_.size())
        return;
    feedStates_[index].down = true;
    markContentDirty();
}

// View 0 shows everything and view n shows tab n - 1. Three tabs allow views 0 to 3, while fewer
// than two tabs leave only view 0.
int EdgarSheetWindow::highestView() const
{
    return tabs_.size() >= 2 ? int(tabs_.size()) : 0;
}

// Out-of-range views are clamped: with three tabs, 7 becomes 3. Choosing the current view again
// does no work.
void EdgarSheetWindow::selectView(int view)
{
    const int clamped = std::clamp(view, 0, highestView());
    if (clamped == view_)
        return;
    view_ = clamped;
    rebuildRows();
}

// Must run after a change to the view or to a feed's rows, since painting and rowTexts read only
// the merged copy.
void EdgarSheetWindow::rebuildRows()
{
    mergedRows_.clear();
    for (const FeedState& state : feedStates_) {
        for (const FilingRow& row : state.rows) {
            if (view_ > 0 && feeds_.at(row.feedIndex).tab + 1 != view_)
                continue;
            mergedRows_.append(row);
        }
    }
    // Newest first; one date keeps feed order, and one feed its document order.
    std::stable_sort(mergedRows_.begin(), mergedRows_.end(), [](const FilingRow& a, const FilingRow& b) {
        if (a.date == b.date)
            return a.feedIndex < b.feedIndex;
        // Dates are compared as text, which means newest first for year-first, zero-padded dates;
        // rows without a date go last.
        return a.date > b.date;
    });
    markContentDirty();
}

PanelDataState EdgarSheetWindow::dataState() const
{
    // The explicit empty check is needed because all_of is true for an empty list, which would
    // pass for answered.
    const bool allAnswered = !feedStates_.isEmpty()
                             && std::all_of(feedStates_.begin(), feedStates_.end(),
                                            [](const FeedState& state) { return state.answered; });
    const bool anyDown =
        std::any_of(feedStates_.begin(), feedStates_.end(), [](const FeedState& state) { return state.down; });
    return panelDataStateOf(allAnswered, !mergedRows_.isEmpty(), anyDown);
}

int EdgarSheetWindow::healthyFeeds() const
{
    return int(std::count_if(feedStates_.begin(), feedStates_.end(),
                             [](const FeedState& state) { return state.answered && !state.down; }));
}

bool EdgarSheetWindow::anyAnswered() const
{
    return std::any_of(feedStates_.begin(), feedStates_.end(), [](const FeedState& state) { return state.answered; });
}

// Offline until a first feed answers, live when all are healthy, otherwise a count: two healthy
// feeds of three give "2/3 FEEDS".
QString EdgarSheetWindow::statusText() const
{
    if (feeds_.isEmpty() || !anyAnswered())
        return QString::fromLatin1(dense::kStatusOffline);
    const int healthy = healthyFeeds();
    if (healthy == feeds_.size())
        return QString::fromLatin1(dense::kStatusLive);
    return QString::fromLatin1(kSheetFeedsTemplate).arg(QString::number(healthy), QString::number(feeds_.size()));
}

// Shows the total each document reports, whatever view is chosen. A feed that has not answered yet
// shows "-", and one that failed later keeps its last total.
QString EdgarSheetWindow::feedCountsText() const
{
    QStringList parts;
    for (int index = 0; index < feeds_.size(); ++index) {
        const FeedState& state = feedStates_.at(index);
        parts.append(translate(feeds_.at(index).label) + QLatin1Char(' ') +
                     (state.answered ? QString::number(state.total) : QStringLiteral("-")));
    }
    return parts.join(QStringLiteral(" · "));
}

QStringList EdgarSheetWindow::rowTexts() const
{
    QStringList texts;
    texts.reserve(mergedRows_.size());
    for (const FilingRow& row : mergedRows_) {
        // One arg call with all five texts fills the places in a single pass, so a percent sign
        // and digit inside a filing's text is not taken for a placeholder.
        texts.append(QStringLiteral("%1 | %2 | %3 | %4 | %5")
                         .arg(row.date, feeds_.at(row.feedIndex).label,
                              row.ticker.isEmpty() ? QStringLiteral("-") : row.ticker,
                              row.isNew ? QStringLiteral("NEW") : QStringLiteral("AMD"), row.detail));
    }
    return texts;
}

void EdgarSheetWindow::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Key 1 selects view 0, so three tabs use keys 1 to 4. Other keys go on to the base class.
    if (tabs_.size() >= 2 && key >= Qt::Key_1 && key <= Qt::Key_9 && key - Qt::Key_1 <= tabs_.size()) {
        selectView(key - Qt::Key_1);
        event->accept();
        return;
    }
    PerfPanel::keyPressEvent(event);
}

void EdgarSheetWindow::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // The chip's position is the view number, because the strip starts with ALL.
    for (std::size_t chip = 0; chip < chipRects_.size(); ++chip) {
        if (chipRects_[chip].contains(at)) {
            selectView(int(chip));
            event->accept();
            return;
        }
    }
    PerfPanel::mousePressEvent(event);
}

void EdgarSheetWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, palette.appBackground);

    const int healthy = healthyFeeds();
    QString status = QString::fromLatin1(dense::kStatusOffline);
    QColor statusColour = palette.textMuted;
    if (anyAnswered() && healthy == feeds_.size()) {
        // Zero stands for no time found yet. The pill gets the oldest of the last good times, so
        // with 5000 and 3000 it is 3000 and one lagging feed is not hidden by a fresher one.
        std::int64_t oldest = 0;
        for (const FeedState& state : feedStates_) {
            if (state.answered && (oldest == 0 || state.lastOkMs < oldest))
                oldest = state.lastOkMs;
        }
        const dense::ColoredText pill = panelStatusPill(oldest, true, QString(), dense::nowMs());
        status = pill.text;
        statusColour = pill.color;
    } else if (anyAnswered()) {
        status = translate(QString::fromLatin1(kSheetFeedsTemplate)).arg(QString::number(healthy),
                                                                         QString::number(feeds_.size()));
        statusColour = palette.accent;
    }
    // Cleared before the early return below, so a panel without a tab strip has no chips left to
    // click.
    chipRects_.clear();
    int y = dense::drawPanelHeader(painter, rect.width(), title_, status, statusColour);
    if (!anyAnswered()) {
        dense::drawEmptyState(painter, QRect(rect.left() + 16, y, rect.width() - 32, rect.height() - y),
                              QStringLiteral("Couldn't reach the filings feeds"));
        return;
    }

    const int w = rect.width() - 20;
    painter.save();
    painter.setFont(filingsFont(painter, 8.0, false));
    painter.setPen(palette.textMuted);
    const QRect countsBox(10, y + 6, w, 26);
    const QString counts = feedCountsText();
    drawText(painter, countsBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, counts);
    // Measured while the small font is still set, so counts that wrap onto a second line push the
    // tabs and table down.
    y += 6 + painter.boundingRect(countsBox, Qt::AlignLeft | Qt::TextWordWrap, counts).height() + 4;
    painter.restore();

    if (tabs_.size() >= 2) {
        QStringList labels{QStringLiteral("ALL")};
        labels.append(tabs_);
        y = dense::drawTabStrip(painter, y, w, labels, view_, &chipRects_) + 2;
    }
    const std::vector<Qt::Alignment> left(5, Qt::AlignLeft);
    // With the 10 px margin and 4 px padding these widths put the columns at 14, 58, 182, 238 and
    // 272, the x positions paintRows uses; change both together.
    y = dense::drawColumnHeaders(painter, 10, y,
                                 w, {QStringLiteral("DATE"), QStringLiteral("TYPE"), QStringLiteral("TICKER"),
                                     QString(), QStringLiteral("FILING")},
                                 {44, 124, 56, 34, 0}, -1, left, 4, 4);
    if (mergedRows_.isEmpty())
        dense::drawEmptyState(painter, QRect(10, y, w, rect.height() - y - 17), QStringLiteral("No filings in this view"));
    else
        paintRows(painter, y, w, rect.height());
    dense::drawLegendFooter(painter, rect, caption_, {{QStringLiteral("new"), palette.positive}});
}

void EdgarSheetWindow::paintRows(QPainter& painter, int y, int width, int height) const
{
    const UiPalette& palette = uiPalette();
    // At a panel width of 420 the table is 400 wide and this gives 142; the floor of 60 keeps the
    // text width positive in a very narrow panel.
    const int detailWidth = std::max(width - 258, 60);
    const int align = Qt::AlignLeft | Qt::AlignVCenter;
    painter.save();
    for (int i = 0; i < mergedRows_.size(); ++i) {
        const int top = y + i * kSheetRowHeight;
        // The last row may start at height - 34 and is 17 high, which leaves the bottom 17 px to
        // the legend.
        if (top > height - 34)
            break;
        const FilingRow& row = mergedRows_.at(i);
        const Feed& feed = feeds_.at(row.feedIndex);
        dense::paintRowBackground(painter, QRect(10, top, width, kSheetRowHeight), i, 0.0, 0);

        painter.setFont(filingsFont(painter, 8.0, false));
        painter.setPen(palette.textDim);
        // A full date is cut to month and day, "2024-05-17" to "05-17"; a shorter text is shown
        // whole.
        drawText(painter, QRect(14, top, 40, kSheetRowHeight), align,
                         row.date.size() >= 10 ? row.date.mid(5, 5) : row.date);

        painter.setFont(filingsFont(painter, 8.0, true));
        painter.setPen(tabColour(feed.tab));
        drawText(painter, QRect(58, top, 116, kSheetRowHeight), align,
                         painter.fontMetrics().elidedText(translate(feed.label), Qt::ElideRight, 114));

        painter.setFont(filingsFont(painter, 8.5, true));
        painter.setPen(palette.textPrimary);
        // A filing's ticker and description as the filings feed gives them.
        drawDataText(painter, QRect(182, top, 48, kSheetRowHeight), align,
                         row.ticker.isEmpty() ? QStringLiteral("—") : row.ticker);

        painter.setFont(filingsFont(painter, 8.0, true));
        painter.setPen(row.isNew ? palette.positive : palette.textDim);
        drawText(painter, QRect(238, top, 30, kSheetRowHeight), align, filingKindText(row.isNew));

        painter.setFont(filingsFont(painter, 8.0, false));
        painter.setPen(palette.textMuted);
        drawDataText(painter, QRect(272, top, detailWidth - 8, kSheetRowHeight), align,
                         painter.fontMetrics().elidedText(row.detail, Qt::ElideRight, detailWidth - 10));
    }
    painter.restore();
}

} // namespace veltrane
