// Volume at price of the chart's own bars, wired to the displayed range, the layout and
// the profile switches. Recorded into the main and variant layer pictures, under the
// candles.
#include "charts/ChartCanvasV3.h"

namespace veltrane {

namespace {

ChartVolumeProfiles::Frame profileFrame(const ChartViewport& viewport, const ChartPlotGeometry& plot,
                                        const ChartTheme& theme, uint64_t firstVisible, int64_t visibleCount,
                                        double low, double high)
{
    // The first visible bar is unsigned in the frame state and signed for the profiles, so it is
    // converted here once for the three painters below.
    return {viewport, plot, theme, int64_t(firstVisible), visibleCount, low, high};
}

// The loaded bars as the profiles read them, cut by the symbol's sessions.
ChartVolumeProfiles volumeProfiles(const ChartWorkspaceBuild& build, const ChartIdentity& identity)
{
    // A session template set on the chart wins over the one looked up for the symbol. The object
    // is built anew per call, so it reads the bars loaded at that moment.
    return {chartBarsOf(build.workspace().get()),
            identity.sessionTemplate != nullptr ? identity.sessionTemplate : sessionTemplateFor(identity.symbol)};
}

} // namespace

VolumeProfileBins ChartCanvasV3::computeVisibleVolumeProfile() const
{
    // Works from the displayed price range and the plot height, so zooming the price axis changes
    // the bins even when the visible bars stay the same.
    return volumeProfiles(build_, identity_)
        .visibleProfile(int64_t(frame_.firstVisibleBar), visibleBarCount(), price_.displayLow(), price_.displayHigh(),
                        plot_.height);
}

void ChartCanvasV3::paintVisibleVolumeProfile(QPainter& canvas, const ChartViewport& viewport)
{
    const PlotOverlayLayout layout = computeLayout();
    // The profile ends at the right side of its layout column, or at the plot's right edge when
    // the layout gives it none.
    const float right = layout.profileRect.isEmpty() ? plot_.left + plot_.width : float(layout.profileRect.right());
    const ChartVolumeProfiles::Frame frame =
        profileFrame(viewport, plot_, look_.theme, frame_.firstVisibleBar, visibleBarCount(), price_.displayLow(), price_.displayHigh());
    const std::optional<double> poc = volumeProfiles(build_, identity_).paintVisible(canvas, frame, right);
    // Without a point of control the tag keeps its value, which recordLayerPicture has set to 0
    // before calling here.
    if (poc)
        extraPriceTag = *poc;
}

void ChartCanvasV3::paintSessionVolumeProfiles(QPainter& canvas, const ChartViewport& viewport) const
{
    volumeProfiles(build_, identity_).paintSessions(canvas, profileFrame(viewport, plot_, look_.theme, frame_.firstVisibleBar,
                                                        visibleBarCount(), price_.displayLow(), price_.displayHigh()));
}

void ChartCanvasV3::paintSessionValueAreas(QPainter& canvas, const ChartViewport& viewport)
{
    // The lines replace those of the recording before, which is why this painter is not const
    // while the session one is.
    nakedPocLines_ = volumeProfiles(build_, identity_).paintValueAreas(
        canvas,
        profileFrame(viewport, plot_, look_.theme, frame_.firstVisibleBar, visibleBarCount(), price_.displayLow(), price_.displayHigh()),
        {switches_.developingVa, switches_.nakedPoc, flags_.live, identity_.tickSize});
}

} // namespace veltrane
