/*
 * Checks arguments before an engine call and turns failures after it into EngineError. The checks
 * build on each other: the working-order check runs the session check, and both rest on
 * requireText and requireNoNul. The first failing check throws through refuse, so their order
 * decides which reason is reported. Refusals carry kWrapperFailure and their own reason, while
 * throwWithLastError takes the caller's code and adds the engine's text.
 */
#include "engine/EngineCall.h"

#include "engine/EngineError.h"

#include <veltrane/boundary.h>

namespace veltrane::engine_call {

QString lastError()
{
    // Never null by contract; a null pointer still reads as "no text".
    return QString::fromUtf8(veltrane_last_error());
}

void throwWithLastError(int32_t code, const char* operation)
{
    // Both values go in with one arg call, so a "%1" inside the engine's text is not replaced in
    // turn. No other engine call may run on this thread between the failure and this read.
    throw EngineError(code, QStringLiteral("%1: %2").arg(QLatin1String(operation), lastError()));
}

void refuse(const char* operation, const QString& reason)
{
    throw EngineError(kWrapperFailure, QStringLiteral("%1: %2").arg(QLatin1String(operation), reason));
}

void requireTickSize(const char* operation, double tickSize)
{
    if (!(tickSize > 0.0)) // NaN fails too
        refuse(operation, QStringLiteral("tickSize must be > 0"));
}

QByteArray requireSymbol(const char* operation, const QString& symbol)
{
    // The check runs after the conversion, since these are the bytes the engine reads.
    QByteArray utf8 = symbol.toUtf8();
    requireText(operation, utf8, "symbol");
    return utf8;
}

void requireText(const char* operation, const QByteArray& text, const char* what)
{
    if (text.isEmpty())
        refuse(operation, QStringLiteral("empty %1").arg(QLatin1String(what)));
    requireNoNul(operation, text, what);
}

void requireNoNul(const char* operation, const QByteArray& text, const char* what)
{
    if (text.contains('\0'))
        refuse(operation, QStringLiteral("embedded NUL in %1").arg(QLatin1String(what)));
}

void requireSessionTexts(const char* operation, const QByteArray& senderCompId, const QByteArray& targetCompId,
                         const QByteArray& sendingTime, const QByteArray& transactTime)
{
    requireText(operation, senderCompId, "sender comp id");
    requireText(operation, targetCompId, "target comp id");
    // Unlike the comp ids, the times may be empty and are checked for a NUL alone.
    requireNoNul(operation, sendingTime, "sending time");
    requireNoNul(operation, transactTime, "transact time");
}

void requireWorkingOrderTexts(const char* operation, const QByteArray& orderId, const QByteArray& symbol,
                              const QByteArray& senderCompId, const QByteArray& targetCompId,
                              const QByteArray& sendingTime, const QByteArray& transactTime,
                              const QByteArray& currentOrdersJson)
{
    requireText(operation, orderId, "order id");
    requireText(operation, symbol, "symbol");
    requireSessionTexts(operation, senderCompId, targetCompId, sendingTime, transactTime);
    requireNoNul(operation, currentOrdersJson, "current orders JSON");
}

} // namespace veltrane::engine_call
