// A one-glance board of twenty markets: a tile per symbol with the last price, the change
// against the previous day's close, a sparkline of the latest bars and the last bar's
// volume, read from the engine's bars registry twice a second while shown. A click makes a
// tile's symbol the active one. GUI thread only.
#pragma once

#include "panels/framework/PerfPanel.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

namespace veltrane {

class EngineHandle;
class SymbolBus;

class OverviewWindow : public PerfPanel {
    Q_OBJECT
public:
    struct TileHit {
        QRect rect;
        QString symbol;
    };

    static constexpr int kTickMs = 500;
    static constexpr int kBarLimit = 16;

    // Either may be null: without an engine every tile shows no data, without a bus a
    // click selects nothing and no tile is outlined.
    OverviewWindow(EngineHandle* engine, SymbolBus* bus, QWidget* parent = nullptr);

    static QStringList defaultSymbols();

    EngineHandle* engine() const { return engine_; }
    SymbolBus* symbolBus() const { return bus_; }
    const QStringList& symbols() const { return symbols_; }
    // Replaces the tiles; markContentDirty then repaints them.
    void setSymbols(const QStringList& symbols) { symbols_ = symbols; }
    // The tiles of the last paint, in drawing order.
    const std::vector<TileHit>& tileHits() const { return tileHits_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    EngineHandle* engine_ = nullptr;
    SymbolBus* bus_ = nullptr;
    QStringList symbols_;
    std::vector<TileHit> tileHits_;
};

} // namespace veltrane
