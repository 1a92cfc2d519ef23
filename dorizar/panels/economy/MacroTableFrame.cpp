#include "panels/economy/MacroTableFrame.h"

#include "marketdata/PanelDataFetcher.h"
#include "ui/UiPalette.h"

#include <QTimer>

#include <algorithm>

namespace veltrane {

namespace {

constexpr int kUpstreamDownStatus = 502;

constexpr int kMacroRowHeight = 16;
constexpr int kMacroMinRowHeight = 13;
constexpr int kMacroFooterRows = 17;

} // namespace

MacroRowFit fitMacroRows(int y0, int height, int rowCount)
{
    MacroRowFit fit;
    fit.firstY = y0 + 15;
    const int avail = height - kMacroFooterRows - fit.firstY;
    if (rowCount * kMacroRowHeight > avail)
        fit.rowHeight = std::max(avail / std::max(rowCount, 1), kMacroMinRowHeight);
    fit.visible = std::min(std::max(avail / fit.rowHeight, 0), rowCount);
    return fit;
}

QString macroShowingPrefix(const MacroRowFit& fit, int rowCount)
{
    if (fit.visible >= rowCount)
        return {};
    return QString::asprintf("showing %d/%d - ", fit.visible, rowCount);
}

MacroTableFrame::MacroTableFrame(EngineHandle* engine, const MacroTableOptions& options, QWidget* parent)
    : PerfPanel(parent), engine_(engine), options_(options), status_(QString::fromUtf8(kFrameConnecting))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    fetcher_ = new PanelDataFetcher(this);
    connect(fetcher_, &PanelDataFetcher::fetched, this, &MacroTableFrame::onFetched);
    connect(fetcher_, &PanelDataFetcher::failed, this, &MacroTableFrame::onFetchFailed);
    refreshTimer_ = new QTimer(this);
    connect(refreshTimer_, &QTimer::timeout, this, &MacroTableFrame::refresh);
    refreshTimer_->start(options_.refreshIntervalMs);
    if (options_.retryAndClock) {
        retryTimer_ = new QTimer(this);
        retryTimer_->setSingleShot(true);
        retryTimer_->setInterval(kRetryIntervalMs);
        connect(retryTimer_, &QTimer::timeout, this, &MacroTableFrame::refresh);
        clockTimer_ = new QTimer(this);
        connect(clockTimer_, &QTimer::timeout, this, &MacroTableFrame::repaintContent);
        clockTimer_->start(kClockIntervalMs);
    }
    refresh();
}

void MacroTableFrame::refresh()
{
    if (options_.fetchWhileShown && !isVisible())
        return;
    fetcher_->fetch(QString::fromLatin1(options_.path), options_.timeoutMs);
}

void MacroTableFrame::onFetched(const QByteArray& body)
{
    const std::optional<QJsonObject> answer = readPanelAnswer(body, PanelGeneration::First);
    if (!answer) {
        onFetchFailed(QString::fromLatin1(kFrameBadJson));
        return;
    }
    const bool hasRows = readRows(*answer);
    status_ = QString::fromLatin1(hasRows ? kFrameLive : kFrameNoData);
    if (retryTimer_)
        retryTimer_->stop();
    if (hasRows)
        onRowsShown(true);
    repaintContent();
}

void MacroTableFrame::onFetchFailed(const QString& reason)
{
    const bool upstream = options_.upstreamDown && fetcher_->lastStatus() == kUpstreamDownStatus;
    PanelFrameStatus words;
    words.hasData = holdsRows();
    words.fail(options_.wording, upstream ? QString::fromUtf8(options_.upstreamDown) : reason);
    status_ = words.status;
    if (retryTimer_ && !retryTimer_->isActive())
        retryTimer_->start();
    repaintContent();
}

void MacroTableFrame::showEvent(QShowEvent* event)
{
    PerfPanel::showEvent(event);
    if (holdsRows())
        onRowsShown(false);
    if (options_.fetchWhileShown)
        refresh();
}

void MacroTableFrame::repaintContent()
{
    dirty = true;
    update();
}

dense::ColoredText MacroTableFrame::headerStatus(qint64 asOfMs) const
{
    if (holdsRows() && status_ == QLatin1String(kFrameLive))
        return panelStatusPill(asOfMs, true, QString(), dense::nowMs());
    return {status_, uiPalette().textMuted};
}

QString MacroTableFrame::emptyMessage(const QString& waitingText) const
{
    return status_.startsWith(QLatin1String(kFrameOffline)) ? status_ : waitingText;
}

} // namespace veltrane
