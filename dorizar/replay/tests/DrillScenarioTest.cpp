/*
 * Exercises the drill scenario library: JSON conversion, saving, listing, renaming, deleting,
 * exporting and importing. Each test runs in the isolated home that the base fixture provides, so
 * the library starts empty and the list sizes can be exact. Records are built in memory, stored
 * through the library calls and read back, while damaged or oversized files are written straight
 * to disk. Failing calls are checked for their exact or leading error text and for leaving stored
 * data and output records alone. Some tests pin the depth clock, which TearDown resets.
 */
#include "replay/DrillScenario.h"

#include "marketdata/DepthBook.h"

#include "ReplayTestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::IsolatedHomeFixture;

// Midnight UTC on 30 June 2024 in milliseconds. In base 36 it reads ly0sb9c0, the suffix expected
// in the id tests.
constexpr int64_t kDrillCreated = 1719705600000;

// Leaves id, tags and createdMs at their defaults. Tests that need a fixed creation time set
// createdMs afterwards, since saving a record whose time is 0 stamps it from the clock.
DrillScenario drillRecord(const char* name, const char* symbol, int64_t fromMs, int64_t toMs,
                          const char* note = "")
{
    DrillScenario s;
    s.name = QString::fromUtf8(name);
    s.symbol = QString::fromUtf8(symbol);
    s.fromMs = fromMs;
    s.toMs = toMs;
    s.note = QString::fromUtf8(note);
    return s;
}

// Comparing the written count with the size makes a short write count as a failure, so a test does
// not go on with a truncated input file.
bool writeDrillFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class DrillScenarioTest : public IsolatedHomeFixture {
protected:
    DrillScenarioTest() { testing_support::replayTestApp(); }
    void TearDown() override
    {
        // The clock setting outlives a single test, so it goes back to 0 here. TearDown also runs
        // after a fatal assertion, which a reset at the end of the test body would miss.
        setDepthClockMs(0);
        IsolatedHomeFixture::TearDown();
    }
};

TEST_F(DrillScenarioTest, ASavedScenarioListsBackAsOneRowWithItsFields)
{
    // The spaces around the name and the lowercase symbol are deliberate: saving has to normalise
    // the caller's record in place, turning " es " into "ES", as well as fill in its id and
    // creation time.
    DrillScenario s = drillRecord("  CPI morning — fade the spike ", " es ", 1'700'000'000'000, 1'700'000'600'000,
                                  "homework: first pullback only");
    s.tags = {QStringLiteral("suggested")};
    QString error;
    ASSERT_TRUE(saveDrillScenario(&s, &error)) << error.toStdString();
    EXPECT_EQ(s.symbol, QStringLiteral("ES"));
    EXPECT_EQ(s.name, QStringLiteral("CPI morning — fade the spike"));
    EXPECT_GT(s.createdMs, 0);
    EXPECT_TRUE(QFileInfo::exists(drillScenarioPath(s.id)));

    const QVector<DrillScenario> list = listDrillScenarios();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].id, s.id);
    EXPECT_EQ(list[0].symbol, QStringLiteral("ES"));
    EXPECT_EQ(list[0].fromMs, s.fromMs);
    EXPECT_EQ(list[0].toMs, s.toMs);
    EXPECT_EQ(list[0].note, s.note);
    EXPECT_EQ(list[0].createdMs, s.createdMs);
    EXPECT_EQ(list[0].tags, s.tags);
}

TEST_F(DrillScenarioTest, ParsingAStoredFileAndWritingItAgainGivesTheSameBytes)
{
    DrillScenario s = drillRecord("Open drive", "NQ", 1'775'900'000'123, 1'775'900'900'456, "line one\nline two");
    s.createdMs = kDrillCreated;
    s.tags = {QStringLiteral("suggested"), QStringLiteral("event")};
    const QByteArray bytes = drillScenarioToJson(s);
    const QJsonObject o = QJsonDocument::fromJson(bytes).object();
    // The nine keys include the schema marker and version but no id. A stored scenario takes its
    // id from its file name, so an id inside the document could contradict it.
    EXPECT_EQ(o.keys().size(), 9);
    EXPECT_FALSE(o.contains(QStringLiteral("id")));
    EXPECT_TRUE(bytes.contains('\n'));

    DrillScenario back;
    // A leftover id has to be cleared by parsing, or a record reused for a second document would
    // still point at the first one's file.
    back.id = QStringLiteral("stale");
    ASSERT_TRUE(drillScenarioFromJson(bytes, &back));
    EXPECT_TRUE(back.id.isEmpty());
    EXPECT_EQ(back.fromMs, s.fromMs);
    EXPECT_EQ(back.toMs, s.toMs);
    EXPECT_EQ(back.createdMs, kDrillCreated);
    // Comparing bytes rather than fields also covers key order, number formatting and the newline
    // inside the note. The times end in 123 and 456 ms, so rounding to seconds would show.
    EXPECT_EQ(drillScenarioToJson(back), bytes);
}

TEST_F(DrillScenarioTest, ParsingRefusesDocumentsWithTheirReason)
{
    const QByteArray stored = drillScenarioToJson(drillRecord("x", "ES", 1000, 2000));
    // Builds each bad document from a valid one with a single key replaced, so the rest cannot be
    // what causes the refusal. toJson indents by default and puts one space after the colon; the
    // replace calls in the table depend on that exact spelling, because a pattern that misses
    // would leave the second value unchanged.
    const auto withField = [&](const char* key, const QJsonValue& value) {
        QJsonObject o = QJsonDocument::fromJson(stored).object();
        o.insert(QString::fromLatin1(key), value);
        return QJsonDocument(o).toJson();
    };
    const struct {
        const char* name;
        QByteArray bytes;
        const char* errorStart;
    } cases[] = {
        {"not json", "{nope", "not a JSON document ("},
        {"an array", "[1]", "not a JSON document (not an object)"},
        {"no schema", R"({"version":1,"symbol":"ES","fromMs":1,"toMs":2})",
         "not a Veltrane drill scenario (missing schema marker)"},
        {"schema in another case", withField("schema", QStringLiteral("Veltrane.drill-scenario")),
         "not a Veltrane drill scenario (missing schema marker)"},
        {"no version", withField("version", QJsonValue()), "missing schema version"},
        {"fractional version", withField("version", 1.5), "missing schema version"},
        {"newer version", withField("version", 99), "written by a newer build (schema v99; this build reads v1)"},
        {"empty symbol", withField("symbol", QStringLiteral("  ")), "missing fields:"},
        {"window backwards", withField("toMs", 99).replace("\"fromMs\": 1000", "\"fromMs\": 100"),
         "missing fields:"},
        {"window past the bound", withField("fromMs", 1e308).replace("\"toMs\": 2000", "\"toMs\": 1.5e308"),
         "missing fields: needs symbol and a window with 0 < fromMs < toMs"},
        {"window just past 9e15", withField("fromMs", 9.000000000000002e15).replace("\"toMs\": 2000", "\"toMs\": 9.1e15"),
         "missing fields:"},
        {"negative start", withField("fromMs", -5), "missing fields:"},
    };
    // The backwards window ends up as fromMs 100 and toMs 99. The two large windows are in the
    // right order, so only an upper bound can refuse them; the smaller one starts at
    // 9000000000000002, which a double still holds exactly, just 2 past 9e15.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrillScenario out;
        // A refused document must leave the output record as it was. The marker name would be lost
        // if fields were copied before validation had finished.
        out.name = QStringLiteral("untouched");
        QString error;
        EXPECT_FALSE(drillScenarioFromJson(c.bytes, &out, &error));
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.errorStart))) << error.toStdString();
        EXPECT_EQ(out.name, QStringLiteral("untouched"));
    }
}

TEST_F(DrillScenarioTest, ReadingDropsBadTagsAndBoundsTheTimes)
{
    QJsonObject o = QJsonDocument::fromJson(drillScenarioToJson(drillRecord("x", "es", 1000, 2000))).object();
    // The number and the empty string are dropped while "a" and "b" keep their order. One bad tag
    // does not make the whole document fail.
    o.insert(QStringLiteral("tags"), QJsonArray{QStringLiteral("a"), 3, QString(), QStringLiteral("b")});
    // Unlike a window time, a creation time beyond the bound is not a reason to refuse the
    // document. It is read as 0, and the save below then replaces it with the pinned clock time.
    o.insert(QStringLiteral("createdMs"), 9.5e15);
    o.insert(QStringLiteral("extra"), QStringLiteral("ignored"));
    DrillScenario s;
    ASSERT_TRUE(drillScenarioFromJson(QJsonDocument(o).toJson(), &s));
    EXPECT_EQ(s.tags, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(s.symbol, QStringLiteral("ES"));
    EXPECT_EQ(s.createdMs, 0);

    setDepthClockMs(kDrillCreated);
    ASSERT_TRUE(saveDrillScenario(&s));
    EXPECT_EQ(s.createdMs, kDrillCreated);
}

TEST_F(DrillScenarioTest, IdsAreSlugsOfNameAndCreationTime)
{
    // The slug is the lowercased name with each run of other characters turned into one hyphen,
    // followed by the creation time in base 36. A name with no usable characters falls back to
    // "drill", a negative time counts as 0, and the name part stops at 40 characters.
    EXPECT_EQ(drillScenarioSlug(QStringLiteral("CPI morning — fade the spike"), kDrillCreated),
              QStringLiteral("cpi-morning-fade-the-spike-ly0sb9c0"));
    EXPECT_EQ(drillScenarioSlug(QStringLiteral("!!! ---"), kDrillCreated), QStringLiteral("drill-ly0sb9c0"));
    EXPECT_EQ(drillScenarioSlug(QStringLiteral("a"), -4), QStringLiteral("a-0"));
    EXPECT_EQ(drillScenarioSlug(QString(45, QLatin1Char('x')) + QStringLiteral("!"), 0),
              QString(40, QLatin1Char('x')) + QStringLiteral("-0"));

    DrillScenario first = drillRecord("CPI morning — fade the spike", "ES", 1000, 2000);
    first.createdMs = kDrillCreated;
    // Copied before the first save, so both records have an empty id, the same name and the same
    // time. Their slugs collide, and the second gets "-2" rather than overwriting the first file.
    DrillScenario second = first;
    ASSERT_TRUE(saveDrillScenario(&first));
    ASSERT_TRUE(saveDrillScenario(&second));
    EXPECT_EQ(first.id, QStringLiteral("cpi-morning-fade-the-spike-ly0sb9c0"));
    EXPECT_EQ(second.id, QStringLiteral("cpi-morning-fade-the-spike-ly0sb9c0-2"));

    DrillScenario longName = drillRecord("", "ES", 1000, 2000);
    longName.name = QString(100, QLatin1Char('n'));
    ASSERT_TRUE(saveDrillScenario(&longName));
    // The stored name has its own limit of 80 characters, separate from the 40 used in the id.
    EXPECT_EQ(longName.name.size(), 80);
}

TEST_F(DrillScenarioTest, AnInvalidRecordIsNotWritten)
{
    DrillScenario s = drillRecord("bad", "ES", 2000, 1000);
    QString error;
    EXPECT_FALSE(saveDrillScenario(&s, &error));
    EXPECT_EQ(error, QStringLiteral("scenario needs a symbol and a valid window (from < to)"));
    EXPECT_FALSE(saveDrillScenario(nullptr, &error));
    EXPECT_EQ(error, QStringLiteral("no scenario"));
    // Validation has to come before any disk work: after two refused saves not even the library
    // folder exists.
    EXPECT_FALSE(QDir(drillScenariosDir()).exists());
}

TEST_F(DrillScenarioTest, ExportThenImportAddsASecondScenarioWithAFreshId)
{
    DrillScenario s = drillRecord("Lunch chop", "ES", 1'700'000'000'000, 1'700'000'900'000, "wait");
    ASSERT_TRUE(saveDrillScenario(&s));
    const QString copy = temp_.filePath(QStringLiteral("shared.json"));
    QString error;
    ASSERT_TRUE(exportDrillScenario(s.id, copy, &error)) << error.toStdString();

    DrillScenario imported;
    ASSERT_TRUE(importDrillScenario(copy, &imported, &error)) << error.toStdString();
    // The original is still stored under its id, and the import keeps the same name and creation
    // time, so it needs a different id to avoid replacing it. The list size of 2 confirms that
    // both remain.
    EXPECT_NE(imported.id, s.id);
    EXPECT_EQ(imported.name, s.name);
    EXPECT_EQ(imported.symbol, s.symbol);
    EXPECT_EQ(imported.fromMs, s.fromMs);
    EXPECT_EQ(imported.toMs, s.toMs);
    EXPECT_EQ(imported.note, s.note);
    EXPECT_EQ(imported.createdMs, s.createdMs);
    EXPECT_EQ(listDrillScenarios().size(), 2);
}

TEST_F(DrillScenarioTest, AnImportWithoutANameTakesTheFileName)
{
    // Only the last extension is removed, so the dot inside "reopen.v2" survives in the name.
    const QString path = temp_.filePath(QStringLiteral("Globex reopen.v2.json"));
    ASSERT_TRUE(writeDrillFile(path, drillScenarioToJson(drillRecord("", "ES", 1000, 2000))));
    DrillScenario imported;
    ASSERT_TRUE(importDrillScenario(path, &imported));
    EXPECT_EQ(imported.name, QStringLiteral("Globex reopen.v2"));
}

TEST_F(DrillScenarioTest, BadImportsLeaveTheLibraryAsItWas)
{
    DrillScenario kept = drillRecord("kept", "ES", 1000, 2000);
    ASSERT_TRUE(saveDrillScenario(&kept));
    const QString malformed = temp_.filePath(QStringLiteral("bad.json"));
    const QString huge = temp_.filePath(QStringLiteral("huge.json"));
    const QString exact = temp_.filePath(QStringLiteral("exact.json"));
    ASSERT_TRUE(writeDrillFile(malformed, "{nope"));
    // 2097152 bytes are 2048 KB, the figure in the expected message. The content is only spaces
    // and would not parse either, so getting the size message shows that the size is checked
    // first.
    ASSERT_TRUE(writeDrillFile(huge, QByteArray(2'097'152, ' ')));
    QByteArray padded = drillScenarioToJson(drillRecord("exact", "ES", 1000, 2000));
    // JSON allows trailing whitespace, so the padding brings a valid document to exactly
    // kDrillImportMaxBytes without changing its meaning. Its import succeeds, which makes the
    // limit inclusive.
    padded.append(QByteArray(kDrillImportMaxBytes - padded.size(), ' '));
    ASSERT_TRUE(writeDrillFile(exact, padded));

    QString error;
    EXPECT_FALSE(importDrillScenario(malformed, nullptr, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("not a JSON document"))) << error.toStdString();
    EXPECT_FALSE(importDrillScenario(huge, nullptr, &error));
    EXPECT_EQ(error, QStringLiteral("not a drill scenario file (2048 KB — a drill is under 1024 KB)"));
    EXPECT_FALSE(importDrillScenario(temp_.filePath(QStringLiteral("missing.json")), nullptr, &error));
    EXPECT_EQ(error, QStringLiteral("could not open the file"));
    // Checked before the good import, so that a record added by one of the three failures cannot
    // hide in the final count.
    ASSERT_EQ(listDrillScenarios().size(), 1);

    EXPECT_TRUE(importDrillScenario(exact, nullptr, &error)) << error.toStdString();
    EXPECT_EQ(listDrillScenarios().size(), 2);
}

TEST_F(DrillScenarioTest, RenameKeepsTheIdAndDeleteRemovesTheRow)
{
    DrillScenario s = drillRecord("old", "ES", 1000, 2000);
    ASSERT_TRUE(saveDrillScenario(&s));
    QString error;
    EXPECT_FALSE(renameDrillScenario(s.id, QStringLiteral("   "), &error));
    EXPECT_EQ(error, QStringLiteral("a drill needs a name"));
    // The id was made from the name "old" and stays the same after the rename, so references to it
    // remain valid. The new name is trimmed, and the blank name above is refused because nothing
    // is left of it.
    ASSERT_TRUE(renameDrillScenario(s.id, QStringLiteral("  new name "), &error));
    DrillScenario loaded;
    ASSERT_TRUE(loadDrillScenario(s.id, &loaded, &error));
    EXPECT_EQ(loaded.id, s.id);
    EXPECT_EQ(loaded.name, QStringLiteral("new name"));

    ASSERT_TRUE(deleteDrillScenario(s.id, &error));
    EXPECT_TRUE(listDrillScenarios().isEmpty());
    // Deleting is not idempotent: the second call finds no file and reports an error naming the
    // id.
    EXPECT_FALSE(deleteDrillScenario(s.id, &error));
    EXPECT_EQ(error, QStringLiteral("scenario not found: %1").arg(s.id));
}

TEST_F(DrillScenarioTest, TheListingSkipsDamagedFilesAndSortsNewestFirst)
{
    DrillScenario older = drillRecord("b", "ES", 1000, 2000);
    older.createdMs = 10;
    DrillScenario sameTimeB = drillRecord("B later", "ES", 1000, 2000);
    sameTimeB.createdMs = 20;
    DrillScenario sameTimeA = drillRecord("a first", "ES", 1000, 2000);
    sameTimeA.createdMs = 20;
    // Saved oldest first, and with the two equal times in reverse of their expected order, so the
    // listing has to sort. For that tie a comparison by character code would put "B later" before
    // "a first", since capitals come first there.
    for (DrillScenario* s : {&older, &sameTimeB, &sameTimeA})
        ASSERT_TRUE(saveDrillScenario(s));
    // A file that does not parse costs only its own row. It is named in the log, and the three
    // good scenarios are still listed.
    ASSERT_TRUE(writeDrillFile(drillScenarioPath(QStringLiteral("broken")), "{nope"));

    const QVector<DrillScenario> list = listDrillScenarios();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].name, QStringLiteral("a first"));
    EXPECT_EQ(list[1].name, QStringLiteral("B later"));
    EXPECT_EQ(list[2].name, QStringLiteral("b"));
    EXPECT_TRUE(logged("drill scenario skipped: broken.json"));
}

TEST_F(DrillScenarioTest, IdsThatLeaveTheLibraryAreNotFound)
{
    DrillScenario s = drillRecord("inside", "ES", 1000, 2000);
    ASSERT_TRUE(saveDrillScenario(&s));
    // A scenario file beside the library, which a climbing id would reach.
    const QString outside = QDir(drillScenariosDir()).filePath(QStringLiteral("../victim.json"));
    ASSERT_TRUE(writeDrillFile(outside, drillScenarioToJson(drillRecord("victim", "ES", 1000, 2000))));
    // This file exists and holds a valid scenario, as does the one beside the library. A refusal
    // of their ids therefore comes from the form of the id, not from a missing or damaged file.
    ASSERT_TRUE(writeDrillFile(drillScenarioPath(QStringLiteral(".hidden")),
                               drillScenarioToJson(drillRecord("hidden", "ES", 1000, 2000))));
    const QString exportTo = temp_.filePath(QStringLiteral("out.json"));

    // Covers an empty id, both kinds of slash, a leading dot and a double dot inside a name. Each
    // of the four operations takes an id on its own, so each is tried with every value.
    for (const char* raw : {"", "../victim", "sub/x", "sub\\x", "..", ".hidden", "a..b"}) {
        const QString id = QString::fromLatin1(raw);
        SCOPED_TRACE(raw);
        const QString expected = QStringLiteral("scenario not found: %1").arg(id);
        QString error;
        EXPECT_FALSE(loadDrillScenario(id, nullptr, &error));
        EXPECT_EQ(error, expected);
        // Cleared between calls, because all four expect the same text and a message left from the
        // previous call would satisfy the next check.
        error.clear();
        EXPECT_FALSE(deleteDrillScenario(id, &error));
        EXPECT_EQ(error, expected);
        error.clear();
        EXPECT_FALSE(renameDrillScenario(id, QStringLiteral("renamed"), &error));
        EXPECT_EQ(error, expected);
        error.clear();
        EXPECT_FALSE(exportDrillScenario(id, exportTo, &error));
        EXPECT_EQ(error, expected);
    }
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(QFileInfo::exists(drillScenarioPath(QStringLiteral(".hidden"))));
    EXPECT_FALSE(QFileInfo::exists(exportTo));
    // Only the normally saved scenario is listed; the dot file in the same folder is left out.
    ASSERT_EQ(listDrillScenarios().size(), 1);
}

} // namespace
} // namespace veltrane
