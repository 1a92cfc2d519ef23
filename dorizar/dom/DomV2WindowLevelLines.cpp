// Reference lines across the ladder: the session VWAP with the state of its seed, the
// session point of control and the dealer-gamma levels of the symbol. Levels outside the
// shown prices become stacked markers at the edge; labels never overlap.
#include "dom/DomV2Window.h"
#include "ui/Translate.h"

#include "charts/ChartPaint.h"
#include "charts/ChartViewport.h"
#include "dom/DomPalette.h"
#include "marketdata/PriceFormat.h"
#include "ui/ArgbColor.h"
#include "ui/UiPalette.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr double kLevelLineFontPt = 9;
constexpr float kLevelLabelGap = 10;
constexpr int kLevelLabelMaxChars = 79;
constexpr int kLevelPillAlpha = 204;
// Stacked edge markers one row apart: Arabic letters with a hamza over them and the
// descenders of the row above them need two pixels more than Latin's size plus 5.
constexpr float kLevelMarkerStep = float(kLevelLineFontPt) + 7;

} // namespace

QString DomV2Window::seedStateSuffix(int seedState, int64_t coveredMs)
{
    switch (seedState) {
    case 1:
        return translate(QStringLiteral("SEEDING"));
    case 3: {
        const int64_t minutes = coveredMs / 60'000;
        return minutes < 120 ? translate(QStringLiteral("PARTIAL %1m")).arg(minutes)
                              : translate(QStringLiteral("PARTIAL %1h")).arg(minutes / 60);
    }
    case 4:
        return translate(QStringLiteral("SINCE OPEN"));
    default:
        return {};
    }
}

double DomV2Window::levelLineStep() const
{
    const double tick = grid_.bookTick() > 0 ? grid_.bookTick() : grid_.baseTick() > 0 ? grid_.baseTick() : 0.25;
    return grid_.tickGroup() * tick;
}

float DomV2Window::levelLineY(double price) const
{
    const double step = levelLineStep();
    const double row = fractionalRowForPrice(std::round(price / step) * step);
    return float(std::floor(grid_.rowsTop() + row * grid_.rowHeight() + grid_.rowHeight() / 2)) + 0.5f;
}

void DomV2Window::paintLevelLine(QPainter& painter, QList<float>& labels, double price, uint32_t argb,
                                 const QString& label, float offset, const QString& suffix)
{
    if (!(price > 0))
        return;
    const float y = levelLineY(price);
    const float top = grid_.rowsTop();
    if (y < top || y > top + float(grid_.visibleRows()) * grid_.rowHeight())
        return;
    const float x0 = frameLayout_.x0;
    const float x1 = frameLayout_.ladderRight;
    painter.fillRect(QRectF(x0, y - 0.5, x1 - x0, 1), argbColor(argb));
    QString text = label;
    if (!suffix.isEmpty() && text.size() <= kLevelLabelMaxChars - 1)
        text += QStringLiteral("  ") + suffix;
    text.truncate(kLevelLabelMaxChars);
    const float labelY = std::round(placeLabelAvoidingOverlap(labels, y + offset, offset < 0 ? -1 : 1, kLevelLabelGap));
    const QFont font = makeMonoFont(kLevelLineFontPt, false);
    const QFontMetricsF metrics(font);
    // The label keeps off the price column, whose figures it covered: it starts in the level
    // lane, right of the cumulative delta's figures, and ends before the prices; one too long
    // for that lane goes right of the prices inside the surface, else back over the delta's
    // figures; failing all, the seed's state gives way, then the end of the name.
    const float leftEnd = frameLayout_.price.x - 2;
    const float rightEnd = std::min(x1, float(surface_.width)) - 2;
    const std::pair<float, float> lanes[] = {
        {frameLayout_.levelTags.x + 1, leftEnd},
        {frameLayout_.price.right() + 2, rightEnd},
        {x0 + 2, leftEnd},
    };
    for (const QString& candidate : {text, label.left(kLevelLabelMaxChars)}) {
        const float width = float(metrics.horizontalAdvance(candidate));
        for (const auto& [start, end] : lanes) {
            if (width <= end - start) {
                drawText(painter, candidate, std::round(start), labelY, font, argb);
                return;
            }
        }
    }
    const auto& [start, end] = lanes[2];
    drawText(painter, metrics.elidedText(label, Qt::ElideRight, std::max(0.0f, end - start)), std::round(start), labelY,
             font, argb);
}

void DomV2Window::paintLevelLines(QPainter& painter)
{
    // Without an anchor no price has a row.
    if (grid_.visibleRows() <= 0 || !(grid_.rowHeight() > 0) || grid_.anchorPrice() <= 0)
        return;
    QList<float> labels;
    const QString suffix = seedStateSuffix(paintSnapshot_.seedState, paintSnapshot_.seedCoveredMs);
    paintLevelLine(painter, labels, paintSnapshot_.vwap, DomPalette::vwapLine,
                   QStringLiteral("VWAP  %1").arg(paintSnapshot_.vwap, 0, 'f', 2), -1, suffix);
    paintLevelLine(painter, labels, scales_.visiblePoc(), DomPalette::pocLine,
                   QStringLiteral("SessPOC  %1").arg(scales_.visiblePoc(), 0, 'f', 2), 9, suffix);
    if (!switches_.gex)
        return;

    const QFont font = makeMonoFont(kLevelLineFontPt, false);
    const float x0 = frameLayout_.x0;
    // At the narrowest widths the columns run past the surface; an edge marker is set
    // against the edge a trader sees, or its name is cut to its first letters.
    const float x1 = std::min(frameLayout_.ladderRight, float(surface_.width));
    const float top = grid_.rowsTop();
    const float bottom = top + float(grid_.visibleRows()) * grid_.rowHeight();
    if (gamma_.levels.isEmpty()) {
        if (gamma_.status.isEmpty())
            return;
        const float x = x0 + 4;
        const float baseline = top + 12;
        const double width = QFontMetricsF(font).horizontalAdvance(gamma_.status);
        QColor pill = argbColor(DomPalette::levelsPillBg);
        pill.setAlpha(kLevelPillAlpha);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(pill);
        painter.drawRoundedRect(QRectF(x - 4, baseline - 10, width + 8, 15), 3, 3);
        painter.restore();
        drawText(painter, gamma_.status, x, baseline, font, DomPalette::levelsPillText);
        return;
    }

    const int decimals = decimalsForTick(tickInUse());
    const bool light = isLightTheme();
    int above = 0;
    int below = 0;
    for (const DorizarGexLevel& level : gamma_.levels) {
        if (!(std::isfinite(level.price) && level.price > 0))
            continue;
        const uint32_t argb = light ? gexLevelColorLight(level.type) : gexLevelColorDark(level.type);
        const QString name = gexLevelName(level.type);
        const float y = levelLineY(level.price);
        if (y >= top && y <= bottom) {
            paintLevelLine(painter, labels, level.price, argb,
                           name + QStringLiteral("  ") + QString::number(level.price, 'f', decimals), -1, QString());
            continue;
        }
        const bool isAbove = y < top;
        drawOffscreenLevelMarker(&painter, font, name, level.price, argb, isAbove, isAbove ? above++ : below++, x0, x1,
                                 top, bottom, decimals, kLevelMarkerStep);
    }
}

} // namespace veltrane
