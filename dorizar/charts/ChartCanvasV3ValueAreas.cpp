// Session value areas on a one-tick grid over all loaded bars: where each session's POC,
// VAH and VAL stood bar by bar, and the final POCs no later bar has traded through
// (naked POCs), drawn to the plot's right edge. Recorded with the layer pictures.
#include "charts/ChartCanvasV3.h"

#include "charts/ChartPaint.h"
#include "marketdata/PriceFormat.h"
#include "ui/SkiaText.h"
#include "ui/Typefaces.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace veltrane {

namespace {

constexpr int kDevelopingBandAlpha = 0x46;
constexpr int kDevelopingPocAlpha = 0x7A;
constexpr int kNakedPocLineAlpha = 0x92;
constexpr int kNakedPocLabelAlpha = 0xC8;
constexpr float kNakedPocLabelSize = 8.5f;
// A label closer than this below the last one shown is left out; its line stays.
constexpr float kNakedPocLabelGap = 9.0f;
constexpr qsizetype kNakedPocLabelChars = 39;

// The pen is one unit wide, and Qt counts dash lengths in pen widths, so a dash pattern's entries
// are lengths in logical pixels. The flat cap keeps them exact: a square or round cap would
// lengthen each dash at both ends and eat into the gaps.
QPen valueAreaPen(uint32_t argb, const QVector<qreal>* dashes)
{
    QPen pen(QColor::fromRgba(argb), 1);
    pen.setCapStyle(Qt::FlatCap);
    if (dashes != nullptr)
        pen.setDashPattern(*dashes);
    return pen;
}

// The three lines share one x per bar and one started flag, so they begin together at the first
// bar added. A bar that is not added leaves no break: the next point is joined to the last one by
// a straight segment.
struct DevelopingPaths {
    QPainterPath poc;
    QPainterPath vah;
    QPainterPath val;
    bool started = false;

    void add(float x, float pocY, float vahY, float valY)
    {
        if (!started) {
            poc.moveTo(x, pocY);
            vah.moveTo(x, vahY);
            val.moveTo(x, valY);
            started = true;
            return;
        }
        poc.lineTo(x, pocY);
        vah.lineTo(x, vahY);
        val.lineTo(x, valY);
    }
};

} // namespace

// Scans forward from the bar after the given one to the last loaded bar and stops at the first
// whose range meets the band. Both edges count as a touch: with price 100 and halfBand 0.5, a bar
// whose high is exactly 99.5 ends the line. Bars that profileBarAt refuses are passed over.
bool ChartCanvasV3::pocTradedThrough(int64_t after, double price, double halfBand) const
{
    const int64_t n = loadedBars();
    ProfileBar bar;
    for (int64_t j = after + 1; j < n; ++j) {
        if (profileBarAt(j, bar) && bar.high >= price - halfBand && bar.low <= price + halfBand)
            return true;
    }
    return false;
}

void ChartCanvasV3::paintSessionValueAreas(QPainter& canvas, const ChartViewport& viewport)
{
    // Cleared ahead of the early returns, so that switching the lines off or losing the bars also
    // empties the list.
    nakedPocLines_.clear();
    const bool developingOn = isDevelopingVaEnabled();
    const bool nakedOn = isNakedPocEnabled();
    const int64_t n = loadedBars();
    if ((!developingOn && !nakedOn) || n < 2 || visibleBarCount() < 1 || !barsAreIntraday(0, n))
        return;
    const QList<BarSession> sessions = regularSessions(0, n - 1);
    if (sessions.isEmpty())
        return;
    const double tick = identity_.tickSize;
    const int64_t firstVisible = int64_t(firstVisibleBar());
    const float plotRight = plot_.left + plot_.width;
    const float plotBottom = plot_.top + plot_.height;
    const float half = viewport.barWidth / 2;

    canvas.save();
    canvas.setClipRect(QRectF(plot_.left, plot_.top, plot_.width, plot_.height));
    VolumeProfileBins bins;
    ProfileBar bar;
    for (const BarSession& session : sessions) {
        double low = 0;
        double high = 0;
        bool any = false;
        for (int64_t i = session.first; i <= session.last; ++i) {
            if (!profileBarAt(i, bar))
                continue;
            low = any ? std::min(low, bar.low) : bar.low;
            high = any ? std::max(high, bar.high) : bar.high;
            any = true;
        }
        // Written as a negated comparison so that a NaN bound fails it too. A session that traded
        // at a single price has no height to divide into bins and is skipped.
        if (!any || !(high > low) || !resetVolumeProfile(bins, low, high, sessionProfileBinCount(low, high, tick)))
            continue;
        // Only the developing lines depend on the session being in view. The bins are filled for
        // off-screen sessions as well, because an old session's naked POC can still run into the
        // plot.
        const bool developing
            = developingOn && session.last >= firstVisible && session.first < firstVisible + visibleBarCount();
        DevelopingPaths paths;
        double running = 0;
        for (int64_t i = session.first; i <= session.last; ++i) {
            int lowBin = 0;
            int highBin = 0;
            if (profileBarAt(i, bar) && std::isfinite(bar.volume) && bar.volume > 0
                && profileBinSpan(bins, bar.high, bar.low, lowBin, highBin)) {
                // The bar's volume is spread evenly over the bins its range covers: 300 over bins
                // 4 to 6 adds 100 to each.
                const double share = bar.volume / std::max(highBin - lowBin + 1, 1);
                for (int b = lowBin; b <= highBin; ++b) {
                    double& v = bins.totalVolume[std::size_t(b)];
                    v += share;
                    // The first bin to reach a value keeps the POC on a tie.
                    if (v > bins.largestBinVolume) {
                        bins.largestBinVolume = v;
                        bins.pocBin = b;
                    }
                }
                running += bar.volume;
            }
            // A bar without usable volume still gets a point once the session has some volume,
            // repeating the levels reached so far. Bars before the first volume get none.
            if (!developing || !(bins.largestBinVolume > 0))
                continue;
            // The value area is worked out afresh at each bar from the volume spread so far, so a
            // point holds nothing of the bars after it. The pair comes back low bin first.
            std::tie(bins.valBin, bins.vahBin) = valueAreaBins(bins.totalVolume, bins.pocBin, running);
            paths.add(viewport.barToX(uint64_t(i)) + half, viewport.priceToY(bins.pocPrice()),
                      viewport.priceToY(bins.vahPrice()), viewport.priceToY(bins.valPrice()));
        }
        if (!bins.hasProfile())
            continue;
        if (paths.started) {
            canvas.setBrush(Qt::NoBrush);
            canvas.setPen(valueAreaPen(withAlpha(look_.theme.accent, kDevelopingBandAlpha), &dashEffect2x4()));
            canvas.drawPath(paths.vah);
            canvas.drawPath(paths.val);
            canvas.setPen(valueAreaPen(withAlpha(look_.theme.accent, kDevelopingPocAlpha), nullptr));
            canvas.drawPath(paths.poc);
        }
        // While the chart is live, the session holding the last loaded bar can still move its POC,
        // so it gets no naked line.
        if (!nakedOn || (session.last == n - 1 && flags_.live))
            continue;
        double price = bins.pocPrice();
        // Snapped to the tick grid: with a tick of 0.25, 100.30 is 401.2 ticks, which rounds to
        // 401 and gives 100.25.
        if (tick > 0)
            price = std::round(price / tick) * tick;
        // Half a bin to either side, but never less than half a tick. A bin height of 1 with a
        // tick of 0.25 gives a band of 0.5 each way.
        const double halfBand = std::max(bins.binHeight, tick) * 0.5;
        if (pocTradedThrough(session.last, price, halfBand))
            continue;
        // The half puts a one-pixel line on the middle of a pixel row instead of across two: 120.3
        // becomes 120.5.
        const float y = std::round(viewport.priceToY(price)) + 0.5f;
        if (y < plot_.top || y > plotBottom)
            continue;
        // The line starts at the session's last bar, or at the plot's left edge when that bar has
        // scrolled off to the left.
        const float startX = std::max(viewport.barToX(uint64_t(session.last)) + half, plot_.left);
        if (!(startX < plotRight))
            continue;
        canvas.setPen(valueAreaPen(withAlpha(look_.theme.accent, kNakedPocLineAlpha), &dashEffect6x4()));
        canvas.drawLine(QPointF(startX, y), QPointF(plotRight, y));
        nakedPocLines_.append(NakedPocLine{y, startX, price, {}});
    }

    // The label pass compares each line with the last one labelled, which works only from top to
    // bottom. Stable sorting keeps lines at the same height in session order, so the earlier in
    // the list gets the label.
    std::stable_sort(nakedPocLines_.begin(), nakedPocLines_.end(),
                     [](const NakedPocLine& a, const NakedPocLine& b) { return a.y < b.y; });
    SkFont font;
    font.typeface = monoTypeface();
    font.size = kNakedPocLabelSize;
    const QColor labelColour = QColor::fromRgba(withAlpha(look_.theme.accent, kNakedPocLabelAlpha));
    const int decimals = decimalsForTick(tick);
    float lastY = -1e9f;
    for (NakedPocLine& line : nakedPocLines_) {
        // Measured from the last label, not the last line: with lines at 100, 106 and 110, the
        // second is left out and the third is labelled. A line left out keeps its empty label.
        if (line.y < lastY + kNakedPocLabelGap)
            continue;
        line.label = QString::asprintf("nPOC %.*f", decimals, line.price).left(kNakedPocLabelChars);
        drawQStringSk(&canvas, line.label, line.startX + 4, line.y - 3, font, labelColour);
        lastY = line.y;
    }
    canvas.restore();
}

} // namespace veltrane
