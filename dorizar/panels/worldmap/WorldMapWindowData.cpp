// The map's data: the overlay layers and their reader, the stored view state, and the
// readers of the live feeds, the static sets and the two market feeds.
#include "panels/worldmap/WorldMapWindow.h"

#include "services/SettingsBehind.h"
#include "marketdata/DepthBook.h"
#include "marketdata/PanelDataFetcher.h"
#include "services/Logger.h"
#include "services/PoolTask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace veltrane {
namespace {

constexpr int kOverlayFetchTimeoutMs = 9000;
// The distance test is strict. One degree of latitude is about 111 km, so a vessel one degree due
// north of a point counts and one two degrees north, about 222 km, does not.
constexpr double kChokepointRadiusKm = 200.0;

// These names are the stored form of the view state, and saveViewState and restoreViewState share
// them. Changing one leaves the value saved under the old name unread.
constexpr char kViewStateGroup[] = "worldmap";
constexpr char kViewGlobeKey[] = "globe";
constexpr char kViewChoroKey[] = "choro";
constexpr char kViewLayerKey[] = "layer_%1";
constexpr char kViewOverlayKeyPrefix[] = "gl_";
constexpr char kViewGroupKey[] = "grp_%1";

// The dot is not ASCII, so both joiners go through QString::fromUtf8 where they are used.
// QLatin1String would turn its bytes into separate characters.
constexpr char kMiddleDotJoin[] = " \u00b7 ";
constexpr char kTooltipJoin[] = "  \u00b7  ";
// Stands in for the program list when a listed vessel names no programs, so that a marked vessel
// still has a text to show. See parseSanctionedVessels.
constexpr char kSanctionedText[] = "SANCTIONED";

struct Chokepoint {
    double lat;
    double lon;
};

// Latitude comes first here, while GeoPoint is filled longitude first. readVessels tests each
// vessel against this whole table, so every added entry costs one more distance per vessel.
constexpr Chokepoint kChokepoints[] = {
    {26.57, 56.25}, {30.0, 32.55}, {1.43, 102.5}, {9.08, -79.68}, {12.6, 43.42}, {41.0, 29.0}, {36.0, -5.6},
};

// The gate for positions read from the feeds. The limits are inclusive, so 90 and -180 pass. The
// isfinite tests come first to make the refusal of NaN and infinity explicit.
bool dataInRange(double lat, double lon)
{
    return std::isfinite(lat) && std::isfinite(lon) && std::fabs(lat) <= 90.0 && std::fabs(lon) <= 180.0;
}

// "a or b": the key a when it holds a number, else b when it does, else 0.
double numberOr(const QJsonObject& item, const char* first, const char* second)
{
    const QJsonValue a = item.value(QLatin1String(first));
    // The test is on the type, not on truth: a first key holding 0 wins over the second. With
    // "current_kp" null and "kp" 3, the result is 3.
    if (a.isDouble())
        return a.toDouble();
    const QJsonValue b = item.value(QLatin1String(second));
    return b.isDouble() ? b.toDouble() : 0.0;
}

// Keeps a missing reading apart from a real 0, which numberOr cannot do. Callers must test with
// std::isnan, because NaN compares unequal to itself.
double numberOrNaN(const QJsonObject& item, const char* key)
{
    const QJsonValue value = item.value(QLatin1String(key));
    return value.isDouble() ? value.toDouble() : std::numeric_limits<double>::quiet_NaN();
}

// Cuts toward zero: 1234.9 gives 1234 and -1.7 gives -1. NaN and infinity give 0.
int64_t truncatedMs(double value)
{
    if (!std::isfinite(value))
        return 0;
    // Converting a double outside the int64_t range is undefined behaviour. The bound of 9.0e18
    // lies inside the type's limit of about 9.22e18, so the cast that follows is defined.
    return int64_t(std::clamp(value, -9.0e18, 9.0e18));
}

// Returns nullopt for text that does not parse and also for a root that is an array. An empty
// object is a result of its own, so callers can tell "nothing to report" from "unreadable".
std::optional<QJsonObject> rootObject(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

// [lat, lon] pairs; entries that are not a pair of in-range numbers are dropped.
std::vector<GeoPoint> latLonPoints(const QJsonArray& entries)
{
    // The input order is latitude first and GeoPoint takes longitude first, so each pair is
    // swapped: [30, 32.5] becomes GeoPoint{32.5, 30}. Further numbers in an entry are ignored. The
    // result can be shorter than the input, so callers check its size.
    std::vector<GeoPoint> points;
    points.reserve(std::size_t(entries.size()));
    for (const QJsonValue& entry : entries) {
        const QJsonArray pair = entry.toArray();
        if (pair.size() < 2)
            continue;
        const double lat = pair.at(0).toDouble();
        const double lon = pair.at(1).toDouble();
        if (dataInRange(lat, lon))
            points.push_back(GeoPoint{lon, lat});
    }
    return points;
}

// The limit counts strings taken, not array positions: [1, "A", "B", "C", "D"] with limit 3 gives
// A, B and C. Pass the largest int for no practical limit.
QString joinedStrings(const QJsonArray& values, const QString& separator, int limit)
{
    QStringList parts;
    for (const QJsonValue& value : values) {
        if (parts.size() >= limit)
            break;
        if (value.isString())
            parts.append(value.toString());
    }
    return parts.join(separator);
}

// Numbers are rounded to whole ones, so 230.4 reads "230". A missing key, null, boolean or nested
// value gives an empty string, which readOverlayData uses to leave the field out.
QString tooltipValueText(const QJsonValue& value)
{
    if (value.isDouble())
        return QString::number(value.toDouble(), 'f', 0);
    if (value.isString())
        return value.toString();
    return {};
}

// Marks a vessel whose IMO number is under sanctions; clears the mark otherwise.
bool markSanctioned(VesselMarker& vessel, const QHash<QString, QString>& sanctioned)
{
    // An empty number goes straight to the end iterator, so a vessel without one can never match,
    // even if the table held an empty key.
    const auto programs = vessel.imo.isEmpty() ? sanctioned.constEnd() : sanctioned.constFind(vessel.imo);
    vessel.sanctioned = programs != sanctioned.constEnd();
    // The iterator is read only when the lookup found something, since the end iterator must not
    // be dereferenced. The other branch wipes the text of an earlier match.
    vessel.sanctionPrograms = vessel.sanctioned ? *programs : QString();
    return vessel.sanctioned;
}

// Uses only its argument and constants, so onFeedFetched can run it on the pool as well as inline.
// The result reaches the window through applyVessels, which also sets the sanction marks.
VesselBatch readVessels(const QByteArray& body)
{
    const std::optional<QJsonObject> root = rootObject(body);
    if (!root)
        return {};
    VesselBatch batch;
    // Set as soon as the root is an object. A body without a "vessels" array is therefore a valid,
    // empty batch that clears the map, while an unreadable body leaves the shown vessels alone.
    batch.valid = true;
    const QJsonArray items = root->value(QLatin1String("vessels")).toArray();
    batch.vessels.reserve(std::size_t(items.size()));
    for (const QJsonValue& value : items) {
        const QJsonObject item = value.toObject();
        VesselMarker vessel;
        vessel.lat = item.value(QLatin1String("latitude")).toDouble();
        vessel.lon = item.value(QLatin1String("longitude")).toDouble();
        if (!dataInRange(vessel.lat, vessel.lon))
            continue;
        vessel.isLng = item.value(QLatin1String("is_lng")).toBool(false);
        vessel.shipName = item.value(QLatin1String("ship_name")).toString().trimmed();
        vessel.shipType = item.value(QLatin1String("ship_type")).toString().trimmed();
        const QJsonValue heading = item.value(QLatin1String("heading_deg"));
        // -1 means that no heading was given. 0 cannot serve for that, as it is due north; the
        // speed below uses the same marker, since 0 is a vessel at rest.
        vessel.headingDeg = heading.isDouble() ? heading.toDouble() : -1.0;
        const QJsonValue velocity = item.value(QLatin1String("velocity_kn"));
        vessel.velocityKn = velocity.isDouble() ? velocity.toDouble() : -1.0;
        const QJsonValue imo = item.value(QLatin1String("imo"));
        // The feed may send the number as a JSON number or as text. Both end as text because the
        // sanctions table is keyed by strings; a value of another type gives an empty string,
        // which never matches.
        vessel.imo = imo.isDouble() ? QString::number(imo.toInteger()) : imo.toString();
        batch.vessels.push_back(std::move(vessel));
    }
    // any_of stops at the first point in reach, so a vessel near two points is counted once. The
    // count is made here, not in applyVessels, so that for a large body the distance work stays on
    // the pool too.
    batch.nearChokepoints = int(std::count_if(batch.vessels.begin(), batch.vessels.end(), [](const VesselMarker& vessel) {
        return std::any_of(std::begin(kChokepoints), std::end(kChokepoints), [&vessel](const Chokepoint& point) {
            return greatCircleKm(vessel.lat, vessel.lon, point.lat, point.lon) < kChokepointRadiusKm;
        });
    }));
    return batch;
}

// Works as readVessels does: no window state is touched, and valid tells an empty list from an
// unreadable body. applyWildfires takes the result over.
FireBatch readWildfires(const QByteArray& body)
{
    const std::optional<QJsonObject> root = rootObject(body);
    if (!root)
        return {};
    FireBatch batch;
    batch.valid = true;
    const QJsonArray items = root->value(QLatin1String("wildfires")).toArray();
    batch.fires.reserve(std::size_t(items.size()));
    for (const QJsonValue& value : items) {
        const QJsonObject item = value.toObject();
        const FireMarker fire{item.value(QLatin1String("lat")).toDouble(), item.value(QLatin1String("lon")).toDouble(),
                              item.value(QLatin1String("frp")).toDouble()};
        if (dataInRange(fire.lat, fire.lon))
            batch.fires.push_back(fire);
    }
    return batch;
}

// One reader for the static site sets. arrayKey picks the list and tagKey the field that becomes
// the tag: the operator for plants and terminals, the IATA code for airports. A missing list gives
// an empty vector, which replaces the set held before.
std::vector<SiteMarker> readSites(const QJsonObject& root, const char* arrayKey, const char* tagKey)
{
    const QJsonArray items = root.value(QLatin1String(arrayKey)).toArray();
    std::vector<SiteMarker> sites;
    sites.reserve(std::size_t(items.size()));
    for (const QJsonValue& value : items) {
        const QJsonObject item = value.toObject();
        SiteMarker site;
        site.lat = item.value(QLatin1String("lat")).toDouble();
        site.lon = item.value(QLatin1String("lon")).toDouble();
        site.tag = item.value(QLatin1String(tagKey)).toString();
        site.name = item.value(QLatin1String("name")).toString();
        if (dataInRange(site.lat, site.lon))
            sites.push_back(site);
    }
    return sites;
}

// Symbols from backend files go onto the symbol bus: only plain ticker text is taken.
QHash<QString, QString> readSymbolTable(const QJsonObject& table, bool upperKeys, const char* what)
{
    // With upperKeys set, keys that differ only in case fall together and the one met last stays.
    // Without it a key is kept exactly as written, so later lookups must use the same spelling.
    QHash<QString, QString> out;
    for (auto it = table.begin(); it != table.end(); ++it) {
        const QString symbol = it.value().toString().trimmed();
        // A blank symbol is skipped without a word, while an unusable one is logged. The logged
        // key is cut to 40 characters to keep a long one from filling the log.
        if (symbol.isEmpty())
            continue;
        if (!isMapTickerText(symbol)) {
            logFormat(LogLevel::Warn, "world map: {} entry {} has an unusable symbol, skipped", what,
                      it.key().left(40).toStdString());
            continue;
        }
        out.insert(upperKeys ? it.key().toUpper() : it.key(), symbol);
    }
    return out;
}

} // namespace

// Accepts 1 to 16 characters from the set below. Nothing is converted: "AB-C" passes, while "ab-c"
// and "AB C" fail, so a caller that wants to allow small letters must raise them first.
bool isMapTickerText(const QString& symbol)
{
    if (symbol.isEmpty() || symbol.size() > 16)
        return false;
    return std::all_of(symbol.begin(), symbol.end(), [](QChar c) {
        // Comparing code units with ASCII ranges keeps out letters and digits of other scripts,
        // which QChar::isUpper or isDigit would let in.
        const char16_t u = c.unicode();
        return (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'.' || u == u'^' || u == u'=' ||
               u == u'/' || u == u'-';
    });
}

// ---- overlay layers ----

namespace {

// Turns a body into drawable data from the layer's keys and flags alone. It may run on the pool,
// so it must not reach into the window; severityWeight, which it calls, depends only on its text.
// For points, tooltips and headings are either empty or as long as points; for polygons, values is
// as long as shapes.
OverlayData readOverlayData(const OverlayLayer& layer, const QByteArray& body)
{
    const std::optional<QJsonObject> root = rootObject(body);
    if (!root)
        return {};
    OverlayData data;
    data.valid = true;
    const QJsonArray items = root->value(layer.arrayKey).toArray();

    if (layer.isPolygon || layer.isLine) {
        // A line needs two vertices and a polygon three. The raw count is checked first to spare
        // the conversion, then the count of usable ones: a ring of three with one latitude of 95
        // is left with two and is dropped.
        const std::size_t minimum = layer.isLine ? 2 : 3;
        std::vector<float> raw;
        float largest = 0.0f;
        for (const QJsonValue& value : items) {
            const QJsonObject item = value.toObject();
            const QJsonArray ring = item.value(layer.shapeKey).toArray();
            if (std::size_t(ring.size()) < minimum)
                continue;
            // Unusable vertices go before the count is checked, as a point's position does.
            std::vector<GeoPoint> points = latLonPoints(ring);
            if (points.size() < minimum)
                continue;
            // The weight and the shape are added in the same pass, after the last skip, so that
            // index i means the same polygon in both lists. A skip placed between the two would
            // shift every later weight.
            if (layer.isPolygon) {
                const QJsonValue v = item.value(layer.valueKey);
                // A missing severity text still gets the middle weight from severityWeight,
                // whereas a missing number counts as 0.
                float weight = layer.severityText ? WorldMapWindow::severityWeight(v.toString()) : float(v.toDouble());
                // A double too large for a float can turn into infinity. As the largest weight it
                // would press all finite ones to 0 and give infinity over infinity, NaN, for
                // itself.
                if (!std::isfinite(weight))
                    weight = 0.0f;
                largest = std::max(largest, weight);
                raw.push_back(weight);
            }
            data.shapes.push_back(std::move(points));
        }
        // Numeric weights can be scaled only now, when the largest of the whole answer is known:
        // 0, 2 and 4 become 0, 0.5 and 1. If none is above zero there is nothing to divide by, and
        // each polygon gets 0.5. Severity texts already lie between 0 and 1 and are not scaled, so
        // one mild alert does not show as a strong one.
        if (layer.isPolygon) {
            data.values.reserve(raw.size());
            for (float weight : raw) {
                // A weight is an alpha: negative or oversized values would paint wrongly.
                const float normalised = layer.severityText ? weight : (largest > 0.0f ? weight / largest : 0.5f);
                data.values.push_back(std::clamp(normalised, 0.0f, 1.0f));
            }
        }
        return data;
    }

    data.points.reserve(std::size_t(items.size()));
    for (const QJsonValue& value : items) {
        const QJsonObject item = value.toObject();
        double lat = 0.0;
        double lon = 0.0;
        if (layer.geoJsonFeatures) {
            const QJsonArray coords =
                item.value(QLatin1String("geometry")).toObject().value(QLatin1String("coordinates")).toArray();
            if (coords.size() < 2)
                continue;
            // GeoJSON puts longitude first, the reverse of the pairs that latLonPoints reads.
            lon = coords.at(0).toDouble();
            lat = coords.at(1).toDouble();
        } else {
            // The keys are chosen by presence, not by value: a "lat" that is there but holds no
            // number gives 0, and "latitude" is then not consulted.
            lat = item.contains(QLatin1String("lat")) ? item.value(QLatin1String("lat")).toDouble()
                                                      : item.value(QLatin1String("latitude")).toDouble();
            lon = item.contains(QLatin1String("lon"))   ? item.value(QLatin1String("lon")).toDouble()
                  : item.contains(QLatin1String("lng")) ? item.value(QLatin1String("lng")).toDouble()
                                                        : item.value(QLatin1String("longitude")).toDouble();
        }
        // Missing coordinates read as 0, 0, so that exact position is taken as "no position". A
        // point on the equator or on the zero meridian alone is kept.
        if (!dataInRange(lat, lon) || (lat == 0.0 && lon == 0.0))
            continue;
        data.points.push_back(GeoPoint{lon, lat});
        // Everything below adds one entry for the point just stored, with placeholders where a
        // field is missing. Skipping a point from here on would tie later tooltips and headings to
        // the wrong points.
        if (!layer.tooltipNameKey.isEmpty()) {
            QString title = item.value(layer.tooltipNameKey).toString().trimmed();
            if (title.isEmpty())
                title = layer.label;
            QStringList details;
            for (const auto& [prefix, key] : layer.tooltipFields) {
                const QString text = tooltipValueText(item.value(key));
                if (!text.isEmpty())
                    details.append(prefix + text);
            }
            // With no usable detail the second text is empty and the title stands alone.
            data.tooltips.emplace_back(title, details.join(QString::fromUtf8(kTooltipJoin)));
        }
        if (!layer.headingKey.isEmpty()) {
            const QJsonValue heading = item.value(layer.headingKey);
            // -1 marks an unknown heading, so that the point keeps its place in the list.
            data.headings.push_back(heading.isDouble() ? float(heading.toDouble()) : -1.0f);
        }
    }
    return data;
}


} // namespace


// Fills overlayLayers, and the order of the calls fixes each layer's index, by which
// setOverlayLayerEnabled and the fetch answers find it. Labels matter as well: the tooltip setup
// matches on them and the saved on/off state is stored under them. Call it before
// restoreViewState, which walks the layers that exist at that time.
void WorldMapWindow::registerOverlayLayers()
{
    // Builds the path of a live feed, so live("buoys") gives "/api/panels/world-map/buoys". The
    // layers read from "/map-data/" spell out their path.
    const auto live = [](const char* name) { return QStringLiteral("/api/panels/world-map/") + QLatin1String(name); };
    addPointLayer(QStringLiteral("FLIGHTS"), live("flights"), QStringLiteral("flights"), 0xFFC8E0FF, 0.9f, false);
    addPointLayer(QStringLiteral("BUOYS"), live("buoys"), QStringLiteral("buoys"), 0xFF4AC8C8, 1.3f, false);
    addPointLayer(QStringLiteral("STORM RPTS"), live("storm-reports"), QStringLiteral("reports"), 0xFFFFE04A, 1.7f,
                  false);
    addPointLayer(QStringLiteral("METAR"), live("metar"), QStringLiteral("metars"), 0xFF90B0D0, 1.7f, false);
    addPointLayer(QStringLiteral("RIVER GAUGES"), live("river-gauges"), QStringLiteral("gauges"), 0xFF3A9AFF, 2.0f,
                  false);
    addPointLayer(QStringLiteral("TIDE STN"), live("tide-stations"), QStringLiteral("stations"), 0xFF4AC8A0, 2.0f,
                  false);
    addPointLayer(QStringLiteral("NASA EONET"), live("eonet"), QStringLiteral("events"), 0xFFFF8A3A, 2.4f, false);
    addPointLayer(QStringLiteral("TSUNAMI"), live("tsunamis"), QStringLiteral("events"), 0xFFFF3A3A, 3.0f, false);
    addPointLayer(QStringLiteral("POWER PLANTS"), QStringLiteral("/map-data/power-plants.json"),
                  QStringLiteral("plants"), 0xFFC09050, 1.1f, true);
    addPolygonLayer(QStringLiteral("DROUGHT"), live("drought"), QStringLiteral("polygons"), QStringLiteral("ring"),
                    QStringLiteral("intensity"), false, 0xFFD09030);
    // The one polygon layer whose weight comes from a severity word; DROUGHT above sends a number
    // instead.
    addPolygonLayer(QStringLiteral("WX ALERTS"), live("alerts"), QStringLiteral("alerts"), QStringLiteral("polygon"),
                    QStringLiteral("severity"), true, 0xFFFF4A4A);
    addLineLayer(QStringLiteral("PIPELINES"), QStringLiteral("/map-data/pipelines.json"), QStringLiteral("pipelines"),
                 QStringLiteral("line"), 0xFFC88A4A);
    addResourceLineLayer(QStringLiteral("SUBSEA CABLES"), QStringLiteral(":/world/submarine-cables.json"), 0xFF7A8AB0,
                         false);
    // QRgb holds alpha in its top byte. 0xC8 is 200 of 255, so these borders and the rivers below
    // are partly see-through, while the cables above are opaque.
    addResourceLineLayer(QStringLiteral("ADMIN-1"), QStringLiteral(":/world/admin1-50m.json"), 0xC83A3E46, true);
    addResourceLineLayer(QStringLiteral("RIVERS"), QStringLiteral(":/world/rivers-50m.json"), 0xC8466A9A, true);
    addPointLayer(QStringLiteral("CITIES"), QStringLiteral("/map-data/populated-places-50m.json"),
                  QStringLiteral("features"), 0xFFE0D09A, 1.0f, true);
    // Applies to the layer added last, so it must stay directly behind the CITIES call. Without
    // the flag the reader would look for coordinates at the top of each feature and find none.
    overlayLayers.back().geoJsonFeatures = true;

    using Fields = std::vector<std::pair<QString, QString>>;
    // The first argument after the label names the field for the title; the pairs give a prefix
    // and a field, in display order. An empty prefix shows the value bare, as in "France  ·  alt
    // 10500  ·  spd 230  ·  hdg 90".
    setLayerTooltip(QStringLiteral("FLIGHTS"), QStringLiteral("callsign"),
                    Fields{{QString(), QStringLiteral("origin_country")},
                           {QStringLiteral("alt "), QStringLiteral("altitude_m")},
                           {QStringLiteral("spd "), QStringLiteral("velocity_mps")},
                           {QStringLiteral("hdg "), QStringLiteral("heading_deg")}});
    setLayerTooltip(QStringLiteral("BUOYS"), QStringLiteral("station"),
                    Fields{{QStringLiteral("wave "), QStringLiteral("wave_h_m")},
                           {QStringLiteral("wind "), QStringLiteral("wind_kt")}});
    setLayerTooltip(QStringLiteral("METAR"), QStringLiteral("name"),
                    Fields{{QStringLiteral("temp "), QStringLiteral("temp_c")}});
    setLayerTooltip(QStringLiteral("RIVER GAUGES"), QStringLiteral("name"),
                    Fields{{QStringLiteral("stage "), QStringLiteral("stage")}});
    setLayerTooltip(QStringLiteral("TIDE STN"), QStringLiteral("name"),
                    Fields{{QStringLiteral("lvl "), QStringLiteral("level_m")}});
    setLayerTooltip(QStringLiteral("NASA EONET"), QStringLiteral("title"),
                    Fields{{QString(), QStringLiteral("category")}});
    setLayerTooltip(QStringLiteral("TSUNAMI"), QStringLiteral("title"),
                    Fields{{QStringLiteral("M"), QStringLiteral("magnitude")}});
    // Must be in place before the first answer arrives: ingestOverlayLayer copies the key when a
    // body comes in, and without it no headings are read.
    for (OverlayLayer& layer : overlayLayers) {
        if (layer.label == QLatin1String("FLIGHTS"))
            layer.headingKey = QStringLiteral("heading_deg");
    }
}

namespace {

// Sets what all fetched layers share. The caller adds the fields of its kind and hands the record
// to addFetchedLayer.
OverlayLayer fetchedLayerRecord(const QString& label, const QString& path, const QString& arrayKey, QRgb color)
{
    OverlayLayer layer;
    layer.label = label;
    layer.path = path;
    layer.arrayKey = arrayKey;
    layer.color = color;
    return layer;
}

} // namespace

void WorldMapWindow::addPointLayer(const QString& label, const QString& path, const QString& arrayKey, QRgb color,
                                   float radius, bool isStatic)
{
    OverlayLayer layer = fetchedLayerRecord(label, path, arrayKey, color);
    layer.radius = radius;
    layer.isStatic = isStatic;
    addFetchedLayer(std::move(layer));
}

void WorldMapWindow::addPolygonLayer(const QString& label, const QString& path, const QString& arrayKey,
                                     const QString& shapeKey, const QString& valueKey, bool severityText, QRgb color)
{
    OverlayLayer layer = fetchedLayerRecord(label, path, arrayKey, color);
    layer.isPolygon = true;
    layer.shapeKey = shapeKey;
    layer.valueKey = valueKey;
    layer.severityText = severityText;
    addFetchedLayer(std::move(layer));
}

void WorldMapWindow::addLineLayer(const QString& label, const QString& path, const QString& arrayKey,
                                  const QString& shapeKey, QRgb color)
{
    // Always static, unlike point layers, where the caller decides. No value key is set, since the
    // reader collects weights for polygons only.
    OverlayLayer layer = fetchedLayerRecord(label, path, arrayKey, color);
    layer.isLine = true;
    layer.isStatic = true;
    layer.shapeKey = shapeKey;
    addFetchedLayer(std::move(layer));
}

// The last step for every fetched layer. The fetcher is a child of the window, so Qt deletes it
// with the window, and the layer holds a plain pointer that it must not delete.
void WorldMapWindow::addFetchedLayer(OverlayLayer layer)
{
    auto* fetcher = new PanelDataFetcher(this);
    layer.fetcher = fetcher;
    // The place the layer is about to take, read before the push. The handler keeps this index and
    // not a pointer, because a growing vector moves its elements. Removing or reordering layers
    // later would send answers to the wrong one.
    const int index = int(overlayLayers.size());
    connect(fetcher, &PanelDataFetcher::fetched, this,
            [this, index](const QByteArray& body) { ingestOverlayLayer(index, body); });
    overlayLayers.push_back(std::move(layer));
}

// Describes a line layer from a built-in resource. No fetcher is created and no answer is
// connected, so its shapes do not come through ingestOverlayLayer.
void WorldMapWindow::addResourceLineLayer(const QString& label, const QString& resourcePath, QRgb color, bool detailOnly)
{
    OverlayLayer layer;
    layer.label = label;
    layer.color = color;
    layer.isLine = true;
    layer.isStatic = true;
    layer.detailOnly = detailOnly;
    layer.path = resourcePath;
    overlayLayers.push_back(std::move(layer));
}

void WorldMapWindow::setLayerTooltip(const QString& label, const QString& titleKey,
                                     const std::vector<std::pair<QString, QString>>& fields)
{
    // Changes the first layer with exactly this label and stops. An unknown label changes nothing
    // and gives no sign, so a label renamed at its registration must be renamed in this call too.
    for (OverlayLayer& layer : overlayLayers) {
        if (layer.label == label) {
            layer.tooltipNameKey = titleKey;
            layer.tooltipFields = fields;
            return;
        }
    }
}

// Searches inside the text without regard to case, strongest word first, so "Moderate to severe"
// gives 0.8 and not 0.55. Text with none of the words, also an empty one, gets 0.45, between minor
// and moderate.
float WorldMapWindow::severityWeight(const QString& text)
{
    const QString lower = text.toLower();
    if (lower.contains(QLatin1String("extreme")))
        return 1.0f;
    if (lower.contains(QLatin1String("severe")))
        return 0.8f;
    if (lower.contains(QLatin1String("moderate")))
        return 0.55f;
    if (lower.contains(QLatin1String("minor")))
        return 0.3f;
    return 0.45f;
}

// First half of the path of an overlay answer: copy the keys, take a serial, read the body inline
// or on the pool. applyOverlayData is the second half in both cases.
void WorldMapWindow::ingestOverlayLayer(int index, const QByteArray& body)
{
    if (index < 0 || index >= int(overlayLayers.size()))
        return;
    // Only the keys travel: the layer's own data stay with the GUI thread.
    OverlayLayer recipe;
    const OverlayLayer& layer = overlayLayers[std::size_t(index)];
    // Each field that readOverlayData uses has to be copied here. One that is added to the reader
    // but not to this list would keep its default there, with no error.
    recipe.label = layer.label;
    recipe.arrayKey = layer.arrayKey;
    recipe.geoJsonFeatures = layer.geoJsonFeatures;
    recipe.isPolygon = layer.isPolygon;
    recipe.isLine = layer.isLine;
    recipe.severityText = layer.severityText;
    recipe.shapeKey = layer.shapeKey;
    recipe.valueKey = layer.valueKey;
    recipe.tooltipNameKey = layer.tooltipNameKey;
    recipe.tooltipFields = layer.tooltipFields;
    recipe.headingKey = layer.headingKey;
    // Each answer gets the next number for its layer. If a large body takes 1 and a small one
    // takes 2 while the first is still being read, applyOverlayData later finds 1 against 2 and
    // drops the older result.
    const uint64_t serial = ++overlayReadSerial_[index];
    if (body.size() <= kInlineReadBytes) {
        applyOverlayData(index, serial, readOverlayData(recipe, body));
        return;
    }
    // The work on the pool owns its recipe and its body, so it does not depend on overlayLayers,
    // which may change meanwhile. Only the second function touches the window.
    runOnPool(
        this, [recipe = std::move(recipe), body] { return readOverlayData(recipe, body); },
        [this, index, serial](OverlayData data) { applyOverlayData(index, serial, std::move(data)); });
}

void WorldMapWindow::applyOverlayData(int index, uint64_t serial, OverlayData data)
{
    // A later answer already read wins over an earlier one still on its way.
    if (!data.valid || overlayReadSerial_.value(index) != serial)
        return;
    OverlayLayer& layer = overlayLayers[std::size_t(index)];
    // The lists that belong together are replaced in one go, which keeps their indices in step. An
    // answer that is valid but empty clears the layer.
    if (layer.isPolygon || layer.isLine) {
        layer.shapes = std::move(data.shapes);
        layer.values = std::move(data.values);
    } else {
        layer.points = std::move(data.points);
        layer.pointTooltips = std::move(data.tooltips);
        layer.pointHeadings = std::move(data.headings);
    }
    requestRepaint();
}

// Asks only while the layer holds nothing, so switching a filled layer off and on again costs no
// request. A layer whose last answer was empty is asked again at the next switching on.
void WorldMapWindow::fetchOverlayLayerIfEmpty(OverlayLayer& layer)
{
    if (layer.fetcher != nullptr && layer.points.empty() && layer.shapes.empty())
        layer.fetcher->fetch(layer.path, kOverlayFetchTimeoutMs);
}

void WorldMapWindow::setOverlayLayerEnabled(int index, bool on)
{
    if (index < 0 || index >= int(overlayLayers.size()))
        return;
    OverlayLayer& layer = overlayLayers[std::size_t(index)];
    // Set before the fetch is started. The data stay in the layer when it is switched off, and the
    // repaint is needed in both directions.
    layer.enabled = on;
    if (on)
        fetchOverlayLayerIfEmpty(layer);
    requestRepaint();
}

// ---- view state ----

namespace {

// Pairs a settings key with the member it stores, so that saving and restoring run over one table
// and cannot drift apart.
struct ViewFlag {
    const char* key;
    bool WorldMapWindow::*field;
};

// A new switch needs one entry here to be both saved and restored. The key is what lies in the
// settings; the member can be renamed freely, the key cannot.
constexpr ViewFlag kViewFlags[] = {
    {"daynight", &WorldMapWindow::showDayNight},   {"brief", &WorldMapWindow::showMacroBrief},
    {"cot", &WorldMapWindow::showPositioning},     {"signals", &WorldMapWindow::showSignals},
    {"sessions", &WorldMapWindow::showSessions},   {"indexboard", &WorldMapWindow::showIndexBoard},
    {"ribbon", &WorldMapWindow::showQuoteRibbon},  {"alerts", &WorldMapWindow::showAlerts},
    {"tradeflows", &WorldMapWindow::showTradeFlows}, {"newspins", &WorldMapWindow::showNewsPins},
};

} // namespace

// Writes the whole state each time. The globe key is always among it, and restoreViewState takes
// its presence as proof that a state was saved.
void WorldMapWindow::saveViewState()
{
    SettingsBatch settings;
    settings.beginGroup(QLatin1String(kViewStateGroup));
    settings.setValue(QLatin1String(kViewGlobeKey), globeMode);
    for (const ViewFlag& flag : kViewFlags)
        settings.setValue(QLatin1String(flag.key), this->*flag.field);
    settings.setValue(QLatin1String(kViewChoroKey), choroplethMode);
    // Stored by number, such as "layer_0". Reordering the layers would give a saved state to a
    // different one, unlike the overlays below, which are stored by label.
    for (int i = 0; i < LayerCount; ++i)
        settings.setValue(QString::fromLatin1(kViewLayerKey).arg(i), layerEnabled[std::size_t(i)]);
    for (const OverlayLayer& layer : overlayLayers)
        settings.setValue(QLatin1String(kViewOverlayKeyPrefix) + layer.label, layer.enabled);
    for (std::size_t i = 0; i < groupCollapsed.size(); ++i)
        settings.setValue(QString::fromLatin1(kViewGroupKey).arg(i), groupCollapsed[i]);
    settings.endGroup();
}

void WorldMapWindow::restoreViewState()
{
    // As last saved: another map's close may still be on its way to the file.
    SettingsBatch settings;
    settings.beginGroup(QLatin1String(kViewStateGroup));
    // Nothing has been saved yet, so the built-in defaults stay. The group is closed on this way
    // out too, as each beginGroup needs its endGroup.
    if (!settings.contains(QLatin1String(kViewGlobeKey))) {
        settings.endGroup();
        return;
    }
    globeMode = settings.value(QLatin1String(kViewGlobeKey), globeMode).toBool();
    // The present value is passed as the default, so a switch added since the last save keeps its
    // built-in state.
    for (const ViewFlag& flag : kViewFlags)
        this->*flag.field = settings.value(QLatin1String(flag.key), this->*flag.field).toBool();
    // The stored number can be anything, so it is forced into the range 0 to 2 before it is used
    // as a mode.
    choroplethMode = std::clamp(settings.value(QLatin1String(kViewChoroKey), choroplethMode).toInt(), 0, 2);
    for (int i = 0; i < LayerCount; ++i) {
        bool& on = layerEnabled[std::size_t(i)];
        on = settings.value(QString::fromLatin1(kViewLayerKey).arg(i), on).toBool();
    }
    for (OverlayLayer& layer : overlayLayers) {
        layer.enabled = settings.value(QLatin1String(kViewOverlayKeyPrefix) + layer.label, layer.enabled).toBool();
        // A layer restored as enabled has no data yet, so its fetch starts here, as it would when
        // switched on by hand.
        if (layer.enabled)
            fetchOverlayLayerIfEmpty(layer);
    }
    for (std::size_t i = 0; i < groupCollapsed.size(); ++i)
        groupCollapsed[i] = settings.value(QString::fromLatin1(kViewGroupKey).arg(i), false).toBool();
    settings.endGroup();
}

// ---- feeds ----

void WorldMapWindow::onFeedFetched(MapFeed feed, const QByteArray& body)
{
    // The two market feeds go first because their parsers take the raw body and see to the repaint
    // themselves.
    if (feed == MapFeed::MacroIndices) {
        parseWorldMarkets(body);
        return;
    }
    if (feed == MapFeed::FxMatrix) {
        parseFxStrengths(body);
        return;
    }
    // The two big point sets: read on the pool when the answer is large.
    if (feed == MapFeed::Vessels) {
        // Taken when the answer arrives, not when the reading ends, so the order of arrival
        // decides which batch is kept. The inline way passes the same check in applyVessels.
        const uint64_t serial = ++vesselReadSerial_;
        if (body.size() <= kInlineReadBytes)
            applyVessels(serial, readVessels(body));
        else
            runOnPool(this, [body] { return readVessels(body); },
                      [this, serial](VesselBatch batch) { applyVessels(serial, std::move(batch)); });
        return;
    }
    if (feed == MapFeed::Wildfires) {
        const uint64_t serial = ++fireReadSerial_;
        if (body.size() <= kInlineReadBytes)
            applyWildfires(serial, readWildfires(body));
        else
            runOnPool(this, [body] { return readWildfires(body); },
                      [this, serial](FireBatch batch) { applyWildfires(serial, std::move(batch)); });
        return;
    }
    // The remaining feeds are read right here. An unreadable body ends the call before any parser
    // runs, so the last good data stay on the map.
    const std::optional<QJsonObject> parsed = rootObject(body);
    if (!parsed)
        return;
    const QJsonObject& root = *parsed;
    // Set by the feeds whose data go into the signals: events, earthquakes, storms and rates. A
    // new feed used by deriveSignals has to set it too, or the signals lag until another one
    // arrives.
    bool signalInput = false;
    bool repaint = true;
    switch (feed) {
    case MapFeed::Events:
        parseEvents(root);
        signalInput = true;
        break;
    case MapFeed::Earthquakes:
        parseEarthquakes(root);
        signalInput = true;
        break;
    case MapFeed::Storms:
        parseStorms(root);
        signalInput = true;
        break;
    case MapFeed::Volcanoes:
        parseVolcanoes(root);
        break;
    case MapFeed::SanctionedVessels:
        parseSanctionedVessels(root);
        break;
    case MapFeed::SanctionsEvents:
        parseSanctionsEvents(root);
        break;
    case MapFeed::Rates:
        parseRates(root);
        signalInput = true;
        break;
    case MapFeed::Co2: {
        const QJsonObject state = root.value(QLatin1String("state")).toObject();
        co2Ppm = state.value(QLatin1String("ppm")).toDouble();
        co2YoyDelta = state.value(QLatin1String("yoy_delta")).toDouble();
        // A missing state or ppm reads as 0, which no real measurement gives, so 0 serves as "no
        // value".
        haveCo2 = co2Ppm > 0.0;
        break;
    }
    case MapFeed::SpaceWeather:
        kpIndex = numberOr(root, "current_kp", "kp");
        haveKp = kpIndex > 0.0;
        break;
    case MapFeed::Enso: {
        const QJsonObject state = root.value(QLatin1String("state")).toObject();
        ensoLabel = state.value(QLatin1String("label")).toString();
        ensoOni = state.value(QLatin1String("oni")).toDouble();
        haveEnso = !ensoLabel.isEmpty();
        break;
    }
    case MapFeed::GasStorage:
        henryHubUsd = root.value(QLatin1String("us")).toObject().value(QLatin1String("ng_henryhub_usd_mmbtu")).toDouble();
        euGasStoragePct = root.value(QLatin1String("eu_agsi")).toObject().value(QLatin1String("eu_full_pct")).toDouble();
        // One of the two readings is enough. Either may still be 0 while the flag is set, so each
        // has to be checked before it is shown.
        haveGasStorage = henryHubUsd > 0.0 || euGasStoragePct > 0.0;
        break;
    case MapFeed::Cot:
        parsePositioning(root);
        break;
    case MapFeed::ShippingLanes:
        parseShippingLanes(root);
        break;
    case MapFeed::Fabs:
        fabs = readSites(root, "fabs", "operator");
        break;
    case MapFeed::Refineries:
        refineries = readSites(root, "refineries", "operator");
        break;
    case MapFeed::LngTerminals:
        lngTerminals = readSites(root, "terminals", "operator");
        break;
    case MapFeed::Airports:
        airports = readSites(root, "airports", "iata");
        break;
    case MapFeed::CountryEtfs:
        // Keys are raised to capitals here, as they are country codes; the operator names of the
        // facility tickers below keep their spelling.
        countryEtfs = readSymbolTable(root.value(QLatin1String("etfs")).toObject(), true, "country-etfs");
        break;
    case MapFeed::WorldBank:
        parseWorldBank(root);
        break;
    case MapFeed::Sanctions:
        parseSanctionRegimes(root);
        break;
    case MapFeed::FacilityTickers:
        operatorTickers = readSymbolTable(root.value(QLatin1String("operators")).toObject(), false, "facility-tickers");
        // The table only maps operator names to symbols and puts nothing new on the map, so no
        // repaint is asked for.
        repaint = false;
        break;
    case MapFeed::TradeFlows:
        parseTradeFlows(root);
        break;
    // The first four have returned above, and Count is no feed. They are listed instead of using a
    // default label, so that a compiler that warns about unhandled enum values points out a newly
    // added feed.
    case MapFeed::MacroIndices:
    case MapFeed::FxMatrix:
    case MapFeed::Vessels:
    case MapFeed::Wildfires:
    case MapFeed::Count:
        return;
    }
    // Derived after the parser has stored its data and before the repaint, so that the next
    // picture shows signals that match.
    if (signalInput)
        deriveSignals();
    if (repaint)
        requestRepaint();
}

void WorldMapWindow::parseEvents(const QJsonObject& root)
{
    // Each answer is a full picture: a country that is missing from it loses its severity and its
    // headline.
    eventSeverity.clear();
    eventHeadline.clear();
    for (const QJsonValue& value : root.value(QLatin1String("countries")).toArray()) {
        const QJsonObject item = value.toObject();
        const QString code = item.value(QLatin1String("iso2")).toString().toUpper();
        if (code.isEmpty())
            continue;
        const double severity = item.value(QLatin1String("severity")).toDouble();
        // Codes are stored in capitals, so look them up that way. A code that appears twice keeps
        // the later severity.
        eventSeverity.insert(code, std::isfinite(severity) ? severity : 0.0);
        const QString headline = item.value(QLatin1String("top_headline")).toString();
        if (!headline.isEmpty())
            eventHeadline.insert(code, headline);
    }
    // Two times are kept: the one the feed states for its data, and the clock at the moment of
    // reading. 0 means that the feed stated none.
    eventsAsOfMs = truncatedMs(root.value(QLatin1String("as_of_ms")).toDouble());
    haveEvents = !eventSeverity.isEmpty();
    riskFeedMs = depthClockMs();
    basePictureDirty = true;
}

void WorldMapWindow::parseEarthquakes(const QJsonObject& root)
{
    QJsonArray items = root.value(QLatin1String("earthquakes")).toArray();
    // The list may come under any of three names. An empty list counts like a missing one, so the
    // next name is tried; if all are empty the result is an empty list.
    if (items.isEmpty())
        items = root.value(QLatin1String("quakes")).toArray();
    if (items.isEmpty())
        items = root.value(QLatin1String("events")).toArray();
    quakes.clear();
    quakes.reserve(std::size_t(items.size()));
    for (const QJsonValue& value : items) {
        const QJsonObject item = value.toObject();
        QuakeMarker quake;
        quake.lat = numberOr(item, "lat", "latitude");
        quake.lon = numberOr(item, "lon", "longitude");
        quake.magnitude = numberOr(item, "magnitude", "mag");
        quake.timeMs = truncatedMs(numberOr(item, "time_ms", "time"));
        // numberOr gives 0 for a missing magnitude, so the test for more than 0 also drops quakes
        // that have none.
        if (dataInRange(quake.lat, quake.lon) && quake.magnitude > 0.0 && std::isfinite(quake.magnitude))
            quakes.push_back(quake);
    }
    quakesAsOfMs = truncatedMs(root.value(QLatin1String("as_of_ms")).toDouble());
    // True even when the list is empty, since no quakes is an answer too. The events flag differs:
    // it needs at least one country.
    haveQuakes = true;
    quakesFeedMs = depthClockMs();
}

void WorldMapWindow::parseStorms(const QJsonObject& root)
{
    storms.clear();
    for (const QJsonValue& value : root.value(QLatin1String("storms")).toArray()) {
        const QJsonObject item = value.toObject();
        StormTrack storm;
        storm.lat = item.value(QLatin1String("lat")).toDouble();
        storm.lon = item.value(QLatin1String("lon")).toDouble();
        storm.category = item.value(QLatin1String("category")).toInt();
        storm.windKt = item.value(QLatin1String("wind_kt")).toDouble();
        storm.name = item.value(QLatin1String("name")).toString();
        // Both outlines lose their unusable points and may end up empty. The storm is still kept,
        // as only its own position decides that.
        storm.forecast = latLonPoints(item.value(QLatin1String("forecast")).toArray());
        storm.cone = latLonPoints(item.value(QLatin1String("cone")).toArray());
        if (dataInRange(storm.lat, storm.lon))
            storms.push_back(std::move(storm));
    }
    haveStorms = true;
}

// Takes over a batch from either reading path. Only the serial given out last is accepted, so a
// slow older read cannot replace newer fires.
void WorldMapWindow::applyWildfires(uint64_t serial, FireBatch batch)
{
    if (!batch.valid || serial != fireReadSerial_)
        return;
    wildfires = std::move(batch.fires);
    haveFires = true;
    requestRepaint();
}

void WorldMapWindow::parseVolcanoes(const QJsonObject& root)
{
    volcanoes.clear();
    for (const QJsonValue& value : root.value(QLatin1String("volcanoes")).toArray()) {
        const QJsonObject item = value.toObject();
        VolcanoMarker volcano;
        volcano.lat = item.value(QLatin1String("lat")).toDouble();
        volcano.lon = item.value(QLatin1String("lon")).toDouble();
        volcano.name = item.value(QLatin1String("name")).toString();
        volcano.colorCode = item.value(QLatin1String("color_code")).toString();
        // The colour code is preferred, and the alert level fills the same field when there is
        // none. What shows the field has to cope with both vocabularies.
        if (volcano.colorCode.isEmpty())
            volcano.colorCode = item.value(QLatin1String("alert_level")).toString();
        if (dataInRange(volcano.lat, volcano.lon))
            volcanoes.push_back(volcano);
    }
    haveVolcanoes = true;
}

// Marks the new vessels against the sanctions table held now, and parseSanctionedVessels marks the
// held vessels against a new table. Together they make the order in which the two feeds arrive
// irrelevant.
void WorldMapWindow::applyVessels(uint64_t serial, VesselBatch batch)
{
    if (!batch.valid || serial != vesselReadSerial_)
        return;
    vessels = std::move(batch.vessels);
    vesselsNearChokepoints = batch.nearChokepoints;
    sanctionedVesselCount = 0;
    // Counted once stored, so the count matches the vessels the map holds.
    for (VesselMarker& vessel : vessels)
        sanctionedVesselCount += markSanctioned(vessel, sanctionedImo) ? 1 : 0;
    requestRepaint();
}

void WorldMapWindow::parseSanctionedVessels(const QJsonObject& root)
{
    sanctionedImo.clear();
    const QJsonObject index = root.value(QLatin1String("imo_index")).toObject();
    for (auto it = index.begin(); it != index.end(); ++it) {
        // The key of an entry is the IMO number as text, the form that readVessels produces. All
        // programs are joined, with no limit.
        const QString text =
            joinedStrings(it.value().toObject().value(QLatin1String("programs")).toArray(),
                          QString::fromUtf8(kMiddleDotJoin), std::numeric_limits<int>::max());
        sanctionedImo.insert(it.key(), text.isEmpty() ? QLatin1String(kSanctionedText) : text);
    }
    // The count starts over and each vessel is marked anew, so a vessel that has left the list
    // loses its mark and is not counted twice.
    sanctionedVesselCount = 0;
    for (VesselMarker& vessel : vessels) {
        sanctionedVesselCount += markSanctioned(vessel, sanctionedImo) ? 1 : 0;
    }
}

void WorldMapWindow::parseSanctionsEvents(const QJsonObject& root)
{
    sanctionEvents.clear();
    for (const QJsonValue& value : root.value(QLatin1String("countries")).toArray()) {
        const QJsonObject item = value.toObject();
        const QString code = item.value(QLatin1String("country")).toString().toUpper();
        // Rows are placed by country centre, so countryCentroids must be filled before this feed
        // is read; a row whose country is not in it is dropped.
        const auto centroid = countryCentroids.constFind(code);
        if (code.size() != 2 || centroid == countryCentroids.constEnd())
            continue;
        SanctionEventRow row;
        row.iso2 = code;
        row.entityCount = item.value(QLatin1String("entity_count")).toInt();
        // At most three programs are named. For a row without samples, at(0) on the empty array
        // gives an undefined value, and the text is then empty.
        row.programs = joinedStrings(item.value(QLatin1String("programs")).toArray(), QString::fromUtf8(kMiddleDotJoin), 3);
        row.sample = item.value(QLatin1String("samples")).toArray().at(0).toString();
        row.centroid = *centroid;
        sanctionEvents.push_back(row);
    }
}

void WorldMapWindow::parseRates(const QJsonObject& root)
{
    const QJsonObject us = root.value(QLatin1String("us")).toObject();
    // NaN marks a reading that is missing, because 0 and negative numbers are real yields, changes
    // and spreads.
    us10yPct = numberOrNaN(us, "yld_10y_pct");
    us10y5dChangeBps = numberOrNaN(us, "yld_10y_5d_change_bps");
    us2yPct = numberOrNaN(us, "yld_2y_pct");
    spread2s10sBps = numberOrNaN(us, "spread_2s10s_bps");
    vix = numberOrNaN(us, "vix");
    dxy = numberOrNaN(us, "dxy");
    // The ten-year yield or the VIX is enough to set the flag. The other readings may still be
    // NaN, so each needs its own check.
    haveRates = !std::isnan(us10yPct) || !std::isnan(vix);
}

void WorldMapWindow::parsePositioning(const QJsonObject& root)
{
    // Net position over open interest: -50000 of 200000 gives -0.25, a net short quarter. Open
    // interest must be above 0, which also rules out the division by zero.
    QHash<QString, double> ratios;
    for (const QJsonValue& value : root.value(QLatin1String("entries")).toArray()) {
        const QJsonObject item = value.toObject();
        const QString symbol = item.value(QLatin1String("symbol")).toString().toUpper();
        const double net = item.value(QLatin1String("net")).toDouble();
        const double openInterest = item.value(QLatin1String("open_interest")).toDouble();
        if (openInterest > 0.0 && !symbol.isEmpty() && std::isfinite(net) && std::isfinite(openInterest))
            ratios.insert(symbol, net / openInterest);
    }
    // Only markers named in the answer change; the others keep their last ratio. The symbols were
    // raised to capitals above, so a marker's symbol must be in capitals to be found.
    for (PositioningMarker& marker : positioningMarkers) {
        const auto ratio = ratios.constFind(marker.symbol);
        if (ratio != ratios.constEnd()) {
            marker.netRatio = *ratio;
            marker.hasPositioning = true;
        }
    }
}

void WorldMapWindow::parseShippingLanes(const QJsonObject& root)
{
    shippingLanes.clear();
    for (const QJsonValue& value : root.value(QLatin1String("lanes")).toArray()) {
        const QJsonObject item = value.toObject();
        ShippingLane lane;
        lane.name = item.value(QLatin1String("name")).toString();
        lane.tier = item.value(QLatin1String("tier")).toInt();
        lane.path = latLonPoints(item.value(QLatin1String("waypoints")).toArray());
        // Checked after unusable waypoints have gone, since a path needs two points to be drawn.
        if (lane.path.size() >= 2)
            shippingLanes.push_back(std::move(lane));
    }
}

void WorldMapWindow::parseWorldBank(const QJsonObject& root)
{
    worldBank.clear();
    for (const QJsonValue& value : root.value(QLatin1String("rows")).toArray()) {
        const QJsonObject item = value.toObject();
        const QString code = item.value(QLatin1String("iso2")).toString().toUpper();
        if (code.isEmpty())
            continue;
        const QJsonObject indicators = item.value(QLatin1String("indicators")).toObject();
        // Each indicator is an object with its number under "value". If any step of that is
        // missing the result is 0, so a reader of the row cannot tell a missing figure from a real
        // 0.
        const auto indicator = [&indicators](const char* key) {
            return indicators.value(QLatin1String(key)).toObject().value(QLatin1String("value")).toDouble();
        };
        WorldBankRow row;
        // Tells a stored row from a default one, such as a lookup for an unknown country may
        // return.
        row.present = true;
        row.gdpUsd = indicator("gdp_usd");
        row.gdpPerCap = indicator("gdp_per_cap");
        row.population = indicator("population");
        row.cpiYoy = indicator("cpi_yoy");
        row.unempPct = indicator("unemp_pct");
        row.debtGdp = indicator("debt_gdp");
        worldBank.insert(code, row);
    }
}

void WorldMapWindow::parseSanctionRegimes(const QJsonObject& root)
{
    sanctionRegimes.clear();
    for (const QJsonValue& value : root.value(QLatin1String("entries")).toArray()) {
        const QJsonObject item = value.toObject();
        const QString code = item.value(QLatin1String("iso2")).toString().toUpper();
        if (code.isEmpty())
            continue;
        SanctionRegime regime;
        regime.tier = item.value(QLatin1String("tier")).toString();
        regime.summary = item.value(QLatin1String("summary")).toString();
        // Joined without spaces, so "US" and "EU" read "US/EU".
        regime.jurisdictions = joinedStrings(item.value(QLatin1String("jurisdictions")).toArray(), QStringLiteral("/"),
                                             std::numeric_limits<int>::max());
        sanctionRegimes.insert(code, regime);
    }
}

void WorldMapWindow::parseTradeFlows(const QJsonObject& root)
{
    tradeFlows.clear();
    for (const QJsonValue& value : root.value(QLatin1String("pairs")).toArray()) {
        const QJsonObject item = value.toObject();
        const auto from = countryCentroids.constFind(item.value(QLatin1String("from")).toString().toUpper());
        const auto to = countryCentroids.constFind(item.value(QLatin1String("to")).toString().toUpper());
        // A flow is drawn between two country centres, so one unknown end drops the pair. As with
        // the sanction events, the centres must be loaded first.
        if (from == countryCentroids.constEnd() || to == countryCentroids.constEnd())
            continue;
        tradeFlows.push_back(TradeFlow{*from, *to, item.value(QLatin1String("exports_usd")).toDouble()});
    }
}

void WorldMapWindow::parseWorldMarkets(const QByteArray& body)
{
    const std::optional<QJsonObject> root = rootObject(body);
    if (!root)
        return;
    // Collected apart from the quotes on display, which are replaced only if at least one new
    // quote is usable.
    std::vector<WorldMarketQuote> quotes;
    for (const QJsonValue& value : root->value(QLatin1String("indices")).toArray()) {
        const QJsonObject item = value.toObject();
        const QJsonValue lastValue = item.value(QLatin1String("last_price"));
        if (lastValue.isUndefined() || lastValue.isNull())
            continue;
        WorldMarketQuote quote;
        quote.symbol = item.value(QLatin1String("symbol")).toString();
        quote.displayName = item.value(QLatin1String("display_name")).toString();
        quote.category = item.value(QLatin1String("category")).toString();
        quote.region = item.value(QLatin1String("region")).toString();
        quote.last = lastValue.toDouble();
        const QJsonValue change = item.value(QLatin1String("change"));
        const QJsonValue changePct = item.value(QLatin1String("change_pct"));
        // The change is a fraction of the previous price, which is the last price less the change:
        // 102 with a change of 2 gives 2 / 100 = 0.02. The comparison keeps a previous price of
        // practically 0 from becoming the divisor.
        if (!change.isUndefined() && !change.isNull() && std::fabs(quote.last - change.toDouble()) > 1e-9)
            quote.change = change.toDouble() / (quote.last - change.toDouble());
        else if (!changePct.isUndefined() && !changePct.isNull())
            quote.change = changePct.toDouble();
        else
            continue;
        if (quote.symbol.isEmpty() || !std::isfinite(quote.last) || !std::isfinite(quote.change))
            continue;
        quote.valid = true;
        quotes.push_back(std::move(quote));
    }
    if (!quotes.empty()) {
        worldMarkets = std::move(quotes);
        haveWorldMarkets = true;
        // Moves only together with the quotes, so the time shown belongs to the prices shown.
        worldMarketsAsOfMs = truncatedMs(root->value(QLatin1String("as_of_ms")).toDouble());
        // The country tones follow the quotes only in equity mode. In the other modes rebuilding
        // them for new prices would be wasted work.
        if (choroplethMode == Equity)
            rebuildCountryTones();
    }
    deriveSignals();
    requestRepaint();
}

void WorldMapWindow::parseFxStrengths(const QByteArray& body)
{
    const std::optional<QJsonObject> root = rootObject(body);
    if (!root)
        return;
    // Filled apart and swapped in only if it holds something, as with the market quotes, so an
    // empty answer keeps the last strengths.
    QHash<QString, double> strengths;
    for (const QJsonValue& value : root->value(QLatin1String("strengths")).toArray()) {
        const QJsonObject item = value.toObject();
        const QString currency = item.value(QLatin1String("currency")).toString();
        const double strength = item.value(QLatin1String("strength")).toDouble();
        if (!currency.isEmpty() && std::isfinite(strength))
            strengths.insert(currency, strength);
    }
    if (!strengths.isEmpty()) {
        fxStrengths = std::move(strengths);
        haveFx = true;
        // Tones are rebuilt only when the map is coloured by currency. Unlike the market quotes,
        // this feed does not call deriveSignals.
        if (choroplethMode == Fx)
            rebuildCountryTones();
    }
    requestRepaint();
}

} // namespace veltrane
