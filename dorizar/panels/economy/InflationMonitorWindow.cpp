#include "panels/economy/InflationMonitorWindow.h"

#include "panels/economy/EconomyPanelParts.h"
#include "panels/sectors/PanelAnimationHooks.h"
#include "ui/PaintedText.h"
#include "ui/PanelFont.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QHash>
#include <QJsonArray>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace veltrane {

namespace {

constexpr MacroTableOptions kInflationOptions{"/api/panels/inflation-monitor", 9000, 900000, true, false,
                                              FailureWording::EmDash, nullptr};
constexpr int kRevealTickMs = 16;
constexpr int kChipWidth = 74;
constexpr int kChipHeight = 26;
constexpr int kChipGap = 28;
constexpr int kPlotLeft = 44;

struct InflationSeriesSpec {
    const char* id;
    const char* label;
    double penWidth;
    int lineAlpha;
};

constexpr InflationSeriesSpec inflationSeriesTable[] = {
    {"CORE_PCE", "CORE PCE", 2.2, 255}, {"CORE_CPI", "CORE CPI", 1.6, 205}, {"CPI", "CPI", 1.6, 205},
    {"PCE", "PCE", 1.3, 160},           {"PPI", "PPI", 1.2, 135},
};

bool readableRate(double v)
{
    return std::isfinite(v) && std::abs(v) <= InflationMonitorWindow::kUnreadableRate;
}

QString seriesLabel(const QString& label)
{
    const QString translated = translateOrEmpty(label);
    return translated.isEmpty() ? label : translated;
}

std::size_t windowStart(const InflationSeriesRow& row)
{
    const std::size_t n = row.yoy.size();
    return n > std::size_t(InflationMonitorWindow::kWindowMonths) ? n - InflationMonitorWindow::kWindowMonths : 0;
}

QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(std::clamp(alpha, 0, 255));
    return colour;
}

} // namespace

InflationMonitorWindow::InflationMonitorWindow(EngineHandle* engine, QWidget* parent)
    : MacroTableFrame(engine, kInflationOptions, parent)
{
    setMinimumSize(640, 360);
}

InflationMonitorWindow::~InflationMonitorWindow() = default;

bool InflationMonitorWindow::readAnswer(const QJsonObject& answer)
{
    if (answer.contains(QLatin1String("target_yoy"))) {
        const QJsonValue target = answer.value(QLatin1String("target_yoy"));
        target_ = target.isDouble() && readableRate(target.toDouble()) ? target.toDouble() : kDefaultTarget;
    }
    QHash<QString, std::vector<double>> byId;
    for (const QJsonValue& element : answer.value(QLatin1String("series")).toArray()) {
        const QJsonObject series = element.toObject();
        std::vector<double> values;
        for (const QJsonValue& point : series.value(QLatin1String("points")).toArray()) {
            const double v = jsonNumber(point.toObject().value(QLatin1String("yoy_pct")));
            if (readableRate(v))
                values.push_back(v);
        }
        if (!values.empty())
            byId.insert(jsonText(series.value(QLatin1String("id"))), std::move(values));
    }
    std::vector<InflationSeriesRow> rows;
    for (const InflationSeriesSpec& spec : inflationSeriesTable) {
        const auto found = byId.constFind(QLatin1String(spec.id));
        if (found == byId.constEnd())
            continue;
        rows.push_back({QLatin1String(spec.id), QLatin1String(spec.label), spec.penWidth, spec.lineAlpha, *found});
    }
    rows_ = std::move(rows);
    return !rows_.empty();
}

void InflationMonitorWindow::onRowsShown(bool firstAnswer)
{
    if (firstAnswer) {
        if (revealedOnce_)
            return;
        revealedOnce_ = true;
    }
    replayReveal();
}

void InflationMonitorWindow::replayReveal()
{
    revealDurationMs_ = 1500.0 + 80.0 * static_cast<double>(rows_.size());
    double pinned = 1.0;
    if (panelshotAnimT(&pinned)) {
        revealProgress_ = pinned;
    } else {
        revealStartMs_ = dense::nowMs();
        revealProgress_ = 0.0;
        if (!revealTimer_) {
            revealTimer_ = new QTimer(this);
            revealTimer_->setInterval(kRevealTickMs);
            connect(revealTimer_, &QTimer::timeout, this, &InflationMonitorWindow::onRevealTick);
        }
        if (!revealTimer_->isActive())
            revealTimer_->start();
    }
    repaintContent();
}

void InflationMonitorWindow::onRevealTick()
{
    revealProgress_ = std::clamp(static_cast<double>(dense::nowMs() - revealStartMs_) / revealDurationMs_, 0.0, 1.0);
    if (revealProgress_ >= 1.0)
        revealTimer_->stop();
    repaintContent();
}

InflationScale InflationMonitorWindow::inflationScale(const std::vector<InflationSeriesRow>& rows, double target)
{
    double mn = target;
    double mx = target;
    for (const InflationSeriesRow& row : rows) {
        for (std::size_t j = windowStart(row); j < row.yoy.size(); ++j) {
            mn = std::min(mn, row.yoy[j]);
            mx = std::max(mx, row.yoy[j]);
        }
    }
    const double pad = std::max(0.04 * (mx - mn), 0.2);
    const double lo0 = mn - pad;
    const double hi0 = mx + pad;
    const double raw = (hi0 - lo0) / 5.0;
    const double mag = std::pow(10.0, std::floor(std::log10(std::max(raw, 1e-6))));
    const double r = raw / mag;
    const double nice = r <= 1 ? 1 : r <= 2 ? 2 : r <= 2.5 ? 2.5 : r <= 5 ? 5 : 10;
    InflationScale scale;
    scale.step = mag * nice;
    scale.lo = std::floor(lo0 / scale.step + 1e-9) * scale.step;
    scale.hi = std::ceil(hi0 / scale.step - 1e-9) * scale.step;
    if (!(scale.hi > scale.lo))
        scale.hi = scale.lo + scale.step;
    // Counted in whole steps: a step lost in rounding must not stall the grid.
    while (scale.ticks < kMaxGridLines && scale.lo + scale.ticks * scale.step <= scale.hi + scale.step / 2)
        ++scale.ticks;
    return scale;
}

void InflationMonitorWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const int w = rect.width();
    const int h = rect.height();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, palette.appBackground);
    const int t = dense::drawPanelHeader(painter, w, QStringLiteral("INFLATION MONITOR"), status(),
                                         status() == QLatin1String(kFrameLive) ? palette.statusOk : palette.textMuted);
    if (rows_.empty()) {
        dense::drawEmptyState(painter, QRect(10, t + 4, w - 20, h - t - 12),
                              emptyMessage(QStringLiteral("Awaiting inflation data…")));
        return;
    }

    dense::RevealState reveal;
    dense::startReveal(reveal, revealProgress_, revealDurationMs_);
    const auto ease = [&reveal](double delay, double length) { return dense::revealEase(reveal, delay, length); };

    // The strip spans every series, so the heading names the target only: no one YoY figure fits it.
    const QString section =
        translate(QStringLiteral("GAP TO TARGET - YoY VS %1% TARGET")).arg(QString::number(target_, 'f', 0));
    dense::drawTranslatedSectionHeader(painter, 10, t + 2, w - 20, section, 15);
    dense::paintRowBackground(painter, QRect(10, t + 17, w - 20, 38), 0, 0.0, 0);
    const int count = static_cast<int>(rows_.size());
    const int c = (w - 20) / std::max(1, count);
    for (int i = 0; i < count; ++i) {
        const InflationSeriesRow& row = rows_[std::size_t(i)];
        const double p = ease(60.0 * i, 220);
        if (p <= 0)
            continue;
        const int x0 = 10 + i * c + 8;
        const double latest = row.yoy.back();
        const double g = latest - target_;
        painter.setFont(panelFont(8, QFont::Bold));
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(x0, t + 20, c - 10, 12), Qt::AlignLeft | Qt::AlignVCenter, seriesLabel(row.label));
        const double m = reveal.finished ? 0.0 : 1.0 - p;
        const QColor& a = palette.accent;
        const QColor& b = palette.textPrimary;
        const QColor valueColour(int(b.red() + (a.red() - b.red()) * m), int(b.green() + (a.green() - b.green()) * m),
                                 int(b.blue() + (a.blue() - b.blue()) * m));
        painter.setFont(panelFont(12, QFont::Bold));
        painter.setPen(valueColour);
        drawText(painter, QRect(x0, t + 32, c - 10, 19), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::asprintf("%.1f%%", latest));
        painter.setFont(panelFont(9, QFont::Bold));
        painter.setPen(g > 0 ? palette.negative : palette.positive);
        drawText(painter, QRect(x0 + 46, t + 32, c - 56, 19), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::asprintf("%+.1f", g));
    }

    const int y0 = t + 59;
    const int H = h - 36 - y0;
    const int W = w - 128;
    const int R = kPlotLeft + W;
    const int B = y0 + H;
    if (W < 80 || H < 60)
        return;
    int F = 0;
    for (const InflationSeriesRow& row : rows_)
        F = std::max(F, static_cast<int>(row.yoy.size() - windowStart(row)));
    const InflationScale scale = inflationScale(rows_, target_);
    const auto yOf = [&](double v) { return B - (v - scale.lo) / (scale.hi - scale.lo) * H; };

    for (int k = 0; k < scale.ticks; ++k) {
        const double v = scale.lo + k * scale.step;
        const double y = yOf(v);
        painter.setPen(QPen(withAlpha(palette.textMuted, 38), 1));
        painter.drawLine(QPointF(kPlotLeft, y), QPointF(R, y));
        painter.setFont(panelFont(8, QFont::Normal));
        painter.setPen(palette.textMuted);
        drawText(painter, QRectF(2, y - 7, 36, 14), Qt::AlignRight | Qt::AlignVCenter, QString::asprintf("%.1f", v));
    }

    const double yT = yOf(target_);
    const double pTarget = ease(0, 380);
    if (pTarget > 0) {
        QPen dashed(palette.accent, 1.4, Qt::DashLine);
        painter.setPen(dashed);
        painter.drawLine(QPointF(kPlotLeft, yT), QPointF(kPlotLeft + W * pTarget, yT));
        painter.setFont(panelFont(8, QFont::Bold));
        painter.setPen(palette.accent);
        drawText(painter, QRectF(48, yT - 15, 120, 13), Qt::AlignLeft | Qt::AlignVCenter,
                         translate(QStringLiteral("%1% TARGET")).arg(QString::number(target_, 'f', 0)));
    }

    for (int i = 0; i < count; ++i) {
        const InflationSeriesRow& row = rows_[std::size_t(i)];
        const std::size_t start = windowStart(row);
        const int u = static_cast<int>(row.yoy.size() - start);
        const double p = ease(300.0 + 90.0 * i, 620);
        if (u < 2 || p <= 0 || F < 2)
            continue;
        const int k = std::max(1, static_cast<int>(std::ceil((u - 1) * p)));
        QPainterPath path;
        for (int j = 0; j <= std::min(k, u - 1); ++j) {
            const QPointF at(kPlotLeft + double(F - u + j) / (F - 1) * W, yOf(row.yoy[start + std::size_t(j)]));
            if (j == 0)
                path.moveTo(at);
            else
                path.lineTo(at);
        }
        painter.setPen(QPen(withAlpha(palette.textPrimary, row.lineAlpha), row.penWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        if (p < 1) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(palette.accent, 70));
            painter.drawEllipse(path.currentPosition(), 4, 4);
            painter.setBrush(withAlpha(palette.accent, 235));
            painter.drawEllipse(path.currentPosition(), 1.9, 1.9);
            painter.setBrush(Qt::NoBrush);
        }
    }

    std::vector<int> order(rows_.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return rows_[std::size_t(a)].yoy.back() > rows_[std::size_t(b)].yoy.back(); });
    std::vector<double> centreY(rows_.size());
    double previous = -1e9;
    for (int index : order) {
        double y = yOf(rows_[std::size_t(index)].yoy.back());
        if (y < previous + kChipGap)
            y = previous + kChipGap;
        centreY[std::size_t(index)] = y;
        previous = y;
    }
    if (!order.empty() && previous + 13 > B) {
        const double excess = previous + 13 - B;
        for (double& y : centreY)
            y -= excess;
    }

    const double cx = R + 35;
    for (int i = 0; i < count; ++i) {
        const InflationSeriesRow& row = rows_[std::size_t(i)];
        const double p = ease(1080.0 + 80.0 * i, 300);
        if (p <= 0)
            continue;
        const double q = 1.0 - std::pow(1.0 - p, 3);
        const double latest = row.yoy.back();
        const QColor chip = latest - target_ > 0 ? palette.negative : palette.positive;
        const QPointF rest(cx, centreY[std::size_t(i)]);
        const double s = 0.35 + 0.65 * q;
        const QPointF centre(cx, yT + (rest.y() - yT) * q);
        const QRectF moving(centre.x() - s * kChipWidth / 2, centre.y() - s * kChipHeight / 2, s * kChipWidth,
                            s * kChipHeight);
        const QRectF resting(rest.x() - kChipWidth / 2.0, rest.y() - kChipHeight / 2.0, kChipWidth, kChipHeight);
        painter.setPen(QPen(withAlpha(chip, 120), 1));
        painter.drawLine(QPointF(cx, yT), QPointF(cx, centre.y()));
        if (p >= 1) {
            painter.setPen(QPen(withAlpha(chip, 90), 1));
            painter.drawLine(QPointF(R, yOf(latest)), QPointF(resting.left(), resting.center().y()));
        }
        painter.setPen(QPen(chip, 1.2));
        painter.setBrush(withAlpha(palette.insetBackground, int(245 * p)));
        painter.drawRect(moving);
        painter.setBrush(Qt::NoBrush);
        if (p > 0 && p < 1) {
            painter.setPen(QPen(withAlpha(palette.accent, int(200 * (1 - p))), 1.4));
            painter.drawEllipse(rest, 12 * p + 4, 12 * p + 4);
        }
        if (p > 0.5) {
            painter.save();
            painter.setOpacity(std::clamp((p - 0.5) / 0.4, 0.0, 1.0));
            painter.setFont(panelFont(8, QFont::Bold));
            painter.setPen(palette.textMuted);
            drawText(painter, QRectF(moving.left(), moving.top() + 0.05 * moving.height(), moving.width(),
                                    0.42 * moving.height()),
                             Qt::AlignCenter, seriesLabel(row.label));
            painter.setFont(panelFont(9, QFont::Bold));
            painter.setPen(palette.textPrimary);
            drawText(painter, QRectF(moving.left(), moving.top() + 0.45 * moving.height(), moving.width(),
                                    0.5 * moving.height()),
                             Qt::AlignCenter, QString::asprintf("%.1f%%", latest));
            painter.restore();
        }
    }

    dense::drawLegendFooter(painter, rect,
                            QStringLiteral("last 36 months, aligned on the newest print - the chip's drop from the "
                                           "dashed line is its distance from target"),
                            {{QStringLiteral("below target"), palette.positive},
                             {QStringLiteral("above target"), palette.negative}});
}

} // namespace veltrane
