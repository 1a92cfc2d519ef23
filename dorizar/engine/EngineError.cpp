/*
 * Carries an engine failure as a code and a message, and gives codes readable names.
 * throwIfEngineError lets VELTRANE_OK pass and sends any other code to throwWithLastError, which
 * builds the message; toString later adds the status name.
 */
#include "engine/EngineError.h"

#include "engine/EngineCall.h"

#include <veltrane/boundary.h>

#include <array>
#include <utility>

namespace veltrane {

EngineError::EngineError(int32_t code, QString message) : code(code), message(std::move(message)) {}

QString EngineError::toString() const
{
    // One substitution step, so a "%1" inside the message stays as it is.
    return QStringLiteral("EngineError(%1): %2").arg(engineStatusName(code), message);
}

QString engineStatusName(int32_t code)
{
    static constexpr std::array<const char*, 10> kNames = {
        "Ok",       "NullPointer", "InvalidUtf8",  "InvalidArgument",  "NotInitialized", "AlreadyExists",
        "NotFound", "IoError",     "NetworkError", "DeserializeError",
    };
    // The code is the table index: 6 reads "NotFound", and 10 is the first past the end. The sign
    // test keeps a negative code from becoming a huge index in the cast.
    if (code >= 0 && code < static_cast<int32_t>(kNames.size()))
        return QLatin1String(kNames[static_cast<size_t>(code)]);
    if (code == VELTRANE_INTERNAL_ERROR)
        return QStringLiteral("InternalError");
    return QStringLiteral("Unknown(%1)").arg(code);
}

void throwIfEngineError(int32_t code, const char* operation)
{
    if (code == VELTRANE_OK)
        return;
    engine_call::throwWithLastError(code, operation);
}

} // namespace veltrane
