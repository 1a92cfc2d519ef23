/*
 * Reads recent Treasury auctions and paints them as a table under a strip of two summary figures.
 * readAnswer fills the rows, the average and the totals, and paintContent works from those alone.
 * A row's bid-to-cover drives its colour, its bar and its weight, with the two thresholds below
 * shared between colour and weight. The bars use one scale taken from all the rows, so they can be
 * compared down the column.
 */
#include "panels/rates/TreasuryAuctionsWindow.h"

#include "panels/rates/RatesCards.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>

#include <algorithm>

namespace veltrane {

namespace {

// Used for both the colour and the bold weight of a ratio, so the two change at the same figures.
constexpr double kStrongCover = 2.6;
constexpr double kSoftCover = 2.2;

} // namespace

QColor bidToCoverColor(double ratio)
{
    return demandRatioColor(ratio, kStrongCover, kSoftCover);
}

TreasuryAuctionsWindow::TreasuryAuctionsWindow(EngineHandle* engine, QWidget* parent)
    : PolledPanel(engine, {kTreasuryAuctionsPath, kRefreshIntervalMs, PanelGeneration::First, FailureWording::EmDash}, parent)
{
    setMinimumSize(360, 260);
    // With this set Qt does not clear the background, so paintContent has to fill the whole rect
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool TreasuryAuctionsWindow::readAnswer(const QJsonObject& answer)
{
    // The flag keeps a missing average apart from a real 0, since the number alone is 0 in both
    // cases.
    avgBidToCover_ = readNumber(answer.value(QStringLiteral("avg_bid_to_cover")), &hasAvgBidToCover_);
    totalIssuedB_ = readNumber(answer.value(QStringLiteral("total_issued_b")));
    // toInt gives 0 when the count is missing or not a whole number.
    auctionCount_ = answer.value(QStringLiteral("auction_count")).toInt();
    std::vector<TreasuryAuctionRow> rows;
    for (const QJsonValue& element : answer.value(QStringLiteral("auctions")).toArray()) {
        const QJsonObject object = element.toObject();
        TreasuryAuctionRow row;
        row.auctionDate = object.value(QStringLiteral("auction_date")).toString();
        row.type = object.value(QStringLiteral("type")).toString();
        row.term = object.value(QStringLiteral("term")).toString();
        // A row without a date is dropped, while one lacking only figures stays, with 0 in their
        // place.
        if (row.auctionDate.isEmpty())
            continue;
        row.offeringAmountB = readNumber(object.value(QStringLiteral("offering_amount_b")));
        row.highYieldPct = readNumber(object.value(QStringLiteral("high_yield_pct")));
        row.bidToCover = readNumber(object.value(QStringLiteral("bid_to_cover")));
        row.indirectPct = readNumber(object.value(QStringLiteral("indirect_pct")));
        rows.push_back(row);
    }
    rows_ = std::move(rows);
    return !rows_.empty();
}

void TreasuryAuctionsWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const int w = rect.width();
    const int h = rect.height();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, palette.appBackground);
    const bool held = !rows_.empty();
    const dense::ColoredText status =
        cardHeaderStatus(held && frame_.status == QLatin1String(kFrameLive), frame_.lastOkMs, frame_.errorText, frame_.status);
    // Both labels are set before any data is held, so the strip keeps its two entries with blank
    // values while waiting.
    std::vector<dense::StatItem> stats = {{QStringLiteral("AVG BTC"), QString(), QColor()},
                                          {QStringLiteral("90D ISSUANCE"), QString(), QColor()}};
    if (held) {
        // A missing average is no demand figure at all, not a failed auction.
        stats[0] = hasAvgBidToCover_
                       ? dense::StatItem{stats[0].label, QString::asprintf("%.2f", avgBidToCover_), bidToCoverColor(avgBidToCover_)}
                       : dense::StatItem{stats[0].label, QStringLiteral("—"), palette.textMuted};
        // The total is held in billions and formatMoney is given dollars: 2.5 is passed as
        // 2500000000.
        stats[1].value = dense::formatMoney(totalIssuedB_ * 1e9);
        stats[1].color = palette.textPrimary;
    }
    dense::drawPanelHeaderWithStats(painter, w, QStringLiteral("TREASURY AUCTIONS"), QString(), stats, status.text,
                                    status.color);
    // The header's result is not used here: 37, 45 and 62 are fixed offsets from the top, so they
    // must be moved together if the header's height changes.
    if (!held)
        return drawCardNotice(painter, rect, 37,
                              frame_.status.startsWith(QLatin1String(kFrameOffline)) ? frame_.status
                                                                                    : QStringLiteral("Awaiting Treasury auction data…"));

    dense::drawSectionHeader(painter, 10, 45, w - 20, QStringLiteral("RECENT AUCTIONS (most recent first)"), 15);
    // The scale starts at 1.5 to 2.8 and can only widen, so a few similar auctions do not look far
    // apart. A ratio of 0 is left out, or it would drag the low end down to 0.
    double lo = 1.5;
    double hi = 2.8;
    for (const TreasuryAuctionRow& row : rows_) {
        if (row.bidToCover > 0) {
            lo = std::min(lo, row.bidToCover);
            hi = std::max(hi, row.bidToCover);
        }
    }
    const double span = hi > lo ? hi - lo : 1.0;
    int y = 62;
    int index = 0;
    for (const TreasuryAuctionRow& row : rows_) {
        // A row is drawn only if it ends above the bottom 17 px; at the minimum height of 260 that
        // makes eight rows.
        if (y + 21 > h - 17)
            break;
        dense::paintRowBackground(painter, QRect(10, y, w - 20, 21), index++, 0, 0);
        // Cuts the first five characters, so "2024-03-12" shows as "03-12"; a text of five
        // characters or fewer shows as nothing.
        drawCardText(painter, QRect(10, y, 56, 21), Qt::AlignLeft | Qt::AlignVCenter, row.auctionDate.mid(5),
                     palette.textMuted, 8.5, 400);
        painter.setPen(palette.textPrimary);
        // The feed names the security by kind and tenor ("Bill", "13-Week"); both read in the language shown.
        const QString& tenor = row.term;
        const QString type = translateKeyed(row.type, row.type + QStringLiteral(" (Treasury security)"));
        const QString security = QStringLiteral("%1 %2").arg(type, translateWithNumber(tenor));
        // The name is the one column that stretches, ending 4 px before the yield column. It is
        // elided to 2 px less than its box, or a long name would run into the yield; at a width of
        // 360 it has 54 px.
        drawText(painter, QRect(70, y, w - 304, 21), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(security, Qt::ElideRight, w - 306));
        drawText(painter, QRect(w - 230, y, 60, 21), Qt::AlignRight | Qt::AlignVCenter,
                         QString::asprintf("%.2f%%", row.highYieldPct));
        const QRect cover(w - 166, y, 78, 21);
        const QColor coverColor = bidToCoverColor(row.bidToCover);
        // With covers of 2.40 and 3.10 the scale is 1.5 to 3.10, and 2.40 fills 0.9 / 1.6, about
        // 56 percent. A ratio that itself sets the low end gets an empty bar.
        const double fraction = row.bidToCover > 0 ? std::clamp((row.bidToCover - lo) / span, 0.0, 1.0) : 0.0;
        dense::fillBarFraction(painter, cover.adjusted(2, 2, -2, -2), fraction, coverColor);
        // Judged on the unrounded ratio: 2.598 prints as 2.60 but stays in regular weight.
        const bool decided = row.bidToCover >= kStrongCover || row.bidToCover < kSoftCover;
        drawCardText(painter, cover, Qt::AlignCenter, QString::asprintf("%.2f", row.bidToCover), coverColor, 8.5,
                     decided ? 700 : 400);
        const QRect indirect(w - 88, y, 78, 21);
        // The percentage becomes a fraction, 65 giving 0.65. Only the shading is clamped; the text
        // prints the figure as it was read.
        dense::fillHeatCell(painter, indirect.adjusted(2, 2, -2, -2), std::clamp(row.indirectPct / 100.0, 0.0, 1.0));
        drawCardText(painter, indirect, Qt::AlignCenter, QString::asprintf("%.0f%%", row.indirectPct),
                     palette.textPrimary, 8.5, 400);
        y += 21;
    }
    // The count comes from the answer's own field, not from the rows held or drawn, so it may
    // differ from what the table shows.
    dense::drawLegendFooter(painter, rect,
                            auctionsFooterText(auctionCount_),
                            {{translate(QStringLiteral("strong")), palette.positive},
                             {translate(QStringLiteral("soft")), palette.negative}},
                            true);
}

QString auctionsFooterText(int auctions)
{
    return translateCount(QStringLiteral("B/C = demand · Ind% = foreign · %1 auction/90d"),
                          QStringLiteral("B/C = demand · Ind% = foreign · %1 auctions/90d"), auctions);
}

} // namespace veltrane
