/*
 * Maps prices to ladder rows and back, and moves the anchor price that the mapping hangs on.
 * Setters clean their input first, so the row arithmetic can divide by the step without checking
 * for NaN or a negative tick. Anchor, scroll, tick and group together decide a row's price;
 * changing one leaves the stored rows as they were until rebuildFromBook prices them again. A new
 * book would normally settle the tick, then the anchor, then the rows, since each step reads the
 * one before.
 */
#include "dom/DomRowGrid.h"

#include "dom/LadderPriceKey.h"
#include "marketdata/Symbols.h"

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {
constexpr double kSnapEpsilon = 1e-9;
// Lies below kFarOffRow, so one comparison in rowForPrice catches both this marker and prices too
// far away to round.
constexpr double kNoRow = -1e9;
constexpr double kFarOffRow = -1e8;
constexpr int kFollowDeadBandRows = 12;
constexpr int kFollowMaxStepRows = 16;

double finiteTick(double tick)
{
    return std::isfinite(tick) && tick > 0 ? tick : 0;
}
} // namespace

double DomRowGrid::snapPriceToRowGrid(double p, double baseTick, int group)
{
    const double step = group * baseTick;
    if (group < 2 || !(step > 0) || !(p > 0))
        return p;
    // The epsilon keeps a price already on the grid from dropping a step: 0.3 / 0.1 gives
    // 2.9999999999999996, which would floor to 2 instead of 3.
    return std::floor(p / step + kSnapEpsilon) * step;
}

bool DomRowGrid::setVisibleRows(int rows)
{
    // Clamped before the cast, as a negative count would turn into a huge size_t.
    const auto count = size_t(std::clamp(rows, 0, kDomMaxRows));
    if (count == rows_.size())
        return false;
    rows_.resize(count);
    return true;
}

void DomRowGrid::setRowGeometry(float top, float height)
{
    rowsTop_ = std::isfinite(top) ? top : 0;
    rowHeight_ = std::isfinite(height) && height > 0 ? height : 0;
}

void DomRowGrid::setAnchorPrice(double price)
{
    anchorPrice_ = std::isfinite(price) && price > 0 ? price : 0;
}

void DomRowGrid::setBaseTick(double tick)
{
    baseTick_ = finiteTick(tick);
}

void DomRowGrid::setBookTick(double tick)
{
    bookTick_ = finiteTick(tick);
}

double DomRowGrid::tickForBook(const QString& instrument, double statedTick, double bid, double ask)
{
    if (!instrument.isEmpty()) {
        setBaseTick(tickSizeForSymbol(instrument));
        return baseTick_;
    }
    const double fallback = baseTick_ > 0 ? baseTick_ : kDefaultTick;
    double t = std::isfinite(statedTick) ? statedTick : 0.0;
    // No stated tick: the spread stands in, but a one-sided or crossed book has no usable one and
    // takes the fallback.
    if (t <= 0)
        t = (ask > bid && bid > 0) ? ask - bid : fallback;
    return t > 0 ? t : fallback;
}

void DomRowGrid::setTickGroup(int group)
{
    tickGroup_ = std::max(group, 1);
}

void DomRowGrid::setScroll(int ticks, double frac)
{
    scrollTicks_ = std::clamp(ticks, -kMaxScrollTicks, kMaxScrollTicks);
    scrollFrac_ = std::isfinite(frac) ? std::clamp(frac, -kMaxScrollFrac, kMaxScrollFrac) : 0.0;
}

void DomRowGrid::scrollToRows(double rows)
{
    if (!std::isfinite(rows))
        return;
    // Clamped before rounding so the result fits an int. 3.7 rows becomes tick 4 and fraction
    // -0.3.
    const double c = std::clamp(rows, double(-kMaxScrollTicks), double(kMaxScrollTicks));
    const int ticks = int(std::lround(c));
    setScroll(ticks, c - ticks);
}

void DomRowGrid::clearRows()
{
    rows_.assign(rows_.size(), DomRow{});
}

void DomRowGrid::swapRows(std::vector<DomRow>& rows)
{
    // Read before the swap, because afterwards rows_ has the incoming size.
    const size_t count = rows_.size();
    rows_.swap(rows);
    rows_.resize(count);
}

bool DomRowGrid::rebuildFromBook(const DomBookMemory& book)
{
    if (!(anchorPrice_ > 0) || rows_.empty())
        return false;
    std::vector<DomRow> fresh(rows_.size());
    // Prices come first, on rows built aside; rows_ is replaced only once the sizes are spread.
    for (size_t i = 0; i < fresh.size(); ++i)
        fresh[i].price = rowPrice(int(i));
    book.spreadOverRows(fresh, [this](int64_t key) { return rowForPrice(ladderKeyPrice(key)); });
    rows_.swap(fresh);
    return true;
}

bool DomRowGrid::rebuildAfterMove(const DomBookMemory& book, bool bookShown)
{
    return !bookShown || rebuildFromBook(book);
}

double DomRowGrid::tickInUse() const
{
    if (bookTick_ > 0)
        return bookTick_;
    if (baseTick_ > 0)
        return baseTick_;
    return kDefaultTick;
}

double DomRowGrid::snapToGrid(double price, double tick) const
{
    const double step = tickGroup_ * tick;
    if (tickGroup_ > 1 && step > 0 && price > 0)
        return std::floor(price / step + kSnapEpsilon) * step;
    return price;
}

double DomRowGrid::rowStep() const
{
    return tickGroup_ * tickInUse();
}

double DomRowGrid::rowPrice(int row) const
{
    // With 60 rows, anchor 100, step 0.25 and no scroll, row 30 is 100 and row 0 is 107.5;
    // scrolling by 4 ticks makes row 0 108.5.
    return (scrollTicks_ + visibleRows() / 2 - row) * rowStep() + anchorPrice_;
}

double DomRowGrid::fractionalRowForPrice(double price) const
{
    const double step = rowStep();
    if (anchorPrice_ <= 0 || step <= 0)
        return kNoRow;
    // Counts whole scroll ticks only; the fraction of a row is a pixel shift that rowAtY handles.
    return visibleRows() * 0.5 + scrollTicks_ - (price - anchorPrice_) / step;
}

int DomRowGrid::rowForPrice(double price) const
{
    if (!(price > 0))
        return -1;
    const double fractional = fractionalRowForPrice(price);
    if (fractional < kFarOffRow)
        return -1;
    const long row = std::lround(fractional);
    if (row < 0 || row > visibleRows() - 1)
        return -1;
    return int(row);
}

bool DomRowGrid::locatePriceRow(double price, int& row, int& rowsBeyond, int& direction) const
{
    // Outputs are zeroed first, so they are defined even when false is returned.
    row = 0;
    rowsBeyond = 0;
    direction = 0;
    const int count = visibleRows();
    if (!(price > 0) || count <= 0 || anchorPrice_ <= 0)
        return false;
    const double fractional = fractionalRowForPrice(price);
    if (fractional < 0) {
        direction = -1;
        rowsBeyond = int(std::lround(-fractional));
    } else if (fractional > count - 1) {
        // With 60 rows, a fractional row of 64.2 gives edge row 59, direction 1 and 5 rows beyond.
        row = count - 1;
        direction = 1;
        rowsBeyond = int(std::lround(fractional - (count - 1)));
    } else {
        row = int(std::lround(fractional));
    }
    return true;
}

int DomRowGrid::rowAtY(double y) const
{
    const double h = rowHeight_;
    if (h <= 0)
        return -1;
    double offset = h * scrollFrac_;
    // The same 0.01 pixel threshold below which the row layer is drawn unscrolled, so hits match
    // what is painted.
    if (std::abs(offset) <= 0.01)
        offset = 0;
    const double fromTop = y - offset - rowsTop_;
    // Tested before truncation, which would turn a y just above the rows into row 0.
    if (fromTop < 0)
        return -1;
    const double row = std::trunc(fromTop / h);
    if (row >= visibleRows())
        return -1;
    return int(row);
}

double DomRowGrid::rowsFromAnchorOnBookTick(double price) const
{
    const double step = tickGroup_ * bookTick_;
    if (!(anchorPrice_ > 0) || !(step > 0) || !(price > 0))
        return 0.0;
    return (price - anchorPrice_) / step;
}

void DomRowGrid::followReference(double reference, double tick, bool follow, bool keepCentered, int64_t nowMs)
{
    const double step = tickGroup_ * tick;
    double anchor = anchorPrice_;
    if (anchor <= 0 && reference > 0) {
        anchor = snapPriceToRowGrid(reference, tick, tickGroup_);
    } else if (follow && reference > 0 && step > 0 && anchor > 0) {
        // Only the distance past the band counts: 20 rows away leaves 8 to make up, and 12 or
        // fewer leaves none.
        const long band = keepCentered ? 0 : kFollowDeadBandRows;
        long x = std::lround((reference - anchor) / step);
        if (x > band)
            x -= band;
        else if (x < -band)
            x += band;
        else
            x = 0;
        // The first followed book has no predecessor and counts as 100 ms; a long pause counts as
        // 500 at most.
        const int64_t dt = lastFollowMs_ > 0 ? std::clamp<int64_t>(nowMs - lastFollowMs_, 1, 500) : 100;
        lastFollowMs_ = nowMs;
        if (x != 0) {
            // The largest of one row, 60 rows a second and 40% of the distance, capped at 16. For
            // 8 rows after 100 ms that is max(1, 6, 3), so the anchor moves 6.
            const long limit = std::min<long>(
                kFollowMaxStepRows,
                std::max({1L, static_cast<long>(dt * 60 / 1000), std::lround(0.4 * std::labs(x))}));
            anchor += static_cast<double>(std::clamp(x, -limit, limit)) * step;
        }
        // Runs even without a move, so a changed tick or group puts the anchor back on the grid.
        anchor = snapPriceToRowGrid(anchor, tick, tickGroup_);
    }
    setAnchorPrice(anchor);
}

bool DomRowGrid::recentreOn(double reference)
{
    if (!(anchorPrice_ > 0) || !(bookTick_ > 0) || !(reference > 0))
        return false;
    const double step = tickGroup_ * bookTick_;
    // 60 rows allow 28 either side of the anchor; small ladders still allow 4.
    const double limit = std::max(4, visibleRows() / 2 - 2);
    if (std::abs(reference - anchorPrice_) / step <= limit)
        return false;
    anchorOn(reference);
    // Drops the whole ticks only; the scroll fraction stays.
    setScrollTicks(0);
    return true;
}

void DomRowGrid::anchorOn(double price)
{
    if (price > 0)
        setAnchorPrice(snapPriceToRowGrid(price, tickInUse(), tickGroup_));
}

} // namespace veltrane
