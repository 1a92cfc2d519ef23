// The magnet a drawing's anchor snaps with: the nearest open, high, low or close of the bar
// under the pointer or its neighbours within 12 px, and the marker of the last snap.
#pragma once

#include "charts/ChartViewport.h"
#include "ui/ChartTheme.h"

#include <QPointF>

#include <cstdint>
#include <functional>
#include <optional>

class QPainter;

namespace veltrane {

inline constexpr auto kMagnetOhlcKey = "chart/magnet_ohlc";

class ChartDrawingMagnet {
public:
    // The prices of one bar the magnet may take (0 or below: none) and the bar's time.
    struct Bar {
        double open = 0;
        double high = 0;
        double low = 0;
        double close = 0;
        int64_t timeMs = 0;
    };
    // The price and bar time a point stands for.
    struct Point {
        double price = 0;
        int64_t timeMs = 0;
        QPointF point;
        bool snapped = false;
    };

    // On by default; the chart reads its setting into it on first use.
    bool enabled() const { return enabled_; }
    // Whether it snaps: the state it was set to, else the stored setting (on when none is
    // stored), read once.
    bool isOn();
    bool loaded() const { return loaded_; }
    // True when the state changed.
    bool setEnabled(bool on);

    // The nearest bar price to (x, y) within reach among the bar under x and its two
    // neighbours, else `raw`. The marker follows: on the snapped point, or gone.
    Point snap(const Point& raw, float x, float y, const ChartViewport& viewport, int64_t barCount,
               const std::function<Bar(int64_t)>& barAt);
    // No marker (the pointer left, a constrained point won, the placement ended).
    void forget();
    bool snapped() const { return snapped_; }
    // (-1, -1) while there is no marker.
    QPointF point() const { return point_; }
    // The ring on the snapped point; nothing without a marker.
    void paintMarker(QPainter& painter, const ChartTheme& theme) const;

    // The second point of a line from `anchor`, made horizontal, vertical or 45 degrees,
    // whichever direction the pointer is nearest (22.5-degree sectors), kept on the plot.
    static QPointF constrainAngle(const QPointF& anchor, const QPointF& pointer, const ChartPlotGeometry& plot);
    // How the chart reads a pixel: the price under y (0 off the prices) and the bar time
    // under x.
    struct Reading {
        std::function<double(float)> priceAt;
        std::function<int64_t(float)> timeAt;
    };
    // The second point of a line turning about `anchor` (constrainAngle), as `read` gives
    // its price and bar time. Nothing without an anchor or off the prices; a point it gives
    // wins over the magnet, so the marker goes.
    std::optional<Point> constrain(const std::optional<QPointF>& anchor, const QPointF& pointer,
                                   const ChartPlotGeometry& plot, const Reading& read);

private:
    bool enabled_ = true;
    bool loaded_ = false;
    bool snapped_ = false;
    QPointF point_{-1, -1};
};

} // namespace veltrane
