/*
 * Paints a button in the cell and turns a left-button release on it into cancelRequested with the
 * row's order id. Painting and clicking both use buttonRect and isCancellable, so the area and
 * state drawn are the ones that respond. The delegate changes no order itself; whoever receives
 * the signal acts on it.
 */
#include "zorevav/CancelButtonDelegate.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "zorevav/OrdersModel.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace veltrane {

namespace {

const QString kCancelText = QStringLiteral("Cancel");
// The order sense of the word: a trader cancels an order ("Stornieren", "撤单"), not a dialog.
const QString kCancelSense = QStringLiteral("Cancel (cancel orders)");

// Looked up at each call, so painting and measuring use the same current wording.
QString cancelText()
{
    return translateKeyed(kCancelText, kCancelSense);
}

struct ButtonColors {
    QColor fill;
    QColor border;
    QColor text;
};

ButtonColors buttonColors(bool active)
{
    if (active)
        return {QColor(60, 30, 30), QColor(195, 60, 50), QColor(235, 75, 65)};
    return {QColor(38, 38, 42), QColor(70, 70, 75), QColor(110, 110, 115)};
}

// One point smaller than the cell's font but at least 8: 10 gives 9, and 8.5 gives 8. A font sized
// in pixels reports -1 as its point size, and then 9 is used.
QFont buttonFont(const QFont& cellFont)
{
    QFont font = cellFont;
    font.setWeight(QFont::Bold);
    const qreal cellSize = cellFont.pointSizeF();
    font.setPointSizeF(cellSize > 0 ? std::max<qreal>(cellSize - 1, 8) : 9);
    return font;
}

bool isCancellable(const QModelIndex& index)
{
    return index.data(OrdersModel::CancellableRole).toBool();
}

} // namespace

void CancelButtonDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    // The base class draws the cell first, so its background and selection lie beneath the button.
    QStyledItemDelegate::paint(painter, option, index);
    const ButtonColors colors = buttonColors(isCancellable(index));
    const QRect button = buttonRect(option.rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(colors.border, 1, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    painter->setBrush(colors.fill);
    painter->drawRoundedRect(button, 3, 3);
    painter->setFont(buttonFont(option.font));
    painter->setPen(colors.text);
    drawText(*painter, button, Qt::AlignCenter, cancelText());
    painter->restore();
}

QSize CancelButtonDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& /*index*/) const
{
    // Measured in the painted font and language, so that a longer word is not cut.
    const QFontMetrics metrics(buttonFont(option.font));
    // The width follows the bold button font, but the height follows the cell's own font; the
    // added pixels leave room around the text.
    return {metrics.horizontalAdvance(cancelText()) + 28, QFontMetrics(option.font).height() + 10};
}

QWidget* CancelButtonDelegate::createEditor(QWidget* /*parent*/, const QStyleOptionViewItem& /*option*/,
                                            const QModelIndex& /*index*/) const
{
    // With no editor, an edit request on the cell opens no input field over the button.
    return nullptr;
}

bool CancelButtonDelegate::editorEvent(QEvent* event, QAbstractItemModel* /*model*/,
                                       const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // The type must be checked before the cast below, since other kinds of event arrive here too.
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || !isCancellable(index)
        || !buttonRect(option.rect).contains(mouse->position().toPoint()))
        return false;
    const QString orderId = index.data(OrdersModel::OrderIdRole).toString();
    // Without an order id there is nothing to name in the signal, so the event is reported as
    // unhandled.
    if (orderId.isEmpty())
        return false;
    emit cancelRequested(orderId);
    return true;
}

} // namespace veltrane
