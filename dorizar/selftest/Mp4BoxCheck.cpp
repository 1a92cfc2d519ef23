/*
 * Walks the boxes of an MP4 held in memory and pulls out the movie's length and track count. The
 * file is read whole, the top-level walk steps from box to box by their sizes, and a movie box is
 * handed to a second walk over its children. Findings gather in one Mp4Boxes, whose ok flag is set
 * after the top-level walk has run to the end.
 */
#include "selftest/Mp4BoxCheck.h"

#include <QFile>
#include <QtEndian>

#include <cstdint>

namespace veltrane {

namespace {

// Big-endian fields at `at`; callers have checked that they fit.
uint32_t mp4U32(const QByteArray& bytes, qsizetype at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

uint64_t mp4U64(const QByteArray& bytes, qsizetype at)
{
    return qFromBigEndian<quint64>(bytes.constData() + at);
}

bool mp4TypeIs(const QByteArray& bytes, qsizetype at, const char* type)
{
    return bytes.mid(at + 4, 4) == type;
}

// The movie header's duration in seconds, or nothing (-1) when it does not fit its box.
double mp4HeaderSeconds(const QByteArray& bytes, qsizetype at, qsizetype size)
{
    // Version 1 of the movie header stores its times in 64 bits, which moves the scale from byte
    // 20 to 28 and the duration from 24 to 32. The size test comes first because a bare 8-byte box
    // has no version byte.
    const bool wide = size > 8 && bytes.at(at + 8) == 1;
    const qsizetype scaleAt = wide ? 28 : 20;
    const qsizetype durationAt = wide ? 32 : 24;
    if (durationAt + (wide ? 8 : 4) > size)
        return -1.0;
    const uint32_t scale = mp4U32(bytes, at + scaleAt);
    const double duration = wide ? double(mp4U64(bytes, at + durationAt)) : double(mp4U32(bytes, at + durationAt));
    // A duration of 12500 at a scale of 1000 units a second gives 12.5.
    return scale != 0 ? duration / scale : -1.0;
}

void mp4ReadMovie(const QByteArray& bytes, qsizetype at, qsizetype header, qsizetype size, Mp4Boxes& boxes)
{
    const qsizetype end = at + size;
    qsizetype child = at + header;
    while (child + 8 <= end) {
        const qsizetype childSize = qsizetype(mp4U32(bytes, child));
        // Sizes 0 and 1 end this walk too; a 0 would otherwise leave child where it is and loop
        // forever.
        if (childSize < 8 || childSize > end - child)
            return;
        if (mp4TypeIs(bytes, child, "trak"))
            ++boxes.tracks;
        else if (mp4TypeIs(bytes, child, "mvhd"))
            boxes.durationSeconds = mp4HeaderSeconds(bytes, child, childSize);
        child += childSize;
    }
}

} // namespace

Mp4Boxes readMp4Boxes(const QByteArray& bytes)
{
    Mp4Boxes boxes;
    if (bytes.size() < 16 || bytes.mid(4, 4) != "ftyp")
        return boxes;
    boxes.isMp4 = true;
    const qsizetype total = bytes.size();
    qsizetype at = 0;
    while (total - at >= 8) {
        uint64_t size = mp4U32(bytes, at);
        qsizetype header = 8;
        if (size == 1) {
            if (total - at < 16)
                return boxes;
            size = mp4U64(bytes, at + 8);
            header = 16;
        } else if (size == 0) {
            size = uint64_t(total - at);
        }
        // A box that claims more than the file holds is no box tree either.
        if (size < uint64_t(header) || size > uint64_t(total - at))
            return boxes;
        if (mp4TypeIs(bytes, at, "moov") && size >= 16)
            mp4ReadMovie(bytes, at, header, qsizetype(size), boxes);
        at += qsizetype(size);
    }
    // The early returns above skip this line, so a broken top-level box leaves ok false even when
    // a duration was already read.
    boxes.ok = boxes.durationSeconds > 0.0;
    return boxes;
}

bool checkMp4Boxes(const QString& path, double* durationSeconds, int* tracks)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const Mp4Boxes boxes = readMp4Boxes(file.readAll());
    // For a file that cannot be opened or is not an MP4 the outputs keep the caller's values; for
    // an MP4 without a movie header the duration is written as -1.
    if (boxes.isMp4) {
        if (durationSeconds)
            *durationSeconds = boxes.durationSeconds;
        if (tracks)
            *tracks = boxes.tracks;
    }
    return boxes.ok;
}

} // namespace veltrane
