#pragma once

// The registers a signal handler finds in the interrupted thread's context.

#include <ucontext.h>

#include <cstdint>

namespace veltrane {

struct SignalRegisters {
    const void* pc = nullptr;
    uintptr_t sp = 0;
    bool hasFaultKind = false;
    uint64_t faultKind = 0; // x86 page-fault error code: 0x2 write, 0x10 instruction fetch
};

// `context` is the third argument of an SA_SIGINFO handler; null gives no registers.
inline SignalRegisters signalRegisters(const void* context) noexcept
{
    SignalRegisters registers;
    if (context == nullptr)
        return registers;
    const auto* ucontext = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    registers.pc = reinterpret_cast<const void*>(ucontext->uc_mcontext.gregs[REG_RIP]);
    registers.sp = static_cast<uintptr_t>(ucontext->uc_mcontext.gregs[REG_RSP]);
    registers.hasFaultKind = true;
    registers.faultKind = static_cast<uint64_t>(ucontext->uc_mcontext.gregs[REG_ERR]);
#elif defined(__aarch64__)
    registers.pc = reinterpret_cast<const void*>(ucontext->uc_mcontext.pc);
    registers.sp = static_cast<uintptr_t>(ucontext->uc_mcontext.sp);
#else
    (void)ucontext;
#endif
    return registers;
}

} // namespace veltrane
