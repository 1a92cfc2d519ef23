/*
 * Feeds raw float samples to a VoiceNoteWriter and reads the finished WAV back byte by byte. The
 * order of calls is open, append, finish; the tests also cover appending and finishing without an
 * open note, and reopening after a finish. Finishing a note that is too short returns false and
 * removes its file.
 */
#include "replay/VoiceNoteWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace veltrane {
namespace {

// Returns a deep copy of the floats in host byte order, so a temporary vector may be passed.
QByteArray voiceNoteFloats(const std::vector<float>& samples)
{
    return QByteArray(reinterpret_cast<const char*>(samples.data()), qsizetype(samples.size() * sizeof(float)));
}

// Samples start after the 44 header bytes and take two bytes each, so index 100 is read at byte
// 244. The caller keeps the index in range.
qint16 voiceNoteSampleAt(const QByteArray& wav, int index)
{
    return qFromLittleEndian<qint16>(wav.constData() + 44 + 2 * index);
}

quint32 voiceNoteLe32(const QByteArray& wav, int offset)
{
    return qFromLittleEndian<quint32>(wav.constData() + offset);
}

TEST(VoiceNoteWriterTest, ASpokenNoteIsKeptAsSixteenBitPcm)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString path = temp.filePath(QStringLiteral("session-5000-note-5100.wav"));
    VoiceNoteWriter writer;
    ASSERT_TRUE(writer.open(path));
    EXPECT_FALSE(writer.open(path)) << "a second open is refused while a note is open";

    std::vector<float> samples(8000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(0.25 * std::sin(2.0 * M_PI * 440.0 * double(i) / 16000.0));
    // Values beyond full scale must be clamped, since scaling them straight to 16 bits would
    // overflow. The scale is symmetric, so -2.0 ends at -32767 and not -32768.
    samples[100] = 2.0f;
    samples[101] = -2.0f;
    samples[200] = std::numeric_limits<float>::quiet_NaN();
    // Split across calls, the second with a trailing partial float that is ignored.
    writer.appendSamples(voiceNoteFloats({samples.begin(), samples.begin() + 3000}));
    writer.appendSamples(voiceNoteFloats({samples.begin() + 3000, samples.end()}) + QByteArray("\x01\x02", 2));
    // Leftover bytes are not carried between calls: the 2 above and these 3 would otherwise
    // complete one more float and give 16002 bytes instead of 16000.
    writer.appendSamples(QByteArray("\x01\x02\x03", 3));
    EXPECT_EQ(writer.dataBytes(), 16000);
    ASSERT_TRUE(writer.finish());
    EXPECT_FALSE(writer.isOpen());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray wav = file.readAll();
    ASSERT_EQ(wav.size(), 16044);
    EXPECT_EQ(wav.mid(0, 4), QByteArray("RIFF"));
    EXPECT_EQ(wav.mid(8, 8), QByteArray("WAVEfmt "));
    EXPECT_EQ(wav.mid(36, 4), QByteArray("data"));
    // The RIFF size leaves out its own first 8 bytes: 16044 - 8 = 16036.
    EXPECT_EQ(voiceNoteLe32(wav, 4), 16036u);
    EXPECT_EQ(voiceNoteLe32(wav, 40), 16000u);
    EXPECT_EQ(voiceNoteLe32(wav, 24), 16000u);
    EXPECT_EQ(voiceNoteSampleAt(wav, 100), 32767);
    EXPECT_EQ(voiceNoteSampleAt(wav, 101), -32767);
    EXPECT_EQ(voiceNoteSampleAt(wav, 200), 0) << "a NaN sample is written as silence";
    // The cast drops the fraction: this sample scales to about 8046.65 and is stored as 8046, so a
    // writer that rounded would fail.
    EXPECT_EQ(voiceNoteSampleAt(wav, 8), qint16(samples[8] * 32767.0f));
    EXPECT_TRUE(writer.open(path)) << "a finished writer opens again";
    // Nothing was appended after the reopening, so there is no note to keep.
    EXPECT_FALSE(writer.finish());
}

TEST(VoiceNoteWriterTest, ATapLeavesNoFile)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString path = temp.filePath(QStringLiteral("tap.wav"));
    VoiceNoteWriter writer;
    ASSERT_TRUE(writer.open(path));
    // 160 samples are 10 ms at 16000 per second, too short to count as a note. The half second in
    // the test above is long enough; the exact limit between them is not pinned here.
    writer.appendSamples(voiceNoteFloats(std::vector<float>(160, 0.0f)));
    EXPECT_EQ(writer.dataBytes(), 320);
    EXPECT_FALSE(writer.finish());
    EXPECT_FALSE(QFile::exists(path));
    // The count is reset even though the note was thrown away.
    EXPECT_EQ(writer.dataBytes(), 0);
}

TEST(VoiceNoteWriterTest, AClosedWriterDoesNothing)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    VoiceNoteWriter writer;
    writer.appendSamples(voiceNoteFloats(std::vector<float>(4000, 0.5f)));
    EXPECT_EQ(writer.dataBytes(), 0);
    EXPECT_FALSE(writer.finish());
    // The writer does not create parent folders, and a failed open leaves it closed.
    EXPECT_FALSE(writer.open(temp.filePath(QStringLiteral("missing/folder/note.wav"))));
    EXPECT_FALSE(writer.isOpen());
}

} // namespace
} // namespace veltrane
