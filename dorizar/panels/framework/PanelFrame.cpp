/*
 * Turns a backend reply and its outcome into the words and drawing that data panels share. A panel
 * passes the reply body to readPanelAnswer, records the outcome in its PanelFrameStatus through
 * accept or fail, and when it paints hands the status text to drawTitleBand and its values to the
 * cell functions. The status words are stored untranslated and translated at the moment of
 * drawing, because the colour choice and the offline test compare them with the kFrame constants.
 */
#include "panels/framework/PanelFrame.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QByteArray>
#include <QFont>
#include <QJsonDocument>
#include <QPainter>
#include <QRect>

namespace veltrane {

namespace {

constexpr int kFrameBandHeight = 26;
constexpr int kFrameFootnoteHeight = 18;

// STALE is chosen while older data is still held, OFFLINE when there is none: a reason of
// "timeout" with data held gives "STALE - timeout" under Hyphen. Bare ignores the reason, and fail
// does not call this for ErrorOnly.
QString frameFailureText(FailureWording wording, bool holdsData, const QString& reason)
{
    switch (wording) {
    case FailureWording::EmDash:
        return (holdsData ? QStringLiteral("STALE — %1") : QStringLiteral("OFFLINE — %1")).arg(reason);
    case FailureWording::Hyphen:
        return (holdsData ? QStringLiteral("STALE - %1") : QStringLiteral("OFFLINE - %1")).arg(reason);
    case FailureWording::Bare:
    case FailureWording::ErrorOnly:
        break;
    }
    return QString::fromUtf8(holdsData ? kFrameStale : kFrameOffline);
}

void drawFrameCell(const CardRowContext& row, int column, const QString& caption, const QString& value,
                   const QColor& valueColor, int height)
{
    QPainter& painter = *row.painter;
    // With xOrigin 10 and cellWidth 100, column 2 starts at 210: its caption starts at 216 and its
    // value is right-aligned in a box 92 px wide, which leaves 8 px before column 3 at 310.
    const int left = row.xOrigin + column * row.cellWidth;
    painter.setFont(panelFrameFont(painter, row.captionPoints, 400));
    painter.setPen(uiPalette().textMuted);
    drawText(painter, QRect(left + 6, row.y, row.cellWidth - 8, height), Qt::AlignLeft | Qt::AlignVCenter, caption);
    painter.setFont(panelFrameFont(painter, 8.5, 700));
    painter.setPen(valueColor);
    drawText(painter, QRect(left, row.y, row.cellWidth - 8, height), Qt::AlignRight | Qt::AlignVCenter, value);
}

} // namespace

QFont panelFrameFont(const QPainter& painter, double points, int weight)
{
    QFont font = painter.font();
    font.setPointSizeF(points);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

std::optional<QJsonObject> readPanelAnswer(const QByteArray& body, PanelGeneration generation)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    QJsonObject object = document.object();
    // A valid but empty {} is refused for the second generation only; for the first it goes on as
    // an object without fields.
    if (generation == PanelGeneration::Second && object.isEmpty())
        return std::nullopt;
    return object;
}

PanelFrameStatus::PanelFrameStatus(PanelGeneration generation)
    : status(QString::fromUtf8(generation == PanelGeneration::First ? kFrameConnecting : kFrameLoading))
{
}

void PanelFrameStatus::accept(bool holdsData, qint64 nowMs)
{
    hasData = holdsData;
    status = QString::fromUtf8(holdsData ? kFrameLive : kFrameNoData);
    // dataState counts a success only when this is above zero, so nowMs must be a positive time.
    lastOkMs = nowMs;
    errorText.clear();
}

void PanelFrameStatus::fail(FailureWording wording, const QString& reason)
{
    // hasData and lastOkMs are left alone, so a failure after a good answer still counts as data
    // held; the error text marks it as failed.
    if (wording != FailureWording::ErrorOnly)
        status = frameFailureText(wording, hasData, reason);
    errorText = reason;
}

void drawTitleBand(QPainter& painter, const QRect& rect, const QString& title, const QString& status,
                   bool holdsData, const QString& waitingText)
{
    const UiPalette& palette = uiPalette();
    painter.fillRect(rect, palette.panelBackground);
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), kFrameBandHeight), palette.raisedBackground);

    QFont titleFont = panelFrameFont(painter, 10, 700);
    titleFont.setLetterSpacing(QFont::PercentageSpacing, 108);
    painter.setFont(titleFont);
    painter.setPen(palette.accent);
    drawText(painter, QRect(10, 0, rect.width() - 20, kFrameBandHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     translate(title));

    painter.setFont(panelFrameFont(painter, 8.5, 400));
    // Compared as a whole word, so a status with anything added to LIVE is drawn muted.
    painter.setPen(status == QLatin1String(kFrameLive) ? palette.statusOk : palette.textMuted);
    drawText(painter, QRect(0, 0, rect.width() - 10, kFrameBandHeight), Qt::AlignRight | Qt::AlignVCenter,
                     translateDashPair(status));

    if (holdsData)
        return;
    painter.setFont(panelFrameFont(painter, 9.5, 400));
    painter.setPen(palette.textMuted);
    // Matched by prefix, so "OFFLINE — timeout" counts as well; a status with any other beginning
    // gives way to waitingText.
    const bool offline = status.startsWith(QLatin1String(kFrameOffline));
    drawText(painter, rect, Qt::AlignCenter, offline ? translateDashPair(status) : translate(waitingText));
}

void drawCardCaption(const CardRowContext& row, int column, const QString& caption, const QString& value,
                     const QColor& valueColor)
{
    drawFrameCell(row, column, caption, value, valueColor, row.rowHeight);
}

void drawCardFootnote(const CardRowContext& row, int column, const QString& caption, const QString& value,
                      const QColor& valueColor)
{
    drawFrameCell(row, column, caption, value, valueColor, kFrameFootnoteHeight);
}

} // namespace veltrane
