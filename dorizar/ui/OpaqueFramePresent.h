#pragma once

// Copies a widget's own frame image onto the widget. Drawn through the painter, an ARGB
// frame meets the window's RGB pixels in Qt's general blend, a line at a time and handed to
// its worker threads when tall: 5-7 ms a frame for a ladder on a large desk, and several
// times that while the pools are busy. A frame every pixel of which is opaque holds the
// same bytes as its RGB form, which the raster engine copies straight, rectangle by
// rectangle of what is repainted.

#include <QImage>
#include <QPainter>
#include <QRegion>

namespace veltrane {

// Draws `frame` (ARGB32 premultiplied, every pixel opaque, placed at the widget's origin)
// over `region` of the painter's widget, replacing what was there.
void presentOpaqueFrame(QPainter& painter, const QImage& frame, const QRegion& region);

} // namespace veltrane
