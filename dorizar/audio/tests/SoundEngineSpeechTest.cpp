// What the squawk asks of the sound engine: a cue's length and a clamped damping factor.
#include "audio/AudioFileAnalysis.h"
#include "audio/SoundEngine.h"

#include "AudioTestApp.h"
#include "SilentWav.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace veltrane {
namespace {

// The click holds 2205 samples at 44100 Hz, so its length is 2205 / 44100 = 0.05 s. Undecodable,
// missing and unnamed files share one answer, exactly 0.0.
TEST(SoundEngineSpeechTest, AudioFileDurationIsTheDecodedLengthOrZero)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString click = dir.filePath(QStringLiteral("click.wav"));
    ASSERT_TRUE(testing_support::writeSilentWav(click, 2205, 44100));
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

TEST(SoundEngineSpeechTest, DampingIsClampedToZeroToOne)
{
    audioTestApp();
    SoundEngine& sound = SoundEngine::instance();

    // The rows run in order on one shared engine. NaN expects 0 because the row before it left the
    // damping at 0, and 0.00005 must then still read as 0. The last row leaves the engine undamped
    // at 1.0.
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
