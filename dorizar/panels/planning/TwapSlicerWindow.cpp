/*
 * Splits a parent quantity into timed child slices and paints the plan as a small bar chart and a
 * table. The toolbar inputs hold the parameters: an edit goes through onParamsChanged to
 * rebuildSchedule, which replaces the slices list and asks for a repaint, and paintEvent draws
 * from that list together with the current inputs. The split itself is a free function that
 * touches no widget. START sends nothing; it changes the status text and raises a toast. The
 * inputs must exist before the first schedule is built, because the plan is read straight from
 * them.
 */
#include "panels/planning/TwapSlicerWindow.h"

#include "ui/PaintedText.h"
#include "ui/RetranslateWidget.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// Shared by the toolbar strip's fixed height and by paintEvent, which starts its header this far
// down. The two must agree or the strip would cover the painted header.
constexpr int kToolbarHeight = 28;
constexpr int kRowHeight = 17;
constexpr char kSlicerTitle[] = "Slicer";
constexpr char kToolbarStyle[] =
    "QLabel { color:#a0a5aa; font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif; font-size:8pt; }"
    "QLineEdit, QSpinBox, QDoubleSpinBox, QComboBox { background:#0a0a0c; color:#f0f0f0; border:1px solid #1a1a1e;"
    " border-radius:0; padding:1px 3px; font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif; font-size:8pt; }"
    "QPushButton { background:#14141a; color:#a0a5aa; border:none; border-radius:0; padding:1px 8px;"
    " font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif; font-size:8pt; }"
    "QPushButton:hover { background:#1e1e25; color:#f0f0f0; }"
    "QPushButton:disabled { color:#3a3a40; background:#0a0a0c; }";
// The position in this array is the algorithm number: it fills the combo box, whose index goes to
// sliceWeight (0 flat, 2 scaled by the percentage) and is tested again in paintEvent. Reordering
// the names would change the plan behind each one.
const char* const kAlgoNames[] = {"TWAP", "VWAP", "POV%"};

// Relative size of slice i out of n; only its ratio to the sum of all weights matters to the
// caller. Needs n of at least 1, which planChildSlices ensures before calling.
double sliceWeight(int i, int n, int algorithm, double povPct)
{
    if (algorithm == 0)
        return 1.0;
    // The half-step samples the middle of each slice, so the phase stays strictly between 0 and pi
    // and the curve is symmetric. The weight is a U shape, heavy at both ends and lightest in the
    // middle: for n = 4 it gives about 1.117, 0.576, 0.576, 1.117.
    const double phase = (i + 0.5) / n * 3.14159265;
    const double u = 1.5 - std::sin(phase);
    return algorithm == 2 ? povPct / 10.0 * u : u;
}

} // namespace

// Works in two passes, since a slice's share is its weight over the sum of all weights. With 1000
// to split over 4 slices, the U-shaped weights give 330, 170, 170 and, as the remainder, 330. A
// slice count below 1 yields an empty plan, which also keeps the divisions by the count valid.
std::vector<ChildSlice> planChildSlices(int parentQty, int sliceCount, std::int64_t durationMs, int algorithm,
                                        double povPct)
{
    std::vector<ChildSlice> plan;
    if (sliceCount < 1)
        return plan;
    std::vector<double> weights(static_cast<size_t>(sliceCount));
    double sum = 0.0;
    for (int i = 0; i < sliceCount; ++i) {
        weights[size_t(i)] = sliceWeight(i, sliceCount, algorithm, povPct);
        sum += weights[size_t(i)];
    }
    plan.reserve(weights.size());
    std::int64_t given = 0;
    for (int j = 0; j < sliceCount; ++j) {
        // Every slice but the last is rounded on its own, halves away from zero; the last takes
        // what is left so that rounding leftovers are not dropped. Splitting 10 evenly over 4
        // gives 2.5 rounded to 3 three times, then 1.
        const std::int64_t q = j + 1 < sliceCount
                                   ? std::int64_t(std::round(double(parentQty) * weights[size_t(j)] / sum))
                                   : std::int64_t(parentQty) - given;
        ChildSlice slice;
        slice.qty = std::int32_t(std::max<std::int64_t>(q, 0));
        // Offsets mark the end of each interval, not its start: 20 slices over 600000 ms run from
        // 30000 for the first to 600000 for the last, and none sits at zero.
        slice.offsetMs = std::int64_t(double(j + 1) / double(sliceCount) * double(durationMs));
        given += slice.qty;
        plan.push_back(slice);
    }
    return plan;
}

TwapSlicerWindow::TwapSlicerWindow(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(660, 480);
    // Tells Qt not to erase the background first, which holds only as long as paintEvent fills the
    // whole rectangle before drawing.
    setAttribute(Qt::WA_OpaquePaintEvent);
    buildToolbar();
    statusText = QStringLiteral("IDLE");
    statusColor = uiPalette().textMuted;
    // Must follow buildToolbar, because it reads the quantity, duration, slice count, algorithm
    // and percentage from the widgets created there.
    rebuildSchedule();
}

void TwapSlicerWindow::buildToolbar()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* strip = new QWidget(this);
    strip->setFixedHeight(kToolbarHeight);
    strip->setStyleSheet(QString::fromLatin1(kToolbarStyle));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(6);
    // Adds caption and input to the row at once, so the order of the calls is the left-to-right
    // order on the strip.
    const auto labelled = [&](const char* caption, QWidget* input, int width) {
        row->addWidget(new QLabel(QString::fromUtf8(caption), strip));
        input->setFixedWidth(width);
        row->addWidget(input);
    };
    symbol_ = new QLineEdit(QStringLiteral("AAPL"), strip);
    symbol_->setMaxLength(8);
    labelled("SYM", symbol_, 60);
    side_ = new QComboBox(strip);
    side_->addItems({QStringLiteral("BUY"), QStringLiteral("SELL")});
    labelled("SIDE", side_, 60);
    qty_ = new QSpinBox(strip);
    qty_->setRange(1, 10000000);
    qty_->setSingleStep(100);
    qty_->setValue(10000);
    labelled("QTY", qty_, 86);
    duration_ = new QSpinBox(strip);
    duration_->setRange(1, 720);
    duration_->setValue(10);
    labelled("DUR(m)", duration_, 56);
    sliceCount_ = new QSpinBox(strip);
    sliceCount_->setRange(2, 500);
    sliceCount_->setValue(20);
    labelled("SLICES", sliceCount_, 56);
    algo_ = new QComboBox(strip);
    for (const char* name : kAlgoNames)
        algo_->addItem(QString::fromLatin1(name));
    labelled("ALGO", algo_, 66);
    pov_ = new QDoubleSpinBox(strip);
    pov_->setRange(1, 50);
    pov_->setValue(10);
    pov_->setSuffix(QStringLiteral("%"));
    labelled("POV%", pov_, 64);
    start_ = new QPushButton(QStringLiteral("START"), strip);
    pause_ = new QPushButton(QStringLiteral("PAUSE"), strip);
    cancel_ = new QPushButton(QStringLiteral("CANCEL"), strip);
    // Cancels the slices still working, unlike a dialog's CANCEL.
    setSenseText(cancel_, QStringLiteral("CANCEL"), QStringLiteral("CANCEL (cancel orders)"));
    pause_->setEnabled(false);
    cancel_->setEnabled(false);
    row->addWidget(start_);
    row->addWidget(pause_);
    row->addWidget(cancel_);
    row->addStretch();
    layout->addWidget(strip);
    // An empty stretching widget takes the remaining height and keeps the strip at the top; the
    // panel's own painting shows in that area.
    layout->addWidget(new QWidget(this), 1);

    // Connected only after every input has its range and starting value. An earlier connection
    // would let setValue or addItems run onParamsChanged while later inputs are still missing.
    connect(symbol_, &QLineEdit::editingFinished, this, &TwapSlicerWindow::onParamsChanged);
    connect(side_, &QComboBox::currentIndexChanged, this, &TwapSlicerWindow::onParamsChanged);
    connect(algo_, &QComboBox::currentIndexChanged, this, &TwapSlicerWindow::onParamsChanged);
    for (QSpinBox* box : {qty_, duration_, sliceCount_})
        connect(box, &QSpinBox::valueChanged, this, &TwapSlicerWindow::onParamsChanged);
    connect(pov_, &QDoubleSpinBox::valueChanged, this, &TwapSlicerWindow::onParamsChanged);
    connect(start_, &QPushButton::clicked, this, &TwapSlicerWindow::onStart);
}

void TwapSlicerWindow::rebuildSchedule()
{
    slices = planChildSlices(qty_->value(), sliceCount_->value(), std::int64_t(duration_->value()) * 60000,
                             algo_->currentIndex(), pov_->value());
    update();
}

// Runs for every input, not just the symbol, so the symbol text is normalised on each change: "
// msft " becomes "MSFT" and a blank field falls back to AAPL.
void TwapSlicerWindow::onParamsChanged()
{
    QString symbol = symbol_->text().trimmed().toUpper();
    if (symbol.isEmpty())
        symbol = QStringLiteral("AAPL");
    // Rewriting equal text would still move the cursor and drop the undo history. setText does not
    // emit editingFinished, so this cannot re-enter the slot.
    if (symbol_->text() != symbol)
        symbol_->setText(symbol);
    rebuildSchedule();
}

void TwapSlicerWindow::onStart()
{
    statusText = QStringLiteral("LIVE ROUTING UNAVAILABLE");
    statusColor = uiPalette().accent;
    update();
    ToastManager::instance().showToast(ToastManager::Warning, QString::fromLatin1(kSlicerTitle),
                                       QStringLiteral("TWAP/VWAP routing requires a live data source (coming soon)."));
}

void TwapSlicerWindow::paintEvent(QPaintEvent*)
{
    const UiPalette& palette = uiPalette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), palette.panelBackground);

    std::int64_t planned = 0;
    int largest = 0;
    for (const ChildSlice& slice : slices) {
        planned += slice.qty;
        largest = std::max(largest, int(slice.qty));
    }
    const int n = int(slices.size());
    // Seconds between slices, from a duration in minutes: 10 minutes over 20 slices is 30.0 s.
    const double interval = n > 0 ? duration_->value() * 60.0 / n : 0.0;
    // A combo box without a selection reports index -1, so the clamp keeps the array access in
    // range.
    const QString algoName = QString::fromLatin1(kAlgoNames[std::clamp(algo_->currentIndex(), 0, 2)]);
    // Compares with the item text set in buildToolbar, so the two literals must change together;
    // any other text is coloured as a sell.
    const bool buy = side_->currentText() == QLatin1String("BUY");
    const QColor sideColour = buy ? palette.positive : palette.negative;

    std::vector<dense::StatItem> stats;
    if (n > 0) {
        const QString participation =
            algo_->currentIndex() == 2 ? QStringLiteral("%1%").arg(QString::number(pov_->value(), 'f', 0)) : algoName;
        stats = {{QStringLiteral("TOTAL QTY"), dense::formatCount(double(planned)), QColor()},
                 {QStringLiteral("SLICES"), QString::number(n), sideColour},
                 {QStringLiteral("INTERVAL"), QStringLiteral("%1s").arg(QString::number(interval, 'f', 1)), QColor()},
                 {QStringLiteral("PARTICIPATION"), participation, palette.magenta}};
    }
    painter.save();
    // The header is drawn as if the panel began below the toolbar. Its returned bottom is in those
    // shifted coordinates, hence the toolbar height added back, and restore returns to widget
    // coordinates for everything after.
    painter.translate(0, kToolbarHeight);
    const int headerBottom =
        dense::drawPanelHeaderWithStats(painter, w, QStringLiteral("TWAP / VWAP Slicer"), QString(), stats, statusText,
                                        statusColor) +
        kToolbarHeight;
    painter.restore();

    if (n == 0) {
        dense::drawEmptyState(painter, QRect(10, headerBottom, w - 20, h - headerBottom - 17),
                              QStringLiteral("Set parent qty, duration and slice count to plan a schedule."));
        return;
    }

    int y = headerBottom + 4;
    // The chart is dropped when the panel is too short, leaving the table to start right under the
    // header. Requiring a positive largest slice also protects the bar height division.
    if (largest > 0 && headerBottom + 60 < h - 97) {
        const int band = dense::drawSectionHeader(painter, 10, headerBottom + 4, w - 20, QStringLiteral("QTY OVER TIME"), 15);
        const QRect well(12, band, w - 24, 48);
        painter.fillRect(well, palette.insetBackground);
        painter.setPen(QPen(palette.hairline, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(well.adjusted(0, 0, -1, -1));
        const double step = double(well.width() - 4) / n;
        // Up to 60 slices leave a one-pixel gap between bars; beyond that the gap goes, and a bar
        // never gets thinner than one pixel. At a panel width of 660, 20 slices give a step of
        // 31.6 and bars 30 wide.
        const int barWidth = std::max(1, int(step) - (n <= 60 ? 1 : 0));
        QColor barColour = sideColour;
        barColour.setAlpha(200);
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < n; ++i) {
            // Heights are relative to the largest slice, which reaches 42 of the well's 48 pixels.
            // The minimum of one pixel keeps a zero-quantity slice visible.
            const int barHeight = std::max(1, int((well.height() - 6) * double(slices[size_t(i)].qty) / largest));
            painter.fillRect(QRect(well.left() + int(i * step) + 2, well.bottom() - barHeight - 2, barWidth, barHeight),
                             barColour);
        }
        y = well.bottom() + 4;
    }

    const int titleTop = dense::drawSectionHeader(painter, 10, y, w - 20, QStringLiteral("SLICE SCHEDULE"), 15);
    QFont titleFont = dense::painterFont(painter, 8, 700);
    QFont rowFont = dense::painterFont(painter, 8.5, 400);
    painter.setFont(titleFont);
    painter.setPen(palette.accent);
    const auto cell = [&](int x, int top, int width, int flags, const QString& text) {
        drawText(painter, QRect(x, top, width, kRowHeight), flags | Qt::AlignVCenter, text);
    };
    cell(12, titleTop, 40, Qt::AlignLeft, QStringLiteral("#"));
    cell(54, titleTop, 92, Qt::AlignRight, QStringLiteral("ETA"));
    cell(150, titleTop, w - 260, Qt::AlignRight, QStringLiteral("QTY"));
    cell(w - 106, titleTop, 92, Qt::AlignRight, translate(QStringLiteral("CUM %")));

    const int rowsTop = titleTop + kRowHeight;
    // Takes off two row heights, one for the column titles and one left free at the bottom. With
    // the titles at 200 in a panel 480 high, 246 / 17 gives 14 rows; a panel too short gives zero
    // instead of a negative count.
    const int fit = std::max(0, (h - titleTop - 34) / kRowHeight);
    const int drawn = std::min(fit, n);
    painter.setFont(rowFont);
    QColor cellBar = sideColour;
    cellBar.setAlpha(58);
    std::int64_t cumulative = 0;
    for (int i = 0; i < drawn; ++i) {
        const ChildSlice& slice = slices[size_t(i)];
        const int top = rowsTop + i * kRowHeight;
        dense::paintRowBackground(painter, QRect(10, top, w - 20, kRowHeight), i, 0.0, 0);
        painter.setPen(palette.textDim);
        cell(12, top, 40, Qt::AlignLeft, QString::number(i + 1));
        painter.setPen(palette.textMuted);
        cell(54, top, 92, Qt::AlignRight, QStringLiteral("T+%1s").arg(QString::number(slice.offsetMs / 1000.0, 'f', 1)));
        const QRect qtyCell(150, top, w - 256, kRowHeight);
        if (largest > 0) {
            const double fraction = std::clamp(double(slice.qty) / largest, 0.0, 1.0);
            painter.fillRect(QRect(qtyCell.left(), top + 1, int(qtyCell.width() * fraction), kRowHeight - 2), cellBar);
        }
        painter.setPen(palette.textPrimary);
        drawText(painter, qtyCell.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, QString::number(slice.qty));
        cumulative += slice.qty;
        // Divides by the whole plan, not just the rows drawn, so the figure reaches 100.0% on the
        // plan's last slice and stays lower when a cut-off tail still holds quantity. An all-zero
        // plan shows 0 instead of dividing by zero.
        const double share = planned < 1 ? 0.0 : double(cumulative) * 100.0 / double(planned);
        painter.setPen(palette.magenta);
        cell(w - 106, top, 92, Qt::AlignRight, QStringLiteral("%1%").arg(QString::number(share, 'f', 1)));
    }
    // Sits in the row after the last one drawn, and is left out when no row fits at all. The
    // template is translated before the number goes in, so the lookup key stays the same for every
    // count.
    if (drawn < n && drawn > 0) {
        painter.setPen(palette.textDim);
        drawText(painter, QRect(10, rowsTop + drawn * kRowHeight, w - 20, kRowHeight), Qt::AlignCenter,
                         translate(QStringLiteral("\u2026 +%1 more slices")).arg(n - drawn));
    }

    const QString side = side_->currentText();
    dense::drawLegendFooter(painter, rect(),
                            translate(QStringLiteral("%1 \u00b7 %2 \u2014 planned child-slice schedule (no fills until live routing)"))
                                .arg(translate(side), algoName),
                            {{translate(side.toLower()), sideColour}, {translate(QStringLiteral("cum%")), palette.magenta}},
                            true);
}

} // namespace veltrane
