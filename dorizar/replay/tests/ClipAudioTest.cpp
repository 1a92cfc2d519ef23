/*
 * Checks the WAV reader and the clip audio mixer against small files built byte by byte in a
 * temporary folder. A spec describes each file, including deliberate damage, and a builder turns
 * it into bytes that the fixture writes out. The first two tests cover which files are read or
 * refused, the last two where notes land in the mix, how they are resampled and how overlaps and
 * empty clips behave.
 */
#include "replay/ClipAudio.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace veltrane {
namespace {

// A WAVE file as a test wants it, well-formed unless a field says otherwise.
struct ClipWavSpec {
    int channels = 1;
    int rate = 16000;
    int bits = 16;
    // 1 is integer PCM in the WAVE format; the refusal test sets 3, which is float.
    int formatTag = 1;
    std::vector<int16_t> samples;  // interleaved
    bool zeroSizes = false;
    // Has no effect when `zeroSizes` is set, which wins in the builder.
    quint32 dataSizeOverride = 0;  // 0: the real size
    bool dataBeforeFmt = false;
    bool oddChunkFirst = false;
    bool truncatedChunk = false;
};

void clipPut32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void clipPut16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

// Assembles the chunks in the order the spec asks for. The header fields follow the spec even
// where they contradict the samples, which are stored as 16-bit values whatever `bits` says.
QByteArray clipWavBytes(const ClipWavSpec& spec)
{
    QByteArray fmt("fmt ");
    clipPut32(fmt, 16);
    clipPut16(fmt, quint16(spec.formatTag));
    clipPut16(fmt, quint16(spec.channels));
    clipPut32(fmt, quint32(spec.rate));
    // Bytes per second, then bytes per sample frame: mono 16-bit at 16000 Hz gives 32000 and 2.
    clipPut32(fmt, quint32(spec.rate * spec.channels * spec.bits / 8));
    clipPut16(fmt, quint16(spec.channels * spec.bits / 8));
    clipPut16(fmt, quint16(spec.bits));
    const auto dataBytes = quint32(spec.samples.size() * 2);
    QByteArray data("data");
    clipPut32(data, spec.zeroSizes ? 0 : (spec.dataSizeOverride ? spec.dataSizeOverride : dataBytes));
    for (int16_t s : spec.samples)
        clipPut16(data, quint16(s));
    QByteArray body("WAVE");
    if (spec.oddChunkFirst) {
        body.append("LIST");
        clipPut32(body, 3);
        body.append("abc");
        body.append('\0');  // the pad byte of an odd chunk
    }
    if (spec.truncatedChunk) {
        body.append("LIST");
        // Announces 100000 bytes that never follow, more than the whole rest of a one-second file
        // with its 32000 data bytes.
        clipPut32(body, 100000);
    }
    body.append(spec.dataBeforeFmt ? data + fmt : fmt + data);
    QByteArray wav("RIFF");
    clipPut32(wav, spec.zeroSizes ? 0 : quint32(body.size()));
    return wav + body;
}

class ClipAudioTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(temp.isValid()); }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = temp.filePath(name);
        // The file closes when this local goes out of scope, so its bytes are flushed before the
        // returned path is read.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QString writeWav(const QString& name, const ClipWavSpec& spec) { return write(name, clipWavBytes(spec)); }

    QTemporaryDir temp;
};

ClipWavSpec clipOneSecond()
{
    ClipWavSpec spec;
    spec.samples.assign(16000, 0);
    for (size_t i = 0; i < spec.samples.size(); ++i)
        spec.samples[i] = int16_t(i % 2000);
    return spec;
}

TEST_F(ClipAudioTest, ReadableWavsGiveTheirMonoSamples)
{
    ClipWavSpec stereo;
    stereo.channels = 2;
    stereo.rate = 44100;
    // Three left and right pairs, one rule each: 100 and 300 average to 200, -3 and 0 to -1 rather
    // than -2, and the two maxima add up to more than 16 bits can hold.
    stereo.samples = {100, 300, -3, 0, 32767, 32767};
    struct Case {
        const char* name;
        ClipWavSpec spec;
        size_t count;
        int rate;
    };
    std::vector<Case> cases;
    cases.push_back({"one second of mono", clipOneSecond(), 16000, 16000});
    ClipWavSpec unpatched = clipOneSecond();
    unpatched.zeroSizes = true;
    cases.push_back({"sizes never patched", unpatched, 16000, 16000});
    ClipWavSpec allOnes = clipOneSecond();
    allOnes.dataSizeOverride = 0xFFFFFFFFu;
    cases.push_back({"a data size of all ones", allOnes, 16000, 16000});
    ClipWavSpec tooLong = clipOneSecond();
    // Twice the 32000 bytes that are present; the reader is expected to stop at the file's end and
    // still give 16000 samples.
    tooLong.dataSizeOverride = 64000;
    cases.push_back({"a data size past the end", tooLong, 16000, 16000});
    ClipWavSpec padded = clipOneSecond();
    padded.oddChunkFirst = true;
    cases.push_back({"an odd chunk and its pad first", padded, 16000, 16000});
    cases.push_back({"stereo", stereo, 3, 44100});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Prefilled so that samples appended to old content, instead of replacing it, would show
        // up in the size.
        std::vector<int16_t> out{1, 2, 3};
        int rate = 0;
        ASSERT_TRUE(readWavMono16(writeWav(QString::fromLatin1(c.name), c.spec), out, &rate));
        EXPECT_EQ(out.size(), c.count);
        EXPECT_EQ(rate, c.rate);
        if (c.spec.channels == 1) {
            // A start that is off by one sample would give 0 or 1998 here.
            EXPECT_EQ(out[1999], 1999);
        }
    }
    std::vector<int16_t> out;
    ASSERT_TRUE(readWavMono16(writeWav(QStringLiteral("stereo2"), stereo), out, nullptr));
    EXPECT_EQ(out, (std::vector<int16_t>{200, -1, 32767})) << "channels are averaged toward zero";
}

TEST_F(ClipAudioTest, OtherFilesAreRefused)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const auto with = [](auto change) {
        ClipWavSpec spec = clipOneSecond();
        change(spec);
        return clipWavBytes(spec);
    };
    QByteArray noRiff = clipWavBytes(clipOneSecond());
    noRiff.replace(0, 4, "RIFX");
    QByteArray noWave = clipWavBytes(clipOneSecond());
    noWave.replace(8, 4, "AVI ");
    // Most cases change one thing in a valid file. Keeping 36 bytes leaves the 12-byte RIFF head
    // and the 24-byte format chunk, so the cut falls right before the data chunk. The first case
    // passes its length explicitly because its zero bytes would otherwise end the text.
    const Case cases[] = {
        {"under 20 bytes", QByteArray("RIFF\0\0\0\0WAVEfmt ", 16)},
        {"no RIFF", noRiff},
        {"no WAVE", noWave},
        {"float samples", with([](ClipWavSpec& s) { s.formatTag = 3; })},
        {"8-bit", with([](ClipWavSpec& s) { s.bits = 8; })},
        {"three channels", with([](ClipWavSpec& s) { s.channels = 3; })},
        {"a rate of 0", with([](ClipWavSpec& s) { s.rate = 0; })},
        {"data before fmt", with([](ClipWavSpec& s) { s.dataBeforeFmt = true; })},
        {"a chunk past the end", with([](ClipWavSpec& s) { s.truncatedChunk = true; })},
        {"no data chunk", clipWavBytes(clipOneSecond()).left(36)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts non-empty, so the check below proves that a refusal clears the output.
        std::vector<int16_t> out{1};
        int rate = -1;
        EXPECT_FALSE(readWavMono16(write(QString::fromLatin1(c.name), c.bytes), out, &rate));
        EXPECT_TRUE(out.empty());
    }
    std::vector<int16_t> out;
    EXPECT_FALSE(readWavMono16(temp.filePath(QStringLiteral("absent.wav")), out, nullptr));
}

TEST_F(ClipAudioTest, NotesLandWhereTheTapePutsThemAndPlayAtTheirOwnSpeed)
{
    ClipWavSpec ramp;
    ramp.samples = {0, 300, 600, 900};
    const QString note = writeWav(QStringLiteral("ramp.wav"), ramp);
    const QString broken = write(QStringLiteral("broken.wav"), QByteArray("not a wav file at all"));
    constexpr qint64 start = 1000000;
    int mixed = -1;
    // At speed 2 the 3000 ms clip covers 6000 ms of tape. The note at +2000 lands at 1000 ms,
    // sample 48000; the one at +6000 is just past the end, the one at -1 just before the start,
    // and the broken one cannot be read.
    const std::vector<int16_t> mix =
        mixClipAudio({{start + 2000, note}, {start + 6000, note}, {start + 1000, broken}, {start - 1, note}}, start,
                     2.0, 3000, 48000, &mixed);
    ASSERT_EQ(mix.size(), 144000u);
    EXPECT_EQ(mixed, 1) << "only the note inside [start, start + 6000) that reads is mixed";
    for (size_t i = 0; i < 48000; ++i)
        ASSERT_EQ(mix[i], 0) << "sample " << i;
    // 16 kHz into 48 kHz: three clip samples per note sample, interpolated, until the last.
    const std::vector<int16_t> expected = {0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 900, 900, 0};
    // Four samples at 16 kHz fill twelve at 48 kHz although the tape runs at double speed, so the
    // thirteenth is silence again.
    EXPECT_EQ(std::vector<int16_t>(mix.begin() + 48000, mix.begin() + 48013), expected);
}

TEST_F(ClipAudioTest, OverlappingNotesClampAndEmptyClipsGiveNothing)
{
    ClipWavSpec loud;
    loud.rate = 48000;
    // Two copies at the same instant add up to 60000, which must clamp to 32767 rather than wrap.
    // The rates match, so ten samples stay ten and index 10 is the first silent one.
    loud.samples.assign(10, 30000);
    const QString note = writeWav(QStringLiteral("loud.wav"), loud);
    int mixed = 0;
    const std::vector<int16_t> mix = mixClipAudio({{0, note}, {0, note}}, 0, 1.0, 1000, 48000, &mixed);
    ASSERT_EQ(mix.size(), 48000u);
    EXPECT_EQ(mixed, 2);
    EXPECT_EQ(mix[0], 32767);
    EXPECT_EQ(mix[10], 0);

    // Each row alone must yield an empty mix. One millisecond at 100 Hz is a tenth of a sample,
    // which rounds down to none.
    const struct {
        const char* name;
        double speed;
        qint64 durationMs;
        int rate;
    } empty[] = {{"speed 0", 0.0, 1000, 48000},
                 {"a negative speed", -1.0, 1000, 48000},
                 {"a NaN speed", std::numeric_limits<double>::quiet_NaN(), 1000, 48000},
                 {"no duration", 1.0, 0, 48000},
                 {"under one sample", 1.0, 1, 100},
                 {"no rate", 1.0, 1000, 0}};
    for (const auto& c : empty) {
        SCOPED_TRACE(c.name);
        // Set to a wrong value first, so the zero below has to come from the call.
        mixed = 5;
        EXPECT_TRUE(mixClipAudio({{0, note}}, 0, c.speed, c.durationMs, c.rate, &mixed).empty());
        EXPECT_EQ(mixed, 0);
    }
}

} // namespace
} // namespace veltrane
