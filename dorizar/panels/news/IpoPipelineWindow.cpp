/*
 * Draws the filings as a dated table, with the event coloured by its kind. FeedListOf gets the
 * route and field table from here and supplies rows_; paintContent turns those rows into display
 * rows and leaves the drawing and the press areas to drawFeedKindRows.
 */
#include "panels/news/IpoPipelineWindow.h"

#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QDate>
#include <QPainter>

namespace veltrane {
namespace {

constexpr char kIpoPipelinePath[] = "/api/panels/ipo-pipeline";

const FeedRowFields<IpoPipelineRow> kIpoFields{
    {{"date", &IpoPipelineRow::date},
     {"ticker", &IpoPipelineRow::ticker},
     {"company", &IpoPipelineRow::company},
     {"event", &IpoPipelineRow::event},
     {"kind", &IpoPipelineRow::kind}},
    {&IpoPipelineRow::company},
};

const FeedListSpec kIpoSpec{
    .path = kIpoPipelinePath,
    .arrayMember = "rows",
    .refetchIntervalMs = IpoPipelineWindow::kRefetchIntervalMs,
    .fetchOnlyWhileShown = false,
    .minimumSize = {IpoPipelineWindow::kMinimumWidth, IpoPipelineWindow::kMinimumHeight},
    .emptyStatus = "NO DATA",
};

} // namespace

// Compares lower-case codes exactly. A kind not listed here, an empty one included, takes the
// muted colour.
QColor ipoKindColor(const QString& kind)
{
    const UiPalette& palette = uiPalette();
    if (kind == QLatin1String("ipo") || kind == QLatin1String("spinoff"))
        return palette.positive;
    if (kind == QLatin1String("ma"))
        return palette.accent;
    if (kind == QLatin1String("withdrawn"))
        return palette.negative;
    return palette.textMuted;
}

QString ipoDateLabel(const QString& text)
{
    // Text that does not parse, such as "TBD" or an empty string, gives an invalid date and is
    // returned untouched.
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? localizedDate(date, QStringLiteral("MMM d")) : text;
}

IpoPipelineWindow::IpoPipelineWindow(EngineHandle* engine, QWidget* parent)
    : FeedListOf(kIpoSpec, kIpoFields, engine, parent)
{
}

void IpoPipelineWindow::paintContent(QPainter& painter, const QRect& rect)
{
    // Must come before the early return, or an emptied table would still answer presses on its old
    // rows.
    rowHits_.clear();
    const int w = rect.width();
    const std::vector<FeedColumn> columns{
        {translate(QStringLiteral("Date")), 10, 48, false},
        {translate(QStringLiteral("Ticker")), 62, 56, false},
        {translate(QStringLiteral("Event")), 122, 88, false},
        {translate(QStringLiteral("Company")), 214, w - 228, false},
    };
    if (!drawFeedTableFrame(painter, rect, QStringLiteral("IPO / M&A PIPELINE"), statusText(), !rows_.empty(),
                            QStringLiteral("No filings in window"), columns))
        return;
    std::vector<FeedKindRow> drawn;
    drawn.reserve(rows_.size());
    for (const IpoPipelineRow& row : rows_)
        drawn.push_back({ipoDateLabel(row.date), row.ticker, row.event, ipoKindColor(row.kind), row.company});
    // The numbers repeat the column edges and widths given to the frame above, so both lists must
    // change together. The last, 228, is what is taken off w for Company: at w = 440 it is 212
    // wide, from 214 to 426.
    drawFeedKindRows(painter, rect, {10, 48, 62, 56, 122, 88, 214, 228}, drawn, rowHits_);
}

} // namespace veltrane
