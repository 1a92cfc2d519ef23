// The order bar's buttons along the ladder's foot: made once with the ladder as their
// parent (which owns them), each as wide as its label in its own face needs, wrapped onto
// more rows on a narrow ladder rather than cut.
#pragma once

#include <QList>
#include <QRect>

#include <array>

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
    // Places the buttons on a ladder of this size, the last row above its bottom edge.
    void layOut(int width, int height, bool trading);
    void setHedgingAllowed(bool allowed);
    void setVisible(bool visible);

private:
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
