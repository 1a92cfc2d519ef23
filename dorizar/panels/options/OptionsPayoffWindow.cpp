/*
 * Builds a preset option strategy around a spot price and draws its payoff at expiry from 0.6 to
 * 1.4 times that spot. A change of preset or spot rebuilds the whole leg list through presetLegs,
 * after which the table, the three summary labels and the diagram are brought up to date from it.
 * The summary, the break-evens and the curve evaluate payoffAt on the same 200-step grid over the
 * same window, which is why labels and markers agree. Legs, spot and hover column are the shared
 * state, and the legs must be rebuilt before the summary is refreshed.
 */
#include "panels/options/OptionsPayoffWindow.h"
#include "ui/dense/DenseFormats.h"

#include "ui/PaintedText.h"
#include "ui/PlotFrame.h"
#include "ui/TabularNumericDelegate.h"
#include "ui/Translate.h"
#include "ui/UiFont.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

// Steps, not points: the drawn curve has 201 points. At spot 100 the window runs from 60 to 140,
// so one step is 0.4.
constexpr int kSamples = 200;
constexpr double kLoFactor = 0.6;
constexpr double kHiFactor = 1.4;
const QColor kFixedGrey(160, 165, 170);

// The last preset holds a single short call: the leg model has no stock leg, so it is named
// for what it holds rather than "Covered Call", whose stock would cap the loss.
const char* const kPresetNames[] = {"Long Call", "Bull Call Spread", "Iron Condor", "Butterfly",
                                    "Straddle",  "Strangle",         "Short Call"};

// std::round takes halves away from zero, so a spot of 102.5 gives a strike of 103 and not the
// even 102.
double roundHalfAway(double v)
{
    return std::round(v);
}

QString money0(double v)
{
    return dense::moneyText(v, {0, false, false, false});
}

// The pill of step 12 and 13: as wide as its text at 7 pt plus 12, kept inside the frame.
QRect pillRect(const QPainter& painter, double x, double top, double frameLeft, double frameWidth, const QString& text)
{
    // Measured against the painter's device, so the width fits the resolution actually painted on.
    const int w = QFontMetrics(uiFont(7, false), painter.device()).horizontalAdvance(text) + 12;
    // std::clamp needs its upper bound no lower than its lower one; the inner max keeps that true
    // when the pill is wider than the frame, and the pill then starts at the left edge. With a
    // frame from 44 to 540 and a pill 42 wide, x = 540 gives 498.
    const double left = std::clamp(x - w / 2.0, frameLeft, std::max(frameLeft, frameLeft + frameWidth - w));
    return QRect(int(left), int(top), w, 14);
}

} // namespace

// The English names double as translation keys: applyPreset passes them through translate before
// showing them.
QString legKindText(int kind)
{
    switch (kind) {
    case 0: return QStringLiteral("Long Call");
    case 1: return QStringLiteral("Short Call");
    case 2: return QStringLiteral("Long Put");
    case 3: return QStringLiteral("Short Put");
    default: return QStringLiteral("?");
    }
}

// Adds up each leg's intrinsic value at x less what was paid for it, or plus what was received. A
// bull call spread at spot 100 is long the 100 call at 3 and short the 105 call at 1.5; at x = 110
// that is (10 - 3) + (1.5 - 5) = 3.5 a share, so 350. No legs gives 0.
double payoffAt(const QList<PayoffLeg>& legs, double x)
{
    double sum = 0.0;
    for (const PayoffLeg& leg : legs) {
        const double call = std::max(x - leg.strike, 0.0);
        const double put = std::max(leg.strike - x, 0.0);
        switch (leg.kind) {
        case 0: sum += (call - leg.premium) * leg.qty; break;
        case 1: sum += (leg.premium - call) * leg.qty; break;
        case 2: sum += (put - leg.premium) * leg.qty; break;
        case 3: sum += (leg.premium - put) * leg.qty; break;
        // An unknown kind adds nothing to the sum.
        default: break;
        }
    }
    return sum * 100.0;
}

// Strikes are whole numbers and premiums fixed fractions of the spot, so every preset scales with
// s. At s = 100 the centre strike k is 100 and the wing w is 5, and the iron condor gets strikes
// 90, 95, 105 and 110 for a net credit of 2 a share.
QList<PayoffLeg> presetLegs(int index, double s)
{
    const double k = roundHalfAway(s);
    // The floor of 1 keeps the strikes of a spread apart at low spots: at s = 5 the wing would
    // otherwise round to 0 and both legs would share a strike.
    const double w = std::max(roundHalfAway(0.05 * s), 1.0);
    // The case numbers follow the order of kPresetNames, because the combo's index arrives here
    // unchanged. Reordering one without the other would show a strategy under the wrong name.
    switch (index) {
    case 0: return {{0, k, 0.025 * s, 1}};
    case 1: return {{0, k, 0.03 * s, 1}, {1, k + w, 0.015 * s, 1}};
    case 2: return {{2, k - 2 * w, 0.008 * s, 1}, {3, k - w, 0.018 * s, 1}, {1, k + w, 0.018 * s, 1}, {0, k + 2 * w, 0.008 * s, 1}};
    // Two short calls in the middle offset the two long wings, so the payoff is flat beyond the
    // outer strikes.
    case 3: return {{0, k - w, 0.035 * s, 1}, {1, k, 0.02 * s, 2}, {0, k + w, 0.01 * s, 1}};
    case 4: return {{0, k, 0.025 * s, 1}, {2, k, 0.022 * s, 1}};
    case 5: return {{0, k + w, 0.015 * s, 1}, {2, k - w, 0.013 * s, 1}};
    case 6: return {{1, k, 0.02 * s, 1}};
    // Also taken for -1, the index of a combo box with no selection.
    default: return {};
    }
}

// Walks the grid and compares neighbouring values. For the long call at spot 100 the payoff is -10
// at 102.4 and 30 at 102.8, so the fraction is 0.25 and the crossing 102.5.
QList<double> payoffBreakEvens(const QList<PayoffLeg>& legs, double lo, double hi)
{
    QList<double> crossings;
    double prevX = lo;
    double prev = payoffAt(legs, lo);
    for (int i = 1; i <= kSamples; ++i) {
        const double x = lo + (double(i) / kSamples) * (hi - lo);
        const double v = payoffAt(legs, x);
        // A value of exactly zero closes a crossing but cannot open one, so a zero that falls on a
        // grid price is reported once and not again in the next step.
        if ((prev < 0 && v >= 0) || (prev > 0 && v <= 0)) {
            const double fraction = prev == v ? 0.0 : prev / (prev - v);
            crossings.append(prevX + (x - prevX) * fraction);
        }
        prevX = x;
        prev = v;
    }
    return crossings;
}

OptionsPayoffWindow::OptionsPayoffWindow(QWidget* parent) : QWidget(parent)
{
    const UiPalette& palette = uiPalette();
    setMinimumSize(640, 480);
    QPalette windowPalette = this->palette();
    windowPalette.setColor(QPalette::Window, palette.appBackground);
    setPalette(windowPalette);
    setAutoFillBackground(true);
    // Without tracking, move events would arrive only while a button is held, and the hover
    // read-out would not follow the pointer.
    setMouseTracking(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);

    auto* top = new QHBoxLayout;
    auto* title = new QLabel(this);
    title->setTextFormat(Qt::RichText);
    // The title is escaped because the label reads rich text. Both values go in with one arg call,
    // so a percent sign in the translated title is not taken for a placeholder.
    title->setText(QStringLiteral("<span style=\"font-family: Tahoma, Verdana, 'Segoe UI', Arial, sans-serif; "
                                  "font-size: 12pt; font-weight: bold; color: %1;\">%2</span>")
                       .arg(palette.accent.name(), translate(QStringLiteral("Options Payoff")).toHtmlEscaped()));
    top->addWidget(title);
    top->addStretch();
    auto* spotLabel = new QLabel(translate(QStringLiteral("Spot")), this);
    spotLabel->setStyleSheet(QStringLiteral("color: %1;").arg(palette.textMuted.name()));
    top->addWidget(spotLabel);
    spotSpin_ = new QDoubleSpinBox(this);
    // The range has to be widened before the value is set: a new spin box stops at 99.99 and would
    // clamp 100. The lower limit above zero also keeps the price window from having no width,
    // which the painting divides by.
    spotSpin_->setRange(0.01, 1000000.0);
    spotSpin_->setDecimals(2);
    // The slot is not connected yet, so this does not reach spot_; it has to match that member's
    // initial 100.
    spotSpin_->setValue(100.0);
    spotSpin_->setFixedWidth(90);
    top->addWidget(spotSpin_);
    presetCombo_ = new QComboBox(this);
    for (const char* name : kPresetNames)
        presetCombo_->addItem(translate(QString::fromLatin1(name)));
    top->addWidget(presetCombo_);
    layout->addLayout(top);

    legsTable_ = new QTableWidget(0, 4, this);
    legsTable_->setHorizontalHeaderLabels({translate(QStringLiteral("Kind")), translate(QStringLiteral("Strike")),
                                           translate(QStringLiteral("Premium")), translate(QStringLiteral("Qty"))});
    legsTable_->verticalHeader()->setVisible(false);
    legsTable_->horizontalHeader()->setStretchLastSection(true);
    legsTable_->setMaximumHeight(140);
    legsTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The table does not take ownership of a delegate; the parent passed here is what deletes it.
    legsTable_->setItemDelegateForColumn(1, new TabularNumericDelegate(legsTable_, 2));
    legsTable_->setItemDelegateForColumn(2, new TabularNumericDelegate(legsTable_, 2));
    legsTable_->setItemDelegateForColumn(3, new TabularNumericDelegate(legsTable_, 0));
    layout->addWidget(legsTable_);

    auto* summary = new QHBoxLayout;
    // Text comes in as UTF-8 because the starting texts hold a dash outside Latin-1.
    const auto summaryLabel = [this, summary](const char* text, const QColor& colour) {
        auto* label = new QLabel(QString::fromUtf8(text), this);
        label->setTextFormat(Qt::PlainText);
        label->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(colour.name()));
        summary->addWidget(label);
        return label;
    };
    maxProfitLabel_ = summaryLabel("Max Profit: —", palette.positive);
    maxLossLabel_ = summaryLabel("Max Loss: —", palette.negative);
    breakEvenLabel_ = summaryLabel("B/E: —", palette.accent);
    summary->addStretch();
    layout->addLayout(summary);

    auto* canvas = new QWidget(this);
    canvas->setMinimumHeight(280);
    // The diagram is this window's own paint; the empty child only holds its place.
    canvas->setAttribute(Qt::WA_TransparentForMouseEvents);
    canvas->setMouseTracking(true);
    layout->addWidget(canvas, 1);

    // Connected only now, since filling the combo and setting the spin box emit these same
    // signals, and the slots use widgets created later. The first preset is therefore applied by
    // hand below.
    connect(presetCombo_, &QComboBox::currentIndexChanged, this, &OptionsPayoffWindow::onPresetChanged);
    connect(spotSpin_, &QDoubleSpinBox::valueChanged, this, &OptionsPayoffWindow::onSpotChanged);
    applyPreset(0);
    refreshSummary();
}

void OptionsPayoffWindow::onPresetChanged(int index)
{
    applyPreset(index);
    refreshSummary();
    update();
}

// The spot must be stored first, because applyPreset computes strikes and premiums from it.
void OptionsPayoffWindow::onSpotChanged(double v)
{
    spot_ = v;
    applyPreset(presetCombo_->currentIndex());
    refreshSummary();
    update();
}

// Replaces all legs and rewrites the table from them, so the table is only a view and legs_ is
// what gets calculated with.
void OptionsPayoffWindow::applyPreset(int index)
{
    legs_ = presetLegs(index, spot_);
    // The rows must exist before setItem can place anything in them; a smaller count also drops
    // the rows left from a longer preset. The table owns the items and deletes the ones replaced.
    legsTable_->setRowCount(int(legs_.size()));
    for (int row = 0; row < legs_.size() && row < 4; ++row) {
        const PayoffLeg& leg = legs_[row];
        legsTable_->setItem(row, 0, new QTableWidgetItem(translate(legKindText(leg.kind))));
        legsTable_->setItem(row, 1, new QTableWidgetItem(QString::number(leg.strike, 'f', 2)));
        legsTable_->setItem(row, 2, new QTableWidgetItem(QString::number(leg.premium, 'f', 2)));
        legsTable_->setItem(row, 3, new QTableWidgetItem(QString::number(leg.qty)));
    }
}

// Reads the extremes off the grid and then uses the slope at the right edge to decide whether such
// a number means anything.
void OptionsPayoffWindow::refreshSummary()
{
    if (legs_.isEmpty())
        return;
    const double lo = kLoFactor * spot_;
    const double hi = kHiFactor * spot_;
    const double step = (hi - lo) / kSamples;
    // Start values beyond any preset's reach: even at the highest spot, 1000000, payoffs stay
    // below 1e8, so the first sample replaces both.
    double best = -1e9;
    double worst = 1e9;
    for (int i = 1; i <= kSamples; ++i) {
        const double v = payoffAt(lo + (double(i) / kSamples) * (hi - lo));
        best = std::max(best, v);
        worst = std::min(worst, v);
    }
    // Past the last strike the payoff runs on in a straight line: still rising at the right
    // edge it has no ceiling, still falling no floor. (Every preset's strikes lie inside the
    // window, and none gains or loses without bound as the price falls.)
    const double rightSlope = payoffAt(hi) - payoffAt(hi - step);
    constexpr double kFlat = 1e-9;
    maxProfitLabel_->setText(rightSlope > kFlat ? translate(QStringLiteral("Max Profit: Unlimited"))
                                                : translate(QStringLiteral("Max Profit: $%1")).arg(money0(best)));
    maxLossLabel_->setText(rightSlope < -kFlat ? translate(QStringLiteral("Max Loss: Unlimited"))
                                               : translate(QStringLiteral("Max Loss: $%1")).arg(money0(worst)));
    QStringList evens;
    for (double x : payoffBreakEvens(legs_, lo, hi))
        evens.append(QString::number(x, 'f', 2));
    breakEvenLabel_->setText(evens.isEmpty() ? QString::fromUtf8("B/E: —")
                                             : translate(QStringLiteral("B/E: %1")).arg(evens.join(QStringLiteral(", "))));
}

void OptionsPayoffWindow::mouseMoveEvent(QMouseEvent* event)
{
    // Kept as a widget pixel and turned into a price only while painting, so the read-out stays
    // right when the spot changes under a resting pointer.
    hoverX_ = int(event->position().x());
    update();
    QWidget::mouseMoveEvent(event);
}

void OptionsPayoffWindow::leaveEvent(QEvent* event)
{
    // A negative column means no hover; paintEvent tests for it.
    hoverX_ = -1;
    update();
    QWidget::leaveEvent(event);
}

void OptionsPayoffWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const UiPalette& palette = uiPalette();
    painter.fillRect(rect(), palette.appBackground);
    // Fixed margins in window coordinates, 230 at the top to clear the controls and 44 on the
    // other sides. The placeholder widget's geometry is not consulted, so a taller control area
    // needs a new number here. A 640 by 480 window gives 552 by 206.
    const QRect R(44, 230, width() - 88, height() - 274);
    if (R.width() < 50 || R.height() < 50)
        return;
    painter.fillRect(R, palette.insetBackground);
    if (legs_.isEmpty()) {
        drawPlotTitle(painter, R, translate(QString::fromUtf8("No legs — pick a preset")));
        return;
    }

    const double lo = kLoFactor * spot_;
    const double hi = kHiFactor * spot_;
    QList<double> xs;
    QList<double> ys;
    for (int i = 0; i <= kSamples; ++i) {
        xs.append(lo + (double(i) / kSamples) * (hi - lo));
        ys.append(payoffAt(xs.last()));
    }
    bool any = false;
    double highest = 0.0;
    double lowest = 0.0;
    for (double y : ys) {
        if (!std::isfinite(y))
            continue;
        highest = any ? std::max(highest, y) : y;
        lowest = any ? std::min(lowest, y) : y;
        any = true;
    }
    double bottom = 0.0;
    double topValue = 1.0;
    // With any loss the scale is symmetric, which puts zero at mid-height; without one it starts
    // at zero. The long call at spot 100 spans -250 to 3750, so the axis runs from -4125 to 4125.
    if (any && lowest < 0) {
        const double L = std::max(std::abs(highest), std::abs(lowest));
        bottom = -1.1 * L;
        topValue = 1.1 * L;
    } else if (any && highest > 0) {
        topValue = 1.1 * highest;
    }
    // Written as a negation so that it also holds for NaN.
    if (!(bottom < topValue))
        topValue = bottom + 1.0;

    const double left = R.left();
    const double top = R.top() + 4;
    const double frameWidth = std::max(R.width() - 56, 0);
    // Leaves 18 pixels under the frame for the row of prices.
    const double frameHeight = std::max(R.height() - 22, 0);
    if (frameWidth < 1 || frameHeight < 1)
        return;
    const PlotFrame frame{QRectF(left, top, frameWidth, frameHeight), bottom, topValue};
    const auto X = [&](double p) { return left + (p - lo) / (hi - lo) * frameWidth; };
    const auto Y = [&](double v) { return frame.yFor(v); };
    const double zeroY = Y(0.0);

    const QList<double> ticks = drawPlotGrid(painter, frame, 0);
    drawPlotZeroLine(painter, frame);
    const QFont labelFont = uiFont(7, false);

    // One outline serves both fills: it follows the curve and returns along the zero line,
    // enclosing profit above and loss below.
    QPainterPath area;
    area.moveTo(X(xs.first()), Y(ys.first()));
    for (int i = 1; i <= kSamples; ++i)
        area.lineTo(X(xs[i]), Y(ys[i]));
    area.lineTo(X(hi), zeroY);
    area.lineTo(X(lo), zeroY);
    area.closeSubpath();
    const QRectF above(left, top, frameWidth, zeroY - top);
    const QRectF below(left, zeroY, frameWidth, top + frameHeight - zeroY);
    const auto withAlpha = [](QColor c, int a) {
        c.setAlpha(a);
        return c;
    };
    // Area and curve are drawn twice, each time clipped to one side of zero, so the colour changes
    // exactly at the zero line and not at the nearest grid price. The restore lifts the clip,
    // which would otherwise cut off everything drawn later.
    for (const auto& [clip, colour] : {std::pair{above, palette.positive}, std::pair{below, palette.negative}}) {
        painter.save();
        painter.setClipRect(clip);
        painter.fillPath(area, withAlpha(colour, 34));
        drawPlotSeries(painter, frame, ys, colour, PlotStyle::Line, 2.0);
        painter.restore();
    }
    drawPlotBackground(painter, frame.rect);
    drawPlotYLabels(painter, frame, ticks, 0);

    // With a window of 0.6 to 1.4 times the spot this is always the middle of the frame.
    const double spotX = X(spot_);
    painter.setPen(QPen(withAlpha(palette.accent, 154), 1, Qt::DashLine));
    painter.drawLine(QPointF(spotX, top), QPointF(spotX, top + frameHeight));

    painter.setFont(labelFont);
    // The larger dot in the background colour leaves a rim that sets the marker off from the
    // curve.
    const auto marker = [&](double x, double y, const QColor& colour) {
        dense::drawDot(painter, x, y, palette.insetBackground, 4.0);
        dense::drawDot(painter, x, y, colour, 2.4);
    };
    for (int i = 1; i <= kSamples; ++i) {
        const double a = ys[i - 1];
        const double b = ys[i];
        // The same test and interpolation as payoffBreakEvens, on values already sampled; change
        // both together or the pills will disagree with the label.
        if (!((a < 0 && b >= 0) || (a > 0 && b <= 0)))
            continue;
        const double crossing = xs[i - 1] + (xs[i] - xs[i - 1]) * (a == b ? 0.0 : a / (a - b));
        const QString text = QString::number(crossing, 'f', 2);
        marker(X(crossing), zeroY, palette.accent);
        dense::drawTagPill(painter, pillRect(painter, X(crossing), zeroY + 6, left, frameWidth, text), palette.accent, text);
    }
    // The first of equal values wins, so the long call's flat loss is marked at the left edge.
    const int highIndex = int(std::max_element(ys.cbegin(), ys.cend()) - ys.cbegin());
    const int lowIndex = int(std::min_element(ys.cbegin(), ys.cend()) - ys.cbegin());
    const QString highText = dense::formatMoney(ys[highIndex]);
    const QString lowText = dense::formatMoney(ys[lowIndex]);
    marker(X(xs[highIndex]), Y(ys[highIndex]), palette.positive);
    dense::drawTagPill(painter, pillRect(painter, X(xs[highIndex]), Y(ys[highIndex]) - 18, left, frameWidth, highText),
                       palette.positive, highText);
    marker(X(xs[lowIndex]), Y(ys[lowIndex]), palette.negative);
    dense::drawTagPill(painter, pillRect(painter, X(xs[lowIndex]), Y(ys[lowIndex]) + 4, left, frameWidth, lowText),
                       palette.negative, lowText);

    painter.setFont(labelFont);
    painter.setPen(palette.textDim);
    for (int k = 0; k <= 4; ++k) {
        const double p = lo + k * (hi - lo) / 4;
        drawText(painter, QRectF(X(p) - 28, top + frameHeight + 3, 56, 12), Qt::AlignHCenter | Qt::AlignTop,
                         QString::number(p, 'f', 2));
    }
    const QString spotText = translate(QStringLiteral("spot %1")).arg(QString::number(spot_, 'f', 2));
    const int spotWidth = QFontMetrics(labelFont, painter.device()).horizontalAdvance(spotText);
    // Moves the text to the left of the line when it would run past the frame.
    const double spotTextX = spotX + 4 + spotWidth > left + frameWidth ? spotX - 4 - spotWidth : spotX + 4;
    painter.setPen(palette.accent);
    drawText(painter, QPointF(spotTextX, top + 11), spotText);

    // Only the column is checked, so the read-out also shows while the pointer is above or below
    // the frame.
    if (hoverX_ >= 0 && hoverX_ >= left && hoverX_ <= left + frameWidth) {
        // The inverse of X. With the frame starting at 44 and 496 wide, column 354 is 0.625 of the
        // way, which at spot 100 is a price of 110; the long call is worth 750 there. The payoff
        // is computed afresh, not taken from the grid.
        const double price = lo + (hoverX_ - left) / frameWidth * (hi - lo);
        const double v = payoffAt(price);
        painter.setPen(QPen(withAlpha(palette.accent, 136), 1, Qt::DashLine));
        painter.drawLine(QPointF(hoverX_, top), QPointF(hoverX_, top + frameHeight));
        dense::drawDot(painter, hoverX_, Y(v), palette.insetBackground, 4.2);
        dense::drawDot(painter, hoverX_, Y(v), v >= 0 ? palette.positive : palette.negative, 2.6);
        drawPlotTooltip(painter, frame.rect, QPointF(hoverX_, Y(v)), dense::formatMoney(v),
                        QStringLiteral("@ %1").arg(QString::number(price, 'f', 2)), kFixedGrey);
    }
}

} // namespace veltrane
