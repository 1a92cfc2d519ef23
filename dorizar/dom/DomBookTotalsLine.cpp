/*
 * Adds up the bid and ask peaks of the rows and writes them as a footer line with a bar split by
 * their ratio. paint takes its numbers from of on every call and keeps nothing in between. It lays
 * the line out from left to right, each piece starting where the measured text before it ends.
 */
#include "dom/DomBookTotalsLine.h"

#include "dom/DomPalette.h"
#include "dom/LadderTextImages.h"
#include "ui/ArgbColor.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QPainter>

namespace veltrane {

namespace {

constexpr uint32_t kFooterDivider = 0xff4a4a52u;

QColor alphaOf(uint32_t argb, int alpha)
{
    QColor color = argbColor(argb);
    color.setAlpha(alpha);
    return color;
}

} // namespace

DomBookTotals DomBookTotalsLine::of(const std::vector<DomRow>& rows)
{
    DomBookTotals totals;
    for (const DomRow& row : rows) {
        // Summed in 64 bits, since many rows of 32-bit peaks could exceed 32 bits.
        totals.bids += row.bidPeak;
        totals.asks += row.askPeak;
    }
    // With nothing on either side the division would be by zero, so the default share of 50 stays.
    if (totals.bids + totals.asks > 0)
        totals.bidShare = 100.0 * double(totals.bids) / double(totals.bids + totals.asks);
    return totals;
}

void DomBookTotalsLine::paint(QPainter& painter, const std::vector<DomRow>& rows, int surfaceWidth, int surfaceHeight,
                              LadderTextImages& textImages)
{
    const DomBookTotals totals = of(rows);
    const uint64_t bids = totals.bids;
    const uint64_t asks = totals.asks;
    const double share = totals.bidShare;
    const UiPalette& palette = uiPalette();
    const SkFont font = makeMonoSkFont(9, false);
    const double baseline = surfaceHeight - 4;
    const QString bidText = translate(QStringLiteral("BID %1 · %2%"))
                                .arg(QString::number(static_cast<unsigned long long>(bids)), QString::number(share, 'f', 0));
    const QString askText = translate(QStringLiteral("%1% · ASK %2"))
                                .arg(QString::number(100.0 - share, 'f', 0), QString::number(static_cast<unsigned long long>(asks)));
    textImages.drawShaped(painter, bidText, 8, baseline, font, palette.positive.rgba());
    // The text's width changes with its digits, so the divider and the ask text are placed from
    // the measured advance, not at fixed positions.
    const double e = 8 + textImages.shapedAdvance(bidText, font);
    textImages.drawShaped(painter, QStringLiteral("|"), e + 6, baseline, font, kFooterDivider);
    textImages.drawShaped(painter, askText, e + 16, baseline, font, palette.negative.rgba());
    const double x0 = e + 16 + textImages.shapedAdvance(askText, font) + 14;
    const double x1 = surfaceWidth - 10;
    // The bar needs more than 60 pixels between the ask text and the right margin, and at least
    // one size to compare.
    if (!(x1 - x0 > 60 && bids + asks > 0))
        return;
    const double barY = baseline - 6.5;
    // With x0 = 200, x1 = 400 and a share of 75 the split is at 350: 150 pixels for the bids, 50
    // for the asks.
    const double split = x0 + share / 100 * (x1 - x0);
    painter.fillRect(QRectF(x0, barY, split - x0, 4), alphaOf(DomPalette::buyStrong, 200));
    painter.fillRect(QRectF(split, barY, x1 - split, 4), alphaOf(DomPalette::sellStrong, 200));
    painter.fillRect(QRectF(split - 0.5, barY - 1, 1, 6), QColor(255, 255, 255, 210));
}

} // namespace veltrane
