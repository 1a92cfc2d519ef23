#include "engine/EventDispatcher.h"

#include <veltrane/events.h>

#include <QMetaObject>
#include <QPointer>
#include <QtEndian>

#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

namespace veltrane {

namespace {

constexpr char kSecondInstanceWarning[] =
    "EventDispatcher: a second instance was constructed; the C callback will only see this one. "
    "Phase 1 architecture assumes exactly one dispatcher per process.";

constexpr std::string_view kHeartbeat = "heartbeat";
constexpr std::string_view kDataRefreshed = "data_refreshed";
constexpr std::string_view kSymbolTick = "symbol_tick";

constexpr qsizetype kHeartbeatBytes = 8;
// Symbol tick: byte 0 the symbol's length, the symbol from byte 1, the price in the last 8 bytes.
constexpr qsizetype kSymbolTickBytes = 32;
constexpr int kSymbolTickMaxSymbolBytes = 23;
constexpr qsizetype kSymbolTickPriceOffset = 24;

// The one dispatcher that receives events. The mutex orders a destructor's
// emptying against a callback's lookup and post, so no post ever targets a
// destroyed dispatcher.
struct LiveInstance {
    std::mutex mutex;
    QPointer<EventDispatcher> dispatcher;
};

LiveInstance& liveInstance()
{
    // Never destroyed: engine threads may still call back while the process exits.
    static auto* const live = new LiveInstance;
    return *live;
}

bool hasLiveInstance()
{
    LiveInstance& live = liveInstance();
    const std::lock_guard lock(live.mutex);
    return !live.dispatcher.isNull();
}

QByteArray copyPayload(const uint8_t* payload, size_t length)
{
    if (payload == nullptr || length == 0)
        return {};
    // A negative size would make QByteArray read up to a NUL instead.
    if (length > size_t(std::numeric_limits<qsizetype>::max()))
        return {};
    return QByteArray(reinterpret_cast<const char*>(payload), qsizetype(length));
}

// Truncates toward zero; values beyond the 64-bit range saturate.
qint64 truncateToMilliseconds(double ms)
{
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    if (ms >= kLimit)
        return std::numeric_limits<qint64>::max();
    if (ms < -kLimit)
        return std::numeric_limits<qint64>::min();
    return qint64(ms);
}

// A non-finite clock or price is unreadable: the event is dropped rather than posted.
std::optional<QDateTime> decodeHeartbeat(const QByteArray& payload)
{
    if (payload.size() != kHeartbeatBytes)
        return std::nullopt;
    const double ms = qFromLittleEndian<double>(payload.constData());
    if (!std::isfinite(ms))
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(truncateToMilliseconds(ms), Qt::LocalTime);
}

struct SymbolTick {
    QString symbol;
    double price = 0.0;
};

std::optional<SymbolTick> decodeSymbolTick(const QByteArray& payload)
{
    if (payload.size() != kSymbolTickBytes)
        return std::nullopt;
    const int symbolBytes = static_cast<unsigned char>(payload.at(0));
    if (symbolBytes > kSymbolTickMaxSymbolBytes)
        return std::nullopt;
    const double price = qFromLittleEndian<double>(payload.constData() + kSymbolTickPriceOffset);
    if (!std::isfinite(price))
        return std::nullopt;
    return SymbolTick{QString::fromUtf8(payload.constData() + 1, symbolBytes), price};
}

// Emits `signal` from the target's own thread once its event loop gets to it;
// a post still pending when the target is destroyed is discarded with it.
template <typename... Params, typename... Args>
void postSignal(EventDispatcher* target, void (EventDispatcher::*signal)(Params...), Args... args)
{
    QMetaObject::invokeMethod(
        target, [target, signal, ... values = std::move(args)] { (target->*signal)(values...); },
        Qt::QueuedConnection);
}

} // namespace

EventDispatcher::EventDispatcher(QObject* parent)
    : QObject(parent)
{
    // Made and destroyed on the GUI thread only, so the check and the switch need no common lock.
    if (hasLiveInstance())
        qWarning("%s", kSecondInstanceWarning);
    {
        LiveInstance& live = liveInstance();
        const std::lock_guard lock(live.mutex);
        live.dispatcher = this;
    }
    veltrane_set_event_callback(&EventDispatcher::engineCallback, nullptr);
}

EventDispatcher::~EventDispatcher()
{
    LiveInstance& live = liveInstance();
    const std::lock_guard lock(live.mutex);
    // A dispatcher replaced by a newer one leaves the newer one's registration alone.
    if (live.dispatcher != this)
        return;
    veltrane_clear_event_callback();
    live.dispatcher.clear();
}

void EventDispatcher::engineCallback(const char* kind, const uint8_t* payload, size_t payloadLength,
                                     void* /*userData*/) noexcept
{
    // Nothing may unwind into the engine: an event that cannot be copied or posted is lost.
    try {
        if (!hasLiveInstance())
            return;
        const QByteArray bytes = copyPayload(payload, payloadLength);
        LiveInstance& live = liveInstance();
        const std::lock_guard lock(live.mutex);
        if (live.dispatcher.isNull())
            return;
        live.dispatcher->dispatchEvent(kind, bytes);
    } catch (...) {
    }
}

void EventDispatcher::dispatchEvent(const char* kind, const QByteArray& payload)
{
    if (kind == nullptr)
        return;
    const std::string_view name(kind);
    if (name == kHeartbeat) {
        if (const std::optional<QDateTime> timestamp = decodeHeartbeat(payload))
            postSignal(this, &EventDispatcher::heartbeatReceived, *timestamp);
        return;
    }
    if (name == kDataRefreshed) {
        postSignal(this, &EventDispatcher::dataRefreshed, QString::fromUtf8(payload));
        return;
    }
    if (name == kSymbolTick) {
        if (const std::optional<SymbolTick> tick = decodeSymbolTick(payload))
            postSignal(this, &EventDispatcher::symbolTickReceived, tick->symbol, tick->price);
        return;
    }
    postSignal(this, &EventDispatcher::unknownEvent, QString::fromUtf8(kind), payload);
}

} // namespace veltrane
