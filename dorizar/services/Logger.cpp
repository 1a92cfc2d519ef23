#include "services/Logger.h"

#include "services/LogClock.h"
#include "services/LogRing.h"
#include "services/Redaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace veltrane {

namespace log_detail {
constinit std::atomic<bool> loggerOpen{false};
constinit std::atomic<int> minLevel{static_cast<int>(LogLevel::Info)};
} // namespace log_detail

namespace {

constexpr std::string_view kOpeningLine = "logging initialized; file=";
constexpr std::string_view kClosingLine = "logging shutting down";
constexpr std::string_view kMoveAsideFailed = "logger: rotation could not move dorizar.log aside; appending to it";
constexpr std::string_view kFreshFileFailed =
    "logger: rotation could not open a fresh dorizar.log; appending to dorizar.log.1";

struct LoggerState {
    std::mutex mutex; // the file; not recursive: nothing called under it may log
    std::unique_ptr<QFile> file;
    int64_t bytesWritten = 0;
    QString path;
    // Lines accepted and not yet written, in order. A caller only queues its line: the
    // disk write happens on the writer thread, never on the GUI thread. Taken after
    // `mutex` when both are held.
    std::mutex queueMutex;
    std::condition_variable lineQueued;
    std::condition_variable linesWritten;
    std::vector<std::string> pending;
    uint64_t accepted = 0;
    uint64_t written = 0;
    bool stopping = false;
    bool writerRunning = false;
    std::thread::id writerId;
    std::thread writer;
};

// The Unicode line breaks outside ASCII, as UTF-8: NEL and the C1 controls, the line and
// paragraph separators. Viewers break lines at them too.
std::size_t unicodeBreakBytes(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (byte(at) == 0xC2 && at + 1 < text.size() && byte(at + 1) >= 0x80 && byte(at + 1) <= 0x9F)
        return 2;
    if (byte(at) == 0xE2 && at + 2 < text.size() && byte(at + 1) == 0x80 && (byte(at + 2) == 0xA8 || byte(at + 2) == 0xA9))
        return 3;
    return 0;
}

bool holdsControls(std::string_view text)
{
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c < 0x20 || c == 0x7F || unicodeBreakBytes(text, at) > 0)
            return true;
    }
    return false;
}

// Every control character of a message escaped, so no field of it can end its line or
// pass for the start of another: "\n", "\x1b", "\u2028".
std::string escapedControls(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 16);
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (const std::size_t width = unicodeBreakBytes(text, at); width > 0) {
            // C2 80..9F is U+0080..U+009F; E2 80 A8 and A9 are U+2028 and U+2029.
            const auto last = static_cast<unsigned char>(text[at + width - 1]);
            const unsigned code = width == 2 ? last : 0x2000u + (last - 0x80u);
            out += fmt::format("\\u{:04x}", code);
            at += width - 1;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            out += fmt::format("\\x{:02x}", c);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

LoggerState& loggerState()
{
    // Never destroyed, so messages logged during static destruction still find it.
    static LoggerState* const state = new LoggerState;
    return *state;
}

std::string_view levelTag(LogLevel level)
{
    switch (level) {
    case LogLevel::Trace: return "TRACE";
    case LogLevel::Debug: return "DEBUG";
    case LogLevel::Info: return "INFO ";
    case LogLevel::Warn: return "WARN ";
    case LogLevel::Error: return "ERROR";
    case LogLevel::Crit: return "CRIT ";
    }
    return "?????";
}

// Local time to the millisecond, e.g. 2026-03-05T09:07:02.045.
std::string lineStamp()
{
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
    const int64_t ticks = std::chrono::duration_cast<Ticks>(logClockNow().time_since_epoch()).count();
    const int64_t seconds = ticks / 10'000'000;
    const int64_t millis = ticks / 10'000 - seconds * 1000;
    const auto wall = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&wall, &local);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}", local.tm_year + 1900, local.tm_mon + 1,
                       local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis);
}

std::unique_ptr<QFile> openLogFile(const QString& path, QIODevice::OpenModeFlag mode)
{
    if (path.isEmpty())
        return nullptr;
    auto file = std::make_unique<QFile>(path);
    // Unbuffered: each line goes to the file in one write, complete if the process dies.
    if (!file->open(QIODevice::WriteOnly | mode | QIODevice::Unbuffered))
        return nullptr;
    return file;
}

QString numberedPath(const QString& path, int n)
{
    return path + QLatin1Char('.') + QString::number(n);
}

bool renameReplacing(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Runs under the mutex. The current file stays open until a fresh one is ready, so a
// failed step never loses its content.
void rotateLogFiles(LoggerState& state)
{
    if (state.path.isEmpty())
        return;
    if (state.file)
        state.file->flush();
    std::remove(QFile::encodeName(numberedPath(state.path, kLogRotatedFiles)).constData());
    for (int n = kLogRotatedFiles - 1; n >= 1; --n)
        renameReplacing(numberedPath(state.path, n), numberedPath(state.path, n + 1));
    // Counted afresh even on failure: retrying at every line would push out an old file each time.
    state.bytesWritten = 0;
    if (!renameReplacing(state.path, numberedPath(state.path, 1))) {
        logRingPush(kMoveAsideFailed);
        return;
    }
    std::unique_ptr<QFile> fresh = openLogFile(state.path, QIODevice::Truncate);
    if (!fresh) {
        logRingPush(kFreshFileFailed);
        return;
    }
    state.file = std::move(fresh);
}

// Stamped when accepted, so a line keeps the time it was logged at; `text` is already redacted.
std::string formatLogLine(LogLevel level, std::string_view text)
{
    std::string line = lineStamp();
    line.reserve(line.size() + text.size() + 8);
    line.push_back(' ');
    line.append(levelTag(level));
    line.push_back(' ');
    line.append(text);
    line.push_back('\n');
    return line;
}

// Runs under the mutex.
void writeFormattedLine(LoggerState& state, const std::string& line)
{
    const auto length = static_cast<int64_t>(line.size());
    // A first line is always written whole, however long.
    if (state.bytesWritten != 0 && state.bytesWritten + length > kLogRotationBytes)
        rotateLogFiles(state);
    if (!state.file)
        return;
    state.file->write(line.data(), length);
    state.bytesWritten += length;
}

// Runs under the mutex.
void writeLogLine(LoggerState& state, LogLevel level, std::string_view text)
{
    writeFormattedLine(state, formatLogLine(level, text));
}

// Takes the file, then the queue: every line queued so far is written, in order.
void writeQueuedLines(LoggerState& state)
{
    const std::lock_guard lock(state.mutex);
    std::vector<std::string> batch;
    {
        const std::lock_guard queue(state.queueMutex);
        batch.swap(state.pending);
    }
    for (const std::string& line : batch)
        writeFormattedLine(state, line);
    {
        const std::lock_guard queue(state.queueMutex);
        state.written += batch.size();
    }
    state.linesWritten.notify_all();
}

void runLogWriter(LoggerState& state)
{
    {
        const std::lock_guard queue(state.queueMutex);
        state.writerId = std::this_thread::get_id();
    }
    for (;;) {
        {
            std::unique_lock queue(state.queueMutex);
            state.lineQueued.wait(queue, [&state] { return !state.pending.empty() || state.stopping; });
            if (state.pending.empty()) {
                state.writerRunning = false;
                break;
            }
        }
        writeQueuedLines(state);
    }
    state.linesWritten.notify_all();
}

void queueLogLine(LoggerState& state, std::string line)
{
    {
        const std::lock_guard queue(state.queueMutex);
        state.pending.push_back(std::move(line));
        ++state.accepted;
    }
    state.lineQueued.notify_one();
}

// Lines still queued when the process ends normally reach the file.
void flushLoggingAtExit()
{
    flushLogging();
}

LogLevel levelNamed(const std::string& name)
{
    struct Name {
        std::string_view text;
        LogLevel level;
    };
    static constexpr Name kNames[] = {
        {"trace", LogLevel::Trace}, {"t", LogLevel::Trace},       {"debug", LogLevel::Debug},
        {"d", LogLevel::Debug},     {"info", LogLevel::Info},     {"i", LogLevel::Info},
        {"warn", LogLevel::Warn},   {"w", LogLevel::Warn},        {"warning", LogLevel::Warn},
        {"error", LogLevel::Error}, {"e", LogLevel::Error},       {"crit", LogLevel::Crit},
        {"c", LogLevel::Crit},      {"critical", LogLevel::Crit},
    };
    for (const Name& entry : kNames) {
        if (entry.text == name)
            return entry.level;
    }
    return LogLevel::Info;
}

} // namespace

LogLevel logLevelFromEnv()
{
    const char* value = std::getenv("VELTRANE_LOG_LEVEL");
    if (value == nullptr)
        return LogLevel::Info;
    std::string name(value);
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return levelNamed(name);
}

QString logFilePath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (base.isEmpty())
        return {};
    // Only named: the logger makes the folder when it opens, and a dialog asking for the
    // path on a click makes nothing on the GUI thread.
    return base + QStringLiteral("/logs/dorizar.log");
}

void initLogging()
{
    if (log_detail::loggerOpen.load())
        return;
    // Worked out before the mutex is taken: Qt may warn from here, and warnings are logged.
    const LogLevel level = logLevelFromEnv();
    const QString path = logFilePath();
    if (!path.isEmpty())
        QDir().mkpath(QFileInfo(path).absolutePath());
    LoggerState& state = loggerState();
    const std::lock_guard lock(state.mutex);
    if (state.file)
        return;
    log_detail::minLevel.store(static_cast<int>(level));
    state.path = path;
    state.bytesWritten = QFileInfo(path).size();
    state.file = openLogFile(path, QIODevice::Append);
    if (!state.file)
        return;
    writeLogLine(state, LogLevel::Info, redactToString(std::string(kOpeningLine) + path.toStdString()));
    {
        const std::lock_guard queue(state.queueMutex);
        state.stopping = false;
        state.writerRunning = true;
    }
    state.writer = std::thread(runLogWriter, std::ref(state));
    static const bool flushesAtExit = std::atexit(flushLoggingAtExit) == 0;
    (void)flushesAtExit;
    log_detail::loggerOpen.store(true);
}

void flushLogging()
{
    LoggerState& state = loggerState();
    std::unique_lock queue(state.queueMutex);
    // The writer itself would wait for its own lines.
    if (std::this_thread::get_id() == state.writerId)
        return;
    const uint64_t target = state.accepted;
    state.linesWritten.wait(queue, [&state, target] { return state.written >= target || !state.writerRunning; });
}

void shutdownLogging()
{
    if (!log_detail::loggerOpen.load())
        return;
    LoggerState& state = loggerState();
    log_detail::loggerOpen.store(false);
    {
        const std::lock_guard queue(state.queueMutex);
        state.stopping = true;
    }
    state.lineQueued.notify_one();
    if (state.writer.joinable())
        state.writer.join();
    // Lines another thread queued while the writer stopped.
    writeQueuedLines(state);
    const std::lock_guard lock(state.mutex);
    if (state.file) {
        writeLogLine(state, LogLevel::Info, kClosingLine);
        state.file.reset();
    }
}

void logMessage(LogLevel level, std::string_view text)
{
    if (!log_detail::loggerOpen.load(std::memory_order_relaxed))
        return;
    if (static_cast<int>(level) < log_detail::minLevel.load(std::memory_order_relaxed))
        return;
    const std::string escaped = holdsControls(text) ? escapedControls(text) : std::string();
    const std::string_view line = escaped.empty() ? text : std::string_view(escaped);
    // Into the ring first, so a line still queued when the process dies is there too.
    logRingPush(line);
    queueLogLine(loggerState(), formatLogLine(level, redactToString(line)));
}

void logCrashMessage(LogLevel level, std::string_view text)
{
    if (!log_detail::loggerOpen.load(std::memory_order_relaxed))
        return;
    logRingPush(text);
    const std::string redacted = redactToString(text);
    LoggerState& state = loggerState();
    // The crash may have interrupted the very thread that holds the lock, so waiting for it
    // could never end: a short wait, then the line is written regardless, the process is
    // going down anyway.
    const auto lockWithin200Ms = [](std::mutex& mutex) {
        bool locked = false;
        for (int attempt = 0; attempt < 200 && !(locked = mutex.try_lock()); ++attempt) {
            const timespec pause{0, 1'000'000};
            nanosleep(&pause, nullptr);
        }
        return locked;
    };
    const bool locked = lockWithin200Ms(state.mutex);
    // The lines queued before it go first; the queue is held only for a push, unless the
    // crash came in the middle of one.
    std::vector<std::string> queued;
    if (lockWithin200Ms(state.queueMutex)) {
        queued.swap(state.pending);
        state.written += queued.size();
        state.queueMutex.unlock();
    }
    if (state.file) {
        for (const std::string& line : queued)
            writeFormattedLine(state, line);
        writeLogLine(state, level, redacted);
    }
    if (locked)
        state.mutex.unlock();
    state.linesWritten.notify_all();
}

namespace log_detail {

void logFormatArgs(LogLevel level, fmt::string_view format, fmt::format_args args) noexcept
{
    try {
        logMessage(level, fmt::vformat(format, args));
    } catch (...) {
        // A log call never takes its caller down; the message is dropped.
    }
}

} // namespace log_detail

} // namespace veltrane
