// A fast stroke for the dense charts' thin solid lines on raster images. Not for callers
// outside the kit.
#pragma once

#include <QPointF>

#include <vector>

class QPainter;
class QPainterPath;
class QPen;
class QRectF;

namespace veltrane::dense::detail {

// Strokes `path` with a solid, round-capped, round-joined pen of 1 to 4 device pixels straight
// into the painter's image, clipped to `clip` (which must fall on whole device pixels). The
// path must be one run whose x never turns back, as a time series' line is: then every upright
// line meets the stroke in one stretch, and a pixel's coverage is the mean of that stretch's
// overlap along eight upright lines across it. Returns false, having drawn nothing, for any
// other painter (not a plain 32-bit image, a clip other than one rectangle of whole pixels,
// a rotation or shear, other blending), pen or path.
bool strokeThinLine(QPainter& painter, const QPainterPath& path, const QPen& pen, const QRectF& clip);

// The same for the line smoothPath(points) gives, with the same pixels, without building it.
bool strokeThinSmoothLine(QPainter& painter, const std::vector<QPointF>& points, const QPen& pen, const QRectF& clip);

} // namespace veltrane::dense::detail
