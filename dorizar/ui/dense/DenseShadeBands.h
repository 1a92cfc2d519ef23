// A fast fill for the dense charts' full-height shaded bands on raster images.
// Not for callers outside the kit.
#pragma once

#include <utility>
#include <vector>

class QColor;
class QPainter;

namespace veltrane::dense::detail {

// Fills, as one antialiased path of rectangles from `top` to `bottom` would, each band
// [first, second) of x. The bands must not overlap. Where the painter is an antialiased, unscaled
// painter on a 32-bit image, the rows are whole pixels and no two bands touch one column, a
// band's whole columns are blended as one block and each part-covered edge column as a run of
// the pixel Qt gives it; anywhere else the bands go through Qt's path fill.
void fillShadeBands(QPainter& painter, const std::vector<std::pair<double, double>>& bands, double top,
                    double bottom, const QColor& colour);

} // namespace veltrane::dense::detail
