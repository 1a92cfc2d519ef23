/*
 * Polls a JSON feed of bank figures and paints it as a card: a headline ratio, then a table of
 * banks, then a legend. readAnswer turns each answer into the stored ratio and rows, and
 * paintContent draws from those and from the inherited frame_ state without changing them. Values
 * that can be absent carry a flag beside them, so a missing figure is drawn as a dash and not as
 * zero. The headline and the table's ratio column share one colour rule.
 */
#include "panels/rates/BankFinancialsWindow.h"

#include "panels/rates/RatesCards.h"
#include "ui/InterfaceTexts.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>

namespace veltrane {

// The higher limit has to be tested first, or 60 would stop at the accent branch. The colour
// follows the unrounded value while the text is rounded: 54.6 is printed as 55% but still gets the
// accent colour.
QColor uninsuredRatioColor(double percent)
{
    const UiPalette& palette = uiPalette();
    if (percent >= 55)
        return palette.negative;
    if (percent >= 40)
        return palette.accent;
    return palette.textPrimary;
}

// The refresh interval of 21600000 ms is six hours.
BankFinancialsWindow::BankFinancialsWindow(EngineHandle* engine, QWidget* parent)
    : PolledPanel(engine, {kBankFinancialsPath, kRefreshIntervalMs}, parent)
{
    // At 360 wide, w is 340 and the name column still gets 182 pixels beside the fixed-width
    // number columns.
    setMinimumSize(360, 290);
    // Qt no longer clears the widget before a paint, so painting has to cover the whole area or
    // old pixels stay visible.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Replaces the stored figures in place, so an answer without a named bank leaves the table empty
// and returns false. The system ratio is stored even then.
bool BankFinancialsWindow::readAnswer(const QJsonObject& answer)
{
    systemRatio_ = readNumber(answer.value(QStringLiteral("system_uninsured_pct")), &systemRatioKnown_);
    banks_.clear();
    for (const QJsonValue& element : answer.value(QStringLiteral("banks")).toArray()) {
        const QJsonObject object = element.toObject();
        BankFinancialsRow bank;
        bank.name = object.value(QStringLiteral("name")).toString();
        // A row without a name can't be identified in the table, so it is dropped before its
        // numbers are read.
        if (bank.name.isEmpty())
            continue;
        bank.assetT = readNumber(object.value(QStringLiteral("asset_t")));
        bank.uninsuredPct = readNumber(object.value(QStringLiteral("uninsured_pct")), &bank.uninsuredKnown);
        bank.roa = readNumber(object.value(QStringLiteral("roa")), &bank.roaKnown);
        banks_.push_back(bank);
    }
    return !banks_.empty();
}

void BankFinancialsWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const int w = rect.width() - 20;
    const int h = drawCardHeader(painter, rect, palette.appBackground, QStringLiteral("BANK STRESS"),
                                 cardHeaderStatus(frame_.hasData, frame_.lastOkMs, frame_.errorText, frame_.status));
    // Without data the card stops at a notice. Only the offline status gets the message about the
    // feed; any other status reads as still waiting.
    if (!frame_.hasData)
        return drawCardNotice(painter, rect, h,
                              frame_.status == QLatin1String(kFrameOffline)
                                  ? QStringLiteral("Couldn't reach the bank-financials feed")
                                  : QStringLiteral("Awaiting bank call-report data…"));

    const QString headline = systemRatioKnown_ ? QString::asprintf("%.0f%%", systemRatio_) : QStringLiteral("—");
    drawCardText(painter, QRect(10, h + 8, w, 32), Qt::AlignLeft | Qt::AlignVCenter, headline,
                 systemRatioKnown_ ? uninsuredRatioColor(systemRatio_) : palette.textPrimary, 12, 700);
    // Measured with the font the painter holds after the headline is drawn, so a font change
    // between the two would misplace the label that follows it.
    const int headlineWidth = painter.fontMetrics().horizontalAdvance(headline);
    drawCardText(painter, QRect(headlineWidth + 18, h + 20, 160, 18), Qt::AlignLeft | Qt::AlignVCenter,
                 translate(QStringLiteral("UNINSURED DEPOSITS")), palette.textMuted, 10, 700);
    drawCardText(painter, QRect(10, h + 40, w, 12), Qt::AlignLeft | Qt::AlignVCenter,
                 translate(QStringLiteral("avg of the largest banks · the run-risk share · quarterly")), palette.textDim, 8,
                 400);
    // The headings and the rows are placed relative to g, so the table moves as a whole with the
    // section header.
    const int g = dense::drawSectionHeader(painter, 10, h + 58, w, QStringLiteral("LARGEST BANKS"), 15);
    painter.setFont(cardFont(painter, 7, 700));
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(14, g + 1, w - 152, 12), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("BANK")));
    drawText(painter, QRect(w - 142, g + 1, 52, 12), Qt::AlignRight | Qt::AlignVCenter, translate(QStringLiteral("ASSETS")));
    drawText(painter, QRect(w - 86, g + 1, 46, 12), Qt::AlignRight | Qt::AlignVCenter, translate(QStringLiteral("UNINS")));
    drawText(painter, QRect(w - 36, g + 1, 42, 12), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("ROA"));

    // Left edge of the numeric block. The row offsets from c match the heading offsets from w:
    // with w at 340, c is 188 and both c + 66 and w - 86 give 254. Change them together.
    const int c = w - 152;
    constexpr int kFlags = Qt::AlignVCenter;
    for (std::size_t k = 0; k < banks_.size(); ++k) {
        const int y = g + 14 + 16 * static_cast<int>(k);
        // A row is 16 high, so the last one drawn ends at least 17 pixels above the bottom edge,
        // which leaves room for the legend. Banks that don't fit are left out.
        if (y > rect.height() - 33)
            break;
        const BankFinancialsRow& bank = banks_[k];
        dense::paintRowBackground(painter, QRect(10, y, w, 16), static_cast<int>(k), 0, 0);
        // Set again for each row, before the name is elided, because fontMetrics measures with the
        // painter's current font.
        painter.setFont(cardFont(painter, 8, 400));
        painter.setPen(palette.textPrimary);
        // A bank's name as the regulator lists it.
        drawDataText(painter, QRect(14, y, c - 6, 16), kFlags | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(bank.name, Qt::ElideRight, c - 8));
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(c + 10, y, 52, 16), kFlags | Qt::AlignRight, QString::asprintf("$%.2fT", bank.assetT));
        drawCardText(painter, QRect(c + 66, y, 46, 16), kFlags | Qt::AlignRight,
                     bank.uninsuredKnown ? QString::asprintf("%.0f%%", bank.uninsuredPct) : QStringLiteral("—"),
                     bank.uninsuredKnown ? uninsuredRatioColor(bank.uninsuredPct) : palette.textMuted, 8, 700);
        drawCardText(painter, QRect(c + 116, y, 42, 16), kFlags | Qt::AlignRight,
                     bank.roaKnown ? QString::asprintf("%.2f", bank.roa) : QStringLiteral("—"),
                     !bank.roaKnown ? palette.textMuted : bank.roa >= 0 ? palette.textPrimary : palette.negative, 8, 400);
    }
    dense::drawLegendFooter(painter, rect,
                            QStringLiteral("uninsured-deposit ratio = run-risk share · amber > 40% · red > 55%"), {});
}

} // namespace veltrane
