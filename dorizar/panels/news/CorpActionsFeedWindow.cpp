/*
 * Hands the list base a field table and a spec for the corporate actions feed, then paints the
 * rows it holds through the shared table helpers. paintContent draws the frame first, turns each
 * feed row into a display row whose colour comes from corpActionKindColor, and leaves the drawing
 * and the filling of rowHits_ to drawFeedKindRows.
 */
#include "panels/news/CorpActionsFeedWindow.h"

#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QPainter>

namespace veltrane {
namespace {

constexpr char kCorpActionsPath[] = "/api/panels/corp-actions-feed";

const FeedRowFields<CorpActionRow> kCorpActionFields{
    {{"time", &CorpActionRow::time},
     {"symbol", &CorpActionRow::symbol},
     {"company", &CorpActionRow::company},
     {"action", &CorpActionRow::action},
     {"kind", &CorpActionRow::kind}},
    {&CorpActionRow::action, &CorpActionRow::company},
};

const FeedListSpec kCorpActionsSpec{
    .path = kCorpActionsPath,
    .arrayMember = "rows",
    .refetchIntervalMs = CorpActionsFeedWindow::kRefetchIntervalMs,
    .fetchOnlyWhileShown = true,
    .minimumSize = {CorpActionsFeedWindow::kMinimumWidth, CorpActionsFeedWindow::kMinimumHeight},
    .emptyStatus = "NONE",
};

} // namespace

// Matches the feed's kind exactly, case included; an empty or unlisted kind falls through to the
// muted colour.
QColor corpActionKindColor(const QString& kind)
{
    const UiPalette& palette = uiPalette();
    if (kind == QLatin1String("revsplit"))
        return palette.negative;
    if (kind == QLatin1String("fwdsplit") || kind == QLatin1String("dist"))
        return palette.positive;
    if (kind == QLatin1String("cusip") || kind == QLatin1String("mna"))
        return palette.accent;
    return palette.textMuted;
}

CorpActionsFeedWindow::CorpActionsFeedWindow(EngineHandle* engine, QWidget* parent)
    : FeedListOf(kCorpActionsSpec, kCorpActionFields, engine, parent)
{
}

void CorpActionsFeedWindow::paintContent(QPainter& painter, const QRect& rect)
{
    // Cleared before the frame can end the paint, so no hits outlast the rows they belonged to.
    rowHits_.clear();
    const int w = rect.width();
    const std::vector<FeedColumn> columns{
        {translate(QStringLiteral("Time")), 10, 42, false},
        {translate(QStringLiteral("Symbol")), 56, 60, false},
        {translate(QStringLiteral("Action")), 120, 74, false},
        {translate(QStringLiteral("Company")), 198, w - 212, false},
    };
    if (!drawFeedTableFrame(painter, rect, QStringLiteral("CORPORATE ACTIONS"), statusText(), !rows_.empty(),
                            QStringLiteral("No corporate actions today"), columns))
        return;
    std::vector<FeedKindRow> drawn;
    drawn.reserve(rows_.size());
    for (const CorpActionRow& row : rows_)
        drawn.push_back({feedDashIfEmpty(row.time), row.symbol, row.action, corpActionKindColor(row.kind), row.company});
    // The numbers repeat the x and width pairs of the columns above, the last being the 212 taken
    // off the panel width. Change both places together, or the cells no longer line up with their
    // heads.
    drawFeedKindRows(painter, rect, {10, 42, 56, 60, 120, 74, 198, 212}, drawn, rowHits_);
}

} // namespace veltrane
