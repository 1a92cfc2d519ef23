#pragma once

// Building blocks of crash reports. Crash handlers run on a failing thread, often inside
// a signal handler, so text is built in fixed buffers and written with write(2): no
// allocation, no stdio, no locks.

#include "services/LogClock.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace veltrane {

// Folder and file paths of the crash store are held in buffers of this size; a path
// needs one byte for its terminator.
inline constexpr std::size_t kCrashPathCapacity = 260;

// Writes every byte, retrying after signals and partial writes; gives up on an error.
inline bool writeAllBytes(int fd, std::string_view bytes) noexcept
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Text appended into a fixed buffer; whatever does not fit is dropped.
template <std::size_t Capacity>
class FixedText {
public:
    FixedText& text(std::string_view part) noexcept
    {
        for (const char c : part) {
            if (length_ == Capacity)
                break;
            bytes_[length_++] = c;
        }
        return *this;
    }

    // `text` with every byte 1-31 and 127 as a blank, so the result stays on one line.
    FixedText& sanitized(std::string_view part) noexcept
    {
        for (const char c : part) {
            const auto byte = static_cast<unsigned char>(c);
            text(std::string_view(byte < 32 || byte == 127 ? " " : &c, 1));
        }
        return *this;
    }

    // Decimal, padded with zeros to at least `width` digits.
    FixedText& decimal(uint64_t value, int width = 1) noexcept { return digits(value, 10, width, false); }

    FixedText& signedDecimal(int64_t value) noexcept
    {
        if (value >= 0)
            return decimal(static_cast<uint64_t>(value));
        text("-");
        return decimal(0 - static_cast<uint64_t>(value));
    }

    FixedText& hex(uint64_t value, int width = 1, bool upperCase = false) noexcept
    {
        return digits(value, 16, width, upperCase);
    }

    // A full-width upper-case address, as "%p" writes it.
    FixedText& address(const void* pointer) noexcept
    {
        return hex(reinterpret_cast<uintptr_t>(pointer), static_cast<int>(2 * sizeof(void*)), true);
    }

    std::string_view view() const noexcept { return {bytes_.data(), length_}; }
    bool empty() const noexcept { return length_ == 0; }
    void clear() noexcept { length_ = 0; }

    // A terminated copy for system calls; false when it would not fit.
    template <std::size_t Size>
    bool copyTerminated(std::array<char, Size>& out) const noexcept
    {
        if (length_ >= Size)
            return false;
        for (std::size_t i = 0; i < length_; ++i)
            out[i] = bytes_[i];
        out[length_] = '\0';
        return true;
    }

private:
    FixedText& digits(uint64_t value, unsigned base, int width, bool upperCase) noexcept
    {
        constexpr std::string_view kLower = "0123456789abcdef";
        constexpr std::string_view kUpper = "0123456789ABCDEF";
        const std::string_view symbols = upperCase ? kUpper : kLower;
        std::array<char, 64> reversed{};
        int count = 0;
        do {
            reversed[count++] = symbols[value % base];
            value /= base;
        } while (value != 0);
        while (count < width && count < static_cast<int>(reversed.size()))
            reversed[count++] = '0';
        while (count > 0)
            text(std::string_view(&reversed[--count], 1));
        return *this;
    }

    std::array<char, Capacity> bytes_{};
    std::size_t length_ = 0;
};

using CrashLine = FixedText<1024>;

// One crash report: the file and where this report begins in it (two reports of the
// same second share a file).
class CrashReportFile {
public:
    CrashReportFile() = default;
    CrashReportFile(int fd, off_t start) noexcept : fd_(fd), start_(start) {}
    ~CrashReportFile() { close(); }
    CrashReportFile(CrashReportFile&& other) noexcept : fd_(other.fd_), start_(other.start_) { other.fd_ = -1; }
    CrashReportFile& operator=(CrashReportFile&& other) noexcept
    {
        if (this != &other) {
            close();
            fd_ = other.fd_;
            start_ = other.start_;
            other.fd_ = -1;
        }
        return *this;
    }
    CrashReportFile(const CrashReportFile&) = delete;
    CrashReportFile& operator=(const CrashReportFile&) = delete;

    bool isOpen() const noexcept { return fd_ >= 0; }
    int fd() const noexcept { return fd_; }
    off_t start() const noexcept { return start_; }

    // Each line goes out in one write, so it is on disk when the next fault strikes.
    void writeLine(std::string_view line) const noexcept
    {
        if (fd_ < 0)
            return;
        CrashLine buffer;
        buffer.text(line).text("\n");
        writeAllBytes(fd_, buffer.view());
    }

    // For text longer than a line buffer; adds no line feed.
    void writeRaw(std::string_view bytes) const noexcept
    {
        if (fd_ >= 0)
            writeAllBytes(fd_, bytes);
    }

private:
    void close() noexcept
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    int fd_ = -1;
    off_t start_ = 0;
};

// The wall-clock moment of a report, in local time.
struct CrashTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// From the log clock, so reports and log lines agree and tests can pin both.
inline CrashTime crashLocalTime() noexcept
{
    const auto sinceEpoch = logClockNow().time_since_epoch();
    const int64_t millis = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
    const int64_t seconds = millis >= 0 ? millis / 1000 : (millis - 999) / 1000;
    const auto wall = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&wall, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
            local.tm_min,         local.tm_sec,     static_cast<int>(millis - seconds * 1000)};
}

} // namespace veltrane
