/*
 * Decides whether a depth book reaches the ladder and whether it replaces the ladder's book. pass
 * runs the checks in order: the broker's hold, the crossed run, the ordering key in passOrdering,
 * then the gap since the last book. A check that refuses a book returns at once, so the later ones
 * neither see it nor update their state. Crossed or backward runs that persist are let through in
 * the end, so they can't block the ladder for good.
 */
#include "dom/DomBookGuards.h"

#include "services/Logger.h"

namespace veltrane {
namespace {

constexpr char kStaleAgeVariable[] = "VELTRANE_DOMSHOT_STALEAGE";

} // namespace

bool DomBookGuards::isPostReconnectPullGap(int64_t nowMs, int64_t lastDepthMs)
{
    return lastDepthMs >= 1 && nowMs - lastDepthMs > kReconnectGapMs;
}

// An equal value is in order, so several books may share a stamp.
bool DomBookGuards::isOutOfOrder(int lastKind, int64_t lastValue, int kind, int64_t value)
{
    const int none = static_cast<int>(DepthStampKind::None);
    return kind != none && lastKind != none && kind == lastKind && value < lastValue;
}

const char* DomBookGuards::orderingSourceText(DepthStampKind kind)
{
    switch (kind) {
    case DepthStampKind::Timestamp:
        return "timestamp";
    case DepthStampKind::Sequence:
        return "seq";
    case DepthStampKind::None:
        break;
    }
    return "none";
}

void DomBookGuards::forgetFeed()
{
    brokerDepthUntilMs_ = 0;
    lastDepthMs_ = 0;
    lastKeyKind_ = DepthStampKind::None;
    lastKeyValue_ = 0;
    haveLastKey_ = false;
    lastKeyBrokerDirect_ = false;
    backwardRun_ = 0;
    crossedRun_ = 0;
}

int64_t DomBookGuards::staleAgeMs(bool clockPinned)
{
    // Only the screenshot harness ages books; a live ladder never reads the variable.
    if (!clockPinned)
        return 0;
    if (staleAgeMs_ < 0) {
        bool ok = false;
        const int age = qEnvironmentVariableIntValue(kStaleAgeVariable, &ok);
        staleAgeMs_ = ok ? age : 0;
    }
    return staleAgeMs_;
}

// `rebase` is only ever set here, not cleared, so the caller hands it in as false. It can be true
// even when the book is refused.
bool DomBookGuards::pass(const DepthBook& book, bool brokerDirect, int64_t now, bool hasBook, const QString& symbol,
                         bool& rebase)
{
    if (brokerDirect) {
        // Every broker book renews the hold, even one refused further down.
        brokerDepthUntilMs_ = now + kBrokerDepthHoldMs;
    } else if (now < brokerDepthUntilMs_) {
        return false;
    }

    if (book.crossed) {
        ++crossedRun_;
        // The first three crossed books are held; the fourth and those after it pass this check
        // with a re-base until a good book resets the run.
        if (crossedRun_ <= kCrossedFramesHeld) {
            if (!warnedCrossed_) {
                warnedCrossed_ = true;
                logFormat(LogLevel::Warn,
                          "DomV2Window: crossed depth frame for {} (bid {} >= ask {}) - holding last good book "
                          "(card 90fb20)",
                          symbol.toStdString(), book.bestBid, book.bestAsk);
            }
            return false;
        }
        rebase = true;
    } else {
        crossedRun_ = 0;
    }

    if (!passOrdering(book, brokerDirect, symbol, rebase))
        return false;

    // Has to read the old time before it is overwritten. Refused books don't move it, so a spell
    // of them counts as silence.
    if (hasBook && isPostReconnectPullGap(now, lastDepthMs_))
        rebase = true;
    lastDepthMs_ = now;
    return true;
}

bool DomBookGuards::passOrdering(const DepthBook& book, bool brokerDirect, const QString& symbol, bool& rebase)
{
    const DepthStampKind kind = book.stampKind;
    const int64_t value = book.stamp;
    // Keys from the two sources aren't compared: after a switch the first book passes unchecked
    // and its key becomes the reference.
    if (haveLastKey_ && brokerDirect != lastKeyBrokerDirect_) {
        haveLastKey_ = false;
    } else if (haveLastKey_ && kind != DepthStampKind::None
               && isOutOfOrder(static_cast<int>(lastKeyKind_), lastKeyValue_, static_cast<int>(kind), value)) {
        ++outOfOrderDrops_;
        ++backwardRun_;
        // Dropped books leave the last key alone. After 1000, a run at 901, 902 and on is dropped
        // through 920; 921 is taken and becomes the last key, so 922 counts as forward.
        if (backwardRun_ <= kBackwardFramesDropped) {
            if (!warnedOutOfOrder_) {
                warnedOutOfOrder_ = true;
                logFormat(LogLevel::Warn,
                          "DomV2Window: out-of-order depth frame for {} ({} {} < last {}) - dropped, not diffed "
                          "(card 90fb20)",
                          symbol.toStdString(), orderingSourceText(kind), value, lastKeyValue_);
            }
            return false;
        }
        if (!warnedBackwardRebase_) {
            warnedBackwardRebase_ = true;
            logFormat(LogLevel::Warn,
                      "DomV2Window: depth ordering key for {} moved BACKWARD for {} frames ({} {} < last {}) - "
                      "treating as a producer clock step, re-basing (card 90fb20)",
                      symbol.toStdString(), kBackwardFramesDropped, orderingSourceText(kind), value, lastKeyValue_);
        }
        rebase = true;
    } else if (kind != DepthStampKind::None) {
        // A forward frame ends the episode, so the next clock step is logged again.
        warnedBackwardRebase_ = false;
    }
    backwardRun_ = 0;
    if (kind == DepthStampKind::None && !warnedNoKey_) {
        warnedNoKey_ = true;
        logFormat(LogLevel::Warn,
                  "DomV2Window: depth feed for {} carries no seq/timestamp - frame ordering is UNKNOWN; only the "
                  "crossed-BBO re-base guards this ladder (card 90fb20)",
                  symbol.toStdString());
    }
    lastKeyKind_ = kind;
    lastKeyValue_ = value;
    // A book without a key leaves nothing to compare the next one with.
    haveLastKey_ = kind != DepthStampKind::None;
    lastKeyBrokerDirect_ = brokerDirect;
    return true;
}

} // namespace veltrane
