#include "selftest/ClipVoiceConcatMode.h"

#include "CapturedStream.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace veltrane {
namespace {

quint32 le32(const QByteArray& bytes, int at)
{
    quint32 v = 0;
    std::memcpy(&v, bytes.constData() + at, 4);
    return v;
}

qint16 le16(const QByteArray& bytes, int at)
{
    qint16 v = 0;
    std::memcpy(&v, bytes.constData() + at, 2);
    return v;
}

TEST(ClipVoiceConcatWavTest, HeaderAndClampedSamples)
{
    const QByteArray wav = monoWavBytes({0.0f, 0.5f, -0.5f, 2.0f, -3.0f}, 22050);
    ASSERT_EQ(wav.size(), 44 + 10);
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(le32(wav, 4), 36u + 10u);
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(wav, 16), 16u);
    EXPECT_EQ(le16(wav, 20), 1);  // PCM
    EXPECT_EQ(le16(wav, 22), 1);  // mono
    EXPECT_EQ(le32(wav, 24), 22050u);
    EXPECT_EQ(le32(wav, 28), 44100u);
    EXPECT_EQ(le16(wav, 32), 2);
    EXPECT_EQ(le16(wav, 34), 16);
    EXPECT_EQ(wav.mid(36, 4), "data");
    EXPECT_EQ(le32(wav, 40), 10u);
    const qint16 expected[] = {0, 16384, -16384, 32767, -32767};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(le16(wav, 44 + 2 * i), expected[i]) << i;
}

// The rendered clips and the databank are looked for beside the program.
QApplication& concatTestApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    static int argc = 1;
    static char name[] = "dorizar_selftest_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

TEST(ClipVoiceConcatModeTest, TheRenderedClipsSayEveryFamilyAndTheReportAndPriceAreWritten)
{
    concatTestApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString report = dir.filePath(QStringLiteral("voiceconcat.txt"));
    const QString wav = dir.filePath(QStringLiteral("price.wav"));
    CapturedStream out;
    EXPECT_EQ(runVoiceConcatMode(report, wav, out.file()), 0) << out.text().toStdString();
    const QByteArray text = out.text();
    EXPECT_FALSE(text.contains("voiceconcat: FAIL "));
    EXPECT_TRUE(text.contains("voiceconcat:   \"VIX at 14, calm.\" -> [ph_vixat num_14 ph_calm]\n"));
    EXPECT_TRUE(text.contains("voiceconcat: PASS trade-callouts-all-branded (39 roots)\n"));
    EXPECT_TRUE(text.contains("voiceconcat: PASS welcome-rotation-in-range — 0 out-of-range pick(s)\n"));
    EXPECT_TRUE(text.endsWith("voiceconcat: ALL PASS (0 failure(s))\n"));
    QFile kept(report);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), text);
    QFile price(wav);
    ASSERT_TRUE(price.open(QIODevice::ReadOnly));
    const QByteArray bytes = price.readAll();
    ASSERT_GT(bytes.size(), 44 + 2 * 22050);  // more than a second of speech
    EXPECT_EQ(bytes.left(4), "RIFF");
    EXPECT_EQ(le32(bytes, 40), quint32(bytes.size() - 44));
}

TEST(ClipVoiceConcatModeTest, SelectorOneWritesNoReportAndNoPriceWithoutAPath)
{
    concatTestApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CapturedStream out;
    EXPECT_EQ(runVoiceConcatMode(QStringLiteral("1"), QString(), out.file()), 0);
    EXPECT_FALSE(out.text().contains("written to"));
    EXPECT_FALSE(QFile::exists(QStringLiteral("1")));
}

} // namespace
} // namespace veltrane
