/*
 * Answers requests for sound cues, model downloads and the persona's feeds, choosing a branch by
 * the request's path and returning nullopt when none fits. Cues and models are synthesised in
 * memory on first use, kept in function-local statics and hashed from the very bytes that are
 * served, so a manifest and its file agree. The persona's feeds are rebuilt on each request from
 * random streams seeded with the market's seed, the request and a day or time slot. The order of
 * the draws is therefore part of the result: adding or moving one changes the text and numbers
 * that follow it.
 */
#include "MediaReplies.h"

#include "ExchangeDays.h"
#include "Instrument.h"
#include "MarketState.h"
#include "Market.h"
#include "TapeRandom.h"
#include "VoiceReplies.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <array>
#include <cstring>
#include <cmath>
#include <vector>
#include <numbers>

namespace veltrane::standin {

namespace {

constexpr int kSfxSampleRate = 22050;
constexpr char kSfxManifestPath[] = "/sfx/manifest.json";
constexpr char kSfxPrefix[] = "/sfx/";

// A row here is all a cue needs: the key becomes the manifest's event name and the file name, and
// the WAV, its hash and its path follow from the row.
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

// Writes the low `bytes` bytes of value, lowest first, as WAV, zip and GGUF all store their
// numbers. 0x0102 in 2 bytes becomes 02 01. `bytes` must not exceed 4, the width of value.
void appendLe(QByteArray& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

// 16-bit mono PCM: a sine gliding from hz1 to hz2, with 5 ms fades so it does not click.
QByteArray toneWav(const SfxTone& tone)
{
    // Integer division drops a part sample: 60 ms gives 1323 samples, 90 ms gives 1984 (from
    // 1984.5), and the 5 ms fade is 110.
    const int samples = kSfxSampleRate * tone.ms / 1000;
    const int fade = kSfxSampleRate * 5 / 1000;
    const double hz2 = tone.hz2 > 0 ? tone.hz2 : tone.hz1;
    QByteArray pcm;
    pcm.reserve(samples * 2);
    // The phase is summed step by step rather than computed as time times frequency, so the wave
    // stays continuous while the pitch glides.
    double phase = 0.0;
    for (int i = 0; i < samples; ++i) {
        const double hz = tone.hz1 + (hz2 - tone.hz1) * double(i) / double(samples);
        phase += 2.0 * std::numbers::pi * hz / kSfxSampleRate;
        // The smallest of full level, fade-in and fade-out wins. Sample 0 and the last sample come
        // out at exactly zero, sample 55 at half level, and a tone shorter than two fades would
        // simply peak lower.
        const double envelope = std::min({1.0, double(i) / fade, double(samples - 1 - i) / fade});
        // The peak is 0.4 of full scale, about 13107, well inside int16_t. Going through int16_t
        // first keeps the two's complement pattern of negative samples: -1 is written as ff ff.
        appendLe(pcm, uint32_t(int16_t(std::lround(std::sin(phase) * envelope * 0.4 * 32767.0))) & 0xffff, 2);
    }
    QByteArray wav("RIFF");
    // The RIFF size leaves out its own 8 leading bytes: 44 header bytes less 8 is 36, plus the
    // samples. A 60 ms tone has 2646 bytes of samples, so the field holds 2682.
    appendLe(wav, uint32_t(36 + pcm.size()), 4);
    wav.append("WAVEfmt ");
    // Length of the format fields that follow, up to the "data" tag.
    appendLe(wav, 16, 4);
    appendLe(wav, 1, 2);  // PCM
    appendLe(wav, 1, 2);  // mono
    appendLe(wav, kSfxSampleRate, 4);
    // Bytes per second, then bytes per sample frame, then bits per sample. All three follow from
    // 16-bit mono and must change together with it.
    appendLe(wav, kSfxSampleRate * 2, 4);
    appendLe(wav, 2, 2);
    appendLe(wav, 16, 2);
    wav.append("data");
    appendLe(wav, uint32_t(pcm.size()), 4);
    return wav + pcm;
}

// The file paths are relative to kSfxPrefix, which is what mediaReply strips before it looks a cue
// up.
HttpReply sfxManifestReply()
{
    QJsonObject events;
    for (const SfxCue& cue : sfxCues()) {
        events.insert(cue.key, QJsonObject{{QStringLiteral("file"), cue.file}, {QStringLiteral("sha256"), cue.sha256}});
    }
    return HttpReply::json(200, QJsonObject{{QStringLiteral("events"), events}});
}

constexpr char kPersonaTodayPath[] = "/live/tavrin/today";
constexpr char kPersonaStatementsPath[] = "/live/corvane";

struct PersonaLine {
    const char* lang;
    const char* held;   // %1 symbol, %2 price
    const char* broke;
};

// The "en" row must stay: the receipt's "line" field is read back from the finished object under
// that key. Both texts of a row need %1 and %2, as the same two arguments fill whichever is
// chosen.
constexpr PersonaLine kPersonaLines[] = {
    {"en", "%1 leaned on the wall at %2 and it held. Patience paid.", "%1 pushed through the wall at %2. It broke, so I stepped aside."},
    {"de", "%1 hat die Wand bei %2 getestet, und sie hat gehalten.", "%1 ist bei %2 durch die Wand gegangen. Sie ist gebrochen."},
    {"fr", "%1 a testé le mur à %2 et il a tenu.", "%1 a percé le mur à %2. Il a cédé."},
    {"es", "%1 probó el muro en %2 y aguantó.", "%1 atravesó el muro en %2. Se rompió."},
    {"it", "%1 ha testato il muro a %2 e ha tenuto.", "%1 ha sfondato il muro a %2. Ha ceduto."},
    {"pt", "%1 testou a parede em %2 e ela segurou.", "%1 rompeu a parede em %2. Ela cedeu."},
    {"ja", "%1は%2の壁を試し、壁は持ちこたえました。", "%1は%2の壁を突破しました。壁は崩れました。"},
    {"zh", "%1在%2测试了墙位，墙位守住了。", "%1在%2突破了墙位，墙位失守。"},
    {"ko", "%1이(가) %2의 벽을 시험했고 벽은 버텼습니다.", "%1이(가) %2의 벽을 뚫었습니다. 벽이 무너졌습니다."},
    {"ar", "اختبر %1 الجدار عند %2 وصمد.", "اخترق %1 الجدار عند %2 فانكسر."},
};

// Builds the receipt of the session before the market's current UTC date. The draws come in a
// fixed order: side, outcome, distance, minute.
HttpReply personaTodayReply(const HttpRequest& request, Market& market)
{
    const QDate session = openDayBefore(QDateTime::fromMSecsSinceEpoch(market.nowMs(), Qt::UTC).date());
    // The session's day number goes into the seed, so the receipt belongs to the session and not
    // to the moment of asking.
    TapeRandom random = requestRandom(market.seed(), request, uint64_t(session.toJulianDay()));
    const Instrument es = instrumentFor(QStringLiteral("ES"));
    const bool put = random.uniform() < 0.5;
    const bool held = random.uniform() < 0.6;
    // A wall a percent or so from where ES last closed, on its 5-point strikes.
    const double close = lastCloseOf(es.key, market.seed(), market.nowMs());
    // A put wall lies below the close and a call wall above it, 0.4 to 1.4 percent away before
    // rounding. With a close of 6000, a put and a draw of 0.5, 6000 * 0.991 = 5946, which rounds
    // to the strike 5945.
    const double price = std::round(close * (1.0 + (put ? -1.0 : 1.0) * (0.004 + 0.01 * random.uniform())) / 5.0) * 5.0;
    // Minutes since midnight, from 585 (09:45) to 944 (15:44), as below(n) stays under n.
    const int minute = 9 * 60 + 45 + int(random.below(6 * 60));
    const QString priceText = QString::number(price, 'f', 2);
    QJsonObject lines;
    for (const PersonaLine& line : kPersonaLines) {
        // The texts are UTF-8, so reading them as Latin-1 would garble the accented and non-Latin
        // ones. The two-argument arg() fills both places in one pass, so nothing inside the symbol
        // is taken for a place marker.
        lines.insert(QLatin1String(line.lang),
                     QString::fromUtf8(held ? line.held : line.broke).arg(es.key, priceText));
    }
    return HttpReply::json(
        200, QJsonObject{{QStringLiteral("receipt"),
                          QJsonObject{{QStringLiteral("date"), session.toString(Qt::ISODate)},
                                      {QStringLiteral("symbol"), es.key},
                                      {QStringLiteral("wall"), put ? QStringLiteral("put") : QStringLiteral("call")},
                                      {QStringLiteral("price"), price},
                                      {QStringLiteral("time_et"), QStringLiteral("%1:%2")
                                                                      .arg(QString::number(minute / 60).rightJustified(2, QLatin1Char('0')),
                                                                           QString::number(minute % 60).rightJustified(2, QLatin1Char('0')))},
                                      {QStringLiteral("held"), held},
                                      {QStringLiteral("lines"), lines},
                                      {QStringLiteral("line"), lines.value(QStringLiteral("en"))},
                                      {QStringLiteral("audio"), QLatin1String(kTavrinAudioPath)},
                                      {QStringLiteral("chart"), QLatin1String(kTavrinChartPath)}}}});
}

// Most statements are marked to be spoken; the long ones carry one market sentence among
// small talk, so the narration has a sentence to pick.
// The invented persona's own plain voice, modelled on no one.
constexpr const char* kStatementOpenings[] = {
    "Back from the council session in the capital, where the hall was full and the questions were sharp.",
    "Spent the morning with the regional governors going through the budget line by line, and the numbers are "
    "clearer now.",
    "Long call this morning with trade ministers from three partners; progress, and more talks on Thursday.",
};
// Each line needs its %1, which takes a whole figure from 10 to 50 whatever the unit, percent or
// basis points.
constexpr const char* kStatementMarketLines[] = {
    "We will put a %1 percent tariff on steel and aluminum coming in from China, starting Monday.",
    "The Fed must cut interest rates now, by at least %1 basis points, or the economy will suffer badly.",
    "Oil prices are far too high and OPEC should pump %1 percent more, and fast!",
    "Our chip makers will be protected with a %1 percent tax on semiconductor imports.",
};
constexpr const char* kStatementClosings[] = {
    "Thanks to everyone who came out to the hall.",
    "Details follow in the office's notice tomorrow.",
    "More on this at the briefing next week.",
};
constexpr const char* kStatementAsides[] = {
    "Congratulations to the river crews on the new bridge.",
    "A good evening at the harvest fair.",
};
constexpr double kStatementSpokenShare = 0.75;

// The table's length is deduced from the array, so a row can be added without touching a count,
// though that shifts which rows existing seeds pick. The reference points into the static table.
template <typename T, size_t N>
const T& statementPick(TapeRandom& random, const T (&table)[N])
{
    return table[random.below(int64_t(N))];
}

HttpReply personaStatementsReply(const HttpRequest& request, Market& market)
{
    // One statement every twenty minutes, each drawn from its own slot.
    constexpr int64_t slotMs = 20 * 60'000;
    // Slots are counted from the epoch, so their borders don't depend on when the program started.
    // The loop walks back from the current slot, which gives the newest statement first.
    const int64_t newest = market.nowMs() / slotMs;
    QJsonArray statements;
    for (int64_t slot = newest; slot > newest - kPersonaStatements; --slot) {
        TapeRandom random = requestRandom(market.seed(), request, uint64_t(slot));
        const bool spoken = random.uniform() < kStatementSpokenShare;
        // The aside is drawn even when a spoken text then replaces it. That draw moves the stream
        // on, so skipping it for spoken statements would change their figures and sentences.
        QString text = QString::fromLatin1(statementPick(random, kStatementAsides));
        if (spoken) {
            const QString figure = QString::number(10 + random.below(41));
            text = QStringLiteral("%1 %2 %3")
                       .arg(QLatin1String(statementPick(random, kStatementOpenings)),
                            QString::fromLatin1(statementPick(random, kStatementMarketLines)).arg(figure),
                            QLatin1String(statementPick(random, kStatementClosings)));
        }
        // The drawn moment lies inside the slot, which for the current slot can still be ahead of
        // the clock. The min below then reports the present time, so no statement is dated in the
        // future.
        const int64_t createdMs = slot * slotMs + int64_t(random.below(slotMs));
        // The id comes from the slot number alone, so a statement keeps its id from one request to
        // the next while it moves down the list.
        statements.append(QJsonObject{
            {QStringLiteral("id"), QStringLiteral("st-%1").arg(slot)},
            {QStringLiteral("text"), text},
            {QStringLiteral("tier"), spoken ? QStringLiteral("SPEAK") : QStringLiteral("SCROLL")},
            {QStringLiteral("createdAt"),
             QDateTime::fromMSecsSinceEpoch(std::min(createdMs, market.nowMs()), Qt::UTC).toString(Qt::ISODateWithMs)}});
    }
    return HttpReply::json(200, QJsonObject{{QStringLiteral("statements"), statements}});
}

constexpr char kSquawkManifestPath[] = "/models/squawk/manifest.json";
constexpr char kSquawkPrefix[] = "/models/squawk/";
constexpr char kLlmManifestPath[] = "/models/llm/manifest.json";
constexpr char kLlmPrefix[] = "/models/llm/";

// The name is the full path inside the archive, with '/' between folder and file.
struct ZipEntry {
    QByteArray name;
    QByteArray data;
};

// One entry's local header, deflated data and central record; sizes below 4 GiB.
QByteArray zipArchive(const std::vector<ZipEntry>& entries)
{
    // Two buffers grow side by side because zip puts the central directory after all the entries,
    // while its records need offsets known only as the entries are written.
    QByteArray archive;
    QByteArray directory;
    for (const ZipEntry& entry : entries) {
        // qCompress gives a length prefix and a zlib stream; zip wants the raw deflate inside it.
        const QByteArray zlib = qCompress(entry.data, 9);
        // Skips 6 bytes in front (4 of length, 2 of zlib header) and drops the 4-byte Adler-32
        // checksum at the end, hence size - 10. A 30-byte result leaves 20 bytes of deflate.
        const QByteArray deflated = zlib.mid(6, zlib.size() - 10);
        // The checksum covers the data before compression, as an unpacker checks it after
        // inflating.
        const quint32 crc = zipCrc32(entry.data);
        // These 26 bytes are the same in the local header and the central record. Writing both
        // through one lambda keeps them from drifting apart.
        const auto common = [&](QByteArray& out) {
            appendLe(out, 20, 2);      // version needed
            appendLe(out, 0, 2);       // flags
            appendLe(out, 8, 2);       // deflate
            appendLe(out, 0, 2);       // time
            // Packed as year since 1980, month and day: 1 << 5 | 1 is 0x21. A fixed date keeps the
            // clock out of the archive's bytes and so out of its SHA-256.
            appendLe(out, 0x21, 2);    // 1980-01-01
            appendLe(out, crc, 4);
            appendLe(out, uint32_t(deflated.size()), 4);
            appendLe(out, uint32_t(entry.data.size()), 4);
            appendLe(out, uint32_t(entry.name.size()), 2);
            appendLe(out, 0, 2);       // extra
        };
        // Must be read before the local header is appended, as the central record points at the
        // header's first byte.
        const uint32_t offset = uint32_t(archive.size());
        appendLe(archive, 0x04034b50, 4);
        common(archive);
        archive += entry.name;
        archive += deflated;
        appendLe(directory, 0x02014b50, 4);
        appendLe(directory, 20, 2);  // made by
        common(directory);
        appendLe(directory, 0, 2);   // comment
        appendLe(directory, 0, 2);   // disk
        appendLe(directory, 0, 2);   // internal attributes
        appendLe(directory, 0, 4);   // external attributes
        appendLe(directory, offset, 4);
        directory += entry.name;
    }
    // Taken before the directory is appended, for the same reason: the end record must give where
    // the directory starts.
    const uint32_t directoryOffset = uint32_t(archive.size());
    archive += directory;
    appendLe(archive, 0x06054b50, 4);
    // This disk's number and the directory's disk, both 0 for an archive in one piece. The entry
    // count is then written twice, for this disk and in total.
    appendLe(archive, 0, 2);
    appendLe(archive, 0, 2);
    appendLe(archive, uint32_t(entries.size()), 2);
    appendLe(archive, uint32_t(entries.size()), 2);
    appendLe(archive, uint32_t(directory.size()), 4);
    appendLe(archive, directoryOffset, 4);
    appendLe(archive, 0, 2);
    return archive;
}

HostedModel hostedModel(const QString& name, QByteArray bytes)
{
    // The hash must be taken before the bytes are moved into the result on the next line, or it
    // would cover an emptied array.
    const QString sha = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    return {name, std::move(bytes), sha};
}

// nameKey is the field the name goes under, as the two manifests differ only in that. The size is
// that of the served file, so for the voice it is the zip's and not the unpacked folder's.
HttpReply modelManifestReply(const HostedModel& model, const char* nameKey)
{
    return HttpReply::json(200, QJsonObject{{QLatin1String(nameKey), model.name},
                                            {QStringLiteral("sha256"), model.sha256},
                                            {QStringLiteral("bytes"), double(model.bytes.size())}});
}

HttpReply modelFileReply(const HostedModel& model)
{
    HttpReply reply;
    reply.headers.emplaceBack("Content-Type", "application/octet-stream");
    reply.body = model.bytes;
    return reply;
}

}  // namespace

// The complement on entry and exit lets a checksum be continued: zipCrc32(b, zipCrc32(a)) equals
// the checksum of a followed by b. Empty input returns crc unchanged.
quint32 zipCrc32(const QByteArray& bytes, quint32 crc)
{
    // Entry i is the effect of shifting byte i through the register bit by bit, lowest bit first,
    // so the loop below takes one lookup per byte instead of eight steps.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> entries{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            entries[i] = c;
        }
        return entries;
    }();
    crc = ~crc;
    for (const char byte : bytes)
        crc = table[(crc ^ quint8(byte)) & 0xff] ^ (crc >> 8);
    return ~crc;
}

const HostedModel& squawkArchive()
{
    // Built on the first call, which compresses over 100 MiB of zeros, and kept until the program
    // ends, so the returned reference stays valid. Zeros deflate about a thousandfold: the folder
    // passes the size floor unpacked while the zip is only some 100 KB.
    static const HostedModel archive = [] {
        const QByteArray folder = QByteArray(kSquawkModelFolder) + '/';
        QByteArray tokens;
        const char* symbols[] = {"_", "^", "$", " ", "!", ",", "-", ".", "?", "a", "b", "d", "e", "f", "h", "i", "j", "k"};
        int id = 0;
        // One "symbol id" line per symbol, numbered by position from 0, so "a" gives "a 9".
        // Reordering the list renumbers the symbols.
        for (const char* symbol : symbols)
            tokens += QByteArray(symbol) + ' ' + QByteArray::number(id++) + '\n';
        const QByteArray config = R"({"audio":{"sample_rate":22050},"num_speakers":1,"espeak":{"voice":"en-us"}})";
        return hostedModel(QStringLiteral("vits-piper-en_US-libritts-high.zip"),
                           zipArchive({{folder + "tokens.txt", tokens},
                                       {folder + "en_US-libritts-high.onnx.json", config},
                                       {folder + "en_US-libritts-high.onnx", QByteArray(kSquawkModelBytes, '\0')}}));
    }();
    return archive;
}

const HostedModel& llmModelFile()
{
    static const HostedModel model = [] {
        // A GGUF header (version 3, no tensors, no metadata) and zero padding.
        QByteArray bytes("GGUF");
        appendLe(bytes, 3, 4);
        // The tensor count and the metadata count are 64-bit, and appendLe writes at most 4 bytes,
        // so each takes two zero words. With the magic and version the header is 24 bytes.
        appendLe(bytes, 0, 4);
        appendLe(bytes, 0, 4);
        appendLe(bytes, 0, 4);
        appendLe(bytes, 0, 4);
        // Subtracting what is already written makes the file exactly kLlmModelBytes long. Unlike
        // the zipped voice, it is held in memory at full size.
        bytes.append(QByteArray(kLlmModelBytes - bytes.size(), '\0'));
        return hostedModel(QStringLiteral("veltrane-assistant-q4.gguf"), std::move(bytes));
    }();
    return model;
}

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

// Matches exact documents first, then files under a prefix. nullopt means that no branch knew the
// path, which includes an unknown file name under one of the prefixes.
std::optional<HttpReply> mediaReply(const HttpRequest& request, Market& market)
{
    const QString path = request.path();
    if (path == QLatin1String(kSfxManifestPath))
        return sfxManifestReply();
    if (path == QLatin1String(kVoicePacksPath))
        return HttpReply::json(200, voicePackIndex());
    if (path == QLatin1String(kPersonaTodayPath))
        return personaTodayReply(request, market);
    if (std::optional<HttpReply> voice = voiceReply(request, market.nowMs()))
        return voice;
    if (path == QLatin1String(kPersonaStatementsPath))
        return personaStatementsReply(request, market);
    // A manifest needs its model's size and hash, so the first request for it already builds the
    // whole model.
    if (path == QLatin1String(kSquawkManifestPath))
        return modelManifestReply(squawkArchive(), "archive");
    if (path == QLatin1String(kLlmManifestPath))
        return modelManifestReply(llmModelFile(), "file");
    // The models are made only once a path under their folder is asked for.
    if (path.startsWith(QLatin1String(kSquawkPrefix)) && path.mid(int(strlen(kSquawkPrefix))) == squawkArchive().name)
        return modelFileReply(squawkArchive());
    if (path.startsWith(QLatin1String(kLlmPrefix)) && path.mid(int(strlen(kLlmPrefix))) == llmModelFile().name)
        return modelFileReply(llmModelFile());
    // The name is compared with the cues in memory, so a request path never reaches the file
    // system. The manifest shares this prefix but was answered above.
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

QStringList mediaPaths()
{
    QStringList paths;
    // Kept by hand beside the branches of mediaReply: a new fixed document has to be added in both
    // places.
    for (const char* path : {kSfxManifestPath, kVoicePacksPath, kPersonaTodayPath, kPersonaStatementsPath, kSquawkManifestPath, kLlmManifestPath})
        paths << QString::fromLatin1(path);
    return paths;
}

}  // namespace veltrane::standin
