#pragma once

#include <veltrane/bars.h>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace veltrane {

// The desktop's handle on the engine. It holds no state: every instance works
// the same, and every method may run on any thread. Methods copy what the
// engine hands out into desktop values, release the engine's memory at once,
// and turn every failure into an EngineError.
class EngineHandle {
public:
    using StringGetter = char* (*)();

    // Runs a text getter; a null result throws EngineError(100, "<name>: <last error>").
    QString callStringGetter(StringGetter getter, const char* name) const;

    QString engineVersion() const;
    // The desktop's own interface number.
    int32_t abiVersion() const { return 1; }
    double wallClockMs() const;
    int32_t heartbeat() const;

    // Document setters: an empty document passes as null with length 0.
    int32_t setFundamentalsJson(const QByteArray& json) const;
    int32_t setEarningsJson(const QByteArray& json) const;
    int32_t setMacroIndicesJson(const QByteArray& json) const;
    int32_t setVolSurfaceJson(const QByteArray& json) const;
    int32_t setGexLevels(const QByteArray& json) const;
    int32_t setAlertsJson(const QByteArray& json) const;
    int32_t setWorkspaceJson(const QByteArray& json) const;
    int32_t setDepthSnapshot(const QByteArray& json) const;
    int32_t setOptionsChain(const QByteArray& json) const;

    // Replaces the engine's whole overlay map with the elements of `json` and
    // returns how many there are; a refused document keeps the map and throws
    // EngineError(<code>, "restoreChromeState: <last error>").
    uint64_t restoreChromeState(const QByteArray& json) const;

    // Never fails; the engine's last error is not read.
    double liveTagPrice(const QString& symbol, double price) const;
    QString getDemoSource(const QString& name) const;

    // Side, order type and time in force are FIX character codes. A quantity
    // below 1 is refused before the engine sees it.
    QByteArray fixEncodeNewOrderSingle(const QString& senderCompId, const QString& targetCompId, uint64_t msgSeqNum,
                                       const QString& sendingTime, const QString& clOrdId, const QString& symbol,
                                       int side, int64_t orderQty, int orderType, double price, double stopPrice,
                                       int timeInForce, const QString& transactTime) const;

    // 0 asks the engine for its default count. A series never ingested reads empty.
    std::vector<EngineBar> getDecimatedBars(size_t maxPoints, uint64_t seed) const;
    std::vector<EngineBar> getRecentBars(size_t count, uint64_t seed) const;
    // Replaces the whole series; an empty vector empties it.
    int32_t ingestBars(uint64_t seed, const std::vector<EngineBar>& bars) const;
};

} // namespace veltrane
