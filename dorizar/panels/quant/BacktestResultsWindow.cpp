#include "panels/quant/BacktestResultsWindow.h"
#include "ui/dense/DenseFormats.h"

#include "marketdata/SymbolBus.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiFont.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

QColor upDown(bool up)
{
    return up ? uiPalette().positive : uiPalette().negative;
}

} // namespace

QColor backtestRatioColour(double value)
{
    const UiPalette& palette = uiPalette();
    if (std::isnan(value))
        return palette.textMuted;
    if (value >= 1)
        return palette.positive;
    if (value < 0)
        return palette.negative;
    return palette.textPrimary;
}

namespace {

QString symbolAndTimeframe(const BacktestResult& result)
{
    return QStringLiteral("%1 %2").arg(result.symbol, result.timeframe).trimmed();
}

} // namespace

QString formatRatio(double value)
{
    if (std::isinf(value))
        return QStringLiteral("inf");
    if (std::isnan(value))
        return QStringLiteral("-");
    return QString::asprintf("%.2f", value);
}

QString backtestMoneyText(double amount)
{
    return QString::asprintf("%s$%.0f", amount < 0 ? "-" : "", std::abs(amount));
}

QString backtestAgeText(std::int64_t ageMs)
{
    const std::int64_t seconds = ageMs / 1000;
    if (seconds <= 59)
        return QString::asprintf("%llds", static_cast<long long>(seconds));
    if (seconds > 3599)
        return QString::asprintf("%lldh", static_cast<long long>(ageMs / 3'600'000));
    return QString::asprintf("%lldm", static_cast<long long>(ageMs / 60'000));
}

BacktestStatsPanel::BacktestStatsPanel(QWidget* parent) : QWidget(parent)
{
    setMinimumHeight(320);
    setAttribute(Qt::WA_OpaquePaintEvent);
    ageTimer = new QTimer(this);
    ageTimer->setInterval(1000);
    QObject::connect(ageTimer, &QTimer::timeout, this, [this] {
        if (hasResult || running)
            update();
    });
}

QString BacktestStatsPanel::statusText(std::int64_t nowMs) const
{
    if (running)
        return QStringLiteral("RUNNING");
    if (!errorText.isEmpty())
        return QStringLiteral("FAILED");
    if (hasResult)
        return translate(QStringLiteral("RAN %1 AGO")).arg(backtestAgeText(nowMs - result.ranAtMs));
    return QStringLiteral("NO RUN");
}

QColor BacktestStatsPanel::statusColour() const
{
    const UiPalette& palette = uiPalette();
    if (running)
        return palette.accent;
    if (!errorText.isEmpty())
        return palette.negative;
    return palette.textMuted;
}

QString BacktestStatsPanel::messageText() const
{
    if (running && !runningSymbol.isEmpty())
        return translate(QStringLiteral("Running %1 on the backtest runner. The result lands here when it returns."))
            .arg(runningSymbol);
    if (running)
        return translate(QStringLiteral("Running on the backtest runner. The result lands here when it returns."));
    if (errorText.isEmpty())
        return translate(QStringLiteral(
            "No backtest has been run in this session.\n\nOpen the Backtest panel, pick or write a strategy and hit "
            "Run. It goes to the backtest runner and the result lands here.\n\nI never fill this in with a sample "
            "run."));
    return translate(QStringLiteral("The last backtest did not produce a result.\n\n%1\n\nNothing is shown until a "
                                    "run returns real numbers."))
        .arg(errorText);
}

void BacktestStatsPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const UiPalette& palette = uiPalette();
    painter.fillRect(rect(), palette.appBackground);

    std::vector<dense::HeaderStat> stats;
    if (hasResult)
        stats.push_back({QStringLiteral("NET P&L"), backtestMoneyText(result.finalEquity - result.initialEquity), {}});
    const int top = dense::drawPanelHeaderWithStats(
        painter, width(), hasResult ? QStringLiteral("BACKTEST") : QStringLiteral("BACKTEST RESULTS"),
        hasResult ? symbolAndTimeframe(result) : symbol, stats, statusText(QDateTime::currentMSecsSinceEpoch()),
        statusColour());
    if (hasResult) {
        paintResult(painter, top);
        return;
    }
    painter.setFont(uiFont(9.5, false));
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(QPoint(16, top), QPoint(width() - 16, height() - 8)),
                     Qt::AlignCenter | Qt::TextWordWrap, messageText());
}

void BacktestStatsPanel::paintResult(QPainter& painter, int headerBottom)
{
    const UiPalette& palette = uiPalette();
    const int wd = width();
    const int h = height();
    const BacktestResult& r = result;

    const int t = dense::drawSectionHeader(painter, 10, headerBottom + 4, wd - 20, QStringLiteral("PERFORMANCE"), 15);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double calmar = r.hasCagr && r.maxDrawdownPct > 0 ? r.cagr / r.maxDrawdownPct : nan;
    struct Tile {
        const char* label;
        QString value;
        QColor colour;
    };
    const Tile tiles[8] = {
        {"TOTAL RET", QString::asprintf("%.2f%%", r.totalReturnPct), upDown(r.totalReturnPct >= 0)},
        {"SHARPE", formatRatio(r.sharpe), backtestRatioColour(r.sharpe)},
        {"SORTINO", formatRatio(r.sortino), backtestRatioColour(r.sortino)},
        {"CALMAR", formatRatio(calmar), backtestRatioColour(calmar)},
        {"MAX DD", r.maxDrawdownPct > 0 ? QString::asprintf("-%.2f%%", r.maxDrawdownPct) : QStringLiteral("0.00%"),
         palette.negative},
        {"WIN RATE", QString::asprintf("%.1f%%", r.winRatePct), upDown(r.winRatePct >= 50)},
        {"PROF FAC", formatRatio(r.profitFactor), upDown(r.profitFactor >= 1)},
        {"# TRADES", QString::number(r.tradeCount), palette.textPrimary},
    };
    const int w = (wd - 35) / 4;
    for (int i = 0; i < 8; ++i)
        dense::drawKpiTile(painter, QRect(10 + (w + 5) * (i % 4), t + (i / 4) * 43, w, 38),
                           QString::fromLatin1(tiles[i].label), tiles[i].value, tiles[i].colour);

    int y = dense::drawSectionHeader(painter, 10, t + 87, wd - 20, QStringLiteral("TRADE QUALITY"), 15);
    const QString none = QStringLiteral("-");
    const bool stats = r.hasTradeStats;
    const Tile rows[5] = {
        {"Start Equity", backtestMoneyText(r.initialEquity), palette.textPrimary},
        {"Final Equity", backtestMoneyText(r.finalEquity), upDown(r.finalEquity >= r.initialEquity)},
        {"Avg Win", stats ? dense::moneyText(std::abs(r.avgWin), {2, true}) : none,
         stats ? palette.positive : palette.textMuted},
        {"Avg Loss", stats ? dense::moneyText(-std::abs(r.avgLoss)) : none,
         stats ? palette.negative : palette.textMuted},
        {"Avg Hold", stats ? translate(QStringLiteral("%1 bars")).arg(QString::number(r.avgBarsHeld, 'f', 1)) : none,
         stats ? palette.textSecondary : palette.textMuted},
    };
    for (int i = 0; i < 5; ++i) {
        if (y + 16 > h - 17)
            break;
        const QRect row(10, y, wd - 20, 16);
        dense::paintRowBackground(painter, row, i, 0, 0);
        dense::drawLabelValueRow(painter, row, QString::fromLatin1(rows[i].label), rows[i].value, rows[i].colour);
        y += 16;
    }

    const std::vector<double>& curve = r.equity;
    if (curve.size() >= 2 && y + 66 < h - 17) {
        const int top = dense::drawSectionHeader(painter, 10, y + 6, wd - 20, QStringLiteral("EQUITY CURVE"), 15);
        const int c = std::min(h - top - 35, 70);
        if (c > 12) {
            const QColor colour = upDown(curve.back() >= 0);
            dense::drawSparkline(painter, QRect(12, top + 2, wd - 24, c), curve, colour,
                                 std::numeric_limits<double>::quiet_NaN(), false);
            const auto [low, high] = std::minmax_element(curve.begin(), curve.end());
            if (*low < *high) {
                painter.setFont(uiFont(8, false));
                const QRect labels(12, top + c + 4, wd - 24, 12);
                painter.setPen(palette.negative);
                drawText(painter, labels, Qt::AlignLeft | Qt::AlignVCenter, QString::asprintf("%.0f", *low));
                painter.setPen(palette.positive);
                drawText(painter, labels, Qt::AlignRight | Qt::AlignVCenter, QString::asprintf("%.0f", *high));
                dense::drawRangeBar(painter, QRect(12, top + c + 16, wd - 24, 8), *low, *high, curve.back(), 0,
                                    colour);
            }
        }
    }
    dense::drawLegendFooter(painter, rect(), translate(QStringLiteral("real run - %1")).arg(symbolAndTimeframe(r)),
                            {{translate(QStringLiteral("good/gain")), palette.positive},
                             {translate(QStringLiteral("bad/loss")), palette.negative}},
                            true);
}

BacktestResultsWindow::BacktestResultsWindow(EngineHandle* engineHandle, SymbolBus* bus, QWidget* parent)
    : QWidget(parent), engine(engineHandle), symbolBus(bus)
{
    buildUi();
    if (symbolBus) {
        symbol = symbolBus->symbol();
        connect(symbolBus, &SymbolBus::symbolChanged, this, &BacktestResultsWindow::onSymbolChanged);
    }
    statsPanel->symbol = symbol;
    statsPanel->update();
    BacktestResultBus& resultBus = BacktestResultBus::instance();
    connect(&resultBus, &BacktestResultBus::runStarted, this, &BacktestResultsWindow::syncFromBus);
    connect(&resultBus, &BacktestResultBus::resultChanged, this, &BacktestResultsWindow::syncFromBus);
    syncFromBus();
}

void BacktestResultsWindow::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    statsPanel = new BacktestStatsPanel(this);
    layout->addWidget(statsPanel, 1);
    statsPanel->ageTimer->start();
}

void BacktestResultsWindow::onSymbolChanged(const QString& next)
{
    if (next.isEmpty() || next == symbol)
        return;
    symbol = next;
    statsPanel->symbol = symbol;
    statsPanel->update();
}

void BacktestResultsWindow::syncFromBus()
{
    const BacktestResultBus& bus = BacktestResultBus::instance();
    BacktestStatsPanel& panel = *statsPanel;
    if (bus.hasResult) {
        panel.result = bus.result;
        panel.hasResult = true;
        panel.running = false;
        panel.errorText.clear();
    } else if (bus.running) {
        panel.running = true;
        panel.runningSymbol = bus.runningSymbol;
        panel.errorText.clear();
    } else {
        panel.hasResult = false;
        panel.running = false;
        panel.result = BacktestResult();
        panel.errorText = bus.error;
    }
    panel.update();
}

} // namespace veltrane
