// Volume at price of the chart's own bars: the side profile of the bars in view and one
// profile per regular session in view, each with its value area and point of control.
// Recorded into the main and variant layer pictures, under the candles.
#include "charts/ChartCanvasV3.h"

#include "charts/ChartBuildJob.h"
#include "charts/ChartPaint.h"
#include "charts/SessionTemplates.h"
#include "engine/ChartV2Workspace.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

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
        const float a = anchor + direction * from;
        const float b = anchor + direction * to;
        canvas.fillRect(QRectF(QPointF(std::min(a, b), top), QPointF(std::max(a, b), bottom)), QColor::fromRgba(argb));
    };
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
    top = std::round(viewport.priceToY(bins.lowPrice + (i + 1) * bins.binHeight));
    bottom = std::round(viewport.priceToY(bins.lowPrice + i * bins.binHeight));
    if (top > bottom)
        std::swap(top, bottom);
    if (bottom <= top)
        bottom = top + 1;
}

float profileLineY(const ChartViewport& viewport, double price)
{
    return std::round(viewport.priceToY(price)) + 0.5f;
}

} // namespace

// -- bars and sessions --

bool ChartCanvasV3::profileBarAt(int64_t index, ProfileBar& out) const
{
    const ChartV2Result* bars = chartBarsOf(build_.workspace().get());
    if (bars == nullptr || index < 0 || index >= int64_t(bars->bar_count))
        return false;
    const ChartV2Bar& bar = bars->bars[index];
    out.low = std::min(bar.ha_high, bar.ha_low);
    out.high = std::max(bar.ha_high, bar.ha_low);
    out.volume = bar.volume;
    out.buyVolume = bar.buy_volume;
    out.sellVolume = bar.sell_volume;
    return std::isfinite(out.low) && std::isfinite(out.high);
}

int64_t ChartCanvasV3::smallestBarStepSec(int64_t first, int64_t count) const
{
    const ChartV2Result* bars = chartBarsOf(build_.workspace().get());
    if (bars == nullptr)
        return 0;
    const int64_t end = std::min<int64_t>(first + std::min(count, kProfileStepSampleBars), int64_t(bars->bar_count));
    int64_t smallest = 0;
    for (int64_t i = first + 1; i < end; ++i) {
        const int64_t step = barTimeMs(double(bars->bars[i].time)) / 1000 - barTimeMs(double(bars->bars[i - 1].time)) / 1000;
        if (step > 0 && (smallest == 0 || step < smallest))
            smallest = step;
    }
    return smallest;
}

bool ChartCanvasV3::barsAreIntraday(int64_t first, int64_t count) const
{
    const int64_t step = smallestBarStepSec(first, count);
    return step > 0 && step < kProfileIntradayStepSec;
}

QList<ChartCanvasV3::BarSession> ChartCanvasV3::regularSessions(int64_t first, int64_t last) const
{
    QList<BarSession> sessions;
    const ChartV2Result* bars = chartBarsOf(build_.workspace().get());
    if (bars == nullptr)
        return sessions;
    last = std::min(last, int64_t(bars->bar_count) - 1);
    SessionClock clock;
    clock.tmpl = identity_.sessionTemplate != nullptr ? identity_.sessionTemplate : sessionTemplateFor(identity_.symbol);
    bool open = false;
    BarSession current;
    int64_t day = 0;
    for (int64_t i = first; i <= last; ++i) {
        const int64_t t = barTimeMs(double(bars->bars[i].time)) / 1000;
        if (!clock.isRegularHours(t)) {
            if (open)
                sessions.append(current);
            open = false;
            continue;
        }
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

VolumeProfileBins ChartCanvasV3::computeVisibleVolumeProfile() const
{
    VolumeProfileBins bins;
    const int64_t n = loadedBars();
    const double low = displayLow();
    const double high = displayHigh();
    if (n == 0 || visibleBarCount() <= 0 || !(high - low > 0))
        return bins;
    if (!resetVolumeProfile(bins, low, high, volumeProfileBinCount(plot_.height)))
        return bins;
    const int64_t first = int64_t(firstVisibleBar());
    const int64_t end = std::min(first + visibleBarCount(), n);
    ProfileBar bar;
    for (int64_t i = first; i < end; ++i) {
        if (profileBarAt(i, bar))
            addBarToProfile(bins, bar.high, bar.low, bar.volume, bar.buyVolume, bar.sellVolume);
    }
    finishVolumeProfile(bins);
    return bins;
}

void ChartCanvasV3::paintVisibleVolumeProfile(QPainter& canvas, const ChartViewport& viewport)
{
    const VolumeProfileBins bins = computeVisibleVolumeProfile();
    if (!bins.hasProfile())
        return;
    const PlotOverlayLayout layout = computeLayout();
    const float plotRight = plot_.left + plot_.width;
    const float right = layout.profileRect.isEmpty() ? plotRight : float(layout.profileRect.right());
    const float longest = plot_.width * kSideProfileShare;
    canvas.save();
    for (int i = 0; i < bins.binCount; ++i) {
        const double total = bins.totalVolume[std::size_t(i)];
        if (!(total > 0))
            continue;
        float top = 0;
        float bottom = 0;
        profileBinRows(viewport, bins, i, top, bottom);
        const bool poc = i == bins.pocBin;
        const float length = float(total / bins.largestBinVolume) * longest;
        fillProfileBin(canvas, bins, i, top, bottom, right, length, -1,
                       {poc ? kSideProfilePocAlpha : kSideProfileAlpha, poc ? kSideProfilePocSteel : kSideProfileSteel});
    }
    const uint32_t valueArea = withAlpha(look_.theme.accent, kValueAreaLineAlpha);
    drawProfileLine(canvas, plot_.left, plotRight, profileLineY(viewport, bins.vahPrice()), valueArea, false);
    drawProfileLine(canvas, plot_.left, plotRight, profileLineY(viewport, bins.valPrice()), valueArea, false);
    extraPriceTag = bins.pocPrice();
    drawProfileLine(canvas, plot_.left, plotRight, profileLineY(viewport, extraPriceTag), look_.theme.accent, false);
    canvas.restore();
}

// -- session profiles --

void ChartCanvasV3::paintSessionVolumeProfiles(QPainter& canvas, const ChartViewport& viewport) const
{
    const int64_t count = visibleBarCount();
    const double low = displayLow();
    const double high = displayHigh();
    if (loadedBars() == 0 || count < 2 || !(high - low > 0))
        return;
    const int64_t first = int64_t(firstVisibleBar());
    if (!barsAreIntraday(first, count))
        return;
    VolumeProfileBins grid;
    if (!resetVolumeProfile(grid, low, high, volumeProfileBinCount(plot_.height)))
        return;
    canvas.save();
    for (const BarSession& session : regularSessions(first, first + count - 1))
        paintSessionProfile(canvas, viewport, grid, session.first, session.last);
    canvas.restore();
}

void ChartCanvasV3::paintSessionProfile(QPainter& canvas, const ChartViewport& viewport, VolumeProfileBins& grid,
                                        int64_t first, int64_t last) const
{
    clearVolumeProfile(grid);
    ProfileBar bar;
    for (int64_t i = first; i <= last; ++i) {
        if (profileBarAt(i, bar))
            addBarToProfile(grid, bar.high, bar.low, bar.volume, bar.buyVolume, bar.sellVolume);
    }
    finishVolumeProfile(grid);
    if (!grid.hasProfile())
        return;
    const float half = viewport.barWidth / 2;
    const float left = viewport.barToX(uint64_t(first)) - half;
    const float right = viewport.barToX(uint64_t(last)) + half;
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
    const uint32_t valueArea = withAlpha(look_.theme.accent, kValueAreaLineAlpha);
    drawProfileLine(canvas, left, right, profileLineY(viewport, grid.vahPrice()), valueArea, true);
    drawProfileLine(canvas, left, right, profileLineY(viewport, grid.valPrice()), valueArea, true);
    drawProfileLine(canvas, left, right, profileLineY(viewport, grid.pocPrice()), look_.theme.accent, false);
}

} // namespace veltrane
