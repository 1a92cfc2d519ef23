// What the ladder's rows lie on and under: the frame's background round the row layer's
// copied band, and the row, column and spread rules drawn over the blitted rows.
#pragma once

#include "dom/DomFrameLayout.h"
#include "dom/DomRowScales.h"

#include <QImage>
#include <QRect>

class QPainter;

namespace veltrane {

class DomRowsBackdrop {
public:
    // The frame's background between the header strip and the tape strip, less
    // `copiedBand`, which the layer's blit copies whole.
    static void fillBackground(QPainter& painter, int surfaceWidth, int surfaceHeight, const QRect& copiedBand);
    // Row and column rules and the spread lines over the rows. With `direct`, the painter
    // clipped to the rows alone and not moved, the column rules are blended straight into
    // its pixels, as the raster engine would blend them.
    static void paintRules(QPainter& painter, const DomFrameLayout& layout, const DomFrameScales& scales,
                           int surfaceWidth, QImage* direct);
};

} // namespace veltrane
