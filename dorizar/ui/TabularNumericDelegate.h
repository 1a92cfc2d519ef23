// Numbers in trading tables: right-aligned so digits line up, integers grouped the US way,
// floating values at a fixed number of decimals; text is shown as the base delegate shows it.
#pragma once

#include <QStyledItemDelegate>

namespace veltrane {

class TabularNumericDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TabularNumericDelegate(int decimals, QObject* parent = nullptr);

    int decimals() const { return decimals_; }

    QString displayText(const QVariant& value, const QLocale& locale) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    int decimals_;
};

} // namespace veltrane
