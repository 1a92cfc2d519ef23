// The pinned third-party libraries, each driven through the calls the terminal relies on.
#include <DockManager.h>
#include <DockWidget.h>
#include <miniaudio.h>
#include <rapidfuzz/fuzz.hpp>

#include <QApplication>
#include <QByteArray>
#include <QImage>
#include <QLabel>
#include <QMainWindow>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#if !defined(VELTRANE_SANITIZED)
#include <mimalloc.h>
#endif

namespace {

// `name` becomes the last part of the generated test's name, so it must be unique in the list and
// hold only letters, digits and underscores.
struct RankCase {
    const char* name;
    std::string query;
    std::string closer;
    std::string farther;
};

class RapidfuzzTest : public testing::TestWithParam<RankCase> {};

TEST_P(RapidfuzzTest, RanksTheCloserTextHigher)
{
    const RankCase& c = GetParam();
    // The scorer prepares the query once and can then be compared with many texts. Its template
    // argument is the query's character type.
    const rapidfuzz::fuzz::CachedRatio<char> scorer(c.query);
    // Scores run from 0 to 100, and a tie fails too. For "open chart", the text "open chrt" shares
    // 9 characters in order, giving 2 * 9 / 19 or about 94.7, while "open dom" shares only the 5
    // of "open ", giving 2 * 5 / 18 or about 55.6.
    EXPECT_GT(scorer.similarity(c.closer), scorer.similarity(c.farther));
    EXPECT_DOUBLE_EQ(rapidfuzz::fuzz::ratio(c.closer, c.closer), 100.0);
}

INSTANTIATE_TEST_SUITE_P(ThirdPartyTest, RapidfuzzTest,
    testing::Values(
        RankCase{"Typo", "open chart", "open chrt", "open dom"},
        RankCase{"MissingWord", "time and sales", "time sales", "trade journal"},
        RankCase{"Transposed", "footprint", "fooptrint", "positions"}),
    [](const testing::TestParamInfo<RankCase>& info) { return std::string(info.param.name); });

void putU16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    // WAV numbers are little-endian, so the low byte goes first whatever the host's own order:
    // 0x1234 becomes 34 12.
    out.push_back(std::uint8_t(value & 0xff));
    out.push_back(std::uint8_t(value >> 8));
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    putU16(out, std::uint16_t(value & 0xffff));
    putU16(out, std::uint16_t(value >> 16));
}

// The array reference takes only four-character literals: four characters and the terminator make
// 5, and any other length does not compile.
void putTag(std::vector<std::uint8_t>& out, const char (&tag)[5])
{
    // The terminator is left out, since a chunk tag is exactly four bytes.
    out.insert(out.end(), tag, tag + 4);
}

// A 16-bit PCM mono WAV file held in memory.
std::vector<std::uint8_t> makeWav(const std::vector<std::int16_t>& samples, std::uint32_t rate)
{
    const auto dataBytes = std::uint32_t(samples.size() * sizeof(std::int16_t));
    std::vector<std::uint8_t> wav;
    putTag(wav, "RIFF");
    // The RIFF size counts everything after this field: 4 bytes of "WAVE", 24 of the format chunk,
    // 8 of the data chunk's header, then the samples. With 64 samples that is 36 + 128 = 164.
    putU32(wav, 36 + dataBytes);
    putTag(wav, "WAVE");
    putTag(wav, "fmt ");
    // Length of the format chunk's body, the six fields that follow: 2 + 2 + 4 + 4 + 2 + 2 = 16.
    putU32(wav, 16);
    putU16(wav, 1); // PCM
    putU16(wav, 1); // mono
    putU32(wav, rate);
    // Bytes per second: one channel of two bytes a sample, so 16000 at a rate of 8000.
    putU32(wav, rate * 2);
    putU16(wav, 2);
    putU16(wav, 16);
    putTag(wav, "data");
    putU32(wav, dataBytes);
    // The cast keeps the two's complement bits, so -32000 is stored as 0x8300.
    for (const std::int16_t sample : samples)
        putU16(wav, std::uint16_t(sample));
    return wav;
}

TEST(ThirdPartyTest, MiniaudioDecodesAnInMemoryWav)
{
    std::vector<std::int16_t> samples;
    // A ramp from -32000 to 31000: every value is distinct and fits 16 bits, so a swapped byte or
    // a shifted sample shows up in the comparison.
    for (int i = 0; i < 64; ++i)
        samples.push_back(std::int16_t((i - 32) * 1000));
    const std::vector<std::uint8_t> wav = makeWav(samples, 8000);

    // Asking for the file's own format, channel count and rate leaves nothing to convert, which is
    // why the samples can be compared exactly.
    const ma_decoder_config config = ma_decoder_config_init(ma_format_s16, 1, 8000);
    ma_decoder decoder;
    // The decoder reads from `wav` in place, so the vector must outlive it.
    ASSERT_EQ(ma_decoder_init_memory(wav.data(), wav.size(), &config, &decoder), MA_SUCCESS);

    // Twice the room the file needs, so a count of 64 shows that the decoder stopped at the end of
    // the data and not at the end of the buffer.
    std::array<std::int16_t, 128> decoded{};
    ma_uint64 framesRead = 0;
    const ma_result result = ma_decoder_read_pcm_frames(&decoder, decoded.data(), decoded.size(), &framesRead);
    // Closed before the assertions, because a failed ASSERT returns from the test at once and
    // would skip this call.
    ma_decoder_uninit(&decoder);

    ASSERT_EQ(result, MA_SUCCESS);
    ASSERT_EQ(framesRead, samples.size());
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), decoded.begin()));
}

TEST(ThirdPartyTest, MiniaudioRefusesBytesThatAreNoAudio)
{
    const std::vector<std::uint8_t> garbage(256, 0x5a);
    ma_decoder decoder;
    EXPECT_NE(ma_decoder_init_memory(garbage.data(), garbage.size(), nullptr, &decoder), MA_SUCCESS);
}

TEST(ThirdPartyTest, DockManagerRestoresAClosedDockFromSavedState)
{
    // QApplication keeps references to `argc` and `argv`, so both must live as long as `app`.
    int argc = 1;
    char name[] = "dorizar_app_tests";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    QMainWindow window;
    // The window owns the manager. Locals are destroyed in reverse order, so the widgets go before
    // `app`, as Qt requires.
    auto* manager = new ads::CDockManager(&window);
    // The title also serves as the dock's object name, the key for findDockWidget and for the
    // saved state.
    auto* dock = new ads::CDockWidget(QStringLiteral("Chart"));
    dock->setWidget(new QLabel(QStringLiteral("chart")));
    manager->addDockWidget(ads::LeftDockWidgetArea, dock);
    window.show();

    ASSERT_EQ(manager->findDockWidget(QStringLiteral("Chart")), dock);
    // Taken while the dock is open, so restoring it has to undo the close below.
    const QByteArray state = manager->saveState();
    ASSERT_FALSE(state.isEmpty());

    dock->toggleView(false);
    ASSERT_TRUE(dock->isClosed());
    ASSERT_TRUE(manager->restoreState(state));
    EXPECT_FALSE(dock->isClosed());
}

#if !defined(VELTRANE_SANITIZED)
// Linked as the program links it, mimalloc serves every allocation of the process: the C
// library's malloc, operator new, Qt's own containers and images, and other threads'.
TEST(ThirdPartyTest, MimallocServesEveryAllocationOfTheProcess)
{
    struct Case {
        const char* name;
        std::function<bool()> madeByMimalloc;
    };
    const Case cases[] = {
        {"malloc",
         [] {
             auto* block = static_cast<char*>(std::malloc(64));
             block[0] = 0;
             // Asked while the block is still allocated; after the free its address would say
             // nothing.
             const bool ours = mi_is_in_heap_region(block);
             std::free(block);
             return ours;
         }},
        {"operator new",
         [] {
             const auto block = std::make_unique<std::array<char, 64>>();
             return mi_is_in_heap_region(block.get());
         }},
        {"a Qt container", [] { return mi_is_in_heap_region(QByteArray(1000, 'x').constData()); }},
        {"a Qt image", [] { return mi_is_in_heap_region(QImage(64, 64, QImage::Format_ARGB32).constBits()); }},
        {"another thread's block",
         [] {
             char* block = nullptr;
             // The join orders the thread's write to `block` before the read below. The block is
             // then freed on a different thread from the one that allocated it.
             std::thread([&block] {
                 block = static_cast<char*>(std::malloc(64));
                 block[0] = 0;
             }).join();
             const bool ours = mi_is_in_heap_region(block);
             std::free(block);
             return ours;
         }},
    };
    // EXPECT lets the remaining cases run after a failure, and the message names the allocation
    // that missed.
    for (const Case& c : cases)
        EXPECT_TRUE(c.madeByMimalloc()) << c.name;
}
#endif

} // namespace
