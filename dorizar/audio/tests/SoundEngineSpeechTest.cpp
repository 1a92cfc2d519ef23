// What the squawk asks of the sound engine: a cue's length, ducking under speech and a
// clamped damping factor.
#include "audio/SoundEngine.h"

#include "AudioTestApp.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace veltrane {
namespace {

bool writeSpeechTestWav(const QString& path, int samples, int rate)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto le32 = [](quint32 v) {
        return QByteArray(1, char(v & 0xff)) + char((v >> 8) & 0xff) + char((v >> 16) & 0xff) + char(v >> 24);
    };
    const auto le16 = [](quint16 v) { return QByteArray(1, char(v & 0xff)) + char(v >> 8); };
    const quint32 dataBytes = quint32(samples) * 2;
    const QByteArray wav = "RIFF" + le32(36 + dataBytes) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(rate)
                           + le32(quint32(rate) * 2) + le16(2) + le16(16) + "data" + le32(dataBytes)
                           + QByteArray(int(dataBytes), '\0');
    return file.write(wav) == wav.size();
}

TEST(SoundEngineSpeechTest, AudioFileDurationIsTheDecodedLengthOrZero)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString click = dir.filePath(QStringLiteral("click.wav"));
    ASSERT_TRUE(writeSpeechTestWav(click, 2205, 44100));
    EXPECT_NEAR(audioFileDurationSec(click), 0.05, 1e-6);
    const QString garbage = dir.filePath(QStringLiteral("garbage.wav"));
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not audio at all");
    file.close();
    EXPECT_EQ(audioFileDurationSec(garbage), 0.0);
    EXPECT_EQ(audioFileDurationSec(dir.filePath(QStringLiteral("missing.wav"))), 0.0);
    EXPECT_EQ(audioFileDurationSec(QString()), 0.0);
}

TEST(SoundEngineSpeechTest, SpeechDucksTheBedAndDampingIsClamped)
{
    audioTestApp();
    SoundEngine& sound = SoundEngine::instance();
    sound.setSpeechDucking(true);
    EXPECT_FLOAT_EQ(sound.bedGainFactor(), 0.35f);
    sound.setSpeechDucking(false);
    EXPECT_FLOAT_EQ(sound.bedGainFactor(), 1.0f);

    const struct {
        float factor;
        float damping;
    } cases[] = {{0.5f, 0.5f}, {1.7f, 1.0f}, {-0.2f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                 {0.00005f, 0.0f}, {1.0f, 1.0f}};
    for (const auto& c : cases) {
        sound.setDamping(c.factor);
        EXPECT_FLOAT_EQ(sound.damping(), c.damping) << c.factor;
    }
}

} // namespace
} // namespace veltrane
