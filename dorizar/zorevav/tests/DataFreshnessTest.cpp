#include "zorevav/DataFreshness.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

constexpr int64_t kNow = 1'700'000'000'000;

TEST(SymbolFreshnessTest, LiveOverwritesAndPolledWaitsItsTurn)
{
    struct Step {
        const char* name;
        FreshnessKind kind;
        int64_t timeMs;
        int64_t nowMs;
        int64_t expectedMs;  // the entry's time after the step
        FreshnessKind expectedKind;
    };
    const Step steps[] = {
        {"a first live book is taken", FreshnessKind::LiveBook, kNow - 500, kNow, kNow - 500, FreshnessKind::LiveBook},
        {"an older live tick still overwrites", FreshnessKind::LiveTick, kNow - 900, kNow, kNow - 900,
         FreshnessKind::LiveTick},
        {"a poll within 10 s of live data is ignored", FreshnessKind::Polled, kNow, kNow, kNow - 900,
         FreshnessKind::LiveTick},
        {"a poll once live data is 10 s old counts", FreshnessKind::Polled, kNow + 9200, kNow + 9100, kNow + 9200,
         FreshnessKind::Polled},
        {"an older poll does not go back in time", FreshnessKind::EngineBars, kNow + 9000, kNow + 9300, kNow + 9200,
         FreshnessKind::Polled},
        {"a stamp more than 2 s ahead is ignored", FreshnessKind::LiveBook, kNow + 20000, kNow + 10000, kNow + 9200,
         FreshnessKind::Polled},
        {"2 s ahead is still accepted", FreshnessKind::LiveBook, kNow + 12000, kNow + 10000, kNow + 12000,
         FreshnessKind::LiveBook},
    };
    SymbolFreshness registry;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        registry.note(QStringLiteral(" es "), step.kind, step.timeMs, 0, step.nowMs);
        const FreshnessEntry entry = registry.entry(QStringLiteral("ES"));
        EXPECT_EQ(entry.lastUpdateMs, step.expectedMs);
        EXPECT_EQ(entry.kind, step.expectedKind);
    }
}

TEST(SymbolFreshnessTest, BlankSymbolsAndUnsetTimesRecordNothing)
{
    SymbolFreshness registry;
    registry.note(QStringLiteral("  "), FreshnessKind::LiveBook, kNow, 0, kNow);
    registry.note(QStringLiteral("NQ"), FreshnessKind::LiveBook, 0, 0, kNow);
    EXPECT_EQ(registry.entry(QStringLiteral("NQ")).kind, FreshnessKind::None);
    EXPECT_EQ(registry.entry(QString()).lastUpdateMs, 0);
}

} // namespace
} // namespace veltrane
