/*
 * Keeps a folder of crash-report copies within limits and adds a new copy when a crash is
 * reported. Pruning lists the folder once, newest first, and passes that one vector through the
 * age, count and size legs, each removing what it deletes so that the next sees only the
 * survivors. The crash path is separate: writeMinidump counts recent dumps, creates a file named
 * after the local time, copies the report into it and records the outcome in the report. Listing
 * and pruning use the heap, so the crash path calls neither.
 */
#include "services/CrashDumpStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>

namespace veltrane {
namespace {

constexpr uint64_t kUnitsPerSecond = 10'000'000;
constexpr uint64_t kUnitsPerDay = 864'000'000'000;
constexpr uint64_t kUnitsPerHour = 36'000'000'000;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr uint64_t kEpochGapSeconds = 11'644'473'600;

constexpr std::string_view kDumpPrefix = "crash-";
constexpr std::string_view kDumpSuffix = ".dmp";

using PathText = FixedText<2 * kCrashPathCapacity>;

// The gap is added before the sign test, so a time before 1601 becomes 0, the oldest value,
// instead of wrapping to a huge unsigned one. For example, 0 seconds and 250 nanoseconds give
// 116'444'736'000'000'000 + 2, the last 50 nanoseconds being cut off.
uint64_t unitsSince1601(int64_t seconds, int64_t nanoseconds) noexcept
{
    const int64_t sinceGap = seconds + static_cast<int64_t>(kEpochGapSeconds);
    if (sinceGap < 0)
        return 0;
    return static_cast<uint64_t>(sinceGap) * kUnitsPerSecond + static_cast<uint64_t>(nanoseconds / 100);
}

// The current system time in the units of DumpFileEntry::lastWriteTime.
uint64_t dumpTimeNow() noexcept
{
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count();
    return unitsSince1601(nanos / 1'000'000'000, nanos % 1'000'000'000);
}

// Only the two ends and the length are checked: "crash-.dmp" passes, while the ".log" reports
// never match and so are neither counted nor pruned.
bool isDumpName(std::string_view name)
{
    return name.size() >= kDumpPrefix.size() + kDumpSuffix.size() && name.starts_with(kDumpPrefix)
        && name.ends_with(kDumpSuffix);
}

std::string joinPath(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    path.push_back('/');
    path.append(name);
    return path;
}

// The count and size legs delete from the back of this order. The name decides between equal
// times, so the result does not depend on the order in which the folder was read.
bool newerFirst(const DumpFileEntry& a, const DumpFileEntry& b)
{
    if (a.lastWriteTime != b.lastWriteTime)
        return a.lastWriteTime > b.lastWriteTime;
    return a.name > b.name;
}

void deleteDump(std::string_view folder, const DumpFileEntry& dump)
{
    ::unlink(joinPath(folder, dump.name).c_str());
}

// Age leg: drops every dump older than the cut-off, keeping the order of the rest.
int pruneByAge(std::string_view folder, std::vector<DumpFileEntry>& dumps, int32_t maxAgeDays)
{
    // Tested before the cast below, which would turn a negative limit into an enormous span.
    if (maxAgeDays <= 0)
        return 0;
    const uint64_t span = static_cast<uint64_t>(maxAgeDays) * kUnitsPerDay;
    const uint64_t now = dumpTimeNow();
    // Unsigned subtraction would wrap if the span exceeded the current time; a cut-off of 0
    // deletes nothing. A dump written exactly at the cut-off stays.
    const uint64_t cutoff = now > span ? now - span : 0;
    int deleted = 0;
    std::erase_if(dumps, [&](const DumpFileEntry& dump) {
        if (dump.lastWriteTime >= cutoff)
            return false;
        deleteDump(folder, dump);
        ++deleted;
        return true;
    });
    return deleted;
}

int pruneByCount(std::string_view folder, std::vector<DumpFileEntry>& dumps, int32_t maxCount)
{
    int deleted = 0;
    // The sign test comes first because the cast is only meaningful for a positive limit. With a
    // limit of 12 and 15 dumps, the three oldest go.
    while (maxCount > 0 && dumps.size() > static_cast<std::size_t>(maxCount)) {
        deleteDump(folder, dumps.back());
        dumps.pop_back();
        ++deleted;
    }
    return deleted;
}

// The newest dump stays even when it alone is over the limit.
int pruneBySize(std::string_view folder, std::vector<DumpFileEntry>& dumps, int64_t maxTotalBytes)
{
    if (maxTotalBytes <= 0)
        return 0;
    uint64_t total = 0;
    for (const DumpFileEntry& dump : dumps)
        total += dump.sizeBytes;
    int deleted = 0;
    // With a limit of 100 and sizes 60, 30, 50 from newest to oldest, the total of 140 falls to 90
    // after one deletion and the loop stops.
    while (total > static_cast<uint64_t>(maxTotalBytes) && dumps.size() >= 2) {
        total -= dumps.back().sizeBytes;
        deleteDump(folder, dumps.back());
        dumps.pop_back();
        ++deleted;
    }
    return deleted;
}

// Built from the same prefix and suffix that isDumpName tests, so listing, pruning and the hourly
// count all find the file.
PathText dumpFileName(const CrashTime& t)
{
    PathText name;
    name.text(kDumpPrefix).decimal(t.year, 4).text("-").decimal(t.month, 2).text("-").decimal(t.day, 2);
    name.text("T").decimal(t.hour, 2).text("-").decimal(t.minute, 2).text("-").decimal(t.second, 2);
    name.text("-").decimal(t.millisecond, 3).text(kDumpSuffix);
    return name;
}

void writeFailedLine(const CrashReportFile& report, int error)
{
    CrashLine line;
    line.text("minidump: WRITE FAILED (errno ").decimal(static_cast<uint64_t>(error));
    line.text("); the stack trace above and the log ring below are what we have");
    report.writeLine(line.view());
}

// Copies the report from its first byte to its current end. Returns 0 or an errno value.
int copyReportInto(const CrashReportFile& report, int dumpFd, uint64_t& copied) noexcept
{
    // The size is taken once, which fixes the end of the copy even if the report grows meanwhile.
    struct stat info {};
    if (::fstat(report.fd(), &info) != 0)
        return errno;
    std::array<char, 4096> buffer;
    // The report file is opened for appending and may already hold an earlier report, so the copy
    // begins where this one starts. pread leaves the descriptor's own offset alone.
    off_t offset = report.start();
    copied = 0;
    while (offset < info.st_size) {
        const auto wanted = static_cast<std::size_t>(std::min<off_t>(info.st_size - offset, buffer.size()));
        const ssize_t got = ::pread(report.fd(), buffer.data(), wanted, offset);
        if (got < 0 && errno == EINTR)
            continue;
        // A read of 0 bytes before the expected end means the file became shorter; it counts as an
        // I/O error, since retrying could loop forever.
        if (got <= 0)
            return got < 0 ? errno : EIO;
        if (!writeAllBytes(dumpFd, std::string_view(buffer.data(), static_cast<std::size_t>(got))))
            return errno != 0 ? errno : EIO;
        offset += got;
        copied += static_cast<uint64_t>(got);
    }
    return 0;
}

} // namespace

std::vector<DumpFileEntry> listDumps(std::string_view folder)
{
    std::vector<DumpFileEntry> dumps;
    if (folder.empty())
        return dumps;
    DIR* dir = ::opendir(std::string(folder).c_str());
    if (dir == nullptr)
        return dumps;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        struct stat info {};
        // The name test comes first, so other files cost no stat call. A symbolic link is examined
        // as itself and then fails the regular-file test; an entry that vanished since it was read
        // is skipped.
        if (!isDumpName(name) || ::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISREG(info.st_mode))
            continue;
        dumps.push_back({std::string(name), static_cast<uint64_t>(info.st_size),
                         unitsSince1601(info.st_mtim.tv_sec, info.st_mtim.tv_nsec)});
    }
    ::closedir(dir);
    std::sort(dumps.begin(), dumps.end(), newerFirst);
    return dumps;
}

int pruneDumpStore(std::string_view folder, const DumpRetention& retention)
{
    if (folder.empty())
        return 0;
    std::vector<DumpFileEntry> dumps = listDumps(folder);
    int deleted = pruneByAge(folder, dumps, retention.maxAgeDays);
    deleted += pruneByCount(folder, dumps, retention.maxCount);
    deleted += pruneBySize(folder, dumps, retention.maxTotalBytes);
    return deleted;
}

// Runs inside the crash handler, where the interrupted thread may hold the allocator's
// lock: the folder is read with getdents64 into a stack buffer, never through the heap.
int dumpsInLastHour(std::string_view folder)
{
    PathText path;
    path.text(folder);
    std::array<char, kCrashPathCapacity> pathBytes{};
    // Each failure here yields 0, which the caller takes as no recent dumps, so an unreadable
    // folder does not suppress the new one.
    if (folder.empty() || !path.copyTerminated(pathBytes))
        return 0;
    const int dirFd = ::open(pathBytes.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return 0;
    const uint64_t now = dumpTimeNow();
    const uint64_t since = now > kUnitsPerHour ? now - kUnitsPerHour : 0;
    // The kernel's records are read in place through a cast, so the buffer needs their alignment.
    alignas(struct dirent64) std::array<char, 4096> entries;
    int count = 0;
    for (;;) {
        const ssize_t got = ::getdents64(dirFd, entries.data(), entries.size());
        if (got <= 0)
            break;
        for (ssize_t offset = 0; offset < got;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(entries.data() + offset);
            // Records vary in length. The offset moves on before any continue, otherwise a skipped
            // entry would be read again without end.
            offset += entry->d_reclen;
            struct stat info {};
            if (!isDumpName(entry->d_name) || ::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0
                || !S_ISREG(info.st_mode))
                continue;
            if (unitsSince1601(info.st_mtim.tv_sec, info.st_mtim.tv_nsec) >= since)
                ++count;
        }
    }
    ::close(dirFd);
    return count;
}

void writeMinidump(const CrashReportFile& report, std::string_view folder)
{
    if (!report.isOpen())
        return;
    if (folder.empty()) {
        report.writeLine("minidump: not written (the crash store was never resolved - installCrashLogger did not run)");
        return;
    }
    // No pruning here: it lists the store through the heap, and the start-up prunes anyway.
    PathText folderPath;
    folderPath.text(folder);
    std::array<char, kCrashPathCapacity> folderBytes{};
    // The result is ignored because the folder usually exists already; a real failure shows up
    // when the dump is opened.
    if (folderPath.copyTerminated(folderBytes))
        ::mkdir(folderBytes.data(), 0700);

    const int recent = dumpsInLastHour(folder);
    // With a cap of 5, the sixth dump within an hour is suppressed, which bounds what a crash loop
    // can write.
    if (recent >= kDumpsPerHourCap) {
        CrashLine line;
        line.text("minidump: suppressed - ").decimal(static_cast<uint64_t>(recent));
        line.text(" dumps already written in the last hour (cap ").decimal(kDumpsPerHourCap);
        line.text("). This report and its stack trace are still complete.");
        report.writeLine(line.view());
        return;
    }

    const PathText name = dumpFileName(crashLocalTime());
    PathText path;
    path.text(folder).text("/").text(name.view());
    std::array<char, kCrashPathCapacity> pathBytes{};
    if (!path.copyTerminated(pathBytes)) {
        report.writeLine("minidump: not written (the store path does not fit MAX_PATH)");
        return;
    }

    const int dumpFd = ::open(pathBytes.data(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (dumpFd < 0) {
        // Saved at once, because the unlink that follows may overwrite errno.
        const int error = errno;
        ::unlink(pathBytes.data());
        writeFailedLine(report, error);
        return;
    }
    uint64_t size = 0;
    const int error = copyReportInto(report, dumpFd, size);
    ::close(dumpFd);
    // A partial copy is removed so that it neither takes up space nor counts towards the hourly
    // cap.
    if (error != 0) {
        ::unlink(pathBytes.data());
        writeFailedLine(report, error);
        return;
    }
    CrashLine line;
    // Checked after the copy, when the size is known; a dump of exactly the cap is kept.
    if (size > kDumpCapBytes) {
        ::unlink(pathBytes.data());
        line.text("minidump: discarded - ").decimal(size).text(" bytes exceeds the ").decimal(kDumpCapBytes);
        line.text("-byte per-dump cap");
        report.writeLine(line.view());
        return;
    }
    // Written after the copy, so this line appears in the report but not in the dump.
    line.text("minidump: crashdumps/").text(name.view()).text(" (").decimal(size);
    line.text(" bytes; the report text above - Linux writes no minidump, so no heap and no memory contents)");
    report.writeLine(line.view());
}

} // namespace veltrane
