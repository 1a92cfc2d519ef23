// The frame layout: which bars are visible and how wide, the price range of the plot,
// the spread and study panes, the overlay rectangles inside the plot, and the mappings
// from the screen back to prices and times.
#include "charts/ChartCanvasV3.h"

#include "charts/ChartBarTimes.h"
#include "charts/ChartBuildJob.h"
#include "charts/ChartFrameGeometry.h"
#include "charts/ChartHeatImage.h"
#include "charts/ChartPaneWeights.h"
#include "engine/ChartV2Workspace.h"

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr double kLiveSlackShare = 0.02;
constexpr double kPaddingShare = 0.08;
constexpr double kMinPaddedRange = 0.01;
// The margin kept between the last price and the plot edge is given in pixels, but capped as a
// share of the range: below about 278 px of headroom, 50 px would be more than 18 percent and the
// share takes over.
constexpr double kLastPriceMarginPx = 50.0;
constexpr double kMaxLastPriceShare = 0.18;

constexpr float kPaneGap = 4.0f;

constexpr int kMaxPanes = 6;
// One slot is the minimum pane height plus one gap (28 + 4), so a pane count derived from it
// leaves every counted pane at least its minimum.
constexpr float kPaneSlot = 32.0f;
constexpr float kPaneMinRoom = 80.0f;
constexpr float kPaneMin = 28.0f;
constexpr float kPaneMax = 96.0f;
constexpr int kPaneShrinkRounds = 8;

constexpr float kProfileShare = 0.24f;
constexpr float kProfileGap = 6.0f;
constexpr float kLadderMaxShare = 0.5f;
constexpr float kLadderMinFull = 186.0f;
constexpr float kLadderMinPlot = 372.0f;
constexpr float kLadderNarrowWidth = 22.0f;
constexpr float kLadderShare = 0.34f;
constexpr float kCentredHalfShare = 0.46f;

// The index is not checked here; callers must pass one inside the loaded bars.
int64_t barMsAt(const ChartV2Result* bars, int64_t index)
{
    return barTimeMs(double(bars->bars[index].time));
}

QRectF ltrb(float left, float top, float right, float bottom)
{
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// The floor keeps zero and negative values out of std::log, which would give minus infinity or NaN
// and spoil the whole range.
double toLog(double value)
{
    return std::log(std::max(value, kChartMinLogPrice));
}

// Scales the weighted panes down to the room they may take, never below the minimum.
void fitWeightedPanes(QList<StudyPaneRect>& rects, float room)
{
    const auto total = [&rects] {
        double sum = 0;
        for (const StudyPaneRect& r : rects)
            sum += r.height;
        return sum;
    };
    double sum = total();
    if (sum > room) {
        for (StudyPaneRect& r : rects)
            r.height = float(r.height * room / sum);
    }
    // Raising small panes to the minimum can push the sum over the room again, which the rounds
    // below take back from the taller panes. Heights 100 and 20 in a room of 100 scale to 83.3 and
    // 16.7, become 83.3 and 28, and end at 72 and 28.
    for (StudyPaneRect& r : rects)
        r.height = std::max(r.height, kPaneMin);
    sum = total();
    for (int round = 0; round < kPaneShrinkRounds && sum > room + 0.01; ++round) {
        double slack = 0;
        for (const StudyPaneRect& r : rects)
            slack += r.height - kPaneMin;
        // With every pane at its minimum there is nothing left to take, and the division by slack
        // below would fail.
        if (slack <= 0.01)
            break;
        // The cut never exceeds the slack and is shared in proportion to each pane's own slack, so
        // no pane drops below the minimum.
        const double cut = std::min(slack, sum - room);
        for (StudyPaneRect& r : rects)
            r.height = float(r.height - (r.height - kPaneMin) / slack * cut);
        sum = total();
    }
}

} // namespace

// Places the volume profile at the right edge first, then fits the ladder into what is left; a
// ladder on the right takes the edge and moves the profile inwards. An empty plot or a hidden
// ladder returns with only the profile and the label anchors settled.
PlotOverlayLayout computeOverlayLayout(const QRectF& plot, bool profileOn, bool ladderVisible, int ladderPosition)
{
    const float L = float(plot.left());
    const float T = float(plot.top());
    const float W = float(plot.width());
    const float H = float(plot.height());
    const float R = L + W;
    const float B = T + H;
    PlotOverlayLayout out;
    const float p = profileOn ? std::floor(W * kProfileShare) : 0.0f;
    if (p > 0)
        out.profileRect = ltrb(R - p, T, R, B);
    out.ladderAnchorX = R;
    out.profileLabelX = (p > 0 ? R - p : R) - 4;
    if (W <= 0 || H <= 0 || !ladderVisible)
        return out;
    const float gap = p > 0 ? kProfileGap : 0.0f;
    // The ladder may use the width beside the profile, but at most half the plot.
    const float avail = std::min(W - p - gap, W * kLadderMaxShare);
    float w = kLadderNarrowWidth;
    out.ladderMode = kLadderNarrow;
    if (avail >= kLadderMinFull && W >= kLadderMinPlot) {
        out.ladderMode = kLadderFull;
        const float t = W * kLadderShare;
        // Width 1000 with the profile on gives avail 500 and a ladder of 340. Width 400 without it
        // gives avail 200 and a share of 136, which is raised to the full ladder's minimum of 186.
        w = t > avail ? std::floor(avail) : std::floor(std::max(t, kLadderMinFull));
    }
    // Only a full ladder can be centred; a narrow one falls through to the right edge. The centre
    // is that of the space left of the profile: at width 1000 with the profile on, h is (1000 -
    // 240 - 6) / 2 = 377 and half is 375.
    if (ladderPosition == 1 && out.ladderMode == kLadderFull) {
        const float h = std::max(R - p - gap - L, 0.0f) * 0.5f;
        const float c = std::floor(L + h);
        const float half = std::floor(std::min(h - 2, W * kCentredHalfShare));
        // Too little room for two halves drops the ladder, while the profile keeps its place at
        // the right edge.
        if (half < 2) {
            out.ladderMode = kLadderNone;
            return out;
        }
        out.ladderAnchorX = c;
        out.ladderRect = ltrb(c - half, T, c + half, B);
        out.ladderLabelX = c - half - 2;
        out.ladderLabelX2 = c + half + 2;
        return out;
    }
    if (ladderPosition == 2) {
        out.ladderAnchorX = L;
        out.ladderRect = ltrb(L, T, L + w, B);
        out.ladderLabelX = L + w + 2;
        return out;
    }
    out.growsRight = false;
    out.ladderRect = ltrb(R - w, T, R, B);
    out.ladderLabelX = R - w - 3;
    if (p > 0) {
        // The profile gives way to the ladder: with a ladder of 340 and a profile of 240, the
        // profile spans from R - 586 to R - 346.
        const float R2 = R - w - kProfileGap;
        out.profileRect = ltrb(R2 - p, T, R2, B);
        out.profileLabelX = R2 - p - 4;
    } else {
        out.profileLabelX = R - w - 4;
    }
    return out;
}

// Stacks the panes at the bottom of the available height, using at most half of it. A height of
// 400 gives a room of 200: three default panes get (200 - 12) / 3 = 62.7 px each, and the first
// one starts 204 px below plotTop.
StudyPaneLayout layoutStudyPanes(const QList<StudyPaneRequest>& studies, float plotTop, float available)
{
    StudyPaneLayout out;
    const int count = int(studies.size());
    const float room = available * 0.5f;
    const int shown = available <= kPaneMinRoom ? 0 : std::min({count, kMaxPanes, int(std::floor(room / kPaneSlot))});
    out.hiddenCount = std::max(count - shown, 0);
    // Tells studies hidden by the pane limit from those hidden because the chart is too low.
    out.limitReached = out.hiddenCount > 0 && shown == kMaxPanes;
    if (shown < 1)
        return out;
    // The maximum height applies before the weight does, so a weight above 1 can make a pane
    // taller than it.
    out.heightEach = std::clamp((room - shown * kPaneGap) / shown, kPaneMin, kPaneMax);
    bool allDefault = true;
    for (int i = 0; i < shown; ++i) {
        allDefault = allDefault && studies[i].weight == 1.0;
        const double weight = std::clamp(studies[i].weight, kMinStudyPaneWeight, kMaxStudyPaneWeight);
        out.rects.append({studies[i].studyId, 0.0f, float(weight * out.heightEach)});
    }
    // Unweighted panes fit the room by the way heightEach was derived, so they skip the scaling
    // and stay exactly equal.
    if (allDefault) {
        for (StudyPaneRect& r : out.rects)
            r.height = out.heightEach;
    } else {
        fitWeightedPanes(out.rects, std::max(room - shown * kPaneGap, shown * kPaneMin));
    }
    for (const StudyPaneRect& r : out.rects)
        out.blockHeight += r.height + kPaneGap;
    // Each pane carries its gap above it, so the last pane ends exactly at the bottom of the
    // available height.
    float y = plotTop + available - out.blockHeight;
    for (StudyPaneRect& r : out.rects) {
        r.top = y + kPaneGap;
        y += kPaneGap + r.height;
    }
    return out;
}

// Returns the price range to show, with the user's offset and zoom applied; bounds receives the
// padded range without them. In logarithmic mode the work after the padding is done on logarithms,
// and both results are turned back into prices.
PriceRange autoPriceTarget(const AutoPriceInputs& in, PriceRange& bounds)
{
    double low = in.low;
    double high = in.high;
    if (in.hasLiveExtent) {
        // Both sides are measured against the slack of the original range. For 100 to 110 it is
        // 0.2, so a live high of 110.1 is ignored and one of 110.5 becomes the new high.
        const double slack = (high - low) * kLiveSlackShare;
        // Small overshoots of the forming bar do not rescale the chart on every print.
        if (in.liveLow < low - slack)
            low = in.liveLow;
        if (in.liveHigh > high + slack)
            high = in.liveHigh;
    }
    // The minimum keeps a flat range, where high equals low, from collapsing to zero height.
    const double pad = std::max(high - low, kMinPaddedRange) * kPaddingShare;
    low -= pad;
    high += pad;
    double t = in.lastPrice;
    // Tested after the padding, which can push a small low to zero or below; the range then stays
    // linear.
    const bool logarithmic = in.logarithmic && low > 0 && low < high;
    if (logarithmic) {
        low = toLog(low);
        high = toLog(high);
        if (t > 0)
            t = toLog(t);
    }
    if (in.lastPrice > 0) {
        const double f = std::min(kLastPriceMarginPx / std::max(in.headroomHeight, 1.0), kMaxLastPriceShare);
        // Solves for the edge that leaves the last price exactly the margin away from it, measured
        // on the widened range. For 100 to 200 with f 0.1 and a price of 195, high becomes (195 -
        // 10) / 0.9 = 205.6, whose margin is 10.6.
        const double margin = (high - low) * f;
        if (t > high - margin)
            high = (t - low * f) / (1 - f);
        else if (t < low + margin)
            low = (t - high * f) / (1 - f);
    }
    const double range = high - low;
    // The offset is a share of the range, so it keeps its place on screen when the range changes.
    // A scale factor of 2 shows half the range.
    const double centre = in.centerOffset * range + (high + low) / 2;
    const double half = range / 2 / std::max(in.scaleFactor, kMinPriceScaleFactor);
    const auto toPrice = [logarithmic](double v) { return logarithmic ? std::exp(v) : v; };
    bounds = {toPrice(low), toPrice(high)};
    return {toPrice(centre - half), toPrice(centre + half)};
}

// Inverts the profit formula for two amounts at once. Entry 100, quantity 2 and point value 50 put
// a profit of 500 at 105, or at 95 for a negative side. On false the two prices are left
// untouched.
bool priceAtPnl(double entryPrice, double pnl1, double pnl2, double quantity, double pointValue, int side,
                double& price1, double& price2)
{
    double m = quantity * pointValue;
    // Written as negated comparisons so that NaN is refused too.
    if (!(m > 0) || !(entryPrice > 0) || (pnl1 == 0 && pnl2 == 0))
        return false;
    if (side < 0)
        m = -m;
    price1 = entryPrice + pnl1 / m;
    price2 = entryPrice + pnl2 / m;
    return true;
}

// Runs in a fixed order: plot and panes, then the visible bars, then the price range over those
// bars, then the pixel spacing. False means there is nothing to plot: no bars, none in view, or a
// plot of a pixel or less.
bool ChartCanvasV3::layoutFrame()
{
    // The plot follows the widget even before bars arrive, so an empty chart paints its
    // frame at the right size.
    const ChartFrameGeometry geometry(width(), height());
    plot_.left = kChartPlotLeft;
    plot_.top = geometry.headerInset();
    plot_.width = float(geometry.plotWidth());
    const ChartPaneStack panes = geometry.panes(plot_.top, compare_.isSpread() && compare_.isActive(),
                                                ChartPaneWeights(studyList_.get()).requests());
    frame_.spreadPaneTop = panes.spreadTop;
    frame_.spreadPaneHeight = panes.spreadHeight;
    frame_.studyPanes = panes.studies;
    plot_.height = panes.priceHeight;
    // Cleared before the early returns, so readers such as hoverMove never pair an old count with
    // missing bars.
    frame_.visibleBarCount = 0;
    const ChartV2Result* bars = chartBarsOf(build_.workspace().get());
    if (bars == nullptr)
        return false;
    const int64_t n = int64_t(bars->bar_count);
    const int64_t firstMs = barMsAt(bars, 0);
    const double inputWidth = double(width()) - kChartPlotLeft - kChartPriceAxisWidth;
    frame_.followBars(time_, history_, {n, firstMs, !flags_.replay && !flags_.frozenView, inputWidth,
                                        [this](int64_t ms) { return build_.barTimes().lowerBound(ms); }});

    frame_.knownBarCount = n;
    history_.noteOldestLoaded(firstMs);
    frame_.firstVisibleBar = time_.view().firstBar;
    // Near the newest bar the view can reach past the data: with 1000 bars, first bar 990 and a
    // view of 50, the count is 10.
    frame_.visibleBarCount =
        int64_t(frame_.firstVisibleBar) < n ? std::min(n - int64_t(frame_.firstVisibleBar), time_.view().barCount) : 0;
    if (frame_.visibleBarCount <= 0) {
        frame_.visibleBarCount = 0;
        return false;
    }
    const bool userView = time_.view().barSpacing > 0 && !flags_.replay && !flags_.frozenView;
    if (const qint64 beforeSec = history_.followOlder(firstMs, time_.view().firstBar, userView, clocks_.wallMs(),
                                                      timeframeSeconds(identity_.timeframe)))
        emit olderHistoryRequested(identity_.symbol, identity_.timeframe, beforeSec);

    const PriceRange visible =
        visibleRange_.of(build_, frame_.firstVisibleBar, frame_.visibleBarCount, series_.usesPlainPrices());
    const bool secondary = series_.usesPlainPrices();
    const auto lastBar = barAt(n - 1);
    const ChartPriceScale::FitEnd end{int64_t(frame_.firstVisibleBar) + frame_.visibleBarCount >= n,
                                      secondary,
                                      series_.chartType() == 0,
                                      &live_.liveBar,
                                      flags_.live,
                                      live_.lastPrice,
                                      secondary ? lastBar[chart_slot::kSecondaryClose] : lastBar[chart_slot::kClose]};
    // Taken from the widget's height, not from plot_.height, so opening a study pane does not
    // change the last price's margin share.
    const double headroom =
        double(height()) - ChartFrameGeometry(width(), height()).headerInset() - kChartTimeAxisHeight;
    price_.fit(ChartPriceScale::fitInputs(visible, plot_.scaleMode == 1, headroom, end),
               gesture_.panning() || gesture_.priceAxisDragging());
    // The percent modes keep a base already taken; only a missing one is read from the first
    // visible bar, so scrolling alone does not move it here.
    if ((plot_.scaleMode == 2 || plot_.scaleMode == 3) && price_.percentBase() <= 0) {
        const auto bar = barAt(std::min<int64_t>(n - 1, int64_t(frame_.firstVisibleBar)));
        price_.takePercentBase(plot_.scaleMode, secondaryOr(bar.data(), chart_slot::kSecondaryClose, chart_slot::kClose));
    }

    // Without a spacing of its own the view spreads its bars over the plot: 800 px and 100 bars
    // give 8 px, and a fraction of 0.25 then shifts the drawing by -2 px.
    frame_.barSpacingPx =
        time_.view().barSpacing > 0 ? time_.view().barSpacing : plot_.width / float(std::max<int64_t>(time_.view().barCount, 1));
    frame_.pixelOffset = int(std::lround(-time_.view().fraction * frame_.barSpacingPx));
    return plot_.width > 1 && plot_.height > 1;
}

PlotOverlayLayout ChartCanvasV3::computeLayout() const
{
    return computeOverlayLayout(QRectF(plot_.left, plot_.top, plot_.width, plot_.height), switches_.volumeProfile,
                                gammaLadderVisible(), market_.ladderPos());
}

double ChartCanvasV3::priceAtY(float y) const
{
    return price_.priceAtY(displayedViewport(), y, plot_.top, plot_.height, identity_.tickSize);
}

int64_t ChartCanvasV3::barTimeAtX(float x) const
{
    return ChartBarTimes(chartBarsOf(build_.workspace().get()))
        .timeAtX(x, displayedViewport(), frame_.firstVisibleBar, frame_.visibleBarCount);
}

float ChartCanvasV3::timeToXClamped(int64_t timeMs, const ChartViewport& viewport, bool& inside) const
{
    return ChartBarTimes(chartBarsOf(build_.workspace().get()))
        .timeToXClamped(timeMs, viewport, time_.view().barCount, frame_.firstVisibleBar, frame_.visibleBarCount,
                        plot_.left, inside);
}

float ChartCanvasV3::heatTimeToX(int64_t timeMs, const ChartViewport& viewport) const
{
    return heatTimeToPlotX(chartBarsOf(build_.workspace().get()), timeMs, viewport, plot_.left, plot_.width);
}

// An unchanged mode returns early and spares the recorded layers. The new mode reaches the price
// range at the next layoutFrame, which reads plot_.scaleMode.
void ChartCanvasV3::setScaleMode(int mode)
{
    if (mode == plot_.scaleMode)
        return;
    plot_.scaleMode = mode;
    price_.noteScaleMode(mode);
    invalidateLayers();
    markFrameDirty();
    update();
}

// Flips only the direction; the price range itself is not refitted here.
void ChartCanvasV3::setScaleInverted(bool on)
{
    if (on == plot_.inverted)
        return;
    plot_.inverted = on;
    invalidateLayers();
    markFrameDirty();
    update();
}

} // namespace veltrane
