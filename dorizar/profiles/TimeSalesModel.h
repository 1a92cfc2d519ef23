// The tape behind the Time & Sales window: a bounded list of prints, newest on top.
// Live prints are queued and reach the view in one block per 50 ms; a whole tape built
// by the engine replaces the rows in one reset. GUI thread only.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <deque>

struct TimeSalesV2Result;

namespace veltrane {

// The aggressor code of a print. Codes 2 and 3 have no name of their own: the feeds only
// produce Buy, Sell and Unknown, but the table can show the softer variants.
enum class TapeAggressor : uint8_t { Buy = 0, Sell = 1, Unknown = 4 };

enum class PrintSizeTier : uint8_t { Small = 0, Medium = 1, Large = 2, Huge = 3 };

PrintSizeTier printSizeTier(double size);

// The engine's raw side byte: 0 buy, 1 sell, anything else not known.
TapeAggressor aggressorFromRaw(uint8_t raw);

// What the Side column reads for a code: "Lift", "Hit" or "—".
QString aggressorText(uint8_t side);

struct TimeSalesPrint {
    int64_t timeMs = 0; // milliseconds since the Unix epoch; shown through the display zone
    QString symbol;
    double price = 0.0;
    double size = 0.0; // fractional crypto sizes stay as they came
    uint8_t side = static_cast<uint8_t>(TapeAggressor::Unknown);
};

class TimeSalesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { TimeColumn = 0, SymbolColumn, PriceColumn, SizeColumn, SideColumn, ColumnCount };
    enum Role { SideRole = Qt::UserRole + 1, PriceRole = Qt::UserRole + 2, SizeRole = Qt::UserRole + 3 };

    static constexpr int kDefaultMaxRows = 1000;
    static constexpr int kFlushDelayMs = 50;

    // A maxRows of 0 or less keeps the default.
    explicit TimeSalesModel(int maxRows = kDefaultMaxRows, QObject* parent = nullptr);

    int maxRows() const { return maxRows_; }

    // Queues the print, stamped now; it reaches the view at the next flush.
    void addPrint(const QString& symbol, double price, double size, TapeAggressor side);
    // Shows every queued print at once, newest on top, then trims the oldest rows.
    void flushPending();
    bool isFlushScheduled() const { return flushScheduled_; }
    int pendingCount() const { return static_cast<int>(pending_.size()); }

    // Replaces the tape by the engine's prints; of a longer tape only the last maxRows stay.
    void setWorkspace(const TimeSalesV2Result& result);
    void clear();

    const TimeSalesPrint& print(int row) const { return rows_[static_cast<size_t>(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVariant displayText(const TimeSalesPrint& print, int column) const;

    int maxRows_;
    // Double-ended: new prints go on top and old ones leave at the bottom at no cost per row.
    std::deque<TimeSalesPrint> rows_;
    std::deque<TimeSalesPrint> pending_; // newest at the front
    bool flushScheduled_ = false;
    QTimer flushTimer_;
};

} // namespace veltrane
