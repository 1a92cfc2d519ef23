// Reference lines across the ladder: the session VWAP with the state of its seed, the
// session point of control and the dealer-gamma levels of the symbol. Levels outside the
// shown prices become stacked markers at the edge; labels never overlap.
#include "dom/DomLevelLines.h"

#include "charts/ChartPaint.h"
#include "charts/ChartViewport.h"
#include "dom/DomPalette.h"
#include "dom/DomRowGrid.h"
#include "marketdata/PriceFormat.h"
#include "ui/ArgbColor.h"
#include "ui/Translate.h"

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

QString DomLevelLines::seedStateSuffix(int seedState, int64_t coveredMs)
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

double DomLevelLines::lineStep(const DomRowGrid& grid)
{
    const double tick = grid.bookTick() > 0 ? grid.bookTick() : grid.baseTick() > 0 ? grid.baseTick() : 0.25;
    return grid.tickGroup() * tick;
}

float DomLevelLines::lineY(const DomRowGrid& grid, double price)
{
    const double step = lineStep(grid);
    const double row = grid.fractionalRowForPrice(std::round(price / step) * step);
    return float(std::floor(grid.rowsTop() + row * grid.rowHeight() + grid.rowHeight() / 2)) + 0.5f;
}

void DomLevelLines::paintLine(QPainter& painter, const Frame& frame, QList<float>& labels, double price, uint32_t argb,
                              const QString& label, float offset, const QString& suffix)
{
    if (!(price > 0))
        return;
    const DomRowGrid& grid = frame.grid;
    const DomFrameLayout& layout = frame.layout;
    const float y = lineY(grid, price);
    const float top = grid.rowsTop();
    if (y < top || y > top + float(grid.visibleRows()) * grid.rowHeight())
        return;
    const float x0 = layout.x0;
    const float x1 = layout.ladderRight;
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
    const float leftEnd = layout.price.x - 2;
    const float rightEnd = std::min(x1, float(frame.surfaceWidth)) - 2;
    const std::pair<float, float> lanes[] = {
        {layout.levelTags.x + 1, leftEnd},
        {layout.price.right() + 2, rightEnd},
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

void DomLevelLines::paint(QPainter& painter, const Frame& frame, const Levels& levels)
{
    const DomRowGrid& grid = frame.grid;
    // Without an anchor no price has a row.
    if (grid.visibleRows() <= 0 || !(grid.rowHeight() > 0) || grid.anchorPrice() <= 0)
        return;
    QList<float> labels;
    const QString suffix = seedStateSuffix(levels.seedState, levels.seedCoveredMs);
    paintLine(painter, frame, labels, levels.vwap, DomPalette::vwapLine,
              QStringLiteral("VWAP  %1").arg(levels.vwap, 0, 'f', 2), -1, suffix);
    paintLine(painter, frame, labels, levels.poc, DomPalette::pocLine,
              QStringLiteral("SessPOC  %1").arg(levels.poc, 0, 'f', 2), 9, suffix);
    if (!levels.gamma)
        return;
    const DomGammaLevels& gamma = *levels.gamma;

    const QFont font = makeMonoFont(kLevelLineFontPt, false);
    const float x0 = frame.layout.x0;
    // At the narrowest widths the columns run past the surface; an edge marker is set
    // against the edge a trader sees, or its name is cut to its first letters.
    const float x1 = std::min(frame.layout.ladderRight, float(frame.surfaceWidth));
    const float top = grid.rowsTop();
    const float bottom = top + float(grid.visibleRows()) * grid.rowHeight();
    if (gamma.levels.isEmpty()) {
        if (gamma.status.isEmpty())
            return;
        const float x = x0 + 4;
        const float baseline = top + 12;
        const double width = QFontMetricsF(font).horizontalAdvance(gamma.status);
        QColor pill = argbColor(DomPalette::levelsPillBg);
        pill.setAlpha(kLevelPillAlpha);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(pill);
        painter.drawRoundedRect(QRectF(x - 4, baseline - 10, width + 8, 15), 3, 3);
        painter.restore();
        drawText(painter, gamma.status, x, baseline, font, DomPalette::levelsPillText);
        return;
    }

    const int decimals = decimalsForTick(grid.tickInUse());
    const bool light = levels.lightTheme;
    int above = 0;
    int below = 0;
    for (const DorizarGexLevel& level : gamma.levels) {
        if (!(std::isfinite(level.price) && level.price > 0))
            continue;
        const uint32_t argb = light ? gexLevelColorLight(level.type) : gexLevelColorDark(level.type);
        const QString name = gexLevelName(level.type);
        const float y = lineY(grid, level.price);
        if (y >= top && y <= bottom) {
            paintLine(painter, frame, labels, level.price, argb,
                      name + QStringLiteral("  ") + QString::number(level.price, 'f', decimals), -1, QString());
            continue;
        }
        const bool isAbove = y < top;
        drawOffscreenLevelMarker(&painter, font, name, level.price, argb, isAbove, isAbove ? above++ : below++, x0, x1,
                                 top, bottom, decimals, kLevelMarkerStep);
    }
}

} // namespace veltrane
