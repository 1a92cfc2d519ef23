// Renders the branded voice's clips at build time: every phrase of the phrase list is
// spoken by espeak-ng and encoded to mp3 by the encoder found at configure time, and the
// manifest lists the clips that were written.
//
//   veltrane-clip-render <phrases.json> <out folder> <encoder program or "">
#include "EspeakPcm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kClipWordsPerMinute = 165;
constexpr int kClipLeadMs = 120;
constexpr int kClipTailMs = 380;

QByteArray wavBytes(const std::vector<int16_t>& pcm, int rate)
{
    QByteArray out;
    const auto le = [&out](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.append(char((value >> (8 * i)) & 0xff));
    };
    const quint32 data = quint32(pcm.size() * 2);
    out.append("RIFF");
    le(36 + data, 4);
    out.append("WAVEfmt ");
    le(16, 4);
    le(1, 2);
    le(1, 2);
    le(quint32(rate), 4);
    le(quint32(rate) * 2, 4);
    le(2, 2);
    le(16, 2);
    out.append("data");
    le(data, 4);
    out.append(reinterpret_cast<const char*>(pcm.data()), qsizetype(data));
    return out;
}

bool encodeMp3(const QString& encoder, const QString& wav, const QString& mp3)
{
    QProcess process;
    const bool lame = QFileInfo(encoder).fileName().startsWith(QLatin1String("lame"));
    const QStringList args = lame ? QStringList{QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("64"),
                                                wav, mp3}
                                  : QStringList{QStringLiteral("-y"), QStringLiteral("-loglevel"),
                                                QStringLiteral("error"), QStringLiteral("-i"), wav,
                                                QStringLiteral("-codec:a"), QStringLiteral("libmp3lame"),
                                                QStringLiteral("-b:a"), QStringLiteral("64k"), mp3};
    process.start(encoder, args);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: veltrane-clip-render <phrases.json> <out folder> <encoder>\n");
        return 2;
    }
    QFile phrasesFile(args.at(1));
    if (!phrasesFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "clip-render: cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    const QJsonObject phrases = QJsonDocument::fromJson(phrasesFile.readAll()).object();
    const QString outDir = args.at(2);
    const QString encoder = args.at(3);
    QDir().mkpath(outDir);
    // Clips of phrases since removed go too.
    QDir out(outDir);
    for (const QString& old : out.entryList({QStringLiteral("*.mp3"), QStringLiteral("_manifest.json")}, QDir::Files))
        out.remove(old);
    if (encoder.isEmpty()) {
        std::fprintf(stderr, "clip-render: no mp3 encoder (lame or ffmpeg) found: no branded clips are rendered; "
                             "the branded voice speaks through its fallbacks\n");
        return 0;
    }
    veltrane::squawkvoice::EspeakPcm espeak;
    if (!espeak.open("en-us")) {
        std::fprintf(stderr, "clip-render: espeak-ng could not be initialised\n");
        return 1;
    }
    QTemporaryDir scratch;
    QJsonObject manifest;
    for (auto it = phrases.begin(); it != phrases.end(); ++it) {
        const QString key = it.key();
        const QString text = it.value().toString();
        std::vector<int16_t> pcm = espeak.say(text.toStdString(), kClipWordsPerMinute);
        if (pcm.empty()) {
            std::fprintf(stderr, "clip-render: espeak-ng said nothing for %s\n", qPrintable(key));
            continue;
        }
        // A recorded clip has silence at both ends, which the splice trims: these get it too.
        const int rate = espeak.sampleRate();
        pcm.insert(pcm.begin(), std::size_t(rate) * kClipLeadMs / 1000, int16_t(0));
        pcm.insert(pcm.end(), std::size_t(rate) * kClipTailMs / 1000, int16_t(0));
        const QString wav = scratch.filePath(key + QStringLiteral(".wav"));
        QFile wavFile(wav);
        if (!wavFile.open(QIODevice::WriteOnly) || wavFile.write(wavBytes(pcm, espeak.sampleRate())) < 0)
            return 1;
        wavFile.close();
        if (!encodeMp3(encoder, wav, outDir + QLatin1Char('/') + key + QStringLiteral(".mp3"))) {
            std::fprintf(stderr, "clip-render: %s could not encode %s\n", qPrintable(encoder), qPrintable(key));
            return 1;
        }
        manifest.insert(key, text);
    }
    QFile manifestFile(outDir + QStringLiteral("/_manifest.json"));
    if (!manifestFile.open(QIODevice::WriteOnly))
        return 1;
    manifestFile.write(QJsonDocument(manifest).toJson(QJsonDocument::Indented));
    return 0;
}
