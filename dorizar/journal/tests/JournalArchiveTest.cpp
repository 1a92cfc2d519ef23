// The archive format and its verification, on zips written by hand in a temporary folder.

#include "GuiThreadWorkRecorder.h"
#include "JournalArchiveTestSupport.h"
#include "journal/JournalArchive.h"
#include "journal/JournalArchiveZip.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::compressedSizeOf;
using testing_support::forgeRecordedSize;
using testing_support::forgeZipSize;
using testing_support::manifestFor;
using testing_support::readAll;
using testing_support::sha256Of;
using testing_support::smallPayload;
using testing_support::writeAll;
using testing_support::writeArchive;
using testing_support::writeArchiveInflatingPastItsClaim;
using testing_support::writeZip;
using testing_support::ZipEntries;

TEST(JournalArchiveFormat, EntryNamesFollowTheLayoutExactly)
{
    struct Case {
        const char* name;
        bool allowed;
    };
    const Case cases[] = {
        {"journal.db", true},         {"trades.csv", true},        {"manifest.json", true},
        {"captures/a.png", true},     {"captures/..png", true},    {"captures/", false},
        {"captures/.", false},        {"captures/..", false},      {"captures/a/b.png", false},
        {"captures/a\\b.png", false}, {"Journal.db", false},       {"notes.txt", false},
        {"../journal.db", false},     {"C:/journal.db", false},    {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isAllowedArchiveEntry(QString::fromUtf8(c.name)), c.allowed) << c.name;
}

TEST(JournalArchiveFormat, PayloadChecksumIgnoresTheOrderOfFilesButNotTheirContent)
{
    const QList<JournalArchiveFile> files = manifestFor(smallPayload()).files;
    QList<JournalArchiveFile> reversed(files.crbegin(), files.crend());
    EXPECT_EQ(computePayloadSha256(files), computePayloadSha256(reversed));

    QList<JournalArchiveFile> edited = files;
    edited[1].sha256 = sha256Of("other");
    EXPECT_NE(computePayloadSha256(files), computePayloadSha256(edited));
    EXPECT_EQ(computePayloadSha256({}), sha256Of(QByteArray()));
}

TEST(JournalArchiveFormat, ManifestReadsBackFieldForField)
{
    JournalArchiveManifest m = manifestFor(smallPayload());
    m.appVersion = QStringLiteral("9.8.7");
    m.schemaVersion = 11;
    m.capturesIncluded = true;
    m.closedTrades = 3;
    m.fills = 6;
    m.levelsArmed = 2;
    m.captureBytes = 5000000000;
    m.pendingCloseWrites = 1;
    m.files[2].origin = QStringLiteral("/home/u/.local/share/blackbox/a.png");
    m.payloadSha256 = computePayloadSha256(m.files);

    const QByteArray bytes = writeArchiveManifest(m);
    bool accepted = false;
    EXPECT_EQ(readArchiveManifest(bytes, &accepted), m);
    EXPECT_TRUE(accepted);

    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    EXPECT_EQ(root.value(QStringLiteral("createdUtc")).toString(), QStringLiteral("2026-01-02T03:04:05Z"));
    EXPECT_FALSE(root.contains(QStringLiteral("capturesSkippedReason"))) << "an empty reason is left out";
    EXPECT_FALSE(root.value(QStringLiteral("files")).toArray().at(0).toObject().contains(QStringLiteral("origin")));
    EXPECT_TRUE(bytes.contains("\n    \"appVersion\"")) << "indented with four blanks";
}

TEST(JournalArchiveFormat, ReaderAcceptsOnlyWhatItCanVouchFor)
{
    const QJsonObject good = QJsonDocument::fromJson(writeArchiveManifest(manifestFor(smallPayload()))).object();
    struct Case {
        const char* name;
        const char* key;
        QJsonValue value;
        bool accepted;
    };
    const Case cases[] = {
        {"as written", nullptr, {}, true},
        {"a newer format version", "formatVersion", 2, false},
        {"another format", "format", QStringLiteral("zip-of-things"), false},
        {"no payload checksum", "payloadSha256", QJsonValue(QJsonValue::Undefined), false},
        {"no files", "files", QJsonArray(), false},
        {"no creation time", "createdUnixMs", 0, false},
        {"a key it does not know", "fromTheFuture", true, true},
    };
    for (const Case& c : cases) {
        QJsonObject root = good;
        if (c.key && c.value.isUndefined())
            root.remove(QLatin1String(c.key));
        else if (c.key)
            root.insert(QLatin1String(c.key), c.value);
        bool accepted = !c.accepted;
        readArchiveManifest(QJsonDocument(root).toJson(), &accepted);
        EXPECT_EQ(accepted, c.accepted) << c.name;
    }
    bool accepted = true;
    EXPECT_EQ(readArchiveManifest("[1,2]", &accepted), JournalArchiveManifest());
    EXPECT_FALSE(accepted);
    EXPECT_EQ(readArchiveManifest("{not json", &accepted), JournalArchiveManifest());
    EXPECT_FALSE(accepted);
}

TEST(JournalArchiveFormat, ByteSizesChooseTheUnitBeforeRounding)
{
    const QPair<qint64, const char*> cases[] = {
        {0, "0 B"},           {1023, "1023 B"},     {1024, "1 KB"},          {1048575, "1024 KB"},
        {1048576, "1.0 MB"},  {1073741824, "1.00 GB"}, {-5, "-5 B"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(formatByteSize(bytes), QString::fromUtf8(text)) << bytes;
}

TEST(JournalArchiveFormat, DefaultManifestDescribesItselfInSixLines)
{
    const QStringList lines = describeArchive(JournalArchiveManifest());
    const QStringList expected = {
        QStringLiteral("Taken  UTC"),
        QStringLiteral("0 closed round trips · 0 fills · 0 open positions"),
        QStringLiteral("0 tags in 0 groups · 0 day cards · 0 trades tagged to a playbook step"),
        QStringLiteral("0 saved playbooks · 0 saved levels (0 armed) · 0 level touches"),
        QStringLiteral("No capture images in this archive — this archive does not record why"),
        QStringLiteral("Built by an unknown build · schema v0 · checksum "),
    };
    EXPECT_EQ(lines, expected);

    JournalArchiveManifest m = manifestFor(smallPayload());
    m.capturesIncluded = true;
    m.captureFiles = 2;
    m.captureBytes = 2048;
    m.capturesMissing = 1;
    m.pendingCloseWrites = 4;
    const QStringList full = describeArchive(m);
    ASSERT_EQ(full.size(), 8);
    EXPECT_EQ(full.at(0), QStringLiteral("Taken 2026-01-02 03:04:05Z UTC"));
    EXPECT_EQ(full.at(4), QStringLiteral("2 capture images (2 KB)"));
    EXPECT_TRUE(full.at(5).startsWith(QStringLiteral("1 capture images a trade still points at")));
    EXPECT_TRUE(full.at(6).startsWith(QStringLiteral("4 just-closed trades")));
    EXPECT_EQ(full.at(7), QStringLiteral("Built by an unknown build · schema v0 · checksum ") + m.payloadSha256.left(12));
}

TEST(JournalArchiveFormat, CsvFieldsAreQuotedOnlyWhenTheyMustBeAndNeverRunAsFormulas)
{
    const QPair<const char*, const char*> cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+1 sold early", "'+1 sold early"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"-3.5", "-3.5"},
    };
    for (const auto& [text, field] : cases)
        EXPECT_EQ(archiveCsvField(QString::fromUtf8(text)), QString::fromUtf8(field)) << text;
}

TEST(JournalArchiveFormat, ATradesQueryThatFailsLeavesTheHeaderAlone)
{
    testing_support::journalApp();
    QTemporaryDir dir;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("archive_no_trades"));
        db.setDatabaseName(dir.filePath(QStringLiteral("empty.db")));
        ASSERT_TRUE(db.open());
        const QByteArray csv = writeArchiveTradesCsv(QStringLiteral("archive_no_trades"));
        EXPECT_EQ(csv.count('\n'), 1);
        EXPECT_TRUE(csv.startsWith("trade_id,account,symbol,side,qty_max,multiplier,opened_utc,closed_utc,hold_ms,"));
        EXPECT_TRUE(csv.endsWith(",tags,playbook,captures,note\n"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("archive_no_trades"));
}

class JournalArchiveEntryTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    QTemporaryDir dir;
};

TEST_F(JournalArchiveEntryTest, ContentOrSizeThatDisagreesWithTheManifestIsRefused)
{
    const QByteArray content(4000, 'x');
    ASSERT_TRUE(writeZip(path("a.zip"), {{QStringLiteral("journal.db"), content}}));
    ArchiveZipReader zip(path("a.zip"));
    struct Case {
        const char* name;
        qint64 bytes;
        QString sha;
        bool ok;
        QString error;
    };
    const Case cases[] = {
        {"as stored", 4000, sha256Of(content), true, {}},
        {"same size, other content", 4000, sha256Of(QByteArray(4000, 'y')), false,
         QStringLiteral("journal.db failed its checksum — the archive is corrupt")},
        {"upper-case checksum", 4000, sha256Of(content).toUpper(), false,
         QStringLiteral("journal.db failed its checksum — the archive is corrupt")},
        {"recorded longer", 8192, sha256Of(content), false,
         QStringLiteral("journal.db read back as 4 KB of the 8 KB the manifest records — the archive is truncated")},
    };
    for (const Case& c : cases) {
        QBuffer written;
        written.open(QIODevice::WriteOnly);
        QString error;
        bool ceiling = false;
        EXPECT_EQ(verifyArchiveEntry(zip, {QStringLiteral("journal.db"), c.bytes, c.sha, {}}, &written, &error, &ceiling),
                  c.ok)
            << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        if (c.ok) {
            EXPECT_EQ(written.data(), content) << c.name;
        }
        EXPECT_FALSE(ceiling) << c.name;
    }
}

// The reader would allocate whatever the central directory claims; a claim the manifest
// does not back is refused before the entry is read.
TEST_F(JournalArchiveEntryTest, DirectorySizeThatDisagreesWithTheManifestIsRefusedUnread)
{
    const QByteArray content(4000, 'x');
    const JournalArchiveManifest m = manifestFor({{QStringLiteral("journal.db"), content}});
    ASSERT_TRUE(writeArchive(path("forged.zip"), {{QStringLiteral("journal.db"), content}}, m));
    QByteArray zipBytes = readAll(path("forged.zip"));
    const int central = zipBytes.indexOf(QByteArray("PK\x01\x02", 4));
    ASSERT_GT(central, 0);
    const quint32 claimed = 64u * 1024u * 1024u;
    for (int i = 0; i < 4; ++i)
        zipBytes[central + 24 + i] = char((claimed >> (8 * i)) & 0xff);
    ASSERT_TRUE(writeAll(path("forged.zip"), zipBytes));

    const JournalArchiveReport report = verifyJournalArchive(path("forged.zip"));
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.error,
              QStringLiteral("journal.db read back as 64.0 MB of the 4 KB the manifest records — the archive is truncated"));
    EXPECT_FALSE(report.readCeilingHit);
}

// A forged archive: a header and a manifest that agree on 100 bytes over a stream that
// inflates to megabytes. The read stops one byte past the claim and names the entry.
TEST_F(JournalArchiveEntryTest, AnEntryThatInflatesPastItsRecordedSizeIsRefusedByName)
{
    constexpr quint32 kClaimed = 100;
    struct Case {
        const char* name;
        QString entry;
        qsizetype inflated;
    };
    const Case cases[] = {
        {"the database, 64 MiB behind its 100 bytes", QStringLiteral("journal.db"), qsizetype(64) << 20},
        {"the trades", QStringLiteral("trades.csv"), qsizetype(4) << 20},
        {"a capture", QStringLiteral("captures/a.png"), qsizetype(4) << 20},
        {"the manifest", QStringLiteral("manifest.json"), qsizetype(4) << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeArchiveInflatingPastItsClaim(path("forged.zip"), c.entry, c.inflated, kClaimed));
        EXPECT_LT(QFileInfo(path("forged.zip")).size(), 80 * 1024) << "a small file";

        const JournalArchiveReport report = verifyJournalArchive(path("forged.zip"));
        EXPECT_FALSE(report.ok);
        EXPECT_EQ(report.error, c.entry
                                    + QStringLiteral(" holds more than the 100 B its zip entry records — the archive "
                                                     "is damaged or forged, and I stopped reading it there. Your "
                                                     "journal is untouched."));
        EXPECT_FALSE(report.readCeilingHit);
    }
}

// Each kind of entry has its own bound whatever the directory and manifest agree on; only
// journal.db past its ceiling is the backup's read ceiling.
TEST_F(JournalArchiveEntryTest, AClaimPastTheEntryKindsBoundIsRefusedUnread)
{
    struct Case {
        const char* name;
        QString entry;
        quint32 claimed;
        bool ceiling;
        QString error;
    };
    const Case cases[] = {
        {"a capture past 256 MiB", QStringLiteral("captures/a.png"), (256u << 20) + 1, false,
         QStringLiteral("captures/a.png records 256.0 MB, more than this format allows for it — I will not read it. "
                        "Your journal is untouched.")},
        {"the trades past 1 GiB", QStringLiteral("trades.csv"), (1u << 30) + 1, false,
         QStringLiteral("trades.csv records 1.00 GB, more than this format allows for it — I will not read it. Your "
                        "journal is untouched.")},
        {"the database past 2 GiB", QStringLiteral("journal.db"), 1u << 31, true,
         QStringLiteral("journal.db is 2.00 GB and this build's zip reader cannot read an entry that large back — I "
                        "will not hand you an archive I could not prove. Your journal is untouched.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JournalArchiveManifest m = manifestFor(smallPayload());
        for (JournalArchiveFile& file : m.files) {
            if (file.path == c.entry)
                file.bytes = c.claimed;
        }
        m.payloadSha256 = computePayloadSha256(m.files);
        ASSERT_TRUE(writeArchive(path("claims.zip"), smallPayload(), m));
        QByteArray zipBytes = readAll(path("claims.zip"));
        ASSERT_TRUE(forgeRecordedSize(zipBytes, c.entry, c.claimed));
        ASSERT_TRUE(writeAll(path("claims.zip"), zipBytes));

        const JournalArchiveReport report = verifyJournalArchive(path("claims.zip"));
        EXPECT_FALSE(report.ok);
        EXPECT_EQ(report.error, c.error);
        EXPECT_EQ(report.readCeilingHit, c.ceiling);
    }
}

// The compressed data is read in chunks no further than both headers claim: a claim cut
// short, one the local header does not back and one past the end of the file are corrupt.
TEST_F(JournalArchiveEntryTest, ACompressedSizeBothHeadersDoNotBackIsRefusedAsCorrupt)
{
    const JournalArchiveManifest m = manifestFor(smallPayload());
    ASSERT_TRUE(writeArchive(path("good.zip"), smallPayload(), m));
    const QByteArray good = readAll(path("good.zip"));
    const quint32 actual = compressedSizeOf(good, QStringLiteral("journal.db"));
    ASSERT_GT(actual, 4u);
    struct Case {
        const char* name;
        quint32 central;
        quint32 local;
    };
    const Case cases[] = {
        {"both cut to half", actual / 2, actual / 2},
        {"the directory claiming more than the local header", actual + 16, actual},
        {"the local header claiming more than the directory", actual, actual + 16},
        {"both past the end of the file", 1u << 24, 1u << 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray zip = good;
        ASSERT_TRUE(forgeZipSize(zip, QStringLiteral("journal.db"), testing_support::ZipSizeField::Compressed, c.central,
                                 c.local));
        ASSERT_TRUE(writeAll(path("lying.zip"), zip));
        const JournalArchiveReport report = verifyJournalArchive(path("lying.zip"));
        EXPECT_FALSE(report.ok);
        EXPECT_EQ(report.error, QStringLiteral("journal.db failed its checksum — the archive is corrupt"));
    }
}

// A write the staging cannot take ends the proof with the entry named, never a pass.
TEST_F(JournalArchiveEntryTest, AnEntryItsDeviceRefusesIsNotStaged)
{
    const QByteArray content(200000, 'x');
    ASSERT_TRUE(writeZip(path("a.zip"), {{QStringLiteral("journal.db"), content}}));
    ArchiveZipReader zip(path("a.zip"));
    QBuffer full;
    full.open(QIODevice::ReadOnly);
    QString error;
    EXPECT_FALSE(verifyArchiveEntry(zip, {QStringLiteral("journal.db"), content.size(), sha256Of(content), {}}, &full,
                                    &error));
    EXPECT_EQ(error, QStringLiteral("Could not stage journal.db — the disk may be full. Your journal is untouched."));
}

TEST_F(JournalArchiveEntryTest, AGoodArchiveVerifiesWithItsManifestAndSize)
{
    const JournalArchiveManifest m = manifestFor(smallPayload());
    ASSERT_TRUE(writeArchive(path("good.veltranebak"), smallPayload(), m));
    const JournalArchiveReport report = verifyJournalArchive(path("good.veltranebak"));
    EXPECT_TRUE(report.ok) << report.error.toStdString();
    EXPECT_EQ(report.manifest, m);
    EXPECT_EQ(report.bytes, QFileInfo(path("good.veltranebak")).size());
    EXPECT_EQ(report.path, path("good.veltranebak"));
}

// An archive whose entries are stored, not deflated, reads back the same.
TEST_F(JournalArchiveEntryTest, StoredEntriesReadBackLikeDeflatedOnes)
{
    const JournalArchiveManifest m = manifestFor(smallPayload());
    {
        QZipWriter zip(path("stored.zip"));
        zip.setCompressionPolicy(QZipWriter::NeverCompress);
        for (const auto& [name, bytes] : smallPayload())
            zip.addFile(name, bytes);
        zip.addFile(QStringLiteral("manifest.json"), writeArchiveManifest(m));
    }
    ArchiveZipReader zip(path("stored.zip"));
    const ArchiveZipEntry* stored = zip.find(QStringLiteral("journal.db"));
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->method, 0) << "the writer stored it";
    QByteArray bytes;
    EXPECT_EQ(zip.read(*stored, &bytes), ArchiveEntryRead::Read);
    EXPECT_EQ(bytes, smallPayload().first().second);
    const JournalArchiveReport report = verifyJournalArchive(path("stored.zip"));
    EXPECT_TRUE(report.ok) << report.error.toStdString();
}

TEST_F(JournalArchiveEntryTest, EachDamageIsRefusedWithItsOwnReason)
{
    const ZipEntries payload = smallPayload();
    const JournalArchiveManifest good = manifestFor(payload);
    JournalArchiveManifest newer = good;
    newer.formatVersion = 2;
    JournalArchiveManifest editedFile = good;
    editedFile.files[0].sha256 = sha256Of("edited");
    JournalArchiveManifest listsMissing = manifestFor(payload + ZipEntries{{QStringLiteral("captures/x.png"), "x"}});
    JournalArchiveManifest badPath = good;
    badPath.files.append({QStringLiteral("../x.png"), 1, sha256Of("x"), {}});
    badPath.payloadSha256 = computePayloadSha256(badPath.files);
    const QByteArray manifestBytes = writeArchiveManifest(good);
    const auto withManifest = [&](ZipEntries entries) {
        entries.append({QStringLiteral("manifest.json"), manifestBytes});
        return entries;
    };

    struct Case {
        const char* name;
        ZipEntries entries;
        QString error;
    };
    const Case cases[] = {
        {"no manifest", payload,
         QStringLiteral("The archive carries no manifest, so there is nothing to check it against. I will not treat it "
                        "as a Veltrane journal backup.")},
        {"an empty manifest", payload + ZipEntries{{QStringLiteral("manifest.json"), QByteArray()}},
         QStringLiteral("The archive carries no manifest, so there is nothing to check it against. I will not treat it "
                        "as a Veltrane journal backup.")},
        {"a newer format", payload + ZipEntries{{QStringLiteral("manifest.json"), writeArchiveManifest(newer)}},
         QStringLiteral("The archive's manifest is unreadable or was written by a newer build than this one.")},
        {"a file's checksum edited", payload + ZipEntries{{QStringLiteral("manifest.json"), writeArchiveManifest(editedFile)}},
         QStringLiteral("The manifest's own file list does not match its checksum.")},
        {"a foreign entry", withManifest(payload + ZipEntries{{QStringLiteral("notes.txt"), "n"}}),
         QStringLiteral("The archive contains an entry this format does not allow ('notes.txt').")},
        {"a capture in a sub-folder", withManifest(payload + ZipEntries{{QStringLiteral("captures/a/b.png"), "n"}}),
         QStringLiteral("The archive contains an entry this format does not allow ('captures/a/b.png').")},
        {"a parent step", withManifest(payload + ZipEntries{{QStringLiteral("captures/.."), "n"}}),
         QStringLiteral("The archive contains an entry this format does not allow ('captures/..').")},
        {"a backslash", withManifest(payload + ZipEntries{{QStringLiteral("captures/a\\b.png"), "n"}}),
         QStringLiteral("The archive contains an entry this format does not allow ('captures/a\\b.png').")},
        {"a name given twice", withManifest(payload + ZipEntries{{QStringLiteral("captures/a.png"), QByteArray(700, 'q')}}),
         QStringLiteral("The archive contains an entry this format does not allow ('captures/a.png').")},
        {"a listed path the format forbids",
         payload + ZipEntries{{QStringLiteral("manifest.json"), writeArchiveManifest(badPath)}},
         QStringLiteral("The manifest lists a path this format does not allow ('../x.png').")},
        {"a listed file missing", payload + ZipEntries{{QStringLiteral("manifest.json"), writeArchiveManifest(listsMissing)}},
         QStringLiteral("captures/x.png is listed in the manifest but is not in the archive.")},
        {"one file more than listed", withManifest(payload + ZipEntries{{QStringLiteral("captures/b.png"), "b"}}),
         QStringLiteral("The archive contains 1 file(s) the manifest does not account for.")},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(writeZip(path("damaged.zip"), c.entries)) << c.name;
        const JournalArchiveReport report = verifyJournalArchive(path("damaged.zip"));
        EXPECT_FALSE(report.ok) << c.name;
        EXPECT_EQ(report.error, c.error) << c.name;
        EXPECT_EQ(report.manifest, JournalArchiveManifest()) << c.name;
        EXPECT_EQ(report.bytes, 0) << c.name;
    }
}

TEST_F(JournalArchiveEntryTest, MissingFilesAndNonZipsAreRefusedAndFolderEntriesIgnored)
{
    const JournalArchiveReport none = verifyJournalArchive(path("nothing.zip"));
    EXPECT_EQ(none.error, QStringLiteral("There is no file at %1.").arg(QDir::toNativeSeparators(path("nothing.zip"))));
    EXPECT_EQ(none.path, path("nothing.zip"));

    ASSERT_TRUE(writeAll(path("text.zip"), "this is not a zip at all"));
    EXPECT_EQ(verifyJournalArchive(path("text.zip")).error, QStringLiteral("That file is not a readable archive."));

    const JournalArchiveManifest m = manifestFor(smallPayload());
    {
        QZipWriter zip(path("folders.zip"));
        zip.addDirectory(QStringLiteral("captures/"));
        for (const auto& [name, bytes] : smallPayload())
            zip.addFile(name, bytes);
        zip.addFile(QStringLiteral("manifest.json"), writeArchiveManifest(m));
    }
    EXPECT_TRUE(verifyJournalArchive(path("folders.zip")).ok);
}

TEST_F(JournalArchiveEntryTest, AByteChangedAnywhereNeverPasses)
{
    const JournalArchiveManifest m = manifestFor(smallPayload());
    ASSERT_TRUE(writeArchive(path("good.zip"), smallPayload(), m));
    const QByteArray bytes = readAll(path("good.zip"));
    for (const int at : {40, int(bytes.size() / 3), int(bytes.size() / 2), int(bytes.size() - 30)}) {
        QByteArray damaged = bytes;
        damaged[at] = char(damaged[at] ^ 0x5a);
        ASSERT_TRUE(writeAll(path("damaged.zip"), damaged));
        EXPECT_FALSE(verifyJournalArchive(path("damaged.zip")).ok) << "byte " << at;
    }
}

TEST_F(JournalArchiveEntryTest, FileChecksumStreamsTheFileAndIsEmptyWhenUnreadable)
{
    ASSERT_TRUE(writeAll(path("f.bin"), QByteArray(100000, 'z')));
    EXPECT_EQ(fileSha256Hex(path("f.bin")), sha256Of(QByteArray(100000, 'z')));
    EXPECT_TRUE(fileSha256Hex(path("gone.bin")).isEmpty());
}

// A file hashed on the GUI thread is told with its size; a small one is too short to matter.
TEST_F(JournalArchiveEntryTest, FileChecksumOnTheGuiThreadIsToldPastSixtyFourKilobytes)
{
    testing_support::journalApp();
    ASSERT_TRUE(writeAll(path("large.bin"), QByteArray(kNotedHashBytes + 1, 'z')));
    ASSERT_TRUE(writeAll(path("small.bin"), QByteArray(kNotedHashBytes, 'z')));
    const testing_support::WorkRecorder recorder;
    fileSha256Hex(path("small.bin"));
    fileSha256Hex(path("large.bin"));
    ASSERT_EQ(recorder.told.size(), 1u);
    EXPECT_EQ(recorder.told[0].caller, QByteArray("fileSha256Hex"));
    EXPECT_EQ(recorder.told[0].kind, BlockingWork::Hash);
    EXPECT_EQ(recorder.told[0].bytes, kNotedHashBytes + 1);
}

} // namespace
} // namespace veltrane
