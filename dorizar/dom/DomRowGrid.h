// The ladder's grid of rows: how many it shows, the price it is anchored at, the ticks it
// steps by, how far it is scrolled (whole ticks and the fraction of a row between them)
// and the rows themselves, row 0 at the top, with where the last frame laid them out.
// Row i's price is (scrollTicks + visibleRows / 2 − i) × rowStep + anchorPrice.
#pragma once

#include "dom/DomBookMemory.h"
#include "dom/DomFrameLayout.h"
#include "dom/DomRow.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace veltrane {

// Holds: the rows are always visibleRows many; the row count is 0..kDomMaxRows; the ticks
// are finite and never negative (0: not known), so the tick in use is always positive;
// the tick group is at least 1; the anchor is a positive price or 0 (none yet); the
// scroll stays within ±kMaxScrollTicks whole ticks and a fraction of a row below one;
// the row height is never negative.
class DomRowGrid {
public:
    static constexpr int kMaxScrollTicks = 500;
    static constexpr double kMaxScrollFrac = 0.999;
    static constexpr double kDefaultTick = 0.25;

    // Floors a price onto group × baseTick; a group under 2, a step or price not positive
    // leaves it as it is.
    static double snapPriceToRowGrid(double p, double baseTick, int group);

    int visibleRows() const { return int(rows_.size()); }
    double anchorPrice() const { return anchorPrice_; }
    // The catalogue's tick for the symbol, and the one the book itself steps by.
    double baseTick() const { return baseTick_; }
    double bookTick() const { return bookTick_; }
    int tickGroup() const { return tickGroup_; }
    int scrollTicks() const { return scrollTicks_; }
    double scrollFrac() const { return scrollFrac_; }
    const std::vector<DomRow>& rows() const { return rows_; }
    // The top of row 0 and a row's height, in widget pixels, as the last frame laid them out.
    float rowsTop() const { return rowsTop_; }
    float rowHeight() const { return rowHeight_; }

    // Resizes the rows, keeping those that stay; false when the count did not change.
    bool setVisibleRows(int rows);
    void setRowGeometry(float top, float height);
    void setAnchorPrice(double price);
    void setBaseTick(double tick);
    void setBookTick(double tick);
    // The tick a book is laid out on: the instrument's own tick (which becomes the base
    // tick) when the ladder knows the instrument, else the book's stated tick, its spread,
    // or the base tick (0.25 without one), in that order.
    double tickForBook(const QString& instrument, double statedTick, double bid, double ask);
    void setTickGroup(int group);
    void setScroll(int ticks, double frac);
    void setScrollTicks(int ticks) { setScroll(ticks, scrollFrac_); }
    // A continuous scroll position in rows: the nearest whole tick and the rest as the fraction.
    void scrollToRows(double rows);
    // Every row blank, as many as shown.
    void clearRows();
    // Takes rows built aside (as many as shown, else cut or padded to that) and hands the
    // old ones back, so the renderer never sees a half-built grid.
    void swapRows(std::vector<DomRow>& rows);
    // Rows at the grid's prices with the sizes and peaks of the book's memory; false (and
    // nothing changed) without an anchor or rows.
    bool rebuildFromBook(const DomBookMemory& book);
    // The view moved: the rows afresh from the book while one is shown. True when the
    // ladder owes a repaint: the rows were rebuilt, or no book is shown to build them from.
    bool rebuildAfterMove(const DomBookMemory& book, bool bookShown);

    double tickInUse() const; // bookTick, else baseTick, else 0.25
    double snapToGrid(double price, double tick) const; // floor onto tickGroup × tick
    double rowStep() const;
    double rowPrice(int row) const;
    double fractionalRowForPrice(double price) const;
    // -1 off the grid, without an anchor and for a price not positive.
    int rowForPrice(double price) const;
    // The row a price is on or, off the grid, the edge row it lies beyond, how many rows
    // beyond and on which side (-1 above, 1 below); false when nothing can be placed.
    bool locatePriceRow(double price, int& row, int& rowsBeyond, int& direction) const;
    // The row under a y in widget pixels, -1 outside the rows.
    int rowAtY(double y) const;
    // Rows between a price and the anchor on the book's own tick; 0 when either or the
    // step is unknown.
    double rowsFromAnchorOnBookTick(double price) const;

    // A book's reference on its tick: the anchor is placed on it when there is none; when
    // following, a reference beyond the dead band (12 rows, none when kept centred) draws the
    // anchor toward it by a few rows a book, faster the longer since the last book.
    void followReference(double reference, double tick, bool follow, bool keepCentered, int64_t nowMs);
    // The anchor moves onto a tracked price that has left the follow band and the scroll goes
    // back to it; true when it did.
    bool recentreOn(double reference);
    // The anchor onto the price, snapped to the grouped grid (nothing for a price not positive).
    void anchorOn(double price);

private:
    std::vector<DomRow> rows_ = std::vector<DomRow>(60);
    double anchorPrice_ = 0;
    double baseTick_ = kDefaultTick;
    double bookTick_ = 0;
    int tickGroup_ = 1;
    int scrollTicks_ = 0;
    double scrollFrac_ = 0;
    float rowsTop_ = 0;
    float rowHeight_ = 0;
    int64_t lastFollowMs_ = 0;
};

} // namespace veltrane
