/*
 * Builds voice packs, WAV tones and PNG images byte by byte in memory and serves them by path.
 * voiceReply() answers the pack files, the audio and the chart, while voicePackIndex() is called
 * apart from it. Both get their packs from voicePackBytes(), which makes a tone for each clip
 * name, joins them with buildVoicePack() and keeps the result, so the hash in the index covers the
 * same bytes the download sends. That cache, behind a mutex, is the only state kept between calls.
 */
#include "VoiceReplies.h"

#include "MediaReplies.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QMutex>
#include <QJsonDocument>

#include <cmath>
#include <map>
#include <numbers>

namespace veltrane::standin {
namespace {

// Codes must have two letters, as voiceReply() cuts just two characters from the path before it
// looks here. The index walks the same list, so a code added here is both indexed and served.
const QStringList kPackLanguages{QStringLiteral("zh"), QStringLiteral("ko"), QStringLiteral("es"),
                                 QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("ja"),
                                 QStringLiteral("pt"), QStringLiteral("it"), QStringLiteral("ar")};

void appendLe(QByteArray& out, quint32 value, int bytes)
{
    // Low byte first, as RIFF needs: 0x0102 over two bytes goes out as 02 01.
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

void appendBe32(QByteArray& out, quint32 value)
{
    for (int i = 3; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xff));
}

void appendPngChunk(QByteArray& png, const char* type, const QByteArray& data)
{
    // The length counts the data alone, while the CRC covers type and data.
    appendBe32(png, quint32(data.size()));
    const QByteArray typed = QByteArray(type) + data;
    png.append(typed);
    appendBe32(png, zipCrc32(typed));  // PNG and zip share the ISO 3309 CRC
}

}  // namespace

QStringList voicePackClipNames(const QString& lang)
{
    // Gives 113 names, 100 + 9 + 4. Their order matters: voicePackBytes() takes each clip's pitch
    // from its place in the list.
    QStringList names;
    for (int n = 0; n < 100; ++n)
        names.append(QStringLiteral("%1_num_%2").arg(lang, QString::number(n).rightJustified(2, QLatin1Char('0'))));
    for (int d = 1; d < 10; ++d)
        names.append(QStringLiteral("%1_num_oh_%2").arg(lang, QString::number(d)));
    for (const char* word : {"hundred", "thousand", "point", "minus"})
        names.append(QStringLiteral("%1_num_%2").arg(lang, QLatin1String(word)));
    return names;
}

QByteArray toneWav(double hz, int milliseconds, int rate)
{
    // At the default rate 180 ms gives 22050 * 180 / 1000 = 3969 samples, or 7938 data bytes after
    // a 44-byte header. The RIFF size leaves out its own first 8 bytes, hence 36 plus the data.
    const int samples = rate * milliseconds / 1000;
    QByteArray wav;
    wav.append("RIFF");
    appendLe(wav, quint32(36 + samples * 2), 4);
    wav.append("WAVEfmt ");
    appendLe(wav, 16, 4);
    appendLe(wav, 1, 2);
    appendLe(wav, 1, 2);
    appendLe(wav, quint32(rate), 4);
    appendLe(wav, quint32(rate * 2), 4);
    appendLe(wav, 2, 2);
    appendLe(wav, 16, 2);
    wav.append("data");
    appendLe(wav, quint32(samples * 2), 4);
    for (int i = 0; i < samples; ++i) {
        const double value = 0.3 * std::sin(2.0 * std::numbers::pi * hz * double(i) / double(rate));
        // At 0.3 of full scale the peak is about 9830. Going through quint16 keeps the
        // two's-complement bits of a negative sample.
        appendLe(wav, quint32(quint16(qint16(std::lround(value * 32767.0)))), 2);
    }
    return wav;
}

QByteArray buildVoicePack(const QString& lang, const QList<QPair<QString, QByteArray>>& clips)
{
    // Names and bytes are added in one loop because the header holds sizes but no offsets: a
    // reader finds a clip by adding up the sizes before it.
    QJsonArray files;
    QByteArray body;
    for (const auto& [name, bytes] : clips) {
        files.append(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("size"), double(bytes.size())}});
        body.append(bytes);
    }
    const QJsonObject header{{QStringLiteral("lang"), lang}, {QStringLiteral("files"), files}};
    // Compact JSON holds no raw line break, so the first newline after the SVPK1 line ends the
    // header.
    return QByteArray("SVPK1\n") + QJsonDocument(header).toJson(QJsonDocument::Compact) + '\n' + body;
}

const QByteArray& voicePackBytes(const QString& lang)
{
    // Answers are made on several threads; each pack is built once.
    static QMutex mutex;
    static std::map<QString, QByteArray> packs;
    // Held through the build, so a second caller waits for the finished pack. The returned
    // reference outlives the lock because std::map does not move its nodes and nothing is erased
    // here.
    const QMutexLocker locker(&mutex);
    auto it = packs.find(lang);
    if (it == packs.end()) {
        QList<QPair<QString, QByteArray>> clips;
        const QStringList names = voicePackClipNames(lang);
        // The pitch rises 7 Hz a clip, from 220 Hz at index 0 to 1004 Hz at index 112.
        for (qsizetype i = 0; i < names.size(); ++i)
            clips.append({names.at(i) + QStringLiteral(".mp3"), toneWav(220.0 + 7.0 * double(i), 180)});
        it = packs.emplace(lang, buildVoicePack(lang, clips)).first;
    }
    return it->second;
}

QJsonObject voicePackIndex()
{
    QJsonObject packs;
    for (const QString& lang : kPackLanguages) {
        const QByteArray& bytes = voicePackBytes(lang);
        packs.insert(lang, QJsonObject{{QStringLiteral("sha256"), QString::fromLatin1(QCryptographicHash::hash(
                                                                      bytes, QCryptographicHash::Sha256)
                                                                      .toHex())},
                                       {QStringLiteral("url"), QLatin1String(kVoicePackPrefix) + lang +
                                                                   QStringLiteral(".svpk")}});
    }
    return {{QStringLiteral("packs"), packs}};
}

QByteArray chartPng(int width, int height, quint32 seed)
{
    QByteArray raw;
    raw.reserve((width * 3 + 1) * height);
    quint32 state = seed ? seed : 1;
    int line = height / 2;
    QList<int> path;
    for (int x = 0; x < width; ++x) {
        state = state * 1664525u + 1013904223u;
        // The top byte modulo 5, less 2, moves the line by -2 to 2 pixels a column. The clamp
        // needs a height of at least 9; at 320 the line stays within 4 and 315.
        line = std::clamp(line + int((state >> 24) % 5) - 2, 4, height - 5);
        path.append(line);
    }
    const int wall = height / 3;
    for (int y = 0; y < height; ++y) {
        // Each PNG row starts with a filter byte, 0 for none, hence the + 1 in the reserve above.
        raw.append(char(0));
        for (int x = 0; x < width; ++x) {
            const bool price = std::abs(path.at(x) - y) <= 1;
            const bool wallLine = y == wall;
            const quint8 r = price ? 240 : wallLine ? 255 : 12;
            const quint8 g = price ? 240 : wallLine ? 107 : 12;
            const quint8 b = price ? 240 : wallLine ? 53 : 16;
            raw.append(char(r)).append(char(g)).append(char(b));
        }
    }
    QByteArray ihdr;
    appendBe32(ihdr, quint32(width));
    appendBe32(ihdr, quint32(height));
    // 8 bits a channel, colour type 2 (RGB), then deflate, the standard filter set and no
    // interlacing.
    ihdr.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendPngChunk(png, "IHDR", ihdr);
    appendPngChunk(png, "IDAT", qCompress(raw).mid(4));  // qCompress puts the length before the zlib stream
    appendPngChunk(png, "IEND", QByteArray());
    return png;
}

std::optional<HttpReply> voiceReply(const HttpRequest& request, qint64 nowMs)
{
    if (request.method != "GET" && request.method != "HEAD")
        return std::nullopt;
    const QString path = request.path();
    const auto bytes = [](const char* type, const QByteArray& body) {
        HttpReply reply;
        reply.headers.emplaceBack("Content-Type", type);
        reply.body = body;
        return reply;
    };
    if (path.startsWith(QLatin1String(kVoicePackPrefix)) && path.endsWith(QLatin1String(".svpk"))) {
        const QString lang = path.mid(qsizetype(qstrlen(kVoicePackPrefix)), 2);
        // The 7 is two letters and ".svpk". A name such as "dex.svpk" also yields "de" above, and
        // only the length check turns it away.
        if (!kPackLanguages.contains(lang) || path.size() != qsizetype(qstrlen(kVoicePackPrefix)) + 7)
            return HttpReply::error(404, QStringLiteral("no pack at %1").arg(path.left(200)));
        return bytes("application/octet-stream", voicePackBytes(lang));
    }
    if (path == QLatin1String(kTavrinAudioPath))
        return bytes("audio/mpeg", toneWav(330.0, 1200));
    if (path == QLatin1String(kTavrinChartPath))
        return bytes("image/png", chartPng(600, 320, quint32(nowMs / 86400000)));
    // The chart above is seeded with the UTC day number, so its picture changes once a day. Other
    // paths, the pack index among them, get no answer here.
    return std::nullopt;
}

}  // namespace veltrane::standin
