// The tape's rows, newest first, at most 500.
#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QString>

#include <deque>

namespace veltrane {

// One print, kept as raw values; the model formats them when a view asks.
struct TapeRow {
    QDateTime time; // local time the print reached the window
    QString symbol;
    double price = 0.0;
    double size = 0.0;
    bool isBuy = false;
};

class TapeModel : public QAbstractTableModel {
public:
    // Reached by dropping the oldest row after an insertion, so the count is briefly one higher
    // inside prependRow.
    static constexpr int kMaxRows = 500;

    explicit TapeModel(QObject* parent = nullptr);

    void prependRow(const TapeRow& row);
    void clearRows();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // Index 0 is the newest print; a deque makes adding at the front and trimming the back cheap.
    std::deque<TapeRow> rows_;
};

} // namespace veltrane
