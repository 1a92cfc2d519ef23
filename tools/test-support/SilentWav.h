// A silent 16-bit mono WAV file, for tests that need a real sound file of a known length.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace veltrane::testing_support {

inline bool writeSilentWav(const QString& path, int samples, int rate = 22050)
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

} // namespace veltrane::testing_support
