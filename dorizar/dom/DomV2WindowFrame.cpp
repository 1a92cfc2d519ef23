// The ladder frame: order of work, header strip, geometry and column captions.
#include "dom/DomV2Window.h"

#include "dom/DomBasketPainter.h"
#include "dom/DomFeedStatus.h"
#include "dom/DomFlowColumn.h"
#include "dom/DomFrameLayout.h"
#include "dom/DomHeaderStrip.h"
#include "dom/DomRestingClusters.h"
#include "marketdata/ListedFutures.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/UiPrefs.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <optional>

namespace veltrane {

namespace {

// Paints one complete ladder frame in a fixed order, because each stage reads what the one before
// it left behind. The data snapshot comes first, then the layout, the grid's rows and geometry,
// the scales, the cached row layer, and last the overlays, side panels and footer strips. Until a
// book has arrived, the frame ends early with just the header, the feed state and any refusal
// banner. The other methods supply the header's state and row lookups, and setFeedState repaints
// only while that bookless frame is showing.
constexpr uint32_t kCaptionColor = 0xFF6A6A72;
constexpr double kCaptionFontSize = 8.5;

// Bundles what every caption shares, so each call names just its text and place. It holds
// references and must not outlive the paint call that built it.
struct CaptionContext {
    QPainter& painter;
    LadderTextImages& images;
    const SkFont& font;
    float baseline;

    void at(const QString& text, float x) const { images.drawShaped(painter, text, x, baseline, font, kCaptionColor); }
    void rightIn(const QString& text, const DomColumnSpan& column) const
    {
        // The text's real width is needed to end it 3 px inside the column. Rounding starts it on
        // a whole pixel: a right edge of 100 and a width of 20.4 give x = 77.
        const double w = images.shapedAdvance(text, font);
        at(text, std::round(column.right() - w - 3));
    }
};

void paintColumnCaptions(QPainter& painter, LadderTextImages& images, const DomFrameLayout& l, bool mag7On, bool eurex)
{
    const SkFont font = makeMonoSkFont(kCaptionFontSize, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const CaptionContext c{painter, images, font, l.rowsTop - 3};
    c.rightIn(QStringLiteral("CUM Δ"), l.delta);
    c.at(QStringLiteral("IND"), l.levelTags.x + 1);
    c.at(QStringLiteral("ΔHIST"), l.tradeFlow.x + 2);
    c.rightIn(QStringLiteral("BID"), l.bid);
    c.at(QStringLiteral("ƒb"), l.bidFlow.x + 1);
    c.rightIn(QStringLiteral("PRICE"), l.price);
    c.at(QStringLiteral("ƒa"), l.askFlow.x + 1);
    c.at(QStringLiteral("ASK"), l.ask.x + 3);
    // The same column shows flow gauges or basket legs, so its caption follows the mode, and in
    // basket mode the symbol's exchange.
    const QString gauge = !mag7On ? QStringLiteral("PS") : (eurex ? QStringLiteral("EU") : QStringLiteral("MAG7"));
    c.at(gauge, l.gauge.x + 2);
    c.at(QStringLiteral("B2"), l.prints.x + 2);
    // This caption is dropped when its column has no width; otherwise it would land on a
    // neighbour.
    if (l.reconTape.w > 0) c.at(QStringLiteral("TAPE"), l.reconTape.x + 2);
    c.at(translateUtf8("SELL  BUY"), l.sellBuy.x + 3);

    painter.fillRect(QRectF(l.x0, l.rowsTop - 1, l.ladderRight - l.x0, 1), QColor::fromRgba(DomPalette::border));
}

// The one-minute panel titles itself; only bricks and longer minutes are named here.
QString footprintPanelTitle(double brick, const QString& renkoStatus, bool renkoDelayed, int minutes)
{
    // A brick size takes precedence over the minutes, and a status text over the delayed mark: 2.5
    // with no status and a delay reads "RENKO 2.5pt DELAYED".
    if (brick > 0) {
        const QString size = QString::asprintf("RENKO %gpt", brick);
        // Bricks themselves arrive later, so their list is always empty for now.
        if (!renkoStatus.isEmpty()) return size + QLatin1Char(' ') + renkoStatus.toUpper();
        return renkoDelayed ? size + QStringLiteral(" DELAYED") : size;
    }
    if (minutes >= 2) return QStringLiteral("FOOTPRINT %1m").arg(minutes);
    return {};
}

} // namespace

void DomV2Window::renderScene(QPainter& painter)
{
    // Every way out of a frame is timed, an empty surface included.
    QElapsedTimer elapsed;
    elapsed.start();
    if (surface_.width < 1 || surface_.height < 1) {
        recordDomFrameTime(elapsed);
        return;
    }
    // The scope lives in an optional so that it is created only while profiling is on; it then
    // lasts until the function returns.
    std::optional<ProfileScope> profile;
    if (domProfilingEnabled()) profile.emplace(&frameProfile_, ProfileTotal);
    paintFrame(painter);
    recordDomFrameTime(elapsed);
}

void DomV2Window::paintFrame(QPainter& painter)
{
    ++frames_.paints;
    // Held in an optional so that reset() can end this stage partway through the function.
    std::optional<ProfileScope> prologue(std::in_place, &frameProfile_, ProfilePrologue);
    const int64_t now = depthClockMs();
    // Taken before anything is measured or drawn, so the scales, row cells and strips of this
    // frame all read the same profile.
    snapshotForPaint(now);

    const float W = float(surface_.width);
    const float H = float(surface_.height);
    // This path leaves before the layout is computed, so the banner uses the grid's rowsTop from
    // earlier.
    if (!quote_.hasBook) {
        painter.fillRect(QRectF(0, 0, W, H), QColor::fromRgba(DomPalette::frameBg));
        header_.paint(painter, headerStrip_, float(surface_.width), headerState(now));
        DomFeedStatus::paint(painter, quote_.feedState, surface_.width, surface_.height);
        DomOverlays::paintRefusalBanner(painter, trading_.bannerText(now), grid_.rowsTop(), surface_.width);
        return;
    }

    const DomFrameLayout layout = computeDomFrameLayout(
        W, H, DomLayoutFlags::of(switches_, modes_.screenshot, settings_.columns));

    // A new row count makes the present rows the wrong number for the window, so they are rebuilt
    // before the scales and cells read them.
    if (grid_.setVisibleRows(layout.rows))
        rebuildRowsFromMaps();
    grid_.setRowGeometry(layout.rowsTop, layout.rowH);
    targets_.bidColumn = layout.bidColumnRect;
    targets_.askColumn = layout.askColumnRect;
    // Has to be stored before the cell inputs are put together below, since they take the member
    // and not the local layout.
    frameLayout_ = layout;

    // Comes after the row rebuild, as it measures the grid's rows, and before the layer and the
    // resting clusters, which use the resulting scales.
    scales_.compute(grid_, paintSnapshot_.profile, prints_,
                    DomScaleRules::of(settings_, switches_, constants_, identity_.symbol, depthClockMs()));
    prologue.reset();
    // The layer first: the frame's background need not go where its opaque band is copied.
    const DomRowLayer::Placement blit = DomRowLayer::placementFor(layout, grid_, surface_.height);
    const DomRowCells::Inputs cells{frameLayout_, scales_,   grid_,         prints_,        quote_,
                                    constants_,   settings_, paintSnapshot_, surface_.width, switches_.cumDepth};
    // A staticLayerValid_ cleared by a setter or by a new book reaches the cached row layer
    // through this call.
    layer_.update(painter, blit,
                  {rowCells_, textImages_, cells, bookMemory_, staticLayerValid_, surface_.rowLayerSpare,
                   pacing_.lastRebuildMs, surface_.lastLayerPaintMs, &frameProfile_});
    // Runs to the end of the frame.
    blitProfile_.emplace(&frameProfile_, ProfileOverlay);
    DomRowsBackdrop::fillBackground(painter, surface_.width, surface_.height,
                                    layer_.copiedBand(DomRowLayer::rowsRect(layout, surface_.width), blit.viewport));
    header_.paint(painter, headerStrip_, float(surface_.width), headerState(now));
    painter.fillRect(QRectF(0, H - kDomFooterHeight, W, kDomFooterHeight), QColor::fromRgba(DomPalette::footerBg));
    paintColumnCaptions(painter, textImages_, layout, switches_.mag7, isEurexSymbol(identity_.symbol));
    // The title starts at x = 8, so a panel no wider than that has no room for it.
    if (layout.footprintPanel > 8) {
        const QString title =
            footprintPanelTitle(settings_.fpBrick, renko_.status(), renko_.delayed(), settings_.fpTimeframeMin);
        if (!title.isEmpty())
            textImages_.drawShaped(painter, title, 8, layout.rowsTop - 3, makeMonoSkFont(kCaptionFontSize, false),
                                   kCaptionColor);
    }
    layer_.blitOnto(painter, layout, grid_.scrollTicks(), blit, surface_.width);
    QImage* direct = directPaintTarget(painter);
    painter.save();
    // Keeps the rules and overlays off the header and footer, also when the scroll shift below
    // moves them.
    painter.setClipRect(QRectF(0, layout.rowsTop, W, float(layout.rows) * layout.rowH));
    // Lines and overlays ride along with a scroll that is still animating.
    const double scrollPx = grid_.scrollFrac() * layout.rowH;
    // With scrollFrac 0.25 and 20 px rows the shift is 5 px. Writing straight into the image would
    // bypass the painter's translation, so the direct target is given up whenever there is one.
    if (std::abs(scrollPx) > 0.01) {
        painter.translate(0, scrollPx);
        direct = nullptr;
    }
    DomRowsBackdrop::paintRules(painter, layout, scales_.frame(), surface_.width, direct);
    // The thresholds are the frame's size percentiles at the user's emphasis setting.
    DomRestingClusters::paint(painter, grid_.rows(), grid_.rowsTop(), grid_.rowHeight(),
                              {layout.bid, scales_.frame().bidScale}, {layout.ask, scales_.frame().askScale});
    const int64_t overlaysNow = depthClockMs();
    // Finished order animations are removed before the overlays are drawn, using the same clock
    // reading for both.
    if (layout.rows > 0 && layout.rowH > 0)
        orders_.dropFinished(overlaysNow, DomOverlays::kAnimationMs);
    DomOverlays::paint(painter,
                       {layout, grid_, flowDetector_, orders_, orderDrag_, pointer_, targets_, identity_.symbol,
                        overlaysNow, flowDetectorLastMs_, guards_.lastBookMs(), quote_.hasBook, trading_.armed(),
                        prints_.lastTradePrice(), quote_.reference, surface_.width, trading_.bannerText(overlaysNow)},
                       orderDrag_.markers());
    // Ends both the clip and the scroll shift, so everything after this is placed in plain surface
    // coordinates.
    painter.restore();
    const int64_t sidesNow = depthClockMs();
    const DomFlowColumn::Sources flowSources{grid_, quote_.bid, quote_.ask, bookMemory_, prints_.recentPrintSizes()};
    // A null basket selects the flow gauges. An empty result leaves the animation deadline as it
    // was, while a returned one replaces it.
    if (const std::optional<int64_t> until = DomFlowColumn::paint(painter, frameLayout_.gauge, flowSources,
                                                                  switches_.mag7 ? &basket_ : nullptr, flowGauges_,
                                                                  sidesNow))
        frames_.animateUntilMs = *until;
    // emplace destroys the running overlay scope before it builds the gutter scope, so the two
    // stages do not overlap.
    blitProfile_.emplace(&frameProfile_, ProfileGutter);
    // The basket footprint and the book panel share one column span, so exactly one of them is
    // painted.
    if (switches_.mag7) {
        const QRectF panel(layout.depthProfile.x, grid_.rowsTop(), layout.depthProfile.w,
                           float(grid_.visibleRows()) * grid_.rowHeight());
        DomBasketPainter::paintFootprintPanel(painter, panel, basket_, isEurexSymbol(identity_.symbol));
    } else {
        bookPanel_.paintBeside(painter, layout.depthProfile, grid_, bookMemory_,
                               {quote_.bid, quote_.ask, &flowDetector_, guards_.lastBookMs(), flowDetectorLastMs_, sidesNow},
                               !gl_.active(), textImages_);
    }
    // The bricks are passed as a callable, so renkoBricks() does its work only if the strip asks
    // for them. The lambda captures this, and the source is a local that ends with the frame.
    const DomFootprintSource footprint{layout.footprintPanel, settings_.fpBrick,
                                      settings_.fpTimeframeMin, switches_.clusterBubbles,
                                      !renko_.empty(),          [this] { return renkoBricks(); }};
    strips_.paint(painter,
                  {grid_, frameLayout_, surface_.width, switches_, paintSnapshot_, prints_, quote_.reference, footprint,
                   scales_.visiblePoc(), gamma_, isLightTheme(), depthClockMs()},
                  textImages_, &frameProfile_, blitProfile_);
    // Closes whichever stage the strips left open before the meter below starts its own.
    blitProfile_.reset();
    const ProfileScope tsMeter(&frameProfile_, ProfileTsMeter);
    tapeStrip_.paint(painter, prints_.tape(), surface_.width, surface_.height, textImages_);
    DomBookTotalsLine::paint(painter, grid_.rows(), surface_.width, surface_.height, textImages_);
    if (trading_.zorevavEnabled())
        DomStatsBox::paint(painter, stats_.content(identity_.symbol), settings_.statsBoxPlacement, grid_.rowsTop(),
                           surface_.width, surface_.height, textImages_);
}

// Collects the header's inputs by value for both kinds of frame, with and without a book. The
// caller passes the time, so the header's clock matches the rest of the frame.
DomHeaderState DomV2Window::headerState(int64_t nowMs) const
{
    DomHeaderState s;
    s.symbol = domHeaderTitle(identity_.symbol).toUtf8();
    s.followPrice = settings_.followPrice;
    s.keepCentered = settings_.keepCentered;
    s.tickGroup = grid_.tickGroup();
    s.baselineActive = baseline_.active();
    s.baselineMs = baseline_.ms();
    s.eurex = isEurexSymbol(identity_.symbol);
    s.hasBook = quote_.hasBook;
    s.lastBookMs = guards_.lastBookMs();
    s.nowMs = nowMs;
    s.zorevavEnabled = trading_.zorevavEnabled();
    s.workingOrders = int(orders_.workingOrders().size());
    s.positionQty = orders_.position().qty;
    s.armed = trading_.armed();
    s.riskLockout = trading_.riskLockout();
    s.slTicks = trading_.slTicks();
    s.tpTicks = trading_.tpTicks();
    s.presetChipText = DomClickTrading::bracketPresetChipText(trading_.bracketPresetIndex()).toUtf8();
    s.tradeQty = trading_.qty();
    s.tradeModeLabel = trading_.modeLabel().toUtf8();
    s.streamLiveLabel = streamLiveLabelActive();
    return s;
}

void DomV2Window::setFeedState(int state)
{
    if (state == quote_.feedState)
        return;
    quote_.feedState = state;
    // Only a frame without a book shows the feed state.
    if (!quote_.hasBook)
        update();
}

// Gives -1 when there is no bid. Callers must still check the upper bound, as cumDepth does.
int DomV2Window::bestBidRow() const
{
    return quote_.bid > 0 ? grid_.rowForPrice(quote_.bid) : -1;
}

int DomV2Window::bestAskRow() const
{
    return quote_.ask > 0 ? grid_.rowForPrice(quote_.ask) : -1;
}

// Running depth from the inside out: bids summed downward from the best bid row, asks
// upward from the best ask row; every other row is 0.
std::vector<int64_t> DomV2Window::cumDepth() const
{
    std::vector<int64_t> out(grid_.rows().size(), 0);
    const int bidRow = bestBidRow();
    const int askRow = bestAskRow();
    int64_t sum = 0;
    // Sizes of 5, 3 and 2 from the best bid down become 5, 8 and 10. A row of -1 skips the loop
    // and leaves the bid side at 0.
    for (int i = bidRow; i >= 0 && i < int(grid_.rows().size()); ++i) {
        sum += grid_.rows()[size_t(i)].bidSize;
        out[size_t(i)] += sum;
    }
    sum = 0;
    // A best ask below the last row is pulled up to it, so the sum starts at the bottom visible
    // row. With no ask or no rows the index is negative and nothing is added.
    for (int i = std::min(askRow, int(grid_.rows().size()) - 1); i >= 0; --i) {
        sum += grid_.rows()[size_t(i)].askSize;
        // Adds instead of assigning, because a coarse tick group can put both best prices in one
        // row, which then carries the sum of both sides.
        out[size_t(i)] += sum;
    }
    return out;
}

} // namespace veltrane
