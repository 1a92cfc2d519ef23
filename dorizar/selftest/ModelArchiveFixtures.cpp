/*
 * Builds zip archives byte by byte in memory, along with the JSON manifest that describes one. The
 * model fixtures pass their file lists through one helper that puts the files under the model's
 * folder, and the archive writer then emits local records, central directory and end record in
 * that order. Some fixtures are deliberately incomplete or hold an entry outside the folder, so
 * that an installer has something to refuse.
 */
#include "selftest/ModelArchiveFixtures.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <array>

namespace veltrane {
namespace {

// CRC-32 as zip uses it, one table lookup per byte. The register starts with all bits set and is
// inverted at the end, so empty input gives 0xFFFFFFFF ^ 0xFFFFFFFF = 0.
quint32 zipCrc32(const QByteArray& bytes)
{
    // Built on the first call and kept for later ones; entry n is what the byte n becomes after
    // eight single-bit steps.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Zip fields are little-endian whatever the host is: 0x0800 is written as the bytes 00 08.
void put16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

QByteArray underFolder(const QString& folder, const QList<ZipFixtureEntry>& files, const QList<ZipFixtureEntry>& loose = {})
{
    QList<ZipFixtureEntry> entries;
    for (const ZipFixtureEntry& file : files)
        entries.append({folder + QLatin1Char('/') + file.path, file.bytes});
    entries.append(loose);
    return storedZipArchive(entries);
}

} // namespace

QByteArray storedZipArchive(const QList<ZipFixtureEntry>& entries)
{
    QByteArray zip;
    QByteArray directory;
    for (const ZipFixtureEntry& entry : entries) {
        const QByteArray name = entry.path.toUtf8();
        const quint32 crc = zipCrc32(entry.bytes);
        const auto size = quint32(entry.bytes.size());
        // Where this entry's local record starts, taken before anything is appended. A record is
        // 30 bytes plus name and data, so after a first entry with a 5-byte name and 10 bytes of
        // data the second starts at 45.
        const auto offset = quint32(zip.size());
        put32(zip, 0x04034b50);
        put16(zip, 20);
        put16(zip, 0x0800); // names in UTF-8
        put16(zip, 0);      // stored
        put16(zip, 0);
        put16(zip, 0x21); // 1980-01-01
        put32(zip, crc);
        // Stored data is not compressed, so the compressed and the full size are the same number.
        put32(zip, size);
        put32(zip, size);
        put16(zip, quint16(name.size()));
        put16(zip, 0);
        zip += name + entry.bytes;

        // The directory grows in its own buffer because it must follow the last local record. It
        // repeats the checksum and sizes, and its offset field leads a reader back to the local
        // record.
        put32(directory, 0x02014b50);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, 0x0800);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0x21);
        put32(directory, crc);
        put32(directory, size);
        put32(directory, size);
        put16(directory, quint16(name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, offset);
        directory += name;
    }
    // Read before the directory is appended, so that it points at the directory's first byte.
    const auto directoryOffset = quint32(zip.size());
    zip += directory;
    put32(zip, 0x06054b50);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, quint16(entries.size()));
    put16(zip, quint16(entries.size()));
    put32(zip, quint32(directory.size()));
    put32(zip, directoryOffset);
    put16(zip, 0);
    return zip;
}

QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QByteArray writeModelManifest(const QString& folder, const QByteArray& archive, const QString& sha256)
{
    const QJsonObject manifest{{QStringLiteral("version"), 1},
                               {QStringLiteral("archive"), folder + QStringLiteral(".zip")},
                               {QStringLiteral("sha256"), sha256.isEmpty() ? sha256Hex(archive) : sha256},
                               {QStringLiteral("unpackDir"), folder},
                               {QStringLiteral("bytes"), archive.size()}};
    return QJsonDocument(manifest).toJson(QJsonDocument::Compact);
}

QByteArray writeFakeTtsModel(const QString& folder)
{
    return underFolder(folder, {{QStringLiteral("tokens.txt"), "a 0\nb 1\nc 2\n"},
                                {QStringLiteral("en_US-libritts-high.onnx"), "FAKE-ONNX-WEIGHTS-not-a-real-model"},
                                {QStringLiteral("en_US-libritts-high.onnx.json"), "{\"audio\":{\"sample_rate\":22050}}"},
                                {QStringLiteral("espeak-ng-data/en_dict"), "fake-phoneme-dict-bytes"},
                                {QStringLiteral("espeak-ng-data/phontab"), "fake-phontab"}});
}

QByteArray writeIncompleteTtsModel(const QString& folder)
{
    return underFolder(folder, {{QStringLiteral("en_US-libritts-high.onnx"), "FAKE"}});
}

// In the loose path, foo and the first .. cancel out, and the second .. climbs one level above the
// unpack root.
QByteArray writeTraversalFixture(const QString& folder)
{
    return underFolder(folder, {{QStringLiteral("tokens.txt"), "a 0\n"}},
                       {{QStringLiteral("foo/../../evil.txt"), "PWNED"}});
}

QByteArray writeFakeAsrModel(const QString& folder)
{
    return underFolder(folder, {{QStringLiteral("tokens.txt"), "<blk> 0\na 1\nb 2\n"},
                                {QStringLiteral("encoder.onnx"), "FAKE-ENCODER-WEIGHTS"},
                                {QStringLiteral("decoder.onnx"), "FAKE-DECODER-WEIGHTS"},
                                {QStringLiteral("joiner.onnx"), "FAKE-JOINER-WEIGHTS"}});
}

QByteArray writeIncompleteAsrModel(const QString& folder)
{
    return underFolder(folder, {{QStringLiteral("tokens.txt"), "a 0\n"}});
}

QByteArray writeAsrTraversalFixture(const QString& folder)
{
    return underFolder(folder, {{QStringLiteral("tokens.txt"), "a 0\n"}, {QStringLiteral("encoder.onnx"), "FAKE"}},
                       {{QStringLiteral("foo/../../evil.txt"), "PWNED"}});
}

} // namespace veltrane
