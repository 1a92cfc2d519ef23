// The shown price range, the context menu, keys, mouse, wheel, resize and the hover test.
#include "profiles/TpoV2Window.h"

#include "marketdata/PriceFormat.h"
#include "services/Logger.h"
#include "ui/Translate.h"

#include <QKeyEvent>
#include <QMenu>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// This margin and the bottom one hold the same values as kTpoTop and kTpoBottomMargin in the paint
// code. They must change together, or the price found under the mouse would differ from the price
// drawn there.
constexpr float kTpoPlotTop = 36;
constexpr float kTpoPlotBottomMargin = 62;
constexpr float kTpoMinZoom = 0.2f;
constexpr float kTpoMaxZoom = 8;
constexpr float kTpoMaxPan = 2;
constexpr float kTpoWheelDivisor = 400;
constexpr int kTpoWheelNotch = 120;
constexpr double kTpoRelayoutShareOnResize = 0.2;

struct TpoCompositeChoice {
    const char* text;
    int sessions;
};

// Never translated.
constexpr TpoCompositeChoice kTpoCompositeChoices[] = {
    {"Off (per session)", 1}, {"Merge 2 days", 2}, {"Merge 3 days", 3}, {"Merge 5 days", 5}};

} // namespace

// -- price range --

TpoV2Window::PriceRange TpoV2Window::visiblePriceRange() const
{
    PriceRange range;
    if (!workspace_ || !workspace_->result())
        return range;
    range.top = kTpoPlotTop;
    range.bottom = float(height()) - kTpoPlotBottomMargin;
    if (range.bottom <= kTpoPlotTop)
        return range;
    double lo = workspace_->result()->price_low;
    double hi = workspace_->result()->price_high;
    // Live prints can lie outside the range of the last result, so they widen it here.
    if (live_.any) {
        lo = std::min(lo, live_.low);
        hi = std::max(hi, live_.high);
    }
    // The floor of 0.001 keeps the span above zero when low and high are equal. With 100 to 110
    // the pad is 0.2, the span 10.4 and the centre 105. Zoom 2 then shows 102.4 to 107.6, and a
    // pan of 0.5 lifts the centre by 5.2.
    const double pad = std::max(hi - lo, 0.001) * 0.02;
    const double span = (hi + pad) - (lo - pad);
    const double centre = ((hi + pad) + (lo - pad)) / 2 + double(pan_) * span;
    const double half = span * 0.5 / std::max(zoom_, kTpoMinZoom);
    range.lo = centre - half;
    range.hi = centre + half;
    range.ok = range.lo < range.hi;
    return range;
}

double TpoV2Window::priceAtY(const PriceRange& range, double y) const
{
    // Zero stands for "no price" here, and fillContextMenu offers no split for it.
    if (range.bottom <= range.top || range.lo >= range.hi)
        return 0;
    // A y outside the plot gives the nearest edge price. With 100 to 110 shown between y 36 and
    // 436, y 136 is a share of 0.25 and gives 107.5.
    const double share = std::clamp((y - range.top) / (range.bottom - range.top), 0.0, 1.0);
    return range.hi - (range.hi - range.lo) * share;
}

// -- context menu --

void TpoV2Window::setSplit(double price)
{
    // A price of 0 means no split, since renderFrame draws the strip only above zero.
    if (price == splitPrice_)
        return;
    splitPrice_ = price;
    update();
}

void TpoV2Window::fillContextMenu(QMenu& menu, const QPoint& at)
{
    QMenu* composite = menu.addMenu(QStringLiteral("Composite profile"));
    for (const TpoCompositeChoice& choice : kTpoCompositeChoices) {
        QAction* action = composite->addAction(QString::fromUtf8(choice.text));
        action->setCheckable(true);
        action->setChecked(choice.sessions == compositeSessions_);
        const int sessions = choice.sessions;
        connect(action, &QAction::triggered, this, [this, sessions] { setCompositeSessions(sessions); });
    }
    menu.addSeparator();
    if (lastPrice_ > 0) {
        // The price is captured by value, so the split lands on the price named in the entry even
        // if lastPrice_ moves while the menu is open.
        const double live = lastPrice_;
        connect(menu.addAction(translate(QStringLiteral("Split at live price (%1)"))
                                   .arg(formatPriceForSymbol(live, symbol_))),
                &QAction::triggered, this, [this, live] { setSplit(live); });
    }
    const PriceRange range = visiblePriceRange();
    const double here = range.ok ? priceAtY(range, at.y()) : 0;
    if (here > 0)
        connect(menu.addAction(translate(QStringLiteral("Split here (%1)")).arg(formatPriceForSymbol(here, symbol_))),
                &QAction::triggered, this, [this, here] { setSplit(here); });
    if (splitPrice_ > 0)
        connect(menu.addAction(QStringLiteral("Clear split")), &QAction::triggered, this, [this] { setSplit(0); });
}

// -- keys --

bool TpoV2Window::keyTaken(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_C:
        setCompositeSessions(compositeSessions_ + ((event->modifiers() & Qt::ShiftModifier) ? -1 : 1));
        return true;
    case Qt::Key_R:
        // The mode runs 0, 1, 2 and back to 0. Mode 1 leaves out the period letters in
        // drawSessionColumn.
        setRenderMode(renderMode_ == 0 ? 1 : renderMode_ == 1 ? 2 : 0);
        return true;
    default:
        return false;
    }
}

// -- mouse --

bool TpoV2Window::dragTo(const QPointF& point)
{
    // plotHeight_ is set by renderFrame, so a drag has no scale to work with before a frame was
    // laid out.
    if (plotHeight_ <= 1)
        return false;
    const float y = float(point.y());
    const float dy = y - dragLastY_;
    dragLastY_ = y;
    if (dy != 0) {
        // pan_ is a share of the padded full range, so the move is divided by the zoom to keep the
        // price under the mouse. At zoom 2, 40 pixels of a 400 pixel plot add 0.05.
        pan_ = std::clamp(pan_ + dy / plotHeight_ / std::max(zoom_, kTpoMinZoom), -kTpoMaxPan, kTpoMaxPan);
        update();
    }
    return true;
}

// Unlike dragTo and wheelStepped this requests no repaint, so the caller has to.
void TpoV2Window::resetView()
{
    zoom_ = 1;
    pan_ = 0;
}

void TpoV2Window::wheelStepped(int steps, Qt::KeyboardModifiers /*modifiers*/)
{
    // One step multiplies by 1.3 or 0.7, so three steps in from zoom 1 give 2.197. One in and one
    // out end at 0.91, not 1.
    const float factor = 1 + float(steps > 0 ? kTpoWheelNotch : -kTpoWheelNotch) / kTpoWheelDivisor;
    float zoom = zoom_;
    for (int i = 0; i < std::abs(steps); ++i)
        zoom = std::clamp(zoom * factor, kTpoMinZoom, kTpoMaxZoom);
    if (zoom != zoom_) {
        zoom_ = zoom;
        update();
    }
}

// -- hover --

std::optional<ProfileSymbolWindow::HoverCell> TpoV2Window::hoverCellAt(const QPointF& point) const
{
    const int sessions = workspace_ ? int(workspace_->sessions().size()) : 0;
    // columns_ comes from the last paint while the workspace may have changed since, so the
    // smaller count keeps the index inside both.
    const int n = std::min(columns_.count, sessions);
    const PriceRange range = visiblePriceRange();
    const bool hit = columns_.valid && n > 0 && columns_.width > 0.5f && range.ok && point.y() >= range.top
                     && point.y() <= range.bottom && point.x() >= columns_.left
                     && point.x() < columns_.left + n * columns_.width;
    if (!hit)
        return std::nullopt;
    const int column = std::clamp(int((point.x() - columns_.left) / columns_.width), 0, n - 1);
    const double rowHeight = workspace_->sessions()[size_t(column)].session->tick_size;
    // Floor matches the rows of tpoRowBand, which run from key times height up to the next key.
    // With height 0.25, price 100.30 gives key 401.
    const int64_t key = rowHeight > 0 ? int64_t(std::floor(priceAtY(range, point.y()) / rowHeight)) : 0;
    return HoverCell{column, key};
}

// -- resize --

bool TpoV2Window::surfaceHoldsFrame() const
{
    return installed_.height > 0;
}

void TpoV2Window::surfaceRefitted(const QSize& size)
{
    // Only a large enough height change asks for a new layout. Calling start() on a running timer
    // restarts it, which puts the rebuild off while qualifying resizes keep coming.
    if (workspace_ && workspace_->result() && installed_.heightMoved(size.height(), kTpoRelayoutShareOnResize))
        rebuildTimer_->start();
}

} // namespace veltrane
