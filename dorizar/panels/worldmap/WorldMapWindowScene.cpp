#include "panels/worldmap/WorldMapWindow.h"

#include "services/PoolTask.h"

#include "ui/ChartTheme.h"
#include "ui/UiPalette.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

constexpr QRgb kDarkSceneBackground = 0xFF020202;
constexpr double kGlobeHaloScale = 1.06;
constexpr int kGlobeDiscSteps = 10;

QColor globeStepColour(const QColor& rim, const QColor& centre, int n)
{
    const double t = 1.0 - n / double(kGlobeDiscSteps);
    const auto channel = [t](int from, int to) { return from + int((to - from) * t); };
    return QColor(channel(rim.red(), centre.red()), channel(rim.green(), centre.green()),
                  channel(rim.blue(), centre.blue()));
}

} // namespace

double mapPulse(int phase)
{
    return 0.5 + 0.5 * std::sin(0.2 * phase);
}

bool WorldMapWindow::isOnScreen(float x, float y, float margin) const
{
    return x > -margin && x < viewWidth + margin && y > 6.0f && y < viewHeight + margin;
}

QPainterPath WorldMapWindow::geoPath(const std::vector<GeoPoint>& points, bool closed, bool breakAtAntimeridian) const
{
    QPainterPath path;
    bool penDown = false;
    bool havePrevious = false;
    double previousLon = 0.0;
    for (const GeoPoint& point : points) {
        float x = 0.0f;
        float y = 0.0f;
        const bool visible = project(point.lon, point.lat, x, y);
        const bool jump = breakAtAntimeridian && havePrevious && std::fabs(point.lon - previousLon) > 180.0;
        if (!visible)
            penDown = false;
        else if (!penDown || jump) {
            path.moveTo(x, y);
            penDown = true;
        } else {
            path.lineTo(x, y);
        }
        previousLon = point.lon;
        havePrevious = true;
    }
    if (closed && !path.isEmpty())
        path.closeSubpath();
    return path;
}

void WorldMapWindow::fillBackground(QPainter& canvas, const QColor& background) const
{
    canvas.save();
    canvas.setCompositionMode(QPainter::CompositionMode_Source);
    canvas.fillRect(QRect(0, 0, viewWidth, viewHeight), background);
    canvas.restore();
}

void WorldMapWindow::replayBasePicture(QPainter& canvas) const
{
    if (!basePicture)
        return;
    canvas.save();
    canvas.translate(panX, panY);
    const double s = flatScale();
    canvas.scale(s, s);
    paintFlatMapScene(canvas, *basePicture, s);
    canvas.restore();
}

bool WorldMapWindow::canKeepFlatBase(const QPainter& canvas) const
{
    // A copy gives the replay's pixels only where the replay would have covered the
    // same image from the same painter state.
    const QPaintDevice* device = canvas.device();
    if (device == nullptr || device->devType() != QInternal::Image)
        return false;
    const auto* target = static_cast<const QImage*>(device);
    return target->width() == viewWidth && target->height() == viewHeight && target->devicePixelRatio() == 1.0
        && canvas.worldTransform().isIdentity() && !canvas.hasClipping() && canvas.opacity() == 1.0
        && canvas.compositionMode() == QPainter::CompositionMode_SourceOver;
}

QImage WorldMapWindow::drawnFlatBase(const FlatBaseKey& key)
{
    QImage image(key.width, key.height, key.format);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::RenderHints::fromInt(int(key.renderHints)));
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(0, 0, key.width, key.height), QColor::fromRgba(key.background));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (key.picture) {
        painter.translate(key.panX, key.panY);
        painter.scale(key.scale, key.scale);
        paintFlatMapScene(painter, *key.picture, key.scale);
    }
    return image;
}

void WorldMapWindow::startFlatBaseDraw()
{
    // One draw in flight; a view that moved on meanwhile is drawn when it lands.
    flatBaseInFlight_ = true;
    const FlatBaseKey key = flatBaseWanted_;
    runOnPool(this, [key] { return drawnFlatBase(key); }, [this, key](QImage image) { onFlatBaseDrawn(key, std::move(image)); });
}

void WorldMapWindow::onFlatBaseDrawn(const FlatBaseKey& key, QImage image)
{
    flatBaseInFlight_ = false;
    if (key == flatBaseWanted_) {
        keptBase_ = std::move(image);
        keptBaseKey_ = key;
        ++keptBaseRedraws_;
        requestRepaint();
    } else {
        startFlatBaseDraw();
    }
}

void WorldMapWindow::paintFlatBase(QPainter& canvas, const QColor& background)
{
    if (!canKeepFlatBase(canvas)) {
        fillBackground(canvas, background);
        canvas.save();
        canvas.setRenderHint(QPainter::Antialiasing, true);
        replayBasePicture(canvas);
        canvas.restore();
        return;
    }
    const auto* target = static_cast<const QImage*>(canvas.device());
    const FlatBaseKey key{basePicture, viewWidth, viewHeight, target->format(), panX, panY, flatScale(),
                          background.rgba(), canvas.renderHints().toInt()};
    canvas.save();
    canvas.setCompositionMode(QPainter::CompositionMode_Source);
    if (!keptBase_.isNull() && key == keptBaseKey_) {
        canvas.drawImage(QPoint(0, 0), keptBase_);
    } else if (!keptBase_.isNull() && keptBaseKey_.width == key.width && keptBaseKey_.height == key.height
               && keptBaseKey_.format == key.format && keptBaseKey_.background == key.background
               && keptBaseKey_.renderHints == key.renderHints && keptBaseKey_.scale > 0.0) {
        // A full draw of the survey outlines takes longer than a frame at full screen, so
        // a moved or recoloured view shows the kept image moved to it until the pool has
        // drawn the view itself.
        fillBackground(canvas, background);
        const double ratio = key.scale / keptBaseKey_.scale;
        canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
        canvas.translate(key.panX - keptBaseKey_.panX * ratio, key.panY - keptBaseKey_.panY * ratio);
        canvas.scale(ratio, ratio);
        canvas.drawImage(QPoint(0, 0), keptBase_);
        flatBaseWanted_ = key;
        if (!flatBaseInFlight_)
            startFlatBaseDraw();
    } else {
        // Nothing kept fits (the first frame, a new size, format or background): drawn now.
        flatBaseWanted_ = key;
        keptBase_ = drawnFlatBase(key);
        keptBaseKey_ = key;
        ++keptBaseRedraws_;
        canvas.drawImage(QPoint(0, 0), keptBase_);
    }
    canvas.restore();
}

void WorldMapWindow::renderScene(QPainter& canvas)
{
    if (!viewFitted) {
        // A restored pan is dropped: the view is fitted to the current size.
        flatZoom = std::clamp(flatZoom, 1.0, 8.0);
        panX = 0.0;
        panY = 0.0;
        clampPan();
        viewFitted = true;
    }
    if (basePictureDirty || !basePicture)
        rebuildBasePicture();
    framePulse_ = mapPulse(pulsePhase);
    frameNowMs_ = mapNowMs();

    const QColor background = isLightTheme() ? QColor::fromRgba(lightChartTheme().bg) : QColor::fromRgba(kDarkSceneBackground);
    if (globeMode || !basePicture)
        fillBackground(canvas, background);
    else
        paintFlatBase(canvas, background);
    canvas.setRenderHint(QPainter::Antialiasing, true);

    const double radius = globeRadius();
    const QPointF centre(viewWidth / 2.0, (viewHeight + kMapTopBarHeight) / 2.0);
    if (globeMode) {
        const MapPalette& palette = mapPalette();
        if (palette.glow) {
            const double haloRadius = radius * kGlobeHaloScale;
            QRadialGradient halo(centre, haloRadius);
            halo.setColorAt(0.0, Qt::transparent);
            halo.setColorAt(0.84, Qt::transparent);
            halo.setColorAt(0.94, QColor(0x4a, 0x90, 0xff, 52));
            halo.setColorAt(1.0, QColor(0x10, 0x30, 0x60, 0));
            canvas.save();
            canvas.setCompositionMode(QPainter::CompositionMode_Plus);
            canvas.setPen(Qt::NoPen);
            canvas.setBrush(halo);
            canvas.drawEllipse(centre, haloRadius, haloRadius);
            canvas.restore();
        }
        canvas.save();
        canvas.setPen(Qt::NoPen);
        for (int n = kGlobeDiscSteps; n >= 0; --n) {
            const double r = (n + 1) * radius / (kGlobeDiscSteps + 1);
            canvas.setBrush(globeStepColour(palette.globeRim, palette.globeCentre, n));
            canvas.drawEllipse(centre, r, r);
        }
        canvas.restore();
        // The clip holds for every layer up to the labels; the rim and the chrome are outside it.
        canvas.save();
        QPainterPath disc;
        disc.addEllipse(centre, radius, radius);
        canvas.setClipPath(disc);
        drawGlobeCountries(canvas);
    }

    drawAreaOverlays(canvas);
    drawDayNight(canvas);
    drawFixedLayers(canvas);
    drawPointLineOverlays(canvas);
    drawCountryLabels(canvas);

    if (globeMode) {
        canvas.restore();
        canvas.save();
        canvas.setBrush(Qt::NoBrush);
        canvas.setPen(QPen(QColor(0x5a, 0x90, 0xe0, 85), 1.2));
        canvas.drawEllipse(centre, radius, radius);
        canvas.restore();
    }

    drawTopBar(canvas);
    drawLayerPanel(canvas);
    drawCountryHoverBox(canvas);
    drawTradeFlows(canvas);
    drawCotChips(canvas);
    drawIndexCallouts(canvas);
    drawNewsPins(canvas);
    drawMarketSessions(canvas);
    drawMacroStrip(canvas);
    drawChoroplethLegend(canvas);
    drawMacroBrief(canvas);
    drawCountryCard(canvas);
    paintSignalsPanel(canvas);
    drawMarketsRibbon(canvas);
    drawTimeMachineBar(canvas);
    paintHoverCard(canvas);
    drawSignalCards(canvas);
    drawSearchOverlay(canvas);
}

// The layers, chrome and panels over the base map; each is filled in with its records.
void WorldMapWindow::drawAreaOverlays(QPainter&) {}
void WorldMapWindow::drawDayNight(QPainter&) {}
void WorldMapWindow::drawFixedLayers(QPainter&) {}
void WorldMapWindow::drawPointLineOverlays(QPainter&) {}
void WorldMapWindow::drawCountryLabels(QPainter&) {}
void WorldMapWindow::drawTopBar(QPainter&) {}
void WorldMapWindow::drawLayerPanel(QPainter&) {}
void WorldMapWindow::drawCountryHoverBox(QPainter&) {}
void WorldMapWindow::drawTradeFlows(QPainter&) {}
void WorldMapWindow::drawCotChips(QPainter&) {}
void WorldMapWindow::drawNewsPins(QPainter&) {}
void WorldMapWindow::drawMarketSessions(QPainter&) {}
void WorldMapWindow::drawMacroStrip(QPainter&) {}
void WorldMapWindow::drawCountryCard(QPainter&) {}
void WorldMapWindow::paintSignalsPanel(QPainter&) {}
void WorldMapWindow::drawTimeMachineBar(QPainter&) {}
void WorldMapWindow::paintHoverCard(QPainter&) {}

} // namespace veltrane
