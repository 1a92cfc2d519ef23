/*
 * Polls a day's list of credit default swap trades and paints it as a striped table under a title
 * band, with the day in the footer. readAnswer stores the day and rebuilds the trade list, and
 * paintContent draws from both. Colour marks two things: large notionals and the kind of action.
 * The trade list alone decides whether the table and footer appear.
 */
#include "panels/rates/CdsWindow.h"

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

namespace {

// Trades of exactly 25 million count as large.
constexpr double kLargeNotional = 25000000.0;

// Matches by prefix, so longer codes such as NEWT or TERMINATION are caught too. The match is
// case-sensitive, and any other action, an empty one included, is muted.
QColor cdsActionColor(const QString& action)
{
    const UiPalette& palette = uiPalette();
    if (action.startsWith(QLatin1String("NEW")))
        return palette.positive;
    if (action.startsWith(QLatin1String("TERM")))
        return palette.negative;
    return palette.textMuted;
}

} // namespace

CdsWindow::CdsWindow(EngineHandle* engine, QWidget* parent)
    : PolledPanel(engine, {kCdsPath, kRefreshIntervalMs, PanelGeneration::First, FailureWording::EmDash}, parent)
{
    setMinimumSize(380, 240);
    // The background isn't cleared by Qt, so the painting must cover every pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The day is stored first, even if no trade follows. The trades replace the old list in one move,
// and the result is false when none of them names a reference.
bool CdsWindow::readAnswer(const QJsonObject& answer)
{
    date_ = answer.value(QStringLiteral("date")).toString();
    std::vector<CdsTrade> trades;
    for (const QJsonValue& element : answer.value(QStringLiteral("trades")).toArray()) {
        const QJsonObject object = element.toObject();
        CdsTrade trade;
        trade.reference = object.value(QStringLiteral("reference")).toString();
        if (trade.reference.isEmpty())
            continue;
        trade.time = object.value(QStringLiteral("time")).toString();
        trade.product = object.value(QStringLiteral("product")).toString();
        trade.action = object.value(QStringLiteral("action")).toString();
        trade.notional = readNumber(object.value(QStringLiteral("notional")));
        // toBool gives false when the value is absent or isn't a JSON boolean, so a trade counts
        // as capped only on an explicit true.
        trade.capped = object.value(QStringLiteral("capped")).toBool();
        trades.push_back(trade);
    }
    trades_ = std::move(trades);
    return !trades_.empty();
}

void CdsWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const int w = rect.width();
    const int h = rect.height();
    drawTitleBand(painter, rect, QStringLiteral("CDS ACTIVITY MONITOR"), frame_.status, !trades_.empty(),
                  QStringLiteral("Awaiting DTCC credit SDR…"));
    if (trades_.empty())
        return;
    painter.setFont(cardFont(painter, 8, 700));
    painter.setPen(kTitleBandHeadingColor);
    drawText(painter, QRect(10, 30, 42, 14), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("Time")));
    drawText(painter, QRect(56, 30, w - 200, 14), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("Reference")));
    drawText(painter, QRect(w - 140, 30, 74, 14), Qt::AlignRight | Qt::AlignVCenter, translate(QStringLiteral("Notional")));
    drawText(painter, QRect(w - 62, 30, 48, 14), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("Action")));
    painter.setPen(palette.hairline);
    painter.drawLine(10, 45, w - 10, 45);

    // Both fonts are built once, outside the loop. Each row switches between them, because the
    // action column is bold and the others are not.
    const QFont rowFont = cardFont(painter, 9, 400);
    const QFont actionFont = cardFont(painter, 9, 700);
    int y = 48;
    // At the minimum height of 240 the limit is 206, so nine rows fit: the last starts at 48 + 8 *
    // 18 = 192 and ends at 210, clear of the footer at 225.
    for (std::size_t i = 0; i < trades_.size() && y <= h - 34; ++i, y += 18) {
        const CdsTrade& trade = trades_[i];
        // Needed at the start of each row, since the previous row left the bold font set and the
        // reference is elided with the current one.
        painter.setFont(rowFont);
        if (i % 2 == 0)
            painter.fillRect(QRect(10, y, w - 20, 18), palette.alternateRow);
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(10, y, 42, 18), Qt::AlignLeft | Qt::AlignVCenter,
                         trade.time.isEmpty() ? QStringLiteral("—") : trade.time);
        painter.setPen(palette.textPrimary);
        // A reference entity as the trade record names it.
        drawDataText(painter, QRect(56, y, w - 200, 18), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(trade.reference, Qt::ElideRight, w - 202));
        // A notional of zero or less is shown as a dash, and then the plus sign for a capped trade
        // is left out as well.
        const bool sized = trade.notional > 0;
        painter.setPen(sized && trade.notional >= kLargeNotional ? palette.accent : palette.textPrimary);
        drawText(painter, QRect(w - 140, y, 74, 18), Qt::AlignRight | Qt::AlignVCenter,
                         sized ? dense::formatMoney(trade.notional) + (trade.capped ? QStringLiteral("+") : QString())
                               : QStringLiteral("—"));
        // Has to come before the action text is elided, so that the bold width is the one measured
        // against the 48 pixels.
        painter.setFont(actionFont);
        // The colour is picked from the raw action, not the translated text, so it stays the same
        // in every language.
        painter.setPen(cdsActionColor(trade.action));
        drawText(painter, QRect(w - 62, y, 48, 18), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(
                             translateKeyed(trade.action, trade.action + QStringLiteral(" (CDS action)")),
                             Qt::ElideRight, 48));
    }
    // Works on a copy, so date_ keeps the form in which it arrived. YYYY_MM_DD is shown as
    // YYYY-MM-DD.
    QString day = date_;
    day.replace(QLatin1Char('_'), QLatin1Char('-'));
    // The day is filled in after translation, so a translated text must keep the %1 marker.
    drawCardText(painter, QRect(10, h - 15, w - 20, 14), Qt::AlignLeft | Qt::AlignVCenter,
                 translate(QStringLiteral("DTCC credit SDR · %1 · notionals reporting-capped (+)"))
                     .arg(day.isEmpty() ? QStringLiteral("—") : day),
                 palette.textMuted, 8, 400);
}

} // namespace veltrane
