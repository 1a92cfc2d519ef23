#include "services/BoundedInflate.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace veltrane {

namespace {

constexpr int kBoundedInflateWindowBits = 15 + 32;  // zlib or gzip header, detected by zlib
constexpr int kRawInflateWindowBits = -15;
constexpr qsizetype kBoundedInflateChunk = 16384;

QByteArray inflateWithWindow(int windowBits, QByteArrayView compressed, qsizetype limit, InflateOutcome* outcome)
{
    const auto finish = [outcome](InflateOutcome reached, QByteArray out) {
        if (outcome)
            *outcome = reached;
        return reached == InflateOutcome::Inflated ? out : QByteArray();
    };
    if (compressed.isEmpty() || compressed.size() > qsizetype(std::numeric_limits<uInt>::max()))
        return finish(InflateOutcome::Damaged, {});
    z_stream stream{};
    if (inflateInit2(&stream, windowBits) != Z_OK)
        return finish(InflateOutcome::Damaged, {});
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());

    QByteArray out;
    int result = Z_OK;
    while (result == Z_OK && out.size() <= limit) {
        const qsizetype written = out.size();
        // Never more than one byte past the limit, whatever the stream holds.
        const qsizetype room = std::min(kBoundedInflateChunk, limit + 1 - written);
        out.resize(written + room);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + written);
        stream.avail_out = static_cast<uInt>(room);
        result = inflate(&stream, Z_NO_FLUSH);
        out.resize(written + room - stream.avail_out);
        // Input used up without the end of the stream: it was cut short.
        if (result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)
            result = Z_DATA_ERROR;
    }
    inflateEnd(&stream);
    if (out.size() > limit)
        return finish(InflateOutcome::OverLimit, {});
    return finish(result == Z_STREAM_END ? InflateOutcome::Inflated : InflateOutcome::Damaged, std::move(out));
}

} // namespace

QByteArray inflateBounded(QByteArrayView compressed, qsizetype limit, InflateOutcome* outcome)
{
    return inflateWithWindow(kBoundedInflateWindowBits, compressed, limit, outcome);
}

QByteArray inflateRawBounded(QByteArrayView compressed, qsizetype limit, InflateOutcome* outcome)
{
    return inflateWithWindow(kRawInflateWindowBits, compressed, limit, outcome);
}

} // namespace veltrane
