/*
 * Builds a book-level P&L curve over a grid of spot shocks and paints it. Control runs one way: a
 * model change, the timer or the spin box calls recompute, which reloads rows, rebuilds the curves
 * and refSpot, writes the labels and asks for a repaint. paintEvent only reads that stored state
 * and evaluates no P&L itself, so a change to rows shows up correctly only through recompute. The
 * four curves share one index and are either all empty or all kGridPoints long. buildUi must come
 * before the first recompute, which uses the labels and the spin box.
 */
#include "panels/planning/GreeksSlideWindow.h"
#include "ui/dense/DenseFormats.h"

#include "ui/PaintedText.h"
#include "ui/PanelFont.h"
#include "ui/PanelRefresh.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"
#include "zorevav/PositionsModel.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// Holds a non-ASCII dash, so both users convert it with fromUtf8: the P&L label in showNoData and
// the empty chart in paintEvent.
constexpr char kNoFeed[] = "NO LIVE FEED — awaiting positions";

QString colorStyle(const QColor& color)
{
    return QStringLiteral("color:%1;").arg(color.name());
}

QString pnlStyle(const QString& colorName)
{
    return QStringLiteral("color:%1; font-weight:bold; font-size:14pt;").arg(colorName);
}

// Curves drawn in the middle 76 % of the chart, each on its own range.
void drawNormalisedCurve(QPainter& painter, const std::vector<double>& curve, const QRect& r, int n,
                         const std::function<int(int)>& xOf, QColor color)
{
    // paintEvent returns on an empty P&L curve before it gets here, so n is positive and a
    // matching size means minmax_element has an element to point at.
    if (int(curve.size()) != n)
        return;
    const auto [lo, hi] = std::minmax_element(curve.begin(), curve.end());
    const double span = *hi - *lo;
    const int bottom = r.top() + r.height();
    const auto yOf = [&](double v) {
        // The lowest value sits 12 % up the chart and the highest 88 % (0.76 + 0.12). A flat curve
        // has no span to divide by and takes f = 0.5, which is mid-height: 0.38 + 0.12 = 0.5. The
        // gamma curve, one value repeated, takes this path.
        const double f = span <= 1e-12 ? 0.5 : (v - *lo) / span;
        return bottom - int(r.height() * (f * 0.76 + 0.12));
    };
    color.setAlpha(150);
    painter.setPen(QPen(color, 1.2));
    for (int i = 1; i < n; ++i)
        painter.drawLine(QPointF(xOf(i - 1), yOf(curve[std::size_t(i - 1)])), QPointF(xOf(i), yOf(curve[std::size_t(i)])));
}

} // namespace

// Steps by 0.5 % of spot: index 0 gives -0.1, 20 gives 0 and 40 gives +0.1. The 40 is kGridPoints
// - 1, and paintEvent inverts the formula to place its view marker, so all three must change
// together.
double GreeksSlideWindow::gridShock(int i)
{
    return i * 0.2 / 40.0 - 0.1;
}

GreeksSlideWindow::GreeksSlideWindow(PositionsModel* positionsModel, QWidget* parent)
    : QWidget(parent), positionsModel_(positionsModel)
{
    setMinimumSize(640, 460);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, uiPalette().appBackground);
    setPalette(pal);
    // recompute empties and refills these on each run; clear keeps the capacity, so one reserve is
    // enough.
    pnlCurve.reserve(kGridPoints);
    shocks.reserve(kGridPoints);
    deltaCurve.reserve(kGridPoints);
    gammaCurve.reserve(kGridPoints);
    buildUi();
    connectModelChanges(positionsModel_, this, [this] { recompute(); });
    recompute();
    startVisibleTimer(this, 3000, [this] { recompute(); });
}

void GreeksSlideWindow::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);

    auto* title = new QLabel(this);
    // Rich text is needed for the two-colour title, so the translated parts are escaped: the & in
    // "P&L" would otherwise be read as markup.
    title->setTextFormat(Qt::RichText);
    title->setText(QStringLiteral("<span style=\"font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif; "
                                  "color:#FF6B35; font-size:12pt; font-weight:bold;\">%1</span>"
                                  "&nbsp;&nbsp;<span style=\"color:#A0A5AA;\">%2</span>")
                       .arg(translate(QStringLiteral("Greeks Slide")).toHtmlEscaped(),
                            translate(QStringLiteral("portfolio P&L under ±10% spot shock")).toHtmlEscaped()));
    layout->addWidget(title);

    auto* shockRow = new QHBoxLayout;
    auto* shockCaption = new QLabel(QStringLiteral("View shock"), this);
    shockCaption->setStyleSheet(QStringLiteral("color:#A0A5AA;"));
    shockRow->addWidget(shockCaption);
    shockSpin_ = new QDoubleSpinBox(this);
    shockSpin_->setRange(-10, 10);
    shockSpin_->setSingleStep(0.5);
    shockSpin_->setValue(0);
    shockSpin_->setSuffix(QStringLiteral("%"));
    shockSpin_->setFixedWidth(100);
    // Connected only after the range and value are set. recompute writes to labels that are
    // created further down, so nothing may change the spin box value between here and the end of
    // buildUi.
    connect(shockSpin_, &QDoubleSpinBox::valueChanged, this, &GreeksSlideWindow::recompute);
    shockRow->addWidget(shockSpin_);
    shockRow->addStretch();
    layout->addLayout(shockRow);

    const UiPalette& p = uiPalette();
    auto* results = new QHBoxLayout;
    pnlLabel_ = new QLabel(QStringLiteral("P&L at shock: —"), this);
    pnlLabel_->setStyleSheet(pnlStyle(QStringLiteral("#FF6B35")));
    maxGainLabel_ = new QLabel(QStringLiteral("Max gain: —"), this);
    maxGainLabel_->setStyleSheet(colorStyle(p.positive));
    maxLossLabel_ = new QLabel(QStringLiteral("Max loss: —"), this);
    maxLossLabel_->setStyleSheet(colorStyle(p.negative));
    breakEvenLabel_ = new QLabel(QStringLiteral("B/E: —"), this);
    breakEvenLabel_->setStyleSheet(QStringLiteral("color:#C8CCD2;"));
    for (QLabel* label : {pnlLabel_, maxGainLabel_, maxLossLabel_, breakEvenLabel_}) {
        label->setTextFormat(Qt::PlainText);
        results->addWidget(label);
    }
    results->addStretch();
    layout->addLayout(results);

    // An empty child that only reserves room in the layout. The chart is painted by the window
    // itself in paintEvent, at coordinates that do not depend on this widget.
    auto* chartArea = new QWidget(this);
    chartArea->setMinimumHeight(320);
    layout->addWidget(chartArea, 1);
}

// Rebuilds rows from a fresh snapshot. A null model or a book of zero quantities leaves rows
// empty, which recompute turns into the no-data state.
void GreeksSlideWindow::loadPositions()
{
    rows.clear();
    if (!positionsModel_)
        return;
    for (const PositionSnapshotRow& position : positionsModel_->snapshot()) {
        if (position.quantity == 0)
            continue;
        // Follows the field order of SlideRow; all four are doubles, so a swap would compile
        // unnoticed. Quantity is not applied here or in pnlAt: delta and gamma count as
        // whole-position figures, and only the point value scales them.
        rows.push_back({position.delta, position.gamma, position.underlyingPrice, position.pointValue});
    }
}

// Empties everything paintEvent reads, so no old curve stays on screen beside the message. The
// grey label style lasts until a recompute with rows sets the green or red one again.
void GreeksSlideWindow::showNoData()
{
    rows.clear();
    pnlCurve.clear();
    shocks.clear();
    deltaCurve.clear();
    gammaCurve.clear();
    refSpot = 0.0;
    pnlLabel_->setText(translate(QString::fromUtf8(kNoFeed)));
    pnlLabel_->setStyleSheet(pnlStyle(QStringLiteral("#70747A")));
    maxGainLabel_->setText(translate(QStringLiteral("Max gain: —")));
    maxLossLabel_->setText(translate(QStringLiteral("Max loss: —")));
    breakEvenLabel_->setText(QStringLiteral("B/E: —"));
    update();
}

// Second-order expansion per row, with the same percentage move applied to each row's own price.
// Delta 10, gamma -3, price 100 and multiplier 1 at a shock of 0.05 give dS = 5 and 10 x 5 + 0.5 x
// -3 x 25 = 12.5. A row priced at 0 adds nothing.
double GreeksSlideWindow::pnlAt(double shock) const
{
    double pnl = 0.0;
    for (const SlideRow& row : rows) {
        const double dS = shock * row.underlyingPrice;
        pnl += row.multiplier * (row.positionDelta * dS + 0.5 * row.positionGamma * dS * dS);
    }
    return pnl;
}

void GreeksSlideWindow::recompute()
{
    loadPositions();
    pnlCurve.clear();
    shocks.clear();
    deltaCurve.clear();
    gammaCurve.clear();
    // Reset so that a book without a positive underlying price ends with 0, which later code reads
    // as "no price to quote", and not with the spot of an earlier run.
    refSpot = 0.0;
    if (rows.empty()) {
        showNoData();
        return;
    }
    // refSpot is the price of the row with the largest |multiplier x delta|; on a tie the first
    // row wins. Starting below zero lets a row with zero delta qualify, so a delta-neutral book
    // still gets a reference price. The negated test also skips NaN prices.
    double largest = -1.0;
    for (const SlideRow& row : rows) {
        if (!(row.underlyingPrice > 0))
            continue;
        const double size = std::abs(row.multiplier * row.positionDelta);
        if (size > largest) {
            largest = size;
            refSpot = row.underlyingPrice;
        }
    }
    // Gamma does not depend on the shock in this approximation, so it is summed once and repeated
    // at each grid point.
    double gamma = 0.0;
    for (const SlideRow& row : rows)
        gamma += row.multiplier * row.positionGamma;

    int crossing = -1;
    double best = -1e30;
    double worst = 1e30;
    for (int i = 0; i < kGridPoints; ++i) {
        const double s = gridShock(i);
        // The slope of pnlAt's formula with respect to each row's own price move. Delta 10 and
        // gamma -3 at price 100 become 10 - 3 x 5 = -5 at a shock of +5 %.
        double delta = 0.0;
        for (const SlideRow& row : rows)
            delta += row.multiplier * (row.positionDelta + row.positionGamma * s * row.underlyingPrice);
        const double pnl = pnlAt(s);
        shocks.push_back(s);
        pnlCurve.push_back(pnl);
        deltaCurve.push_back(delta);
        gammaCurve.push_back(gamma);
        if (i > 0) {
            const double before = pnlCurve[std::size_t(i - 1)];
            // Landing exactly on zero is not yet a crossing; leaving zero is. A plain long delta
            // is 0 at index 20, so it is counted once, at 21. Later crossings overwrite earlier
            // ones, so the label shows the one at the highest shock.
            if ((before <= 0 && pnl > 0) || (before >= 0 && pnl < 0))
                crossing = i;
        }
        // Extremes come from the grid points alone. Delta 10, gamma -3 and price 100 report a best
        // of 16.625, at +3.5 %.
        best = std::max(best, pnl);
        worst = std::min(worst, pnl);
    }

    const double view = shockSpin_->value();
    // Evaluated at the exact spin box value in percent, not read off the grid, so a typed 1.2 is
    // priced at 0.012.
    const double viewPnl = pnlAt(view / 100.0);
    pnlLabel_->setText(translate(QStringLiteral("P&L at %1%: $%2"))
                           .arg(QString::number(view, 'f', 1), dense::moneyText(viewPnl, {0, false, false, false})));
    pnlLabel_->setStyleSheet(pnlStyle((viewPnl >= 0 ? uiPalette().positive : uiPalette().negative).name()));
    maxGainLabel_->setText(translate(QStringLiteral("Max gain in range: $%1")).arg(dense::moneyText(best, {0, false, false, false})));
    maxLossLabel_->setText(translate(QStringLiteral("Max loss in range: $%1")).arg(dense::moneyText(worst, {0, false, false, false})));

    if (crossing > 0 && refSpot > 0) {
        const double pc = pnlCurve[std::size_t(crossing)];
        const double pb = pnlCurve[std::size_t(crossing - 1)];
        const double sc = shocks[std::size_t(crossing)];
        const double sb = shocks[std::size_t(crossing - 1)];
        // Linear interpolation between the two grid points around the crossing. With delta 10,
        // gamma -3 and price 100, P&L is 1.625 at 6.5 % and -3.5 at 7 %, so b = 0.065 + 0.005 x
        // 1.625 / 5.125 = 0.0666, shown as 106.66 (6.66%). A nearly zero difference falls back to
        // the later point.
        const double b = std::abs(pc - pb) <= 1e-9 ? sc : sb - (sc - sb) * pb / (pc - pb);
        breakEvenLabel_->setText(translate(QStringLiteral("B/E: %1 (%2%)"))
                                     .arg(QString::number((1 + b) * refSpot, 'f', 2), QString::number(b * 100, 'f', 2)));
    } else if (crossing < 0) {
        breakEvenLabel_->setText(translate(QStringLiteral("B/E: none in range")));
    } else {
        // A crossing without a reference price: the grid shock is shown in percent, with no price
        // level.
        breakEvenLabel_->setText(translate(QStringLiteral("B/E near %1%"))
                                     .arg(QString::number(shocks[std::size_t(crossing)] * 100, 'f', 2)));
    }
    update();
}

void GreeksSlideWindow::paintEvent(QPaintEvent*)
{
    const UiPalette& p = uiPalette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Fixed insets: 150 px on top for the title, shock and result rows, 36 px below for the axis
    // labels and legend. They do not follow the layout, so taller rows above need a larger top
    // inset.
    const QRect r(36, 150, width() - 72, height() - 186);
    const int n = int(pnlCurve.size());
    if (r.width() < 60 || r.height() < 60 || pnlCurve.empty()) {
        if (rows.empty() && r.width() >= 60 && r.height() >= 40) {
            painter.setFont(panelFont(10, 400));
            painter.setPen(p.textDim);
            drawText(painter, r, Qt::AlignCenter, translate(QString::fromUtf8(kNoFeed)));
        }
        return;
    }
    const int left = r.left();
    const int right = r.left() + r.width();
    const int bottom = r.top() + r.height();
    painter.fillRect(r, p.insetBackground);
    painter.setPen(QPen(p.hairline, 1));
    painter.drawRect(r);

    auto [loIt, hiIt] = std::minmax_element(pnlCurve.begin(), pnlCurve.end());
    double lo = *loIt;
    double hi = *hiIt;
    // A flat curve would divide by zero in yOf, so it gets a range of 1. P&L is 0 at zero shock,
    // which lies on the grid, so with finite inputs zero is within the range and the zero line
    // stays inside the chart.
    if (hi - lo < 1e-6)
        hi = lo + 1;
    const double pad = (hi - lo) * 0.1;
    lo -= pad;
    hi += pad;
    // n is kGridPoints once the empty case has returned, so n - 1 is not zero here or below.
    const std::function<int(int)> xOf = [&](int i) { return left + int(double(i) / (n - 1) * r.width()); };
    const auto yOf = [&](double v) { return bottom - int((v - lo) / (hi - lo) * r.height()); };
    const int zeroY = yOf(0);

    // Both outlines cover the full width. At each point one follows the curve while the other runs
    // along the zero line, so each closed path encloses only its own side.
    QPainterPath gain;
    QPainterPath loss;
    gain.moveTo(left, zeroY);
    loss.moveTo(left, zeroY);
    for (int i = 0; i < n; ++i) {
        const double v = pnlCurve[std::size_t(i)];
        if (v >= 0) {
            gain.lineTo(xOf(i), yOf(v));
            loss.lineTo(xOf(i), zeroY);
        } else {
            loss.lineTo(xOf(i), yOf(v));
            gain.lineTo(xOf(i), zeroY);
        }
    }
    gain.lineTo(xOf(n - 1), zeroY);
    loss.lineTo(xOf(n - 1), zeroY);
    gain.closeSubpath();
    loss.closeSubpath();
    QColor gainFill = p.positive;
    gainFill.setAlpha(48);
    QColor lossFill = p.negative;
    lossFill.setAlpha(48);
    painter.fillPath(gain, gainFill);
    painter.fillPath(loss, lossFill);

    drawNormalisedCurve(painter, deltaCurve, r, n, xOf, p.magenta);
    drawNormalisedCurve(painter, gammaCurve, r, n, xOf, p.series5);

    painter.setPen(QPen(p.accent, 1, Qt::DashLine));
    painter.drawLine(left, zeroY, right, zeroY);

    const auto sideColor = [&](double v) { return v >= 0 ? p.positive : p.negative; };
    for (int j = 1; j < n; ++j) {
        const double u = pnlCurve[std::size_t(j - 1)];
        const double w = pnlCurve[std::size_t(j)];
        const QPoint a(xOf(j - 1), yOf(u));
        const QPoint b(xOf(j), yOf(w));
        if ((u >= 0) == (w >= 0)) {
            painter.setPen(QPen(sideColor(w), 2));
            painter.drawLine(a, b);
            continue;
        }
        // A segment that changes side is split where it meets zero, so each half has its own
        // colour. From u = -30 to w = 10 the cut is at -30 / -40 = 0.75 of the way. The signs
        // differ here, so u - w is not zero.
        const QPoint cut(xOf(j - 1) + int(u / (u - w) * (xOf(j) - xOf(j - 1))), zeroY);
        painter.setPen(QPen(sideColor(u), 2));
        painter.drawLine(a, cut);
        painter.setPen(QPen(sideColor(w), 2));
        painter.drawLine(cut, b);
    }

    painter.setFont(panelFont(8, 400));
    for (int j = 1; j < n; ++j) {
        const double u = pnlCurve[std::size_t(j - 1)];
        const double w = pnlCurve[std::size_t(j)];
        // Same test as in recompute, but each crossing gets a dot here, while the label names only
        // the last. When u is 0 the fraction is 0 and the dot sits on the earlier grid point.
        if (!((u <= 0 && w > 0) || (u >= 0 && w < 0)))
            continue;
        const double f = w == u ? 0.0 : u / (u - w);
        const int x = xOf(j - 1) + int((xOf(j) - xOf(j - 1)) * f);
        const double shock = shocks[std::size_t(j - 1)] + (shocks[std::size_t(j)] - shocks[std::size_t(j - 1)]) * f;
        painter.setPen(QPen(p.accent, 1));
        painter.setBrush(p.accent);
        painter.drawEllipse(QPointF(x, zeroY), 3, 3);
        painter.setBrush(Qt::NoBrush);
        if (refSpot > 0)
            drawText(painter, QPointF(x + 5, zeroY - 4), QString::number((1 + shock) * refSpot, 'f', 2));
    }

    // Integer n / 2 is 20 of 0 to 40, the zero-shock point. This holds only while kGridPoints is
    // odd.
    const int nowX = left + int(double(n / 2) / (n - 1) * r.width());
    painter.setPen(QPen(p.accent, 1, Qt::DotLine));
    painter.drawLine(nowX, r.top(), nowX, bottom);

    if (refSpot > 0) {
        const QFont tagFont = panelFont(8, 700);
        painter.setFont(tagFont);
        const QString tag = QString::number(refSpot, 'f', 2);
        const int boxWidth = QFontMetrics(tagFont).horizontalAdvance(tag) + 8;
        int boxLeft = std::max(nowX - boxWidth / 2, left);
        boxLeft = std::min(boxLeft, right - boxWidth);
        const QRect box(boxLeft, r.top() + 2, boxWidth, 14);
        painter.fillRect(box, p.accent);
        painter.setPen(p.appBackground);
        drawText(painter, box, Qt::AlignCenter, tag);
    }

    const double view = shockSpin_->value();
    // Inverse of gridShock, rounded to the nearest point. The spin box step matches the grid step,
    // but a typed 1.2 gives 22.4 and puts the dot on index 22 (+1.0 %), while the label shows P&L
    // for 1.2.
    const int k = int(std::lround((n - 1) * ((view / 100 + 0.1) / 0.2)));
    if (k >= 0 && k < n) {
        painter.setPen(QPen(p.textPrimary, 1));
        painter.setBrush(p.textPrimary);
        painter.drawEllipse(QPointF(xOf(k), yOf(pnlCurve[std::size_t(k)])), 4, 4);
        painter.setBrush(Qt::NoBrush);
    }

    painter.setFont(panelFont(8, 400));
    painter.setPen(p.textDim);
    drawText(painter, QPointF(left + 4, r.top() + 14), translate(QStringLiteral("portfolio P&L vs underlying")));
    // The axis ends are -10 % and +10 % of the reference underlying. Other underlyings move by the
    // same percentage, so these prices apply to that one name only.
    if (refSpot > 0) {
        drawText(painter, QPointF(left + 4, bottom + 14), QString::number(refSpot * 0.9, 'f', 2));
        drawText(painter, QPointF(right - 52, bottom + 14), QString::number(refSpot * 1.1, 'f', 2));
    } else {
        drawText(painter, QPointF(left + 4, bottom + 14), QStringLiteral("-10%"));
        drawText(painter, QPointF(right - 26, bottom + 14), QStringLiteral("+10%"));
    }

    dense::drawLegendFooter(painter, QRect(left, height() - 16, r.width(), 15),
                            QStringLiteral("now / break-even / zero in amber"),
                            {{QStringLiteral("Gain"), p.positive},
                             {QStringLiteral("Loss"), p.negative},
                             {QStringLiteral("Delta"), p.magenta},
                             {QStringLiteral("Gamma"), p.series5}});
}

} // namespace veltrane
