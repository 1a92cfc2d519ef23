#include "ui/TabularNumericDelegate.h"

#include <QLocale>

namespace veltrane {

TabularNumericDelegate::TabularNumericDelegate(int decimals, QObject* parent)
    : QStyledItemDelegate(parent), decimals_(decimals)
{
}

QString TabularNumericDelegate::displayText(const QVariant& value, const QLocale& locale) const
{
    // The table's own locale would group "1.234,5" on a German machine; prices read US-style here.
    static const QLocale us(QLocale::English, QLocale::UnitedStates);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return us.toString(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return us.toString(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'f', decimals_);
    default:
        return QStyledItemDelegate::displayText(value, locale);
    }
}

void TabularNumericDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
}

} // namespace veltrane
