#include "selftest/ChartPollMode.h"

#include "selftest/CheckReporter.h"

#include <QString>

#include <array>

namespace veltrane {

namespace {

constexpr int64_t kT = 1789999210000;

struct PollCase {
    const char* label;
    int64_t barMs;
    int64_t lastPollMs;
    int64_t lastBar;
    int32_t trades;
    int64_t notDueAt; // 0: only the due instant is checked
    int64_t dueAt;
};

} // namespace

int runChartPollChecks(std::FILE* out, const ChartPollRule& rule)
{
    static constexpr std::array<PollCase, 7> cases{{
        {"first poll is always due", 60000, 0, -1, 0, 0, kT},
        {"clockless bar families keep the 2 s cadence", 0, kT, -1, 5, kT + 1900, kT + 2000},
        {"1m inside a bucket, trading: every 3 s", 60000, kT, 29833320, 9, kT + 2900, kT + 3000},
        {"a bucket roll is due at once, traded or not", 60000, kT + 50500, 29833320, 0, 0, kT + 51500},
        {"5m with no trades: a one-minute heartbeat", 300000, kT, 5966664, 0, kT + 30000, kT + 60000},
        {"5m trading: every 15 s", 300000, kT, 5966664, 3, kT + 14000, kT + 15000},
        {"1h trading: capped at 30 s", 3600000, kT, 497222, 3, kT + 29000, kT + 30000},
    }};
    CheckReporter report(QStringLiteral("chartpoll"), out);
    for (const PollCase& c : cases) {
        const bool early = c.notDueAt != 0 && rule(c.notDueAt, c.barMs, c.lastPollMs, c.lastBar, c.trades);
        const bool due = rule(c.dueAt, c.barMs, c.lastPollMs, c.lastBar, c.trades);
        report.check(!early && due, QString::fromUtf8(c.label));
    }
    std::fprintf(out, "CHARTPOLLTEST fails=%d\n", report.failures());
    std::fflush(out);
    return report.failures();
}

} // namespace veltrane
