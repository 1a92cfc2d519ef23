/*
 * Shows today's closed trades as one row of figures per account. reload fetches the trades from
 * TradeStore, groups them by account and has rowOf turn each group into a PnlStripRow;
 * paintContent only draws what rows_ holds. refresh, called by the timer and by the store's two
 * trade signals, reloads first and then marks the content dirty, so the repaint sees new figures.
 * Hiding trade-mode labels affects painting alone, never the stored rows.
 */
#include "panels/duzatools/PnlStripWindow.h"
#include "ui/dense/DenseFormats.h"

#include "journal/TradeStore.h"
#include "panels/duzatools/TodayStart.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/UiPrefs.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QMap>
#include <QPainter>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace veltrane {

namespace {

constexpr char kSimAccount[] = "SIM";
constexpr char kPaperAccount[] = "PAPER";
// Two en dashes: a money figure while trade-mode labels are hidden.
const QString kHiddenMoney = QStringLiteral("\u2013\u2013");

QString signedFixed(double value)
{
    // Rounded first: a loss under half a cent reads +0.00, never -0.00.
    char text[64];
    std::snprintf(text, sizeof text, "%+.2f", dense::wholeCents(value));
    return QString::fromLatin1(text);
}

// Takes the list by value so it can sort it; the pointers must stay valid for the whole call.
PnlStripRow rowOf(const QString& account, QList<const JournalTrade*> trips)
{
    // Runup and drawdown depend on closing order. The stable sort leaves trades closed in the same
    // millisecond in the order they came.
    std::stable_sort(trips.begin(), trips.end(),
                     [](const JournalTrade* a, const JournalTrade* b) { return a->closeMs < b->closeMs; });
    PnlStripRow row;
    row.account = account;
    QSet<QString> symbols;
    double winSum = 0.0;
    double lossSum = 0.0;
    double running = 0.0;
    double peak = 0.0;
    for (const JournalTrade* trip : trips) {
        // One NaN or infinite result would spoil every sum, so it counts as 0: the trade still
        // adds to the count and the symbols, but is neither a win nor a loss.
        const double net = std::isfinite(trip->netPnl) ? trip->netPnl : 0.0;
        symbols.insert(trip->symbol);
        row.netPnl += net;
        ++row.trades;
        if (net > 0) {
            ++row.wins;
            winSum += net;
        } else if (net < 0) {
            ++row.losses;
            lossSum += net;
        }
        running += net;
        // The peak starts at 0, so a first loss is already drawdown. Results of +100, -150 and +30
        // run 100, -50, -20: runup is 100 and drawdown is -150, which is kept as a negative
        // number.
        peak = std::max(peak, running);
        row.runup = std::max(row.runup, peak);
        row.drawdown = std::min(row.drawdown, running - peak);
    }
    // An average with no trades behind it is 0 rather than a division by zero; the painter shows
    // "--" for it.
    row.avgWin = row.wins >= 1 ? winSum / row.wins : 0.0;
    row.avgLoss = row.losses >= 1 ? lossSum / row.losses : 0.0;
    QStringList sorted(symbols.begin(), symbols.end());
    std::sort(sorted.begin(), sorted.end());
    row.symbols = sorted.join(u' ');
    return row;
}

} // namespace

PnlStripWindow::PnlStripWindow(QWidget* parent)
    : PerfPanel(parent), nowMs_([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    setWindowTitle(QStringLiteral("Session P&L"));
    setMinimumSize(520, 92);
    // Promises Qt that every pixel gets painted, which the fillRect in paintContent relies on to
    // cover the old picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    TradeStore& store = TradeStore::instance();
    connect(&store, &TradeStore::tradeClosed, this, &PnlStripWindow::refresh);
    connect(&store, &TradeStore::tradeUpdated, this, &PnlStripWindow::refresh);
    timer_ = new QTimer(this);
    timer_->setInterval(kRefreshMs);
    connect(timer_, &QTimer::timeout, this, &PnlStripWindow::refresh);
    timer_->start();
    reload();
}

void PnlStripWindow::refresh()
{
    reload();
    markContentDirty();
}

void PnlStripWindow::reload()
{
    rows_.clear();
    hasRows_ = false;
    TradeFilter filter;
    filter.includeOpen = true;
    filter.excludeAccount = QLatin1String(kSimAccount);
    const QList<JournalTrade> trips = TradeStore::instance().trades(filter);
    // Worked out on every reload, so yesterday's trades drop out at the first refresh after
    // midnight.
    const int64_t startOfToday = localMidnightMs(nowMs_());

    // QMap keeps its keys sorted, so accounts hold the same order from one refresh to the next.
    // The pointers refer to elements of trips, which must stay alive and unchanged until rowOf has
    // run.
    QMap<QString, QList<const JournalTrade*>> byAccount;
    for (const JournalTrade& trip : trips) {
        // The filter lets open trades through; they are dropped here when they have no positive
        // closing time.
        if (trip.closeMs <= 0 || trip.closeMs < startOfToday)
            continue;
        // Trades without an account share one row with those marked PAPER.
        byAccount[trip.account.isEmpty() ? QLatin1String(kPaperAccount) : trip.account].append(&trip);
    }
    for (auto it = byAccount.cbegin(); it != byAccount.cend(); ++it)
        rows_.append(rowOf(it.key(), it.value()));
    hasRows_ = !rows_.isEmpty();
}

void PnlStripWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& p = uiPalette();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect, p.appBackground);
    const int h = dense::drawPanelHeader(painter, rect.width(), QStringLiteral("SESSION P&L"),
                                         translate(QStringLiteral("REALISED - CLOSED TRADES")), p.textDim);
    if (rows_.isEmpty()) {
        dense::drawEmptyState(painter, QRect(rect.left() + 16, rect.top() + h, rect.width() - 32, rect.height() - h),
                              QStringLiteral("No closed trades today"));
        return;
    }
    // Rows share the height below the header but get at least 46 pixels: with 200 left, 3 rows get
    // 66 each, while 5 would get 40 and are raised to 46.
    const int rowHeight = std::max(46, (rect.height() - h) / std::max(1, int(rows_.size())));
    // Splits the width left after the 170-pixel name column and a 10-pixel right margin among the
    // six cells below; a width of 900 gives 120 each. Adding a cell means changing the 6.
    const int cellWidth = std::max(96, (rect.width() - 180) / 6);
    const bool hidden = hideTradeModeLabels();
    const auto money = [hidden](double value) { return hidden ? kHiddenMoney : signedFixed(value); };
    const auto text = [&painter](const QRect& box, int weight, double points, const QColor& color, const QString& s) {
        painter.setFont(dense::painterFont(painter, points, weight));
        painter.setPen(color);
        drawText(painter, box, Qt::AlignLeft | Qt::AlignVCenter, s);
    };

    painter.save();
    int y = h + 2;
    for (int i = 0; i < rows_.size(); ++i) {
        const PnlStripRow& row = rows_[i];
        const QString symbols = row.symbols.isEmpty() ? QStringLiteral("-") : row.symbols;
        // With labels hidden the account name is not drawn and the symbols move up to its line.
        // The LIVE wording changes only the drawn text; row.account stays as it is.
        if (!hidden) {
            const QString account = streamLiveLabelActive() && row.account == QLatin1String(kPaperAccount)
                                        ? QStringLiteral("LIVE")
                                        : row.account;
            text(QRect(10, y, 150, 18), 700, 10, p.accent, account);
            text(QRect(10, y + 17, 150, 15), 400, 9, p.textMuted, symbols);
        } else {
            text(QRect(10, y, 150, 18), 700, 10, p.accent, symbols);
        }
        struct Cell {
            const char* label;
            QString value;
            QColor color;
        };
        // Dimmed while hidden, because green or red would still give away the sign of the result.
        const QColor dayColor = hidden ? p.textDim
                                : row.netPnl > 0 ? p.positive
                                : row.netPnl < 0 ? p.negative
                                                 : p.textPrimary;
        // The trade count stays visible when money is hidden, and an average with no trades reads
        // "--" in both modes.
        const Cell cells[] = {
            {"Day P&L", money(row.netPnl), dayColor},
            {"Trades", QString::number(row.trades), p.textPrimary},
            {"Avg Win", row.wins < 1 ? QStringLiteral("--") : money(row.avgWin),
             row.wins < 1 || hidden ? p.textDim : p.positive},
            {"Avg Loss", row.losses < 1 ? QStringLiteral("--") : money(row.avgLoss),
             row.losses < 1 || hidden ? p.textDim : p.negative},
            {"Runup", money(row.runup), p.textPrimary},
            {"Drawdown", money(row.drawdown), p.textPrimary},
        };
        int x = 170;
        for (const Cell& cell : cells) {
            text(QRect(x, y, cellWidth - 8, 16), 400, 9, p.textMuted, QString::fromUtf8(cell.label));
            text(QRect(x, y + 15, cellWidth - 8, 19), 700, 10, cell.color, cell.value);
            x += cellWidth;
        }
        y += rowHeight;
        // y has already moved to the next row, so the line falls 4 pixels above it; the last row
        // gets none.
        if (i + 1 < rows_.size()) {
            painter.setPen(QPen(p.hairline, 1));
            painter.drawLine(10, y - 4, rect.width() - 10, y - 4);
        }
    }
    painter.restore();
}

} // namespace veltrane
