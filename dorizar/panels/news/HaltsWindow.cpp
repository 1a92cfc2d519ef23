/*
 * Draws the halted listings as a four-column table. The spec and field table below go to
 * FeedListOf, which supplies the rows; paintContent reads those rows and records a press area for
 * each one it draws. Every repaint rebuilds the press areas, so they match what is on screen.
 */
#include "panels/news/HaltsWindow.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QPainter>

namespace veltrane {
namespace {

constexpr char kHaltsPath[] = "/api/panels/halts";

const FeedRowFields<HaltRow> kHaltFields{
    {{"symbol", &HaltRow::symbol},
     {"reason", &HaltRow::reason},
     {"kind", &HaltRow::kind},
     {"halt_time", &HaltRow::haltTime},
     {"resume_time", &HaltRow::resumeTime}},
    {&HaltRow::symbol},
};

const FeedListSpec kHaltsSpec{
    .path = kHaltsPath,
    .arrayMember = "halts",
    .refetchIntervalMs = HaltsWindow::kRefetchIntervalMs,
    .fetchOnlyWhileShown = true,
    .minimumSize = {HaltsWindow::kMinimumWidth, HaltsWindow::kMinimumHeight},
    .emptyStatus = "NO HALTS",
};

// Picks the colour from the kind code, not from the reason text on show. The match is exact and
// case-sensitive, so "vol" or an unknown code falls through to the muted colour.
QColor haltReasonColour(const QString& kind)
{
    const UiPalette& palette = uiPalette();
    if (kind == QLatin1String("VOL"))
        return palette.accent;
    if (kind == QLatin1String("NEWS"))
        return palette.positive;
    if (kind == QLatin1String("REG") || kind == QLatin1String("MKT"))
        return palette.negative;
    return palette.textMuted;
}

} // namespace

HaltsWindow::HaltsWindow(EngineHandle* engine, QWidget* parent)
    : FeedListOf(kHaltsSpec, kHaltFields, engine, parent)
{
}

void HaltsWindow::paintContent(QPainter& painter, const QRect& rect)
{
    // Cleared before the early return below, so an empty table keeps no press areas from the last
    // paint.
    rowHits_.clear();
    const int w = rect.width();
    // Left edge, width and right alignment of each column. The cells drawn per row repeat these
    // numbers, so change both together. At w = 360, Reason runs from 146 to 282 and Resume from
    // 286 to 346.
    const std::vector<FeedColumn> columns{
        {translate(QStringLiteral("Halted")), 10, 62, false},
        {translate(QStringLiteral("Symbol")), 76, 66, false},
        {translate(QStringLiteral("Reason")), 146, w - 224, false},
        {translate(QStringLiteral("Resume")), w - 74, 60, true},
    };
    if (!drawFeedTableFrame(painter, rect, QStringLiteral("ZOREVAV HALTS"), statusText(), !rows_.empty(),
                            QStringLiteral("No active halts"), columns))
        return;

    const UiPalette& palette = uiPalette();
    const auto [rowFont, symbolFont] = feedRowFonts(painter);
    for (int i = 0; i < int(rows_.size()) && feedTableRowFits(rect, i); ++i) {
        const HaltRow& row = rows_[size_t(i)];
        const QRect line = feedTableRowRect(rect, i);
        if (i % 2 == 0)
            painter.fillRect(line, palette.alternateRow);
        const int y = line.top();
        const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;

        painter.setFont(rowFont);
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(10, y, 62, kFeedRowHeight), left, feedDashIfEmpty(row.haltTime));

        painter.setFont(symbolFont);
        painter.setPen(palette.textPrimary);
        drawText(painter, QRect(76, y, 66, kFeedRowHeight), left, row.symbol);

        painter.setFont(rowFont);
        painter.setPen(haltReasonColour(row.kind));
        // Measured after setFont, because fontMetrics follows the painter's current font. At w =
        // 360 the text is cut to 134 pixels for a cell of 136.
        const QString reason = painter.fontMetrics().elidedText(translateOrKeep(row.reason), Qt::ElideRight, w - 226);
        drawText(painter, QRect(146, y, w - 224, kFeedRowHeight), left, reason);

        painter.setPen(row.resumeTime.isEmpty() ? palette.textMuted : palette.statusOk);
        drawText(painter, QRect(w - 74, y, 60, kFeedRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                         feedDashIfEmpty(row.resumeTime));

        // Rows that do not fit never get here, so a press cannot land on a listing that is not
        // drawn.
        rowHits_.push_back({line, row.symbol});
    }
}

} // namespace veltrane
