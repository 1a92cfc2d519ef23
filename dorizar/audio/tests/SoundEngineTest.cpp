/*
 * Drives the sound engine singleton through its choice of cue file, stored gains and switches,
 * muting, and the opening of the audio device. The plain fixture tests expect a silent run, in
 * which cues are recorded as raised but not played. What needs an audible run, unread settings or
 * a process exit comes as a pair: a child test that skips unless its environment variable is set,
 * and a parent test that starts it by name. Since the engine outlives a test, the main fixture
 * resets it, and checks of stored settings first wait for the background writer.
 */
#include "audio/AudioFileAnalysis.h"
#include "audio/SoundEngine.h"
#include "AudioTestApp.h"
#include "audio/SoundManager.h"
#include "audio/TonePlayer.h"

#include "ChildTestProcess.h"
#include "IsolatedHomeFixture.h"
#include "GuiThreadWorkRecorder.h"
#include "services/SettingsBehind.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcessEnvironment>
#include <QSemaphore>
#include <QSettings>

#include "ScopedSettingsStore.h"
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTest>
#include <QVariant>
#include <QtEndian>

#include <miniaudio.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <limits>

namespace veltrane {
namespace {

// Takes the place of the fallback tone output, so a test can see which tone the engine asked for
// when no cue file could play.
class RecordingTonePlayer : public TonePlayer {
public:
    bool play(const QByteArray& wav) override
    {
        // Recorded before the answer is given, so a refused tone is listed too. The failed-open
        // test reads the last entry after it has set accepts to false.
        played.append(wav);
        return accepts;
    }
    QList<QByteArray> played;
    // The answer play() gives. False acts out a tone player that could not play.
    bool accepts = true;
};

// Creates the parent folders and writes a short generated WAV, whatever the file's extension, so a
// path ending in .mp3 holds WAV bytes too. A failed open records a fatal failure but returns from
// this helper alone; the calling test runs on.
void writeCueFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(makeToneWav(740, 0, 140));
}

// Gives a test a home of its own, a temporary folder for cue files, and the shared engine put back
// to a known state: unmuted, no hosted pack, no remembered built-in pack, no raised events.
class SoundEngineTest : public testing_support::IsolatedHomeFixture {
protected:
    // The constructor runs before SetUp(), so the application is asked for before the engine is
    // first touched.
    SoundEngineTest() { audioTestApp(); }

    void SetUp() override
    {
        // The base comes first here and last in TearDown(), so the engine's reads and writes of
        // settings in between fall within the isolated home.
        IsolatedHomeFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        SoundEngine& sound = SoundEngine::instance();
        // The folder first: unmuting starts the engine-room bed found there.
        sound.setAudioDir(dir.filePath(QStringLiteral("audio")));
        // Unmuting also hands the stored switch to the background writer. A test that writes
        // audio/enabled itself must call waitForSettingsBehind() first, or this older value can
        // land on top of its own.
        sound.setMuted(false);
        sound.setHostedPackDir(QString());
        // The engine lives as long as the process, so it may still point at a pack in an earlier
        // test's home. Forgetting it makes the next request look in this home.
        sound.forgetFactoryPack();
        sound.reloadSettings();
        sound.clearRaisedEvents();
    }

    void TearDown() override
    {
        SoundEngine& sound = SoundEngine::instance();
        // A pack a cue set writing lands in this test's home, not the next one's.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !sound.factoryPackBeingWritten(); }, 10000));
        // The temporary folder is deleted along with the fixture object, so the engine lets go of
        // it first.
        sound.setAudioDir(QString());
        // Listeners set by the tests capture locals by reference. Dropping the listener here
        // covers a test that returned early from a failed ASSERT.
        sound.setMuteListener({});
        sound.setDamping(1.0f);
        IsolatedHomeFixture::TearDown();
    }

    // Builds a path inside the temporary folder without checking that anything exists there.
    // Forward slashes in the argument name subfolders, which writeCueFile() creates.
    QString path(const char* relative) const { return dir.filePath(QLatin1String(relative)); }

    // GoogleTest builds a new fixture object for each test, so cue files do not carry over from
    // one test to the next.
    QTemporaryDir dir;
};

// The wait is 2000 ms doubled once for each attempt after the first, held at 60000. Attempt 5
// gives 2000 * 16 = 32000; attempt 6 would give 64000 and is cut to 60000.
TEST(SoundEngineRetry, DelayDoublesFromTwoSecondsToAMinute)
{
    struct Case {
        int attempt;
        int delayMs;
    };
    // Zero and negative attempts count as the first. Attempt 1000 guards the cap itself: doubling
    // that often without a limit would overflow an int long before the end.
    const Case cases[] = {{1, 2000}, {0, 2000}, {-5, 2000}, {2, 4000}, {3, 8000},
                          {5, 32000}, {6, 60000}, {7, 60000}, {1000, 60000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attempt);
        EXPECT_EQ(SoundEngine::deviceRetryDelayMs(c.attempt), c.delayMs);
    }
    // Checks neighbours rather than fixed numbers, so the wait may level off at the cap but may
    // not shrink as attempts go on.
    for (int attempt = 2; attempt <= 12; ++attempt)
        EXPECT_GE(SoundEngine::deviceRetryDelayMs(attempt), SoundEngine::deviceRetryDelayMs(attempt - 1));
}

TEST(SoundEngineSources, LabelsNameEachSource)
{
    EXPECT_EQ(soundSourceLabel(SoundSource::YourPick), QStringLiteral("your pick"));
    EXPECT_EQ(soundSourceLabel(SoundSource::SoundFolder), QStringLiteral("sound folder"));
    EXPECT_EQ(soundSourceLabel(SoundSource::ShipPalette), QStringLiteral("ship palette"));
    EXPECT_EQ(soundSourceLabel(SoundSource::HostedPack), QStringLiteral("hosted pack"));
    EXPECT_EQ(soundSourceLabel(SoundSource::BuiltIn), QStringLiteral("built-in"));
    EXPECT_EQ(soundSourceLabel(SoundSource::Silent), QStringLiteral("silent"));
    // A value outside the enumeration still gets a usable label, and it is the cautious one:
    // silent.
    EXPECT_EQ(soundSourceLabel(SoundSource(42)), QStringLiteral("silent"));
}

// Each source is taken only when every source before it has nothing.
TEST_F(SoundEngineTest, CueResolutionTakesTheFirstSourceThatHasTheFile)
{
    // The four flags say which files exist for a row. The settings name the pick and the folder in
    // all rows, so what changes the outcome is the file being there. Just the end of the path is
    // compared, since the temporary folder's name differs between runs.
    struct Case {
        const char* name;
        bool pick, folder, palette, hosted;
        SoundSource source;
        const char* fileEnd;
    };
    // Each row takes away the winner of the row before it, while everything of lower rank stays
    // until the last row. The palette's file has a name of its own, trade-target-chime, where the
    // folder, the hosted pack and the built-in pack use the event's key.
    const Case cases[] = {
        {"your pick first", true, true, true, true, SoundSource::YourPick, "pick/mine.wav"},
        {"then the sound folder", false, true, true, true, SoundSource::SoundFolder, "folder/order_target_hit.wav"},
        {"then the palette", false, false, true, true, SoundSource::ShipPalette, "sfx/trade-target-chime.wav"},
        {"then the hosted pack", false, false, false, true, SoundSource::HostedPack, "hosted/order_target_hit.wav"},
        {"then the built-in tone", false, false, false, false, SoundSource::BuiltIn, "sfx-factory/order_target_hit.wav"},
    };
    SoundEngine& sound = SoundEngine::instance();
    // Set-up made the engine forget its pack, so it is made ready here in the foreground. Without
    // it the last row would have no built-in file to fall back on.
    sound.ensureFactoryPack();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All four places are emptied before a row writes its own files; a file left from the row
        // before would win over the source now being tested.
        QDir(path("pick")).removeRecursively();
        QDir(path("folder")).removeRecursively();
        QDir(path("audio")).removeRecursively();
        QDir(path("hosted")).removeRecursively();
        if (c.pick)
            writeCueFile(path("pick/mine.wav"));
        if (c.folder)
            writeCueFile(path("folder/order_target_hit.wav"));
        if (c.palette)
            writeCueFile(path("audio/sfx/trade-target-chime.wav"));
        if (c.hosted)
            writeCueFile(path("hosted/order_target_hit.wav"));
        testing_support::TestSettings settings;
        // A pick that is gone falls through like no pick.
        settings.setValue(QStringLiteral("audio/event/order_target_hit/file"), path("pick/mine.wav"));
        settings.setValue(QStringLiteral("audio/folder"), path("folder"));
        // Pushes the values out before the engine is told to reload them.
        settings.sync();
        sound.reloadSettings();
        // The hosted folder is handed to the engine directly, unlike the pick and the sound
        // folder, which it takes from the settings at reload.
        sound.setHostedPackDir(path("hosted"));

        SoundSource source = SoundSource::BuiltIn;
        const QString cue = sound.cuePathFor(SoundEvent::order_target_hit, &source);
        EXPECT_EQ(source, c.source);
        EXPECT_TRUE(*c.fileEnd ? cue.endsWith(QLatin1String(c.fileEnd)) : cue.isEmpty()) << cue.toStdString();
    }
}

// Follows a new install's pack through its states: being written, with no path to offer; written,
// with the file on disk; and found again by a later start that needs no worker.
TEST_F(SoundEngineTest, AMissingPackIsWrittenOffTheGuiThreadWhileCuesFallBack)
{
    SoundEngine& sound = SoundEngine::instance();
    sound.forgetFactoryPack();
    sound.prepareFactoryPackInBackground();
    ASSERT_TRUE(sound.factoryPackBeingWritten()) << "a new install's pack goes to a worker";
    SoundSource source = SoundSource::BuiltIn;
    // The event does have a built-in tone, yet the answer during writing is an empty path. Naming
    // the file early could send a caller to one that is missing or half written.
    EXPECT_TRUE(sound.cuePathFor(SoundEvent::order_fill, &source).isEmpty());
    EXPECT_EQ(source, SoundSource::Silent) << "no built-in file is named before it is written";

    // qWaitFor() runs the event loop while it waits, so completions delivered to this thread can
    // arrive. The limit of ten seconds turns a stuck writer into a failure rather than a hang.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sound.factoryPackBeingWritten(); }, 10000));
    const QString cue = sound.cuePathFor(SoundEvent::order_fill, &source);
    EXPECT_TRUE(cue.endsWith(QLatin1String("sfx-factory/order_fill.wav"))) << cue.toStdString();
    EXPECT_EQ(source, SoundSource::BuiltIn);
    EXPECT_TRUE(QFileInfo::exists(sound.factoryPackDir() + QStringLiteral("/order_fill.wav")));

    // Once written, a later start points at the pack at once.
    sound.forgetFactoryPack();
    // Forgetting drops what the engine remembers, not the files. The pack is found on disk within
    // this call, so the folder is known as soon as it returns.
    sound.prepareFactoryPackInBackground();
    EXPECT_FALSE(sound.factoryPackBeingWritten());
    EXPECT_FALSE(sound.factoryPackDir().isEmpty());
}

// Reads one 16-bit little-endian sample behind a 44-byte WAV header: index 3 starts at byte 44 + 2
// * 3 = 50. There is no bounds check, so the caller must have checked the size of the data first.
int16_t wavSample(const QByteArray& wav, int index)
{
    return qFromLittleEndian<qint16>(wav.constData() + 44 + 2 * index);
}

// Compares the pack with the event table, measures three of its tones, then shows that the marker
// file decides whether the pack is written again.
TEST_F(SoundEngineTest, FactoryPackWritesEachToneOncePerVersion)
{
    SoundEngine& sound = SoundEngine::instance();
    sound.ensureFactoryPack();
    const QDir pack(sound.factoryPackDir());
    ASSERT_TRUE(pack.path().endsWith(QLatin1String("/sfx-factory")));
    // The expected names come from the event table, so an event that has no tone must have no file
    // either. The fixed count of 18 below catches a table and a pack that change together; update
    // it when a tone is added or removed.
    QStringList expected;
    for (int event = 0; event < kSoundEventCount; ++event) {
        if (soundEventHasTone(event))
            expected.append(QLatin1String(soundEventKey(event)) + QStringLiteral(".wav"));
    }
    // Sorted because the folder listing it is compared with comes back ordered by name.
    expected.sort();
    EXPECT_EQ(expected.size(), 18);
    EXPECT_EQ(pack.entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name), expected);
    // The marker does not end in .wav, so it stays out of the listing above. Its name carries the
    // pack's version.
    EXPECT_TRUE(pack.exists(QStringLiteral(".v3")));

    struct Case {
        const char* key;
        int samples;
    };
    // Sample counts are length times 44100, with the fraction dropped: 0.28 s gives 12348, 0.09 s
    // gives 3969, and 0.016 s gives 705.6, stored as 705.
    const Case cases[] = {{"alert", 12348}, {"price_cross", 3969}, {"ui_tab", 705}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        QFile file(pack.filePath(QLatin1String(c.key) + QStringLiteral(".wav")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray wav = file.readAll();
        // Two bytes a sample behind a 44-byte header: alert takes 44 + 2 * 12348 = 24740 bytes.
        // This is an ASSERT because the sample reads below rely on the size.
        ASSERT_EQ(wav.size(), 44 + 2 * c.samples);
        // The size field at byte 4 of a RIFF file leaves out the first 8 bytes, so it is 36 plus
        // the data: 24732 for alert.
        EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 4), quint32(36 + 2 * c.samples));
        EXPECT_EQ(wavSample(wav, 0), 0) << "the attack starts from silence";
        // The samples are widened to int before abs(), and the peak is held between two bounds:
        // above 1000, so the tone is not near silence, and at most 0.55 of full scale, which is
        // 18021.
        int loudest = 0;
        for (int i = 0; i < c.samples; ++i)
            loudest = std::max(loudest, std::abs(int(wavSample(wav, i))));
        EXPECT_GT(loudest, 1000);
        EXPECT_LE(loudest, int(0.55 * 32767));
        EXPECT_NEAR(audioFileDurationSec(file.fileName()), c.samples / 44100.0, 1e-3) << "the file decodes";
    }

    // With the marker in place a missing tone stays missing; without it the pack is rewritten.
    ASSERT_TRUE(QFile::remove(pack.filePath(QStringLiteral("alert.wav"))));
    // Without this the engine would go on using the pack it remembers and would not look at the
    // folder again.
    sound.forgetFactoryPack();
    sound.ensureFactoryPack();
    EXPECT_FALSE(pack.exists(QStringLiteral("alert.wav")));
    // Now alert.wav and the marker are both gone. The next call must bring both back, which shows
    // that the marker, not the missing tone, sets off the writing.
    ASSERT_TRUE(QFile::remove(pack.filePath(QStringLiteral(".v3"))));
    sound.forgetFactoryPack();
    sound.ensureFactoryPack();
    EXPECT_TRUE(pack.exists(QStringLiteral("alert.wav")));
    EXPECT_TRUE(pack.exists(QStringLiteral(".v3")));
}

// The stage cues depend on three switches. With the launch sound on, stage 1 is raised by itself;
// the full switch adds stages 2 to 4; minimal mode silences them all, even with the full switch
// on, as the last row shows.
TEST_F(SoundEngineTest, BootStageCuesFollowTheLaunchSoundSwitches)
{
    struct Case {
        const char* name;
        bool full;
        bool minimal;
        QList<SoundEvent> raised;
    };
    const Case cases[] = {
        {"launch sound: stage 1 only", false, false, {SoundEvent::boot_stage1}},
        {"full theatre: every stage", true, false,
         {SoundEvent::boot_stage1, SoundEvent::boot_stage2, SoundEvent::boot_stage3, SoundEvent::boot_stage4}},
        {"minimal mode: none", true, true, {}},
    };
    SoundEngine& sound = SoundEngine::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestSettings().setValue(QLatin1String(SoundEngine::kBootTheaterFullKey), c.full);
        testing_support::TestSettings().setValue(QStringLiteral("ui/minimal_mode"), c.minimal);
        sound.clearRaisedEvents();
        // The loop runs one step past each end. Stages 0 and 5 do not exist and must raise
        // nothing, so the full row still expects four cues.
        for (int stage = 0; stage <= 5; ++stage)
            playBootStageCue(stage);
        EXPECT_EQ(sound.raisedEvents(), c.raised);
    }
    // Minimal mode is taken away again so that it cannot be what silences the next cue. The full
    // switch is still on from the last row, so the launch switch has to win over it.
    testing_support::TestSettings().remove(QStringLiteral("ui/minimal_mode"));
    testing_support::TestSettings().setValue(QLatin1String(SoundEngine::kBootTheaterKey), false);
    sound.clearRaisedEvents();
    playBootStageCue(1);
    EXPECT_TRUE(sound.raisedEvents().isEmpty()) << "launch sound off";
    EXPECT_FALSE(logged("BootSequence: stage")) << "a silent run plays no stage, so none is logged";
}

// The palette files have names of their own, so an event reaches one through a mapping and not
// through its key. With five palette files present, price_cross still gets its built-in tone, and
// boot_stage1 finds no file at all.
TEST_F(SoundEngineTest, PaletteCuesResolveOnlyForEventsThatHaveOne)
{
    SoundEngine& sound = SoundEngine::instance();
    sound.ensureFactoryPack();
    for (const char* file : {"sfx/trade-fill-anime.wav", "sfx/trade-partial-anime.wav", "sfx/trade-stop-anime.wav",
                             "sfx/trade-flatten-anime.wav", "sfx/trade-cancel-anime.wav"})
        writeCueFile(path("audio/") + QLatin1String(file));
    struct Case {
        SoundEvent event;
        SoundSource source;
        const char* fileEnd;
    };
    const Case cases[] = {
        {SoundEvent::order_fill, SoundSource::ShipPalette, "trade-fill-anime.wav"},
        {SoundEvent::order_partial, SoundSource::ShipPalette, "trade-partial-anime.wav"},
        {SoundEvent::order_stop_hit, SoundSource::ShipPalette, "trade-stop-anime.wav"},
        {SoundEvent::flatten, SoundSource::ShipPalette, "trade-flatten-anime.wav"},
        {SoundEvent::order_cancel, SoundSource::ShipPalette, "trade-cancel-anime.wav"},
        {SoundEvent::price_cross, SoundSource::BuiltIn, "sfx-factory/price_cross.wav"},
        {SoundEvent::boot_stage1, SoundSource::Silent, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(soundEventKey(soundEventIndex(c.event)));
        SoundSource source = SoundSource::BuiltIn;
        const QString cue = sound.cuePathFor(c.event, &source);
        EXPECT_EQ(source, c.source);
        // An empty fileEnd means that no path may come back. A plain endsWith() would not test
        // that, since any string ends with the empty string.
        EXPECT_TRUE(*c.fileEnd ? cue.endsWith(QLatin1String(c.fileEnd)) : cue.isEmpty()) << cue.toStdString();
    }
    // Starts as BuiltIn so that the Silent read back must have been written by the call. Index 50
    // lies past the event table and -1 before it; both give an empty path.
    SoundSource source = SoundSource::BuiltIn;
    EXPECT_TRUE(sound.cuePathFor(50, &source).isEmpty());
    EXPECT_EQ(source, SoundSource::Silent);
    EXPECT_TRUE(sound.cuePathFor(-1, &source).isEmpty());
}

// The event's gain and the volume of its category are multiplied: 2.0 * 0.5 = 1.0 for order_fill.
// The click belongs to another category and keeps its default of 1.0.
TEST_F(SoundEngineTest, EventGainIsTheEventGainTimesItsCategoryVolume)
{
    SoundEngine& sound = SoundEngine::instance();
    testing_support::TestSettings settings;
    settings.setValue(QStringLiteral("audio/category/order/volume"), 0.5);
    settings.setValue(QStringLiteral("audio/event/order_fill/gain"), 2.0);
    sound.reloadSettings();
    EXPECT_FLOAT_EQ(sound.eventGain(soundEventIndex(SoundEvent::order_fill)), 1.0f);
    EXPECT_FLOAT_EQ(sound.eventGain(soundEventIndex(SoundEvent::ui_click)), 1.0f);
    // An index outside the table has a gain of zero, so code that multiplies by it gets silence.
    EXPECT_EQ(sound.eventGain(50), 0.0f);
    // Switching the category off takes the result to 0 although the stored volume of 0.5 and gain
    // of 2.0 are still there.
    settings.setValue(QStringLiteral("audio/category/order/enabled"), false);
    sound.reloadSettings();
    EXPECT_EQ(sound.eventGain(soundEventIndex(SoundEvent::order_fill)), 0.0f);
}

// Gain is held to 0.25 to 4 and volume to 0 to 1. A row leaves one factor at 1, so the product
// shows the other's limit: a gain of 10 gives 4 * 1 = 4, and a volume of 2 gives 1 * 1 = 1.
TEST_F(SoundEngineTest, StoredGainsAndVolumesAreClampedWhenRead)
{
    struct Case {
        const char* name;
        double gain;
        double volume;
        float effective;
    };
    const Case cases[] = {
        {"gain over the top", 10, 1, 4.0f},
        {"gain under the floor", 0.1, 1, 0.25f},
        {"volume over one", 1, 2, 1.0f},
        {"negative volume", 1, -1, 0.0f},
    };
    SoundEngine& sound = SoundEngine::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestSettings settings;
        settings.setValue(QStringLiteral("audio/event/order_fill/gain"), c.gain);
        settings.setValue(QStringLiteral("audio/category/order/volume"), c.volume);
        sound.reloadSettings();
        EXPECT_FLOAT_EQ(sound.eventGain(soundEventIndex(SoundEvent::order_fill)), c.effective);
    }
}

// Empties the settings and checks what the engine falls back to, then checks that the stored
// switch also reaches the SoundManager that supplies the fallback tones.
TEST_F(SoundEngineTest, WithNoKeysEverySettingTakesItsDefault)
{
    SoundEngine& sound = SoundEngine::instance();
    // The switch the set-up handed to the settings writer lands first, not after the clear.
    waitForSettingsBehind();
    testing_support::TestSettings().clear();
    // The engine holds its values in memory, so clearing the file alone would change nothing it
    // reports.
    sound.reloadSettings();
    EXPECT_FALSE(sound.isMuted());
    EXPECT_FLOAT_EQ(sound.masterVolume(), 0.8f);
    EXPECT_TRUE(sound.outputDevice().isEmpty());
    for (int event = 0; event < kSoundEventCount; ++event) {
        const SoundEventRow* row = soundEventRow(event);
        // The effective gain is a product, so 1.0 here covers the event gain and the category
        // volume together. The index stays below the table's count, so the row can be read without
        // a null check.
        EXPECT_FLOAT_EQ(sound.eventGain(event), 1.0f) << row->key;
    }
    EXPECT_TRUE(sound.uiClicksEnabled());
    EXPECT_FALSE(sound.ambientEnabled());
    EXPECT_TRUE(sound.ambientFile().isEmpty());
    EXPECT_FLOAT_EQ(sound.ambientGain(), 1.0f);
    EXPECT_TRUE(sound.engineRoomEnabled());
    EXPECT_TRUE(sound.engineRoomPersist()) << "continuous";
    EXPECT_FALSE(sound.marketTickerEnabled());
    EXPECT_FLOAT_EQ(sound.marketTickerVolume(), 0.5f);
    // A write still queued would be missed by the check that follows, and the key would look
    // absent when it was merely late.
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().contains(QStringLiteral("audio/enabled"))) << "reading writes no setting";

    // The fallback tones follow the switch as it is read; what the engine handed the writer
    // lands first, so the file's own value is the one read.
    waitForSettingsBehind();
    testing_support::TestSettings().setValue(QStringLiteral("audio/enabled"), false);
    sound.reloadSettings();
    EXPECT_FALSE(SoundManager::instance().isEnabled());
    waitForSettingsBehind();
    testing_support::TestSettings().setValue(QStringLiteral("audio/enabled"), true);
    sound.reloadSettings();
    EXPECT_TRUE(SoundManager::instance().isEnabled());
}

// Three levels with two ranges: the bed's gain runs from 0.25 to 4, while the ticker and master
// volumes run from 0 to 1.
TEST_F(SoundEngineTest, BedAndTickerLevelsAreClampedWhenRead)
{
    struct Case {
        const char* name;
        // QVariant lets a row store either a number or a text that reads as NaN.
        QVariant ambientGain;
        QVariant tickerVolume;
        QVariant master;
        float gain, volume, masterVolume;
    };
    // The text nan ends as 1.0 for all three levels. For the ticker and the master that is not the
    // default, which is 0.5 and 0.8 when the key is absent.
    const Case cases[] = {
        {"over the top", 10, 2, 3, 4.0f, 1.0f, 1.0f},
        {"under the floor", 0.1, -1, -0.5, 0.25f, 0.0f, 0.0f},
        {"in range", 2.5, 0.3, 0.6, 2.5f, 0.3f, 0.6f},
        {"not a number", QStringLiteral("nan"), QStringLiteral("nan"), QStringLiteral("nan"), 1.0f, 1.0f, 1.0f},
    };
    SoundEngine& sound = SoundEngine::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestSettings settings;
        settings.setValue(QStringLiteral("audio/ambient/gain"), c.ambientGain);
        settings.setValue(QStringLiteral("audio/market_ticker_volume"), c.tickerVolume);
        settings.setValue(QStringLiteral("audio/master_volume"), c.master);
        sound.reloadSettings();
        EXPECT_FLOAT_EQ(sound.ambientGain(), c.gain);
        EXPECT_FLOAT_EQ(sound.marketTickerVolume(), c.volume);
        EXPECT_FLOAT_EQ(sound.masterVolume(), c.masterVolume);
    }
}

// Cue files older versions stored as an event's own are cleared, so the event reaches
// today's sources; any other pick stays.
TEST_F(SoundEngineTest, LegacyDefaultCuesAreClearedAtReload)
{
    // A row stores one path as an event's own pick, reloads, and checks whether the key is still
    // in the settings afterwards.
    struct Case {
        const char* event;
        const char* stored;
        bool removed;
    };
    // The folder in front does not matter: absolute, relative and drive-letter paths are all
    // cleared. The old name must belong to the same event and match in case, so the cancel cue
    // stored under order_fill, the name in capitals, and a fill cue stored under alert all stay.
    const Case cases[] = {
        {"order_fill", "/opt/veltrane/audio/sfx/trade-fill-v2.wav", true},
        {"order_fill", "sfx/pro-trade-fill.wav", true},
        {"flatten", "sfx/trade-flatten.wav", true},
        {"order_cancel", "C:/Sounds/sfx/pro-trade-cancel.wav", true},
        {"order_fill", "/home/me/fills/fill.wav", false},
        {"order_fill", "sfx/pro-trade-cancel.wav", false},
        {"order_fill", "sfx/TRADE-FILL-V2.wav", false},
        {"alert", "sfx/trade-fill-v2.wav", false},
    };
    SoundEngine& sound = SoundEngine::instance();
    writeCueFile(path("audio/sfx/trade-fill-anime.wav"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.event) + " " + c.stored);
        const QString key = QStringLiteral("audio/event/%1/file").arg(QLatin1String(c.event));
        testing_support::TestSettings().setValue(key, QString::fromLatin1(c.stored));
        sound.reloadSettings();
        // The reload hands the removal to the background writer, so the file shows it after this
        // wait.
        waitForSettingsBehind();
        EXPECT_EQ(testing_support::TestSettings().contains(key), !c.removed);
        // Several rows share the order_fill key; a pick that was kept must not remain for the next
        // row.
        testing_support::TestSettings().remove(key);
    }
    // A cleared legacy pick falls through to the palette.
    testing_support::TestSettings().setValue(QStringLiteral("audio/event/order_fill/file"), path("audio/sfx/trade-fill-v2.wav"));
    // The legacy file exists this time, so it could have been played. The palette wins because the
    // pick was cleared, not because its file was missing.
    writeCueFile(path("audio/sfx/trade-fill-v2.wav"));
    sound.reloadSettings();
    SoundSource source = SoundSource::YourPick;
    EXPECT_TRUE(sound.cuePathFor(SoundEvent::order_fill, &source).endsWith(QLatin1String("trade-fill-anime.wav")));
    EXPECT_EQ(source, SoundSource::ShipPalette);
}

// One switch covers ui_click, ui_tab and ui_menu. The dock cue is in the interface group too but
// keeps its own setting, so it is the one event left in the record.
TEST_F(SoundEngineTest, UiSoundsSwitchTheClickTabAndMenuTogether)
{
    SoundEngine& sound = SoundEngine::instance();
    sound.setUiSoundsEnabled(false);
    EXPECT_FALSE(sound.uiClicksEnabled());
    sound.clearRaisedEvents();
    sound.play(SoundEvent::ui_tab);
    sound.play(SoundEvent::ui_menu);
    sound.play(SoundEvent::ui_dock_open);
    EXPECT_EQ(sound.raisedEvents(), QList<SoundEvent>{SoundEvent::ui_dock_open});
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().value(QStringLiteral("audio/event/ui_menu/enabled")).toBool());
    // Reading again from the settings replaces the value in memory, so an off switch that had not
    // been stored would come back as on here.
    sound.reloadSettings();
    EXPECT_FALSE(sound.uiClicksEnabled()) << "stored, not only in memory";
    sound.setUiSoundsEnabled(true);
    EXPECT_TRUE(sound.uiClicksEnabled());
}

// Setting applies the same limits as reading: 10 is kept as 4, and 0 as 0.25. A gain of zero
// therefore does not silence an event; the enabled switches do that.
TEST_F(SoundEngineTest, SetEventGainClampsAndStores)
{
    SoundEngine& sound = SoundEngine::instance();
    sound.setEventGain(soundEventIndex(SoundEvent::order_fill), 10.0f);
    EXPECT_FLOAT_EQ(sound.eventGain(soundEventIndex(SoundEvent::order_fill)), 4.0f);
    waitForSettingsBehind();
    // The clamped value is what gets stored, not the 10 that was passed in.
    EXPECT_FLOAT_EQ(testing_support::TestSettings().value(QStringLiteral("audio/event/order_fill/gain")).toFloat(), 4.0f);
    sound.setEventGain(soundEventIndex(SoundEvent::order_fill), 0.0f);
    EXPECT_FLOAT_EQ(sound.eventGain(soundEventIndex(SoundEvent::order_fill)), 0.25f);
    // An unknown index must not reach the settings at all. The key checked below is the one that a
    // placeholder name for the event would produce.
    sound.setEventGain(50, 2.0f);
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().contains(QStringLiteral("audio/event/unknown/gain")));
}

// Factors below 0 or above 1 are moved to the nearer end. NaN has no nearer end and leaves the
// value as it was.
TEST_F(SoundEngineTest, DampingIsClampedAndIgnoresUnreadableFactors)
{
    struct Case {
        float factor;
        float readBack;
    };
    const Case cases[] = {{0.5f, 0.5f}, {-3.0f, 0.0f}, {9.0f, 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f}};
    SoundEngine& sound = SoundEngine::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        // Two calls bring the damping to 1.0 before each row, whatever the row before left. That
        // is why NaN reads back as 1.0 here: it is the value already set.
        sound.setDamping(0.5f);
        sound.setDamping(1.0f);
        sound.setDamping(c.factor);
        EXPECT_FLOAT_EQ(sound.damping(), c.readBack);
    }
}

// A mute by the user has three effects: the stored switch changes, the fallback tones follow it,
// and the listener is told the new state.
TEST_F(SoundEngineTest, MuteStoresTheSwitchAndTellsTheListener)
{
    SoundEngine& sound = SoundEngine::instance();
    QList<bool> told;
    // The listener writes to a local list, so it has to be taken away before that list goes out of
    // scope.
    sound.setMuteListener([&told](bool muted) { told.append(muted); });
    sound.setMuted(true);
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().value(QStringLiteral("audio/enabled")).toBool());
    EXPECT_FALSE(SoundManager::instance().isEnabled());
    sound.setMuted(false);
    waitForSettingsBehind();
    EXPECT_TRUE(testing_support::TestSettings().value(QStringLiteral("audio/enabled")).toBool());
    EXPECT_TRUE(SoundManager::instance().isEnabled());
    EXPECT_EQ(told, (QList<bool>{true, false}));
    sound.setMuteListener({});
    // With the listener gone the mute still works, but the list stays at its two entries.
    sound.setMuted(true);
    EXPECT_EQ(told.size(), 2);
    sound.setMuted(false);
}

// A transient mute silences the engine and tells the listener but leaves the stored switch alone.
// A reload in the middle therefore brings the sound back.
TEST_F(SoundEngineTest, TransientMuteSilencesWithoutStoringTheSwitch)
{
    SoundEngine& sound = SoundEngine::instance();
    QList<bool> told;
    sound.setMuteListener([&told](bool muted) { told.append(muted); });
    sound.setTransientMute(true);
    EXPECT_TRUE(sound.isMuted());
    // The switch stored as the test began has landed; a clip's mute must not change it.
    waitForSettingsBehind();
    EXPECT_TRUE(testing_support::TestSettings().value(QStringLiteral("audio/enabled")).toBool());
    // What a restart reads is the stored switch: still on.
    sound.reloadSettings();
    EXPECT_FALSE(sound.isMuted());
    // The reload above ended the first transient mute, so a new one is set to test lifting it by
    // hand.
    sound.setTransientMute(true);
    sound.setTransientMute(false);
    EXPECT_FALSE(sound.isMuted());
    waitForSettingsBehind();
    EXPECT_TRUE(testing_support::TestSettings().value(QStringLiteral("audio/enabled")).toBool());
    // Three entries for three transient calls. The reload also went from muted to unmuted, but it
    // told the listener nothing.
    EXPECT_EQ(told, (QList<bool>{true, true, false}));
    // A user who muted stays muted through a clip.
    sound.setMuted(true);
    sound.setTransientMute(true);
    // A repeated call must not upset the result: the engine stays muted and the stored switch
    // stays off.
    sound.setTransientMute(true);
    EXPECT_TRUE(sound.isMuted());
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().value(QStringLiteral("audio/enabled")).toBool());
    sound.setMuteListener({});
    sound.setMuted(false);
}

// Offscreen widgets count as a silent run: nothing plays, but what callers raise is kept.
TEST_F(SoundEngineTest, OffscreenRunPlaysNothingAndKeepsWhatWasRaised)
{
    SoundEngine& sound = SoundEngine::instance();
    // Everything below rests on a silent run. Were a device allowed, the calls could return true
    // and the test would say nothing about the headless path.
    ASSERT_TRUE(isHeadlessAudioRun());
    // The files are really there, so the refusals below come from the silent run and not from
    // missing cues. The clip path given to playClip() is relative to the audio folder.
    writeCueFile(path("audio/voice/01-online.mp3"));
    writeCueFile(path("folder/order_fill.wav"));
    testing_support::TestSettings().setValue(QStringLiteral("audio/folder"), path("folder"));
    sound.reloadSettings();
    for (SoundEvent event : {SoundEvent::ui_click, SoundEvent::session_open, SoundEvent::order_fill, SoundEvent::alert_info})
        EXPECT_FALSE(sound.play(event)) << soundEventKey(soundEventIndex(event));
    EXPECT_FALSE(sound.previewEvent(soundEventIndex(SoundEvent::order_fill)));
    EXPECT_FALSE(sound.playFile(path("folder/order_fill.wav"), 1.0f, QString()));
    EXPECT_FALSE(sound.playClip(QStringLiteral("voice/01-online.mp3"), 1.0));
    EXPECT_FALSE(sound.playClip(QStringLiteral("voice/missing.mp3"), 1.0));
    EXPECT_FALSE(sound.isEngineOpen());
    // The record holds the four events passed to play(), in order. The preview, the files and the
    // clips were refused too but leave no entry.
    EXPECT_EQ(sound.raisedEvents(), (QList<SoundEvent>{SoundEvent::ui_click, SoundEvent::session_open,
                                                       SoundEvent::order_fill, SoundEvent::alert_info}));

    // The switches decide what counts as raised.
    sound.clearRaisedEvents();
    testing_support::TestSettings().setValue(QStringLiteral("audio/category/ui/enabled"), false);
    testing_support::TestSettings().setValue(QStringLiteral("audio/event/order_fill/enabled"), false);
    sound.reloadSettings();
    // Of these five cues one gets through: ui_tab is stopped by its category, order_fill by its
    // own switch, index 50 by being unknown and alert by the mute. That leaves order_submit.
    sound.play(SoundEvent::ui_tab);
    sound.play(SoundEvent::order_fill);
    sound.play(SoundEvent::order_submit);
    sound.play(50);
    sound.setMuted(true);
    sound.play(SoundEvent::alert);
    sound.setMuted(false);
    EXPECT_EQ(sound.raisedEvents(), QList<SoundEvent>{SoundEvent::order_submit});
}

// The record is capped at 512 entries, so a long silent run does not make it grow without end. Of
// 600 cues the first 88 are dropped. Cue 88 is even and so order_submit, now the oldest; cue 599
// is odd and so order_fill, the newest.
TEST_F(SoundEngineTest, RaisedCueRecordKeepsOnlyTheLatest)
{
    SoundEngine& sound = SoundEngine::instance();
    for (int i = 0; i < 600; ++i)
        sound.play(i % 2 ? SoundEvent::order_fill : SoundEvent::order_submit);
    ASSERT_EQ(sound.raisedEvents().size(), 512);
    EXPECT_EQ(sound.raisedEvents().last(), SoundEvent::order_fill);
    EXPECT_EQ(sound.raisedEvents().first(), SoundEvent::order_submit);
    sound.clearRaisedEvents();
}

// -- a process with an audio device (its own, since the silent-run test is cached) --

constexpr const char* kSoundChildVar = "VELTRANE_TEST_SOUND_DEVICE_CHILD";

// Leaves the child's environment without every silencing variable.
testing_support::ChildEnv audibleChildEnv(std::optional<QString> silent = std::nullopt)
{
    // An entry without a value removes the variable from the child. Removing the platform choice
    // undoes an offscreen setting, and the last entry lets the SoundDeviceChild tests run instead
    // of skipping.
    testing_support::ChildEnv env{{QStringLiteral("QT_QPA_PLATFORM"), std::nullopt},
                                  {QStringLiteral("VELTRANE_SILENT"), silent},
                                  {QString::fromLatin1(kSoundChildVar), QStringLiteral("1")}};
    for (const QString& name : QProcessEnvironment::systemEnvironment().keys()) {
        // These names are gathered from the parent's own environment, because they are matched by
        // their beginning and end and not listed one by one.
        if (name.startsWith(QLatin1String("VELTRANE_")) && name.endsWith(QLatin1String("SHOT")))
            env.emplace_back(name, std::nullopt);
    }
    return env;
}

// The thread of each open, whichever thread asks.
struct OpenThreads {
    // The hook can add a thread from the opener's side while the test is reading, so the methods
    // and the hook take this lock before they touch the list.
    QMutex lock;
    QList<QThread*> threads;

    int count()
    {
        QMutexLocker locker(&lock);
        return int(threads.size());
    }
    // Returns a copy made under the lock, so the caller can look through it while further opens
    // are recorded.
    QList<QThread*> all()
    {
        QMutexLocker locker(&lock);
        return threads;
    }
};

// The device opens on the null backend: cues play into nothing, as on a machine without a card.
void openOnTheNullBackend(SoundEngine& sound, OpenThreads* record = nullptr)
{
    // Static because the engine goes on using the context after this function has returned, and
    // the hook refers to it at each later open. It is set up once per child process, which runs a
    // single test.
    static ma_context context;
    ma_backend backends[] = {ma_backend_null};
    // On failure this returns before the hook is set. Callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE, or their test would go on and open the device in the default way.
    ASSERT_EQ(ma_context_init(backends, 1, nullptr, &context), MA_SUCCESS);
    // The hook keeps the plain pointer to the record. The record must outlive the hook, so tests
    // that pass one remove the hook before they end.
    sound.setEngineInitHook([record](ma_engine* engine) {
        if (record) {
            QMutexLocker locker(&record->lock);
            record->threads.append(QThread::currentThread());
        }
        ma_engine_config config = ma_engine_config_init();
        // Ties the engine to the null context; without it miniaudio would choose a backend by
        // itself.
        config.pContext = &context;
        return ma_engine_init(&config, engine) == MA_SUCCESS;
    });
}

// Adds to the engine fixture what the device tests share: recorded fallback tones, a clock moved
// by hand and a sound folder. In an ordinary run its tests skip, as they need the environment that
// the SoundDevice tests give a child.
class SoundDeviceChild : public SoundEngineTest {
protected:
    void SetUp() override
    {
        // GTEST_SKIP() returns from SetUp() here, so in the parent the engine gets neither the
        // tones nor the clock.
        if (!qEnvironmentVariableIsSet(kSoundChildVar))
            GTEST_SKIP() << "runs only as the child of SoundDevice";
        SoundEngineTest::SetUp();
        SoundEngine& sound = SoundEngine::instance();
        // The engine gets a pointer to a member of this fixture, and the clock below reads another
        // one. TearDown() has to take both back before the object is destroyed.
        sound.setTonePlayer(&tones);
        sound.setClock([this] { return nowMs; });
        testing_support::TestSettings().setValue(QStringLiteral("audio/folder"), path("folder"));
        sound.reloadSettings();
    }

    void TearDown() override
    {
        // GoogleTest calls TearDown() even when SetUp() skipped. This check has to match the one
        // there, so that nothing is undone that was not set up.
        if (!qEnvironmentVariableIsSet(kSoundChildVar))
            return;
        SoundEngine& sound = SoundEngine::instance();
        sound.setTonePlayer(nullptr);
        sound.setClock({});
        SoundEngineTest::TearDown();
    }

    RecordingTonePlayer tones;
    // The time the engine sees, in milliseconds. Tests add to it to pass a retry wait without
    // sleeping.
    int64_t nowMs = 1000;
};

// Walks through two failed opens: the first on the caller's thread with a tone in its place, a
// quiet wait, then a retry on another thread that the test holds open to look at the state in
// between.
TEST_F(SoundDeviceChild, FailedOpenFallsBackToTonesAndWaitsToRetry)
{
    SoundEngine& sound = SoundEngine::instance();
    ASSERT_FALSE(isHeadlessAudioRun());
    for (const char* key : {"alert", "ui_click", "order_fill", "error"})
        writeCueFile(path("folder/") + QLatin1String(key) + QStringLiteral(".wav"));
    // Each open's thread; a retry's open waits for `retryMayAnswer`, so the test sees it in flight.
    QMutex openLock;
    QList<QThread*> openThreads;
    QSemaphore retryMayAnswer;
    const auto opens = [&] {
        QMutexLocker locker(&openLock);
        return int(openThreads.size());
    };
    // The hook captures the locals above by reference, and a retry runs it on another thread.
    // Hence the lock around the list, and the removal of the hook at the end of the test.
    sound.setEngineInitHook([&](ma_engine*) {
        bool retry = false;
        {
            // The lock is released before the semaphore wait. Held any longer, it would block
            // opens() below for as long as the retry is kept waiting.
            QMutexLocker locker(&openLock);
            openThreads.append(QThread::currentThread());
            retry = openThreads.size() > 1;
        }
        // Bounded, so an open on the caller's thread fails the checks below instead of hanging.
        if (retry)
            retryMayAnswer.tryAcquire(1, 3000);
        // False reports that the device could not be opened.
        return false;
    });

    // The device failed, yet play() returns true, because the fallback tone was accepted.
    EXPECT_TRUE(sound.play(SoundEvent::alert));
    ASSERT_EQ(tones.played.size(), 1);
    EXPECT_EQ(tones.played.first(), SoundManager::instance().toneA());
    EXPECT_TRUE(logged("SoundEngine: audio device init failed (attempt 1) \u2014 legacy tone fallback; retrying in 2000ms"));

    // The clock now reads 1100, well before 1000 + 2000 = 3000. Neither cue plays a tone, and the
    // device is not tried again.
    nowMs += 100;
    EXPECT_FALSE(sound.play(SoundEvent::alert));
    EXPECT_FALSE(sound.play(SoundEvent::ui_click));
    EXPECT_EQ(tones.played.size(), 1);
    EXPECT_EQ(opens(), 1);

    // Past the wait the next cue tries the device again, on the opener's thread: the cue
    // plays its tone at once, and cues meanwhile start no second open.
    nowMs += 2000;
    // The clock reads 3100, past the end of the wait. The cue does not wait for the retry it
    // starts: it returns with its tone while the hook is still held.
    EXPECT_TRUE(sound.play(SoundEvent::order_fill));
    ASSERT_EQ(tones.played.size(), 2);
    EXPECT_EQ(tones.played.last(), SoundManager::instance().toneB());
    // Reaching a count of 2 means that the retry is inside the hook. From here until the release
    // the second open is known to be in flight.
    ASSERT_TRUE(QTest::qWaitFor([&] { return opens() == 2; }, 5000));
    EXPECT_FALSE(sound.play(SoundEvent::ui_click));
    // The attempt is not logged as failed while its answer is still out.
    EXPECT_FALSE(logged("SoundEngine: audio device init failed (attempt 2)"));
    retryMayAnswer.release();
    // The wait doubles once the answer is back.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return logged(
                "SoundEngine: audio device init failed (attempt 2) \u2014 legacy tone fallback; retrying in 4000ms");
        },
        5000));
    // The cues raised during the retry did not queue up opens of their own.
    EXPECT_EQ(opens(), 2);
    EXPECT_EQ(openThreads.first(), QThread::currentThread()) << "the first open is the caller's";
    EXPECT_NE(openThreads.last(), QThread::currentThread()) << "a retry is not";

    // A tone nobody could play is no success.
    tones.accepts = false;
    // The player was asked, as the recorded toneC shows, but it refused. The result follows the
    // player's answer and not the mere attempt.
    EXPECT_FALSE(sound.play(SoundEvent::error));
    EXPECT_EQ(tones.played.last(), SoundManager::instance().toneC());
    sound.setEngineInitHook({});
}

// With an open device the cue file itself plays and no fallback tone is asked for. The null
// backend goes through the same opening and playing without needing a sound card.
TEST_F(SoundDeviceChild, NullBackendPlaysTheCueInItsCategory)
{
    SoundEngine& sound = SoundEngine::instance();
    ASSERT_FALSE(isHeadlessAudioRun());
    writeCueFile(path("folder/order_fill.wav"));
    ASSERT_NO_FATAL_FAILURE(openOnTheNullBackend(sound));

    EXPECT_TRUE(sound.play(SoundEvent::order_fill));
    EXPECT_TRUE(sound.isEngineOpen());
    EXPECT_EQ(sound.deviceBackendName(), QStringLiteral("Null"));
    // The number in the log is the category: 1 for this order event, and -1 further down for a
    // file played without one.
    EXPECT_TRUE(logged("sound: playing order_fill.wav (cat 1)"));
    EXPECT_TRUE(tones.played.isEmpty());

    // Files play streamed outside every category; a cue file that does not decode fails quietly.
    EXPECT_TRUE(sound.playFile(path("folder/order_fill.wav"), 1.0f, QString()));
    EXPECT_TRUE(logged("sound: playing order_fill.wav (cat -1)"));
    QFile broken(path("folder/broken.wav"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The bytes start like a WAV file but hold no valid header, so the failure comes from decoding
    // and not from a missing file.
    broken.write("RIFF-not-a-wave");
    broken.close();
    EXPECT_FALSE(sound.playFile(path("folder/broken.wav"), 1.0f, QStringLiteral("ui")));
    sound.stopAll();
}

// Opened ahead, the device starts on the opener's thread; the first cue then plays on it
// without opening anything on the caller's thread. Muted, nothing is opened ahead.
TEST_F(SoundDeviceChild, AnOpenAheadStartsTheDeviceOffTheCallersThread)
{
    // The order matters here: the muted request comes first, while the device is still closed, so
    // that a count of zero opens means something.
    SoundEngine& sound = SoundEngine::instance();
    ASSERT_FALSE(isHeadlessAudioRun());
    writeCueFile(path("folder/order_fill.wav"));
    OpenThreads openThreads;
    ASSERT_NO_FATAL_FAILURE(openOnTheNullBackend(sound, &openThreads));
    const auto opens = [&] { return openThreads.count(); };

    sound.setMuted(true);
    sound.openDeviceAhead();
    EXPECT_FALSE(sound.isEngineOpen());
    EXPECT_EQ(opens(), 0) << "muted, the device waits for a cue";
    sound.setMuted(false);

    sound.openDeviceAhead();
    // openDeviceAhead() returns before the device is open. The test waits for the result instead
    // of expecting it at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sound.isEngineOpen(); }, 5000));
    ASSERT_EQ(opens(), 1);
    EXPECT_NE(openThreads.all().first(), QThread::currentThread());
    // Asking again with the device already open must not start a second open; the count after the
    // cue is still 1.
    sound.openDeviceAhead();
    EXPECT_TRUE(sound.play(SoundEvent::order_fill));
    EXPECT_EQ(opens(), 1) << "the open device takes the cue";
    EXPECT_TRUE(logged("sound: playing order_fill.wav (cat 1)"));
    EXPECT_TRUE(tones.played.isEmpty());
    sound.stopAll();
    // The hook holds a pointer to the local record, so it goes before the record does.
    sound.setEngineInitHook({});
}

// No palette, no folder, no pick: the cue is the built-in tone, and it plays.
TEST_F(SoundDeviceChild, DefaultInstallPlaysTheBuiltInTone)
{
    SoundEngine& sound = SoundEngine::instance();
    ASSERT_FALSE(isHeadlessAudioRun());
    ASSERT_NO_FATAL_FAILURE(openOnTheNullBackend(sound));
    // As the window does at start: the pack is written behind.
    sound.prepareFactoryPackInBackground();
    // The pack must be complete first; until then the event has no path and would fall back to a
    // tone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sound.factoryPackBeingWritten(); }, 10000));
    SoundSource source = SoundSource::Silent;
    EXPECT_TRUE(sound.cuePathFor(SoundEvent::order_reject, &source).endsWith(QLatin1String("sfx-factory/order_reject.wav")));
    EXPECT_EQ(source, SoundSource::BuiltIn);
    // Decoded ahead like a trader's own cue: nothing is read or decoded as it starts.
    const QString cue = sound.cuePathFor(SoundEvent::order_reject);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sound.isCueDecodedAhead(cue); }, 10000));
    // Taken just before the cue, so the comparison after play() counts decodes made by this cue
    // and no earlier ones.
    const int decodedAtPlay = sound.cueDecodesAtPlay();
    EXPECT_TRUE(sound.play(SoundEvent::order_reject));
    EXPECT_EQ(sound.cueDecodesAtPlay(), decodedAtPlay);
    EXPECT_TRUE(logged("sound: playing order_reject.wav (cat 1)"));
    EXPECT_TRUE(tones.played.isEmpty()) << "the file played, not the fallback tone";
    sound.stopAll();
    sound.setEngineInitHook({});
}

// A cue before the pack is written never writes it on the GUI thread: the writing goes on
// behind, and the cue plays its tone from memory meanwhile.
TEST_F(SoundDeviceChild, ACueBeforeThePackIsWrittenPlaysItsToneAndWritesNothingHere)
{
    // Set-up forgot the pack and nothing here asks for it in advance, so play() itself finds it
    // missing and has to start the writer.
    SoundEngine& sound = SoundEngine::instance();
    ASSERT_FALSE(isHeadlessAudioRun());
    ASSERT_NO_FATAL_FAILURE(openOnTheNullBackend(sound));
    // Created before the cue so that file calls made by play() are counted. The count is read
    // right after the cue, before the wait for the writer.
    const testing_support::FileCallRecorder calls;
    EXPECT_TRUE(sound.play(SoundEvent::order_reject));
    EXPECT_TRUE(sound.factoryPackBeingWritten());
    EXPECT_EQ(calls.callsOn("sfx-factory"), 0);
    EXPECT_EQ(tones.played.size(), 1) << "the tone played while the pack is written";
    EXPECT_TRUE(logged("SoundEngine: order_reject plays its tone, the built-in cues are still being written"));
    // Writing goes on after the checks. Waiting for it here keeps the worker from running on into
    // the clean-up below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sound.factoryPackBeingWritten(); }, 10000));
    sound.stopAll();
    sound.setEngineInitHook({});
}

// Without a device the open fails and is retried; it never "succeeds" on the null backend.
TEST_F(SoundDeviceChild, DefaultOpenNeverLandsOnTheNullBackend)
{
    SoundEngine& sound = SoundEngine::instance();
    ASSERT_FALSE(isHeadlessAudioRun());
    writeCueFile(path("folder/order_fill.wav"));
    // The result is left unchecked because it depends on the machine. What follows checks the two
    // possible states instead.
    sound.play(SoundEvent::order_fill);
    // With a sound card the backend has a name, and it is not Null. Without one the first attempt
    // is logged as failed and the name is empty.
    if (sound.isEngineOpen()) {
        EXPECT_NE(sound.deviceBackendName(), QStringLiteral("Null"));
        EXPECT_FALSE(sound.deviceBackendName().isEmpty());
    } else {
        EXPECT_TRUE(logged("SoundEngine: audio device init failed (attempt 1)"));
        EXPECT_TRUE(sound.deviceBackendName().isEmpty());
    }
    sound.stopAll();
}

// A speech voice's stream: pushed samples play in the squawk category until the stream
// is finished and played out; the finished mark refuses more.
TEST_F(SoundDeviceChild, SpeechStreamTakesSamplesUntilFinishedOrFull)
{
    // Takes one stream through close and another through finish, with the refused pushes in
    // between, and ends with an open refused because of the mute.
    SoundEngine& sound = SoundEngine::instance();
    ASSERT_FALSE(isHeadlessAudioRun());
    const std::vector<float> block(441, 0.25f);
    EXPECT_FALSE(sound.pushSpeechPcm(block.data(), int(block.size()))) << "no stream open";
    ASSERT_NO_FATAL_FAILURE(openOnTheNullBackend(sound));
    // Both values are outside what the engine accepts, a low rate and a high gain, and the stream
    // must open all the same.
    ASSERT_TRUE(sound.openSpeechStream(1000, 9.0f)) << "rate and gain are clamped, not refused";
    EXPECT_TRUE(sound.isSpeechActive());
    EXPECT_TRUE(sound.pushSpeechPcm(block.data(), int(block.size())));
    // A null pointer and a length of zero are refused even though the stream is open, so the
    // refusal is not a sign that the stream has ended.
    EXPECT_FALSE(sound.pushSpeechPcm(nullptr, 10));
    EXPECT_FALSE(sound.pushSpeechPcm(block.data(), 0));
    // The queue's bound is the ring source's own test: here the device drains it meanwhile.
    const std::vector<float> big(std::size_t(SoundEngine::kSpeechBufferLimit) + 1, 0.0f);
    EXPECT_FALSE(sound.pushSpeechPcm(big.data(), qsizetype(big.size()))) << "more than the queue holds at once";
    sound.closeSpeechStream();
    EXPECT_FALSE(sound.isSpeechActive());

    // A new stream after the close above: closing ends speech at once, while finishing marks the
    // end of the samples, after which pushes are refused.
    ASSERT_TRUE(sound.openSpeechStream(22050, 1.0f));
    sound.finishSpeechStream();
    EXPECT_FALSE(sound.pushSpeechPcm(block.data(), int(block.size()))) << "finished streams take nothing more";
    // The set-up's switch lands first: a reload would read it as on its way over this one.
    waitForSettingsBehind();
    testing_support::TestSettings().setValue(QStringLiteral("audio/enabled"), false);
    sound.reloadSettings();
    EXPECT_FALSE(sound.openSpeechStream(22050, 1.0f)) << "muted";
    testing_support::TestSettings().setValue(QStringLiteral("audio/enabled"), true);
    sound.reloadSettings();
    sound.closeSpeechStream();
    sound.setEngineInitHook({});
}

// Runs under the device fixture but with the silent variable set, so it covers a run silenced by
// that variable.
TEST_F(SoundDeviceChild, SilentRunOpensNoDevice)
{
    SoundEngine& sound = SoundEngine::instance();
    ASSERT_TRUE(isHeadlessAudioRun());
    for (const char* key : {"alert", "order_fill", "ui_click"})
        writeCueFile(path("folder/") + QLatin1String(key) + QStringLiteral(".wav"));
    writeCueFile(path("audio/voice/01-online.mp3"));
    int opens = 0;
    // The hook would report success if it were called, so a wrongly attempted open would show in
    // the counter and in isEngineOpen().
    sound.setEngineInitHook([&opens](ma_engine*) {
        ++opens;
        return true;
    });
    // Goes through the whole event table, because a single event that took another path would be
    // enough to open a device.
    for (int event = 0; event < kSoundEventCount; ++event)
        EXPECT_FALSE(sound.play(event)) << soundEventKey(event);
    EXPECT_FALSE(sound.previewEvent(soundEventIndex(SoundEvent::alert)));
    EXPECT_FALSE(sound.playFile(path("folder/alert.wav"), 1.0f, QString()));
    EXPECT_FALSE(sound.playClip(QStringLiteral("voice/01-online.mp3"), 1.0));
    EXPECT_EQ(opens, 0);
    EXPECT_FALSE(sound.isEngineOpen());
    // A silent run also leaves out the fallback tones; they stand in for a device that failed, not
    // for one that was not wanted.
    EXPECT_TRUE(tones.played.isEmpty());
    EXPECT_TRUE(logged("SoundEngine: headless/harness run \u2014 audio backend disabled"));
    sound.setEngineInitHook({});
}

// Starts the child test of the matching name with the silencing variables removed. The separate
// process is needed because this one has already settled that it is a silent run, and that answer
// is kept. The other SoundDevice tests work the same way.
TEST(SoundDevice, FailedOpenFallsBackToTones)
{
    audioTestApp();
    testing_support::expectPassesInChild("SoundDeviceChild.FailedOpenFallsBackToTonesAndWaitsToRetry",
                                         audibleChildEnv());
}

TEST(SoundDevice, NullBackendPlaysTheCue)
{
    audioTestApp();
    testing_support::expectPassesInChild("SoundDeviceChild.NullBackendPlaysTheCueInItsCategory", audibleChildEnv());
}

TEST(SoundDevice, AnOpenAheadStartsTheDeviceOffTheCallersThread)
{
    audioTestApp();
    testing_support::expectPassesInChild("SoundDeviceChild.AnOpenAheadStartsTheDeviceOffTheCallersThread",
                                         audibleChildEnv());
}

TEST(SoundDevice, DefaultInstallPlaysTheBuiltInTone)
{
    audioTestApp();
    testing_support::expectPassesInChild("SoundDeviceChild.DefaultInstallPlaysTheBuiltInTone", audibleChildEnv());
}

TEST(SoundDevice, ACueBeforeThePackIsWrittenPlaysItsToneAndWritesNothingHere)
{
    audioTestApp();
    testing_support::expectPassesInChild("SoundDeviceChild.ACueBeforeThePackIsWrittenPlaysItsToneAndWritesNothingHere", audibleChildEnv());
}

TEST(SoundDevice, DefaultOpenNeverLandsOnTheNullBackend)
{
    audioTestApp();
    testing_support::expectPassesInChild("SoundDeviceChild.DefaultOpenNeverLandsOnTheNullBackend", audibleChildEnv());
}

TEST(SoundDevice, SpeechStreamTakesSamplesUntilFinishedOrFull)
{
    audioTestApp();
    testing_support::expectPassesInChild("SoundDeviceChild.SpeechStreamTakesSamplesUntilFinishedOrFull",
                                         audibleChildEnv());
}

// The one device test that passes a value for the silent variable. The other silencing variables
// are removed, so this one alone has to keep the device closed.
TEST(SoundDevice, SilentVariableKeepsTheDeviceClosed)
{
    audioTestApp();
    testing_support::expectPassesInChild("SoundDeviceChild.SilentRunOpensNoDevice",
                                         audibleChildEnv(QStringLiteral("1")));
}


// -- a process whose engine has not read its settings yet --

constexpr const char* kFreshEngineChildVar = "VELTRANE_TEST_FRESH_SOUND_ENGINE_CHILD";

// Starts from an engine that nothing has asked about its settings. It does not build on
// SoundEngineTest, whose set-up reloads them, and its tests get a child process of their own
// because the engine is made once per process.
class FreshEngineChild : public testing_support::IsolatedHomeFixture {
protected:
    FreshEngineChild() { audioTestApp(); }

    void SetUp() override
    {
        // In a shared process an earlier test would have loaded the settings already, so the test
        // skips unless it was started for this purpose.
        if (!qEnvironmentVariableIsSet(kFreshEngineChildVar))
            GTEST_SKIP() << "runs only as the child of SoundEngineFirstRead";
        IsolatedHomeFixture::SetUp();
    }
};

// A clip filmed before anything else asked the engine: the user's mute reads as it is
// stored, and the clip's mute gives it back unchanged.
TEST_F(FreshEngineChild, MutedUserStaysMutedThroughTheFirstClip)
{
    // Stored before the engine is first asked for, so the value is in place when it reads its
    // settings.
    testing_support::TestSettings().setValue(QStringLiteral("audio/enabled"), false);
    SoundEngine& sound = SoundEngine::instance();
    // Guards the starting point: were the settings loaded already, the next line would not test
    // the first read.
    ASSERT_FALSE(sound.settingsLoaded());
    // The question itself must bring in the stored switch. An unread default of not muted would be
    // handed back after the clip and would unmute the user.
    const bool wasMuted = sound.isMuted();
    EXPECT_TRUE(wasMuted);
    sound.setTransientMute(true);
    // Gives back the state from before the clip, which is true here, so the engine stays muted.
    sound.setTransientMute(wasMuted);
    EXPECT_TRUE(sound.isMuted());
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().value(QStringLiteral("audio/enabled")).toBool());
}

// Asked to open ahead before anything read the settings, the engine leaves a muted user's
// device closed: unmuted later, the first cue opens it on the caller's thread.
TEST_F(FreshEngineChild, AStoredMuteKeepsTheDeviceFromOpeningAhead)
{
    ASSERT_FALSE(isHeadlessAudioRun());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A real cue in the sound folder, so that the play() below has a file and success does not
    // depend on the built-in pack.
    writeCueFile(dir.filePath(QStringLiteral("folder/order_fill.wav")));
    testing_support::TestSettings().setValue(QStringLiteral("audio/folder"), dir.filePath(QStringLiteral("folder")));
    testing_support::TestSettings().setValue(QStringLiteral("audio/enabled"), false);
    SoundEngine& sound = SoundEngine::instance();
    ASSERT_FALSE(sound.settingsLoaded());
    RecordingTonePlayer tones;
    sound.setTonePlayer(&tones);
    // Shows which thread opened the device. That is the evidence here, as the device does end up
    // open in either case.
    OpenThreads openThreads;
    ASSERT_NO_FATAL_FAILURE(openOnTheNullBackend(sound, &openThreads));

    // Has to read the stored mute before it decides. Acting on an unread default, it would open
    // the device for a muted user.
    sound.openDeviceAhead();
    EXPECT_TRUE(sound.isMuted());
    sound.setMuted(false);
    EXPECT_TRUE(sound.play(SoundEvent::order_fill));
    const QList<QThread*> opens = openThreads.all();
    ASSERT_EQ(opens.size(), 1);
    // An open on this thread can only be the one made by play(); one started ahead would have run
    // on the opener's thread.
    EXPECT_EQ(opens.first(), QThread::currentThread()) << "nothing was opened ahead";
    EXPECT_TRUE(tones.played.isEmpty()) << "the open device took the cue";
    sound.stopAll();
    // The record and the tone player are locals of this test, so the engine has to let go of both
    // before it returns.
    sound.setEngineInitHook({});
    sound.setTonePlayer(nullptr);
}

// Needs no audible environment, since muting is read and stored without a device. Passing the
// fresh-engine variable is enough.
TEST(SoundEngineFirstRead, MuteIsReadFromTheSettings)
{
    audioTestApp();
    testing_support::expectPassesInChild("FreshEngineChild.MutedUserStaysMutedThroughTheFirstClip",
                                         {{QString::fromLatin1(kFreshEngineChildVar), QStringLiteral("1")}});
}

TEST(SoundEngineFirstRead, AStoredMuteKeepsTheDeviceFromOpeningAhead)
{
    audioTestApp();
    // Needs both parts: the silencing variables removed, so that a device may be opened at all,
    // and the variable that lets the FreshEngineChild tests run.
    testing_support::ChildEnv env = audibleChildEnv();
    env.emplace_back(QString::fromLatin1(kFreshEngineChildVar), QStringLiteral("1"));
    testing_support::expectPassesInChild("FreshEngineChild.AStoredMuteKeepsTheDeviceFromOpeningAhead", env);
}

// -- a process that ends while the built-in cues are still being written --

constexpr const char* kPackExitChildVar = "VELTRANE_TEST_PACK_EXIT_CHILD";

// Held by the pool's one thread until the exit has destroyed the engine: the pack's writer
// queued behind it runs only then, while the application waits for the pool.
std::promise<void>* packExitGate = nullptr;
// The engine's storage, overwritten once it is destroyed, as freed memory taken again would be.
void* packExitEngine = nullptr;

// Sets up an exit in a fixed order: the pool is blocked, the pack's writer waits behind the block,
// the engine is destroyed, and then the block is lifted. A writer that still used the engine would
// meet the overwritten storage.
TEST(PackExitChild, EndsWhileThePackIsStillBeingWritten)
{
    if (!qEnvironmentVariableIsSet(kPackExitChildVar))
        GTEST_SKIP() << "runs only as the child of SoundPackExit";
    audioTestApp();
    // Allocated and not deleted, because the exit handler and the waiting task use it after this
    // test has returned.
    packExitGate = new std::promise<void>;
    // With a single thread the waiting task below holds up the whole pool, so the writer cannot
    // start before the gate opens.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QThreadPool::globalInstance()->start([gate = packExitGate->get_future().share()] { gate.wait(); });
    // Registered before the engine is made, so it runs after the engine is gone.
    std::atexit([] {
        // Fills the destroyed engine's storage with 0xff bytes before the gate opens, so a late
        // read or write through an old pointer is likely to fail visibly instead of finding the
        // old values intact.
        std::memset(packExitEngine, 0xff, sizeof(SoundEngine));
        packExitGate->set_value();
    });
    // Has to come after the handler's registration: exit work runs in reverse order, so an engine
    // made later is destroyed earlier.
    SoundEngine& sound = SoundEngine::instance();
    packExitEngine = &sound;
    sound.prepareFactoryPackInBackground();
    // Shows that the writer is still pending as the test returns. The test does not wait for it,
    // since finishing during the exit is the point.
    EXPECT_TRUE(sound.factoryPackBeingWritten());
}

// Checks two results: the child passes despite the work left at its exit, and the pack it was
// writing is on disk afterwards.
TEST(SoundPackExit, AProgramThatEndsWhileThePackIsWrittenEndsCleanlyWithThePackWhole)
{
    audioTestApp();
    // Owned by the parent, so the child's files are still there to look at once the child has
    // ended.
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    testing_support::expectPassesInChild("PackExitChild.EndsWhileThePackIsStillBeingWritten",
                                         {{QString::fromLatin1(kPackExitChildVar), QStringLiteral("1")},
                                          {QStringLiteral("XDG_DATA_HOME"), data.path()},
                                          {QStringLiteral("HOME"), data.path()}});
    // The writer finished after the engine went: the application waited for it.
    QDirIterator written(data.path(), {QStringLiteral("order_fill.wav")}, QDir::Files,
                         QDirIterator::Subdirectories);
    // The search goes through subfolders by file name, so it does not depend on where below the
    // data folder the pack is kept.
    EXPECT_TRUE(written.hasNext()) << "the pack was not written";
}

} // namespace
} // namespace veltrane
