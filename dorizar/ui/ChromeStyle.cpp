#include "ui/ChromeStyle.h"

#include "ui/ArabicLabelDirection.h"
#include "ui/PaintedText.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>

namespace veltrane {

namespace {

// Fixed chrome colours: the carets keep them in the light theme too.
constexpr QRgb kCaretDisabled = 0xff4a4a52;
constexpr QRgb kCaretPressed = 0xffff6b35;
constexpr QRgb kCaretHovered = 0xfff0f0f0;
constexpr QRgb kCaretIdle = 0xffa0a5aa;

QRgb caretColor(QStyle::State state)
{
    if (!(state & QStyle::State_Enabled))
        return kCaretDisabled;
    if (state & QStyle::State_Sunken)
        return kCaretPressed;
    if (state & QStyle::State_MouseOver)
        return kCaretHovered;
    return kCaretIdle;
}

// +1 for a downward caret, -1 upward, 0 for elements the base style draws.
int caretDirection(QStyle::PrimitiveElement element)
{
    switch (element) {
    case QStyle::PE_IndicatorArrowDown:
    case QStyle::PE_IndicatorSpinDown:
        return 1;
    case QStyle::PE_IndicatorArrowUp:
    case QStyle::PE_IndicatorSpinUp:
        return -1;
    default:
        return 0;
    }
}

} // namespace

ChromeStyle::ChromeStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

ChromeStyle::~ChromeStyle() = default;

void ChromeStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const
{
    const int direction = caretDirection(element);
    if (direction == 0 || !option || !painter) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    drawCaretTriangle(painter, option->rect, direction, caretColor(option->state));
}

void ChromeStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    // A menu lays its labels out left to right from their left edge: an Arabic label is set
    // apart as one right-to-left run there, its figures whole.
    if (const auto* entry = element == CE_MenuItem ? qstyleoption_cast<const QStyleOptionMenuItem*>(option) : nullptr;
        entry && painter && mayHoldRightToLeft(entry->text)) {
        QStyleOptionMenuItem turned(*entry);
        const qsizetype tab = entry->text.indexOf(u'\t');
        const QString label = isolatedFigures(entry->text.left(tab));
        turned.text = (label.isRightToLeft() ? QChar(0x2067) + label + QChar(0x2069) : label) +
                      (tab < 0 ? QString() : entry->text.mid(tab));
        QProxyStyle::drawControl(element, &turned, painter, widget);
        return;
    }
    // An item view lays its texts out in the view's direction: an Arabic one is painted over
    // the item drawn without it, where and as the base style would paint it.
    const auto* item = element == CE_ItemViewItem ? qstyleoption_cast<const QStyleOptionViewItem*>(option) : nullptr;
    if (!item || !painter || !mayHoldRightToLeft(item->text) || !item->text.isRightToLeft()) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    QStyleOptionViewItem bare(*item);
    bare.text.clear();
    QProxyStyle::drawControl(element, &bare, painter, widget);
    const int margin = proxy()->pixelMetric(PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect box = proxy()->subElementRect(SE_ItemViewItemText, item, widget).adjusted(margin, 0, -margin, 0);
    const QPalette::ColorGroup group = !(item->state & State_Enabled) ? QPalette::Disabled
                                       : (item->state & State_Active) ? QPalette::Normal
                                                                      : QPalette::Inactive;
    painter->save();
    painter->setFont(item->font);
    painter->setPen(item->palette.color(group, (item->state & State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    const bool wraps = item->features & QStyleOptionViewItem::WrapText;
    const QString shown = wraps ? item->text
                                : QFontMetrics(item->font, painter->device())
                                      .elidedText(item->text, item->textElideMode, box.width());
    veltrane::drawText(*painter, box, int(item->displayAlignment) | (wraps ? Qt::TextWordWrap : 0), shown);
    painter->restore();
}

void ChromeStyle::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette,
                               bool enabled, const QString& text, QPalette::ColorRole textRole) const
{
    // A text its widget forces left to right stays so; an Arabic one runs right to left with
    // its figures whole, the alignment its widget worked out kept.
    if (!painter || (flags & Qt::TextForceLeftToRight) || !mayHoldRightToLeft(text)) {
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
        return;
    }
    const PaintedTextDirection direction(*painter, text, &flags);
    QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, direction.text(), textRole);
}

void drawCaretTriangle(QPainter* painter, const QRect& rect, int direction, QRgb argb)
{
    if (!painter || rect.isEmpty())
        return;
    const double width = std::min(0.42 * rect.width(), 9.0);
    const double half = std::max(width, 5.0) * 0.5;
    const double vertical = direction * half * 0.5;
    const QPoint centre = rect.center();
    const double cx = centre.x() + 0.5;
    const double cy = centre.y() + 0.5;
    QPainterPath path;
    path.moveTo(cx - half, cy - vertical);
    path.lineTo(cx + half, cy - vertical);
    path.lineTo(cx, cy + vertical);
    path.closeSubpath();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor::fromRgba(argb));
    painter->drawPath(path);
    painter->restore();
}

} // namespace veltrane
