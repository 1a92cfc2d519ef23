// Where the ladder's last frame drew its bid and ask columns, for the press handler to find
// what a click hit.
#pragma once

#include <QRectF>

namespace veltrane {

struct DomPressTargets {
    QRectF bidColumn;
    QRectF askColumn;
};

} // namespace veltrane
