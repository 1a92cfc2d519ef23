// Blocks inside a panel: KPI tiles, label-value rows, value pills, legend footers and the
// empty-state notice.
#include "ui/dense/DenseKit.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DensePaint.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane::dense {
namespace {

using detail::denseFont;
using detail::kBold;
using detail::kNormal;
using detail::metricsOn;

QColor tileBackground()
{
    return isLightTheme() ? uiPalette().raisedBackground : QColor(18, 18, 22);
}

} // namespace

// Fixed offsets split the tile: the caption gets a 14 px strip starting 5 px down, and the value
// gets what lies between 19 px from the top and 5 px from the bottom. A 48 px tile leaves the
// value 24 px.
void drawKpiTile(QPainter& painter, const QRect& rect, const QString& caption, const QString& valueText,
                 const QColor& valueColor)
{
    const detail::PainterSave saved(painter);
    painter.fillRect(rect, tileBackground());
    painter.setFont(denseFont(painter, 8.0, kNormal, 110.0));
    painter.setPen(uiPalette().accentPressed);
    drawShapedText(painter, QRect(rect.x() + 8, rect.y() + 5, rect.width() - 16, 14), Qt::AlignLeft | Qt::AlignVCenter,
                   translate(caption));

    const QRect valueBox(rect.x() + 8, rect.y() + 19, rect.width() - 16, rect.height() - 24);
    // A tile no taller than 24 px, or no wider than 16 px, gives an invalid value box and stops
    // after the caption.
    if (!valueBox.isValid())
        return;
    painter.setFont(denseFont(painter, 12.0, kBold, 100.0));
    painter.setPen(valueColor);
    drawShapedText(painter, valueBox, Qt::AlignLeft | Qt::AlignVCenter, valueText, valueBox.width());
}

void drawLabelValueRow(QPainter& painter, const QRect& rect, const QString& label, const QString& valueText,
                       const QColor& valueColor)
{
    // The label is translated here and nowhere later, so callers holding finished text go straight
    // to the function below; translating twice could look up a text that is not a key.
    drawTranslatedLabelValueRow(painter, rect, translate(label), valueText, valueColor);
}

void drawTranslatedLabelValueRow(QPainter& painter, const QRect& rect, const QString& label, const QString& valueText,
                                 const QColor& valueColor)
{
    // From 17 px up, width - 16 below stays positive, so the label reserve is never capped at zero
    // or less.
    if (rect.width() < 17)
        return;
    const detail::PainterSave saved(painter);
    const QFont labelFont = denseFont(painter, 8.5, kNormal);
    const QFont valueFont = denseFont(painter, 9.0, kBold);
    const QFontMetrics labelMetrics = metricsOn(painter, labelFont);
    const QFontMetrics valueMetrics = metricsOn(painter, valueFont);
    const int width = rect.width();
    // The label keeps about seven characters before the value may widen.
    const int labelReserve = labelMetrics.horizontalAdvance(QStringLiteral("XXXXXXX"));
    // The fractional advance is rounded up and given one spare pixel, so the elision at the end
    // does not cut a value that fits.
    const int valueAdvance =
        static_cast<int>(std::ceil(QFontMetricsF(valueFont, painter.device()).horizontalAdvance(valueText))) + 1;
    // The 22 px are the 8 px left margin, the 7 px right margin and a 7 px gap. With a width of
    // 200, a reserve of 50 and a value 40 px wide, the value may take up to 128, uses 40 and
    // leaves the label 138. At a width of 60 the reserve becomes 44, the remainder is negative and
    // the value gets 0.
    const int valueWidth = std::min(std::max(width - std::min(labelReserve, width - 16) - 22, 0), valueAdvance);
    const int labelWidth = std::max(width - valueWidth - 22, 0);

    painter.setFont(labelFont);
    painter.setPen(uiPalette().textMuted);
    drawText(painter, QRect(rect.x() + 8, rect.y(), labelWidth, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     labelMetrics.elidedText(label, Qt::ElideRight, labelWidth));
    painter.setFont(valueFont);
    painter.setPen(valueColor);
    drawText(painter, QRect(rect.x() + width - valueWidth - 7, rect.y(), valueWidth, rect.height()),
                     Qt::AlignRight | Qt::AlignVCenter, valueMetrics.elidedText(valueText, Qt::ElideRight, valueWidth));
}

void drawTagPill(QPainter& painter, const QRect& rect, const QColor& color, const QString& text)
{
    if (text.isEmpty())
        return;
    const detail::PainterSave saved(painter);
    const QFont font = denseFont(painter, 8.5, kBold);
    const QFontMetrics metrics = metricsOn(painter, font);
    // Five pixels of padding on each side, capped by the rectangle. The pill hugs the rectangle's
    // right edge, and its text is passed on whole, not elided.
    const int pillWidth = std::min(metrics.horizontalAdvance(text) + 10, rect.width());
    const int pillHeight = std::min(metrics.height() + 3, rect.height());
    const QRect pill(rect.x() + rect.width() - pillWidth, rect.y() + (rect.height() - pillHeight) / 2, pillWidth,
                     pillHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(detail::withAlpha(color, 210));
    painter.drawRoundedRect(pill, 3, 3);
    painter.setFont(font);
    painter.setPen(uiPalette().textPrimary);
    drawText(painter, pill.adjusted(0, 0, -5, 0), Qt::AlignRight | Qt::AlignVCenter, text);
}

// Items run left to right along the bottom edge and the caption takes the width they leave. The
// return value is the top of this line of text, so content above can end there. With rawText set,
// labels and caption skip translation.
int drawLegendFooter(QPainter& painter, const QRect& rect, const QString& caption,
                     const std::vector<LegendItem>& items, bool rawText)
{
    const detail::PainterSave saved(painter);
    const UiPalette& palette = uiPalette();
    const QFont font = denseFont(painter, 8.0, kNormal);
    const QFontMetrics metrics = metricsOn(painter, font);
    painter.setFont(font);
    const int bottom = rect.bottom();
    const int right = rect.right();
    int x = rect.left() + 8;
    for (const LegendItem& item : items) {
        const QString label = rawText ? item.label : translate(item.label);
        const int advance = metrics.horizontalAdvance(label);
        painter.fillRect(QRect(x, bottom - 11, 8, 8), item.color);
        painter.setPen(palette.textMuted);
        drawShapedText(painter, QRect(x + 12, bottom - 14, advance + 2, 15), Qt::AlignLeft | Qt::AlignVCenter, label);
        // The step covers the 12 px from swatch to text plus a 12 px gap: a label 40 px wide moves
        // the next swatch 64 px on.
        x += advance + 24;
    }
    const int captionWidth = right - x - 4;
    painter.setPen(palette.textDim);
    const QString shown = rawText ? caption : translate(caption);
    drawShapedText(painter, QRect(x, bottom - 14, captionWidth, 15), Qt::AlignLeft | Qt::AlignVCenter,
                   captionWidth < 0 ? shown : elidedAtWord(metrics, shown, captionWidth));
    return bottom - 14;
}

// Qt may cut in the middle of a word; this backs up to the last space before the cut, so the
// result is never longer than Qt's own.
QString elidedAtWord(const QFontMetrics& metrics, const QString& text, int width)
{
    const QString elided = metrics.elidedText(text, Qt::ElideRight, width);
    if (elided == text || !elided.endsWith(QChar(0x2026)))
        return elided;
    const qsizetype kept = elided.size() - 1;
    // A cut is inside a word when letters stand on both sides of it. "Net income growth" cut to
    // "Net income gr…" has kept = 13, between r and o, and the space at 10 turns it into "Net
    // income…".
    if (kept <= 0 || kept >= text.size() || !text.at(kept - 1).isLetter() || !text.at(kept).isLetter())
        return elided;
    const qsizetype space = text.lastIndexOf(u' ', kept - 1);
    // With no space to fall back on, or just a leading one, the cut word is better than a lone
    // ellipsis.
    if (space <= 0)
        return elided;
    return text.left(space) + QChar(0x2026);
}

void drawEmptyState(QPainter& painter, const QRect& rect, const QString& text)
{
    drawTranslatedEmptyState(painter, rect, translate(text));
}

// Takes text that is already translated, and wraps it at words, centred in the rectangle.
void drawTranslatedEmptyState(QPainter& painter, const QRect& rect, const QString& text)
{
    const detail::PainterSave saved(painter);
    painter.setFont(denseFont(painter, 9.5, kNormal));
    painter.setPen(uiPalette().textMuted);
    drawText(painter, rect, Qt::AlignCenter | Qt::TextWordWrap, text);
}

} // namespace veltrane::dense
