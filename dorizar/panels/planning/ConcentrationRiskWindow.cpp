/*
 * Measures how unevenly the money in the open positions is spread and paints the result with a
 * table of the largest weights. The feed turns model rows into notionals and hands them over, and
 * the panel then fills in sectors, sorts by size and derives the total, the HHI and the Gini
 * coefficient. Painting relies on that order, taking the first row as the top name and the first
 * five as the top-5 weight. A 3-second timer repeats the calculation on the rows already held; new
 * positions arrive only through the feed.
 */
#include "panels/planning/ConcentrationRiskWindow.h"

#include "ui/PaintedText.h"
#include "ui/PanelRefresh.h"
#include "ui/Translate.h"
#include "ui/UiFont.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"
#include "zorevav/PositionsModel.h"

#include <QHash>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace veltrane {

namespace {

// A total at or below this counts as no money at all, and the weights are then 0 instead of a
// division by almost nothing.
constexpr double kTotalFloor = 1e-6;

// The format must contain exactly one conversion for a double, with a literal percent sign
// doubled: "%.1f%%" turns 37.5 into "37.5%". Longer output is cut off at the buffer's size.
QString percentText(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return QString::fromLatin1(text);
}

} // namespace

// The lookup is exact and case-sensitive, so "spy" gets "Other" just as an unlisted symbol does.
// The table is built on the first call and shared afterwards.
QString sectorForSymbol(const QString& symbol)
{
    static const QHash<QString, QString> table{
        {"AAPL", "Tech"},       {"MSFT", "Tech"},       {"GOOGL", "Tech"},      {"NVDA", "Tech"},
        {"META", "Tech"},       {"AMZN", "Consumer"},   {"TSLA", "Consumer"},   {"WMT", "Consumer"},
        {"COST", "Consumer"},   {"JPM", "Financials"},  {"BAC", "Financials"},  {"GS", "Financials"},
        {"XOM", "Energy"},      {"CVX", "Energy"},      {"OXY", "Energy"},      {"JNJ", "Healthcare"},
        {"PFE", "Healthcare"},  {"UNH", "Healthcare"},  {"KO", "Consumer"},     {"PEP", "Consumer"},
        {"SPY", "Index"},       {"QQQ", "Index"},       {"IWM", "Index"},       {"GLD", "Commodity"},
        {"SLV", "Commodity"},   {"USO", "Commodity"},
    };
    return table.value(symbol, QStringLiteral("Other"));
}

std::vector<ConcentrationRow> concentrationRowsFrom(const QList<PositionSnapshotRow>& positions)
{
    std::vector<ConcentrationRow> rows;
    for (const PositionSnapshotRow& position : positions) {
        if (position.quantity == 0)
            continue;
        // Without a positive mark the average price stands in, so a position that has no quote yet
        // still carries weight. A NaN mark fails the comparison and takes the same path.
        const double price = position.mark > 0 ? position.mark : position.averagePrice;
        // Shorts weigh as much as longs: -200 at a mark of 50 with a point value of 1 gives
        // 10,000.
        const double notional = std::abs(double(position.quantity)) * price * position.pointValue;
        // The sector is left empty for recompute to fill. A non-finite notional becomes 0, since
        // NaN would spoil the total and break the ordering that the sort requires.
        rows.push_back({position.symbol, QString(), std::isfinite(notional) ? notional : 0.0});
    }
    return rows;
}

ConcentrationRiskWindow::ConcentrationRiskWindow(QWidget* parent) : PerfPanel(parent)
{
    setMinimumSize(640, 460);
    // Qt does not erase behind such a widget, so paintContent fills its rectangle before drawing
    // anything.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, uiPalette().appBackground);
    setPalette(pal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new QWidget(this), 1);
    recompute();
    startVisibleTimer(this, 3000, [this] { recompute(); });
}

// Replaces the whole book; rows from the previous call are not merged in.
void ConcentrationRiskWindow::setPositions(std::vector<ConcentrationRow> rows)
{
    positions_ = std::move(rows);
    recompute();
}

// Works only on the rows held, so it can be repeated without a feed and gives the same figures.
void ConcentrationRiskWindow::recompute()
{
    totalNotional_ = 0.0;
    for (ConcentrationRow& row : positions_) {
        // A sector supplied with the row is kept; the table is asked only when there is none.
        if (row.sector.isEmpty())
            row.sector = sectorForSymbol(row.symbol);
        totalNotional_ += row.notional;
    }
    // Largest first. paintContent depends on this for the top name, the top-5 sum and the scale of
    // the bars.
    std::sort(positions_.begin(), positions_.end(),
              [](const ConcentrationRow& a, const ConcentrationRow& b) { return a.notional > b.notional; });
    hhi_ = 0.0;
    gini_ = 0.0;
    if (!positions_.empty()) {
        std::vector<double> shares;
        shares.reserve(positions_.size());
        for (const ConcentrationRow& row : positions_) {
            const double w = totalNotional_ > kTotalFloor ? row.notional / totalNotional_ : 0.0;
            // The sum of squared weights: weights of 0.6 and 0.4 give 0.36 + 0.16 = 0.52. One
            // single position gives 1, and n equal ones give 1/n.
            hhi_ += w * w;
            shares.push_back(row.notional / std::max(totalNotional_, kTotalFloor));
        }
        // The Gini formula needs the shares smallest first, the reverse of the row order, so a
        // separate list is sorted.
        std::sort(shares.begin(), shares.end());
        const double n = double(shares.size());
        double weighted = 0.0;
        for (std::size_t i = 0; i < shares.size(); ++i)
            weighted += double(i + 1) * shares[i];
        // Shares of 0.4 and 0.6 give 0.4 + 2 × 0.6 = 1.6, then 2 × 1.6 / 2 - 3 / 2 = 0.1. Equal
        // shares come out at 0, and so does a single position.
        gini_ = 2.0 * weighted / n - (n + 1.0) / n;
    } else {
        totalNotional_ = 0.0;
    }
    markContentDirty();
}

void ConcentrationRiskWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& p = uiPalette();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, p.panelBackground);
    const int w = rect.width() - 20;
    const std::size_t n = positions_.size();
    const bool weighed = totalNotional_ > kTotalFloor;
    const double topShare = weighed && n > 0 ? positions_.front().notional / totalNotional_ : 0.0;
    const double topWeightPct = topShare * 100.0;
    double top5 = 0.0;
    // With fewer than five positions the sum covers them all, and the top-5 weight is 100% as long
    // as the total is above the floor.
    for (std::size_t i = 0; i < std::min<std::size_t>(5, n); ++i)
        top5 += positions_[i].notional;
    const double top5Pct = weighed ? top5 / totalNotional_ * 100.0 : 0.0;
    // The usual 0 to 10,000 scale: 0.52 becomes 5200 points.
    const double hhiPoints = hhi_ * 10000.0;
    // The number of equal positions that would give the same HHI: 0.52 gives about 1.9, and ten
    // equal weights give 10.
    const double effectiveN = hhi_ > 1e-9 ? 1.0 / hhi_ : 0.0;

    QString status;
    QColor statusColor;
    if (n == 0) {
        status = translate(QStringLiteral("NO LIVE FEED · awaiting positions"));
        // Either measure alone is enough for a warning, and the stricter pair is tested first. Ten
        // equal positions have a top weight of 10% and an HHI of 1000, so they pass both levels
        // and count as diversified.
        statusColor = p.textDim;
    } else if (topWeightPct > 30 || hhiPoints > 2500) {
        status = translate(QStringLiteral("HIGHLY CONCENTRATED · single name > 30% or HHI > 2500"));
        statusColor = p.negative;
    } else if (topWeightPct > 15 || hhiPoints > 1500) {
        status = translate(QStringLiteral("MODERATELY CONCENTRATED"));
        statusColor = p.accent;
    } else {
        status = translate(QStringLiteral("WELL DIVERSIFIED"));
        statusColor = p.positive;
    }
    std::vector<dense::StatItem> stats;
    if (n > 0) {
        // Uses the same limits as the status above; a change to one has to be made in both.
        const QColor hhiColor = hhiPoints > 2500 ? p.negative : hhiPoints > 1500 ? p.accent : p.positive;
        const QColor top5Color = top5Pct > 70 ? p.negative : top5Pct > 50 ? p.accent : p.positive;
        stats.push_back({QStringLiteral("HHI"), QString::number(hhiPoints, 'f', 0), hhiColor});
        stats.push_back({translate(QStringLiteral("EFF N")), QString::number(effectiveN, 'f', 1), QColor()});
        stats.push_back({QStringLiteral("TOP-5"), percentText("%.1f%%", top5Pct), top5Color});
    }
    const int y0 = dense::drawPanelHeaderWithStats(painter, rect.width(), QStringLiteral("Concentration Risk"), {},
                                                   stats, status, statusColor);
    // In a very narrow panel only the header is drawn. This return and the next come before
    // painter.save(), so they leave no saved state behind.
    if (w < 120)
        return;
    if (n == 0) {
        dense::drawEmptyState(painter, QRect(10, y0, w, rect.height() - y0),
                              QStringLiteral("No live feed — awaiting positions…"));
        return;
    }

    painter.save();
    painter.setFont(uiFont(8.5, false));
    painter.setPen(p.textMuted);
    drawText(painter, QRect(10, y0, w / 2, 14), Qt::AlignLeft | Qt::AlignVCenter,
                     translate(QStringLiteral("GINI  %1   ·   TOP NAME  %2  (%3%)"))
                         .arg(QString::number(gini_, 'f', 3), positions_.front().symbol,
                              QString::number(topWeightPct, 'f', 1)));
    const int y1 = dense::drawSectionHeader(painter, 10, y0 + 18, w, QStringLiteral("LARGEST WEIGHTS"), 15);
    // 472 is the distance from the left margin at 10 to the end of the weight cell at 482, so the
    // row backgrounds and the rule end with the last column.
    const int tableWidth = std::min(w, 472);
    painter.setFont(uiFont(8.5, true));
    painter.setPen(p.accent);
    drawText(painter, QRect(10, y1, 85, 16), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("Symbol")));
    drawText(painter, QRect(98, y1, 129, 16), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("Sector")));
    drawText(painter, QRect(230, y1, 129, 16), Qt::AlignRight | Qt::AlignVCenter, translate(QStringLiteral("Notional")));
    drawText(painter, QRect(362, y1, 117, 16), Qt::AlignRight | Qt::AlignVCenter, translate(QStringLiteral("Weight %")));
    painter.setPen(QPen(p.hairline, 1));
    painter.drawLine(10, y1 + 16, 10 + tableWidth, y1 + 16);

    for (std::size_t i = 0; i < n; ++i) {
        const int y = y1 + 19 + 17 * int(i);
        // Stops before a row would reach the bottom 18 pixels, where the legend goes. Rows that do
        // not fit are the smallest ones, and they still count in the figures above.
        if (y + 17 > rect.height() - 18)
            break;
        const ConcentrationRow& row = positions_[i];
        dense::paintRowBackground(painter, QRect(10, y, tableWidth, 17), int(i), 0.0, 0);
        const double share = weighed ? row.notional / totalNotional_ : 0.0;
        const double weightPct = share * 100.0;
        const QColor weightColor = weightPct > 20 ? p.negative : weightPct > 10 ? p.accent : p.positive;
        painter.setFont(uiFont(8.5, true));
        painter.setPen(p.accent);
        drawText(painter, QRect(10, y, 85, 17), Qt::AlignLeft | Qt::AlignVCenter, row.symbol.left(8));
        painter.setFont(uiFont(8.5, false));
        painter.setPen(p.magenta);
        drawText(painter, QRect(98, y, 129, 17), Qt::AlignLeft | Qt::AlignVCenter, row.sector);
        painter.setPen(p.textSecondary);
        drawText(painter, QRect(230, y, 129, 17), Qt::AlignRight | Qt::AlignVCenter, dense::formatMoney(row.notional));
        const QRect weightCell(362, y, 120, 17);
        // The bar is relative to the largest position and the text is absolute: with a top weight
        // of 40%, a 20% row is half full and reads 20.00%. The first row is full whenever the
        // total is above the floor.
        dense::fillBarFraction(painter, weightCell.adjusted(2, 2, -2, -2), topShare > 0 ? share / topShare : 0.0,
                               weightColor);
        painter.setFont(uiFont(8.5, true));
        painter.setPen(weightColor);
        drawText(painter, weightCell.adjusted(0, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter,
                         percentText("%.2f%%", weightPct));
    }
    painter.restore();

    dense::drawLegendFooter(painter, rect,
                            QStringLiteral("HHI = Σw² (>2500 concentrated) · effective-N = 1/Σw² · top-5 weight · "
                                           "per-name >20% = oversized · sorted by notional"),
                            {{QStringLiteral("oversized"), p.negative},
                             {QStringLiteral("caution"), p.accent},
                             {QStringLiteral("balanced"), p.positive},
                             {QStringLiteral("sector"), p.magenta}});
}

// Does nothing if either side is missing. Otherwise each model change replaces the window's rows
// with a new snapshot.
void connectConcentrationFeed(ConcentrationRiskWindow* window, PositionsModel* model)
{
    if (!window || !model)
        return;
    const auto feed = [window, model] { window->setPositions(concentrationRowsFrom(model->snapshot())); };
    connectModelChanges(model, window, feed);
    // Run once by hand, so the positions already open appear without waiting for the next change.
    feed();
}

} // namespace veltrane
