// The grid of small charts as the shell reaches it. Until the grid is laid out its cells
// are charts of their own, kept in order and not shown; it forwards their history
// requests, announces each new cell so the shell can feed it, and reports the symbol of
// the active cell.
#pragma once

#include "ui/ChartTheme.h"
#include "marketdata/TradeTick.h"
#include "ui/PendingPanel.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

namespace veltrane {

class ChartCanvasV3;
class EngineHandle;

class ChartGridPanel : public PendingPanel {
    Q_OBJECT
public:
    explicit ChartGridPanel(EngineHandle* engine, QWidget* parent = nullptr);

    EngineHandle* engine() const { return engine_; }
    const QList<ChartCanvasV3*>& cells() const { return cells_; }
    // Null while no cell is active.
    ChartCanvasV3* activeCell() const { return activeCell_; }
    // A cell of this grid (or null) becomes the active one; its symbol is announced.
    void setActiveCell(ChartCanvasV3* cell);
    // The active cell, else the first; null for a grid without cells.
    ChartCanvasV3* targetCell() const;

    // Compact [{symbol, timeframe, studies}, ...] in cell order, as the restore reads it back.
    QByteArray cellsJson() const;
    // Replaces the cells from a [{symbol, timeframe, studies}, ...] array; anything else,
    // or an array holding a non-object, leaves them as they are.
    void restoreCellsJson(const QByteArray& json);

    // Every cell paints with it, cells added later too.
    void setTheme(const ChartTheme& theme);
    const ChartTheme& theme() const { return theme_; }

public slots:
    // Each cell keeps the prints of the symbol it shows.
    void setLastTrades(const QList<TradeTick>& batch);
    // A non-empty timeframe for the active cell, else the first one.
    void setActiveTimeframe(const QString& tf);
    void applyTimeframeToAll(const QString& tf);
    // An older page's result for every cell on that symbol (any case) and exactly that timeframe.
    void onOlderHistoryDone(const QString& symbol, const QString& timeframe, int added);

signals:
    void activeSymbolChanged(const QString& symbol);
    // A new cell, with its symbol, timeframe and studies already set; it lives until the
    // next restore replaces the cells.
    void cellAdded(ChartCanvasV3* cell);
    void historyRequested(const QString& symbol, const QString& timeframe);
    void olderHistoryRequested(const QString& symbol, const QString& timeframe, qint64 beforeSec);

private:
    ChartCanvasV3* addCell();

    EngineHandle* engine_ = nullptr;
    QList<ChartCanvasV3*> cells_;
    QPointer<ChartCanvasV3> activeCell_;
    ChartTheme theme_;
};

} // namespace veltrane
