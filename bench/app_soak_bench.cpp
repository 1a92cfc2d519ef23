// The full-desk soak: the terminal on a virtual 2560 x 1440 X display (Xvfb) against the backend
// stand-in streaming 250 prints a second per symbol with books at 10 Hz, the chart fleet
// (twenty charts, studies and heat map on) beside the ladder, a paper order through the
// ladder every second. The terminal reports the gaps between the events its GUI thread
// served, a 4 ms timer among them, and the blocking work done on it (VELTRANE_STALL_PROBE),
// and its charts' frame times and print counters (VELTRANE_DESK_SOAK); this benchmark
// reads its memory from /proc along the way, and the processor time the hypervisor took
// from this virtual machine (host steal), which stalls a thread with nothing of its own to
// blame: each stall is set beside the steal around it, and beside the steal from the
// processor the GUI thread ran on over its gap. Some hosts take
// time without counting it as steal, or run the whole machine at a fraction of its speed for
// a moment: a thread of this benchmark times a fixed sum every 4 ms, and each stall is set
// beside the moments that sum ran slow.
// VELTRANE_SOAK_SECONDS sets the length (default 600). It runs only when a filter names
// it, never in a run of every benchmark:
//   scripts/bench --benchmark_filter=FullDeskSoak
#include "BenchQtApp.h"
#include "TestPaths.h"

#include "ui/ProcessMemory.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include <time.h>
#include <unistd.h>

namespace veltrane {
namespace {

constexpr int kDefaultSeconds = 600;
constexpr int kPrintsPerSecond = 250;
constexpr int kBooksPerSecond = 10;
constexpr int kEarlyMemorySeconds = 120;
constexpr int kMemoryEveryMs = 5000;
constexpr int kStealEveryMs = 100;
// Each processor's steal is read this often: near the 10 ms its clock counts in, so that a
// stall's own gap can be looked at.
constexpr int kStealSampleMs = 20;
// Around a late tick seen at t: the stall itself (up to 250 ms before) and the samples' lag.
constexpr qint64 kStealBeforeMs = 250;
constexpr qint64 kStealAfterMs = 150;
// One clock tick of /proc/stat: the least steal it can show.
constexpr double kStealFloorMs = 10;
constexpr int kExitGraceMs = 120000;
// The speed gauge: a fixed sum of about a quarter of a millisecond here at full speed, every 4 ms.
// A sum that took three times the run's fastest on its own thread's clock ran on a slowed
// machine: the thread's clock leaves out the time other threads of this machine took.
constexpr int kGaugeSteps = 200000;
constexpr int kGaugeEveryMs = 4;
constexpr double kGaugeSlowFactor = 3;

QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

struct MemorySample {
    qint64 atMs = 0;
    uint64_t bytes = 0;
};

// The median resident size of the samples taken in [fromMs, toMs), in MB; 0 without one.
// The full desk's size swings by 20 to 30 MB within a minute, so growth is read from a
// minute's median at each end rather than from one sample.
double medianResidentMb(const std::vector<MemorySample>& samples, qint64 fromMs, qint64 toMs)
{
    std::vector<uint64_t> inside;
    for (const MemorySample& sample : samples) {
        if (sample.atMs >= fromMs && sample.atMs < toMs)
            inside.push_back(sample.bytes);
    }
    if (inside.empty())
        return 0;
    const auto middle = inside.begin() + std::ptrdiff_t(inside.size() / 2);
    std::nth_element(inside.begin(), middle, inside.end());
    double median = double(*middle);
    if (inside.size() % 2 == 0)
        median = (median + double(*std::max_element(inside.begin(), middle))) / 2;
    return median / 1048576.0;
}

std::optional<uint64_t> residentBytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parseVmRssBytes(status.readAll());
}

double captured(const QString& text, const QString& pattern)
{
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(text);
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

// The processor time the hypervisor took from this machine so far, in ms: from all its
// CPUs together and from each (by number); nothing when /proc/stat cannot be read.
struct StealSample {
    qint64 epochMs = 0;
    double stealMs = 0;
    std::vector<double> perCpuMs;
};

std::optional<StealSample> hostSteal()
{
    QFile stat(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const double msPerTick = 1000.0 / double(sysconf(_SC_CLK_TCK));
    StealSample sample;
    bool total = false;
    // "cpu  user nice system idle iowait irq softirq steal ...", then "cpu0 ..." and on.
    // /proc files give no size: read to the end rather than asking for it.
    const QList<QByteArray> lines = stat.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 9 || !fields[0].startsWith("cpu"))
            break;
        bool ok = false;
        const double ms = fields[8].toDouble(&ok) * msPerTick;
        if (!ok)
            return std::nullopt;
        if (fields[0] == "cpu") {
            sample.stealMs = ms;
            total = true;
            continue;
        }
        const int cpu = fields[0].mid(3).toInt(&ok);
        if (!ok || cpu < 0)
            return std::nullopt;
        if (sample.perCpuMs.size() <= size_t(cpu))
            sample.perCpuMs.resize(size_t(cpu) + 1, 0);
        sample.perCpuMs[size_t(cpu)] = ms;
    }
    if (!total)
        return std::nullopt;
    sample.epochMs = QDateTime::currentMSecsSinceEpoch();
    return sample;
}

// The steal between the samples around [fromMs, toMs].
double stealBetween(const std::vector<StealSample>& samples, qint64 fromMs, qint64 toMs)
{
    double total = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i].epochMs >= fromMs && samples[i - 1].epochMs <= toMs)
            total += samples[i].stealMs - samples[i - 1].stealMs;
    }
    return total;
}

// The probe's stall times and the wall clock its times count from.
struct StallTimes {
    qint64 epochMs = 0;
    std::vector<double> seconds;
};

std::optional<StallTimes> stallTimesOf(const QString& report)
{
    static const QRegularExpression line(QStringLiteral("^over16ms at \\(s, clock 0 at epoch ms (\\d+)\\): ?(.*)$"),
                                         QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(report);
    if (!match.hasMatch())
        return std::nullopt;
    StallTimes times;
    times.epochMs = match.captured(1).toLongLong();
    for (const QString& at : match.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        times.seconds.push_back(at.toDouble());
    return times;
}

// Host steal minute by minute on the probe's clock, how many stalls had steal around them,
// and how often a window of a stall's width had steal anywhere in the run: the chance a
// stall meets steal by accident.
void reportHostSteal(benchmark::State& state, const std::vector<StealSample>& samples, const StallTimes& stalls,
                     double firstFrameSeconds)
{
    if (samples.size() < 2)
        return;
    QStringList perMinute;
    for (qint64 from = stalls.epochMs; from < samples.back().epochMs; from += 60000)
        perMinute << QString::number(stealBetween(samples, from, from + 60000 - 1), 'f', 0);
    std::printf("host steal per minute (ms of processor, all CPUs): %s\n", qPrintable(perMinute.join(QLatin1Char(' '))));

    int beside = 0;
    for (const double at : stalls.seconds) {
        const qint64 t = stalls.epochMs + qint64(at * 1000.0);
        beside += stealBetween(samples, t - kStealBeforeMs, t + kStealAfterMs) >= kStealFloorMs ? 1 : 0;
    }
    int windows = 0;
    int windowsWithSteal = 0;
    const qint64 firstMs = stalls.epochMs + qint64(std::max(0.0, firstFrameSeconds) * 1000.0) + kStealBeforeMs;
    for (qint64 t = firstMs; t + kStealAfterMs <= samples.back().epochMs; t += kStealEveryMs) {
        ++windows;
        windowsWithSteal += stealBetween(samples, t - kStealBeforeMs, t + kStealAfterMs) >= kStealFloorMs ? 1 : 0;
    }
    const double windowPct = windows > 0 ? 100.0 * windowsWithSteal / windows : 0;
    std::printf("over16ms beside host steal: %d of %zu (steal in %.1f%% of the run's windows as wide)\n", beside,
                stalls.seconds.size(), windowPct);
    state.counters["stallsBesideHostSteal"] = beside;
    state.counters["stallsApartFromHostSteal"] = double(stalls.seconds.size()) - beside;
    state.counters["hostStealWindowPct"] = windowPct;
}

// The probe's marks: when each stall ended (ms on its clock), its gap, and the processors
// the GUI thread ran on at the event before the gap and at the one after it.
struct Mark {
    double atMs = 0;
    double gapMs = 0;
    int before = -1;
    int after = -1;
};

std::vector<Mark> marksOf(const QString& report)
{
    static const QRegularExpression line(QStringLiteral("^over16ms marks \\([^)]*\\): ?(.*)$"),
                                         QRegularExpression::MultilineOption);
    static const QRegularExpression one(QStringLiteral("^([\\d.]+)/([\\d.]+)/(-?\\d+)>(-?\\d+)$"));
    std::vector<Mark> marks;
    const QRegularExpressionMatch match = line.match(report);
    if (!match.hasMatch())
        return marks;
    for (const QString& text : match.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch parts = one.match(text);
        if (parts.hasMatch())
            marks.push_back({parts.captured(1).toDouble(), parts.captured(2).toDouble(), parts.captured(3).toInt(),
                             parts.captured(4).toInt()});
    }
    return marks;
}

// The steal from processor `cpu` (or from `other` too when the thread moved) between the
// samples around [fromMs, toMs].
double processorStealBetween(const std::vector<StealSample>& samples, int cpu, int other, qint64 fromMs, qint64 toMs)
{
    const auto taken = [](const StealSample& sample, int n) {
        return n >= 0 && size_t(n) < sample.perCpuMs.size() ? sample.perCpuMs[size_t(n)] : 0.0;
    };
    const auto first = std::lower_bound(samples.begin(), samples.end(), fromMs,
                                        [](const StealSample& sample, qint64 at) { return sample.epochMs < at; });
    if (first == samples.end())
        return 0;
    auto last = std::lower_bound(first, samples.end(), toMs,
                                 [](const StealSample& sample, qint64 at) { return sample.epochMs < at; });
    if (last == samples.end())
        last = samples.end() - 1;
    const StealSample& from = first == samples.begin() ? *first : *(first - 1);
    double total = taken(*last, cpu) - taken(from, cpu);
    if (other != cpu)
        total += taken(*last, other) - taken(from, other);
    return total;
}

// Each stall set beside what the hypervisor took from the GUI thread's own processor over
// its gap (from the event before it to the one after, and one sample either side), and how
// often a gap as wide on the same processors had such steal anywhere in the run: the
// chance a stall meets it by accident. Steal from other processors (the X server's, say)
// is not counted here. Gives, mark by mark, whether it had such steal.
std::vector<bool> reportOwnProcessorSteal(benchmark::State& state, const std::vector<StealSample>& samples,
                                          const std::vector<Mark>& marks, qint64 epochMs,
                                          double firstFrameSeconds)
{
    std::vector<bool> besideSteal(marks.size(), false);
    if (samples.size() < 2 || marks.empty())
        return besideSteal;
    int beside = 0;
    int known = 0;
    double chance = 0;
    QStringList apart;
    const qint64 runFromMs = epochMs + qint64(std::max(0.0, firstFrameSeconds) * 1000.0);
    for (size_t i = 0; i < marks.size(); ++i) {
        const Mark& mark = marks[i];
        if (mark.before < 0 || mark.after < 0)
            continue;
        ++known;
        const qint64 width = qint64(mark.gapMs) + 2 * kStealSampleMs;
        const qint64 to = epochMs + qint64(mark.atMs) + kStealSampleMs;
        besideSteal[i] = processorStealBetween(samples, mark.before, mark.after, to - width, to) >= kStealFloorMs;
        if (besideSteal[i])
            ++beside;
        else
            apart << QString::number(mark.atMs / 1000.0, 'f', 1);
        int windows = 0;
        int windowsWithSteal = 0;
        for (qint64 t = runFromMs + width; t <= samples.back().epochMs; t += kStealEveryMs) {
            ++windows;
            windowsWithSteal += processorStealBetween(samples, mark.before, mark.after, t - width, t) >= kStealFloorMs;
        }
        chance += windows > 0 ? double(windowsWithSteal) / windows : 0;
    }
    const double chancePct = known > 0 ? 100.0 * chance / known : 0;
    std::printf("over16ms beside host steal on the GUI thread's own processor: %d of %d (such steal in %.1f%% of "
                "the run's gaps as wide on the same processors)\n",
                beside, known, chancePct);
    std::printf("over16ms apart from it at (s): %s\n", qPrintable(apart.join(QLatin1Char(' '))));
    state.counters["stallsBesideOwnProcessorSteal"] = beside;
    state.counters["ownProcessorStealGapPct"] = chancePct;
    return besideSteal;
}

// One timing of the gauge's sum: when it began (ms since the epoch), how long it took
// on the wall clock and on its thread's clock.
struct SpeedSample {
    double epochMs = 0;
    double wallMs = 0;
    double cpuMs = 0;
};

double clockMs(clockid_t id)
{
    timespec now{};
    clock_gettime(id, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Times the fixed sum every kGaugeEveryMs until `stop` is set.
std::vector<SpeedSample> gaugeSpeed(const std::atomic<bool>& stop, size_t expected)
{
    std::vector<SpeedSample> samples;
    samples.reserve(expected);
    uint64_t sum = 1;
    auto due = std::chrono::steady_clock::now();
    while (!stop.load(std::memory_order_relaxed)) {
        const double wall = clockMs(CLOCK_REALTIME);
        const double cpu = clockMs(CLOCK_THREAD_CPUTIME_ID);
        for (int i = 0; i < kGaugeSteps; ++i) {
            sum = sum * 6364136223846793005ULL + 1442695040888963407ULL;
            benchmark::DoNotOptimize(sum);
        }
        samples.push_back({wall, clockMs(CLOCK_REALTIME) - wall, clockMs(CLOCK_THREAD_CPUTIME_ID) - cpu});
        due += std::chrono::milliseconds(kGaugeEveryMs);
        std::this_thread::sleep_until(due);
        due = std::max(due, std::chrono::steady_clock::now());
    }
    return samples;
}

// Whether a sum slower than `slowMs` on its thread's clock overlapped [fromMs, toMs].
bool slowBetween(const std::vector<SpeedSample>& samples, double slowMs, double longestMs, double fromMs, double toMs)
{
    auto it = std::lower_bound(samples.begin(), samples.end(), fromMs - longestMs,
                               [](const SpeedSample& sample, double at) { return sample.epochMs < at; });
    for (; it != samples.end() && it->epochMs <= toMs; ++it) {
        if (it->cpuMs >= slowMs && it->epochMs + it->wallMs >= fromMs)
            return true;
    }
    return false;
}

// Each stall set beside the moments the gauge's sum ran slow over its gap, and how often a
// gap as wide had such a moment anywhere in the run: the chance a stall meets one by
// accident. Stalls beside neither that nor steal on their own processor are listed.
void reportMachineSpeed(benchmark::State& state, const std::vector<SpeedSample>& samples,
                        const std::vector<Mark>& marks, qint64 epochMs, double firstFrameSeconds,
                        const std::vector<bool>& besideOwnSteal)
{
    if (samples.size() < 2 || marks.empty())
        return;
    double fastestMs = samples.front().cpuMs;
    double longestMs = 0;
    size_t slowSums = 0;
    for (const SpeedSample& sample : samples) {
        fastestMs = std::min(fastestMs, sample.cpuMs);
        longestMs = std::max(longestMs, sample.wallMs);
    }
    const double slowMs = kGaugeSlowFactor * fastestMs;
    for (const SpeedSample& sample : samples)
        slowSums += sample.cpuMs >= slowMs ? 1 : 0;
    int beside = 0;
    double chance = 0;
    QStringList apart;
    const double runFromMs = double(epochMs) + std::max(0.0, firstFrameSeconds) * 1000.0;
    const double runToMs = samples.back().epochMs;
    for (size_t i = 0; i < marks.size(); ++i) {
        const Mark& mark = marks[i];
        const double width = mark.gapMs;
        const double to = double(epochMs) + mark.atMs;
        const bool slow = slowBetween(samples, slowMs, longestMs, to - width, to);
        beside += slow ? 1 : 0;
        if (!slow && !(i < besideOwnSteal.size() && besideOwnSteal[i]))
            apart << QString::number(mark.atMs / 1000.0, 'f', 1);
        int windows = 0;
        int windowsSlow = 0;
        for (double t = runFromMs + width; t <= runToMs; t += double(kStealEveryMs)) {
            ++windows;
            windowsSlow += slowBetween(samples, slowMs, longestMs, t - width, t) ? 1 : 0;
        }
        chance += windows > 0 ? double(windowsSlow) / windows : 0;
    }
    const double chancePct = 100.0 * chance / double(marks.size());
    std::printf("speed gauge: %zu sums, fastest %.3f ms, %zu of them %.0fx that or slower on their thread's clock\n",
                samples.size(), fastestMs, slowSums, kGaugeSlowFactor);
    std::printf("over16ms beside a slow sum of the gauge: %d of %zu (such a sum in %.1f%% of the run's gaps as wide)\n",
                beside, marks.size(), chancePct);
    std::printf("over16ms beside neither it nor steal on their own processor at (s): %s\n",
                qPrintable(apart.join(QLatin1Char(' '))));
    state.counters["stallsBesideSlowMachine"] = beside;
    state.counters["slowMachineGapPct"] = chancePct;
}

// A display number no X server holds.
int freeDisplay()
{
    int n = 150;
    while (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
        ++n;
    return n;
}

struct Processes {
    QProcess xvfb;
    QProcess standin;
    QProcess terminal;
    ~Processes()
    {
        for (QProcess* process : {&terminal, &standin, &xvfb}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }
};

// The stand-in's "listening http=<url> ws=<url>" line, read within 10 s.
bool standinAddresses(QProcess& standin, QString& http, QString& ws)
{
    static const QRegularExpression line(QStringLiteral("listening http=(\\S+) ws=(\\S+)"));
    QByteArray seen;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        standin.waitForReadyRead(200);
        seen += standin.readAllStandardOutput();
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(seen));
        if (match.hasMatch()) {
            http = match.captured(1);
            ws = match.captured(2);
            return true;
        }
    }
    return false;
}

void seedHome(const QTemporaryDir& home)
{
    QSettings settings(home.filePath(QStringLiteral("config/Veltrane Zorevav/Veltrane Dorizar.conf")),
                       QSettings::IniFormat);
    settings.setValue(QStringLiteral("eula/acceptedVersion"), 5);
    // A returning user: no first-launch tour or extras offer over the desk.
    settings.setValue(QStringLiteral("prefs/has_launched_before"), true);
    settings.setValue(QStringLiteral("prefs/first_voyage_v1"), QStringLiteral("done"));
    settings.setValue(QStringLiteral("prefs/extras_asked"), true);
    // Ten minutes of round trips pay the spread each time: the day's loss cap is set past
    // what they can lose, so the lockout never stops the orders.
    settings.setValue(QStringLiteral("risk/daily_loss_limit"), 1000000);
}

QProcessEnvironment terminalEnvironment(const QTemporaryDir& home, int display, const QString& http,
                                        const QString& ws, int seconds)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString runtime = home.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(display));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (const char* name : {"VELTRANE_BACKEND_URL", "VELTRANE_API_URL", "VELTRANE_WEB_URL", "VELTRANE_UPDATE_URL",
                             "VELTRANE_DIRECT_FEED_URL", "VELTRANE_VIX_CHART_HOST", "VELTRANE_VIX_QUOTE_HOST"})
        env.insert(QString::fromLatin1(name), http);
    env.insert(QStringLiteral("VELTRANE_WS_URL"), ws);
    env.insert(QStringLiteral("BROWSER"), testing_support::besideTestProgram(VELTRANE_STANDIN_BROWSER));
    env.insert(QStringLiteral("VELTRANE_STALL_PROBE"), home.filePath(QStringLiteral("stall.txt")));
    env.insert(QStringLiteral("VELTRANE_DESK_SOAK"), home.filePath(QStringLiteral("desk.txt")));
    env.insert(QStringLiteral("VELTRANE_DESK_SOAK_SECONDS"), QString::number(seconds));
    return env;
}

// Whether this run's --benchmark_filter names the soak (the library of this Debian has no
// call that gives the filter back).
bool filterNamesSoak()
{
    QFile cmdline(QStringLiteral("/proc/self/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& argument : cmdline.readAll().split('\0')) {
        if (argument.startsWith("--benchmark_filter=") && argument.contains("FullDeskSoak"))
            return true;
    }
    return false;
}

void BM_FullDeskSoak(benchmark::State& state)
{
    if (!filterNamesSoak()) {
        state.SkipWithError("a soak of minutes: run it with --benchmark_filter=FullDeskSoak");
        return;
    }
    bench::ensureCoreApp();
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("VELTRANE_SOAK_SECONDS", &ok);
    const int seconds = ok && asked > 0 ? asked : kDefaultSeconds;
    const QString xvfbProgram = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfbProgram.isEmpty()) {
        state.SkipWithError("no Xvfb on this machine");
        return;
    }
    for (auto _ : state) {
        QTemporaryDir home;
        home.setAutoRemove(qEnvironmentVariableIsEmpty("VELTRANE_SOAK_KEEP_HOME"));
        std::printf("soak home %s\n", qPrintable(home.path()));
        seedHome(home);
        Processes p;
        const int display = freeDisplay();
        p.xvfb.start(xvfbProgram, {QStringLiteral(":%1").arg(display), QStringLiteral("-screen"), QStringLiteral("0"),
                                   QStringLiteral("2560x1440x24")});
        p.standin.start(testing_support::besideTestProgram(VELTRANE_STANDIN_EXE),
                        {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--rate"),
                         QString::number(kPrintsPerSecond), QStringLiteral("--depth-rate"),
                         QString::number(kBooksPerSecond)});
        QString http;
        QString ws;
        if (!standinAddresses(p.standin, http, ws)) {
            state.SkipWithError("the stand-in did not start listening");
            return;
        }
        QElapsedTimer wait;
        wait.start();
        while (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)) && wait.elapsed() < 10000)
            QThread::msleep(50);

        p.terminal.setProcessEnvironment(terminalEnvironment(home, display, http, ws, seconds));
        p.terminal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.terminal.setStandardOutputFile(QProcess::nullDevice());
        std::atomic<bool> gaugeStop{false};
        std::vector<SpeedSample> speed;
        std::thread gauge([&] {
            speed = gaugeSpeed(gaugeStop, size_t(seconds * 1000 + kExitGraceMs) / kGaugeEveryMs + 16);
        });
        QElapsedTimer clock;
        clock.start();
        p.terminal.start(testing_support::besideTestProgram(VELTRANE_TERMINAL_EXE), {});
        const qint64 pid = p.terminal.processId();
        uint64_t startRss = 0;
        uint64_t earlyRss = 0;
        uint64_t lastRss = 0;
        const int earlyAt = std::min(kEarlyMemorySeconds, seconds / 3);
        std::vector<MemorySample> memory;
        std::vector<StealSample> steal;
        steal.reserve(size_t(seconds + kExitGraceMs / 1000) * (1000 / kStealSampleMs) + 16);
        qint64 memoryDueMs = kMemoryEveryMs;
        while (!p.terminal.waitForFinished(kStealSampleMs)) {
            if (clock.elapsed() > qint64(seconds) * 1000 + kExitGraceMs)
                break;
            if (std::optional<StealSample> taken = hostSteal())
                steal.push_back(std::move(*taken));
            if (clock.elapsed() < memoryDueMs)
                continue;
            memoryDueMs += kMemoryEveryMs;
            const uint64_t rss = residentBytes(pid).value_or(0);
            if (rss == 0)
                continue;
            // The desk's own end, not the quit: a closing window gives memory back.
            if (clock.elapsed() <= qint64(seconds) * 1000) {
                lastRss = rss;
                memory.push_back({clock.elapsed(), rss});
            }
            if (startRss == 0 && clock.elapsed() >= 10000)
                startRss = rss;
            if (earlyRss == 0 && clock.elapsed() >= qint64(earlyAt) * 1000)
                earlyRss = rss;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        gaugeStop = true;
        gauge.join();

        const QString stall = readAll(home.filePath(QStringLiteral("stall.txt")));
        const QString desk = readAll(home.filePath(QStringLiteral("desk.txt")));
        std::printf("%s%s", qPrintable(stall), qPrintable(desk));
        std::printf("memory start=%.1fMB at%ds=%.1fMB end=%.1fMB\n", double(startRss) / 1048576.0, earlyAt,
                    double(earlyRss) / 1048576.0, double(lastRss) / 1048576.0);
        const qint64 windowMs = std::min<qint64>(60000, qint64(earlyAt) * 500);
        const double earlyMedianMb = medianResidentMb(memory, qint64(earlyAt) * 1000 - windowMs, qint64(earlyAt) * 1000);
        const double lateMedianMb
            = medianResidentMb(memory, qint64(seconds) * 1000 - windowMs, qint64(seconds) * 1000 + 1);
        const double medianGrowthPct = earlyMedianMb > 0 ? 100.0 * (lateMedianMb - earlyMedianMb) / earlyMedianMb : -1;
        std::printf("memory medians over %llds: to %ds=%.1fMB last=%.1fMB growth=%.1f%%\n",
                    static_cast<long long>(windowMs / 1000), earlyAt, earlyMedianMb, lateMedianMb, medianGrowthPct);
        if (stall.isEmpty() || desk.isEmpty()) {
            std::fflush(stdout);
            state.SkipWithError("the terminal left no soak report");
            return;
        }
        const double firstFrameSeconds = captured(stall, QStringLiteral("firstFrameAt=([\\d.]+)s"));
        if (const std::optional<StallTimes> times = stallTimesOf(stall)) {
            reportHostSteal(state, steal, *times, firstFrameSeconds);
            const std::vector<Mark> marks = marksOf(stall);
            const std::vector<bool> besideSteal
                = reportOwnProcessorSteal(state, steal, marks, times->epochMs, firstFrameSeconds);
            reportMachineSpeed(state, speed, marks, times->epochMs, firstFrameSeconds, besideSteal);
        }
        std::fflush(stdout);
        state.counters["stallWorstMs"] = captured(stall, QStringLiteral("worst=([\\d.]+)ms"));
        state.counters["startupWorstMs"] = captured(stall, QStringLiteral("startupWorst=([\\d.]+)ms"));
        state.counters["stallP99Ms"] = captured(stall, QStringLiteral("p99=([\\d.]+)ms"));
        state.counters["stallsOver16ms"] = captured(stall, QStringLiteral("over16ms=(\\d+)"));
        state.counters["guiThreadWork"] = captured(stall, QStringLiteral("gui-thread work: (\\d+)"));
        state.counters["guiThreadWorkAfterFirstFrame"]
            = captured(stall, QStringLiteral("gui-thread work: \\d+ \\(after the first frame: (\\d+);"));
        state.counters["guiThreadWorkAtQuit"] = captured(stall, QStringLiteral("; at quit: (\\d+)\\)"));
        state.counters["quitWorstMs"] = captured(stall, QStringLiteral("quitWorst=([\\d.]+)ms"));
        state.counters["stallsOnProcessor"]
            = captured(stall, QStringLiteral("over16ms with 16ms or more of the GUI thread's processor time in the gap: (\\d+)"));
        double worstChartP99 = 0;
        static const QRegularExpression chartLine(QStringLiteral("^chart \\S+ frames=\\d+ p50=\\S+ p99=([\\d.]+)ms"),
                                                  QRegularExpression::MultilineOption);
        for (auto it = chartLine.globalMatch(desk); it.hasNext();)
            worstChartP99 = std::max(worstChartP99, it.next().captured(1).toDouble());
        state.counters["chartWorstP99Ms"] = worstChartP99;
        state.counters["printsDropped"] = captured(desk, QStringLiteral("prints pushed=\\d+ delivered=\\d+ dropped=(\\d+)"));
        state.counters["rssStartMB"] = double(startRss) / 1048576.0;
        state.counters["rssEndMB"] = double(lastRss) / 1048576.0;
        state.counters["rssGrowthPct"] =
            earlyRss > 0 ? 100.0 * (double(lastRss) - double(earlyRss)) / double(earlyRss) : -1;
        state.counters["rssMedianGrowthPct"] = medianGrowthPct;
    }
}
BENCHMARK(BM_FullDeskSoak)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
} // namespace veltrane
