// Header strip, statistics strip, tab chips, column headers and section bands.
#include "ui/dense/DenseKit.h"

#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DensePaint.h"

#include <QPainter>

#include <algorithm>

namespace veltrane::dense {
namespace {

using detail::denseFont;
using detail::kBold;
using detail::kNormal;
using detail::metricsOn;

constexpr int kHeaderTextLeft = 9;
constexpr int kStatsHeight = 15;
constexpr int kChipHeight = 17;
constexpr int kColumnHeaderHeight = 16;

const QString& mnemonicSeparator()
{
    static const QString separator = QStringLiteral("  \u2502 ");
    return separator;
}

QString statusWord(const QString& statusText)
{
    const QString translated = translateOrEmpty(statusText);
    return translated.isEmpty() ? statusText : translated;
}

// Returns the status box width, 0 when there is no status.
int drawHeaderStatus(QPainter& painter, int width, const QString& statusText, const QColor& statusColor)
{
    if (statusText.isEmpty())
        return 0;
    const QString word = statusWord(statusText);
    const QFont font = denseFont(painter, 8.0, kNormal, 100.0);
    const QFontMetrics metrics = metricsOn(painter, font);
    const int statusWidth = std::min(width / 2, metrics.horizontalAdvance(word) + 4);
    painter.setFont(font);
    painter.setPen(statusColor);
    painter.drawText(QRect(width - statusWidth - 9, 0, statusWidth, kPanelHeaderHeight),
                     Qt::AlignRight | Qt::AlignVCenter, metrics.elidedText(word, Qt::ElideRight, statusWidth));
    return statusWidth;
}

void drawHeaderTitle(QPainter& painter, int width, int statusWidth, const QString& title, const QString& code)
{
    const UiPalette& palette = uiPalette();
    const QFont titleFont = denseFont(painter, 9.5, kBold, 108.0);
    const QFont codeFont = denseFont(painter, 8.0, kNormal, 104.0);
    const QFontMetrics titleMetrics = metricsOn(painter, titleFont);
    const QString codeText = code.isEmpty() ? QString() : mnemonicSeparator() + code;
    const int codeWidth = code.isEmpty() ? 0 : metricsOn(painter, codeFont).horizontalAdvance(codeText);
    const int titleWidth = width - (statusWidth > 0 ? statusWidth + 8 : 0) - codeWidth - 18;
    if (titleWidth <= 0)
        return;

    const QString shown = titleMetrics.elidedText(title, Qt::ElideRight, titleWidth);
    painter.setFont(titleFont);
    painter.setPen(palette.accentBand);
    painter.drawText(QRect(kHeaderTextLeft, 0, titleWidth, kPanelHeaderHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     shown);
    if (code.isEmpty())
        return;
    painter.setFont(codeFont);
    painter.setPen(palette.textDim);
    painter.drawText(QRect(kHeaderTextLeft + titleMetrics.horizontalAdvance(shown), 0, codeWidth, kPanelHeaderHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, codeText);
}

int drawStatsStrip(QPainter& painter, int width, int y, const std::vector<StatItem>& stats)
{
    const UiPalette& palette = uiPalette();
    painter.fillRect(QRect(0, y, width, kStatsHeight), palette.raisedBackground);
    const QFont labelFont = denseFont(painter, 8.0, kNormal, 104.0);
    QFont valueFont = denseFont(painter, 8.0, kBold, 104.0);
    valueFont.setStyleHint(QFont::Monospace);
    const QFontMetrics labelMetrics = metricsOn(painter, labelFont);
    const QFontMetrics valueMetrics = metricsOn(painter, valueFont);

    int x = 9;
    for (const StatItem& item : stats) {
        const QString label = translate(item.label);
        const bool noValue = item.value.isEmpty();
        const QString value = noValue ? QStringLiteral("\u2014") : item.value;
        const int labelAdvance = labelMetrics.horizontalAdvance(label);
        const int valueAdvance = valueMetrics.horizontalAdvance(value);
        if (x + labelAdvance + valueAdvance + 4 > width - 9)
            break;
        painter.setFont(labelFont);
        painter.setPen(palette.textDim);
        painter.drawText(QRect(x, y, labelAdvance, kStatsHeight), Qt::AlignLeft | Qt::AlignVCenter, label);
        painter.setFont(valueFont);
        painter.setPen(noValue ? palette.textDim : item.color.isValid() ? item.color : palette.textPrimary);
        painter.drawText(QRect(x + labelAdvance + 4, y, valueAdvance, kStatsHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         value);
        x += labelAdvance + valueAdvance + 18;
    }
    detail::drawHairline(painter, palette.hairline, 0, y + kStatsHeight - 1, width);
    return y + kStatsHeight;
}

// A right-aligned column gives up its right inset, a centred one keeps its box, any other
// its left inset.
QRect columnTextBox(int columnX, int y, int columnWidth, Qt::Alignment alignment, int leftInset, int rightInset)
{
    const QRect box(columnX, y, columnWidth, kColumnHeaderHeight);
    if (alignment & Qt::AlignRight)
        return box.adjusted(0, 0, -rightInset, 0);
    if (alignment & Qt::AlignHCenter)
        return box;
    return box.adjusted(leftInset, 0, 0, 0);
}

Qt::Alignment horizontalAlignment(const std::vector<Qt::Alignment>& alignments, int column)
{
    if (column >= static_cast<int>(alignments.size()))
        return Qt::AlignLeft;
    const Qt::Alignment horizontal = alignments[column] & Qt::AlignHorizontal_Mask;
    return horizontal ? horizontal : Qt::Alignment(Qt::AlignLeft);
}

} // namespace

int drawPanelHeader(QPainter& painter, int width, const QString& title, const QString& statusText,
                    const QColor& statusColor, const QString& commandId, bool rawTitle)
{
    const detail::PainterSave saved(painter);
    const UiPalette& palette = uiPalette();
    painter.fillRect(QRect(0, 0, width, kPanelHeaderHeight), palette.panelBackground);
    const QString code = mnemonicForCommand(commandId);
    const int statusWidth = drawHeaderStatus(painter, width, statusText, statusColor);
    drawHeaderTitle(painter, width, statusWidth, rawTitle ? title : translate(title), code);
    detail::drawHairline(painter, palette.hairline, 0, kPanelHeaderHeight - 1, width);
    return kPanelHeaderHeight;
}

int drawPanelHeaderWithStats(QPainter& painter, int width, const QString& title, const QString& subtitle,
                             const std::vector<StatItem>& stats, const QString& statusText,
                             const QColor& statusColor, const QString& commandId)
{
    QString fullTitle = translate(title);
    if (!subtitle.isEmpty())
        fullTitle += QStringLiteral(" \u00b7 ") + subtitle;
    const int y = drawPanelHeader(painter, width, fullTitle, statusText, statusColor, commandId, true);
    if (stats.empty())
        return y;
    const detail::PainterSave saved(painter);
    return drawStatsStrip(painter, width, y, stats);
}

int drawTabStrip(QPainter& painter, int y, int rightLimit, const QStringList& labels, int selectedIndex,
                 std::vector<QRect>* chipRects)
{
    if (chipRects)
        chipRects->clear();
    if (labels.isEmpty())
        return y;
    const detail::PainterSave saved(painter);
    const UiPalette& palette = uiPalette();
    const QFont font = denseFont(painter, 8.0, kBold, 106.0);
    const QFontMetrics metrics = metricsOn(painter, font);
    painter.setFont(font);

    int x = 10;
    for (int i = 0; i < labels.size(); ++i) {
        const QString text = QStringLiteral("%1 %2").arg(i + 1).arg(translate(labels[i]));
        const int advance = metrics.horizontalAdvance(text);
        const int chipWidth = advance + 14;
        if (x + chipWidth > rightLimit + 10)
            break;
        const QRect chip(x, y, chipWidth, kChipHeight);
        const bool selected = i == selectedIndex;
        painter.fillRect(chip, selected ? palette.accentPressed : palette.raisedBackground);
        painter.setPen(QPen(selected ? palette.accent : palette.border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(chip.adjusted(0, 0, -1, -1));
        painter.setPen(selected ? palette.textPrimary : palette.textMuted);
        painter.drawText(chip, Qt::AlignCenter, text);
        if (chipRects)
            chipRects->push_back(chip);
        x += advance + 18;
    }
    return y + kChipHeight;
}

void fillAccentBand(QPainter& painter, int x, int y, int totalWidth, const std::vector<int>& columnWidths,
                    int columnIndex, int height)
{
    if (columnIndex < 0 || height <= 0)
        return;
    int columnX = x;
    for (int i = 0; i < columnIndex; ++i)
        columnX += detail::columnWidthAt(columnWidths, i, x, totalWidth, columnX);
    const int width = detail::columnWidthAt(columnWidths, columnIndex, x, totalWidth, columnX);
    if (width <= 0)
        return;
    painter.fillRect(QRect(columnX, y, width, height),
                     detail::withAlpha(uiPalette().accentBand, isLightTheme() ? 20 : 14));
}

int drawColumnHeaders(QPainter& painter, int x, int y, int width, const QStringList& labels,
                      const std::vector<int>& columnWidths, int sortedColumn,
                      const std::vector<Qt::Alignment>& alignments, int leftInset, int rightInset)
{
    const detail::PainterSave saved(painter);
    const UiPalette& palette = uiPalette();
    const QFont font = denseFont(painter, 8.0, kNormal, 108.0);
    const QFontMetrics metrics = metricsOn(painter, font);
    painter.setFont(font);

    int columnX = x;
    for (int i = 0; i < labels.size(); ++i) {
        const int columnWidth = detail::columnWidthAt(columnWidths, i, x, width, columnX);
        if (columnWidth < 1)
            break;
        const bool sorted = i == sortedColumn;
        const QString text = sorted ? translate(labels[i]) + QStringLiteral("  \u25bc") : translate(labels[i]);
        const Qt::Alignment alignment = horizontalAlignment(alignments, i);
        const QRect box = columnTextBox(columnX, y, columnWidth, alignment, leftInset, rightInset);
        painter.setPen(sorted ? palette.accentBand : palette.textMuted);
        painter.drawText(box, alignment | Qt::AlignVCenter, metrics.elidedText(text, Qt::ElideRight, box.width()));
        columnX += columnWidth;
    }
    detail::drawHairline(painter, palette.hairline, x, y + kColumnHeaderHeight - 1, x + width);
    return y + kColumnHeaderHeight;
}

int drawSectionHeader(QPainter& painter, int x, int y, int width, const QString& text, int height)
{
    const detail::PainterSave saved(painter);
    const UiPalette& palette = uiPalette();
    painter.fillRect(QRect(x, y, width, height), isLightTheme() ? palette.raisedBackground : QColor(18, 18, 22));
    painter.setFont(denseFont(painter, 7.0, kBold, 130.0));
    painter.setPen(palette.accentBand);
    painter.drawText(QRect(x + 8, y, width - 16, height), Qt::AlignLeft | Qt::AlignVCenter, translate(text));
    detail::drawHairline(painter, palette.hairline, x, y + height - 1, x + width);
    return y + height;
}

} // namespace veltrane::dense
