#include "panels/news/FeedTable.h"

#include "panels/framework/PerfPanel.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QPainter>

namespace veltrane {

QString feedFailureStatus(bool holdsRows, const QString& reason)
{
    return (holdsRows ? QStringLiteral("STALE — %1") : QStringLiteral("OFFLINE — %1")).arg(reason);
}

void panelFetchFailed(PerfPanel& panel, QString& statusText, bool holdsRows, const QString& reason)
{
    statusText = feedFailureStatus(holdsRows, reason);
    panel.markContentDirty();
}

bool drawFeedTableFrame(QPainter& painter, const QRect& rect, const QString& title, const QString& statusText,
                        bool holdsRows, const QString& emptyText, const std::vector<FeedColumn>& columns)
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
    painter.drawText(QRect(10, 0, w - 20, 26), Qt::AlignLeft | Qt::AlignVCenter, translate(title));

    font.setWeight(QFont::Normal);
    font.setPointSizeF(8.5);
    painter.setFont(font);
    painter.setPen(statusText == QLatin1String(kFeedLive) ? palette.statusOk : palette.textMuted);
    painter.drawText(QRect(0, 0, w - 10, 26), Qt::AlignRight | Qt::AlignVCenter, translateDashPair(statusText));

    if (!holdsRows) {
        font.setPointSizeF(9.5);
        painter.setFont(font);
        painter.setPen(palette.textMuted);
        const QString text = statusText.startsWith(QLatin1String("OFFLINE")) ? statusText : emptyText;
        painter.drawText(rect, Qt::AlignCenter, text);
        return false;
    }

    font.setWeight(QFont::Bold);
    font.setPointSizeF(8);
    painter.setFont(font);
    painter.setPen(QColor(0xcf, 0x92, 0x2a));
    for (const FeedColumn& column : columns) {
        const Qt::Alignment align = (column.rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        painter.drawText(QRect(column.x, 30, column.width, 14), align, column.header);
    }
    painter.setPen(palette.hairline);
    painter.drawLine(10, 45, w - 10, 45);
    return true;
}

QRect feedTableRowRect(const QRect& rect, int row)
{
    return QRect(10, kFeedRowTop + kFeedRowHeight * row, rect.width() - 20, kFeedRowHeight);
}

bool feedTableRowFits(const QRect& rect, int row)
{
    return kFeedRowTop + kFeedRowHeight * row <= rect.height() - kFeedRowHeight;
}

const RowHit* rowHitAt(const std::vector<RowHit>& hits, const QPoint& point)
{
    for (const RowHit& hit : hits) {
        if (hit.rect.contains(point))
            return &hit;
    }
    return nullptr;
}

} // namespace veltrane
