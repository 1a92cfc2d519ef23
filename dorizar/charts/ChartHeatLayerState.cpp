#include "charts/ChartHeatLayerState.h"

#include "charts/ChartHeatImage.h"

namespace veltrane {
namespace {

constexpr int64_t kHeatRepaintGapMs = 5000;

} // namespace

bool ChartHeatLayerState::settle(bool touched, bool shown, int64_t nowMs)
{
    store_.evictToCap();
    if (!touched || !shown || nowMs - lastRepaintMs_ < kHeatRepaintGapMs)
        return false;
    ++generation_;
    lastRepaintMs_ = nowMs;
    return true;
}

bool ChartHeatLayerState::seed(const std::vector<HeatSeedEpisode>& episodes, int64_t nowMs, bool shown)
{
    // The seed enforces the level cap itself.
    if (!store_.seed(episodes, nowMs) || !shown)
        return false;
    ++generation_;
    return true;
}

void ChartHeatLayerState::clear()
{
    store_ = DepthHeatStore{};
    restart();
}

void ChartHeatLayerState::restart()
{
    ++generation_;
    dropLayer();
}

void ChartHeatLayerState::dropLayer()
{
    image_ = QImage();
    picture_ = QPicture();
}

bool ChartHeatLayerState::ask(uint64_t key, bool building)
{
    // A picture without its image is missing too: the image is all a frame draws.
    const bool missing = (picture_.isNull() || image_.isNull()) && !building;
    if (!missing && key == key_)
        return false;
    key_ = key;
    return true;
}

void ChartHeatLayerState::install(const ChartHeatLayer& layer)
{
    picture_ = layer.picture;
    image_ = layer.image;
    shownViewKey_ = requestedViewKey_;
    ++installed_;
}

void ChartHeatLayerState::setLayerForTest(const QImage& image, const QPicture& picture)
{
    image_ = image;
    picture_ = picture;
}

} // namespace veltrane
