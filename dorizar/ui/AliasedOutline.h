#pragma once

// A one-pixel outline of a rectangle, as a cosmetic one-pixel pen draws it without
// antialiasing. The stroker hands a semi-transparent line to the blend a pixel at a
// time, and a line of more than about a hundred pixels goes to Qt's paint threads, the
// GUI thread waiting for them. Drawn as four fills, an edge is one span a row: a chip's
// outline stays on the caller.

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace veltrane {

// Leaves the painter's pen at a cosmetic one-pixel pen of `colour` and its brush empty,
// as drawing the rectangle with that pen would.
void drawAliasedOutline(QPainter& painter, const QRectF& rect, const QColor& colour);

} // namespace veltrane
