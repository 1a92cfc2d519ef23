/*
 * Subtracts one symbol's daily closes, times a ratio, from another's and charts the result against
 * its own mean and standard deviation. The refresh timer and edits to the symbols or the ratio
 * both lead to onInputsChanged, which reads bars from the engine, pairs them by day, fills the
 * labels and hands series, mean and sigma to the curve widget. The widget's paintEvent derives the
 * scale and stores the plot rectangle, which its mouse handler then uses to turn a cursor position
 * into a sample index. Input that cannot be computed leaves the previous numbers and curve
 * standing.
 */
#include "panels/quant/SpreadChartWindow.h"

#include "panels/quant/AlignedBars.h"
#include "ui/PaintedText.h"
#include "ui/PlotFrame.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDoubleSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kSpreadRefreshMs = 750;
constexpr uint64_t kSpreadDays = 100;
// With fewer shared days than this, onInputsChanged returns before it touches a label or the
// curve.
constexpr std::size_t kSpreadMinimumDays = 4;
// A sigma at or below this counts as flat, so that spreadZ never divides by zero or by rounding
// noise.
constexpr double kFlatSigma = 1e-9;

// The # selectors match object names set in this code (title, statKey, statVal, sep), so a renamed
// object silently loses its styling.
const char kSpreadChartStyle[] =
    "QWidget { background:#0E1014; color:#D8DCE2; }QLabel#title { color:#E8ECF2; font-size:13pt; font-weight:700; }"
    "QLabel#statKey { color:#80868F; font-size:9.5pt; }QLabel#statVal { color:#E8ECF2; font-size:11pt; "
    "font-weight:600; }QFrame#sep { background:#26262e; max-height:1px; }QLineEdit, QDoubleSpinBox {   "
    "background:#1A1E25; border:1px solid #2A2F36;   padding:3px 6px; color:#D8DCE2; }";

QString spreadSignedTwo(double value)
{
    return QString::asprintf("%+.2f", value);
}

QString spreadSignedSigma(double z)
{
    return QString::asprintf("%+.2f", z) + QStringLiteral("σ");
}

QLabel* spreadCaptionLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("statKey"));
    return label;
}

QLineEdit* spreadSymbolEdit(const QString& text, QWidget* parent)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setMaxLength(8);
    edit->setFixedWidth(72);
    return edit;
}

// Gives 0, "at the mean", for a flat series. Example: value 12, mean 10 and sigma 2 give 1; the
// same value with sigma 0 gives 0.
double spreadZ(double value, double mean, double sigma)
{
    return sigma > kFlatSigma ? (value - mean) / sigma : 0;
}

QColor spreadWithAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

void drawSpreadLevel(QPainter& painter, const QRectF& plot, double y, const QColor& colour, Qt::PenStyle style)
{
    QPen pen(colour, 1);
    pen.setStyle(style);
    // Dash lengths count in pen widths, so at width 1 this is 4 px on and 4 px off. Setting a
    // pattern turns the pen into a custom dash, which is why the other styles skip it.
    if (style == Qt::DashLine)
        pen.setDashPattern({4, 4});
    painter.setPen(pen);
    painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
}

} // namespace

QColor spreadToneFor(double z)
{
    const UiPalette& palette = uiPalette();
    const double t = std::min(std::abs(z) * 0.5, 1.0);
    // Linear blend for one colour channel, truncated to an integer. At z = 1, t is 0.5, so a
    // channel running from 40 to 200 gives 120; from |z| = 2 on, the result stays at the negative
    // colour.
    const auto channel = [t](int up, int down) { return int(up + (down - up) * t); };
    return QColor(channel(palette.positive.red(), palette.negative.red()),
                  channel(palette.positive.green(), palette.negative.green()),
                  channel(palette.positive.blue(), palette.negative.blue()), 255);
}

SpreadCurveWidget::SpreadCurveWidget(QWidget* parent) : QWidget(parent) {}

// Picks the sample nearest to the cursor and repaints only when that sample changes, since a move
// within one sample's reach would draw the same picture. The index stays -1 until a paint with at
// least two values has given plotRect a width.
void SpreadCurveWidget::mouseMoveEvent(QMouseEvent* event)
{
    int index = -1;
    const int count = int(values.size());
    const double x = event->position().x();
    if (count >= 2 && plotRect.width() > 0 && x >= plotRect.left() - 4 && x <= plotRect.right() + 4) {
        // Inverse of pointAt in paintEvent. With left 10, width 400 and 101 values, x = 110 gives
        // 100 / 400 × 100 = 25. The 4 px tolerance on each side can round to -1 or past the end,
        // which the clamp below pulls back to a real index.
        const double at = std::round((x - plotRect.left()) / plotRect.width() * (count - 1));
        index = std::clamp(int(at), 0, count - 1);
    }
    if (index != hoverIndex) {
        hoverIndex = index;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void SpreadCurveWidget::leaveEvent(QEvent* event)
{
    if (hoverIndex != -1) {
        hoverIndex = -1;
        update();
    }
    QWidget::leaveEvent(event);
}

void SpreadCurveWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const UiPalette& palette = uiPalette();
    // The window marks this widget as an opaque painter, so Qt does not clear it first; this fill
    // has to cover the whole rectangle or old pixels would remain.
    painter.fillRect(rect(), palette.appBackground);
    painter.setPen(palette.hairline);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const int count = int(values.size());
    // Two points are the least that make a curve, and pointAt divides by count - 1.
    if (count < 2) {
        drawPlotTitle(painter, QRectF(rect()), translate(QStringLiteral("Waiting for data…")));
        return;
    }

    const auto [smallest, largest] = std::minmax_element(values.begin(), values.end());
    // Reaching 2.5 sigma to each side keeps the ±2σ lines inside the plot even when the data stays
    // closer to the mean. Example: mean 10 and sigma 2 give at least 5 to 15, widened further by
    // samples outside that. The 1e-6 floor gives a flat series some height.
    const double d = std::max(2.5 * sigma, 1e-6);
    const double lo = std::min(mean - d, *smallest);
    double hi = std::max(mean + d, *largest);
    // The floor above normally leaves a span of at least 2e-6; this catches means so large that
    // adding 1e-6 is lost in rounding, which would leave a scale of zero height.
    if (std::abs(hi - lo) < 1e-9)
        hi = lo + 1;
    // The 60 px to the right of the plot hold the value tags, which start 3 px past its edge and
    // are 50 px wide. The rectangle is also what mouseMoveEvent measures against.
    plotRect = QRectF(10, 16, std::max(0, width() - 70), std::max(0, height() - 38));
    const PlotFrame frame{plotRect, lo, hi};
    painter.fillRect(plotRect, palette.panelBackground);

    painter.save();
    painter.setClipRect(plotRect);
    painter.setPen(Qt::NoPen);
    const auto band = [&](double k, int alpha) {
        painter.fillRect(QRectF(QPointF(plotRect.left(), frame.yFor(mean + k * sigma)),
                                QPointF(plotRect.right(), frame.yFor(mean - k * sigma))),
                         QColor(106, 116, 130, alpha));
    };
    // The wide band goes first and the narrow one on top, so the two translucent fills add up and
    // the ±1σ zone looks denser.
    band(2, 36);
    band(1, 34);
    painter.restore();

    const QList<double> ticks = drawPlotGrid(painter, frame, 0);
    drawPlotZeroLine(painter, frame);
    drawSpreadLevel(painter, plotRect, frame.yFor(mean), spreadWithAlpha(palette.accent, 154), Qt::DashLine);
    for (const double k : {1.0, -1.0, 2.0, -2.0})
        drawSpreadLevel(painter, plotRect, frame.yFor(mean + k * sigma), palette.textDim, Qt::DotLine);

    const double last = values.back();
    const double zLast = spreadZ(last, mean, sigma);
    const QColor tone = spreadToneFor(zLast);
    const auto pointAt = [&](int i) {
        return QPointF(plotRect.left() + i * plotRect.width() / (count - 1), frame.yFor(values[size_t(i)]));
    };
    QPolygonF area;
    for (int i = 0; i < count; ++i)
        area << pointAt(i);
    // Closes the polygon along the mean rather than the plot's bottom, so the shading shows how
    // far the curve lies above or below its average.
    const double baseY = frame.yFor(std::clamp(mean, lo, hi));
    area << QPointF(area.back().x(), baseY) << QPointF(area.front().x(), baseY);
    painter.save();
    painter.setClipRect(plotRect);
    painter.setPen(Qt::NoPen);
    painter.setBrush(spreadWithAlpha(tone, 34));
    painter.drawPolygon(area);
    // Widened by 2 px so that the 2 px line is not cut in half where the series touches the plot's
    // edge.
    painter.setClipRect(plotRect.adjusted(-2, -2, 2, 2));
    drawPlotSeries(painter, frame, QList<double>(values.begin(), values.end()), tone, PlotStyle::Line, 2);
    painter.restore();

    const QPointF lastPoint = pointAt(count - 1);
    dense::drawDot(painter, lastPoint.x(), lastPoint.y(), palette.panelBackground, 4);
    dense::drawDot(painter, lastPoint.x(), lastPoint.y(), tone, 2.6);

    drawPlotBackground(painter, plotRect);
    drawPlotYLabels(painter, frame, ticks, 2);

    painter.setFont(dense::painterFont(painter, 7, QFont::Normal));
    const auto levelLabel = [&](double level, const QString& text, const QColor& colour) {
        painter.setPen(colour);
        const QRectF box(plotRect.right() - 26, frame.yFor(level) - 7, 26, 14);
        drawText(painter, box, Qt::AlignRight | Qt::AlignVCenter, text);
    };
    levelLabel(mean + sigma, QStringLiteral("+1σ"), palette.textDim);
    levelLabel(mean - sigma, QStringLiteral("-1σ"), palette.textDim);
    levelLabel(mean + 2 * sigma, QStringLiteral("+2σ"), palette.textDim);
    levelLabel(mean - 2 * sigma, QStringLiteral("-2σ"), palette.textDim);
    levelLabel(mean, QStringLiteral("μ"), palette.accent);

    // Tags are 18 px high, so centres stay 9 px inside the plot. The clamps need tagTop not to
    // exceed tagBottom; the 280 px minimum height set in buildUi leaves a plot of 242 px.
    const double tagTop = plotRect.top() + 9;
    const double tagBottom = plotRect.bottom() - 9;
    const double firstCentre = std::clamp(lastPoint.y(), tagTop, tagBottom);
    double secondCentre = std::clamp(frame.yFor(mean), tagTop, tagBottom);
    // Keeps the z tag from covering the value tag when the last value is near the mean: centres at
    // 100 and 110 become 100 and 118.
    if (std::abs(secondCentre - firstCentre) < 18)
        secondCentre = std::min(firstCentre + 18, tagBottom);
    const auto tag = [&](double centre, const QString& text) {
        dense::drawTagPill(painter, QRect(int(plotRect.right()) + 3, int(centre) - 9, 50, 18), tone, text);
    };
    tag(firstCentre, spreadSignedTwo(last));
    tag(secondCentre, spreadSignedSigma(zLast));

    // The index dates from the last mouse move, and onInputsChanged may have stored a shorter
    // series since then, so it is checked against the current count before it is used.
    if (hoverIndex < 0 || hoverIndex >= count)
        return;
    const QPointF hovered = pointAt(hoverIndex);
    QPen hoverPen(spreadWithAlpha(palette.accent, 136), 1, Qt::DashLine);
    painter.setPen(hoverPen);
    painter.drawLine(QPointF(hovered.x(), plotRect.top()), QPointF(hovered.x(), plotRect.bottom()));
    dense::drawDot(painter, hovered.x(), hovered.y(), palette.panelBackground, 4.2);
    dense::drawDot(painter, hovered.x(), hovered.y(), palette.accent, 2.6);

    const double value = values[size_t(hoverIndex)];
    const double zHover = spreadZ(value, mean, sigma);
    const QFont valueFont = dense::painterFont(painter, 7.5, QFont::Bold);
    const QFont zFont = dense::painterFont(painter, 6.8, QFont::Normal);
    const QString valueText = spreadSignedTwo(value);
    const QString zText = QStringLiteral("Z ") + spreadSignedSigma(zHover);
    const int boxWidth = std::max(QFontMetrics(valueFont).horizontalAdvance(valueText),
                                  QFontMetrics(zFont).horizontalAdvance(zText)) +
                         14;
    double left = hovered.x() + 10;
    // Flips the readout to the cursor's left when it would cross the right edge. With the edge at
    // 400, a point at 380 and a 50 px box, 390 + 50 is too far, so the box starts at 320.
    if (left + boxWidth > plotRect.right())
        left = hovered.x() - 10 - boxWidth;
    // The inner max keeps the upper bound from falling below the lower one when the box is wider
    // than the plot, since std::clamp requires ordered bounds.
    left = std::clamp(left, plotRect.left(), std::max(plotRect.left(), plotRect.right() - boxWidth));
    const double top = std::clamp(hovered.y() - 34, plotRect.top(), std::max(plotRect.top(), plotRect.bottom() - 28));
    const QRectF box(left, top, boxWidth, 28);
    painter.setPen(QPen(palette.border, 1));
    painter.setBrush(spreadWithAlpha(palette.raisedBackground, 242));
    painter.drawRoundedRect(box, 3, 3);
    painter.setFont(valueFont);
    painter.setPen(palette.textPrimary);
    drawText(painter, QRectF(left + 7, top + 3, boxWidth - 7, 12), Qt::AlignLeft | Qt::AlignVCenter, valueText);
    painter.setFont(zFont);
    painter.setPen(std::abs(zHover) >= 2 ? palette.negative : palette.textDim);
    drawText(painter, QRectF(left + 7, top + 15, boxWidth - 7, 11), Qt::AlignLeft | Qt::AlignVCenter, zText);
}

// buildUi has to come first, because onInputsChanged reads the edits and the spin box it creates.
// The direct call at the end fills the panel at once instead of after the first timer interval.
SpreadChartWindow::SpreadChartWindow(QWidget* parent, EngineHandle* engineHandle) : QWidget(parent), engine(engineHandle)
{
    buildUi();
    refreshTimer = new QTimer(this);
    connect(refreshTimer, &QTimer::timeout, this, &SpreadChartWindow::onTick);
    refreshTimer->start(kSpreadRefreshMs);
    onInputsChanged();
}

void SpreadChartWindow::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(8);

    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(translate(QStringLiteral("Spread Chart")), this);
    title->setObjectName(QStringLiteral("title"));
    titleRow->addWidget(title);
    titleRow->addStretch();
    layout->addLayout(titleRow);

    auto* rule = new QFrame(this);
    rule->setObjectName(QStringLiteral("sep"));
    rule->setFrameShape(QFrame::HLine);
    layout->addWidget(rule);

    auto* inputs = new QHBoxLayout;
    symbolAEdit = spreadSymbolEdit(QStringLiteral("ES"), this);
    symbolBEdit = spreadSymbolEdit(QStringLiteral("NQ"), this);
    ratioSpin = new QDoubleSpinBox(this);
    ratioSpin->setRange(0.0001, 1000);
    ratioSpin->setDecimals(4);
    ratioSpin->setSingleStep(0.01);
    ratioSpin->setValue(1);
    inputs->addWidget(spreadCaptionLabel(QStringLiteral("A:"), this));
    inputs->addWidget(symbolAEdit);
    inputs->addWidget(spreadCaptionLabel(QStringLiteral("B:"), this));
    inputs->addWidget(symbolBEdit);
    inputs->addWidget(spreadCaptionLabel(translate(QStringLiteral("Ratio:")), this));
    inputs->addWidget(ratioSpin);
    inputs->addStretch();
    layout->addLayout(inputs);

    auto* stats = new QHBoxLayout;
    stats->setSpacing(28);
    // Stacks a caption over a value label and returns the label, so that onInputsChanged can write
    // to it later. The dash stays visible until a first computation succeeds.
    const auto cell = [&](const QString& caption) {
        auto* box = new QVBoxLayout;
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(2);
        box->addWidget(spreadCaptionLabel(caption, this));
        auto* value = new QLabel(QStringLiteral("—"), this);
        value->setObjectName(QStringLiteral("statVal"));
        box->addWidget(value);
        stats->addLayout(box);
        return value;
    };
    spreadValue = cell(translate(QStringLiteral("Spread")));
    meanValue = cell(translate(QStringLiteral("Mean (μ)")));
    sigmaValue = cell(translate(QStringLiteral("StdDev (σ)")));
    zValue = cell(translate(QStringLiteral("Z-Score")));
    stats->addStretch();
    layout->addLayout(stats);

    curve = new SpreadCurveWidget(this);
    curve->setMinimumHeight(280);
    curve->setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt reports moves only while a button is held, and the hover readout would
    // need a drag.
    curve->setMouseTracking(true);
    layout->addWidget(curve, 1);

    setStyleSheet(QString::fromLatin1(kSpreadChartStyle));
    // Connected after the starting values are set, so building the panel does not trigger
    // computations on half-built widgets.
    connect(symbolAEdit, &QLineEdit::textChanged, this, &SpreadChartWindow::onInputsChanged);
    connect(symbolBEdit, &QLineEdit::textChanged, this, &SpreadChartWindow::onInputsChanged);
    connect(ratioSpin, &QDoubleSpinBox::valueChanged, this, &SpreadChartWindow::onInputsChanged);
    // Uses editingFinished instead of textChanged so that the bar feed is not asked for every
    // partly typed symbol; the computation itself does follow each keystroke.
    for (QLineEdit* edit : {symbolAEdit, symbolBEdit})
        connect(edit, &QLineEdit::editingFinished, this, [this] { emit barSymbolsEdited(barSymbols()); });
}

// The result has two entries in the order A, B, even when an edit is blank; onInputsChanged
// indexes it without checking the size and tests for empty text itself.
QStringList SpreadChartWindow::barSymbols() const
{
    return {symbolAEdit->text().trimmed().toUpper(), symbolBEdit->text().trimmed().toUpper()};
}

// Skips the work while the panel is hidden. Edits bypass this check because they are connected to
// onInputsChanged directly.
void SpreadChartWindow::onTick()
{
    if (isVisible())
        onInputsChanged();
}

// Works through its checks before changing anything on screen: no engine, a blank symbol, a symbol
// without bars or too few shared days each end the call with the old display intact. A half-typed
// symbol therefore does not blank the chart.
void SpreadChartWindow::onInputsChanged()
{
    if (!engine)
        return;
    const QStringList symbols = barSymbols();
    if (symbols[0].isEmpty() || symbols[1].isEmpty())
        return;
    const auto barsA = recentTimedCloses(*engine, symbols[0]);
    const auto barsB = recentTimedCloses(*engine, symbols[1]);
    if (!barsA || !barsB)
        return;
    const AlignedBars days = alignedCloses(alignBarsByDay(*barsA, *barsB), kSpreadDays);
    const std::size_t n = days.closesA.size();
    if (n < kSpreadMinimumDays)
        return;

    // Example with ratio 2: closes 10, 12, 11, 15 against 4, 5, 4, 5 give spreads 2, 2, 3, 5, mean
    // 3 and squares 6, so sigma is √(6 / 4) ≈ 1.22 and z is 2 / 1.22 ≈ 1.63. The loop indexes
    // closesB by the length of closesA, so both must be equally long.
    const double k = ratioSpin->value();
    std::vector<double> spread(n);
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        spread[i] = days.closesA[i] - k * days.closesB[i];
        sum += spread[i];
    }
    const double mean = sum / double(n);
    double squares = 0;
    for (const double value : spread)
        squares += (value - mean) * (value - mean);
    // Population form: divides by n, not n - 1, as the scanner's statArbRowFor does too.
    const double sigma = std::sqrt(squares / double(n));
    const double last = spread.back();
    const double z = spreadZ(last, mean, sigma);

    spreadValue->setText(spreadSignedTwo(last));
    meanValue->setText(spreadSignedTwo(mean));
    sigmaValue->setText(QString::asprintf("%.3f", sigma));
    zValue->setText(spreadSignedSigma(z));
    // The label's own style sheet wins over the window's statVal rule, so size and weight are
    // given again beside the colour. The text turns bold from one sigma on.
    zValue->setStyleSheet(QStringLiteral("color:%1;font-size:11pt;font-weight:%2;")
                              .arg(spreadToneFor(z).name(), std::abs(z) >= 1 ? QStringLiteral("700") : QStringLiteral("600")));

    // The move empties the local vector, so last and z had to be taken before it. Values, mean and
    // sigma are replaced together, and update() only schedules the paint, so paintEvent does not
    // see a mix of old and new.
    curve->values = std::move(spread);
    curve->mean = mean;
    curve->sigma = sigma;
    curve->update();
}

} // namespace veltrane
