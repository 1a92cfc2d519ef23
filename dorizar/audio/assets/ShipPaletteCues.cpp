// Writes the ship palette the terminal ships beside the program: one WAV cue per event
// whose palette file is a WAV, under the file name the event table gives, made from the
// event's own tone (a short plain tone for events that have none). Run by the build.
#include "audio/SoundEvent.h"
#include "audio/SoundManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

namespace {

// Events without a tone of their own still get an audible cue of this shape.
constexpr double kPlainToneHz = 660.0;
constexpr int kPlainToneMs = 200;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <audio folder> <stamp file>\n", argv[0]);
        return 2;
    }
    const QString audioDir = QString::fromLocal8Bit(argv[1]);
    for (int event = 0; event < veltrane::kSoundEventCount; ++event) {
        const veltrane::SoundEventRow* row = veltrane::soundEventRow(event);
        const QString file = QString::fromLatin1(row->paletteFile);
        if (!file.endsWith(QLatin1String(".wav")))
            continue;
        veltrane::SoundEventRow tone = *row;
        if (tone.toneMs <= 0 || tone.toneHz1 <= 0) {
            tone.toneHz1 = kPlainToneHz;
            tone.toneHz2 = 0;
            tone.toneMs = kPlainToneMs;
        }
        const QString path = audioDir + QLatin1Char('/') + file;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile out(path);
        const QByteArray wav = veltrane::synthesizeToneWav(tone);
        if (!out.open(QIODevice::WriteOnly) || out.write(wav) != wav.size() || !out.commit()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    QSaveFile stamp(QString::fromLocal8Bit(argv[2]));
    if (!stamp.open(QIODevice::WriteOnly) || !stamp.commit())
        return 1;
    return 0;
}
