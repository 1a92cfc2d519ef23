/*
 * Shared base for polled tables: fits rows into the panel height, tells subclasses through
 * onRowsShown when rows are ready, and words the status texts. An answer cancels a pending retry,
 * while a failure arms one, which calls refresh again. The retry and clock timers exist only with
 * retryAndClock set, so the retry timer is tested before use.
 */
#include "panels/economy/MacroTableFrame.h"

#include "marketdata/PanelDataFetcher.h"
#include "ui/Translate.h"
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

// Rows shrink before any are dropped. With y0 0, height 232 and 20 rows, avail is 200; 200 / 20
// gives 10, raised to 13, so 15 rows are visible.
MacroRowFit fitMacroRows(int y0, int height, int rowCount)
{
    MacroRowFit fit;
    fit.firstY = y0 + 15;
    const int avail = height - kMacroFooterRows - fit.firstY;
    if (rowCount * kMacroRowHeight > avail)
        fit.rowHeight = std::max(avail / std::max(rowCount, 1), kMacroMinRowHeight);
    // A panel too short for the footer makes avail negative; the clamp turns that into zero rows.
    fit.visible = std::min(std::max(avail / fit.rowHeight, 0), rowCount);
    return fit;
}

QString macroShowingPrefix(const MacroRowFit& fit, int rowCount)
{
    if (fit.visible >= rowCount)
        return {};
    return translate(QStringLiteral("showing %1/%2 - ")).arg(QString::number(fit.visible), QString::number(rowCount));
}

MacroTableFrame::MacroTableFrame(EngineHandle* engine, const MacroTableOptions& options, QWidget* parent)
    : PolledPanel(engine,
                  {options.path, options.refreshIntervalMs, PanelGeneration::First, options.wording,
                   options.fetchWhileShown ? Hidden::Waits : Hidden::Polls, options.timeoutMs},
                  parent),
      options_(options)
{
    // Qt skips erasing the background, so painting must cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (options_.retryAndClock) {
        retryTimer_ = new QTimer(this);
        retryTimer_->setSingleShot(true);
        retryTimer_->setInterval(kRetryIntervalMs);
        connect(retryTimer_, &QTimer::timeout, this, &MacroTableFrame::refresh);
        clockTimer_ = new QTimer(this);
        connect(clockTimer_, &QTimer::timeout, this, &MacroTableFrame::repaintContent);
        clockTimer_->start(kClockIntervalMs);
    }
}

void MacroTableFrame::afterAnswer()
{
    if (retryTimer_)
        retryTimer_->stop();
    if (frame_.hasData)
        onRowsShown(true);
}

void MacroTableFrame::afterFailure(const QString& /*reason*/)
{
    if (options_.upstreamDown && fetcher()->lastStatus() == kUpstreamDownStatus)
        frame_.fail(options_.wording, QString::fromUtf8(options_.upstreamDown));
    // A failure during a pending retry keeps the earlier deadline instead of pushing it back.
    if (retryTimer_ && !retryTimer_->isActive())
        retryTimer_->start();
}

void MacroTableFrame::showEvent(QShowEvent* event)
{
    PolledPanel::showEvent(event);
    // Rows already held are announced again on show, with false marking that no new answer
    // arrived.
    if (holdsRows())
        onRowsShown(false);
}

void MacroTableFrame::repaintContent()
{
    dirty = true;
    update();
}

dense::ColoredText MacroTableFrame::headerStatus(qint64 asOfMs) const
{
    if (holdsRows() && frame_.status == QLatin1String(kFrameLive))
        return panelStatusPill(asOfMs, true, QString(), dense::nowMs());
    return {frame_.status, uiPalette().textMuted};
}

QString MacroTableFrame::emptyMessage(const QString& waitingText) const
{
    // Matches by prefix, so an offline status with trailing detail is shown whole.
    return frame_.status.startsWith(QLatin1String(kFrameOffline)) ? frame_.status : waitingText;
}

} // namespace veltrane
