/*
 * Draws the chart in two passes: a base of background, grid and recorded layer pictures, and a
 * live pass of running candle, overlays, chrome and crosshair on top. paintEvent first decides
 * whether to yield to other charts, then compares scene and frame keys to choose between a full
 * render, a live pass over the kept base, and a plain blit. Layer pictures are recorded on the GUI
 * thread, and their images are made there or on a thread pool, whose results are matched by
 * generation and key before use. A GL canvas, when active, takes over from the raster surface.
 */
#include "charts/ChartCanvasV3.h"

#include "charts/ChartBarTimes.h"
#include "charts/ChartBuildJob.h"
#include "charts/ChartHeatImage.h"
#include "charts/ChartLayerCache.h"
#include "charts/ChartNavigationDrags.h"
#include "charts/ChartPaint.h"
#include "charts/ChartTapeAheadMarker.h"
#include "charts/PerfScope.h"
#include "engine/ChartV2Workspace.h"
#include "marketdata/DepthBook.h"
#include "services/Logger.h"
#include "services/SettingsBehind.h"
#include "studies/ChartStudyList.h"
#include "ui/PaintPacer.h"
#include "ui/PaintTimeWindow.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPaintEvent>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QThreadPool>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace veltrane {

namespace {

bool envSet(const char* name)
{
    // Being set is what counts, not the value: a variable set to 0 switches its option on as well.
    return qEnvironmentVariableIsSet(name);
}
bool logicalRaster()
{
    return envSet("VELTRANE_LOGICAL_RASTER");
}

// One layer picture over the whole widget, in logical pixels.
std::shared_ptr<QPicture> recordPicture(QSize size, const std::function<void(QPainter&)>& paint)
{
    auto picture = std::make_shared<QPicture>();
    QPainter painter(picture.get());
    painter.setClipRect(QRect(QPoint(0, 0), size));
    // An empty function leaves a blank picture, which recordLayers installs when no bars are
    // visible.
    if (paint)
        paint(painter);
    // The painter is destroyed as the function returns, and that ends the recording, so the caller
    // receives a finished picture.
    return picture;
}

// The running bar sits on the same whole slots as the cached candles, shifted alike.
void paintLiveCandle(QPainter& painter, const ChartSeriesPainter& series, const ChartSeriesPainter::Inputs& in,
                     const ChartViewport& wholeSlots, const QRectF& plot, int shiftX)
{
    painter.save();
    // The clip is set before the shift, so it stays on the plot while the candle moves under it.
    painter.setClipRect(plot);
    if (shiftX != 0)
        painter.translate(shiftX, 0);
    series.paintLiveCandle(painter, in, wholeSlots);
    painter.restore();
}

} // namespace

// -- paint entry points --

void ChartCanvasV3::paintEvent(QPaintEvent* event)
{
    // A grant its widget did not paint in time (not shown yet, say) has been given to others since.
    const bool granted = std::exchange(pass_.pacedPaintPending, false) && PaintPacer::instance().holdsGrant(this);
    // The pending flags are taken before any early return, so a request counts for one paint and
    // cannot leak into a later one.
    const bool tickUnpaced = std::exchange(pass_.unpacedTickPaint, false);
    const bool onScreen = pass_.paintsOnScreen(sharedPainter() != nullptr, redirected(nullptr));
    // A paint that yields shows the frame it has; the frame is claimed again at the next tick.
    const auto showFrameBefore = [this](const QRegion& damaged) {
        QPainter widgetPainter(this);
        std::optional<PerfScope> blitTime;
        if (surface_.presented)
            blitTime.emplace(perf.blitNs);
        surface_.showFrameBefore(widgetPainter, damaged, QRectF(rect()), QColor::fromRgba(look_.theme.bg));
        // The timer stops before the painter ends, so it covers the copy of the frame and not the
        // painter's teardown.
        blitTime.reset();
        widgetPainter.end();
        PaintPacer::instance().painted(this);
        markFrameDirty();
    };
    const auto drawsLayerImage = [this] {
        return ChartLayerPictures::drawsImage(gl_.active() && !pass_.inRasterPaint, price_.isEasing(), motion_.recentInteraction);
    };
    // With the GL path active the raster surface is left alone and the canvas is asked to repaint
    // itself.
    if (gl_.active()) {
        gl_.canvas()->update();
        return;
    }
    if (surface_.image.isNull())
        return;
    QElapsedTimer took;
    took.start();
    ++perf.paints;
    const qreal dpr = logicalRaster() ? 1.0 : devicePixelRatioF();
    // Moving to a screen with another scale rebuilds the surface, which can leave it without an
    // image, hence the second null test.
    if (dpr != surface_.dpr)
        rebuildRasterSurface();
    if (surface_.image.isNull())
        return;
    if (surface_.width != width() || surface_.height != height()) {
        // Mid-resize: the last frame is stretched until the surface is rebuilt.
        QPainter widgetPainter(this);
        widgetPainter.drawImage(QRectF(rect()), surface_.image);
        ++perf.blits;
        recordFrameTime(clocks_.paintTookMs(took));
        PaintPacer::instance().painted(this);
        return;
    }
    ChartYieldView yieldView;
    yieldView.presented = surface_.presented;
    yieldView.onScreen = onScreen;
    yieldView.visible = isVisible();
    yieldView.recentInteraction = motion_.recentInteraction;
    yieldView.inMotion = ChartNavigationDrags::viewInMotion(gesture_, time_);
    yieldView.hasBars = visibleBarCount() > 0 || build_.loadedBars() > 0;
    yieldView.pacesWholeRenders = !ChartLayerRaster::synchronousForced();
    yieldView.sparesComing = (surface_.sparesPending || layers_.raster.inFlight()) && surface_.hasFrameBefore();
    // Handed over as a function because the answer depends on the time already spent and is worth
    // working out only if a rule asks for it.
    yieldView.passSpent = [this] {
        return PaintPacer::instance().passSpentFor(ChartFramePacer::expectedNextFrameMs(perf, frameOutlook()));
    };
    // One reason is enough: no render with bars yet, nothing presented, a new layer image,
    // outdated layers, or a scene key that moved.
    yieldView.wholeRender = [this] {
        return !pass_.barsRendered || !surface_.presented || layers_.imageChanged
            || (visibleBarCount() > 0 && layers_.outdatedFor(ChartFrameKeys::layer(layerKeyInputs())))
            || sceneKey() != pass_.lastSceneKey;
    };
    // The second rule is asked only if the first does not yield. Neither touches the pending data
    // frame, which stays marked for the paint that follows.
    bool yields = yields_.unpresentedSurface(yieldView, granted)
        || yields_.ungrantedWholeRender(yieldView, granted, tickUnpaced);
    // A granted paint may still find the pass used up. It then gives up its data mark too, so the
    // later paint does not count as a data frame on that account.
    if (!yields && granted && yields_.spentPass(yieldView)) {
        pass_.dataFramePending = false;
        yields = true;
    }
    if (yields) {
        ++perf.passYields;
        showFrameBefore(event->region());
        return;
    }
    // Both counters are read before prepareFrame, and comparing them afterwards tells whether this
    // paint recorded layers or rendered the scene.
    const uint64_t recordings = perf.layerRec;
    const uint64_t drawsBefore = perf.draws;
    const bool dataFrame = std::exchange(pass_.dataFramePending, false) && onScreen;
    // Preparation comes before the scene key is taken, since it may record layers and so change
    // the state that keys are built from.
    const uint64_t frame = prepareFrame();
    // While this is set, renderScene skips its own preparation, counting and timing, which
    // paintEvent does for it, and draws for the raster surface.
    pass_.inRasterPaint = true;
    const uint64_t scene = sceneKey();
    // Pictures recorded for this frame (the range settling, say) reach the surface even
    // when no key input moved with them; while their image is made on the pool, the base
    // keeps the image before, and the image's arrival renders.
    const bool layersRecorded
        = perf.layerRec != recordings && !(layers_.raster.inFlight() && !layers_.image.isNull() && drawsLayerImage());
    const auto fullRender = [&] {
        // The keys are stored by the render itself. A paint that waits for an image leaves the old
        // ones, so the next paint still sees a changed scene and renders it.
        pass_.lastSceneKey = scene;
        pass_.lastFrameKey = frame;
        pass_.surfacePatched = false;
        layers_.imageChanged = false;
        ++perf.draws;
        QPainter surfacePainter(&surface_.image);
        renderScene(surfacePainter);
    };
    bool waitsForImage = false;
    // The full render is due when the scene changed, when pictures were recorded in this paint, or
    // when a finished layer image has not been drawn yet.
    if (scene != pass_.lastSceneKey || layersRecorded || layers_.imageChanged) {
        // So does the first render on a rebuilt surface, whatever asked for it.
        const bool rebuilt = !surface_.presented && onScreen && !motion_.recentInteraction;
        if (dataFrame || rebuilt) {
            const ChartLayerPictures::ImageWait wait = layers_.waitForImage(
                {gl_.active(), depthClockPinned(), layerRasterKey()}, pass_.barsRendered, surface_.presented || surface_.hasFrameBefore(),
                drawsLayerImage());
            // Of the outcomes that wait, this one alone needs a job started here. The other waits
            // count in layerWaits without starting one.
            if (wait == ChartLayerPictures::ImageWait::WaitAndStart)
                startAsyncLayerRaster();
            if (wait != ChartLayerPictures::ImageWait::DrawNow)
                ++perf.layerWaits;
            waitsForImage = wait != ChartLayerPictures::ImageWait::DrawNow;
        }
        if (!waitsForImage)
            fullRender();
    } else if (frame != pass_.lastFrameKey || pass_.surfacePatched) {
        // Without a kept base the live pass would paint over the marks of the frame before, so the
        // whole scene is drawn instead.
        if (layers_.baseFrame.isNull()) {
            fullRender();
        } else {
            pass_.lastFrameKey = frame;
            // Only the damaged part reaches the screen, so only it gets the base back; the
            // live pass is cheap enough to paint whole.
            const bool whole = QRegion(rect()).subtracted(event->region()).isEmpty();
            // If the damage covers the widget, subtracting it leaves nothing and the whole base is
            // restored. Damage of 100 x 600 in an 800 x 600 widget restores that strip alone.
            layers_.baseFrame.restoreInto(surface_.image, whole ? QRegion(rect()) : event->region(), surface_.dpr);
            // Outside a restored strip the new live marks lie over the old ones. The flag makes
            // the next paint go through this branch even if the frame key has not moved.
            pass_.surfacePatched = !whole;
            QPainter surfacePainter(&surface_.image);
            renderFrame(surfacePainter);
            if (ChartPerfCounters::hudEnabled())
                drawPerfHud(surfacePainter);
        }
    }
    // Cleared before the exit below, as a flag left standing would make later renders skip their
    // preparation.
    pass_.inRasterPaint = false;
    // A rebuilt surface nothing was rendered on yet keeps the frame before on screen.
    if (waitsForImage && !surface_.presented) {
        showFrameBefore(event->region());
        return;
    }

    // An offscreen draw has its result read from the surface by drawnFrame, and Qt allows painting
    // on a widget only within its real paint event.
    if (!pass_.offscreenDraw) {
        QPainter widgetPainter(this);
        const PerfScope blitTime(perf.blitNs);
        surface_.blit(widgetPainter, event->region());
        ++perf.blits;
    }
    surface_.markPresented();
    const double tookMs = clocks_.paintTookMs(took);
    recordFrameTime(tookMs);
    // A granted frame is measured against its claim.
    PaintPacer::instance().painted(this, granted ? tookMs : 0);
    PaintPacer::instance().tookInPass(tookMs);
    // A render of a chart without bars says nothing of what its first render with them
    // costs: counted, a desk's charts claimed a tenth of it and rendered together.
    const bool withBars = visibleBarCount() > 0;
    // The draw counter tells a full render from a live pass, so cheap frames do not pull down the
    // mean that later claims are based on.
    if (perf.draws != drawsBefore && withBars) {
        perf.expectedFullRenderMs = ChartPerfCounters::runningMean(perf.expectedFullRenderMs, tookMs);
        // Only a whole first render teaches: one whose layers were recorded and made on
        // the pool before it costs a part of one.
        if (!std::exchange(pass_.barsRendered, true) && onScreen && perf.layerRec != recordings)
            ChartFramePacer::noteFirstBarsRender(surface_.megapixels(size(), devicePixelRatioF()), tookMs);
    }
    if (perf.layerRec != recordings && withBars)
        perf.recordRecordingFrame(tookMs);
    // Reached only when the surface was brought up to date: the GL, resize, yield and waiting
    // exits above return without this signal.
    emit framePresented();
}

void ChartCanvasV3::renderScene(QPainter& painter)
{
    // Entered in two ways: from paintEvent, which has prepared and timed the frame already, or
    // with inRasterPaint unset, where this method does both itself.
    if (!pass_.inRasterPaint)
        firstCandle_.stampStart(clocks_.wallMs());
    painter.setTransform(surface_.logicalTransform(painter));
    QElapsedTimer took;
    if (!pass_.inRasterPaint) {
        took.start();
        ++perf.paints;
        prepareFrame();
        ++perf.draws;
    }

    {
        const PerfScope backgroundTime(perf.sgridNs);
        painter.save();
        // Source mode replaces the pixels instead of blending, so nothing of the last frame shows
        // through a translucent background colour.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRectF(0, 0, surface_.width, surface_.height), QColor::fromRgba(look_.theme.bg));
        painter.restore();
        drawGrid(painter);
    }
    {
        const PerfScope layerTime(perf.slayerNs);
        const bool gpu = gl_.active() && !pass_.inRasterPaint;
        ChartLayerPictures::Composition composition;
        composition.displayLow = price_.displayLow();
        composition.displayHigh = price_.displayHigh();
        composition.logScale = plot_.scaleMode == 1;
        composition.inverted = plot_.inverted;
        composition.plot = QRectF(plot_.left, plot_.top, plot_.width, plot_.height);
        // The pictures are recorded at whole bar slots, and this offset moves them to the scrolled
        // position without recording them again.
        composition.shiftX = frame_.pixelOffset;
        composition.drawsImage = ChartLayerPictures::drawsImage(gpu, price_.isEasing(), motion_.recentInteraction);
        composition.interacting = motion_.recentInteraction;
        composition.settled = !price_.isEasing();
        // Left empty when there is no heat to show in the base. The blit choice is captured by
        // value, so it stays as decided here.
        if (heat_.showsInBase(ChartFrameKeys::heatView(layerKeyInputs()), isHeatmapEnabled(), visibleBarCount() > 0, ChartNavigationDrags::viewInMotion(gesture_, time_)))
            composition.paintHeat = [this, blit = !gpu && composition.settled](QPainter& layer) {
                heat_.paint(layer, surface_, frame_.pixelOffset, blit);
            };
        // Passed as a callback, so the main image is made during composition only if it is asked
        // for there.
        composition.rasterize = [this] { rasterizeMainLayer(); };
        pass_.plotAsDrawn = composition.plot;
        layers_.compose(painter, surface_, composition);
    }
    // The base has to be kept before renderFrame runs, or the running candle and crosshair would
    // be part of it and show twice after a restore.
    if (painter.device() == &surface_.image) {
        const bool somethingLive = hover_.shown() || hover_.linkedShown() || live_.liveBar.valid || live_.lastPrice > 0;
        // A chart on no screen (drawn for a picture) has no live pass to restore a base for.
        if (gl_.active() || ChartNavigationDrags::viewInMotion(gesture_, time_) || price_.isEasing() || !somethingLive || !isVisible())
            layers_.baseFrame.clear();
        else
            layers_.baseFrame.keep(surface_.image, surface_.frameSpare);
    }
    renderFrame(painter);
    if (ChartPerfCounters::hudEnabled())
        drawPerfHud(painter);

    // The raster path records its time in paintEvent, after the blit. Recording it here as well
    // would count the frame twice.
    if (!pass_.inRasterPaint)
        recordFrameTime(clocks_.paintTookMs(took));
}

void ChartCanvasV3::renderFrame(QPainter& painter)
{
    // Also run alone over a restored base, so whatever is painted from here on must not rely on
    // the scene having been drawn in the same paint.
    const bool barsShown = visibleBarCount() > 0 && plot_.width > 1;
    // Held in an optional so that the overlay time can end before the chrome and axes timers
    // start.
    std::optional<PerfScope> overlayTime(std::in_place, perf.soverNs);
    const int64_t loaded = build_.loadedBars();
    const int64_t firstShown = int64_t(frame_.firstVisibleBar);
    // With 500 bars loaded, 100 visible and the first at 400, index 499 lies below 500 and counts
    // as in view. With the first at 300 it does not, and no running candle is drawn.
    const bool lastInView = loaded > 0 && loaded - 1 >= firstShown && loaded - 1 < firstShown + visibleBarCount();
    if (barsShown && live_.liveBar.valid && series_.chartType() == 0 && lastInView) {
        // A copy of the view with its fraction dropped, because the part of a slot is added as
        // pixelOffset. Keeping both would shift the candle twice.
        ChartViewState whole = time_.view();
        whole.fraction = 0;
        paintLiveCandle(painter, series_,
                        ChartSeriesPainter::Inputs::of(look_.theme, plot_, build_, frame_.visibleBarCount, live_.liveBar,
                                                       flags_.live ? live_.lastPrice : 0.0), viewport(whole, price_.displayLow(), price_.displayHigh()),
                        QRectF(plot_.left, plot_.top, plot_.width, plot_.height), frame_.pixelOffset);
    }
    paintZorevavOverlay(painter);
    paintFilmFills(painter);
    paintFilmMarks(painter);
    paintTimeBands(painter);
    paintTradeOverlay(painter);
    // The feed runs ahead of the bars until a live chart's bars catch up.
    if (!flags_.live && !build_.loading())
        ChartTapeAheadMarker::paint(painter, viewport(time_.view(), price_.displayLow(), price_.displayHigh()),
                                    plot_.left + plot_.width, live_.lastPrice, price_.displayLow(), price_.displayHigh(),
                                    look_.theme);
    drawDrawings(painter);
    drawingGesture_.paintBox(painter, drawingSelection_, look_.theme);
    if (barsShown) {
        const ChartGammaLadder ladder =
            ChartGammaLadder::over(market_, price_, plot_, frame_.visibleBarCount, identity_.tickSize, live_.lastPrice);
        ladder.paintTitle(painter, computeLayout(), look_.theme);
        paintTopStrikeMarkers(painter);
        const ChartViewport shown = displayedViewport();
        ladder.paintNearestWalls(painter, shown, computeLayout(), look_.theme);
        if (market_.gexOn())
            paintGexLevels(painter);
        ChartStructurePainter::over(shown, plot_, look_.theme, build_, frame_, market_, !layers_.recordingVariant)
            .paintPeriodLevels(painter, studyList_.get(), price_.displayLow(), price_.displayHigh());
    }
    // Emptied every frame, so the rectangle of an earlier frame does not linger once the
    // statistics are switched off.
    sessionStatsRect = QRectF();
    if (switches_.sessionStats)
        drawSessionStats(painter);
    drawPriceLimitLine(painter);
    drawCompareOverlay(painter);
    drawEconMarkers(painter);
    drawStudyPanes(painter);
    drawSpreadPane(painter);

    // Half a pixel puts the line in the middle of a pixel column: a right edge at 800.4 rounds to
    // 800 and is drawn at 800.5, one sharp column at a scale of 1.
    const qreal borderX = std::round(plot_.left + plot_.width) + 0.5;
    QPen border(QColor::fromRgba(look_.theme.axisSpine), 1);
    // A cosmetic pen keeps its width of one device pixel whatever transform the painter has.
    border.setCosmetic(true);
    painter.save();
    painter.setPen(border);
    painter.drawLine(QPointF(borderX, plot_.top), QPointF(borderX, plot_.top + plot_.height));
    painter.restore();
    overlayTime.reset();

    {
        const PerfScope chromeTime(perf.schromeNs);
        drawChromeCached(painter);
    }
    if (barsShown) {
        const PerfScope axesTime(perf.sdynNs);
        // Drawn last, so the crosshair and its labels lie above the cached chrome.
        drawAxesAndCrosshair(painter);
    }
}

// -- layer pictures --

ChartCanvasV3::LayerPicture ChartCanvasV3::recordLayerPicture(LayerRole role)
{
    ++layers_.picturesRecorded;
    // Painters called during the recording can read this flag, so it has to be set before the
    // first of them and cleared after the last.
    layers_.recordingVariant = role != LayerRole::Main;
    LayerPicture picture = recordPicture(size(), [&](QPainter& painter) {
        // The picture uses the layers' own viewport and not the displayed one, as composition
        // brings it to the displayed range and offset later.
        const ChartViewport vp = layers_.viewport(time_.view(), plot_);
        ChartStructurePainter::over(vp, plot_, look_.theme, build_, frame_, market_, !layers_.recordingVariant)
            .fillZoneStudies(painter, studyList_.get());
        // The lite picture leaves out the area fill, the profiles and the gamma ladder, which
        // keeps it cheap to record and replay while the view moves.
        if (role != LayerRole::Lite && series_.areaFill() && series_.chartType() == 0)
            paintAreaFill(painter, vp);
        if (role != LayerRole::Lite) {
            // Reset before the profile may set it again, so switching the profile off also removes
            // its price tag.
            extraPriceTag = 0;
            if (switches_.volumeProfile)
                paintVisibleVolumeProfile(painter, vp);
            if (switches_.sessionVolumeProfile)
                paintSessionVolumeProfiles(painter, vp);
            if (switches_.nakedPoc || switches_.developingVa)
                paintSessionValueAreas(painter, vp);
            paintGammaLadder(painter, vp);
        }
        if (series_.chartType() >= 1 && series_.chartType() <= 3) {
            paintLineSeries(painter, vp);
        } else {
            // The last loaded bar changes with every print: the live pass draws it.
            const int64_t first = int64_t(frame_.firstVisibleBar);
            // With 500 bars loaded, the first at 450 and 60 visible, the end is min(510, 499) =
            // 499: bars 450 to 498 are recorded. A single loaded bar gives an empty range.
            const int64_t end = std::min(first + visibleBarCount(), build_.loadedBars() - 1);
            if (end > first)
                series_.paintCandleRange(painter,
                                         ChartSeriesPainter::Inputs::of(look_.theme, plot_, build_,
                                                                        frame_.visibleBarCount, live_.liveBar,
                                                                        flags_.live ? live_.lastPrice : 0.0),
                                         vp, first, end - first);
        }
        drawOverlayStudyLines(painter);
        paintClusterBubbles(painter, vp);
        // Cone fills belong to the main picture alone, which is why a visible cone study makes
        // recordLayers ask for a variant.
        if (role == LayerRole::Main)
            rangeOverlays_.fillConeStudies(painter, vp,
                                           ChartRangeInputs::of(build_, frame_, plot_, live_.lastPrice, look_.theme),
                                           studyList_.get());
    });
    layers_.recordingVariant = false;
    return picture;
}

void ChartCanvasV3::recordLayers()
{
    ++perf.layerRec;
    const PerfScope recordTime(perf.recNs);
    if (visibleBarCount() == 0) {
        // With no bars in view a blank picture replaces the old ones and the image goes too, so
        // nothing of the former symbol or range stays on screen.
        layers_.installOnly(recordPicture(size(), {}));
        layers_.image = QImage();
        return;
    }
    // The range is stored before recording, since the layer key and the heat snapshot describe the
    // pictures by these two values and not by the displayed range.
    layers_.recordedLow = price_.displayLow();
    layers_.recordedHigh = price_.displayHigh();
    LayerPicture main = recordLayerPicture(LayerRole::Main);

    // A separate variant is needed only where it would differ from the main picture, that is, for
    // visible studies whose fills it leaves out.
    bool variantNeeded = false;
    if (studyList_ != nullptr) {
        for (const ChartStudyList::Entry& entry : studyList_->entries()) {
            if (entry.visible
                && (entry.typeId == QLatin1String("srzones") || entry.typeId == QLatin1String("cone")
                    || entry.typeId == QLatin1String("algocone")))
                variantNeeded = true;
            // The variant leaves out the band fills of the price-pane series.
            for (const studies::Subgraph& line : entry.output.subgraphs) {
                // A band counts when its second edge has as many values as its first. A band
                // without a matching edge does not ask for a variant.
                if (entry.visible && line.style == studies::SubgraphStyle::Band
                    && line.values2.size() == line.values.size())
                    variantNeeded = true;
            }
        }
    }
    layers_.installMain(std::move(main), variantNeeded,
                        switches_.volumeProfile || (series_.areaFill() && series_.chartType() == 0));
    // A moving view or range draws the variant or lite picture in its very next frames.
    if (gl_.active() || price_.isEasing() || ChartNavigationDrags::viewInMotion(gesture_, time_) || motion_.recentInteraction) {
        // Both are asked for now, so their cost falls into this recording and not into the first
        // frames of the movement.
        layers_.variant();
        layers_.lite();
    }

    // The image before stays in place while the pool makes the new one, and onAsyncLayerRaster
    // decides on its arrival whether it still fits.
    if (layers_.imageOffThread({gl_.active(), depthClockPinned(), layerRasterKey()})) {
        if (layers_.raster.wantRecorded(layers_.main))
            startAsyncLayerRaster();
        return;
    }
    // An image of the former recording must not be shown with the new one. Left null, it can be
    // made again through the rasterize callback.
    layers_.image = QImage();
}

ChartLayerKeyInputs ChartCanvasV3::layerKeyInputs() const
{
    // Gathers in one place what the cached layers depend on. A new setting that changes a recorded
    // picture has to be added here and folded into the keys, or old layers stay on screen.
    ChartLayerKeyInputs in;
    in.surfaceWidth = surface_.width;
    in.surfaceHeight = surface_.height;
    in.surfaceDpr = surface_.dpr;
    in.view = time_.view();
    in.plot = plot_;
    in.visibleBars = visibleBarCount();
    in.barSpacingPx = frame_.barSpacingPx;
    // These are the prices the pictures were recorded at, which may differ from the displayed ones
    // while the range is easing.
    in.recordedLow = layers_.recordedLow;
    in.recordedHigh = layers_.recordedHigh;
    in.studyGeneration = studyBuild_.generation();
    in.studyResults = studyBuild_.resultsVersion();
    in.studyLayout = studyLayoutKey();
    in.chartType = series_.chartType();
    in.candleStyle = series_.candleStyle();
    in.lastPrice = live_.lastPrice;
    in.live = flags_.live;
    in.volumeProfile = switches_.volumeProfile;
    in.sessionVolumeProfile = switches_.sessionVolumeProfile;
    in.nakedPoc = switches_.nakedPoc;
    in.developingVa = switches_.developingVa;
    in.clusterBubbles = switches_.clusterBubbles;
    in.areaFill = series_.areaFill();
    in.ladderGeneration = market_.ladderGeneration();
    in.themeFingerprint = look_.fingerprint;
    return in;
}

void ChartCanvasV3::recordHeatLayer()
{
    // Without visible bars or stored depth an older heat layer would no longer match anything, so
    // it is dropped.
    if (visibleBarCount() == 0 || heat_.store().size() == 0) {
        heat_.dropLayer();
        return;
    }
    // The build works from this constant snapshot, so it need not read the chart while the GUI
    // thread goes on changing it.
    const std::shared_ptr<const ChartHeatSnapshot> snapshot
        = ChartHeatSnapshot::of(parts(), layers_.viewport(time_.view(), plot_), layers_.recordedLow,
                                layers_.recordedHigh, size());
    // The wanted view is registered before the build starts, so that a finished layer can be
    // judged against it when it lands.
    heat_.requestView(ChartFrameKeys::heatView(layerKeyInputs()));
    // Off the GUI thread unless deterministic, synchronous layers were asked for (the
    // switches of the main layer image).
    if (!ChartLayerRaster::synchronousForced() && !depthClockPinned()) {
        heat_.startBuild(build_.service(), snapshot, this,
                         [this](uint64_t key, std::shared_ptr<const ChartHeatLayer> layer) {
                             // A layer that is not accepted on landing, such as one finished after
                             // heat was switched off, ends here without asking for a repaint.
                             if (!heat_.land(key, layer, isHeatmapEnabled()))
                                 return;
                             if (!heat_.image().isNull())
                                 ++perf.imgRaster;
                             // Through the frame tick: the heat of every chart on a desk
                             // lands in the same turn.
                             markFrameDirty();
                         });
        return;
    }
    // Asked for deterministic layers: picture and image made here, at once.
    ++perf.heatGuiRasters;
    heat_.install(*buildHeatLayer(*snapshot));
    ++perf.imgRaster;
}

// -- layer images --

void ChartCanvasV3::rasterizeMainLayer()
{
    const PerfScope rasterTime(perf.rastNs);
    // The old image goes first, so a missing main picture leaves none instead of an outdated one.
    layers_.image = QImage();
    if (!layers_.main)
        return;
    layers_.image = surface_.rasterize(*layers_.main);
    // The key is stored with the image it belongs to, so a later change of inputs can be told from
    // it.
    layers_.rasterKey = layerRasterKey();
    ++perf.imgRaster;
    // The pool's bookkeeping learns that the image was made here.
    layers_.raster.madeHere();
}

uint64_t ChartCanvasV3::layerRasterKey() const
{
    return ChartFrameKeys::layerRaster(layerKeyInputs());
}

void ChartCanvasV3::startAsyncLayerRaster()
{
    // The generation number travels with the job and comes back with its image, so that a late
    // result can be told from the current one.
    const uint64_t generation = layers_.raster.begin();
    const QPicture empty;
    const std::shared_ptr<const QPicture>& pending = layers_.raster.pending();
    // The job gets the device size, scale and key as they are now. The pool takes it over on
    // start, and the QPointer tells it if the chart has been destroyed meanwhile.
    auto* job = new LayerRasterJob(
        QPointer<QObject>(this), pending ? *pending : empty,
        layerDeviceSize(surface_.width, surface_.height, surface_.dpr), surface_.dpr, generation, layerRasterKey(),
        [this](const QImage& image, uint64_t generation, uint64_t key) { onAsyncLayerRaster(image, generation, key); });
    QThreadPool::globalInstance()->start(job);
}

// Calls ready at once when there is nothing to wait for, otherwise once the layer image is there,
// so the caller must cope with both a direct and a later call.
void ChartCanvasV3::prepareOffscreenDraw(std::function<void()> ready)
{
    // A size set while hidden reaches the widget with the draw itself: the surface follows
    // it now, so that the image is made for the size drawn.
    if (surface_.image.isNull() || width() != surface_.width || height() != surface_.height)
        rebuildRasterSurface();
    const bool onPool = !surface_.image.isNull() && !gl_.active() && !ChartLayerRaster::synchronousForced() && !depthClockPinned();
    // Preparing may record the layers, and the tests below need to know whether a main picture
    // exists and still lacks its image.
    if (onPool)
        prepareFrame();
    const bool drawsImage
        = ChartLayerPictures::drawsImage(gl_.active() && !pass_.inRasterPaint, price_.isEasing(), motion_.recentInteraction);
    if (!onPool || !layers_.main || !layers_.image.isNull() || !drawsImage) {
        ready();
        return;
    }
    // A job is started only if the request calls for one. In either case the callback then waits
    // for the image.
    if (layers_.raster.want(layers_.main))
        startAsyncLayerRaster();
    layers_.raster.await(std::move(ready));
}

QImage ChartCanvasV3::drawnFrame()
{
    // A null image tells the caller that there is no raster frame to read: the GL path is active
    // or, below, the surface could not be brought to the widget's size.
    if (gl_.active())
        return {};
    const qreal dpr = logicalRaster() ? 1.0 : devicePixelRatioF();
    if (surface_.image.isNull() || width() != surface_.width || height() != surface_.height || dpr != surface_.dpr)
        rebuildRasterSurface();
    if (surface_.image.isNull() || width() != surface_.width || height() != surface_.height)
        return {};
    QPaintEvent event(rect());
    // The flag holds for this direct call alone. It keeps paintEvent from opening a painter on the
    // widget, and the event covers the whole rectangle.
    pass_.offscreenDraw = true;
    paintEvent(&event);
    pass_.offscreenDraw = false;
    // QImage shares its pixels until one side is written to, so the caller's frame stays as it is
    // when the surface is painted again.
    return surface_.image;
}

void ChartCanvasV3::onAsyncLayerRaster(const QImage& image, uint64_t generation, uint64_t key)
{
    // The last argument says whether the chart's inputs are still those the job started with, as a
    // scroll or a new print may have come in between.
    switch (layers_.landImage(image, generation, key, key == layerRasterKey())) {
    case ChartLayerPictures::ImageLanding::Outdated:
        return;
    case ChartLayerPictures::ImageLanding::Again:
        // The landing asked for a newer image, so another job starts and no repaint is requested
        // for this one.
        startAsyncLayerRaster();
        return;
    case ChartLayerPictures::ImageLanding::Installed:
        ++perf.imgRaster;
        break;
    case ChartLayerPictures::ImageLanding::Changed:
        break;
    }
    // It shares the paint budget: a new bar's images land on every chart together.
    markFrameDirty();
}

// -- backends --

void ChartCanvasV3::onGpuPathLost()
{
    // A GL start that fails as the path starts arrives before the path is active; its
    // canvas must go all the same.
    if (!gl_.taken())
        return;
    logFormat(LogLevel::Warn, "chartv3 [{}]: GPU path unavailable -> reverting to CPU raster", identity_.symbol.toStdString());
    // The canvas is released from gl_ before it is hidden and scheduled for deletion, so nothing
    // reaches it through gl_ afterwards.
    if (QWidget* canvas = gl_.release()) {
        canvas->hide();
        // Never inside the canvas's own call stack.
        canvas->deleteLater();
    }
    // Forgetting the frame key makes the next raster paint draw anew instead of blitting what the
    // surface held before the GL path took over.
    pass_.lastFrameKey = 0;
    markFrameDirty();
    update();
}

int64_t ChartCanvasV3::firstBarTimeMs() const
{
    // Asks for the first bar without testing that there is one. zoomToTimeRange rules out an empty
    // chart before calling it.
    return build_.barTimes().timeAt(0);
}

bool ChartCanvasV3::zoomToTimeRange(qint64 fromMs, qint64 toMs)
{
    const int64_t n = build_.loadedBars();
    if (n == 0 || plot_.width <= 1.0f)
        return false;
    const qint64 lo = std::min(fromMs, toMs);
    const qint64 hi = std::max(fromMs, toMs);
    const ChartV2Result* result = build_.result();
    // A range reaching beyond the loaded bars on either side is refused whole, and the view stays
    // unchanged.
    if (lo < firstBarTimeMs() || hi > barTimeMs(double(result->bars[n - 1].time)))
        return false;
    const ChartBarTimes times = build_.barTimes();
    // The ends may be given in either order, as lo and hi are sorted above. An index of 500 with
    // 500 bars loaded is held to 499, so both ends name an existing bar.
    time_.showBarRange(std::min(n - 1, times.lowerBound(lo)), std::min(n - 1, times.lowerBound(hi)), n, plot_.width);
    markFrameDirty();
    update();
    return true;
}

uint64_t ChartCanvasV3::studyLayoutKey() const
{
    // Folded one value after another, so reordering the studies changes the key as well as hiding
    // one. With no study list the key depends on the price mode alone.
    uint64_t key = ChartFrameKeys::fold(0xcbf29ce484222325ull, uint64_t(series_.usesPlainPrices()));
    if (studyList_ == nullptr)
        return key;
    for (const ChartStudyList::Entry& entry : studyList_->entries()) {
        key = ChartFrameKeys::fold(key, entry.id);
        key = ChartFrameKeys::fold(key, entry.visible ? 1 : 0);
        // Widened as a signed value first, so a negative pane order keeps a distinct value of its
        // own in the key.
        key = ChartFrameKeys::fold(key, uint64_t(int64_t(entry.paneOrder)));
        key = ChartFrameKeys::fold(key, entry.signature);
    }
    return key;
}

} // namespace veltrane
