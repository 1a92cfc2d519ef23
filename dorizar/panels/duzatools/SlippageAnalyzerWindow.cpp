/*
 * Folds the journal's fills into one slippage row per symbol and paints them as a table in which a
 * cost is positive. Store signals and a one-second tick both lead to recompute, which rebuilds the
 * whole table, compares each symbol's total with the last one seen and starts the flash timer when
 * a total has moved. Painting measures nothing itself: it reads the stored table and flash state.
 * Recompute, flash frames and painting all take the time from nowMs_, which keeps deadlines
 * comparable.
 */
#include "panels/duzatools/SlippageAnalyzerWindow.h"
#include "ui/dense/DenseFormats.h"

#include "journal/TradeStore.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

constexpr char kSlipTitle[] = "SLIPPAGE ANALYZER";
constexpr char kSlipNoFills[] = "NO FILLS";
constexpr char kSlipAwaiting[] = "Awaiting paired SUBMITTED -> FILLED...";
constexpr char kSlipSection[] = "PER-SYMBOL SLIPPAGE";
constexpr char kSlipCaption[] = "+bps = worse than submitted - computed from paired fills";
constexpr int kSlipRefreshMs = 1000;
constexpr int kSlipFlashFrameMs = 33;
// Spans between three and four frames of the 33 ms flash timer.
constexpr std::int64_t kSlipFlashMs = 120;
constexpr int kSlipRowHeight = 17;

struct SlipColumn {
    const char* title;
    int x;
    int width;
};
// Positions matter: cell() picks a column by its index here, and the title loop knows the
// left-aligned one by x == 10. The last column ends at 536 + 101 = 637, just inside the 640 where
// the line under the titles stops.
constexpr SlipColumn kSlipColumns[] = {
    {"Symbol", 10, 83}, {"Fills", 96, 53},  {"MKT", 152, 47},     {"LMT", 202, 47},
    {"Avg bps", 252, 93}, {"Worst", 348, 89}, {"Avg $", 440, 93}, {"Total $", 536, 101},
};

QString slipMoneyText(double value, bool plusSign)
{
    return dense::moneyText(value, {2, plusSign});
}

// Slippage is a cost, so a value above zero takes the palette's negative colour and one below zero
// the positive.
QColor slipSignedColour(double value, const UiPalette& palette)
{
    if (value > 0)
        return palette.negative;
    if (value < 0)
        return palette.positive;
    return palette.textMuted;
}

// Accumulator for one symbol: the row's counts grow as fills are read, while both sums wait to be
// divided by the fill count at the end.
struct Sums {
    SlippageRow row;
    double bpsSum = 0;
    double dollarsSum = 0;
};

} // namespace

// Walks entry and exit fills alike, since the sign of a fill's quantity, not its place in the
// trade, tells a buy from a sell. Trades without a symbol and fills of zero quantity enter no
// count. Empty input gives an empty table with zero totals.
SlippageTable slippageOf(const QList<JournalTrade>& trades)
{
    SlippageTable table;
    QHash<QString, Sums> bySymbol;
    for (const JournalTrade& trade : trades) {
        if (trade.symbol.isEmpty())
            continue;
        // A multiplier of zero or less counts as 1, so it can neither wipe out the dollars nor
        // flip their sign.
        const double multiplier = trade.multiplier > 0 ? trade.multiplier : 1.0;
        for (const QList<JournalFill>* fills : {&trade.entryFills, &trade.exitFills}) {
            for (const JournalFill& fill : *fills) {
                if (fill.qty == 0)
                    continue;
                double bps = 0;
                double dollars = 0;
                // Written as a negated test so that NaN counts as no intent price, as zero and
                // negatives do. It also guards the division by intentPrice.
                const bool noIntent = !(fill.intentPrice > 0);
                if (!noIntent) {
                    // The operands swap for sells so that worse is positive on both sides. Buying
                    // 100 at 50.05 against 50.00 gives 0.05, which is 10 bps and 5 dollars at
                    // multiplier 1; selling 100 at 49.95 against 50.00 gives the same.
                    const double difference =
                        fill.qty > 0 ? fill.price - fill.intentPrice : fill.intentPrice - fill.price;
                    bps = difference / fill.intentPrice * 10000.0;
                    dollars = std::abs(double(fill.qty)) * difference * multiplier;
                }
                // A fill without an intent price is still entered, with zero bps and dollars, so a
                // symbol that has only such fills gets a row too.
                Sums& sums = bySymbol[trade.symbol];
                sums.row.symbol = trade.symbol;
                ++sums.row.fills;
                ++(noIntent ? sums.row.noIntentFills : sums.row.withIntentFills);
                sums.bpsSum += bps;
                // Starts from 0, so a symbol whose fills all beat their submitted price keeps 0
                // here.
                sums.row.worstBps = std::max(sums.row.worstBps, bps);
                sums.dollarsSum += dollars;
                sums.row.totalDollars += dollars;
                table.totalDollars += dollars;
                ++table.samples;
            }
        }
    }
    for (Sums& sums : bySymbol) {
        // The divisor is at least 1, because an entry is created only together with its first
        // fill. It includes fills without an intent price: one fill at 10 bps and one without
        // intent average 5.
        sums.row.avgBps = sums.bpsSum / sums.row.fills;
        sums.row.avgDollars = sums.dollarsSum / sums.row.fills;
        table.rows.append(sums.row);
    }
    // QHash iterates in no fixed order, so the symbol breaks ties to keep equal totals from
    // swapping rows between refreshes.
    std::sort(table.rows.begin(), table.rows.end(), [](const SlippageRow& a, const SlippageRow& b) {
        return a.totalDollars != b.totalDollars ? a.totalDollars > b.totalDollars : a.symbol < b.symbol;
    });
    return table;
}

// The default clock is set in the initialiser list because the recompute at the end already calls
// it.
SlippageAnalyzerWindow::SlippageAnalyzerWindow(QWidget* parent)
    : PerfPanel(parent), flashTimer_(new QTimer(this)), nowMs_([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    setMinimumSize(820, 360);
    setAttribute(Qt::WA_OpaquePaintEvent);
    flashTimer_->setInterval(kSlipFlashFrameMs);
    connect(flashTimer_, &QTimer::timeout, this, &SlippageAnalyzerWindow::onFlashFrame);
    const TradeStore& store = TradeStore::instance();
    // The braced list has a single element type, so a signal added to it needs the same signature
    // as the others. recompute takes no arguments, and Qt drops those a signal carries.
    for (auto signal : {&TradeStore::tradeOpened, &TradeStore::tradeUpdated, &TradeStore::tradeClosed})
        connect(&store, signal, this, &SlippageAnalyzerWindow::recompute);
    connect(&store, &TradeStore::storeReset, this, &SlippageAnalyzerWindow::recompute);
    // Runs even when no trade changes, which renews lastRecomputeMs_, the time handed to the
    // status pill.
    setTick(kSlipRefreshMs, [this] { recompute(); });
    recompute();
}

// Reads the full journal afresh instead of patching rows, so repeated calls do no harm: an
// unchanged total starts no flash.
void SlippageAnalyzerWindow::recompute()
{
    table_ = slippageOf(TradeStore::instance().trades(TradeFilter{}));
    const std::int64_t now = nowMs_();
    bool flashing = false;
    for (const SlippageRow& row : table_.rows) {
        const auto known = flashes_.find(row.symbol);
        // A symbol seen for the first time has no entry yet, so its total is stored without a
        // flash. The 1e-9 tolerance keeps rounding noise in the sums from passing as a move.
        if (known != flashes_.end() && std::abs(row.totalDollars - known->previousTotal) > 1e-9) {
            known->deadlineMs = now + kSlipFlashMs;
            // A growing total is a worsening: 12 to 15 dollars gives -1, 12 to 9 gives 1.
            known->direction = row.totalDollars > known->previousTotal ? -1 : 1;
        }
        // Has to follow the comparison above, which needs the old total.
        flashes_[row.symbol].previousTotal = row.totalDollars;
        flashing = flashing || flashes_[row.symbol].deadlineMs > now;
    }
    if (flashing && !flashTimer_->isActive())
        flashTimer_->start();
    lastRecomputeMs_ = now;
    markContentDirty();
}

void SlippageAnalyzerWindow::onFlashFrame()
{
    // Marked dirty before the deadlines are checked, so the tick that finds every flash over still
    // asks for one more repaint before the timer stops.
    markContentDirty();
    const std::int64_t now = nowMs_();
    const bool ahead = std::any_of(flashes_.cbegin(), flashes_.cend(),
                                   [now](const Flash& flash) { return flash.deadlineMs > now; });
    if (!ahead)
        flashTimer_->stop();
}

void SlippageAnalyzerWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.fillRect(rect, palette.panelBackground);
    // Reset ahead of the early return, so paintedRows() is 0 after an empty panel is drawn.
    paintedRows_ = 0;
    const std::int64_t now = nowMs_();
    const bool empty = table_.rows.isEmpty();
    std::vector<dense::StatItem> stats;
    if (!empty) {
        const QColor dragColour = table_.totalDollars > 0   ? palette.negative
                                  : table_.totalDollars < 0 ? palette.positive
                                                            : QColor();
        stats = {{QStringLiteral("TOTAL DRAG"), slipMoneyText(table_.totalDollars, false), dragColour},
                 {QStringLiteral("FILLS"), QString::number(table_.samples), QColor()},
                 {QStringLiteral("SYMBOLS"), QString::number(table_.rows.size()), QColor()}};
    }
    const dense::ColoredText pill = empty ? dense::ColoredText{translateUtf8(kSlipNoFills), palette.textMuted}
                                          : dense::panelStatusPill(lastRecomputeMs_, true, {}, now);
    const int headerBottom = dense::drawPanelHeaderWithStats(painter, rect.width(), QString::fromLatin1(kSlipTitle), {},
                                                             stats, pill.text, pill.color);
    if (empty) {
        dense::drawEmptyState(painter, QRect(16, headerBottom, rect.width() - 32, rect.height() - headerBottom),
                              QString::fromLatin1(kSlipAwaiting));
        return;
    }
    int y = dense::drawSectionHeader(painter, 10, headerBottom + 4, rect.width() - 20, QString::fromLatin1(kSlipSection), 15);

    painter.save();
    painter.setFont(dense::painterFont(painter, 8.5, 700));
    painter.setPen(palette.accent);
    for (const SlipColumn& column : kSlipColumns) {
        const QString title = translateUtf8(column.title);
        const Qt::Alignment align = (column.x == 10 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
        drawText(painter, QRect(column.x, y, column.width, 16), align, title);
    }
    y += 16;
    painter.setPen(palette.border);
    painter.drawLine(10, y, 640, y);
    y += 3;

    // The longest bar belongs to the largest average in the whole table, even if its row does not
    // fit on screen. Averages of 4 and -2 fill the bar fully and by half.
    double maxAbsAvg = 0;
    for (const SlippageRow& row : table_.rows)
        maxAbsAvg = std::max(maxAbsAvg, std::abs(row.avgBps));
    const QFont regular = dense::painterFont(painter, 9, 400);
    const QFont bold = dense::painterFont(painter, 9, 700);
    const auto cell = [&](int column, int top, const QString& text, const QColor& colour, bool isBold) {
        const SlipColumn& c = kSlipColumns[column];
        painter.setFont(isBold ? bold : regular);
        painter.setPen(colour);
        const Qt::Alignment align = (column == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
        // The average column gives up 3 pixels on the right because its text lies over a bar.
        drawText(painter, QRect(c.x, top, c.width - (column == 4 ? 3 : 0), kSlipRowHeight), align, text);
    };
    for (int index = 0; index < table_.rows.size(); ++index) {
        // Keeps the bottom 17 pixels free for the legend footer. Rows that do not fit are left
        // out, and the table's order makes those the smallest totals.
        if (y + kSlipRowHeight > rect.height() - 17)
            break;
        const SlippageRow& row = table_.rows.at(index);
        const Flash flash = flashes_.value(row.symbol);
        dense::paintFlashRow(painter, QRect(10, y, 630, kSlipRowHeight), index, flash.deadlineMs, flash.direction, now);
        // Only the displayed name is cut to eight characters; flashes are looked up by the full
        // symbol.
        cell(0, y, row.symbol.left(8), palette.accent, true);
        cell(1, y, QString::number(row.fills), palette.textPrimary, false);
        cell(2, y, QString::number(row.noIntentFills), row.noIntentFills > 0 ? palette.magenta : palette.textMuted,
             false);
        cell(3, y, QString::number(row.withIntentFills),
             row.withIntentFills > 0 ? palette.positive : palette.textMuted, false);
        dense::fillBarFraction(painter, QRect(252, y, 96, kSlipRowHeight).adjusted(2, 1, -2, -1),
                               maxAbsAvg > 0 ? std::abs(row.avgBps) / maxAbsAvg : 0.0,
                               slipSignedColour(row.avgBps, palette));
        // From 0 to 1 bps stays muted, above 1 up to 5 takes the accent and above 5 the negative
        // colour. Bold looks at size alone, so -6 is bold in the positive colour.
        const QColor avgColour = row.avgBps > 5   ? palette.negative
                                 : row.avgBps > 1 ? palette.accent
                                 : row.avgBps < 0 ? palette.positive
                                                  : palette.textMuted;
        cell(4, y, QString::asprintf("%+.2f", row.avgBps), avgColour, std::abs(row.avgBps) > 5);
        const bool badWorst = row.worstBps > 10;
        cell(5, y, QString::asprintf("%+.2f", row.worstBps), badWorst ? palette.negative : palette.textMuted,
             badWorst);
        cell(6, y, slipMoneyText(row.avgDollars, true), slipSignedColour(row.avgDollars, palette), false);
        cell(7, y, slipMoneyText(row.totalDollars, true), slipSignedColour(row.totalDollars, palette),
             std::abs(row.totalDollars) > 50);
        y += kSlipRowHeight;
        ++paintedRows_;
    }
    painter.restore();

    dense::drawLegendFooter(painter, rect, QString::fromLatin1(kSlipCaption),
                            {{QStringLiteral("worse"), palette.negative},
                             {QStringLiteral("better"), palette.positive},
                             {QStringLiteral("MKT"), palette.magenta}});
}

} // namespace veltrane
