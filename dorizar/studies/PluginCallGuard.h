#pragma once

// Every call into a study plug-in runs through callPluginGuarded: a fault inside the
// library (bad memory access, divide error, illegal instruction, stack overflow, a C++
// exception) returns to the caller as a code instead of ending the process. The codes
// are the ones the plug-in interface reports faults by.

#include <cstdint>
#include <utility>

namespace veltrane::studies {

inline constexpr int32_t kPluginCallFaulted = -1000;

inline constexpr uint32_t kFaultAccessViolation = 0xc0000005u;
inline constexpr uint32_t kFaultIntegerDivide = 0xc0000094u;
inline constexpr uint32_t kFaultIllegalInstruction = 0xc000001du;
inline constexpr uint32_t kFaultStackOverflow = 0xc00000fdu;
inline constexpr uint32_t kFaultLanguageException = 0xe06d7363u;

// Calls fn(context). Returns 0 when it returned normally, else kPluginCallFaulted with
// the fault's code in *code (when code is not null). A fault on this thread outside any
// guarded call goes on to the handler that was installed before (the crash logger).
// The jump back skips the plug-in's frames, so the call must not hold host locks.
int32_t callPluginGuarded(void (*fn)(void*), void* context, uint32_t* code);

template <typename Call>
int32_t guardedPluginCall(uint32_t* code, Call&& call)
{
    auto thunk = [](void* context) { (*static_cast<Call*>(context))(); };
    return callPluginGuarded(thunk, &call, code);
}

} // namespace veltrane::studies
