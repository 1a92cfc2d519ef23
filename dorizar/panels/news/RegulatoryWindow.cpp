/*
 * Describes a feed of regulatory documents as constants, a list spec and a table tying JSON names
 * to row members, and paints the resulting rows. The constructor hands both constants to the list
 * base, so the code here has no fetching or parsing of its own. Painting reads rows_ and rebuilds
 * rowHits_, the rectangles and links a press is matched against, so the hits describe the latest
 * paint.
 */
#include "panels/news/RegulatoryWindow.h"

#include "ui/InterfaceTexts.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QPainter>

#include <algorithm>

namespace veltrane {
namespace {

constexpr char kRegulatoryPath[] = "/api/panels/regulatory";

const FeedRowFields<RegulatoryItem> kRegulatoryFields{
    {{"date", &RegulatoryItem::date},
     {"agency", &RegulatoryItem::agency},
     {"kind", &RegulatoryItem::kind},
     {"title", &RegulatoryItem::title},
     {"link", &RegulatoryItem::link}},
    {&RegulatoryItem::title},
};

const FeedListSpec kRegulatorySpec{
    .path = kRegulatoryPath,
    .arrayMember = "items",
    .refetchIntervalMs = RegulatoryWindow::kRefetchIntervalMs,
    .fetchOnlyWhileShown = false,
    .minimumSize = {RegulatoryWindow::kMinimumWidth, RegulatoryWindow::kMinimumHeight},
    .emptyStatus = "NO DATA",
    .press = FeedRowPress::OpensLink,
};

// The match is exact and case-sensitive; an empty or unlisted kind falls through to the muted
// colour.
QColor agencyColour(const QString& kind)
{
    const UiPalette& palette = uiPalette();
    if (kind == QLatin1String("rule"))
        return palette.accent;
    if (kind == QLatin1String("proposed"))
        return QColor(201, 144, 51);
    if (kind == QLatin1String("sec"))
        return palette.positive;
    return palette.textMuted;
}

} // namespace

RegulatoryWindow::RegulatoryWindow(EngineHandle* engine, QWidget* parent)
    : FeedListOf(kRegulatorySpec, kRegulatoryFields, engine, parent)
{
}

void RegulatoryWindow::paintContent(QPainter& painter, const QRect& rect)
{
    // Cleared ahead of the early return below, so a paint that draws no rows leaves no stale link
    // from an earlier one.
    rowHits_.clear();
    const int w = rect.width();
    // The date and agency columns widen to their heads, so a longer language's head is never
    // clipped; the document takes the rest.
    const QString dateHead = translate(QStringLiteral("Date"));
    const QString agencyHead = translate(QStringLiteral("Agency"));
    // With both heads narrow the date column is 46 wide, the agency starts at 60 and the document
    // at 112; in a 440-pixel panel that leaves the document 318.
    const int dateWidth = std::max(46, feedColumnHeadWidth(painter, dateHead));
    const int agencyX = 10 + dateWidth + 4;
    const int agencyWidth = std::max(48, feedColumnHeadWidth(painter, agencyHead));
    const int documentX = agencyX + agencyWidth + 4;
    // Wide heads in a narrow panel could push this below zero, hence the floor.
    const int documentWidth = std::max(0, w - 10 - documentX);
    const std::vector<FeedColumn> columns{
        {dateHead, 10, dateWidth, false},
        {agencyHead, agencyX, agencyWidth, false},
        {translate(QStringLiteral("Document")), documentX, documentWidth, false},
    };
    if (!drawFeedTableFrame(painter, rect, QStringLiteral("REGULATORY WIRE"), statusText(), !rows_.empty(),
                            QStringLiteral("Awaiting regulatory feed…"), columns))
        return;

    const UiPalette& palette = uiPalette();
    const auto [rowFont, boldFont] = feedRowFonts(painter);
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    // Stops at the first row that doesn't fit, so rows past the bottom edge get neither paint nor
    // a hit.
    for (int i = 0; i < int(rows_.size()) && feedTableRowFits(rect, i); ++i) {
        const RegulatoryItem& row = rows_[size_t(i)];
        const QRect line = feedTableRowRect(rect, i);
        const int y = line.top();
        if (i % 2 == 0)
            painter.fillRect(line, palette.alternateRow);
        // A row without a link is still drawn, but has no hit to open.
        if (!row.link.isEmpty())
            rowHits_.push_back({line, row.link});

        painter.setFont(rowFont);
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(10, y, dateWidth, kFeedRowHeight), left, feedDashIfEmpty(row.date));

        // The font goes in before the eliding below, because fontMetrics() measures with the
        // painter's current font.
        painter.setFont(boldFont);
        painter.setPen(agencyColour(row.kind));
        // An agency and its document's title as the register gives them.
        drawDataText(painter, QRect(agencyX, y, agencyWidth, kFeedRowHeight), left,
                         painter.fontMetrics().elidedText(row.agency, Qt::ElideRight, agencyWidth));

        painter.setFont(rowFont);
        painter.setPen(palette.textPrimary);
        drawDataText(painter, QRect(documentX, y, documentWidth, kFeedRowHeight), left,
                         painter.fontMetrics().elidedText(row.title, Qt::ElideRight, documentWidth - 4));
    }
}

} // namespace veltrane
