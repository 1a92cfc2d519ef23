/*
 * Checks the import of trades from CSV files, from single cells and result texts up to the dialog
 * that reads a file, maps its columns, shows counts and books the trips. The dialog cases form a
 * child suite that skips itself in a normal run; a parameterized test starts them by name, each in
 * its own process, so the shared TradeStore and the settings begin fresh. Within a case the path
 * is loadFile, then the combo boxes and status line, then the import, whose end is known from the
 * dialog's imported signal.
 */
#include "journal/CsvImportDialog.h"

#include "services/SettingsBehind.h"

#include "journal/JournalDb.h"
#include "journal/TradeStore.h"

#include "GuiThreadStatements.h"
#include "JournalEntryTestSupport.h"
#include "JournalTestSupport.h"
#include "TestPaths.h"
#include "ui/Translate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace veltrane {
namespace {

using testing_support::inEntryChild;
using testing_support::runEntryChild;
using testing_support::startEntryChild;

// The fixtures are found relative to the test program, so the result does not depend on the
// directory the test is started from.
QString csvFixture(const char* name)
{
    return testing_support::besideTestProgram(VELTRANE_JOURNAL_CSV_FIXTURES) + QLatin1Char('/') + QLatin1String(name);
}

// Uses the named zone, not a fixed offset, so daylight saving is applied: 14:30 on 10 June 2026 is
// 19:30 UTC, five hours later than utcMs gives for the same fields.
int64_t chicagoMs(int y, int m, int d, int hh, int mm)
{
    return QDateTime(QDate(y, m, d), QTime(hh, mm), QTimeZone("America/Chicago")).toMSecsSinceEpoch();
}

int64_t utcMs(int y, int m, int d, int hh, int mm)
{
    return QDateTime(QDate(y, m, d), QTime(hh, mm), QTimeZone::utc()).toMSecsSinceEpoch();
}

// One finished run and the text expected for it. The tail alone is stored, since the counts at the
// front of the message can be built from the summary.
struct ImportTextCase {
    const char* name;
    FillImportSummary summary;
    const char* title;
    const char* messageEnd;
};

class ImportResultTextTest : public ::testing::TestWithParam<ImportTextCase> {};

TEST_P(ImportResultTextTest, TitleAndMessageOfTheRun)
{
    const ImportTextCase& c = GetParam();
    const ImportResultText text = CsvImportDialog::importResultText(c.summary);
    EXPECT_EQ(text.title, QString::fromUtf8(c.title));
    // The front of the message is the same for all outcomes; what depends on the outcome comes
    // after it. Start and end are checked separately, so a message with nothing to add has to end
    // with its open position count.
    EXPECT_TRUE(text.message.startsWith(QStringLiteral("%1 fill(s) imported · %2 duplicate(s) skipped · %3 round "
                                                       "trip(s) formed · %4 open position(s).")
                                            .arg(c.summary.applied)
                                            .arg(c.summary.duplicates)
                                            .arg(c.summary.roundTrips)
                                            .arg(c.summary.openPositions)))
        << text.message.toStdString();
    EXPECT_TRUE(text.message.endsWith(QString::fromUtf8(c.messageEnd))) << text.message.toStdString();
}

// The cases separate two runs that both form no trip: with 8 fills applied the user is pointed to
// the SIDE mapping, while a run that only met duplicates still reads as complete. An open position
// next to a formed trip keeps the normal title and adds a note.
INSTANTIATE_TEST_SUITE_P(
    Runs, ImportResultTextTest,
    ::testing::Values(
        ImportTextCase{"TripsFormed", {1, 2, 0, 0}, "Import complete", "0 open position(s)."},
        ImportTextCase{"NothingPaired", {0, 8, 0, 1}, "Import finished — but nothing to show",
                       "Re-check the SIDE mapping in the preview, then re-import — your fills stay re-importable."},
        ImportTextCase{"SomeLeftOpen", {1, 3, 0, 1}, "Import complete",
                       "\n\nNote: 1 position(s) never flatten in this file and were left out of the blotter (their "
                       "fills stay re-importable once a later export closes them)."},
        ImportTextCase{"AllDuplicates", {0, 0, 2, 0}, "Import complete", "0 open position(s)."}),
    [](const auto& info) { return std::string(info.param.name); });

// 0 is the answer for text that is not a plausible epoch. Ten digits are taken as seconds and
// multiplied by 1000, thirteen as milliseconds already; a fraction of a second must consist of
// digits and is then dropped, so 1781101800.5 gives the same value as 1781101800.
TEST(ParseEpochMsTest, DigitsFractionAndPlausibility)
{
    EXPECT_EQ(parseEpochMs(QStringLiteral("1781101800")), 1'781'101'800'000);
    EXPECT_EQ(parseEpochMs(QStringLiteral("1781101800123")), 1'781'101'800'123);
    EXPECT_EQ(parseEpochMs(QStringLiteral("1781101800.5")), 1'781'101'800'000);
    EXPECT_EQ(parseEpochMs(QStringLiteral("17811018")), 0) << "fewer than 9 digits";
    EXPECT_EQ(parseEpochMs(QStringLiteral("1781101800.")), 0);
    EXPECT_EQ(parseEpochMs(QStringLiteral("1781101800.5x")), 0);
    EXPECT_EQ(parseEpochMs(QStringLiteral("-1781101800")), 0);
    EXPECT_EQ(parseEpochMs(QStringLiteral("99999999999999999999")), 0) << "no 64-bit number";
    EXPECT_EQ(parseEpochMs(QStringLiteral("4102444800000000")), 0) << "beyond 2100";
}

// ---------------------------------------------------------------------------------------
// The dialog, each case in a child process on a fresh journal and settings, in Chicago.

class CsvImportDialogChild : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping leaves store and dialog null. TearDown runs all the same, and deleting a null
        // pointer does nothing.
        if (!inEntryChild())
            GTEST_SKIP() << "runs only as a child of CsvImportDialogTest";
        // Comes before the first use of the store in this fixture, which creates its dialog only
        // after both.
        startEntryChild();
        store = &TradeStore::instance();
        dialog = new CsvImportDialog;
        // Closing then deletes the dialog, as one case checks. The QPointer becomes null when that
        // happens, which keeps TearDown from deleting it a second time.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
    }
    void TearDown() override { delete dialog.data(); }

    // Clicks Import and waits until the dialog tells the import is on disk; the outcome's
    // title and text.
    std::pair<QString, QString> importAndWait()
    {
        bool told = false;
        // Connected before the import starts, so the signal cannot be missed however early it
        // comes.
        const QMetaObject::Connection connection =
            QObject::connect(dialog, &CsvImportDialog::imported, [&told] { told = true; });
        // Calls the slot directly instead of clicking, so it also runs when the Import button is
        // disabled; the case with buys only relies on that.
        dialog->onImport();
        EXPECT_TRUE(QTest::qWaitFor([&] { return told; }, 10000));
        // The lambda holds a reference to a local variable, so it must not outlive this call; a
        // further import on the same dialog would otherwise write to a dead variable.
        QObject::disconnect(connection);
        const QString status = dialog->statusLabel->text();
        // The outcome is shown as the title on the first line and the message below it. Without a
        // line feed the index is -1, and both halves would be the whole text.
        const qsizetype end = status.indexOf(QLatin1Char('\n'));
        return {status.left(end), status.mid(end + 1)};
    }
    // The texts in their order in the box, with the entry for an unmapped column at index 0.
    static QStringList items(const QComboBox* combo)
    {
        QStringList all;
        for (int i = 0; i < combo->count(); ++i)
            all << combo->itemText(i);
        return all;
    }
    // Tells whether at least one pixel of the rendered widget has exactly this colour. Blended
    // pixels at the edges of letters do not match, so the text needs some fully covered pixel.
    static bool paints(QWidget* widget, const QColor& colour)
    {
        const QImage shot = widget->grab().toImage();
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                if (shot.pixelColor(x, y) == colour)
                    return true;
            }
        }
        return false;
    }

    TradeStore* store = nullptr;
    // Null after the dialog has deleted itself, so a case can check the deletion and then put a
    // new dialog in its place.
    QPointer<CsvImportDialog> dialog;
};

// Each cell is read under the date format chosen by index, and 0 means that no time was
// recognised. A cell without a zone is Chicago time, the zone the child process is started in; a Z
// or an offset in the cell wins over it, so 14:30+02:00 is 12:30 UTC.
TEST_F(CsvImportDialogChild, TimeCellsUnderEachDateFormat)
{
    struct Case {
        int index;
        const char* cell;
        int64_t ms;
    };
    // Index 0 takes several notations, reading slashes with the month first and dots with the day
    // first; index 4 turns 06/10 into 6 October. The stricter formats refuse a foreign notation
    // but still accept an epoch, as index 6 shows. A date alone means midnight and a time alone
    // means nothing. Two-digit years fall on both sides of a century limit: 95 becomes 1995 but 89
    // becomes 2089, while a written 1985 is refused.
    const Case cases[] = {
        {0, "1781101800", 1'781'101'800'000},
        {0, "1781101800123", 1'781'101'800'123},
        {0, "1781101800.5", 1'781'101'800'000},
        {0, "17811018", 0},
        {0, "06/10/2026 14:30", chicagoMs(2026, 6, 10, 14, 30)},
        {4, "06/10/2026 14:30", chicagoMs(2026, 10, 6, 14, 30)},
        {0, "10.06.2026 14:30", chicagoMs(2026, 6, 10, 14, 30)},
        {0, "2026-06-10T14:30:00Z", utcMs(2026, 6, 10, 14, 30)},
        {0, "2026-06-10T14:30:00+02:00", utcMs(2026, 6, 10, 12, 30)},
        {0, " 2026-06-10 14:30:00 ", chicagoMs(2026, 6, 10, 14, 30)},
        {0, "2026-6-1", chicagoMs(2026, 6, 1, 0, 0)},
        {0, "14:30:00", 0},
        {0, "1985-06-10 14:30", 0},
        {0, "6/10/26 14:30", chicagoMs(2026, 6, 10, 14, 30)},
        {0, "6/10/95 14:30", chicagoMs(1995, 6, 10, 14, 30)},
        {3, "6/10/89 14:30", chicagoMs(2089, 6, 10, 14, 30)},
        {1, "06/10/2026 14:30", 0},
        {1, "2026-06-10T14:30:00.250Z", utcMs(2026, 6, 10, 14, 30) + 250},
        {6, "2026-06-10T14:30:00Z", 0},
        {6, "1781101800", 1'781'101'800'000},
        {5, "06/10/2026 14:30", 0},
        {0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cell) + " under " + std::to_string(c.index));
        // Set anew for each row, since the format stays selected from the row before.
        dialog->dateFormatCombo->setCurrentIndex(c.index);
        EXPECT_EQ(dialog->parseTimeCell(QString::fromLatin1(c.cell)), c.ms);
    }
}

TEST_F(CsvImportDialogChild, GenericRowsKeepOnlyWhatMakesAFill)
{
    dialog->loadFile(csvFixture("generic-edge.csv"));
    // A negative start shows whether the parser writes the count itself.
    int32_t skipped = -1;
    QList<ImportedFill> fills = dialog->parseGenericFills(skipped);
    // Skipped: side X, qty 0.4, price inf, a time of day only, 1985, price nan. The blank row is not counted.
    EXPECT_EQ(skipped, 6);
    // Stops the test here if rows are missing, because the at() calls below need all three.
    ASSERT_EQ(fills.size(), 3);
    EXPECT_EQ(fills.at(2).qty, std::numeric_limits<int32_t>::max()) << "an oversized quantity saturates";
    EXPECT_EQ(fills.at(0).side, QStringLiteral("SELL"));
    EXPECT_EQ(fills.at(0).qty, 2);
    EXPECT_DOUBLE_EQ(fills.at(0).fee, 1.25);
    EXPECT_EQ(fills.at(0).unixMs, chicagoMs(2026, 6, 10, 14, 30));
    EXPECT_TRUE(fills.at(0).importKey.isEmpty());
    EXPECT_TRUE(fills.at(0).account.isEmpty());
    EXPECT_EQ(fills.at(1).side, QStringLiteral("BUY"));
    EXPECT_DOUBLE_EQ(fills.at(1).price, 5001.0);
    EXPECT_EQ(fills.at(1).unixMs, chicagoMs(2026, 6, 10, 14, 37)) << "a two-digit year of this century";
    const ExportParseResult parsed = dialog->parseMappedFills();
    EXPECT_EQ(parsed.distinctSides, 2);
    // The samples are the raw cells, X among them although its row was skipped, so the user can
    // see what was not understood. The count of distinct sides is about the recognised ones, BUY
    // and SELL.
    EXPECT_EQ(parsed.sideSamples, (QStringList{"X", "Buy"}));
    EXPECT_TRUE(dialog->statusLabel->text().contains(QStringLiteral("6 row(s) skipped")));

    // Index 0 unmaps a column. FEE is optional, so its fills remain with a fee of 0; QTY is
    // required, so unmapping it below leaves no fills at all.
    dialog->feeCombo->setCurrentIndex(0);
    fills = dialog->parseGenericFills(skipped);
    ASSERT_FALSE(fills.isEmpty());
    EXPECT_DOUBLE_EQ(fills.first().fee, 0.0);
    dialog->qtyCombo->setCurrentIndex(0);
    EXPECT_TRUE(dialog->parseGenericFills(skipped).isEmpty());
    EXPECT_EQ(skipped, 0) << "nothing is counted without the four columns";
}

TEST_F(CsvImportDialogChild, AGenericImportBooksItsTripsUnderImportAndAgainWhenRepeated)
{
    dialog->loadFile(csvFixture("bom.csv"));
    // Index 0 is the unmapped entry, so 1 is the file's first column. It could not be matched by
    // name if the byte-order mark were still stuck to its header.
    EXPECT_EQ(dialog->timeCombo->currentIndex(), 1) << "the byte-order mark is not part of the first header";
    const auto [title, message] = importAndWait();
    EXPECT_EQ(title, QStringLiteral("Import complete"));
    EXPECT_EQ(message, QString::fromUtf8("2 fill(s) imported · 0 duplicate(s) skipped · 1 round trip(s) formed · 0 "
                                         "open position(s)."));
    EXPECT_FALSE(dialog->importButton->isEnabled()) << "the same rows are not offered again";
    EXPECT_EQ(dialog->cancelButton->text(), QStringLiteral("Close"));
    dialog->cancelButton->click();
    // The deletion on close is only posted, and the test does not return to an event loop here, so
    // the pending delete has to be sent by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull()) << "closed and deleted";
    ASSERT_EQ(store->closedTrades().size(), 1);
    const JournalTrade& trade = store->closedTrades().first();
    EXPECT_EQ(trade.account, QStringLiteral("IMPORT"));
    EXPECT_EQ(trade.symbol, QStringLiteral("GC"));
    EXPECT_TRUE(trade.entryFills.first().source.isEmpty());
    // The trade holds tag ids, not names, so the single id is looked up in the store's tags to
    // reach the name.
    ASSERT_EQ(trade.tagIds.size(), 1);
    const auto tag = std::find_if(store->tags().cbegin(), store->tags().cend(),
                                  [&](const JournalTag& t) { return t.id == trade.tagIds.first(); });
    ASSERT_NE(tag, store->tags().cend());
    EXPECT_EQ(tag->name, QStringLiteral("Imported"));

    // The first dialog is gone, so the pointer is free to take a second one for the same file.
    dialog = new CsvImportDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->loadFile(csvFixture("bom.csv"));
    EXPECT_TRUE(dialog->importButton->isEnabled()) << "generic fills carry no key";
    importAndWait();
    // With no import key there is nothing to recognise a repeat by, so the same two fills form a
    // second trade.
    EXPECT_EQ(store->closedTrades().size(), 2);
}

TEST_F(CsvImportDialogChild, AnImportOfBuysOnlyEndsInTheNothingToShowOutcome)
{
    dialog->loadFile(csvFixture("buys-only.csv"));
    const QString status = dialog->statusLabel->text();
    EXPECT_TRUE(status.startsWith(QString::fromUtf8(
        "⚠ ALL 8 fills read as BUY — the Buy/Sell column may not be recognized, so nothing pairs into a trade. Raw "
        "side values we read: 'buy'. Check the SIDE mapping.")))
        << status.toStdString();
    // The preview already foresees the outcome that the import reports below: no round trip and
    // one position that stays open.
    EXPECT_TRUE(status.contains(QString::fromUtf8("→ 0 round trips ⚠ (nothing will show)")));
    EXPECT_TRUE(status.contains(
        QString::fromUtf8("1 position(s) never flatten — dropped at import (their fills stay re-importable)")));
    EXPECT_FALSE(dialog->importButton->isEnabled());
    // The import is run in spite of the disabled button to reach the outcome text for a run in
    // which fills are applied but no trip forms.
    const auto [title, message] = importAndWait();
    EXPECT_EQ(title, QString::fromUtf8("Import finished — but nothing to show"));
    EXPECT_TRUE(message.startsWith(QString::fromUtf8("8 fill(s) imported · 0 duplicate(s) skipped · 0 round trip(s) "
                                                     "formed · 1 open position(s).\n\n⚠ No round trips formed")));
    EXPECT_TRUE(store->closedTrades().isEmpty());
    EXPECT_TRUE(store->openTrips().isEmpty()) << "the open position is dropped";
}

// A file of several slices: the click books nothing in its own turn and leaves the form
// disabled, the window is told as each slice lands, and the outcome comes once every trade
// is on disk; no statement of it runs on the GUI thread, the import's new tag included.
TEST_F(CsvImportDialogChild, ALargeFileIsBookedOnTheWriterASliceATurnAndReportedOnceOnDisk)
{
    // Each trip has two fills, so the file holds twice kImportSliceFills plus 1000 fills. That is
    // more than two slices can take, which is why at least three resets are expected below.
    const int trips = int(TradeStore::kImportSliceFills) + 500;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("large.csv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Time,Symbol,Side,Qty,Price\n");
    for (int i = 0; i < trips; ++i) {
        // A trip opens every 60 seconds and closes 30 seconds later, so each one is flat before
        // the next begins and the fills cannot merge into fewer, larger trips.
        const int64_t open = 1'781'101'800 + int64_t(i) * 60;
        file.write(QStringLiteral("%1,SLC,Buy,1,5000\n%2,SLC,Sell,1,5001\n")
                       .arg(QString::number(open), QString::number(open + 30))
                       .toUtf8());
    }
    // Closed before loading, so that the buffered rows are on disk when the dialog opens the file.
    file.close();
    dialog->loadFile(file.fileName());
    ASSERT_TRUE(dialog->importButton->isEnabled()) << dialog->statusLabel->text().toStdString();
    // The id of the import's tag, or 0 while the store has none by that name. It is looked up
    // again on each call, as the import is expected to add the tag.
    const auto importedTag = [this] {
        const auto tag = std::find_if(store->tags().cbegin(), store->tags().cend(),
                                      [](const JournalTag& t) { return t.name == QLatin1String("Imported"); });
        return tag == store->tags().cend() ? 0 : tag->id;
    };
    ASSERT_EQ(importedTag(), 0) << "the import makes its tag";

    int resets = 0;
    QObject::connect(store, &TradeStore::storeReset, dialog, [&resets] { ++resets; });
    // Serves as flag and result in one: -1 until the signal arrives, then the number of trades
    // found in the journal file at that very moment. Counting later would not show whether the
    // signal came too early.
    int onDiskWhenTold = -1;
    QObject::connect(dialog, &CsvImportDialog::imported, dialog,
                     [&onDiskWhenTold] { onDiskWhenTold =
                         testing_support::readJournalFile(QStringLiteral("SELECT COUNT(*) FROM trades WHERE symbol = 'SLC'"))
                             .toInt(); });
    // Starts after the file is loaded and the signals are connected, so that the recorded
    // statements belong to the import and not to the preparation.
    testing_support::GuiThreadStatements gui;
    dialog->onImport();
    // No event has been processed since onImport returned, so this sees the state the click itself
    // leaves behind.
    EXPECT_TRUE(store->closedTrades().isEmpty()) << "nothing is booked in the click's turn";
    // While the slices are under way the form must not start a second import, close the dialog or
    // load another file.
    for (const QPushButton* button : {dialog->importButton, dialog->cancelButton, dialog->chooseButton})
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    EXPECT_FALSE(dialog->timeCombo->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return onDiskWhenTold >= 0; }, 20000));

    EXPECT_EQ(onDiskWhenTold, trips);
    EXPECT_EQ(store->closedTrades().size(), trips);
    EXPECT_GE(resets, 3) << "told as each of the slices lands";
    EXPECT_TRUE(gui.statements.isEmpty()) << gui.names();
    // The dialog can be closed again once the outcome is shown.
    EXPECT_TRUE(dialog->cancelButton->isEnabled());
    EXPECT_TRUE(dialog->statusLabel->text().startsWith(QStringLiteral("Import complete\n%1 fill(s) imported")
                                                           .arg(2 * trips)))
        << dialog->statusLabel->text().toStdString();
    const int32_t tagId = importedTag();
    ASSERT_GT(tagId, 0);
    // The trades carry the tag made during this import, not merely a tag with the same name.
    EXPECT_EQ(store->closedTrades().first().tagIds, QList<int32_t>{tagId});
}

TEST_F(CsvImportDialogChild, WithoutAFileNothingCanBeImported)
{
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Import Trades from CSV"));
    EXPECT_EQ(dialog->statusLabel->text(), QStringLiteral("choose a file to import"));
    EXPECT_FALSE(dialog->importButton->isEnabled());
    EXPECT_FALSE(dialog->bannerLabel->isVisible());
    EXPECT_FALSE(dialog->fileTzCombo->isVisible());
    EXPECT_TRUE(dialog->dateFormatCombo->isEnabled());
    // One entry for the generic source, plus one for each known broker format.
    EXPECT_EQ(dialog->sourceCombo->count(), 1 + brokerExportFormats().size());
    // File names and cells come from outside, so both labels must show markup as typed and not
    // render it.
    EXPECT_EQ(dialog->fileLabel->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog->statusLabel->textFormat(), Qt::PlainText);
}

// The dialog's status line and the run's outcome are built at run time; they read in the
// language shown.
TEST_F(CsvImportDialogChild, TheCountsAndTheOutcomeReadInTheLanguageShown)
{
    // Runs at each way out of the test, also when an assertion returns early, so the language does
    // not stay changed.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* language;
        const char* status;
        const char* title;
    } cases[] = {
        {"de", "4 Ausführungen gelesen  ·  → 2 Round-Trips  ·  unter dem Konto IMPORT mit dem Tag „Imported“ importiert",
         "Import abgeschlossen"},
        {"ja", "約定 4 件を読み取り  ·  → 往復 2 件  ·  口座 IMPORT に「Imported」タグ付きでインポート", "インポート完了"},
        {"ar", "قُرئت 4 تنفيذات  ·  ← صفقتان كاملتان  ·  يُستورد في الحساب IMPORT بوسم \"Imported\"", "اكتمل الاستيراد"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // Set before loading, because the status line is put together while the file is read.
        setLanguage(QString::fromLatin1(c.language));
        dialog->loadFile(csvFixture("comma.csv"));
        EXPECT_EQ(dialog->statusLabel->text(), QString::fromUtf8(c.status));
        EXPECT_EQ(CsvImportDialog::importResultText({1, 2, 0, 0}).title, QString::fromUtf8(c.title));
    }
}

// A file without a header names its columns by number; the name reads in the language shown,
// in the mapping boxes and over the preview.
TEST_F(CsvImportDialogChild, NumberedColumnsReadInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* language;
        const char* first;
        const char* second;
    } cases[] = {
        {"de", "Spalte 1", "Spalte 2"},
        {"ja", "列 1", "列 2"},
        {"ar", "العمود 1", "العمود 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        dialog->loadFile(csvFixture("numeric-first-row.csv"));
        // The language applies to made-up column names only, so the case is meaningless if the
        // first row is taken for a header.
        ASSERT_FALSE(dialog->headerCheck->isChecked());
        const QStringList shown = items(dialog->timeCombo);
        // Index 0 is the unmapped entry; the two names checked below need at least two columns
        // after it.
        ASSERT_GE(shown.size(), 3);
        EXPECT_EQ(shown.at(1), QString::fromUtf8(c.first));
        EXPECT_EQ(shown.at(2), QString::fromUtf8(c.second));
        EXPECT_EQ(dialog->previewTable->horizontalHeaderItem(0)->text(), QString::fromUtf8(c.first));
    }
}

TEST_F(CsvImportDialogChild, AGenericFileShowsItsCountsAndEnablesImport)
{
    dialog->loadFile(csvFixture("comma.csv"));
    EXPECT_TRUE(dialog->headerCheck->isChecked());
    // The row count includes the header, so 5 rows give the 4 fills of the status line.
    EXPECT_EQ(dialog->fileLabel->text(), QStringLiteral("comma.csv  (5 rows)"));
    EXPECT_EQ(dialog->statusLabel->text(),
              QString::fromUtf8("4 fills parsed  ·  → 2 round trips  ·  imported under account IMPORT with an "
                                "\"Imported\" tag"));
    EXPECT_TRUE(dialog->importButton->isEnabled());
    EXPECT_FALSE(dialog->bannerLabel->isVisible());

    // Unmapping one required column is enough: the counts give way to the request for a mapping
    // and the import is blocked at once, without loading again.
    dialog->timeCombo->setCurrentIndex(0);
    EXPECT_EQ(dialog->statusLabel->text(),
              QStringLiteral("map the TIME, SYMBOL, QTY and PRICE columns to continue (SIDE falls back to the qty "
                             "sign; FEE is optional)"));
    EXPECT_FALSE(dialog->importButton->isEnabled());
}

TEST_F(CsvImportDialogChild, HeaderGuessAliasesAndPreview)
{
    dialog->loadFile(csvFixture("numeric-first-row.csv"));
    EXPECT_FALSE(dialog->headerCheck->isChecked());
    EXPECT_EQ(items(dialog->timeCombo),
              (QStringList{QString::fromUtf8("—"), "col 1", "col 2", "col 3", "col 4", "col 5"}));
    // Numbered names match no alias, so nothing is guessed and the user has to map the columns.
    for (QComboBox* combo : {dialog->timeCombo, dialog->symbolCombo, dialog->priceCombo})
        EXPECT_EQ(combo->currentIndex(), 0);
    // Without a header both rows of the file are data and appear in the preview.
    EXPECT_EQ(dialog->previewTable->rowCount(), 2);

    dialog->loadFile(csvFixture("thirty-rows.csv"));
    EXPECT_TRUE(dialog->headerCheck->isChecked());
    EXPECT_EQ(dialog->timeCombo->currentText(), QStringLiteral("Fill Time"));
    EXPECT_EQ(dialog->priceCombo->currentText(), QStringLiteral("Fill Price")) << "the left price column wins";
    EXPECT_EQ(dialog->qtyCombo->currentText(), QStringLiteral("Qty"));
    EXPECT_EQ(dialog->feeCombo->currentIndex(), 0);
    // The preview stops at 20 rows although all 30 fills are parsed.
    EXPECT_EQ(dialog->previewTable->rowCount(), 20);
    EXPECT_EQ(dialog->previewTable->columnCount(), 6);
    EXPECT_EQ(dialog->previewTable->horizontalHeaderItem(0)->text(), QStringLiteral("Fill Time"));
    EXPECT_TRUE(dialog->statusLabel->text().startsWith(QStringLiteral("30 fills parsed")));

    // Unticking the header turns the first row into data and the titles into numbers.
    dialog->headerCheck->setChecked(false);
    EXPECT_EQ(dialog->previewTable->horizontalHeaderItem(0)->text(), QStringLiteral("col 1"));
    // The title that matched TIME is now an ordinary cell, so the guess is made again and finds
    // nothing.
    EXPECT_EQ(dialog->timeCombo->currentIndex(), 0);
}

// Each file has to end up as the same kind of fills, whatever its separator or encoding. The
// delimiter is checked as well as the values, because a wrong one would leave whole lines in a
// single cell. The first time differs by notation: 14:30 without a zone is Chicago time, while
// bom.csv gives 14:30 UTC.
TEST_F(CsvImportDialogChild, DelimitersEncodingsAndQuotes)
{
    struct Case {
        const char* file;
        QChar delimiter;
        double firstPrice;
        int64_t firstMs;
    };
    const Case cases[] = {
        {"comma.csv", QLatin1Char(','), 5000.25, chicagoMs(2026, 6, 10, 14, 30)},
        {"semicolon.csv", QLatin1Char(';'), 5000.25, chicagoMs(2026, 6, 10, 14, 30)},
        {"tab.csv", QLatin1Char('\t'), 71.05, 1'781'101'800'000},
        {"bom.csv", QLatin1Char(','), 2350.1, utcMs(2026, 6, 10, 14, 30)},
        {"quoted.csv", QLatin1Char(','), 5000.25, chicagoMs(2026, 6, 10, 14, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        dialog->loadFile(csvFixture(c.file));
        EXPECT_EQ(dialog->delimiter, c.delimiter);
        const ExportParseResult parsed = dialog->parseMappedFills();
        // The calls to first() below need a fill to be there.
        ASSERT_GE(parsed.fills.size(), 2);
        EXPECT_DOUBLE_EQ(parsed.fills.first().price, c.firstPrice);
        EXPECT_EQ(parsed.fills.first().unixMs, c.firstMs);
        EXPECT_TRUE(dialog->importButton->isEnabled());
    }
    dialog->loadFile(csvFixture("quoted.csv"));
    // Header and two data rows. Splitting at each line feed before looking at the quotes would
    // give four.
    EXPECT_EQ(dialog->rows.size(), 3) << "a quoted line feed stays in its cell";
    EXPECT_EQ(dialog->rows.at(1).at(5), QStringLiteral("entry, first\nline two"));
    EXPECT_EQ(dialog->rows.at(2).at(5), QStringLiteral("say \"out\""));
}

TEST_F(CsvImportDialogChild, APresetOfAChosenZoneRemembersTheZone)
{
    dialog->loadFile(csvFixture("preset-sierra.csv"));
    // Checked with ASSERT because the next line follows the pointer; it is null for a generic
    // file.
    ASSERT_NE(dialog->source, nullptr);
    EXPECT_EQ(dialog->source->id, QStringLiteral("sierra-fills"));
    EXPECT_EQ(dialog->sourceCombo->currentData().toString(), QStringLiteral("sierra-fills"));
    // The file's times carry no zone of their own, so the user picks one. The preset fixes the
    // date format, which is why that box is locked.
    EXPECT_TRUE(dialog->fileTzCombo->isVisible());
    EXPECT_FALSE(dialog->dateFormatCombo->isEnabled());
    EXPECT_TRUE(dialog->bannerLabel->isVisible());
    EXPECT_TRUE(dialog->bannerLabel->text().startsWith(
        QString::fromUtf8("<span style=\"color:#ff6b35\">Detected: <b>Sierra Chart — Trade Activity (Fills)</b>")));
    // Looks at the pixels, since the text alone would also match if the label showed the span tag
    // instead of colouring the words.
    EXPECT_TRUE(paints(dialog->bannerLabel, QColor(0xff, 0x6b, 0x35)));
    EXPECT_TRUE(dialog->statusLabel->text().contains(QStringLiteral("1 non-fill row(s) filtered")));
    EXPECT_TRUE(dialog->statusLabel->text().endsWith(QStringLiteral("account labels from the file, \"Imported\" tag")));

    dialog->fileTzCombo->setCurrentIndex(dialog->fileTzCombo->findText(QStringLiteral("US/Central")));
    // The choice is written behind the interface, so reading the settings at once could still find
    // the old state. What is stored is the zone's id, not the label shown in the box.
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("journal/importTz/sierra-fills")).toString(),
              QStringLiteral("America/Chicago"));
    const ExportParseResult parsed = dialog->parseMappedFills();
    ASSERT_EQ(parsed.fills.size(), 2);
    EXPECT_EQ(parsed.fills.first().unixMs, chicagoMs(2026, 6, 10, 14, 30));
    // The zone is applied on each parse, so the same cell gives another instant without loading
    // again: 14:30 UTC is five hours before 14:30 in Chicago.
    dialog->fileTzCombo->setCurrentIndex(dialog->fileTzCombo->findText(QStringLiteral("UTC")));
    EXPECT_EQ(dialog->parseMappedFills().fills.first().unixMs, utcMs(2026, 6, 10, 14, 30));
    // Central is chosen again so that the remembered zone, and not UTC, is expected after the next
    // load.
    dialog->fileTzCombo->setCurrentIndex(dialog->fileTzCombo->findText(QStringLiteral("US/Central")));

    dialog->loadFile(csvFixture("preset-sierra.csv"));
    EXPECT_EQ(dialog->fileTzCombo->currentText(), QStringLiteral("US/Central"));

    // Back to Generic CSV: aliases, a free date format, no zone row, no banner.
    dialog->sourceCombo->setCurrentIndex(0);
    EXPECT_EQ(dialog->source, nullptr);
    EXPECT_FALSE(dialog->fileTzCombo->isVisible());
    EXPECT_TRUE(dialog->dateFormatCombo->isEnabled());
    EXPECT_FALSE(dialog->bannerLabel->isVisible());
    EXPECT_EQ(dialog->timeCombo->currentText(), QStringLiteral("DateTime"));
    EXPECT_EQ(dialog->qtyCombo->currentText(), QStringLiteral("Quantity"));
}

TEST_F(CsvImportDialogChild, EveryPresetHeaderIsRecognised)
{
    const std::pair<const char*, const char*> cases[] = {
        {"preset-sierra.csv", "sierra-fills"},     {"preset-motivewave.csv", "mw-executions"},
        {"preset-ninjatrader.csv", "nt8-executions"}, {"preset-paper.csv", "tv-paper"},
        {"preset-ibkr.csv", "ibkr-flex"},          {"preset-tastytrade.csv", "tasty-csv"},
    };
    for (const auto& [file, id] : cases) {
        SCOPED_TRACE(file);
        dialog->loadFile(csvFixture(file));
        ASSERT_NE(dialog->source, nullptr);
        EXPECT_EQ(dialog->source->id, QString::fromLatin1(id));
        // The zone box is shown for just those presets whose format leaves the zone to the user.
        EXPECT_EQ(dialog->fileTzCombo->isVisible(), dialog->source->timeZoneMode == ExportTimeZoneMode::ChosenZone);
        EXPECT_EQ(dialog->parseMappedFills().fills.size(), 2) << dialog->statusLabel->text().toStdString();
        EXPECT_TRUE(dialog->importButton->isEnabled()) << dialog->statusLabel->text().toStdString();
    }
}

// Such a file matches no preset and stays on the generic source, but the banner says why its rows
// are not fills. The columns are still guessed, so the mapping remains usable.
TEST_F(CsvImportDialogChild, APositionsExportIsExplainedInTheNegativeTone)
{
    dialog->loadFile(csvFixture("positions.csv"));
    EXPECT_EQ(dialog->source, nullptr);
    EXPECT_EQ(dialog->sourceCombo->currentIndex(), 0);
    EXPECT_TRUE(dialog->bannerLabel->isVisible());
    EXPECT_TRUE(dialog->bannerLabel->text().startsWith(
        QString::fromUtf8("<span style=\"color:#ef4444\">⚠ This is a POSITIONS export, not fills.")))
        << dialog->bannerLabel->text().toStdString();
    EXPECT_EQ(dialog->symbolCombo->currentText(), QStringLiteral("Symbol")) << "columns offered by aliases";
    // The box already stands at 0, and setting the same index again signals no change, so the case
    // goes by way of another source.
    dialog->sourceCombo->setCurrentIndex(2);
    dialog->sourceCombo->setCurrentIndex(0);
    EXPECT_FALSE(dialog->bannerLabel->isVisible()) << "any change of source drops the warning";
}

TEST_F(CsvImportDialogChild, FilesThatCannotBeReadKeepThePreviousState)
{
    dialog->loadFile(csvFixture("comma.csv"));
    const QString status = dialog->statusLabel->text();
    const QString missing = csvFixture("no-such-file.csv");
    dialog->loadFile(missing);
    EXPECT_EQ(dialog->statusLabel->text(), QStringLiteral("could not open %1").arg(missing));
    // The failed load replaces the status line only; the 5 rows of comma.csv stay loaded and can
    // still be imported.
    EXPECT_EQ(dialog->rows.size(), 5);
    EXPECT_TRUE(dialog->importButton->isEnabled());

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile huge(folder.filePath(QStringLiteral("huge.csv")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // One byte over the limit is enough to be refused. Resizing sets the length without the test
    // having to write that much data.
    ASSERT_TRUE(huge.resize(CsvImportDialog::kMaxFileBytes + 1));
    huge.close();
    dialog->loadFile(huge.fileName());
    EXPECT_EQ(dialog->statusLabel->text(),
              QStringLiteral("I did not read %1: it is larger than 64 MiB. Nothing was imported.").arg(huge.fileName()));
    // The path must still belong to the rows kept in memory, otherwise the dialog would name one
    // file and import another.
    EXPECT_EQ(dialog->filePath, csvFixture("comma.csv"));
    EXPECT_EQ(dialog->rows.size(), 5);

    // A row over 1 MiB is skipped and counted; the rest of the file reads on.
    QFile longRow(folder.filePath(QStringLiteral("long-row.csv")));
    ASSERT_TRUE(longRow.open(QIODevice::WriteOnly));
    longRow.write("Time,Symbol,Side,Qty,Price\n2026-06-10 14:30:00,ES,Buy,1,5000\n");
    // The price alone is as long as a row may be, so with the cells before it the row is over the
    // limit.
    longRow.write("2026-06-10 14:31:00,ES,Buy,1," + QByteArray(CsvImportDialog::kMaxRowChars, '7') + "\n");
    longRow.write("2026-06-10 14:40:00,ES,Sell,1,5010\n");
    longRow.close();
    dialog->loadFile(longRow.fileName());
    // The header and the two short rows remain, and they still pair into a trip from 5000 to 5010,
    // which keeps the import enabled.
    EXPECT_EQ(dialog->rows.size(), 3);
    EXPECT_TRUE(dialog->statusLabel->text().contains(QStringLiteral("1 row(s) skipped")))
        << dialog->statusLabel->text().toStdString();
    EXPECT_TRUE(dialog->importButton->isEnabled());
}

// The warning about fills that all read as one side quotes the raw cells of the file. Eight rows
// with the same marked-up cell bring it up, and the tags must come through as characters.
TEST_F(CsvImportDialogChild, RawSideCellsReachTheStatusAsPlainText)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("markup.csv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Time,Symbol,Side,Qty,Price\n");
    for (int i = 0; i < 8; ++i)
        file.write(QStringLiteral("2026-06-10 14:%1:00,ES,B<b>x</b>,%2,5000\n").arg(10 + i).arg(1).toUtf8());
    file.close();
    dialog->loadFile(file.fileName());
    EXPECT_TRUE(dialog->statusLabel->text().contains(QStringLiteral("Raw side values we read: 'B<b>x</b>'")))
        << dialog->statusLabel->text().toStdString();
    EXPECT_EQ(dialog->statusLabel->textFormat(), Qt::PlainText);
}

// ---------------------------------------------------------------------------------------

// Every case of the child suite, each in a child of its own on a fresh journal.
class CsvImportDialogTest : public ::testing::TestWithParam<std::string> {};

TEST_P(CsvImportDialogTest, InAFreshJournal)
{
    // The zone is passed to the process because cells without a zone are read in it; the expected
    // values made with chicagoMs depend on that.
    runEntryChild("CsvImportDialogChild", GetParam(), "America/Chicago");
}

// The names are looked up, not listed by hand, and each serves as the suffix of its test, so a
// failure here names the child case behind it.
INSTANTIATE_TEST_SUITE_P(Cases, CsvImportDialogTest,
                         ::testing::ValuesIn(testing_support::childTestNames("CsvImportDialogChild")),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace veltrane
