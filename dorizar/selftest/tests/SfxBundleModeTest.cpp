#include "selftest/SfxBundleMode.h"

#include "audio/SoundEngine.h"
#include "audio/SoundManager.h"
#include "selftest/HarnessSandbox.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// The engine is process-wide: each case points it at its own audio folder and puts it back.
class SoundSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        ASSERT_TRUE(audio.isValid());
        previous = engine().audioDir();
        engine().setAudioDir(audio.path());
    }
    void TearDown() override { engine().setAudioDir(previous); }
    static SoundEngine& engine() { return SoundEngine::instance(); }
    void writeCue(const QString& relative)
    {
        QDir().mkpath(QFileInfo(audio.filePath(relative)).absolutePath());
        QFile file(audio.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(makeToneWav(440, 0, 300));
    }

    const TemporarySettingsSandbox settings;
    QTemporaryDir audio;
    QString previous;
};

TEST_F(SoundSourceTest, APaletteFileKeepsTheLabelAsGiven)
{
    writeCue(QStringLiteral("sfx/trade-fill-anime.wav"));
    const SoundSourceVerdict verdict =
        describeSoundSource(engine(), soundEventIndex(SoundEvent::order_fill), QStringLiteral("OrderFilled"));
    EXPECT_TRUE(verdict.passed);
    EXPECT_EQ(verdict.label, QStringLiteral("OrderFilled"));
}

TEST_F(SoundSourceTest, AMissingPaletteFileNamesTheTierAndPathItFellTo)
{
    const SoundSourceVerdict fill =
        describeSoundSource(engine(), soundEventIndex(SoundEvent::order_fill), QStringLiteral("OrderFilled"));
    EXPECT_FALSE(fill.passed);
    EXPECT_TRUE(fill.label.startsWith(QStringLiteral("OrderFilled (tier=built-in path=")));
    EXPECT_TRUE(fill.label.endsWith(QStringLiteral("/order_fill.wav)")));

    // An event without a palette file and without a tone resolves to nothing at all.
    const SoundSourceVerdict boot =
        describeSoundSource(engine(), soundEventIndex(SoundEvent::boot_stage1), QStringLiteral("Boot"));
    EXPECT_FALSE(boot.passed);
    EXPECT_EQ(boot.label, QStringLiteral("Boot (tier=silent path=)"));
}

} // namespace
} // namespace veltrane
