#include "audio/SoundManager.h"

#include "audio/SoundSettingsKeys.h"

#include <QSettings>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace veltrane {
namespace {

constexpr int kToneSampleRate = 44100;

void appendToneLe32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void appendToneLe16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

} // namespace

QByteArray makeToneWav(double f1, double f2, int ms)
{
    const int n = std::max(0, int(double(ms) * kToneSampleRate / 1000.0));
    const quint32 dataBytes = quint32(2 * n);
    QByteArray wav;
    wav.reserve(44 + int(dataBytes));
    wav.append("RIFF");
    appendToneLe32(wav, dataBytes + 36);
    wav.append("WAVEfmt ");
    appendToneLe32(wav, 16);
    appendToneLe16(wav, 1);
    appendToneLe16(wav, 1);
    appendToneLe32(wav, kToneSampleRate);
    appendToneLe32(wav, kToneSampleRate * 2);
    appendToneLe16(wav, 2);
    appendToneLe16(wav, 16);
    wav.append("data");
    appendToneLe32(wav, dataBytes);
    for (int i = 0; i < n; ++i) {
        const double f = (f2 <= 0 || i < n / 2) ? f1 : f2;
        // The phase follows absolute time, so the switch to f2 is abrupt by design.
        const double s = std::sin(2.0 * std::numbers::pi * f * i / kToneSampleRate);
        const double edge = std::min({double(i) / 200.0, double(n - i) / 200.0, 1.0});
        const double value = std::clamp(std::trunc(s * edge * 0.55 * 28000.0), -32760.0, 32760.0);
        appendToneLe16(wav, quint16(int16_t(value)));
    }
    return wav;
}

SoundManager::SoundManager()
    : toneA_(makeToneWav(640, 880, 280)), toneB_(makeToneWav(740, 0, 140)), toneC_(makeToneWav(560, 360, 280)),
      enabled_(QSettings().value(QLatin1String(kAudioEnabledKey), true).toBool())
{
}

SoundManager& SoundManager::instance()
{
    static SoundManager manager;
    return manager;
}

void SoundManager::setEnabled(bool on)
{
    enabled_ = on;
    QSettings().setValue(QLatin1String(kAudioEnabledKey), on);
}

} // namespace veltrane
