// 32-bit float WAV files of given samples, for tests that read decoded values back exactly.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtEndian>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace veltrane {

// Emits the low bytes of value, least significant first, whatever the host's byte order: 16 in two
// bytes becomes 0x10 0x00. At most four bytes may be asked for, because shifting a 32-bit value by
// 32 or more is undefined.
inline void appendWavLe(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

// Interleaved samples, format 3 (IEEE float).
inline bool writeFloatWav(const QString& path, int channels, int rate, const std::vector<float>& samples)
{
    // QFile::open creates no folders, so nested paths such as "beds/harbour.wav" need theirs made
    // first.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const quint32 dataBytes = quint32(samples.size() * sizeof(float));
    QByteArray wav("RIFF");
    // The RIFF size leaves out the tag and the size field itself: 44 header bytes less 8 is 36,
    // plus the samples.
    appendWavLe(wav, 36 + dataBytes, 4);
    wav.append("WAVEfmt ");
    appendWavLe(wav, 16, 4);
    appendWavLe(wav, 3, 2);
    appendWavLe(wav, quint32(channels), 2);
    appendWavLe(wav, quint32(rate), 4);
    // Bytes per second; stereo at 48000 gives 48000 × 2 × 4 = 384000.
    appendWavLe(wav, quint32(rate * channels * 4), 4);
    appendWavLe(wav, quint32(channels * 4), 2);
    appendWavLe(wav, 32, 2);
    wav.append("data");
    appendWavLe(wav, dataBytes, 4);
    wav.append(reinterpret_cast<const char*>(samples.data()), qsizetype(dataBytes));
    // A short write counts as failure, so a caller never goes on with a truncated file.
    return file.write(wav) == wav.size();
}

// frames × channels samples of value(frame, channel).
inline std::vector<float> makeSamples(int frames, int channels, const std::function<float(int, int)>& value)
{
    std::vector<float> samples;
    samples.reserve(std::size_t(frames) * std::size_t(channels));
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c)
            samples.push_back(value(f, c));
    }
    return samples;
}

inline std::vector<float> sineSamples(int frames, int rate, double hz, double amplitude)
{
    return makeSamples(frames, 1, [=](int f, int) {
        return float(amplitude * std::sin(2.0 * std::numbers::pi * hz * f / rate));
    });
}

} // namespace veltrane
