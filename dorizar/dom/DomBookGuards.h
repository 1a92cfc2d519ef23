// The ladder's book guards: which depth books are let through (the broker's hold over the
// relay, crossed books, books out of order) and which of them re-base the ladder, with
// what they remember between books: when books came and from whom, the last ordering key,
// runs of crossed and backward books, and which warnings were already logged.
#pragma once

#include "marketdata/DepthBook.h"

#include <QString>

#include <cstdint>

namespace veltrane {

// Holds: a run counts only books of its own kind in a row (a good book ends a crossed run,
// a forward key a backward run); the last key is kept only for a book that carried one,
// and only against books from the same source; each warning is logged once a feed.
class DomBookGuards {
public:
    // Relay books give way this long after a broker-direct one.
    static constexpr int64_t kBrokerDepthHoldMs = 5000;
    // A silence longer than this between books is a reconnect: the next book re-bases.
    static constexpr int64_t kReconnectGapMs = 4000;
    // Crossed books held back before one is taken as the new book.
    static constexpr int kCrossedFramesHeld = 3;
    // Backward books dropped before the key's step is taken as the producer's clock step.
    static constexpr int kBackwardFramesDropped = 20;

    // A book after a silence longer than the reconnect gap; never the first one.
    static bool isPostReconnectPullGap(int64_t nowMs, int64_t lastDepthMs);
    // A key of the same kind as the last one, and below it.
    static bool isOutOfOrder(int lastKind, int64_t lastValue, int kind, int64_t value);
    // "none", "timestamp" or "seq".
    static const char* orderingSourceText(DepthStampKind kind);

    // Whether the book at `now` is let through; sets `rebase` when it must replace the
    // ladder's book rather than be diffed against it. `hasBook`: the ladder has a book;
    // `symbol` names the ladder in the warnings.
    bool pass(const DepthBook& book, bool brokerDirect, int64_t now, bool hasBook, const QString& symbol,
              bool& rebase);
    // A new instrument: no hold, no key, no runs; the drops and the warnings stand.
    void forgetFeed();

    QString orderingSource() const { return QString::fromLatin1(orderingSourceText(lastKeyKind_)); }
    uint64_t outOfOrderDrops() const { return outOfOrderDrops_; }
    int64_t lastDepthMs() const { return lastDepthMs_; }

    // When the last book taken was made.
    int64_t lastBookMs() const { return lastBookMs_; }
    void setLastBookMs(int64_t ms) { lastBookMs_ = ms; }
    // A book taken longer ago than the trading gate allows refuses priced entries; no book
    // taken yet is not too old.
    static constexpr int64_t kTradingMaxAgeMs = 4000;
    bool tooOldToTrade(int64_t nowMs) const { return lastBookMs_ >= 1 && nowMs - lastBookMs_ > kTradingMaxAgeMs; }
    // The harness's book ageing from the environment, read once; 0 on a live clock.
    int64_t staleAgeMs(bool clockPinned);

private:
    // False when the book's key runs backward and is dropped.
    bool passOrdering(const DepthBook& book, bool brokerDirect, const QString& symbol, bool& rebase);

    int64_t lastBookMs_ = 0;
    int64_t lastDepthMs_ = 0;
    int64_t brokerDepthUntilMs_ = 0;
    int crossedRun_ = 0;
    DepthStampKind lastKeyKind_ = DepthStampKind::None;
    int64_t lastKeyValue_ = 0;
    bool haveLastKey_ = false;
    bool lastKeyBrokerDirect_ = false;
    int backwardRun_ = 0;
    uint64_t outOfOrderDrops_ = 0;
    bool warnedCrossed_ = false;
    bool warnedOutOfOrder_ = false;
    bool warnedNoKey_ = false;
    bool warnedBackwardRebase_ = false;
    // -1 not read yet.
    int64_t staleAgeMs_ = -1;
};

} // namespace veltrane
