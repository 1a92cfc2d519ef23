// Below the ladder: the tape's flow of the last minutes in 5-second buckets with its
// cumulative delta, and the footer line of the visible book's bid and ask totals.
#include "dom/DomV2Window.h"

#include "dom/DomFrameLayout.h"
#include "dom/DomPalette.h"
#include "ui/ArgbColor.h"
#include "ui/UiPalette.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

// Prints are summed into 5-second buckets, with index 0 the newest and drawn furthest right.
// paintTapeStrip() fills the buckets and works out their average and scale, and paintTapeBuckets()
// turns them into bars, net figures and the cumulative line. Both rely on the same column count
// and on bucket i standing for time slot newest - i. The footer line is independent of the tape
// and sums rows_ instead.
constexpr int64_t kDomTapeBucketMs = 5000;
constexpr float kTapeColumnW = 26;
constexpr float kTapeRightMargin = 58;
constexpr float kTapeBarW = 25;
constexpr float kTapeMiddle = 23;
constexpr size_t kTapeFullAt = 2048;
constexpr uint32_t kTapeMiddleLine = 0x40d0d0d8u;
constexpr uint32_t kFooterDivider = 0xff4a4a52u;

// Replaces whatever alpha the packed colour carries; the range is 0 to 255.
QColor alphaOf(uint32_t argb, int alpha)
{
    QColor color = argbColor(argb);
    color.setAlpha(alpha);
    return color;
}

} // namespace

// Whole columns that fit left of the right margin, but at least 4. A width of 800 gives 738 / 26,
// so 28; a width of 150 would give 3 and is raised to 4.
int DomV2Window::tapeBucketColumns(int surfaceW)
{
    return std::max(4, int(std::floor((surfaceW - kTapeRightMargin - 4) / kTapeColumnW)));
}

void DomV2Window::paintTapeStrip(QPainter& painter)
{
    const float W = float(surfaceW_);
    const float y = float(surfaceH_) - kDomFooterHeight - kDomBottomStripHeight;
    painter.fillRect(QRectF(0, y, W, kDomBottomStripHeight), argbColor(DomPalette::stripBg));
    painter.fillRect(QRectF(0, y, W, 1), argbColor(DomPalette::rule));
    painter.fillRect(QRectF(0, y + kTapeMiddle, W, 1), argbColor(kTapeMiddleLine));

    if (!tape_.empty()) {
        const int n = tapeBucketColumns(surfaceW_);
        // Scans for both ends instead of trusting the order of tape_.
        int64_t newestMs = tape_.front().timeMs;
        int64_t oldestMs = tape_.front().timeMs;
        for (const DomTapePrint& print : tape_) {
            newestMs = std::max(newestMs, print.timeMs);
            oldestMs = std::min(oldestMs, print.timeMs);
        }
        // Integer division ties the slots to the clock, not to the first print: 12,400 ms falls in
        // slot 2, which covers 10,000 to 14,999.
        const int64_t newest = newestMs / kDomTapeBucketMs;
        // A full tape has dropped older prints: its oldest buckets may be incomplete.
        const int64_t firstUsable = tape_.size() >= kTapeFullAt ? std::min(oldestMs / kDomTapeBucketMs + 1, newest)
                                                               : std::numeric_limits<int64_t>::min();
        std::vector<DomTapeBucket> buckets(static_cast<size_t>(n));
        // On a full tape with oldest slot 100 and newest 103, slots 101 to 103 are usable and 100
        // is not. The cap at newest keeps bucket 0 usable even when all prints share one slot.
        for (int i = 0; i < n; ++i)
            buckets[size_t(i)].usable = newest - i >= firstUsable;
        for (const DomTapePrint& print : tape_) {
            // Prints older than the leftmost column are skipped; the range test must come before
            // the index is used.
            const int64_t i = newest - print.timeMs / kDomTapeBucketMs;
            if (i < 0 || i >= n || !buckets[size_t(i)].usable)
                continue;
            (print.isBuy ? buckets[size_t(i)].buy : buckets[size_t(i)].sell) += print.size;
        }
        int filled = 0;
        double totals = 0;
        std::vector<double> sides;
        for (const DomTapeBucket& bucket : buckets) {
            // Quiet buckets stay out of the average: totals of 40 and 20 beside an empty bucket
            // average 30, not 20.
            if (!bucket.usable || bucket.empty())
                continue;
            ++filled;
            totals += bucket.buy + bucket.sell;
            // Buy and sell volumes enter the scale separately because each is drawn as its own
            // bar. Zeros are left out, as they would pull the percentile down.
            for (const double v : {bucket.buy, bucket.sell}) {
                if (v > 0)
                    sides.push_back(v);
            }
        }
        // Also guards the division by filled; with no filled bucket only the background, the
        // middle line and the caption are drawn.
        if (filled >= 1)
            paintTapeBuckets(painter, buckets, y, newest, filled, totals / filled, quantile90(std::move(sides)));
    }

    textImages_.drawShaped(painter, QStringLiteral("T&S Δ · 5s"), 6, y + 11, makeMonoSkFont(8.5, false),
                           DomPalette::caption);
}

void DomV2Window::paintTapeBuckets(QPainter& painter, const std::vector<DomTapeBucket>& buckets, float y, int64_t newest,
                                   int filled, double averageTotal, double scale)
{
    const float W = float(surfaceW_);
    const int n = int(buckets.size());
    const float areaRight = W - kTapeRightMargin;
    const float middle = y + kTapeMiddle;
    for (int i = 0; i < n; ++i) {
        const DomTapeBucket& bucket = buckets[size_t(i)];
        // Columns are counted from the right: with W 800 the area ends at 742, so bucket 0 starts
        // at 716 and bucket 1 at 690.
        const float x = areaRight - float(i + 1) * kTapeColumnW;
        // The line stands at the slot's start, so every twelfth slot marks a full minute: slot 24
        // begins at 120,000 ms. It is drawn before empty buckets are skipped, which keeps the time
        // grid unbroken.
        const bool minute = ((newest - i) * kDomTapeBucketMs) % 60'000 == 0;
        painter.fillRect(QRectF(x, y + 1, 1, 44), argbColor(minute ? DomPalette::rule : DomPalette::border));
        if (!bucket.usable || bucket.empty())
            continue;
        const double total = bucket.buy + bucket.sell;
        const double delta = bucket.buy - bucket.sell;
        // Equal sides count as buy dominant, so one side is always chosen.
        const bool buyDominant = delta >= 0;
        const double imbalance = std::abs(delta) / total;
        // Needs 6 filled buckets before a bucket can stand out against the average; with an
        // average of 30, a total of 91 does.
        const bool strong = filled >= 6 && total > 3 * averageTotal;
        double dominantH = 0;
        double dominantTop = 0;
        for (const bool buySide : {true, false}) {
            const double v = buySide ? bucket.buy : bucket.sell;
            if (!(v > 0))
                continue;
            // The scale is the 90th percentile, so the few largest bars are cut off at full height
            // instead of flattening the rest. With scale 50, a volume of 25 is 10 pixels high, 80
            // stays at 20, and 2 is raised to the minimum of 2 pixels.
            const double f = std::min(v / scale, 1.0);
            const double h = std::max(20 * f, 2.0);
            uint32_t color = buySide ? lerpColor(DomPalette::bidRampLow, DomPalette::bidRampHigh, f)
                                     : lerpColor(DomPalette::askRampLow, DomPalette::askRampHigh, f);
            // Only the dominant side is tinted: 70 bought against 30 sold is an imbalance of 0.4
            // and passes.
            if (imbalance >= 0.3 && buySide == buyDominant)
                color = lerpColor(color, buySide ? DomPalette::buyStrong : DomPalette::sellStrong, 0.28);
            // Buys grow up from the middle line and sells down from it; the cap below goes on the
            // end away from the middle.
            const double top = buySide ? middle - h : middle;
            painter.fillRect(QRectF(x + 1, top, kTapeBarW, h), argbColor(color));
            const double capY = buySide ? top : top + h - 1;
            painter.fillRect(QRectF(x + 1, capY, kTapeBarW, 1), argbColor(buySide ? DomPalette::bidCap : DomPalette::askCap));
            if (buySide == buyDominant) {
                dominantH = h;
                dominantTop = top;
            }
        }
        const long long net = std::llround(delta);
        // The figure is left out when the net rounds to zero, when the bar is too low to hold it,
        // or when the text is too wide for the column.
        if (net != 0 && dominantH >= 11) {
            const SkFont font = makeMonoSkFont(9, strong);
            const QString text = QString::asprintf("%+lld", net);
            const double width = textImages_.shapedAdvance(text, font);
            if (width <= 23)
                textImages_.drawShaped(painter, text, x + (kTapeColumnW - width) / 2, dominantTop + dominantH / 2 + 3.5,
                                       font, strong ? DomPalette::highlight : DomPalette::tapeText);
        }
    }

    long long cum = 0;
    // Both extremes start at 0, so the zero level always lies within the plotted range.
    long long lowest = 0;
    long long highest = 0;
    QList<QPointF> points;
    // Runs from oldest to newest so that the sum builds up in time order. A usable bucket without
    // prints adds 0 and keeps the line level, while an unusable one gets no point.
    for (int i = n - 1; i >= 0; --i) {
        const DomTapeBucket& bucket = buckets[size_t(i)];
        if (!bucket.usable)
            continue;
        cum += std::llround(bucket.buy - bucket.sell);
        lowest = std::min(lowest, cum);
        highest = std::max(highest, cum);
        points.append(QPointF(areaRight - (double(i) + 0.5) * kTapeColumnW, double(cum)));
    }
    if (points.size() >= 2) {
        // The floor of 1 avoids dividing by zero when the sum never leaves 0.
        const double range = std::max(1.0, double(highest - lowest));
        QPainterPath path;
        for (qsizetype p = 0; p < points.size(); ++p) {
            // Maps the range onto 38 pixels ending at y + 42. With extremes of -20 and 60, a sum
            // of 20 lands 19 pixels up, at y + 23.
            const QPointF point(points[p].x(), (y + 42) - (points[p].y() - double(lowest)) / range * 38);
            p == 0 ? path.moveTo(point) : path.lineTo(point);
            // Stores the pixel position back, so the dot drawn after the path sits on the newest
            // point.
            points[p] = point;
        }
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(QColor(255, 255, 255, 150), 1.25));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 210));
        painter.drawEllipse(points.last(), 2, 2);
        painter.restore();
    }
    const UiPalette& palette = uiPalette();
    const SkFont font = makeMonoSkFont(10, true);
    const QString text = QString::asprintf("Δ %+lld", cum);
    const double width = textImages_.shapedAdvance(text, font);
    textImages_.drawShaped(painter, text, W - 4 - width, middle + 3.5, font,
                           (cum >= 0 ? palette.positive : palette.negative).rgba());
}

void DomV2Window::paintBookTotalsLine(QPainter& painter)
{
    uint64_t bids = 0;
    uint64_t asks = 0;
    for (const DomRow& row : rows_) {
        bids += row.bidPeak;
        asks += row.askPeak;
    }
    // An empty book counts as 50% each, which avoids a division by zero; 300 bid against 100 ask
    // gives 75.
    const double share = bids + asks > 0 ? 100.0 * double(bids) / double(bids + asks) : 50.0;
    const UiPalette& palette = uiPalette();
    const SkFont font = makeMonoSkFont(9, false);
    const double baseline = surfaceH_ - 4;
    const QString bidText = QString::asprintf("BID %llu · %.0f%%", static_cast<unsigned long long>(bids), share);
    const QString askText =
        QString::asprintf("%.0f%% · ASK %llu", 100.0 - share, static_cast<unsigned long long>(asks));
    textImages_.drawShaped(painter, bidText, 8, baseline, font, palette.positive.rgba());
    const double e = 8 + textImages_.shapedAdvance(bidText, font);
    textImages_.drawShaped(painter, QStringLiteral("|"), e + 6, baseline, font, kFooterDivider);
    textImages_.drawShaped(painter, askText, e + 16, baseline, font, palette.negative.rgba());
    const double x0 = e + 16 + textImages_.shapedAdvance(askText, font) + 14;
    const double x1 = surfaceW_ - 10;
    // The bar uses only the space left after the texts, so on a narrow window it disappears while
    // the figures stay.
    if (!(x1 - x0 > 60 && bids + asks > 0))
        return;
    const double barY = baseline - 6.5;
    // With x0 400, x1 600 and a share of 75 the colours meet at 550. The marker is centred there
    // and reaches one pixel above and below the bar.
    const double split = x0 + share / 100 * (x1 - x0);
    painter.fillRect(QRectF(x0, barY, split - x0, 4), alphaOf(DomPalette::buyStrong, 200));
    painter.fillRect(QRectF(split, barY, x1 - split, 4), alphaOf(DomPalette::sellStrong, 200));
    painter.fillRect(QRectF(split - 0.5, barY - 1, 1, 6), QColor(255, 255, 255, 210));
}

} // namespace veltrane
