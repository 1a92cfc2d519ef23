// The ladder's row grid: every price-to-row and row-to-price conversion of the window.
#include "dom/DomV2Window.h"

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {
constexpr double kDefaultTick = 0.25;
constexpr double kSnapEpsilon = 1e-9;
constexpr double kNoRow = -1e9;
constexpr double kFarOffRow = -1e8;
} // namespace

double DomV2Window::snapPriceToRowGrid(double p, double baseTick, int group)
{
    const double step = group * baseTick;
    if (group < 2 || !(step > 0) || !(p > 0))
        return p;
    return std::floor(p / step + kSnapEpsilon) * step;
}

double DomV2Window::tickInUse() const
{
    if (grid_.bookTick > 0)
        return grid_.bookTick;
    if (grid_.baseTick > 0)
        return grid_.baseTick;
    return kDefaultTick;
}

double DomV2Window::snapToGrid(double price, double tick) const
{
    const int g = settings_.tickGroup;
    const double step = g * tick;
    if (g > 1 && step > 0 && price > 0)
        return std::floor(price / step + kSnapEpsilon) * step;
    return price;
}

double DomV2Window::rowStep() const
{
    return std::max(settings_.tickGroup, 1) * tickInUse();
}

double DomV2Window::rowPrice(int row) const
{
    return (grid_.scrollTicks + grid_.visibleRows / 2 - row) * rowStep() + grid_.anchorPrice;
}

double DomV2Window::fractionalRowForPrice(double price) const
{
    const double step = rowStep();
    if (grid_.anchorPrice <= 0 || step <= 0)
        return kNoRow;
    return grid_.visibleRows * 0.5 + grid_.scrollTicks - (price - grid_.anchorPrice) / step;
}

int DomV2Window::rowForPrice(double price) const
{
    if (!(price > 0))
        return -1;
    const double fractional = fractionalRowForPrice(price);
    if (fractional < kFarOffRow)
        return -1;
    const long row = std::lround(fractional);
    if (row < 0 || row > grid_.visibleRows - 1)
        return -1;
    return int(row);
}

bool DomV2Window::locatePriceRow(double price, int& row, int& rowsBeyond, int& direction) const
{
    row = 0;
    rowsBeyond = 0;
    direction = 0;
    if (!(price > 0) || grid_.rows.empty() || grid_.visibleRows <= 0 || grid_.anchorPrice <= 0)
        return false;
    const double fractional = fractionalRowForPrice(price);
    if (fractional < 0) {
        direction = -1;
        rowsBeyond = int(std::lround(-fractional));
    } else if (fractional > grid_.visibleRows - 1) {
        row = grid_.visibleRows - 1;
        direction = 1;
        rowsBeyond = int(std::lround(fractional - (grid_.visibleRows - 1)));
    } else {
        row = int(std::lround(fractional));
    }
    return true;
}

int DomV2Window::rowAtY(double y) const
{
    const double h = grid_.rowHeight;
    if (h <= 0)
        return -1;
    double offset = h * grid_.scrollFrac;
    if (std::abs(offset) <= 0.01)
        offset = 0;
    const double fromTop = y - offset - grid_.rowsTop;
    if (fromTop < 0)
        return -1;
    const double row = std::trunc(fromTop / h);
    if (row >= grid_.visibleRows)
        return -1;
    return int(row);
}

void DomV2Window::resetRows()
{
    const auto count = size_t(std::max(grid_.visibleRows, 0));
    grid_.rows.assign(count, DomRow{});
    quote_.reference = 0;
    prints_.sessionVwap = 0;
    prints_.volumeBucketsDirty = true;
    staticLayerValid_ = false;
}

void DomV2Window::rebuildRowsFromMaps()
{
    if (!(grid_.anchorPrice > 0) || grid_.rows.empty())
        return;
    std::vector<DomRow> fresh(grid_.rows.size());
    for (size_t i = 0; i < fresh.size(); ++i)
        fresh[i].price = rowPrice(int(i));

    const auto rowOfKey = [this, &fresh](int64_t key) -> DomRow* {
        const int row = rowForPrice(ladderKeyPrice(key));
        return row >= 0 && size_t(row) < fresh.size() ? &fresh[size_t(row)] : nullptr;
    };
    const auto addSizes = [&rowOfKey](const DomSizeMap& sizes, uint32_t DomRow::*field) {
        for (auto it = sizes.cbegin(); it != sizes.cend(); ++it) {
            if (it.value() <= 0)
                continue;
            if (DomRow* row = rowOfKey(it.key()))
                row->*field += uint32_t(it.value());
        }
    };
    const auto raisePeaks = [&rowOfKey](const DomSizeMap& peaks, uint32_t DomRow::*field) {
        for (auto it = peaks.cbegin(); it != peaks.cend(); ++it) {
            if (it.value() <= 0)
                continue;
            if (DomRow* row = rowOfKey(it.key()))
                row->*field = std::max(row->*field, uint32_t(it.value()));
        }
    };
    addSizes(bookMemory_.prevBidSizes, &DomRow::bidSize);
    addSizes(bookMemory_.prevAskSizes, &DomRow::askSize);
    raisePeaks(bookMemory_.bidPeakSizes, &DomRow::bidPeak);
    raisePeaks(bookMemory_.askPeakSizes, &DomRow::askPeak);
    grid_.rows.swap(fresh);
    update();
}

} // namespace veltrane
