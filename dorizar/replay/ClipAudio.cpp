#include "replay/ClipAudio.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace veltrane {

namespace {

// Notes are short; a file past this is no voice note of ours and is not read whole.
constexpr qint64 kClipWavReadLimit = 256LL << 20;

quint32 clipWavLe32(const char* at)
{
    return qFromLittleEndian<quint32>(at);
}

quint16 clipWavLe16(const char* at)
{
    return qFromLittleEndian<quint16>(at);
}

// std::lround without the library call or a branch: half away from zero.
int32_t clipRound(double v)
{
    return int32_t(v + std::copysign(0.5, v));
}

} // namespace

bool readWavMono16(const QString& path, std::vector<int16_t>& out, int* sampleRate)
{
    out.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kClipWavReadLimit)
        return false;
    const QByteArray bytes = file.readAll();
    const qint64 size = bytes.size();
    const char* data = bytes.constData();
    if (size < 20 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return false;
    int channels = 0;
    quint32 rate = 0;
    int bits = 0;
    qint64 at = 12;
    while (at + 8 <= size) {
        const char* id = data + at;
        const quint32 chunkSize = clipWavLe32(data + at + 4);
        const qint64 body = at + 8;
        if (std::memcmp(id, "fmt ", 4) == 0 && chunkSize >= 16 && body + 16 <= size) {
            if (clipWavLe16(data + body) != 1)
                return false;
            channels = clipWavLe16(data + body + 2);
            rate = clipWavLe32(data + body + 4);
            bits = clipWavLe16(data + body + 14);
        } else if (std::memcmp(id, "data", 4) == 0) {
            if ((channels != 1 && channels != 2) || bits != 16 || rate == 0
                || rate > quint32(std::numeric_limits<int>::max()))
                return false;
            const qint64 rest = size - body;
            const qint64 length = (chunkSize == 0 || chunkSize == 0xFFFFFFFFu || chunkSize > rest) ? rest : chunkSize;
            const qint64 frames = length / (channels * 2);
            out.resize(size_t(frames));
            const char* samples = data + body;
            if (channels == 1) {
                qFromLittleEndian<qint16>(samples, frames, out.data());
            } else {
                for (qint64 f = 0; f < frames; ++f) {
                    const int sum = qFromLittleEndian<qint16>(samples + 4 * f) + qFromLittleEndian<qint16>(samples + 4 * f + 2);
                    out[size_t(f)] = int16_t(sum / 2);  // toward zero
                }
            }
            if (sampleRate)
                *sampleRate = int(rate);
            return true;
        }
        const qint64 next = body + qint64(chunkSize) + (chunkSize & 1u);
        if (next > size)
            return false;
        at = next;
    }
    return false;
}

std::vector<int16_t> mixClipAudio(const QList<VoiceNoteMark>& notes, qint64 startMs, double speed, qint64 durationMs,
                                  int sampleRate, int* mixedCount)
{
    if (mixedCount)
        *mixedCount = 0;
    // 64-bit product: a long clip at a high rate cannot wrap.
    const qint64 total = durationMs > 0 && sampleRate > 0 ? qint64(sampleRate) * durationMs / 1000 : 0;
    if (total < 1 || !std::isfinite(speed) || speed <= 0)
        return {};
    const qint64 spanEnd = startMs + std::llround(double(durationMs) * speed);

    // Each readable note: where it starts on the clip, how many clip samples it covers,
    // its samples with the last repeated once so interpolation never reads past the end.
    // Positions in the note are kept as exact fractions of whole samples (rates are whole
    // numbers), so stepping through them adds no rounding drift.
    struct PlacedNote {
        qint64 offset = 0;
        qint64 length = 0;
        qint64 fileRate = 0;
        std::vector<int16_t> samples;
    };
    std::vector<PlacedNote> placed;
    for (const VoiceNoteMark& note : notes) {
        if (note.tMs < startMs || note.tMs >= spanEnd)
            continue;
        PlacedNote p;
        int fileRate = 0;
        if (!readWavMono16(note.path, p.samples, &fileRate) || p.samples.empty())
            continue;
        if (mixedCount)
            ++*mixedCount;
        p.offset = std::llround(double(note.tMs - startMs) / speed / 1000.0 * sampleRate);
        p.fileRate = fileRate;
        // The first d whose position d x fileRate / sampleRate is past the last sample.
        const auto count = qint64(p.samples.size());
        const qint64 end = (count * sampleRate + p.fileRate - 1) / p.fileRate;
        p.length = std::min(end, total - p.offset);
        if (p.length <= 0)
            continue;
        p.samples.push_back(p.samples.back());
        placed.push_back(std::move(p));
    }

    // Summed a block at a time in a small buffer, then clamped into the result.
    constexpr qint64 kBlock = 16384;
    std::vector<int16_t> result(static_cast<size_t>(total));
    std::vector<int32_t> block(static_cast<size_t>(kBlock));
    for (qint64 from = 0; from < total; from += kBlock) {
        const qint64 to = std::min(total, from + kBlock);
        const auto overlaps = [from, to](const PlacedNote& p) { return p.offset < to && p.offset + p.length > from; };
        if (std::none_of(placed.begin(), placed.end(), overlaps))
            continue;  // silence: the result is already zero there
        std::fill(block.begin(), block.end(), 0);
        for (const PlacedNote& p : placed) {
            const qint64 first = std::max(from, p.offset);
            const qint64 stop = std::min(to, p.offset + p.length);
            if (first >= stop)
                continue;
            const int16_t* s = p.samples.data();
            const qint64 whole = p.fileRate / sampleRate;
            const qint64 part = p.fileRate % sampleRate;
            const qint64 start = (first - p.offset) * p.fileRate;
            qint64 i = start / sampleRate;
            qint64 rem = start % sampleRate;
            const double perRem = 1.0 / double(sampleRate);
            for (qint64 at = first; at < stop; ++at) {
                const double a = s[i];
                block[size_t(at - from)] += clipRound(a + (double(s[i + 1]) - a) * (double(rem) * perRem));
                i += whole;
                rem += part;
                if (rem >= sampleRate) {
                    rem -= sampleRate;
                    ++i;
                }
            }
        }
        // min/max rather than clamp: the compiler turns this loop into vector code.
        int16_t* out = result.data() + from;
        const int32_t* sums = block.data();
        for (qint64 k = 0; k < to - from; ++k)
            out[k] = int16_t(std::min<int32_t>(std::max<int32_t>(sums[k], -32768), 32767));
    }
    return result;
}

} // namespace veltrane
