// Views beside the ladder rows, each switched on its own: the fixed-volume delta buckets,
// the strip of the last prints and the multi-window volume profile with its average POC.
#include "dom/DomV2Window.h"

#include "dom/DomLevelLines.h"
#include "dom/DomPalette.h"
#include "ui/ArgbColor.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kBucketColumns = 4;
constexpr float kBucketPitch = 44;
constexpr float kBucketCell = 42;
constexpr uint32_t kBucketNumberColor = 0xffffd9fbu;
constexpr double kStripCaptionPt = 8.5;
constexpr float kPrintsStripWidth = 14;
constexpr int64_t kMtfWindowsMs[4] = {120'000, 300'000, 900'000, 1'800'000};
constexpr int64_t kMtfRebuildMs = 300;
constexpr uint32_t kMtfPocBar = 0xff7efaf9u;
constexpr uint32_t kMtfAboveBar = 0xff017dfau;
constexpr uint32_t kMtfBelowBar = 0xfffa7dfau;
constexpr uint32_t kMtfAverageBar = 0xff5a5a5au;
constexpr uint32_t kMtfAPocMark = 0xffffff00u;
constexpr uint32_t kMtfAPocBox = 0xffffa500u;

QColor withAlphaOf(uint32_t argb, int alpha)
{
    QColor color = argbColor(argb);
    color.setAlpha(alpha);
    return color;
}

} // namespace

void DomV2Window::paintScrolledStrips(QPainter& painter)
{
    const float ladderH = float(grid_.visibleRows()) * grid_.rowHeight();
    painter.save();
    const double scrollPx = grid_.scrollFrac() * grid_.rowHeight();
    if (std::abs(scrollPx) > 0.01) {
        painter.setClipRect(QRectF(0, grid_.rowsTop(), surface_.width, ladderH));
        painter.translate(0, scrollPx);
    }
    if (switches_.volumeBuckets)
        paintVolumeBuckets(painter);
    if (switches_.tapeStrip)
        paintPrintsStrip(painter);
    blitProfile_.reset();
    if (switches_.mtfVa)
        paintMtfProfile(painter);
    {
        const ProfileScope fpBand(&frameProfile_, ProfileFpBand);
        paintFootprintColumn(painter);
        const DomLevelLines::Levels levels{paintSnapshot_.vwap, paintSnapshot_.seedState, paintSnapshot_.seedCoveredMs,
                                           scales_.visiblePoc(), switches_.gex ? &gamma_ : nullptr, isLightTheme()};
        DomLevelLines::paint(painter, {grid_, frameLayout_, surface_.width}, levels);
    }
    painter.restore();
}

void DomV2Window::paintVolumeBuckets(QPainter& painter)
{
    const DomColumnSpan& area = frameLayout_.volumeBuckets;
    const float top = grid_.rowsTop();
    const float ladderH = float(grid_.visibleRows()) * grid_.rowHeight();
    if (area.w <= 0 || grid_.visibleRows() <= 0)
        return;
    QList<const QHash<int64_t, int>*> buckets;
    for (const DomVolumeBucket& bucket : paintSnapshot_.volumeBuckets)
        buckets.append(&bucket.byPrice);
    if (paintSnapshot_.openBucketVolume >= 1)
        buckets.append(&paintSnapshot_.openBucket);
    while (buckets.size() > kBucketColumns)
        buckets.removeFirst();

    const QFont font = makeMonoFont(std::min(10.0, double(grid_.rowHeight()) - 1.5), false);
    const qsizetype k = buckets.size();
    for (qsizetype j = 0; j < k; ++j) {
        const float cx = area.x + kBucketPitch * float(kBucketColumns - k + j);
        painter.fillRect(QRectF(cx - 0.5, top, 1, ladderH), argbColor(DomPalette::separator));
        std::vector<int64_t> sums(size_t(grid_.visibleRows()), 0);
        for (auto it = buckets[j]->cbegin(); it != buckets[j]->cend(); ++it) {
            const int row = rowForPrice(ladderKeyPrice(it.key()));
            if (row >= 0)
                sums[size_t(row)] += it.value();
        }
        int64_t largest = 1;
        for (const int64_t sum : sums)
            largest = std::max(largest, std::abs(sum));
        for (int row = 0; row < grid_.visibleRows(); ++row) {
            const int64_t sum = sums[size_t(row)];
            if (sum == 0)
                continue;
            const double t = std::min(1.0, double(std::abs(sum)) / double(largest));
            const QColor color = t < 0.33   ? withAlphaOf(DomPalette::bucketHeatLow, 150)
                                 : t < 0.66 ? withAlphaOf(DomPalette::bucketHeatMid, 195)
                                            : withAlphaOf(DomPalette::bucketHeatHigh, 230);
            const float y = top + float(row) * grid_.rowHeight();
            painter.fillRect(QRectF(cx + 1, y + 0.5, kBucketCell, grid_.rowHeight() - 1), color);
            if (grid_.rowHeight() >= kDomTextRowHeight) {
                painter.setRenderHint(QPainter::Antialiasing, true);
                drawText(painter, QString::number(sum), cx + 4, y + 0.7 * grid_.rowHeight(), font, kBucketNumberColor);
            }
        }
    }
    drawText(painter, translate(QStringLiteral("Δ Vol Buckets")), area.x + 2, top - 2,
             makeMonoFont(kStripCaptionPt, false), DomPalette::caption);
}

void DomV2Window::paintPrintsStrip(QPainter& painter)
{
    const float x = frameLayout_.tapeStrip.x;
    const float top = grid_.rowsTop();
    const float ladderH = float(grid_.visibleRows()) * grid_.rowHeight();
    if (frameLayout_.tapeStrip.w <= 0)
        return;
    painter.fillRect(QRectF(x, top, kPrintsStripWidth, ladderH), argbColor(DomPalette::stripBg));
    painter.fillRect(QRectF(x - 0.5, top, 1, ladderH), argbColor(DomPalette::separator));
    painter.fillRect(QRectF(x + kPrintsStripWidth - 0.5, top, 1, ladderH), argbColor(DomPalette::separator));
    const double centre = grid_.visibleRows() > 0 ? rowPrice(grid_.visibleRows() / 2) : quote_.reference;
    const double step = rowStep();
    const qsizetype n = qsizetype(prints_.recentSignedPrints().size());
    if (n == 0 || !(step > 0))
        return;
    const UiPalette& palette = uiPalette();
    const double height = std::max(double(grid_.rowHeight()) / 2, 2.0);
    for (qsizetype i = 0; i < n; ++i) {
        const DomSignedPrint& print = prints_.recentSignedPrints()[size_t(i)];
        const int row = int(std::trunc((centre - print.price) / step)) + grid_.visibleRows() / 2;
        if (row < 0 || row > grid_.visibleRows() - 1)
            continue;
        const int alpha = int((double(n - i) / double(n) * 0.65 + 0.35) * 255);
        const double length =
            std::min(std::log10(std::abs(double(print.signedSize)) + 1) * 3 + 2, double(kPrintsStripWidth) - 4);
        QColor color = print.signedSize >= 1 ? palette.positive : palette.negative;
        color.setAlpha(alpha);
        painter.fillRect(QRectF(x + 2, row * grid_.rowHeight() + top + grid_.rowHeight() / 4, length, height), color);
    }
}

void DomV2Window::rebuildMtfWindows(int64_t now, double step)
{
    if (now - mtf_.builtMs < kMtfRebuildMs + 1 && std::abs(step - mtf_.builtStep) <= 1e-9)
        return;
    for (QHash<int64_t, double>& window : mtf_.volume)
        window.clear();
    for (const DomMtfPrint& print : prints_.mtfPrints()) {
        const int64_t age = now - print.timeMs;
        const int64_t key = std::llround(print.price / step);
        for (int w = 0; w < 4; ++w) {
            if (age <= kMtfWindowsMs[w]) {
                for (int into = w; into < 4; ++into)
                    mtf_.volume[size_t(into)][key] += print.size;
                break;
            }
        }
    }
    mtf_.builtMs = now;
    mtf_.builtStep = step;
}

void DomV2Window::paintMtfProfile(QPainter& painter)
{
    const float width = frameLayout_.mtfVaPanel;
    const float top = grid_.rowsTop();
    const float ladderH = float(grid_.visibleRows()) * grid_.rowHeight();
    if (width <= 8 || grid_.visibleRows() <= 0 || !(grid_.rowHeight() > 0))
        return;
    const int rowsDrawn = std::max(4, int(std::floor(ladderH / grid_.rowHeight())) + 1);
    const double step = rowStep();
    if (!(step > 0))
        return;
    const double centre = rowPrice(grid_.visibleRows() / 2);
    rebuildMtfWindows(depthClockMs(), step);

    std::array<std::vector<double>, 4> shares;
    std::array<int, 4> pocRows{-1, -1, -1, -1};
    for (int w = 0; w < 4; ++w) {
        const QHash<int64_t, double>& window = mtf_.volume[size_t(w)];
        double most = 0;
        int64_t mostKey = 0;
        for (auto it = window.cbegin(); it != window.cend(); ++it) {
            if (it.value() > most) {
                most = it.value();
                mostKey = it.key();
            }
        }
        shares[size_t(w)].assign(size_t(rowsDrawn), 0.0);
        for (int r = 0; r < rowsDrawn; ++r) {
            const int64_t key = std::llround(((grid_.visibleRows() / 2 - r) * step + centre) / step);
            shares[size_t(w)][size_t(r)] = most > 0 ? window.value(key) / most : 0;
            if (most > 0 && key == mostKey)
                pocRows[size_t(w)] = r;
        }
    }

    // Beside the footprint panel when both are shown.
    const float left = 6 + (switches_.footprint ? frameLayout_.footprintPanel : 0);
    const double columnW = std::max((width - 46 - 25) / 4.0, 8.0);
    const double cellH = std::ceil(grid_.rowHeight());
    const float bottom = top + ladderH;
    painter.fillRect(QRectF(left, top, width, ladderH), argbColor(DomPalette::profilePanelBg));
    for (int w = 0; w < 4; ++w) {
        const double x = left + 5 + w * (columnW + 5);
        for (int r = 0; r < rowsDrawn; ++r) {
            const double y = std::floor(r * grid_.rowHeight() + top);
            if (y > bottom)
                break;
            const double length = columnW * shares[size_t(w)][size_t(r)];
            if (length < 0.6)
                continue;
            const int poc = pocRows[size_t(w)];
            const uint32_t argb = r == poc ? kMtfPocBar : (poc >= 0 && r < poc) ? kMtfAboveBar : kMtfBelowBar;
            painter.fillRect(QRectF(x, y, length, cellH), argbColor(argb));
        }
    }

    std::vector<double> average(size_t(rowsDrawn), 0.0);
    double best = 0;
    int bestRow = 0;
    for (int r = 0; r < rowsDrawn; ++r) {
        for (int w = 0; w < 4; ++w)
            average[size_t(r)] += shares[size_t(w)][size_t(r)] / 4;
        if (average[size_t(r)] > best) {
            best = average[size_t(r)];
            bestRow = r;
        }
    }
    const double x = left + 5 + 4 * (columnW + 5);
    for (int r = 0; r < rowsDrawn; ++r) {
        const double y = std::floor(r * grid_.rowHeight() + top);
        if (y > bottom)
            break;
        const double length = best > 0 ? 43 * average[size_t(r)] / best : 0;
        if (length >= 0.6)
            painter.fillRect(QRectF(x, y, length, cellH), argbColor(kMtfAverageBar));
    }
    const double y = std::floor(bestRow * grid_.rowHeight() + top);
    if (y > bottom)
        return;
    painter.fillRect(QRectF(x, y, 10, cellH), argbColor(kMtfAPocMark));
    const double boxY = y - 14 < top ? y + cellH + 1 : y - 14;
    painter.fillRect(QRectF(x, boxY, 45, 13), argbColor(kMtfAPocBox));
    QFont font;
    font.setPointSizeF(9);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    drawText(painter, QPointF(x + 3, boxY + 10), QStringLiteral("A-POC"));
}

} // namespace veltrane
