// One to eighteen charts in a grid of nested splitters, chosen from a row of layout
// buttons. The cells share one timeframe and one theme; cells in the same link group
// follow each other's symbol and crosshair through the grid's own link bus. The grid
// forwards the cells' history requests and announces each new cell so the shell can feed it.
#pragma once

#include "marketdata/TradeTick.h"
#include "ui/ChartTheme.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QSplitter>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace veltrane {

class ChartCanvasV3;
class ChartLinkBus;
class EngineHandle;

class ChartGridPanel : public QWidget {
    Q_OBJECT
public:
    // "1", "2H", "2V", "3", "2x2", "3x2", "6x3".
    static constexpr int kLayoutCount = 7;
    static constexpr int kDefaultLayout = 4;

    explicit ChartGridPanel(EngineHandle* engine, QWidget* parent = nullptr);

    // Cells of a layout code; any code but 0..6 has one.
    static int cellCountOf(int code);
    // The symbol a new cell at that place in the list starts on.
    static QString defaultCellSymbol(int index);

    // Keeps the cells in order (and with them their symbols, studies and history), adding
    // or dropping cells at the end, and builds the code's splitter tree anew.
    void setGridLayout(int code);
    int gridLayout() const { return layoutCode_; }
    const QString& timeframe() const { return timeframe_; }
    ChartLinkBus* linkBus() const { return linkBus_; }
    QSplitter* rootSplitter() const { return rootSplitter_; }

    EngineHandle* engine() const { return engine_; }
    const QList<ChartCanvasV3*>& cells() const { return cells_; }
    int cellCount() const { return int(cells_.size()); }
    // Null for a negative index or one past the cells.
    ChartCanvasV3* cellAt(int index) const;
    // Null while no cell is active.
    ChartCanvasV3* activeCell() const { return activeCell_; }
    // A cell of this grid (or null) becomes the active one; its symbol is announced.
    void setActiveCell(ChartCanvasV3* cell);
    // The active cell, else the first; null for a grid without cells.
    ChartCanvasV3* targetCell() const;

    // Compact [{"symbol", "studies"}, ...] in cell order.
    QByteArray cellsJson() const;
    // The studies of element i go to cell i while both exist; symbols are not applied.
    // Anything but a JSON array changes nothing.
    void restoreCellsJson(const QByteArray& json);
    // Cell i shows symbols[i] while both exist.
    void setCellSymbols(const QStringList& symbols);

    // Every cell paints with it, cells added later too.
    void setTheme(const ChartTheme& theme);
    const ChartTheme& theme() const { return theme_; }

public slots:
    // Each cell keeps the prints of the symbol it shows.
    void setLastTrades(const QList<TradeTick>& batch);
    void setActiveSymbol(const QString& symbol);
    // A non-empty timeframe for the active cell, else the first one.
    void setActiveTimeframe(const QString& tf);
    // A non-empty timeframe for every cell, each asking for its history.
    void applyTimeframeToAll(const QString& tf);
    // An older page's result for every cell on that symbol (any case) and exactly that timeframe.
    void onOlderHistoryDone(const QString& symbol, const QString& timeframe, int added);

signals:
    void activeSymbolChanged(const QString& symbol);
    // A new cell, wired and on its symbol and timeframe; it lives until a smaller layout drops it.
    void cellAdded(ChartCanvasV3* cell);
    void historyRequested(const QString& symbol, const QString& timeframe);
    void olderHistoryRequested(const QString& symbol, const QString& timeframe, qint64 beforeSec);

private:
    ChartCanvasV3* createCell(const QString& symbol);
    void wireCell(ChartCanvasV3* cell);
    // The cell gets the focus frame, every other cell loses it.
    void activateCell(ChartCanvasV3* cell);
    QSplitter* makeSplitter(Qt::Orientation orientation, QWidget* parent) const;
    QSplitter* buildSplitters(int code);

    EngineHandle* engine_ = nullptr;
    QWidget* gridHost_ = nullptr;
    QPointer<QSplitter> rootSplitter_;
    QList<ChartCanvasV3*> cells_;
    QPointer<ChartCanvasV3> activeCell_;
    ChartLinkBus* linkBus_ = nullptr;
    int layoutCode_ = kDefaultLayout;
    QString timeframe_ = QStringLiteral("1m");
    ChartTheme theme_;
};

} // namespace veltrane
