// The sector heatmap: one tile per sector proxy, coloured by the proxy's change against
// the last close of an earlier UTC day, largest move first, under a breadth summary. It
// reads the engine's bars registry (fed by the bar feed) every 3 s while visible and asks
// the network for nothing; a click makes the tile's proxy the active symbol.
#pragma once

#include <veltrane/bars.h>

#include <QMap>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class SymbolBus;

struct SectorTile {
    QString sector;
    QString symbol;
    double changePct = 0.0;
    bool valid = false;
};

// A proxy's change in percent and the time of its last bar (whole seconds, in ms).
struct SectorChange {
    double changePct = 0.0;
    int64_t asOfMs = 0;
};

// The change of the last bar against the last close of an earlier trading day (the first
// bar's close when every bar lies in one day); bar times above 1e12 are ms. A UTC day the
// New York exchanges are shut counts toward the trading day before it, unless the market
// trades every day. Nothing for no bars or for a last or reference close that is not finite.
std::optional<SectorChange> sectorChangeOf(const std::vector<EngineBar>& bars, bool tradesEveryDay = false);

class SectorHeatmapWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 3000;
    static constexpr int kFlashIntervalMs = 33;
    static constexpr int64_t kFlashMs = 120;
    static constexpr double kFlashFadeMs = 400.0;
    static constexpr size_t kBarsPerProxy = 180;

    // How a proxy's bars are read; throws EngineError like the handle does. Tests replace it
    // to make single reads fail.
    using BarsRead = std::function<std::vector<EngineBar>(const EngineHandle&, size_t count, uint64_t seriesId)>;

    explicit SectorHeatmapWindow(EngineHandle* engine = nullptr, SymbolBus* symbolBus = nullptr,
                                 QWidget* parent = nullptr);

    void refreshTiles();

    const std::vector<SectorTile>& tileList() const { return tiles; }
    const std::vector<QRect>& tileRects() const { return hitRects; }
    int64_t asOfTime() const { return asOfMs; }
    const QString& feedNoteText() const { return feedNote; }
    bool flashTimerRunning() const;

    // Epoch ms; the system clock unless a test pins it.
    std::function<int64_t()> clock;
    BarsRead barsRead;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void onRefreshTimeout();
    void onFlashTimeout();
    void noteFlashes(int64_t nowMs);
    void paintTile(QPainter& painter, const SectorTile& tile, const QRect& cell, bool first, double scale,
                   int64_t nowMs) const;

    int lastWidth = 0;
    int lastHeight = 0;
    EngineHandle* engine = nullptr;
    SymbolBus* symbolBus = nullptr;
    std::vector<SectorTile> tiles;
    int64_t asOfMs = 0;
    QString feedNote;
    std::vector<QRect> hitRects;
    QMap<QString, double> lastChange;
    QMap<QString, int64_t> flashUntilMs;
    QMap<QString, int> flashDir;
    QTimer* flashTimer = nullptr;
};

} // namespace veltrane
