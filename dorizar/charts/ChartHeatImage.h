// The depth heat layer as a value: what one recording reads (a snapshot of the heat
// memory, the bars and the view), the painter over that snapshot, and the build pool job
// that records and rasterises it away from the GUI thread.
#pragma once

#include "charts/ChartBuildJob.h"
#include "charts/ChartViewport.h"
#include "charts/DepthHeatStore.h"
#include "marketdata/WorkspaceBuildService.h"
#include "ui/ChartTheme.h"

#include <QImage>
#include <QObject>
#include <QPicture>
#include <QPointer>
#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>

class QPainter;

namespace veltrane {

struct ChartCanvasParts;


// Everything a heat recording reads, copied or shared immutable at the moment the chart
// asked for it: the chart may change while a pool thread paints this.
struct ChartHeatSnapshot {
    DepthHeatStore store;  // implicitly shared; the chart's next write detaches the chart
    std::shared_ptr<const ChartV2Workspace> workspace;
    ChartTheme theme;
    ChartViewport viewport;  // fraction-0 scroll state, recorded price range
    double low = 0;
    double high = 0;
    int64_t nowMs = 0;
    float plotLeft = 0;
    float plotWidth = 0;
    QSize logicalSize;  // the widget, in logical pixels
    QSize deviceSize;   // the layer image, in device pixels
    qreal dpr = 1;

    // Taken now from the chart's objects: the memory, the bars, the theme, the clock and
    // the surface a widget of `logicalSize` paints on.
    static std::shared_ptr<ChartHeatSnapshot> of(const ChartCanvasParts& parts, const ChartViewport& viewport,
                                                 double low, double high, QSize logicalSize);
};

// The heat picture and its device-pixel image, both made from one snapshot.
struct ChartHeatLayer {
    QPicture picture;
    QImage image;
};

// The ramp colour (alpha 0xFF) at h in [0, 1].
QRgb heatRampColour(const ChartTheme& theme, double h);
// The inner bar's alpha for a size of `share` of the largest: 64..244.
int heatEpisodeAlpha(double share);

// x of a time on the bars: the nearest bar's centre (the earlier bar wins a tie),
// clamped to the plot; the plot left before the first bar or without bars.
float heatTimeToPlotX(const ChartV2Result* bars, int64_t timeMs, const ChartViewport& viewport, float plotLeft,
                      float plotWidth);

// The resting depth of the snapshot's levels inside [low, high] and the reference lines
// of the three largest of them.
void paintDepthHeatSnapshot(QPainter& painter, const ChartHeatSnapshot& snapshot);

// The snapshot recorded over the widget, as the chart's heat picture.
QPicture recordHeatPicture(const ChartHeatSnapshot& snapshot);

// The picture and the image the raster path blits; what the pool job returns.
std::shared_ptr<ChartHeatLayer> buildHeatLayer(const ChartHeatSnapshot& snapshot);

// One chart's heat builds on the build pool: one at a time, the newest waiting request
// after it (older waiting ones are dropped). Every result reaches `deliver` with the key
// it was asked for; the chart keeps it only when that key is still the one it wants.
class ChartHeatLayerBuilds : public QObject {
public:
    using Delivery = std::function<void(uint64_t key, std::shared_ptr<const ChartHeatLayer> layer)>;

    ChartHeatLayerBuilds(Delivery deliver, QObject* parent);

    void start(WorkspaceBuildService& service, std::shared_ptr<const ChartHeatSnapshot> snapshot, uint64_t key);
    bool busy() const { return token_ != 0; }

private:
    void onBuilt(qulonglong token, std::shared_ptr<void> result);
    void submit(WorkspaceBuildService& service, std::shared_ptr<const ChartHeatSnapshot> snapshot, uint64_t key);

    Delivery deliver_;
    qulonglong token_ = 0;
    uint64_t key_ = 0;
    QPointer<WorkspaceBuildService> waitingService_;
    std::shared_ptr<const ChartHeatSnapshot> waiting_;
    uint64_t waitingKey_ = 0;
};

} // namespace veltrane
