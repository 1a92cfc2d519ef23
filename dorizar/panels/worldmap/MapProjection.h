// The map's two projections (flat Robinson, orthographic globe), the distance on the
// sphere, and the colour ramps and palette the country tints come from.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <cstdint>

namespace veltrane {

// The flat map's design space: 3600 x 1800 units, poles on y 0 and 1800.
inline constexpr double kRobinsonScale = 900.0 / 1.3523;
inline constexpr double kMapTopBarHeight = 26.0;
// Where a point that cannot be shown is put.
inline constexpr float kOffMapCoordinate = -100000.0f;

struct RobinsonRow {
    double x = 1.0;
    double y = 0.0;
};

struct RobinsonPoint {
    float x = 0.0f;
    float y = 0.0f;
};

RobinsonRow robinsonRow(double absLatitude);
RobinsonPoint robinsonXY(double lat, double lon);

// What the projections read of the window's view.
struct MapViewport {
    int width = 0;
    int height = 0;
    double flatZoom = 1.0;
    double panX = 0.0;
    double panY = 0.0;
    bool globe = true;
    double centerLat = 20.0;
    double centerLon = 0.0;
    double globeZoom = 1.0;
    // Device pixels per view pixel of the surface the view is drawn on.
    double pixelRatio = 1.0;
};

// The view's size in device pixels, and an image of that size painted in view pixels.
QSize viewPixelSize(const MapViewport& view);
QImage viewImage(const MapViewport& view, QImage::Format format = QImage::Format_ARGB32_Premultiplied);

double flatScaleOf(const MapViewport& view);
double globeRadiusOf(const MapViewport& view);
// False for the far side of the globe and for anything that projects to a non-finite
// position (on either view); such points land at kOffMapCoordinate.
bool projectOnView(const MapViewport& view, double lon, double lat, float& x, float& y);
void unprojectOnView(const MapViewport& view, float x, float y, double& lon, double& lat);

double greatCircleKm(double lat1, double lon1, double lat2, double lon2);
// greatCircleKm < km, without the trigonometry for points whose latitudes alone are that far apart.
bool withinKm(double lat1, double lon1, double lat2, double lon2, double km);

struct MapPalette {
    QColor land;
    QColor oceanPole;
    QColor oceanEquator;
    QColor globeRim;
    QColor globeCentre;
    QColor outline;
    QColor graticule;
    QColor globeGraticule;
    QColor border;
    QColor twilight;
    QColor night;
    int nightAlphaScale = 255;
    bool glow = false;
};

const MapPalette& mapPalette();

QRgb riskColor(double value);
QRgb toneColor(double value);
QString formatPercent(double value);

} // namespace veltrane
