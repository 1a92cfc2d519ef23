// The study outputs an alert can watch, and their value at the last bar.
#include "AlertStudyFixtures.h"

#include "alerts/AlertableStudyOutputs.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Checks the list of study outputs and the function that computes one of them over a set of bars.
// Listing and resolving are tied by the type id and the output index: what the list gives as index
// 1 of a study is the series that index 1 resolves to. The resolver returns its value directly and
// reports through a flag whether that value may be used. The test studies provide known series,
// and the fixed synthetic bars make exact comparison possible.
std::vector<AlertableStudyOutput> outputsOf(const char* typeId)
{
    std::vector<AlertableStudyOutput> found;
    for (const AlertableStudyOutput& output : alertableStudyOutputs()) {
        if (output.typeId == QLatin1String(typeId))
            found.push_back(output);
    }
    // The order of the full list is kept, so a position here can be compared with the output
    // index.
    return found;
}

TEST(AlertableStudyOutputsTest, ThreeSeriesAreListedThriceOneSeriesOnceByTitleAlone)
{
    test::registerAlertTestStudies();
    const std::vector<AlertableStudyOutput> triple = outputsOf(test::kTripleStudyId);
    // Ends the test on another size, since the loop below reads three entries by index.
    ASSERT_EQ(triple.size(), 3u);
    const char* names[] = {"close", "range", "gap"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(triple[i].outputIndex, i);
        EXPECT_EQ(triple[i].outputName, QString::fromLatin1(names[i]));
        EXPECT_EQ(triple[i].studyTitle, QString::fromLatin1(test::kTripleStudyTitle));
        EXPECT_EQ(triple[i].label, QStringLiteral("Alert Triple · ") + QString::fromLatin1(names[i]));
    }
    // The built-in RSI has one series: its label is the title alone.
    const std::vector<AlertableStudyOutput> rsi = outputsOf("rsi");
    ASSERT_EQ(rsi.size(), 1u);
    EXPECT_EQ(rsi[0].label, rsi[0].studyTitle);
    EXPECT_TRUE(outputsOf(test::kSilentStudyId).empty());
}

TEST(AlertableStudyOutputsTest, RefusalsGiveZeroAndNotOk)
{
    test::registerAlertTestStudies();
    const std::vector<studies::Bar> bars = alertSelfTestBars();
    // Two bars are too short a history for the RSI, so this case is refused for its data and not
    // for its id or index.
    const std::vector<studies::Bar> twoBars(bars.begin(), bars.begin() + 2);
    const struct {
        const char* name;
        const std::vector<studies::Bar>* bars;
        const char* typeId;
        int index;
    } cases[] = {
        {"rsi over two bars", &twoBars, "rsi", 0},
        {"unknown type id", &bars, "no.such.study", 0},
        {"empty type id", &bars, "", 0},
        {"negative index", &bars, test::kTripleStudyId, -1},
        {"index past the last series", &bars, test::kTripleStudyId, 9999},
        {"last value NaN though earlier ones are defined", &bars, test::kTripleStudyId, 2},
        {"a study without series", &bars, test::kSilentStudyId, 0},
    };
    const std::vector<studies::Bar> none;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as true so that the check below proves the call itself cleared the flag.
        bool ok = true;
        // A refusal returns 0.0, which could also be a real study value; only the flag tells the
        // two apart.
        EXPECT_EQ(resolveStudyOutput(*c.bars, QString::fromLatin1(c.typeId), c.index, &ok), 0.0);
        EXPECT_FALSE(ok);
    }
    bool ok = true;
    EXPECT_EQ(resolveStudyOutput(none, QString::fromLatin1(test::kTripleStudyId), 0, &ok), 0.0);
    EXPECT_FALSE(ok);
}

TEST(AlertableStudyOutputsTest, ResolvedValueIsTheStudysOwnLastValueWithTheRollHour)
{
    test::registerAlertTestStudies();
    const std::vector<studies::Bar> bars = alertSelfTestBars();
    bool ok = false;
    // The last argument is the session hour. The study adds it to the close, so the result is the
    // last close plus 22 only if the hour reaches the study's context.
    EXPECT_EQ(resolveStudyOutput(bars, QString::fromLatin1(test::kTripleStudyId), 0, &ok, 22), bars.back().close + 22);
    EXPECT_TRUE(ok);
    EXPECT_EQ(resolveStudyOutput(bars, QString::fromLatin1(test::kTripleStudyId), 1, &ok),
              bars.back().high - bars.back().low);
    EXPECT_TRUE(ok);
}

// Other tests compare against these bars exactly, so two calls must agree bit for bit.
TEST(AlertableStudyOutputsTest, SyntheticBarsAreFixedAndChained)
{
    const std::vector<studies::Bar> first = alertSelfTestBars();
    const std::vector<studies::Bar> second = alertSelfTestBars();
    ASSERT_EQ(first.size(), 256u);
    EXPECT_EQ(first.front().time, 1700000000);
    EXPECT_EQ(first.front().open, 5300.0);
    // 256 bars one minute apart span 255 steps: 1700000000 + 15300 = 1700015300 seconds.
    EXPECT_EQ(first.back().time, 1700000000 + 255 * 60);
    for (size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(first[i].close, second[i].close);
        EXPECT_EQ(first[i].volume, second[i].volume);
        if (i > 0) {
            // Each bar opens at the previous close, so there are no price gaps; the first bar has
            // no predecessor and is left out.
            EXPECT_EQ(first[i].open, first[i - 1].close);
        }
        EXPECT_GE(first[i].high, std::max(first[i].open, first[i].close));
        EXPECT_LE(first[i].low, std::min(first[i].open, first[i].close));
        // Adding the two parts can round in the last digits, so this sum is compared with a small
        // tolerance, unlike the prices above.
        EXPECT_DOUBLE_EQ(first[i].buyVolume + first[i].sellVolume, first[i].volume);
    }
}

} // namespace
} // namespace veltrane
