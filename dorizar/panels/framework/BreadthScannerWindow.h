// Market breadth from the backend's stock screener: the stocks within reach of their
// 52-week high or low, as a regime word, a proximity histogram, sector tiles ranked by net
// new highs and the two lists, under a strip of five index quotes. The screener is fetched
// every 60 s and the quotes every 30 s while the panel is visible; a click on a tile or a
// row makes its symbol the active one.
#pragma once

#include "panels/framework/PolledPanel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class QTimer;

namespace veltrane {

class PanelDataFetcher;
class SymbolBus;

struct BreadthRow {
    QString symbol;
    QString sector;
    double price = 0.0;
    double changePct = 0.0;
    double dist = 0.0;
};

struct IndexQuote {
    QString symbol;
    double last = 0.0;
    double changePct = 0.0;
    bool showLevel = false;
};

struct SectorNet {
    QString label;
    QString etf;
    int highs = 0;
    int lows = 0;
};

// All four edges belong to the region.
struct HitRegion {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    QString symbol;
};

struct BreadthSector {
    const char* sectorName;
    const char* label;
    const char* etf;
};

// The screener's sector names in tile order, with the tile label and the sector ETF.
std::span<const BreadthSector> breadthSectorTable();
// SPX, NDX, RUT, VIX, DXY.
const QStringList& indexStripSymbols();
// 0 AT (up to 0.005), 1 NEAR (up to 0.02), 2 APPR (up to 0.05), 3 FAR.
int proximityBucket(double dist);

class BreadthScannerWindow : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kFetchTimeoutMs = 9000;
    static constexpr int kScreenerEverySeconds = 60;
    static constexpr int kIndicesEverySeconds = 30;
    static constexpr int kBuckets = 4;

    explicit BreadthScannerWindow(SymbolBus* symbolBus = nullptr, QWidget* parent = nullptr);

    SymbolBus* symbolBus() const { return symbolBus_; }
    const std::vector<BreadthRow>& nearHighList() const { return nearHighs; }
    const std::vector<BreadthRow>& nearLowList() const { return nearLows; }
    const std::vector<IndexQuote>& indexStripList() const { return indexStrip; }
    const std::vector<SectorNet>& sectorNetList() const { return sectorNets; }
    const std::array<int, kBuckets>& highBucketCounts() const { return highBuckets; }
    const std::array<int, kBuckets>& lowBucketCounts() const { return lowBuckets; }
    int universeCount() const { return universe; }
    const QString& statusText() const { return frame_.status; }
    const std::vector<HitRegion>& regions() const { return hitRegions; }

    // Epoch ms for the header clock; the system clock unless a test pins it.
    std::function<int64_t()> clock;

    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    void refreshIndices();
    void onIndicesFetched(const QByteArray& body);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The screener; the index strip has a fetcher of its own.
    bool readAnswer(const QJsonObject& answer) override;
    void onSecondTick();
    void paintHeader(QPainter& painter, int width);
    void paintIndexStrip(QPainter& painter, int width, const QColor& band);
    void paintHistogram(QPainter& painter, int width, int mid);
    int paintSectorTiles(QPainter& painter, int width);
    void drawBreadthList(QPainter& painter, int x, int width, int top, const char* title, const QColor& colour,
                         const std::vector<BreadthRow>& rows);
    void paintFooter(QPainter& painter, int width, int height, const QColor& band);

    SymbolBus* symbolBus_ = nullptr;
    PanelDataFetcher* indicesFetcher = nullptr;
    QTimer* secondTimer = nullptr;
    int indicesTicks = 0;
    std::vector<BreadthRow> nearHighs;
    std::vector<BreadthRow> nearLows;
    std::vector<IndexQuote> indexStrip;
    std::vector<SectorNet> sectorNets;
    std::array<int, kBuckets> highBuckets{};
    std::array<int, kBuckets> lowBuckets{};
    int universe = 0;
    std::vector<HitRegion> hitRegions;
};

} // namespace veltrane
