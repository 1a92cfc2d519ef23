/*
 * Provides the frame shared by the bar-analysis panels: a toolbar with symbol and parameters, the
 * cycle that reads bars and computes, and helpers for headers, boxes and plots. A derived
 * constructor adds its controls and then calls finishFrame, which wires the signals and starts the
 * first computation. Edits, bus changes and ticks lead to a new read, where readAndCompute clears
 * the old results, fetches bars and calls the derived compute if there are enough. The read also
 * sets barsReceived_ and stale_, which the header and message helpers show later. Plots are drawn
 * between beginPlot and endPlot on a shared PlotFrame.
 */
#include "panels/statistics/BarAnalysisPanel.h"

#include "marketdata/BarCache.h"
#include "marketdata/SymbolBus.h"
#include "ui/Fnv1a64.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiFont.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QPolygon>
#include <QPolygonF>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

constexpr int kBoxInset = 8;
constexpr int kBoxGap = 8;
// Kept free at the right of a plot, outside its frame.
constexpr int kLabelGutter = 56;
constexpr int kMinimumPlotWidth = 50;
constexpr int kMinimumStackHeight = 80;
constexpr int kMinimumOuterWidth = 60;
constexpr int kMinimumLowerHeight = 50;
// Ranges narrower than this count as flat and are widened before anything divides by them.
constexpr double kNarrowRange = 1e-6;

} // namespace

// Builds only the toolbar. The rest waits for finishFrame, because virtual calls made from this
// constructor would not reach the derived class's overrides. Without a symbol field the method
// returns early, and later code tests the pointers before using them.
BarAnalysisPanel::BarAnalysisPanel(EngineHandle* engine, QWidget* parent, const QSize& minimumSize,
                                   AnalysisRole background, bool withSymbolField)
    : PerfPanel(parent), engine_(engine)
{
    setMinimumSize(minimumSize);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, analysisColour(background));
    setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* toolbar = new QWidget(this);
    toolbar->setFixedHeight(kToolbarHeight);
    dense::applyFormStyle(toolbar);
    toolbarLayout_ = new QHBoxLayout(toolbar);
    toolbarLayout_->setContentsMargins(8, 2, 8, 2);
    toolbarLayout_->setSpacing(6);
    layout->addWidget(toolbar, 0);
    if (!withSymbolField)
        return;
    symbolLabel_ = new QLabel(QStringLiteral("SYM"), toolbar);
    toolbarLayout_->addWidget(symbolLabel_);
    symbolField_ = new QLineEdit(symbol_, toolbar);
    symbolField_->setMaxLength(kSymbolMaxLength);
    symbolField_->setFixedWidth(kSymbolFieldWidth);
    toolbarLayout_->addWidget(symbolField_);
}

// Switches to a layout where the header is drawn at the very top and the controls sit below it,
// inside the margins. Call it before adding labels: addLabel takes headerTop_ == 0 as the sign to
// use the grey style, and earlier labels are not restyled.
void BarAnalysisPanel::useControlsRow(const QString& symbolLabel, int fieldWidth)
{
    headerTop_ = 0;
    layout()->setContentsMargins(10, 43, 10, 10);
    layout()->setSpacing(6);
    QWidget* row = toolbarLayout_->parentWidget();
    row->setStyleSheet(QString());
    // The constructor's setFixedHeight set both the minimum and the maximum, so both must be
    // released for the row to find its own height.
    row->setMinimumHeight(0);
    row->setMaximumHeight(QWIDGETSIZE_MAX);
    toolbarLayout_->setContentsMargins(0, 0, 0, 0);
    // Label and field are created together, so this one test covers both.
    if (symbolLabel_) {
        symbolLabel_->setText(symbolLabel);
        symbolLabel_->setStyleSheet(QStringLiteral("color:#a0a5aa;"));
        symbolField_->setFixedWidth(fieldWidth);
    }
}

QLabel* BarAnalysisPanel::addLabel(const QString& text)
{
    auto* label = new QLabel(text, toolbarLayout_->parentWidget());
    if (headerTop_ == 0)
        label->setStyleSheet(QStringLiteral("color:#a0a5aa;"));
    toolbarLayout_->addWidget(label);
    return label;
}

// The range comes before the value, because a spin box clamps a value to its current range. The
// signal is connected last, so setting the initial value does not trigger a recompute while the
// derived constructor is still running. The toolbar owns the returned box.
QSpinBox* BarAnalysisPanel::addSpinBox(const QString& label, int minimum, int maximum, int value, int width)
{
    addLabel(label);
    auto* box = new QSpinBox(toolbarLayout_->parentWidget());
    box->setRange(minimum, maximum);
    box->setValue(value);
    box->setFixedWidth(width);
    toolbarLayout_->addWidget(box);
    hasParams_ = true;
    connect(box, &QSpinBox::valueChanged, this, &BarAnalysisPanel::onParamsChanged);
    return box;
}

QDoubleSpinBox* BarAnalysisPanel::addDoubleSpinBox(const QString& label, double minimum, double maximum,
                                                   double step, int decimals, double value, int width)
{
    addLabel(label);
    auto* box = new QDoubleSpinBox(toolbarLayout_->parentWidget());
    // Decimals are set first, since the box rounds its range and value to them.
    box->setDecimals(decimals);
    box->setRange(minimum, maximum);
    box->setSingleStep(step);
    box->setValue(value);
    box->setFixedWidth(width);
    toolbarLayout_->addWidget(box);
    hasParams_ = true;
    connect(box, &QDoubleSpinBox::valueChanged, this, &BarAnalysisPanel::onParamsChanged);
    return box;
}

// Connects nothing and leaves hasParams_ alone, so the caller has to wire the widget's signals
// itself.
void BarAnalysisPanel::addToolbarWidget(QWidget* widget)
{
    widget->setParent(toolbarLayout_->parentWidget());
    toolbarLayout_->addWidget(widget);
}

// The label belongs to the toolbar but is not yet in its layout; the caller still has to place it,
// for instance with addToolbarWidget.
QLabel* BarAnalysisPanel::legLabel(const QString& text, AnalysisRole role) const
{
    auto* label = new QLabel(text, toolbarLayout_->parentWidget());
    label->setStyleSheet(QStringLiteral("color:%1;font-weight:600;").arg(analysisColour(role).name()));
    return label;
}

// Like legLabel, this leaves placing to the caller, and it connects no signal.
QLineEdit* BarAnalysisPanel::pairSymbolField(const QString& text, int width) const
{
    auto* field = new QLineEdit(text, toolbarLayout_->parentWidget());
    field->setMaxLength(kSymbolMaxLength);
    field->setFixedWidth(width);
    return field;
}

// Must be the last step of building the panel: the stretch closes the toolbar row, hasParams_ is
// read here once, and the closing recompute needs the derived members ready. A bus is followed
// only if there is a symbol field.
void BarAnalysisPanel::finishFrame(SymbolBus* bus, int tickMs, int bodyMinimumHeight)
{
    toolbarLayout_->addStretch(1);
    auto* body = new QWidget(this);
    body->setMinimumHeight(bodyMinimumHeight);
    layout()->addWidget(body);
    // The toolbar is item 0 of the layout and the body item 1, so the body takes the spare height.
    static_cast<QVBoxLayout*>(layout())->setStretch(1, 1);
    // With parameters present, finishing a symbol edit also goes through readParams, so both are
    // taken over together.
    if (symbolField_)
        connect(symbolField_, &QLineEdit::editingFinished, this,
                hasParams_ ? &BarAnalysisPanel::onParamsChanged : &BarAnalysisPanel::onSymbolEdited);
    if (bus && symbolField_) {
        connect(bus, &SymbolBus::symbolChanged, this, &BarAnalysisPanel::followBusSymbol);
        // It opens on the symbol its bus (its link group) already shows.
        if (!bus->symbol().isEmpty()) {
            // setText does not emit editingFinished, so adopting the bus's symbol leads to no
            // extra computation before the one below.
            symbol_ = bus->symbol();
            symbolField_->setText(symbol_);
        }
    }
    if (tickMs > 0)
        setTick(tickMs, [this] { onTick(); });
    recompute();
}

// Normalises what was typed: " abc " becomes "ABC", and an empty field falls back to
// kDefaultSymbol. The field is rewritten to match symbol_, and symbolEdited is emitted only when
// the symbol really changed, so leaving the field untouched does not announce it again.
void BarAnalysisPanel::takeSymbolField()
{
    if (!symbolField_)
        return;
    const QString typed = symbolField_->text().trimmed().toUpper();
    const QString before = symbol_;
    symbol_ = typed.isEmpty() ? kDefaultSymbol : typed;
    symbolField_->setText(symbol_);
    if (symbol_ != before)
        emit symbolEdited(symbol_);
}

// The order matters: symbol and parameters must both be current before recompute, as they decide
// what is read and how many bars are needed.
void BarAnalysisPanel::onParamsChanged()
{
    takeSymbolField();
    readParams();
    recompute();
}

void BarAnalysisPanel::onSymbolEdited()
{
    takeSymbolField();
    recompute();
}

// Takes the symbol as given and does not emit symbolEdited, so a change that came from the bus is
// not announced back. The field is used untested because finishFrame connects this slot only when
// it exists.
void BarAnalysisPanel::followBusSymbol(const QString& symbol)
{
    if (symbol.isEmpty())
        return;
    symbol_ = symbol;
    symbolField_->setText(symbol);
    recompute();
}

// Sets stale_ only once the read has returned; if it throws, the value from before the call stays.
std::vector<EngineBar> BarAnalysisPanel::readRecentBars(const QString& symbol, int count)
{
    bool stale = false;
    std::vector<EngineBar> bars = BarCache::instance().recentBars(engine_, count, fnv1a64(symbol), &stale);
    stale_ = stale;
    return bars;
}

void BarAnalysisPanel::onTick()
{
    readAndCompute();
}

// Old results go first, so a missing engine or a failed read shows an empty panel and not the
// figures of an earlier symbol. The paths all end by marking the content dirty, since the cleared
// state has to be painted too.
void BarAnalysisPanel::readAndCompute()
{
    clearResults();
    barsReceived_ = 0;
    stale_ = false;
    if (!engine_) {
        markContentDirty();
        return;
    }
    std::vector<EngineBar> bars;
    try {
        bars = readRecentBars(symbol_, barCount());
    } catch (...) {
        markContentDirty();
        return;
    }
    barsReceived_ = static_cast<int>(bars.size());
    // With too few bars compute is skipped, but the count stays so that the message can show it,
    // such as 20 received where 35 are needed.
    if (barsReceived_ >= minimumBars())
        compute(bars);
    markContentDirty();
}

void BarAnalysisPanel::fillSurface(QPainter& painter, const QRect& rect) const
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(rect, analysisColour(AnalysisRole::Surface));
}

// Only the stale form translates the status here; otherwise the text is passed on unchanged.
QString BarAnalysisPanel::withStaleMark(bool stale, const QString& status)
{
    return stale ? translate(QStringLiteral("STALE · %1")).arg(translateOrKeep(status)) : status;
}

// The drawing call gets a width but no y, so the painter is shifted by headerTop_ and restored
// afterwards. The returned y includes that offset and is where the body starts. Stale bars replace
// the caller's status colour with amber.
int BarAnalysisPanel::drawHeader(QPainter& painter, const QRect& rect, const QString& title, const QString& status,
                                 const QColor& statusColour) const
{
    painter.save();
    painter.translate(0, headerTop_);
    const int height = dense::drawPanelHeader(painter, rect.width(), title, withStaleMark(stale_, status),
                                              stale_ ? analysisColour(AnalysisRole::Amber) : statusColour);
    painter.restore();
    return headerTop_ + height;
}

int BarAnalysisPanel::drawHeaderWithStats(QPainter& painter, const QRect& rect, const QString& title,
                                          const QString& subtitle, const std::vector<dense::StatItem>& cells,
                                          const QString& status, const QColor& statusColour) const
{
    painter.save();
    painter.translate(0, headerTop_);
    const int height =
        dense::drawPanelHeaderWithStats(painter, rect.width(), title, subtitle, cells, withStaleMark(stale_, status),
                                        stale_ ? analysisColour(AnalysisRole::Amber) : statusColour);
    painter.restore();
    return headerTop_ + height;
}

QString BarAnalysisPanel::noResultStatus() const
{
    return symbol_ + QStringLiteral(" · —");
}

QString BarAnalysisPanel::awaitingText() const
{
    return translate(QStringLiteral("Awaiting bars for %1")).arg(symbol_) + QStringLiteral("…");
}

QString BarAnalysisPanel::notEnoughBarsText() const
{
    return translate(QStringLiteral("NOT ENOUGH BARS (%1/%2)")).arg(QString::number(barsReceived_),
                                                                    QString::number(minimumBars()));
}

void BarAnalysisPanel::drawBodyEmptyState(QPainter& painter, const QRect& rect, int bodyTop,
                                          const QString& text) const
{
    dense::drawTranslatedEmptyState(painter, QRect(0, bodyTop, rect.width(), rect.height() - bodyTop), text);
}

// Returns a null rectangle when the space is too small, which callers can test with isEmpty(). A
// 680 x 460 panel with bodyTop 60 and a reserve of 20 gives a box of 664 x 372.
QRect BarAnalysisPanel::singleBox(const QRect& rect, int bodyTop, int bottomReserve)
{
    const QRect box(kBoxInset, bodyTop, rect.width() - 2 * kBoxInset, rect.height() - bodyTop - bottomReserve - 8);
    if (box.width() < kMinimumOuterWidth || box.height() < kMinimumStackHeight)
        return {};
    return box;
}

// Splits the body into two boxes, the upper one taking numerator/denominator of the available
// height. Callers must check fits, since upper may be filled although lower had no room. With
// height 460, bodyTop 60, slack 16, reserve 20 and a share of 2/3, available is 364, upper is 242
// high, and lower starts at 310 with height 123.
BarAnalysisPanel::StackedBoxes BarAnalysisPanel::stackedBoxes(const QRect& rect, int bodyTop, int numerator,
                                                              int denominator, int bottomReserve, int shareSlack)
{
    StackedBoxes boxes;
    const int width = rect.width() - 2 * kBoxInset;
    const int available = rect.height() - bodyTop - shareSlack - bottomReserve;
    if (available < kMinimumStackHeight || width < kMinimumOuterWidth || denominator <= 0)
        return boxes;
    boxes.upper = QRect(kBoxInset, bodyTop, width, available * numerator / denominator);
    const int lowerTop = boxes.upper.bottom() + 1 + kBoxGap;
    // Measured from the panel's bottom and not from the share, so the lower box ends 7 pixels
    // above the reserve whatever shareSlack is.
    const int lowerHeight = rect.height() - bottomReserve - boxes.upper.bottom() - 16;
    if (lowerHeight < kMinimumLowerHeight)
        return boxes;
    boxes.lower = QRect(kBoxInset, lowerTop, width, lowerHeight);
    boxes.fits = true;
    return boxes;
}

// Guarantees finite ends with a positive distance, which the plot scaling divides by. Equal ends 5
// and 5 become 5 to 6; an infinite or NaN end gives 0 to 1.
void BarAnalysisPanel::widenRange(double& minimum, double& maximum)
{
    if (!std::isfinite(minimum) || !std::isfinite(maximum)) {
        minimum = 0;
        maximum = 1;
    } else if (maximum - minimum < kNarrowRange) {
        maximum = minimum + 1;
    }
}

// Leaves 4 pixels above, belowPx below and the label gutter at the right: an outer box of 664 x
// 372 with belowPx 20 gives a plot of 608 x 348. Sizes stop at zero in a tiny box.
PlotFrame BarAnalysisPanel::plotFrameFor(const QRect& outer, double minimum, double maximum, int belowPx)
{
    PlotFrame frame;
    frame.rect = QRectF(outer.x(), outer.y() + 4, std::max(0, outer.width() - kLabelGutter),
                        std::max(0, outer.height() - 4 - belowPx));
    widenRange(minimum, maximum);
    frame.min = minimum;
    frame.max = maximum;
    return frame;
}

// Puts several series on one scale by taking their joint minimum and maximum. If no finite value
// exists, the infinities pass through and widenRange turns them into 0 to 1. The pointers must not
// be null.
PlotFrame BarAnalysisPanel::plotFrameFor(const QRect& outer, const std::vector<const std::vector<double>*>& series,
                                         int belowPx)
{
    double minimum = std::numeric_limits<double>::infinity();
    double maximum = -std::numeric_limits<double>::infinity();
    for (const std::vector<double>* values : series) {
        for (const double v : *values) {
            if (!std::isfinite(v))
                continue;
            minimum = std::min(minimum, v);
            maximum = std::max(maximum, v);
        }
    }
    return plotFrameFor(outer, minimum, maximum, belowPx);
}

// Call this before drawing the series, or the fill would cover them. The returned ticks are meant
// for endPlot.
QList<double> BarAnalysisPanel::beginPlot(QPainter& painter, const PlotFrame& frame, bool insetFill,
                                          double minimumStep)
{
    painter.fillRect(frame.rect, insetFill ? analysisColour(AnalysisRole::Inset) : kFixedPlotFill);
    return drawPlotGrid(painter, frame, minimumStep);
}

bool BarAnalysisPanel::plotTooNarrow(const PlotFrame& frame)
{
    return frame.rect.width() < kMinimumPlotWidth;
}

// Spreads the points so that the first and last touch the edges: with 5 points over 400 pixels,
// index 1 lies 100 from the left. A single point goes to the left edge, avoiding a division by
// zero.
double BarAnalysisPanel::xFor(const PlotFrame& frame, int index, int count)
{
    if (count < 2)
        return frame.rect.left();
    return frame.rect.left() + index * frame.rect.width() / (count - 1);
}

// Breaks the line at non-finite values instead of bridging them: 1, 2, NaN, 4, 5 gives two
// separate lines. x still comes from the full index, so the gap keeps its width. A lone point
// between two gaps is not drawn.
void BarAnalysisPanel::drawSeries(QPainter& painter, const PlotFrame& frame, const std::vector<double>& values,
                                  const QColor& colour, double width)
{
    const int n = static_cast<int>(values.size());
    painter.save();
    painter.setPen(QPen(colour, width));
    QPolygonF run;
    const auto flush = [&] {
        if (run.size() > 1)
            painter.drawPolyline(run);
        run.clear();
    };
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(values[i])) {
            flush();
            continue;
        }
        run.append(QPointF(xFor(frame, i, n), frame.yFor(values[i])));
    }
    flush();
    painter.restore();
}

void BarAnalysisPanel::drawCaption(QPainter& painter, const PlotFrame& frame, const QString& text)
{
    painter.save();
    painter.setFont(uiFont(8, false));
    painter.setPen(analysisColour(AnalysisRole::Dim));
    drawText(painter, QPointF(frame.rect.left() + 5, frame.rect.top() + 13), text);
    painter.restore();
}

void BarAnalysisPanel::fillPlotBox(QPainter& painter, const QRect& box, const QColor& fill)
{
    painter.save();
    painter.fillRect(box, fill);
    painter.setPen(QPen(analysisColour(AnalysisRole::Border), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset centres the one-pixel pen on the box's edge pixels, so the border stays
    // sharp and inside the box.
    painter.drawRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
    painter.restore();
}

// Widens a flat range first and pads afterwards: closes from 100 to 110 with 0.04 give 99.6 to
// 110.4, and a constant 50 gives 49.96 to 51.04. An empty list returns the default range, so
// callers check for closes before scaling by it.
BarAnalysisPanel::ValueRange BarAnalysisPanel::paddedCloseRange(const std::vector<double>& closes, double padFraction)
{
    ValueRange range;
    if (closes.empty())
        return range;
    range.low = *std::min_element(closes.begin(), closes.end());
    range.high = *std::max_element(closes.begin(), closes.end());
    if (range.high - range.low < kNarrowRange)
        range.high = range.low + 1;
    const double pad = (range.high - range.low) * padFraction;
    range.low -= pad;
    range.high += pad;
    return range;
}

// Works in whole pixels, multiplying before dividing so the steps do not collapse to zero: 4
// closes over 300 pixels lie 100 apart. The box and caption are drawn even without closes.
void BarAnalysisPanel::drawBoxedCloseLine(QPainter& painter, const QRect& chart, const std::vector<double>& closes,
                                          int captionBaseline, const QString& caption)
{
    painter.save();
    fillPlotBox(painter, chart, kFixedPlotFill);
    if (!closes.empty()) {
        const ValueRange range = paddedCloseRange(closes, 0.04);
        const int n = static_cast<int>(closes.size());
        QPolygon line;
        for (int i = 0; i < n; ++i)
            line.append(QPoint(chart.left() + (n > 1 ? chart.width() * i / (n - 1) : 0),
                               chart.bottom() + 1 -
                                   static_cast<int>(chart.height() * (closes[i] - range.low) / (range.high - range.low))));
        painter.setPen(QPen(analysisColour(AnalysisRole::Muted), 1));
        painter.drawPolyline(line);
    }
    painter.setFont(uiFont(8, false));
    painter.setPen(analysisColour(AnalysisRole::Dim));
    drawText(painter, QPoint(chart.left() + 5, chart.top() + captionBaseline), caption);
    painter.restore();
}

// Finishes a plot after its series are drawn; passing the ticks from beginPlot keeps the labels on
// the same values as the grid.
void BarAnalysisPanel::endPlot(QPainter& painter, const PlotFrame& frame, const QList<double>& ticks, int decimals)
{
    drawPlotBackground(painter, frame.rect);
    drawPlotYLabels(painter, frame, ticks, decimals);
}

} // namespace veltrane
