#pragma once

// Shared steps of the desktop's engine wrappers; not part of the area's interface.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <utility>

namespace veltrane::engine_call {

// The code the desktop gives every failure it detects or wraps itself.
inline constexpr int32_t kWrapperFailure = 100;

// This thread's last engine error as UTF-8; empty when the engine stored nothing.
QString lastError();

// Throws EngineError(code, "<operation>: <this thread's last engine error>").
[[noreturn]] void throwWithLastError(int32_t code, const char* operation);

// Throws EngineError(100, "<operation>: <reason>") for a refusal made before any engine call.
[[noreturn]] void refuse(const char* operation, const QString& reason);

// Null from a compute or command call: EngineError(100, "<operation>: <last error>").
template <typename Record>
Record* requireRecord(Record* record, const char* operation)
{
    if (record == nullptr)
        throwWithLastError(kWrapperFailure, operation);
    return record;
}

// Argument checks shared by the wrappers; each refuses with its reason text.
// Texts reach the engine as C strings, so an embedded NUL would silently cut them.
void requireTickSize(const char* operation, double tickSize);                       // "tickSize must be > 0"
QByteArray requireSymbol(const char* operation, const QString& symbol);             // "empty symbol"
void requireText(const char* operation, const QByteArray& text, const char* what);  // "empty <what>"
void requireNoNul(const char* operation, const QByteArray& text, const char* what); // "embedded NUL in <what>"
// The session texts of every order command: both comp ids must be given; no text may hold a NUL.
void requireSessionTexts(const char* operation, const QByteArray& senderCompId, const QByteArray& targetCompId,
                         const QByteArray& sendingTime, const QByteArray& transactTime);
// The texts of a modify or cancel: the order id, the symbol, the session texts and the current-orders list.
void requireWorkingOrderTexts(const char* operation, const QByteArray& orderId, const QByteArray& symbol,
                              const QByteArray& senderCompId, const QByteArray& targetCompId,
                              const QByteArray& sendingTime, const QByteArray& transactTime,
                              const QByteArray& currentOrdersJson);

// Owns one engine result record and hands it back through the engine's own
// release function, exactly once, whoever holds it last.
template <typename Record, auto Release>
class OwnedRecord {
public:
    explicit OwnedRecord(Record* record) noexcept : record_(record) {}
    ~OwnedRecord() { reset(); }

    OwnedRecord(OwnedRecord&& other) noexcept : record_(std::exchange(other.record_, nullptr)) {}
    OwnedRecord& operator=(OwnedRecord&& other) noexcept
    {
        if (this != &other) {
            reset();
            record_ = std::exchange(other.record_, nullptr);
        }
        return *this;
    }
    OwnedRecord(const OwnedRecord&) = delete;
    OwnedRecord& operator=(const OwnedRecord&) = delete;

    const Record* get() const noexcept { return record_; }

private:
    void reset() noexcept
    {
        if (record_ != nullptr)
            Release(std::exchange(record_, nullptr));
    }

    Record* record_;
};

} // namespace veltrane::engine_call
