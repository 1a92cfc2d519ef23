/*
 * Drives the sound lab window and its helper functions against small WAV files written into a
 * temporary folder. Library scans, duration measurements, file assignments and manifest imports
 * finish after the call that starts them, so the tests spin the event loop until a status text,
 * row count or setting shows the result. Settings are written behind the caller's back too, so a
 * test lets the pending writes finish before it reads the store. The sound engine is one object
 * for the whole process, which is why the fixture reloads it for each test. The manifest tests
 * build on the same fixture and follow a JSON file from import through staged rows to stored
 * settings.
 */
#include "audio/AudioFileAnalysis.h"

#include "services/SettingsBehind.h"
#include "audio/SoundEngine.h"
#include "audio/SoundLabWindow.h"
#include "ui/Translate.h"
#include "AudioTestApp.h"
#include "FloatWav.h"
#include "IsolatedHomeFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QSettings>

#include "ScopedSettingsStore.h"
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <array>

#include <sys/stat.h>

namespace veltrane {
namespace {

// Expected texts hold characters such as "—" and "…", so the literals are decoded as UTF-8 and not
// as Latin-1.
QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

// The application object has to exist before a test builds a widget, hence the call in the
// constructor. SetUp runs the base fixture first, so the engine reloads from this test's isolated
// settings and not from what the previous test left.
class SoundLabWindowTest : public testing_support::IsolatedHomeFixture {
protected:
    SoundLabWindowTest() { audioTestApp(); }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        SoundEngine::instance().reloadSettings();
    }

    // Takes a path relative to the temporary folder and gives the absolute one; nothing is
    // created.
    QString path(const QString& relative) const { return dir.filePath(relative); }

    // Writes a mono 440 Hz sine at 48 kHz; the default 4800 frames last 0.1 s. The assertion
    // returns from this helper alone, so a failed write marks the test as failed but the caller
    // runs on.
    void writeTone(const QString& relative, double amplitude, int frames = 4800)
    {
        ASSERT_TRUE(writeFloatWav(path(relative), 1, 48000, sineSamples(frames, 48000, 440.0, amplitude)));
    }

    // Four files in two levels with different loudness, so tests can check relative names, sorting
    // and gain. Tests that count rows rely on exactly these four.
    void writeLibrary()
    {
        writeTone(QStringLiteral("lib/cues/loud.wav"), 0.5);
        writeTone(QStringLiteral("lib/cues/quiet.wav"), 0.02);
        writeTone(QStringLiteral("lib/mid.wav"), 0.1);
        writeTone(QStringLiteral("lib/bed.wav"), 0.1);
    }

    // Processes events while it waits, which is what lets queued answers from other threads reach
    // the window. Gives up after ten seconds and returns false, so callers wrap it in an
    // assertion.
    static bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 10000); }

    QTemporaryDir dir;
};

// Reads the first column in display order, hidden rows included, so a comparison checks the
// sorting as well.
QStringList rowNames(const SoundLabWindow& lab)
{
    QStringList names;
    for (int i = 0; i < lab.libraryView()->topLevelItemCount(); ++i)
        names << lab.libraryView()->topLevelItem(i)->text(0);
    return names;
}

TEST(SoundLabFormat, DurationsAndSizes)
{
    // Seconds are rounded before the unit is chosen: 59.4 becomes 59 and stays "59s", while 59.5
    // becomes 60 and turns into "1:00". Zero and negative lengths count as unknown and show a
    // dash.
    const std::vector<std::pair<double, const char*>> durations{
        {0.0, "—"}, {-3.0, "—"}, {59.4, "59s"}, {59.5, "1:00"}, {605.0, "10:05"}};
    for (const auto& [seconds, expected] : durations)
        EXPECT_EQ(formatCueDuration(seconds), u8(expected)) << seconds;
    // Sizes are cut off, not rounded: 1048575 bytes is one byte short of a megabyte and still
    // reads "1023 KB", and 2097151 reads "1.9 MB" rather than "2.0 MB".
    const std::vector<std::pair<qint64, const char*>> sizes{{1023, "1023 B"},     {1024, "1 KB"},
                                                            {1048575, "1023 KB"}, {1048576, "1.0 MB"},
                                                            {1572864, "1.5 MB"},  {2097151, "1.9 MB"}};
    for (const auto& [bytes, expected] : sizes)
        EXPECT_EQ(formatLibraryFileSize(bytes), u8(expected)) << bytes;
}

TEST_F(SoundLabWindowTest, ScanListsSoundFilesWhateverTheirCaseAndFilters)
{
    writeLibrary();
    // Upper case in both folder and extension. The test expects CUES and cues to be two folders,
    // so it needs a file system that tells case apart.
    writeTone(QStringLiteral("lib/CUES/LOUDER.WAV"), 0.3);
    // Opening for writing creates an empty file, and the temporary closes it at once. The folder
    // now holds six files, of which five may be listed.
    QFile(path(QStringLiteral("lib/notes.txt"))).open(QIODevice::WriteOnly);
    SoundLabWindow lab;
    lab.setLibraryRoot(path(QStringLiteral("lib")));
    EXPECT_EQ(lab.statusText(), u8("Scanning library…"));
    ASSERT_TRUE(waitFor([&] { return lab.libraryFileCount() == 5; }));
    // Capitals sort before small letters, so CUES/LOUDER.WAV comes ahead of bed.wav.
    EXPECT_EQ(rowNames(lab), (QStringList{"CUES/LOUDER.WAV", "bed.wav", "cues/loud.wav", "cues/quiet.wav", "mid.wav"}));
    EXPECT_EQ(lab.statusText(), u8("5 file(s) in the library."));
    // The chosen folder is stored through the delayed writer; reading the store before it has
    // finished could miss the value.
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("audio/library_root")).toString(), path(QStringLiteral("lib")));

    // The fields are told apart by position: index 1 is the filter. Another line edit in the
    // window would break the count check here before the wrong field gets typed into.
    QList<QLineEdit*> edits = lab.findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 2);
    // The filter ignores surrounding blanks and letter case and matches inside the name, so "
    // loud " finds both LOUDER.WAV and loud.wav.
    edits.at(1)->setText(QStringLiteral("  loud "));
    QStringList visible;
    for (int i = 0; i < lab.libraryView()->topLevelItemCount(); ++i)
        if (!lab.libraryView()->topLevelItem(i)->isHidden())
            visible << lab.libraryView()->topLevelItem(i)->text(0);
    EXPECT_EQ(visible, (QStringList{"CUES/LOUDER.WAV", "cues/loud.wav"}));
    // Filtering hides rows without removing them, so an empty filter brings them back with no new
    // scan.
    edits.at(1)->clear();
    for (int i = 0; i < lab.libraryView()->topLevelItemCount(); ++i)
        EXPECT_FALSE(lab.libraryView()->topLevelItem(i)->isHidden());
}

TEST_F(SoundLabWindowTest, AnEarlierScanAnswerIsDropped)
{
    writeLibrary();
    writeTone(QStringLiteral("other/only.wav"), 0.1);
    SoundLabWindow lab;
    lab.setLibraryRoot(path(QStringLiteral("lib")));
    // Starts a second scan before the event loop has run, so the first answer cannot have been
    // delivered yet and is already outdated when it arrives.
    lab.setLibraryRoot(path(QStringLiteral("other")));
    ASSERT_TRUE(waitFor([&] { return lab.statusText() == u8("1 file(s) in the library."); }));
    // The first scan's answer is queued before the second's and has been delivered by now.
    EXPECT_EQ(rowNames(lab), QStringList{QStringLiteral("only.wav")});
}

// Makes rows without touching the disk. The number is padded to five digits so that name order
// equals creation order: entry 7 is cue-00007.wav with the path /x/7.wav.
QList<SoundLabLibraryEntry> syntheticEntries(int count)
{
    QList<SoundLabLibraryEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.append({QStringLiteral("cue-%1.wav").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("/x/%1.wav").arg(i), 10});
    return entries;
}

TEST_F(SoundLabWindowTest, ALongAnswerGoesInSliceBySlice)
{
    SoundLabWindow lab;
    // Passing the current generation makes the window accept the list as the answer to its latest
    // scan. The first slice goes in during the call itself, which the next check relies on; the
    // rest needs the event loop.
    lab.applyScanResults(lab.currentScanGeneration(), syntheticEntries(kSoundLabScanCap));
    EXPECT_EQ(lab.libraryFileCount(), kSoundLabRowsPerSlice);
    // The list is exactly as long as the scan cap, and reaching the cap is enough to add
    // "(capped)".
    ASSERT_TRUE(waitFor([&] { return lab.statusText() == u8("20000 file(s) in the library (capped)."); }));
    EXPECT_EQ(lab.libraryFileCount(), kSoundLabScanCap);

    // A rescan between two slices stops the rest of the old answer.
    lab.applyScanResults(lab.currentScanGeneration(), syntheticEntries(3 * int(kSoundLabRowsPerSlice)));
    // No folder is set, so the rescan brings no rows of its own and whatever appears afterwards
    // could come only from the old list.
    lab.rescanLibrary();
    // Two rounds give a slice that is still queued the chance to run; if it were not stopped, the
    // count below would not be zero.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(lab.libraryFileCount(), 0);
}

TEST_F(SoundLabWindowTest, NoFolderPostsNothing)
{
    SoundLabWindow lab;
    // Showing the window is what brings up this message. A window that is built but not shown
    // keeps its opening line, as RendersTitleAndStatus expects.
    lab.show();
    EXPECT_EQ(lab.statusText(), u8("No sound folder selected — click Change… to choose one."));
    EXPECT_EQ(lab.libraryFileCount(), 0);
}

TEST_F(SoundLabWindowTest, ScanStopsOnceCancelled)
{
    writeLibrary();
    // The job is called directly on the test's thread, so no waiting is needed. The first call
    // with the flag down proves that there are four files to find, which gives the empty result of
    // the second call its meaning.
    std::atomic_bool cancel{false};
    EXPECT_EQ(libraryScanJob(path(QStringLiteral("lib")), cancel).size(), 4);
    cancel = true;
    EXPECT_TRUE(libraryScanJob(path(QStringLiteral("lib")), cancel).isEmpty());
}

TEST_F(SoundLabWindowTest, DurationIsMeasuredOnceOffTheGuiThread)
{
    // 96000 frames at 48000 per second last 2 s, the "2s" awaited below.
    writeTone(QStringLiteral("lib/two.wav"), 0.1, 96000);
    // The content is WAV data under an .ogg name, so it is the extension that decides the "ogg!"
    // mark.
    writeTone(QStringLiteral("lib/skip.ogg"), 0.1);
    SoundLabWindow lab;
    lab.setLibraryRoot(path(QStringLiteral("lib")));
    ASSERT_TRUE(waitFor([&] { return lab.libraryFileCount() == 2; }));
    QTreeWidget* tree = lab.libraryView();
    tree->setCurrentItem(tree->topLevelItem(0)); // skip.ogg
    // The mark is there straight after the selection, without a wait: an OGG file is not queued
    // for measuring.
    EXPECT_EQ(tree->topLevelItem(0)->text(1), u8("ogg!"));
    tree->setCurrentItem(tree->topLevelItem(1));
    // The placeholder shows that selecting the row returned before the length was known; the
    // measured value replaces it once events are processed.
    EXPECT_EQ(tree->topLevelItem(1)->text(1), u8("…⏱"));
    ASSERT_TRUE(waitFor([&] { return tree->topLevelItem(1)->text(1) == u8("2s"); }));
    EXPECT_EQ(lab.selectedLibraryPath(), path(QStringLiteral("lib/two.wav")));
}

TEST_F(SoundLabWindowTest, EventTableHoldsEveryWiredEvent)
{
    // Stored before the window is built, because the section heading takes its volume from the
    // settings: 0.5 reads as "vol 50%".
    testing_support::TestSettings().setValue(QStringLiteral("audio/category/order/volume"), 0.5);
    SoundLabWindow lab;
    EXPECT_EQ(lab.assignableEventRowCount(), 44);
    // Top-level items are the category headings; the 44 assignable events sit below these 11.
    EXPECT_EQ(lab.eventView()->topLevelItemCount(), 11);
    bool sawOrders = false;
    for (int i = 0; i < lab.eventView()->topLevelItemCount(); ++i)
        sawOrders |= lab.eventView()->topLevelItem(i)->text(0) == u8("ORDERS  ·  vol 50%");
    EXPECT_TRUE(sawOrders);
}

TEST_F(SoundLabWindowTest, TheCueTableLooksEachCueUpOnceUntilTheSettingsChange)
{
    SoundEngine& engine = SoundEngine::instance();
    // Cues an earlier case found stay found through a reload: the lab opens on a cold engine here.
    engine.forgetCuePaths();
    // The counter belongs to the shared engine and carries the lookups of earlier tests, so the
    // checks use the difference from here.
    const int before = engine.cuePathLookups();
    SoundLabWindow lab;
    // Building the window fills the table, at one lookup for each event row.
    EXPECT_EQ(engine.cuePathLookups() - before, lab.assignableEventRowCount());
    lab.refreshEventTable();
    lab.refreshEventTable();
    EXPECT_EQ(engine.cuePathLookups() - before, lab.assignableEventRowCount()) << "later refreshes ask the disk nothing";

    writeTone(QStringLiteral("mine.wav"), 0.1);
    testing_support::TestSettings().setValue(QStringLiteral("audio/event/order_fill/file"), path(QStringLiteral("mine.wav")));
    // The setting was written straight to the store, so the engine learns of it through this
    // reload, which also drops the cached lookups. The next refresh therefore asks once more for
    // each row: 44 before plus 44 now makes 88.
    engine.reloadSettings();
    lab.refreshEventTable();
    EXPECT_EQ(engine.cuePathLookups() - before, 2 * lab.assignableEventRowCount());
    const QString fill = QString::fromUtf8(soundEventLabel(soundEventIndex(SoundEvent::order_fill)));
    // Event rows are children of the category headings, so the search has to be recursive.
    const QList<QTreeWidgetItem*> rows = lab.eventView()->findItems(fill, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first()->text(1), QStringLiteral("mine.wav"));
    EXPECT_EQ(rows.first()->text(2), soundSourceLabel(SoundSource::YourPick));
}

TEST_F(SoundLabWindowTest, AssignmentStoresTheFileAndItsMeasuredGain)
{
    writeLibrary();
    const QString loud = path(QStringLiteral("lib/cues/loud.wav"));
    SoundLabWindow lab;
    const int fill = soundEventIndex(SoundEvent::order_fill);
    // True means that the file was accepted. Its settings follow later, hence the wait below.
    ASSERT_TRUE(lab.assignToEvent(fill, loud));
    // As last stored: the settings writer may still have it on its way to the file.
    ASSERT_TRUE(waitFor([&] { return settingValue(QStringLiteral("audio/event/order_fill/file")).toString() == loud; }));
    // The gain is read without another wait, so it has to be in place by the time the file key
    // shows. The tolerance covers the trip through a stored float.
    EXPECT_NEAR(settingValue(QStringLiteral("audio/event/order_fill/gain")).toFloat(), loudnessMakeupGain(loud), 1e-4);
}

TEST_F(SoundLabWindowTest, AssignmentRefusesWhatTheDecoderCannotRead)
{
    // Valid WAV data under an upper-case .OGG name: the refusal must come from the extension,
    // whatever its case.
    writeTone(QStringLiteral("lib/cue.OGG"), 0.1);
    const QString fifo = path(QStringLiteral("lib/pipe.wav"));
    // Opening a FIFO for reading blocks until a writer appears, and there is none here. The check
    // must reject it by file type before opening it, or the test hangs.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    SoundLabWindow lab;
    const int fill = soundEventIndex(SoundEvent::order_fill);
    for (const QString& refused : {path(QStringLiteral("lib/none.wav")), path(QStringLiteral("lib/cue.OGG")), fifo, QString()})
        EXPECT_FALSE(lab.assignToEvent(fill, refused)) << refused.toStdString();
    EXPECT_FALSE(lab.assignToEvent(50, path(QStringLiteral("lib/cue.OGG"))));
    // Lets a write that is still under way land first; otherwise a wrongly stored file could
    // arrive after the check and go unnoticed.
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().contains(QStringLiteral("audio/event/order_fill/file")));
}

// Adds a manifest writer and a ready-made manifest to the window fixture. The manifest lies beside
// the lib folder, which matters for relative paths.
class SoundManifestTest : public SoundLabWindowTest {
protected:
    // Each call overwrites the same manifest.json. The file object closes on return, so the
    // content is on disk before the caller imports it. A failed open is reported with EXPECT
    // because a function that returns a value cannot use ASSERT.
    QString writeManifest(const QJsonObject& object)
    {
        const QString file = path(QStringLiteral("manifest.json"));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QJsonDocument(object).toJson());
        return file;
    }

    // Gives six rows: three events, one ambient bed and two boot stages. The flatten entry names a
    // file that is not there, so five can be applied. Needs writeLibrary to have run for the
    // others to resolve.
    QJsonObject standardManifest() const
    {
        return QJsonObject{
            {"libraryRoot", path(QStringLiteral("lib"))},
            {"events", QJsonArray{QJsonObject{{"key", "alert"}, {"file", "cues/loud.wav"}, {"note", "loud one"}},
                                  QJsonObject{{"key", "order_submit"}, {"file", "mid.wav"}},
                                  QJsonObject{{"key", "flatten"}, {"file", "cues/does_not_exist.wav"}}}},
            {"ambient", QJsonArray{"bed.wav"}},
            {"boot", QJsonArray{QJsonObject{{"stage", 1}, {"file", "mid.wav"}},
                                QJsonObject{{"stage", 5}, {"file", "cues/loud.wav"}}}}};
    }
};

TEST_F(SoundManifestTest, StagesReviewsAndAppliesTheValidRows)
{
    writeLibrary();
    SoundLabWindow lab;
    ASSERT_TRUE(lab.importManifest(writeManifest(standardManifest())));
    ASSERT_EQ(lab.staged().size(), 6);
    int rejected = 0;
    // A row without a usable file must also start unchecked, so applying leaves it out.
    for (const SoundLabStagedRow& row : lab.staged())
        if (!row.ok && !row.checked) {
            ++rejected;
            EXPECT_EQ(row.key, QStringLiteral("flatten"));
        }
    EXPECT_EQ(rejected, 1);
    // The return value counts the rows taken on, not those written. Their gains are measured
    // afterwards, and the status line reports the outcome.
    EXPECT_EQ(lab.applyStagedRows(), 5);
    ASSERT_TRUE(waitFor([&] { return lab.statusText() == u8("Manifest applied: 5 mapping(s) written, 1 skipped/rejected."); }));
    testing_support::TestSettings settings;
    waitForSettingsBehind();
    // Brings this settings object up to date with what the writer has stored since it was opened.
    settings.sync();
    EXPECT_TRUE(settings.value(QStringLiteral("audio/event/alert/file")).toString().endsWith(QStringLiteral("loud.wav")));
    waitForSettingsBehind();
    settings.sync();
    EXPECT_TRUE(settings.value(QStringLiteral("audio/event/boot_stage1/file")).toString().endsWith(QStringLiteral("mid.wav")));
    waitForSettingsBehind();
    settings.sync();
    // Boot stage 5 has no boot_stage5 key: it is stored as the session_open event, while stage 1
    // goes to boot_stage1.
    EXPECT_TRUE(settings.value(QStringLiteral("audio/event/session_open/file")).toString().endsWith(QStringLiteral("loud.wav")));
    waitForSettingsBehind();
    settings.sync();
    EXPECT_TRUE(settings.value(QStringLiteral("audio/ambient/file")).toString().endsWith(QStringLiteral("bed.wav")));
    // The rejected row must leave no trace, not even an empty value.
    EXPECT_FALSE(settings.contains(QStringLiteral("audio/event/flatten/file")));
    waitForSettingsBehind();
    settings.sync();
    EXPECT_NEAR(settings.value(QStringLiteral("audio/event/alert/gain")).toFloat(),
                loudnessMakeupGain(path(QStringLiteral("lib/cues/loud.wav"))), 1e-4);
}

TEST_F(SoundManifestTest, StopKeepsWhatWasMeasuredAndSaysSo)
{
    writeLibrary();
    SoundLabWindow lab;
    ASSERT_TRUE(lab.importManifest(writeManifest(standardManifest())));
    EXPECT_EQ(lab.applyStagedRows(), 5);
    // Fetched before events are processed, while the five measurements are still pending and the
    // dialog is up.
    QProgressDialog* progress = lab.progressDialog;
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->labelText(), u8("Normalizing 5 cue(s)…"));
    EXPECT_EQ(progress->maximum(), 5);
    EXPECT_EQ(progress->windowModality(), Qt::WindowModal);
    progress->cancel();
    // How many rows finish before the cancel takes hold depends on timing, so the wait looks at
    // the fixed start of the text.
    ASSERT_TRUE(waitFor([&] { return lab.statusText().startsWith(u8("Manifest applied: ")); }));
    // However many rows were measured before Stop, the line counts exactly those written.
    waitForSettingsBehind();
    testing_support::TestSettings settings;
    // Counts the file keys actually stored, one for each of the five valid rows.
    int written = 0;
    for (const char* key : {"audio/event/alert/file", "audio/event/order_submit/file", "audio/event/boot_stage1/file",
                            "audio/event/session_open/file", "audio/ambient/file"})
        written += settings.contains(QLatin1String(key)) ? 1 : 0;
    // Rows that were stopped and the rejected one share the second number. With two written the
    // line reads 2 and 4; with none written it reads 0 and 6.
    EXPECT_EQ(lab.statusText(), u8("Manifest applied: %1 mapping(s) written, %2 skipped/rejected.")
                                    .arg(written)
                                    .arg(6 - written));
}

TEST_F(SoundManifestTest, LabelsAndVerdictsOfOddEntries)
{
    writeLibrary();
    writeTone(QStringLiteral("only-here.wav"), 0.1);
    writeTone(QStringLiteral("lib/x.ogg"), 0.1);
    const QString fifo = path(QStringLiteral("lib/pipe.wav"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    SoundLabWindow lab;
    // The relative root "lib" is resolved from the manifest's own folder. Alternates become rows
    // of their own, so this gives seven event rows, three ambient rows and two boot rows, twelve
    // in all.
    const QJsonObject manifest{
        {"libraryRoot", "lib"},
        {"events", QJsonArray{QJsonObject{{"key", "no_such_event"}, {"file", "mid.wav"}},
                              QJsonObject{{"key", "alert"}, {"file", "mid.wav"}, {"alternates", QJsonArray{"bed.wav", 3}}},
                              QJsonObject{{"key", "order_submit"}, {"file", "only-here.wav"}},
                              QJsonObject{{"key", "flatten"}, {"file", "x.ogg"}},
                              QJsonObject{{"key", "order_fill"}, {"file", "pipe.wav"}}}},
        {"ambient", QJsonArray{QJsonObject{{"file", "missing.wav"}}, "bed.wav", "mid.wav"}},
        {"boot", QJsonArray{QJsonObject{{"stage", 7}, {"file", "mid.wav"}}, QJsonObject{{"stage", 2.5}}}}};
    ASSERT_TRUE(lab.importManifest(writeManifest(manifest)));
    // One staged row as the review should see it: ok means a usable file was found, known that the
    // key names a cue, checked that the row is preselected. Being checked takes both of the
    // others, and alternates stay unchecked even when they have both.
    struct Expected {
        const char* label;
        bool ok, known, checked, isOgg;
    };
    // Same order as staging: events with their alternates, then ambient, then boot. Only the first
    // ambient entry is the bed itself; its file is missing, yet no alternate is checked in its
    // place. Stage 2.5 is not a whole number, so it reads as 0.
    const std::vector<Expected> expected{
        {"no_such_event (unknown key)", true, false, false, false},
        {"", true, true, true, false}, // alert, labelled by the event table
        {"", true, true, false, false},
        {"", false, true, false, false},
        {"", true, true, true, false},  // found beside the manifest
        {"", false, true, false, true}, // ogg
        {"", false, true, false, false}, // a FIFO is not a cue file
        {"Ambient bed", false, true, false, false},
        {"Ambient bed (alt)", true, true, false, false},
        {"Ambient bed (alt)", true, true, false, false},
        {"Boot stage 7", true, false, false, false},
        {"Boot stage 0", false, false, false, false}};
    ASSERT_EQ(lab.staged().size(), qsizetype(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const SoundLabStagedRow& row = lab.staged().at(qsizetype(i));
        // An empty expected label skips the comparison for names that come from the event table.
        if (*expected[i].label) {
            EXPECT_EQ(row.label, u8(expected[i].label)) << i;
        }
        EXPECT_EQ(row.ok, expected[i].ok) << i;
        EXPECT_EQ(row.known, expected[i].known) << i;
        EXPECT_EQ(row.checked, expected[i].checked) << i;
        EXPECT_EQ(row.isOgg, expected[i].isOgg) << i;
    }
    EXPECT_TRUE(lab.staged().at(2).label.endsWith(QStringLiteral(" (alt)")));
    // The alternate given as the number 3 is not a file name. It still gets a row, with an empty
    // path, so the review can show it as rejected.
    EXPECT_TRUE(lab.staged().at(3).path.isEmpty());
}

// The staged rows' names are filled at run time from the manifest; each reads as one
// phrase in the language shown.
TEST_F(SoundManifestTest, StagedLabelsReadInTheLanguageShown)
{
    // A guard rather than a last statement: a failed ASSERT leaves the test early, and the
    // language would otherwise carry over into later tests.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    writeLibrary();
    const QJsonObject manifest{
        {"libraryRoot", "lib"},
        {"events", QJsonArray{QJsonObject{{"key", "no_such_event"}, {"file", "mid.wav"}, {"alternates", QJsonArray{"bed.wav"}}}}},
        {"ambient", QJsonArray{"bed.wav", "mid.wav"}},
        {"boot", QJsonArray{QJsonObject{{"stage", 2}, {"file", "mid.wav"}}, QJsonObject{{"stage", 5}, {"file", "mid.wav"}}}}};
    const QString file = writeManifest(manifest);
    // Six labels for each language, in staging order. The Japanese ones use full-width brackets
    // with no blank before them, so a label cannot be made by appending an English-style " (…)" to
    // the key.
    const struct {
        const char* code;
        std::array<const char*, 6> labels;
    } cases[] = {
        {"de",
         {"no_such_event (unbekannter Schlüssel)", "no_such_event (unbekannter Schlüssel) (Alternative)", "Ambient-Teppich",
          "Ambient-Teppich (Alternative)", "Startphase 2", "Startphase 5 (Glocke zum Handelsbeginn)"}},
        {"ja",
         {"no_such_event（不明なキー）", "no_such_event（不明なキー）（代替）", "アンビエント・ベッド", "アンビエント・ベッド（代替）",
          "起動段階 2", "起動段階 5（セッション開始の鐘）"}},
        {"ar",
         {"no_such_event (مفتاح غير معروف)", "no_such_event (مفتاح غير معروف) (بديل)", "الخلفية الصوتية",
          "الخلفية الصوتية (بديل)", "مرحلة الإقلاع 2", "مرحلة الإقلاع 5 (جرس الجلسة)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The language is set before the window is built and the manifest imported, because the
        // labels are composed during the import.
        setLanguage(QString::fromLatin1(c.code));
        SoundLabWindow lab;
        ASSERT_TRUE(lab.importManifest(file));
        QStringList labels;
        for (const SoundLabStagedRow& row : lab.staged())
            labels << row.label;
        QStringList expected;
        for (const char* label : c.labels)
            expected << u8(label);
        EXPECT_EQ(labels, expected);
    }
}

// The review's status of an entry whose key names no cue says the manifest's key is unknown,
// not a key on the keyboard.
TEST_F(SoundManifestTest, AnUnknownEntryReviewsAsAnUnknownManifestKey)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    writeLibrary();
    // The file mid.wav exists, so the unknown key is the one thing the status can complain about.
    const QString file = writeManifest(QJsonObject{
        {"libraryRoot", "lib"}, {"events", QJsonArray{QJsonObject{{"key", "no_such_event"}, {"file", "mid.wav"}}}}});
    // With this variable set, the import action takes the manifest from it, so the test needs no
    // file chooser.
    qputenv("VELTRANE_VIRELLE_MANIFEST", file.toUtf8());
    const auto restoreManifest = qScopeGuard([] { qunsetenv("VELTRANE_VIRELLE_MANIFEST"); });
    const struct {
        const char* code;
        const char* status;
    } cases[] = {
        {"de", "UNBEKANNTER SCHLÜSSEL"}, {"es", "CLAVE DESCONOCIDA"}, {"fr", "CLÉ INCONNUE"},
        {"it", "CHIAVE SCONOSCIUTA"},    {"pt", "CHAVE DESCONHECIDA"}, {"en", "UNKNOWN KEY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        SoundLabWindow lab;
        lab.onImportManifest();
        // The review is found by its object name, so renaming the widget breaks this test. Column
        // 2 holds the status.
        const auto* review = lab.findChild<QTreeWidget*>(QStringLiteral("soundlab-review"));
        ASSERT_NE(review, nullptr);
        ASSERT_EQ(review->topLevelItemCount(), 1);
        EXPECT_EQ(review->topLevelItem(0)->text(2), u8(c.status));
    }
}

TEST_F(SoundManifestTest, UnreadableManifestsStageNothing)
{
    writeLibrary();
    SoundLabWindow lab;
    // A good import first, so there are staged rows that the first failed import has to clear.
    ASSERT_TRUE(lab.importManifest(writeManifest(standardManifest())));
    ASSERT_FALSE(lab.staged().isEmpty());

    QFile array(path(QStringLiteral("array.json")));
    ASSERT_TRUE(array.open(QIODevice::WriteOnly));
    // Well-formed JSON, but an array at the top where an object is needed.
    array.write("[1, 2]");
    array.close();
    QFile big(path(QStringLiteral("big.json")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // A well-formed object of 1048586 bytes, ten over one megabyte, so it is the size that gets it
    // refused.
    big.write("{\"pad\":\"" + QByteArray(1024 * 1024, 'x') + "\"}");
    big.close();
    const QString fifo = path(QStringLiteral("pipe.json"));
    // As with the cue files, opening this one would block for want of a writer, so it has to be
    // refused unopened.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);

    for (const QString& file : {path(QStringLiteral("nowhere.json")), path(QStringLiteral("array.json")),
                                path(QStringLiteral("big.json")), fifo, QString()}) {
        EXPECT_FALSE(lab.importManifest(file)) << file.toStdString();
        EXPECT_TRUE(lab.staged().isEmpty());
    }
    EXPECT_TRUE(logged("SoundLab: manifest parse failed"));
}

TEST_F(SoundLabWindowTest, RendersTitleAndStatus)
{
    SoundLabWindow lab;
    lab.resize(900, 500);
    // Grabbing renders the window without showing it.
    const QImage shot = lab.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    int titlePixels = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 200; ++x) {
            const QColor c = shot.pixelColor(x, y);
            // Counts the orange pixels of the title in the top left corner. The ranges are wide
            // and the threshold low, so antialiasing and font differences do not matter.
            titlePixels += (c.red() > 200 && c.green() > 70 && c.green() < 140 && c.blue() < 90) ? 1 : 0;
        }
    EXPECT_GT(titlePixels, 20);
    EXPECT_EQ(lab.statusText(), u8("Audition is the only thing that makes noise here — and only when you click it."));
    bool titleShown = false;
    for (const QLabel* label : lab.findChildren<QLabel*>())
        titleShown |= label->text() == QStringLiteral("SOUND LAB") && label->isVisibleTo(&lab);
    EXPECT_TRUE(titleShown);
}

TEST_F(SoundLabWindowTest, AuditionAndAssignGuardTheirInputs)
{
    writeLibrary();
    SoundLabWindow lab;
    // Nothing is selected yet, so the request ends at once with a hint in the status line.
    lab.auditionSelectedFile();
    EXPECT_EQ(lab.statusText(), u8("Pick a library file first."));
    lab.setLibraryRoot(path(QStringLiteral("lib")));
    ASSERT_TRUE(waitFor([&] { return lab.libraryFileCount() == 4; }));
    lab.libraryView()->setCurrentItem(lab.libraryView()->topLevelItem(0));
    lab.auditionSelectedFile();
    // Sounds are off in an offscreen run, so the engine refuses once the gain is measured.
    ASSERT_TRUE(waitFor([&] { return lab.statusText().startsWith(u8("No audio — terminal sounds are disabled")); }));
}

// The lab's status line and column heads are built at run time; each must read in the
// language shown, not only the texts the retranslation walk reaches.
TEST_F(SoundLabWindowTest, StatusAndColumnHeadsReadInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* initial;
        const char* pickFile;
        const char* durationHead;
    } cases[] = {
        {"de", "Nur Vorhören macht hier Geräusche — und nur, wenn du es anklickst.",
         "Wähle zuerst eine Datei aus der Bibliothek.", "Dauer"},
        {"ja", "ここで音が出るのは試聴だけ — それもクリックしたときだけです。", "まずライブラリのファイルを選んでください。", "長さ"},
        {"ar", "الاستماع وحده يُصدر صوتًا هنا — وعند النقر عليه فقط.", "اختر ملفًا من المكتبة أولًا.", "المدة"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Set before the window is built, since the opening status and the column heads are
        // composed in the constructor.
        setLanguage(QString::fromLatin1(c.code));
        SoundLabWindow lab;
        EXPECT_EQ(lab.statusText(), u8(c.initial));
        EXPECT_EQ(lab.libraryView()->headerItem()->text(1), u8(c.durationHead));
        // With no file selected this produces a message at run time, the case that a retranslation
        // of existing widgets would not cover.
        lab.auditionSelectedFile();
        EXPECT_EQ(lab.statusText(), u8(c.pickFile));
    }
}

} // namespace
} // namespace veltrane
