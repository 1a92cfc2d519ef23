#include "panels/rates/YieldSpreadWindow.h"

#include "panels/rates/RatesCards.h"
#include "ui/PlotFrame.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

QList<double> toPlotList(const std::vector<double>& values)
{
    return QList<double>(values.begin(), values.end());
}

// The dashed line through each run of finite points.
void drawDashedSeries(QPainter& painter, const PlotFrame& frame, const std::vector<double>& values, const QColor& color)
{
    if (values.size() < 2)
        return;
    QPen pen(color, 1.2, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    QPainterPath path;
    bool open = false;
    const double step = frame.rect.width() / double(values.size() - 1);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!std::isfinite(values[i])) {
            open = false;
            continue;
        }
        const QPointF point(frame.rect.left() + step * double(i), frame.yFor(values[i]));
        if (open)
            path.lineTo(point);
        else
            path.moveTo(point);
        open = true;
    }
    painter.drawPath(path);
    painter.restore();
}

} // namespace

std::pair<double, double> yieldSpreadScale(const std::vector<double>& a, const std::vector<double>& b,
                                           const std::vector<double>& c)
{
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -lowest;
    for (const std::vector<double>* series : {&a, &b, &c}) {
        for (const double value : *series) {
            if (!std::isfinite(value))
                continue;
            lowest = std::min(lowest, value);
            highest = std::max(highest, value);
        }
    }
    double lo = 0;
    double hi = 1;
    if (std::isfinite(lowest) && lowest < 0) {
        const double m = std::max(std::fabs(highest), std::fabs(lowest));
        lo = -1.1 * m;
        hi = 1.1 * m;
    } else if (std::isfinite(highest) && highest > 0) {
        hi = 1.1 * highest;
    }
    if (lo >= hi)
        hi = lo + 1;
    return {lo, hi};
}

YieldSpreadWindow::YieldSpreadWindow(EngineHandle* engine, QWidget* parent)
    : PolledPanel(engine,
                  {kYieldSpreadsPath, kRefreshIntervalMs, PanelGeneration::First, FailureWording::EmDash},
                  parent)
{
    setMinimumSize(720, 380);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool YieldSpreadWindow::readAnswer(const QJsonObject& answer)
{
    asOf_ = answer.value(QStringLiteral("as_of")).toString();
    std::vector<double> a;
    std::vector<double> b;
    std::vector<double> c;
    for (const QJsonValue& element : answer.value(QStringLiteral("points")).toArray()) {
        const QJsonObject point = element.toObject();
        a.push_back(readNumberOrNaN(point.value(QStringLiteral("s10y2y"))));
        b.push_back(readNumberOrNaN(point.value(QStringLiteral("s10y3m"))));
        c.push_back(readNumberOrNaN(point.value(QStringLiteral("s30y10y"))));
    }
    s10y2y_ = std::move(a);
    s10y3m_ = std::move(b);
    s30y10y_ = std::move(c);
    return holdsData();
}

int YieldSpreadWindow::paintChips(QPainter& painter, int top) const
{
    const UiPalette& palette = uiPalette();
    struct Chip {
        const char* label;
        const std::vector<double>* values;
        double points;
    };
    const Chip chips[] = {{"10Y-2Y", &s10y2y_, 12}, {"10Y-3M", &s10y3m_, 9}, {"30Y-10Y", &s30y10y_, 9}};
    int x = 10;
    for (const Chip& chip : chips) {
        const QString label = QString::fromLatin1(chip.label);
        painter.setFont(cardFont(painter, 8, 700));
        const int labelWidth = painter.fontMetrics().horizontalAdvance(label);
        drawCardText(painter, QRect(x, top, labelWidth, 20), Qt::AlignLeft | Qt::AlignVCenter, label, palette.accentPressed,
                     8, 700);
        x += labelWidth + 5;
        const double last = chip.values->empty() ? std::numeric_limits<double>::quiet_NaN() : chip.values->back();
        const bool known = std::isfinite(last);
        const QString value = known ? QString::asprintf("%+.0f", last) : QStringLiteral("—");
        painter.setFont(cardFont(painter, chip.points, 700));
        const int valueWidth = painter.fontMetrics().horizontalAdvance(value);
        drawCardText(painter, QRect(x, top, valueWidth, 20), Qt::AlignLeft | Qt::AlignVCenter, value,
                     known ? signColor(last) : palette.textMuted, chip.points, 700);
        x += valueWidth + 18;
    }
    return x;
}

void YieldSpreadWindow::paintChart(QPainter& painter, const QRect& rect, int chipTop) const
{
    const UiPalette& palette = uiPalette();
    const int width = rect.width() - 20;
    const int height = rect.height() - chipTop - 45;
    if (width < 120 || height < 60)
        return;
    const QRectF plot(10, chipTop + 28, width - 56, height - 10);
    const auto [lo, hi] = yieldSpreadScale(s10y2y_, s10y3m_, s30y10y_);
    const PlotFrame frame{plot, lo, hi};
    painter.fillRect(plot, palette.insetBackground);
    const QList<double> ticks = drawPlotGrid(painter, frame, 0);
    if (lo < 0 && hi > 0) {
        QColor inverted = palette.negative;
        inverted.setAlpha(24);
        const double zero = frame.yFor(0);
        painter.fillRect(QRectF(plot.left(), zero, plot.width(), plot.bottom() - zero), inverted);
    }
    drawPlotZeroLine(painter, frame);
    drawDashedSeries(painter, frame, s30y10y_, palette.textMuted);
    drawPlotSeries(painter, frame, toPlotList(s10y3m_), palette.magenta, PlotStyle::Line, 1.4);
    drawPlotSeries(painter, frame, toPlotList(s10y2y_), palette.textPrimary, PlotStyle::Line, 1.8);
    drawPlotBackground(painter, plot);
    drawPlotYLabels(painter, frame, ticks, 0);
}

void YieldSpreadWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const qsizetype dash = frame_.status.indexOf(QStringLiteral("—"));
    const QString reason = dash < 0 ? QString() : frame_.status.mid(dash + 1).trimmed();
    const bool live = holdsData() && frame_.status == QLatin1String(kFrameLive);
    const dense::ColoredText status =
        panelStatusPill(holdsData() ? 1 : 0, live, reason, QDateTime::currentMSecsSinceEpoch());
    const int h = drawCardHeader(painter, rect, palette.panelBackground, QStringLiteral("UST YIELD SPREADS  (rolling, bps)"),
                                 status);
    if (!holdsData())
        return drawCardNotice(painter, rect, h,
                              frame_.status.startsWith(QLatin1String(kFrameOffline)) ? frame_.status
                                                                                    : QStringLiteral("Awaiting yield-curve data…"));
    const int chipTop = h + 3;
    paintChips(painter, chipTop);
    paintChart(painter, rect, chipTop);
    dense::drawLegendFooter(
        painter, rect,
        translate(QStringLiteral("Below zero = inverted (recession signal) · 10Y-2Y canonical · %1"))
            .arg(asOf_.isEmpty() ? QStringLiteral("—") : asOf_),
        {{translate(QStringLiteral("10Y-2Y")), palette.textPrimary},
         {translate(QStringLiteral("10Y-3M")), palette.magenta},
         {translate(QStringLiteral("30Y-10Y")), palette.textMuted}},
        true);
}

} // namespace veltrane
