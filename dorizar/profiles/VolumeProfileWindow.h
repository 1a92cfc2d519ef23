// Volume by price over the whole stored bar history of one symbol: 30 price buckets, the
// point of control, the 70 % value area and the last price, rebuilt while shown.
#pragma once

#include "panels/framework/PerfPanel.h"

#include <QString>

#include <array>
#include <cstdint>

namespace veltrane {

class EngineHandle;
class SymbolBus;

class VolumeProfileWindow : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int kBucketCount = 30;
    static constexpr int kMaxBars = 80;
    static constexpr int kRefreshMs = 500;

    explicit VolumeProfileWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr);

    EngineHandle* engine() const { return engine_; }
    SymbolBus* symbolBus() const { return symbolBus_; }
    const QString& symbol() const { return symbol_; }
    uint64_t seriesId() const { return seriesId_; }
    const std::array<double, kBucketCount>& buckets() const { return buckets_; }
    double low() const { return low_; }
    double high() const { return high_; }
    int32_t pocIndex() const { return pocIndex_; }
    int32_t vahIndex() const { return vahIndex_; }
    int32_t valIndex() const { return valIndex_; }
    double totalVolume() const { return totalVolume_; }
    double lastPrice() const { return lastPrice_; }
    double bucketHeight() const { return (high_ - low_) / kBucketCount; }
    double pocPrice() const { return low_ + (pocIndex_ + 0.5) * bucketHeight(); }
    double vahPrice() const { return low_ + (vahIndex_ + 1) * bucketHeight(); }
    double valPrice() const { return low_ + valIndex_ * bucketHeight(); }

    // Recomputes every derived field from the engine's bars.
    void rebuildProfile();

public slots:
    void onSymbolChanged(const QString& symbol);
    void onTick();

protected:
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    void resetProfile();

    EngineHandle* engine_ = nullptr;
    SymbolBus* symbolBus_ = nullptr;
    QString symbol_;
    uint64_t seriesId_ = 0;
    std::array<double, kBucketCount> buckets_{};
    double low_ = 0;
    double high_ = 0;
    int32_t pocIndex_ = -1;
    int32_t vahIndex_ = -1;
    int32_t valIndex_ = -1;
    double totalVolume_ = 0;
    double lastPrice_ = 0;
};

// The profile's footer: the volume it sums, over the bars and the price buckets it reads.
QString volumeProfileFooterText(double totalVolume, int bars, int buckets);

} // namespace veltrane
