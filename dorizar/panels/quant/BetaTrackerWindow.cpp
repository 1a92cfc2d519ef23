/*
 * Recomputes the beta table on a timer and paints it from the stored rows. recompute() fetches
 * closes through the engine, aligns each symbol with the benchmark by day, trims the pair to the
 * window and turns it into a BetaRow; paintEvent() reads those rows and measures nothing. A row's
 * index in the sorted vector is both its painted position and its clicked one. paintEvent() also
 * stores the list geometry that mousePressEvent() uses, so a click is matched to the last table
 * painted. Flash state sits in hashes keyed by symbol, so it survives a change in the sort order.
 */
#include "panels/quant/BetaTrackerWindow.h"

#include "marketdata/SymbolBus.h"
#include "panels/quant/AlignedBars.h"
#include "panels/quant/PairTableKit.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kBetaTickMs = 1500;
constexpr uint64_t kBetaWindowDays = 60;
// Counted in returns, not closes: 10 returns take 11 closes, hence the + 1 where recompute()
// checks the window.
constexpr std::size_t kBetaMinimumReturns = 10;
constexpr std::size_t kBetaMinimumBenchmarkBars = 10;
constexpr int kBetaRowHeight = 17;

} // namespace

// Ordinary least squares with the benchmark's returns as x and the symbol's as y. Swapping p and q
// would give the slope of the benchmark on the symbol instead.
BetaRow betaRowFor(const QString& symbol, const std::vector<double>& p, const std::vector<double>& q)
{
    BetaRow row;
    row.symbol = symbol;
    // Closes are paired by index from the oldest, so if the lengths differ the extra newest closes
    // of the longer list are ignored.
    const std::size_t days = std::min(p.size(), q.size());
    // One close gives no return. The row then keeps its symbol and zeros, which also avoids a
    // division by m = 0 below.
    if (days < 2)
        return row;
    const std::size_t m = days - 1;
    std::vector<double> x(m);
    std::vector<double> y(m);
    double sumX = 0;
    double sumY = 0;
    for (std::size_t i = 0; i < m; ++i) {
        x[i] = closeLogReturn(p[i], p[i + 1]);
        y[i] = closeLogReturn(q[i], q[i + 1]);
        sumX += x[i];
        sumY += y[i];
    }
    const double mx = sumX / double(m);
    const double my = sumY / double(m);
    double varX = 0;
    double varY = 0;
    double cov = 0;
    for (std::size_t i = 0; i < m; ++i) {
        varX += (x[i] - mx) * (x[i] - mx);
        varY += (y[i] - my) * (y[i] - my);
        cov += (x[i] - mx) * (y[i] - my);
    }
    // The divisor is m rather than m - 1. It cancels out of beta, R2 and the volatility ratio, but
    // it sets the scale that the 1e-12 thresholds are compared with.
    varX /= double(m);
    varY /= double(m);
    cov /= double(m);
    // A benchmark that hardly moved has no usable slope, so beta is 0 instead of a huge quotient.
    // With cov 0.00012 and varX 0.0001 beta is 1.2.
    row.beta = varX > 1e-12 ? cov / varX : 0;
    // The daily intercept, scaled by 252 trading days and turned into percent without compounding.
    // With my 0.001, mx 0.0005 and beta 1.2 it is 0.0004 * 252 * 100 = 10.08.
    row.alphaPct = (my - row.beta * mx) * 252 * 100;
    // The squared correlation. Rounding can push a perfect fit slightly above 1, and the clamp
    // keeps it in the range the heat cell is given.
    row.r2 = varX > 1e-12 && varY > 1e-12 ? std::clamp(cov * cov / (varX * varY), 0.0, 1.0) : 0;
    row.volRatio = std::sqrt(varX) > 1e-12 ? std::sqrt(varY) / std::sqrt(varX) : 0;
    // Dollars of benchmark to short per dollar long: a beta of 1.2 asks for $1.20 short, and a
    // negative beta turns the hedge into a long.
    row.hedge = row.beta;
    return row;
}

QString betaProfileText(double beta)
{
    // Tested from the top down with strict bounds, so a value on a limit falls into the lower
    // class: exactly 1.5 is "High beta" and exactly 0.5 is "Low beta / idio".
    if (beta > 1.5)
        return translate(QStringLiteral("Aggressive long-beta"));
    if (beta > 1)
        return translate(QStringLiteral("High beta"));
    if (beta > 0.5)
        return translate(QStringLiteral("Moderate beta"));
    if (beta > -0.2)
        return translate(QStringLiteral("Low beta / idio"));
    return translate(QStringLiteral("Market hedge"));
}

QColor betaColour(double beta)
{
    const UiPalette& palette = uiPalette();
    // The sign is tested first, so any beta below 0 takes the negative colour, even -0.1, whose
    // profile is still "Low beta / idio".
    if (beta < 0)
        return palette.negative;
    if (beta >= 1)
        return palette.positive;
    if (beta >= 0.5)
        return palette.magenta;
    return palette.textMuted;
}

BetaTrackerWindow::BetaTrackerWindow(EngineHandle* engineHandle, SymbolBus* bus, QWidget* parent)
    : QWidget(parent), engine(engineHandle), symbolBus(bus)
{
    setMinimumSize(700, 360);
    // Qt no longer clears the background for this widget, so paintEvent() has to fill the whole
    // rect before it draws.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::PointingHandCursor);
    tickTimer = new QTimer(this);
    connect(tickTimer, &QTimer::timeout, this, &BetaTrackerWindow::onTick);
    tickTimer->start(kBetaTickMs);
    flashTimer = makePairFlashTimer(this, flashUntil);
    // Must come after flashTimer is set, because recompute() dereferences it once a flash is
    // pending.
    recompute();
}

BetaTrackerWindow::~BetaTrackerWindow() = default;

QStringList BetaTrackerWindow::barSymbols()
{
    QStringList symbols{QString::fromLatin1(kBetaBenchmark)};
    for (const char* symbol : betaUniverse)
        symbols << QString::fromLatin1(symbol);
    return symbols;
}

bool BetaTrackerWindow::isFlashing() const
{
    return flashTimer->isActive();
}

void BetaTrackerWindow::onTick()
{
    // A hidden panel does no work. When shown again it paints the old rows until the next tick, at
    // most about 1.5 seconds later.
    if (!isVisible())
        return;
    recompute();
    update();
}

void BetaTrackerWindow::recompute()
{
    // Cleared before the early returns, so a missing engine or benchmark leaves an empty table
    // with a notice and not outdated betas.
    rows.clear();
    hiddenSymbols = 0;
    if (!engine)
        return;
    const auto benchmark = recentTimedCloses(*engine, QString::fromLatin1(kBetaBenchmark));
    if (!benchmark || benchmark->size() < kBetaMinimumBenchmarkBars)
        return;
    for (const char* name : betaUniverse) {
        const QString symbol = QString::fromLatin1(name);
        const auto bars = recentTimedCloses(*engine, symbol);
        // A symbol without bars is skipped uncounted; hiddenSymbols covers only those whose
        // calendar overlaps the benchmark's too little.
        if (!bars)
            continue;
        const AlignedBars aligned = alignBarsByDay(*benchmark, *bars);
        if (sharedBarRatio(aligned) < minSharedBarRatio) {
            ++hiddenSymbols;
            continue;
        }
        // Trimmed only after the ratio test, so the overlap is judged on all fetched bars and not
        // just on the window.
        const AlignedBars window = alignedCloses(aligned, kBetaWindowDays);
        if (window.closesA.size() < kBetaMinimumReturns + 1)
            continue;
        rows.push_back(betaRowFor(symbol, window.closesA, window.closesB));
    }
    // Ranks by size regardless of sign, so -1.3 stands above 1.1. The stable sort keeps
    // betaUniverse order for equal values, so ties don't swap places between ticks.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const BetaRow& l, const BetaRow& r) { return std::abs(l.beta) > std::abs(r.beta); });
    // Without rows the compute time and the remembered betas stay as they were.
    if (rows.empty())
        return;
    const int64_t now = dense::nowMs();
    markChanges(now);
    lastComputeMs = now;
    // The timer runs only while flashes are pending, and one already running is left alone so that
    // its interval isn't restarted.
    if (!flashUntil.isEmpty() && !flashTimer->isActive())
        flashTimer->start();
}

void BetaTrackerWindow::markChanges(int64_t now)
{
    for (const BetaRow& row : rows)
        notePairValueChange(lastBeta, flashUntil, flashDir, row.symbol, row.beta, now);
}

void BetaTrackerWindow::mousePressEvent(QMouseEvent* event)
{
    const int row = pairTableRowAt(*event, listTop, rowHeight);
    // A negative row wraps to a huge index here, so the row >= 0 test below has to stay in front
    // of any use of it.
    const auto index = std::size_t(row);
    if (row >= 0 && index < rows.size() && symbolBus)
        symbolBus->setSymbol(rows[index].symbol);
}

void BetaTrackerWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const UiPalette& palette = uiPalette();
    painter.fillRect(rect(), palette.appBackground);
    const int64_t now = dense::nowMs();
    const QString benchmark = QString::fromLatin1(kBetaBenchmark);

    QString status = QStringLiteral("...");
    QColor statusColour = palette.textMuted;
    if (!rows.empty()) {
        const dense::ColoredText pill = panelStatusPill(lastComputeMs, true, QString(), now);
        status = pill.text;
        statusColour = pill.color;
    }
    const int h = dense::drawPanelHeader(painter, width(), QStringLiteral("BETA TRACKER"), status, statusColour);
    if (rows.empty()) {
        // With nothing hidden the table is taken to be waiting for bars; otherwise the calendar
        // mismatch is named as the reason.
        const QString notice =
            hiddenSymbols == 0 ? QStringLiteral("Computing rolling beta vs benchmark...")
                               : translate(QStringLiteral("No symbol shares enough of %1's calendar to measure beta."))
                                     .arg(benchmark);
        dense::drawEmptyState(painter, rect().adjusted(16, h, -16, 0), notice);
        return;
    }

    const int y0 = dense::drawTranslatedSectionHeader(
        painter, 10, h + 4, width() - 20, translate(QStringLiteral("60-BAR REGRESSION vs %1")).arg(benchmark), 15);
    const int y = y0 + 4;
    // The six fixed columns add up to 464 and the side margins to 20, so the profile takes what is
    // left: 216 pixels at a width of 700.
    const int profileWidth = std::max(90, width() - 484);
    const std::array<int, 7> widths{64, 78, 86, 70, 96, 70, profileWidth};
    static const char* const labels[] = {"Symbol", "Beta", "Alpha", "R2", "Vol x", "Hedge", "Profile"};
    painter.setFont(dense::painterFont(painter, 8, QFont::Bold));
    painter.setPen(palette.accent);
    int x = 10;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const bool edge = i == 0 || i + 1 == widths.size();
        const QRect cell(x, y, edge ? widths[i] : widths[i] - 4, 14);
        drawText(painter, cell, int((edge ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter),
                         translate(QString::fromLatin1(labels[i])));
        x += widths[i];
    }
    painter.setPen(QPen(palette.hairline, 1));
    painter.drawLine(10, y + 15, 10 + width() - 20, y + 15);
    // Kept for mousePressEvent(), which turns the pointer's y back into a row with these two
    // values.
    listTop = y + 18;
    rowHeight = kBetaRowHeight;

    double maxVol = 0;
    for (const BetaRow& row : rows)
        maxVol = std::max(maxVol, row.volRatio);
    // Keeps the bar fraction below from dividing by zero when every ratio is 0.
    if (maxVol <= 0)
        maxVol = 1;

    const QFont bold = dense::painterFont(painter, 9, QFont::Bold);
    const QFont plain = dense::painterFont(painter, 9, QFont::Normal);
    const auto text = [&](const QRect& cell, const QFont& font, const QColor& colour, Qt::Alignment align,
                          const QString& value) {
        painter.setFont(font);
        painter.setPen(colour);
        drawText(painter, cell, int(align | Qt::AlignVCenter), value);
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int rowY = listTop + kBetaRowHeight * int(i);
        // Stops before a row would run into the 17 pixels kept for the footer. As rows are sorted,
        // the smallest betas are the ones dropped.
        if (rowY + kBetaRowHeight > height() - 17)
            break;
        const BetaRow& row = rows[i];
        dense::paintFlashRow(painter, QRect(10, rowY, width() - 20, kBetaRowHeight), int(i),
                             flashUntil.value(row.symbol, 0), flashDir.value(row.symbol, 0), now);
        // The cell positions from here on are the running sums of the header widths (10, 74, 152,
        // 238, 308, 404, 474), and right-aligned cells end 4 pixels early. A changed width has to
        // be changed in both places.
        text(QRect(10, rowY, 64, 17), bold, palette.accent, Qt::AlignLeft, row.symbol);
        text(QRect(74, rowY, 74, 17), bold, betaColour(row.beta), Qt::AlignRight, QString::asprintf("%+.3f", row.beta));
        text(QRect(152, rowY, 82, 17), bold, row.alphaPct >= 0 ? palette.positive : palette.negative, Qt::AlignRight,
             QString::asprintf("%+.2f%%", row.alphaPct));
        const QRect r2Cell(238, rowY, 70, 17);
        dense::fillHeatCell(painter, r2Cell, row.r2);
        text(r2Cell.adjusted(0, 0, -4, 0), row.r2 >= 0.6 ? bold : plain, palette.textPrimary, Qt::AlignRight,
             QString::asprintf("%.2f", row.r2));
        const QRect volCell(308, rowY, 96, 17);
        // Bars are relative to the largest ratio in the table, so the same ratio can change length
        // when another symbol moves.
        dense::fillBarFraction(painter, volCell.adjusted(2, 2, -2, -2), std::clamp(row.volRatio / maxVol, 0.0, 1.0),
                               palette.textMuted);
        text(volCell.adjusted(0, 0, -4, 0), plain, row.volRatio >= 1.25 ? palette.accent : palette.textMuted,
             Qt::AlignRight, QString::asprintf("%.2fx", row.volRatio));
        text(QRect(404, rowY, 66, 17), plain, row.hedge >= 0 ? palette.positive : palette.negative, Qt::AlignRight,
             QString::asprintf("%+.2f", row.hedge));
        text(QRect(474, rowY, profileWidth, 17), dense::painterFont(painter, 8.5, QFont::Normal), palette.textMuted,
             Qt::AlignLeft, betaProfileText(row.beta));
    }

    const QString caption =
        hiddenSymbols == 0
            ? translate(QStringLiteral("Beta = OLS slope; Alpha = ann. intercept; R2 = fit; Hedge = benchmark short per $1 "
                                       "long - computed, |Beta| desc"))
            : betaTrackerHiddenCaption(hiddenSymbols, benchmark);
    dense::drawLegendFooter(painter, rect(), caption,
                            {{translate(QStringLiteral("hi-beta/up")), palette.positive},
                             {translate(QStringLiteral("hedge/down")), palette.negative},
                             {translate(QStringLiteral("moderate")), palette.magenta}},
                            true);
}

QString betaTrackerHiddenCaption(int hidden, const QString& benchmark)
{
    // arg() fills the lowest marker still present, so the benchmark lands in %2 only once the
    // count has replaced %1.
    return translateCounted(QStringLiteral("Beta = OLS slope; Alpha = ann. intercept; R2 = fit; Hedge = benchmark short "
                                           "per $1 long - %1 symbol(s) hidden: too few bars shared with %2"),
                            hidden)
        .arg(benchmark);
}

} // namespace veltrane
