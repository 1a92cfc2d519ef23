// The journal's blotter: one read-only row per round trip the trade store holds, open
// trips first, with the display texts, colours and the item-data roles the rest of the
// journal window reads (trade id, tag ids, sort key, open flag, fee provenance).
#pragma once

#include "journal/JournalRecords.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QTimer>

#include <cstdint>

namespace veltrane {

inline constexpr int TagIdsRole = Qt::UserRole + 1;
inline constexpr int TradeIdRole = Qt::UserRole + 2;
inline constexpr int SortKeyRole = Qt::UserRole + 3;
inline constexpr int IsOpenRole = Qt::UserRole + 4;
inline constexpr int FeeProvenanceRole = Qt::UserRole + 5;

enum BlotterColumn : int {
    BlotterTime = 0,
    BlotterSymbol,
    BlotterSide,
    BlotterQty,
    BlotterEntry,
    BlotterExit,
    BlotterHold,
    BlotterNet,
    BlotterFee,
    BlotterR,
    BlotterRate,
    BlotterTags,
    BlotterColumnCount
};

// 0 the broker's own number, 1 estimated from the schedule, 2 unverified; the worst fill wins.
int feeProvenanceOf(const JournalTrade& trade);
QString feeProvenanceTooltip(const JournalTrade& trade);
// "59s", "4m 05s", "2h 07m", "3d 4h"; "—" for 0 or less.
QString formatHoldDuration(int64_t ms);

class JournalBlotterModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit JournalBlotterModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QList<JournalTrade> trades;
    TradeFilter filter;
    int64_t refreshedAtMs = 0;

    // The sort key of every column but SYMBOL, as the proxy compares it.
    double numericSortKey(const JournalTrade& trade, int column) const;

public slots:
    void refresh();

private:
    // Store signals of one event-loop turn (a burst of marks, an import) refresh once.
    QTimer coalesceTimer_;

    QVariant displayText(const JournalTrade& trade, int column) const;
    QVariant sortKey(const JournalTrade& trade, int column) const;
    QVariant foreground(const JournalTrade& trade, int column) const;
};

} // namespace veltrane
