// Dealer-gamma levels as labelled lines over the plot, markers at the plot's edge for
// those beyond the displayed range, and for the main three levels how many independent
// things agree with them: a node of the visible volume profile and a shelf of resting
// size in the book. Painted in the live pass of every frame.
#include "charts/ChartCanvasV3.h"

#include "marketdata/PriceFormat.h"

namespace veltrane {

QList<RestingLevel> ChartCanvasV3::freshRestingLevels(double low, double high, int64_t nowMs,
                                                      int64_t* freshUntilMs) const
{
    return ChartShelfCache::freshRestingLevels(heat_.store(), low, high, nowMs, freshUntilMs);
}

int ChartCanvasV3::gexLevelConfluence(const DorizarGexLevel& level, const VolumeProfileBins& profile,
                                      const QList<RestingLevel>& shelves) const
{
    return ChartGammaLabels::confluence(level, profile, shelves, price_.displayLow(), price_.displayHigh(), identity_.tickSize);
}

QStringList ChartCanvasV3::gammaAlertMenuItems() const
{
    const VolumeProfileBins profile = computeVisibleVolumeProfile();
    const QList<RestingLevel> shelves =
        shelves_.shelves(heat_.store(), price_.displayLow(), price_.displayHigh(), clocks_.wallMs());
    return ChartGammaLabels::alertMenuItems(
        market_.gexLevels(), [&](const DorizarGexLevel& level) { return gexLevelConfluence(level, profile, shelves); },
        identity_.symbol, identity_.tickSize);
}

void ChartCanvasV3::paintGexLevels(QPainter& canvas)
{
    if (visibleBarCount() <= 0) {
        gammaLabels_.clear();
        return;
    }
    const double low = price_.displayLow();
    const double high = price_.displayHigh();
    // What the labels are laid out against is read only when there are levels to lay out.
    const bool levels = !market_.gexLevels().isEmpty() && low < high && plot_.height > 0;
    const PlotOverlayLayout layout = levels ? computeLayout() : PlotOverlayLayout();
    const bool ladderLeft = layout.ladderMode != kLadderNone && market_.ladderPos() == 2;
    const float startX = ladderLeft ? float(layout.ladderRect.right()) + 2 : plot_.left;
    const ChartViewport viewport = levels ? displayedViewport() : ChartViewport();
    const VolumeProfileBins profile = levels ? computeVisibleVolumeProfile() : VolumeProfileBins();
    const QList<RestingLevel> shelves =
        levels ? shelves_.shelves(heat_.store(), low, high, clocks_.wallMs()) : QList<RestingLevel>();
    // The trend panel and the study legend are drawn over the levels, the Session Stats box
    // after them where the last frame set it.
    const QRectF panel = levels && trendPanelShown() ? trendPanel_.rect() : QRectF();
    const auto agreeing = [&](const DorizarGexLevel& level) { return gexLevelConfluence(level, profile, shelves); };
    gammaLabels_.paint(canvas, {viewport, plot_, look_.theme, market_.gexLevels(), market_.gexStatus(), low, high,
                                startX, layout.profileLabelX, panel, sessionStatsRect, legendRows_.rect(),
                                decimalsForTick(identity_.tickSize), agreeing});
}

} // namespace veltrane
