#include "panels/ownership/FilingsTape.h"

#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QFontMetrics>
#include <QPainter>

namespace veltrane {

namespace {

constexpr int kTapeRowHeight = 17;

void paintTapeRow(QPainter& painter, const FilingRow& row, int index, int top, int contentWidth)
{
    const UiPalette& palette = uiPalette();
    const int c = contentWidth;
    dense::paintRowBackground(painter, QRect(10, top, c, kTapeRowHeight), index, 0.0, 0);
    const int align = Qt::AlignLeft | Qt::AlignVCenter;

    painter.setFont(filingsFont(painter, 8.5, true));
    painter.setPen(palette.textPrimary);
    painter.drawText(QRect(14, top, 50, kTapeRowHeight), align,
                     row.ticker.isEmpty() ? QStringLiteral("—") : row.ticker);

    painter.setFont(filingsFont(painter, 8.0, false));
    painter.setPen(palette.textMuted);
    painter.drawText(QRect(64, top, c - 134, kTapeRowHeight), align,
                     painter.fontMetrics().elidedText(row.detail, Qt::ElideRight, c - 136));

    painter.setFont(filingsFont(painter, 7.0, true));
    painter.setPen(row.isNew ? palette.positive : palette.textDim);
    painter.drawText(QRect(c - 66, top, 34, kTapeRowHeight), align,
                     row.isNew ? QStringLiteral("NEW") : QStringLiteral("AMD"));

    painter.setFont(filingsFont(painter, 7.5, false));
    painter.setPen(palette.textDim);
    painter.drawText(QRect(c - 32, top, 42, kTapeRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                     filingShortDate(row.date));
}

} // namespace

QFont filingsFont(const QPainter& painter, double points, bool bold)
{
    QFont font = painter.font();
    font.setPointSizeF(points);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

void FilingsTapeState::take(FilingsDocument document, std::int64_t nowMs)
{
    rows = std::move(document.rows);
    newCount = document.newCount;
    totalCount = document.totalCount;
    heroLabel = std::move(document.heroLabel);
    sub = std::move(document.sub);
    footer = std::move(document.footer);
    hasData = !rows.isEmpty();
    status = QString::fromLatin1(hasData ? dense::kStatusLive : kFilingsNoData);
    lastOkMs = nowMs;
    lastError.clear();
}

void FilingsTapeState::fail(const QString& reason)
{
    lastError = reason;
    status = QString::fromLatin1(hasData ? dense::kStatusStale : dense::kStatusOffline);
}

void FilingsTapeState::read(const QByteArray& body, FilingsReader reader, std::int64_t nowMs)
{
    std::optional<FilingsDocument> document = readFilingsDocument(body, reader);
    if (document)
        take(std::move(*document), nowMs);
    else
        fail(QString::fromLatin1(kFilingsBadJson));
}

void paintFilingsTape(QPainter& painter, const QRect& rect, const FilingsTapeState& state,
                      const FilingsTapeTexts& texts)
{
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, palette.appBackground);

    QString statusText = state.status;
    QColor statusColor = palette.textMuted;
    if (state.hasData) {
        const dense::ColoredText pill = panelStatusPill(state.lastOkMs, true, state.lastError, dense::nowMs());
        statusText = pill.text;
        statusColor = pill.color;
    }
    const int top = dense::drawPanelHeader(painter, rect.width(), texts.title, statusText, statusColor);
    if (!state.hasData) {
        dense::drawEmptyState(painter, QRect(rect.left() + 16, top, rect.width() - 32, rect.height() - top),
                              texts.emptyText);
        return;
    }

    const int c = rect.width() - 20;
    painter.save();
    const QString number = QString::number(state.newCount);
    painter.setFont(filingsFont(painter, 12.0, true));
    painter.setPen(state.newCount > 0 ? palette.positive : palette.textPrimary);
    painter.drawText(QRect(10, top + 8, c, 32), Qt::AlignLeft | Qt::AlignVCenter, number);
    const int numberWidth = painter.fontMetrics().horizontalAdvance(number);

    painter.setFont(filingsFont(painter, 11.0, true));
    painter.setPen(palette.textMuted);
    const int heroWidth = texts.heroWidth ? texts.heroWidth(c, numberWidth) : 0;
    painter.drawText(QRect(numberWidth + 18, top + 19, heroWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                     texts.heroLabel);

    painter.setFont(filingsFont(painter, 8.0, false));
    painter.setPen(palette.textDim);
    painter.drawText(QRect(10, top + 40, c, 12), Qt::AlignLeft | Qt::AlignVCenter, texts.sub);

    const int firstRowTop = dense::drawSectionHeader(painter, 10, top + 58, c, texts.sectionTitle, 15) + 1;
    const int lastTop = rect.height() - 34;
    const QList<FilingRow>& rows = state.rows;
    for (int i = 0; i < rows.size(); ++i) {
        const int rowTop = firstRowTop + i * kTapeRowHeight;
        if (rowTop > lastTop)
            break;
        paintTapeRow(painter, rows.at(i), i, rowTop, c);
    }
    painter.restore();
    dense::drawLegendFooter(painter, rect, texts.legendCaption, {{translate(QStringLiteral("new")), palette.positive}},
                            true);
}

} // namespace veltrane
