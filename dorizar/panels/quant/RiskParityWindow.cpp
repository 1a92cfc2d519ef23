/*
 * Splits a sum of money over a list of symbols in inverse proportion to their volatility and shows
 * the result as a table. Editing an input, or the two-second timer while the panel is visible,
 * runs recompute(), which reads bars from the engine and rebuilds the rows, the totals and the
 * status text. paintContent() draws from those stored results without asking the engine, in the
 * area below the child widgets. The engine pointer may be null; no rows are made then.
 */
#include "panels/quant/RiskParityWindow.h"

#include "engine/EngineError.h"
#include "engine/EngineHandle.h"
#include "ui/Fnv1a64.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

constexpr int kParityTickMs = 2000;
constexpr std::size_t kParityBars = 60;
// Ten bars give at most nine returns, and unusable prices lower that number, so the returns have a
// minimum of their own.
constexpr std::size_t kParityMinBars = 10;
constexpr std::size_t kParityMinReturns = 5;
// The square root of 252, the usual number of trading days in a year: it scales a daily volatility
// to a yearly one.
constexpr double kParitySqrt252 = 15.874507866387544;
// Painting starts here to stay clear of the title, inputs and labels that the layout puts at the
// top.
constexpr int kParityPaintTop = 122;
constexpr int kParityRowHeight = 16;
// The sum of the six column widths in paintContent(); change them together.
constexpr int kParityTableWidth = 536;

const char kParityStyle[] =
    "QWidget { background:#0E1014; color:#D8DCE2; }QLabel#title { color:#E8ECF2; font-size:13pt; font-weight:700; "
    "}QLabel#statKey { color:#80868F; font-size:9.5pt; }QLineEdit, QDoubleSpinBox { background:#1A1E25;   "
    "border:1px solid #2A2F36; padding:3px 6px; color:#D8DCE2; }QFrame#sep { background:#26262e; max-height:1px; }";
const char kParityValueStyle[] = "color:%1; font-size:11pt; font-weight:700;";


// Uses the same cut-offs, 1.5 and 1.2, as the painted tile in paintContent(), though with fixed
// colours instead of the palette's.
QColor diversificationLabelColour(double d)
{
    if (d >= 1.5)
        return QColor(59, 130, 246);
    if (d >= 1.2)
        return QColor(255, 107, 53);
    return QColor(224, 154, 111);
}

QLabel* parityStatKey(const char* text, QWidget* parent)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QStringLiteral("statKey"));
    return label;
}

} // namespace

// Accepts seconds or milliseconds and returns milliseconds. Values above 10^12 are taken as
// milliseconds and cut to whole seconds: 1,700,000,000 and 1,700,000,000,123 both give
// 1,700,000,000,000.
int64_t riskParityBarMs(int64_t barTime)
{
    const int64_t seconds = barTime > 1'000'000'000'000LL ? barTime / 1000 : barTime;
    return seconds * 1000;
}

// Average leg volatility over basket volatility: 0.20 over 0.10 gives 2. A basket near zero gives
// 0 instead of a huge or infinite ratio.
double riskParityDiversification(double avgLegSigma, double basketSigma)
{
    return basketSigma > 1e-9 ? avgLegSigma / basketSigma : 0;
}

RiskParityWindow::RiskParityWindow(EngineHandle* engineHandle, QWidget* parent)
    : PerfPanel(parent), engine(engineHandle)
{
    setMinimumSize(720, 420);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Has to run before recompute(), which reads the symbol and total fields and writes to the
    // labels.
    buildUi();
    tickTimer = new QTimer(this);
    connect(tickTimer, &QTimer::timeout, this, &RiskParityWindow::onTick);
    tickTimer->start(kParityTickMs);
    recompute();
}

RiskParityWindow::~RiskParityWindow() = default;

void RiskParityWindow::buildUi()
{
    setStyleSheet(adaptStyleSheetToTheme(QString::fromLatin1(kParityStyle)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(8);
    auto* title = new QLabel(QStringLiteral("Risk Parity Calculator"), this);
    title->setObjectName(QStringLiteral("title"));
    layout->addWidget(title);
    auto* sep = new QFrame(this);
    sep->setObjectName(QStringLiteral("sep"));
    sep->setFrameShape(QFrame::HLine);
    layout->addWidget(sep);

    auto* inputs = new QHBoxLayout;
    symbolsEdit = new QLineEdit(QStringLiteral("ES, NQ, GC, CL, BTC"), this);
    symbolsEdit->setMaxLength(120);
    totalSpin = new QDoubleSpinBox(this);
    totalSpin->setRange(1000, 1'000'000'000);
    totalSpin->setDecimals(0);
    totalSpin->setPrefix(QStringLiteral("$ "));
    totalSpin->setSingleStep(10000);
    totalSpin->setValue(100000);
    inputs->addWidget(parityStatKey("Symbols (comma-sep):", this));
    inputs->addWidget(symbolsEdit, 1);
    inputs->addWidget(parityStatKey("Total $:", this));
    inputs->addWidget(totalSpin);
    layout->addLayout(inputs);

    auto* values = new QHBoxLayout;
    basketSigmaLabel = new QLabel(QStringLiteral("—"), this);
    basketSigmaLabel->setStyleSheet(QString::fromLatin1(kParityValueStyle).arg(QStringLiteral("#FF6B35")));
    diversificationLabel = new QLabel(QStringLiteral("—"), this);
    diversificationLabel->setStyleSheet(QString::fromLatin1(kParityValueStyle).arg(QStringLiteral("#3B82F6")));
    values->addWidget(parityStatKey("Basket σ (ann):", this));
    values->addWidget(basketSigmaLabel);
    values->addSpacing(20);
    values->addWidget(parityStatKey("Diversification:", this));
    values->addWidget(diversificationLabel);
    values->addStretch();
    layout->addLayout(values);
    layout->addStretch();

    // Connected last, so that filling in the starting values above doesn't trigger recompute()
    // while the panel is still being built.
    connect(symbolsEdit, &QLineEdit::textChanged, this, &RiskParityWindow::onInputsChanged);
    connect(totalSpin, &QDoubleSpinBox::valueChanged, this, &RiskParityWindow::onInputsChanged);
}

// Trims, uppercases and drops repeats while keeping the order of first appearance: "es, NQ,, ES"
// gives ES and NQ.
QStringList RiskParityWindow::barSymbols() const
{
    QStringList symbols;
    for (const QString& part : symbolsEdit->text().split(QLatin1Char(','))) {
        const QString symbol = part.trimmed().toUpper();
        if (!symbol.isEmpty() && !symbols.contains(symbol))
            symbols << symbol;
    }
    return symbols;
}

void RiskParityWindow::onInputsChanged()
{
    recompute();
    markContentDirty();
}

void RiskParityWindow::onTick()
{
    // A hidden panel skips the engine queries; the timer keeps running, so figures are renewed at
    // the first tick after it is shown.
    if (!isVisible())
        return;
    recompute();
    markContentDirty();
}

// Works in two passes: the first gathers the volatility of every usable symbol, the second turns
// these into weights, which need the sum over all of them. Symbols with too few bars or returns,
// or with hardly any movement, are left out.
void RiskParityWindow::recompute()
{
    ++recomputes;
    rows.clear();
    basketSigma = 0;
    avgLegSigma = 0;
    if (!engine)
        return;
    int requested = 0;
    int unavailable = 0;
    int64_t oldestMs = std::numeric_limits<int64_t>::max();
    std::vector<RiskParityRow> collected;
    for (const QString& part : symbolsEdit->text().split(QLatin1Char(','))) {
        const QString symbol = part.trimmed().toUpper();
        if (symbol.isEmpty())
            continue;
        ++requested;
        std::vector<EngineBar> bars;
        try {
            // The newest 60 bars: decimating a longer history would merge days into one bar
            // and the daily annualisation below would overstate the volatility many times.
            bars = engine->getRecentBars(kParityBars, fnv1a64(symbol));
        } catch (const EngineError&) {
            // One symbol the engine can't deliver doesn't stop the others; it is counted for the
            // status text.
            ++unavailable;
            continue;
        }
        if (bars.size() < kParityMinBars)
            continue;
        std::vector<double> returns;
        // A return needs two positive closes, since the logarithm is undefined otherwise. One bad
        // bar costs the two returns on either side of it.
        for (std::size_t i = 1; i < bars.size(); ++i)
            if (bars[i - 1].close > 0 && bars[i].close > 0)
                returns.push_back(std::log(bars[i].close / bars[i - 1].close));
        if (returns.size() < kParityMinReturns)
            continue;
        double mean = 0;
        for (double r : returns)
            mean += r;
        mean /= double(returns.size());
        double squares = 0;
        for (double r : returns)
            squares += (r - mean) * (r - mean);
        // Sample deviation, dividing by the count minus one, then made yearly: a daily 1% becomes
        // about 15.87%.
        const double sigma = std::sqrt(squares / double(std::max<std::size_t>(returns.size() - 1, 1))) * kParitySqrt252;
        // Written as a negated comparison so that NaN is rejected too. The lower bound also keeps
        // 1 / sigma from blowing up and taking nearly all the weight.
        if (!(sigma >= 1e-6))
            continue;
        oldestMs = std::min(oldestMs, riskParityBarMs(bars.back().time));
        RiskParityRow row;
        row.symbol = symbol;
        row.sigma = sigma;
        row.invSigma = 1 / sigma;
        row.lastPrice = bars.back().close;
        collected.push_back(row);
    }
    if (collected.empty()) {
        if (unavailable >= 1)
            statusText = unavailableSentence(unavailable, requested);
        return;
    }
    // The age shown is that of the stalest leg, so one old series isn't hidden by fresher ones.
    asOfMs = oldestMs;
    statusText = unavailable == 0 ? QString() : unavailableSentence(unavailable, requested);

    double sumInv = 0;
    for (const RiskParityRow& row : collected)
        sumInv += row.invSigma;
    const double total = totalSpin->value();
    // Volatilities of 0.10 and 0.30 have inverses of 10 and 3.33, so the weights are 0.75 and
    // 0.25, and a total of 100,000 splits into 75,000 and 25,000. sumInv can't be 0 here, as the
    // list isn't empty and each inverse is positive.
    for (RiskParityRow& row : collected) {
        row.weight = row.invSigma / sumInv;
        row.dollars = row.weight * total;
        row.shares = row.lastPrice > 0 ? row.dollars / row.lastPrice : 0;
    }
    std::sort(collected.begin(), collected.end(),
              [](const RiskParityRow& a, const RiskParityRow& b) { return a.weight > b.weight; });
    rows = std::move(collected);

    // Adds squared weight times squared volatility with no covariance terms, so the legs count as
    // uncorrelated. For the same two legs that is 0.005625 twice, a basket volatility of about
    // 0.106; the average leg is 0.20, so the diversification shows as 1.89x.
    double variance = 0;
    for (const RiskParityRow& row : rows) {
        avgLegSigma += row.sigma;
        variance += row.weight * row.weight * row.sigma * row.sigma;
    }
    avgLegSigma /= double(rows.size());
    basketSigma = std::sqrt(variance);
    basketSigmaLabel->setText(QString::asprintf("%.2f%%", basketSigma * 100));
    const double d = riskParityDiversification(avgLegSigma, basketSigma);
    diversificationLabel->setText(QString::asprintf("%.2fx", d));
    diversificationLabel->setStyleSheet(QString::fromLatin1(kParityValueStyle).arg(diversificationLabelColour(d).name()));
}

void RiskParityWindow::paintContent(QPainter& painter, const QRect& rect)
{
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const UiPalette& palette = uiPalette();
    const int w = rect.width();
    const int h = rect.height();
    painter.fillRect(rect, palette.appBackground);
    if (rows.empty()) {
        dense::drawEmptyState(painter, QRect(12, kParityPaintTop, w - 24, h - kParityPaintTop),
                              QStringLiteral("Enter symbols above..."));
        return;
    }
    // Built from the as-of time and the status text of the last recompute(), but judged against
    // the current clock, so it can change between computations.
    const dense::ColoredText pill = panelStatusPill(asOfMs, true, statusText, QDateTime::currentMSecsSinceEpoch());
    const int y1 = dense::drawSectionHeader(painter, 12, kParityPaintTop, w - 24, QStringLiteral("PORTFOLIO RISK"), 15);
    painter.setFont(dense::painterFont(painter, 8.5, 400));
    painter.setPen(pill.color);
    drawText(painter, QRect(12, kParityPaintTop, w - 24, 15), Qt::AlignRight | Qt::AlignVCenter, pill.text);

    const double d = riskParityDiversification(avgLegSigma, basketSigma);
    const QColor dColour = d >= 1.5 ? palette.positive : d >= 1.2 ? palette.accent : palette.negative;
    // Two margins of 12 and two gaps of 6 make up the 36: at a width of 720 each tile is 228 wide
    // and the third ends at 708, level with the right margin.
    const int tileWidth = (w - 36) / 3;
    dense::drawKpiTile(painter, QRect(12, y1 + 2, tileWidth, 38), QStringLiteral("BASKET SIGMA (ANN)"),
                       QString::asprintf("%.2f%%", basketSigma * 100), palette.textPrimary);
    dense::drawKpiTile(painter, QRect(12 + (tileWidth + 6), y1 + 2, tileWidth, 38), QStringLiteral("DIVERSIFICATION"),
                       QString::asprintf("%.2fx", d), dColour);
    dense::drawKpiTile(painter, QRect(12 + 2 * (tileWidth + 6), y1 + 2, tileWidth, 38),
                       QStringLiteral("AVG LEG SIGMA"), QString::asprintf("%.2f%%", avgLegSigma * 100),
                       palette.textMuted);

    const int y2 = dense::drawSectionHeader(painter, 12, y1 + 44, w - 24, QStringLiteral("INVERSE-VOL ALLOCATION"), 15);
    struct Column {
        const char* title;
        int width;
    };
    // The body cells further down repeat these positions as plain numbers: starting from 12, the
    // widths put the columns at 80, 158, 222, 338 and 456. Text boxes are 3 px narrower than their
    // column. A changed width has to be carried over to the cells.
    const Column columns[6] = {{"Symbol", 68}, {"Sigma", 78},  {"1/Sigma", 64},
                               {"Weight %", 116}, {"$ Alloc", 118}, {"Shares", 92}};
    painter.setFont(dense::painterFont(painter, 8.5, 700));
    painter.setPen(palette.accent);
    int x = 12;
    for (int c = 0; c < 6; ++c) {
        drawText(painter, QRect(x, y2, columns[c].width - 3, kParityRowHeight),
                         (c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                         translate(QString::fromLatin1(columns[c].title)));
        x += columns[c].width;
    }
    painter.setPen(QPen(palette.hairline, 1));
    painter.drawLine(QPointF(12, y2 + 16), QPointF(12 + kParityTableWidth, y2 + 16));

    // The largest values set the scales for the colouring and the weight bars, so both compare
    // legs with each other, not with a fixed limit.
    double sigmaMax = 0;
    double weightMax = 0;
    for (const RiskParityRow& row : rows) {
        sigmaMax = std::max(sigmaMax, row.sigma);
        weightMax = std::max(weightMax, row.weight);
    }
    if (!(sigmaMax > 1e-9))
        sigmaMax = 1;
    const QFont normal = dense::painterFont(painter, 8.5, 400);
    const QFont bold = dense::painterFont(painter, 8.5, 700);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RiskParityRow& row = rows[i];
        const int y = y2 + 19 + kParityRowHeight * int(i);
        // Rows that would reach into the 17 px kept for the footer aren't drawn. As the rows are
        // sorted by weight, the smallest allocations drop out first.
        if (y + kParityRowHeight > h - 17)
            break;
        dense::paintRowBackground(painter, QRect(12, y, kParityTableWidth, kParityRowHeight), int(i), 0, 0);
        painter.setFont(bold);
        painter.setPen(palette.accent);
        drawText(painter, QRect(12, y, 65, kParityRowHeight), Qt::AlignLeft | Qt::AlignVCenter, row.symbol.left(7));

        const QRect sigmaCell(80, y, 78, kParityRowHeight);
        // Inverted so that calm legs get the high end of the scale: with volatilities of 0.10 and
        // 0.30 the cells get 0.67 and 0. This agrees with the low vol and high vol entries in the
        // footer.
        dense::fillHeatCell(painter, sigmaCell, 1 - std::clamp(row.sigma / sigmaMax, 0.0, 1.0));
        painter.setFont(normal);
        painter.setPen(palette.textPrimary);
        drawText(painter, sigmaCell.adjusted(0, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter,
                         QString::asprintf("%.1f%%", row.sigma * 100));
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(158, y, 61, kParityRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                         QString::asprintf("%.3f", row.invSigma));

        const QRect weightCell(222, y, 116, kParityRowHeight);
        // Relative to the heaviest leg, whose bar is full: weights of 0.75 and 0.25 give bars of 1
        // and 0.33. The printed percentage is the actual weight.
        dense::fillBarFraction(painter, weightCell.adjusted(2, 2, -2, -2), weightMax > 0 ? row.weight / weightMax : 0,
                               palette.accent);
        painter.setFont(bold);
        painter.setPen(palette.textPrimary);
        drawText(painter, weightCell.adjusted(0, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter,
                         QString::asprintf("%.1f%%", row.weight * 100));
        painter.setPen(palette.positive);
        drawText(painter, QRect(338, y, 115, kParityRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                         dense::formatMoney(row.dollars));
        painter.setFont(normal);
        painter.setPen(palette.textSecondary);
        // Small positions keep two decimals so that a fraction of a share doesn't round to 0: 0.37
        // stays 0.37, while 250.4 prints as 250.
        drawText(painter, QRect(456, y, 89, kParityRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                         QString::asprintf(row.shares >= 100 ? "%.0f" : "%.2f", row.shares));
    }
    dense::drawLegendFooter(painter, rect,
                            QStringLiteral("inverse-vol weighting: w ~ 1/sigma - diversification >= 1.5x = "
                                           "well-diversified - sorted by weight"),
                            {{QStringLiteral("low vol"), palette.positive},
                             {QStringLiteral("high vol"), palette.negative},
                             {QStringLiteral("weight"), palette.accent}});
}

// The number requested, not the number unavailable, is what selects between the two wordings, as
// it stands right before the noun: one of five reads 1/5 symbols unavailable.
QString unavailableSentence(int unavailable, int requested)
{
    return countedForm(QStringLiteral("%1/%2 symbol unavailable"), QStringLiteral("%1/%2 symbols unavailable"), requested)
        .arg(QString::number(unavailable), QString::number(requested));
}

} // namespace veltrane
