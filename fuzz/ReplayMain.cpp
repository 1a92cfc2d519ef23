// The plain driver of a fuzz target: every file named, and every file in every folder
// named, is handed to the target once. A folder that is not there is passed over (a target
// with no recorded crash has no crash folder); a run that replays nothing fails.
//
// Each input runs under the limits that make a finding when fuzzing (fuzz/limits.env), given
// as libFuzzer takes them: -timeout=<seconds> for one input, -rss_limit_mb=<MB> for the
// process, and -input_memory_mb=<MB> for what one input may add to the process at its
// peak. A kept hang or out-of-memory input then fails again wherever the fault comes back,
// instead of passing slowly.

#include "FuzzTarget.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Limits {
    long timeoutSeconds = 0;
    long rssLimitMb = 0;
    long inputMemoryMb = 0;
};

// Sanitizers keep freed memory in quarantine and add shadow memory: what one input adds is
// then no measure of what it holds, so only the plain build checks it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMeasuresInputMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kMeasuresInputMemory = false;
#else
constexpr bool kMeasuresInputMemory = true;
#endif
#else
constexpr bool kMeasuresInputMemory = true;
#endif

// The current input, for the watchdog: its name and when it started (0 between inputs).
std::atomic<const char*> currentInput{nullptr};
std::atomic<long long> inputStartMs{0};
std::atomic<long> inputBaseKb{0};

long long nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A "VmRSS:" or "VmHWM:" figure of this process, in kB.
long statusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0)
            return std::atol(line.c_str() + length);
    }
    return 0;
}

// Starts the peak (VmHWM) over again at what the process holds now.
bool resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return bool(clear.flush());
}

[[noreturn]] void failInput(const char* what, long long figure, long limit, const char* unit)
{
    const char* input = currentInput.load();
    std::printf("==%d== ERROR: %s %s: %lld %s, limit %ld %s\n", int(getpid()), what, input ? input : "?", figure, unit,
                limit, unit);
    std::fflush(stdout);
    std::_Exit(1);
}

// Ends the run the moment an input goes past a limit: one that hangs never comes back, and
// one that runs away with memory would take the machine's.
void watch(const Limits limits)
{
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const long long started = inputStartMs.load();
        if (started == 0)
            continue;
        const long long ranMs = nowMs() - started;
        if (limits.timeoutSeconds > 0 && ranMs > limits.timeoutSeconds * 1000)
            failInput("timeout replaying", ranMs / 1000, limits.timeoutSeconds, "s");
        const long rssKb = statusKb("VmRSS:");
        if (limits.rssLimitMb > 0 && rssKb / 1024 > limits.rssLimitMb)
            failInput("out of memory (rss) replaying", rssKb / 1024, limits.rssLimitMb, "MB");
        const long addedKb = rssKb - inputBaseKb.load();
        if (kMeasuresInputMemory && limits.inputMemoryMb > 0 && addedKb / 1024 > limits.inputMemoryMb)
            failInput("out of memory (added by one input) replaying", addedKb / 1024, limits.inputMemoryMb, "MB");
    }
}

std::vector<uint8_t> fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void replay(const std::filesystem::path& path, const Limits& limits, bool peakResets)
{
    const std::vector<uint8_t> bytes = fileBytes(path);
    std::printf("replaying %s (%zu bytes)\n", path.c_str(), bytes.size());
    std::fflush(stdout);
    const std::string name = path.string();
    currentInput = name.c_str();
    const long baseKb = statusKb("VmRSS:");
    inputBaseKb = baseKb;
    if (peakResets)
        resetPeak();
    const long long startMs = nowMs();
    inputStartMs = startMs;
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    inputStartMs = 0;
    // A peak between two looks of the watchdog is caught here.
    const long addedKb = statusKb("VmHWM:") - baseKb;
    std::printf("  %lld ms, %ld kB added at its peak\n", nowMs() - startMs, peakResets ? addedKb : 0L);
    if (peakResets && kMeasuresInputMemory && limits.inputMemoryMb > 0 && addedKb / 1024 > limits.inputMemoryMb)
        failInput("out of memory (added by one input) replaying", addedKb / 1024, limits.inputMemoryMb, "MB");
    currentInput = nullptr;
}

std::vector<std::filesystem::path> inputsUnder(const std::filesystem::path& given)
{
    std::vector<std::filesystem::path> inputs;
    if (std::filesystem::is_regular_file(given)) {
        inputs.push_back(given);
        return inputs;
    }
    if (!std::filesystem::is_directory(given))
        return inputs;
    for (const auto& entry : std::filesystem::directory_iterator(given)) {
        if (entry.is_regular_file() && entry.path().filename().string().front() != '.')
            inputs.push_back(entry.path());
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

// "-name=value" into `*value`; false when `argument` is not that option.
bool option(const char* argument, const char* name, long* value)
{
    const std::size_t length = std::strlen(name);
    if (std::strncmp(argument, name, length) != 0 || argument[length] != '=')
        return false;
    *value = std::atol(argument + length + 1);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Limits limits;
    std::vector<const char*> given;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (option(argument, "-timeout", &limits.timeoutSeconds) || option(argument, "-rss_limit_mb", &limits.rssLimitMb) ||
            option(argument, "-input_memory_mb", &limits.inputMemoryMb))
            continue;
        if (argument[0] == '-') {
            std::fprintf(stderr, "unknown option %s\n", argument);
            return 2;
        }
        given.push_back(argument);
    }
    // Without a peak to reset, one input's peak could be an earlier one's.
    const bool peakResets = resetPeak();
    if (limits.inputMemoryMb > 0 && kMeasuresInputMemory && !peakResets) {
        std::fprintf(stderr, "cannot measure an input's memory: /proc/self/clear_refs is not writable\n");
        return 2;
    }
    std::thread(watch, limits).detach();

    std::size_t replayed = 0;
    for (const char* folder : given) {
        for (const std::filesystem::path& input : inputsUnder(folder)) {
            replay(input, limits, peakResets);
            ++replayed;
        }
    }
    std::printf("%zu input(s) replayed\n", replayed);
    return replayed > 0 ? 0 : 1;
}
