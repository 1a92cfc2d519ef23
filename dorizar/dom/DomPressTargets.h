// Where the ladder's last frame drew its header chips and its bid and ask columns, for the
// press handler to find what a click hit.
#pragma once

#include "dom/DomHeaderStrip.h"

#include <QRectF>

namespace veltrane {

struct DomPressTargets {
    QRectF bidColumn;
    QRectF askColumn;
    QRectF title;
    QRectF follow;
    QRectF tickGroup;
    QRectF baseline;
    QRectF basket;
    QRectF arm;
    QRectF sl;
    QRectF tp;
    QRectF preset;
    QRectF qty;
    // Every chip the header drew, clickable or not.
    PanelHeaderHits header;
};

} // namespace veltrane
