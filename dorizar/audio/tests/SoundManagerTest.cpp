/*
 * Checks the short tones that the application generates, the player that sends them to a sound
 * device, and the stored switch that turns them on or off. The tone tests read the WAV bytes
 * directly and compare them with sizes and samples worked out by hand. The player tests need no
 * sound hardware: bad bytes are refused early, and a device name that does not exist makes every
 * open fail. The manager is a single object for the process, so its start from a stored value is
 * tested in a child process.
 */
#include "audio/SoundManager.h"

#include "services/SettingsBehind.h"
#include "AudioTestApp.h"
#include "audio/TonePlayer.h"

#include "ChildTestProcess.h"
#include "IsolatedHomeFixture.h"

#include <QSettings>

#include "ScopedSettingsStore.h"
#include <QtEndian>

#include <cmath>
#include <cstdlib>

namespace veltrane {
namespace {

// Samples are two bytes each and start after the 44-byte header, so sample 1 lies at byte 46. The
// index is not checked; callers stay within the sample count.
int16_t toneSample(const QByteArray& wav, int i)
{
    return qFromLittleEndian<int16_t>(wav.constData() + 44 + 2 * i);
}

quint32 toneField32(const QByteArray& wav, int offset)
{
    return qFromLittleEndian<quint32>(wav.constData() + offset);
}

TEST(ToneWav, SizesFollowTheSampleCount)
{
    struct Case {
        const char* name;
        double f1, f2;
        int ms;
        int samples;
    };
    // The count is 44100 samples a second times the length: 140 ms gives 6174, 280 ms gives 12348.
    // A length of zero still yields a complete header.
    const Case cases[] = {
        {"tone B", 740, 0, 140, 6174},
        {"tone A", 640, 880, 280, 12348},
        {"tone C", 560, 360, 280, 12348},
        {"empty", 440, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray wav = makeToneWav(c.f1, c.f2, c.ms);
        EXPECT_EQ(wav.size(), 44 + 2 * c.samples);
        // The RIFF size leaves out its own first 8 bytes, so it is the data size plus the
        // remaining 36 of the header: 12384 for tone B.
        EXPECT_EQ(toneField32(wav, 4), quint32(2 * c.samples + 36));
        EXPECT_EQ(toneField32(wav, 40), quint32(2 * c.samples));
        EXPECT_EQ(wav.left(4), "RIFF");
        EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
        EXPECT_EQ(wav.mid(36, 4), "data");
        EXPECT_EQ(toneField32(wav, 24), 44100u);
        // Bytes per second: 44100 samples of two bytes on one channel.
        EXPECT_EQ(toneField32(wav, 28), 88200u);
    }
    EXPECT_EQ(makeToneWav(740, 0, 140).size(), 12392);
}

TEST(ToneWav, StartsAtZeroAndStaysUnderTheScale)
{
    for (const QByteArray& wav : {makeToneWav(640, 880, 280), makeToneWav(740, 0, 140), makeToneWav(560, 360, 280)}) {
        const int n = int((wav.size() - 44) / 2);
        EXPECT_EQ(toneSample(wav, 0), 0);
        int peak = 0;
        for (int i = 0; i < n; ++i)
            peak = std::max(peak, std::abs(int(toneSample(wav, i))));
        // Full level is 0.55 times 28000, which is 15400. The lower bound makes sure the tone is
        // not nearly silent.
        EXPECT_LE(peak, 15400);
        EXPECT_GT(peak, 15000);
    }
}

// The switch at the half is abrupt: each side is the sine of its own frequency at absolute time.
TEST(ToneWav, SwitchesFrequencyAtTheHalf)
{
    const QByteArray wav = makeToneWav(640, 880, 280);
    // Recomputes a sample from its absolute index, cut toward zero as in the tone itself, so the
    // comparison can be exact.
    auto expected = [](double f, int i) {
        return int16_t(std::trunc(std::sin(2.0 * M_PI * f * i / 44100.0) * 0.55 * 28000.0));
    };
    EXPECT_EQ(toneSample(wav, 6173), expected(640, 6173));
    // Half of 12348 samples is 6174, so this is the first one at the second frequency.
    EXPECT_EQ(toneSample(wav, 6174), expected(880, 6174));
    // Makes sure the check above can tell the two apart: at this index 640 Hz gives about -9051
    // and 880 Hz about 14646.
    EXPECT_NE(expected(640, 6174), expected(880, 6174));
}

// Only a 16-bit PCM file with its data reaches the device; the rest is refused before any open.
TEST(TonePlayerInput, RefusesBytesThatAreNotAPcmTone)
{
    const QByteArray tone = makeToneWav(740, 0, 140);
    // Overwrites two header bytes in a copy, so each case differs from a good tone in one field.
    auto patched = [&tone](int offset, quint16 value) {
        QByteArray bytes = tone;
        qToLittleEndian(value, bytes.data() + offset);
        return bytes;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"header cut short", tone.left(40)},
        {"no samples", makeToneWav(740, 0, 0)},
        {"not RIFF", QByteArray("RIFX") + tone.mid(4)},
        {"not PCM", patched(20, 3)},
        {"8-bit", patched(34, 8)},
        {"six channels", patched(22, 6)},
        {"rate of zero", patched(24, 0).left(26) + QByteArray(2, '\0') + tone.mid(28)},
    };
    TonePlayer player;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(player.play(c.bytes));
    }
}

// A device that would not open is not tried again for every tone: each try parses the
// sound configuration on the caller's thread.
TEST(TonePlayerInput, ADeviceThatWouldNotOpenIsTriedAgainOnlyAfterAPause)
{
    const QByteArray tone = makeToneWav(740, 0, 140);
    // Declared before the player, because the clock refers to it and must not outlive it.
    int64_t now = 1'000'000;
    TonePlayer player;
    player.setDevice("veltrane-no-such-device");
    player.setClock([&now] { return now; });

    EXPECT_FALSE(player.play(tone));
    EXPECT_EQ(player.openAttempts(), 1);
    // One millisecond short of the pause, so the call fails without another open. The next step
    // reaches the pause exactly, which is enough for a retry.
    now += TonePlayer::kReopenAfterMs - 1;
    EXPECT_FALSE(player.play(tone));
    EXPECT_EQ(player.openAttempts(), 1);
    now += 1;
    EXPECT_FALSE(player.play(tone));
    EXPECT_EQ(player.openAttempts(), 2);
    // Bytes that are no tone are refused before the pause is looked at.
    EXPECT_FALSE(player.play(QByteArray("RIFF")));
    EXPECT_EQ(player.openAttempts(), 2);
}

class SoundManagerTest : public testing_support::IsolatedHomeFixture {
protected:
    SoundManagerTest() { audioTestApp(); }
};

TEST_F(SoundManagerTest, SetEnabledStoresTheMasterSwitch)
{
    SoundManager& manager = SoundManager::instance();
    manager.setEnabled(false);
    EXPECT_FALSE(manager.isEnabled());
    // The manager's own state changes at once, while the store follows through the delayed writer.
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().value(QStringLiteral("audio/enabled")).toBool());
    manager.setEnabled(true);
    EXPECT_TRUE(manager.isEnabled());
    waitForSettingsBehind();
    EXPECT_TRUE(testing_support::TestSettings().value(QStringLiteral("audio/enabled")).toBool());
    EXPECT_EQ(manager.toneB().size(), 12392);
}

constexpr const char* kToneSwitchChildVar = "VELTRANE_TEST_TONE_SWITCH_CHILD";

// The child's side: the first instance of the process reads the stored switch.
class SoundManagerChild : public SoundManagerTest {};

TEST_F(SoundManagerChild, FirstInstanceStartsFromTheStoredSwitch)
{
    // In a shared process another test may already have created the manager, and the stored value
    // would no longer be read. The variable marks the fresh child.
    if (!qEnvironmentVariableIsSet(kToneSwitchChildVar))
        GTEST_SKIP() << "runs only as the child of SoundManagerProcess";
    // Has to be stored before the first call of instance(), which reads the switch while building
    // the object.
    testing_support::TestSettings().setValue(QStringLiteral("audio/enabled"), false);
    EXPECT_FALSE(SoundManager::instance().isEnabled());
}

TEST(SoundManagerProcess, FirstInstanceStartsFromTheStoredSwitch)
{
    audioTestApp();
    // The filter repeats the fixture and test name above, so renaming either means changing this
    // string too.
    testing_support::expectPassesInChild("SoundManagerChild.FirstInstanceStartsFromTheStoredSwitch",
                                         {{QString::fromLatin1(kToneSwitchChildVar), QStringLiteral("1")}});
}

} // namespace
} // namespace veltrane
