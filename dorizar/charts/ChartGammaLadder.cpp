// Dealer gamma by strike along the price axis: call and put bars for open-interest and
// volume gamma, net bars and ticks of earlier windows, or a narrow strip of wall markers
// when there is no room. The bars are recorded with the layer pictures; the title, the
// top-strike diamonds and the nearest-wall triangles are painted in the live pass.
#include "charts/ChartGammaLadder.h"

#include "charts/ChartPriceScale.h"
#include "ui/ArgbColor.h"
#include "ui/SkiaText.h"
#include "ui/Translate.h"
#include "ui/Typefaces.h"

#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace veltrane {

namespace {

// Indexed by the 0 to 2 result of wallTier. The positive and negative sets must keep the same
// length, because gammaTierColour applies one index to both.
constexpr std::array<uint32_t, 3> kGammaPositiveTiers{0xFF142C54u, 0xFF1B3E7Bu, 0xFF2559ADu};
constexpr std::array<uint32_t, 3> kGammaNegativeTiers{0xFF340C08u, 0xFF4F1009u, 0xFF6F140Du};
constexpr uint32_t kGammaCallVolume = 0xFF316FC6u;
constexpr uint32_t kGammaPutVolume = 0xFF8B2119u;
constexpr uint32_t kGammaTopStrike = 0xFFF2D48Au;
// These two limits are fractions of the largest magnitude in view, not gamma amounts, so the same
// strike can change tier when the chart is scrolled or zoomed.
constexpr double kGammaStrongWall = 0.55;
constexpr double kGammaWall = 0.2;
constexpr float kGammaOiHalfHeight = 2.6f;
constexpr float kGammaVolumeHalfHeight = 1.4f;
constexpr float kGammaLengthShare = 0.92f;
// Floor for a bar's length, so a tiny but nonzero value still leaves a visible mark.
constexpr float kGammaMinLength = 1.2f;
constexpr int kGammaMaxWalls = 9;
constexpr float kGammaWallSpacing = 10;
constexpr float kGammaTitleSize = 7.5f;
constexpr int kGammaTitleAlpha = 0xB4;
constexpr float kGammaDiamondHalfWidth = 5.5f;
constexpr float kGammaDiamondHalfHeight = 4.5f;
constexpr float kGammaTriangleHalf = 3.5f;

// NaN compares unequal to 0, so without this an unreadable value would pass the nonzero tests and
// could upset the maximum that scales the bars.
double finiteGamma(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

// The strike with unreadable values read as none.
GexStrike readableGammaStrike(const GexStrike& raw)
{
    GexStrike s = raw;
    // The strike price is not among the cleaned fields. A non-finite price is turned away by
    // inRange instead, so callers need both checks.
    for (double* value : {&s.netGex, &s.callGex, &s.putGex, &s.callGexVol, &s.putGexVol})
        *value = finiteGamma(*value);
    return s;
}

bool gammaStrikeHasValue(const GexStrike& s)
{
    return s.netGex != 0 || s.callGex != 0 || s.putGex != 0 || s.callGexVol != 0 || s.putGexVol != 0;
}

// Open-interest, volume and net gamma share one scale, so the largest magnitude of the five
// decides. Signs are dropped because puts may arrive as negative numbers.
double gammaStrikeMax(const GexStrike& s)
{
    return std::max({std::abs(s.netGex), std::abs(s.callGex), std::abs(s.putGex), std::abs(s.callGexVol),
                     std::abs(s.putGexVol)});
}

// The upper bounds are inclusive: a 5 minute window takes the second colour, a 6 minute one the
// third, and anything beyond 15 the last.
uint32_t gammaPriorColour(int windowMin)
{
    if (windowMin <= 1)
        return 0xFF55759Fu;
    if (windowMin <= 5)
        return 0xFF445E82u;
    if (windowMin <= 10)
        return 0xFF354968u;
    if (windowMin <= 15)
        return 0xFF27354Eu;
    return 0xFF1A2334u;
}

uint32_t gammaTierColour(bool positive, int tier)
{
    // The clamp keeps the array index valid whatever tier is passed.
    const std::size_t t = std::size_t(std::clamp(tier, 0, 2));
    return positive ? kGammaPositiveTiers[t] : kGammaNegativeTiers[t];
}

void fillGammaRect(QPainter& canvas, float x0, float y0, float x1, float y1, uint32_t argb)
{
    // Bars may grow left or right from the anchor, so the two x values are accepted in either
    // order. The y values are not sorted and must come top first.
    canvas.fillRect(QRectF(QPointF(std::min(x0, x1), y0), QPointF(std::max(x0, x1), y1)), QColor::fromRgba(argb));
}

void paintGammaPolygon(QPainter& canvas, const QPolygonF& shape, uint32_t fill, uint32_t rim)
{
    // The save and restore pair keeps antialiasing, brush and pen from leaking into whatever is
    // painted next on this canvas.
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setBrush(QColor::fromRgba(fill));
    canvas.setPen(QPen(QColor::fromRgba(rim), 1));
    canvas.drawPolygon(shape);
    canvas.restore();
}

} // namespace

ChartGammaLadder ChartGammaLadder::over(const ChartMarketLevels& market, const ChartPriceScale& price,
                                        const ChartPlotGeometry& plot, int64_t visibleBars, double tickSize,
                                        double lastPrice)
{
    return ChartGammaLadder(market, {price.displayLow(), price.displayHigh(), plot, visibleBars, tickSize, lastPrice});
}

// -- what is in view --

bool ChartGammaLadder::inRange(double price) const
{
    // Both ends count as inside, so a strike exactly on the displayed low or high is still drawn.
    return std::isfinite(price) && price >= view_.low && price <= view_.high;
}

bool ChartGammaLadder::visible() const
{
    // The negated comparisons also reject NaN, which a plain "<= 0" test would let through. An
    // empty strike list hides the ladder even when earlier windows hold values.
    if (!market_.ladderOn() || market_.strikes().isEmpty() || view_.visibleBars <= 0 || !(view_.plot.height > 0)
        || !(view_.high > view_.low))
        return false;
    for (const GexStrike& s : market_.strikes()) {
        if (inRange(s.strike) && gammaStrikeHasValue(readableGammaStrike(s)))
            return true;
    }
    // An earlier window's value in view is enough to show the ladder, even if the current strikes
    // in view are all zero.
    for (const GexPriorWindow& window : market_.priors()) {
        for (const QPointF& point : window.strikes) {
            if (inRange(point.x()) && finiteGamma(point.y()) != 0)
                return true;
        }
    }
    return false;
}

// Scale for bars, ticks and tiers alike. Only what is in view counts, so bars stretch when a
// dominant strike scrolls out. The result is 0 when nothing in view has a value, and callers must
// test for that before dividing by it.
double ChartGammaLadder::visibleMax() const
{
    double largest = 0;
    for (const GexStrike& s : market_.strikes()) {
        if (inRange(s.strike))
            largest = std::max(largest, gammaStrikeMax(readableGammaStrike(s)));
    }
    for (const GexPriorWindow& window : market_.priors()) {
        for (const QPointF& point : window.strikes) {
            if (inRange(point.x()))
                largest = std::max(largest, std::abs(finiteGamma(point.y())));
        }
    }
    return largest;
}

bool ChartGammaLadder::isTopStrike(double strike) const
{
    // Half a tick lets prices that differ by rounding still match: with a tick of 0.25, strikes up
    // to 0.125 apart are the same. The tiny floor keeps the tolerance above zero when the tick
    // size is 0.
    const double tolerance = std::max(view_.tickSize * 0.5, 1e-9);
    return std::any_of(market_.topStrikes().begin(), market_.topStrikes().end(),
                       [&](const QPointF& top) { return std::abs(top.x() - strike) <= tolerance; });
}

int ChartGammaLadder::wallTier(const GexStrike& strike, double maxValue) const
{
    if (!(maxValue > 0))
        return 0;
    // A top strike gets the strongest tier whatever its size, so this test has to come before the
    // share is worked out.
    if (isTopStrike(strike.strike))
        return 2;
    // The larger of the call and put sides sets the size, with net used only when both are zero.
    // With call 30, put -60 and a largest value of 100 the share is 0.6, tier 2; with a largest
    // value of 200 it is 0.3, tier 1. Volume gamma is not weighed here, though it can raise the
    // largest value.
    const double m = strike.putGex != 0 || strike.callGex != 0 ? std::max(std::abs(strike.putGex), std::abs(strike.callGex))
                                                              : std::abs(strike.netGex);
    const double share = m / maxValue;
    return share >= kGammaStrongWall ? 2 : share >= kGammaWall ? 1 : 0;
}

ChartGammaLadder::Walls ChartGammaLadder::nearestWalls() const
{
    Walls walls;
    const double p = view_.lastPrice;
    const bool regime
        = market_.summary().regime == QLatin1String("positive") || market_.summary().regime == QLatin1String("negative");
    // Walls are sought only when the regime is one of the two known words and the last price is
    // itself in view. Otherwise both sides stay empty, and callers must check each before use.
    if (!visible() || !regime || !(p > 0) || !inRange(p))
        return walls;
    const double maxValue = visibleMax();
    if (!(maxValue > 0))
        return walls;
    for (const GexStrike& raw : market_.strikes()) {
        const GexStrike s = readableGammaStrike(raw);
        if (!inRange(s.strike) || wallTier(s, maxValue) != 2)
            continue;
        // The comparisons are strict, so a strike exactly at the last price is a wall on neither
        // side. The list need not be sorted: at a price of 100 with strong strikes 110, 90, 105
        // and 95, the scan ends with 105 above and 95 below.
        if (s.strike > p && (!walls.above || s.strike < walls.above->strike))
            walls.above = s;
        if (s.strike < p && (!walls.below || s.strike > walls.below->strike))
            walls.below = s;
    }
    return walls;
}

// -- the bars --

float ChartGammaLadder::Frame::length(double value) const
{
    // The largest value fills 92% of the room: with 100 pixels available, half the largest gives
    // 46. A value of 0 would still give the minimum length, so callers must leave zeros out first,
    // and maxValue must be above 0.
    return std::max(float(std::abs(value) / maxValue) * longest * kGammaLengthShare, kGammaMinLength);
}

void ChartGammaLadder::paintPairBars(QPainter& canvas, const Frame& frame, float y, double call, double put,
                                     float half, uint32_t callColour, uint32_t putColour) const
{
    // A missing side stays at 0 here rather than going through length, which would give it a stub
    // of a bar.
    const float lc = call != 0 ? frame.length(call) : 0;
    const float lp = put != 0 ? frame.length(put) : 0;
    const float a = frame.anchor;
    // With a centred anchor the two sides never overlap, calls going right and puts left, so their
    // order does not matter.
    if (frame.centred) {
        if (lc > 0)
            fillGammaRect(canvas, a, y - half, a + lc, y + half, callColour);
        if (lp > 0)
            fillGammaRect(canvas, a - lp, y - half, a, y + half, putColour);
        return;
    }
    const float direction = frame.layout.growsRight ? 1.0f : -1.0f;
    const auto bar = [&](float length, uint32_t colour) {
        if (length > 0)
            fillGammaRect(canvas, a, y - half, a + direction * length, y + half, colour);
    };
    // Both bars start at the anchor and grow the same way, so the longer goes down first. With
    // lengths 40 and 25, the shorter covers the first 25 pixels and the last 15 of the longer
    // still show; the other order would hide the shorter.
    if (lc >= lp) {
        bar(lc, callColour);
        bar(lp, putColour);
    } else {
        bar(lp, putColour);
        bar(lc, callColour);
    }
}

void ChartGammaLadder::paint(QPainter& canvas, const ChartViewport& viewport, const PlotOverlayLayout& layout,
                             const ChartTheme& theme) const
{
    if (!visible())
        return;
    Frame frame;
    frame.layout = layout;
    const double low = view_.low;
    const double high = view_.high;
    if (frame.layout.ladderMode == kLadderNone || !(low < high))
        return;
    // Must be set before any bar is drawn, since both length and wallTier divide by it.
    frame.maxValue = visibleMax();
    if (!(frame.maxValue > 0))
        return;

    // These defaults hold when fewer than three strikes are in view or when they all share one
    // price.
    float oiHalf = kGammaOiHalfHeight;
    float volumeHalf = kGammaVolumeHalfHeight;
    std::vector<double> prices;
    for (const GexStrike& s : market_.strikes()) {
        if (inRange(s.strike))
            prices.push_back(s.strike);
    }
    if (prices.size() >= 3) {
        std::sort(prices.begin(), prices.end());
        std::vector<double> gaps;
        for (std::size_t i = 1; i < prices.size(); ++i) {
            // Strikes listed twice give a gap of 0, which would pull the median down and thin the
            // bars, so only real gaps are kept.
            if (prices[i] - prices[i - 1] > 0)
                gaps.push_back(prices[i] - prices[i - 1]);
        }
        if (!gaps.empty()) {
            // Only the middle gap is needed, so a partial sort is enough. The median keeps one
            // wide hole between strikes from thickening the bars; for an even count this takes the
            // upper of the two middle gaps.
            std::nth_element(gaps.begin(), gaps.begin() + std::ptrdiff_t(gaps.size() / 2), gaps.end());
            const double g = gaps[gaps.size() / 2];
            // Bar thickness is 42% of the usual strike spacing in pixels, then clamped. A gap of 5
            // in a range of 100 on a 400 pixel plot gives 8.4, clamped to 5.5, so oiHalf is 2.75;
            // the volume bar works out at 3.025, clamped to 3, so volumeHalf is 1.5.
            const float k = float(g / (high - low) * view_.plot.height * 0.42);
            oiHalf = std::clamp(k, 2.0f, 5.5f) * 0.5f;
            volumeHalf = std::clamp(2 * oiHalf * 0.55f, 1.2f, 3.0f) * 0.5f;
        }
    }

    const QRectF& rect = frame.layout.ladderRect;
    // Centring applies only to the full ladder. Each side then has half the width to grow into,
    // which is why longest is halved.
    frame.centred = market_.ladderPos() == 1 && frame.layout.ladderMode == kLadderFull;
    frame.longest = float(rect.width()) * (frame.centred ? 0.5f : 1.0f);
    frame.anchor = frame.layout.ladderAnchorX;
    const float a = frame.anchor;

    canvas.save();
    const QColor border = QColor::fromRgba(theme.borderStrong);
    const float top = view_.plot.top;
    const float height = view_.plot.height;
    canvas.fillRect(QRectF(frame.layout.ladderLabelX, top, 1, height), border);
    if (frame.centred) {
        canvas.fillRect(QRectF(frame.layout.ladderLabelX2, top, 1, height), border);
        canvas.fillRect(QRectF(a - 0.5, top, 1, height), QColor::fromRgba(theme.axisSpine));
    }

    // The narrow strip replaces bars and ticks altogether. This early return needs its own restore
    // to balance the save above.
    if (frame.layout.ladderMode == kLadderNarrow) {
        paintWalls(canvas, viewport, frame);
        canvas.restore();
        return;
    }

    for (const GexStrike& raw : market_.strikes()) {
        const GexStrike s = readableGammaStrike(raw);
        if (!inRange(s.strike))
            continue;
        const float y = viewport.priceToY(s.strike);
        const int tier = wallTier(s, frame.maxValue);
        if (s.callGex != 0 || s.putGex != 0)
            paintPairBars(canvas, frame, y, std::abs(s.callGex), std::abs(s.putGex), oiHalf, gammaTierColour(true, tier),
                          gammaTierColour(false, tier));
        // Volume bars go on after the open-interest ones and are thinner, so they sit as a core
        // inside them and both stay readable.
        if (s.callGexVol != 0 || s.putGexVol != 0)
            paintPairBars(canvas, frame, y, std::abs(s.callGexVol), std::abs(s.putGexVol), volumeHalf,
                          kGammaCallVolume, kGammaPutVolume);
        // The net bar stands in only for strikes with no call or put figure of either kind, so a
        // strike never shows both forms.
        const bool pairs = s.callGex != 0 || s.putGex != 0 || s.callGexVol != 0 || s.putGexVol != 0;
        if (pairs || s.netGex == 0)
            continue;
        const float length = frame.length(s.netGex);
        const bool positive = s.netGex > 0;
        // Centred, the sign picks the side. Otherwise all bars grow one way and the colour alone
        // tells positive from negative.
        const bool right = frame.centred ? positive : frame.layout.growsRight;
        fillGammaRect(canvas, a, y - oiHalf, right ? a + length : a - length, y + oiHalf,
                      gammaTierColour(positive, tier));
    }

    const float inset = frame.centred ? 2.0f : 1.0f;
    const float tickHalf = std::max(oiHalf, 1.0f);
    // Ticks follow the bars so they lie on top, and they use the same scale, so a tick short of
    // its bar's end means the value was smaller in that window.
    for (const GexPriorWindow& window : market_.priors()) {
        const uint32_t colour = gammaPriorColour(window.minutes);
        for (const QPointF& point : window.strikes) {
            const double value = finiteGamma(point.y());
            if (!inRange(point.x()) || value == 0)
                continue;
            const float y = std::round(viewport.priceToY(point.x()));
            const bool right = (frame.centred && value >= 0) || (!frame.centred && frame.layout.growsRight);
            float x = right ? a + frame.length(value) : a - frame.length(value);
            // The tick is 2 pixels wide around x, so the clamp keeps it from spilling over the
            // ladder's edges.
            x = std::round(std::clamp(x, float(rect.left()) + inset, float(rect.right()) - inset));
            fillGammaRect(canvas, x - 1, y - tickHalf, x + 1, y + tickHalf, colour);
        }
    }
    canvas.restore();
}

void ChartGammaLadder::paintWalls(QPainter& canvas, const ChartViewport& viewport, const Frame& frame) const
{
    struct Wall {
        double size;
        float y;
        uint32_t colour;
        bool top;
    };
    std::vector<Wall> walls;
    for (const GexStrike& raw : market_.strikes()) {
        const GexStrike s = readableGammaStrike(raw);
        if (!inRange(s.strike))
            continue;
        // Without a net figure, the call magnitude less the put magnitude takes its place: call 30
        // and put -50 give -20, drawn as a negative wall. A strike whose sides cancel out gets no
        // marker.
        const double m = s.netGex != 0 ? s.netGex : std::abs(s.callGex) - std::abs(s.putGex);
        if (m == 0)
            continue;
        walls.push_back({std::abs(m), std::round(viewport.priceToY(s.strike)),
                         gammaTierColour(m >= 0, wallTier(s, frame.maxValue)), isTopStrike(s.strike)});
    }
    // Largest first, so that where markers crowd each other the bigger wall keeps the place. The
    // stable sort leaves equal sizes in the order of the strike list.
    std::stable_sort(walls.begin(), walls.end(), [](const Wall& a, const Wall& b) { return a.size > b.size; });
    const QRectF& rect = frame.layout.ladderRect;
    // Markers are 16 pixels wide and stand 3 pixels in from the edge; on the right that makes the
    // start 19 pixels from it.
    const float x0 = frame.layout.growsRight ? float(rect.left()) + 3 : float(rect.right()) - 19;
    std::vector<float> drawn;
    for (const Wall& wall : walls) {
        if (int(drawn.size()) >= kGammaMaxWalls)
            break;
        // Only drawn markers block others. With walls by size at y 200, 208 and 215, the second is
        // dropped for being 8 pixels from the first, and the third is drawn because it is 15 away
        // from it.
        if (std::any_of(drawn.begin(), drawn.end(), [&](float y) { return std::abs(y - wall.y) <= kGammaWallSpacing; }))
            continue;
        drawn.push_back(wall.y);
        const QRectF marker(QPointF(x0, wall.y - 2), QPointF(x0 + 16, wall.y + 3));
        canvas.fillRect(marker, QColor::fromRgba(wall.colour));
        if (wall.top) {
            canvas.save();
            canvas.setBrush(Qt::NoBrush);
            canvas.setPen(QPen(QColor::fromRgba(kGammaTopStrike), 1));
            // Half a pixel inwards on each side keeps the 1 pixel outline within the marker.
            canvas.drawRect(marker.adjusted(0.5, 0.5, -0.5, -0.5));
            canvas.restore();
        }
    }
}

// -- live-pass marks --

QString ChartGammaLadder::title(int ladderMode) const
{
    // Counts strikes outside the displayed range by price alone, including those with no gamma
    // value.
    qsizetype beyond = 0;
    for (const GexStrike& s : market_.strikes())
        beyond += s.strike < view_.low || s.strike > view_.high ? 1 : 0;
    if (ladderMode == kLadderNarrow)
        return beyond > 0 ? translateCount(QStringLiteral("GAMMA WALLS \u00b7 %1 strike beyond view"),
                                           QStringLiteral("GAMMA WALLS \u00b7 %1 strikes beyond view"), beyond)
                          : translate(QStringLiteral("GAMMA WALLS"));
    return beyond > 0 ? translate(QStringLiteral("GAMMA OI+VOL \u00b7 %1 beyond view")).arg(beyond)
                      : translate(QStringLiteral("GAMMA OI+VOL"));
}

void ChartGammaLadder::paintTitle(QPainter& canvas, const PlotOverlayLayout& layout, const ChartTheme& theme) const
{
    if (layout.ladderMode == kLadderNone)
        return;
    SkFont font;
    font.typeface = monoTypeface();
    font.size = kGammaTitleSize;
    const QByteArray text = title(layout.ladderMode).toUtf8();
    // Measured in the same font it is drawn with, because the right-aligned position below depends
    // on the exact width.
    const float width = measureSkText(font, text.constData(), size_t(text.size()));
    const ChartPlotGeometry& plot = view_.plot;
    const float x = market_.ladderPos() == 2 ? plot.left + 4 : plot.left + plot.width - width - 4;
    drawSkText(&canvas, text.constData(), x, plot.top + 10, font,
               QColor::fromRgba(withAlpha(theme.fgMuted, kGammaTitleAlpha)));
}

void ChartGammaLadder::paintTopStrikeMarkers(QPainter& canvas, const ChartViewport& viewport,
                                             const PlotOverlayLayout& layout, const ChartTheme& theme) const
{
    if (!visible() || market_.topStrikes().isEmpty() || layout.ladderMode == kLadderNone)
        return;
    // The nearest walls are worked out first, since their triangles sit at the same anchor and a
    // diamond on the same strike would collide with them.
    const Walls walls = nearestWalls();
    const double tolerance = std::max(view_.tickSize * 0.5, 1e-9);
    const auto nearWall = [&](double price, const std::optional<GexStrike>& wall) {
        return wall && std::abs(wall->strike - price) <= tolerance;
    };
    const float a = layout.ladderAnchorX;
    for (const QPointF& top : market_.topStrikes()) {
        const double price = top.x();
        if (!inRange(price) || nearWall(price, walls.above) || nearWall(price, walls.below))
            continue;
        const float y = std::round(viewport.priceToY(price)) + 0.5f;
        const QPolygonF diamond{QPointF(a + kGammaDiamondHalfWidth, y), QPointF(a, y - kGammaDiamondHalfHeight),
                                QPointF(a - kGammaDiamondHalfWidth, y), QPointF(a, y + kGammaDiamondHalfHeight)};
        paintGammaPolygon(canvas, diamond, kGammaTopStrike, theme.bgPanel);
    }
}

void ChartGammaLadder::paintWallMarker(QPainter& canvas, const ChartViewport& viewport, const PlotOverlayLayout& layout,
                                       const ChartTheme& theme, const GexStrike& strike, bool above) const
{
    const float a = layout.ladderAnchorX;
    const float h = kGammaTriangleHalf;
    const float y = std::round(viewport.priceToY(strike.strike)) + 0.5f;
    // In a positive regime both triangles point towards the price: down from the wall above, up
    // from the one below. In a negative regime both point away. Comparing with one word is enough
    // because nearestWalls yields nothing for any other regime.
    const bool down = above == (market_.summary().regime == QLatin1String("positive"));
    const QPolygonF triangle = down ? QPolygonF{QPointF(a - h, y - h), QPointF(a + h, y - h), QPointF(a, y + h)}
                                    : QPolygonF{QPointF(a - h, y + h), QPointF(a + h, y + h), QPointF(a, y - h)};
    // The colour follows the sign of net gamma, not the side of the price, and a net of 0 counts
    // as positive.
    paintGammaPolygon(canvas, triangle, strike.netGex >= 0 ? kGammaPositiveTiers[2] : kGammaNegativeTiers[2],
                      theme.bgPanel);
}

void ChartGammaLadder::paintNearestWalls(QPainter& canvas, const ChartViewport& viewport, const PlotOverlayLayout& layout,
                                         const ChartTheme& theme) const
{
    // No visibility check is needed here, as nearestWalls returns both sides empty when the ladder
    // is not visible.
    const Walls walls = nearestWalls();
    if ((!walls.above && !walls.below) || layout.ladderMode == kLadderNone)
        return;
    if (walls.above)
        paintWallMarker(canvas, viewport, layout, theme, *walls.above, true);
    if (walls.below)
        paintWallMarker(canvas, viewport, layout, theme, *walls.below, false);
}

} // namespace veltrane
