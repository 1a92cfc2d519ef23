// A fast stroke for level 1-px lines on raster images: the dense charts' grid and reference
// lines and the panels' animated marker.
#pragma once

class QPainter;
class QPen;

namespace veltrane::dense::detail {

// Draws the line from (left, y) to (right, y) as drawLine would with `pen`, on an antialiased
// raster image painter. Between its caps such a line gives every whole pixel column the same
// coverage in each of the rows it touches, so those runs are blended as blocks and only the
// ends are stroked. Returns false, having drawn nothing, where that does not hold (not a plain
// 32-bit image, scaling, other blending, a pen that is not solid and 1 px, a short line).
bool drawLevelLine(QPainter& painter, double left, double right, double y, const QPen& pen);

} // namespace veltrane::dense::detail
