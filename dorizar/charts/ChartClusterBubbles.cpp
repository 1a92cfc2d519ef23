// Cluster bubbles: the workspace's large-trade clusters at their bar and price, sized by
// volume among the clusters in view. Recorded into every layer picture.
#include "charts/ChartClusterBubbles.h"

#include "charts/ChartViewport.h"
#include "ui/SkiaText.h"
#include "ui/Typefaces.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace veltrane {

namespace {

constexpr float kBubbleMinDiameter = 10.0f;
constexpr float kBubbleDiameterSpan = 16.0f;
constexpr float kBubbleOuterHalo = 2.2f;
constexpr float kBubbleInnerHalo = 1.1f;
constexpr float kBubbleCoreInset = 1.3f;
constexpr float kBubbleShortLabelFactor = 0.72f;
constexpr float kBubbleLongLabelFactor = 0.5f;
constexpr float kBubbleMinFont = 5.5f;
constexpr float kBubbleMaxFont = 14.0f;

// A cluster's volume: the larger side; 0 for one that cannot be drawn.
double bubbleVolumeOf(const ChartV2SwingLevel& cluster)
{
    const double v = std::max(cluster.buy_volume, cluster.sell_volume);
    return std::isfinite(v) && std::isfinite(cluster.price) ? v : 0.0;
}

QColor bubbleColour(uint32_t argb, uint8_t alpha)
{
    QColor colour = QColor::fromRgba(argb);
    colour.setAlpha(alpha);
    return colour;
}

void fillBubbleDisc(QPainter& painter, QPointF centre, float radius, const QColor& colour)
{
    painter.setBrush(colour);
    painter.drawEllipse(centre, radius, radius);
}

} // namespace

// Linear between the two diameters, then halved. With 100 and 500 in view, a volume of 200 gives u
// = 0.25, a diameter of 14 and a radius of 7. When all volumes are equal there is no range to
// divide by, and u = 0.5 gives 9.
float clusterBubbleRadius(double volume, double low, double high)
{
    const double range = std::max(high - low, 0.0);
    const double u = range <= std::numeric_limits<double>::epsilon() ? 0.5 : std::clamp((volume - low) / range, 0.0, 1.0);
    return float((u * kBubbleDiameterSpan + kBubbleMinDiameter) * 0.5);
}

QByteArray clusterBubbleLabel(double volume)
{
    const long long n = std::llround(volume);
    char text[32];
    // The form is chosen by the rounded count, so 999.6 becomes "1.0k" and never "1000", while
    // 999.4 stays "999".
    if (n >= 1000)
        std::snprintf(text, sizeof text, "%.1fk", volume / 1000.0);
    else
        std::snprintf(text, sizeof text, "%lld", n);
    return QByteArray(text);
}

// Labels of three or more characters take the smaller factor so that they fit the disc. At radius
// 13, "12" gets 9.36 and "1.0k" gets 6.5; at radius 5 the long label's 2.5 is raised to the
// minimum of 5.5.
float clusterBubbleFontSize(const QByteArray& label, float radius)
{
    const float factor = label.size() > 2 ? kBubbleLongLabelFactor : kBubbleShortLabelFactor;
    return std::clamp(factor * radius, kBubbleMinFont, kBubbleMaxFont);
}

void paintClusterBubbles(QPainter& painter, const ChartViewport& viewport, const ChartClusterBubbleView& view,
                         const ChartTheme& theme)
{
    const ChartV2Result* result = view.bars;
    const int64_t loaded = view.loadedBars;
    if (result == nullptr || result->swing_level_count == 0 || result->swing_levels == nullptr
        || view.visibleBars <= 0 || loaded <= 0)
        return;
    const int64_t first = view.firstBar;
    // The forming bar's clusters would move with every print.
    const int64_t end = std::min(loaded - 1, first + view.visibleBars);
    const auto inView = [&](const ChartV2SwingLevel& cluster) {
        return int64_t(cluster.bar_index) >= first && int64_t(cluster.bar_index) < end;
    };

    // The bounds start crossed, so they are still crossed after the loop if no cluster qualified,
    // and the function returns before touching the painter.
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (uint64_t i = 0; i < result->swing_level_count; ++i) {
        const ChartV2SwingLevel& cluster = result->swing_levels[i];
        const double v = bubbleVolumeOf(cluster);
        // The drawing loop repeats this test exactly, which keeps each drawn volume within low and
        // high. Price plays no part here, so a cluster above or below the plot still affects the
        // sizes of the others.
        if (!inView(cluster) || !(v > 0))
            continue;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    if (!(low <= high))
        return;

    const float plotTop = view.plotTop;
    const float plotBottom = view.plotBottom;
    const uint32_t white = 0xFFFFFFFFu;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Without this, each disc would also be outlined with the painter's current pen.
    painter.setPen(Qt::NoPen);
    for (uint64_t i = 0; i < result->swing_level_count; ++i) {
        const ChartV2SwingLevel& cluster = result->swing_levels[i];
        const double v = bubbleVolumeOf(cluster);
        if (!inView(cluster) || !(v > 0))
            continue;
        const float r = clusterBubbleRadius(v, low, high);
        // The bar's middle, counted in bars from the first in view: bar 152 with first 150, a bar
        // width of 8 and left at 60 lies at 2.5 * 8 + 60 = 80. The subtraction is done in double,
        // so large bar indexes lose nothing before the result is narrowed to float.
        const float x = float((double(cluster.bar_index) - double(first) + 0.5) * viewport.barWidth + viewport.left);
        const float y = viewport.priceToY(double(float(cluster.price)));
        // A disc that only partly reaches the plot is still drawn. The halos are not counted in
        // the test.
        if (!std::isfinite(y) || plotTop > y + r || plotBottom < y - r)
            continue;
        const bool buy = cluster.sell_dominant == 0;
        const uint32_t rim = buy ? theme.bubbleBuyRim : theme.bubbleSellRim;
        const uint32_t fill = buy ? theme.bubbleBuyFill : theme.bubbleSellFill;
        const QPointF centre(x, y);
        // Painted from the largest disc to the smallest, since each one covers the middle of those
        // before it. For a radius of 7 the four radii are 9.2, 8.1, 7 and 5.7.
        fillBubbleDisc(painter, centre, r + kBubbleOuterHalo, bubbleColour(rim, theme.bubbleHaloOuterA));
        fillBubbleDisc(painter, centre, r + kBubbleInnerHalo, bubbleColour(rim, theme.bubbleHaloInnerA));
        fillBubbleDisc(painter, centre, r, bubbleColour(rim, theme.bubbleRimA));
        fillBubbleDisc(painter, centre, std::max(r * 0.5f, r - kBubbleCoreInset),
                       bubbleColour(fill, theme.bubbleFillA));

        const QByteArray label = clusterBubbleLabel(v);
        SkFont font;
        font.typeface = monoTypeface();
        font.size = clusterBubbleFontSize(label, r);
        font.edging = SkFontEdging::AntiAlias;
        // The text is drawn from its left end, so its measured width is needed to centre it on the
        // bubble.
        const float width = measureSkText(font, label.constData(), size_t(label.size()));
        const QFontMetricsF metrics(toQFont(font));
        // Centred on the disc: half the way from the ascent to the descent.
        const float baseline = y + float(metrics.ascent() - metrics.descent()) * 0.5f;
        drawSkText(&painter, label.constData(), x - width * 0.5f, baseline, font,
                   bubbleColour(white, theme.bubbleLabelA));
    }
    painter.restore();
}

} // namespace veltrane
