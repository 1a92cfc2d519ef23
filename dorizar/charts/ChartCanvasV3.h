// The main chart as the shell reaches it. Until the canvas is built it keeps its symbol
// and timeframe, the paper book it would draw and counts what the feeds hand it, and it
// raises the history and undo requests its gestures will raise.
#pragma once

#include "marketdata/TradeTick.h"
#include "paper/PaperOrder.h"
#include "paper/PaperPosition.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <cstdint>

namespace veltrane {

class EngineHandle;

class ChartCanvasV3 : public QWidget {
    Q_OBJECT
public:
    explicit ChartCanvasV3(EngineHandle* engine = nullptr, QWidget* parent = nullptr)
        : QWidget(parent), engine_(engine)
    {
    }

    EngineHandle* engine() const { return engine_; }
    const QString& symbol() const { return symbol_; }
    void setSymbol(const QString& symbol) { symbol_ = symbol; }
    const QString& timeframe() const { return timeframe_; }
    void setTimeframe(const QString& timeframe) { timeframe_ = timeframe; }

    const QList<PaperOrder>& workingPaperOrders() const { return paperOrders_; }
    void setWorkingPaperOrders(const QList<PaperOrder>& orders) { paperOrders_ = orders; }
    const PaperPosition& paperPosition() const { return paperPosition_; }
    void setPaperPosition(const PaperPosition& position) { paperPosition_ = position; }
    void markDirty()
    {
        ++repaintRequests_;
        update();
    }
    int repaintRequests() const { return repaintRequests_; }

    void ingestTrades(const QList<TradeTick>& batch) { printsSeen_ += batch.size(); }
    int64_t printsSeen() const { return printsSeen_; }

    // How many bars the last older-history page added; -1 before any page came.
    void noteOlderHistoryResult(int added) { lastOlderPageBars_ = added; }
    int lastOlderPageBars() const { return lastOlderPageBars_; }

signals:
    void olderHistoryRequested(const QString& symbol, const QString& timeframe, qint64 beforeSec);
    void jumpToDateFailed(const QString& reason);
    void undoRequested();
    void redoRequested();

private:
    EngineHandle* engine_ = nullptr;
    QString symbol_;
    QString timeframe_;
    QList<PaperOrder> paperOrders_;
    PaperPosition paperPosition_;
    int repaintRequests_ = 0;
    int64_t printsSeen_ = 0;
    int lastOlderPageBars_ = -1;
};

} // namespace veltrane
