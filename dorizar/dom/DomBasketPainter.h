// Paints the basket view: the legs' bars hinged on the price line in the flow column, and
// the basket's candles as a footprint in the right-hand panel.
#pragma once

#include "dom/DomRowGrid.h"
#include "marketdata/Mag7Tracker.h"

#include <QList>
#include <QRectF>

#include <vector>

class QPainter;

namespace veltrane {

class DomBasketStrip;

class DomBasketPainter {
public:
    // A full-pressure leg's bar reaches this much of the area's height.
    static constexpr double kLegReach = 0.46;
    // Where a price line goes when there is none: far off any column.
    static constexpr float kNoPriceY = -1e6f;

    // The pixel-centred y of the flow column's price line: the mid, else the side there is,
    // else the anchor, snapped to the row step; kNoPriceY without a price, a step or an anchor.
    static float priceLineY(const DomRowGrid& grid, double bid, double ask);

    // The price line at `priceY` and one bar per leg, `bars` (-1..1, one per leg) long: a
    // buying leg rises above the line, a selling one hangs below, each under its letter.
    static void paintLegs(QPainter& painter, const QRectF& area, float priceY, const QList<Mag7Leg>& legs,
                          const std::vector<float>& bars);
    // Every candle on one price scale of basket buckets, newest at the right; per bucket the
    // buy half left and the sell half right, shaded by volume, the candle's busiest bucket
    // outlined.
    static void paintCandles(QPainter& painter, const QRectF& area, const QList<Mag7Candle>& candles);
    // The right-hand panel of the basket view over `area`: the basket's candles, from the
    // strip's picture while they have not changed, framed and titled for the basket
    // (the DAX's or the seven's); nothing in an area 4 px wide or less or without height.
    static void paintFootprintPanel(QPainter& painter, const QRectF& area, DomBasketStrip& basket, bool eurex);
};

} // namespace veltrane
