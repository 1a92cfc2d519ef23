#include "audio/SoundManager.h"

#include "IsolatedHomeFixture.h"

#include <QSettings>
#include <QtEndian>

#include <cmath>
#include <cstdlib>

namespace veltrane {
namespace {

QCoreApplication& toneTestApp()
{
    if (auto* existing = QCoreApplication::instance())
        return *existing;
    static int argc = 1;
    static char name[] = "dorizar_audio_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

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
        EXPECT_EQ(toneField32(wav, 4), quint32(2 * c.samples + 36));
        EXPECT_EQ(toneField32(wav, 40), quint32(2 * c.samples));
        EXPECT_EQ(wav.left(4), "RIFF");
        EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
        EXPECT_EQ(wav.mid(36, 4), "data");
        EXPECT_EQ(toneField32(wav, 24), 44100u);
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
        EXPECT_LE(peak, 15400);
        EXPECT_GT(peak, 15000);
    }
}

// The switch at the half is abrupt: each side is the sine of its own frequency at absolute time.
TEST(ToneWav, SwitchesFrequencyAtTheHalf)
{
    const QByteArray wav = makeToneWav(640, 880, 280);
    auto expected = [](double f, int i) {
        return int16_t(std::trunc(std::sin(2.0 * M_PI * f * i / 44100.0) * 0.55 * 28000.0));
    };
    EXPECT_EQ(toneSample(wav, 6173), expected(640, 6173));
    EXPECT_EQ(toneSample(wav, 6174), expected(880, 6174));
    EXPECT_NE(expected(640, 6174), expected(880, 6174));
}

class SoundManagerTest : public testing_support::IsolatedHomeFixture {
protected:
    SoundManagerTest() { toneTestApp(); }
};

TEST_F(SoundManagerTest, SetEnabledStoresTheMasterSwitch)
{
    SoundManager& manager = SoundManager::instance();
    manager.setEnabled(false);
    EXPECT_FALSE(manager.isEnabled());
    EXPECT_FALSE(QSettings().value(QStringLiteral("audio/enabled")).toBool());
    manager.setEnabled(true);
    EXPECT_TRUE(manager.isEnabled());
    EXPECT_TRUE(QSettings().value(QStringLiteral("audio/enabled")).toBool());
    EXPECT_EQ(manager.toneB().size(), 12392);
}

} // namespace
} // namespace veltrane
