/*
 * Sums the tape into five-second buckets and paints them as buy and sell bars with a cumulative
 * delta line, reusing the last frame's pixels where it can. paint() runs the frame: contentOf()
 * makes the figures, drawnFrom() turns them into a record of what the picture depends on, and
 * repaintFrom() compares that record with the last one to choose between copying, redrawing a
 * right-hand part and redrawing the whole. The kept pixels and the kept record must change
 * together, since the comparison speaks for the pixels. Bucket 0 is the newest and sits rightmost,
 * so a higher index lies further left.
 */
#include "dom/DomTapeStrip.h"

#include "dom/DomFrameLayout.h"
#include "dom/DomPaintKey.h"
#include "dom/DomPalette.h"
#include "dom/LadderTextImages.h"
#include "ui/PaintedPatch.h"
#include "ui/ArgbColor.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

constexpr int64_t kDomTapeBucketMs = 5000;
constexpr float kTapeColumnW = 26;
constexpr float kTapeRightMargin = 58;
constexpr float kTapeBarW = 25;
constexpr float kTapeMiddle = 23;
constexpr size_t kTapeFullAt = 2048;
constexpr uint32_t kTapeMiddleLine = 0x40d0d0d8u;

} // namespace

int DomTapeStrip::bucketColumns(int surfaceW)
{
    // A surface 400 wide leaves (400 - 58 - 4) / 26 = 13 columns; at 150 wide the sum gives 3 and
    // the floor of 4 holds.
    return std::max(4, int(std::floor((surfaceW - kTapeRightMargin - 4) / kTapeColumnW)));
}

DomTapeStripContent DomTapeStrip::contentOf(const std::deque<DomTapePrint>& tape, int surfaceW)
{
    DomTapeStripContent strip;
    if (tape.empty())
        return strip;
    const int n = bucketColumns(surfaceW);
    // The whole tape is searched for both ends, so prints need not be in time order.
    int64_t newestMs = tape.front().timeMs;
    int64_t oldestMs = tape.front().timeMs;
    for (const DomTapePrint& print : tape) {
        newestMs = std::max(newestMs, print.timeMs);
        oldestMs = std::min(oldestMs, print.timeMs);
    }
    strip.newest = newestMs / kDomTapeBucketMs;
    // A full tape has dropped older prints: its oldest buckets may be incomplete.
    const int64_t firstUsable = tape.size() >= kTapeFullAt
                                    ? std::min(oldestMs / kDomTapeBucketMs + 1, strip.newest)
                                    : std::numeric_limits<int64_t>::min();
    strip.buckets.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        strip.buckets[size_t(i)].usable = strip.newest - i >= firstUsable;
    for (const DomTapePrint& print : tape) {
        // The index is the bucket's age: with the newest print at 27,000 ms (bucket 5), one at
        // 14,000 ms (bucket 2) lands at 3. Prints older than the strip is wide fall out here.
        const int64_t i = strip.newest - print.timeMs / kDomTapeBucketMs;
        if (i < 0 || i >= n || !strip.buckets[size_t(i)].usable)
            continue;
        (print.isBuy ? strip.buckets[size_t(i)].buy : strip.buckets[size_t(i)].sell) += print.size;
    }
    double totals = 0;
    std::vector<double> sides;
    for (const DomTapeBucket& bucket : strip.buckets) {
        if (!bucket.usable || bucket.empty())
            continue;
        ++strip.filled;
        totals += bucket.buy + bucket.sell;
        // Each side counts by itself because each bar is scaled by its own side; zero sides are
        // left out so that one-sided buckets do not drag the scale down.
        for (const double v : {bucket.buy, bucket.sell}) {
            if (v > 0)
                sides.push_back(v);
        }
    }
    // Leaves the average and the scale at 0 and avoids dividing by no buckets; the painting skips
    // the buckets on the same test.
    if (strip.filled < 1)
        return strip;
    strip.averageTotal = totals / strip.filled;
    strip.scale = quantile90(std::move(sides));
    // Runs from oldest to newest, as the sum is cumulative. The extremes start at 0, so zero is
    // within the range: deltas of +5 then -8 give sums 5 and -3, lowest -3, highest 5.
    for (int i = n - 1; i >= 0; --i) {
        const DomTapeBucket& bucket = strip.buckets[size_t(i)];
        if (!bucket.usable)
            continue;
        // Rounded per bucket, not at the end; paintBuckets() must round the same way, or its line
        // would leave the range and its text differ from the one measured in drawnFrom().
        strip.cum += std::llround(bucket.buy - bucket.sell);
        strip.lowest = std::min(strip.lowest, strip.cum);
        strip.highest = std::max(strip.highest, strip.cum);
    }
    return strip;
}

namespace {

bool tapeBucketIsStrong(const DomTapeBucket& bucket, int filled, double averageTotal)
{
    // With an average of 100, a total of 301 is strong and 300 is not; under six filled buckets
    // none is.
    return filled >= 6 && bucket.buy + bucket.sell > 3 * averageTotal;
}

QString tapeDeltaText(long long cum)
{
    return QString::asprintf("Δ %+lld", cum);
}

} // namespace

// Whatever alters the look of all columns goes into the shared bytes, where a difference forces a
// whole redraw; what alters one column goes into its own entry. A new input to the painting must
// be added to one of them, or stale pixels would be kept.
DomTapeStripDrawn DomTapeStrip::drawnFrom(const DomTapeStripContent& strip, float y, int surfaceW,
                                          const QPainter& painter, const QImage& target, LadderTextImages& images)
{
    DomTapeStripDrawn drawn;
    QByteArray& shared = drawn.shared;
    appendDrawnFrom(shared, surfaceW);
    appendDrawnFrom(shared, y);
    // When a new five-second bucket begins, every column moves one place left, so this forces a
    // whole redraw.
    appendDrawnFrom(shared, strip.newest);
    appendDrawnFrom(shared, strip.filled >= 1);
    appendDrawnFrom(shared, strip.scale);
    appendDrawnFrom(shared, strip.lowest);
    appendDrawnFrom(shared, strip.highest);
    const UiPalette& palette = uiPalette();
    for (const uint32_t color :
         {DomPalette::stripBg, DomPalette::rule, DomPalette::border, DomPalette::bidRampLow, DomPalette::bidRampHigh,
          DomPalette::askRampLow, DomPalette::askRampHigh, DomPalette::buyStrong, DomPalette::sellStrong,
          DomPalette::bidCap, DomPalette::askCap, DomPalette::highlight, DomPalette::tapeText, DomPalette::caption,
          uint32_t(palette.positive.rgba()), uint32_t(palette.negative.rgba())})
        appendDrawnFrom(shared, color);
    const SkFont font = makeMonoSkFont(9, false);
    appendDrawnFrom(shared, font.typeface ? font.typeface->uniqueId : 0u);
    appendDrawnFrom(shared, painter.renderHints().toInt());
    appendDrawnFrom(shared, target.dotsPerMeterX());
    appendDrawnFrom(shared, target.dotsPerMeterY());
    drawn.columns.reserve(strip.buckets.size());
    // The average and the filled count are not recorded themselves: they reach a column through
    // its strong flag, so a small shift in the average does not repaint the strip.
    for (const DomTapeBucket& bucket : strip.buckets)
        drawn.columns.push_back({bucket, tapeBucketIsStrong(bucket, strip.filled, strip.averageTotal)});
    // Without a text this stays at the right edge and does not pull the repaint further left.
    drawn.deltaTextLeft = surfaceW;
    if (strip.filled >= 1) {
        // The font and the right margin of 4 must match those paintBuckets() draws the text with.
        const double width = images.shapedAdvance(tapeDeltaText(strip.cum), makeMonoSkFont(10, true));
        drawn.deltaTextLeft = int(std::floor(surfaceW - 4 - width)) - 2;
    }
    return drawn;
}

int DomTapeStrip::repaintFrom(const DomTapeStripDrawn& was, const DomTapeStripDrawn& now, int surfaceW)
{
    if (was.shared != now.shared || was.columns.size() != now.columns.size())
        return 0;
    // The last index that differs is the oldest changed bucket, hence the leftmost changed column.
    int oldest = -1;
    for (size_t i = 0; i < now.columns.size(); ++i)
        if (!(was.columns[i] == now.columns[i]))
            oldest = int(i);
    if (oldest < 0)
        return -1;
    const double areaRight = surfaceW - kTapeRightMargin;
    // At width 400 the area ends at 342. If just bucket 0 changed, its column starts at 316; the
    // next older point is at 342 - 39 = 303, and 3 more for the line's join gives 300.
    double from = areaRight - double(oldest + 1) * kTapeColumnW;
    // The line comes to the changed column from the next older point, whose join moves too.
    for (size_t i = size_t(oldest) + 1; i < now.columns.size(); ++i) {
        if (now.columns[i].bucket.usable) {
            from = std::min(from, areaRight - (double(i) + 0.5) * kTapeColumnW - 3);
            break;
        }
    }
    // Both texts count: where the new one is shorter, the old one's left end must still be painted
    // over.
    from = std::min({from, double(was.deltaTextLeft), double(now.deltaTextLeft)});
    // 0 would mean the whole strip, so a partial redraw starts at 1 or later.
    return std::max(1, int(std::floor(from)));
}

void DomTapeStrip::paint(QPainter& painter, const std::deque<DomTapePrint>& tape, int surfaceW, int surfaceH,
                         LadderTextImages& images)
{
    const float y = float(surfaceH) - kDomFooterHeight - kDomBottomStripHeight;
    const DomTapeStripContent strip = contentOf(tape, surfaceW);
    QImage* target = directPaintTarget(painter);
    const QRect area(0, int(y), surfaceW, int(kDomBottomStripHeight));
    // Pixels can be kept just when the strip covers whole pixel rows inside an image that can be
    // read. Otherwise the kept ones are dropped, which makes the next frame ignore the old record
    // and draw whole.
    if (!target || y != std::floor(y) || area.isEmpty() || !target->rect().contains(area)) {
        pixels_ = QImage();
        lastRepaintX_ = 0;
        paintLayers(painter, strip, y, 0, surfaceW, images);
        return;
    }
    DomTapeStripDrawn drawn = drawnFrom(strip, y, surfaceW, painter, *target, images);
    const int from = pixels_.isNull() ? 0 : repaintFrom(drawn_, drawn, surfaceW);
    lastRepaintX_ = from;
    if (from < 0) {
        copyPixels(*target, area.topLeft(), pixels_);
        return;
    }
    // The old pixels go down first and the clip then confines the painting to the part from that x
    // rightward, so the rest stays as copied.
    if (from > 0) {
        copyPixels(*target, area.topLeft(), pixels_);
        painter.save();
        painter.setClipRect(QRect(from, area.top(), area.right() + 1 - from, area.height()), Qt::IntersectClip);
        paintLayers(painter, strip, y, from, surfaceW, images);
        painter.restore();
    } else {
        paintLayers(painter, strip, y, 0, surfaceW, images);
    }
    // Taken after the painting and stored with its record; a copied frame returns earlier because
    // both still hold.
    pixels_ = target->copy(area);
    drawn_ = std::move(drawn);
}

// What lies left of fromX (> 0) is neither drawn nor changed.
void DomTapeStrip::paintLayers(QPainter& painter, const DomTapeStripContent& strip, float y, int fromX, int surfaceW,
                               LadderTextImages& images)
{
    const float W = float(surfaceW);
    painter.fillRect(QRectF(0, y, W, kDomBottomStripHeight), argbColor(DomPalette::stripBg));
    painter.fillRect(QRectF(0, y, W, 1), argbColor(DomPalette::rule));
    painter.fillRect(QRectF(0, y + kTapeMiddle, W, 1), argbColor(kTapeMiddleLine));
    if (strip.filled >= 1)
        paintBuckets(painter, strip, y, fromX, surfaceW, images);
    const QString caption = translate(QStringLiteral("T&S Δ · 5s"));
    const SkFont font = makeMonoSkFont(8.5, false);
    // The caption is redrawn when the repainted part reaches its right end, with 2 pixels to
    // spare; further right, the copied one stands.
    if (fromX <= 0 || fromX < 6 + images.shapedAdvance(caption, font) + 2)
        images.drawShaped(painter, caption, 6, y + 11, font, DomPalette::caption);
}

void DomTapeStrip::paintBuckets(QPainter& painter, const DomTapeStripContent& strip, float y, int fromX, int surfaceW,
                                LadderTextImages& images)
{
    const float W = float(surfaceW);
    const std::vector<DomTapeBucket>& buckets = strip.buckets;
    const int n = int(buckets.size());
    const float areaRight = W - kTapeRightMargin;
    const float middle = y + kTapeMiddle;
    for (int i = 0; i < n; ++i) {
        const DomTapeBucket& bucket = buckets[size_t(i)];
        const float x = areaRight - float(i + 1) * kTapeColumnW;
        if (fromX > 0 && x + kTapeColumnW + 2 <= float(fromX))
            continue;
        // True for each twelfth bucket, as 12 * 5,000 ms is a minute; it depends on the clock, not
        // on the column's place.
        const bool minute = ((strip.newest - i) * kDomTapeBucketMs) % 60'000 == 0;
        painter.fillRect(QRectF(x, y + 1, 1, 44), argbColor(minute ? DomPalette::rule : DomPalette::border));
        if (!bucket.usable || bucket.empty())
            continue;
        const double total = bucket.buy + bucket.sell;
        const double delta = bucket.buy - bucket.sell;
        const bool buyDominant = delta >= 0;
        // The total is above 0 here, since empty buckets were skipped.
        const double imbalance = std::abs(delta) / total;
        const bool strong = tapeBucketIsStrong(bucket, strip.filled, strip.averageTotal);
        double dominantH = 0;
        double dominantTop = 0;
        for (const bool buySide : {true, false}) {
            const double v = buySide ? bucket.buy : bucket.sell;
            if (!(v > 0))
                continue;
            // With a scale of 100, a side of 60 is 12 high, one of 250 is capped at 20, and one of
            // 5 is raised from 1 to 2 so that it stays visible.
            const double f = std::min(v / strip.scale, 1.0);
            const double h = std::max(20 * f, 2.0);
            uint32_t color = buySide ? lerpColor(DomPalette::bidRampLow, DomPalette::bidRampHigh, f)
                                     : lerpColor(DomPalette::askRampLow, DomPalette::askRampHigh, f);
            // Buy 70 against sell 30 is an imbalance of 0.4, so the buy bar is tinted and the sell
            // bar is not.
            if (imbalance >= 0.3 && buySide == buyDominant)
                color = lerpColor(color, buySide ? DomPalette::buyStrong : DomPalette::sellStrong, 0.28);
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
        // The number is written inside the dominant bar, so it is left out when that bar is too
        // low or, below, when the text is too wide.
        if (net != 0 && dominantH >= 11) {
            const SkFont font = makeMonoSkFont(9, strong);
            const QString text = QString::asprintf("%+lld", net);
            const double width = images.shapedAdvance(text, font);
            if (width <= 23)
                images.drawShaped(painter, text, x + (kTapeColumnW - width) / 2, dominantTop + dominantH / 2 + 3.5,
                                  font, strong ? DomPalette::highlight : DomPalette::tapeText);
        }
    }

    QList<QPointF> points;
    long long cum = 0;
    const double range = std::max(1.0, double(strip.highest - strip.lowest));
    for (int i = n - 1; i >= 0; --i) {
        const DomTapeBucket& bucket = buckets[size_t(i)];
        if (!bucket.usable)
            continue;
        cum += std::llround(bucket.buy - bucket.sell);
        // The lowest sum lands at y + 42 and the highest at y + 4: with a range of -3 to 5, a sum
        // of 1 falls halfway, at y + 23. The range is at least 1, so a flat line divides by no
        // zero.
        points.append(QPointF(areaRight - (double(i) + 0.5) * kTapeColumnW,
                              (y + 42) - (double(cum) - double(strip.lowest)) / range * 38));
    }
    if (points.size() >= 2) {
        // Redrawn from fromX, the line starts two points further left: every join it shows
        // is the whole line's, and pixels from a line of the same joins are the same.
        qsizetype first = 0;
        if (fromX > 0) {
            // Points run from oldest to newest, so their x rises and the first one at or past
            // fromX ends the search.
            while (first < points.size() && points[first].x() < fromX)
                ++first;
            first = std::max<qsizetype>(0, first - 2);
        }
        QPainterPath path;
        for (qsizetype p = first; p < points.size(); ++p)
            p == first ? path.moveTo(points[p]) : path.lineTo(points[p]);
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
    // The sum now equals the strip's cum, so this is the text whose left end drawnFrom() recorded.
    const QString text = tapeDeltaText(cum);
    const double width = images.shapedAdvance(text, font);
    images.drawShaped(painter, text, W - 4 - width, middle + 3.5, font,
                      (cum >= 0 ? palette.positive : palette.negative).rgba());
}

} // namespace veltrane
