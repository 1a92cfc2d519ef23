/*
 * Shows a composite stress score with its regime word, a history line and signed bars for its
 * sub-indices. readAnswer takes the first entry as the current reading and stores the composites
 * of the whole list in reverse, so that the line runs from oldest to newest. paintContent lays the
 * card out from top to bottom and calls paintHistory when there are enough points and enough
 * height. Figure, line and bars share stressValueColor, so equal values have equal tones
 * throughout.
 */
#include "panels/rates/FinancialStressWindow.h"

#include "panels/rates/RatesCards.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// Label and JSON key of each bar; the order here is the order on the card, and the last ones are
// cut first when height is short.
constexpr std::pair<const char*, const char*> kStressSubIndices[] = {
    {"Credit", "credit"},           {"Equity Val", "equity_valuation"}, {"Funding", "funding"},
    {"Safe Assets", "safe_assets"}, {"Volatility", "volatility"},
};

const QColor kStressZeroLine{0x55, 0x5b, 0x62};
const QColor kStressCentreTick{0x33, 0x37, 0x3d};

} // namespace

QColor stressValueColor(double value)
{
    const UiPalette& palette = uiPalette();
    if (value > 0.5)
        return palette.negative;
    if (value < -0.5)
        return palette.positive;
    return palette.textPrimary;
}

QString stressRegimeWord(double composite)
{
    if (composite > 1)
        return QStringLiteral("HIGH STRESS");
    if (composite > 0.5)
        return QStringLiteral("ELEVATED");
    if (composite < -0.5)
        return QStringLiteral("CALM");
    return QStringLiteral("NORMAL");
}

FinancialStressWindow::FinancialStressWindow(EngineHandle* engine, QWidget* parent)
    : PolledPanel(engine,
                  {kFinancialStressPath, kRefreshIntervalMs, PanelGeneration::First, FailureWording::EmDash},
                  parent)
{
    setMinimumSize(340, 260);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool FinancialStressWindow::readAnswer(const QJsonObject& answer)
{
    const QJsonArray entries = answer.value(QStringLiteral("entries")).toArray();
    // Refused before a field is touched, so the previous reading stays in place.
    if (entries.isEmpty())
        return refuseAnswer(QString::fromLatin1(kFinancialStressNoEntries));
    history_.clear();
    // Entries come newest first and are walked backwards to put the oldest at the left of the
    // line. The index must be signed, or i >= 0 would hold for good.
    for (qsizetype i = entries.size() - 1; i >= 0; --i)
        history_.push_back(readNumber(entries.at(i).toObject().value(QStringLiteral("composite"))));
    const QJsonObject newest = entries.first().toObject();
    value_ = readNumber(newest.value(QStringLiteral("composite")));
    hasValue_ = true;
    date_ = newest.value(QStringLiteral("date")).toString();
    subIndices_.clear();
    for (const auto& [label, key] : kStressSubIndices)
        subIndices_.push_back({QString::fromLatin1(label), readNumber(newest.value(QLatin1String(key)))});
    return true;
}

// Needs at least two points: an empty history has no extremes to dereference, and a single one
// makes the x divisor zero. paintContent checks this before calling.
void FinancialStressWindow::paintHistory(QPainter& painter, const QRect& rect) const
{
    const UiPalette& palette = uiPalette();
    const int w = rect.width();
    const QRectF plot(12, 88, w - 24, 44);
    painter.fillRect(plot, palette.alternateRow);
    const auto [smallest, largest] = std::minmax_element(history_.begin(), history_.end());
    // Zero is forced into the range so that the dashed line falls inside the plot. The padding is
    // a tenth of the span but at least 0.1, which keeps the divisor above zero for a flat history.
    // Values from -0.2 to 0.6 are drawn on -0.3 to 0.7, with zero at y = 132 - 0.3 * 44 = 118.8.
    const double lo = std::min(0.0, *smallest);
    const double hi = std::max(0.0, *largest);
    const double pad = std::max(0.1 * (hi - lo), 0.1);
    const auto yFor = [&](double v) { return 88 + 44 - (v - (lo - pad)) / (hi - lo + 2 * pad) * 44; };
    painter.save();
    painter.setPen(QPen(kStressZeroLine, 1, Qt::DashLine));
    painter.drawLine(QPointF(plot.left(), yFor(0)), QPointF(plot.right(), yFor(0)));
    QPolygonF line;
    const auto n = static_cast<double>(history_.size() - 1);
    for (std::size_t i = 0; i < history_.size(); ++i)
        line << QPointF(12 + double(i) / n * (w - 24), yFor(history_[i]));
    // The whole line takes the tone of the latest value, not of each point.
    painter.setPen(QPen(stressValueColor(value_), 1.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(line);
    painter.restore();
    drawCardText(painter, plot.toRect().adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignTop,
                 translate(QStringLiteral("30-day history")), palette.textMuted, 8, 400);
}

void FinancialStressWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const int w = rect.width();
    const int h = rect.height();
    drawTitleBand(painter, rect, QStringLiteral("FINANCIAL STRESS"), frame_.status, hasValue_,
                  QStringLiteral("Awaiting stress index…"));
    if (!hasValue_)
        return;
    const QColor valueColor = stressValueColor(value_);
    drawCardText(painter, QRect(12, 34, 150, 38), Qt::AlignLeft | Qt::AlignVCenter, QString::asprintf("%+.2f", value_),
                 valueColor, 12, 700);
    drawCardText(painter, QRect(164, 34, w - 174, 38), Qt::AlignLeft | Qt::AlignVCenter, translate(stressRegimeWord(value_)),
                 valueColor, 11, 700);
    drawCardText(painter, QRect(12, 70, w - 24, 12), Qt::AlignLeft | Qt::AlignTop,
                 translate(QStringLiteral("composite z-score · + = stress, − = calm")), palette.textMuted, 8, 400);
    int top = 88;
    // The plot needs h of at least 229. At the minimum height of 260 the bars then start at 156
    // and the fifth sits at 220, within the limit of 229, so all five fit below the plot.
    if (history_.size() >= 2 && h - 96 > 132) {
        paintHistory(painter, rect);
        top = 140;
    }
    drawCardText(painter, QRect(12, top, w - 24, 13), Qt::AlignLeft | Qt::AlignTop, translate(QStringLiteral("Sub-indices")),
                 kTitleBandHeadingColor, 8, 700);
    const int half = (w - 120) / 2;
    const int centre = half + 108;
    // Starting at 1 keeps small readings small: if the largest is 0.5, its bar fills half its
    // side. Beyond 1 the largest fills its side and the others shrink in proportion. It also rules
    // out a zero divisor.
    double scale = 1.0;
    for (const StressSubIndex& sub : subIndices_)
        scale = std::max(scale, std::fabs(sub.value));
    painter.setFont(cardFont(painter, 8, 400));
    for (std::size_t k = 0; k < subIndices_.size(); ++k) {
        const int y = top + 16 + 16 * static_cast<int>(k);
        // A row is 16 px high, so the lowest allowed one ends at h - 15, just above the caption at
        // h - 14.
        if (y > h - 31)
            break;
        const StressSubIndex& sub = subIndices_[k];
        const QColor color = stressValueColor(sub.value);
        painter.setPen(palette.textPrimary);
        drawText(painter, QRect(12, y, 90, 16), Qt::AlignLeft | Qt::AlignVCenter, translate(sub.label));
        painter.setPen(kStressCentreTick);
        painter.drawLine(centre, y + 2, centre, y + 14);
        const double f = std::clamp(sub.value / scale, -1.0, 1.0);
        const int length = static_cast<int>(std::trunc(std::fabs(f) * (half - 4)));
        // A rectangle grows to the right, so a negative bar starts its own length left of the
        // centre. At w = 340, half is 110 and the centre 218; f = -0.5 gives 53 px, from 165 up to
        // the centre.
        painter.fillRect(f >= 0 ? QRect(centre, y + 3, length, 10) : QRect(centre - length, y + 3, length, 10), color);
        painter.setPen(color);
        drawText(painter, QRect(108, y, w - 122, 16), Qt::AlignRight | Qt::AlignVCenter, QString::asprintf("%+.2f", sub.value));
    }
    drawCardText(painter, QRect(12, h - 14, w - 24, 13), Qt::AlignLeft | Qt::AlignVCenter,
                 translate(QStringLiteral("composite financial-stress indices · %1"))
                     .arg(date_.isEmpty() ? QStringLiteral("—") : date_),
                 palette.textMuted, 8, 400);
}

} // namespace veltrane
