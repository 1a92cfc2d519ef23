/*
 * Reads the awards feed's JSON answer into rows and headline texts, and supplies them to the dense
 * tape panel it derives from. readAnswer replaces all of that state at once; the headline, row,
 * footer and waiting text methods only read it. Texts are stored as the feed sent them and
 * translated each time they are asked for, so a stored answer can be shown in another language
 * without a new fetch.
 */
#include "panels/news/AwardTapeWindow.h"

#include "ui/FeedPieces.h"
#include "ui/InterfaceTexts.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QJsonArray>
#include <QPainter>
#include <QRegularExpression>

namespace veltrane {
namespace {

// The row height must agree with the 17 pixel rectangles in paintRow.
const DenseTapeSpec kAwardTapeSpec{
    .refetchIntervalMs = AwardTapeWindow::kRefetchIntervalMs,
    .minimumSize = {AwardTapeWindow::kMinimumWidth, AwardTapeWindow::kMinimumHeight},
    .awaitingText = "Awaiting awards…",
    .offlineText = "Couldn't reach the awards feed",
    .rowHeight = 17,
};

} // namespace

// The feed's count line, "%1 awards · largest %2", refilled in the language shown; any other
// line reads piece by piece.
QString awardSubtitle(const QString& sent)
{
    // Compiled once and kept. "1,234 awards · largest $5.2B" yields "1,234" and "$5.2B"; an amount
    // with a space in it doesn't match and takes the piecewise path.
    static const QRegularExpression form(QStringLiteral("^(\\d[\\d,]*) awards? \u00b7 largest (\\S+)$"));
    const QRegularExpressionMatch match = form.match(sent);
    if (!match.hasMatch())
        return translateFeedPieces(sent);
    // A copy, because remove() edits it in place: "1,234" becomes 1234 for choosing the plural
    // form, while the match still holds the grouped text.
    QString count = match.captured(1);
    // A form without %1 has only %2 left, and a single arg() fills the lowest marker present, so
    // the amount lands there.
    const QString text = countedForm(QStringLiteral("%1 award \u00b7 largest %2"),
                                     QStringLiteral("%1 awards \u00b7 largest %2"), count.remove(u',').toLongLong());
    // The count keeps the feed's digit grouping; Arabic's one and two say it in the word.
    return text.contains(QLatin1String("%1")) ? text.arg(match.captured(1), match.captured(2)) : text.arg(match.captured(2));
}

AwardTapeWindow::AwardTapeWindow(EngineHandle* engine, const QString& endpoint, const QString& bigTitle,
                                 QWidget* parent)
    : DenseTapePanel(kAwardTapeSpec, endpoint, bigTitle, engine, parent)
{
}

// Missing or mistyped keys read as empty. The result is false when no row was kept, but the texts
// are stored even then, since waitingText needs the subtitle in exactly that case.
bool AwardTapeWindow::readAnswer(const QJsonObject& answer)
{
    rows_.clear();
    for (const QJsonValue& element : answer.value(QLatin1String("rows")).toArray()) {
        const QJsonObject item = element.toObject();
        AwardRow row{item.value(QLatin1String("recipient")).toString(), item.value(QLatin1String("agency")).toString(),
                     item.value(QLatin1String("amount_str")).toString()};
        // Only the recipient is required; a row with an empty agency or amount is kept.
        if (!row.recipient.isEmpty())
            rows_.push_back(std::move(row));
    }
    heroText_ = answer.value(QLatin1String("hero_str")).toString();
    heroLabel_ = answer.value(QLatin1String("hero_label")).toString();
    subtitle_ = answer.value(QLatin1String("sub")).toString();
    footer_ = answer.value(QLatin1String("footer")).toString();
    return !rows_.empty();
}

QString AwardTapeWindow::waitingText() const
{
    // An answer without awards says why in its subtitle.
    return subtitle_.isEmpty() ? DenseTapePanel::waitingText() : awardSubtitle(subtitle_);
}

TapeHeadline AwardTapeWindow::headline() const
{
    TapeHeadline headline;
    headline.hero = heroText_;
    headline.heroColor = uiPalette().textPrimary;
    headline.label = translateFeedPieces(heroLabel_);
    headline.labelPoints = 11;
    headline.labelTop = 19;
    headline.subtitle = awardSubtitle(subtitle_);
    headline.section = QStringLiteral("LARGEST AWARDS");
    return headline;
}

// The index must lie within rows_, as it isn't checked. With a contentWidth of 400 the recipient
// spans x 14 to 274, the agency 276 to 350 and the amount 354 to 410, 10 pixels past contentWidth.
void AwardTapeWindow::paintRow(QPainter& painter, int index, int top, int contentWidth) const
{
    const UiPalette& palette = uiPalette();
    const AwardRow& row = rows_[size_t(index)];
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    {
        // The recipient and the agency are named as the awards feed names them.
        const PaintingData data;
        // The font is set before the text is elided, because fontMetrics() measures with the
        // painter's current font. The agency below has its own size and follows the same order.
        painter.setFont(dense::painterFont(painter, 8, 400));
        painter.setPen(palette.textPrimary);
        drawText(painter, QRect(14, top, contentWidth - 140, 17), left,
                 painter.fontMetrics().elidedText(row.recipient, Qt::ElideRight, contentWidth - 142));
        painter.setFont(dense::painterFont(painter, 7.5, 400));
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(contentWidth - 124, top, 74, 17), left,
                 painter.fontMetrics().elidedText(row.agency, Qt::ElideRight, 72));
    }
    // Drawn after the block has closed, so the PaintingData object no longer covers the amount.
    painter.setFont(dense::painterFont(painter, 8, 700));
    painter.setPen(palette.positive);
    drawText(painter, QRect(contentWidth - 46, top, 56, 17), Qt::AlignRight | Qt::AlignVCenter, row.amountText);
}

// The feed's own line: its translation when there is one, else as sent.
TapeFooter AwardTapeWindow::footer() const
{
    return {translateOrKeep(footer_), {}};
}

} // namespace veltrane
