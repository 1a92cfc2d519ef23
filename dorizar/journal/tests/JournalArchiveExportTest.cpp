// Exporting the journal into an archive: a real journal.db, real zips and real capture
// files in the test's own folder.

#include "JournalArchiveTestSupport.h"
#include "journal/JournalArchiveExport.h"
#include "journal/TradeStore.h"
#include "journal/TradeStoreTestHooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtGui/private/qzipreader_p.h>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::EmptyBookFixture;
using testing_support::readAll;
using testing_support::writeAll;

constexpr int64_t kArchiveOpenMs = 1767323045000;

class JournalArchiveExportTest : public EmptyBookFixture {
protected:
    QString out(const char* name) const { return outDir.filePath(QLatin1String(name)); }
    static QString capture(const QString& relative, const QByteArray& bytes)
    {
        const QString path = TradeStore::blackboxDir() + QLatin1Char('/') + relative;
        EXPECT_TRUE(writeAll(path, bytes));
        return path;
    }
    QStringList entriesBeside(const QString& path) const
    {
        return QDir(QFileInfo(path).absolutePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }
    static QByteArray entry(const QString& zipPath, const QString& name)
    {
        QZipReader zip(zipPath);
        return zip.fileData(name);
    }

    QTemporaryDir outDir;
};

TEST_F(JournalArchiveExportTest, AnExportIsProvedAndItsCsvHoldsEveryClosedTrade)
{
    storeClosedTrade(QStringLiteral("ES"), kArchiveOpenMs, kArchiveOpenMs + 60000);
    storeClosedTrade(QStringLiteral("NQ"), kArchiveOpenMs + 1000, kArchiveOpenMs + 120000, {}, QStringLiteral("late, \"chased\"\nagain"));
    storeClosedTrade(QStringLiteral("=CMD()"), 0, kArchiveOpenMs + 180000, {}, QStringLiteral("@risk"), -1);

    const JournalArchiveReport report = exportJournalArchive(out("book.zip"));
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    EXPECT_EQ(report.path, out("book.zip"));
    EXPECT_EQ(report.bytes, QFileInfo(out("book.zip")).size());
    EXPECT_EQ(report.manifest.kind, QStringLiteral("export"));
    EXPECT_EQ(report.manifest.appVersion, QCoreApplication::applicationVersion());
    EXPECT_EQ(report.manifest.closedTrades, 3);
    EXPECT_EQ(report.manifest.fills, 6);
    EXPECT_EQ(report.manifest.schemaVersion, JournalDb::kSchemaVersion);
    EXPECT_EQ(report.manifest.files.at(0).path, QStringLiteral("journal.db"));
    EXPECT_EQ(report.manifest.files.at(1).path, QStringLiteral("trades.csv"));

    const JournalArchiveReport proof = verifyJournalArchive(out("book.zip"));
    EXPECT_TRUE(proof.ok) << proof.error.toStdString();
    EXPECT_EQ(proof.manifest, report.manifest);

    const QList<QByteArray> lines = entry(out("book.zip"), QStringLiteral("trades.csv")).split('\n');
    ASSERT_EQ(lines.size(), 1 + 3 + 1 + 1) << "header, three trades (one note spans two lines), a final line feed";
    EXPECT_TRUE(lines.at(0).startsWith("trade_id,account,symbol,side,qty_max"));
    EXPECT_TRUE(lines.at(1).contains(",PAPER,ES,LONG,1,1,2026-01-02T03:04:05Z,2026-01-02T03:05:05Z,60000,100,101.5,2,"));
    EXPECT_TRUE(lines.at(2).endsWith(",\"late, \"\"chased\"\""));
    EXPECT_TRUE(lines.at(3) == "again\"");
    EXPECT_TRUE(lines.at(4).contains(",PAPER,'=CMD(),SHORT,1,1,,2026-01-02T03:07:05Z,,")) << lines.at(4).toStdString();
    EXPECT_TRUE(lines.at(4).endsWith(",'@risk"));
    EXPECT_TRUE(entriesBeside(out("book.zip")) == QStringList{QStringLiteral("book.zip")});
}

TEST_F(JournalArchiveExportTest, ASecondExportReplacesTheFirstAndLeavesNoLeftovers)
{
    storeClosedTrade(QStringLiteral("ES"), kArchiveOpenMs, kArchiveOpenMs + 60000);
    ASSERT_TRUE(exportJournalArchive(out("nested/deeper/book.zip")).ok) << "missing folders are made";
    storeClosedTrade(QStringLiteral("CL"), kArchiveOpenMs, kArchiveOpenMs + 90000);
    const JournalArchiveReport second = exportJournalArchive(out("nested/deeper/book.zip"));
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(verifyJournalArchive(out("nested/deeper/book.zip")).manifest.closedTrades, 2);
    EXPECT_EQ(entriesBeside(out("nested/deeper/book.zip")), QStringList{QStringLiteral("book.zip")});
}

TEST_F(JournalArchiveExportTest, RefusalsLeaveTheDestinationAsItWas)
{
    ASSERT_TRUE(QDir().mkpath(out("afolder")));
    const JournalArchiveReport folder = exportJournalArchive(out("afolder"));
    EXPECT_EQ(folder.error, QStringLiteral("%1 is a folder, not a file — give me a file name to write the archive to.")
                                .arg(QDir::toNativeSeparators(out("afolder"))));
    EXPECT_TRUE(QDir(out("afolder")).isEmpty());
    EXPECT_EQ(exportJournalArchive(QString()).error, QStringLiteral("No destination was given for the archive."));

    ASSERT_TRUE(exportJournalArchive(out("kept.zip")).ok);
    const QByteArray kept = readAll(out("kept.zip"));
    JournalDb& db = JournalDb::instance();
    ASSERT_TRUE(db.beginTransaction());
    const JournalArchiveReport busy = exportJournalArchive(out("kept.zip"));
    db.endTransaction(false);
    EXPECT_EQ(busy.error,
              QStringLiteral("A journal write is in flight. I will not snapshot a book mid-write — try again in a moment."));
    EXPECT_EQ(readAll(out("kept.zip")), kept);
    EXPECT_EQ(entriesBeside(out("kept.zip")), (QStringList{QStringLiteral("afolder"), QStringLiteral("kept.zip")}));
}

TEST_F(JournalArchiveExportTest, CapturesAreArchivedOnceEachWithNamesThatNeverClash)
{
    const QString a1 = capture(QStringLiteral("a.png"), QByteArray(500, 'a'));
    const QString a2 = capture(QStringLiteral("day2/a.png"), QByteArray(600, 'b'));
    storeClosedTrade(QStringLiteral("ES"), kArchiveOpenMs, kArchiveOpenMs + 1000, {a1, a2});
    storeClosedTrade(QStringLiteral("NQ"), kArchiveOpenMs, kArchiveOpenMs + 2000, {a1, TradeStore::blackboxDir() + QStringLiteral("/gone.png")});

    const JournalArchiveReport report = exportJournalArchive(out("caps.zip"));
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    const JournalArchiveManifest& m = report.manifest;
    EXPECT_TRUE(m.capturesIncluded);
    EXPECT_EQ(m.captureFiles, 2);
    EXPECT_EQ(m.captureBytes, 1100);
    EXPECT_EQ(m.capturesMissing, 1);
    ASSERT_EQ(m.files.size(), 4);
    EXPECT_EQ(m.files.at(2).origin, a1);
    EXPECT_EQ(m.files.at(3).origin, a2);
    QStringList names = {m.files.at(2).path, m.files.at(3).path};
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("captures/a.png"), QStringLiteral("captures/a_2.png")}));
}

// A restored book can point a trade at any file; only the capture folder's own images
// leave the machine.
TEST_F(JournalArchiveExportTest, OnlyRegularFilesInsideTheCaptureFolderAreArchived)
{
    const QString inside = capture(QStringLiteral("ok.png"), QByteArray(300, 'o'));
    const QString secret = out("id_rsa");
    ASSERT_TRUE(writeAll(secret, "PRIVATE KEY"));
    const QString link = TradeStore::blackboxDir() + QStringLiteral("/link.png");
    ASSERT_TRUE(QFile::link(secret, link));
    const QString sibling = TradeStore::blackboxDir() + QStringLiteral("2/near.png");
    ASSERT_TRUE(writeAll(sibling, "near"));
    storeClosedTrade(QStringLiteral("ES"), kArchiveOpenMs, kArchiveOpenMs + 1000,
                     {inside, secret, link, sibling, TradeStore::blackboxDir() + QStringLiteral("/../id.png")});

    const JournalArchiveReport report = exportJournalArchive(out("safe.zip"));
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    EXPECT_EQ(report.manifest.captureFiles, 1);
    EXPECT_EQ(report.manifest.capturesMissing, 4);
    ASSERT_EQ(report.manifest.files.size(), 3);
    EXPECT_EQ(report.manifest.files.at(2).origin, inside);
}

TEST_F(JournalArchiveExportTest, CapturesLeftOutSayWhy)
{
    const JournalArchiveReport none = exportJournalArchive(out("none.zip"));
    EXPECT_EQ(none.manifest.capturesSkippedReason, QStringLiteral("this book has no capture images yet"));

    storeClosedTrade(QStringLiteral("ES"), kArchiveOpenMs, kArchiveOpenMs + 1000, {TradeStore::blackboxDir() + QStringLiteral("/x.png")});
    const JournalArchiveReport gone = exportJournalArchive(out("gone.zip"));
    EXPECT_EQ(gone.manifest.capturesSkippedReason,
              QStringLiteral("none of the images this book points at are still on this machine"));
    EXPECT_EQ(gone.manifest.capturesMissing, 1);

    storeClosedTrade(QStringLiteral("NQ"), kArchiveOpenMs, kArchiveOpenMs + 2000, {capture(QStringLiteral("y.png"), "yy")});
    JournalExportOptions budget;
    budget.kind = QStringLiteral("backup");
    budget.captureBudgetBytes = 0;
    const JournalArchiveReport over = exportJournalArchive(out("over.zip"), budget);
    EXPECT_FALSE(over.manifest.capturesIncluded);
    EXPECT_EQ(over.manifest.capturesSkippedReason,
              QStringLiteral("2 B of images is over this backup's 0 B budget; use Export to archive them"));
    EXPECT_EQ(over.manifest.files.size(), 2);

    JournalExportOptions without;
    without.includeCaptures = false;
    EXPECT_EQ(exportJournalArchive(out("without.zip"), without).manifest.capturesSkippedReason,
              QStringLiteral("they were left out on purpose"));
    budget.captureBudgetBytes = -1;
    EXPECT_TRUE(exportJournalArchive(out("nobudget.zip"), budget).manifest.capturesIncluded);
}

// The snapshot is the only part on the GUI thread; the zip and its proof come back queued.
TEST_F(JournalArchiveExportTest, TheAsyncExportDeliversItsProvedReportLater)
{
    storeClosedTrade(QStringLiteral("ES"), kArchiveOpenMs, kArchiveOpenMs + 60000);
    QObject receiver;
    bool delivered = false;
    JournalArchiveReport report;
    exportJournalArchiveAsync(&receiver, out("async.zip"), JournalExportOptions(), [&](const JournalArchiveReport& r) {
        report = r;
        delivered = true;
    });
    EXPECT_FALSE(delivered);
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered; }, 30000));
    EXPECT_TRUE(report.ok) << report.error.toStdString();
    EXPECT_TRUE(verifyJournalArchive(out("async.zip")).ok);
}

// A close still on its way to disk when the export is asked for: the snapshot waits for it
// without the GUI thread waiting for the writer, and the archive holds it.
TEST_F(JournalArchiveExportTest, TheAsyncExportTakesItsSnapshotOnceTheClosesBeforeItAreCommitted)
{
    TradeStoreTestHooks::holdWriter(*store, true);
    ASSERT_TRUE(store->recordFill(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 5000, 0, QString(), 0,
                                  QStringLiteral("LIVE"), kArchiveOpenMs, QString(), QString(), 1, QString()));
    ASSERT_TRUE(store->recordFill(QStringLiteral("ES"), QStringLiteral("SELL"), 1, 5004, 0, QString(), 0,
                                  QStringLiteral("LIVE"), kArchiveOpenMs + 60000, QString(), QString(), 1, QString()));
    QObject receiver;
    bool delivered = false;
    JournalArchiveReport report;
    // Returns while the writer still holds the close.
    exportJournalArchiveAsync(&receiver, out("queued.zip"), JournalExportOptions(), [&](const JournalArchiveReport& r) {
        report = r;
        delivered = true;
    });
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
    EXPECT_FALSE(QFileInfo::exists(out("queued.zip")));
    TradeStoreTestHooks::holdWriter(*store, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered; }, 30000));
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    EXPECT_EQ(report.manifest.closedTrades, 1);
}

} // namespace
} // namespace veltrane
