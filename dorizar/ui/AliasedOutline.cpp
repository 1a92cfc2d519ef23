#include "ui/AliasedOutline.h"

#include <QPen>

#include <cmath>

namespace veltrane {

void drawAliasedOutline(QPainter& painter, const QRectF& rect, const QColor& colour)
{
    QPen pen(colour, 1.0);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF normal = rect.normalized();
    // Scaled, rotated or antialiased, far off or not a number, the pen draws it.
    static const QRectF kReach(-1e6, -1e6, 2e6, 2e6);
    if (painter.deviceTransform().type() != QTransform::TxNone || painter.testRenderHint(QPainter::Antialiasing) ||
        !kReach.contains(normal)) {
        painter.drawRect(rect);
        return;
    }
    // The stroker puts an edge at the device pixel its coordinate falls in.
    const int left = int(std::floor(normal.left()));
    const int top = int(std::floor(normal.top()));
    const int right = int(std::floor(normal.right()));
    const int bottom = int(std::floor(normal.bottom()));
    // Too small to have an inside.
    if (right - left < 1 || bottom - top < 2) {
        painter.drawRect(rect);
        return;
    }
    const int width = right - left + 1;
    painter.fillRect(QRect(left, top, width, 1), colour);
    painter.fillRect(QRect(left, bottom, width, 1), colour);
    painter.fillRect(QRect(left, top + 1, 1, bottom - top - 1), colour);
    painter.fillRect(QRect(right, top + 1, 1, bottom - top - 1), colour);
}

} // namespace veltrane
