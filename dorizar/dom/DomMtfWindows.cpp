// The multi-window profile beside the ladder.
#include "dom/DomMtfWindows.h"

#include "dom/DomPalette.h"
#include "dom/DomRowGrid.h"
#include "ui/ArgbColor.h"
#include "ui/PaintedText.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace veltrane {

namespace {

// Must ascend: rebuild looks for the shortest window that fits a print and takes the later ones as
// fitting too.
constexpr int64_t kMtfWindowsMs[4] = {120'000, 300'000, 900'000, 1'800'000};
constexpr int64_t kMtfRebuildMs = 300;
constexpr uint32_t kMtfPocBar = 0xff7efaf9u;
constexpr uint32_t kMtfAboveBar = 0xff017dfau;
constexpr uint32_t kMtfBelowBar = 0xfffa7dfau;
constexpr uint32_t kMtfAverageBar = 0xff5a5a5au;
constexpr uint32_t kMtfAPocMark = 0xffffff00u;
constexpr uint32_t kMtfAPocBox = 0xffffa500u;

} // namespace

// Needs a step above zero, since it divides by it; paint checks that before calling. The prints
// are summed from scratch, which also drops those that have aged out of a window.
void DomMtfWindows::rebuild(const std::deque<DomMtfPrint>& prints, int64_t now, double step)
{
    // At an unchanged step the sums are kept until 301 ms have passed; a new step makes the old
    // keys meaningless, so it does not wait.
    if (now - builtMs_ < kMtfRebuildMs + 1 && std::abs(step - builtStep_) <= 1e-9)
        return;
    for (QHash<int64_t, double>& window : volume_)
        window.clear();
    for (const DomMtfPrint& print : prints) {
        const int64_t age = now - print.timeMs;
        // The key is the number of steps in the price: 5000.25 at a step of 0.25 gives 20001.
        // Paint rounds its rows the same way, so that both meet on one key.
        const int64_t key = std::llround(print.price / step);
        for (int w = 0; w < 4; ++w) {
            if (age <= kMtfWindowsMs[w]) {
                // A print 200,000 ms old misses the first window and is added to the other three;
                // one older than the last window is added to none.
                for (int into = w; into < 4; ++into)
                    volume_[size_t(into)][key] += print.size;
                break;
            }
        }
    }
    builtMs_ = now;
    builtStep_ = step;
}

void DomMtfWindows::paint(QPainter& painter, const DomRowGrid& grid, const std::deque<DomMtfPrint>& prints, int64_t now,
                          float left, float width)
{
    const float top = grid.rowsTop();
    const float ladderH = float(grid.visibleRows()) * grid.rowHeight();
    // Written as !(x > 0), the test turns away a NaN height as well as zero, before the division
    // below.
    if (width <= 8 || grid.visibleRows() <= 0 || !(grid.rowHeight() > 0))
        return;
    // Normally one row more than the grid shows, to cover the bottom edge; the loops below stop
    // once a row starts past it.
    const int rowsDrawn = std::max(4, int(std::floor(ladderH / grid.rowHeight())) + 1);
    const double step = grid.rowStep();
    if (!(step > 0))
        return;
    const double centre = grid.rowPrice(grid.visibleRows() / 2);
    rebuild(prints, now, step);

    std::array<std::vector<double>, 4> shares;
    std::array<int, 4> pocRows{-1, -1, -1, -1};
    for (int w = 0; w < 4; ++w) {
        const QHash<int64_t, double>& window = volume_[size_t(w)];
        double most = 0;
        int64_t mostKey = 0;
        for (auto it = window.cbegin(); it != window.cend(); ++it) {
            // The busiest key is sought in the whole window, on screen or not. If it has no row
            // here, pocRows stays -1 and no bar reaches full length.
            if (it.value() > most) {
                most = it.value();
                mostKey = it.key();
            }
        }
        shares[size_t(w)].assign(size_t(rowsDrawn), 0.0);
        for (int r = 0; r < rowsDrawn; ++r) {
            // Rows count downwards while prices rise upwards. With 40 rows, a step of 0.25 and
            // 5000 at the centre, row 0 is 20 steps up at 5005, key 20020.
            const int64_t key = std::llround(((grid.visibleRows() / 2 - r) * step + centre) / step);
            shares[size_t(w)][size_t(r)] = most > 0 ? window.value(key) / most : 0;
            if (most > 0 && key == mostKey)
                pocRows[size_t(w)] = r;
        }
    }

    // The 25 is five gaps of 5 px and the 46 is kept for the average's column: a panel 271 wide
    // leaves 200, so 50 for each profile.
    const double columnW = std::max((width - 46 - 25) / 4.0, 8.0);
    // Tops are rounded down and heights up, so fractional rows leave no seams: at 12.5 px, row 1
    // starts at 12 and its 13 px reach row 2 at 25.
    const double cellH = std::ceil(grid.rowHeight());
    const float bottom = top + ladderH;
    painter.fillRect(QRectF(left, top, width, ladderH), argbColor(DomPalette::profilePanelBg));
    for (int w = 0; w < 4; ++w) {
        const double x = left + 5 + w * (columnW + 5);
        for (int r = 0; r < rowsDrawn; ++r) {
            const double y = std::floor(r * grid.rowHeight() + top);
            if (y > bottom)
                break;
            const double length = columnW * shares[size_t(w)][size_t(r)];
            if (length < 0.6)
                continue;
            const int poc = pocRows[size_t(w)];
            // Without a visible busiest row, poc is -1 and each bar takes the below colour.
            const uint32_t argb = r == poc ? kMtfPocBar : (poc >= 0 && r < poc) ? kMtfAboveBar : kMtfBelowBar;
            painter.fillRect(QRectF(x, y, length, cellH), argbColor(argb));
        }
    }

    std::vector<double> average(size_t(rowsDrawn), 0.0);
    double best = 0;
    int bestRow = 0;
    for (int r = 0; r < rowsDrawn; ++r) {
        // Shares are averaged, not volumes, so a long window does not outweigh a short one: 1,
        // 0.5, 0.5 and 0 make 0.5. An empty window counts as 0.
        for (int w = 0; w < 4; ++w)
            average[size_t(r)] += shares[size_t(w)][size_t(r)] / 4;
        if (average[size_t(r)] > best) {
            best = average[size_t(r)];
            bestRow = r;
        }
    }
    const double x = left + 5 + 4 * (columnW + 5);
    for (int r = 0; r < rowsDrawn; ++r) {
        const double y = std::floor(r * grid.rowHeight() + top);
        if (y > bottom)
            break;
        // Scaled to the best average, whose bar is 43 px long whatever its share.
        const double length = best > 0 ? 43 * average[size_t(r)] / best : 0;
        if (length >= 0.6)
            painter.fillRect(QRectF(x, y, length, cellH), argbColor(kMtfAverageBar));
    }
    const double y = std::floor(bestRow * grid.rowHeight() + top);
    if (y > bottom)
        return;
    painter.fillRect(QRectF(x, y, 10, cellH), argbColor(kMtfAPocMark));
    // The label sits above its row unless that would cross the panel's top: with top 0, y 12 and
    // cells of 13 it moves below, to 26.
    const double boxY = y - 14 < top ? y + cellH + 1 : y - 14;
    painter.fillRect(QRectF(x, boxY, 45, 13), argbColor(kMtfAPocBox));
    QFont font;
    font.setPointSizeF(9);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    drawText(painter, QPointF(x + 3, boxY + 10), QStringLiteral("A-POC"));
}

} // namespace veltrane
