// The Audio page: the mixer table by category, the top controls, files with their
// loudness measured off the GUI thread, the row preview and what Cancel takes back.
#include "settings/SettingsDialog.h"

#include "services/SettingsBehind.h"

#include "audio/AudioFileAnalysis.h"
#include "audio/SoundEngine.h"
#include "audio/SoundEvent.h"
#include "audio/SoundSettingsKeys.h"

#include "ui/Translate.h"

#include "IsolatedHomeFixture.h"
#include "SettingsTestApp.h"
#include "audio/tests/FloatWav.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSlider>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Columns of the sound table. On an event row kFile holds the path as item text, but on a mixer
// row the same column holds the volume slider as a cell widget, so a test must know the row's kind
// before it reads that cell.
constexpr int kOn = 0;
constexpr int kEvent = 1;
constexpr int kFile = 2;
constexpr int kPreview = 3;

// Tests change the dialog, let the settings writer and the measuring pool finish, then read the
// settings or ask the shared SoundEngine. The helpers keep those waits in one place, so a test
// that reads the settings without them has to wait by itself.
class SettingsDialogSoundTest : public testing_support::IsolatedHomeFixture {
protected:
    SettingsDialogSoundTest() { testing_support::settingsTestApp(); }

    // What the file holds once the settings writer has landed what was handed to it.
    static QString stored(const char* key)
    {
        waitForSettingsBehind();
        return testing_support::TestSettings().value(QLatin1String(key)).toString();
    }
    // Tells a missing key from one stored empty, which stored() cannot do because both read as an
    // empty string. Cancel and the built-in sounds remove keys, while a blanked file is kept as an
    // empty value.
    static bool has(const char* key)
    {
        waitForSettingsBehind();
        return testing_support::TestSettings().contains(QLatin1String(key));
    }
    // Event names are indented under their mixer, so the cell text is trimmed before the
    // comparison. The match is exact and respects case: "ORDERS" finds the mixer row. Without a
    // match the result is -1, which callers must check before they use it as a row.
    static int rowOf(QTableWidget* table, const QString& label)
    {
        for (int r = 0; r < table->rowCount(); ++r) {
            if (table->item(r, kEvent)->text().trimmed() == label)
                return r;
        }
        return -1;
    }
    // Null means either that the label has no row or that the row has no button, so a test
    // expecting null cannot tell the two apart.
    static QPushButton* previewButtonOf(QTableWidget* table, const char* label)
    {
        const int row = rowOf(table, QString::fromUtf8(label));
        return row < 0 ? nullptr : qobject_cast<QPushButton*>(table->cellWidget(row, kPreview));
    }
    // Measurements run on the pool and land by a queued call.
    static void landMeasurements()
    {
        // The order matters: once the pool is done every result has been posted, and processing
        // the events then delivers them. The other way round, a result posted late would stay in
        // the queue. Whatever the delivery stores still goes through the settings writer, so read
        // it with stored() or has().
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
    // A failed write marks the test as failed but still returns the path, so the test runs on with
    // a file that may not be there.
    QString cueFile(const char* name) const
    {
        const QString path = folder.filePath(QString::fromLatin1(name));
        // A quiet sine measures well above the 1.0 of an unreadable file.
        EXPECT_TRUE(writeFloatWav(path, 1, 48000, sineSamples(4800, 48000, 440.0, 0.02)));
        return path;
    }

    // The directory and its files are deleted with the fixture, after the test body and its
    // dialogs have ended. Tests that write into it check isValid() first.
    QTemporaryDir folder;
};

// The cues and their mixers are named in the language shown, as the trader's own tables
// write them: a cue left in English is a row nobody can read.
TEST_F(SettingsDialogSoundTest, CueAndMixerNamesReadInTheLanguageShown)
{
    // A guard rather than a last line, because a failing ASSERT_NE leaves the test early and the
    // language would stay switched for the tests that follow.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* fill;
        const char* bell;
        const char* orders;
    } cases[] = {
        {"de", "Order ausgeführt", "Session-Glocke", "ORDER"},
        {"ja", "約定", "セッションのベル", "注文"},
        {"ar", "نُفّذ الأمر", "جرس الجلسة", "الأوامر"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Set before the dialog is built, as the table takes its names at that point. The dialog
        // ends with each turn of the loop, so no case sees a table made in another language.
        setLanguage(QString::fromLatin1(c.code));
        SettingsDialog dialog;
        QTableWidget* table = dialog.soundTable();
        ASSERT_NE(table, nullptr);
        EXPECT_GE(rowOf(table, QString::fromUtf8(c.fill)), 0) << "the fill cue";
        EXPECT_GE(rowOf(table, QString::fromUtf8(c.bell)), 0) << "the session bell";
        EXPECT_GE(rowOf(table, QString::fromUtf8(c.orders)), 0) << "the orders mixer";
        for (const char* english : {"Order filled", "Session bell", "ORDERS"})
            EXPECT_LT(rowOf(table, QString::fromLatin1(english)), 0) << english << " left in English";
    }
}

TEST_F(SettingsDialogSoundTest, TableGroupsTheWiredEventsUnderTheirCategoryMixers)
{
    SettingsDialog dialog;
    QTableWidget* table = dialog.soundTable();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->columnCount(), 4);
    EXPECT_EQ(table->horizontalHeaderItem(kFile)->text(),
              QStringLiteral("Sound file (double-click to pick; blank = built-in)"));
    // Every row is either a mixer or an event: the 44 events counted below leave 13 mixer rows, 57
    // in all. Wiring up one more event raises both this number and the event count.
    EXPECT_EQ(table->rowCount(), 57);
    QStringList mixers;
    QStringList standAlone;
    int events = 0;
    for (int r = 0; r < table->rowCount(); ++r) {
        const QTableWidgetItem* check = table->item(r, kOn);
        EXPECT_EQ(check->checkState(), Qt::Checked) << r;
        // The check item of a mixer row carries its category key under UserRole + 1. An event row
        // has nothing there and keeps its event number under UserRole, so an empty key marks an
        // event.
        const QString category = check->data(Qt::UserRole + 1).toString();
        if (category.isEmpty()) {
            ++events;
            EXPECT_TRUE(isWiredSoundEvent(check->data(Qt::UserRole).toInt()));
            EXPECT_TRUE(table->item(r, kFile)->text().isEmpty());
            EXPECT_NE(qobject_cast<QPushButton*>(table->cellWidget(r, kPreview)), nullptr);
            continue;
        }
        mixers << category;
        EXPECT_TRUE(table->item(r, kEvent)->font().bold());
        EXPECT_EQ(table->item(r, kEvent)->text(), SoundEngine::categoryLabel(category).toUpper());
        auto* volume = qobject_cast<QSlider*>(table->cellWidget(r, kFile));
        ASSERT_NE(volume, nullptr);
        EXPECT_EQ(volume->value(), 100);
        // A mixer with no events of its own is followed directly by another mixer or by the end of
        // the table. The end is tested first, because item(r + 1) would be null after the last
        // row. With "ORDERS" the next row is an event without a category key, so it is not counted
        // as standing alone.
        const bool nextIsMixer = r + 1 == table->rowCount() || !table->item(r + 1, kOn)->data(Qt::UserRole + 1).isNull();
        if (nextIsMixer)
            standAlone << category;
    }
    // Compares the order as well as the content: the mixers must appear in the sequence the engine
    // lists its categories.
    EXPECT_EQ(mixers, SoundEngine::categoryKeys());
    EXPECT_EQ(events, 44);
    EXPECT_EQ(standAlone, (QStringList{"squawk", "market", "ambient"}));
    EXPECT_EQ(rowOf(table, QStringLiteral("Size leaving (DOM)")), -1) << "unwired events get no row";
    const int dockOpen = rowOf(table, QStringLiteral("Panel docked"));
    ASSERT_GE(dockOpen, 0);
    EXPECT_TRUE(table->item(dockOpen, kEvent)->text().startsWith(QStringLiteral("    ")));
    // A cue with nothing built in says so in its tooltip, while one that has a built-in sound,
    // such as the fill below, keeps the tooltip empty.
    EXPECT_TRUE(table->item(dockOpen, kEvent)->toolTip().startsWith(QStringLiteral("No built-in cue")));
    EXPECT_TRUE(table->item(rowOf(table, QStringLiteral("Order filled")), kEvent)->toolTip().isEmpty());

    EXPECT_EQ(dialog.outputDeviceCombo()->currentIndex(), 0);
    EXPECT_EQ(dialog.outputDeviceCombo()->itemText(0), QStringLiteral("System default"));
    auto* master = dialog.findChild<QSlider*>(QStringLiteral("masterVolume"));
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->value(), 80);
}

TEST_F(SettingsDialogSoundTest, OkStoresTheMixerAndTheEventSwitches)
{
    // The settings hold a fraction and the slider a percentage: 0.37 shows as 37. The slider is
    // never moved here, so OK must bring back 0.37 and not the default of 80.
    testing_support::TestSettings().setValue(QStringLiteral("audio/master_volume"), 0.37);
    SettingsDialog dialog;
    QTableWidget* table = dialog.soundTable();
    const int orders = rowOf(table, QStringLiteral("ORDERS"));
    const int fill = rowOf(table, QStringLiteral("Order filled"));
    ASSERT_TRUE(orders >= 0 && fill >= 0);
    auto* master = dialog.findChild<QSlider*>(QStringLiteral("masterVolume"));
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->value(), 37);
    table->item(orders, kOn)->setCheckState(Qt::Unchecked);
    qobject_cast<QSlider*>(table->cellWidget(orders, kFile))->setValue(55);
    table->item(fill, kOn)->setCheckState(Qt::Unchecked);
    dialog.onAccept();
    EXPECT_EQ(stored("audio/category/order/enabled"), QStringLiteral("false"));
    // No wait is needed before this direct read, since stored() on the line above has already let
    // the writer finish everything that onAccept handed over. The slider's 55 arrives as 0.55.
    EXPECT_FLOAT_EQ(testing_support::TestSettings().value(QStringLiteral("audio/category/order/volume")).toFloat(), 0.55f);
    EXPECT_EQ(stored("audio/event/order_fill/enabled"), QStringLiteral("false"));
    // This event was not touched, yet OK writes its switch too: a missing key would read as an
    // empty string, not as "true".
    EXPECT_EQ(stored("audio/event/order_submit/enabled"), QStringLiteral("true"));
    EXPECT_FLOAT_EQ(testing_support::TestSettings().value(QStringLiteral("audio/master_volume")).toFloat(), 0.37f);
}

// The dialog shows what the engine plays: OK on a fresh profile must not turn the
// continuous hum into the fading one.
TEST_F(SettingsDialogSoundTest, OkOnAFreshProfileKeepsTheEngineRoomHumAsTheEngineHasIt)
{
    // The test means something only on a profile without this key, since a stored value would hide
    // what the dialog picks by itself.
    ASSERT_FALSE(has("audio/ambient_persist"));
    SettingsDialog dialog;
    dialog.onAccept();
    waitForSettingsBehind();
    // The fallback is the opposite of the engine's default, so a key that OK failed to write fails
    // the check as surely as a wrong value does.
    EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("audio/ambient_persist"), !kDefaultEngineRoomPersist).toBool(),
              kDefaultEngineRoomPersist);
}

TEST_F(SettingsDialogSoundTest, ANewFileIsMeasuredOnAWorkerAndItsGainStoredBesideIt)
{
    ASSERT_TRUE(folder.isValid());
    const QString cue = cueFile("fill.wav");
    SettingsDialog dialog;
    QTableWidget* table = dialog.soundTable();
    const int fill = rowOf(table, QStringLiteral("Order filled"));
    table->item(fill, kFile)->setText(QStringLiteral("  ") + cue + QStringLiteral(" "));
    dialog.onAccept();
    EXPECT_EQ(stored("audio/event/order_fill/file"), cue) << "stored trimmed, at once";
    // The result comes through a queued call, so it waits for landMeasurements even if the worker
    // has already finished. The file name is stored without its gain until then.
    EXPECT_FALSE(has("audio/event/order_fill/gain")) << "the decode is not done on the GUI thread";
    landMeasurements();
    ASSERT_TRUE(has("audio/event/order_fill/gain"));
    EXPECT_FLOAT_EQ(testing_support::TestSettings().value(QStringLiteral("audio/event/order_fill/gain")).toFloat(), loudnessMakeupGain(cue));
    // An unreadable file measures 1.0 on both sides of the comparison above, which would then pass
    // without any real measurement. A gain over 1.0 shows that the quiet cue was decoded.
    EXPECT_GT(testing_support::TestSettings().value(QStringLiteral("audio/event/order_fill/gain")).toFloat(), 1.0f);
}

TEST_F(SettingsDialogSoundTest, AnUnchangedFileKeepsItsGainAndABlankedOneDropsIt)
{
    testing_support::TestSettings settings;
    // Nothing needs to exist at this path. If OK measured an unchanged file again, the unreadable
    // one would give 1.0, so the 2.5 still present at the end shows that it was left alone.
    settings.setValue(QStringLiteral("audio/event/order_fill/file"), QStringLiteral("/sounds/fill.wav"));
    settings.setValue(QStringLiteral("audio/event/order_fill/gain"), 2.5);
    settings.setValue(QStringLiteral("audio/event/alert/file"), QStringLiteral("/sounds/alert.wav"));
    settings.setValue(QStringLiteral("audio/event/alert/gain"), 0.5);
    SettingsDialog dialog;
    QTableWidget* table = dialog.soundTable();
    EXPECT_EQ(table->item(rowOf(table, QStringLiteral("Order filled")), kFile)->text(), QStringLiteral("/sounds/fill.wav"));
    // Three spaces trim down to nothing, which counts as blanked: the file key stays with an empty
    // value and the gain key is removed.
    table->item(rowOf(table, QStringLiteral("Alert triggered")), kFile)->setText(QStringLiteral("   "));
    dialog.onAccept();
    // Gives a measurement that should not have been started the chance to land, so that it would
    // show up in the checks below.
    landMeasurements();
    waitForSettingsBehind();
    settings.sync();
    EXPECT_EQ(settings.value(QStringLiteral("audio/event/order_fill/gain")).toDouble(), 2.5);
    EXPECT_TRUE(settings.contains(QStringLiteral("audio/event/alert/file")));
    EXPECT_EQ(stored("audio/event/alert/file"), QString());
    EXPECT_FALSE(settings.contains(QStringLiteral("audio/event/alert/gain")));
}

TEST_F(SettingsDialogSoundTest, PreviewAuditionsTheShownFolderAndCancelTakesItBack)
{
    ASSERT_TRUE(folder.isValid());
    QFile cue(folder.filePath(QStringLiteral("order_fill.wav")));
    ASSERT_TRUE(cue.open(QIODevice::WriteOnly));
    // The bytes are no playable sound, and need not be: the checks ask which path the engine picks
    // for the cue. The file is found by its name, which is the event's key plus the extension.
    cue.write(QByteArray(64, '\0'));
    cue.close();
    SoundEngine& sound = SoundEngine::instance();
    // The engine is one object for the whole process and may still hold what an earlier test gave
    // it, so it reads this test's settings before the dialog opens.
    sound.reloadSettings();

    SettingsDialog dialog;
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("soundFolder"));
    ASSERT_TRUE(edit);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(previewButtonOf(dialog.soundTable(), "Size leaving (DOM)"), nullptr);
    QPushButton* fillPreview = previewButtonOf(dialog.soundTable(), "Order filled");
    ASSERT_NE(fillPreview, nullptr);

    // Read-only stops typing but not setText, so this stands in for choosing a folder.
    edit->setText(folder.path());
    fillPreview->click();
    // The preview stores the folder shown, without OK, so that the engine resolves the cue from
    // it. This is the state that Cancel has to undo.
    EXPECT_EQ(stored("audio/folder"), folder.path());
    // Starts from a value other than the expected one, so the check on source passes only if
    // cuePathFor has filled it in.
    SoundSource source = SoundSource::Silent;
    EXPECT_EQ(sound.cuePathFor(SoundEvent::order_fill, &source), folder.filePath(QStringLiteral("order_fill.wav")));
    EXPECT_EQ(source, SoundSource::SoundFolder);

    dialog.reject();
    // The key was missing before the preview, so Cancel must remove it. An empty value left behind
    // would not be the earlier state.
    EXPECT_FALSE(has("audio/folder"));
    EXPECT_NE(sound.cuePathFor(SoundEvent::order_fill, &source), folder.filePath(QStringLiteral("order_fill.wav")));
}

TEST_F(SettingsDialogSoundTest, AMeasurementLandingAfterCancelLeavesTheRevertedFileAlone)
{
    ASSERT_TRUE(folder.isValid());
    const QString cue = cueFile("new.wav");
    testing_support::TestSettings().setValue(QStringLiteral("audio/event/order_fill/file"), QStringLiteral("/sounds/old.wav"));
    testing_support::TestSettings().setValue(QStringLiteral("audio/event/order_fill/gain"), 1.5);
    {
        // The inner block destroys the dialog before the measurement is delivered, so the result
        // arrives with neither the dialog nor its file assignment in place.
        SettingsDialog dialog;
        QTableWidget* table = dialog.soundTable();
        const int fill = rowOf(table, QStringLiteral("Order filled"));
        table->item(fill, kFile)->setText(cue);
        // The preview stores the new path and Cancel then puts back old.wav with its 1.5. A late
        // result for new.wav must not be written beside old.wav, or that file would play at
        // another file's gain.
        dialog.previewSoundRow(fill);
        EXPECT_EQ(stored("audio/event/order_fill/file"), cue);
        dialog.reject();
    }
    landMeasurements();
    EXPECT_EQ(stored("audio/event/order_fill/file"), QStringLiteral("/sounds/old.wav"));
    EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("audio/event/order_fill/gain")).toDouble(), 1.5);
}

TEST_F(SettingsDialogSoundTest, PreviewWithSoundsOffStoresTheSwitchAndCancelTurnsThemBackOn)
{
    SettingsDialog dialog;
    QCheckBox* enabled = nullptr;
    // The box is found by its label, so a change of wording or of the language in force makes the
    // search end in null, which the assertion below catches.
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
        if (box->text() == QLatin1String("Enable terminal sounds"))
            enabled = box;
    }
    ASSERT_NE(enabled, nullptr);
    EXPECT_TRUE(enabled->isChecked());
    enabled->setChecked(false);
    // Previewing applies the page as it stands, the master switch included, so the engine is muted
    // by a preview made with sounds off. Cancel has to undo both the stored switch and the
    // engine's muted state.
    dialog.previewSoundRow(rowOf(dialog.soundTable(), QStringLiteral("Order filled")));
    EXPECT_EQ(stored("audio/enabled"), QStringLiteral("false"));
    EXPECT_TRUE(SoundEngine::instance().isMuted());
    dialog.reject();
    waitForSettingsBehind();
    // With true as the fallback, the check accepts either way back: the key removed again or
    // written as true.
    EXPECT_TRUE(testing_support::TestSettings().value(QStringLiteral("audio/enabled"), true).toBool());
    EXPECT_FALSE(SoundEngine::instance().isMuted());
}

TEST_F(SettingsDialogSoundTest, BuiltInSoundsClearEveryAssignmentAndOnlyAPreviewMakesThatRevertible)
{
    const struct {
        const char* name;
        bool previewFirst;
        bool comesBack;
    } cases[] = {{"after a preview, Cancel brings them back", true, true},
                 {"without a preview the clearing stays", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestSettings settings;
        settings.setValue(QStringLiteral("audio/event/order_fill/file"), QStringLiteral("/sounds/fill.wav"));
        settings.setValue(QStringLiteral("audio/event/order_fill/gain"), 2.0);
        settings.setValue(QStringLiteral("audio/event/dom_absorption/file"), QStringLiteral("/sounds/hidden.wav"));
        settings.setValue(QStringLiteral("audio/folder"), QStringLiteral("/sounds"));
        settings.setValue(QStringLiteral("audio/category/order/volume"), 0.4);
        settings.sync();
        SettingsDialog dialog;
        // The previewed row is not the one checked later. A preview of any row has to remember the
        // whole set of assignments, or Cancel could not bring back the fill's file and the folder.
        if (c.previewFirst)
            dialog.previewSoundRow(rowOf(dialog.soundTable(), QStringLiteral("Alert triggered")));
        // Clears the stored assignments at once, without OK. Cancel alone therefore cannot restore
        // them, and what was remembered at an earlier preview decides the outcome.
        dialog.useBuiltInSounds();
        waitForSettingsBehind();
        settings.sync();
        EXPECT_FALSE(settings.contains(QStringLiteral("audio/event/order_fill/file")));
        EXPECT_FALSE(settings.contains(QStringLiteral("audio/event/order_fill/gain")));
        EXPECT_FALSE(settings.contains(QStringLiteral("audio/event/dom_absorption/file"))) << "unshown events too";
        EXPECT_FALSE(settings.contains(QStringLiteral("audio/folder")));
        // A mixer volume is not an assignment, so it survives the clearing.
        EXPECT_FLOAT_EQ(settings.value(QStringLiteral("audio/category/order/volume")).toFloat(), 0.4f);
        EXPECT_TRUE(dialog.soundTable()->item(rowOf(dialog.soundTable(), QStringLiteral("Order filled")), kFile)
                        ->text()
                        .isEmpty());
        dialog.reject();
        waitForSettingsBehind();
        settings.sync();
        EXPECT_EQ(settings.contains(QStringLiteral("audio/event/order_fill/file")), c.comesBack);
        EXPECT_EQ(settings.contains(QStringLiteral("audio/folder")), c.comesBack);
        // The second case must begin without what the first one stored or brought back.
        settings.clear();
    }
}

TEST_F(SettingsDialogSoundTest, OnlyAnEventsFileCellOpensTheFilePicker)
{
    SettingsDialog dialog;
    int asked = 0;
    // Replaces the file dialog, which would otherwise wait for a person. The counter shows whether
    // the picker was reached, and the returned path stands for the choice.
    dialog.chooseSoundPath = [&](const QString& title, const QString&, const QString& filter) {
        ++asked;
        EXPECT_EQ(title, QStringLiteral("Pick a sound"));
        EXPECT_EQ(filter, QStringLiteral("Audio (*.wav *.mp3 *.flac)"));
        return QStringLiteral("/sounds/picked.wav");
    };
    QTableWidget* table = dialog.soundTable();
    const int fill = rowOf(table, QStringLiteral("Order filled"));
    const int orders = rowOf(table, QStringLiteral("ORDERS"));
    // The first two cells belong to the event but are not its file cell, and the other three
    // belong to a mixer, whose file column is a volume slider. None of the five may ask for a
    // path.
    for (QTableWidgetItem* item : {table->item(fill, kOn), table->item(fill, kEvent), table->item(orders, kOn),
                                   table->item(orders, kEvent), table->item(orders, kFile)})
        dialog.pickSoundFile(item);
    EXPECT_EQ(asked, 0);
    dialog.pickSoundFile(table->item(fill, kFile));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(table->item(fill, kFile)->text(), QStringLiteral("/sounds/picked.wav"));
    EXPECT_FALSE(has("audio/event/order_fill/file")) << "nothing is stored before OK";
}

TEST_F(SettingsDialogSoundTest, AGoneDeviceShowsSystemDefaultAndOnlyAPickChangesIt)
{
    testing_support::TestSettings().setValue(QStringLiteral("audio/output_device"), QStringLiteral("Gone Speaker"));
    // The engine must take up the missing device before the dialog is built, so that it does not
    // carry on with the device of an earlier test.
    SoundEngine::instance().reloadSettings();
    SettingsDialog dialog;
    EXPECT_EQ(dialog.outputDeviceCombo()->currentIndex(), 0);
    // The box shows "System default" only because the device is gone. If OK stored what is shown,
    // the user's choice would be lost while the device is unplugged.
    dialog.onAccept();
    EXPECT_EQ(stored("audio/output_device"), QStringLiteral("Gone Speaker")) << "OK does not store the device";

    SettingsDialog picking;
    // Row 0 is already current, so setting the index would change nothing and signal nothing. The
    // handler is called directly, as for a user who picks the shown entry again.
    picking.onOutputDeviceActivated(0);
    // Needed beside the next check, because a removed key would also read as an empty string.
    EXPECT_TRUE(has("audio/output_device"));
    EXPECT_EQ(stored("audio/output_device"), QString()) << "system default is stored empty, at once";
    picking.reject();
    EXPECT_EQ(stored("audio/output_device"), QString()) << "a pick without a preview stays after Cancel";
}

TEST_F(SettingsDialogSoundTest, OkStoresTheFolderAndClearEmptiesIt)
{
    testing_support::TestSettings().setValue(QStringLiteral("audio/folder"), QStringLiteral("/tmp/old-sounds"));
    SettingsDialog dialog;
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("soundFolder"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("/tmp/old-sounds"));
    QPushButton* clear = nullptr;
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == QLatin1String("Clear"))
            clear = button;
    }
    ASSERT_NE(clear, nullptr);
    // Clear empties the edit alone, so the old folder is still stored until OK writes the empty
    // value.
    clear->click();
    EXPECT_EQ(stored("audio/folder"), QStringLiteral("/tmp/old-sounds")) << "nothing is stored before OK";
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(stored("audio/folder"), QString());
}

} // namespace
} // namespace veltrane
