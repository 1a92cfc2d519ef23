/*
 * Profiles the start-up by interrupting one thread again and again and looking at where it was.
 * For each cycle the sampler thread marks the shared buffer as requested and sends the signal; the
 * handler, on the target thread, copies the registers and stack into the buffer and posts a
 * semaphore. The sampler then takes its own copy, turns addresses into names and counts the leaf
 * frames. Names are looked up only after the target runs on, because the lookup takes locks and
 * memory that the interrupted thread might hold.
 */
#include "services/StartupSampler.h"

#include "services/Logger.h"
#include "services/SignalContext.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <link.h>
#include <semaphore.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace veltrane {
namespace {

constexpr std::size_t kStackCopyBytes = 64 * 1024;
constexpr std::size_t kMaxModules = 512;
constexpr std::size_t kMaxFrameNames = 14;
constexpr std::size_t kLoggedFrameNames = 12;
constexpr int kRankingLines = 25;
constexpr int kSampleSignal = SIGPROF;
// How long a cycle waits for the target to take its sample before skipping it.
constexpr long kHandshakeNanoseconds = 200'000'000;

// The handshake between the sampler thread and the handler on the target thread.
enum CaptureState : int { Idle, Requested, Writing };

// The state says who may touch the plain fields: the handler owns them from Writing until it
// stores Idle, the sampler otherwise. The stack bounds are set by run() before the first signal.
struct Capture {
    std::atomic<int> state{Idle};
    uintptr_t stackLow = 0;
    uintptr_t stackHigh = 0;
    const void* pc = nullptr;
    std::size_t stackBytes = 0;
    std::array<std::byte, kStackCopyBytes> stack{};
    sem_t taken{};
};

// run() calls this before it installs the handler, so the allocation never happens inside a
// signal. The buffer is never freed, and a late signal still finds it.
Capture& capture()
{
    static Capture* const instance = [] {
        auto* created = new Capture;
        sem_init(&created->taken, 0, 0);
        return created;
    }();
    return *instance;
}

// Samplers share the one capture buffer, so they run one at a time. Never destroyed: a
// detached sampler may still hold it while the process exits.
std::mutex& samplerMutex()
{
    static std::mutex* const mutex = new std::mutex;
    return *mutex;
}

// Runs on the target thread: only copies, so the target is held no longer than that.
void takeSample(int, siginfo_t*, void* context)
{
    // The interrupted code may be about to read errno, which sem_post can change.
    const int savedErrno = errno;
    Capture& shared = capture();
    int expected = Requested;
    // A signal that arrives after its request was withdrawn finds Idle and does nothing, so it
    // neither overwrites the buffer nor posts.
    if (context != nullptr && shared.state.compare_exchange_strong(expected, Writing)) {
        const SignalRegisters registers = signalRegisters(context);
        shared.pc = registers.pc;
        shared.stackBytes = 0;
        // A stack pointer outside the known stack (another stack in use) gives the leaf only.
        if (registers.sp >= shared.stackLow && registers.sp < shared.stackHigh) {
            // The stack grows downwards, so the copy starts at the innermost frame. With 200 KiB
            // in use, the 64 KiB nearest the stack pointer are kept and the outer callers are cut
            // off.
            shared.stackBytes = std::min<std::size_t>(shared.stackHigh - registers.sp, kStackCopyBytes);
            std::memcpy(shared.stack.data(), reinterpret_cast<const void*>(registers.sp), shared.stackBytes);
        }
        shared.state.store(Idle, std::memory_order_release);
        sem_post(&shared.taken);
    }
    errno = savedErrno;
}

// The handler stays installed after run() ends: the default action of SIGPROF ends the process, so
// a late signal must still find it. SA_RESTART lets many interrupted system calls of the target
// carry on instead of failing with EINTR.
void installSampleHandler()
{
    struct sigaction action {};
    action.sa_sigaction = &takeSample;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(kSampleSignal, &action, nullptr);
}

// The deadline is an absolute time, so retrying after EINTR does not lengthen the wait. A null
// deadline waits without limit and is only for when the handler is certain to post.
bool waitTaken(Capture& shared, const timespec* deadline)
{
    for (;;) {
        const int result = deadline != nullptr ? sem_timedwait(&shared.taken, deadline) : sem_wait(&shared.taken);
        if (result == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// sem_timedwait measures against CLOCK_REALTIME and rejects nanoseconds of a full second or more,
// hence the carry: 900,000,000 + 200,000,000 becomes one more second and 100,000,000.
timespec deadlineFromNow()
{
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_nsec += kHandshakeNanoseconds;
    if (deadline.tv_nsec >= 1'000'000'000) {
        deadline.tv_nsec -= 1'000'000'000;
        ++deadline.tv_sec;
    }
    return deadline;
}

struct Sample {
    const void* pc = nullptr;
    std::vector<std::byte> stack;
};

// One interruption of the target. False when it could not be interrupted in time.
bool sampleTarget(pthread_t target, Sample& sample)
{
    Capture& shared = capture();
    // Requested must be set before the signal goes out, or the handler could run first, find Idle
    // and take nothing.
    shared.state.store(Requested);
    if (pthread_kill(target, kSampleSignal) != 0) {
        shared.state.store(Idle);
        return false;
    }
    const timespec deadline = deadlineFromNow();
    if (!waitTaken(shared, &deadline)) {
        // Winning this exchange withdraws the request, and no post will follow. Losing it means
        // the handler has already started, so its post has to be consumed here; otherwise the next
        // cycle would take it for its own.
        int expected = Requested;
        if (shared.state.compare_exchange_strong(expected, Idle))
            return false;
        // The handler is copying right now; it posts when done.
        waitTaken(shared, nullptr);
    }
    // Pairs with the handler's release of Idle: its copy is visible before it is read.
    (void)shared.state.load(std::memory_order_acquire);
    sample.pc = shared.pc;
    sample.stack.assign(shared.stack.begin(), shared.stack.begin() + static_cast<std::ptrdiff_t>(shared.stackBytes));
    return true;
}

struct ModuleRange {
    uintptr_t begin = 0;
    uintptr_t end = 0;
};

// Spans a module from its lowest to its highest loaded segment, gaps included: segments at offset
// 0 of size 0x1000 and at 0x3000 of size 0x500 give [base, base + 0x3500). A module without such
// segments keeps begin above end and is dropped. Returning non-zero stops the iteration.
int addModule(dl_phdr_info* info, std::size_t, void* data)
{
    auto& modules = *static_cast<std::vector<ModuleRange>*>(data);
    if (modules.size() >= kMaxModules)
        return 1;
    uintptr_t begin = UINTPTR_MAX;
    uintptr_t end = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD)
            continue;
        begin = std::min<uintptr_t>(begin, info->dlpi_addr + header.p_vaddr);
        end = std::max<uintptr_t>(end, info->dlpi_addr + header.p_vaddr + header.p_memsz);
    }
    if (begin < end)
        modules.push_back({begin, end});
    return 0;
}

// A snapshot that run() takes once before the first cycle; stack words pointing into libraries
// loaded later are not recognised.
std::vector<ModuleRange> loadedModules()
{
    std::vector<ModuleRange> modules;
    dl_iterate_phdr(&addModule, &modules);
    return modules;
}

bool insideModule(const std::vector<ModuleRange>& modules, uintptr_t address)
{
    return std::any_of(modules.begin(), modules.end(),
                       [address](const ModuleRange& module) { return address >= module.begin && address < module.end; });
}

std::string demangled(const char* symbol)
{
    int status = 0;
    char* readable = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
    // Plain C names are not mangled and fail here, so they are returned as they are.
    if (status != 0 || readable == nullptr)
        return symbol;
    std::string name(readable);
    std::free(readable);
    return name;
}

std::string moduleBaseName(const char* path)
{
    const std::string_view text = path;
    const std::size_t slash = text.rfind('/');
    return std::string(slash == std::string_view::npos ? text : text.substr(slash + 1));
}

// The symbol; else the module and "!?"; else "?".
std::string frameName(const void* address)
{
    Dl_info info{};
    // dladdr looks in the dynamic symbol tables, so a function that is not exported may come out
    // without its own name.
    if (dladdr(address, &info) == 0)
        return "?";
    if (info.dli_sname != nullptr)
        return demangled(info.dli_sname);
    if (info.dli_fname != nullptr && info.dli_fname[0] != '\0')
        return moduleBaseName(info.dli_fname) + "!?";
    return "?";
}

// The leaf, then every word of the stack copy (lowest address first) that points into a
// loaded module, return address or not.
std::vector<std::string> sampleFrames(const Sample& sample, const std::vector<ModuleRange>& modules)
{
    // The leaf comes from the program counter and is always first, even outside the known modules;
    // run() counts by it.
    std::vector<std::string> names{frameName(sample.pc)};
    const std::size_t words = sample.stack.size() / sizeof(uintptr_t);
    for (std::size_t i = 0; i < words && names.size() < kMaxFrameNames; ++i) {
        uintptr_t word = 0;
        std::memcpy(&word, sample.stack.data() + i * sizeof(uintptr_t), sizeof(word));
        if (insideModule(modules, word))
            names.push_back(frameName(reinterpret_cast<const void*>(word)));
    }
    return names;
}

std::string joinedFrames(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < kLoggedFrameNames; ++i)
        text += names[i] + " <- ";
    return text;
}

void logRanking(int samples, const std::map<std::string, int>& leafCounts)
{
    logFormat(LogLevel::Warn, "StartupSampler: {} samples — top leaf frames:", samples);
    std::vector<std::pair<std::string, int>> ranking(leafCounts.begin(), leafCounts.end());
    // The map hands the names over in alphabetical order and the stable sort keeps that order
    // among equal counts.
    std::stable_sort(ranking.begin(), ranking.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    const std::size_t shown = std::min<std::size_t>(ranking.size(), kRankingLines);
    for (std::size_t i = 0; i < shown; ++i)
        logFormat(LogLevel::Warn, "  {}x  {}", ranking[i].second, ranking[i].first);
}

} // namespace

StartupSampler::StartupSampler(pthread_t target, const void* stackLow, const void* stackHigh,
                               StartupSamplerConfig config)
    : target_(target), stackLow_(stackLow), stackHigh_(stackHigh), config_(config)
{
}

// Has to be called on the thread to be sampled, since it asks for the caller's own stack. pthread
// reports the lowest address and the size; their sum is the exclusive upper end.
std::unique_ptr<StartupSampler> StartupSampler::forCurrentThread(StartupSamplerConfig config)
{
    const pthread_t self = pthread_self();
    pthread_attr_t attributes;
    if (pthread_getattr_np(self, &attributes) != 0)
        return nullptr;
    void* low = nullptr;
    std::size_t size = 0;
    const int result = pthread_attr_getstack(&attributes, &low, &size);
    pthread_attr_destroy(&attributes);
    if (result != 0 || low == nullptr)
        return nullptr;
    return std::make_unique<StartupSampler>(self, low, static_cast<const std::byte*>(low) + size, config);
}

void StartupSampler::run()
{
    const std::lock_guard lock(samplerMutex());
    Capture& shared = capture();
    shared.stackLow = reinterpret_cast<uintptr_t>(stackLow_);
    shared.stackHigh = reinterpret_cast<uintptr_t>(stackHigh_);
    installSampleHandler();
    const std::vector<ModuleRange> modules = loadedModules();

    std::map<std::string, int> leafCounts;
    int samples = 0;
    Sample sample;
    // A failed sample still uses up its cycle. The defaults sleep 130 x 140 ms, about 18 seconds
    // in all.
    for (int cycle = 0; cycle < config_.cycles; ++cycle) {
        std::this_thread::sleep_for(config_.interval);
        if (!sampleTarget(target_, sample) || sample.pc == nullptr)
            continue;
        ++samples;
        const std::vector<std::string> names = sampleFrames(sample, modules);
        ++leafCounts[names.front()];
        // The first three stacks are logged and then every 25th: 130 good samples give 3 + 5
        // lines.
        if (samples < 4 || samples % 25 == 0)
            logFormat(LogLevel::Warn, "StartupSampler stack #{}: {}", samples, joinedFrames(names));
    }
    logRanking(samples, leafCounts);
}

void startStartupSampler(StartupSamplerConfig config)
{
    if (std::getenv("VELTRANE_SAMPLE_STARTUP") == nullptr)
        return;
    static std::atomic<bool> started{false};
    // Located here and not in the new thread, which would find its own stack. The flag is set only
    // after this succeeds, so a failed lookup does not use up the one start.
    std::unique_ptr<StartupSampler> sampler = StartupSampler::forCurrentThread(config);
    if (!sampler || started.exchange(true))
        return;
    try {
        std::thread([sampler = std::move(sampler)] { sampler->run(); }).detach();
    } catch (const std::system_error&) {
        // No thread, no sampling; start-up goes on.
    }
}

} // namespace veltrane
