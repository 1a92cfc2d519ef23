#include "panels/economy/LiveDashboardFrame.h"

#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace veltrane {

LiveDashboardFrame::LiveDashboardFrame(EngineHandle* context, const LiveDashboardTexts& texts, const QString& path,
                                       int refreshIntervalMs, QWidget* parent)
    : PolledPanel(context, {path, refreshIntervalMs, PanelGeneration::First, texts.wording}, parent), texts_(texts),
      path_(path)
{
    frame_.status = QString::fromUtf8(texts.connecting);
    setAttribute(Qt::WA_OpaquePaintEvent);
    flashTimer_ = new QTimer(this);
    flashTimer_->setInterval(kFlashTickMs);
    connect(flashTimer_, &QTimer::timeout, this, &LiveDashboardFrame::onFlashTick);
}

LiveDashboardFrame::~LiveDashboardFrame() = default;

bool LiveDashboardFrame::readAnswer(const QJsonObject& answer)
{
    const int rows = readRows(answer, dense::nowMs());
    if (!flashUntil_.isEmpty() && !flashTimer_->isActive())
        flashTimer_->start();
    return rows > 0;
}

void LiveDashboardFrame::afterAnswer()
{
    if (frame_.hasData)
        frame_.status = liveWord();
}

void LiveDashboardFrame::afterFailure(const QString& reason)
{
    noteFailure(reason);
}

void LiveDashboardFrame::flash(const QString& key, int direction, std::int64_t nowMs)
{
    flashUntil_.insert(key, nowMs + kFlashMs);
    flashDir_.insert(key, direction);
}

void LiveDashboardFrame::onFlashTick()
{
    const std::int64_t now = dense::nowMs();
    const bool ahead = std::any_of(flashUntil_.cbegin(), flashUntil_.cend(), [now](std::int64_t d) { return d > now; });
    markContentDirty();
    if (!ahead)
        flashTimer_->stop();
}

dense::ColoredText LiveDashboardFrame::headerStatus(std::int64_t) const
{
    const UiPalette& palette = uiPalette();
    return {frame_.status, frame_.status == QLatin1String(kFrameLive) ? palette.statusOk : palette.textMuted};
}

QColor LiveDashboardFrame::fillColor() const
{
    return uiPalette().appBackground;
}

void LiveDashboardFrame::paintContent(QPainter& painter, const QRect& rect)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const int W = rect.width();
    const int H = rect.height();
    painter.fillRect(rect, fillColor());
    const std::int64_t now = dense::nowMs();
    const dense::ColoredText status = headerStatus(now);
    const int h0 = dense::drawPanelHeader(painter, W, headerTitle(), status.text, status.color);
    if (!hasBody()) {
        const bool offline = frame_.status.startsWith(QLatin1String(kFrameOffline));
        dense::drawEmptyState(painter, QRect(16, h0, W - 32, H - h0),
                              offline ? frame_.status : QString::fromUtf8(texts_.awaiting));
        return;
    }
    paintBody(painter, h0, now);
    const LiveDashboardFooter foot = footer();
    dense::drawLegendFooter(painter, rect, foot.caption, foot.legend, foot.translated);
}

int LiveDashboardFrame::drawBand(QPainter& painter, int top, const QString& text) const
{
    return dense::drawSectionHeader(painter, 10, top + 4, width() - 20, text, 15);
}

} // namespace veltrane
