// The one table of open positions: fed by paper and option fills, broker pushes,
// the prints of held symbols and the positions snapshot. Keeps each row's open P&L
// and, for options, position greeks current, and flashes a row when its mark moves.
// GUI thread only.
#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

class QTimer;

namespace veltrane {

class EngineHandle;
class PositionsV2Workspace;

struct PositionRow {
    QString symbol;  // matched exactly, case-sensitive
    int32_t quantity = 0;  // positive long, negative short
    double averagePrice = 0.0;
    double mark = 0.0;  // 0: never marked
    double pointValue = 1.0;  // money value of one full point
    double openPnl = 0.0;
    double openPnlPercent = 0.0;
    bool hasPnl = true;
    uint8_t optionKind = 0;  // 0 not an option, 1 call, 2 put
    double strike = 0.0;
    double daysToExpiry = 0.0;  // calendar days
    double volatility = 0.0;  // fraction
    double underlyingPrice = 0.0;  // for non-options the mark
    double rate = 0.05;  // fraction
    double delta = 0.0;  // position greeks: per contract times quantity
    double gamma = 0.0;
    double thetaPerDay = 0.0;
    int64_t flashStartMs = 0;  // 0: no flash
    int32_t flashDirection = 0;  // +1 up, -1 down, 0 none
    bool brokerFed = false;  // owned by broker pushes; false: a paper row
    bool fromSnapshot = false;  // a broker row of the positions snapshot, replaced by the next one
    bool brokerPnlValid = false;  // brokerPnl anchors the row's open P&L
    double brokerPnl = 0.0;
    double anchorMark = 0.0;  // the mark at the last broker push
};

struct PositionSnapshotRow {
    QString symbol;
    int32_t quantity = 0;
    uint8_t optionKind = 0;
    bool isOption = false;
    double delta = 0.0;
    double gamma = 0.0;
    double thetaPerDay = 0.0;
    double underlyingPrice = 0.0;
    double pointValue = 1.0;
    double mark = 0.0;
    double averagePrice = 0.0;
    double openPnl = 0.0;  // 0 when the row carries no P&L
    bool hasPnl = true;
};

// "+$125.00", "-$37.50", "$0.00"
QString pnlDollarText(double value);
// "+1.25%", "-0.40%", "0.00%"
QString pnlPercentText(double value);

class PositionsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        SortValueRole = Qt::UserRole + 1,  // a cell's raw number
        FlashRole = Qt::UserRole + 2,  // signed flash start time: negative for a down move
    };
    enum Column {
        SymbolColumn,
        QtyColumn,
        AvgPriceColumn,
        LastColumn,
        PnlColumn,
        PnlPercentColumn,
        DeltaColumn,
        GammaColumn,
        ThetaColumn,
        ColumnCount
    };

    static constexpr int kFlashIntervalMs = 33;
    static constexpr int64_t kFlashLifetimeMs = 320;

    // The engine handle only decides whether option greeks are computed.
    explicit PositionsModel(EngineHandle* engine = nullptr, QObject* parent = nullptr);
    ~PositionsModel() override;

    // Wall-clock milliseconds; tests pin it.
    using Clock = std::function<int64_t()>;
    void setClock(Clock clock);

    int rowForSymbol(const QString& symbol) const;
    int liveQty(const QString& symbol) const;
    const PositionRow& row(int row) const { return rows_.at(row); }

    // The row index; -1 when refused or when the fill closed the row.
    int applyFill(const QString& symbol, const QString& side, int qty, double price, double pointValue);
    // Rows out of range and unreadable prices are ignored.
    void markRow(int row, double price);
    // The row index; -1 for an empty symbol or a removal; -2 when a paper row holds the symbol.
    int applyBrokerPosition(const QString& symbol, int32_t qty, double averagePrice, double pointValue,
                            bool brokerPnlValid, double brokerPnl);
    void resetRows(QList<PositionRow> rows);
    // The snapshot's rows replace the previous snapshot's; paper rows and pushed broker
    // rows stay, and keep their symbols.
    void setFromWorkspace(const PositionsV2Workspace& workspace);
    void replaceSnapshotRows(QList<PositionRow> rows);

    double totalOpenPnl() const;
    double paperOpenPnl() const;
    QList<PositionSnapshotRow> snapshot() const;

    bool isFlashTimerActive() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

public slots:
    void onFlashDecay();

private:
    int appendRow(PositionRow row);
    void removeRowAt(int row);
    void refreshRow(PositionRow& row) const;
    void computeGreeks(PositionRow& row) const;
    void announceRow(int row, int firstColumn, int lastColumn, const QList<int>& roles);

    QVariant displayData(const PositionRow& row, int column) const;
    QVariant sortValue(const PositionRow& row, int column) const;
    QVariant foreground(const PositionRow& row, int column) const;
    QVariant flashValue(const PositionRow& row, int column) const;

    EngineHandle* engine_ = nullptr;
    QList<PositionRow> rows_;
    QTimer* flashTimer_ = nullptr;
    Clock clock_;
};

} // namespace veltrane
