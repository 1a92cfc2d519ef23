/*
 * Reads Treasury buyback operations and paints a headline of the par redeemed and its demand, with
 * a table of operations beneath. readAnswer shortens the security names, stores rows and totals,
 * and decides whether the panel is live. paintContent draws the headline and table only while it
 * is, and a notice otherwise. The headline's demand is worked out here from the totals, whereas
 * each row's ratio is taken from the answer.
 */
#include "panels/rates/TreasuryBuybacksWindow.h"

#include "panels/rates/RatesCards.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>

namespace veltrane {

// The tests run in order and the first match wins, so a text holding both "Nominal" and
// "Inflation" becomes "Coupons". The short "TIPS" also matters to paintContent, which compares
// against it to choose the colour.
QString buybackSecurityShortName(const QString& securityType)
{
    if (securityType.contains(QLatin1String("Nominal")))
        return QStringLiteral("Coupons");
    if (securityType.contains(QLatin1String("Inflation")) || securityType == QLatin1String("TIPS"))
        return QStringLiteral("TIPS");
    if (securityType.contains(QLatin1String("Floating")))
        return QStringLiteral("FRN");
    return securityType;
}

// Exactly 2 is already positive and exactly 1 still has the text colour, while 0.99 is negative.
QColor buybackDemandColor(double ratio)
{
    return demandRatioColor(ratio, 2, 1);
}

TreasuryBuybacksWindow::TreasuryBuybacksWindow(EngineHandle* engine, QWidget* parent)
    : PolledPanel(engine, {kTreasuryBuybacksPath, kRefreshIntervalMs}, parent)
{
    setMinimumSize(380, 280);
    // Qt leaves the background uncleared, so drawCardHeader's fill of the panel is what removes
    // the previous picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// 12 offered against 4 redeemed gives 3. The 0 returned without redemptions avoids a division by
// zero and tells paintContent to leave the demand text out.
double TreasuryBuybacksWindow::demandRatio() const
{
    return totalRedeemedB_ > 0 ? totalOfferedB_ / totalRedeemedB_ : 0.0;
}

bool TreasuryBuybacksWindow::readAnswer(const QJsonObject& answer)
{
    // The members are overwritten as the answer is read, so one that turns out not to be live
    // still replaces the earlier rows and totals.
    operations_.clear();
    for (const QJsonValue& element : answer.value(QStringLiteral("operations")).toArray()) {
        const QJsonObject object = element.toObject();
        BuybackOp op;
        op.date = object.value(QStringLiteral("date")).toString();
        if (op.date.isEmpty())
            continue;
        op.securityType = buybackSecurityShortName(object.value(QStringLiteral("security_type")).toString());
        op.maturityBucket = object.value(QStringLiteral("maturity_bucket")).toString();
        op.offeredB = readNumber(object.value(QStringLiteral("offered_b")));
        op.redeemedB = readNumber(object.value(QStringLiteral("redeemed_b")));
        // hasRatio keeps an absent ratio apart from a real 0; the table shows a dash for the first
        // and "0.0×" for the second.
        op.ratio = readNumber(object.value(QStringLiteral("ratio")), &op.hasRatio);
        operations_.push_back(op);
    }
    latestDate_ = answer.value(QStringLiteral("latest_date")).toString();
    totalOfferedB_ = readNumber(answer.value(QStringLiteral("total_offered_b")));
    totalRedeemedB_ = readNumber(answer.value(QStringLiteral("total_redeemed_b")));
    // Being live takes both the answer's own word and at least one dated operation, so the table
    // is never painted empty.
    live_ = answer.value(QStringLiteral("data_state")).toString() == QLatin1String("live") && !operations_.empty();
    return live_;
}

void TreasuryBuybacksWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const int h = drawCardHeader(painter, rect, palette.appBackground, QStringLiteral("TREASURY BUYBACKS"),
                                 cardHeaderStatus(live_, frame_.lastOkMs, frame_.errorText, frame_.status));
    if (!live_)
        return drawCardNotice(painter, rect, h,
                              frame_.status == QLatin1String(kFrameOffline) ? QStringLiteral("Couldn't reach the buyback feed")
                                                                           : QStringLiteral("Awaiting buyback operations…"));

    // The content has a 10 px margin on each side, and maturity takes what the fixed columns
    // leave. With a rect 380 wide, width is 360 and maturity gets 130 px, from 100 to 230, where
    // the offer column starts.
    const int width = rect.width() - 20;
    const int maturityWidth = width - 230;
    const double demand = demandRatio();
    // The fields are filled by position, so 12 and 2 have to be spelled out to reach the caption
    // after them. The translated demand text serves as the format itself, so each translation must
    // keep its %.1f; asprintf reads that format as UTF-8.
    drawCardHeadline(painter, h + 8, width,
                     {QString::asprintf("$%.1fB", totalRedeemedB_),
                      demand > 0 ? QString::asprintf(translate(QStringLiteral("%.1f× demand")).toUtf8().constData(), demand)
                                 : QString(),
                      buybackDemandColor(demand), 12, 2,
                      translate(QStringLiteral("par redeemed · latest operation %1")).arg(latestDate_)});
    const int bandBottom = dense::drawSectionHeader(painter, 10, h + 58, width, QStringLiteral("RECENT OPERATIONS"), 15);

    const int headingY = bandBottom + 1;
    painter.setFont(cardFont(painter, 7, 700));
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(10, headingY, 38, 12), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("DATE")));
    drawText(painter, QRect(48, headingY, 52, 12), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("TYPE")));
    drawText(painter, QRect(100, headingY, maturityWidth, 12), Qt::AlignLeft | Qt::AlignVCenter,
                     translate(QStringLiteral("MATURITY")));
    drawText(painter, QRect(width - 130, headingY, 46, 12), Qt::AlignRight | Qt::AlignVCenter,
                     translate(QStringLiteral("OFFER")));
    drawText(painter, QRect(width - 80, headingY, 46, 12), Qt::AlignRight | Qt::AlignVCenter,
                     translate(QStringLiteral("REDEEM")));
    drawText(painter, QRect(width - 30, headingY, 40, 12), Qt::AlignRight | Qt::AlignVCenter,
                     translate(QStringLiteral("RATIO")));

    // The headings end 13 px below the band, so the first row starts just under them.
    int y = bandBottom + 14;
    constexpr int kFlags = Qt::AlignVCenter;
    for (std::size_t i = 0; i < operations_.size(); ++i, y += 17) {
        // The 34 px are one 17 px row and 17 px kept free at the bottom. At a height of 280 the
        // last row can start at 246.
        if (y > rect.height() - 34)
            break;
        const BuybackOp& op = operations_[i];
        dense::paintRowBackground(painter, QRect(10, y, width, 17), static_cast<int>(i), 0, 0);
        drawCardText(painter, QRect(10, y, 38, 17), kFlags | Qt::AlignLeft, shortDayText(op.date), palette.textDim, 8,
                     400);
        // This works on the short name stored by readAnswer; the long name from the answer would
        // not match.
        painter.setPen(op.securityType == QLatin1String("TIPS") ? palette.magenta : palette.textMuted);
        drawText(painter, QRect(48, y, 52, 17), kFlags | Qt::AlignLeft, op.securityType);
        painter.setPen(palette.textPrimary);
        drawText(painter, QRect(100, y, maturityWidth - 4, 17), kFlags | Qt::AlignLeft, op.maturityBucket);
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(width - 130, y, 46, 17), kFlags | Qt::AlignRight, QString::asprintf("%.1f", op.offeredB));
        painter.setPen(palette.textPrimary);
        drawText(painter, QRect(width - 80, y, 46, 17), kFlags | Qt::AlignRight, QString::asprintf("%.1f", op.redeemedB));
        // The column ends at width + 10, which is 10 px inside the right edge, because width
        // already leaves out both margins.
        drawCardText(painter, QRect(width - 30, y, 40, 17), kFlags | Qt::AlignRight,
                     op.hasRatio ? QString::asprintf("%.1f×", op.ratio) : QStringLiteral("—"),
                     op.hasRatio ? buybackDemandColor(op.ratio) : palette.textMuted, 8, 700);
    }
    dense::drawLegendFooter(painter, rect, QStringLiteral("par offered vs redeemed ($B) · ratio = offered ÷ redeemed (demand)"),
                            {{QStringLiteral("strong"), palette.positive}, {QStringLiteral("soft"), palette.negative}});
}

} // namespace veltrane
