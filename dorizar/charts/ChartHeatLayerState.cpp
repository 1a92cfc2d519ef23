/*
 * Keeps the depth memory and decides when its layer must be made again. Books are written through
 * the record methods, then settle trims the memory and may raise the generation. For the layer,
 * ask fixes the wanted key, startBuild sends a snapshot off under that key, and land installs the
 * result only if the key still matches. Painting uses whatever was installed last.
 */
#include "charts/ChartHeatLayerState.h"

#include "charts/ChartHeatImage.h"
#include "charts/ChartRasterSurface.h"
#include "marketdata/DepthBook.h"

#include <QJsonArray>
#include <QPainter>

#include <cmath>
#include <utility>

namespace veltrane {
namespace {

constexpr int64_t kHeatRepaintGapMs = 5000;

} // namespace

bool ChartHeatLayerState::recordSnapshot(const QJsonObject& payload, int64_t timeMs)
{
    bool touched = false;
    for (const QLatin1StringView side : {QLatin1StringView("bids"), QLatin1StringView("asks")}) {
        const QJsonArray levels = payload.value(side).toArray();
        for (const QJsonValue& value : levels) {
            const QJsonObject level = value.toObject();
            // A missing or non-numeric price reads as 0 and is skipped below.
            const double price = level.value(QLatin1StringView("price")).toDouble();
            const uint32_t size = DepthHeatStore::sizeFor(level.value(QLatin1StringView("size")).toDouble());
            if (!std::isfinite(price) || price <= 0 || size == 0)
                continue;
            // record stands left of the || so that it runs for every level; the other way round,
            // the first change would stop all later levels from being stored.
            touched = record(DepthHeatStore::keyFor(price), size, timeMs) || touched;
        }
    }
    return touched;
}

bool ChartHeatLayerState::recordBook(const DepthBook& book, int64_t timeMs)
{
    bool touched = false;
    for (const std::vector<DepthLevel>* side : {&book.bids, &book.asks}) {
        for (const DepthLevel& level : *side) {
            if (!std::isfinite(level.price) || level.price <= 0 || level.size <= 0)
                continue;
            touched = record(DepthHeatStore::keyFor(level.price), uint32_t(level.size), timeMs) || touched;
        }
    }
    return touched;
}

bool ChartHeatLayerState::settle(bool touched, bool shown, int64_t nowMs)
{
    store_.evictToCap();
    // The gap is inclusive: after a repaint at 10,000, a book at 14,999 is held back and one at
    // 15,000 passes. A held-back change stays in the memory and shows with a later repaint.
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
    // The raised generation marks earlier recordings as outdated, and dropping the layer removes
    // what is on screen.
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
    // While a build runs, a missing layer is no reason to ask again for the same key, but a
    // different key still gets through.
    if (!missing && key == key_)
        return false;
    key_ = key;
    return true;
}

void ChartHeatLayerState::install(const ChartHeatLayer& layer)
{
    picture_ = layer.picture;
    image_ = layer.image;
    // The requested view becomes the shown one only here, together with the new image, so shownFor
    // keeps answering for the old layer until then.
    shownViewKey_ = requestedViewKey_;
    ++installed_;
}

void ChartHeatLayerState::setLayerForTest(const QImage& image, const QPicture& picture)
{
    image_ = image;
    picture_ = picture;
}

void ChartHeatLayerState::paint(QPainter& painter, const ChartRasterSurface& surface, int shiftX, bool blit) const
{
    if (image_.isNull())
        return;
    if (blit)
        surface.drawLayerImage(painter, image_, shiftX);
    else
        painter.drawImage(QPointF(0, 0), image_);
}

void ChartHeatLayerState::startBuild(WorkspaceBuildService& service, std::shared_ptr<const ChartHeatSnapshot> snapshot,
                                     QObject* owner, const Delivery& deliver)
{
    // `deliver` and `owner` are used on the first call only; later calls keep the existing builds
    // object and its callback.
    if (builds_ == nullptr)
        builds_ = new ChartHeatLayerBuilds(deliver, owner);
    // Reads the key that ask stored, so ask has to come before this call.
    builds_->start(service, std::move(snapshot), key_);
}

bool ChartHeatLayerState::building() const
{
    return builds_ != nullptr && builds_->busy();
}

bool ChartHeatLayerState::land(uint64_t key, const std::shared_ptr<const ChartHeatLayer>& layer, bool heatOn)
{
    // A newer view or memory was asked for meanwhile, or the heat went off: its own build
    // follows, or nothing is drawn.
    if (!layer || !accepts(key) || !heatOn)
        return false;
    install(*layer);
    return true;
}

} // namespace veltrane
