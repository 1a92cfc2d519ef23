// Numbers in trading tables: right-aligned so digits line up and written in one fixed
// locale (US English: 1,234,567 and 1,234.50) whatever the machine's locale; text is shown
// as the base delegate shows it. Copies take the model's own text, not this formatting.
#pragma once

#include <QLocale>
#include <QStyledItemDelegate>

namespace veltrane {

// The one locale every numeric table cell is written in; built on first use.
const QLocale& tabularLocale();

class TabularNumericDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TabularNumericDelegate(QObject* parent = nullptr, int decimals = 2);

    int decimals() const { return decimals_; }

    QString displayText(const QVariant& value, const QLocale& locale) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    int decimals_;
};

} // namespace veltrane
