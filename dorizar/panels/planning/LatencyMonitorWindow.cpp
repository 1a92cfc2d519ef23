/*
 * Keeps a rolling history of round-trip times, each stored with the age of the feed at that
 * moment, and grades the link from it. recordRtt, noteFeedTick and setConnectionState bring data
 * in; stats condenses the history, statusWord grades the result, and paintContent draws both with
 * a chart. Nothing is cached between paints: stats walks the history on each call. Times come from
 * clock_, so a sample's feed age and the current gap share one time base.
 */
#include "panels/planning/LatencyMonitorWindow.h"

#include "panels/statistics/PercentileOf.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace veltrane {

namespace {

QString msText(double value)
{
    return QStringLiteral("%1 ms").arg(value, 0, 'f', 1);
}

} // namespace

LatencyMonitorWindow::LatencyMonitorWindow(QWidget* parent)
    : PerfPanel(parent), clock_([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    setMinimumSize(560, 380);
    // Qt no longer clears the background with this attribute, so painting has to cover the area
    // itself; paintContent starts with a full fill for that reason.
    setAttribute(Qt::WA_OpaquePaintEvent);
    refreshTimer_ = new QTimer(this);
    refreshTimer_->setInterval(kRefreshMs);
    connect(refreshTimer_, &QTimer::timeout, this, &LatencyMonitorWindow::onRefresh);
    refreshTimer_->start();
}

// lastFeedTickMs_ and the stored samples are kept. A clock with another origin should therefore be
// set before the first tick, or gaps would mix two time bases.
void LatencyMonitorWindow::setClock(Clock clock)
{
    clock_ = std::move(clock);
}

QList<double> LatencyMonitorWindow::rtts() const
{
    QList<double> values;
    values.reserve(qsizetype(history_.size()));
    for (const RttSample& sample : history_)
        values.append(sample.rttMs);
    return values;
}

// Seconds since the last feed tick: a tick at 10000 read at 10750 gives 0.75. A stored time below
// 1 means no tick yet and gives 0, which looks like a fresh feed; statusWord tests for that case
// first.
double LatencyMonitorWindow::currentGapS() const
{
    return lastFeedTickMs_ >= 1 ? double(clock_() - lastFeedTickMs_) / 1000.0 : 0.0;
}

void LatencyMonitorWindow::recordRtt(double rttMs)
{
    // An unreadable or negative measurement is no measurement.
    if (!std::isfinite(rttMs) || rttMs < 0)
        return;
    // The feed age is frozen into the sample here, so a stall stays visible in the history after
    // the feed recovers.
    history_.push_back({clock_(), rttMs, currentGapS()});
    while (history_.size() > size_t(kKeptRtts))
        history_.pop_front();
    markContentDirty();
}

// Does not mark the content dirty; the new gap shows at the next refresh, sample or state change.
void LatencyMonitorWindow::noteFeedTick()
{
    lastFeedTickMs_ = clock_();
    ++feedTicks_;
}

// The history survives a disconnect: the figures and chart stay while the status reads OFFLINE.
void LatencyMonitorWindow::setConnectionState(bool connected)
{
    streamConnected_ = connected;
    markContentDirty();
}

// The feed gap grows while nothing arrives, so no event would announce it. The timer keeps the
// readout and status current.
void LatencyMonitorWindow::onRefresh()
{
    markContentDirty();
}

LatencyStats LatencyMonitorWindow::stats() const
{
    LatencyStats out;
    out.samples = int(history_.size());
    out.feedGapS = currentGapS();
    if (history_.empty())
        return out;
    std::vector<double> values;
    values.reserve(history_.size());
    double sum = 0;
    for (const RttSample& sample : history_) {
        values.push_back(sample.rttMs);
        sum += sample.rttMs;
        out.maxRtt = std::max(out.maxRtt, sample.rttMs);
        // Ends as the worst of the current gap and each stored age. A 6 s stall caught by one
        // sample is reported until that sample drops out of the history.
        out.feedGapS = std::max(out.feedGapS, sample.feedAgeS);
    }
    const double n = double(values.size());
    out.now = values.back();
    out.avg = sum / n;
    double squares = 0;
    for (double v : values)
        squares += (v - out.avg) * (v - out.avg);
    // Jitter is the population standard deviation, not the change between neighbouring samples, so
    // order does not matter: 10, 20 and 30 ms give sqrt(200 / 3) = 8.2 ms.
    out.jitter = std::sqrt(squares / n);
    out.p50 = percentileOf(values, 0.5);
    // values is given away here, so this has to stay the last use of it.
    out.p99 = percentileOf(std::move(values), 0.99);
    return out;
}

// The tests run in order of precedence, and the first match wins. Without samples the answer is
// LINK UP whatever the feed gap is. The limits are exclusive: a p99 of exactly kBreachMs is still
// WARN.
QString LatencyMonitorWindow::statusWord() const
{
    if (!streamConnected_)
        return QStringLiteral("OFFLINE");
    // A feed that has never ticked is not a healthy one.
    if (lastFeedTickMs_ < 1)
        return QStringLiteral("NO FEED");
    const LatencyStats s = stats();
    if (s.samples == 0)
        return QStringLiteral("LINK UP");
    if (s.p99 > kBreachMs || s.feedGapS > kStaleCritS)
        return QStringLiteral("CRIT");
    if (s.p99 > kCautionMs || s.feedGapS > kStaleWarnS)
        return QStringLiteral("WARN");
    return QStringLiteral("HEALTHY");
}

QColor LatencyMonitorWindow::statusColor() const
{
    const UiPalette& palette = uiPalette();
    const QString word = statusWord();
    if (word == QLatin1String("OFFLINE") || word == QLatin1String("NO FEED") || word == QLatin1String("CRIT"))
        return palette.statusError;
    if (word == QLatin1String("LINK UP"))
        return palette.statusWarn;
    if (word == QLatin1String("WARN"))
        return palette.accent;
    // A word not matched above gets the healthy colour, so a new bad state in statusWord needs its
    // own test here.
    return palette.statusOk;
}

void LatencyMonitorWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(rect, palette.panelBackground);

    const LatencyStats s = stats();
    const bool any = s.samples > 0;
    auto stat = [any](const char* label, double value) {
        return dense::StatItem{QString::fromLatin1(label), any ? msText(value) : QString(), QColor()};
    };
    const std::vector<dense::StatItem> header{stat("NOW", s.now), stat("AVG", s.avg), stat("P99", s.p99),
                                              stat("JITTER", s.jitter)};
    const int h = dense::drawPanelHeaderWithStats(painter, rect.width(), QStringLiteral("LATENCY MONITOR"), QString(),
                                                  header, statusWord(), statusColor());

    // 25 is the 10 px margin on both sides plus a 5 px gap. At a width of 560 each cell is 267 px
    // and the second starts at 282.
    const int half = (rect.width() - 25) / 2;
    // Without samples the gap is shown as a dash, so its colour stays muted too.
    const QColor gapColor = !any                     ? palette.textMuted
                            : s.feedGapS > kStaleCritS ? palette.statusError
                            : s.feedGapS > kStaleWarnS ? palette.accent
                                                       : palette.textMuted;
    const QString dash = QStringLiteral("—");
    dense::drawLabelValueRow(painter, QRect(10, h + 6, half, 16), QStringLiteral("p50"), any ? msText(s.p50) : dash,
                             palette.textMuted);
    dense::drawLabelValueRow(painter, QRect(half + 15, h + 6, half, 16), QStringLiteral("Max feed gap"),
                             any ? QStringLiteral("%1 s").arg(s.feedGapS, 0, 'f', 2) : dash, gapColor);

    const QRect chart(10, h + 28, rect.width() - 20, rect.height() - h - 36);
    if (chart.width() >= 60 && chart.height() >= 60)
        paintChart(painter, chart, s);
}

void LatencyMonitorWindow::paintChart(QPainter& painter, const QRect& chart, const LatencyStats& s) const
{
    const UiPalette& palette = uiPalette();
    painter.fillRect(chart, palette.insetBackground);
    painter.setPen(QPen(palette.hairline, 1));
    painter.drawRect(chart.adjusted(0, 0, -1, -1));
    // One sample would make n - 1 zero in xOf, and a line needs two points.
    if (s.samples < 2) {
        dense::drawEmptyState(painter, chart, QStringLiteral("Awaiting latency data — measuring round-trip…"));
        return;
    }
    painter.save();
    // A value equal to scale maps one pixel above the chart, because QRect::bottom() is top +
    // height - 1. The clip keeps such strokes inside.
    painter.setClipRect(chart);
    // At least kCautionMs, so the caution rail is on the chart even when all samples are low. With
    // a scale of 100 and a height of 200, 50 ms sits 100 px above the bottom.
    const double scale = std::max({kCautionMs, s.maxRtt, 1.0});
    auto yOf = [&](double v) { return chart.bottom() - int(std::trunc(chart.height() * v / scale)); };
    const int n = s.samples;
    // Samples are spaced evenly by position in the history, not by the time they were taken.
    auto xOf = [&](int i) { return chart.left() + int(std::trunc(double(chart.width()) * i / (n - 1))); };

    // Rails and ticks sit on whole pixels: crisp, not smeared over two rows.
    painter.setRenderHint(QPainter::Antialiasing, false);
    auto rail = [&](double value, const QColor& colour) {
        painter.setPen(QPen(colour, 1, Qt::DashLine));
        painter.drawLine(chart.left(), yOf(value), chart.right(), yOf(value));
    };
    rail(kCautionMs, palette.accent);
    // Below this scale the breach rail would lie above the chart.
    if (scale >= kBreachMs)
        rail(kBreachMs, palette.statusError);

    painter.setRenderHint(QPainter::Antialiasing, true);
    QPolygonF line;
    line.reserve(n);
    int i = 0;
    for (const RttSample& sample : history_)
        line.append(QPointF(xOf(i++), yOf(sample.rttMs)));
    painter.setPen(QPen(palette.textPrimary, 1.5));
    painter.drawPolyline(line);

    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(palette.statusError, 2));
    i = 0;
    for (const RttSample& sample : history_) {
        const int x = xOf(i++);
        if (sample.feedAgeS > kStaleWarnS)
            painter.drawLine(x, chart.bottom() - 4, x, chart.bottom());
    }
    // Lifts the clip and restores the render hints before the footer is drawn.
    painter.restore();

    // The 30ms, 80ms and 0.5s are plain text, not built from kCautionMs, kBreachMs and
    // kStaleWarnS, so a change to those constants needs an edit here as well.
    dense::drawLegendFooter(painter, chart,
                            QStringLiteral("server RTT (ms) over ~10 min — 30ms caution rail / 80ms breach rail — red "
                                           "ticks = stale feed > 0.5s"),
                            {{QStringLiteral("RTT"), palette.textPrimary},
                             {QStringLiteral("caution"), palette.accent},
                             {QStringLiteral("breach"), palette.statusError}});
}

} // namespace veltrane
