// The map's data layers: the fixed layers with the hovered country's highlight, and the
// backend's overlay layers (areas under the night side, points and lines over it).
#include "panels/worldmap/WorldMapWindow.h"

#include "ui/UiPalette.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace veltrane {
namespace {

// How far outside the view a mark's centre may lie and still pass the isOnView test in siteOnView
// or the isOnScreen test in drawFixedLayers.
constexpr float kSiteMargin = 40.0f;
constexpr float kMarkerMargin = 20.0f;
// Budgets handed to decimationStride. The loops then step through a list by the stride it returns,
// both when hashing records and when copying them.
constexpr int kWildfireBudget = 2500;
constexpr int kVesselBudget = 4500;
constexpr int kOverlayPointBudget = 5000;
// Compared with a strict greater-than, so at exactly 3.0 vessels and aircraft are still plain
// dots.
constexpr double kArrowZoom = 3.0;
constexpr double kDetailZoom = 1.8;
constexpr int64_t kHourMs = 3600000;

// Colours are 0xAARRGGBB with the alpha first: 0x9A6A8BA8 is a lane colour at alpha 154 of 255.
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

// Goes through fromRgba because constructing a QColor directly from a QRgb drops the alpha and
// would paint these translucent marks solid.
QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}

// Matches by substring in any letter case and tests red before orange, so a text holding both
// counts as red. Any other text falls through to yellow.
QColor volcanoColour(const QString& colorCode)
{
    const QString upper = colorCode.toUpper();
    if (upper.contains(QLatin1String("RED")))
        return QColor(0xff, 0x3a, 0x3a);
    if (upper.contains(QLatin1String("ORANGE")))
        return QColor(0xff, 0x8a, 0x2a);
    return QColor(0xe0, 0xc8, 0x4a);
}

// Steps instead of a smooth fade: the alpha goes into the kept hazard image's key, so a quake's
// ageing forces a redraw only when it passes one hour or six. A quake three hours old gets 160. A
// time below 1 counts as unknown and gets the faintest step.
int quakeAlpha(int64_t nowMs, int64_t timeMs)
{
    if (timeMs < 1)
        return 96;
    const double hours = double(nowMs - timeMs) / double(kHourMs);
    return hours < 1.0 ? 224 : hours < 6.0 ? 160 : 96;
}

// Drawn around the origin with its nose towards negative y, which is up on screen, as fillTurned
// expects. The polygon is built once, and returned copies share its data.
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
    // Translate comes before rotate so that the shape spins about its own centre; the other way
    // round it would swing about the canvas origin. The save and restore pair also gives the
    // caller its pen and brush back.
    canvas.save();
    canvas.translate(x, y);
    canvas.rotate(headingDeg);
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(colour);
    canvas.drawPolygon(shape);
    canvas.restore();
}

// What the kept image of the dense fixed layers draws, copied for the pool: the records
// of the switched-on layers, the big sets already decimated.
struct FleetDrawing {
    // The view at the time of the request. The pool projects with this copy, so the window can
    // move on while the image is being drawn.
    MapViewport view;
    std::vector<ShippingLane> lanes;
    std::vector<GeoPoint> airports;
    std::vector<GeoPoint> refineries;
    std::vector<GeoPoint> lngTerminals;
    std::vector<GeoPoint> fabs;
    std::vector<FireMarker> fires;
    std::vector<VesselMarker> vessels;
    std::vector<SanctionEventRow> zones;
    // Taken from the full vessel list, so decimation never hides a sanctioned ship.
    std::vector<GeoPoint> sanctionedShips;
    // The palette's negative colour, copied by the window so that paintFleet does not read the
    // palette itself.
    QColor down;
};

// Volcanoes and the quakes' discs (their rings pulse, so each frame draws those).
struct HazardDrawing {
    MapViewport view;
    std::vector<VolcanoMarker> volcanoes;
    // Radius and alpha are worked out before the hand-over, so paintHazards needs neither the
    // clock nor the quake records.
    struct Disc {
        double lat;
        double lon;
        double radius;
        int alpha;
    };
    std::vector<Disc> quakes;
};

// One overlay layer copied for the pool. isLine decides whether lines or points is filled.
// headings is either empty or runs parallel to points, with -1 for a point that has no heading.
struct OverlayDrawing {
    QRgb color = 0;
    float radius = 1.6f;
    bool isLine = false;
    std::vector<GeoPoint> points;
    std::vector<float> headings;
    std::vector<std::vector<GeoPoint>> lines;
};

// Folds the numbers a kept image depends on into two exact doubles of its key.
class KeyMix {
public:
    // Hashes the raw bits of the value, and the result depends on the order of the calls.
    // Multiplication carries changes only towards the high bits, so the shift afterwards brings
    // them back down to the low ones.
    void add(double value)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        hash_ = (hash_ ^ bits) * 0x100000001B3ull;
        hash_ ^= hash_ >> 29;
    }
    void add(const GeoPoint& point)
    {
        add(point.lon);
        add(point.lat);
    }
    // A double holds integers exactly only up to 53 bits, so the 64-bit hash is split into two
    // 32-bit halves. The untouched start value would give 0xCBF29CE4 and 0x84222325.
    void appendTo(std::vector<double>& key) const
    {
        key.push_back(double(hash_ >> 32));
        key.push_back(double(hash_ & 0xFFFFFFFFu));
    }

private:
    uint64_t hash_ = 0xCBF29CE484222325ull;
};

// Takes latitude first while projectOnView takes longitude first, so the arguments are swapped
// here. Use x and y only when the result is true.
bool siteOnView(const MapViewport& view, double lat, double lon, float margin, float& x, float& y)
{
    return projectOnView(view, lon, lat, x, y) && isOnView(view, x, y, margin);
}

// Runs on the pool and reads only the copied drawing. The order of the blocks is the stacking
// order, from lanes at the bottom to sanctioned ships on top, and each block sets the pen, brush
// and smoothing it depends on.
void paintFleet(QPainter& canvas, const FleetDrawing& d)
{
    const bool detailed = (d.view.globe ? d.view.globeZoom : d.view.flatZoom) > kArrowZoom;
    float x = 0.0f;
    float y = 0.0f;
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setBrush(Qt::NoBrush);
    for (const ShippingLane& lane : d.lanes) {
        // The clamped tier keeps the pen between 0.8 and 1.8 wide; tier 2 gives 2 * 0.25 + 0.8 =
        // 1.3. A lane with nothing to show in this view yields an empty path and is skipped.
        const QPainterPath path = geoPathOnView(d.view, lane.path, false);
        if (!path.isEmpty())
            canvas.strokePath(path, QPen(argb(kLaneColour), std::clamp(lane.tier, 0, 4) * 0.25 + 0.8));
    }
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(argb(kAirportColour));
    for (const GeoPoint& site : d.airports) {
        if (siteOnView(d.view, site.lat, site.lon, kSiteMargin, x, y))
            canvas.drawEllipse(QPointF(x, y), 1.1, 1.1);
    }
    canvas.setRenderHint(QPainter::Antialiasing, false);
    // Both lists share one loop, and the address of the list picks its colour.
    for (const auto* sites : {&d.refineries, &d.lngTerminals}) {
        const QColor colour = argb(sites == &d.refineries ? kRefineryColour : kLngColour);
        for (const GeoPoint& site : *sites) {
            if (siteOnView(d.view, site.lat, site.lon, kSiteMargin, x, y))
                canvas.fillRect(QRectF(x - 2.0, y - 2.0, 4.0, 4.0), colour);
        }
    }
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setBrush(argb(kFabColour));
    for (const GeoPoint& site : d.fabs) {
        if (siteOnView(d.view, site.lat, site.lon, kSiteMargin, x, y))
            canvas.drawPolygon(QPolygonF({{x, y - 3.5}, {x + 3.5, y}, {x, y + 3.5}, {x - 3.5, y}}));
    }
    canvas.setBrush(argb(kFireColour));
    for (const FireMarker& fire : d.fires) {
        if (!siteOnView(d.view, fire.lat, fire.lon, kMarkerMargin, x, y))
            continue;
        // Radius runs from 0.8 up to a cap of 2.2: an frp of 70 gives 0.5 + 0.8 = 1.3, and the cap
        // is reached at 196. A non-finite frp counts as zero, so it cannot spoil the ellipse.
        const double r = std::min(1.4, std::isfinite(fire.frp) ? fire.frp / 140.0 : 0.0) + 0.8;
        canvas.drawEllipse(QPointF(x, y), r, r);
    }
    // Smoothing is paid for only when the arrows are drawn; the tiny vessel squares do without it.
    canvas.setRenderHint(QPainter::Antialiasing, detailed);
    static const QPolygonF arrow({{0, -4.5}, {-2.8, 3.5}, {2.8, 3.5}});
    for (const VesselMarker& vessel : d.vessels) {
        if (!siteOnView(d.view, vessel.lat, vessel.lon, kMarkerMargin, x, y))
            continue;
        const QColor colour = argb(vessel.isLng ? kLngVesselColour : kVesselColour);
        // A negative heading means none is known, so such a vessel stays a dot at any zoom.
        if (detailed && vessel.headingDeg >= 0.0)
            fillTurned(canvas, arrow, x, y, vessel.headingDeg, colour);
        else
            canvas.fillRect(QRectF(x, y, 1.3, 1.3), colour);
    }
    canvas.setRenderHint(QPainter::Antialiasing, true);
    // Starts at 1 so that the division below is never by zero, even when every zone's count is 0.
    int maxCount = 1;
    for (const SanctionEventRow& zone : d.zones)
        maxCount = std::max(maxCount, zone.entityCount);
    const SkFont font = mapFont(8.5f);
    for (const SanctionEventRow& zone : d.zones) {
        if (!siteOnView(d.view, zone.centroid.lat, zone.centroid.lon, kMarkerMargin, x, y))
            continue;
        // The square root keeps small zones visible beside the largest. The largest zone gets 14,
        // one with a quarter of its count 0.5 * 11 + 3 = 8.5, and an empty one 3. The label needs
        // more than 6, which takes roughly 7.5 percent of the largest count.
        const double r = std::sqrt(std::max(0, zone.entityCount) / double(maxCount)) * 11.0 + 3.0;
        canvas.setPen(QPen(d.down, 1.3));
        canvas.setBrush(withAlpha(d.down, 46));
        canvas.drawEllipse(QPointF(x, y), r, r);
        if (r > 6.0)
            drawMapText(canvas, QString::number(zone.entityCount), float(x + r + 2.0), y + 3.0f, font,
                        argb(kZoneCountText));
    }
    canvas.setPen(QPen(argb(kSanctionShipStroke), 1.2));
    canvas.setBrush(withAlpha(d.down, 230));
    for (const GeoPoint& ship : d.sanctionedShips) {
        if (siteOnView(d.view, ship.lat, ship.lon, kMarkerMargin, x, y))
            canvas.drawPolygon(QPolygonF({{x, y - 5.5}, {x + 5.5, y}, {x, y + 5.5}, {x - 5.5, y}}));
    }
}

// Pool counterpart of drawKeptHazards. Quake discs go over the volcano triangles, and no outlines
// are drawn.
void paintHazards(QPainter& canvas, const HazardDrawing& d)
{
    float x = 0.0f;
    float y = 0.0f;
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setPen(Qt::NoPen);
    for (const VolcanoMarker& volcano : d.volcanoes) {
        if (!siteOnView(d.view, volcano.lat, volcano.lon, kMarkerMargin, x, y))
            continue;
        canvas.setBrush(volcanoColour(volcano.colorCode));
        canvas.drawPolygon(QPolygonF({{x, y - 5.0}, {x - 4.5, y + 4.0}, {x + 4.5, y + 4.0}}));
    }
    for (const HazardDrawing::Disc& quake : d.quakes) {
        if (!siteOnView(d.view, quake.lat, quake.lon, kMarkerMargin, x, y))
            continue;
        canvas.setBrush(withAlpha(argb(kQuakeColour), quake.alpha));
        canvas.drawEllipse(QPointF(x, y), quake.radius, quake.radius);
    }
}

// Layers stack in list order, so a later one covers an earlier one. Each sets its own smoothing,
// since line and point layers can alternate.
void paintOverlays(QPainter& canvas, const MapViewport& view, const std::vector<OverlayDrawing>& overlays)
{
    const bool detailed = (view.globe ? view.globeZoom : view.flatZoom) > kArrowZoom;
    for (const OverlayDrawing& layer : overlays) {
        const QColor colour = argb(layer.color);
        if (layer.isLine) {
            canvas.setRenderHint(QPainter::Antialiasing, true);
            const QPen pen(colour, 1.2);
            for (const std::vector<GeoPoint>& line : layer.lines) {
                const QPainterPath path = geoPathOnView(view, line, false);
                if (!path.isEmpty())
                    canvas.strokePath(path, pen);
            }
            continue;
        }
        // Smaller dots are drawn without smoothing, which is cheaper for large point sets.
        const bool smooth = layer.radius >= 1.5f;
        canvas.setRenderHint(QPainter::Antialiasing, smooth);
        canvas.setPen(Qt::NoPen);
        canvas.setBrush(colour);
        const bool aircraft = !layer.headings.empty() && detailed;
        for (std::size_t i = 0; i < layer.points.size(); ++i) {
            float x = 0.0f;
            float y = 0.0f;
            if (!siteOnView(view, layer.points[i].lat, layer.points[i].lon, kMarkerMargin, x, y))
                continue;
            // A point with a missing or negative heading falls through to the dot branches, even
            // in a layer that has headings for others. The icon needs smoothing, so it is switched
            // on for the icon and then set back to the layer's own choice.
            if (aircraft && i < layer.headings.size() && layer.headings[i] >= 0.0f) {
                canvas.setRenderHint(QPainter::Antialiasing, true);
                fillTurned(canvas, aircraftIcon(), x, y, layer.headings[i], colour);
                canvas.setRenderHint(QPainter::Antialiasing, smooth);
            } else if (layer.radius <= 1.1f) {
                // The smallest dots become squares with their corner on the point, which cost less
                // than ellipses: a radius of 1.0 gives a side of 1.5.
                canvas.fillRect(QRectF(x, y, layer.radius + 0.5, layer.radius + 0.5), colour);
            } else {
                canvas.drawEllipse(QPointF(x, y), layer.radius, layer.radius);
            }
        }
    }
}

// The pool's drawing of a kept layer: `paint` over a transparent image of the view.
template <typename Drawing, typename Paint>
std::function<QImage()> keptDrawing(std::shared_ptr<const Drawing> drawing, const MapViewport& view, Paint paint)
{
    // Everything is captured by value, and the shared pointer keeps the records alive until the
    // pool is done, however long that takes. A paint function passed in must not reach back into
    // the window.
    return [drawing, view, paint] {
        QImage image = viewImage(view);
        // Transparent, because the finished image is laid over whatever the frame has already
        // drawn.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        clipToGlobeDisc(painter, view);
        paint(painter, *drawing);
        return image;
    };
}

} // namespace

// The paint functions make the same choice from their copied view, because they cannot call the
// window.
double WorldMapWindow::activeZoom() const
{
    return globeMode ? globeZoom : flatZoom;
}

// Draws straight onto the frame with no kept image, so every enabled area is projected and filled
// again on each call.
void WorldMapWindow::drawAreaOverlays(QPainter& canvas)
{
    canvas.save();
    canvas.setPen(Qt::NoPen);
    for (const OverlayLayer& layer : overlayLayers) {
        if (!layer.enabled || !layer.isPolygon)
            continue;
        for (std::size_t i = 0; i < layer.shapes.size(); ++i) {
            // A shape with no value, or a non-finite one, counts as 0 and still shows faintly. The
            // alpha runs from 34 to 146, so 0.5 gives 34 + 56 = 90, and it replaces any alpha in
            // the layer's colour.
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

// Works in three steps: decide which layers have something to draw, hash all that the image
// depends on into a key, and copy the records only when the kept image does not match. Anything
// paintFleet newly reads must also enter the key, or a stale image stays up.
void WorldMapWindow::drawKeptFleet(QPainter& canvas)
{
    // Thousands of marks: drawn into a kept image on the pool, blitted by every frame.
    const bool lanes = layerEnabled[LayerShipLanes] && !shippingLanes.empty();
    const bool airportsOn = layerEnabled[LayerAirports] && !airports.empty();
    const bool energy = layerEnabled[LayerEnergy] && !(refineries.empty() && lngTerminals.empty());
    const bool fabsOn = layerEnabled[LayerFabs] && !fabs.empty();
    const bool fires = layerEnabled[LayerWildfires] && !wildfires.empty();
    const bool fleet = layerEnabled[LayerVessels] && !vessels.empty();
    const bool zones = layerEnabled[LayerSanctionZones] && !sanctionEvents.empty();
    const bool sanctioned = layerEnabled[LayerSanctionedShips] && sanctionedVesselCount > 0 && !vessels.empty();
    if (!lanes && !airportsOn && !energy && !fabsOn && !fires && !fleet && !zones && !sanctioned)
        return;
    // Worked out once and used for both the key and the copy, so that the hash covers exactly the
    // records that get drawn.
    const int fireStride = decimationStride(int(wildfires.size()), kWildfireBudget);
    const int vesselStride = decimationStride(int(vessels.size()), kVesselBudget);
    // Starts from the view's own numbers, so a change in those asks for a new image even when no
    // record changed.
    std::vector<double> key = viewKey();
    KeyMix mix;
    // The switches are hashed in a fixed order, so turning a layer on or off always feeds
    // different input to the key.
    for (bool on : {lanes, airportsOn, energy, fabsOn, fires, fleet, zones, sanctioned})
        mix.add(on ? 1.0 : 0.0);
    mix.add(double(uiPalette().negative.rgba()));
    if (zones) {
        for (const SanctionEventRow& zone : sanctionEvents) {
            mix.add(zone.centroid);
            mix.add(double(zone.entityCount));
        }
    }
    if (sanctioned) {
        // Walks every vessel, unlike the strided loop further down, because sanctioned ships are
        // drawn without decimation.
        for (const VesselMarker& vessel : vessels)
            if (vessel.sanctioned)
                mix.add(GeoPoint{vessel.lon, vessel.lat});
    }
    if (lanes) {
        for (const ShippingLane& lane : shippingLanes) {
            mix.add(double(lane.tier));
            for (const GeoPoint& point : lane.path)
                mix.add(point);
        }
    }
    for (const auto& [on, sites] : {std::pair{airportsOn, &airports}, std::pair{energy, &refineries},
                                    std::pair{energy, &lngTerminals}, std::pair{fabsOn, &fabs}}) {
        // The count marks where each list ends. Without it, moving the last refinery to the front
        // of the terminals would hash the same run of coordinates and keep the wrong colours. A
        // list that is switched off counts as 0.
        mix.add(double(on ? sites->size() : 0));
        if (on)
            for (const SiteMarker& site : *sites)
                mix.add(GeoPoint{site.lon, site.lat});
    }
    if (fires) {
        for (std::size_t i = 0; i < wildfires.size(); i += std::size_t(fireStride)) {
            mix.add(GeoPoint{wildfires[i].lon, wildfires[i].lat});
            mix.add(wildfires[i].frp);
        }
    }
    if (fleet) {
        for (std::size_t i = 0; i < vessels.size(); i += std::size_t(vesselStride)) {
            mix.add(GeoPoint{vessels[i].lon, vessels[i].lat});
            // Packs two facts into one number: heading 90 is hashed as 90 for an ordinary vessel
            // and as 1090 for one with isLng set. Compass headings are far below 1000, so the two
            // cannot meet.
            mix.add(vessels[i].headingDeg + (vessels[i].isLng ? 1000.0 : 0.0));
        }
    }
    mix.appendTo(key);
    // On a match the call gets an empty drawing function, and none of the records below are
    // copied.
    if (keptLayerHolds(keptFleet_, key)) {
        drawKeptLayer(canvas, keptFleet_, std::move(key), false, {}, true);
        return;
    }
    auto drawing = std::make_shared<FleetDrawing>();
    drawing->view = viewport();
    if (lanes)
        drawing->lanes = shippingLanes;
    // Keeps only the position of each site. GeoPoint takes longitude first.
    const auto points = [](const std::vector<SiteMarker>& sites) {
        std::vector<GeoPoint> out;
        out.reserve(sites.size());
        for (const SiteMarker& site : sites)
            out.push_back({site.lon, site.lat});
        return out;
    };
    if (airportsOn)
        drawing->airports = points(airports);
    if (energy) {
        drawing->refineries = points(refineries);
        drawing->lngTerminals = points(lngTerminals);
    }
    if (fabsOn)
        drawing->fabs = points(fabs);
    if (fires)
        for (std::size_t i = 0; i < wildfires.size(); i += std::size_t(fireStride))
            drawing->fires.push_back(wildfires[i]);
    if (fleet) {
        // Steps exactly as the key loop did, and copies only the four fields that paintFleet
        // reads.
        for (std::size_t i = 0; i < vessels.size(); i += std::size_t(vesselStride)) {
            VesselMarker mark;
            mark.lat = vessels[i].lat;
            mark.lon = vessels[i].lon;
            mark.isLng = vessels[i].isLng;
            mark.headingDeg = vessels[i].headingDeg;
            drawing->vessels.push_back(mark);
        }
    }
    if (zones)
        drawing->zones = sanctionEvents;
    if (sanctioned)
        for (const VesselMarker& vessel : vessels)
            if (vessel.sanctioned)
                drawing->sanctionedShips.push_back({vessel.lon, vessel.lat});
    drawing->down = uiPalette().negative;
    // From here on the drawing is shared as const: the window has finished filling it, and the
    // pool only reads it.
    drawKeptLayer(canvas, keptFleet_, std::move(key), false,
                  keptDrawing(std::shared_ptr<const FleetDrawing>(drawing), drawing->view, paintFleet), true);
}

// Unlike the fleet, the drawing is built before the key, because the key is made from the derived
// discs and not from the quake times. That way the passing of time changes the key only when a
// quake changes its alpha step or comes into or out of the list.
void WorldMapWindow::drawKeptHazards(QPainter& canvas)
{
    const bool volcanoesOn = layerEnabled[LayerVolcanoes] && !volcanoes.empty();
    const bool quakesOn = layerEnabled[LayerQuakes] && !quakes.empty();
    if (!volcanoesOn && !quakesOn)
        return;
    auto drawing = std::make_shared<HazardDrawing>();
    drawing->view = viewport();
    if (volcanoesOn)
        drawing->volcanoes = volcanoes;
    if (quakesOn) {
        const int64_t now = frameNowMs_;
        for (const QuakeMarker& quake : quakes) {
            // While the time machine is on, a quake after its clock has not happened yet.
            if (timeMachine && quake.timeMs >= 1 && quake.timeMs > now)
                continue;
            // Magnitude 5 gives a radius of 5 * 1.6 + 2.5 = 10.5. The pulsing ring in
            // drawFixedLayers starts from the same formula, so change both together.
            drawing->quakes.push_back({quake.lat, quake.lon, quake.magnitude * 1.6 + 2.5, quakeAlpha(now, quake.timeMs)});
        }
    }
    std::vector<double> key = viewKey();
    KeyMix mix;
    for (const VolcanoMarker& volcano : drawing->volcanoes) {
        mix.add(GeoPoint{volcano.lon, volcano.lat});
        // Hashes the resulting colour and not the text, so a rewording that maps to the same
        // colour does not cause a redraw.
        mix.add(double(volcanoColour(volcano.colorCode).rgba()));
    }
    for (const HazardDrawing::Disc& disc : drawing->quakes) {
        mix.add(GeoPoint{disc.lon, disc.lat});
        // Puts radius and alpha into one number: 10.5 at alpha 160 becomes 160010.5. They stay
        // distinct as long as radii are below 1000.
        mix.add(disc.radius + 1000.0 * disc.alpha);
    }
    mix.appendTo(key);
    if (keptLayerHolds(keptHazards_, key)) {
        drawKeptLayer(canvas, keptHazards_, std::move(key), false, {}, true);
        return;
    }
    drawKeptLayer(canvas, keptHazards_, std::move(key), false,
                  keptDrawing(std::shared_ptr<const HazardDrawing>(drawing), drawing->view, paintHazards), true);
}

void WorldMapWindow::drawFixedLayers(QPainter& canvas)
{
    const double pulse = framePulse_;
    const UiPalette& palette = uiPalette();
    float x = 0.0f;
    float y = 0.0f;
    // Writes the shared x and y as a side effect; the drawing after a successful test uses them,
    // so no other projection may come in between.
    const auto onScreen = [&](double lat, double lon, float margin) {
        return project(lon, lat, x, y) && isOnScreen(x, y, margin);
    };
    drawKeptFleet(canvas);
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setPen(Qt::NoPen);
    // The upper bound matters as well as the sign, since the index must fit the list as it is now.
    if (hoveredCountry >= 0 && hoveredCountry < int(countriesFine.size())) {
        // All rings go into one path, so the translucent fill is laid down once. With the path's
        // default odd-even rule, a ring inside another is left as a hole.
        QPainterPath outline;
        for (const GeoRing& ring : countriesFine[std::size_t(hoveredCountry)].rings)
            outline.addPath(geoPath(ring, true));
        canvas.fillPath(outline, withAlpha(palette.accent, 20));
        canvas.strokePath(outline, QPen(palette.accent, 1.4));
    }
    drawKeptHazards(canvas);
    if (layerEnabled[LayerQuakes]) {
        // The young quakes' rings grow while they fade, so they are drawn in every frame.
        const int64_t now = frameNowMs_;
        canvas.setBrush(Qt::NoBrush);
        for (const QuakeMarker& quake : quakes) {
            // Rings are for quakes of known time, already past on the frame's clock and under
            // three hours old.
            if (quake.timeMs < 1 || quake.timeMs > now || now - quake.timeMs >= 3 * kHourMs)
                continue;
            if (!onScreen(quake.lat, quake.lon, kMarkerMargin))
                continue;
            // The pulse drives fade and growth together: at 0 the ring sits on the disc's edge
            // with alpha 144, and at 1 it is 9 wider and invisible.
            canvas.setPen(QPen(withAlpha(argb(kQuakeRing), int((1.0 - pulse) * 144.0)), 1.2));
            const double ring = quake.magnitude * 1.6 + 2.5 + 9.0 * pulse;
            canvas.drawEllipse(QPointF(x, y), ring, ring);
        }
        canvas.setPen(Qt::NoPen);
    }
    if (layerEnabled[LayerStorms]) {
        for (const StormTrack& storm : storms) {
            // Cone and forecast come before the position test, so they still show when the storm's
            // centre is out of view.
            if (!storm.cone.empty()) {
                const QPainterPath cone = geoPath(storm.cone, true, false);
                canvas.fillPath(cone, withAlpha(palette.accent, 34));
                canvas.strokePath(cone, QPen(withAlpha(palette.accent, 153), 1.0));
            }
            if (!storm.forecast.empty())
                canvas.strokePath(geoPath(storm.forecast, false, false), QPen(withAlpha(palette.negative, 200), 1.3));
            if (!onScreen(storm.lat, storm.lon, kMarkerMargin))
                continue;
            // A category of 0 or below gives the smallest ring, 4, and category 3 gives 9.4. The
            // halo then breathes between 3 and 6 beyond it, so from 12.4 to 15.4 for category 3.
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

// Follows the same path as drawKeptFleet: filter, hash, reuse the kept image on a match, otherwise
// copy for the pool. All shown layers share one image, so a change in one redraws them all.
void WorldMapWindow::drawPointLineOverlays(QPainter& canvas)
{
    const double zoom = activeZoom();
    // Points into overlayLayers, so it is good only within this call; the pool gets copies
    // instead.
    std::vector<const OverlayLayer*> shown;
    for (const OverlayLayer& layer : overlayLayers) {
        // At exactly 1.8 a detail-only layer is already shown. Layers without data are dropped, so
        // they cannot cause an empty image to be drawn.
        if (layer.enabled && !layer.isPolygon && !(layer.detailOnly && zoom < kDetailZoom)
            && !(layer.isLine ? layer.shapes.empty() : layer.points.empty()))
            shown.push_back(&layer);
    }
    if (shown.empty())
        return;
    std::vector<double> key = viewKey();
    KeyMix mix;
    for (const OverlayLayer* layer : shown) {
        mix.add(double(layer->color));
        mix.add(layer->radius);
        if (layer->isLine) {
            for (const std::vector<GeoPoint>& line : layer->shapes) {
                // The length separates neighbouring lines; otherwise a point moved from the end of
                // one to the start of the next would leave the hash unchanged.
                mix.add(double(line.size()));
                for (const GeoPoint& point : line)
                    mix.add(point);
            }
            continue;
        }
        // The copy loop below works out the same stride again. Both must keep using the same
        // budget, or the key would describe other points than those drawn.
        const int stride = decimationStride(int(layer->points.size()), kOverlayPointBudget);
        for (std::size_t i = 0; i < layer->points.size(); i += std::size_t(stride)) {
            mix.add(layer->points[i]);
            mix.add(i < layer->pointHeadings.size() ? layer->pointHeadings[i] : -1.0);
        }
    }
    mix.appendTo(key);
    if (keptLayerHolds(keptOverlays_, key)) {
        drawKeptLayer(canvas, keptOverlays_, std::move(key), false, {}, true);
        return;
    }
    auto drawings = std::make_shared<std::vector<OverlayDrawing>>();
    for (const OverlayLayer* layer : shown) {
        OverlayDrawing d;
        d.color = layer->color;
        d.radius = layer->radius;
        d.isLine = layer->isLine;
        if (layer->isLine) {
            d.lines = layer->shapes;
        } else {
            const int stride = decimationStride(int(layer->points.size()), kOverlayPointBudget);
            for (std::size_t i = 0; i < layer->points.size(); i += std::size_t(stride)) {
                d.points.push_back(layer->points[i]);
                // Fills the headings for every copied point or for none, so they keep the same
                // index as the points. An empty list tells paintOverlays that the layer has no
                // icons.
                if (!layer->pointHeadings.empty())
                    d.headings.push_back(i < layer->pointHeadings.size() ? layer->pointHeadings[i] : -1.0f);
            }
        }
        drawings->push_back(std::move(d));
    }
    const MapViewport view = viewport();
    drawKeptLayer(canvas, keptOverlays_, std::move(key), false,
                  keptDrawing(std::shared_ptr<const std::vector<OverlayDrawing>>(drawings), view,
                              [view](QPainter& painter, const std::vector<OverlayDrawing>& overlays) {
                                  paintOverlays(painter, view, overlays);
                              }),
                  true);
}

} // namespace veltrane
