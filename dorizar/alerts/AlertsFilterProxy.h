// The alerts table's filter and sort: a text matched against symbol and note, thresholds
// compared as numbers.
#pragma once

#include <QSortFilterProxyModel>
#include <QString>

namespace veltrane {

class AlertsFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // Trimmed here; the rows are filtered again at once.
    void setFilterText(const QString& text);
    const QString& filterText() const { return filterText_; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    QString filterText_;
};

} // namespace veltrane
