/*
 * Builds MP4 files byte by byte and checks what the box reader makes of them: whether they are MP4
 * at all, whether the tree is whole, the duration and the number of tracks. Half of the cases are
 * damaged in one place each, to hold the reader to the bounds of the data. The last test checks
 * the header and samples of the generated tone WAV.
 */
#include "selftest/Mp4BoxCheck.h"

#include "selftest/ClipExportMode.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

QByteArray be32(quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    // The length is given because the bytes hold zeros, at which a plain C string would end.
    return QByteArray(bytes, 4);
}

QByteArray be64(quint64 value)
{
    char bytes[8];
    qToBigEndian(value, bytes);
    return QByteArray(bytes, 8);
}

// The size field counts its own 8 bytes of size and type: a body of 16 bytes makes a box of 24.
QByteArray box(const char* type, const QByteArray& body)
{
    return be32(quint32(8 + body.size())) + QByteArray(type) + body;
}

const QByteArray kFtyp = box("ftyp", QByteArray("isom") + be32(512) + QByteArray("isomiso2"));

// A version-0 movie header: time scale at 20, duration at 24 (box offsets).
QByteArray mvhd0(quint32 scale, quint32 duration)
{
    // The scale lands at 20 because 8 bytes of box header, 4 of version and flags and two 4-byte
    // times come before it.
    return box("mvhd", QByteArray(4, '\0') + be32(0) + be32(0) + be32(scale) + be32(duration) + QByteArray(80, '\0'));
}

// Version 1: 64-bit times, time scale at 28, duration at 32.
QByteArray mvhd1(quint32 scale, quint64 duration)
{
    // The leading 1 is the version byte. With 8-byte times the scale moves to 8 + 4 + 8 + 8 = 28.
    return box("mvhd", QByteArray(1, '\1') + QByteArray(3, '\0') + be64(0) + be64(0) + be32(scale) + be64(duration)
                           + QByteArray(80, '\0'));
}

struct Mp4Case {
    const char* name;
    QByteArray file;
    bool ok;
    double seconds;
    int tracks;
};

TEST(Mp4BoxCheckTest, TheBoxTreeIsReadWithinItsBounds)
{
    const QByteArray trak = box("trak", QByteArray(16, '\0'));
    const QByteArray moov = box("moov", mvhd0(1000, 2000) + trak + trak);
    // A size of 1 says that the real size follows the type as 64 bits, which makes the header 16
    // bytes long. Here the size is 16 + 120 + 24 = 160.
    const QByteArray wideMoov = be32(1) + QByteArray("moov") + be64(16 + mvhd1(600, 1800).size() + trak.size())
                                + mvhd1(600, 1800) + trak;
    // Seconds are duration over time scale: 2000 / 1000 gives 2.0 and 1800 / 600 gives 3.0. Where
    // no duration can be had, a scale of 0 included, -1 is expected. Tracks are counted apart from
    // that, so the file without a movie header still has one.
    const Mp4Case cases[] = {
        {"two tracks, two seconds", kFtyp + moov + box("mdat", QByteArray(32, 'x')), true, 2.0, 2},
        {"a 64-bit movie header", kFtyp + box("moov", mvhd1(600, 1800) + trak), true, 3.0, 1},
        {"a box of size 1 carries a 64-bit size", kFtyp + wideMoov, true, 3.0, 1},
        {"a box of size 0 runs to the end", kFtyp + moov + be32(0) + QByteArray("mdat") + QByteArray(40, 'x'), true, 2.0, 2},
        {"no movie header", kFtyp + box("moov", trak), false, -1.0, 1},
        {"a box below 8 bytes", kFtyp + be32(4) + QByteArray("free") + moov, false, -1.0, 0},
        {"a box claiming more than the file", kFtyp + be32(1u << 30) + QByteArray("moov") + mvhd0(1000, 2000), false, -1.0, 0},
        {"a 64-bit size cut short", kFtyp + be32(1) + QByteArray("moov"), false, -1.0, 0},
        {"a movie header too short for its fields", kFtyp + box("moov", box("mvhd", QByteArray(12, '\0'))), false, -1.0, 0},
        {"a time scale of 0", kFtyp + box("moov", mvhd0(0, 2000)), false, -1.0, 0},
    };
    for (const Mp4Case& c : cases) {
        const Mp4Boxes boxes = readMp4Boxes(c.file);
        // Every case starts with a good ftyp box, so damage further on must not change this
        // answer.
        EXPECT_TRUE(boxes.isMp4) << c.name;
        EXPECT_EQ(boxes.ok, c.ok) << c.name;
        EXPECT_DOUBLE_EQ(boxes.durationSeconds, c.seconds) << c.name;
        EXPECT_EQ(boxes.tracks, c.tracks) << c.name;
    }
}

TEST(Mp4BoxCheckTest, AFileWithoutFtypIsNoMp4)
{
    EXPECT_FALSE(readMp4Boxes(box("moov", mvhd0(1000, 2000))).isMp4);
    // Four bytes are too few for a box header, even though they spell the right type.
    EXPECT_FALSE(readMp4Boxes(QByteArray("ftyp")).isMp4);
    EXPECT_FALSE(checkMp4Boxes(QStringLiteral("/nonexistent/clip.mp4"), nullptr, nullptr));
}

TEST(Mp4BoxCheckTest, TheToneWavHasItsSizesOnlyWhenAsked)
{
    const QByteArray patched = toneWavBytes(true);
    ASSERT_EQ(patched.size(), 44 + 32000);
    // The RIFF size leaves out the first 8 bytes of the file: 32044 - 8 = 32036. The size at 40
    // covers the samples alone.
    EXPECT_EQ(qFromLittleEndian<quint32>(patched.constData() + 4), 32036u);
    EXPECT_EQ(qFromLittleEndian<quint32>(patched.constData() + 40), 32000u);
    EXPECT_EQ(qFromLittleEndian<quint32>(patched.constData() + 24), 16000u);
    // Sample 4 of 440 Hz at 16 kHz: sin(0.22 pi) × 8000, truncated.
    EXPECT_EQ(qFromLittleEndian<qint16>(patched.constData() + 44 + 8), 5099);
    const QByteArray unpatched = toneWavBytes(false);
    EXPECT_EQ(qFromLittleEndian<quint32>(unpatched.constData() + 4), 0u);
    EXPECT_EQ(qFromLittleEndian<quint32>(unpatched.constData() + 40), 0u);
    // Asking for the sizes changes only the header; the samples are the same either way.
    EXPECT_EQ(unpatched.mid(44), patched.mid(44));
}

} // namespace
} // namespace veltrane
