// The chart's depth heat: the memory of resting depth the books leave, its generation (what
// the heat layer was recorded from) with the repaint throttle of live books, and the layer's
// road to the screen: the key it was asked for, the view it was made for and what is shown.
#pragma once

#include "charts/DepthHeatStore.h"

#include <QImage>
#include <QJsonObject>
#include <QPicture>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QObject;
class QPainter;

namespace veltrane {

struct ChartHeatLayer;
struct ChartRasterSurface;
struct ChartHeatSnapshot;
struct DepthBook;
class ChartHeatLayerBuilds;
class WorkspaceBuildService;

// A layer reaches the screen only for the key last asked while the memory holds levels; its
// image and picture come and go together; every change of the memory that the screen must
// show is a new generation.
class ChartHeatLayerState {
public:
    // -- the memory --
    const DepthHeatStore& store() const { return store_; }
    uint64_t generation() const { return generation_; }
    // One level of a book; true when the memory changed.
    bool record(int64_t key, uint32_t size, int64_t timeMs) { return store_.record(key, size, timeMs); }
    // Every readable level of a book ({"bids": [{"price", "size"}...], "asks": [...]} or the
    // parsed form), a price of 0 or less or no size skipped; true when the memory changed.
    bool recordSnapshot(const QJsonObject& payload, int64_t timeMs);
    bool recordBook(const DepthBook& book, int64_t timeMs);
    // After a book: the memory is held within its cap. True (a new generation) when the book
    // changed it, the heat is shown and 5 s passed since the last such repaint.
    bool settle(bool touched, bool shown, int64_t nowMs);
    // Recorded episodes; true (a new generation, no throttle) when they changed a shown heat.
    bool seed(const std::vector<HeatSeedEpisode>& episodes, int64_t nowMs, bool shown);
    // A new symbol: the memory is emptied and the layer dropped.
    void clear();
    // The heat switched on or off: what was recorded is stale.
    void restart();

    // -- the layer --
    const QImage& image() const { return image_; }
    const QPicture& picture() const { return picture_; }
    bool hasLayer() const { return !image_.isNull() || !picture_.isNull(); }
    void dropLayer();
    // True when the layer must be recorded for `key`: another key than the last asked, or
    // no whole layer while no build runs. The key becomes the one asked.
    bool ask(uint64_t key, bool building);
    uint64_t key() const { return key_; }
    // The view the layer being recorded is made for.
    void requestView(uint64_t viewKey) { requestedViewKey_ = viewKey; }
    // A built layer is taken only for the key last asked, and only while there is heat.
    bool accepts(uint64_t key) const { return key == key_ && store_.size() > 0; }
    void install(const ChartHeatLayer& layer);
    // The layer on screen belongs to this view.
    bool shownFor(uint64_t viewKey) const { return !picture_.isNull() && shownViewKey_ == viewKey; }
    // The base shows the layer: the heat map is on (`enabled`), bars are in view, the view is
    // still, and the layer on screen was made for `viewKey`; heat made for another view waits
    // for its own build instead of sitting out of place.
    bool showsInBase(uint64_t viewKey, bool enabled, bool barsInView, bool viewMoving) const
    {
        return enabled && barsInView && !viewMoving && shownFor(viewKey);
    }
    uint64_t installed() const { return installed_; }
    bool hasPicture() const { return !picture_.isNull(); }
    // Only the image made with the picture is drawn, never the picture: the last one stays
    // on screen until the pool's next lands. Blitted pixel for pixel through the surface's
    // transform, or drawn in the painter's own (its stretch while the range eases).
    void paint(QPainter& painter, const ChartRasterSurface& surface, int shiftX, bool blit) const;
    void setLayerForTest(const QImage& image, const QPicture& picture);

    // -- the pool's builds of the layer --
    using Delivery = std::function<void(uint64_t key, std::shared_ptr<const ChartHeatLayer> layer)>;
    // Builds the layer for the key last asked on the pool; the heat on screen stays until
    // it lands. The builds are made on first use, owned by `owner`, and hand every layer
    // they make to `deliver`.
    void startBuild(WorkspaceBuildService& service, std::shared_ptr<const ChartHeatSnapshot> snapshot, QObject* owner,
                    const Delivery& deliver);
    bool building() const;
    // A built layer lands: installed when it was made for the key last asked, while there
    // is heat and the heat is on. True when it was installed.
    bool land(uint64_t key, const std::shared_ptr<const ChartHeatLayer>& layer, bool heatOn);

private:
    DepthHeatStore store_;
    uint64_t generation_ = 0;
    int64_t lastRepaintMs_ = 0;
    QImage image_;
    QPicture picture_;
    uint64_t key_ = 0;
    uint64_t requestedViewKey_ = 0;
    uint64_t shownViewKey_ = 0;
    uint64_t installed_ = 0;
    ChartHeatLayerBuilds* builds_ = nullptr;
};

} // namespace veltrane
