/*
 * Turns bar volumes into volume-at-price bins and paints them. The constructor's series and
 * session template feed two shared steps: barAt vets each bar, and regularSessions groups bar
 * indices by trading day. The visible and per-session profiles bin over the displayed price range,
 * then finish the bins before reading the point of control or value area. Value areas instead bin
 * each session over its own range and accumulate bar by bar, so every intermediate state can be
 * plotted. The methods are const and keep nothing between paints; canvas state is saved and
 * restored around each paint.
 */
#include "charts/ChartVolumeProfiles.h"

#include "charts/ChartBuildJob.h"
#include "charts/ChartPaint.h"
#include "marketdata/PriceFormat.h"
#include "ui/ArgbColor.h"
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

// Daily and longer bars have no sessions to profile.
constexpr int64_t kProfileIntradayStepSec = 82800;
constexpr int64_t kProfileStepSampleBars = 512;
constexpr int64_t kProfileSecondsPerDay = 86400;
// The side profile's longest bar, the share of the plot the layout reserves for it.
constexpr float kSideProfileShare = 0.24f;
constexpr float kSessionProfileShare = 0.92f;
constexpr float kSessionProfileMinLength = 4.0f;
// A bin splits into buy and sell only when they account for more than this of it.
constexpr double kProfileSplitShare = 0.01;
constexpr uint32_t kSideProfilePocSteel = 0xD06E9BD8u;
constexpr uint32_t kSideProfileSteel = 0x466E9BD8u;
constexpr uint32_t kSessionProfilePocSteel = 0xA06E9BD8u;
constexpr uint32_t kSessionProfileSteel = 0x346E9BD8u;
constexpr int kSideProfilePocAlpha = 200;
constexpr int kSideProfileAlpha = 77;
constexpr int kSessionProfilePocAlpha = 0x9A;
constexpr int kSessionProfileAlpha = 0x38;
constexpr int kValueAreaLineAlpha = 0x66;

// Rounds toward minus infinity, where C++ division rounds toward zero. With b = 86400, a = -1
// gives -1 and not 0, so times just before the epoch do not share a day with those just after it.
// b must not be zero.
int64_t floorDivProfile(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

QPen profileLinePen(uint32_t argb, bool dashed)
{
    QPen pen(QColor::fromRgba(argb), 1);
    pen.setCapStyle(Qt::FlatCap);
    if (dashed)
        pen.setDashPattern(dashEffect2x4());
    return pen;
}

void drawProfileLine(QPainter& canvas, float x0, float x1, float y, uint32_t argb, bool dashed)
{
    canvas.setPen(profileLinePen(argb, dashed));
    canvas.drawLine(QPointF(x0, y), QPointF(x1, y));
}

struct ProfileColours {
    int splitAlpha;
    uint32_t steel;
};

// One bin's bar from `anchor` over `length` pixels toward `direction` (+1 right, -1 left);
// the buy part sits at the anchor.
void fillProfileBin(QPainter& canvas, const VolumeProfileBins& bins, int i, float top, float bottom, float anchor,
                    float length, int direction, const ProfileColours& colours)
{
    const double total = bins.totalVolume[std::size_t(i)];
    const double buy = bins.buyVolume[std::size_t(i)];
    const double sell = bins.sellVolume[std::size_t(i)];
    const auto span = [&](float from, float to, uint32_t argb) {
        // Offsets run away from the anchor, so with direction -1 the end lies left of the start.
        // Anchor 500 and offsets 0 to 30 give 500 and 470; the min and max below restore
        // left-to-right order for the rectangle.
        const float a = anchor + direction * from;
        const float b = anchor + direction * to;
        canvas.fillRect(QRectF(QPointF(std::min(a, b), top), QPointF(std::max(a, b), bottom)), QColor::fromRgba(argb));
    };
    // The split is scaled by buy + sell, not by the total, so the two parts always fill the whole
    // length. Buy 300 and sell 100 over 40 pixels give 30 and 10. The strict test also keeps a
    // zero sum out of the division when the total is not negative.
    if (buy + sell > total * kProfileSplitShare) {
        const float buyLength = float(length * buy / (buy + sell));
        span(0, buyLength, skPositiveColor(colours.splitAlpha));
        span(buyLength, length, skNegativeColor(colours.splitAlpha));
        return;
    }
    span(0, length, colours.steel);
}

// The pixel rows of bin i, at least one.
void profileBinRows(const ChartViewport& viewport, const VolumeProfileBins& bins, int i, float& top, float& bottom)
{
    // Neighbouring bins compute their shared edge from the same price and round it the same way,
    // so they meet without a gap. On an inverted scale the higher price lies lower on screen,
    // hence the swap.
    top = std::round(viewport.priceToY(bins.lowPrice + (i + 1) * bins.binHeight));
    bottom = std::round(viewport.priceToY(bins.lowPrice + i * bins.binHeight));
    if (top > bottom)
        std::swap(top, bottom);
    if (bottom <= top)
        bottom = top + 1;
}

float profileLineY(const ChartViewport& viewport, double price)
{
    // The half pixel centres a one-pixel line on a pixel row; on a whole coordinate it would
    // straddle two rows.
    return std::round(viewport.priceToY(price)) + 0.5f;
}


constexpr int kDevelopingBandAlpha = 0x46;
constexpr int kDevelopingPocAlpha = 0x7A;
constexpr int kNakedPocLineAlpha = 0x92;
constexpr int kNakedPocLabelAlpha = 0xC8;
constexpr float kNakedPocLabelSize = 8.5f;
// A label closer than this below the last one shown is left out; its line stays.
constexpr float kNakedPocLabelGap = 9.0f;
constexpr qsizetype kNakedPocLabelChars = 39;

// Null dashes mean a solid line. The pattern is copied into the pen, so the pointer need only live
// for the call.
QPen valueAreaPen(uint32_t argb, const QVector<qreal>* dashes)
{
    QPen pen(QColor::fromRgba(argb), 1);
    pen.setCapStyle(Qt::FlatCap);
    if (dashes != nullptr)
        pen.setDashPattern(*dashes);
    return pen;
}

// The three lines advance together, so one flag serves them all. The first point must be a moveTo,
// because a lineTo on an empty QPainterPath would draw from the origin.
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

// -- bars and sessions --

bool ChartVolumeProfiles::barAt(int64_t index, Bar& out) const
{
    // count() is 0 for a null series, so this test also guards the dereference below.
    if (index < 0 || index >= count())
        return false;
    const ChartV2Bar& bar = bars_->bars[index];
    if (!std::isfinite(bar.ha_high) || !std::isfinite(bar.ha_low))
        return false;
    out.low = std::min(bar.ha_high, bar.ha_low);
    out.high = std::max(bar.ha_high, bar.ha_low);
    // Volumes pass through unchecked; only the price range is vetted here, so a caller that sums
    // volumes itself must test them.
    out.volume = bar.volume;
    out.buyVolume = bar.buy_volume;
    out.sellVolume = bar.sell_volume;
    return true;
}

int64_t ChartVolumeProfiles::smallestStepSec(int64_t first, int64_t sampled) const
{
    if (bars_ == nullptr)
        return 0;
    const ChartV2Result* bars = bars_;
    const int64_t end = std::min<int64_t>(first + std::min(sampled, kProfileStepSampleBars), count());
    int64_t smallest = 0;
    // Starts at the second bar because each step looks back one bar. Taking the smallest step lets
    // gaps such as nights and weekends drop out: steps of 300, 300 and 63000 seconds give 300.
    // Repeated or backward times are ignored.
    for (int64_t i = std::max<int64_t>(first, 0) + 1; i < end; ++i) {
        const int64_t step = barTimeMs(double(bars->bars[i].time)) / 1000 - barTimeMs(double(bars->bars[i - 1].time)) / 1000;
        if (step > 0 && (smallest == 0 || step < smallest))
            smallest = step;
    }
    return smallest;
}

bool ChartVolumeProfiles::intraday(int64_t first, int64_t sampled) const
{
    const int64_t step = smallestStepSec(first, sampled);
    // A step of 0 means no two bars with rising times were found, so a single bar does not count
    // as intraday.
    return step > 0 && step < kProfileIntradayStepSec;
}

// Walks the bars once, holding at most one open run. A run closes at an out-of-hours bar, at a
// change of trading day or at the end of the range, so an out-of-hours bar inside a day splits
// that day in two.
QList<ChartVolumeProfiles::Session> ChartVolumeProfiles::regularSessions(int64_t first, int64_t last) const
{
    QList<Session> sessions;
    if (bars_ == nullptr)
        return sessions;
    const ChartV2Result* bars = bars_;
    first = std::max<int64_t>(first, 0);
    last = std::min(last, count() - 1);
    SessionClock clock;
    clock.tmpl = template_;
    bool open = false;
    Session current;
    int64_t day = 0;
    for (int64_t i = first; i <= last; ++i) {
        const int64_t t = barTimeMs(double(bars->bars[i].time)) / 1000;
        if (!clock.isRegularHours(t)) {
            if (open)
                sessions.append(current);
            open = false;
            continue;
        }
        // The offset is added before dividing, so days break at the session clock's midnight and
        // not at UTC's. This test is what separates sessions when the series holds no out-of-hours
        // bars between them.
        const int64_t tradingDay = floorDivProfile(t + clock.utcOffsetSeconds(t), kProfileSecondsPerDay);
        if (open && tradingDay != day) {
            sessions.append(current);
            open = false;
        }
        if (!open) {
            open = true;
            day = tradingDay;
            current.first = i;
        }
        current.last = i;
    }
    if (open)
        sessions.append(current);
    return sessions;
}

// -- the visible-range profile --

VolumeProfileBins ChartVolumeProfiles::visibleProfile(int64_t first, int64_t visibleCount, double low, double high,
                                                      float plotHeight) const
{
    VolumeProfileBins bins;
    const int64_t n = count();
    // Written as a negated comparison so that a NaN bound is refused along with an empty or
    // inverted range.
    if (n == 0 || visibleCount <= 0 || !(high - low > 0))
        return bins;
    if (!resetVolumeProfile(bins, low, high, volumeProfileBinCount(plotHeight)))
        return bins;
    // Only the end is clamped; a negative first index is turned away bar by bar in barAt.
    const int64_t end = std::min(first + visibleCount, n);
    Bar bar;
    for (int64_t i = first; i < end; ++i) {
        if (barAt(i, bar))
            addBarToProfile(bins, bar.high, bar.low, bar.volume, bar.buyVolume, bar.sellVolume);
    }
    finishVolumeProfile(bins);
    return bins;
}

std::optional<double> ChartVolumeProfiles::paintVisible(QPainter& canvas, const Frame& frame, float right) const
{
    const VolumeProfileBins bins =
        visibleProfile(frame.firstVisible, frame.visibleCount, frame.low, frame.high, frame.plot.height);
    if (!bins.hasProfile())
        return std::nullopt;
    const ChartViewport& viewport = frame.viewport;
    const ChartPlotGeometry& plot = frame.plot;
    const float plotRight = plot.left + plot.width;
    const float longest = plot.width * kSideProfileShare;
    canvas.save();
    for (int i = 0; i < bins.binCount; ++i) {
        const double total = bins.totalVolume[std::size_t(i)];
        if (!(total > 0))
            continue;
        float top = 0;
        float bottom = 0;
        profileBinRows(viewport, bins, i, top, bottom);
        const bool poc = i == bins.pocBin;
        // Lengths are relative to the largest bin. On a plot 1000 wide the largest gets 240
        // pixels, and a bin with half its volume gets 120.
        const float length = float(total / bins.largestBinVolume) * longest;
        fillProfileBin(canvas, bins, i, top, bottom, right, length, -1,
                       {poc ? kSideProfilePocAlpha : kSideProfileAlpha, poc ? kSideProfilePocSteel : kSideProfileSteel});
    }
    const uint32_t valueArea = withAlpha(frame.theme.accent, kValueAreaLineAlpha);
    drawProfileLine(canvas, plot.left, plotRight, profileLineY(viewport, bins.vahPrice()), valueArea, false);
    drawProfileLine(canvas, plot.left, plotRight, profileLineY(viewport, bins.valPrice()), valueArea, false);
    const double poc = bins.pocPrice();
    // Drawn last so the point of control stays on top where it shares a row with a value-area
    // line.
    drawProfileLine(canvas, plot.left, plotRight, profileLineY(viewport, poc), frame.theme.accent, false);
    canvas.restore();
    return poc;
}

// -- session profiles --

void ChartVolumeProfiles::paintSessions(QPainter& canvas, const Frame& frame) const
{
    const int64_t visible = frame.visibleCount;
    const double low = frame.low;
    const double high = frame.high;
    if (count() == 0 || visible < 2 || !(high - low > 0))
        return;
    const int64_t first = frame.firstVisible;
    if (!intraday(first, visible))
        return;
    // One grid serves all sessions: its price range and bin count are set once here, and each
    // session clears and refills it.
    VolumeProfileBins grid;
    if (!resetVolumeProfile(grid, low, high, volumeProfileBinCount(frame.plot.height)))
        return;
    canvas.save();
    // Sessions are cut to the bars in view, so a session scrolled partly off screen is profiled
    // from its visible bars alone and its shape changes while scrolling.
    for (const Session& session : regularSessions(first, first + visible - 1))
        paintSessionProfile(canvas, frame, grid, session.first, session.last);
    canvas.restore();
}

void ChartVolumeProfiles::paintSessionProfile(QPainter& canvas, const Frame& frame, VolumeProfileBins& grid,
                                              int64_t first, int64_t last) const
{
    const ChartViewport& viewport = frame.viewport;
    // Must come before any bar is added, as the grid still holds the previous session's volume.
    clearVolumeProfile(grid);
    Bar bar;
    for (int64_t i = first; i <= last; ++i) {
        if (barAt(i, bar))
            addBarToProfile(grid, bar.high, bar.low, bar.volume, bar.buyVolume, bar.sellVolume);
    }
    finishVolumeProfile(grid);
    if (!grid.hasProfile())
        return;
    const float half = viewport.barWidth / 2;
    // barToX gives bar centres, so half a bar on each side makes the profile span the outer edges
    // of the session's first and last bars.
    const float left = viewport.barToX(uint64_t(first)) - half;
    const float right = viewport.barToX(uint64_t(last)) + half;
    // The minimum keeps very narrow sessions visible: one bar 3 pixels wide would give 2.76 and
    // gets 4 instead.
    const float longest = std::max((right - left) * kSessionProfileShare, kSessionProfileMinLength);
    for (int i = 0; i < grid.binCount; ++i) {
        const double total = grid.totalVolume[std::size_t(i)];
        if (!(total > 0))
            continue;
        float top = 0;
        float bottom = 0;
        profileBinRows(viewport, grid, i, top, bottom);
        const bool poc = i == grid.pocBin;
        const float length = float(total / grid.largestBinVolume) * longest;
        fillProfileBin(canvas, grid, i, top, bottom, left, length, +1,
                       {poc ? kSessionProfilePocAlpha : kSessionProfileAlpha,
                        poc ? kSessionProfilePocSteel : kSessionProfileSteel});
    }
    const uint32_t valueArea = withAlpha(frame.theme.accent, kValueAreaLineAlpha);
    drawProfileLine(canvas, left, right, profileLineY(viewport, grid.vahPrice()), valueArea, true);
    drawProfileLine(canvas, left, right, profileLineY(viewport, grid.valPrice()), valueArea, true);
    drawProfileLine(canvas, left, right, profileLineY(viewport, grid.pocPrice()), frame.theme.accent, false);
}

// Tests whether a later bar's range overlaps the band around the price, both ends included. With
// price 100 and halfBand 0.25, a high of 99.75 counts. If `after` is the last bar there is nothing
// to test and the answer is false.
bool ChartVolumeProfiles::tradedThrough(int64_t after, double price, double halfBand) const
{
    const int64_t n = count();
    Bar bar;
    for (int64_t j = std::max<int64_t>(after, -1) + 1; j < n; ++j) {
        if (barAt(j, bar) && bar.high >= price - halfBand && bar.low <= price + halfBand)
            return true;
    }
    return false;
}

QList<ChartNakedPocLine> ChartVolumeProfiles::paintValueAreas(QPainter& canvas, const Frame& frame,
                                                              const ValueAreaSwitches& switches) const
{
    QList<ChartNakedPocLine> naked;
    const bool developingOn = switches.developing;
    const bool nakedOn = switches.naked;
    const int64_t n = count();
    // The step is judged from the start of the series and not from the view, because naked lines
    // can come from sessions far off screen.
    if ((!developingOn && !nakedOn) || n < 2 || frame.visibleCount < 1 || !intraday(0, n))
        return naked;
    const QList<Session> sessions = regularSessions(0, n - 1);
    if (sessions.isEmpty())
        return naked;
    const ChartViewport& viewport = frame.viewport;
    const ChartPlotGeometry& plot = frame.plot;
    const double tick = switches.tick;
    const int64_t firstVisible = frame.firstVisible;
    const float plotRight = plot.left + plot.width;
    const float plotBottom = plot.top + plot.height;
    const float half = viewport.barWidth / 2;

    canvas.save();
    // Developing paths cover whole sessions, including bars outside the view, so the clip keeps
    // them off the axes.
    canvas.setClipRect(QRectF(plot.left, plot.top, plot.width, plot.height));
    VolumeProfileBins bins;
    Bar bar;
    for (const Session& session : sessions) {
        double low = 0;
        double high = 0;
        bool any = false;
        // A first pass finds the session's own range, because the bin grid must be fixed before
        // any volume is spread over it. A session whose bars all sit at one price has no height to
        // divide and is skipped below.
        for (int64_t i = session.first; i <= session.last; ++i) {
            if (!barAt(i, bar))
                continue;
            low = any ? std::min(low, bar.low) : bar.low;
            high = any ? std::max(high, bar.high) : bar.high;
            any = true;
        }
        if (!any || !(high > low) || !resetVolumeProfile(bins, low, high, sessionProfileBinCount(low, high, tick)))
            continue;
        // True when the session overlaps the view. With 50 bars visible from 100, a session of 140
        // to 180 counts and one of 150 to 180 does not.
        const bool developing
            = developingOn && session.last >= firstVisible && session.first < firstVisible + frame.visibleCount;
        DevelopingPaths paths;
        double running = 0;
        for (int64_t i = session.first; i <= session.last; ++i) {
            int lowBin = 0;
            int highBin = 0;
            if (barAt(i, bar) && std::isfinite(bar.volume) && bar.volume > 0
                && profileBinSpan(bins, bar.high, bar.low, lowBin, highBin)) {
                // The bar's volume is shared evenly among the bins it touches: 900 over bins 4 to
                // 6 adds 300 to each.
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
                // Sums only the volume that reached the bins, so the value area is measured
                // against what the grid holds so far.
                running += bar.volume;
            }
            // Sessions out of view still need their final point of control for the naked test, but
            // not the value area after every bar.
            if (!developing || !(bins.largestBinVolume > 0))
                continue;
            std::tie(bins.valBin, bins.vahBin) = valueAreaBins(bins.totalVolume, bins.pocBin, running);
            // Each point shows the state once bar i is counted, so it sits at that bar's right
            // edge. Later bars have no influence on it.
            paths.add(viewport.barToX(uint64_t(i)) + half, viewport.priceToY(bins.pocPrice()),
                      viewport.priceToY(bins.vahPrice()), viewport.priceToY(bins.valPrice()));
        }
        if (!bins.hasProfile())
            continue;
        if (paths.started) {
            canvas.setBrush(Qt::NoBrush);
            canvas.setPen(valueAreaPen(withAlpha(frame.theme.accent, kDevelopingBandAlpha), &dashEffect2x4()));
            canvas.drawPath(paths.vah);
            canvas.drawPath(paths.val);
            canvas.setPen(valueAreaPen(withAlpha(frame.theme.accent, kDevelopingPocAlpha), nullptr));
            canvas.drawPath(paths.poc);
        }
        // While the series is live, the session ending on the newest bar may still grow and move
        // its point of control, so it gets no naked line yet.
        if (!nakedOn || (session.last == n - 1 && switches.live))
            continue;
        double price = bins.pocPrice();
        // A bin's price need not fall on a tick. With tick 0.25, 100.13 is 400.52 ticks, which
        // rounds to 401 and gives 100.25.
        if (tick > 0)
            price = std::round(price / tick) * tick;
        // The band is as wide as the coarser of bin and tick, since the price is known no more
        // finely than that. Bins of 0.5 with a 0.25 tick give a half band of 0.25.
        const double halfBand = std::max(bins.binHeight, tick) * 0.5;
        if (tradedThrough(session.last, price, halfBand))
            continue;
        const float y = std::round(viewport.priceToY(price)) + 0.5f;
        if (y < plot.top || y > plotBottom)
            continue;
        // A session that ended left of the view starts its line at the plot's edge; one that ends
        // at or beyond the right edge has no room for a line and is dropped next.
        const float startX = std::max(viewport.barToX(uint64_t(session.last)) + half, plot.left);
        if (!(startX < plotRight))
            continue;
        canvas.setPen(valueAreaPen(withAlpha(frame.theme.accent, kNakedPocLineAlpha), &dashEffect6x4()));
        canvas.drawLine(QPointF(startX, y), QPointF(plotRight, y));
        naked.append(ChartNakedPocLine{y, startX, price, {}});
    }

    // The label pass below compares each line only with the last one labelled, which works only in
    // rising y. The stable sort leaves lines at the same y in session order.
    std::stable_sort(naked.begin(), naked.end(),
                     [](const ChartNakedPocLine& a, const ChartNakedPocLine& b) { return a.y < b.y; });
    SkFont font;
    font.typeface = monoTypeface();
    font.size = kNakedPocLabelSize;
    const QColor labelColour = QColor::fromRgba(withAlpha(frame.theme.accent, kNakedPocLabelAlpha));
    const int decimals = decimalsForTick(tick);
    // Far above any plot, so the first line always gets its label.
    float lastY = -1e9f;
    for (ChartNakedPocLine& line : naked) {
        if (line.y < lastY + kNakedPocLabelGap)
            continue;
        line.label = QString::asprintf("nPOC %.*f", decimals, line.price).left(kNakedPocLabelChars);
        drawQStringSk(&canvas, line.label, line.startX + 4, line.y - 3, font, labelColour);
        // Moves only when a label is drawn. Lines at 100, 106 and 110 label the first and third:
        // 106 is too close to 100, while 110 is measured from 100 and not from 106.
        lastY = line.y;
    }
    // Restored after the labels, so the plot clip applies to them too.
    canvas.restore();
    return naked;
}

} // namespace veltrane
