/*
 * Builds the row of trading buttons under the ladder, wraps it to the ladder's width and works out
 * how much height it takes from the drawing surface. One placement routine serves both the height
 * sums and the final geometry, so the space set aside matches where the buttons land. Build
 * creates the buttons; until then the pointers are tested for null and minimum widths stand in for
 * measured ones. The shown flag decides whether the bar takes up any height at all.
 */
#include "dom/DomOrderBar.h"

#include "ui/RetranslateWidget.h"
#include "ui/Translate.h"

#include <QFontMetrics>
#include <QPushButton>

#include <algorithm>

namespace veltrane {

namespace {

// The 8 px side padding and 1 px border in these three styles are what kBarButtonChrome adds up,
// so the two must change together or labels get cut.
const QString kBuyStyle = QStringLiteral(
    "QPushButton { background:#0c1320; color:#9ec1ff; border:1px solid #2a5cb0; padding:1px 8px; border-radius:0; "
    "font-size:9px; } QPushButton:hover { background:#13203a; }");
const QString kSellStyle = QStringLiteral(
    "QPushButton { background:#200c0c; color:#ff9e9e; border:1px solid #a83232; padding:1px 8px; border-radius:0; "
    "font-size:9px; } QPushButton:hover { background:#341414; }");
const QString kGreyStyle = QStringLiteral(
    "QPushButton { background:transparent; color:#8a8a92; border:1px solid #26262e; padding:1px 8px; "
    "border-radius:0; font-size:9px; } QPushButton:hover { background:#1a1a22; }");

const char* const kOrderModelTip =
    "Ladder clicks place LIMIT orders at the clicked price; BUY/SELL send market. TP/SL header chips attach a "
    "bracket to every entry.";
const char* const kCancelTip =
    "Cancel every working order on this symbol. Click an order chip on the ladder to cancel just that one.";
const char* const kHedgeTip =
    "Hedging OFF (default): fills NET like a real futures account \u2014 a closing fill arms no new bracket, and "
    "the position's TP/SL shrink and cancel as it closes. Prop-firm evals expect this.\nHedging ON: every click is "
    "its own bracketed entry, so opposing working orders can re-fill you both ways around a flat position.\n"
    "Account-wide switch \u2014 it applies to every ladder and ticket.";
const char* const kHedgeOn = "Hedge: ON";
const char* const kHedgeOff = "Hedge: Off";

QPushButton* makeOrderBarButton(QWidget* parent, const QString& text, const QString& style)
{
    // The parent widget owns the button and deletes it, so the bar just keeps a pointer.
    auto* button = new QPushButton(text, parent);
    button->setStyleSheet(style);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

constexpr int kBarButtonHeight = 18;
constexpr int kBarButtonLift = 21; // top of the last row's buttons above the widget's bottom edge
// The 18 px button height plus a 3 px gap between rows.
constexpr int kBarRowPitch = 21;
constexpr int kBarLeft = 6;

constexpr int kHedgeMinWidth = 64;
// The order bar's style: 8 px of padding a side inside a 1 px border.
constexpr int kBarButtonChrome = 18;

} // namespace

// Expected to run once for a parent: a second call would make new buttons and leave the earlier
// ones with their parent. The buttons' clicks are not connected here.
void DomOrderBar::build(QWidget* parent, bool hedgingAllowed)
{
    const QString orderModelTip = translate(QString::fromUtf8(kOrderModelTip));
    buy_ = makeOrderBarButton(parent, QStringLiteral("BUY"), kBuyStyle);
    sell_ = makeOrderBarButton(parent, QStringLiteral("SELL"), kSellStyle);
    // The buttons say what a click does; the plain words name a print's side.
    setSenseText(buy_, QStringLiteral("BUY"), QStringLiteral("BUY (order button)"));
    setSenseText(sell_, QStringLiteral("SELL"), QStringLiteral("SELL (order button)"));
    mkt_ = makeOrderBarButton(parent, QStringLiteral("Mkt"), kGreyStyle);
    mkt_->setToolTip(orderModelTip);
    lmt_ = makeOrderBarButton(parent, QStringLiteral("Lmt"), kGreyStyle);
    lmt_->setToolTip(orderModelTip);
    cancel_ = makeOrderBarButton(parent, QStringLiteral("Cancel"), kGreyStyle);
    setSenseText(cancel_, QStringLiteral("Cancel"), QStringLiteral("Cancel (cancel orders)"));
    cancel_->setToolTip(translate(QString::fromUtf8(kCancelTip)));
    flatten_ = makeOrderBarButton(parent, QStringLiteral("Flatten"), kGreyStyle);
    reverse_ = makeOrderBarButton(parent, QStringLiteral("Reverse"), kGreyStyle);
    hedge_ = makeOrderBarButton(parent, translate(QString::fromUtf8(hedgingAllowed ? kHedgeOn : kHedgeOff)), kGreyStyle);
    hedge_->setToolTip(translate(QString::fromUtf8(kHedgeTip)));
}

// The order matters: the widths, gaps and rectangles in placesAt are matched to the buttons by
// index in this order.
QList<QPushButton*> DomOrderBar::buttons() const
{
    return {buy_, sell_, mkt_, lmt_, cancel_, flatten_, reverse_, hedge_};
}

// One row gives kOneRowHeight, and each further row adds 21 px.
int DomOrderBar::heightOfRows(int rows)
{
    return rows * kBarRowPitch + (kOneRowHeight - kBarRowPitch);
}

DomOrderBar::Places DomOrderBar::placesAt(int ladderWidth) const
{
    // A label keeps its padding in the button's own face: in the terminal's monospaced face
    // "Flatten" in 52 px read "latten", and "Abbrechen" read "bbreche".
    const auto widthFor = [](const QPushButton* button, int base) {
        if (!button)
            return base;
        // Applies the style sheet first; otherwise the text could be measured in the font from
        // before the style's 9 px size.
        button->ensurePolished();
        return std::max(base, button->fontMetrics().horizontalAdvance(button->text()) + kBarButtonChrome);
    };
    // Wide enough for either state, measured in the button's own font.
    int hedgeWidth = kHedgeMinWidth;
    if (hedge_) {
        hedge_->ensurePolished();
        const QFontMetrics metrics = hedge_->fontMetrics();
        // Both texts are measured, not just the one shown, so that switching hedging neither cuts
        // the label nor moves the layout.
        const int widest = std::max(metrics.horizontalAdvance(translate(QString::fromUtf8(kHedgeOff))),
                                    metrics.horizontalAdvance(translate(QString::fromUtf8(kHedgeOn))));
        hedgeWidth = std::max(kHedgeMinWidth, widest + kBarButtonChrome);
    }
    // Base widths are minimums, and a longer translated label widens its button. The entries
    // follow the order of buttons().
    const std::array<int, kButtons> widths = {
        widthFor(buy_, 56),    widthFor(sell_, 56),    widthFor(mkt_, 40),     widthFor(lmt_, 40),
        widthFor(cancel_, 52), widthFor(flatten_, 52), widthFor(reverse_, 60), hedgeWidth};
    // The 10 px gaps set off the groups: Buy and Sell, Mkt and Lmt, then the rest.
    constexpr std::array<int, kButtons> gapsAfter = {4, 10, 4, 10, 4, 4, 4, 0};

    Places places;
    int x = kBarLeft;
    int row = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        // At base widths Reverse starts at 338 and ends at 398. A ladder 472 wide holds all eight
        // in one row; at 400 the limit is 394, so Reverse wraps to x 6 on the next row. The first
        // button of a row stays put even if it is too wide, so no empty row arises.
        if (x > kBarLeft && x + widths[i] > ladderWidth - kBarLeft) {
            x = kBarLeft;
            ++row;
        }
        // Rectangles count from the top of the first row; layOut moves them down to their place in
        // the widget.
        places.rects[i] = QRect(x, row * kBarRowPitch, widths[i], kBarButtonHeight);
        x += widths[i] + gapsAfter[i];
    }
    places.rows = row + 1;
    return places;
}

int DomOrderBar::heightAt(int ladderWidth) const
{
    return shown_ ? heightOfRows(placesAt(ladderWidth).rows) : 0;
}

QSize DomOrderBar::surfaceSize(const QSize& ladder) const
{
    // Clamped at zero, so a ladder shorter than its bar gives an empty surface and not a negative
    // height.
    return {std::max(0, ladder.width()), std::max(0, ladder.height() - heightAt(ladder.width()))};
}

// Gives a new minimum height for the caller to set, or nothing when there is nothing to change.
// The caller has to apply the value, because the next call compares the minimum in force with it.
std::optional<int> DomOrderBar::leastHeight(int minimumInForce, int rowsLeast, int leastWidth)
{
    // A minimum other than the last one asked for was set by someone else, and it is left alone.
    if (askedLeast_ && minimumInForce != *askedLeast_)
        return std::nullopt;
    // Measured at the least width, where the buttons wrap into the most rows, so the minimum holds
    // for wider ladders too.
    const int rowsAtLeast = shown_ ? placesAt(leastWidth).rows : 0;
    const int least = rowsLeast + (rowsAtLeast > 0 ? heightOfRows(rowsAtLeast) : 0);
    // On the first call there is no earlier request, so the minimum in force is compared instead:
    // with 200 already set and 200 needed, nothing is returned.
    const bool changed = least != askedLeast_.value_or(minimumInForce);
    askedLeast_ = least;
    if (!changed)
        return std::nullopt;
    return least;
}

void DomOrderBar::layOut(int width, int height)
{
    const Places places = placesAt(width);
    // Rows are stacked up from the bottom edge: at height 600 with two rows the first starts at
    // 558 and the second at 579, 21 px above the edge.
    const int top = height - kBarButtonLift - (places.rows - 1) * kBarRowPitch;
    const QList<QPushButton*> all = buttons();
    for (int i = 0; i < all.size() && i < kButtons; ++i) {
        if (all[i])
            all[i]->setGeometry(places.rects[size_t(i)].translated(0, top));
    }
    if (hedge_)
        hedge_->setVisible(shown_);
}

void DomOrderBar::setHedgingAllowed(bool allowed)
{
    // No new layout is needed, since placesAt has already made room for either text.
    if (hedge_)
        hedge_->setText(translate(QString::fromUtf8(allowed ? kHedgeOn : kHedgeOff)));
}

void DomOrderBar::setVisible(bool visible)
{
    // The flag is set as well as the buttons because heightAt and leastHeight read it: a hidden
    // bar gives its height back to the surface.
    shown_ = visible;
    for (QPushButton* button : buttons()) {
        if (button)
            button->setVisible(visible);
    }
}

} // namespace veltrane
