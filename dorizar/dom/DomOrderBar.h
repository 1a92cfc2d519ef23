// The order bar's buttons along the ladder's foot: made once with the ladder as their
// parent (which owns them), each as wide as its label in its own face needs, wrapped onto
// more rows on a narrow ladder rather than cut.
#pragma once

#include <QList>
#include <QRect>
#include <QSize>

#include <array>
#include <optional>

class QPushButton;
class QWidget;

namespace veltrane {

class DomOrderBar {
public:
    // The bar's height with one row of buttons; a narrow ladder wraps them onto more.
    static constexpr int kOneRowHeight = 24;
    static constexpr int kButtons = 8;

    // The buttons' places on a ladder this wide, their tops from the bar's first row.
    struct Places {
        std::array<QRect, kButtons> rects{};
        int rows = 1;
    };

    // Makes the buttons once; BUY and SELL read as the order buttons they are.
    void build(QWidget* parent, bool hedgingAllowed);
    // BUY, SELL, Mkt, Lmt, Cancel, Flatten, Reverse, Hedge; nulls before build.
    QList<QPushButton*> buttons() const;
    QPushButton* buy() const { return buy_; }
    QPushButton* sell() const { return sell_; }
    QPushButton* cancel() const { return cancel_; }
    QPushButton* flatten() const { return flatten_; }
    QPushButton* reverse() const { return reverse_; }
    QPushButton* hedge() const { return hedge_; }

    // Every button whole: one that would pass the right edge starts another row.
    Places placesAt(int ladderWidth) const;
    // The height of this many rows of buttons.
    static int heightOfRows(int rows);
    // What the bar takes off the foot of a ladder this wide: its rows, none while hidden.
    int heightAt(int ladderWidth) const;
    // The frame left above the bar on a ladder of this size, never negative.
    QSize surfaceSize(const QSize& ladder) const;
    // The least height the ladder sets for itself: its rows' least, then the bar's rows at
    // the least width. A minimum in force other than the one last returned here is the
    // owner's own and stands; nothing is returned then, nor when the least is unchanged.
    std::optional<int> leastHeight(int minimumInForce, int rowsLeast, int leastWidth);
    // Places the buttons on a ladder of this size, the last row above its bottom edge.
    void layOut(int width, int height);
    void setHedgingAllowed(bool allowed);
    // The bar shows while clicks can trade; hidden, it takes no rows.
    void setVisible(bool visible);
    bool shown() const { return shown_; }

private:
    bool shown_ = true;
    // The least height last returned; before any, the minimum in force is the ladder's.
    std::optional<int> askedLeast_;
    QPushButton* buy_ = nullptr;
    QPushButton* sell_ = nullptr;
    QPushButton* mkt_ = nullptr;
    QPushButton* lmt_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* flatten_ = nullptr;
    QPushButton* reverse_ = nullptr;
    QPushButton* hedge_ = nullptr;
};

} // namespace veltrane
