/*
 * Tests the import mode at two levels. The in-process test feeds hand-made fills and small JSON
 * expectations to the comparison function and reads back its mismatch texts. The terminal tests
 * start the real program as a child with a home folder of its own and a private copy of the
 * fixtures, then look at its exit status, its output and the files it left. Because the fixtures
 * are copied for each run, a test may damage them freely.
 */
#include "selftest/ImportTestMode.h"

#include "journal/ImportedFill.h"

#include "ChildTerminalHome.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <functional>

namespace veltrane {
namespace {

// Index 0 is the buy and index 1 the sell; they share every other value, so a check on the wrong
// index shows up through the side alone.
QList<ImportedFill> twoFills()
{
    ImportedFill buy;
    buy.unixMs = 1781101800000; // 2026-06-10 14:30:00 UTC
    buy.symbol = QStringLiteral("ES");
    buy.side = QStringLiteral("BUY");
    buy.qty = 2;
    buy.price = 5000.25;
    buy.fee = 2.1;
    buy.account = QStringLiteral("U1");
    ImportedFill sell = buy;
    sell.side = QStringLiteral("SELL");
    return {buy, sell};
}

// Malformed JSON parses to a null document whose array is empty, which means no checks at all. A
// row that expects no mismatches must therefore hold valid JSON to prove anything.
QStringList mismatchesFor(const char* checksJson)
{
    const QJsonObject expectation{{QStringLiteral("checks"), QJsonDocument::fromJson(checksJson).array()}};
    return importFillCheckMismatches(twoFills(), expectation);
}

TEST(ImportTestModeTest, PerFillChecksCompareOnlyTheKeysTheyName)
{
    struct Case {
        const char* checks;
        QStringList mismatches;
    };
    // The first row's price is off by 0.0000001 and still matches, while 5000.5 against 5000.25
    // does not, so prices are compared with a tolerance. Index 2 is the first past the two fills,
    // and a check without "i" is reported as index -1 instead of being applied to the first fill.
    const Case cases[] = {
        {R"([{"i":0,"symbol":"ES","side":"BUY","account":"U1","price":5000.2500001,"fee":2.1,"qty":2,
              "timeUtc":"2026-06-10 14:30:00.000"},{"i":1,"side":"SELL"}])",
         {}},
        {R"([{"i":1,"side":"BUY"}])", {"[1].side: got SELL want BUY"}},
        {R"([{"i":0,"qty":1}])", {"[0].qty: got 2 want 1"}},
        {R"([{"i":0,"price":5000.5}])", {"[0].price: got 5000.25 want 5000.5"}},
        {R"([{"i":0,"timeUtc":"2026-06-10 14:30:01.000"}])",
         {"[0].timeUtc: got 2026-06-10 14:30:00.000 want 2026-06-10 14:30:01.000"}},
        {R"([{"i":2,"side":"BUY"},{"side":"BUY"}])", {"check index 2 out of range", "check index -1 out of range"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mismatchesFor(c.checks), c.mismatches) << c.checks;
}

} // namespace
} // namespace veltrane

namespace {

// The mode run in a child terminal on a copy of the fixture folder, `edit` applied to the
// copy first; the output in `output`, the exit status returned.
int runImportMode(veltrane::testing_support::ChildTerminalHome& home, QByteArray& output,
                  const std::function<void(const QString& fixtures)>& edit = {})
{
    // The steps here use EXPECT because gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns int.
    const QString fixtures = home.filePath(QStringLiteral("fixtures"));
    EXPECT_TRUE(QDir().mkpath(fixtures));
    const QString source = veltrane::testing_support::besideTestProgram(VELTRANE_IMPORT_FIXTURES);
    for (const QString& name : QDir(source).entryList(QDir::Files))
        EXPECT_TRUE(QFile::copy(source + u'/' + name, fixtures + u'/' + name));
    // A default-constructed std::function is empty and throws when called, hence the test. The
    // edit has to come after the copy and before the terminal starts.
    if (edit)
        edit(fixtures);
    const QString work = home.filePath(QStringLiteral("work"));
    EXPECT_TRUE(QDir().mkpath(work));

    QProcessEnvironment env = home.environment();
    env.insert(QStringLiteral("VELTRANE_IMPORTTEST"), fixtures);
    env.insert(QStringLiteral("VELTRANE_IMPORTTEST_V2DB"), QStringLiteral("1"));
    QProcess terminal;
    terminal.setProcessEnvironment(env);
    terminal.setWorkingDirectory(work);
    // With the channels merged, readAll returns standard error along with standard output, so
    // failure lines are found wherever the mode prints them.
    terminal.setProcessChannelMode(QProcess::MergedChannels);
    terminal.start(veltrane::testing_support::besideTestProgram(VELTRANE_TERMINAL_EXE), {});
    // After two minutes this records a failure but goes on, so the caller can still show whatever
    // the terminal had printed.
    EXPECT_TRUE(terminal.waitForFinished(120000));
    output = terminal.readAll();
    return terminal.exitCode();
}

} // namespace

// The mode reads a copy of the fixture folder and writes its results in the working
// folder, never beside the fixtures; the user's journal stays as it was.
TEST(ImportTestModeTerminal, ResultsLandInTheWorkingFolderAndTheUsersJournalIsKept)
{
    veltrane::testing_support::ChildTerminalHome home;
    ASSERT_TRUE(home.isValid());
    const QByteArray journal("the user's own journal");
    ASSERT_TRUE(home.writeUserFile(QStringLiteral("journal.db"), journal));
    QByteArray output;
    EXPECT_EQ(runImportMode(home, output), 0) << output.constData();
    EXPECT_TRUE(output.contains("importtest: pre-seeded a v2 (playbook-era) journal.db\n")) << output.constData();
    EXPECT_TRUE(output.contains("importtest: ALL PASS (0 failure(s))\n")) << output.constData();

    const QString work = home.filePath(QStringLiteral("work"));
    EXPECT_TRUE(home.bytesOf(work + QStringLiteral("/_results.txt")).endsWith("importtest: ALL PASS (0 failure(s))\n"));
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("fixtures/_results.txt"))));
    EXPECT_EQ(home.userFile(QStringLiteral("journal.db")), journal) << "the v2 plant and the imports stay in the sandbox";
}

// An export whose closing sell reads as a buy: the importer books what the file says, and
// the mode fails on that export's line, naming the side it got.
TEST(ImportTestModeTerminal, AnExportThatDisagreesWithItsExpectationFailsOnItsLine)
{
    veltrane::testing_support::ChildTerminalHome home;
    ASSERT_TRUE(home.isValid());
    QByteArray output;
    // An ASSERT that fails in this lambda leaves the lambda alone: the failure is recorded, but
    // the mode still runs on the copy as it stands.
    const int status = runImportMode(home, output, [](const QString& fixtures) {
        QFile file(fixtures + QStringLiteral("/preset-ibkr.csv"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray text = file.readAll();
        file.close();
        // replace does nothing when the text is absent, so without this line a changed fixture
        // would reach the mode unedited.
        ASSERT_TRUE(text.contains("U1,ESM6,SELL,-1,"));
        // The sign of the quantity changes along with the side, so the row stays consistent in
        // itself and disagrees with the expectation alone.
        text.replace("U1,ESM6,SELL,-1,", "U1,ESM6,BUY,1,");
        // The new text is two bytes shorter for each replaced row, so the old content must be cut
        // off first. The write is flushed when the file object goes out of scope, before the
        // terminal starts.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    });
    EXPECT_GT(status, 0) << output.constData();
    EXPECT_TRUE(output.contains("importtest: FAIL preset-ibkr.csv \u2014 ")) << output.constData();
    EXPECT_TRUE(output.contains("[1].side: got BUY want SELL")) << output.constData();
    EXPECT_FALSE(output.contains("importtest: ALL PASS")) << output.constData();
}
