// The footprint column at the ladder's left: up to six bars (time bars or renko bricks)
// against the ladder's own rows, each price a cell tinted by the side that traded more,
// with its delta bar, its numbers, the bar's point of control and its high-volume nodes.
#include "dom/DomV2Window.h"

#include "dom/DomPaintKey.h"
#include "dom/DomPalette.h"
#include "ui/ArgbColor.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kFootprintBarsShown = 6;
constexpr float kFootprintMinColumn = 34;
constexpr double kFootprintDeltaReach = 0.28;
constexpr uint32_t kFootprintPocFrame = 0xfff7f600u;
constexpr uint32_t kFootprintWaitingText = 0xff666670u;
constexpr uint32_t kFootprintDarkTotal = 0xffcacad4u;
constexpr double kFootprintCaptionPt = 8.5;

struct FootprintView {
    QHash<int64_t, DomBuySell> merged;
    const QHash<int64_t, DomBuySell>* levels = nullptr;
    int64_t pocKey = 0;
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

void DomV2Window::paintFootprintColumn(QPainter& painter)
{
    const float width = frameLayout_.footprintPanel;
    const float top = rowsTop_;
    const float ladderH = float(visibleRows_) * rowHeight_;
    if (!footprintOn_ || width <= 8 || visibleRows_ <= 0 || !(rowHeight_ > 0))
        return;
    const QRectF panel(6, top, width, ladderH);
    if (footprintBars_.empty()) {
        painter.fillRect(panel, argbColor(DomPalette::footprintBg));
        const SkFont font = makeMonoSkFont(kFootprintCaptionPt, false);
        textImages_.drawShaped(painter, QStringLiteral("FOOTPRINT"), 11, top + 13, font, kFootprintWaitingText);
        textImages_.drawShaped(painter, translate(QStringLiteral("waiting for tape")), 11, top + 25, font,
                               kFootprintWaitingText);
        if (!(fpBrick_ > 0 && !renkoBricks_.empty()))
            return;
    }

    // Aggregated and renko bars are built for this frame; one-minute bars are read in place.
    std::vector<FootprintBar> built;
    std::vector<const FootprintBar*> bars;
    if (fpBrick_ > 0 || fpTimeframeMin_ >= 2) {
        built = fpBrick_ > 0 ? renkoBricksForDisplay() : aggregateFootprintBars(fpTimeframeMin_);
        for (const FootprintBar& bar : built)
            bars.push_back(&bar);
    } else {
        for (const FootprintBar& bar : footprintBars_)
            bars.push_back(&bar);
    }
    painter.fillRect(panel, argbColor(DomPalette::footprintBg));
    const int n = std::min<int>(kFootprintBarsShown, int(bars.size()));
    if (n == 0)
        return;
    bars.erase(bars.begin(), bars.end() - n);

    const double step = rowStep();
    const double columnW = std::max(double(kFootprintMinColumn), (width - (n + 1) * 2.0) / n);
    std::vector<FootprintView> views(static_cast<size_t>(n));
    double largestDelta = 1;
    for (int c = 0; c < n; ++c) {
        const FootprintBar& bar = *bars[size_t(c)];
        FootprintView& view = views[size_t(c)];
        view.tick = bar.tick > 0 ? bar.tick : 0.25;
        if (view.tick * 1.0001 < step && anchorPrice_ > 0) {
            view.isMerged = true;
            for (auto it = bar.levels.cbegin(); it != bar.levels.cend(); ++it) {
                const int64_t row = std::llround(fractionalRowForPrice(double(it.key()) * view.tick));
                DomBuySell& cell = view.merged[row];
                cell.buy += it->buy;
                cell.sell += it->sell;
            }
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

    const double middlePrice = rowPrice(visibleRows_ / 2);
    const auto yOfPrice = [&](double price) {
        return top + ((middlePrice - price) / step + visibleRows_ / 2) * rowHeight_;
    };
    const auto priceOf = [&](const FootprintView& view, int64_t key) {
        return view.isMerged ? rowPrice(int(key)) : double(key) * view.tick;
    };

    const UiPalette& palette = uiPalette();
    const QColor up = palette.positive;
    const QColor down = palette.negative;
    const bool light = isLightTheme();
    const uint32_t deltaInk = light ? palette.textPrimary.rgba() : 0xffffffffu;
    const uint32_t totalInk = light ? palette.textSecondary.rgba() : kFootprintDarkTotal;
    const double cellH = std::max(std::ceil(double(rowHeight_)), 1.0);
    const bool numbers = columnW >= 40 && cellH >= 7.5;
    const double fontSize = std::min(8.0, cellH - 1.5);
    const SkFont font = makeMonoSkFont(std::max(fontSize, 1.0), true);
    const double baselineDrop = std::min(cellH - 1.5, (fontSize + cellH) * 0.5 - 1);

    // Painting a bar touches only its cells in the column and the ink of their numbers: a
    // margin round the shown cells holds all of it.
    QImage* target = directPaintTarget(painter);
    const auto columnArea = [&](const FootprintView& view, double x) {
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
    const auto columnKey = [&](const FootprintView& view, double x) {
        DomPaintKey k;
        k.add(x).add(columnW).add(cellH).add(numbers).add(fontSize).add(baselineDrop).add(top).add(ladderH);
        k.add(largestDelta).add(middlePrice).add(step).add(visibleRows_).add(rowHeight_).add(anchorPrice_);
        k.add(scrollTicks_).add(up.rgba()).add(down.rgba()).add(deltaInk).add(totalInk);
        k.add(font.typeface ? font.typeface->uniqueId : 0u).add(painter.renderHints().toInt());
        k.add(target->dotsPerMeterX()).add(target->dotsPerMeterY());
        k.add(view.isMerged).add(view.tick).add(view.pocKey).add(view.pocVolume);
        for (auto it = view.levels->cbegin(); it != view.levels->cend(); ++it)
            k.add(it.key()).add(it->buy).add(it->sell);
        return k.value64();
    };
    if (footprintColumnImages_.size() != size_t(n))
        footprintColumnImages_.assign(size_t(n), {});

    for (int c = 0; c < n; ++c) {
        const FootprintView& view = views[size_t(c)];
        const double x = 8 + c * (columnW + 2);
        const double centre = x + columnW / 2;
        // A bar drawn alike two frames running is kept, and copied back while the pixels
        // round it are those it was drawn over.
        FootprintColumnImage* kept = nullptr;
        if (target) {
            FootprintColumnImage& slot = footprintColumnImages_[size_t(c)];
            const uint64_t key = columnKey(view, x);
            const QRect area = columnArea(view, x);
            const bool steady = key == slot.key && area == slot.area && !area.isEmpty();
            if (steady && slot.kept && holdsPixels(*target, area, slot.background)) {
                copyPixels(*target, area.topLeft(), slot.pixels);
                continue;
            }
            slot.key = key;
            slot.area = area;
            slot.kept = false;
            if (steady) {
                slot.background = target->copy(area);
                kept = &slot;
            }
        }
        ++footprintColumnPaints_;
        for (auto it = view.levels->cbegin(); it != view.levels->cend(); ++it) {
            const double y = std::floor(yOfPrice(priceOf(view, it.key())));
            if (y < top - 1 || y > top + ladderH)
                continue;
            const double delta = it->buy - it->sell;
            const double total = it->buy + it->sell;
            const QColor& side = delta >= 0 ? up : down;
            painter.fillRect(QRectF(x, y, columnW, cellH), sideColor(side, 42));
            const double length = std::abs(delta) / largestDelta * kFootprintDeltaReach * columnW;
            if (length >= 0.5) {
                const double left = delta >= 0 ? centre : centre - length;
                painter.fillRect(QRectF(left, y + 0.5, length, cellH - 1), sideColor(side, 204));
            }
            if (it.key() == view.pocKey && view.pocVolume > 0) {
                painter.setPen(QPen(argbColor(kFootprintPocFrame), 1));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(QRectF(x + 0.5, y + 0.5, columnW - 1, cellH - 1));
            }
            if (!numbers)
                continue;
            const int signedDelta = int(delta);
            QString deltaText = QString::number(signedDelta);
            if (signedDelta >= 0)
                deltaText.prepend(QLatin1Char('+'));
            const QString totalText = QString::number(int(total));
            const double deltaW = textImages_.shapedAdvance(deltaText, font);
            const double totalW = textImages_.shapedAdvance(totalText, font);
            if (columnW >= deltaW + 4)
                textImages_.drawShaped(painter, deltaText, x + 2, y + baselineDrop, font, deltaInk);
            if (columnW >= deltaW + totalW + 6)
                textImages_.drawShaped(painter, totalText, x + columnW - 2 - totalW, y + baselineDrop, font, totalInk);
        }
        if (kept) {
            kept->pixels = target->copy(kept->area);
            kept->kept = true;
        }
    }

    if (!clusterBubblesOn_)
        return;
    double largestNode = 1;
    for (const FootprintView& view : views)
        largestNode = std::max(largestNode, view.pocVolume);
    const double reach = std::min(26.0, 0.6 * columnW);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (int c = 0; c < n; ++c) {
        const FootprintView& view = views[size_t(c)];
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
            if (total < neighbour(it.key() + 1) || total < neighbour(it.key() - 1))
                continue;
            const double cy = yOfPrice(priceOf(view, it.key())) + cellH / 2;
            if (cy < top - reach || cy > top + ladderH + reach)
                continue;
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
