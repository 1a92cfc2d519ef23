// How failures cross the engine boundary: bodies throw, one guard per export
// turns the throw into a result code or fallback value plus the last error.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace veltrane::ffi {

inline constexpr int32_t kOk = 0;
inline constexpr int32_t kNullPointer = 1;
inline constexpr int32_t kInvalidUtf8 = 2;
inline constexpr int32_t kInvalidArgument = 3;
inline constexpr int32_t kNotInitialized = 4;
inline constexpr int32_t kNotFound = 6;
inline constexpr int32_t kNetworkError = 8;
inline constexpr int32_t kDeserializeError = 9;
inline constexpr int32_t kInternalError = 100;

// Stored when a fault carries no text of its own.
inline constexpr std::string_view kFaultWithoutMessage = "internal fault without a message";

// A refusal with a result code; `message` is stored as the last error unless
// the failure is silent (the owning function keeps the previous text).
class Failure : public std::exception {
public:
    Failure(int32_t code, std::string message) : code_(code), message_(std::move(message)), silent_(false) {}
    static Failure silent(int32_t code) { return Failure(code); }

    int32_t code() const noexcept { return code_; }
    bool isSilent() const noexcept { return silent_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    explicit Failure(int32_t code) : code_(code), silent_(true) {}
    int32_t code_;
    std::string message_;
    bool silent_;
};

[[noreturn]] inline void fail(int32_t code, std::string message) { throw Failure(code, std::move(message)); }
[[noreturn]] inline void failSilently(int32_t code) { throw Failure::silent(code); }

// Replaces this thread's last error (NULs become '?').
void setLastError(std::string_view message);

// Test seam: when set, `guarded` runs it before every body.
using FaultHook = void (*)();
void setFaultHook(FaultHook hook);
FaultHook faultHook();

// Runs an export's body. Functions returning a result code pass 100 as
// `failValue` and get a Failure's own code back; others get `failValue`.
// `faultPrefix` is put in front of the text of an unexpected fault.
template <class R, class Body>
R guarded(R failValue, Body&& body, std::string_view faultPrefix = {}) noexcept {
    constexpr bool returnsCode = std::is_same_v<R, int32_t>;
    try {
        if (FaultHook hook = faultHook()) hook();
        return std::forward<Body>(body)();
    } catch (const Failure& f) {
        if (!f.isSilent()) setLastError(f.what());
        if constexpr (returnsCode) return f.code(); else return failValue;
    } catch (const std::exception& e) {
        const std::string_view text = *e.what() ? std::string_view(e.what()) : kFaultWithoutMessage;
        setLastError(std::string(faultPrefix) + std::string(text));
    } catch (...) {
        setLastError(std::string(faultPrefix) + std::string(kFaultWithoutMessage));
    }
    return failValue;
}

}  // namespace veltrane::ffi
