/*
 * Checks which sound file an event resolves to, and how the sound bundle mode reports a folder of
 * cues. The fixture tests aim the shared sound engine at an almost empty folder, so the fallback
 * tiers become visible. The mode tests work on a private copy of the shipped cues, first intact
 * and then damaged in one place, and compare the failure count with the printed lines.
 */
#include "selftest/SfxBundleMode.h"

#include "audio/SoundEngine.h"
#include "audio/SoundManager.h"
#include "selftest/HarnessSandbox.h"

#include "CapturedStream.h"
#include "SelftestTestApp.h"

#include <QCoreApplication>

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
    // Standard paths are switched to Qt's test locations, away from the user's own folders. The
    // engine's folder is saved before it is replaced, since TearDown has nothing else to restore
    // it from.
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
        // QFile does not create folders, so the sfx part of a path such as
        // sfx/trade-fill-anime.wav must exist before the file is opened.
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
    // With the palette file in place the verdict passes, and the label comes back without the tier
    // and path added on failure.
    writeCue(QStringLiteral("sfx/trade-fill-anime.wav"));
    const SoundSourceVerdict verdict =
        describeSoundSource(engine(), soundEventIndex(SoundEvent::order_fill), QStringLiteral("OrderFilled"));
    EXPECT_TRUE(verdict.passed);
    EXPECT_EQ(verdict.label, QStringLiteral("OrderFilled"));
}

TEST_F(SoundSourceTest, AMissingPaletteFileNamesTheTierAndPathItFellTo)
{
    // No cue was written, so the fill event drops to the built-in tier. The folder in its path
    // differs between machines, so only the start and end of the label are compared.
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

// A cue folder holding a copy of the shipped cues.
class CueFolder {
public:
    // Each object copies the cues anew, so a case can delete or overwrite files without touching
    // the shipped ones. The source lies beside the test program, and applicationDirPath() needs an
    // application object, so create that first.
    CueFolder()
    {
        const QDir shipped(QCoreApplication::applicationDirPath() + QStringLiteral("/audio/sfx"));
        QDir().mkpath(sfx());
        for (const QString& name : shipped.entryList(QDir::Files))
            QFile::copy(shipped.filePath(name), sfx() + QLatin1Char('/') + name);
    }
    QString path() const { return folder_.path(); }
    QString sfx() const { return folder_.filePath(QStringLiteral("sfx")); }
    // The copy results are not looked at; this one known cue stands for them. If the shipped
    // folder is absent, nothing is copied and valid() is false.
    bool valid() const { return folder_.isValid() && QFile::exists(sfx() + QStringLiteral("/trade-fill-anime.wav")); }

private:
    QTemporaryDir folder_;
};

TEST(SfxBundleModeTest, TheShippedCuesPassEveryCheck)
{
    // Must come before CueFolder, whose constructor asks Qt for the program's folder.
    testing_support::selftestTestApp();
    const CueFolder cues;
    ASSERT_TRUE(cues.valid());
    CapturedStream out;
    EXPECT_EQ(runSfxBundleMode(QString(), cues.path(), out.file()), 0) << out.text().constData();
    // The exact count also catches a check that silently stops running, which a return value of 0
    // would not show.
    EXPECT_EQ(out.text().count("sfxbundle: PASS "), 21) << out.text().constData();
    EXPECT_TRUE(out.text().endsWith("sfxbundle: ALL PASS (0 failure(s))\n"));
}

// A cue folder that lacks a promised cue or holds one that is not what it should be: the
// checks of that cue fail with their lines, and the failures are the result.
TEST(SfxBundleModeTest, ACueFolderThatBreaksAPromiseFailsTheChecksOfThatCue)
{
    testing_support::selftestTestApp();
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below cannot capture; they get the sfx folder
        // of the copy as their argument.
        void (*breakFolder)(const QString& sfx);
        const char* failure;
        int failures;
    };
    // A missing cue costs two checks. An overlong one costs a single check, because the file is
    // still found and only its length is wrong. The first two texts stop inside the bracket, since
    // what follows depends on what the event fell back to.
    const Case cases[] = {
        {"the target chime missing",
         [](const QString& sfx) { QFile::remove(sfx + QStringLiteral("/trade-target-chime.wav")); },
         "sfxbundle: FAIL OrderTargetHit resolves to trade-target-chime.wav (got ", 2},
        {"the fill cue missing", [](const QString& sfx) { QFile::remove(sfx + QStringLiteral("/trade-fill-anime.wav")); },
         "sfxbundle: FAIL OrderFilled -> ship palette file (tier=", 2},
        {"the alert cue five seconds long",
         [](const QString& sfx) {
             QFile file(sfx + QStringLiteral("/veltrane-psycho.wav"));
             // The last argument is the length in milliseconds: 5000 shows up as dur=5.00s in the
             // expected line.
             if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                 file.write(makeToneWav(440, 0, 5000));
         },
         "sfxbundle: FAIL founder SFX wav DECODES (AlertTriggered dur=5.00s)\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CueFolder cues;
        ASSERT_TRUE(cues.valid());
        c.breakFolder(cues.sfx());
        CapturedStream out;
        // The number of failed checks is the mode's return value, and the summary line must repeat
        // it.
        EXPECT_EQ(runSfxBundleMode(QString(), cues.path(), out.file()), c.failures);
        const QByteArray text = out.text();
        EXPECT_TRUE(text.contains(c.failure)) << text.constData();
        EXPECT_TRUE(text.endsWith("sfxbundle: FAILED (" + QByteArray::number(c.failures) + " failure(s))\n"))
            << text.constData();
    }
}

} // namespace
} // namespace veltrane
