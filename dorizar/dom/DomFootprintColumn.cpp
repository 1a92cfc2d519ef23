/*
 * Draws recent bars as columns of price cells on the ladder's rows and reuses the previous frame's
 * pixels where it can. frameOf picks the bars and hands paint pointers to them; paint puts each
 * bar's levels on the grid's rows, finds the scale the bars share, then copies back, patches or
 * redraws each column. The images and keys kept in images_ carry over from one paint to the next,
 * one slot per column position. Bubbles go on last, after the columns have been captured, so the
 * kept images never contain them.
 */
#include "dom/DomFootprintColumn.h"

#include "dom/DomPaintKey.h"
#include "dom/DomPalette.h"
#include "dom/DomRowGrid.h"
#include "dom/LadderTextImages.h"
#include "ui/PaintedPatch.h"
#include "ui/ArgbColor.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>
#include <vector>

namespace veltrane {

namespace {

constexpr int kFootprintBarsShown = 6;
constexpr float kFootprintMinColumn = 34;
// Share of the column width that the largest delta spans from the centre. Being under half, it
// keeps the bar inside the column: 14 of the 25 pixels on one side when the column is 50 wide.
constexpr double kFootprintDeltaReach = 0.28;
constexpr uint32_t kFootprintPocFrame = 0xfff7f600u;
constexpr uint32_t kFootprintWaitingText = 0xff666670u;
constexpr uint32_t kFootprintDarkTotal = 0xffcacad4u;
constexpr double kFootprintCaptionPt = 8.5;

// One bar's levels in the form this frame draws them, either the bar's own or summed per ladder
// row.
struct FootprintView {
    QHash<int64_t, DomBuySell> merged;
    // Points into the bar or at this view's own merged, so a copied view would still point at the
    // original's hash.
    const QHash<int64_t, DomBuySell>* levels = nullptr;
    // Same unit as the keys of levels: a ladder row when isMerged, otherwise a price counted in
    // ticks.
    int64_t pocKey = 0;
    // Zero means no point of control, and then no cell gets the frame.
    double pocVolume = 0;
    bool isMerged = false;
    double tick = 0.25;
};

QColor sideColor(const QColor& base, int alpha)
{
    QColor color = base;
    color.setAlpha(alpha);
    return color;
}

} // namespace

bool DomFootprintColumn::hasRoom(const DomRowGrid& grid, float width)
{
    return width > 8 && grid.visibleRows() > 0 && grid.rowHeight() > 0;
}

DomFootprintFrame DomFootprintColumn::frameOf(const DomPrintMemory& prints, const DomFootprintSource& source,
                                              std::vector<FootprintBar>& built)
{
    DomFootprintFrame frame;
    frame.width = source.width;
    frame.waiting = prints.footprintBars().empty();
    // Bricks can be drawn before the first print, so waiting and drawBars may both be true.
    frame.drawBars = !frame.waiting || (source.brick > 0 && source.haveBricks);
    frame.nodes = source.nodes;
    if (!frame.drawBars)
        return frame;
    // Aggregated and renko bars are built for this frame; one-minute bars are read in place.
    if (source.brick > 0 || source.minutes >= 2) {
        // A brick size takes precedence over minutes, and source.bricks must then be callable,
        // since an empty std::function throws. The assignment replaces what built held, so
        // pointers in a frame made earlier from the same vector no longer hold.
        built = source.brick > 0 ? source.bricks() : prints.footprintBarsOf(source.minutes);
        for (const FootprintBar& bar : built)
            frame.bars.push_back(&bar);
    } else {
        // These pointers go straight into the print memory's own bars, so the frame is good only
        // while those stay put.
        for (const FootprintBar& bar : prints.footprintBars())
            frame.bars.push_back(&bar);
    }
    return frame;
}

void DomFootprintColumn::paint(QPainter& painter, const DomRowGrid& grid, const DomFootprintFrame& frame,
                               LadderTextImages& images)
{
    const float width = frame.width;
    const float top = grid.rowsTop();
    const float ladderH = float(grid.visibleRows()) * grid.rowHeight();
    if (!hasRoom(grid, width))
        return;
    const QRectF panel(6, top, width, ladderH);
    if (frame.waiting) {
        painter.fillRect(panel, argbColor(DomPalette::footprintBg));
        const SkFont font = makeMonoSkFont(kFootprintCaptionPt, false);
        images.drawShaped(painter, translate(QStringLiteral("FOOTPRINT")), 11, top + 13, font, kFootprintWaitingText);
        images.drawShaped(painter, translate(QStringLiteral("waiting for tape")), 11, top + 25, font,
                          kFootprintWaitingText);
        if (!frame.drawBars)
            return;
    }

    std::vector<const FootprintBar*> bars = frame.bars;
    painter.fillRect(panel, argbColor(DomPalette::footprintBg));
    const int n = std::min<int>(kFootprintBarsShown, int(bars.size()));
    if (n == 0)
        return;
    // Drops from the front, which leaves the newest n in oldest-first order.
    bars.erase(bars.begin(), bars.end() - n);

    const double step = grid.rowStep();
    // Two pixels are left before, between and after the columns: six bars in a width of 254 get
    // (254 - 14) / 6 = 40 each. The minimum wins when the share comes out smaller.
    const double columnW = std::max(double(kFootprintMinColumn), (width - (n + 1) * 2.0) / n);
    std::vector<FootprintView> views(static_cast<size_t>(n));
    // Shared by all the columns so their delta bars compare, and starting at 1 so the division in
    // drawCell never meets zero. A new largest delta changes the shared key of every column.
    double largestDelta = 1;
    for (int c = 0; c < n; ++c) {
        const FootprintBar& bar = *bars[size_t(c)];
        FootprintView& view = views[size_t(c)];
        view.tick = bar.tick > 0 ? bar.tick : 0.25;
        // Levels are summed only when a ladder row covers more than one of the bar's ticks. The
        // factor keeps a tick equal to the step, give or take rounding, from counting as finer:
        // 0.25 against 0.25 stays unmerged, 0.25 against 1.0 is merged.
        if (view.tick * 1.0001 < step && grid.anchorPrice() > 0) {
            view.isMerged = true;
            for (auto it = bar.levels.cbegin(); it != bar.levels.cend(); ++it) {
                // Merged cells are keyed by row index rather than price, so they hold for this
                // frame's grid position only and priceOf has to turn them back.
                const int64_t row = std::llround(grid.fractionalRowForPrice(double(it.key()) * view.tick));
                DomBuySell& cell = view.merged[row];
                cell.buy += it->buy;
                cell.sell += it->sell;
            }
            // The bar's own point of control is one tick level, while the row with the largest sum
            // may be another, so it is found again here.
            for (auto it = view.merged.cbegin(); it != view.merged.cend(); ++it) {
                if (it->buy + it->sell > view.pocVolume) {
                    view.pocVolume = it->buy + it->sell;
                    view.pocKey = it.key();
                }
            }
            view.levels = &view.merged;
        } else {
            view.levels = &bar.levels;
            view.pocKey = bar.pocKey;
            view.pocVolume = bar.maxLevelVolume;
        }
        for (const DomBuySell& cell : *view.levels)
            largestDelta = std::max(largestDelta, std::abs(cell.buy - cell.sell));
    }

    const double middlePrice = grid.rowPrice(grid.visibleRows() / 2);
    // Rows count down from the top, so higher prices get smaller y. With 40 rows of height 12 and
    // a step of 0.25, a price 1.00 above the middle lies (-4 + 20) * 12 = 192 below top.
    const auto yOfPrice = [&](double price) {
        return top + ((middlePrice - price) / step + grid.visibleRows() / 2) * grid.rowHeight();
    };
    const auto priceOf = [&](const FootprintView& view, int64_t key) {
        return view.isMerged ? grid.rowPrice(int(key)) : double(key) * view.tick;
    };

    const UiPalette& palette = uiPalette();
    const QColor up = palette.positive;
    const QColor down = palette.negative;
    const bool light = isLightTheme();
    const uint32_t deltaInk = light ? palette.textPrimary.rgba() : 0xffffffffu;
    const uint32_t totalInk = light ? palette.textSecondary.rgba() : kFootprintDarkTotal;
    // Rounded up to whole pixels, so with a fractional row height neighbouring cells can overlap
    // by a pixel; rowsApart looks for that.
    const double cellH = std::max(std::ceil(double(grid.rowHeight())), 1.0);
    const bool numbers = columnW >= 40 && cellH >= 7.5;
    // Leaves 1.5 pixels of the cell free, up to size 8: a cell 8 high gets 6.5. On very low rows
    // this falls below 1, so the font itself is held at 1 or more.
    const double fontSize = std::min(8.0, cellH - 1.5);
    const SkFont font = makeMonoSkFont(std::max(fontSize, 1.0), true);
    const double baselineDrop = std::min(cellH - 1.5, (fontSize + cellH) * 0.5 - 1);

    // Painting a bar touches only its cells in the column and the ink of their numbers: a
    // margin round the shown cells holds all of it.
    QImage* target = directPaintTarget(painter);
    // Needs a target, as sharedKey does; the column loop calls both only after checking for one.
    const auto columnArea = [&](const FootprintView& view, double x) {
        // Both start outside the rows and crossed over, so a bar with no shown cell leaves last
        // below first and yields an empty area, which is never kept.
        double first = top + ladderH + 1;
        double last = top - 2;
        for (auto it = view.levels->cbegin(); it != view.levels->cend(); ++it) {
            const double y = std::floor(yOfPrice(priceOf(view, it.key())));
            if (y < top - 1 || y > top + ladderH)
                continue;
            first = std::min(first, y);
            last = std::max(last, y);
        }
        if (last < first)
            return QRect();
        const QPoint topLeft(int(std::floor(x)) - 2, int(first) - 4);
        const QPoint bottomRight(int(std::ceil(x + columnW)) + 1, int(std::ceil(last + cellH)) + 3);
        return QRect(topLeft, bottomRight).intersected(target->rect());
    };
    // Everything a bar's cells are drawn against; the cells themselves and the framed point
    // of control are kept apart.
    const auto sharedKey = [&](const FootprintView& view, double x) {
        // Whatever drawCell or cellTexts takes from outside the bar's cells has to be added here,
        // or a column would be copied back with an outdated look.
        DomPaintKey k;
        k.add(x).add(columnW).add(cellH).add(numbers).add(fontSize).add(baselineDrop).add(top).add(ladderH);
        k.add(largestDelta).add(middlePrice).add(step).add(grid.visibleRows()).add(grid.rowHeight()).add(grid.anchorPrice());
        k.add(grid.scrollTicks()).add(up.rgba()).add(down.rgba()).add(deltaInk).add(totalInk);
        k.add(font.typeface ? font.typeface->uniqueId : 0u).add(painter.renderHints().toInt());
        k.add(target->dotsPerMeterX()).add(target->dotsPerMeterY());
        k.add(view.isMerged).add(view.tick);
        return k.value64();
    };
    // Adds the bar's own cells and point of control to the shared part, so an equal key stands for
    // an equal drawing.
    const auto columnKey = [&](const FootprintView& view, uint64_t shared) {
        DomPaintKey k;
        k.add(shared).add(view.pocKey).add(view.pocVolume);
        for (auto it = view.levels->cbegin(); it != view.levels->cend(); ++it)
            k.add(it.key()).add(it->buy).add(it->sell);
        return k.value64();
    };
    const auto cellY = [&](const FootprintView& view, int64_t key) {
        return std::floor(yOfPrice(priceOf(view, key)));
    };
    const auto shown = [&](double y) { return !(y < top - 1 || y > top + ladderH); };
    struct CellTexts {
        QString delta;
        QString total;
        double deltaX = 0;
        double totalX = 0;
        bool drawDelta = false;
        bool drawTotal = false;
    };
    const auto cellTexts = [&](const DomBuySell& cell, double x) {
        CellTexts t;
        if (!numbers)
            return t;
        // Cut toward zero: 10.6 bought against 3 sold shows +7, and a delta of -0.5 shows +0
        // although the cell is tinted for the sellers.
        const int signedDelta = int(cell.buy - cell.sell);
        t.delta = QString::number(signedDelta);
        if (signedDelta >= 0)
            t.delta.prepend(QLatin1Char('+'));
        t.total = QString::number(int(cell.buy + cell.sell));
        const double deltaW = images.shapedAdvance(t.delta, font);
        const double totalW = images.shapedAdvance(t.total, font);
        t.deltaX = x + 2;
        t.totalX = x + columnW - 2 - totalW;
        // The delta takes precedence over the total. In a column 40 wide, a delta 15 wide and a
        // total 18 wide need 39 and both show; with a total 20 wide they need 41 and only the
        // delta does.
        t.drawDelta = columnW >= deltaW + 4;
        t.drawTotal = columnW >= deltaW + totalW + 6;
        return t;
    };
    const auto drawCell = [&](const FootprintView& view, int64_t key, const DomBuySell& cell, double x, double y) {
        const double centre = x + columnW / 2;
        const double delta = cell.buy - cell.sell;
        const QColor& side = delta >= 0 ? up : down;
        // The tint is translucent, so drawing a cell over its earlier self would deepen it. What
        // lay underneath has to be put back first.
        painter.fillRect(QRectF(x, y, columnW, cellH), sideColor(side, 42));
        // Half the largest delta in a column 50 wide gives 0.5 * 0.28 * 50 = 7 pixels, to the
        // right of the centre for buyers and to the left for sellers.
        const double length = std::abs(delta) / largestDelta * kFootprintDeltaReach * columnW;
        if (length >= 0.5) {
            const double left = delta >= 0 ? centre : centre - length;
            painter.fillRect(QRectF(left, y + 0.5, length, cellH - 1), sideColor(side, 204));
        }
        if (key == view.pocKey && view.pocVolume > 0) {
            painter.setPen(QPen(argbColor(kFootprintPocFrame), 1));
            painter.setBrush(Qt::NoBrush);
            // The half-pixel inset keeps the one-pixel frame within the cell, as cellPixels
            // assumes.
            painter.drawRect(QRectF(x + 0.5, y + 0.5, columnW - 1, cellH - 1));
        }
        const CellTexts t = cellTexts(cell, x);
        if (t.drawDelta)
            images.drawShaped(painter, t.delta, t.deltaX, y + baselineDrop, font, deltaInk);
        if (t.drawTotal)
            images.drawShaped(painter, t.total, t.totalX, y + baselineDrop, font, totalInk);
        ++cellPaints_;
    };
    // The pixels a cell's fill, delta bar and frame fall in.
    const auto cellPixels = [&](double x, double y) {
        // QRect's second corner is inclusive, hence the -1 on both sides.
        return QRect(QPoint(int(std::floor(x)), int(y)), QPoint(int(std::ceil(x + columnW)) - 1, int(y + cellH) - 1));
    };
    // Whether a shown cell's texts keep to its own pixels.
    const auto inkApart = [&](const FootprintView& view, int64_t level, const DomBuySell& cell, double x) {
        const double y = cellY(view, level);
        if (!shown(y))
            return true;
        const QRect own = cellPixels(x, y);
        const CellTexts t = cellTexts(cell, x);
        for (const auto& [draw, text, atX] : {std::tuple{t.drawDelta, &t.delta, t.deltaX},
                                              std::tuple{t.drawTotal, &t.total, t.totalX}}) {
            if (!draw)
                continue;
            // Text whose ink area is unknown counts as spilling over, which leads to a full redraw
            // instead of a patch.
            const std::optional<QRect> ink = images.shapedInkArea(painter, *text, font);
            if (!ink || !own.contains(ink->translated(int(std::round(atX)), int(std::round(y + baselineDrop)))))
                return false;
        }
        return true;
    };
    // Whether the shown cells of these levels lie on rows of pixels of their own.
    const auto rowsApart = [&](const FootprintView& view, const QHash<int64_t, DomBuySell>& levels) {
        std::vector<double> ys;
        for (auto it = levels.cbegin(); it != levels.cend(); ++it) {
            const double y = cellY(view, it.key());
            if (shown(y))
                ys.push_back(y);
        }
        std::sort(ys.begin(), ys.end());
        // With a row height of 12.4, cells are 13 high but adjacent rows can start 12 apart, so
        // they share a pixel row and cannot be patched one by one.
        for (size_t k = 1; k < ys.size(); ++k)
            if (ys[k] - ys[k - 1] < cellH)
                return false;
        return true;
    };
    // A different number of bars moves and resizes the columns, so all the slots start over. Slots
    // belong to positions, not bars: when a new bar shifts the others along, each column is
    // compared with what its neighbour drew.
    if (images_.size() != size_t(n))
        images_.assign(size_t(n), {});

    for (int c = 0; c < n; ++c) {
        const FootprintView& view = views[size_t(c)];
        const double x = 8 + c * (columnW + 2);
        // With no image to read back from, nothing can be kept and every shown cell is drawn each
        // frame.
        if (!target) {
            ++columnPaints_;
            for (auto it = view.levels->cbegin(); it != view.levels->cend(); ++it) {
                const double y = cellY(view, it.key());
                if (shown(y))
                    drawCell(view, it.key(), *it, x, y);
            }
            continue;
        }
        // A bar drawn before is copied back while the pixels round it are those it was drawn
        // over; while only its cells changed, and every cell keeps to its own pixels, only
        // those cells are drawn again over what lay under them.
        DomFootprintBarImage& slot = images_[size_t(c)];
        const uint64_t shared = sharedKey(view, x);
        const uint64_t key = columnKey(view, shared);
        const QRect area = columnArea(view, x);
        const bool sameArea = slot.kept && area == slot.area && !area.isEmpty();
        // Compares pixels, so it is a lambda and comes last in both conditions, after the cheap
        // checks have passed.
        const auto held = [&] { return holdsPixels(*target, area, slot.background); };
        if (sameArea && key == slot.key && held()) {
            copyPixels(*target, area.topLeft(), slot.pixels);
            continue;
        }
        ++columnPaints_;
        // The lowest int64_t stands for no framed level, so that a real key of 0 is not mistaken
        // for one.
        const int64_t framed = view.pocVolume > 0 ? view.pocKey : std::numeric_limits<int64_t>::min();
        const bool sharedHeld = shared == slot.sharedKey;
        // The levels whose cells changed since the bar was kept.
        std::vector<int64_t> moved;
        // cellsApart vouches for the texts already in the kept image, so only the texts of changed
        // cells are measured below.
        bool movedApart = slot.cellsApart && sameArea && sharedHeld;
        if (movedApart) {
            for (auto it = view.levels->cbegin(); it != view.levels->cend() && movedApart; ++it) {
                const auto was = slot.cells.constFind(it.key());
                // A cell also counts as changed when it gained or lost the frame, even if its
                // volumes stayed the same.
                if (was != slot.cells.cend() && was->buy == it->buy && was->sell == it->sell
                    && (it.key() == framed) == (it.key() == slot.pocKey))
                    continue;
                moved.push_back(it.key());
                movedApart = inkApart(view, it.key(), *it, x);
            }
            // Levels that are gone are listed too, so that their pixels return to the background;
            // the patch loop finds no cell for them and draws nothing.
            for (auto it = slot.cells.cbegin(); it != slot.cells.cend(); ++it)
                if (!view.levels->contains(it.key()))
                    moved.push_back(it.key());
        }
        if (movedApart && rowsApart(view, *view.levels) && held()) {
            // The target holds only the background at this point, so the whole kept column goes in
            // first and the changed cells are then replaced in it.
            copyPixels(*target, area.topLeft(), slot.pixels);
            for (const int64_t level : moved) {
                const double y = cellY(view, level);
                if (!shown(y))
                    continue;
                const QRect pixels = cellPixels(x, y).intersected(area);
                // The background image starts at the area's corner, so the cell's rectangle is
                // shifted into its coordinates before copying.
                copyPixels(*target, pixels.topLeft(), slot.background.copy(pixels.translated(-area.topLeft())));
                const auto cell = view.levels->constFind(level);
                if (cell != view.levels->cend())
                    drawCell(view, level, *cell, x, y);
            }
            // Background and cellsApart still hold after a patch; only the pixels are taken anew.
            slot.pixels = target->copy(area);
        } else {
            // Kept once what it is drawn against held for two frames: a bar whose delta scale
            // moves every frame would only pay for the copies.
            const bool keep = (sharedHeld || key == slot.key) && !area.isEmpty();
            // Has to be taken before the cells are drawn, because later frames compare the target
            // with it and restore cells from it.
            if (keep)
                slot.background = target->copy(area);
            for (auto it = view.levels->cbegin(); it != view.levels->cend(); ++it) {
                const double y = cellY(view, it.key());
                if (shown(y))
                    drawCell(view, it.key(), *it, x, y);
            }
            slot.pixels = keep ? target->copy(area) : QImage();
            slot.kept = keep;
            slot.cellsApart = false;
            if (keep) {
                // Measured only for kept columns, since a patch needs a kept image to start from.
                slot.cellsApart = rowsApart(view, *view.levels);
                for (auto it = view.levels->cbegin(); it != view.levels->cend() && slot.cellsApart; ++it)
                    slot.cellsApart = inkApart(view, it.key(), *it, x);
            }
        }
        // Stored even when no image was kept: the next frame needs this shared key to see that it
        // held, and only then starts keeping.
        slot.key = key;
        slot.sharedKey = shared;
        slot.area = area;
        slot.cells = *view.levels;
        slot.pocKey = framed;
    }

    if (!frame.nodes)
        return;
    // Starts at 1 so that the radius never divides by zero.
    double largestNode = 1;
    for (const FootprintView& view : views)
        largestNode = std::max(largestNode, view.pocVolume);
    const double reach = std::min(26.0, 0.6 * columnW);
    painter.save();
    // Set inside save and restore so the hint does not outlast the bubbles; the columns' shared
    // key includes the render hints.
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (int c = 0; c < n; ++c) {
        const FootprintView& view = views[size_t(c)];
        // A level needs 72% of the bar's largest and at least 2: with 50 at the point of control
        // the limit is 36.
        const double threshold = std::max(0.72 * view.pocVolume, 2.0);
        const double cx = 8 + c * (columnW + 2) + columnW / 2;
        for (auto it = view.levels->cbegin(); it != view.levels->cend(); ++it) {
            const double total = it->buy + it->sell;
            if (total < threshold)
                continue;
            const auto neighbour = [&](int64_t key) {
                const auto found = view.levels->constFind(key);
                return found == view.levels->cend() ? 0.0 : found->buy + found->sell;
            };
            // Only a local peak gets a bubble. A missing neighbour counts as zero, and two equal
            // levels side by side both get one.
            if (total < neighbour(it.key() + 1) || total < neighbour(it.key() - 1))
                continue;
            const double cy = yOfPrice(priceOf(view, it.key())) + cellH / 2;
            // Tested with the largest radius as margin, so a bubble centred just off the rows
            // still shows its edge.
            if (cy < top - reach || cy > top + ladderH + reach)
                continue;
            // The root makes size grow more slowly than volume: with a reach of 24, a level of 25
            // against a largest of 100 gets 6 + 18 * 0.5 = 15. The inner max keeps the upper bound
            // from falling below the lower, which std::clamp requires.
            const double radius = std::clamp(6 + (reach - 6) * std::sqrt(total / largestNode), 6.0, std::max(reach, 6.0));
            const QColor& side = it->buy >= it->sell ? up : down;
            painter.setPen(Qt::NoPen);
            painter.setBrush(sideColor(side, 70));
            painter.drawEllipse(QPointF(cx, cy), radius, radius);
            painter.setPen(QPen(sideColor(side, 150), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QPointF(cx, cy), radius, radius);
        }
    }
    painter.restore();
}

} // namespace veltrane
