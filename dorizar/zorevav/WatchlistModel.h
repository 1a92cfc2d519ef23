// The watchlist's quote table: one row per symbol of the active list with last price,
// change against the previous close, the day's figures and the newest bar's delta.
// Live ticks, the batch-quote poll and the engine's daily bars fill it; a price change
// flashes the row's price cells. GUI thread only.
#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QTimer;

namespace veltrane {

struct WatchlistRow {
    QString symbol;  // canonical form, compared exactly
    double prevClose = 0.0;  // the first last price stands in until one arrives
    double last = 0.0;  // 0: none yet
    double change = 0.0;
    double changePct = 0.0;
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    double volume = 0.0;
    double delta = 0.0;  // buy minus sell volume of the newest bar
    int64_t flashStartMs = 0;  // 0: no flash
    int32_t flashDirection = 0;  // +1 up, -1 down, 0 none
    bool hasQuote = false;
    bool hasBars = false;
};

class WatchlistModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        SortValueRole = Qt::UserRole + 1,  // a cell's raw number
        FlashRole = Qt::UserRole + 2,  // signed flash start time: negative for a down move
    };
    enum Column {
        SymbolColumn,
        LastColumn,
        ChangeColumn,
        ChangePctColumn,
        OpenColumn,
        HighColumn,
        LowColumn,
        VolumeColumn,
        DeltaColumn,
        ColumnCount
    };

    static constexpr int kFlashIntervalMs = 33;
    static constexpr int64_t kFlashLifetimeMs = 320;

    explicit WatchlistModel(QObject* parent = nullptr);
    ~WatchlistModel() override;

    // Wall-clock milliseconds (the depth clock); tests pin it.
    using Clock = std::function<int64_t()>;
    void setClock(Clock clock);

    // Exact and case-sensitive; -1 when the symbol has no row.
    int rowForSymbol(const QString& symbol) const;
    QStringList symbols() const;
    const WatchlistRow& row(int row) const { return rows_.at(row); }

    void setRows(QList<WatchlistRow> rows);
    void appendSymbol(const QString& symbol);
    void removeRowAt(int row);

    // Callers pass only prices above 0.
    void setLastPrice(int row, double price);
    void setPrevClose(int row, double price);
    void setBarStats(int row, double open, double high, double low, double volume, double delta);

    bool isFlashTimerActive() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

public slots:
    void onFlashDecay();

private:
    bool validRow(int row) const { return row >= 0 && row < rows_.size(); }
    void announce(int row, int firstColumn, int lastColumn, const QList<int>& roles);

    QList<WatchlistRow> rows_;
    QTimer* flashTimer_ = nullptr;
    Clock clock_;
};

} // namespace veltrane
