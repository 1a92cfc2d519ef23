/*
 * Reads the scored signals out of the backend's answer and paints them as a five-column table
 * under a title strip. takeRows and takeAnswerFields turn the JSON into rows_ and day_, and
 * paintContent draws from those two and the status text. While painting it also fills rowHits_,
 * which mousePressEvent later consults, so a press is judged against the rows as last drawn.
 */
#include "panels/news/IntelScreenWindow.h"

#include "ui/FeedPieces.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace veltrane {
namespace {

const FeedListSpec kIntelScreenSpec{
    .path = "/api/panels/intel-screen",
    .arrayMember = "signals",
    .refetchIntervalMs = IntelScreenWindow::kRefetchIntervalMs,
    .fetchOnlyWhileShown = true,
    .minimumSize = {IntelScreenWindow::kMinimumWidth, IntelScreenWindow::kMinimumHeight},
    .emptyStatus = "NO SCREEN YET",
    .retryingLogName = "IntelScreen",
};

} // namespace

// Both bounds are inclusive: 60 gets the top colour, 59 and 40 the accent, 39 and below the muted
// one. A score read as none is 0 and so is muted.
QColor intelScoreColor(int confluence)
{
    const UiPalette& palette = uiPalette();
    if (confluence >= 60)
        return palette.statusOk;
    if (confluence >= 40)
        return palette.accent;
    return palette.textMuted;
}

IntelScreenWindow::IntelScreenWindow(EngineHandle* engine, QWidget* parent)
    : FeedListPanel(kIntelScreenSpec, engine, parent)
{
}

// Builds the new list aside and moves it in at the end, so each answer replaces the old rows
// whole. An element that is not an object reads as an empty one, has no symbol and is skipped; the
// order sent is kept.
void IntelScreenWindow::takeRows(const QJsonArray& elements)
{
    std::vector<IntelSignal> rows;
    for (const QJsonValue& element : elements) {
        const QJsonObject item = element.toObject();
        IntelSignal row;
        row.symbol = item.value(QLatin1String("symbol")).toString();
        if (row.symbol.isEmpty())
            continue;
        // A score that is not a whole number counts as none.
        const QJsonValue confluence = item.value(QLatin1String("confluence"));
        const double score = confluence.toDouble(0);
        // The tests come before the cast because converting a double outside int's range is
        // undefined. 72 and 72.0 give 72, while 72.5, "72" as text, or 2e9 give 0.
        row.confluence = confluence.isDouble() && score == std::floor(score) && std::abs(score) < 1e9 ? int(score) : 0;
        const double close = item.value(QLatin1String("close")).toDouble(0);
        row.close = std::isfinite(close) ? close : 0;
        row.rating = item.value(QLatin1String("rating")).toString();
        row.why = item.value(QLatin1String("why")).toString();
        rows.push_back(std::move(row));
    }
    rows_ = std::move(rows);
}

void IntelScreenWindow::takeAnswerFields(const QJsonObject& answer)
{
    // An answer without a day clears the old one, and the title is then drawn without a day.
    day_ = answer.value(QLatin1String("day")).toString();
}

// Uses the areas recorded by the last paint. The else branch names PerfPanel directly and so skips
// FeedListPanel's own press handling.
void IntelScreenWindow::mousePressEvent(QMouseEvent* event)
{
    // A press off the rows goes on to the panel.
    if (rowHitAt(rowHits_, event->position().toPoint()))
        FeedListPanel::mousePressEvent(event);
    else
        PerfPanel::mousePressEvent(event);
}

void IntelScreenWindow::paintContent(QPainter& painter, const QRect& rect)
{
    rowHits_.clear();
    const UiPalette& palette = uiPalette();
    const int w = rect.width();
    const int h = rect.height();
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(rect, palette.panelBackground);
    painter.fillRect(QRect(0, 0, w, 26), palette.raisedBackground);

    // Kept unchanged so that the body fonts start from it and do not inherit the title's weight,
    // size and letter spacing.
    const QFont base = painter.font();
    QFont font = base;
    font.setWeight(QFont::Bold);
    font.setPointSizeF(10);
    font.setLetterSpacing(QFont::PercentageSpacing, 108);
    painter.setFont(font);
    painter.setPen(palette.accent);
    const QString title = day_.isEmpty() ? translate(QStringLiteral("INTEL SCREEN"))
                                         : translate(QStringLiteral("INTEL SCREEN — %1")).arg(day_);
    drawText(painter, QRect(10, 0, w - 20, 26), Qt::AlignLeft | Qt::AlignVCenter, title);

    QFont plain = base;
    plain.setWeight(QFont::Normal);
    plain.setPointSizeF(8.5);
    painter.setFont(plain);
    painter.setPen(statusText() == QLatin1String(kFeedLive) ? palette.statusOk : palette.textMuted);
    drawText(painter, QRect(0, 0, w - 10, 26), Qt::AlignRight | Qt::AlignVCenter, translateDashPair(statusText()));

    if (rows_.empty()) {
        QFont empty = plain;
        empty.setPointSizeF(9.5);
        painter.setFont(empty);
        painter.setPen(palette.textMuted);
        // The status is tested before translation, and by its start, so any words after OFFLINE
        // still choose the first message. Every other status with no rows gets the second.
        const QString text =
            statusText().startsWith(QLatin1String("OFFLINE"))
                ? translate(QStringLiteral(
                      "The screen feed is unreachable — it retries on its own; the rest of your duza keeps working."))
                : translate(QStringLiteral("The screen builds after the close (17:25) — tonight's read lands here."));
        drawText(painter, rect.adjusted(24, 0, -24, 0), Qt::AlignCenter | Qt::TextWordWrap, text);
        return;
    }

    // Each width reaches to the next column's left edge, and the last column ends 10 pixels short
    // of the right side. cell() takes 6 off as a gap: at w = 420 the last column is 150 wide and
    // its cell 144.
    const int xs[] = {10, 54, 116, 182, 260};
    const int widths[] = {44, 62, 66, 78, w - 270};
    const auto cell = [&](int column, int y) { return QRect(xs[column], y, widths[column] - 6, 20); };
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    painter.setPen(palette.textMuted);
    const QString headers[] = {translate(QStringLiteral("Score")), translate(QStringLiteral("Ticker")),
                               translateKeyed(QStringLiteral("Close"), QStringLiteral("Close (closing price)")),
                               translate(QStringLiteral("Signal")), translate(QStringLiteral("Why — every component, printed"))};
    for (int column = 0; column < 5; ++column)
        drawText(painter, cell(column, 28), left, headers[column]);
    painter.setPen(palette.hairline);
    painter.drawLine(10, 48, w - 10, 48);

    QFont bold = plain;
    bold.setWeight(QFont::Bold);
    for (int i = 0; i < int(rows_.size()); ++i) {
        const int y = 48 + 20 * i;
        // Stops at the first row that would start below the panel, so the last one may be cut off.
        // With h = 240 rows 0 to 9 start at 48 to 228, and row 10, at 248, is not drawn.
        if (y >= h)
            break;
        const IntelSignal& row = rows_[size_t(i)];
        const QRect band(0, y, w, 20);
        if (i % 2 == 1)
            painter.fillRect(band, palette.alternateRow);
        rowHits_.push_back({band, row.symbol});

        painter.setFont(bold);
        painter.setPen(intelScoreColor(row.confluence));
        drawText(painter, cell(0, y), left, QString::number(row.confluence));
        painter.setPen(palette.textPrimary);
        drawText(painter, cell(1, y), left, row.symbol);
        painter.setFont(plain);
        painter.setPen(palette.textMuted);
        drawText(painter, cell(2, y), left, row.close > 0 ? QString::number(row.close, 'f', 2) : QStringLiteral("—"));
        // An empty rating is handled first, so no lookup is made with a key that holds the suffix
        // alone.
        drawText(painter, cell(3, y), left,
                 row.rating.isEmpty() ? feedDashIfEmpty(row.rating)
                                      : translateKeyed(row.rating, row.rating + QStringLiteral(" (screen rating)")));
        painter.setPen(palette.textPrimary);
        // The limit is 2 pixels under the cell's width, and it is measured in the plain font set
        // above.
        drawText(painter, cell(4, y), left, painter.fontMetrics().elidedText(translateFeedPieces(row.why), Qt::ElideRight, w - 278));
    }
}

} // namespace veltrane
