// The per-row Cancel button of the orders table. Drawn on every row; only its colours
// say whether it works, and only an active button turns a click into a request.
#pragma once

#include <QString>
#include <QStyledItemDelegate>

namespace veltrane {

class CancelButtonDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The cell shrunk by 4 px left and right and 3 px top and bottom.
    static QRect buttonRect(const QRect& cell) { return cell.adjusted(4, 3, -4, -3); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The Actions cell is editable only so that clicks reach the button: no editor opens.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

signals:
    void cancelRequested(const QString& orderId);
};

} // namespace veltrane
