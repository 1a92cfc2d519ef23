/*
 * Turns the polled list of drug actions and recalls into a counted, colour-coded table. The base
 * class polls the route, fills rows_ through the field table below and then calls answerTaken,
 * which recounts the two totals. Painting reads rows_, the totals and the status text and changes
 * none of them, so a repaint between answers shows the same figures. The rows record no hits,
 * which fits a spec whose presses go on to the panel.
 */
#include "panels/news/FdaCatalystWindow.h"

#include "ui/InterfaceTexts.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QPainter>

namespace veltrane {
namespace {

constexpr char kFdaCatalystsPath[] = "/api/panels/fda-catalysts";

// The second list decides which entries survive: one with an empty company but a filled detail is
// kept, one with only kind, label and date is dropped and so never counted. A value that is
// missing or not a string reads as empty text.
const FeedRowFields<FdaEventRow> kFdaFields{
    {{"kind", &FdaEventRow::kind},
     {"label", &FdaEventRow::label},
     {"date", &FdaEventRow::date},
     {"company", &FdaEventRow::company},
     {"detail", &FdaEventRow::detail}},
    {&FdaEventRow::company, &FdaEventRow::detail},
};

// No retryingLogName is given, so the list frame's afterFailure returns at once and leaves the
// status as it finds it. PassesOn also keeps the ordinary cursor over the rows.
const FeedListSpec kFdaSpec{
    .path = kFdaCatalystsPath,
    .arrayMember = "events",
    .refetchIntervalMs = FdaCatalystWindow::kRefetchIntervalMs,
    .fetchOnlyWhileShown = false,
    .minimumSize = {FdaCatalystWindow::kMinimumWidth, FdaCatalystWindow::kMinimumHeight},
    .emptyStatus = "NO DATA",
    .press = FeedRowPress::PassesOn,
};

} // namespace

// Kinds are compared whole and case-sensitively, and anything not listed falls through to plain
// muted text. A kind such as RECALL_III is therefore drawn muted although answerTaken counts it as
// a recall.
FdaKindStyle fdaKindStyle(const QString& kind)
{
    const UiPalette& palette = uiPalette();
    if (kind == QLatin1String("NEW_DRUG") || kind == QLatin1String("NEW_INDICATION"))
        return {palette.positive, true};
    if (kind == QLatin1String("APPROVAL"))
        return {palette.positive, false};
    if (kind == QLatin1String("RECALL_I"))
        return {palette.negative, true};
    if (kind == QLatin1String("RECALL_II"))
        return {palette.accent, false};
    return {palette.textMuted, false};
}

FdaCatalystWindow::FdaCatalystWindow(EngineHandle* engine, QWidget* parent)
    : FeedListOf(kFdaSpec, kFdaFields, engine, parent)
{
}

// Starts from zero because each answer replaces the rows; an answer without rows leaves both
// totals at 0. Any kind that does not begin with RECALL, an empty one included, counts as a drug
// action, so the two totals add up to rows_.size().
void FdaCatalystWindow::answerTaken()
{
    drugActions_ = 0;
    recalls_ = 0;
    for (const FdaEventRow& row : rows_) {
        if (row.kind.startsWith(QLatin1String("RECALL")))
            ++recalls_;
        else
            ++drugActions_;
    }
}

// Positions are measured from 0,0 with only the width and height of rect, so rect has to start at
// the origin.
void FdaCatalystWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const int w = rect.width();
    const int h = rect.height();
    painter.fillRect(rect, palette.panelBackground);
    painter.fillRect(QRect(0, 0, w, 32), palette.raisedBackground);
    // Taken before the first setFont, so every font built by the lambda starts from the panel's
    // own face and the title's letter spacing does not leak into the others.
    const QFont appFont = painter.font();
    const auto font = [&](double points, bool bold) {
        QFont f = appFont;
        f.setPointSizeF(points);
        f.setWeight(bold ? QFont::Bold : QFont::Normal);
        return f;
    };

    QFont title = font(10, true);
    title.setLetterSpacing(QFont::PercentageSpacing, 108);
    painter.setFont(title);
    painter.setPen(palette.accent);
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    drawText(painter, QRect(10, 0, w - 20, 32), left, translate(QStringLiteral("FDA CATALYST RAIL")));

    painter.setFont(font(9, false));
    painter.setPen(statusText() == QLatin1String(kFeedLive) ? palette.statusOk : palette.textMuted);
    drawText(painter, QRect(0, 0, w - 12, 32), Qt::AlignRight | Qt::AlignVCenter, translateDashPair(statusText()));

    // Without rows the counts, heads and footnote are skipped; an OFFLINE status replaces the
    // waiting text so that the failure shows in the middle too.
    if (rows_.empty()) {
        painter.setFont(font(10, false));
        painter.setPen(palette.textMuted);
        drawText(painter, rect, Qt::AlignCenter,
                         statusText().startsWith(QLatin1String("OFFLINE")) ? statusText()
                                                                          : translate(QStringLiteral("Awaiting FDA action data…")));
        return;
    }

    const QFont counts = font(9.5, true);
    painter.setFont(counts);
    const QString drugs = translate(QStringLiteral("%1 drug actions")).arg(drugActions_);
    // The dot and the recall count are placed after the measured text: a width of 100 ends at x
    // 112, puts the dot's cell at 126 and the recalls at 142.
    const int drugsWidth = QFontMetrics(counts).horizontalAdvance(drugs);
    painter.setPen(palette.positive);
    drawText(painter, QRect(12, 36, 180, 18), left, drugs);
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(26 + drugsWidth, 36, 16, 18), left, QStringLiteral("·"));
    painter.setPen(palette.negative);
    drawText(painter, QRect(42 + drugsWidth, 36, 160, 18), left, fdaRecallsText(recalls_));

    painter.setFont(font(8.5, true));
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(12, 58, 92, 20), left, translate(QStringLiteral("Date")));
    drawText(painter, QRect(102, 58, 130, 20), left, translate(QStringLiteral("Action")));
    drawText(painter, QRect(232, 58, 210, 20), left, translate(QStringLiteral("Company / Firm")));
    drawText(painter, QRect(442, 58, w - 448, 20), left, translate(QStringLiteral("Detail")));
    painter.setPen(palette.hairline);
    painter.drawLine(10, 78, w - 10, 78);

    const QFont rowFont = font(9.5, false);
    for (int i = 0; i < int(rows_.size()); ++i) {
        const int y = 84 + 23 * i;
        // Keeps the rows clear of the footnote: the last allowed y is h - 43, whose text cell ends
        // at h - 20, above the footnote's top at h - 18. With h = 320 the limit is 277, so row 8
        // at 268 is drawn and row 9 at 291 ends the loop.
        if (y > h - 43)
            break;
        const FdaEventRow& row = rows_[size_t(i)];
        if (i % 2 == 0)
            painter.fillRect(QRect(10, y - 2, w - 20, 23), palette.alternateRow);
        painter.setFont(rowFont);
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(12, y, 92, 23), left, feedDashIfEmpty(row.date));
        const FdaKindStyle style = fdaKindStyle(row.kind);
        painter.setFont(font(9.5, style.bold));
        painter.setPen(style.color);
        drawText(painter, QRect(102, y, 130, 23), left, translateOrKeep(row.label));
        // The row font must be back before the elision below, since painter.fontMetrics() measures
        // with the font currently set and the action cell may have left it bold.
        painter.setFont(rowFont);
        painter.setPen(palette.textPrimary);
        // The firm and the action's detail as the agency's record gives them.
        drawDataText(painter, QRect(232, y, 204, 23), left, painter.fontMetrics().elidedText(row.company, Qt::ElideRight, 202));
        painter.setPen(palette.textMuted);
        drawDataText(painter, QRect(442, y, w - 450, 23), left,
                         painter.fontMetrics().elidedText(row.detail, Qt::ElideRight, w - 454));
    }

    // Anchored to the bottom edge, so it stays put however few rows there are.
    painter.setFont(font(8.5, false));
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(10, h - 18, w - 20, 14), left,
                     translate(QStringLiteral(
                         "Drug actions + recalls · NEW DRUG / NEW INDICATION = catalysts · firm name as filed (no ticker map)")));
}

QString fdaRecallsText(int recalls)
{
    return translateCount(QStringLiteral("%1 recall"), QStringLiteral("%1 recalls"), recalls);
}

} // namespace veltrane
