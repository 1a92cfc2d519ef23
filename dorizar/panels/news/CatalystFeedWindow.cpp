/*
 * Describes the catalysts feed to its list base as data, a field table and a spec, and paints the
 * rows that the base holds. The constructor only passes the two tables up; paintContent then works
 * from rows_ and statusText(). Each paint also rebuilds rowHits_, which pairs the rectangle of a
 * drawn row with its ticker, so the press targets follow what is on screen.
 */
#include "panels/news/CatalystFeedWindow.h"

#include "ui/InterfaceTexts.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QPainter>

namespace veltrane {
namespace {

constexpr char kCatalystsPath[] = "/api/panels/catalysts";

const FeedRowFields<CatalystFiling> kCatalystFields{
    {{"ticker", &CatalystFiling::ticker},
     {"company", &CatalystFiling::company},
     {"form", &CatalystFiling::form},
     {"item", &CatalystFiling::item},
     {"kind", &CatalystFiling::kind},
     {"time", &CatalystFiling::time}},
    {&CatalystFiling::company},
};

const FeedListSpec kCatalystSpec{
    .path = kCatalystsPath,
    .arrayMember = "events",
    .refetchIntervalMs = CatalystFeedWindow::kRefetchIntervalMs,
    .fetchOnlyWhileShown = true,
    .minimumSize = {CatalystFeedWindow::kMinimumWidth, CatalystFeedWindow::kMinimumHeight},
    .emptyStatus = "NO FILINGS",
    .retryingLogName = "CatalystFeed",
};

constexpr char kUnreachableText[] =
    "The filings wire is unreachable — it retries on its own; the rest of your duza keeps working.";

} // namespace

// Cuts the text without parsing a date or shifting a time zone: "T14:30:00Z" has its T at index 0,
// and the five characters from index 1 give "14:30".
QString catalystClockTime(const QString& time)
{
    const qsizetype p = time.indexOf(QLatin1Char('T'));
    // The T and the five characters after it need p + 6 characters in all, so a time without a T
    // or cut short gives an empty string.
    if (p < 0 || time.size() < p + 6)
        return {};
    return time.mid(p + 1, 5);
}

CatalystFeedWindow::CatalystFeedWindow(EngineHandle* engine, QWidget* parent)
    : FeedListOf(kCatalystSpec, kCatalystFields, engine, parent)
{
}

void CatalystFeedWindow::paintContent(QPainter& painter, const QRect& rect)
{
    // Emptied ahead of the early return below, so a paint without a table leaves no press targets
    // from the one before.
    rowHits_.clear();
    const int w = rect.width();
    // The filing column starts at 168 and stops 14 pixels short of the right edge: a width of 420
    // gives 238, and 168 + 238 = 406.
    const int filingWidth = w - 182;
    const std::vector<FeedColumn> columns{
        {translate(QStringLiteral("Time")), 10, 40, false},
        {translate(QStringLiteral("Ticker")), 54, 54, false},
        {translate(QStringLiteral("Form")), 112, 52, false},
        {translate(QStringLiteral("Filing")), 168, filingWidth, false},
    };
    const QString emptyText = statusText().startsWith(QLatin1String("OFFLINE"))
                                  ? QString::fromUtf8(kUnreachableText)
                                  : translate(QStringLiteral("Awaiting filings…"));
    if (!drawFeedTableFrame(painter, rect, QStringLiteral("CATALYST FEED"), statusText(), !rows_.empty(), emptyText,
                            columns, FeedEmptyText::WrappedAsGiven))
        return;

    const UiPalette& palette = uiPalette();
    const auto [rowFont, boldFont] = feedRowFonts(painter);
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    for (int i = 0; i < int(rows_.size()) && feedTableRowFits(rect, i); ++i) {
        const CatalystFiling& row = rows_[size_t(i)];
        const QRect line = feedTableRowRect(rect, i);
        const int y = line.top();
        if (i % 2 == 0)
            painter.fillRect(line, palette.alternateRow);

        painter.setFont(rowFont);
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(10, y, 40, kFeedRowHeight), left, feedDashIfEmpty(catalystClockTime(row.time)));

        painter.setFont(row.ticker.isEmpty() ? rowFont : boldFont);
        painter.setPen(row.ticker.isEmpty() ? palette.textMuted : palette.textPrimary);
        // The filer, its ticker and the filing's item as the feed gives them.
        drawDataText(painter, QRect(54, y, 54, kFeedRowHeight), left, feedDashIfEmpty(row.ticker));

        painter.setFont(boldFont);
        painter.setPen(row.kind == QLatin1String("DILUTION") ? palette.negative : palette.accent);
        drawText(painter, QRect(112, y, 52, kFeedRowHeight), left,
                         painter.fontMetrics().elidedText(row.form, Qt::ElideRight, 52));

        painter.setFont(rowFont);
        const QFontMetrics metrics = painter.fontMetrics();
        // With an item to show, a long company name is held to six tenths of the column, 142 of
        // 238 pixels, so the item keeps some room. Without an item the name may take the whole
        // column.
        const int shortWidth = filingWidth * 6 / 10;
        const int companyWidth =
            !row.item.isEmpty() && metrics.horizontalAdvance(row.company) > shortWidth ? shortWidth : filingWidth;
        const QString company = metrics.elidedText(row.company, Qt::ElideRight, companyWidth);
        painter.setPen(palette.textPrimary);
        drawDataText(painter, QRect(168, y, filingWidth, kFeedRowHeight), left, company);
        const int a = metrics.horizontalAdvance(company);
        // The item follows the company after a gap of 8 pixels and is left out unless more than 20
        // pixels remain. With 238 pixels and a name of 142 it gets 88, from x 318 to 406, the
        // column's right edge.
        if (!row.item.isEmpty() && a + 8 < filingWidth - 20) {
            const int itemWidth = filingWidth - a - 8;
            painter.setPen(palette.textMuted);
            drawDataText(painter, QRect(176 + a, y, itemWidth, kFeedRowHeight), left,
                             metrics.elidedText(row.item, Qt::ElideRight, itemWidth));
        }

        // A filing without a ticker is still drawn but gets no hit, as there is no symbol to hand
        // on.
        if (!row.ticker.isEmpty())
            rowHits_.push_back({line, row.ticker});
    }
}

} // namespace veltrane
