/*
 * Turns the engine's closes into one row of volatility statistics per look-back and paints those
 * rows as horizontal cones on a shared scale. Each timer tick and each symbol change runs the same
 * path: fetch bars by series id, reduce them to closes, rebuild the rows, then mark the panel
 * dirty. Painting only reads the stored rows and never calls the engine, so an empty row list is
 * the one signal for the waiting message. The statistics are free functions over plain vectors and
 * need no window.
 */
#include "panels/options/VolConeWindow.h"

#include "engine/EngineError.h"
#include "engine/EngineHandle.h"
#include "marketdata/SymbolBus.h"
#include "ui/Fnv1a64.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiFont.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

constexpr const char* kConeTitle = "VOLATILITY CONE";
constexpr const char* kAwaiting = "Awaiting history for %1";
constexpr const char* kConeFooter = "Cone: p25..p75 · Whiskers: min..max · Pin: current vol · Red=≥p75 · Blue=≤p25 · "
                                    "Annualized close-to-close log-return σ";
constexpr int kMinHistory = 10;
// Smallest surplus of closes over the look-back. For long look-backs the history count is the
// stricter test: 60 bars needs 130 closes before 10 past windows exist.
constexpr int kMinExtraBars = 30;

double percentile(const std::vector<double>& sorted, double q)
{
    const double position = q * double(sorted.size() - 1);
    const double f = std::floor(position);
    const size_t i = size_t(f);
    const double frac = position - f;
    return (1.0 - frac) * sorted[i] + frac * sorted[std::min(i + 1, sorted.size() - 1)];
}

// Both limits are inclusive and match the regime words chosen in paintContent; change the two
// together, or the status colour and its word will disagree.
QColor rankColor(double rank)
{
    const UiPalette& palette = uiPalette();
    if (rank >= 0.75)
        return palette.negative;
    if (rank <= 0.25)
        return palette.positive;
    return palette.magenta;
}

} // namespace

double realizedVol(const std::vector<double>& closes, int a, int b)
{
    const int n = int(closes.size());
    // Return k needs close k - 1, so a window may not start at 0. With 240 closes, a = 235 and b =
    // 5 uses closes 234 to 239.
    if (a <= 0 || b < 0 || a + b > n)
        return 0.0;
    std::vector<double> returns;
    returns.reserve(size_t(b));
    for (int k = a; k < a + b; ++k) {
        const double now = closes[size_t(k)];
        const double before = closes[size_t(k - 1)];
        // A bar without a price has no return; NaN fails the test as well.
        if (now > 0.0 && before > 0.0 && std::isfinite(now) && std::isfinite(before))
            returns.push_back(std::log(now / before));
    }
    const size_t m = returns.size();
    if (m <= 1)
        return 0.0;
    double sum = 0.0;
    for (double r : returns)
        sum += r;
    const double mean = sum / double(m);
    double squares = 0.0;
    for (double r : returns)
        squares += (r - mean) * (r - mean);
    // Sample variance (m - 1) scaled to a year before the root: a deviation of 0.01 per bar
    // becomes about 0.159.
    return std::sqrt(squares / double(std::max<size_t>(m - 1, 1)) * 252.0);
}

QList<ConeRow> coneRows(const std::vector<double>& closes, const std::array<int, 5>& lookbacks)
{
    QList<ConeRow> rows;
    const int n = int(closes.size());
    if (n < kMinExtraBars)
        return rows;
    for (const int L : lookbacks) {
        if (n < L + kMinExtraBars)
            continue;
        ConeRow row;
        row.lookback = L;
        // The window of the L newest returns. The surplus check above keeps n - L at 30 or more,
        // so the start index is valid.
        row.current = realizedVol(closes, n - L, L);
        std::vector<double> history;
        if (2 * L < n) {
            // Slides one bar at a time and stops before h = n - L, which is the current window, so
            // today's value is never ranked against itself. 240 closes and L = 60 give 120
            // windows.
            for (int h = L; h + L < n; ++h) {
                const double v = realizedVol(closes, h, L);
                // Zero stands for too few usable returns as well as for flat prices, so it is left
                // out rather than dragging the minimum down.
                if (v > 0.0)
                    history.push_back(v);
            }
        }
        if (int(history.size()) < kMinHistory)
            continue;
        std::sort(history.begin(), history.end());
        row.min = history.front();
        row.max = history.back();
        row.p25 = percentile(history, 0.25);
        row.p50 = percentile(history, 0.5);
        row.p75 = percentile(history, 0.75);
        // On the sorted history, lower_bound's offset is the number of values below current; equal
        // values do not count. 30 of 120 gives rank 0.25, and a current above the whole history
        // gives 1.
        const auto below = std::lower_bound(history.begin(), history.end(), row.current) - history.begin();
        row.rank = double(below) / double(history.size());
        rows.append(row);
    }
    return rows;
}

VolConeWindow::VolConeWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent)
    : PerfPanel(parent), engine_(engine), symbolBus_(symbolBus)
{
    setMinimumSize(560, 280);
    // Qt no longer clears the background with this attribute, so paintContent has to fill the
    // whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    symbol_ = symbolBus_ && !symbolBus_->symbol().isEmpty() ? symbolBus_->symbol() : QStringLiteral("ES");
    seriesId_ = fnv1a64(symbol_);
    if (symbolBus_)
        connect(symbolBus_, &SymbolBus::symbolChanged, this, &VolConeWindow::onSymbolChanged);
    setTick(kTickMs, [this] {
        recomputeCone();
        markContentDirty();
    });
    recomputeCone();
}

void VolConeWindow::onSymbolChanged(const QString& symbol)
{
    if (symbol.isEmpty() || symbol == symbol_)
        return;
    symbol_ = symbol;
    // The id is derived from the symbol and selects the bars, so both must change before the
    // recompute.
    seriesId_ = fnv1a64(symbol_);
    recomputeCone();
    markContentDirty();
}

void VolConeWindow::recomputeCone()
{
    // Cleared before anything can fail: without an engine, or after an EngineError, the panel
    // shows the waiting message instead of the previous symbol's cone.
    rows_.clear();
    if (!engine_)
        return;
    std::vector<EngineBar> bars;
    try {
        bars = engine_->getDecimatedBars(kBarCount, seriesId_);
    } catch (const EngineError&) {
        return;
    }
    std::vector<double> closes;
    closes.reserve(bars.size());
    for (const EngineBar& bar : bars)
        closes.push_back(bar.close);
    rows_ = coneRows(closes, lookbacks_);
}

void VolConeWindow::paintContent(QPainter& painter, const QRect& rect)
{
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const UiPalette& palette = uiPalette();
    painter.fillRect(rect, palette.appBackground);
    const int width = rect.width();
    const int height = rect.height();

    QString status = symbol_ + QStringLiteral(" · —");
    QColor statusColor = palette.textMuted;
    if (!rows_.isEmpty()) {
        // The status line speaks for the look-back with the highest rank; on a tie the earlier,
        // shorter one stays. COMPRESSED therefore appears only when every row ranks at 0.25 or
        // lower.
        const ConeRow* top = &rows_.front();
        for (const ConeRow& row : rows_) {
            if (row.rank > top->rank)
                top = &row;
        }
        const char* regime = top->rank >= 0.75 ? "STRETCHED" : top->rank <= 0.25 ? "COMPRESSED" : "MID-BAND";
        statusColor = rankColor(top->rank);
        status = volConeStatusText(symbol_, translate(QLatin1String(regime)), QString::number(top->current * 100.0, 'f', 1),
                                   QString::number(top->rank * 100.0, 'f', 0), rows_.size());
    }
    const int h = dense::drawPanelHeader(painter, width, QString::fromLatin1(kConeTitle), status, statusColor);
    if (rows_.isEmpty()) {
        dense::drawTranslatedEmptyState(painter, QRect(0, h, width, height - h),
                                        translateUtf8(kAwaiting).arg(symbol_) + QString::fromUtf8("…"));
        return;
    }

    // All rows share one scale so that they can be compared. Current is included separately
    // because it is not part of the history and can lie outside min..max.
    double lo0 = rows_.front().current;
    double hi0 = lo0;
    for (const ConeRow& row : rows_) {
        lo0 = std::min({lo0, row.min, row.current});
        hi0 = std::max({hi0, row.max, row.current});
    }
    const double pad = std::max(0.05 * (hi0 - lo0), 0.0001);
    const double lo = lo0 - pad;
    double hi = hi0 + pad;
    if (!(lo < hi))
        hi = lo + 0.001;
    // Reserves 80 pixels on the left for the look-back label and 76 on the right for the reading,
    // which starts at width - 72.
    const int W = width - 156;
    if (W < 50)
        return;
    const auto X = [&](double v) { return int((v - lo) / (hi - lo) * W) + 80; };

    constexpr int top = 22 + 8;
    // Rows is not empty here, so the division is valid. Five rows at a height of 280 would get 46
    // pixels each and are capped at 38.
    const int E = std::clamp((height - top - 20) / int(rows_.size()), 20, 38);
    const QColor coneColor = isLightTheme() ? QColor(168, 58, 124, 102) : [&] {
        QColor c = palette.magenta;
        c.setAlpha(64);
        return c;
    }();
    for (int i = 0; i < rows_.size(); ++i) {
        const ConeRow& row = rows_[i];
        const int y = top + i * E;
        const int yc = y + E / 2;
        const QColor pin = rankColor(row.rank);
        painter.setFont(uiFont(8, false));
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(8, y, 66, E), Qt::AlignRight | Qt::AlignVCenter,
                         translateUtf8("%1-bar").arg(row.lookback));
        // A QRect built from two points includes its lower right corner; the - 1 makes the box 16
        // pixels high, from yc - 8 to yc + 7.
        painter.fillRect(QRect(QPoint(X(row.p25), yc - 8), QPoint(X(row.p75), yc + 8 - 1)), coneColor);
        painter.setPen(QPen(palette.textDim, 1));
        painter.drawLine(X(row.min), yc, X(row.p25), yc);
        painter.drawLine(X(row.p75), yc, X(row.max), yc);
        painter.drawLine(X(row.min), yc - 4, X(row.min), yc + 4);
        painter.drawLine(X(row.max), yc - 4, X(row.max), yc + 4);
        painter.setPen(QPen(palette.textPrimary, 1.5));
        painter.drawLine(X(row.p50), yc - 8, X(row.p50), yc + 8);
        // Drawn after the box, whiskers and median so that the pin stays visible where they
        // coincide.
        painter.setPen(QPen(pin, 2.5));
        painter.drawLine(X(row.current), yc - 10, X(row.current), yc + 10);
        painter.setPen(Qt::NoPen);
        painter.setBrush(pin);
        painter.drawEllipse(QPointF(X(row.current), yc), 4.0, 4.0);
        painter.setBrush(Qt::NoBrush);
        painter.setFont(uiFont(8, true));
        painter.setPen(pin);
        drawText(painter, QRect(width - 72, y, 72, E), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("%1%  (P%2)")
                             .arg(QString::number(row.current * 100.0, 'f', 1), QString::number(row.rank * 100.0, 'f', 0)));
    }
    painter.setFont(uiFont(8, false));
    painter.setPen(palette.textDim);
    drawText(painter, QRect(8, height - 18, width - 16, 16), Qt::AlignLeft | Qt::AlignVCenter, translateUtf8(kConeFooter));
}

QString volConeStatusText(const QString& symbol, const QString& regime, const QString& sigma, const QString& rank,
                          qsizetype lookbacks)
{
    // The look-back count is passed twice: as a number to choose the singular or plural pattern,
    // and as text for %5.
    return translateCountFilled(QStringLiteral("%1 · %2 · %3% σ · P%4 · %5 lookback"),
                                QStringLiteral("%1 · %2 · %3% σ · P%4 · %5 lookbacks"), lookbacks,
                                {symbol, regime, sigma, rank, QString::number(lookbacks)});
}

} // namespace veltrane
