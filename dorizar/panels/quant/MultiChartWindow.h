// The "Quad Chart" panel: the linked symbol as four small candle charts at 1m, 5m, 15m and 1h
// from the backend's chart endpoint, each with its last price, range and the shared crosshair.
// Refetches every 30 s while visible and when the symbol changes.
#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <array>
#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;
class SymbolBus;

class MultiChartWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTiles = 4;

    explicit MultiChartWindow(EngineHandle* engine = nullptr, SymbolBus* symbolBus = nullptr,
                              QWidget* parent = nullptr);
    ~MultiChartWindow() override;

    const QString& shownSymbol() const { return symbol; }
    const std::vector<double>& tileCloses(int tile) const { return closes[std::size_t(tile)]; }
    const std::vector<double>& tileLows(int tile) const { return lows[std::size_t(tile)]; }
    const QString& statusOf(int tile) const { return tileStatus[std::size_t(tile)]; }
    // "ES · 1m", with the status word added whenever it is not "LIVE".
    QString tileTitle(int tile) const;

    void setCrosshairFraction(double fraction);
    void applyTileAnswer(int tile, const QByteArray& body);

    // The shared crosshair as a fraction of the plot width; -1 for none.
    double crosshairFraction = -1.0;

public slots:
    void refresh();
    void onSymbolChanged(const QString& symbol);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void onTileFailed(int tile);
    void paintTile(QPainter& painter, int tile, const QRect& box) const;

    QString symbol;
    QTimer* refreshTimer = nullptr;
    std::array<const char*, kTiles> tileLabels{"1m", "5m", "15m", "1h"};
    std::array<const char*, kTiles> tileResolutions{"1m", "5m", "15m", "1h"};
    std::array<PanelDataFetcher*, kTiles> fetchers{};
    std::vector<std::vector<double>> closes;
    std::vector<std::vector<double>> highs;
    std::vector<std::vector<double>> lows;
    std::vector<std::vector<double>> opens;
    std::array<QString, kTiles> tileStatus;
};

} // namespace veltrane
