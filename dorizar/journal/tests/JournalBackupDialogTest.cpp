// The backup dialog on a real journal.db in the test's own home: archives written and
// read back by the store, on its workers, with the dialog's buttons watched meanwhile.

#include "GuiThreadStatements.h"
#include "JournalArchiveTestSupport.h"
#include "journal/JournalBackup.h"
#include "journal/JournalBackupDialog.h"
#include "journal/JournalRestore.h"
#include "journal/JournalSaveFileName.h"
#include "journal/TradeStore.h"
#include "services/FileWriteBehind.h"
#include "services/tests/GuiThreadWorkRecorder.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTableWidget>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::EmptyBookFixture;
using testing_support::peakResidentBytes;
using testing_support::resetPeakResident;
using testing_support::writeAll;
using testing_support::writeArchiveInflatingPastItsClaim;
using testing_support::writeArchiveOfZeros;

constexpr int64_t kDialogTradeMs = 1767323045000;
constexpr int kAnswerWaitMs = 30000;

class JournalBackupDialogTest : public EmptyBookFixture {
protected:
    void SetUp() override
    {
        EmptyBookFixture::SetUp();
        resetScheduler();
    }
    void TearDown() override
    {
        setJournalSaveFileNameHookForTests({});
        dialog.reset();
        cancelStagedRestore();
        resetScheduler();
        EmptyBookFixture::TearDown();
    }
    static void resetScheduler()
    {
        JournalBackup& scheduler = JournalBackup::instance();
        scheduler.stoppedAtBytes = 0;
        scheduler.stoppedAtMs = 0;
        scheduler.lastStatus.clear();
    }

    JournalBackupDialog& open()
    {
        dialog = std::make_unique<JournalBackupDialog>();
        dialog->show();
        return *dialog;
    }
    // The backup folder is listed on a worker.
    bool waitListed() const
    {
        return QTest::qWaitFor([this] { return !dialog->listingBackups(); }, kAnswerWaitMs);
    }
    QLabel* label(const char* name) const { return dialog->findChild<QLabel*>(QLatin1String(name)); }
    QString text(const char* name) const { return label(name)->text(); }
    QColor colourOf(const char* name) const { return label(name)->palette().color(QPalette::WindowText); }
    QTableWidget* table() const { return dialog->findChild<QTableWidget*>(QStringLiteral("generationsTable")); }
    QPushButton* button(const QString& caption) const
    {
        for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
            if (b->text() == caption)
                return b;
        }
        ADD_FAILURE() << "no button " << caption.toStdString();
        return nullptr;
    }
    bool waitIdle() const
    {
        return QTest::qWaitFor([this] { return !dialog->isWorking() && !dialog->listingBackups(); }, kAnswerWaitMs);
    }
    // A proved archive of the current book in the backup folder under `name`.
    static QString archiveInBackups(const QString& name, bool captures = false)
    {
        QDir().mkpath(journalBackupDir());
        const QString path = journalBackupDir() + QLatin1Char('/') + name;
        JournalExportOptions options;
        options.includeCaptures = captures;
        EXPECT_TRUE(exportJournalArchive(path, options).ok) << name.toStdString();
        return path;
    }
    int rowOf(const QString& path) const
    {
        for (int r = 0; r < table()->rowCount(); ++r) {
            if (table()->item(r, 0)->data(Qt::UserRole).toString() == path)
                return r;
        }
        return -1;
    }
    void selectRow(const QString& path) const
    {
        const int row = rowOf(path);
        ASSERT_GE(row, 0) << path.toStdString();
        table()->setCurrentCell(row, 0);
    }
    void chooseArchive(const QString& path)
    {
        dialog->setArchiveChooserForTests([path](QWidget*, const QString&, const QString&, const QString&) { return path; });
        button(QString::fromUtf8("CHOOSE ARCHIVE…"))->click();
    }
    QMessageBox* confirmation() const { return dialog->findChild<QMessageBox*>(); }
    QAbstractButton* replaceInConfirmation() const
    {
        for (QAbstractButton* b : confirmation()->buttons()) {
            if (confirmation()->buttonRole(b) == QMessageBox::DestructiveRole)
                return b;
        }
        return nullptr;
    }

    QTemporaryDir outDir;
    std::unique_ptr<JournalBackupDialog> dialog;
};

TEST_F(JournalBackupDialogTest, AnExportIsWrittenOnAWorkerWithItsButtonDisabledUntilTheVerifiedAnswer)
{
    storeClosedTrade(QStringLiteral("ES"), kDialogTradeMs, kDialogTradeMs + 60000);
    const QString target = outDir.filePath(QStringLiteral("mine.zip"));
    QString caption;
    setJournalSaveFileNameHookForTests([&](const QString& c, const QString&, const QString&) {
        caption = c;
        return target;
    });
    open();
    QPushButton* exportButton = button(QString::fromUtf8("EXPORT ARCHIVE…"));
    exportButton->click();

    // Back from the click with the archive still being written: the window answers.
    EXPECT_FALSE(exportButton->isEnabled());
    EXPECT_EQ(text("exportStatusLabel"), QString::fromUtf8("Writing and verifying…"));
    EXPECT_EQ(caption, QStringLiteral("Export the journal"));

    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(exportButton->isEnabled());
    EXPECT_TRUE(text("exportStatusLabel").startsWith(QStringLiteral("Verified in "))) << text("exportStatusLabel").toStdString();
    EXPECT_TRUE(text("exportStatusLabel").contains(QDir::toNativeSeparators(target)));
    EXPECT_EQ(colourOf("exportStatusLabel"), uiPalette().positive);
    EXPECT_TRUE(verifyJournalArchive(target).ok);
}

TEST_F(JournalBackupDialogTest, TheBookSummaryCountsTheCaptureFolderAndOffersImagesOnlyWhenThereAreSome)
{
    struct Case {
        const char* name;
        qint64 bytes;  // -1: no folder, 0: an empty folder
        const char* sizeText;
        bool boxEnabled;
    };
    const Case cases[] = {
        {"missing folder", -1, "0 image(s) in the capture folder (0 B)", false},
        {"empty folder", 0, "0 image(s) in the capture folder (0 B)", false},
        {"1023 bytes", 1023, "1 image(s) in the capture folder (1023 B)", true},
        {"1.5 MiB", 1572864, "1 image(s) in the capture folder (1.5 MB)", true},
    };
    for (const Case& c : cases) {
        QDir(TradeStore::blackboxDir()).removeRecursively();
        if (c.bytes >= 0) {
            QDir().mkpath(TradeStore::blackboxDir());
        }
        if (c.bytes > 0) {
            ASSERT_TRUE(writeAll(TradeStore::blackboxDir() + QStringLiteral("/a.png"), QByteArray(c.bytes, 'p')));
        }
        open();
        EXPECT_TRUE(dialog->countingCaptures()) << c.name << ": the folder is walked on a worker";
        EXPECT_EQ(text("summaryLabel"), QString::fromUtf8("Counting the capture folder…")) << c.name;
        EXPECT_FALSE(dialog->findChild<QCheckBox*>()->isEnabled()) << c.name;
        ASSERT_TRUE(QTest::qWaitFor([this] { return !dialog->countingCaptures(); }, kAnswerWaitMs)) << c.name;
        EXPECT_TRUE(text("summaryLabel").contains(QLatin1String(c.sizeText))) << c.name << ": "
                                                                             << text("summaryLabel").toStdString();
        auto* box = dialog->findChild<QCheckBox*>();
        EXPECT_EQ(box->isEnabled(), c.boxEnabled) << c.name;
        EXPECT_TRUE(box->isChecked()) << c.name;
        if (!c.boxEnabled) {
            EXPECT_EQ(box->text(), QStringLiteral("Include the capture images (there are none yet)")) << c.name;
        }
    }
}

TEST_F(JournalBackupDialogTest, WithoutGenerationsTheScheduleAndStatusLinesShowTheSchedulersDefaults)
{
    open();
    ASSERT_TRUE(waitListed());
    EXPECT_EQ(text("scheduleLabel"),
              QString::fromUtf8("Every 6h · keep 10 · drop past 45 days or 384.0 MB · images only while they fit 96.0 MB"));
    EXPECT_TRUE(text("backupsStatusLabel").startsWith(QString::fromUtf8("No generations yet — the first is due 90s")));
    EXPECT_FALSE(button(QStringLiteral("VERIFY SELECTED"))->isEnabled());
    EXPECT_FALSE(button(QString::fromUtf8("RESTORE SELECTED…"))->isEnabled());
}

// Opening the dialog lists the backup folder on a worker, not on the GUI thread, and shows
// each archive once listed.
TEST_F(JournalBackupDialogTest, OpeningListsTheBackupFolderOffTheGuiThread)
{
    const QString first = archiveInBackups(QStringLiteral("first.veltranebak"));
    const QString second = archiveInBackups(QStringLiteral("second.veltranebak"));
    int guiCalls = 0;
    {
        const testing_support::FileCallRecorder calls{testing_support::ReadsToo{}};
        open();
        ASSERT_TRUE(waitListed());
        guiCalls = calls.callsOn(QFile::encodeName(journalBackupDir()));
    }
    EXPECT_EQ(guiCalls, 0);
    EXPECT_EQ(table()->rowCount(), 2);
    EXPECT_GE(rowOf(first), 0);
    EXPECT_GE(rowOf(second), 0);
}

TEST_F(JournalBackupDialogTest, VerifyingFillsTheRowOfThatArchiveOrMarksItBad)
{
    storeClosedTrade(QStringLiteral("ES"), kDialogTradeMs, kDialogTradeMs + 60000);
    const QString good = archiveInBackups(QStringLiteral("journal-backup-20260102-030405.veltranebak"));
    const QString foreign = archiveInBackups(QStringLiteral("from-elsewhere.zip"));
    const QString damaged = journalBackupDir() + QStringLiteral("/journal-before-restore-20260101-000000.veltranebak");
    ASSERT_TRUE(writeAll(damaged, QByteArray("not a zip at all")));
    open();
    ASSERT_TRUE(waitListed());
    ASSERT_EQ(table()->rowCount(), 3);
    const QString dash = QString(QChar(0x2014));
    EXPECT_EQ(table()->item(rowOf(good), 4)->text(), QStringLiteral("backup"));
    EXPECT_EQ(table()->item(rowOf(foreign), 4)->text(), QStringLiteral("(not mine)"));
    EXPECT_EQ(table()->item(rowOf(damaged), 4)->text(), QStringLiteral("pre-restore"));
    EXPECT_EQ(table()->item(rowOf(damaged), 4)->foreground().color(), uiPalette().accentPressed);
    EXPECT_EQ(table()->item(rowOf(good), 2)->text(), dash);

    QPushButton* verify = button(QStringLiteral("VERIFY SELECTED"));
    selectRow(good);
    verify->click();
    EXPECT_FALSE(verify->isEnabled()) << "the archive is read on a worker";
    // A table rebuilt while the archive is read moves the row; its numbers follow the path.
    ASSERT_TRUE(writeAll(journalBackupDir() + QStringLiteral("/journal-backup-20270101-000000.zip"), QByteArray("x")));
    dialog->refreshBackups();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(verify->isEnabled());
    EXPECT_EQ(table()->item(rowOf(good), 2)->text(), QStringLiteral("1"));
    EXPECT_EQ(table()->item(rowOf(good), 2)->foreground().color(), uiPalette().textPrimary);
    EXPECT_EQ(table()->item(rowOf(good), 3)->text(), QStringLiteral("none"));
    EXPECT_EQ(table()->item(rowOf(good), 3)->foreground().color(), uiPalette().textDim);
    EXPECT_TRUE(text("backupsStatusLabel").startsWith(QString::fromUtf8("Verified · Taken ")));
    EXPECT_EQ(colourOf("backupsStatusLabel"), uiPalette().positive);

    selectRow(damaged);
    verify->click();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(table()->item(rowOf(damaged), 2)->text(), QStringLiteral("BAD"));
    EXPECT_EQ(table()->item(rowOf(damaged), 3)->text(), QStringLiteral("BAD"));
    EXPECT_EQ(text("backupsStatusLabel"), verifyJournalArchive(damaged).error);
    EXPECT_EQ(colourOf("backupsStatusLabel"), uiPalette().negative);

    dialog->refreshBackups();
    ASSERT_TRUE(waitListed());
    EXPECT_EQ(table()->item(rowOf(good), 2)->text(), dash) << "verified numbers last until the next rebuild";
}

TEST_F(JournalBackupDialogTest, NothingSelectedIsSaidOnTheLineOfTheSectionThatAsked)
{
    archiveInBackups(QStringLiteral("journal-backup-20260102-030405.veltranebak"));
    open();
    ASSERT_TRUE(waitListed());
    table()->setCurrentCell(-1, -1);
    button(QStringLiteral("VERIFY SELECTED"))->click();
    EXPECT_EQ(text("backupsStatusLabel"), QStringLiteral("Pick an archive in the list first."));
    button(QString::fromUtf8("RESTORE SELECTED…"))->click();
    EXPECT_EQ(text("restoreStatusLabel"), QStringLiteral("Pick an archive in the list first."));
}

// A file name is outside text: it shows as typed, never as markup.
TEST_F(JournalBackupDialogTest, AChosenFileNamedLikeMarkupShowsAsPlainText)
{
    const QString path = outDir.filePath(QStringLiteral("<img src=x><b>bold</b>.zip"));
    open();
    chooseArchive(path);
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(text("restoreStatusLabel").contains(QStringLiteral("<b>bold</b>"))) << text("restoreStatusLabel").toStdString();
    for (const char* name : {"summaryLabel", "dbPathLabel", "warningLabel", "exportStatusLabel", "scheduleLabel",
                             "backupsStatusLabel", "planLabel", "restoreStatusLabel"})
        EXPECT_EQ(label(name)->textFormat(), Qt::PlainText) << name;
}

TEST_F(JournalBackupDialogTest, BackUpNowRunsOnAWorkerAndReportsTheGenerationItWrote)
{
    storeClosedTrade(QStringLiteral("NQ"), kDialogTradeMs, kDialogTradeMs + 60000);
    open();
    ASSERT_TRUE(waitListed());
    QPushButton* now = button(QStringLiteral("BACK UP NOW"));
    now->click();
    EXPECT_FALSE(now->isEnabled());
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(now->isEnabled());
    ASSERT_EQ(table()->rowCount(), 1);
    const QString line = text("backupsStatusLabel");
    EXPECT_TRUE(line.startsWith(QStringLiteral("Wrote journal-backup-"))) << line.toStdString();
    EXPECT_TRUE(line.endsWith(QString::fromUtf8(" The timer is off in this session — this one was by hand.")))
        << line.toStdString();
    EXPECT_EQ(colourOf("backupsStatusLabel"), uiPalette().positive);
}

TEST_F(JournalBackupDialogTest, TheStoppedLatchShowsResumeAndLiftingItClearsTheScheduler)
{
    JournalBackup& scheduler = JournalBackup::instance();
    scheduler.stoppedAtBytes = 4096;
    scheduler.stoppedAtMs = kDialogTradeMs;
    scheduler.lastStatus = QStringLiteral("STOPPED: the last generation could not be proved.");
    open();
    ASSERT_TRUE(waitListed());
    QPushButton* resume = button(QStringLiteral("RESUME AUTOMATIC BACKUPS"));
    EXPECT_FALSE(resume->isHidden());
    EXPECT_EQ(colourOf("backupsStatusLabel"), uiPalette().negative);
    EXPECT_TRUE(text("backupsStatusLabel").endsWith(scheduler.lastStatus));

    resume->click();
    EXPECT_EQ(scheduler.stoppedAtBytes, 0);
    EXPECT_EQ(scheduler.stoppedAtMs, 0);
    EXPECT_TRUE(scheduler.lastStatus.isEmpty());
    EXPECT_TRUE(resume->isHidden());
    EXPECT_EQ(text("backupsStatusLabel"), QStringLiteral("Lifted. The timer is not running this session, so BACK UP "
                                                         "NOW is the only thing that will take one."));
}

TEST_F(JournalBackupDialogTest, ARestoreIsPlannedConfirmedStagedAndCancelledWithoutTouchingTheBook)
{
    storeClosedTrade(QStringLiteral("ES"), kDialogTradeMs, kDialogTradeMs + 60000);
    const QString archive = outDir.filePath(QStringLiteral("book.zip"));
    ASSERT_TRUE(exportJournalArchive(archive).ok);
    open();
    QPushButton* apply = button(QStringLiteral("REPLACE MY JOURNAL WITH THIS ARCHIVE"));
    QPushButton* cancelStaged = button(QStringLiteral("CANCEL THE STAGED RESTORE"));
    EXPECT_TRUE(text("planLabel").startsWith(QStringLiteral("Nothing selected.")));
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_TRUE(cancelStaged->isHidden());

    chooseArchive(archive);
    EXPECT_FALSE(button(QString::fromUtf8("CHOOSE ARCHIVE…"))->isEnabled()) << "the archive is read on a worker";
    ASSERT_TRUE(waitIdle());
    const JournalRestorePlan plan = dialog->currentRestorePlan();
    ASSERT_TRUE(plan.ok) << plan.error.toStdString();
    const QStringList shown = text("planLabel").split(QLatin1Char('\n'));
    EXPECT_EQ(shown.first(), QStringLiteral("book.zip"));
    EXPECT_TRUE(shown.contains(QString::fromUtf8("  » ") + plan.lines.first()));
    EXPECT_EQ(text("restoreStatusLabel"), QStringLiteral("Read the plan above. Nothing has been touched."));
    EXPECT_TRUE(apply->isEnabled());

    // Cancel in the confirmation: nothing staged, the plan stays.
    apply->click();
    ASSERT_NE(confirmation(), nullptr);
    EXPECT_EQ(confirmation()->informativeText(), plan.lines.join(QStringLiteral("\n\n")));
    confirmation()->button(QMessageBox::Cancel)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog->isWorking());
    EXPECT_FALSE(stagedRestoreStatus());
    EXPECT_TRUE(apply->isEnabled());

    apply->click();
    ASSERT_NE(confirmation(), nullptr);
    QAbstractButton* replace = replaceInConfirmation();
    ASSERT_NE(replace, nullptr);
    EXPECT_EQ(replace->text(), QStringLiteral("Replace"));
    replace->click();
    EXPECT_FALSE(apply->isEnabled()) << "staging runs on a worker";
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(stagedRestoreStatus());
    EXPECT_TRUE(text("restoreStatusLabel").startsWith(QStringLiteral("Staged. Your current book was archived to ")))
        << text("restoreStatusLabel").toStdString();
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_FALSE(cancelStaged->isHidden());
    ASSERT_EQ(table()->rowCount(), 1);
    EXPECT_EQ(table()->item(0, 4)->text(), QStringLiteral("pre-restore"));
    QSqlQuery trades(testing_support::journalConnection());
    ASSERT_TRUE(trades.exec(QStringLiteral("SELECT COUNT(*) FROM trades")) && trades.next());
    EXPECT_EQ(trades.value(0).toInt(), 1) << "the live book is untouched this session";

    // A dialog opened later finds the staged restore on disk.
    auto first = std::move(dialog);
    open();
    EXPECT_TRUE(text("restoreStatusLabel").startsWith(QStringLiteral("A restore is STAGED.")));
    EXPECT_EQ(colourOf("restoreStatusLabel"), uiPalette().accent);
    cancelStaged = button(QStringLiteral("CANCEL THE STAGED RESTORE"));
    EXPECT_FALSE(cancelStaged->isHidden());

    cancelStaged->click();
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(stagedRestoreStatus());
    EXPECT_TRUE(cancelStaged->isHidden());
    EXPECT_TRUE(text("restoreStatusLabel").startsWith(QStringLiteral("Staged restore cancelled")));
    EXPECT_EQ(table()->rowCount(), 1) << "the safety archive stays";
}

// The status lines, the archive's description and the restore plan are filled with counts,
// sizes and dates once the dialog shows; each reads in the language shown.
TEST_F(JournalBackupDialogTest, TheStatusTheArchiveAndThePlanReadInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    storeClosedTrade(QStringLiteral("ES"), kDialogTradeMs, kDialogTradeMs + 60000);
    const QString archive = outDir.filePath(QStringLiteral("book.zip"));
    ASSERT_TRUE(exportJournalArchive(archive).ok);
    const struct {
        const char* language;
        const char* noGenerations; // the opening of the line
        const char* taken;         // the archive's first line, as a pattern
        const char* firstPlanLine;
        const char* lastPlanLine;
        const char* planReady;
    } cases[] = {
        {"de", "Noch keine Generationen — die erste ist 90 s nach dem Start fällig",
         "^  · Erstellt \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\dZ UTC$",
         "Das ERSETZT dein Journal. Es wird nichts zusammengeführt — zwei Bücher lassen sich nicht vereinen, ohne Trades "
         "doppelt zu zählen, also tue ich nicht so, als ob.",
         "Der Tausch erfolgt beim nächsten Start — die Datenbank ist die ganze Sitzung über geöffnet, und sie unter "
         "einem laufenden Buch auszutauschen, beschädigt Journale. Starte neu, wenn du so weit bist.",
         "Lies den Plan oben. Es wurde nichts angerührt."},
        {"ja", "まだ世代はありません。最初の世代は起動の 90 秒後",
         "^  · \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\dZ UTC に作成$",
         "これはジャーナルを置き換えます。統合ではありません。2つのブックはトレードを二重計上せずには合わせられないので、試"
         "すふりもしません。",
         "入れ替えは次回の起動時に行います。データベースはセッション中ずっと開いており、動いているブックの下で入れ替えると"
         "ジャーナルが壊れます。準備ができたら再起動してください。",
         "上の計画を読んでください。何も変更していません。"},
        {"ar", "لا أجيال بعد — الأول مستحق بعد 90 ث من التشغيل",
         "^  · أُخذ في \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\dZ UTC$",
         "هذا يستبدل يومياتك. ليس دمجًا — لا يمكن جمع دفترين دون عدّ الصفقات مرتين، لذا لن أتظاهر بالمحاولة.",
         "يتم التبديل عند التشغيل التالي — قاعدة البيانات تبقى مفتوحة طوال الجلسة، واستبدالها تحت دفتر قيد التشغيل هو ما "
         "يُفسد اليوميات. أعد التشغيل حين تكون جاهزًا.",
         "اقرأ الخطة أعلاه. لم يُمس شيء."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        open();
        ASSERT_TRUE(waitListed());
        EXPECT_TRUE(text("backupsStatusLabel").startsWith(QString::fromUtf8(c.noGenerations)))
            << text("backupsStatusLabel").toStdString();

        chooseArchive(archive);
        ASSERT_TRUE(waitIdle());
        ASSERT_TRUE(dialog->currentRestorePlan().ok);
        const QStringList shown = text("planLabel").split(QLatin1Char('\n'));
        ASSERT_GE(shown.size(), 2);
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(c.taken)).match(shown.at(1)).hasMatch())
            << shown.at(1).toStdString();
        EXPECT_TRUE(shown.contains(QString::fromUtf8("  » ") + QString::fromUtf8(c.firstPlanLine)))
            << text("planLabel").toStdString();
        EXPECT_EQ(shown.last(), QString::fromUtf8("  » ") + QString::fromUtf8(c.lastPlanLine));
        EXPECT_EQ(text("restoreStatusLabel"), QString::fromUtf8(c.planReady));
    }
}

TEST_F(JournalBackupDialogTest, AFailedPreviewClearsTheEarlierPlanAndKeepsReplaceDisabled)
{
    storeClosedTrade(QStringLiteral("ES"), kDialogTradeMs, kDialogTradeMs + 60000);
    const QString archive = outDir.filePath(QStringLiteral("book.zip"));
    ASSERT_TRUE(exportJournalArchive(archive).ok);
    const QString junk = outDir.filePath(QStringLiteral("junk.zip"));
    ASSERT_TRUE(writeAll(junk, QByteArray("not an archive")));
    open();
    chooseArchive(archive);
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(dialog->currentRestorePlan().ok);

    chooseArchive(junk);
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(dialog->currentRestorePlan().ok);
    EXPECT_TRUE(text("planLabel").isEmpty());
    EXPECT_EQ(text("restoreStatusLabel"), verifyJournalArchive(junk).error);
    EXPECT_EQ(colourOf("restoreStatusLabel"), uiPalette().negative);
    EXPECT_FALSE(button(QStringLiteral("REPLACE MY JOURNAL WITH THIS ARCHIVE"))->isEnabled());
}

// The road a user takes with a forged archive: 65 KB on disk whose journal.db claims
// 100 bytes and inflates to 64 MiB. The preview names the entry and the book stays.
TEST_F(JournalBackupDialogTest, AnArchiveThatInflatesPastItsClaimIsRefusedByNameAndTheBookStays)
{
    storeClosedTrade(QStringLiteral("ES"), kDialogTradeMs, kDialogTradeMs + 60000);
    const QString forged = outDir.filePath(QStringLiteral("forged.veltranebak"));
    ASSERT_TRUE(writeArchiveInflatingPastItsClaim(forged, QStringLiteral("journal.db"), qsizetype(64) << 20, 100));
    open();
    chooseArchive(forged);
    ASSERT_TRUE(waitIdle());

    EXPECT_FALSE(dialog->currentRestorePlan().ok);
    EXPECT_EQ(text("restoreStatusLabel"),
              QStringLiteral("journal.db holds more than the 100 B its zip entry records — the archive is damaged or "
                             "forged, and I stopped reading it there. Your journal is untouched."));
    EXPECT_FALSE(button(QStringLiteral("REPLACE MY JOURNAL WITH THIS ARCHIVE"))->isEnabled());
    EXPECT_FALSE(stagedRestoreStatus());
    EXPECT_EQ(JournalDb::instance().countRows(QStringLiteral("trades")), 1);
}

// The staging disk's free bytes come through the probe: with less room than the archive's
// entries take, the preview says so and Replace stays off.
TEST_F(JournalBackupDialogTest, AnArchiveTheStagingDiskCannotHoldIsRefusedInThePreview)
{
    storeClosedTrade(QStringLiteral("ES"), kDialogTradeMs, kDialogTradeMs + 60000);
    const QString archive = outDir.filePath(QStringLiteral("book.zip"));
    ASSERT_TRUE(exportJournalArchive(archive).ok);
    const testing_support::ScopedRoomProbe room([](const QString&) { return qint64(1000); });
    open();
    chooseArchive(archive);
    ASSERT_TRUE(waitIdle());

    EXPECT_FALSE(dialog->currentRestorePlan().ok);
    EXPECT_TRUE(text("restoreStatusLabel").startsWith(QStringLiteral("This archive unpacks to ")))
        << text("restoreStatusLabel").toStdString();
    EXPECT_TRUE(text("restoreStatusLabel")
                    .endsWith(QStringLiteral(" and the disk it would be staged on has only 1000 B free — I did not "
                                             "restore it. Your journal is untouched.")))
        << text("restoreStatusLabel").toStdString();
    EXPECT_FALSE(button(QStringLiteral("REPLACE MY JOURNAL WITH THIS ARCHIVE"))->isEnabled());
    EXPECT_FALSE(stagedRestoreStatus());
}

// A truthful archive far larger inflated than on disk: 128 MiB of journal in well under a
// megabyte. Previewed and staged through the dialog, it is streamed a chunk at a time, so
// the process's peak memory grows by a small part of the entry, never by the entry.
TEST_F(JournalBackupDialogTest, ALargeJournalIsPreviewedAndStagedWithoutBeingHeldInMemory)
{
    constexpr qsizetype kJournalBytes = qsizetype(128) << 20;
    constexpr qint64 kMostGrowth = qint64(24) << 20;
    const QString archive = outDir.filePath(QStringLiteral("large.veltranebak"));
    ASSERT_TRUE(writeArchiveOfZeros(archive, QStringLiteral("journal.db"), kJournalBytes));
    EXPECT_LT(QFileInfo(archive).size(), qint64(1) << 20) << "a small file";
    open();
    ASSERT_TRUE(resetPeakResident());
    const qint64 before = peakResidentBytes();
    ASSERT_GT(before, 0);

    chooseArchive(archive);
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(dialog->currentRestorePlan().ok) << dialog->currentRestorePlan().error.toStdString();
    EXPECT_LT(peakResidentBytes() - before, kMostGrowth) << "the preview";

    button(QStringLiteral("REPLACE MY JOURNAL WITH THIS ARCHIVE"))->click();
    ASSERT_NE(confirmation(), nullptr);
    ASSERT_NE(replaceInConfirmation(), nullptr);
    replaceInConfirmation()->click();
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(stagedRestoreStatus()) << text("restoreStatusLabel").toStdString();
    EXPECT_LT(peakResidentBytes() - before, kMostGrowth) << "the preview and the staging";
    EXPECT_EQ(QFileInfo(journalRestoreStagingDir() + QStringLiteral("/journal.db")).size(), kJournalBytes);
}

// OPEN FOLDER on a home without a backup folder yet: the folder is made on the file writer,
// not by the click on the GUI thread.
TEST_F(JournalBackupDialogTest, OpenFolderMakesAMissingBackupFolderOffTheGuiThread)
{
    ASSERT_TRUE(QDir(journalBackupDir()).removeRecursively());
    open();
    testing_support::GuiThreadStatements watched;
    QTest::mouseClick(button(QStringLiteral("OPEN FOLDER")), Qt::LeftButton);
    waitForFilesBehind();
    QCoreApplication::processEvents();

    EXPECT_TRUE(QFileInfo(journalBackupDir()).isDir());
    for (const QByteArray& path : std::as_const(watched.filePaths))
        EXPECT_FALSE(path.contains("journal-backups")) << path.toStdString();
}

} // namespace
} // namespace veltrane
