/*
 * Ranks a fixed list of symbol pairs by how far each pair's price difference lies from its recent
 * mean, and paints them as a table. On each timer tick while visible, rescan rebuilds the rows
 * from the engine's bars, sorts them and records changed values for the row flash; paintEvent then
 * draws from those rows. Painting also stores the list's top and row height, which mousePressEvent
 * needs to map a click to a row and announce the chosen pair. The row statistics come from a free
 * function that depends only on the closes passed to it.
 */
#include "panels/quant/StatArbScannerWindow.h"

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

constexpr int kStatArbTickMs = 1500;
constexpr uint64_t kStatArbWindowDays = 100;
// A pair with fewer aligned closes is left out of the table, without being counted in hiddenPairs.
constexpr std::size_t kStatArbMinimumDays = 20;
constexpr int kStatArbRowHeight = 17;

struct StatArbColumn {
    const char* label;
    int width;
};
// Header and rows both take their x positions from these widths, so a changed width moves both
// together.
constexpr std::array<StatArbColumn, 9> kStatArbColumns{{{"Pair", 86},
                                                       {"Spread", 70},
                                                       {"Mean", 70},
                                                       {"SD", 64},
                                                       {"Z", 78},
                                                       {"Trend", 96},
                                                       {"Half-life", 80},
                                                       {"|rho|", 56},
                                                       {"Signal", 132}}};
// Sum of the nine column widths above; it has to be adjusted with them, or the header rule and the
// flash background end at the wrong place.
constexpr int kStatArbTableWidth = 732;

// Key of the flash maps. noteChanges writes with it and paintEvent looks up with it, and order
// matters: A/B and B/A are different entries.
QString statArbPairKey(const QString& a, const QString& b)
{
    return a + QLatin1Char('/') + b;
}

// Uses the same limits as statArbSignalText, so colour and wording change together: 2.3 is
// negative, -2.3 positive, 1.4 accent and 0.5 muted.
QColor statArbSignalColour(double z)
{
    const UiPalette& palette = uiPalette();
    if (std::abs(z) >= 2)
        return z > 0 ? palette.negative : palette.positive;
    if (std::abs(z) >= 1)
        return palette.accent;
    return palette.textMuted;
}

void statArbCellText(QPainter& painter, const QRect& cell, const QColor& colour, const QString& text,
              Qt::Alignment align = Qt::AlignRight)
{
    painter.setPen(colour);
    drawText(painter, cell, int(align | Qt::AlignVCenter), text);
}

} // namespace

// Builds the statistics for one pair from the plain difference a - b, with no ratio applied.
// Lengths may differ, in which case only the first n entries of each are used; with an empty side
// the row carries just its symbols and default values.
StatArbRow statArbRowFor(const QString& symA, const QString& symB, const std::vector<double>& a,
                         const std::vector<double>& b)
{
    StatArbRow row;
    row.symA = symA;
    row.symB = symB;
    const std::size_t n = std::min(a.size(), b.size());
    if (n == 0)
        return row;
    row.spread.resize(n);
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        row.spread[i] = a[i] - b[i];
        sum += row.spread[i];
    }
    const std::vector<double>& s = row.spread;
    row.lastSpread = s[n - 1];
    row.mean = sum / double(n);
    double squares = 0;
    for (const double value : s)
        squares += (value - row.mean) * (value - row.mean);
    row.sd = std::sqrt(squares / double(n));
    // The spread 0, 2, 0, 2 has mean 1 and sd 1, so its last value gives z = 1. A flat spread
    // gives 0 instead of a division by zero.
    row.z = row.sd > 1e-9 ? (row.lastSpread - row.mean) / row.sd : 0;

    // Least-squares slope of each step against the deviation it started from. For 0, 2, 0, 2 the
    // deviations -1, 1, -1 meet steps 2, -2, 2, so num is -6, den is 3 and theta is 2. The last
    // value starts no step and is left out.
    double num = 0;
    double den = 0;
    for (std::size_t k = 1; k < n; ++k) {
        const double deviation = s[k - 1] - row.mean;
        num += (s[k] - s[k - 1]) * deviation;
        den += deviation * deviation;
    }
    if (den > 1e-9) {
        const double theta = -num / den;
        // Only a positive theta means a pull back to the mean. Theta 2 gives 0.693 / 2 ≈ 0.35
        // bars; otherwise halfLife keeps its default.
        if (theta > 1e-9)
            row.halfLife = std::log(2.0) / theta;
    }

    // A single close has no return, and the means below would divide by n - 1 = 0.
    if (n < 2)
        return row;
    // Correlation is taken on returns, not prices, so two legs that merely drift in the same
    // direction do not look related for that reason alone.
    std::vector<double> ra(n - 1);
    std::vector<double> rb(n - 1);
    double sumA = 0;
    double sumB = 0;
    for (std::size_t k = 1; k < n; ++k) {
        ra[k - 1] = closeLogReturn(a[k - 1], a[k]);
        rb[k - 1] = closeLogReturn(b[k - 1], b[k]);
        sumA += ra[k - 1];
        sumB += rb[k - 1];
    }
    const double ma = sumA / double(n - 1);
    const double mb = sumB / double(n - 1);
    double cross = 0;
    double varA = 0;
    double varB = 0;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        cross += (ra[k] - ma) * (rb[k] - mb);
        varA += (ra[k] - ma) * (ra[k] - ma);
        varB += (rb[k] - mb) * (rb[k] - mb);
    }
    // The sums are not divided by their count because it would cancel out: cross 3 with varA 4 and
    // varB 9 gives 3 / 6 = 0.5. A leg that never moves makes q zero, and the correlation is then
    // reported as 0.
    const double q = std::sqrt(varA * varB);
    row.corr = q > 1e-12 ? cross / q : 0;
    return row;
}

// A high z means A is expensive relative to B compared with the window's mean, hence short A. The
// ±2 cases return first, so "watch" covers absolute values from 1 up to but not including 2.
QString statArbSignalText(double z)
{
    if (z >= 2)
        return translate(QStringLiteral("SHORT A / LONG B"));
    if (z <= -2)
        return translate(QStringLiteral("LONG A / SHORT B"));
    if (std::abs(z) >= 1)
        return translate(QStringLiteral("watch"));
    return QStringLiteral("-");
}

// The flash timer has to exist before rescan, which queries it and may start it. The opaque
// attribute obliges paintEvent to fill the entire widget, which it does first.
StatArbScannerWindow::StatArbScannerWindow(EngineHandle* engineHandle, QWidget* parent)
    : QWidget(parent), engine(engineHandle)
{
    setMinimumSize(820, 380);
    setAttribute(Qt::WA_OpaquePaintEvent);
    tickTimer = new QTimer(this);
    connect(tickTimer, &QTimer::timeout, this, &StatArbScannerWindow::onTick);
    tickTimer->start(kStatArbTickMs);
    flashTimer = makePairFlashTimer(this, flashUntil);
    rescan();
}

StatArbScannerWindow::~StatArbScannerWindow() = default;

QStringList StatArbScannerWindow::barSymbols()
{
    QStringList symbols;
    for (const StatArbPair& pair : statArbPairs)
        symbols << QString::fromLatin1(pair.a) << QString::fromLatin1(pair.b);
    // A symbol can be a leg of several pairs but needs to be requested only once.
    symbols.removeDuplicates();
    return symbols;
}

bool StatArbScannerWindow::isFlashing() const
{
    return flashTimer->isActive();
}

// A hidden scanner reads no bars, so its rows and scan time stay as they were until the first tick
// after it is shown again.
void StatArbScannerWindow::onTick()
{
    if (!isVisible())
        return;
    rescan();
    update();
}

// Starts from an empty list, so a pair that no longer qualifies disappears. Without an engine the
// table stays empty and paintEvent shows its waiting text.
void StatArbScannerWindow::rescan()
{
    rows.clear();
    hiddenPairs = 0;
    if (!engine)
        return;
    for (const StatArbPair& pair : statArbPairs) {
        const QString symA = QString::fromLatin1(pair.a);
        const QString symB = QString::fromLatin1(pair.b);
        const auto barsA = recentTimedCloses(*engine, symA);
        if (!barsA)
            continue;
        const auto barsB = recentTimedCloses(*engine, symB);
        if (!barsB)
            continue;
        const AlignedBars aligned = alignBarsByDay(*barsA, *barsB);
        // Checked on the full alignment, before the cut to the latest window, and counted so that
        // the footer can say why pairs are missing. Pairs with no bars for a leg are skipped
        // uncounted.
        if (sharedBarRatio(aligned) < minSharedBarRatio) {
            ++hiddenPairs;
            continue;
        }
        const AlignedBars window = alignedCloses(aligned, kStatArbWindowDays);
        if (window.closesA.size() < kStatArbMinimumDays)
            continue;
        rows.push_back(statArbRowFor(symA, symB, window.closesA, window.closesB));
    }
    // Largest distance first, regardless of sign: 0.4, -2.1, 1.5 become -2.1, 1.5, 0.4. The stable
    // sort keeps ties in list order, so equal rows do not swap places between scans.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const StatArbRow& l, const StatArbRow& r) { return std::abs(l.z) > std::abs(r.z); });
    lastScanMs = dense::nowMs();
    for (const StatArbRow& row : rows)
        noteChanges(row, lastScanMs);
    // Starting a running QTimer would restart its interval, so it is left alone when already
    // active.
    if (!flashUntil.isEmpty() && !flashTimer->isActive())
        flashTimer->start();
}

// Compares the absolute z, so a flip from 1.5 to -1.5 is not a change here. The pair key, not the
// row number, identifies the value, because sorting moves rows.
void StatArbScannerWindow::noteChanges(const StatArbRow& row, int64_t now)
{
    notePairValueChange(lastAbsZ, flashUntil, flashDir, statArbPairKey(row.symA, row.symB), std::abs(row.z), now);
}

void StatArbScannerWindow::mousePressEvent(QMouseEvent* event)
{
    const int row = pairTableRowAt(*event, listTop, rowHeight);
    // A negative row turns into a huge unsigned number here, so the test below checks the sign of
    // the original as well.
    const auto index = std::size_t(row);
    if (row >= 0 && index < rows.size())
        emit pairSelected(rows[index].symA, rows[index].symB);
}

void StatArbScannerWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const UiPalette& palette = uiPalette();
    painter.fillRect(rect(), palette.appBackground);
    const int64_t now = dense::nowMs();
    // Counts every row at two sigma or more, including rows that do not fit in the window's
    // height.
    const auto sig = std::count_if(rows.begin(), rows.end(), [](const StatArbRow& row) { return std::abs(row.z) >= 2; });

    QString status = translate(QStringLiteral("WARMING UP"));
    QColor statusColour = palette.textMuted;
    if (!rows.empty()) {
        const dense::ColoredText pill = panelStatusPill(lastScanMs, true, QString(), now);
        status = sig == 0 ? pill.text : translate(QStringLiteral("%1 SIG  %2")).arg(QString::number(sig), translateOrKeep(pill.text));
        statusColour = pill.color;
    }
    const int h = dense::drawPanelHeader(painter, width(), QStringLiteral("STAT-ARB SCANNER  (100-BAR)"), status,
                                         statusColour);
    if (rows.empty()) {
        dense::drawEmptyState(painter, rect().adjusted(16, h, -16, 0), QStringLiteral("Awaiting paired bar series..."));
        return;
    }

    const int y = dense::drawSectionHeader(painter, 10, h + 4, width() - 20, QStringLiteral("MEAN-REVERSION SIGNALS"), 15);
    painter.setFont(dense::painterFont(painter, 7.5, QFont::Bold));
    painter.setPen(palette.accent);
    int x = 10;
    for (std::size_t i = 0; i < kStatArbColumns.size(); ++i) {
        const QRect cell(x, y, kStatArbColumns[i].width - 4, 16);
        drawText(painter, cell, int((i == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter),
                         translate(QString::fromLatin1(kStatArbColumns[i].label)));
        x += kStatArbColumns[i].width;
    }
    const int tableWidth = std::min(width() - 20, kStatArbTableWidth);
    painter.setPen(QPen(palette.hairline, 1));
    painter.drawLine(10, y + 16, 10 + tableWidth, y + 16);
    listTop = y + 17;
    rowHeight = kStatArbRowHeight;

    const QFont plain = dense::painterFont(painter, 8.5, QFont::Normal);
    const QFont bold = dense::painterFont(painter, 8.5, QFont::Bold);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int rowY = listTop + kStatArbRowHeight * int(i);
        // The bottom 17 px belong to the legend. At the minimum height of 380, a row is drawn only
        // if it ends at 363 or above.
        if (rowY + kStatArbRowHeight > height() - 17)
            break;
        const StatArbRow& row = rows[i];
        const QString key = statArbPairKey(row.symA, row.symB);
        dense::paintFlashRow(painter, QRect(10, rowY, tableWidth, kStatArbRowHeight), int(i), flashUntil.value(key, 0),
                             flashDir.value(key, 0), now);
        const QColor tone = statArbSignalColour(row.z);
        std::array<QRect, kStatArbColumns.size()> cells;
        int cellX = 10;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            cells[c] = QRect(cellX, rowY, kStatArbColumns[c].width - 4, kStatArbRowHeight);
            cellX += kStatArbColumns[c].width;
        }
        painter.setFont(bold);
        statArbCellText(painter, cells[0], palette.accent, QStringLiteral("%1/%2").arg(row.symA, row.symB), Qt::AlignLeft);
        painter.setFont(plain);
        statArbCellText(painter, cells[1], palette.textPrimary, QString::asprintf("%+.2f", row.lastSpread));
        statArbCellText(painter, cells[2], palette.textMuted, QString::asprintf("%+.2f", row.mean));
        statArbCellText(painter, cells[3], palette.textMuted, QString::asprintf("%.3f", row.sd));
        const QRect zColumn(cells[4].left(), rowY, kStatArbColumns[4].width, kStatArbRowHeight);
        // Maps z from -3..3 to 0..1 with the mean in the middle: 0 gives 0.5, 1.5 gives 0.75, and
        // anything beyond ±3 takes the end colour.
        dense::fillHeatCell(painter, QRect(zColumn.left(), rowY + 1, zColumn.width() - 6, 15),
                            std::clamp(row.z / 3, -1.0, 1.0) * 0.5 + 0.5);
        statArbCellText(painter, cells[4], palette.textPrimary, QString::asprintf("%+.2f", row.z));
        const QRect trendColumn(cells[5].left(), rowY, kStatArbColumns[5].width, kStatArbRowHeight);
        dense::drawSparkline(painter, QRect(trendColumn.left() + 2, rowY + 3, trendColumn.width() - 8, 11), row.spread,
                             std::abs(row.z) >= 1 ? tone : palette.textDim, std::nan(""), false);
        // A barely positive theta yields an enormous half-life, for example 0.693 / 1e-8 ≈ 69
        // million bars; such values and unset ones show as a dash.
        statArbCellText(painter, cells[6], palette.textSecondary,
                 row.halfLife > 0 && row.halfLife < 1'000'000 ? QString::asprintf("%.1f", row.halfLife) : QStringLiteral("-"));
        // Strength without direction: a correlation of -0.8 reads 0.80 and is coloured like +0.8.
        // The bar scales with it, so 0.75 fills 39 of the cell's 52 px.
        const double r = std::abs(row.corr);
        const QColor corrColour = r >= 0.7 ? palette.positive : palette.textMuted;
        QColor corrBar = corrColour;
        corrBar.setAlpha(58);
        painter.fillRect(QRect(cells[7].left(), rowY + 2, int(std::clamp(r, 0.0, 1.0) * (kStatArbColumns[7].width - 4)), 13),
                         corrBar);
        statArbCellText(painter, cells[7], corrColour, QString::asprintf("%.2f", r));
        statArbCellText(painter, cells[8], std::abs(row.z) >= 2 ? tone : palette.textMuted, statArbSignalText(row.z));
    }

    const QString caption =
        hiddenPairs == 0
            ? translate(QStringLiteral("100-bar spread Z / OU half-life / log-return corr - click a row to chart the pair"))
            : statArbHiddenCaption(hiddenPairs);
    dense::drawLegendFooter(painter, rect(), caption,
                            {{translate(QStringLiteral("-2z short A")), palette.negative},
                             {translate(QStringLiteral("+2z long A")), palette.positive},
                             {translate(QStringLiteral("watch")), palette.accent}},
                            true);
}

QString statArbHiddenCaption(int hidden)
{
    return translateCounted(
        QStringLiteral("100-bar spread Z / OU half-life / log-return corr - %1 pair(s) hidden: legs share too few bars"),
        hidden);
}

} // namespace veltrane
