/*
 * Drives the importer with small export files and checks the counters, signals, saved setting and
 * stored trades that result. The importer and the trade store are process-wide instances, so the
 * fixture clears the importer's folder before and after each test and empties the trades
 * afterwards. Some tests import one file directly and read the returned result. The others point
 * the importer at a temporary directory, start a scan and wait for its finished signal, because
 * files are read on a worker thread and their fills are applied later. Signal spies are created
 * before the action they observe, or an early signal would be missed.
 */
#include "journal/WatchedFolderImport.h"

#include "services/SettingsBehind.h"

#include "journal/TradeStore.h"

#include "IsolatedHomeFixture.h"
#include "JournalTestSupport.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::journalApp;
using testing_support::journalTestStore;

constexpr char kWatchedMwHeader[] = "Account,Ticket,Symbol,Time,Action,Quantity,Price,Commission\n";

// Tickets new to the shared journal.db, which outlives a single test.
QString watchedTicket()
{
    // Id128 gives 32 hex digits without braces or dashes. Each call yields a new value, so both
    // fills of one export, and fills of separate exports, count as new rather than duplicates.
    return QUuid::createUuid().toString(QUuid::Id128);
}

// A MotiveWave export of one round trip: a buy and a sell of ES.
QByteArray watchedRoundTripExport()
{
    // The header ends in a bare newline while the rows end in CRLF, so each import also covers
    // mixed line endings.
    return QByteArray(kWatchedMwHeader)
        + QStringLiteral("SIMU,%1,ES,01/02/2026 09:30:00,BOT,1,5000.00,2.10\r\n"
                         "SIMU,%2,ES,01/02/2026 09:45:00,SLD,1,5010.00,2.10\r\n")
              .arg(watchedTicket(), watchedTicket())
              .toUtf8();
}

class WatchedFolderImportTest : public testing_support::IsolatedHomeFixture {
protected:
    WatchedFolderImportTest() { journalApp(); }

    void SetUp() override
    {
        // The base fixture goes first, before the store and the importer are touched. The importer
        // pointer is set before the ASSERT because gtest skips the test body after a fatal failure
        // here but still runs TearDown, which dereferences it.
        IsolatedHomeFixture::SetUp();
        journalTestStore();
        importer = &WatchedFolderImport::instance();
        importer->setFolder(QString());
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override
    {
        // The folder is reset while the isolated home is still in place. Clearing the trades
        // matters to later tests that expect an empty closed list or an exact number of trades.
        importer->setFolder(QString());
        TradeStore::instance().clearTradesForTests();
        IsolatedHomeFixture::TearDown();
    }

    // The file is closed by its destructor on return, so the bytes are on disk before the caller
    // uses the path. EXPECT is used because ASSERT needs a function that returns void.
    QString write(const char* name, const QByteArray& bytes)
    {
        const QString path = folder.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    // One scan, waited for until its fills are applied.
    void scanAndWait()
    {
        // QSignalSpy::wait only reports signals that arrive after it is called, so the size is
        // checked first; a scan that finished inside scanFolder would otherwise run into the
        // ten-second timeout.
        QSignalSpy finished(importer, &WatchedFolderImport::scanFinished);
        importer->scanFolder();
        ASSERT_TRUE(finished.size() == 1 || finished.wait(10000));
    }

    QTemporaryDir folder;
    // Borrowed from the singleton and not owned; valid from SetUp on.
    WatchedFolderImport* importer = nullptr;
};

TEST_F(WatchedFolderImportTest, ARecognisedExportIsImportedOnceAndThenOnlyDuplicates)
{
    // The prefix is a UTF-8 byte order mark, which must not keep the header from being recognised.
    const QString path = write("executions.csv", "\xEF\xBB\xBF" + watchedRoundTripExport());
    const ExportFileImportResult first = importer->importBrokerExportFile(path);
    EXPECT_TRUE(first.recognised);
    EXPECT_EQ(first.formatId, QStringLiteral("mw-executions"));
    EXPECT_EQ(first.summary.applied, 2);
    EXPECT_EQ(first.summary.roundTrips, 1);
    EXPECT_EQ(first.summary.duplicates, 0);
    EXPECT_TRUE(first.refusal.isEmpty());
    // Fatal on purpose, as last() must not be called on an empty list.
    ASSERT_FALSE(TradeStore::instance().closedTrades().isEmpty());
    const JournalTrade& trade = TradeStore::instance().closedTrades().last();
    EXPECT_EQ(trade.account, QStringLiteral("SIMU"));
    // Bought at 5000 and sold at 5010, one ES contract at 50 per point: 10 x 50 = 500 before fees.
    // The two commissions of 2.10 make 4.2.
    EXPECT_DOUBLE_EQ(trade.grossPnl, 500.0);
    EXPECT_DOUBLE_EQ(trade.fees, 4.2);

    const ExportFileImportResult again = importer->importBrokerExportFile(path);
    EXPECT_TRUE(again.recognised);
    EXPECT_EQ(again.summary.applied, 0);
    // Duplicates count fills, not round trips, so one repeated trip gives 2.
    EXPECT_EQ(again.summary.duplicates, 2);
    EXPECT_EQ(again.summary.roundTrips, 0);
}

TEST_F(WatchedFolderImportTest, FilesThatHoldNoReadableFillsImportNothingAndSayWhy)
{
    struct Case {
        const char* name;
        const char* file;
        QByteArray bytes;
        bool recognised;
        const char* refusalStart; // "" when rows were read
    };
    // Each case fails at a different stage: nothing but a mark and whitespace, data where the
    // header belongs, a known but wrong kind of export, unknown columns, and finally a good header
    // whose rows have an unreadable time or a price of nan.
    const Case cases[] = {
        {"empty", "empty.csv", QByteArray("\xEF\xBB\xBF \r\n"), false, "empty.csv is empty"},
        {"no header", "rows.csv", QByteArray("SIMU,T1,ES,01/02/2026 09:30:00,BOT,1,5000,2\n"), false,
         "rows.csv has no header row"},
        {"positions export", "positions.csv", QByteArray("Symbol,Side,Qty,Avg Fill Price\nES,Long,1,5000\n"), false,
         "This is a POSITIONS export"},
        {"unknown layout", "other.csv", QByteArray("When,What\nnow,that\n"), false,
         "other.csv is not a known broker fill export"},
        {"recognised, every row unreadable", "broken.csv",
         QByteArray(kWatchedMwHeader) + "SIMU,X1,ES,someday,BOT,1,5000,2\nSIMU,X2,ES,01/02/2026 09:30:00,BOT,1,nan,2\n",
         true, ""},
    };
    for (const Case& c : cases) {
        const ExportFileImportResult result = importer->importBrokerExportFile(write(c.file, c.bytes));
        EXPECT_EQ(result.recognised, c.recognised) << c.name;
        EXPECT_EQ(result.summary.applied + result.summary.roundTrips + result.summary.duplicates, 0) << c.name;
        if (*c.refusalStart) {
            EXPECT_TRUE(result.refusal.startsWith(QString::fromLatin1(c.refusalStart)))
                << c.name << ": " << result.refusal.toStdString();
        } else {
            EXPECT_TRUE(result.refusal.isEmpty()) << c.name;
        }
    }
    // The loop left broken.csv in the folder. Importing it again still reports two bad rows, since
    // unreadable rows are never remembered as duplicates.
    const ExportFileImportResult broken = importer->importBrokerExportFile(folder.filePath(QStringLiteral("broken.csv")));
    EXPECT_EQ(broken.bad, 2);
    const ExportFileImportResult missing = importer->importBrokerExportFile(folder.filePath(QStringLiteral("gone.csv")));
    EXPECT_FALSE(missing.recognised);
    EXPECT_FALSE(missing.refusal.isEmpty());
}

TEST_F(WatchedFolderImportTest, AFileOverTheSizeLimitIsRefusedUnread)
{
    QByteArray big = watchedRoundTripExport();
    // The padding alone equals the limit, so the valid export in front pushes the file over it.
    // Reading just the beginning would apply two fills, which the last check rules out.
    big.append(QByteArray(WatchedFolderImport::kMaxExportFileBytes, ' '));
    const ExportFileImportResult result = importer->importBrokerExportFile(write("big.csv", big));
    EXPECT_FALSE(result.recognised);
    EXPECT_TRUE(result.refusal.contains(QStringLiteral("16 MiB")));
    EXPECT_EQ(result.summary.applied, 0);
}

TEST_F(WatchedFolderImportTest, AScanImportsNewExportFilesOnceAndAnnouncesOnlyAppliedFills)
{
    // The .dat file holds a perfectly good export, so a single announcement shows that it was
    // passed over.
    write("a-executions.csv", watchedRoundTripExport());
    write("b-notes.txt", "nothing to see\n");
    write("c-executions.dat", watchedRoundTripExport());
    importer->restoreFolder(folder.path());
    QSignalSpy imported(importer, &WatchedFolderImport::filesImported);

    scanAndWait();
    ASSERT_EQ(imported.size(), 1);
    // The signal carries applied fills, round trips, duplicates and the file name, in that order.
    EXPECT_EQ(imported.at(0).at(0).toInt(), 2);
    EXPECT_EQ(imported.at(0).at(1).toInt(), 1);
    EXPECT_EQ(imported.at(0).at(2).toInt(), 0);
    EXPECT_EQ(imported.at(0).at(3).toString(), QStringLiteral("a-executions.csv"));

    // Unchanged files are not read again; a changed one is, and only its new fill counts.
    scanAndWait();
    EXPECT_EQ(imported.size(), 1);
    QFile file(folder.filePath(QStringLiteral("a-executions.csv")));
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(QStringLiteral("SIMU,%1,ES,01/02/2026 10:00:00,BOT,1,5005.00,2.10\n"
                              "SIMU,%2,ES,01/02/2026 10:05:00,SLD,1,5006.00,2.10\n")
                   .arg(watchedTicket(), watchedTicket())
                   .toUtf8());
    // The file object stays in scope, so it must be closed here to flush the new rows before the
    // scan reads them.
    file.close();
    scanAndWait();
    ASSERT_EQ(imported.size(), 2);
    // The file now holds four fills: the two appended ones are applied and form one trip, the two
    // old ones are duplicates.
    EXPECT_EQ(imported.at(1).at(0).toInt(), 2);
    EXPECT_EQ(imported.at(1).at(1).toInt(), 1);
    EXPECT_EQ(imported.at(1).at(2).toInt(), 2);

    // A file that brings only duplicates stays silent.
    QFile::copy(folder.filePath(QStringLiteral("a-executions.csv")), folder.filePath(QStringLiteral("d-copy.csv")));
    scanAndWait();
    EXPECT_EQ(imported.size(), 2);
}

TEST_F(WatchedFolderImportTest, AScanReadsOffTheGuiThreadAndJournalsTheFilesInNameOrder)
{
    // Written in reverse so that creation order cannot pass for name order.
    write("b-executions.csv", watchedRoundTripExport());
    write("a-executions.csv", watchedRoundTripExport());
    importer->restoreFolder(folder.path());
    QSignalSpy imported(importer, &WatchedFolderImport::filesImported);
    QSignalSpy finished(importer, &WatchedFolderImport::scanFinished);

    importer->scanFolder();
    EXPECT_TRUE(importer->scanRunning());
    EXPECT_EQ(imported.size(), 0) << "the files are read on a worker, not inside the call";
    EXPECT_TRUE(TradeStore::instance().closedTrades().isEmpty());
    // A scan asked for meanwhile runs after this one and finds a file written since.
    importer->scanFolder();
    write("c-executions.csv", watchedRoundTripExport());
    // Two requests mean two finished signals. A plain wait on the spy would return after the
    // first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 2; }, 10000));

    ASSERT_EQ(imported.size(), 3);
    const QStringList expectedOrder{"a-executions.csv", "b-executions.csv", "c-executions.csv"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(imported.at(i).at(3).toString(), expectedOrder.at(i));
        EXPECT_EQ(imported.at(i).at(0).toInt(), 2) << expectedOrder.at(i).toStdString();
    }
    // One round trip per file, counted from a store that the previous test's TearDown emptied.
    EXPECT_EQ(TradeStore::instance().closedTrades().size(), 3);
    EXPECT_FALSE(importer->scanRunning());
}

TEST_F(WatchedFolderImportTest, FilesReadForAFolderTheUserLeftAreNotJournaled)
{
    write("a-executions.csv", watchedRoundTripExport());
    importer->restoreFolder(folder.path());
    QSignalSpy imported(importer, &WatchedFolderImport::filesImported);
    QSignalSpy finished(importer, &WatchedFolderImport::scanFinished);
    importer->scanFolder();
    // Switches folder while the scan is in flight. The scan must still report that it finished,
    // but its results belong to the old folder and are dropped.
    importer->restoreFolder(folder.filePath(QStringLiteral("elsewhere")));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(imported.size(), 0);
    EXPECT_TRUE(TradeStore::instance().closedTrades().isEmpty());
}

TEST_F(WatchedFolderImportTest, ChoosingAFolderSavesItWatchesItAndSchedulesAScan)
{
    QSignalSpy changed(importer, &WatchedFolderImport::folderChanged);
    // The surrounding blanks must be trimmed before the path is kept, saved and watched.
    importer->setFolder(QStringLiteral("  ") + folder.path() + QStringLiteral(" "));
    EXPECT_EQ(importer->folder(), folder.path());
    EXPECT_TRUE(importer->isActive());
    // The saved value may not be readable as soon as setFolder returns, so wait before looking at
    // the key.
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("journal/watchedImportFolder")).toString(), folder.path());
    EXPECT_EQ(importer->watchedDirectories(), QStringList{folder.path()});
    EXPECT_TRUE(importer->scanPending());
    ASSERT_EQ(changed.size(), 1);

    importer->setFolder(folder.path());
    EXPECT_EQ(changed.size(), 1); // the same folder again changes nothing

    importer->setFolder(QString());
    EXPECT_FALSE(importer->isActive());
    EXPECT_TRUE(importer->watchedDirectories().isEmpty());
    waitForSettingsBehind();
    // Holds for a removed key as well as an empty value, since Qt compares null and empty strings
    // as equal.
    EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("journal/watchedImportFolder")).toString(), QString());
    EXPECT_EQ(changed.size(), 2);

    // A folder that does not exist is kept but not watched.
    importer->setFolder(folder.filePath(QStringLiteral("missing")));
    EXPECT_TRUE(importer->watchedDirectories().isEmpty());
}

TEST_F(WatchedFolderImportTest, TheSavedFolderIsRestoredWithoutBeingWrittenOrAnnounced)
{
    QSignalSpy changed(importer, &WatchedFolderImport::folderChanged);
    importer->restoreFolder(folder.path());
    importer->rearmWatcher();
    importer->scanSoon();
    EXPECT_EQ(changed.size(), 0);
    // Waiting first lets a late write show up instead of slipping past the check. The check asks
    // for the key's absence, so the clearing in SetUp must not create it either.
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().contains(QStringLiteral("journal/watchedImportFolder")));
    EXPECT_EQ(importer->watchedDirectories(), QStringList{folder.path()});
    EXPECT_TRUE(importer->scanPending());
}

} // namespace
} // namespace veltrane
