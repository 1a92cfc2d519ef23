/*
 * Builds short 16-bit mono WAV files in memory and holds the switch that says whether audio is on.
 * Both synthesizers fix the sample count first, write a header for that count and then append
 * exactly that many samples, so header and data agree. One jumps between two pitches, the other
 * glides by accumulating phase. The singleton renders its three tones once at construction, and
 * from then on setEnabled changes only the switch.
 */
#include "audio/SoundManager.h"

#include "services/SettingsBehind.h"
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

// The 44-byte header of a mono 44,100 Hz 16-bit file of n samples.
QByteArray monoToneWavHeader(int n)
{
    const quint32 dataBytes = quint32(2 * n);
    QByteArray wav;
    wav.reserve(44 + int(dataBytes));
    wav.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data.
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
    return wav;
}

} // namespace

QByteArray makeToneWav(double f1, double f2, int ms)
{
    // 280 ms gives 12,348 samples; a negative duration gives none, hence a bare header.
    const int n = std::max(0, int(double(ms) * kToneSampleRate / 1000.0));
    QByteArray wav = monoToneWavHeader(n);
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

QByteArray synthesizeToneWav(const SoundEventRow& row)
{
    const int n = std::max(0, int(qint64(row.toneMs) * kToneSampleRate / 1000));
    const double f1 = row.toneHz1;
    const double f2 = row.toneHz2 > 0 ? row.toneHz2 : f1;
    QByteArray wav = monoToneWavHeader(n);
    double phase = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / double(n);
        // A linear glide from f1 to f2 under a falling envelope, with an 8 ms attack.
        phase += (f1 + (f2 - f1) * t) * 2.0 * std::numbers::pi / kToneSampleRate;
        // Falls from 1 to about 0.11 at the end. The peak stays under 0.55 * 32767, about 18,022,
        // so the sample fits 16 bits without a clamp.
        const double envelope = std::exp(-2.2 * t);
        // 352.8 samples are 8 ms at 44,100 Hz.
        const double attack = std::min(double(i) / 352.8, 1.0);
        const double value = std::trunc(envelope * std::sin(phase) * attack * 0.55 * 32767.0);
        appendToneLe16(wav, quint16(int16_t(value)));
    }
    return wav;
}

SoundManager::SoundManager()
    : toneA_(makeToneWav(640, 880, 280)), toneB_(makeToneWav(740, 0, 140)), toneC_(makeToneWav(560, 360, 280)),
      enabled_(settingValue(QLatin1String(kAudioEnabledKey), true).toBool())
{
}

SoundManager& SoundManager::instance()
{
    static SoundManager manager;
    return manager;
}

void SoundManager::setEnabled(bool on)
{
    // Memory changes first, so isEnabled gives the new answer whenever the setting gets stored.
    enabled_ = on;
    writeSettingBehind(QLatin1String(kAudioEnabledKey), on);
}

} // namespace veltrane
