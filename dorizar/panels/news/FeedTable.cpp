/*
 * Supplies the shared drawing and press handling of the feed tables. A paint first calls
 * drawFeedTableFrame and goes on to the rows only when it returns true; the row helpers then place
 * lines below the heads and record the clickable ones as hits. A later press is looked up in those
 * hits, and a link found there passes the scheme check before it is opened. The only state kept
 * here is the replaceable link opener.
 */
#include "panels/news/FeedTable.h"

#include "ui/InterfaceTexts.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QDesktopServices>
#include <QFontMetricsF>
#include <QPainter>
#include <QUrl>

#include <cmath>

namespace veltrane {

// Only weight and size are set; everything else, letter spacing included, comes from the font on
// the painter at the time of the call, so calling this before or after the frame is drawn can give
// different fonts.
FeedRowFonts feedRowFonts(const QPainter& painter)
{
    FeedRowFonts fonts{painter.font(), painter.font()};
    fonts.regular.setWeight(QFont::Normal);
    fonts.regular.setPointSizeF(9);
    fonts.bold = fonts.regular;
    fonts.bold.setWeight(QFont::Bold);
    return fonts;
}

QString feedFailureStatus(bool holdsRows, const QString& reason)
{
    return (holdsRows ? QStringLiteral("STALE — %1") : QStringLiteral("OFFLINE — %1")).arg(reason);
}

namespace {

// Has to match the weight, size and spacing drawFeedTableFrame uses for its heads, otherwise
// feedColumnHeadWidth measures a different text from the one painted.
QFont feedHeadFont(const QPainter& painter)
{
    QFont font = painter.font();
    font.setWeight(QFont::Bold);
    font.setPointSizeF(8);
    font.setLetterSpacing(QFont::PercentageSpacing, 108);
    return font;
}

} // namespace

// Rounds up so that a fraction of a pixel is not cut off: 41.2 gives 42. Measuring against the
// painter's device keeps the result in step with its resolution.
int feedColumnHeadWidth(const QPainter& painter, const QString& header)
{
    // A word space after the head: with the column gap alone two heads read as one phrase.
    return int(std::ceil(QFontMetricsF(feedHeadFont(painter), painter.device()).horizontalAdvance(header + QLatin1Char(' '))));
}

// Leaves its last font and pen on the painter, so a caller sets its own before drawing rows. Title
// is translated here, while the column heads and the empty text are drawn as passed.
bool drawFeedTableFrame(QPainter& painter, const QRect& rect, const QString& title, const QString& statusText,
                        bool holdsRows, const QString& emptyText, const std::vector<FeedColumn>& columns,
                        FeedEmptyText emptyMode)
{
    const UiPalette& palette = uiPalette();
    const int w = rect.width();
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(rect, palette.panelBackground);
    painter.fillRect(QRect(0, 0, w, 26), palette.raisedBackground);

    QFont font = painter.font();
    font.setWeight(QFont::Bold);
    font.setPointSizeF(10);
    font.setLetterSpacing(QFont::PercentageSpacing, 108);
    painter.setFont(font);
    painter.setPen(palette.accent);
    drawText(painter, QRect(10, 0, w - 20, 26), Qt::AlignLeft | Qt::AlignVCenter, translate(title));

    font.setWeight(QFont::Normal);
    font.setPointSizeF(8.5);
    painter.setFont(font);
    painter.setPen(statusText == QLatin1String(kFeedLive) ? palette.statusOk : palette.textMuted);
    drawText(painter, QRect(0, 0, w - 10, 26), Qt::AlignRight | Qt::AlignVCenter, translateDashPair(statusText));

    if (!holdsRows) {
        font.setPointSizeF(9.5);
        painter.setFont(font);
        painter.setPen(palette.textMuted);
        // This mode does not look at the status, so a failure then shows only in the header band.
        if (emptyMode == FeedEmptyText::WrappedAsGiven) {
            drawText(painter, rect.adjusted(24, 0, -24, 0), Qt::AlignCenter | Qt::TextWordWrap, emptyText);
            return false;
        }
        const QString text = statusText.startsWith(QLatin1String("OFFLINE")) ? statusText : emptyText;
        drawText(painter, rect, Qt::AlignCenter, text);
        return false;
    }

    font.setWeight(QFont::Bold);
    font.setPointSizeF(8);
    painter.setFont(font);
    painter.setPen(QColor(0xcf, 0x92, 0x2a));
    for (const FeedColumn& column : columns) {
        const Qt::Alignment align = (column.rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        drawText(painter, QRect(column.x, 30, column.width, 14), align, column.header);
    }
    painter.setPen(palette.hairline);
    painter.drawLine(10, 45, w - 10, 45);
    return true;
}

// Uses only the width of rect, so the table is laid out from the origin; row 2 has its top at 48 +
// 2 * 19 = 86.
QRect feedTableRowRect(const QRect& rect, int row)
{
    return QRect(10, kFeedRowTop + kFeedRowHeight * row, rect.width() - 20, kFeedRowHeight);
}

// The row's bottom may touch the lower edge but not pass it: at height 200 the top may be at most
// 181, so row 7 (48 + 133 = 181) fits and row 8 does not.
bool feedTableRowFits(const QRect& rect, int row)
{
    return kFeedRowTop + kFeedRowHeight * row <= rect.height() - kFeedRowHeight;
}

QString feedDashIfEmpty(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("—") : text;
}

// Appends to hits without clearing, so a caller that keeps the vector between paints must empty it
// first or old rows stay clickable.
void drawFeedKindRows(QPainter& painter, const QRect& rect, const FeedKindColumns& columns,
                      const std::vector<FeedKindRow>& rows, std::vector<RowHit>& hits)
{
    const UiPalette& palette = uiPalette();
    const int w = rect.width();
    // The inset covers everything but the cell, its left offset included: with companyX 300 and an
    // inset of 310 the cell ends 10 px before the right edge.
    const int companyWidth = w - columns.companyRightInset;
    const auto [rowFont, boldFont] = feedRowFonts(painter);
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    for (int i = 0; i < int(rows.size()) && feedTableRowFits(rect, i); ++i) {
        const FeedKindRow& row = rows[size_t(i)];
        const QRect line = feedTableRowRect(rect, i);
        const int y = line.top();
        if (i % 2 == 0)
            painter.fillRect(line, palette.alternateRow);
        if (!row.symbol.isEmpty())
            hits.push_back({line, row.symbol});

        painter.setFont(rowFont);
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(columns.leadX, y, columns.leadWidth, kFeedRowHeight), left, row.lead);

        painter.setFont(row.symbol.isEmpty() ? rowFont : boldFont);
        painter.setPen(row.symbol.isEmpty() ? palette.textMuted : palette.textPrimary);
        // A row's symbol and company as the feed gives them.
        drawDataText(painter, QRect(columns.symbolX, y, columns.symbolWidth, kFeedRowHeight), left,
                         feedDashIfEmpty(row.symbol));

        // Set before the text is elided, because the cut is measured with the painter's current
        // font.
        painter.setFont(boldFont);
        painter.setPen(row.kindColor);
        // The event as the feed words it ("priced at $18"), cut or whole.
        drawDataText(painter, QRect(columns.kindX, y, columns.kindWidth, kFeedRowHeight), left,
                     painter.fontMetrics().elidedText(row.kindText, Qt::ElideRight, columns.kindWidth));

        painter.setFont(rowFont);
        painter.setPen(palette.textPrimary);
        drawDataText(painter, QRect(columns.companyX, y, companyWidth, kFeedRowHeight), left,
                         painter.fontMetrics().elidedText(row.company, Qt::ElideRight, companyWidth));
    }
}

// The result points into the vector, so use it before hits is changed. Where rectangles overlap,
// the earlier one wins.
const RowHit* rowHitAt(const std::vector<RowHit>& hits, const QPoint& point)
{
    for (const RowHit& hit : hits) {
        if (hit.rect.contains(point))
            return &hit;
    }
    return nullptr;
}

void openRowHitLink(const std::vector<RowHit>& hits, const QPoint& point)
{
    if (const RowHit* hit = rowHitAt(hits, point); hit && !hit->key.isEmpty())
        openWebLink(hit->key);
}

namespace {

// Created on first use and empty until one is set; an empty function tests false, which sends
// openWebLink to the desktop service.
WebLinkOpener& webLinkOpenerSlot()
{
    static WebLinkOpener opener;
    return opener;
}

} // namespace

// The host test matters on its own, since an address can have an accepted scheme and still name no
// host.
bool isWebLink(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.isRelative() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// Surrounding blanks are trimmed before parsing, and the warning quotes at most 200 characters so
// that a huge text cannot flood the log. Past the check, the result is whatever the opener or the
// desktop service reports.
bool openWebLink(const QString& link)
{
    const QUrl url(link.trimmed(), QUrl::TolerantMode);
    if (!isWebLink(url)) {
        qWarning("Refused to open a link that is not an http or https address: %s", qPrintable(link.left(200)));
        return false;
    }
    if (const WebLinkOpener& opener = webLinkOpenerSlot())
        return opener(url);
    return QDesktopServices::openUrl(url);
}

// Assigns through the reference to the one shared slot, so it affects every later openWebLink call
// in the process.
void setWebLinkOpener(WebLinkOpener opener)
{
    webLinkOpenerSlot() = std::move(opener);
}

} // namespace veltrane
