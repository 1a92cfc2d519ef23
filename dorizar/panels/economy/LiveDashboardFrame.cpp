#include "panels/economy/LiveDashboardFrame.h"

#include "marketdata/PanelDataFetcher.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace veltrane {

LiveDashboardFrame::LiveDashboardFrame(EngineHandle* context, const LiveDashboardTexts& texts, const QString& path,
                                       int refreshIntervalMs, QWidget* parent)
    : QWidget(parent), context_(context), texts_(texts), path_(path), statusText_(QString::fromUtf8(texts.connecting))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    fetcher_ = new PanelDataFetcher(this);
    connect(fetcher_, &PanelDataFetcher::fetched, this, &LiveDashboardFrame::onFetched);
    connect(fetcher_, &PanelDataFetcher::failed, this, &LiveDashboardFrame::onFetchFailed);
    if (refreshIntervalMs > 0) {
        refreshTimer_ = new QTimer(this);
        connect(refreshTimer_, &QTimer::timeout, this, &LiveDashboardFrame::refresh);
        refreshTimer_->start(refreshIntervalMs);
    }
    flashTimer_ = new QTimer(this);
    flashTimer_->setInterval(kFlashTickMs);
    connect(flashTimer_, &QTimer::timeout, this, &LiveDashboardFrame::onFlashTick);
    refresh();
}

LiveDashboardFrame::~LiveDashboardFrame() = default;

void LiveDashboardFrame::refresh()
{
    fetcher_->fetch(path_, kFetchTimeoutMs);
}

void LiveDashboardFrame::onFetched(const QByteArray& body)
{
    const std::optional<QJsonObject> answer = readPanelAnswer(body, PanelGeneration::First);
    if (!answer) {
        onFetchFailed(QString::fromLatin1(kFrameBadJson));
        return;
    }
    const int rows = readAnswer(*answer, dense::nowMs());
    if (!flashUntil_.isEmpty() && !flashTimer_->isActive())
        flashTimer_->start();
    statusText_ = rows == 0 ? QString::fromLatin1(kFrameNoData) : liveWord();
    update();
}

void LiveDashboardFrame::onFetchFailed(const QString& reason)
{
    noteFailure(reason);
    PanelFrameStatus words;
    words.hasData = holdsRows();
    words.fail(texts_.wording, reason);
    statusText_ = words.status;
    update();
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
    update();
    if (!ahead)
        flashTimer_->stop();
}

dense::ColoredText LiveDashboardFrame::headerStatus(std::int64_t) const
{
    const UiPalette& palette = uiPalette();
    return {statusText_, statusText_ == QLatin1String(kFrameLive) ? palette.statusOk : palette.textMuted};
}

QColor LiveDashboardFrame::fillColor() const
{
    return uiPalette().appBackground;
}

void LiveDashboardFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const int W = width();
    const int H = height();
    painter.fillRect(rect(), fillColor());
    const std::int64_t now = dense::nowMs();
    const dense::ColoredText status = headerStatus(now);
    const int h0 = dense::drawPanelHeader(painter, W, headerTitle(), status.text, status.color);
    if (!hasBody()) {
        const bool offline = statusText_.startsWith(QLatin1String(kFrameOffline));
        dense::drawEmptyState(painter, QRect(16, h0, W - 32, H - h0),
                              offline ? statusText_ : QString::fromUtf8(texts_.awaiting));
        return;
    }
    paintBody(painter, h0, now);
    const LiveDashboardFooter foot = footer();
    dense::drawLegendFooter(painter, rect(), foot.caption, foot.legend);
}

int LiveDashboardFrame::drawBand(QPainter& painter, int top, const QString& text) const
{
    return dense::drawSectionHeader(painter, 10, top + 4, width() - 20, text, 15);
}

} // namespace veltrane
