/*
 * Draws the stored volatility grid as a rotating field of columns using plain 2D polygons. An
 * arriving surface sets the start of the rise, the timer advances growth and rotation, and each
 * paint derives the geometry afresh from those two values and the grid. Strikes are thinned first,
 * and the value range, layout and labels all follow from that selection. Hidden surfaces are
 * resolved by paint order alone, so cells are sorted by depth in every frame.
 */
#include "panels/options/VolSurface3DWindow.h"

#include "marketdata/DepthBook.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QPainter>
#include <QPolygonF>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kMaxSurfaceStrikes = 15;

// Darkens a colour for the column walls. Factors must stay within 0 to 1 to keep the channels
// valid, and the result is opaque because alpha is not carried over.
QColor scaled(const QColor& colour, double factor)
{
    return QColor(int(colour.red() * factor), int(colour.green() * factor), int(colour.blue() * factor));
}

} // namespace

QList<qsizetype> selectSurfaceStrikes(const VolSurfaceGrid& grid)
{
    const qsizetype nS = grid.strikes.size();
    if (nS == 0)
        return {};
    // Without a spot the middle strike stands in for the money.
    const qsizetype atm = grid.spot > 0 ? grid.atmIndex() : nS / 2;
    QList<qsizetype> quoted;
    // A strike counts as quoted once one expiry has a positive volatility; the break keeps it from
    // being added again for further expiries.
    for (qsizetype k = 0; k < nS; ++k)
        for (qsizetype i = 0; i < grid.ivGrid.size(); ++i)
            if (grid.iv(i, k) > 0) {
                quoted.append(k);
                break;
            }
    // Leaves a single strike when nothing is quoted, which paintContent answers with the message
    // about too few strikes.
    if (quoted.isEmpty())
        quoted.append(atm);
    const double reference = grid.spot > 0 ? grid.spot : grid.strikes[atm];
    qsizetype pos = 0;
    for (qsizetype p = 1; p < quoted.size(); ++p)
        if (std::abs(grid.strikes[quoted[p]] - reference) < std::abs(grid.strikes[quoted[pos]] - reference))
            pos = p;
    // Rounded up, so the limit of 15 holds. With 40 quoted strikes the step is 3; if the nearest
    // is at position 20, the start is 20 % 3 = 2 and the walk 2, 5, ... 38 passes through 20 and
    // picks 13 strikes.
    const qsizetype step = std::max<qsizetype>(1, (quoted.size() + kMaxSurfaceStrikes - 1) / kMaxSurfaceStrikes);
    QList<qsizetype> selected;
    for (qsizetype p = pos % step; p < quoted.size(); p += step)
        selected.append(quoted[p]);
    return selected;
}

VolSurface3DWindow::VolSurface3DWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent)
    : VolSurfacePanel(engine, symbolBus, kTransferTimeoutMs, parent)
{
    setMinimumSize(560, 380);
    animTimer = new QTimer(this);
    animTimer->setInterval(kAnimIntervalMs);
    connect(animTimer, &QTimer::timeout, this, &VolSurface3DWindow::advanceAnimation);
}

void VolSurface3DWindow::showEvent(QShowEvent* event)
{
    VolSurfacePanel::showEvent(event);
    // Resumes only with a grid to show; before that, surfaceArrived starts the timer.
    if (!animTimer->isActive() && !grid.ivGrid.isEmpty())
        animTimer->start();
}

void VolSurface3DWindow::surfaceArrived(bool heldExpiries)
{
    // A refresh over an existing surface changes the values without replaying the rise. A change
    // of proxy clears the grid first, so its next surface does rise.
    if (heldExpiries || grid.ivGrid.isEmpty())
        return;
    // The screenshot harnesses want one still, fully risen frame.
    if (qEnvironmentVariableIsSet("VELTRANE_PANELSHOT") || qEnvironmentVariableIsSet("VELTRANE_PRESETWS")) {
        growth = 1.0;
        yaw = 0.62;
        return;
    }
    animStartMs = depthClockMs();
    growth = 0.0;
    if (!animTimer->isActive())
        animTimer->start();
}

void VolSurface3DWindow::advanceAnimation()
{
    if (!isVisible())
        return;
    // Growth follows the clock rather than the tick count, so late ticks do not lengthen the rise,
    // and time spent hidden counts towards it.
    if (growth < 1.0)
        growth = std::clamp(double(depthClockMs() - animStartMs) / kRiseMs, 0.0, 1.0);
    // One full turn takes 48 seconds at 33 ms per tick. The 0.033 mirrors kAnimIntervalMs, so
    // changing the interval alone changes the speed; fmod keeps the angle below one turn.
    yaw = std::fmod(yaw + kTwoPi * 0.033 / 48.0, kTwoPi);
    markContentDirty();
}

void VolSurface3DWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const int top = paintFrame(painter, rect, "VOL SURFACE 3D — %1", "VOL SURFACE 3D — %1 · proxy for %2");
    const QRect notice = rect.adjusted(16, top, -16, 0);
    if (!grid.drawable()) {
        dense::drawTranslatedEmptyState(
            painter, notice,
            warmingUp ? translate(QStringLiteral("Chain snapshot warming up — the first surface lands within a minute"))
                      : translate(QStringLiteral("No chain snapshot for %1 yet")).arg(proxy));
        return;
    }
    const QList<qsizetype> selected = selectSurfaceStrikes(grid);
    if (selected.size() < 2) {
        dense::drawTranslatedEmptyState(
            painter, notice,
            translate(QStringLiteral("Not enough quoted strikes to build a surface for %1")).arg(proxy));
        return;
    }
    const UiPalette& palette = uiPalette();
    QFont normal = painter.font();
    normal.setPointSizeF(8);
    normal.setBold(false);
    QFont bold = normal;
    bold.setBold(true);

    const QRectF P(rect.left(), top, rect.width(), rect.height() - top - 17);
    const int nD = int(grid.dtes.size());
    const int nSel = int(selected.size());
    // The range covers only the selected strikes, so a far strike that is not drawn cannot flatten
    // the colours and heights of those that are.
    double lo = 0.0, hi = 0.0;
    bool any = false;
    for (int i = 0; i < nD; ++i)
        for (qsizetype k : selected)
            if (const double v = grid.iv(i, k); v > 0) {
                lo = any ? std::min(lo, v) : v;
                hi = any ? std::max(hi, v) : v;
                any = true;
            }
    // Equal quotes would leave no range to divide by. If all are 20, lo becomes 19 and each column
    // stands at full height.
    if (!(hi > lo))
        lo = std::max(hi - 1.0, 0.0);

    // Half extents in cells, which centre the field on the origin so that it turns about its
    // middle: 15 strikes run from -7 to 7.
    const double S = (nSel - 1) / 2.0;
    const double R = (nD - 1) / 2.0;
    const double unit = std::min(P.height() / (0.62 * (nSel + nD)), P.width() / (0.92 * (nSel + nD)));
    const double hScale = std::min(7.0 * unit, 0.42 * P.height());
    const double cx = P.center().x();
    const double cy = P.center().y() + 0.2 * P.height();
    const double cosYaw = std::cos(yaw), sinYaw = std::sin(yaw);
    // Rotates the floor point by yaw, flattens its depth to 0.46 for the tilted view, and
    // subtracts the height because screen y grows downwards.
    const auto project = [&](double x, double z, double h) {
        return QPointF(cx + x * cosYaw - z * sinYaw, cy + 0.46 * (x * sinYaw + z * cosYaw) - h);
    };

    // Depth is the floor point's screen y before flattening and without the centre offset. Sorting
    // it ascending paints far cells first, so nearer columns cover them; it must use the same
    // rotation as project.
    QList<SurfaceCell> cells;
    cells.reserve(nD * nSel);
    for (int i = 0; i < nD; ++i)
        for (int j = 0; j < nSel; ++j)
            cells.append({i, j, (i - R) * unit * cosYaw + (j - S) * unit * sinYaw});
    std::sort(cells.begin(), cells.end(), [](const SurfaceCell& a, const SurfaceCell& b) { return a.depth < b.depth; });

    const QColor low = palette.negative, high = palette.positive;
    painter.setPen(Qt::NoPen);
    for (const SurfaceCell& cell : std::as_const(cells)) {
        const double v = grid.iv(cell.expiry, selected[cell.column]);
        if (v <= 0)
            continue;
        double f = hi > lo ? (v - lo) / (hi - lo) : 0.5;
        if (growth < 1.0) {
            // The last expiry rises first and each earlier one starts 70 ms later, taking 605 ms
            // with a cubic slow-down. With 8 expiries, expiry 0 starts at 490 ms and ends at 1095
            // ms. Once growth reaches 1 this step is skipped and heights are final.
            const double t = std::clamp((growth * kRiseMs - (nD - 1 - cell.expiry) * 70.0) / 605.0, 0.0, 1.0);
            f *= 1.0 - std::pow(1.0 - t, 3.0);
        }
        const double h = f * hScale;
        // Colour ignores growth, so a column shows its final colour while it is still rising.
        const double c = lo < hi ? std::clamp((v - lo) / (hi - lo), 0.0, 1.0) : 0.5;
        const QColor base = dense::lerpColor(low, high, c);
        // A half width of 0.42 leaves a gap of 0.16 cell between neighbours.
        const double x0 = (cell.column - 0.42 - S) * unit, x1 = (cell.column + 0.42 - S) * unit;
        const double z0 = (cell.expiry - 0.42 - R) * unit, z1 = (cell.expiry + 0.42 - R) * unit;

        // Reset for each cell, because the outline of the previous top face leaves a pen set.
        painter.setPen(Qt::NoPen);
        painter.setBrush(scaled(base, 0.55));
        painter.drawPolygon(QPolygonF{project(x0, z1, 0), project(x1, z1, 0), project(x1, z1, h), project(x0, z1, h)});
        painter.setBrush(scaled(base, 0.40));
        painter.drawPolygon(QPolygonF{project(x1, z0, 0), project(x1, z1, 0), project(x1, z1, h), project(x1, z0, h)});
        const QPolygonF topFace{project(x0, z0, h), project(x1, z0, h), project(x1, z1, h), project(x0, z1, h)};
        painter.setBrush(base);
        painter.drawPolygon(topFace);
        QColor outline = base;
        outline.setAlpha(150);
        painter.setPen(QPen(outline, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(topFace);
    }

    painter.setFont(normal);
    painter.setPen(palette.textDim);
    // Anchors text to a floor point, so the label travels with the turning field while the text
    // stays upright.
    const auto label = [&](double x, double z, const QSizeF& size, double dy, const QString& text) {
        const QPointF at = project(x, z, 0);
        drawText(painter, QRectF(at.x() - size.width() / 2, at.y() + dy, size.width(), size.height()), Qt::AlignCenter, text);
    };
    const double edgeX = (S + 0.6) * unit, edgeZ = (R + 0.6) * unit;
    label(-edgeX, edgeZ, QSizeF(80, 12), 2, QString::number(grid.strikes[selected.first()], 'f', 0));
    label(edgeX, edgeZ, QSizeF(80, 12), 2, QString::number(grid.strikes[selected.last()], 'f', 0));
    label(-edgeX, -edgeZ, QSizeF(92, 12), -12, translate(QStringLiteral("%1d out")).arg(grid.dtes.last()));

    const QString spotPart = grid.spot > 0
                                 ? QStringLiteral("  ·  ") + translate(QStringLiteral("spot %1")).arg(grid.spot, 0, 'f', 2)
                                 : QString();
    painter.setFont(bold);
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(rect.left() + 10, top + 2, rect.width() - 20, 13), Qt::AlignLeft | Qt::AlignVCenter,
                     volSurfaceHeadText(QString::number(lo, 'f', 1), QString::number(hi, 'f', 1), nSel, nD) + spotPart);
    dense::drawLegendFooter(painter, rect,
                            QStringLiteral("height + colour = implied vol · strikes across, days to expiry back · "
                                           "quote-derived from the chain snapshot · absent quotes leave no column"),
                            {{QStringLiteral("low IV"), palette.negative}, {QStringLiteral("high IV"), palette.positive}});
}

// Strikes and expiries each need their own plural form, so the line is joined from separately
// translated pieces.
QString volSurfaceHeadText(const QString& low, const QString& high, int strikes, int expiries)
{
    return translate(QStringLiteral("IV %1%–%2%")).arg(low, high) + QStringLiteral("  ·  ") +
           translateCount(QStringLiteral("%1 strike near the money"), QStringLiteral("%1 strikes near the money"), strikes) +
           QStringLiteral(" × ") + translateCount(QStringLiteral("%1 expiry"), QStringLiteral("%1 expiries"), expiries);
}

} // namespace veltrane
