#pragma once

// In-process crash capture: a plain-text report ("crash-<local time>.log" beside
// dorizar.log) for fatal signals, std::terminate and fatal Qt messages, and a header-only
// report for critical Qt messages. Handlers run on the failing thread and read only what
// installCrashLogger prepared in fixed buffers.

#include "services/CrashText.h"

#include <QString>
#include <QtGlobal>

#include <csignal>
#include <string_view>

namespace veltrane {

// The local application-data folder plus "/logs"; empty when there is no such folder.
QString crashLogDir();

// Installs the handlers once per process. Returns true when they were already installed
// (and then does nothing).
bool installCrashLogger();

// Whether installCrashLogger has run; the crash self-test must run before it.
bool crashLoggerInstalled() noexcept;

// The folders installCrashLogger resolved (native separators); empty before it ran or
// when a path was too long for the handlers' buffers.
std::string_view crashLogFolder() noexcept;
std::string_view dumpStoreFolder() noexcept;

// What the log-ring section must not do for this crash.
enum class CrashCause {
    Other,
    StackOverflow, // rendering the ring needs stack the thread no longer has
};

// A reason keeps at most 511 bytes, on one line.
using CrashReason = FixedText<511>;

// The handlers installCrashLogger puts in place.
void crashSignalHandler(int signal, siginfo_t* info, void* context);
void crashTerminateHandler();
// Called for a pure virtual call (the runtime's __cxa_pure_virtual is replaced).
[[noreturn]] void crashPurecallHandler();
void qtMessageRoute(QtMsgType type, const QMessageLogContext& context, const QString& message);

// Report writers the handlers share. Each section is on disk once its call returns.
// A report that could not be opened ignores every write.
CrashReportFile openCrashLog(std::string_view folder) noexcept;
void writeCrashHeader(const CrashReportFile& report, std::string_view reason) noexcept;
// Starts at `startPc` when it is on the stack (the faulting instruction of a signal),
// else at the caller.
void writeStackTrace(const CrashReportFile& report, const void* startPc = nullptr) noexcept;
FixedText<319> describeAddress(const void* address) noexcept;
void writeLogRingSection(const CrashReportFile& report, CrashCause cause = CrashCause::Other) noexcept;

} // namespace veltrane
