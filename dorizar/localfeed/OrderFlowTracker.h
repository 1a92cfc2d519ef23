// What the terminal itself has seen of each symbol's market: the last print, a
// cumulative tape window and the latest book cut to its best levels. It records only
// while the local feed or the alert webhook is on; its readers are the "quotes" feed
// and the order-flow attachment of fired alerts. GUI thread only, no locks.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace veltrane {

struct DepthBook;

class OrderFlowTracker {
public:
    static constexpr int kMaxSymbols = 128;
    static constexpr int kMaxLevelsPerSide = 40;

    struct Level {
        double price = 0.0;
        double size = 0.0;  // 0: a pulled level, held but never a best
    };

    struct Snapshot {
        QString symbol;
        bool hasPrint = false;
        double lastPrice = 0.0;
        double lastSize = 0.0;
        bool lastIsBuy = false;
        int64_t lastPrintMs = 0;
        bool hasBook = false;
        double bestBid = 0.0;
        double bestAsk = 0.0;
        double bestBidSize = 0.0;
        double bestAskSize = 0.0;
        int64_t bookMs = 0;
        bool crossed = false;
    };

    struct TapeWindow {
        bool started = false;
        int64_t sinceMs = 0;
        int64_t lastPrintMs = 0;
        double buyVolume = 0.0;
        double sellVolume = 0.0;
        int64_t prints = 0;
    };

    struct SymbolState {
        Snapshot snapshot;
        TapeWindow tape;
        QList<Level> bids;  // highest price first
        QList<Level> asks;  // lowest price first
        double tick = 0.0;
        uint64_t touchSerial = 0;
    };

    static OrderFlowTracker& instance();

    // Collects while "localfeed/enabled" or "localfeed/webhook_enabled" is on; closing
    // drops every symbol, so a reopened gate starts fresh tape windows.
    void syncGate();
    bool isCollecting() const { return collecting_; }
    // Self-test and tests only: the gate without the settings.
    void setCollecting(bool collecting);

    // A time of 0 or less means now.
    void notePrint(const QString& symbol, double price, double size, bool isBuy, int64_t timeMs);
    void noteBook(const QString& symbol, const DepthBook& book, int64_t timeMs);

    // Most recently touched first.
    QStringList symbols() const;
    bool snapshot(const QString& symbol, Snapshot* out) const;
    bool tapeWindow(const QString& symbol, TapeWindow* out) const;
    bool depthTotals(const QString& symbol, int levels, double* bidTotal, double* askTotal, int* levelsUsed,
                     int64_t* bookMs) const;
    // The resting sizes at one price of the held book; the reason is written only on failure.
    bool sizesAtLevel(const QString& symbol, double price, double* bidSize, double* askSize, int64_t* bookMs,
                      QString* reason) const;

private:
    OrderFlowTracker() = default;

    SymbolState& touch(const QString& key);
    void prune();

    QHash<QString, SymbolState> states_;
    uint64_t touchCounter_ = 0;
    bool collecting_ = false;
};

} // namespace veltrane
