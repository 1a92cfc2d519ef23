#include "studies/PluginCallGuard.h"

#include "services/SignalContext.h"

#include <array>
#include <atomic>
#include <csetjmp>
#include <csignal>
#include <memory>
#include <mutex>

#include <pthread.h>

namespace veltrane::studies {

namespace {

constexpr std::array kPluginGuardSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL};
// The handler runs on its own stack, so an overflowed plug-in stack can still be left.
constexpr std::size_t kPluginGuardStackBytes = 64 * 1024;
// A fault this close to the stack pointer is the guard page below the stack.
constexpr uintptr_t kPluginGuardOverflowReach = 64 * 1024;

struct PluginGuardFrame {
    sigjmp_buf jump;
    volatile uint32_t code = 0;
    PluginGuardFrame* outer = nullptr;
};

thread_local PluginGuardFrame* tPluginGuardFrame = nullptr;

// What was installed before us, per signal in kPluginGuardSignals order.
std::array<struct sigaction, kPluginGuardSignals.size()> gPluginGuardChained{};
std::mutex gPluginGuardInstallLock;

uint32_t pluginFaultCode(int signal, const siginfo_t* info, void* context)
{
    switch (signal) {
    case SIGFPE: return kFaultIntegerDivide;
    case SIGILL: return kFaultIllegalInstruction;
    default: break;
    }
    const SignalRegisters registers = signalRegisters(context);
    if (signal == SIGSEGV && info && registers.sp != 0) {
        const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
        const uintptr_t low = registers.sp > kPluginGuardOverflowReach ? registers.sp - kPluginGuardOverflowReach : 0;
        if (address >= low && address - low < 2 * kPluginGuardOverflowReach)
            return kFaultStackOverflow;
    }
    return kFaultAccessViolation;
}

void chainPluginFault(int signal, siginfo_t* info, void* context)
{
    for (std::size_t i = 0; i < kPluginGuardSignals.size(); ++i) {
        if (kPluginGuardSignals[i] != signal)
            continue;
        const struct sigaction& earlier = gPluginGuardChained[i];
        if (earlier.sa_flags & SA_SIGINFO) {
            if (earlier.sa_sigaction) {
                earlier.sa_sigaction(signal, info, context);
                return;
            }
        } else if (earlier.sa_handler != SIG_DFL && earlier.sa_handler != SIG_IGN && earlier.sa_handler) {
            earlier.sa_handler(signal);
            return;
        }
    }
    // Nothing to hand it to: the default action, once the faulting instruction runs again.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    if (!info || info->si_code <= 0)
        raise(signal);
}

void pluginFaultHandler(int signal, siginfo_t* info, void* context)
{
    PluginGuardFrame* frame = tPluginGuardFrame;
    if (!frame) {
        chainPluginFault(signal, info, context);
        return;
    }
    frame->code = pluginFaultCode(signal, info, context);
    siglongjmp(frame->jump, 1);
}

bool pluginHandlerInPlace()
{
    struct sigaction current {};
    if (sigaction(SIGSEGV, nullptr, &current) != 0)
        return false;
    return (current.sa_flags & SA_SIGINFO) && current.sa_sigaction == &pluginFaultHandler;
}

// Installed on first use and again whenever someone (the crash logger at start-up) put
// a handler of their own over ours; theirs becomes the one a stray fault goes to.
void installPluginFaultHandlers()
{
    if (pluginHandlerInPlace())
        return;
    const std::lock_guard guard(gPluginGuardInstallLock);
    if (pluginHandlerInPlace())
        return;
    struct sigaction action {};
    action.sa_sigaction = &pluginFaultHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kPluginGuardSignals.size(); ++i) {
        struct sigaction earlier {};
        sigaction(kPluginGuardSignals[i], &action, &earlier);
        if (!((earlier.sa_flags & SA_SIGINFO) && earlier.sa_sigaction == &pluginFaultHandler))
            gPluginGuardChained[i] = earlier;
    }
}

// A thread without an alternate signal stack gets one of its own, released with it.
class PluginGuardStack {
public:
    PluginGuardStack()
    {
        stack_t current{};
        if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
            return;
        memory_ = std::make_unique<char[]>(kPluginGuardStackBytes);
        stack_t stack{};
        stack.ss_sp = memory_.get();
        stack.ss_size = kPluginGuardStackBytes;
        if (sigaltstack(&stack, nullptr) != 0)
            memory_.reset();
    }
    ~PluginGuardStack()
    {
        if (!memory_)
            return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
    }
    PluginGuardStack(const PluginGuardStack&) = delete;
    PluginGuardStack& operator=(const PluginGuardStack&) = delete;

private:
    std::unique_ptr<char[]> memory_;
};

void preparePluginGuardThread()
{
    thread_local PluginGuardStack stack;
    installPluginFaultHandlers();
}

// Kept apart so that nothing of the caller's lives between sigsetjmp and the jump.
__attribute__((noinline)) int32_t runPluginGuarded(PluginGuardFrame& frame, void (*fn)(void*), void* context)
{
    if (sigsetjmp(frame.jump, 1) != 0) {
        tPluginGuardFrame = frame.outer;
        return kPluginCallFaulted;
    }
    tPluginGuardFrame = &frame;
    try {
        fn(context);
    } catch (...) {
        tPluginGuardFrame = frame.outer;
        frame.code = kFaultLanguageException;
        return kPluginCallFaulted;
    }
    tPluginGuardFrame = frame.outer;
    return 0;
}

} // namespace

int32_t callPluginGuarded(void (*fn)(void*), void* context, uint32_t* code)
{
    if (!fn)
        return 0;
    preparePluginGuardThread();
    PluginGuardFrame frame;
    frame.outer = tPluginGuardFrame;
    const int32_t result = runPluginGuarded(frame, fn, context);
    if (result != 0 && code)
        *code = frame.code;
    return result;
}

} // namespace veltrane::studies
