// The volatility cone: where today's realised volatility of the bus's symbol stands within
// its own history at five look-backs, read from the bars the engine already holds.
#pragma once

#include "panels/framework/PerfPanel.h"

#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace veltrane {

class EngineHandle;
class SymbolBus;

// One look-back's cone; volatilities are annualised fractions (0.18 is 18 %).
struct ConeRow {
    int lookback = 0;
    double current = 0.0;
    double p25 = 0.0;
    double p50 = 0.0;
    double p75 = 0.0;
    double min = 0.0;
    double max = 0.0;
    double rank = 0.0; // share of the history strictly below current
};

// Close-to-close log-return σ of the b returns ending at close a + b - 1, annualised with
// 252 periods; 0 when the window leaves the closes or has fewer than 2 usable returns.
double realizedVol(const std::vector<double>& closes, int a, int b);
// The rows of every look-back with enough history, in look-back order.
QList<ConeRow> coneRows(const std::vector<double>& closes, const std::array<int, 5>& lookbacks);

class VolConeWindow : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int kTickMs = 1500;
    static constexpr int kBarCount = 240;

    VolConeWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr);

    EngineHandle* engine() const { return engine_; }
    SymbolBus* symbolBus() const { return symbolBus_; }
    const QString& symbol() const { return symbol_; }
    std::uint64_t seriesId() const { return seriesId_; }
    const QList<ConeRow>& rows() const { return rows_; }

    void recomputeCone();

public slots:
    void onSymbolChanged(const QString& symbol);

protected:
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    EngineHandle* engine_;
    SymbolBus* symbolBus_;
    QString symbol_;
    std::uint64_t seriesId_ = 0;
    std::array<int, 5> lookbacks_{5, 10, 20, 40, 60};
    QList<ConeRow> rows_;
};

// The status line: the symbol, its regime, the current vol and rank over `lookbacks` windows.
QString volConeStatusText(const QString& symbol, const QString& regime, const QString& sigma, const QString& rank,
                          qsizetype lookbacks);

} // namespace veltrane
