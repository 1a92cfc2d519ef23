// The trading lines a chart draws over its plot (working orders, price alerts, the
// position) as the last frame laid them out for the press handlers, and the order tag or
// alert line the trader holds.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QRectF>
#include <QString>

#include <cstdint>

namespace veltrane {

// One chip of an order or position tag; the text is at most 23 bytes.
struct ChartChip {
    QByteArray text;
    uint32_t background = 0;
    uint32_t textColor = 0;
    bool bold = false;
    float width = 0;
};

struct ChartOrderTagHit {
    QRectF rect;
    quint64 orderId = 0;
};
struct ChartAlertButtonHit {
    QRectF rect;
    QString alertId;
};
struct ChartAlertLineHit {
    float y = 0;
    QString alertId;
};

// The held order tag; the painter draws it at the dragged price.
struct ChartOrderDrag {
    quint64 orderId = 0;
    double startPrice = 0;
    double price = 0;
    bool started = false;
    QPoint press;
};
// The alert whose line is held; an empty id holds none.
struct ChartAlertDrag {
    QString alertId;
    double price = 0;
    bool moved = false;
};

struct ChartTradingLines {
    QList<ChartOrderTagHit> orderTagHits;
    QList<ChartAlertButtonHit> alertDisarmHits;
    QList<ChartAlertLineHit> alertLineHits;
    // Bottom of the last price box of this paint.
    float priceTagBottom = -1e9f;
    ChartOrderDrag orderDrag;
    ChartAlertDrag alertDrag;
};

} // namespace veltrane
