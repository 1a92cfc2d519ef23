// The scanner's table: one row per scanned symbol with last price, change, volume and
// opening gap, as text for display and as numbers under the sort role.
#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <vector>

namespace veltrane {

struct ScannerRow {
    QString symbol;
    QString sector;
    double last = 0.0;
    double changeAbs = 0.0;
    double changePct = 0.0;
    double volume = 0.0;
    double atrPct = 0.0;
    double rsi = 0.0;
    double gapPct = 0.0;  // NaN: no gap
};

// Role of the numbers (or texts) the table sorts by.
inline constexpr int kScannerSortRole = Qt::UserRole;

// 1.00B, 1.0M, 1.0K or the whole number.
QString scannerVolumeText(double volume);

class ScannerModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    ~ScannerModel() override;

    // Replaces every row in one reset; an empty vector clears the table.
    void setRows(std::vector<ScannerRow> rows);
    const std::vector<ScannerRow>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<ScannerRow> rows_;
};

} // namespace veltrane
