/*
 * Feeds the speech list from a field table and a spec handed to the list base, and paints it with
 * its own layout instead of the shared feed table frame. A paint goes from the header pill to
 * either an empty state or the table, whose column widths are measured from the texts before
 * anything is placed. The rows that fit are drawn and recorded in rowHits_ with their links, and
 * the footer then reports how many of the loaded speeches are shown.
 */
#include "panels/news/CentralBankWindow.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

constexpr char kCentralBanksPath[] = "/api/panels/central-banks";
// Least widths in pixels for the date and speaker columns; paintContent widens them when the
// measured text needs more.
constexpr int kDateColumnWidth = 46;
constexpr int kSpeakerColumnWidth = 128;
constexpr int kColumnGap = 4;

const FeedRowFields<CentralBankSpeech> kSpeechFields{
    {{"speaker", &CentralBankSpeech::speaker},
     {"topic", &CentralBankSpeech::topic},
     {"date", &CentralBankSpeech::date},
     {"link", &CentralBankSpeech::link}},
    {&CentralBankSpeech::topic},
};

const FeedListSpec kCentralBankSpec{
    .path = kCentralBanksPath,
    .arrayMember = "speeches",
    .refetchIntervalMs = CentralBankWindow::kRefetchIntervalMs,
    .fetchOnlyWhileShown = false,
    .minimumSize = {CentralBankWindow::kMinimumWidth, CentralBankWindow::kMinimumHeight},
    .emptyStatus = "NO DATA",
    .press = FeedRowPress::OpensLink,
};

} // namespace

CentralBankWindow::CentralBankWindow(EngineHandle* engine, QWidget* parent)
    : FeedListOf(kCentralBankSpec, kSpeechFields, engine, parent)
{
}

void CentralBankWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const int w = rect.width();
    const int h = rect.height();
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(rect, palette.panelBackground);
    // Cleared before the empty state can return, so links of rows no longer drawn do not stay
    // pressable.
    rowHits_.clear();

    // The pill is worked out anew at each paint from the last success time, the error text and the
    // current clock.
    const dense::ColoredText pill =
        panelStatusPill(frame_.lastOkMs, !rows_.empty(), frame_.errorText, QDateTime::currentMSecsSinceEpoch());
    const int headerBottom =
        dense::drawPanelHeader(painter, w, QStringLiteral("CENTRAL BANK MONITOR"), pill.text, pill.color);
    if (rows_.empty()) {
        // When the feed is offline the status text itself is shown, so the reader sees that
        // wording instead of a message that suggests data is on its way.
        const QString text = statusText().startsWith(QLatin1String("OFFLINE"))
                                 ? statusText()
                                 : QStringLiteral("Awaiting central-bank feed…");
        dense::drawEmptyState(painter, rect.adjusted(16, headerBottom, -16, 0), text);
        return;
    }
    const int y1 = dense::drawSectionHeader(painter, 10, headerBottom + 4, w - 20, QStringLiteral("POLICY SPEECH STREAM"), 15);

    QFont font = painter.font();
    font.setWeight(QFont::Bold);
    font.setPointSizeF(8);
    painter.setFont(font);
    painter.setPen(palette.accentPressed);
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    QFont rowFont = font;
    rowFont.setPointSizeF(9);
    rowFont.setWeight(QFont::Normal);
    QFont speakerFont = rowFont;
    speakerFont.setWeight(QFont::Bold);

    // The date and speaker columns widen to their head and the dates they hold, so a longer
    // language's head or a longer date format is never clipped; a head keeps a word space
    // before the next one, or the two read as one phrase.
    const QString dateHead = translate(QStringLiteral("Date"));
    const QString speakerHead = translate(QStringLiteral("Speaker"));
    // Measured against the painter's device and with the fonts used for drawing, since widths
    // taken for another resolution or weight would not match the painted text.
    const QFontMetricsF headMetrics(font, painter.device());
    const QFontMetricsF rowMetrics(rowFont, painter.device());
    const auto headRoom = [&](const QString& head) { return headMetrics.horizontalAdvance(head + QLatin1Char(' ')); };
    qreal widestDate = headRoom(dateHead);
    // Looks at every loaded row, not just those that fit, so the columns do not shift when the
    // panel's height changes.
    for (const CentralBankSpeech& row : rows_)
        widestDate = std::max(widestDate, rowMetrics.horizontalAdvance(feedDashIfEmpty(row.date)));
    // Rounded up, because cutting off the fraction could leave the column a pixel too narrow for
    // its widest text.
    const int dateWidth = std::max(kDateColumnWidth, int(std::ceil(widestDate)));
    const int speakerX = 10 + dateWidth + kColumnGap;
    const int speakerWidth =
        std::max(kSpeakerColumnWidth, int(std::ceil(headRoom(speakerHead))));
    const int speechX = speakerX + speakerWidth + kColumnGap;
    // Takes what is left up to the 10 pixel margin. With both columns at their least widths the
    // speech starts at 10 + 46 + 4 + 128 + 4 = 192, which leaves 218 of 420 pixels; the floor of 0
    // covers columns that use up the line.
    const int speechWidth = std::max(0, w - 10 - speechX);

    drawText(painter, QRect(10, y1 + 1, dateWidth, 14), left, dateHead);
    drawText(painter, QRect(speakerX, y1 + 1, speakerWidth, 14), left, speakerHead);
    drawText(painter, QRect(speechX, y1 + 1, speechWidth, 14), left, translate(QStringLiteral("Speech")));
    painter.setPen(palette.hairline);
    painter.drawLine(10, y1 + 16, w - 10, y1 + 16);
    int drawn = 0;
    for (const CentralBankSpeech& row : rows_) {
        const int y = y1 + 19 + 19 * drawn;
        // Keeps the bottom 17 pixels for the footer: at a height of 260 a row must end at 243 or
        // above.
        if (y + 19 > h - 17)
            break;
        const QRect line(10, y, w - 20, 19);
        dense::paintRowBackground(painter, line, drawn, 0, 0);
        // Only drawn rows get here, and a speech without a link is shown but cannot be pressed.
        if (!row.link.isEmpty())
            rowHits_.push_back({line, row.link});
        painter.setFont(rowFont);
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(10, y, dateWidth, 19), left, feedDashIfEmpty(row.date));
        painter.setFont(speakerFont);
        painter.setPen(palette.textPrimary);
        drawText(painter, QRect(speakerX, y, speakerWidth, 19), left,
                         painter.fontMetrics().elidedText(row.speaker, Qt::ElideRight, speakerWidth - 2));
        painter.setFont(rowFont);
        painter.setPen(palette.textSecondary);
        drawText(painter, QRect(speechX, y, speechWidth, 19), left,
                         painter.fontMetrics().elidedText(row.topic, Qt::ElideRight, speechWidth - 4));
        ++drawn;
    }

    // Counts all loaded speeches and adds the drawn number only when some did not fit, as in "12
    // speeches · 8 shown · click a row to open".
    QString caption = translateCount(QStringLiteral("%1 speech"), QStringLiteral("%1 speeches"), qint64(rows_.size()));
    if (drawn < int(rows_.size()))
        caption += translate(QStringLiteral(" · %1 shown")).arg(drawn);
    caption += translate(QStringLiteral(" · click a row to open"));
    dense::drawLegendFooter(painter, rect, caption, {}, true);
}

} // namespace veltrane
