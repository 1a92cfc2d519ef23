/*
 * Drives EngineHandle against the engine library and checks return values, decoded results and
 * thrown errors. Bars go in under a seed and are read back under the same seed; the series tests
 * use different seeds, so one test's bars do not show up in another. Refusals are caught with
 * catchEngineError and compared by code or text. Tests that need a thread without a stored engine
 * error start a new one, because the last error is kept per thread.
 */
#include "CatchEngineError.h"
#include "engine/EngineError.h"
#include "engine/EngineHandle.h"

#include "FixMessageCheck.h"

#include <veltrane/state.h>

#include <QDateTime>

#include <gtest/gtest.h>

#include <limits>
#include <thread>

namespace veltrane {
namespace {

// Bar i: time 1000 + i, open i, high i + 1, low i - 1, close i + 0.5, volume 1.
std::vector<EngineBar> makeBars(int count)
{
    std::vector<EngineBar> bars;
    for (int i = 0; i < count; ++i)
        bars.push_back({1000 + i, double(i), i + 1.0, i - 1.0, i + 0.5, 1.0, 0.0, 0.0});
    return bars;
}

using veltrane::enginetest::catchEngineError;

// Has the shape of an engine string getter, for the case where the engine has no string to give.
char* nullGetter()
{
    return nullptr;
}

class EngineHandleTest : public ::testing::Test {
protected:
    EngineHandle engine;
};

TEST_F(EngineHandleTest, DecimatesTenBarsIntoBucketsOfThreeThreeAndFour)
{
    constexpr uint64_t seed = 0x5eed0001;
    ASSERT_EQ(engine.ingestBars(seed, makeBars(10)), 0);

    const std::vector<EngineBar> buckets = engine.getDecimatedBars(3, seed);

    ASSERT_EQ(buckets.size(), 3u);
    struct Bucket {
        int first;
        int last;
    };
    // Ten bars over three buckets give three each, and the last bucket also takes the remainder.
    // Bucket 6 to 9 has time 1006, open 6, close 9.5, high 10, low 5 and volume 4.
    const Bucket expected[] = {{0, 2}, {3, 5}, {6, 9}};
    for (size_t i = 0; i < 3; ++i) {
        const Bucket& b = expected[i];
        EXPECT_EQ(buckets[i].time, 1000 + b.first) << i;
        EXPECT_EQ(buckets[i].open, b.first) << i;
        EXPECT_EQ(buckets[i].close, b.last + 0.5) << i;
        EXPECT_EQ(buckets[i].high, b.last + 1.0) << i;
        EXPECT_EQ(buckets[i].low, b.first - 1.0) << i;
        EXPECT_EQ(buckets[i].volume, b.last - b.first + 1.0) << i;
    }
}

TEST_F(EngineHandleTest, RecentBarsWithCountZeroGivesTheEnginesDefaultOfTwo)
{
    constexpr uint64_t seed = 0x5eed0002;
    engine.ingestBars(seed, makeBars(5));

    // The bars run from time 1000 to 1004, so the two newest are 1003 and 1004, returned oldest
    // first.
    const std::vector<EngineBar> recent = engine.getRecentBars(0, seed);

    ASSERT_EQ(recent.size(), 2u);
    EXPECT_EQ(recent[0].time, 1003);
    EXPECT_EQ(recent[1].time, 1004);
}

TEST_F(EngineHandleTest, SeriesNeverIngestedOrEmptiedReadsEmptyWithoutThrowing)
{
    constexpr uint64_t seed = 0x5eed0003;
    // No test here ingests this seed. An unknown series is an empty answer, not a NotFound error.
    EXPECT_TRUE(engine.getDecimatedBars(120, 0x5eed00ff).empty());

    engine.ingestBars(seed, makeBars(4));
    // Asking for more bars than are stored returns the four there are; ingesting an empty list
    // then clears them.
    ASSERT_EQ(engine.getRecentBars(10, seed).size(), 4u);
    EXPECT_EQ(engine.ingestBars(seed, {}), 0);
    EXPECT_TRUE(engine.getRecentBars(10, seed).empty());
}

TEST_F(EngineHandleTest, RegistryRefusalsThrowTheCodeWithOperationAndEngineText)
{
    struct Case {
        const char* name;
        std::function<void()> call;
        int32_t code;
        QString message;
    };
    // Seed 7 is not ingested here, and an unknown series reads as empty, so the last two errors
    // come from the count alone. 65537 is the first count above the cap.
    const std::vector<Case> cases = {
        {"reserved seed", [&] { engine.ingestBars(0, makeBars(3)); }, 3,
         QStringLiteral("ingestBars: veltrane_ingest_bars: seed 0 is reserved")},
        {"decimation above the cap", [&] { engine.getDecimatedBars(65537, 7); }, 3,
         QStringLiteral("getDecimatedBars: veltrane_get_decimated_bars: requested 65537 bars > 65536 cap")},
        {"recent bars above the cap", [&] { engine.getRecentBars(70000, 7); }, 3,
         QStringLiteral("getRecentBars: veltrane_get_recent_bars: requested 70000 bars > 65536 cap")},
    };
    for (const Case& c : cases) {
        const EngineError error = catchEngineError(c.call);
        EXPECT_EQ(error.code, c.code) << c.name;
        EXPECT_EQ(error.message, c.message) << c.name;
    }
}

TEST_F(EngineHandleTest, ReservedSeedRendersAsInvalidArgument)
{
    const EngineError error = catchEngineError([&] { engine.ingestBars(0, makeBars(1)); });
    EXPECT_TRUE(error.toString().startsWith(QStringLiteral("EngineError(InvalidArgument): ")));
}

TEST_F(EngineHandleTest, SettersPassAnEmptyDocumentAsNullAndSucceed)
{
    EXPECT_EQ(engine.setFundamentalsJson({}), 0);
    EXPECT_EQ(engine.setEarningsJson({}), 0);
    // Text that is not JSON is accepted too, so success from this setter does not mean that the
    // document parses.
    EXPECT_EQ(engine.setMacroIndicesJson(QByteArray("not json")), 0);
    EXPECT_EQ(engine.setVolSurfaceJson(QByteArray("{}")), 0);
    EXPECT_EQ(engine.setGexLevels({}), 0);
    EXPECT_EQ(engine.setAlertsJson(QByteArray("[]")), 0);
    EXPECT_EQ(engine.setWorkspaceJson(QByteArray("{}")), 0);
    EXPECT_EQ(engine.setDepthSnapshot({}), 0);
    EXPECT_EQ(engine.setOptionsChain(QByteArray("{}")), 0);
}

TEST_F(EngineHandleTest, SetterRefusalsThrowTheEnginesCode)
{
    // The byte 0xff never occurs in valid UTF-8.
    const EngineError notUtf8 = catchEngineError([&] { engine.setFundamentalsJson(QByteArray("\xff\xfe")); });
    EXPECT_EQ(notUtf8.code, 2);
    EXPECT_TRUE(notUtf8.message.startsWith(QStringLiteral("setFundamentalsJson: "))) << notUtf8.message.toStdString();

    // A long run of spaces is refused for its size, and the engine's text must report the length
    // it was given.
    const EngineError oversize
        = catchEngineError([&] { engine.setOptionsChain(QByteArray(2'000'001, ' ')); });
    EXPECT_EQ(oversize.code, 3);
    EXPECT_TRUE(oversize.message.startsWith(QStringLiteral("setOptionsChain: "))) << oversize.message.toStdString();
    EXPECT_TRUE(oversize.message.contains(QStringLiteral("2000001"))) << oversize.message.toStdString();
}

TEST_F(EngineHandleTest, StringGettersDecodeTheEnginesTextAndNullThrowsInternalError)
{
    EXPECT_EQ(engine.callStringGetter(&veltrane_get_render_backend, "getRenderBackend"), QStringLiteral("unknown"));
    EXPECT_EQ(engine.callStringGetter(&veltrane_get_frame_profile, "getFrameProfile"), QStringLiteral("{}"));
    // An empty text is a valid answer; a null pointer, as below, is an error.
    EXPECT_EQ(engine.callStringGetter(&veltrane_get_drawings_json, "getDrawingsJson"), QString());

    std::thread([&] {
        const EngineError error = catchEngineError([&] { engine.callStringGetter(&nullGetter, "getReplayStatus"); });
        EXPECT_EQ(error.code, 100);
        EXPECT_EQ(error.message, QStringLiteral("getReplayStatus: "));
    }).join();
}

TEST_F(EngineHandleTest, DemoSourceNotHeldIsEmptyOnAThreadWithoutAFailure)
{
    // Each lookup gets a new thread, since an error text left on this one by an earlier test could
    // be taken for a failure of this call.
    std::thread([&] { EXPECT_EQ(engine.getDemoSource(QStringLiteral("unknown")), QString()); }).join();
    std::thread([&] { EXPECT_EQ(engine.getDemoSource(QString()), QString()); }).join();
}

TEST_F(EngineHandleTest, LiveTagPriceWithoutAQuoteIsTheGivenPrice)
{
    EXPECT_EQ(engine.liveTagPrice(QStringLiteral("ES"), 1.23), 1.23);
    EXPECT_EQ(engine.liveTagPrice(QString(), 4.5), 4.5);
}

TEST_F(EngineHandleTest, VersionClockAndHeartbeat)
{
    EXPECT_EQ(engine.engineVersion(), QStringLiteral("6.OF.2.5l1020"));
    EXPECT_EQ(engine.abiVersion(), 1);
    // The Qt clock gives whole milliseconds and is read first, so the engine's later reading
    // should not be lower. The one-minute margin allows for a slow run, while a clock in seconds
    // would fail the lower bound.
    const double before = double(QDateTime::currentMSecsSinceEpoch());
    const double now = engine.wallClockMs();
    EXPECT_GE(now, before);
    EXPECT_LT(now, before + 60'000.0);
    EXPECT_EQ(engine.heartbeat(), 0);
}

TEST_F(EngineHandleTest, EncodesANewOrderSingleWithValidFraming)
{
    const QByteArray message = engine.fixEncodeNewOrderSingle(
        QStringLiteral("SND"), QStringLiteral("TGT"), 7, QStringLiteral("20240102-03:04:05.000"),
        QStringLiteral("veltrane-000007"), QStringLiteral("ES"), '1', 2, '2', 5827.25, 0.0, '0',
        QStringLiteral("20240102-03:04:05.000"));

    EXPECT_TRUE(message.startsWith("8=FIX.4.4\x01")) << message.toStdString();
    EXPECT_TRUE(test::hasValidFraming(message)) << message.toStdString();
    EXPECT_EQ(test::fixField(message, "35"), "D");
    EXPECT_EQ(test::fixField(message, "49"), "SND");
    EXPECT_EQ(test::fixField(message, "11"), "veltrane-000007");
    EXPECT_EQ(test::fixField(message, "38"), "2");
    EXPECT_EQ(test::fixField(message, "44"), "5827.25");
    // FIX tag 99 is the stop price. The 0.0 passed for it must leave the field out, not send a
    // zero.
    EXPECT_TRUE(test::fixField(message, "99").isNull());
}

TEST_F(EngineHandleTest, FixNewOrderSingleRefusesAQuantityBelowOne)
{
    // The negative cases matter because -1 converted to an unsigned 64-bit number would be
    // 18446744073709551615.
    const struct {
        const char* name;
        int64_t quantity;
    } cases[] = {{"zero", 0}, {"minus one", -1}, {"most negative", std::numeric_limits<int64_t>::min()}};
    for (const auto& c : cases) {
        const EngineError error = catchEngineError([&] {
            engine.fixEncodeNewOrderSingle(QStringLiteral("SND"), QStringLiteral("TGT"), 7,
                                           QStringLiteral("20240102-03:04:05.000"), QStringLiteral("veltrane-000008"),
                                           QStringLiteral("ES"), '1', c.quantity, '2', 5827.25, 0.0, '0',
                                           QStringLiteral("20240102-03:04:05.000"));
        });
        // The code is 100 and the text has no engine function name after the operation, unlike the
        // registry refusals above.
        EXPECT_EQ(error.code, 100) << c.name;
        EXPECT_EQ(error.message.toStdString(), "fixEncodeNewOrderSingle: quantity must be >= 1") << c.name;
    }

    // One is the lowest quantity accepted, which pins the limit from the other side.
    const QByteArray one = engine.fixEncodeNewOrderSingle(
        QStringLiteral("SND"), QStringLiteral("TGT"), 8, QStringLiteral("20240102-03:04:05.000"),
        QStringLiteral("veltrane-000009"), QStringLiteral("ES"), '1', 1, '2', 5827.25, 0.0, '0',
        QStringLiteral("20240102-03:04:05.000"));
    EXPECT_EQ(test::fixField(one, "38"), "1");
}

} // namespace
} // namespace veltrane
