/*
 * Writes short WAV files and reads their bytes back at fixed offsets, so the header fields, the
 * sizes and a sample are checked without an audio library. One test covers a tone at the default
 * rate and the other silence at a given rate.
 */
#include "selftest/HarnessFixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane {
namespace {

TEST(WavFixtureTest, AMonoSixteenBitToneWithAStandardHeader)
{
    QTemporaryDir temp;
    const QString path = temp.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(writeWavFixture(path, 0.5, 200));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // WAV numbers are little-endian, so they are converted explicitly and the test reads the same
    // on any host.
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
    // 200 ms at 22050 Hz is 4410 samples. At 2 bytes each that is 8820 data bytes, or 8864 with
    // the 44-byte header.
    const quint32 samples = 200 * 22050 / 1000;
    ASSERT_EQ(bytes.size(), qsizetype(44 + samples * 2));
    EXPECT_EQ(bytes.left(4), QByteArray("RIFF"));
    // The RIFF size leaves out its own first 8 bytes, so the header adds 44 - 8 = 36 to the data.
    EXPECT_EQ(u32(4), samples * 2 + 36);
    EXPECT_EQ(bytes.mid(8, 8), QByteArray("WAVEfmt "));
    EXPECT_EQ(u32(16), 16u);
    EXPECT_EQ(u16(20), 1);
    EXPECT_EQ(u16(22), 1);
    EXPECT_EQ(u32(24), 22050u);
    EXPECT_EQ(u32(28), 44100u);
    EXPECT_EQ(u16(32), 2);
    EXPECT_EQ(u16(34), 16);
    EXPECT_EQ(bytes.mid(36, 4), QByteArray("data"));
    EXPECT_EQ(u32(40), samples * 2);
    // Sample 12 of a 440 Hz tone: sin(12 · 2π · 440 / 22050) at half scale.
    const qint16 twelfth = qFromLittleEndian<qint16>(bytes.constData() + 44 + 24);
    // The cast drops the fraction instead of rounding, and a writer that rounded could differ by
    // one. Sample 12 starts 12 * 2 = 24 bytes into the data.
    EXPECT_EQ(twelfth, qint16(std::sin(12.0 * 2.0 * M_PI * 440.0 / 22050.0) * 0.5 * 32767.0));
    EXPECT_FALSE(writeWavFixture(temp.filePath(QStringLiteral("no/such/folder.wav")), 0.5, 10));
}

// The squawk mode's key-up clicks: 8000 Hz silence, 16 data bytes a millisecond.
TEST(WavFixtureTest, SilenceAtAnotherRateHasItsSizesAndOnlyZeros)
{
    QTemporaryDir temp;
    const QString path = temp.filePath(QStringLiteral("click60.wav"));
    ASSERT_TRUE(writeWavFixture(path, 0.0, 60, 8000));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    // 60 ms at 8000 Hz is 480 samples, hence 960 data bytes.
    ASSERT_EQ(bytes.size(), 44 + 960);
    EXPECT_EQ(u32(4), 996u);
    EXPECT_EQ(u32(24), 8000u);
    EXPECT_EQ(u32(28), 16000u);
    EXPECT_EQ(u32(40), 960u);
    EXPECT_EQ(bytes.mid(44), QByteArray(960, '\0'));
}

} // namespace
} // namespace veltrane
