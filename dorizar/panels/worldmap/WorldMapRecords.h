// The records the world map keeps for its feeds, static sets, click rows and hover card.
#pragma once

#include "panels/worldmap/WorldGeometry.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace veltrane {

class PanelDataFetcher;

struct HoverCard {
    bool visible = false;
    float x = 0.0f;
    float y = 0.0f;
    QRgb accent = 0xFFFF6B35;
    QString title;
    QString line1;
    QString line2;
    QString line3;
    // The instrument a click on the item would load; empty for most kinds.
    QString symbol;
};

struct TickerRow {
    float top = 0.0f;
    float bottom = 0.0f;
    QString ticker;
};

struct MapSignal {
    QString text;
    QString detail;
    QString ticker;
    QRgb color = 0;
    int64_t stampMs = 0;
};

// One row the signals panel may show, made and dropped inside a frame.
struct SignalCandidate {
    QString title;
    QString detail;
    QString symbol;
    int score = 0;
    // +1 long bias, -1 short bias, 0 none.
    int direction = 0;
};

struct PositioningMarker {
    QString symbol;
    QString label;
    double lat = 0.0;
    double lon = 0.0;
    double netRatio = 0.0;
    bool hasPositioning = false;
};

struct QuakeMarker {
    double lat = 0.0;
    double lon = 0.0;
    double magnitude = 0.0;
    int64_t timeMs = 0;
};

struct StormTrack {
    double lat = 0.0;
    double lon = 0.0;
    int category = 0;
    double windKt = 0.0;
    QString name;
    std::vector<GeoPoint> forecast;
    std::vector<GeoPoint> cone;
};

struct FireMarker {
    double lat = 0.0;
    double lon = 0.0;
    double frp = 0.0;
};

struct VolcanoMarker {
    double lat = 0.0;
    double lon = 0.0;
    QString name;
    QString colorCode;
};

struct VesselMarker {
    double lat = 0.0;
    double lon = 0.0;
    bool isLng = false;
    QString shipName;
    QString shipType;
    double velocityKn = -1.0;
    double headingDeg = -1.0;
    QString imo;
    bool sanctioned = false;
    QString sanctionPrograms;
};

struct SanctionEventRow {
    QString iso2;
    int entityCount = 0;
    QString programs;
    QString sample;
    GeoPoint centroid;
};

struct ShippingLane {
    QString name;
    int tier = 0;
    std::vector<GeoPoint> path;
};

struct SiteMarker {
    double lat = 0.0;
    double lon = 0.0;
    QString tag;
    QString name;
};

struct WorldBankRow {
    bool present = false;
    double gdpUsd = 0.0;
    double gdpPerCap = 0.0;
    double population = 0.0;
    double cpiYoy = 0.0;
    double unempPct = 0.0;
    double debtGdp = 0.0;
};

struct SanctionRegime {
    QString tier;
    QString jurisdictions;
    QString summary;
};

struct TradeFlow {
    GeoPoint from;
    GeoPoint to;
    double exportsUsd = 0.0;
};

struct WorldMarketQuote {
    QString symbol;
    QString displayName;
    QString category;
    QString region;
    double last = 0.0;
    double change = 0.0;
    bool valid = false;
};

struct OverlayLayer {
    QString label;
    QString path;
    QString arrayKey;
    QRgb color = 0xFFFFFFFF;
    float radius = 1.6f;
    bool isStatic = false;
    bool enabled = false;
    bool geoJsonFeatures = false;
    std::vector<GeoPoint> points;
    bool isPolygon = false;
    bool isLine = false;
    bool detailOnly = false;
    bool severityText = false;
    QString shapeKey;
    QString valueKey;
    std::vector<std::vector<GeoPoint>> shapes;
    std::vector<float> values;
    PanelDataFetcher* fetcher = nullptr;
    std::vector<std::pair<QString, QString>> pointTooltips;
    QString tooltipNameKey;
    std::vector<std::pair<QString, QString>> tooltipFields;
    std::vector<float> pointHeadings;
    QString headingKey;
};

// An overlay layer's answer as read off the GUI thread; not valid when the body was no
// JSON object.
struct OverlayData {
    bool valid = false;
    std::vector<GeoPoint> points;
    std::vector<std::pair<QString, QString>> tooltips;
    std::vector<float> headings;
    std::vector<std::vector<GeoPoint>> shapes;
    std::vector<float> values;
};

// The vessels feed as read off the GUI thread, before the sanction marks.
struct VesselBatch {
    bool valid = false;
    std::vector<VesselMarker> vessels;
    int nearChokepoints = 0;
};

struct FireBatch {
    bool valid = false;
    std::vector<FireMarker> fires;
};

} // namespace veltrane
