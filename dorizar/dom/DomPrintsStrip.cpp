// The strip of the last prints beside the ladder.
#include "dom/DomPrintsStrip.h"

#include "dom/DomPalette.h"
#include "dom/DomRowGrid.h"
#include "ui/ArgbColor.h"
#include "ui/UiPalette.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {

// The strip is always kWidth wide. column.w serves only as a switch, and a width of 0 or less
// paints nothing.
void DomPrintsStrip::paint(QPainter& painter, const DomRowGrid& grid, const DomColumnSpan& column,
                           const std::deque<DomSignedPrint>& prints, double reference)
{
    const float x = column.x;
    const float top = grid.rowsTop();
    const float ladderH = float(grid.visibleRows()) * grid.rowHeight();
    if (column.w <= 0)
        return;
    painter.fillRect(QRectF(x, top, kWidth, ladderH), argbColor(DomPalette::stripBg));
    painter.fillRect(QRectF(x - 0.5, top, 1, ladderH), argbColor(DomPalette::separator));
    painter.fillRect(QRectF(x + kWidth - 0.5, top, 1, ladderH), argbColor(DomPalette::separator));
    const double centre = grid.visibleRows() > 0 ? grid.rowPrice(grid.visibleRows() / 2) : reference;
    const double step = grid.rowStep();
    const qsizetype n = qsizetype(prints.size());
    // The background and both edge lines are already down, so a strip without prints still shows
    // empty. Testing !(step > 0) also turns away NaN and keeps the division below valid.
    if (n == 0 || !(step > 0))
        return;
    const UiPalette& palette = uiPalette();
    const double height = std::max(double(grid.rowHeight()) / 2, 2.0);
    for (qsizetype i = 0; i < n; ++i) {
        const DomSignedPrint& print = prints[size_t(i)];
        // Rows count downward from the highest price, so a dearer print gets a smaller index. With
        // 21 rows, a step of 0.25 and 100.00 on middle row 10, a print at 100.50 gives -2 + 10 =
        // row 8.
        const int row = int(std::trunc((centre - print.price) / step)) + grid.visibleRows() / 2;
        if (row < 0 || row > grid.visibleRows() - 1)
            continue;
        const int alpha = int((double(n - i) / double(n) * 0.65 + 0.35) * 255);
        // Length grows with the logarithm of the size: 9 gives 5 pixels, 99 gives 8, and 999 would
        // give 11 but is held to 10.
        const double length =
            std::min(std::log10(std::abs(double(print.signedSize)) + 1) * 3 + 2, double(kWidth) - 4);
        QColor color = print.signedSize >= 1 ? palette.positive : palette.negative;
        color.setAlpha(alpha);
        painter.fillRect(QRectF(x + 2, row * grid.rowHeight() + top + grid.rowHeight() / 4, length, height), color);
    }
}

} // namespace veltrane
