#pragma once

#include <QString>

#include <cstdint>

namespace veltrane {

// Thrown by value and caught by reference. It deliberately derives from no
// exception base: callers catch engine failures apart from everything else.
class EngineError {
public:
    EngineError(int32_t code, QString message);

    // "EngineError(<status name>): <message>"
    QString toString() const;

    int32_t code;
    QString message;
};

// Name of an engine result code; codes the engine never returns read "Unknown(<code>)".
QString engineStatusName(int32_t code);

// Runs directly after an engine call, on the same thread: the last error is per thread.
// Code 0 returns without reading anything; any other code throws
// EngineError(code, "<operation>: <last error>").
void throwIfEngineError(int32_t code, const char* operation);

} // namespace veltrane
