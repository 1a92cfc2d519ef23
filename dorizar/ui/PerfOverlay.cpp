/*
 * Draws a small translucent box of tick timing, paint times, memory and heartbeats over its
 * parent. Showing and hiding the widget starts and stops the refresh timer. Each tick samples the
 * clock and the memory reader and asks for a repaint, and paintEvent draws the lines that lines()
 * builds from those samples and the two paint-time windows. The windows are held as plain pointers
 * that the overlay does not own, so they must outlive its use of them.
 */
#include "ui/PerfOverlay.h"

#include "ui/PaintTimeWindow.h"
#include "ui/PaintedText.h"
#include "ui/ProcessMemory.h"
#include "ui/UiFont.h"
#include "ui/UiPalette.h"

#include <QDateTime>
#include <QPainter>
#include <QTimer>

namespace veltrane {

namespace {

constexpr double kPerfSmoothing = 0.8;
constexpr double kLadderSlowP95Ms = 33.0;

const QColor kPerfBoxFill(16, 16, 22, 215);
const QColor kPerfBoxBorder(70, 200, 208, 200);
const QColor kPerfGrey(160, 160, 168);
const QColor kPerfTeal(70, 200, 208);
const QColor kPerfMemoryText(208, 208, 214);
const QColor kPerfFast(0x46, 0xc8, 0xd0);
const QColor kPerfSlow(0xff, 0xc0, 0x4a);
const QColor kPerfStalled(0xff, 0x5a, 0x5a);

QColor perfGrey() { return isLightTheme() ? uiPalette().textMuted : kPerfGrey; }
QColor perfTeal() { return isLightTheme() ? uiPalette().positive : kPerfTeal; }
QColor perfMemoryText() { return isLightTheme() ? uiPalette().textSecondary : kPerfMemoryText; }

// Both bounds are inclusive: 30 fps is fast, 29.9 slow and 14.9 stalled. These three colours are
// the same in both themes.
QColor perfResponsivenessColour(double fps)
{
    if (fps >= 30)
        return kPerfFast;
    if (fps >= 15)
        return kPerfSlow;
    return kPerfStalled;
}

std::optional<PaintPercentiles> perfWindowPercentiles(const PaintTimeWindow* window)
{
    // A null window gives no percentiles, which lines() shows as no paints yet.
    return window ? paintPercentiles(window->stats().samples()) : std::nullopt;
}

QString perfPercentileText(const PaintPercentiles& p)
{
    return QStringLiteral("%1/%2ms p50/p95").arg(QString::number(p.p50, 'f', 1), QString::number(p.p95, 'f', 1));
}

} // namespace

PerfOverlay::PerfOverlay(std::optional<QString> engineVersion, QWidget* parent)
    : QWidget(parent),
      engineVersion_(std::move(engineVersion)),
      refreshTimer_(new QTimer(this)),
      nowMs_([] { return QDateTime::currentMSecsSinceEpoch(); }),
      workingSetBytes_([] { return processWorkingSetBytes(); }),
      chartTimes_(&chartPaintTimes()),
      domTimes_(&domPaintTimes())
{
    // Clicks go through to the widgets beneath the box.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(kWidth, kHeight);
    refreshTimer_->setInterval(kRefreshMs);
    connect(refreshTimer_, &QTimer::timeout, this, &PerfOverlay::onRefreshTick);
    hide();
    if (qEnvironmentVariable(kShowEnvVar) == QLatin1String("1")) {
        // Waits for the event loop, so the overlay is shown only after construction has finished.
        // With this as context, the call is dropped if the overlay is destroyed first.
        QTimer::singleShot(0, this, [this] {
            show();
            raise();
        });
    }
}

PerfOverlay::~PerfOverlay() = default;

void PerfOverlay::setClock(std::function<int64_t()> nowMs) { nowMs_ = std::move(nowMs); }

void PerfOverlay::setMemoryReader(std::function<uint64_t()> workingSetBytes)
{
    workingSetBytes_ = std::move(workingSetBytes);
}

void PerfOverlay::setPaintTimeSources(const PaintTimeWindow* chart, const PaintTimeWindow* dom)
{
    chartTimes_ = chart;
    domTimes_ = dom;
}

bool PerfOverlay::isRefreshing() const { return refreshTimer_->isActive(); }

void PerfOverlay::onHeartbeat() { ++heartbeats_; }

void PerfOverlay::onRefreshTick()
{
    const int64_t now = nowMs_();
    // Zero means no earlier tick since the overlay was shown, so the first tick only notes the
    // time.
    if (lastTickMs_ > 0) {
        const double interval = double(now - lastTickMs_);
        // The first interval is taken whole, later ones move the average by a fifth: 100 ms
        // followed by an interval of 200 ms gives 0.8 * 100 + 0.2 * 200 = 120 ms.
        tickMs_ = tickMs_ == 0 ? interval : kPerfSmoothing * tickMs_ + (1 - kPerfSmoothing) * interval;
    }
    lastTickMs_ = now;
    rssKiB_ = workingSetBytes_() / 1024;
    update();
}

void PerfOverlay::onToggleRequested()
{
    if (isVisible()) {
        hide();
        return;
    }
    placeAtTopRight();
    raise();
    show();
}

void PerfOverlay::placeAtTopRight()
{
    // Without a parent the overlay stays where it is.
    if (parentWidget())
        move(parentWidget()->width() - width() - kRightMargin, kTop);
}

void PerfOverlay::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    placeAtTopRight();
    // Keeps the time spent hidden from counting as one huge interval. tickMs_ is left alone, so
    // the average carries on from before.
    lastTickMs_ = 0;
    // Starting a timer that already runs would begin its interval anew.
    if (!refreshTimer_->isActive())
        refreshTimer_->start();
}

void PerfOverlay::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    refreshTimer_->stop();
}

QList<PerfOverlay::Line> PerfOverlay::lines() const
{
    QList<Line> out;
    out.append({QStringLiteral("PERF"), {8, 14}, 8, false, perfGrey()});

    // Guards the division before any interval is known; the rate then reads 0 and takes the
    // stalled colour. An average of 40 ms gives 25 fps.
    const double fps = tickMs_ <= 0.001 ? 0.0 : 1000.0 / tickMs_;
    out.append({QStringLiteral("%1 ms   %2 fps").arg(QString::number(tickMs_, 'f', 1),
                                                     QString::number(fps, 'f', 0)), {8, 30}, 10, true,
                perfResponsivenessColour(fps)});

    if (const auto chart = perfWindowPercentiles(chartTimes_))
        out.append({QStringLiteral("chart ") + perfPercentileText(*chart), {8, 44}, 8, false, perfTeal()});
    else
        out.append({QStringLiteral("chart: no paints yet"), {8, 44}, 8, false, perfGrey()});

    if (const auto dom = perfWindowPercentiles(domTimes_)) {
        // Only a p95 above the limit is accented; exactly 33.0 ms keeps the normal colour.
        const QColor colour = dom->p95 > kLadderSlowP95Ms ? uiPalette().accent : perfTeal();
        out.append({QStringLiteral("DOM   ") + perfPercentileText(*dom), {8, 58}, 8, false, colour});
    } else {
        out.append({QStringLiteral("DOM: no paints yet"), {8, 58}, 8, false, perfGrey()});
    }

    // rssKiB_ was already divided by 1024 once: 1536 KiB shows as 1.5 MB.
    out.append({QStringLiteral("%1 MB  RSS").arg(double(rssKiB_) / 1024.0, 0, 'f', 1), {8, 72}, 8, false,
                perfMemoryText()});
    out.append({QStringLiteral("heartbeats: %1").arg(heartbeats_), {8, 86}, 8, false, perfMemoryText()});
    // Positions are fixed, so this optional line comes last and leaves no gap when there is no
    // version.
    if (engineVersion_)
        out.append({QStringLiteral("engine v%1").arg(*engineVersion_), {8, 100}, 8, false, perfMemoryText()});
    return out;
}

void PerfOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kPerfBoxBorder, 1));
    painter.setBrush(kPerfBoxFill);
    // Drawn one pixel inside the widget, so the border and its smoothed edge are not cut off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    for (const Line& line : lines()) {
        painter.setFont(uiFont(line.pointSize, line.bold));
        painter.setPen(line.colour);
        drawText(painter, line.at, line.text);
    }
}

} // namespace veltrane
