/*
 * Paints a table cell in two layers: the style draws everything but the text, then the delegate
 * adds a fading tint for a recent change and the text in the colour of the number's sign. Number
 * and flash stamp both come from the model through configurable roles, so the delegate keeps no
 * state per cell. It schedules no repaint either: a fade advances only when something else
 * repaints the cell.
 */
#include "zorevav/ColoredPnlDelegate.h"

#include "ui/PaintedText.h"
#include "ui/UiPalette.h"

#include <QApplication>
#include <QDateTime>
#include <QPainter>

#include <cstdlib>
#include <optional>
#include <utility>

namespace veltrane {

namespace {

// Only a number has a sign; text in the value role does not colour the cell.
std::optional<double> numberOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

} // namespace

ColoredPnlDelegate::ColoredPnlDelegate(QObject* parent)
    : QStyledItemDelegate(parent), nowMs_([] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

// The function must not be empty, since paint calls it without a check for cells that are not
// selected.
void ColoredPnlDelegate::setClock(Clock nowMs)
{
    nowMs_ = std::move(nowMs);
}

// The sign of the stamp carries only the direction, so the age is taken from its magnitude. The
// fade is quadratic: 0 ms old gives 96, 150 ms gives 0.5 * 0.5 * 96 = 24, and from 300 ms on it is
// 0. A stamp ahead of the clock shows nothing.
int ColoredPnlDelegate::flashAlpha(int64_t stamp, int64_t nowMs)
{
    if (stamp == 0)
        return 0;
    const int64_t age = nowMs - std::llabs(stamp);
    if (age < 0 || age >= kFlashMs)
        return 0;
    const double left = 1.0 - double(age) / double(kFlashMs);
    return int(left * left * kFlashAlpha);
}

QColor ColoredPnlDelegate::textColor(const QModelIndex& index) const
{
    const UiPalette& palette = uiPalette();
    if (!colorBySign_)
        return palette.textPrimary;
    const std::optional<double> value = numberOf(index.data(valueRole_));
    // Zero, NaN and values that are not numbers fail both tests and get the secondary colour.
    if (value && *value > 0)
        return palette.positive;
    if (value && *value < 0)
        return palette.negative;
    return palette.textSecondary;
}

void ColoredPnlDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    // Taking the text out of the option makes the style draw only background, selection and icon;
    // otherwise the text would appear twice, once in the style's own colour.
    const QString text = std::exchange(cell.text, QString());
    const QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);

    const int64_t stamp = index.data(flashRole_).toLongLong();
    if (!(cell.state & QStyle::State_Selected)) {
        if (const int alpha = flashAlpha(stamp, nowMs_()); alpha > 0) {
            QColor fill = stamp > 0 ? uiPalette().positive : uiPalette().negative;
            fill.setAlpha(alpha);
            painter->fillRect(cell.rect, fill);
        }
    }

    const QVariant alignment = index.data(Qt::TextAlignmentRole);
    const Qt::Alignment align =
        alignment.isValid() ? Qt::Alignment(alignment.toInt()) : Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter);
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, cell.widget);
    painter->save();
    painter->setFont(cell.font);
    painter->setPen(textColor(index));
    drawText(*painter, textRect, int(align), text);
    painter->restore();
}

} // namespace veltrane
