#include "services/CrashLogger.h"

#include "services/CrashDumpStore.h"
#include "services/LocalUserName.h"
#include "services/LogRing.h"
#include "services/Redaction.h"
#include "services/Logger.h"
#include "services/SignalContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "services/AppVersion.h"

namespace veltrane {
namespace {

constexpr std::string_view kBuiltAppVersion = kAppVersion;

constexpr int kMaxFrames = 32;
// Room above the faulting frame for the handler's own frames and the signal trampoline.
constexpr int kHandlerFrames = 16;
constexpr std::size_t kSymbolNameBytes = 255;
// The handler renders the ring and formats the CRIT line on this stack, so it is larger
// than the bare minimum a stack overflow report needs.
constexpr std::size_t kAltStackBytes = 128 * 1024;
// A fault this close to the stack pointer hit the guard page below the stack.
constexpr uintptr_t kStackOverflowReach = 64 * 1024;
// A handler stuck on a lock (a fault inside the logger or the allocator) ends the
// process after this long instead of hanging it.
constexpr unsigned kWatchdogSeconds = 5;
constexpr std::array kFatalSignals{SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

constexpr std::string_view kRule = "----------------------------------------";
constexpr std::string_view kInstalledRingText = "crash logger installed";

using FolderBuffer = std::array<char, kCrashPathCapacity>;

constinit std::atomic<bool> gInstalled{false};
constinit FolderBuffer gCrashLogFolder{};
constinit FolderBuffer gDumpStoreFolder{};
constinit std::array<char, 64> gAppVersion{};
constinit std::atomic<bool> gHarnessRun{false};
// The thread writing a fatal report; other failing threads wait for the process to end.
constinit std::atomic<pid_t> gReportingThread{0};
constinit std::atomic<int> gWatchdogSignal{SIGABRT};
alignas(16) constinit std::array<std::byte, kAltStackBytes> gAltStack{};

// Only the thread that claimed the fatal report fills it.
constinit LogRingSnapshot gCrashRingSnapshot{};

thread_local bool tInQtRoute = false;

// ---- process end -------------------------------------------------------------------

[[noreturn]] void endWithSignal(int signal) noexcept
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, signal);
    pthread_sigmask(SIG_UNBLOCK, &mask, nullptr);
    raise(signal);
    _exit(128 + signal);
}

// abort() without a second report from the SIGABRT handler.
[[noreturn]] void abortWithoutReport() noexcept
{
    endWithSignal(SIGABRT);
}

void watchdogExpired(int) noexcept
{
    endWithSignal(gWatchdogSignal.load());
}

void armCrashWatchdog(int signal) noexcept
{
    gWatchdogSignal.store(signal);
    struct sigaction action {};
    action.sa_handler = &watchdogExpired;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK;
    sigaction(SIGALRM, &action, nullptr);
    alarm(kWatchdogSeconds);
}

// True when this thread may write the fatal report. A second fatal report from the thread
// already writing one returns false; any other thread waits here until the process ends.
bool claimFatalReport() noexcept
{
    const pid_t self = gettid();
    pid_t owner = 0;
    if (gReportingThread.compare_exchange_strong(owner, self))
        return true;
    if (owner == self)
        return false;
    for (;;) {
        const timespec pause{1, 0};
        nanosleep(&pause, nullptr);
    }
}

// ---- what the signal context holds -------------------------------------------------

// A fault raised by the hardware, not a signal sent with kill() or raise().
bool isHardwareFault(const siginfo_t* info) noexcept
{
    return info != nullptr && info->si_code > 0;
}

bool isStackOverflow(int signal, const siginfo_t* info, const SignalRegisters& registers) noexcept
{
    if (signal != SIGSEGV || !isHardwareFault(info) || registers.sp == 0)
        return false;
    const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
    const uintptr_t low = registers.sp > kStackOverflowReach ? registers.sp - kStackOverflowReach : 0;
    return address >= low && address - low < 2 * kStackOverflowReach;
}

std::string_view signalName(int signal) noexcept
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    }
    return "signal";
}

CrashReason signalReason(int signal, const SignalRegisters& registers, bool stackOverflow) noexcept
{
    CrashReason reason;
    reason.text("fatal signal ").text(signalName(signal)).text(" (").decimal(static_cast<uint64_t>(signal));
    // No module look-up on an overflowed stack.
    if (stackOverflow) {
        reason.text(") stack overflow at 0x").address(registers.pc);
        return reason;
    }
    reason.text(") at ").sanitized(describeAddress(registers.pc).view());
    return reason;
}

void writeAccessViolationLine(const CrashReportFile& report, int signal, const siginfo_t* info,
                              const SignalRegisters& registers) noexcept
{
    if (signal != SIGSEGV || !isHardwareFault(info) || !registers.hasFaultKind)
        return;
    std::string_view kind = "READ";
    if ((registers.faultKind & 0x10) != 0)
        kind = "EXECUTE(DEP)";
    else if ((registers.faultKind & 0x2) != 0)
        kind = "WRITE";
    CrashLine line;
    line.text("access violation: ").text(kind).text(" of 0x").hex(reinterpret_cast<uintptr_t>(info->si_addr));
    report.writeLine(line.view());
}

// ---- stack frames ------------------------------------------------------------------

std::string_view moduleName(const Dl_info& info) noexcept
{
    if (info.dli_fname == nullptr || info.dli_fname[0] == '\0')
        return "?";
    const std::string_view path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void writeFrameLine(const CrashReportFile& report, int index, const void* pc) noexcept
{
    CrashLine line;
    line.text("  #").decimal(static_cast<uint64_t>(index), 2).text(" ");
    Dl_info info{};
    if (dladdr(pc, &info) != 0 && info.dli_sname != nullptr && info.dli_saddr != nullptr) {
        const std::string_view symbol = info.dli_sname;
        const auto displacement = reinterpret_cast<uintptr_t>(pc) - reinterpret_cast<uintptr_t>(info.dli_saddr);
        line.text(moduleName(info)).text("!").text(symbol.substr(0, kSymbolNameBytes)).text("+0x").hex(displacement);
    } else {
        line.text(describeAddress(pc).view());
    }
    report.writeLine(line.view());
}

// ---- installation ------------------------------------------------------------------

QString localDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

// Paths of 259 characters or more leave the buffer empty: the handlers then write no
// report rather than a cut path.
void storeFolder(FolderBuffer& buffer, const QString& folder)
{
    buffer.fill('\0');
    const QByteArray bytes = QFile::encodeName(QDir::toNativeSeparators(folder));
    if (bytes.isEmpty() || bytes.size() >= static_cast<qsizetype>(buffer.size()) - 1)
        return;
    std::copy(bytes.begin(), bytes.end(), buffer.begin());
}

void storeAppVersion()
{
    QByteArray version = QCoreApplication::applicationVersion().toUtf8();
    if (version.isEmpty())
        version = QByteArray(kBuiltAppVersion.data(), static_cast<qsizetype>(kBuiltAppVersion.size()));
    FixedText<63> text;
    text.sanitized(std::string_view(version.constData(), static_cast<std::size_t>(version.size())));
    gAppVersion.fill('\0');
    text.copyTerminated(gAppVersion);
}

bool isHarnessRunFromEnvironment()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr && std::strstr(platform, "offscreen") != nullptr)
        return true;
    return std::getenv("VELTRANE_NO_LIVE_REFRESH") != nullptr;
}

// The thread's own stack cannot run a handler once it has overflowed.
void useAlternateSignalStack() noexcept
{
    stack_t stack{};
    stack.ss_sp = gAltStack.data();
    stack.ss_size = gAltStack.size();
    sigaltstack(&stack, nullptr);
}

// backtrace() loads its unwinder on first use; that must not happen inside a handler.
void prepareStackWalker() noexcept
{
    std::array<void*, 2> frames{};
    backtrace(frames.data(), static_cast<int>(frames.size()));
}

void installSignalHandlers() noexcept
{
    struct sigaction action {};
    action.sa_sigaction = &crashSignalHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // A second fault of any kind inside the handler then ends the process at once.
    sigemptyset(&action.sa_mask);
    for (const int signal : kFatalSignals)
        sigaddset(&action.sa_mask, signal);
    for (const int signal : kFatalSignals)
        sigaction(signal, &action, nullptr);
}

// ---- Qt messages -------------------------------------------------------------------

LogLevel qtMessageLevel(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return LogLevel::Debug;
    case QtInfoMsg: return LogLevel::Info;
    case QtWarningMsg: return LogLevel::Warn;
    case QtCriticalMsg:
    case QtFatalMsg: return LogLevel::Crit;
    }
    return LogLevel::Debug;
}

QString qtRouteText(const QMessageLogContext& context, const QString& message)
{
    const QString file = context.file != nullptr ? QString::fromLatin1(context.file) : QStringLiteral("<unknown>");
    return QStringLiteral("[Qt][%1:%2] %3").arg(file, QString::number(context.line), message);
}

CrashReason prefixedReason(std::string_view prefix, std::string_view text) noexcept
{
    CrashReason reason;
    reason.text(prefix).sanitized(text);
    return reason;
}

void writeQtCriticalReport(std::string_view text) noexcept
{
    const CrashReportFile report = openCrashLog(crashLogFolder());
    writeCrashHeader(report, prefixedReason("qCritical: ", text).view());
}

[[noreturn]] void endWithQtFatalReport(std::string_view text) noexcept
{
    if (!claimFatalReport())
        abortWithoutReport();
    armCrashWatchdog(SIGABRT);
    {
        const CrashReportFile report = openCrashLog(crashLogFolder());
        writeCrashHeader(report, prefixedReason("qFatal: ", text).view());
        writeStackTrace(report);
        writeLogRingSection(report);
    }
    abortWithoutReport();
}

CrashReason terminateReason() noexcept
{
    CrashReason reason;
    const std::exception_ptr current = std::current_exception();
    if (!current) {
        reason.text("std::terminate");
        return reason;
    }
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& error) {
        reason.text("uncaught std::exception: ").sanitized(error.what());
    } catch (...) {
        reason.text("uncaught non-std exception");
    }
    return reason;
}

void logCrashLine(std::string_view reason) noexcept
{
    try {
        logCrashMessage(LogLevel::Crit, fmt::format("crash: {}", reason));
    } catch (...) {
        // The report file already holds the reason.
    }
}

} // namespace

QString crashLogDir()
{
    const QString base = localDataFolder();
    return base.isEmpty() ? QString() : base + QStringLiteral("/logs");
}

bool crashLoggerInstalled() noexcept
{
    return gInstalled.load();
}

std::string_view crashLogFolder() noexcept
{
    return gCrashLogFolder.data();
}

std::string_view dumpStoreFolder() noexcept
{
    return gDumpStoreFolder.data();
}

bool installCrashLogger()
{
    bool expected = false;
    if (!gInstalled.compare_exchange_strong(expected, true))
        return true;

    const QString base = localDataFolder();
    const QString logs = crashLogDir();
    const QString dumps = base.isEmpty() ? QString() : base + QStringLiteral("/crashdumps");
    if (!base.isEmpty()) {
        QDir().mkpath(logs);
        QDir().mkpath(dumps);
    }
    storeFolder(gCrashLogFolder, logs);
    storeFolder(gDumpStoreFolder, dumps);
    storeAppVersion();
    gHarnessRun.store(isHarnessRunFromEnvironment());
    localUserName();

    useAlternateSignalStack();
    prepareStackWalker();
    std::set_terminate(&crashTerminateHandler);
    installSignalHandlers();
    pruneDumpStore(dumpStoreFolder(), kStandardDumpRetention);
    qInstallMessageHandler(&qtMessageRoute);

    logRingPush(kInstalledRingText);
    logFormat(LogLevel::Info, "crash logger installed (Qt msg routing; in-process capture, dump store={})",
              QDir::fromNativeSeparators(dumps).toStdString());
    return false;
}

CrashReportFile openCrashLog(std::string_view folder) noexcept
{
    if (folder.empty())
        return {};
    const CrashTime t = crashLocalTime();
    FixedText<2 * kCrashPathCapacity> path;
    path.text(folder).text("/crash-").decimal(t.year, 4).text("-").decimal(t.month, 2).text("-").decimal(t.day, 2);
    path.text("T").decimal(t.hour, 2).text("-").decimal(t.minute, 2).text("-").decimal(t.second, 2).text(".log");
    std::array<char, kCrashPathCapacity> pathBytes{};
    if (!path.copyTerminated(pathBytes))
        return {};
    const int fd = ::open(pathBytes.data(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return {};
    const off_t start = ::lseek(fd, 0, SEEK_END);
    return {fd, start < 0 ? 0 : start};
}

void writeCrashHeader(const CrashReportFile& report, std::string_view reason) noexcept
{
    const CrashTime t = crashLocalTime();
    report.writeLine("Veltrane Dorizar crash report");
    CrashLine line;
    line.text("timestamp: ").decimal(t.year, 4).text("-").decimal(t.month, 2).text("-").decimal(t.day, 2);
    line.text("T").decimal(t.hour, 2).text(":").decimal(t.minute, 2).text(":").decimal(t.second, 2);
    report.writeLine(line.view());

    line.clear();
    line.text("pid: ").decimal(static_cast<uint64_t>(getpid())).text("  tid: ").decimal(static_cast<uint64_t>(gettid()));
    report.writeLine(line.view());

    line.clear();
    const std::string_view version = gAppVersion.data();
    line.text("app version: ").text(version.empty() ? std::string_view("(unknown)") : version);
    report.writeLine(line.view());

    // Exception and Qt texts may carry a token or the account's home folder; the report
    // keeps them redacted like the log ring below it. Redaction allocates nothing.
    std::array<char, 2 * 512> redacted;
    const std::size_t redactedBytes = redactInto(redacted.data(), redacted.size(), reason);
    CrashReason cleanReason;
    cleanReason.sanitized(std::string_view(redacted.data(), redactedBytes));
    line.clear();
    line.text("reason: ").text(cleanReason.empty() ? std::string_view("(the handler recorded no reason)")
                                                    : cleanReason.view());
    report.writeLine(line.view());

    if (gHarnessRun.load())
        report.writeLine("harness: offscreen/qa (not uploaded)");
    report.writeLine(kRule);
}

[[gnu::noinline]] void writeStackTrace(const CrashReportFile& report, const void* startPc) noexcept
{
    std::array<void*, kMaxFrames + kHandlerFrames> frames{};
    const int count = backtrace(frames.data(), static_cast<int>(frames.size()));
    // Frame 0 is this function.
    int first = 1;
    for (int i = 0; startPc != nullptr && i < count; ++i) {
        if (frames[i] == startPc) {
            first = i;
            break;
        }
    }
    CrashLine title;
    title.text("stack trace (up to ").decimal(kMaxFrames).text(" frames):");
    report.writeLine(title.view());
    for (int i = 0; i < kMaxFrames && first + i < count; ++i)
        writeFrameLine(report, i, frames[first + i]);
}

FixedText<319> describeAddress(const void* address) noexcept
{
    FixedText<319> text;
    Dl_info info{};
    if (address != nullptr && dladdr(address, &info) != 0 && info.dli_fbase != nullptr) {
        const auto offset = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(info.dli_fbase);
        text.text(moduleName(info)).text("+0x").hex(offset);
        return text;
    }
    text.text("0x").address(address).text(" (NOT in any module - heap/stack execution, likely a freed object's vtable)");
    return text;
}

void writeLogRingSection(const CrashReportFile& report, CrashCause cause) noexcept
{
    if (!report.isOpen())
        return;
    if (cause == CrashCause::StackOverflow) {
        report.writeLine("log ring: skipped (stack overflow - rendering it needs stack we do not have)");
        return;
    }
    // Linux cannot tell a heap-corruption abort from any other, so the ring is copied and
    // formatted without allocating instead of being skipped.
    LogRingSnapshot& snapshot = gCrashRingSnapshot;
    snapshot.take();
    if (snapshot.records() == 0 && snapshot.torn() == 0) {
        report.writeLine("log ring: empty - nothing was traced before the crash");
        return;
    }
    CrashLine title;
    title.text("log ring (").signedDecimal(snapshot.records()).text(" records, ").signedDecimal(snapshot.torn());
    title.text(" lost to torn writes):");
    report.writeLine(title.view());
    std::array<char, 256> line;
    for (int i = 0; i < snapshot.records(); ++i)
        report.writeRaw(snapshot.formatLine(i, line));
}

void crashSignalHandler(int signal, siginfo_t* info, void* context)
{
    if (!claimFatalReport())
        endWithSignal(signal);
    armCrashWatchdog(signal);
    const SignalRegisters registers = signalRegisters(context);
    const bool stackOverflow = isStackOverflow(signal, info, registers);
    const CrashReason reason = signalReason(signal, registers, stackOverflow);
    {
        const CrashReportFile report = openCrashLog(crashLogFolder());
        writeCrashHeader(report, reason.view());
        if (!stackOverflow)
            writeAccessViolationLine(report, signal, info, registers);
        writeStackTrace(report, registers.pc);
        try {
            writeMinidump(report, dumpStoreFolder());
        } catch (...) {
            // Listing the store allocates; the report goes on without its dump line.
        }
        writeLogRingSection(report, stackOverflow ? CrashCause::StackOverflow : CrashCause::Other);
    }
    logCrashLine(reason.view());
    endWithSignal(signal);
}

void crashTerminateHandler()
{
    if (!claimFatalReport())
        abortWithoutReport();
    armCrashWatchdog(SIGABRT);
    const CrashReason reason = terminateReason();
    {
        const CrashReportFile report = openCrashLog(crashLogFolder());
        writeCrashHeader(report, reason.view());
        writeStackTrace(report);
        writeLogRingSection(report);
    }
    logCrashLine(reason.view());
    abortWithoutReport();
}

void crashPurecallHandler()
{
    // Before installation the C++ runtime's own behaviour: a message and std::terminate.
    if (!gInstalled.load()) {
        writeAllBytes(STDERR_FILENO, "pure virtual method called\n");
        std::terminate();
    }
    if (!claimFatalReport())
        abortWithoutReport();
    armCrashWatchdog(SIGABRT);
    constexpr std::string_view kReason = "pure virtual function call";
    {
        const CrashReportFile report = openCrashLog(crashLogFolder());
        writeCrashHeader(report, kReason);
        writeStackTrace(report);
        writeLogRingSection(report);
    }
    // Written with the lines queued before it: the process ends before the log's writer
    // would reach it.
    logCrashLine("pure virtual call");
    abortWithoutReport();
}

void qtMessageRoute(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const std::string text = qtRouteText(context, message).toStdString();
    // A Qt message raised while this thread is already logging one (for example from the
    // log file's QFile) must not re-enter the logger, whose lock the thread may hold.
    if (!tInQtRoute) {
        tInQtRoute = true;
        logMessage(qtMessageLevel(type), text);
        tInQtRoute = false;
    }
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    // Straight into the ring as well, so Qt's warnings are there whatever the level.
    logRingPush(text);
    if (type == QtCriticalMsg)
        writeQtCriticalReport(text);
    if (type == QtFatalMsg) {
        // The process ends here: the queued lines, this one last, go to the file first.
        flushLogging();
        endWithQtFatalReport(text);
    }
}

} // namespace veltrane

// The C++ runtime calls this from the vtable slot of a pure virtual function; a definition
// in the program takes the place of the runtime's, which would only print and terminate.
// Declared as <cxxabi.h> declares it: clang refuses a differing exception specification.
namespace __cxxabiv1 {
extern "C" void __cxa_pure_virtual()
{
    veltrane::crashPurecallHandler();
}
} // namespace __cxxabiv1
