#include "ui/TabularNumericDelegate.h"

namespace veltrane {

const QLocale& tabularLocale()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

TabularNumericDelegate::TabularNumericDelegate(QObject* parent, int decimals)
    : QStyledItemDelegate(parent), decimals_(decimals)
{
}

// The view passes the machine's locale, which would write "1.234,50" on a German desktop;
// prices read the same on every machine here.
QString TabularNumericDelegate::displayText(const QVariant& value, const QLocale&) const
{
    const QLocale& locale = tabularLocale();
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return locale.toString(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return locale.toString(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return locale.toString(value.toDouble(), 'f', decimals_);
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
