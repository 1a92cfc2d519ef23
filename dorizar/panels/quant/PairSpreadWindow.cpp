/*
 * Aligns the daily closes of two symbols, derives the ratio, its z-scores, a hedge beta and a
 * half-life, and paints them with a trading signal. The refresh timer, the edit fields and the
 * window spinner all lead to recompute, which stores its results in members that paintEvent and
 * paintLegs read. An empty zScores means there is no result, so recompute clears it before it can
 * return early. Two further timers only repaint: one keeps the status current, the other animates
 * the flash of a changed z-score.
 */
#include "panels/quant/PairSpreadWindow.h"

#include "panels/quant/AlignedBars.h"
#include "panels/quant/PairTableKit.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// Recomputing, repainting the status and fading the z-score run at separate rates, so the costly
// bar work happens least often.
constexpr int kPairSpreadRefreshMs = 5000;
constexpr int kPairSpreadClockMs = 1000;
constexpr int kPairSpreadFlashMs = 400;
constexpr uint64_t kPairSpreadDays = 250;
// These stand in when a symbol field is left empty.
const QString kDefaultLong = QStringLiteral("KO");
const QString kDefaultShort = QStringLiteral("PEP");

QLabel* pairControlLabel(const QString& text, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color:%1;font-weight:600;").arg(colour.name()));
    return label;
}

// The least-squares slope of y on x.
double leastSquaresSlope(double count, double sumXY, double sumX, double sumY, double sumXX)
{
    // The denominator is zero when x does not vary; the NaN then lets each caller choose its own
    // fallback. For the points (1,2), (2,4), (3,6) it is 3*14 - 6*6 = 6, and the slope is (3*28 -
    // 6*12) / 6 = 2.
    const double den = count * sumXX - sumX * sumX;
    return std::abs(den) > 1e-12 ? (count * sumXY - sumX * sumY) / den : std::nan("");
}

} // namespace

// The result has the length of the shorter input. A price in b at or near zero gives a ratio of 0
// instead of a division by zero, and pairHalfLife passes over runs of such zeros.
std::vector<double> pairRatios(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> out(std::min(a.size(), b.size()));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = b[i] > 1e-6 ? a[i] / b[i] : 0;
    return out;
}

// The result is as long as the input, so an index means the same day in both. Entries before index
// window stay 0. With window 3 and ratios 0, 1, 2, 3, the entry at index 3 uses 1, 2, 3: mean 2,
// deviation about 0.816, score about 1.22.
std::vector<double> rollingZScores(const std::vector<double>& ratios, int window)
{
    std::vector<double> z(ratios.size(), 0.0);
    if (window <= 0)
        return z;
    const auto w = std::size_t(window);
    for (std::size_t i = w; i < ratios.size(); ++i) {
        double sum = 0;
        double squares = 0;
        for (std::size_t j = i + 1 - w; j <= i; ++j) {
            sum += ratios[j];
            squares += ratios[j] * ratios[j];
        }
        const double mean = sum / double(w);
        // Rounding can push the variance of nearly equal ratios slightly below zero, and its
        // square root would be NaN.
        const double sd = std::sqrt(std::max(0.0, squares / double(w) - mean * mean));
        // A flat window has no scale to measure against, so its score stays 0.
        if (sd > 1e-9)
            z[i] = (ratios[i] - mean) / sd;
    }
    return z;
}

// Regresses the log returns of a on those of b, so a beta of 2 means that a tended to move twice
// as far as b in log terms. The result is 0 when no usable slope exists.
double pairHedgeBeta(const std::vector<double>& a, const std::vector<double>& b)
{
    double m = 0, sumAB = 0, sumA = 0, sumB = 0, sumBB = 0;
    for (std::size_t j = 1; j < std::min(a.size(), b.size()); ++j) {
        // The earlier prices are divisors. Writing the test as a negation also skips NaN, for
        // which a plain comparison is false.
        if (!(a[j - 1] > 1e-6 && b[j - 1] > 1e-6))
            continue;
        const double rB = std::log(b[j] / b[j - 1]);
        const double rA = std::log(a[j] / a[j - 1]);
        m += 1;
        sumAB += rA * rB;
        sumA += rA;
        sumB += rB;
        sumBB += rB * rB;
    }
    // Two returns would fit a line exactly, whatever their relation, so at least three are
    // required.
    if (m < 3)
        return 0;
    const double beta = leastSquaresSlope(m, sumAB, sumB, sumA, sumBB);
    // A current price of zero or below makes a log infinite or NaN, which spreads through the sums
    // and ends here as 0.
    return std::isfinite(beta) ? beta : 0;
}

// Regresses the day-to-day change of the ratio on its previous level. A negative slope means that
// high levels tend to be followed by falls, and the slope sets how fast a deviation shrinks.
double pairHalfLife(const std::vector<double>& ratios)
{
    double k = 0, sumDxX = 0, sumDx = 0, sumX = 0, sumXX = 0;
    for (std::size_t j = 1; j < ratios.size(); ++j) {
        const double x = ratios[j - 1];
        const double dx = ratios[j] - x;
        if (std::abs(x) < 1e-9 && std::abs(dx) < 1e-9)
            continue;
        k += 1;
        sumDxX += dx * x;
        sumDx += dx;
        sumX += x;
        sumXX += x * x;
    }
    if (k < 3)
        return -1;
    const double b = leastSquaresSlope(k, sumDxX, sumX, sumDx, sumXX);
    // A slope of 0 or more shows no pull back, and at -1 or below the logarithm of 1 + b is not
    // finite. The negated test catches NaN as well.
    if (!(b > -1 && b < 0))
        return -1;
    // A deviation keeps the share 1 + b per bar, so this solves (1 + b)^n = 1/2. A slope of -0.5
    // gives 1 bar, a slope of -0.1 about 6.6 bars.
    return -std::log(2.0) / std::log(1 + b);
}

PairSpreadWindow::PairSpreadWindow(EngineHandle* engineHandle, QWidget* parent) : QWidget(parent), engine(engineHandle)
{
    signalColour = uiPalette().textMuted;
    setMinimumSize(640, 520);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(true);
    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::Window, uiPalette().appBackground);
    setPalette(windowPalette);
    buildUi();
    recompute();
    // showEvent and hideEvent use this timer without a null check, so it must exist before the
    // widget can be shown.
    refreshTimer = new QTimer(this);
    refreshTimer->setInterval(kPairSpreadRefreshMs);
    connect(refreshTimer, &QTimer::timeout, this, &PairSpreadWindow::onTick);
    if (isVisible())
        refreshTimer->start();
    // The status depends on the time since the last computation, so it needs repainting even when
    // no figure has changed.
    auto* clock = new QTimer(this);
    connect(clock, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    clock->start(kPairSpreadClockMs);
    auto* flash = new QTimer(this);
    connect(flash, &QTimer::timeout, this, [this] {
        // Outside a fade the frame timer costs just this comparison.
        if (dense::nowMs() < flashUntilMs)
            update();
    });
    flash->start(kPairFlashFrameMs);
}

void PairSpreadWindow::buildUi()
{
    const UiPalette& palette = uiPalette();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 41, 10, 10);
    layout->setSpacing(6);
    auto* controls = new QHBoxLayout;
    controls->addStretch();
    symbolAEdit = new QLineEdit(symbolA, this);
    symbolAEdit->setMaxLength(8);
    symbolAEdit->setFixedWidth(70);
    symbolBEdit = new QLineEdit(symbolB, this);
    symbolBEdit->setMaxLength(8);
    symbolBEdit->setFixedWidth(70);
    windowSpin = new QSpinBox(this);
    windowSpin->setRange(10, 250);
    // The value is set before valueChanged is connected, so building the controls does not trigger
    // a computation.
    windowSpin->setValue(zWindow);
    windowSpin->setFixedWidth(70);
    controls->addWidget(pairControlLabel(translate(QStringLiteral("LONG")), palette.positive, this));
    controls->addWidget(symbolAEdit);
    controls->addWidget(pairControlLabel(translate(QStringLiteral("SHORT")), palette.negative, this));
    controls->addWidget(symbolBEdit);
    controls->addWidget(pairControlLabel(translate(QStringLiteral("WINDOW")), palette.textMuted, this));
    controls->addWidget(windowSpin);
    layout->addLayout(controls);
    // An empty child that reserves the space; the panel itself paints the figures there in
    // paintEvent.
    auto* canvas = new QWidget(this);
    canvas->setMinimumHeight(420);
    layout->addWidget(canvas, 1);

    connect(symbolAEdit, &QLineEdit::editingFinished, this, &PairSpreadWindow::onParametersChanged);
    connect(symbolBEdit, &QLineEdit::editingFinished, this, &PairSpreadWindow::onParametersChanged);
    connect(windowSpin, &QSpinBox::valueChanged, this, [this](int value) {
        zWindow = value;
        recompute();
        update();
    });
}

// Runs on Enter or when a field loses focus. The cleaned symbols are written back, so " ko " shows
// as "KO".
void PairSpreadWindow::onParametersChanged()
{
    const QString a = symbolAEdit->text().trimmed().toUpper();
    const QString b = symbolBEdit->text().trimmed().toUpper();
    symbolA = a.isEmpty() ? kDefaultLong : a;
    symbolB = b.isEmpty() ? kDefaultShort : b;
    symbolAEdit->setText(symbolA);
    symbolBEdit->setText(symbolB);
    // Emitted before recompute, so a directly connected slot learns the new legs before their bars
    // are read.
    emit barSymbolsEdited(barSymbols());
    recompute();
    update();
}

void PairSpreadWindow::onTick()
{
    recompute();
    update();
}

void PairSpreadWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A running timer means the figures are already being kept up to date, so a repeated show
    // event does no extra work.
    if (refreshTimer->isActive())
        return;
    refreshTimer->start();
    recompute();
    update();
}

void PairSpreadWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    refreshTimer->stop();
}

void PairSpreadWindow::recompute()
{
    // Clearing first means that any early return below leaves the empty state on screen, not the
    // figures of an earlier pair.
    closesA.clear();
    closesB.clear();
    ratios.clear();
    zScores.clear();
    if (!engine)
        return;
    message.clear();
    const auto barsA = recentTimedCloses(*engine, symbolA);
    const auto barsB = recentTimedCloses(*engine, symbolB);
    if (!barsA || !barsB)
        return;
    const AlignedBars aligned = alignBarsByDay(*barsA, *barsB);
    // Both symbols have bars but share no day, which waiting may not cure, so the panel explains
    // it instead of showing the waiting text.
    if (aligned.times.empty() && !barsA->empty() && !barsB->empty()) {
        message = noOverlappingBarsText(symbolA, symbolB);
        update();
        return;
    }
    const double overlap = sharedBarRatio(aligned);
    // Scores from too few shared days would mislead, so a low overlap ends in a message as well.
    if (!aligned.times.empty() && overlap < minSharedBarRatio) {
        message = lowOverlapSpreadText(symbolA, symbolB, overlap);
        update();
        return;
    }
    const AlignedBars days = alignedCloses(aligned, kPairSpreadDays);
    // Scores begin at index zWindow, so the two extra days give at least two computed ones: a
    // window of 60 needs 62 closes and fills indices 60 and 61. It also keeps zScores.back() below
    // valid.
    if (days.closesA.size() < std::size_t(zWindow) + 2)
        return;

    closesA = days.closesA;
    closesB = days.closesB;
    ratios = pairRatios(closesA, closesB);
    zScores = rollingZScores(ratios, zWindow);
    const double beta = pairHedgeBeta(closesA, closesB);
    const double life = pairHalfLife(ratios);

    const double z = zScores.back();
    const int64_t now = dense::nowMs();
    // The comparison is with the last completed computation, so smaller steps that add up over
    // several runs do not flash.
    if (std::abs(z - previousZ) >= 0.05) {
        flashDirection = z > previousZ ? 1 : -1;
        flashUntilMs = now + kPairSpreadFlashMs;
    }
    previousZ = z;

    const UiPalette& palette = uiPalette();
    // The outer limits are inclusive: 2 gives the short signal and -2 the long one. A score of 0.5
    // is still flat, while 1.2 falls through to hold.
    if (z >= 2) {
        signalText = translate(QStringLiteral("SHORT spread (z >= +2s)"));
        signalColour = palette.negative;
    } else if (z <= -2) {
        signalText = translate(QStringLiteral("LONG spread (z <= -2s)"));
        signalColour = palette.positive;
    } else if (std::abs(z) <= 0.5) {
        signalText = translate(QStringLiteral("FLAT (z within +/-0.5s)"));
        signalColour = palette.textMuted;
    } else {
        signalText = translate(QStringLiteral("Hold"));
        signalColour = palette.accent;
    }
    lastZ = z;
    hedgeBeta = beta;
    halfLife = life;
    lastComputeMs = now;
}

void PairSpreadWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const UiPalette& palette = uiPalette();
    const int w = width();
    const int o = w - 20;
    painter.fillRect(rect(), palette.appBackground);
    const int64_t now = dense::nowMs();
    const bool hasData = !zScores.empty() && lastComputeMs >= 1;
    dense::ColoredText status{translate(QStringLiteral("NO DATA")), palette.textMuted};
    if (hasData)
        status = panelStatusPill(lastComputeMs, true, QString(), now);

    QColor zColour;
    if (now < flashUntilMs) {
        // The share falls from 1 to 0 as the flash runs out; with 200 of 400 ms left, the colour
        // lies halfway between the flash colour and the normal text colour.
        const double t = std::min(double(flashUntilMs - now) / kPairSpreadFlashMs, 1.0);
        const QColor base = flashDirection < 0 ? palette.negative : palette.positive;
        const QColor& primary = palette.textPrimary;
        zColour = QColor::fromRgbF(float(primary.redF() + (base.redF() - primary.redF()) * t),
                                   float(primary.greenF() + (base.greenF() - primary.greenF()) * t),
                                   float(primary.blueF() + (base.blueF() - primary.blueF()) * t), 1.0f);
    }
    std::vector<dense::StatItem> stats;
    if (hasData) {
        // A half-life of -1 is shown as an empty text, because it marks a ratio that does not
        // revert.
        stats = {{QStringLiteral("Z-SCORE"), QString::number(lastZ, 'f', 2), zColour},
                 {QStringLiteral("HEDGE BETA"), QString::number(hedgeBeta, 'f', 3), palette.magenta},
                 {QStringLiteral("HALF-LIFE"),
                  halfLife > 0 ? translate(QStringLiteral("%1 bars")).arg(QString::number(halfLife, 'f', 1)) : QString(),
                  QColor()}};
    }
    dense::drawPanelHeaderWithStats(painter, w, QStringLiteral("PAIR SPREAD"),
                                    QStringLiteral("%1 / %2").arg(symbolA, symbolB), stats, status.text, status.color);
    if (!hasData) {
        const QString text = !message.isEmpty()
                                 ? message
                                 : translate(QStringLiteral("Awaiting engine bars for %1 / %2...")).arg(symbolA, symbolB);
        dense::drawTranslatedEmptyState(painter, rect().adjusted(16, 67, -16, -17), text);
        return;
    }

    const QRect signalRow(10, 67, o, 16);
    painter.fillRect(signalRow, isLightTheme() ? QColor(247, 243, 238) : QColor(7, 7, 9));
    dense::drawLabelValueRow(painter, signalRow, QStringLiteral("SIGNAL"),
                             signalText.isEmpty() ? QStringLiteral("-") : signalText, signalColour);

    const int stripTop =
        dense::drawTranslatedSectionHeader(painter, 10, 85, o,
                                           translate(QStringLiteral("ROLLING Z-SCORE  (window %1)")).arg(zWindow), 15) +
        2;
    const int count = int(zScores.size());
    // A cell gets about 9 pixels, with at least 8 cells unless there are fewer scores. A row of
    // 620 pixels and 250 scores gives 68 cells, each 9 pixels wide.
    const int cells = std::min(count, std::max(o / 9, 8));
    const int cellWidth = o / cells;
    for (int i = 0; i < cells; ++i) {
        // Scores are split into neighbouring groups without gaps: with 250 scores in 68 cells, the
        // first cell averages indices 0 to 2 and the second 3 to 6. The lower bound of first + 1
        // keeps a group from being empty.
        const int first = int(double(i) / cells * count);
        const int last = std::max(int(double(i + 1) / cells * count), first + 1) - 1;
        double sum = 0;
        int covered = 0;
        for (int j = first; j <= last && j < count; ++j, ++covered)
            sum += zScores[size_t(j)];
        const double m = covered ? sum / covered : 0;
        const QRect cell(10 + i * cellWidth, stripTop, cellWidth - 1, 26);
        // Maps the mean from -3..3 to 0..1, so 0 lands on 0.5 and 1.5 on 0.75; larger scores are
        // clamped.
        dense::fillHeatCell(painter, cell, std::clamp(m / 3, -1.0, 1.0) * 0.5 + 0.5);
        if (i == cells - 1) {
            painter.setPen(QPen(palette.accent, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(cell);
        }
    }
    painter.setFont(dense::painterFont(painter, 8, QFont::Bold));
    painter.setPen(palette.textSecondary);
    // The last cell shows a group's mean, so the exact latest score is written over the strip.
    drawText(painter, QRect(10, stripTop, cells * cellWidth - 4, 26), Qt::AlignRight | Qt::AlignVCenter,
                     QString::number(lastZ, 'f', 2));

    // The legs are left out when fewer than 50 pixels remain above the 21 kept for the footer.
    // paintLegs relies on non-empty closes, since it reads their first element.
    if (height() - (stripTop + 32) - 21 >= 50 && !closesA.empty() && !closesB.empty())
        paintLegs(painter, stripTop + 32, o);

    dense::drawLegendFooter(painter, rect(), QStringLiteral("rolling z-score heat; |z|>=2 = mean-reversion entry"),
                            {{QStringLiteral("-z"), palette.negative},
                             {QStringLiteral("+z"), palette.positive},
                             {QStringLiteral("now"), palette.accent}});
}

void PairSpreadWindow::paintLegs(QPainter& painter, int top, int width)
{
    const UiPalette& palette = uiPalette();
    const int headerBottom =
        dense::drawSectionHeader(painter, 10, top, width, QStringLiteral("NORMALISED LEGS  (base 100)"), 15);
    // A QRect built from two points includes both corners, hence the -1 on the right and bottom.
    const QRect chart(QPoint(10, headerBottom + 2), QPoint(10 + width - 1, height() - 1 - 21));
    painter.fillRect(chart, palette.panelBackground);
    painter.setPen(QPen(palette.hairline, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(chart);

    // A leg that starts at 50 and reaches 55 becomes 110, so legs at different price levels can
    // share one axis. The floor on the base prevents a division by zero.
    const auto rebased = [](const std::vector<double>& closes) {
        std::vector<double> out(closes.size());
        const double base = std::max(1e-6, closes.front());
        for (std::size_t i = 0; i < closes.size(); ++i)
            out[i] = closes[i] / base * 100;
        return out;
    };
    const std::vector<double> a = rebased(closesA);
    const std::vector<double> b = rebased(closesB);
    const auto [loA, hiA] = std::minmax_element(a.begin(), a.end());
    const auto [loB, hiB] = std::minmax_element(b.begin(), b.end());
    const double lo = std::min(*loA, *loB);
    double hi = std::max(*hiA, *hiB);
    // Two flat legs would leave no height to divide by.
    if (hi - lo < 1e-6)
        hi = lo + 1;
    const auto drawLeg = [&](const std::vector<double>& leg, const QColor& colour) {
        const int n = int(leg.size());
        painter.setPen(QPen(colour, 1.5));
        QPoint previous;
        for (int i = 0; i < n; ++i) {
            // The first close sits at the left edge and the last at the right; the lower bound of
            // 1 covers a leg with a single point.
            const QPoint point(chart.left() + int(chart.width() * double(i) / std::max(n - 1, 1)),
                               chart.bottom() - int(chart.height() * (leg[size_t(i)] - lo) / (hi - lo)));
            if (i > 0)
                painter.drawLine(previous, point);
            previous = point;
        }
    };
    drawLeg(a, palette.positive);
    drawLeg(b, palette.negative);
    painter.setFont(dense::painterFont(painter, 8, QFont::Normal));
    painter.setPen(palette.positive);
    drawText(painter, chart.left() + 8, chart.top() + 14, translate(QStringLiteral("%1 long")).arg(symbolA));
    painter.setPen(palette.negative);
    drawText(painter, chart.left() + 8, chart.top() + 28, translate(QStringLiteral("%1 short")).arg(symbolB));
}

} // namespace veltrane
