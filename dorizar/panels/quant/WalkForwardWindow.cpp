/*
 * Turns the closes of one symbol into walk-forward scores and paints them. The free functions do
 * the arithmetic: runWalkForward feeds both halves of each window through wilderRsi14 and
 * simulateRsiStrategy, then averages the rows and words a verdict. WalkForwardWindow holds the
 * controls, fetches bars from the engine and copies a finished run into the public fields of
 * WalkForwardStatsPanel, which reads them at its next paint. A run starts from the constructor,
 * the button, a symbol change or newly ingested bars, and works synchronously inside that call.
 * Symbol and series id must change together, because bars are fetched by the id but matched by the
 * name.
 */
#include "panels/quant/WalkForwardWindow.h"

#include "engine/EngineError.h"
#include "engine/EngineHandle.h"
#include "marketdata/SymbolBus.h"
#include "ui/Fnv1a64.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiFont.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kRsiPeriod = 14;
constexpr int kMinBarsPerWindow = 30;
// The first possible entry is at index 15, so a half of 20 bars leaves indices 15 to 19 to trade
// in. runWalkForward and simulateRsiStrategy test the same constant, so a half that passes the
// first is not refused for length by the second.
constexpr std::size_t kMinHalf = 20;
// A fraction of the entry price, not points: a position entered at 100 is stopped by a close of
// 97, which is a return of -0.03.
constexpr double kStopReturn = -0.02;
// Square root of 252, the customary number of trading days in a year.
constexpr double kSqrt252 = 15.874507866387544;
// Divisors no larger than this count as zero, which keeps the ratios below finite.
constexpr double kNearZero = 1e-9;
constexpr int kLedgerRowHeight = 16;
constexpr int kChartRowsReserved = 12;

// These words are also keys: walkForwardVerdictColour compares against them, so a verdict is
// stored untranslated and goes through translate only when it is painted.
const char kRobust[] = "ROBUST";
const char kMarginal[] = "MARGINAL";
const char kOverfit[] = "OVERFIT";

// The #inputKey and #sep selectors match the object names given in buildUi; renaming one side
// alone silently drops the styling.
const char kWindowStyle[] =
    "QLabel#inputKey { color: #a0a5aa; font-size: 8pt;"
    " font-family: 'Tahoma','Verdana','Segoe UI','Arial',sans-serif; }"
    "QSpinBox { background: #0a0a0c; border: 1px solid #1a1a1e; border-radius: 0px; padding: 1px 3px;"
    " color: #f0f0f0; font-size: 8pt; }"
    "QPushButton { background: #14141a; border: none; border-radius: 0px; padding: 2px 10px; color: #a0a5aa;"
    " font-size: 8pt; }"
    "QPushButton:hover { background: #1e1e25; color: #f0f0f0; }"
    "QFrame#sep { background: #1a1a1e; max-height: 1px; }";

// Zero takes the positive colour, so a window whose Sharpe is 0 for lack of trades is painted like
// a gain.
QColor signTone(double value)
{
    return value >= 0 ? uiPalette().positive : uiPalette().negative;
}

QString signedTwo(double value)
{
    return QString::asprintf("%+.2f", value);
}

// The member pointer lets one loop average either Sharpe column. No rows gives 0 instead of
// dividing by zero, which is what a run with too short windows reports.
double meanOf(const std::vector<WalkForwardRow>& rows, double WalkForwardRow::*field)
{
    if (rows.empty())
        return 0;
    double sum = 0;
    for (const WalkForwardRow& row : rows)
        sum += row.*field;
    return sum / double(rows.size());
}

} // namespace

// Works in one pass: the first 14 changes build plain averages of gains and losses, and each later
// change is blended in with weight 1/14 against 13/14 for the old average. The result is as long
// as the input, so both can be read with the same index.
std::vector<double> wilderRsi14(const std::vector<double>& closes)
{
    const std::size_t n = closes.size();
    std::vector<double> rsi(n, 50.0);
    if (n < 2)
        return rsi;
    double avgGain = 0;
    double avgLoss = 0;
    for (std::size_t i = 1; i < n; ++i) {
        const double change = closes[i] - closes[i - 1];
        const double gain = std::max(change, 0.0);
        const double loss = std::max(-change, 0.0);
        // Adding a fourteenth of each change makes the sums true averages exactly at index 14, the
        // first index that gets a computed RSI. With 14 gains of 1 and no loss, avgGain reaches 1
        // there.
        if (i <= std::size_t(kRsiPeriod)) {
            avgGain += gain / kRsiPeriod;
            avgLoss += loss / kRsiPeriod;
        } else {
            avgGain = (avgGain * (kRsiPeriod - 1) + gain) / kRsiPeriod;
            avgLoss = (avgLoss * (kRsiPeriod - 1) + loss) / kRsiPeriod;
        }
        if (i >= std::size_t(kRsiPeriod)) {
            // Without losses the ratio is fixed at 99, so RSI reads 100 - 100 / 100 = 99. With
            // avgGain twice avgLoss, rs is 2 and RSI is about 66.7.
            const double rs = avgLoss > kNearZero ? avgGain / avgLoss : 99.0;
            rsi[i] = 100.0 - 100.0 / (rs + 1.0);
        }
    }
    return rsi;
}

// Walks the bars once, holding at most one long position, and collects the fractional return of
// each closed trade. The score is the mean of those returns over their sample deviation, scaled by
// kSqrt252. Both vectors must have the same length and describe the same bars; otherwise the score
// is 0.
double simulateRsiStrategy(const std::vector<double>& rsi, const std::vector<double>& closes, double oversold,
                           double overbought)
{
    const std::size_t n = closes.size();
    if (rsi.size() != n || n < kMinHalf)
        return 0;
    std::vector<double> returns;
    bool long_ = false;
    double entry = 0;
    // Index 14 holds the first computed RSI, and a cross needs the value before it as well, so 15
    // is the earliest usable bar.
    for (std::size_t i = 15; i < n; ++i) {
        if (!long_) {
            // Entry is on the way back up through the threshold, not on the fall below it: with
            // oversold 30, RSI going from 28 to 31 buys at that close.
            if (rsi[i - 1] < oversold && rsi[i] >= oversold) {
                long_ = true;
                entry = closes[i];
            }
            // Skipping the exit tests here means a trade lasts at least one bar, and a position
            // opened on the last bar never becomes a return.
            continue;
        }
        const bool crossedUp = rsi[i - 1] < overbought && rsi[i] >= overbought;
        const bool stopped = closes[i] / entry - 1.0 <= kStopReturn;
        // The last bar closes whatever is still open, so an unfinished trade counts too. The stop
        // is judged on closes and filled at that same close, so a single loss can exceed 2 %.
        if (crossedUp || stopped || i == n - 1) {
            returns.push_back((closes[i] - entry) / entry);
            long_ = false;
        }
    }
    const std::size_t k = returns.size();
    if (k < 2)
        return 0;
    double mean = 0;
    for (double r : returns)
        mean += r;
    mean /= double(k);
    double squares = 0;
    for (double r : returns)
        squares += (r - mean) * (r - mean);
    // Dividing by k - 1 needs the two trades ensured above. Returns that are practically identical
    // have no spread to divide by and score 0, even if they are all gains.
    const double s = std::sqrt(squares / double(k - 1));
    return s > kNearZero ? mean / s * kSqrt252 : 0;
}

// Windows lie end to end without overlapping, and each is tuned on its own front half only. A
// window count below 1 is treated as 1. The verdict is filled in even when no window could be
// scored, so callers must look at rows to tell whether there is a result.
WalkForwardRun runWalkForward(const std::vector<double>& closes, int windows)
{
    WalkForwardRun run;
    const std::size_t w = std::size_t(std::max(windows, 1));
    // Integer division leaves the remainder at the end of the series unused: 605 closes in 6
    // windows give 100 each and skip the last 5. An odd length puts the extra bar in the second
    // half, so 101 splits into 50 and 51.
    const std::size_t length = closes.size() / w;
    const std::size_t inSample = length / 2;
    const std::size_t outOfSample = length - inSample;
    // All windows share one length, so a single test covers them. 150 closes in 5 windows give
    // halves of 15, and rows stays empty.
    if (inSample >= kMinHalf && outOfSample >= kMinHalf) {
        for (std::size_t k = 0; k < w; ++k) {
            const auto start = closes.begin() + std::ptrdiff_t(k * length);
            const std::vector<double> is(start, start + std::ptrdiff_t(inSample));
            const std::vector<double> oos(start + std::ptrdiff_t(inSample), start + std::ptrdiff_t(length));
            // Each half gets its own RSI from its own closes, so nothing from the tuning half
            // leaks into the validation half. The price is a fresh warm-up at the start of each.
            const std::vector<double> isRsi = wilderRsi14(is);
            const std::vector<double> oosRsi = wilderRsi14(oos);
            int bestOversold = 20;
            int bestOverbought = 60;
            double best = -1e9;
            for (int oversold = 20; oversold <= 40; oversold += 5) {
                for (int overbought = 60; overbought <= 80; overbought += 5) {
                    const double sharpe = simulateRsiStrategy(isRsi, is, oversold, overbought);
                    // Strictly greater keeps the first of equal pairs among the 25 tried. If no
                    // pair makes two trades, all score 0 and the choice stays 20 / 60.
                    if (sharpe > best) {
                        best = sharpe;
                        bestOversold = oversold;
                        bestOverbought = overbought;
                    }
                }
            }
            run.rows.push_back({int32_t(k), bestOversold, bestOverbought,
                                simulateRsiStrategy(isRsi, is, bestOversold, bestOverbought),
                                simulateRsiStrategy(oosRsi, oos, bestOversold, bestOverbought)});
        }
    }
    run.avgIsSharpe = meanOf(run.rows, &WalkForwardRow::isSharpe);
    run.avgOosSharpe = meanOf(run.rows, &WalkForwardRow::oosSharpe);
    // A ratio of the averages, not an average of per-window ratios, so one window with a tiny
    // in-sample Sharpe cannot blow it up.
    run.efficiency = std::abs(run.avgIsSharpe) > kNearZero ? run.avgOosSharpe / run.avgIsSharpe : 0;
    run.verdict = walkForwardVerdict(run.avgIsSharpe, run.avgOosSharpe);
    return run;
}

QString walkForwardVerdict(double avgIsSharpe, double avgOosSharpe)
{
    const bool measurable = std::abs(avgIsSharpe) > kNearZero;
    const double efficiency = measurable ? avgOosSharpe / avgIsSharpe : 0;
    // Two negative averages also divide to a positive ratio; requiring a positive out-of-sample
    // average keeps them from being called robust.
    if (measurable && efficiency >= 0.5 && avgOosSharpe > 0)
        return QString::fromLatin1(kRobust);
    if (measurable && efficiency >= 0.3)
        return QString::fromLatin1(kMarginal);
    return QString::fromLatin1(kOverfit);
}

// Expects the untranslated word. Any other text, the empty string included, gets the negative
// colour.
QColor walkForwardVerdictColour(const QString& verdict)
{
    const UiPalette& palette = uiPalette();
    if (verdict == QLatin1String(kRobust))
        return palette.positive;
    if (verdict == QLatin1String(kMarginal))
        return palette.accent;
    return palette.negative;
}

WalkForwardStatsPanel::WalkForwardStatsPanel(QWidget* parent) : QWidget(parent)
{
    setMinimumHeight(320);
    // Qt no longer clears the background with this attribute, so paintEvent has to cover the whole
    // widget; its first fill does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    repaintTimer = new QTimer(this);
    // Repainting every second keeps the age of the last run in the header current although no data
    // changes.
    QObject::connect(repaintTimer, &QTimer::timeout, this, [this] { update(); });
    repaintTimer->start(1000);
}

// Lays the panel out from top to bottom, each part starting where the previous one ended. The
// chart and the ledger are dropped when the height left is too small; the footer is drawn
// regardless once there is a result.
void WalkForwardStatsPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const UiPalette& palette = uiPalette();
    const int wd = width();
    const int h = height();
    painter.fillRect(rect(), palette.panelBackground);

    if (!hasResult) {
        const int top = dense::drawPanelHeaderWithStats(painter, wd, QStringLiteral("WALK-FORWARD"), symbol, {},
                                                        QStringLiteral("READY"), palette.textMuted);
        dense::drawEmptyState(painter, QRect(16, top, wd - 32, h - top),
                              QStringLiteral("Run Walk-Forward to analyze in-sample vs out-of-sample robustness "
                                             "across rolling windows. No results until a run completes."));
        return;
    }
    const std::vector<dense::HeaderStat> stats{
        {QStringLiteral("WF EFFICIENCY"), QString::asprintf("%.2f", efficiency), verdictColor},
        {QStringLiteral("AVG IS SHARPE"), signedTwo(avgIsSharpe), signTone(avgIsSharpe)},
        {QStringLiteral("AVG OOS SHARPE"), signedTwo(avgOosSharpe), signTone(avgOosSharpe)},
    };
    const dense::ColoredText age = panelStatusPill(lastRunMs, true, QString(), QDateTime::currentMSecsSinceEpoch());
    const QString status = QStringLiteral("%1 · %2").arg(translate(verdict), dense::headerStatusWord(age.text));
    const int top = dense::drawPanelHeaderWithStats(painter, wd, QStringLiteral("WALK-FORWARD"), symbol, stats, status,
                                                    verdictColor);

    int d = dense::drawSectionHeader(painter, 10, top + 4, wd - 20, QStringLiteral("PER-WINDOW SHARPE"), 15);
    const int reserved = std::min<int>(int(rows.size()), kChartRowsReserved) * kLedgerRowHeight;
    // Ledger rows are reserved before the chart gets its share. With h 320, d 100 and 6 rows the
    // chart gets 320 - 100 - 96 - 44 = 80 pixels; with 12 rows the figure is negative, clamps to 0
    // and the chart is left out.
    const int chartHeight = std::clamp(h - d - reserved - 44, 0, 150);
    if (chartHeight >= 60) {
        paintSharpeChart(painter, QRect(10, d, wd - 20, chartHeight));
        d += chartHeight + 6;
    }
    if (d + 30 < h - 17) {
        const int f = dense::drawSectionHeader(painter, 10, d, wd - 20, QStringLiteral("WINDOW LEDGER"), 15);
        // Equals the inner width of the rows below, which also start at x 14, so the 0.62 and 0.80
        // shares line headings up with their numbers.
        const int rowWidth = wd - 28;
        const auto column = [&](int x, int y, double share, int height) {
            return QRect(x, y, int(rowWidth * share), height);
        };
        painter.setFont(uiFont(8, false));
        painter.setPen(palette.accent);
        drawText(painter, QRect(14, f, rowWidth, 13), Qt::AlignLeft | Qt::AlignVCenter,
                         translate(QStringLiteral("WINDOW")));
        drawText(painter, QRect(14, f, rowWidth, 13), Qt::AlignHCenter | Qt::AlignVCenter,
                         translate(QStringLiteral("OS / OB")));
        drawText(painter, column(14, f, 0.62, 13), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("IS"));
        drawText(painter, column(14, f, 0.80, 13), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("OOS"));
        drawText(painter, QRect(14, f, rowWidth, 13), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Δ"));

        // Rows that do not fit are not drawn, and there is no scrolling.
        const int fit = (h - f - 30) / kLedgerRowHeight;
        const int count = fit > 0 ? std::min<int>(int(rows.size()), fit) : 0;
        for (int i = 0; i < count; ++i) {
            const WalkForwardRow& row = rows[std::size_t(i)];
            const int y = f + 13 + i * kLedgerRowHeight;
            const QRect rowRect(10, y, wd - 20, kLedgerRowHeight);
            dense::paintRowBackground(painter, rowRect, i, 0, 0);
            const QRect inner = rowRect.adjusted(4, 0, -4, 0);
            const int innerWidth = inner.width();
            const auto at = [&](double share) { return QRect(inner.left(), y, int(innerWidth * share), kLedgerRowHeight); };
            painter.setFont(uiFont(8, false));
            painter.setPen(palette.textPrimary);
            drawText(painter, inner, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("W%1").arg(row.index + 1));
            painter.setPen(palette.textMuted);
            drawText(painter, inner, Qt::AlignHCenter | Qt::AlignVCenter,
                             QStringLiteral("%1 / %2").arg(QString::number(row.oversold),
                                                           QString::number(row.overbought)));
            // Negative when the strategy did worse on the unseen half than on the one it was tuned
            // on.
            const double delta = row.oosSharpe - row.isSharpe;
            painter.setPen(signTone(row.isSharpe));
            drawText(painter, at(0.62), Qt::AlignRight | Qt::AlignVCenter, signedTwo(row.isSharpe));
            painter.setPen(signTone(row.oosSharpe));
            drawText(painter, at(0.80), Qt::AlignRight | Qt::AlignVCenter, signedTwo(row.oosSharpe));
            painter.setPen(signTone(delta));
            drawText(painter, inner, Qt::AlignRight | Qt::AlignVCenter, signedTwo(delta));
        }
    }
    dense::drawLegendFooter(painter, rect(), QStringLiteral("walk-forward robustness · IS optimise → OOS validate"),
                            {{QStringLiteral("gain/held"), palette.positive},
                             {QStringLiteral("caution"), palette.accent},
                             {QStringLiteral("loss/decayed"), palette.negative}});
}

// Draws a pair of bars per window on one shared scale, the solid one in-sample and the translucent
// one out-of-sample. Painter state is saved and restored around it, so pen, brush and font changes
// do not reach the ledger.
void WalkForwardStatsPanel::paintSharpeChart(QPainter& painter, const QRect& r) const
{
    const std::size_t n = rows.size();
    if (n == 0)
        return;
    const UiPalette& palette = uiPalette();
    painter.save();
    painter.fillRect(r, QColor(5, 5, 8));
    painter.setPen(QPen(palette.hairline, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r);

    // Starting both limits at 0 keeps the zero line, from which the bars grow, inside the chart.
    double lo = 0;
    double hi = 0;
    for (const WalkForwardRow& row : rows) {
        lo = std::min({lo, row.isSharpe, row.oosSharpe});
        hi = std::max({hi, row.isSharpe, row.oosSharpe});
    }
    // At least 0.5 on both sides, so the range is never below 1 even when all values are 0.
    const double pad = std::max(0.1 * (hi - lo), 0.5);
    hi += pad;
    lo -= pad;
    if (std::abs(hi - lo) < kNearZero)
        hi = lo + 1;
    const double left = r.left() + 46;
    const double right = r.left() + r.width() - 10;
    const double bottom = r.top() + r.height() - 18;
    // The lowest value lands on bottom and the highest 10 pixels below the top edge, leaving 18
    // pixels under the plot for the window labels.
    const auto yOf = [&](double v) { return bottom - (v - lo) / (hi - lo) * (r.height() - 28); };

    painter.setFont(uiFont(8, false));
    for (int j = 0; j <= 4; ++j) {
        const double v = hi - j * 0.25 * (hi - lo);
        const double y = yOf(v);
        painter.setPen(QPen(palette.hairline, 1));
        painter.drawLine(QPointF(left, y), QPointF(right, y));
        painter.setPen(palette.textDim);
        drawText(painter, QRectF(r.left() + 2, y - 7, 40, 14), Qt::AlignRight | Qt::AlignVCenter, signedTwo(v));
    }
    painter.setPen(QPen(palette.textDim, 1, Qt::DashLine));
    painter.drawLine(QPointF(left, yOf(0)), QPointF(right, yOf(0)));

    const double slot = (right - left) / double(n);
    // A slot of 50 pixels gives bars of 19: 6 margin, 19, a gap of 2 and 19 again make 46. The
    // floor of 2 keeps bars visible in narrow slots.
    const double b = std::max((slot - 12) * 0.5, 2.0);
    painter.setPen(Qt::NoPen);
    for (std::size_t j = 0; j < n; ++j) {
        const WalkForwardRow& row = rows[j];
        const double x = left + double(j) * slot + 6;
        const auto bar = [&](double x0, double value, int alpha) {
            QColor colour = signTone(value);
            colour.setAlpha(alpha);
            const double y0 = yOf(0);
            const double y1 = yOf(value);
            painter.fillRect(QRectF(x0, std::min(y0, y1), b, std::abs(y1 - y0)), colour);
        };
        bar(x, row.isSharpe, 255);
        bar(x + b + 2, row.oosSharpe, 120);
        painter.setPen(palette.textMuted);
        drawText(painter, QRectF(x, bottom + 2, 2 * b + 2, 14), Qt::AlignCenter, QStringLiteral("W%1").arg(j + 1));
        painter.setPen(Qt::NoPen);
    }

    const double legendX = r.right() - 150;
    QColor oosSwatch = palette.positive;
    oosSwatch.setAlpha(120);
    painter.fillRect(QRectF(legendX, r.top() + 6, 9, 9), palette.positive);
    painter.setPen(palette.textMuted);
    drawText(painter, QRectF(legendX + 13, r.top() + 3, 40, 14), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("IS"));
    painter.fillRect(QRectF(legendX + 50, r.top() + 6, 9, 9), oosSwatch);
    drawText(painter, QRectF(legendX + 63, r.top() + 3, 40, 14), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("OOS"));
    painter.restore();
}

// The widgets must exist first, since the rest writes to statsPanel and the closing run reads the
// spin boxes. Without a bus, or with an empty symbol on it, the window starts on ES.
WalkForwardWindow::WalkForwardWindow(EngineHandle* engineHandle, SymbolBus* bus, QWidget* parent)
    : QWidget(parent), engine(engineHandle), symbolBus(bus)
{
    buildUi();
    if (symbolBus) {
        symbol = symbolBus->symbol();
        connect(symbolBus, &SymbolBus::symbolChanged, this, &WalkForwardWindow::onSymbolChanged);
    }
    if (symbol.isEmpty())
        symbol = QStringLiteral("ES");
    statsPanel->symbol = symbol;
    statsPanel->update();
    seriesId = fnv1a64(symbol);
    onRunClicked();
}

// Object names set here are what the style sheet selects on. Changing a spin box does not start a
// run by itself; its value is read at the next one.
void WalkForwardWindow::buildUi()
{
    setStyleSheet(adaptStyleSheetToTheme(QString::fromLatin1(kWindowStyle)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* controls = new QWidget(this);
    controls->setFixedHeight(28);
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(6);
    const auto key = [controls](const char* text) {
        auto* label = new QLabel(QString::fromLatin1(text), controls);
        label->setObjectName(QStringLiteral("inputKey"));
        return label;
    };
    windowsSpin = new QSpinBox(controls);
    windowsSpin->setRange(3, 12);
    windowsSpin->setValue(6);
    windowsSpin->setFixedWidth(52);
    totalBarsSpin = new QSpinBox(controls);
    totalBarsSpin->setRange(120, 2000);
    totalBarsSpin->setValue(600);
    totalBarsSpin->setFixedWidth(64);
    runButton = new QPushButton(QStringLiteral("RUN WALK-FORWARD"), controls);
    row->addWidget(key("WINDOWS"));
    row->addWidget(windowsSpin);
    row->addSpacing(8);
    row->addWidget(key("TOTAL BARS"));
    row->addWidget(totalBarsSpin);
    row->addSpacing(8);
    row->addWidget(runButton);
    row->addStretch();
    layout->addWidget(controls);

    auto* sep = new QFrame(this);
    sep->setObjectName(QStringLiteral("sep"));
    sep->setFrameShape(QFrame::HLine);
    layout->addWidget(sep);

    statsPanel = new WalkForwardStatsPanel(this);
    layout->addWidget(statsPanel, 1);
    connect(runButton, &QPushButton::clicked, this, &WalkForwardWindow::onRunClicked);
}

// Empty and repeated symbols are ignored, which spares a needless run. The series id is renewed
// before the run, because the run fetches by id alone.
void WalkForwardWindow::onSymbolChanged(const QString& next)
{
    if (next.isEmpty() || next == symbol)
        return;
    symbol = next;
    seriesId = fnv1a64(symbol);
    statsPanel->symbol = symbol;
    statsPanel->update();
    onRunClicked();
}

void WalkForwardWindow::onBarsIngested(const QString& barsSymbol)
{
    if (barsSymbol == symbol)
        onRunClicked();
}

// Reads the controls, fetches the bars and hands the result to the panel. Without an engine, after
// an engine error or with too few bars it returns before touching the panel.
void WalkForwardWindow::onRunClicked()
{
    if (!engine)
        return;
    const int windows = windowsSpin->value();
    const int totalBars = totalBarsSpin->value();
    std::vector<EngineBar> bars;
    try {
        bars = engine->getDecimatedBars(std::size_t(totalBars), seriesId);
    } catch (const EngineError&) {
        return;
    }
    // The engine may hold fewer bars than asked for; 6 windows need at least 180.
    if (bars.size() < std::size_t(kMinBarsPerWindow * windows))
        return;
    std::vector<double> closes;
    closes.reserve(bars.size());
    for (const EngineBar& bar : bars)
        closes.push_back(bar.close);
    const WalkForwardRun run = runWalkForward(closes, windows);
    // Even enough bars in total can leave the halves too short, and then the panel goes back to
    // its empty state.
    statsPanel->hasResult = !run.rows.empty();
    statsPanel->efficiency = run.efficiency;
    statsPanel->avgIsSharpe = run.avgIsSharpe;
    statsPanel->avgOosSharpe = run.avgOosSharpe;
    statsPanel->verdict = run.verdict;
    statsPanel->verdictColor = walkForwardVerdictColour(run.verdict);
    statsPanel->rows = run.rows;
    statsPanel->lastRunMs = QDateTime::currentMSecsSinceEpoch();
    statsPanel->update();
}

} // namespace veltrane
