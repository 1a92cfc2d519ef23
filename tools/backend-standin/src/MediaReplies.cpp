#include "MediaReplies.h"

#include <QCryptographicHash>
#include <QJsonObject>

#include <cmath>
#include <numbers>

namespace veltrane::standin {

namespace {

constexpr int kSfxSampleRate = 22050;
constexpr char kSfxManifestPath[] = "/sfx/manifest.json";
constexpr char kSfxPrefix[] = "/sfx/";

struct SfxTone {
    const char* key;
    double hz1;
    double hz2;  // 0: a steady tone
    int ms;
};

constexpr SfxTone kSfxTones[] = {
    {"order_submit", 1200, 0, 60},
    {"price_cross", 1000, 0, 90},
};

void appendLe(QByteArray& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

// 16-bit mono PCM: a sine gliding from hz1 to hz2, with 5 ms fades so it does not click.
QByteArray toneWav(const SfxTone& tone)
{
    const int samples = kSfxSampleRate * tone.ms / 1000;
    const int fade = kSfxSampleRate * 5 / 1000;
    const double hz2 = tone.hz2 > 0 ? tone.hz2 : tone.hz1;
    QByteArray pcm;
    pcm.reserve(samples * 2);
    double phase = 0.0;
    for (int i = 0; i < samples; ++i) {
        const double hz = tone.hz1 + (hz2 - tone.hz1) * double(i) / double(samples);
        phase += 2.0 * std::numbers::pi * hz / kSfxSampleRate;
        const double envelope = std::min({1.0, double(i) / fade, double(samples - 1 - i) / fade});
        appendLe(pcm, uint32_t(int16_t(std::lround(std::sin(phase) * envelope * 0.4 * 32767.0))) & 0xffff, 2);
    }
    QByteArray wav("RIFF");
    appendLe(wav, uint32_t(36 + pcm.size()), 4);
    wav.append("WAVEfmt ");
    appendLe(wav, 16, 4);
    appendLe(wav, 1, 2);  // PCM
    appendLe(wav, 1, 2);  // mono
    appendLe(wav, kSfxSampleRate, 4);
    appendLe(wav, kSfxSampleRate * 2, 4);
    appendLe(wav, 2, 2);
    appendLe(wav, 16, 2);
    wav.append("data");
    appendLe(wav, uint32_t(pcm.size()), 4);
    return wav + pcm;
}

HttpReply sfxManifestReply()
{
    QJsonObject events;
    for (const SfxCue& cue : sfxCues()) {
        events.insert(cue.key, QJsonObject{{QStringLiteral("file"), cue.file}, {QStringLiteral("sha256"), cue.sha256}});
    }
    return HttpReply::json(200, QJsonObject{{QStringLiteral("events"), events}});
}

}  // namespace

const QList<SfxCue>& sfxCues()
{
    static const QList<SfxCue> cues = [] {
        QList<SfxCue> list;
        for (const SfxTone& tone : kSfxTones) {
            const QByteArray wav = toneWav(tone);
            list.append({QString::fromLatin1(tone.key), QStringLiteral("hosted/%1.wav").arg(QLatin1String(tone.key)),
                         wav, QString::fromLatin1(QCryptographicHash::hash(wav, QCryptographicHash::Sha256).toHex())});
        }
        return list;
    }();
    return cues;
}

std::optional<HttpReply> mediaReply(const HttpRequest& request, Market&)
{
    const QString path = request.path();
    if (path == QLatin1String(kSfxManifestPath))
        return sfxManifestReply();
    if (path.startsWith(QLatin1String(kSfxPrefix))) {
        const QString file = path.mid(int(std::char_traits<char>::length(kSfxPrefix)));
        for (const SfxCue& cue : sfxCues()) {
            if (cue.file == file) {
                HttpReply reply;
                reply.headers.emplaceBack("Content-Type", "audio/wav");
                reply.body = cue.wav;
                return reply;
            }
        }
    }
    return std::nullopt;
}

}  // namespace veltrane::standin
