// The map's data layers: the fixed layers with the hovered country's highlight, and the
// backend's overlay layers (areas under the night side, points and lines over it).
#include "panels/worldmap/WorldMapWindow.h"

#include "ui/UiPalette.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

constexpr float kSiteMargin = 40.0f;
constexpr float kMarkerMargin = 20.0f;
constexpr int kWildfireBudget = 2500;
constexpr int kVesselBudget = 4500;
constexpr int kOverlayPointBudget = 5000;
constexpr double kArrowZoom = 3.0;
constexpr double kDetailZoom = 1.8;
constexpr int64_t kHourMs = 3600000;

constexpr QRgb kLaneColour = 0x9A6A8BA8;
constexpr QRgb kAirportColour = 0x889AB0C8;
constexpr QRgb kRefineryColour = 0xCCFF9A33;
constexpr QRgb kLngColour = 0xCC5A9AFF;
constexpr QRgb kFabColour = 0xFFE0479E;
constexpr QRgb kFireColour = 0x66FF6E2A;
constexpr QRgb kLngVesselColour = 0xC0FFC855;
constexpr QRgb kVesselColour = 0xB05A8AD0;
constexpr QRgb kSanctionShipStroke = 0xFFFFE0E0;
constexpr QRgb kZoneCountText = 0xFFFFC8C8;
constexpr QRgb kQuakeColour = 0xFFFFA83A;
constexpr QRgb kQuakeRing = 0xFFFF6A3A;
constexpr QRgb kStormHalo = 0x557FA8C8;
constexpr QRgb kStormRingWeak = 0xFFBFEFFF;

QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}

QColor volcanoColour(const QString& colorCode)
{
    const QString upper = colorCode.toUpper();
    if (upper.contains(QLatin1String("RED")))
        return QColor(0xff, 0x3a, 0x3a);
    if (upper.contains(QLatin1String("ORANGE")))
        return QColor(0xff, 0x8a, 0x2a);
    return QColor(0xe0, 0xc8, 0x4a);
}

int quakeAlpha(int64_t nowMs, int64_t timeMs)
{
    if (timeMs < 1)
        return 96;
    const double hours = double(nowMs - timeMs) / double(kHourMs);
    return hours < 1.0 ? 224 : hours < 6.0 ? 160 : 96;
}

QPolygonF aircraftIcon()
{
    static const QPolygonF icon({{0, -5.5}, {0.9, -1.8}, {5.5, 1.2}, {5.5, 2.4}, {0.9, 0.8}, {0.9, 4.2},
                                 {2.6, 5.8}, {2.6, 6.6}, {0, 5.4}, {-2.6, 6.6}, {-2.6, 5.8}, {-0.9, 4.2},
                                 {-0.9, 0.8}, {-5.5, 2.4}, {-5.5, 1.2}, {-0.9, -1.8}});
    return icon;
}

// A mark drawn about a point, turned clockwise by a heading (0 points up the screen).
void fillTurned(QPainter& canvas, const QPolygonF& shape, float x, float y, double headingDeg, const QColor& colour)
{
    canvas.save();
    canvas.translate(x, y);
    canvas.rotate(headingDeg);
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(colour);
    canvas.drawPolygon(shape);
    canvas.restore();
}

} // namespace

double WorldMapWindow::activeZoom() const
{
    return globeMode ? globeZoom : flatZoom;
}

void WorldMapWindow::drawAreaOverlays(QPainter& canvas)
{
    canvas.save();
    canvas.setPen(Qt::NoPen);
    for (const OverlayLayer& layer : overlayLayers) {
        if (!layer.enabled || !layer.isPolygon)
            continue;
        for (std::size_t i = 0; i < layer.shapes.size(); ++i) {
            const double value = i < layer.values.size() && std::isfinite(layer.values[i]) ? layer.values[i] : 0.0;
            QColor colour = argb(layer.color);
            colour.setAlpha(34 + int(112.0 * std::clamp(value, 0.0, 1.0)));
            const QPainterPath path = geoPath(layer.shapes[i], true);
            if (!path.isEmpty())
                canvas.fillPath(path, colour);
        }
    }
    canvas.restore();
}

void WorldMapWindow::drawFixedLayers(QPainter& canvas)
{
    const double pulse = framePulse_;
    const bool detailed = activeZoom() > kArrowZoom;
    const UiPalette& palette = uiPalette();
    float x = 0.0f;
    float y = 0.0f;
    const auto onScreen = [&](double lat, double lon, float margin) {
        return project(lon, lat, x, y) && isOnScreen(x, y, margin);
    };
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, true);

    if (layerEnabled[LayerShipLanes]) {
        canvas.setBrush(Qt::NoBrush);
        for (const ShippingLane& lane : shippingLanes) {
            const QPainterPath path = geoPath(lane.path, false);
            if (!path.isEmpty())
                canvas.strokePath(path, QPen(argb(kLaneColour), std::clamp(lane.tier, 0, 4) * 0.25 + 0.8));
        }
    }
    canvas.setPen(Qt::NoPen);
    if (layerEnabled[LayerAirports]) {
        canvas.setBrush(argb(kAirportColour));
        for (const SiteMarker& site : airports) {
            if (onScreen(site.lat, site.lon, kSiteMargin))
                canvas.drawEllipse(QPointF(x, y), 1.1, 1.1);
        }
    }
    if (layerEnabled[LayerEnergy]) {
        canvas.setRenderHint(QPainter::Antialiasing, false);
        for (const auto* sites : {&refineries, &lngTerminals}) {
            const QColor colour = argb(sites == &refineries ? kRefineryColour : kLngColour);
            for (const SiteMarker& site : *sites) {
                if (onScreen(site.lat, site.lon, kSiteMargin))
                    canvas.fillRect(QRectF(x - 2.0, y - 2.0, 4.0, 4.0), colour);
            }
        }
        canvas.setRenderHint(QPainter::Antialiasing, true);
    }
    if (layerEnabled[LayerFabs]) {
        canvas.setBrush(argb(kFabColour));
        for (const SiteMarker& site : fabs) {
            if (onScreen(site.lat, site.lon, kSiteMargin))
                canvas.drawPolygon(QPolygonF({{x, y - 3.5}, {x + 3.5, y}, {x, y + 3.5}, {x - 3.5, y}}));
        }
    }
    if (hoveredCountry >= 0 && hoveredCountry < int(countriesFine.size())) {
        QPainterPath outline;
        for (const GeoRing& ring : countriesFine[std::size_t(hoveredCountry)].rings)
            outline.addPath(geoPath(ring, true));
        canvas.fillPath(outline, withAlpha(palette.accent, 20));
        canvas.strokePath(outline, QPen(palette.accent, 1.4));
    }
    if (layerEnabled[LayerWildfires]) {
        canvas.setBrush(argb(kFireColour));
        const int stride = decimationStride(int(wildfires.size()), kWildfireBudget);
        for (std::size_t i = 0; i < wildfires.size(); i += std::size_t(stride)) {
            const FireMarker& fire = wildfires[i];
            if (!onScreen(fire.lat, fire.lon, kMarkerMargin))
                continue;
            const double r = std::min(1.4, std::isfinite(fire.frp) ? fire.frp / 140.0 : 0.0) + 0.8;
            canvas.drawEllipse(QPointF(x, y), r, r);
        }
    }
    if (layerEnabled[LayerVessels]) {
        canvas.setRenderHint(QPainter::Antialiasing, detailed);
        static const QPolygonF arrow({{0, -4.5}, {-2.8, 3.5}, {2.8, 3.5}});
        const int stride = decimationStride(int(vessels.size()), kVesselBudget);
        for (std::size_t i = 0; i < vessels.size(); i += std::size_t(stride)) {
            const VesselMarker& vessel = vessels[i];
            if (!onScreen(vessel.lat, vessel.lon, kMarkerMargin))
                continue;
            const QColor colour = argb(vessel.isLng ? kLngVesselColour : kVesselColour);
            if (detailed && vessel.headingDeg >= 0.0)
                fillTurned(canvas, arrow, x, y, vessel.headingDeg, colour);
            else
                canvas.fillRect(QRectF(x, y, 1.3, 1.3), colour);
        }
        canvas.setRenderHint(QPainter::Antialiasing, true);
    }
    if (layerEnabled[LayerSanctionZones]) {
        int maxCount = 1;
        for (const SanctionEventRow& zone : sanctionEvents)
            maxCount = std::max(maxCount, zone.entityCount);
        const SkFont font = mapFont(8.5f);
        for (const SanctionEventRow& zone : sanctionEvents) {
            if (!onScreen(zone.centroid.lat, zone.centroid.lon, kMarkerMargin))
                continue;
            const double r = std::sqrt(std::max(0, zone.entityCount) / double(maxCount)) * 11.0 + 3.0;
            canvas.setPen(QPen(palette.negative, 1.3));
            canvas.setBrush(withAlpha(palette.negative, 46));
            canvas.drawEllipse(QPointF(x, y), r, r);
            if (r > 6.0)
                drawMapText(canvas, QString::number(zone.entityCount), float(x + r + 2.0), y + 3.0f, font,
                            argb(kZoneCountText));
        }
        canvas.setPen(Qt::NoPen);
    }
    if (layerEnabled[LayerSanctionedShips] && sanctionedVesselCount > 0) {
        canvas.setPen(QPen(argb(kSanctionShipStroke), 1.2));
        canvas.setBrush(withAlpha(palette.negative, 230));
        for (const VesselMarker& vessel : vessels) {
            if (vessel.sanctioned && onScreen(vessel.lat, vessel.lon, kMarkerMargin))
                canvas.drawPolygon(QPolygonF({{x, y - 5.5}, {x + 5.5, y}, {x, y + 5.5}, {x - 5.5, y}}));
        }
        canvas.setPen(Qt::NoPen);
    }
    if (layerEnabled[LayerVolcanoes]) {
        for (const VolcanoMarker& volcano : volcanoes) {
            if (!onScreen(volcano.lat, volcano.lon, kMarkerMargin))
                continue;
            canvas.setBrush(volcanoColour(volcano.colorCode));
            canvas.drawPolygon(QPolygonF({{x, y - 5.0}, {x - 4.5, y + 4.0}, {x + 4.5, y + 4.0}}));
        }
    }
    if (layerEnabled[LayerQuakes]) {
        const int64_t now = frameNowMs_;
        for (const QuakeMarker& quake : quakes) {
            if (timeMachine && quake.timeMs >= 1 && quake.timeMs > now)
                continue;
            if (!onScreen(quake.lat, quake.lon, kMarkerMargin))
                continue;
            const double r = quake.magnitude * 1.6 + 2.5;
            canvas.setPen(Qt::NoPen);
            canvas.setBrush(withAlpha(argb(kQuakeColour), quakeAlpha(now, quake.timeMs)));
            canvas.drawEllipse(QPointF(x, y), r, r);
            if (quake.timeMs >= 1 && now - quake.timeMs < 3 * kHourMs) {
                canvas.setBrush(Qt::NoBrush);
                canvas.setPen(QPen(withAlpha(argb(kQuakeRing), int((1.0 - pulse) * 144.0)), 1.2));
                const double ring = r + 9.0 * pulse;
                canvas.drawEllipse(QPointF(x, y), ring, ring);
            }
        }
        canvas.setPen(Qt::NoPen);
    }
    if (layerEnabled[LayerStorms]) {
        for (const StormTrack& storm : storms) {
            if (!storm.cone.empty()) {
                const QPainterPath cone = geoPath(storm.cone, true, false);
                canvas.fillPath(cone, withAlpha(palette.accent, 34));
                canvas.strokePath(cone, QPen(withAlpha(palette.accent, 153), 1.0));
            }
            if (!storm.forecast.empty())
                canvas.strokePath(geoPath(storm.forecast, false, false), QPen(withAlpha(palette.negative, 200), 1.3));
            if (!onScreen(storm.lat, storm.lon, kMarkerMargin))
                continue;
            const double w = std::max(0, storm.category) * 1.8 + 4.0;
            canvas.setPen(Qt::NoPen);
            canvas.setBrush(argb(kStormHalo));
            const double halo = w + 3.0 + 3.0 * pulse;
            canvas.drawEllipse(QPointF(x, y), halo, halo);
            canvas.setBrush(Qt::NoBrush);
            canvas.setPen(QPen(storm.category < 3 ? argb(kStormRingWeak) : QColor(Qt::white), 2.0));
            canvas.drawEllipse(QPointF(x, y), w, w);
        }
    }
    canvas.restore();
}

void WorldMapWindow::drawPointLineOverlays(QPainter& canvas)
{
    const double zoom = activeZoom();
    canvas.save();
    for (const OverlayLayer& layer : overlayLayers) {
        if (!layer.enabled || layer.isPolygon || (layer.detailOnly && zoom < kDetailZoom))
            continue;
        const QColor colour = argb(layer.color);
        if (layer.isLine) {
            canvas.setRenderHint(QPainter::Antialiasing, true);
            const QPen pen(colour, 1.2);
            for (const std::vector<GeoPoint>& line : layer.shapes) {
                const QPainterPath path = geoPath(line, false);
                if (!path.isEmpty())
                    canvas.strokePath(path, pen);
            }
            continue;
        }
        if (layer.points.empty())
            continue;
        canvas.setRenderHint(QPainter::Antialiasing, layer.radius >= 1.5f);
        canvas.setPen(Qt::NoPen);
        canvas.setBrush(colour);
        const bool aircraft = !layer.pointHeadings.empty() && zoom > kArrowZoom;
        const int stride = decimationStride(int(layer.points.size()), kOverlayPointBudget);
        for (std::size_t i = 0; i < layer.points.size(); i += std::size_t(stride)) {
            float x = 0.0f;
            float y = 0.0f;
            if (!project(layer.points[i].lon, layer.points[i].lat, x, y) || !isOnScreen(x, y, kMarkerMargin))
                continue;
            if (aircraft && i < layer.pointHeadings.size() && layer.pointHeadings[i] >= 0.0f) {
                canvas.setRenderHint(QPainter::Antialiasing, true);
                fillTurned(canvas, aircraftIcon(), x, y, layer.pointHeadings[i], colour);
                canvas.setRenderHint(QPainter::Antialiasing, layer.radius >= 1.5f);
            } else if (layer.radius <= 1.1f) {
                canvas.fillRect(QRectF(x, y, layer.radius + 0.5, layer.radius + 0.5), colour);
            } else {
                canvas.drawEllipse(QPointF(x, y), layer.radius, layer.radius);
            }
        }
    }
    canvas.restore();
}

} // namespace veltrane
