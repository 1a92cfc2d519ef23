// The latest book, recent prints and dealer-gamma picture per symbol, for studies that
// want more than bars. The shell publishes on the GUI thread; plug-in studies read on
// whatever thread computes them. Closed until the plug-in loader registers a plug-in
// study, so nothing is kept while no study can read it.
//
// Two levels of locks, never held together: the map mutex guards the entry table, each
// entry's mutex its book, tape and gamma. Books and gamma pictures are immutable and
// shared, so a reader copies the pointer under the entry mutex and reads it afterwards.
#pragma once

#include "voice/MarketGamma.h"

#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace veltrane {
struct DepthBook;
struct DorizarGexLevel;
struct GexStrike;
struct GexSummary;
struct TradeTick;
} // namespace veltrane

namespace veltrane::studies {

struct TapePrint {
    int64_t timeMs = 0;  // the publish time, one for a whole batch
    double price = 0.0;
    double size = 0.0;
    bool isBuy = false;
};

class StudyMarketFeed {
public:
    static constexpr int kMaxEntries = 32;
    static constexpr std::size_t kTapeSlots = 4096;
    static constexpr int kMaxStrikes = 512;
    static constexpr int kMaxLevels = 64;

    struct SymbolEntry {
        explicit SymbolEntry(const QString& key, bool evictionSeen) : symbol(key), tapeEvictionSeen(evictionSeen) {}

        const QString symbol;  // as published, case-sensitive
        const bool tapeEvictionSeen;
        int64_t lastTouchMs = 0;  // under the map mutex
        // Written right after the entry mutex is released; a reader may see them late.
        std::atomic<bool> hasDepth{false};
        std::atomic<bool> hasTrades{false};
        std::atomic<bool> hasGamma{false};

        std::mutex mutex;
        std::shared_ptr<const DepthBook> depth;
        int64_t depthTimeMs = 0;
        std::unique_ptr<TapePrint[]> tape;  // allocated on the first print
        std::size_t tapeHead = 0;
        std::size_t tapeCount = 0;
        uint64_t tapeOverwritten = 0;
        std::shared_ptr<const MarketGamma> gamma;

        // Call with `mutex` held.
        void appendPrint(const TapePrint& print);

        // Readers' copies, each under `mutex`.
        std::shared_ptr<const DepthBook> depthCopy(int64_t* timeMs = nullptr);
        struct TapeCopy {
            QList<TapePrint> prints;  // oldest first
            std::size_t count = 0;    // held before the copy was cut to `maxPrints`
            uint64_t overwritten = 0;
        };
        TapeCopy newestPrints(std::size_t maxPrints);
        std::shared_ptr<const MarketGamma> gammaCopy();
    };

    // What one plug-in compute sees of a stream: taken once, then read without locks.
    struct DepthSnapshot {
        bool found = false;
        QString symbol;  // the entry's key
        std::shared_ptr<const DepthBook> book;
        int64_t timeMs = 0;
    };
    struct TapeSnapshot {
        bool found = false;
        QString symbol;
        uint64_t agedOut = 0;
        std::size_t held = 0;
        bool historyGap = false;
        std::vector<TapePrint> prints;  // the newest ones, oldest first
    };
    struct GammaSnapshot {
        bool found = false;
        QString symbol;
        std::shared_ptr<const MarketGamma> profile;
        int windowStart = 0;  // first strike of the profile handed over
        int windowSize = 0;
        int64_t withheld = 0;  // strikes dropped at storage plus those outside the window
    };

    static StudyMarketFeed& instance();

    // The plug-in loader opens the gate once a plug-in study registers.
    void setEnabled(bool enabled) { enabled_.store(enabled, std::memory_order_relaxed); }
    bool isEnabled() const { return enabled_.load(std::memory_order_relaxed); }

    // nowMs of 0 or less, an empty symbol, a null book or a closed gate store nothing.
    void publishDepth(const QString& symbol, std::shared_ptr<const DepthBook> book, int64_t nowMs);
    void publishTrades(const QList<TradeTick>& batch, int64_t nowMs);
    void publishGamma(const QString& symbol, const QList<GexStrike>& strikes, const QList<DorizarGexLevel>& levels,
                      const GexSummary& summary, int64_t nowMs);

    std::shared_ptr<SymbolEntry> entryFor(const QString& symbol, int64_t nowMs);
    std::shared_ptr<SymbolEntry> findEntry(const QString& symbol) const;
    int entryCount() const;

    // The availability bits the plug-in host reports: 1 depth, 2 trades, 4 gamma.
    bool depthSeen() const { return depthSeen_.load(std::memory_order_relaxed); }
    bool tradesSeen() const { return tradesSeen_.load(std::memory_order_relaxed); }
    bool gammaSeen() const { return gammaSeen_.load(std::memory_order_relaxed); }
    uint64_t evictedWithTape() const;
    QString hostVersion() const;
    void setHostVersion(const QString& version);

    // The plug-in host's reads. The entry is the one keyed exactly by `symbol`, else the
    // first that matches it ignoring case, else the first `symbolsMatch` finds ("ES"
    // finds "ESM6"); only entries holding that stream count. Each stamps the entry asked.
    DepthSnapshot readDepth(const QString& symbol);
    // Copies the newest min(held, maxPrints) prints; `into` lends its capacity.
    void readTape(const QString& symbol, std::size_t maxPrints, TapeSnapshot& into);
    TapeSnapshot readTape(const QString& symbol, std::size_t maxPrints);
    GammaSnapshot readGamma(const QString& symbol, int maxStrikes);

    // The plug-in self-test's clean slate: no entries, no seen bits, gate closed.
    void reset();

private:
    StudyMarketFeed() = default;

    // Call with mapMutex_ held.
    void evictOldest();
    enum class Stream { Depth, Tape, Gamma };
    std::shared_ptr<SymbolEntry> lookupEntry(const QString& symbol, Stream stream, int64_t nowMs);

    mutable std::mutex mapMutex_;
    QHash<QString, std::shared_ptr<SymbolEntry>> entries_;
    uint64_t evictedWithTape_ = 0;
    QString hostVersion_;
    std::atomic<bool> enabled_{false};
    std::atomic<bool> depthSeen_{false};
    std::atomic<bool> tradesSeen_{false};
    std::atomic<bool> gammaSeen_{false};
};

} // namespace veltrane::studies
