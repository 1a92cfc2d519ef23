// The chart's chrome: the top bar with the header line, the toolbar band of chips, the
// link-group marker, the focus frame, the overlays the studies draw over the plot and the
// price labels. It changes rarely, so it is kept in an image while its key holds.
#include "charts/ChartCanvasV3.h"

#include "charts/ChartChromeCache.h"
#include "charts/ChartLayerCache.h"
#include "charts/ChartPaint.h"
#include "charts/ChartStudyOverlays.h"
#include "charts/SessionTemplates.h"
#include "marketdata/DepthBook.h"
#include "marketdata/Symbols.h"
#include "studies/BuiltinStudies.h"
#include "studies/ChartStudyList.h"
#include "studies/TrendArchitectPanel.h"
#include "studies/TrendArchitectStudy.h"
#include "ui/AliasedOutline.h"
#include "ui/Translate.h"

#include <QPainter>
#include <QPen>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace veltrane {

namespace {

// Paints everything around the plot, either straight to the widget or through a stored image.
// drawChromeCached is the way in: a changed content key paints directly, a repeated one may have
// rasterizeChrome make an image, which is then drawn. Both routes run drawChrome, so image and
// direct painting show the same content. With bars in view drawChrome hands over to
// drawHeaderBand, which paints header, chips, study overlays and price labels in that order.
// symbolChipRect is refreshed along the way from the header just painted.
constexpr float kChromeTopBarHeight = 24.0f;
// Indexed by link tag minus one, so tag 3 takes 0xFFEF4444. The range test in drawChrome is tied
// to the five entries and has to change with the table.
constexpr uint32_t kChromeLinkColours[] = {0xFFFF6B35u, 0xFF22C55Eu, 0xFFEF4444u, 0xFF3B82F6u, 0xFFE0479Eu};

QColor chromeColour(uint32_t argb)
{
    return QColor::fromRgba(argb);
}

// A 1-px horizontal line on the pixel row of y.
void chromeRule(QPainter& painter, float x0, float x1, float y, uint32_t argb)
{
    QPen pen(chromeColour(argb), 1.0);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::FlatCap);
    // The centre of a pixel row: y = 24 gives 24.5, so the 1-px line fills row 24 and does not
    // straddle two rows.
    const qreal row = std::round(y) + 0.5;
    drawAxisLine(painter, QPointF(x0, row), QPointF(x1, row), pen);
}

void chromeOutline(QPainter& painter, const QRectF& rect, uint32_t argb)
{
    drawAliasedOutline(painter, rect, chromeColour(argb));
}

} // namespace

void ChartCanvasV3::setChromeLocked(bool on)
{
    if (on == roles_.film)
        return;
    // The flag goes into the chip band's content, and the context menu withholds its symbol,
    // timeframe, link, compare and drawings entries while it is set.
    roles_.film = on;
    markFrameDirty();
}

void ChartCanvasV3::setGridActive(bool active)
{
    if (active == roles_.gridActive)
        return;
    roles_.gridActive = active;
    markFrameDirty();
    update();
}

// -- cache --

void ChartCanvasV3::drawChromeCached(QPainter& painter)
{
    // A new key is painted directly and no image is made in that pass, so content that changes on
    // every frame does not pay for a raster as well as a paint.
    if (!chrome_.cache.see(contentKey())) {
        ++perf.chromeMiss;
        drawChrome(painter);
        return;
    }
    ++perf.chromeHit;
    // rasterizeChrome uses the same fallback of 1.0. The two must agree, or the cache would be
    // asked about one ratio and filled at another.
    const qreal ratio = surface_.dpr > 0 ? surface_.dpr : 1.0;
    if (chrome_.cache.wantsImage(ratio))
        rasterizeChrome();
    // Still null when the cache did not want an image yet, the widget has no area or no buffer
    // could be had. Direct painting covers all three.
    if (chrome_.cache.image().isNull()) {
        drawChrome(painter);
        return;
    }
    // Limiting the blit to a region is possible only while nothing but chrome is in the image.
    // Overlay studies paint over the plot, and without bars the awaiting text is given the whole
    // widget, so those cases pass an empty region instead.
    const bool clipped = frame_.visibleBarCount > 0 && plot_.width > 1 && !ChartFrameKeys::overlayStudyShown(studyList_.get(), false) && !chromeWholeBlit;
    chrome_.cache.image().draw(painter,
                               clipped ? ChartChromeCache::blitRegion(width(), height(), ratio, trendPanel_.rect()) : QRegion());
}

void ChartCanvasV3::rasterizeChrome()
{
    if (width() <= 0 || height() <= 0)
        return;
    const qreal ratio = surface_.dpr > 0 ? surface_.dpr : 1.0;
    // Size in device pixels, rounded to nearest: 801 wide at ratio 1.25 is 1001.25 and becomes
    // 1001. The lower bound of 1 keeps a tiny widget at a small ratio from asking for an empty
    // image.
    const QSize device(std::max(1, int(std::lround(width() * ratio))), std::max(1, int(std::lround(height() * ratio))));
    QImage image = reusedLayerImage(chrome_.cache.takeBuffer(), device, ratio);
    if (image.isNull())
        return;
    QPainter painter(&image);
    drawChrome(painter);
    // Ended by hand because the image is moved away on the next step; the destructor would let go
    // of it only afterwards.
    painter.end();
    chrome_.cache.store(std::move(image));
    ++perf.imgRaster;
}

// -- chrome --

void ChartCanvasV3::drawChrome(QPainter& painter)
{
    // Comes before any painting, so a pass that does not paint the trend panel leaves no earlier
    // place behind for the blit region to use.
    trendPanel_.forgetPlace();
    const float w = float(width());
    const float h = float(height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRectF(0, 0, w, kChromeTopBarHeight), chromeColour(look_.theme.bgPanel));
    chromeRule(painter, 0, w, kChromeTopBarHeight, look_.theme.borderStrong);
    // Any tag outside 1 to 5 shows no marker. At a width of 800 the square runs from x 786 to 792.
    if (identity_.linkTag() >= 1 && identity_.linkTag() <= 5)
        painter.fillRect(QRectF(QPointF(w - 14, 5), QPointF(w - 8, 11)),
                         chromeColour(kChromeLinkColours[identity_.linkTag() - 1]));
    if (roles_.gridActive)
        chromeOutline(painter, QRectF(QPointF(0.5, 0.5), QPointF(w - 0.5, h - 0.5)), look_.theme.accent);

    if (build_.loadedBars() > 0 && frame_.visibleBarCount > 0 && plot_.width > 1) {
        drawHeaderBand(painter);
    } else {
        // Without bars no chips are painted, so the band is emptied as well and does not keep
        // chips from an earlier pass.
        chrome_.band.clear();
        chrome_.header.paintAwaiting(painter, look_.theme, w, h);
        symbolChipRect = chrome_.header.symbolChip();
    }
    painter.restore();
}

void ChartCanvasV3::drawHeaderBand(QPainter& painter)
{
    if (build_.loadedBars() == 0 || frame_.visibleBarCount <= 0 || plot_.width <= 1.0f)
        return;
    // The display label falls back to the symbol when empty. The phase text is taken at the later
    // of the last bar's time and the depth clock; the clock is in milliseconds and is divided by
    // 1000 to compare with seconds.
    chrome_.header.paint(painter, look_.theme,
                         {identity_.displayLabel.isEmpty() ? identity_.symbol : identity_.displayLabel,
                          identity_.timeframe,
                          ChartHeaderLine::phaseText(identity_.symbol, std::max(lastBarTimeSec(), depthClockMs() / 1000)),
                          frame_.visibleBarCount, build_.loadedBars(),
                          float(width()), float(height())});
    symbolChipRect = chrome_.header.symbolChip();
    ChartBandContent band;
    band.chartType = series_.chartType();
    band.timeframe = identity_.timeframe;
    band.film = roles_.film;
    band.studies = studyCount();
    band.tool = int(tool_.current());
    chrome_.band.paint(painter, look_.theme, float(width()), float(height()), band);
    if (studyList_) {
        // Taken once, so all overlays of this pass map prices and times alike.
        const ChartViewport vp = displayedViewport();
        using Kind = ChartStudyOverlays::Kind;
        for (const ChartStudyOverlays::Overlay& overlay :
             ChartStudyOverlays::plan(*studyList_, gesture_.panning() || gesture_.priceAxisDragging())) {
            // Each overlay gets its own save and restore, so a pen, clip or transform it sets does
            // not reach the next overlay or the price labels.
            painter.save();
            switch (overlay.kind) {
            case Kind::Greeks:
                drawGreeksProfile(painter, vp, overlay.delta, overlay.vega);
                break;
            case Kind::Payoff:
                drawOptionPayoff(painter, vp, overlay.structure);
                break;
            case Kind::DeltaCone:
                drawDeltaCone(painter, vp, overlay.structure);
                break;
            case Kind::VegaCone:
                drawVegaCone(painter, vp, overlay.structure);
                break;
            case Kind::VolCone:
                drawVolCone(painter, vp);
                break;
            case Kind::ForecastCone:
                drawForecastCone(painter, vp, overlay.model);
                break;
            case Kind::Sigma:
                drawSigmaBands(painter, vp);
                break;
            case Kind::RiskReward:
                drawRiskReward(painter, vp, overlay.longPlan, overlay.ratio);
                break;
            case Kind::Structure:
                // Skipped unless the study is of its type's class.
                ChartStructurePainter::over(vp, plot_, look_.theme, build_, frame_, market_, !layers_.recordingVariant)
                    .paintOverlay(painter, *overlay.study);
                break;
            case Kind::TrendPanel:
                if (!trendPanel_.hidden())
                    trendPanel_.paint(painter,
                                      {overlay.id, studyBuild_.resultsVersion(), look_.fingerprint, currentLanguage()},
                                      look_.theme, plot_, overlay.trend->panelState());
                break;
            }
            painter.restore();
        }
    }
    // The price labels along the right edge close the band.
    axes_.paintPriceLabels(painter, ChartAxesFrame::of(parts(), rect()), price_);
}

} // namespace veltrane
