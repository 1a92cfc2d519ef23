#pragma once

// Shared by the logger and log ring tests: an empty ring, a pinned clock and
// environment variables that are put back afterwards.

#include "services/LogClock.h"
#include "services/LogRing.h"

#include <QByteArray>
#include <QtGlobal>
#include <QFile>
#include <QList>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane::testing_support {

// 2026-03-05T09:07:02.045Z
inline constexpr int64_t kPinnedMs = 1772701622045;
// How a log line stamps it.
inline constexpr std::string_view kPinnedStamp = "2026-03-05T09:07:02.045";

inline std::atomic<int64_t> pinnedMs{kPinnedMs};

inline std::chrono::system_clock::time_point pinnedNow() noexcept
{
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(pinnedMs.load()));
}

// What the crash self-test does before its checks.
inline void clearLogRing()
{
    LogRing& ring = logRing();
    for (LogRingSlot& slot : ring.ringSlots) {
        slot.seq.store(0);
        slot.length.store(0);
    }
    ring.counter.store(0);
}

// Sets a variable for its lifetime through Qt's environment functions: they hold the lock
// every read through Qt takes, so a thread the test started (a settings writer, a pool
// thread) that reads the environment as it starts never reads it while it is written.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name)
    {
        if (qEnvironmentVariableIsSet(name))
            old_ = qgetenv(name).toStdString();
        set(value);
    }
    ~ScopedEnv() { set(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    // The value now, for a holder that only puts a variable back as it was:
    // ScopedEnv kept("NAME", ScopedEnv::current("NAME")).
    static std::optional<std::string> current(const char* name)
    {
        if (!qEnvironmentVariableIsSet(name))
            return std::nullopt;
        return qgetenv(name).toStdString();
    }
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void set(const std::optional<std::string>& value)
    {
        if (value)
            qputenv(name_.c_str(), QByteArray::fromStdString(*value));
        else
            qunsetenv(name_.c_str());
    }

    // A copy: callers pass the bytes of temporaries ("name.toLatin1().constData()").
    std::string name_;
    std::optional<std::string> old_;
};

// Variables set one after another for the holder's lifetime. They are put back newest first,
// so a variable set twice ends as it was before the first.
class ScopedEnvs {
public:
    ScopedEnvs() = default;
    ScopedEnvs(const ScopedEnvs&) = delete;
    ScopedEnvs& operator=(const ScopedEnvs&) = delete;
    ~ScopedEnvs() { clear(); }

    void set(const char* name, std::optional<std::string> value)
    {
        held_.push_back(std::make_unique<ScopedEnv>(name, std::move(value)));
    }
    void clear()
    {
        while (!held_.empty())
            held_.pop_back();
    }

private:
    std::vector<std::unique_ptr<ScopedEnv>> held_;
};

// Local time is UTC in these tests, also when the binary is run by hand: set once for the
// run, and read again by the C library at every call, so that a test that set another zone
// for its length and put it back leaves UTC behind.
inline void useUtc()
{
    static const ScopedEnv utc("TZ", std::string("UTC"));
    tzset();
}

// The lines of a log file, without the empty one after the last newline.
inline std::vector<std::string> splitLines(const QByteArray& bytes)
{
    std::vector<std::string> lines;
    for (const QByteArray& line : bytes.split('\n'))
        lines.push_back(line.toStdString());
    if (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

// The lines of a file, empty when it cannot be read.
inline std::vector<std::string> readFileLines(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? splitLines(file.readAll()) : std::vector<std::string>{};
}

} // namespace veltrane::testing_support
