/*
 * Wraps the engine's C functions so that callers handle Qt and standard values only. Arguments
 * become pointers that stay valid for the call, status codes go through throwIfEngineError, and
 * texts and blocks to be released sit in EngineString or EngineBlock until their contents are
 * copied. These two owners release on every way out, thrown errors included. The document setters
 * share callSetter and the two bar getters share readBars, differing in the engine function and
 * operation name they pass.
 */
#include "engine/EngineHandle.h"

#include "engine/EngineCall.h"
#include "engine/EngineError.h"

#include <veltrane/boundary.h>
#include <veltrane/events.h>
#include <veltrane/fix.h>
#include <veltrane/overlay.h>
#include <veltrane/state.h>

#include <memory>

namespace veltrane {

namespace {

using Setter = int32_t (*)(const uint8_t*, size_t);

// constData is never null in Qt, even for an empty array, so a caller that wants to pass null has
// to test for emptiness itself.
const uint8_t* bytesOf(const QByteArray& bytes)
{
    return reinterpret_cast<const uint8_t*>(bytes.constData());
}

// An empty document passes as null with length 0, which the engine stores as the empty text.
int32_t callSetter(Setter setter, const QByteArray& json, const char* operation)
{
    const int32_t code = json.isEmpty() ? setter(nullptr, 0) : setter(bytesOf(json), size_t(json.size()));
    // Anything but VELTRANE_OK throws, so the document setters can only return that code.
    throwIfEngineError(code, operation);
    return code;
}

// Engine texts must go back through veltrane_free_string; unique_ptr skips this for a null
// pointer.
struct EngineStringRelease {
    void operator()(char* text) const { veltrane_free_string(text); }
};
using EngineString = std::unique_ptr<char, EngineStringRelease>;

// A block handed out as a pointer and a count, released when the copy is done
// (also when copying throws).
template <typename T>
struct EngineBlock {
    // The engine writes both fields through their addresses; the start values make a call that
    // writes nothing read as empty.
    T* data = nullptr;
    size_t count = 0;

    EngineBlock() = default;
    // A copy would hold the same pointer, and both destructors would release it.
    EngineBlock(const EngineBlock&) = delete;
    EngineBlock& operator=(const EngineBlock&) = delete;
    ~EngineBlock() { fix_free_buffer(data, count); }

    bool empty() const { return data == nullptr || count == 0; }
};

using BarReader = int32_t (*)(size_t, uint64_t, EngineBar**, size_t*);

std::vector<EngineBar> readBars(BarReader reader, size_t count, uint64_t seed, const char* operation)
{
    EngineBlock<EngineBar> bars;
    // The block exists before the call, so it is released after a failure too, but only once the
    // last error has been read for the message.
    throwIfEngineError(reader(count, seed, &bars.data, &bars.count), operation);
    if (bars.empty())
        return {};
    return std::vector<EngineBar>(bars.data, bars.data + bars.count);
}

} // namespace

QString EngineHandle::callStringGetter(StringGetter getter, const char* name) const
{
    const EngineString text(getter());
    if (!text)
        engine_call::throwWithLastError(engine_call::kWrapperFailure, name);
    // The text is copied here, before the owner's destructor frees it.
    return QString::fromUtf8(text.get());
}

QString EngineHandle::engineVersion() const
{
    return QString::fromUtf8(veltrane_get_engine_version());
}

double EngineHandle::wallClockMs() const
{
    return veltrane_wall_clock_ms();
}

int32_t EngineHandle::heartbeat() const
{
    const int32_t code = veltrane_heartbeat();
    throwIfEngineError(code, "heartbeat");
    return code;
}

int32_t EngineHandle::setFundamentalsJson(const QByteArray& json) const
{
    return callSetter(&veltrane_set_fundamentals_json, json, "setFundamentalsJson");
}

int32_t EngineHandle::setEarningsJson(const QByteArray& json) const
{
    return callSetter(&veltrane_set_earnings_json, json, "setEarningsJson");
}

int32_t EngineHandle::setMacroIndicesJson(const QByteArray& json) const
{
    return callSetter(&veltrane_set_macro_indices_json, json, "setMacroIndicesJson");
}

int32_t EngineHandle::setVolSurfaceJson(const QByteArray& json) const
{
    return callSetter(&veltrane_set_vol_surface_json, json, "setVolSurfaceJson");
}

int32_t EngineHandle::setGexLevels(const QByteArray& json) const
{
    return callSetter(&veltrane_set_gex_levels, json, "setGexLevels");
}

int32_t EngineHandle::setAlertsJson(const QByteArray& json) const
{
    return callSetter(&veltrane_set_alerts_json, json, "setAlertsJson");
}

int32_t EngineHandle::setWorkspaceJson(const QByteArray& json) const
{
    return callSetter(&veltrane_set_workspace_json, json, "setWorkspaceJson");
}

int32_t EngineHandle::setDepthSnapshot(const QByteArray& json) const
{
    return callSetter(&veltrane_set_depth_snapshot, json, "setDepthSnapshot");
}

int32_t EngineHandle::setOptionsChain(const QByteArray& json) const
{
    return callSetter(&veltrane_set_options_chain, json, "setOptionsChain");
}

uint64_t EngineHandle::restoreChromeState(const QByteArray& json) const
{
    // The engine reports the number here and its status as the return value; the number is used
    // only after the status has passed.
    uint64_t count = 0;
    const int32_t code = json.isEmpty() ? veltrane_restore_chrome_state(nullptr, 0, &count)
                                        : veltrane_restore_chrome_state(bytesOf(json), size_t(json.size()), &count);
    throwIfEngineError(code, "restoreChromeState");
    return count;
}

double EngineHandle::liveTagPrice(const QString& symbol, double price) const
{
    const QByteArray utf8 = symbol.toUtf8();
    if (utf8.isEmpty())
        return veltrane_live_tag_price(nullptr, 0, price);
    return veltrane_live_tag_price(bytesOf(utf8), size_t(utf8.size()), price);
}

QString EngineHandle::getDemoSource(const QString& name) const
{
    // An empty name still passes a valid pointer: it is the empty name, not a missing one.
    const QByteArray utf8 = name.toUtf8();
    // The last error outlives successes, so only a text this call stored marks a fault.
    const QString before = engine_call::lastError();
    // No other engine call may come between the two readings of the last error, or its text could
    // be taken for this one's.
    const EngineString text(veltrane_get_demo_source(bytesOf(utf8), size_t(utf8.size())));
    if (text)
        return QString::fromUtf8(text.get());
    // The engine reports an unknown name without a text; only a fault stores one.
    const QString error = engine_call::lastError();
    if (error != before)
        throw EngineError(engine_call::kWrapperFailure, QStringLiteral("getDemoSource: %1").arg(error));
    // An unknown name gives a null QString, while a demo text that exists but is empty gives one
    // that is empty and not null.
    return {};
}

QByteArray EngineHandle::fixEncodeNewOrderSingle(const QString& senderCompId, const QString& targetCompId,
                                                 uint64_t msgSeqNum, const QString& sendingTime, const QString& clOrdId,
                                                 const QString& symbol, int side, int64_t orderQty, int orderType,
                                                 double price, double stopPrice, int timeInForce,
                                                 const QString& transactTime) const
{
    // The engine takes the quantity unsigned: -1 would go out as 18446744073709551615.
    if (orderQty < 1)
        engine_call::refuse("fixEncodeNewOrderSingle", QStringLiteral("quantity must be >= 1"));
    // Named copies keep each pointer passed below valid until the engine returns.
    const QByteArray sender = senderCompId.toUtf8();
    const QByteArray target = targetCompId.toUtf8();
    const QByteArray sending = sendingTime.toUtf8();
    const QByteArray orderId = clOrdId.toUtf8();
    const QByteArray instrument = symbol.toUtf8();
    const QByteArray transact = transactTime.toUtf8();
    EngineBlock<uint8_t> message;
    // Character codes fit in one byte: side '1' arrives as 49. The quantity cast cannot wrap,
    // because values below 1 were refused above.
    throwIfEngineError(fix_encode_new_order_single(
                           sender.constData(), target.constData(), msgSeqNum, sending.constData(), orderId.constData(),
                           instrument.constData(), uint8_t(side), uint64_t(orderQty), uint8_t(orderType), price, stopPrice,
                           uint8_t(timeInForce), transact.constData(), &message.data, &message.count),
                       "fixEncodeNewOrderSingle");
    if (message.empty())
        return {};
    // The explicit length keeps the copy independent of any terminator in the block, which is
    // released after the copy.
    return QByteArray(reinterpret_cast<const char*>(message.data), qsizetype(message.count));
}

std::vector<EngineBar> EngineHandle::getDecimatedBars(size_t maxPoints, uint64_t seed) const
{
    return readBars(&veltrane_get_decimated_bars, maxPoints, seed, "getDecimatedBars");
}

std::vector<EngineBar> EngineHandle::getRecentBars(size_t count, uint64_t seed) const
{
    return readBars(&veltrane_get_recent_bars, count, seed, "getRecentBars");
}

int32_t EngineHandle::ingestBars(uint64_t seed, const std::vector<EngineBar>& bars) const
{
    // data() of an empty vector need not be null, so the empty case passes null explicitly, with
    // size 0.
    const int32_t code = veltrane_ingest_bars(seed, bars.empty() ? nullptr : bars.data(), bars.size());
    throwIfEngineError(code, "ingestBars");
    return code;
}

} // namespace veltrane
