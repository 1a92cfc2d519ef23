/*
 * Runs the crash-reporting pieces against made-up input and prints one PASS, FAIL or SKIP line per
 * case to a stream the caller supplies. crashStoreSelfTest drives four groups in turn: redaction
 * and the log ring, which work in memory, then retention and the dump writer, which need the
 * scratch folder. They share one results table, whose failure count becomes the return value. The
 * ring group wipes the process-wide log ring, and the dump group fills a global canary before it
 * writes a report, so the entry point refuses to start once the crash logger is installed.
 */
#include "services/CrashStoreSelfTest.h"

#include "services/CrashDumpStore.h"
#include "services/CrashLogger.h"
#include "services/LocalUserName.h"
#include "services/LogRing.h"
#include "services/Redaction.h"
#include "services/RunFiles.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

namespace veltrane {
namespace {

constexpr int64_t kSelfTestDaySeconds = 86'400;
constexpr std::size_t kSelfTestCanaryHeapBytes = 512;
constexpr std::size_t kSelfTestStackClearBytes = 16 * 1024;
// The dump has to begin with exactly these bytes, so a change to the report's heading must be
// repeated here.
constexpr std::string_view kSelfTestReportFirstLine = "Veltrane Dorizar crash report";

// A stand-in for a secret, in a data segment; built at run time so the program's own
// bytes (mapped read-only, never in a dump either) do not hold it whole.
constinit std::array<char, 64> gSelfTestCanary{};

// Keeps the running failure count that finish returns. The stream is borrowed: it is flushed at
// the end but never closed.
class CrashStoreSelfTestTable {
public:
    explicit CrashStoreSelfTestTable(std::FILE* out) : out_(out) {}

    // Hands the verdict back so that a caller can stop when later cases depend on this one, as the
    // planted ring record and the single dump do.
    bool check(const char* name, bool passed)
    {
        std::fprintf(out_, "crashreport: %-58s %s\n", name, passed ? "PASS" : "FAIL");
        if (!passed)
            ++failures_;
        return passed;
    }

    // A skipped case leaves the failure count alone, so a run with skips can still end in ALL
    // PASS.
    void skip(const char* name, const char* reason)
    {
        std::fprintf(out_, "crashreport: %-58s SKIP (%s)\n", name, reason);
    }

    int finish()
    {
        std::fprintf(out_, "crashreport: %s (%d failure(s))\n", failures_ == 0 ? "ALL PASS" : "FAILED", failures_);
        std::fflush(out_);
        return failures_;
    }

private:
    std::FILE* out_;
    int failures_ = 0;
};

bool selfTestHolds(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

std::string selfTestNativePath(const QString& path)
{
    // The store functions take byte strings, so the path is put into the encoding the file system
    // uses for names.
    return QFile::encodeName(QDir::toNativeSeparators(path)).toStdString();
}

void runSelfTestRedactionCases(CrashStoreSelfTestTable& table)
{
    const std::string jwt = "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.abc.def";
    // Looking for just the first 8 characters also catches a token that was cut short instead of
    // removed; a search for the whole token would miss that.
    table.check("redact: a JWT never survives",
                !selfTestHolds(redactToString("auth header: Bearer " + jwt), jwt.substr(0, 8)));
    table.check("redact: keyword=value is elided",
                !selfTestHolds(redactToString("connect password=plover7quagmires"), "plover7quagmires"));
    const std::string blob = "Qx7Lm2Vb9Tr4Kw8Zp3Hn6Jd1Fs5Gc0Ya";
    table.check("redact: an unlabelled high-entropy blob is elided", !selfTestHolds(redactToString("key " + blob), blob));
    // The opposite risk: redaction that is too eager would strip function names from stack traces,
    // so plain words must come through unchanged.
    const std::string ordinary = redactToString("computeChromeMembersForPanel took 4ms on ESZ6");
    table.check("redact: ordinary symbols and tickers survive",
                selfTestHolds(ordinary, "computeChromeMembersForPanel") && selfTestHolds(ordinary, "ESZ6"));
    table.check("redact: a record cannot forge a second line", !selfTestHolds(redactToString("one\ntwo"), "\n"));

    const char* const userCase = "redact: the local account name becomes <user>";
    // The name redaction itself uses, read once per process.
    const LocalUserName& user = localUserName();
    if (user.length < LocalUserName::kMinBytes) {
        table.skip(userCase, "the account name is under 3 chars, the rule does not fire");
        return;
    }
    // Uses the real account name of whoever runs the test, so both halves matter: the name must be
    // gone and the placeholder must stand in the text.
    const std::string name(user.view());
    const std::string redacted = redactToString("opened /home/" + name + "/.local/share/Veltrane");
    table.check(userCase, !selfTestHolds(redacted, name) && selfTestHolds(redacted, "<user>"));
}

void emptyLogRingForSelfTest()
{
    // The ring is shared by the whole process, so records logged earlier would upset the counts
    // the ring cases compare. A sequence of 0 marks a slot as unused. The counter is cleared last,
    // with release order, so a thread that acquires the new value also sees the emptied slots.
    LogRing& ring = logRing();
    for (LogRingSlot& slot : ring.ringSlots) {
        slot.seq.store(0, std::memory_order_relaxed);
        slot.length.store(0, std::memory_order_relaxed);
    }
    ring.counter.store(0, std::memory_order_release);
}

bool masqueradesAsCrashReportLine(std::string_view rendering)
{
    // A prefix counts at the start of a line and nowhere else: "a\n  #1" is caught because its
    // second line begins with "  #", while "x reason: y" passes. The last line needs no line feed;
    // its end is then the end of the text.
    constexpr std::array<std::string_view, 4> kReportPrefixes{"  #", "reason: ", "timestamp: ", "harness: "};
    std::size_t start = 0;
    while (start < rendering.size()) {
        std::size_t end = rendering.find('\n', start);
        if (end == std::string_view::npos)
            end = rendering.size();
        const std::string_view line = rendering.substr(start, end - start);
        for (const std::string_view prefix : kReportPrefixes) {
            if (line.starts_with(prefix))
                return true;
        }
        start = end + 1;
    }
    return false;
}

void runSelfTestRingCases(CrashStoreSelfTestTable& table)
{
    // Must exceed kLogRingSlots by enough to push out record 3. Records run from 0 to 295, so the
    // ring may hold at most 292 of them (4 to 295) for the ageing case to pass.
    constexpr int kFilled = 296;
    emptyLogRingForSelfTest();
    for (int i = 0; i < kFilled; ++i)
        logRingTrace("ring-fill-{}", i);
    const LogRingRendering first = renderLogRing();
    table.check("ring: holds exactly its capacity after wrapping", first.records == static_cast<int>(kLogRingSlots));
    table.check("ring: no torn records on a quiet writer", first.torn == 0);
    table.check("ring: the newest record is present", selfTestHolds(first.text, "ring-fill-295"));
    // The line feed in the search text matters: without it "ring-fill-3" would also match
    // ring-fill-30 or ring-fill-295's neighbours such as ring-fill-293's shorter kin
    // "ring-fill-39".
    table.check("ring: the oldest records aged out (fixed size, by construction)", !selfTestHolds(first.text, "ring-fill-3\n"));

    LogRingSlot* planted = nullptr;
    for (LogRingSlot& slot : logRing().ringSlots) {
        const uint64_t seq = slot.seq.load();
        // A finished record has an even, non-zero sequence; an odd one is still being written.
        if (seq != 0 && seq % 2 == 0) {
            planted = &slot;
            break;
        }
    }
    // Starts as a copy of the first rendering so that the masquerade case still has text to
    // examine when no record could be planted.
    LogRingRendering second = first;
    if (table.check("ring: a half-written record can be planted", planted != nullptr)) {
        // Setting the lowest bit turns a finished record into one caught mid-write, for example
        // sequence 6 into 7. The next rendering must then count one torn record and show one
        // fewer.
        planted->seq.fetch_or(1);
        second = renderLogRing();
        table.check("ring: a half-written record is COUNTED as torn", second.torn == 1);
        table.check("ring: and it is skipped, not rendered as half a line", second.records == first.records - 1);
    }
    table.check("ring: no record can masquerade as a header or a stack frame", !masqueradesAsCrashReportLine(second.text));
}

bool writeSelfTestFile(const std::string& path, std::size_t bytes, char fill)
{
    // Truncating lets a repeated run reuse the same names with exact sizes. The file is closed on
    // return, so a later change of its times is not undone by a delayed write.
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(QByteArray(static_cast<qsizetype>(bytes), fill)) == static_cast<qint64>(bytes);
}

void ageSelfTestFile(const std::string& path, int64_t seconds)
{
    // One moment serves as both access and modification time, which makes a file just written look
    // the given number of seconds old.
    const timespec when{std::time(nullptr) - seconds, 0};
    const std::array<timespec, 2> times{when, when};
    ::utimensat(AT_FDCWD, path.c_str(), times.data(), 0);
}

void runSelfTestRetentionCases(CrashStoreSelfTestTable& table, const QString& scratch)
{
    const QString pruneFolder = scratch + QStringLiteral("/prune");
    QDir().mkpath(pruneFolder);
    const std::string folder = selfTestNativePath(pruneFolder);

    const std::string old = folder + "/crash-old.dmp";
    writeSelfTestFile(old, 100, 'x');
    ageSelfTestFile(old, 45 * kSelfTestDaySeconds);
    for (int i = 0; i < 6; ++i)
        writeSelfTestFile(folder + "/crash-fresh-" + std::to_string(i) + ".dmp", 400, 'x');

    // The limits are 1200 bytes, 30 days and 4 dumps, as the cases below read them. The 45-day-old
    // file is past the age limit. The six fresh files total 2400 bytes; four of them would still
    // take 1600, so the size limit allows three at most. That means at least four deletions in
    // all, above the three the case asks for.
    const int deletions = pruneDumpStore(folder, {1200, 30, 4});
    const std::vector<DumpFileEntry> kept = listDumps(folder);
    bool oldGone = true;
    uint64_t keptBytes = 0;
    for (const DumpFileEntry& dump : kept) {
        oldGone = oldGone && !dump.name.starts_with("crash-old");
        keptBytes += dump.sizeBytes;
    }
    table.check("retention: the age leg drops a 45-day-old dump", oldGone);
    table.check("retention: the count leg caps the dump count", kept.size() < 5);
    table.check("retention: the size leg caps total bytes", keptBytes <= 1200);
    table.check("retention: prune reports what it removed", deletions >= 3);
    // The surviving files were written moments ago, so the count for the last hour must equal the
    // whole listing.
    table.check("retention: the crash-loop throttle counts what is actually there",
                dumpsInLastHour(folder) == static_cast<int>(kept.size()));
}

void buildSelfTestCanary(char* heapBlock)
{
    // The pieces add up to 38 bytes, which fits the 64-byte global with its terminator and the
    // 512-byte heap block. The heap copy carries no terminator of its own; the block was zeroed
    // when allocated.
    constexpr std::array<std::string_view, 5> kPieces{"VELTRANE", "-CANARY-", "5e0c2a", "f7b913", "-DONOTSHIP"};
    std::size_t length = 0;
    for (const std::string_view piece : kPieces) {
        std::memcpy(gSelfTestCanary.data() + length, piece.data(), piece.size());
        length += piece.size();
    }
    gSelfTestCanary[length] = '\0';
    std::memcpy(heapBlock, gSelfTestCanary.data(), length);
}

// No stray stack copy of the canary may outlive its building.
[[gnu::noinline]] void clearSelfTestStack()
{
    // Kept out of line so that its 16 KiB frame covers stack that earlier calls from the same
    // function used. explicit_bzero is used because a plain memset of a dying array may be dropped
    // by the optimiser.
    std::array<char, kSelfTestStackClearBytes> bytes;
    explicit_bzero(bytes.data(), bytes.size());
}

// A dump of the store holds the crash report's text, so the dump is made the way a
// crash makes it: a report with a header and this thread's stack, then the store's writer.
void runSelfTestDumpCases(CrashStoreSelfTestTable& table, const QString& scratch)
{
    const QString dumpFolder = scratch + QStringLiteral("/dump");
    const QString storeFolder = dumpFolder + QStringLiteral("/crashdumps");
    QDir().mkpath(storeFolder);
    // A second run replaces the first run's files instead of counting them in the throttle.
    for (const QString& name : QDir(dumpFolder).entryList({QStringLiteral("crash-*.log")}, QDir::Files))
        QFile::remove(dumpFolder + QLatin1Char('/') + name);
    for (const QString& name : QDir(storeFolder).entryList({QStringLiteral("crash-*.dmp")}, QDir::Files))
        QFile::remove(storeFolder + QLatin1Char('/') + name);

    // Memory from calloc must go back through free, hence the custom deleter. The block lives
    // until this function returns, so the heap copy is still in memory while the dump is written.
    const std::unique_ptr<char, decltype(&std::free)> heapBlock(
        static_cast<char*>(std::calloc(1, kSelfTestCanaryHeapBytes)), &std::free);
    if (heapBlock)
        buildSelfTestCanary(heapBlock.get());
    clearSelfTestStack();

    const std::string store = selfTestNativePath(storeFolder);
    {
        const CrashReportFile report = openCrashLog(selfTestNativePath(dumpFolder));
        if (!report.isOpen()) {
            table.check("dump: the store's dump writer succeeded", false);
            return;
        }
        // Header and stack go first because the dump takes its text from the report. The enclosing
        // block then closes the report before the store is listed.
        writeCrashHeader(report, "crash store self-test");
        writeStackTrace(report);
        writeMinidump(report, store);
    }
    const std::vector<DumpFileEntry> dumps = listDumps(store);
    // Exactly one dump is expected, which relies on the clean-up above; the front() calls below
    // need a non-empty list.
    if (!table.check("dump: the store's dump writer succeeded", dumps.size() == 1))
        return;

    QFile dumpFile(QString::fromStdString(store + "/" + dumps.front().name));
    // A dump that cannot be opened reads as empty and so fails the first-line case.
    const QByteArray bytes = dumpFile.open(QIODevice::ReadOnly) ? dumpFile.readAll() : QByteArray();
    table.check("dump: the file really is a crash report (its first line)",
                bytes.startsWith(QByteArray(kSelfTestReportFirstLine.data(),
                                            static_cast<qsizetype>(kSelfTestReportFirstLine.size()))));
    // Stops at the terminator, so the search is for the canary's 38 bytes and not the whole
    // 64-byte array. An empty canary, left when the heap block could not be allocated, needs its
    // own test because contains() finds an empty array in any data.
    const QByteArray canary(gSelfTestCanary.data());
    table.check("privacy: a secret on the heap and in a data segment is NOT in the dump",
                canary.isEmpty() || canary.size() > bytes.size() || !bytes.contains(canary));
    table.check("dump: a stacks-only dump of this process is under the cap", dumps.front().sizeBytes <= kDumpCapBytes);
}

} // namespace

QString crashStoreSelfTestFolder()
{
    return runFilePath(QStringLiteral("veltrane-crashreport-selftest"));
}

int crashStoreSelfTest(const QString& scratchFolder, std::FILE* out)
{
    CrashStoreSelfTestTable table(out);
    // Checked before anything else, since the ring cases would erase records a live logger may
    // need for a report.
    if (crashLoggerInstalled()) {
        table.check("self-test must run BEFORE installCrashLogger()", false);
        std::fflush(out);
        return 1;
    }
    // Without a folder of its own the file cases would write next to nothing safe.
    const bool scratchReady = !scratchFolder.isEmpty() && QDir().mkpath(scratchFolder);
    if (!scratchReady)
        table.check("scratch: a private folder for the cases can be made", false);

    runSelfTestRedactionCases(table);
    runSelfTestRingCases(table);
    // The memory cases run even without a folder, and the failure recorded above keeps the result
    // non-zero. The two file groups use separate subfolders, so neither counts the other's dumps.
    if (scratchReady) {
        runSelfTestRetentionCases(table, scratchFolder);
        runSelfTestDumpCases(table, scratchFolder);
    }
    return table.finish();
}

} // namespace veltrane
