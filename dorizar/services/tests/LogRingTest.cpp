/*
 * Exercises the in-memory log ring: records are pushed into a fixed number of slots and read back
 * as text through renderLogRing or LogRingSnapshot. Where a test needs a state that normal pushes
 * rarely leave, such as a half-written record, it edits the slot's sequence number or thread id
 * directly. The ring is shared by the whole process, so tests clear it before they push. The last
 * two tests cover writers that overlap each other or a renderer.
 */
#include "services/LogRing.h"

#include "LogTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace veltrane {
namespace {

using namespace testing_support;

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    // The line feed is dropped, and the one that ends the text adds no empty line.
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The slot of the most recent push.
LogRingSlot& newestSlot()
{
    // Push number n goes to slot n % kLogRingSlots and the counter holds the next number, so after
    // 257 pushes the newest is number 256 in slot 0. At least one push is needed: a counter of 0
    // would wrap below zero.
    return logRing().ringSlots[(logRing().counter.load() - 1) % kLogRingSlots];
}

class LogRingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The zone and the pinned clock together make each record's stamp 09:07:02.045.
        useUtc();
        pinnedMs = kPinnedMs;
        setLogClock(&pinnedNow);
        clearLogRing();
    }
    void TearDown() override
    {
        setLogClock(nullptr);
        clearLogRing();
    }
};

TEST_F(LogRingTest, RecordRendersTimeThreadAndRedactedText)
{
    logRingPush("connect password=plover7quagmires");
    // The real thread id differs from run to run, so a known one is put in its place. An id of 0
    // renders as "-", padded to the same six columns.
    newestSlot().threadId.store(4312);
    logRingPush("hello");
    newestSlot().threadId.store(0);

    const LogRingRendering rendering = renderLogRing();
    EXPECT_EQ(rendering.text, "09:07:02.045 t4312   connect password=<redacted:16>\n"
                              "09:07:02.045 t-      hello\n");
    EXPECT_EQ(rendering.records, 2);
    EXPECT_EQ(rendering.torn, 0);
}

TEST_F(LogRingTest, RecordCarriesThePushingThreadsSystemId)
{
    pid_t pusher = 0;
    std::thread([&] {
        pusher = gettid();
        logRingPush("from another thread");
    }).join();
    EXPECT_EQ(newestSlot().threadId.load(), static_cast<uint32_t>(pusher));
    EXPECT_NE(pusher, gettid());
}

TEST_F(LogRingTest, LongMessageIsCutToOneSlotEndingInDots)
{
    logRingPush(std::string(300, 'w') + " tail");
    const std::vector<std::string> rendered = lines(renderLogRing().text);
    ASSERT_EQ(rendered.size(), 1u);
    // The dots count towards the slot: 305 bytes go in, 173 of them stay and "..." fills the slot
    // to its 176.
    EXPECT_EQ(newestSlot().length.load(), kLogRingTextBytes);
    EXPECT_EQ(rendered[0], fmt::format("09:07:02.045 t{:<6} ", gettid()) + std::string(kLogRingTextBytes - 3, 'w') + "...");
}

TEST_F(LogRingTest, KeepsTheNewest256OldestFirst)
{
    // 296 pushes into 256 slots overwrite the first 40, so the rendering runs from record 40 to
    // record 295.
    for (int i = 0; i < 296; ++i)
        logRingPush("record " + std::to_string(i));

    const LogRingRendering rendering = renderLogRing();
    EXPECT_EQ(rendering.records, 256);
    EXPECT_EQ(rendering.torn, 0);
    const std::vector<std::string> rendered = lines(rendering.text);
    ASSERT_EQ(rendered.size(), 256u);
    for (std::size_t i = 0; i < rendered.size(); ++i) {
        const std::string suffix = " record " + std::to_string(40 + i);
        EXPECT_TRUE(rendered[i].ends_with(suffix)) << rendered[i];
    }
}

TEST_F(LogRingTest, SlotCaughtMidWriteIsCountedAsTornAndLeftOut)
{
    logRingPush("first");
    logRingPush("second");
    logRingPush("third");
    // The ring was empty, so "second" is push number 1 and sits in slot 1. One below its published
    // sequence marks the slot as still being written.
    LogRingSlot& middle = logRing().ringSlots[1];
    middle.seq.store(middle.seq.load() - 1);

    const LogRingRendering rendering = renderLogRing();
    EXPECT_EQ(rendering.records, 2);
    EXPECT_EQ(rendering.torn, 1);
    EXPECT_EQ(rendering.text.find("second"), std::string::npos);
    EXPECT_NE(rendering.text.find("first"), std::string::npos);
    EXPECT_NE(rendering.text.find("third"), std::string::npos);
}

TEST_F(LogRingTest, SnapshotGivesTheRenderedLinesWithoutAllocating)
{
    logRingPush(std::string(400, 'w'));
    // Seven digits exceed the six-column field, which is a minimum width: the id is printed whole
    // with one blank after it.
    newestSlot().threadId.store(4194304); // the largest thread id Linux hands out
    logRingPush("after");
    // The third push since the clearing will land in slot 2, so the reference can be taken before
    // it.
    LogRingSlot& torn = logRing().ringSlots[2];
    logRingPush("torn");
    torn.seq.store(torn.seq.load() - 1);

    LogRingSnapshot snapshot;
    snapshot.take();
    EXPECT_EQ(snapshot.records(), 2);
    EXPECT_EQ(snapshot.torn(), 1);
    // The longest line takes 199 bytes: a 12-byte time, a blank, "t" with 7 digits, a blank, 176
    // bytes of text and the line feed.
    std::array<char, 256> line;
    std::string joined;
    for (int i = 0; i < snapshot.records(); ++i)
        joined += snapshot.formatLine(i, line);
    EXPECT_EQ(joined, renderLogRing().text);
    EXPECT_EQ(lines(joined).front(), "09:07:02.045 t4194304 " + std::string(173, 'w') + "...");
    // Indexes run from 0 to records() - 1; one outside, here -1 and 2, gives an empty line.
    EXPECT_TRUE(snapshot.formatLine(-1, line).empty());
    EXPECT_TRUE(snapshot.formatLine(2, line).empty());
}

TEST_F(LogRingTest, TraceFormatsIntoOneSlotAndReportsFormatFailures)
{
    logRingTrace("self-test {} {:.2f} {:#010x}", "step", 1.5, 255u);
    EXPECT_TRUE(lines(renderLogRing().text).back().ends_with(" self-test step 1.50 0x000000ff"));

    // Cut to the slot by the formatter itself, so no dots are added.
    logRingTrace("{}", std::string(300, 'w'));
    EXPECT_EQ(newestSlot().length.load(), kLogRingTextBytes);
    EXPECT_TRUE(lines(renderLogRing().text).back().ends_with(" " + std::string(kLogRingTextBytes, 'w')));

    // fmt::runtime skips the compile-time check of the format string, so the mismatch first shows
    // when the text is formatted and a placeholder is recorded.
    logRingTrace(fmt::runtime("{:d}"), "not a number");
    EXPECT_TRUE(lines(renderLogRing().text).back().ends_with(" <trace format failed>"));
}

// A writer preempted mid-copy while the ring laps it: the newer push into its slot must not
// publish a sequence that makes the half-written record read as whole.
TEST(LogRingConcurrencyTest, AWriterStillCopyingKeepsItsSlotTornForTheWriterARingAhead)
{
    clearLogRing();
    LogRing& ring = logRing();
    // Publish number 0 claimed slot 0 and has not finished.
    ring.counter.store(1);
    ring.ringSlots[0].seq.store(1);
    // The counter starts at 1, so "lap 255" takes slot 255 and "lap 256" comes round to slot 0,
    // which is still claimed. That push is dropped and the sequence there stays 1.
    for (std::size_t i = 1; i <= kLogRingSlots; ++i)
        logRingPush("lap " + std::to_string(i));

    const LogRingRendering rendering = renderLogRing();
    EXPECT_EQ(rendering.torn, 1);
    EXPECT_EQ(rendering.records, static_cast<int>(kLogRingSlots) - 1);
    EXPECT_EQ(rendering.text.find("lap 256"), std::string::npos);
    EXPECT_EQ(ring.ringSlots[0].seq.load(), 1u);
    clearLogRing();
}

// Writers of one 8-byte text each never tear a record's text, so every rendered line
// must be whole however the pushes interleave with the renders.
TEST(LogRingConcurrencyTest, PushersAndARendererRunTogether)
{
    clearLogRing();
    constexpr int kWriters = 4;
    constexpr int kPushesEach = 20'000;
    // The clock is not pinned here, so the pattern accepts whatever time and thread id a record
    // has.
    const std::regex wellFormed(R"(\d\d:\d\d:\d\d\.\d\d\d t\d+ +w\d:\d+)");
    std::atomic<bool> writing{true};
    std::atomic<int> malformed{0};

    std::thread renderer([&] {
        while (writing.load()) {
            const LogRingRendering rendering = renderLogRing();
            // A slot counts as a record or as torn but not as both, so the sum cannot pass the
            // number of slots.
            if (rendering.records + rendering.torn > static_cast<int>(kLogRingSlots))
                ++malformed;
            for (const std::string& line : lines(rendering.text)) {
                if (!std::regex_match(line, wellFormed))
                    ++malformed;
            }
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([w] {
            for (int i = 0; i < kPushesEach; ++i)
                logRingPush("w" + std::to_string(w) + ":" + std::to_string(i));
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    // The renderer stops only after the writers are joined, so it runs beside them until the last
    // push.
    writing = false;
    renderer.join();

    EXPECT_EQ(malformed.load(), 0);
    // Each push takes one number: 4 writers with 20,000 pushes leave the counter at 80,000.
    EXPECT_EQ(logRing().counter.load(), static_cast<uint64_t>(kWriters * kPushesEach));
    const LogRingRendering rendering = renderLogRing();
    EXPECT_EQ(rendering.records, 256);
    EXPECT_EQ(rendering.torn, 0);
    clearLogRing();
}

} // namespace
} // namespace veltrane
