// The Appearance tab: interface theme, text size and glow stored on OK, and the chart
// theme previewed, stored, reset, exported and imported, with Cancel taking previews back.
#include "settings/SettingsDialog.h"

#include "services/SettingsBehind.h"

#include "settings/ChartThemeEditor.h"
#include "settings/Preferences.h"
#include "ui/PhosphorGlow.h"
#include "ui/UiPalette.h"
#include "ui/UiPrefs.h"

#include "IsolatedHomeFixture.h"
#include "SettingsTestApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace veltrane {
namespace {

// Gives each test a scratch folder and dialogs that report into the members below. Those lists are
// shared by the dialogs a test opens, so counts add up across them unless the test clears the
// lists.
class SettingsDialogAppearanceTest : public testing_support::IsolatedHomeFixture {
protected:
    // Runs before SetUp and the test body, so the application exists before any widget is built.
    SettingsDialogAppearanceTest() { testing_support::settingsTestApp(); }
    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        ASSERT_TRUE(files.isValid());
    }
    void TearDown() override
    {
        // Several tests switch to the light interface; 0 puts the dark one back for the next test.
        setThemeMode(0);
        IsolatedHomeFixture::TearDown();
    }

    // A dialog whose theme announcements, file dialogs and messages the test sees.
    std::unique_ptr<SettingsDialog> openDialog()
    {
        // Connected before the dialog is handed out, so the first announcement a test causes is
        // counted. The lambdas capture the fixture, which outlives the dialogs because tests keep
        // them in local variables.
        auto dialog = std::make_unique<SettingsDialog>();
        QObject::connect(dialog.get(), &SettingsDialog::chartThemeChanged,
                         [this](const ChartTheme& theme) { announced.append(theme); });
        // Stands in for the file dialog: it answers with nextPath, where an empty path means the
        // user cancelled. The proposed name is noted only for a save, and an open empties it.
        dialog->chooseThemeFilePath = [this](bool save, const QString&, const QString& proposedName, const QString&) {
            proposed = save ? proposedName : QString();
            return nextPath;
        };
        // Joins title and text, so a failed import reads as "Import failed: Could not read ..." in
        // one string.
        dialog->infoPrompt = [this](const QString& title, const QString& text) { told << title + QLatin1String(": ") + text; };
        return dialog;
    }

    // Searches only the page of the Appearance tab, so a button with the same text elsewhere in
    // the dialog is not picked up. The text is read as UTF-8 because "Export…" holds a character
    // outside ASCII. When nothing matches, the test is marked failed and the result is null.
    static QPushButton* button(SettingsDialog& dialog, const char* text)
    {
        for (QPushButton* candidate : dialog.tabs()->widget(SettingsDialog::AppearanceTab)->findChildren<QPushButton*>()) {
            if (candidate->text() == QString::fromUtf8(text))
                return candidate;
        }
        ADD_FAILURE() << "no button " << text;
        return nullptr;
    }

    // Clicks the real button, so the dialog's own wiring from button to accept or reject is tested
    // as well.
    static void press(SettingsDialog& dialog, QDialogButtonBox::StandardButton which)
    {
        dialog.findChild<QDialogButtonBox*>()->button(which)->click();
    }

    // Imports nextPath and waits for the answer from the file worker.
    void importAndWait(SettingsDialog& dialog)
    {
        // An import ends in an announcement when it succeeds or in a message when it fails, so a
        // rise in the sum covers both. The count is taken before the import starts, so older
        // entries do not end the wait early.
        const int before = announced.size() + told.size();
        dialog.importChartTheme();
        // The wait runs the event loop, through which the answer arrives. A failed ASSERT leaves
        // only this helper and not the calling test, so callers check the exact counts themselves.
        ASSERT_TRUE(QTest::qWaitFor([&] { return announced.size() + told.size() > before; }));
    }

    // Writes over a file of the same name, which lets table rows reuse one name. The file is
    // closed when the function returns, so the bytes are complete before an import opens it. The
    // result is the full path, ready for nextPath.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // A theme file is the theme's JSON plus a "kind" entry, which the importer demands and the
    // stored preference does not have.
    static QByteArray themeFileText(ChartTheme theme)
    {
        QJsonObject object = chartThemeToJson(theme);
        object.insert(QStringLiteral("kind"), QStringLiteral("veltrane.chart-theme"));
        return QJsonDocument(object).toJson();
    }

    QTemporaryDir files;
    // Themes in the order the dialogs announced them; back() is what the charts would show now.
    QList<ChartTheme> announced;
    QStringList told;
    // The file name offered by the latest export, or empty after an import.
    QString proposed;
    // The answer to the next file dialog. It must be set before an export or import; empty means
    // cancelled.
    QString nextPath;
};

TEST_F(SettingsDialogAppearanceTest, TextSizeShowsTheNearestItemAndOkStoresItsFactor)
{
    // The stored factor need not match an item. 1.2 is 0.05 away from 1.15 and 0.10 away from
    // 1.30, so Large is shown; 1.6 and 0.85 lie outside the range and go to the item at that end.
    const struct {
        const char* name;
        QVariant stored;
        const char* shown;
    } cases[] = {
        {"nothing stored", QVariant(), "Normal (100%)"},
        {"between two, the nearer", 1.2, "Large (115%)"},
        {"above the largest", 1.6, "Largest (150%)"},
        {"below the smallest", 0.85, "Compact (90%)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestSettings settings;
        // The rows share one store, so the row without a value has to remove the key and not just
        // skip writing it.
        if (c.stored.isValid())
            settings.setValue(QLatin1String(kTextScaleKey), c.stored);
        else
            settings.remove(QLatin1String(kTextScaleKey));
        settings.sync();
        auto dialog = openDialog();
        EXPECT_EQ(dialog->textSizeBox()->currentText(), QString::fromUtf8(c.shown));
    }
    // The store still holds 0.85 from the last row. OK replaces it with the factor of the chosen
    // item, 1.15, and not with its percentage or index.
    auto dialog = openDialog();
    dialog->textSizeBox()->setCurrentIndex(dialog->textSizeBox()->findText(QStringLiteral("Large (115%)")));
    press(*dialog, QDialogButtonBox::Ok);
    waitForSettingsBehind();
    EXPECT_DOUBLE_EQ(testing_support::TestSettings().value(QLatin1String(kTextScaleKey)).toDouble(), 1.15);
}

TEST_F(SettingsDialogAppearanceTest, InterfaceThemeIsOnlyRecordedByOk)
{
    // Starting in the light makes "Dark" a real change for both dialogs.
    setThemeMode(1);
    auto dialog = openDialog();
    EXPECT_EQ(dialog->uiThemeBox()->currentText(), QStringLiteral("Light"));
    dialog->setThemeName(QStringLiteral("Dark"));
    press(*dialog, QDialogButtonBox::Cancel);
    EXPECT_TRUE(dialog->selectedUiTheme().isEmpty());
    waitForSettingsBehind();
    // OK writes the text size, as the test before this one shows, so a missing key means Cancel
    // did not go through the storing step.
    EXPECT_FALSE(testing_support::TestSettings().contains(QLatin1String(kTextScaleKey))) << "Cancel writes nothing";

    auto again = openDialog();
    again->setThemeName(QStringLiteral("Dark"));
    press(*again, QDialogButtonBox::Ok);
    EXPECT_EQ(again->selectedUiTheme(), QStringLiteral("Dark"));
}

TEST_F(SettingsDialogAppearanceTest, GlowIsWrittenWhenAcceptedEvenWithTheGlowOff)
{
    // The change before Cancel matters: with an untouched dialog, missing keys would not show that
    // an edit was dropped.
    auto cancelled = openDialog();
    cancelled->phosphorBox()->setChecked(false);
    press(*cancelled, QDialogButtonBox::Cancel);
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().contains(QLatin1String(kPhosphorKey)));
    EXPECT_FALSE(testing_support::TestSettings().contains(QLatin1String(kPhosphorIntensityKey)));

    auto dialog = openDialog();
    EXPECT_TRUE(dialog->phosphorBox()->isChecked());
    // With nothing stored, the glow starts switched on at strength 55.
    EXPECT_EQ(dialog->glowStrengthSlider()->value(), 55);
    // The strength is set while the slider is still enabled, since switching the glow off disables
    // it. The new strength must be stored all the same, so that it is there when the glow is
    // switched on again.
    dialog->glowStrengthSlider()->setValue(80);
    dialog->phosphorBox()->setChecked(false);
    EXPECT_FALSE(dialog->glowStrengthSlider()->isEnabled());
    press(*dialog, QDialogButtonBox::Ok);
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().value(QLatin1String(kPhosphorKey)).toBool());
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(kPhosphorIntensityKey)).toInt(), 80);
    // The store holds a percentage and the glow works with a fraction: 80 becomes 0.8.
    EXPECT_DOUBLE_EQ(phosphorSettings().intensity, 0.8) << "the glow reads the new strength at once";
}

// The announcements run crt, crt with a changed background, then classic. Cancel goes back in one
// step to the stored theme, not to the preview before the last one.
TEST_F(SettingsDialogAppearanceTest, ApplyPreviewsAndCancelReturnsToTheThemeStoredBeforeTheFirstApply)
{
    testing_support::TestSettings().setValue(QLatin1String(kChartThemeKey), QStringLiteral("classic"));
    auto dialog = openDialog();
    ChartThemeEditor* editor = dialog->chartThemeEditor();
    EXPECT_EQ(editor->theme().id, QStringLiteral("classic")) << "the editor opens on the stored theme";

    editor->choosePreset(QStringLiteral("crt"));
    EXPECT_TRUE(announced.isEmpty()) << "edits reach the charts only through the buttons";
    button(*dialog, "Apply")->click();
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced.back().id, QStringLiteral("crt"));
    // Row 0 is the background, as the bg check below shows.
    editor->setRowColor(0, 0xFF101010);
    button(*dialog, "Apply")->click();
    EXPECT_EQ(announced.back().bg, 0xFF101010u);
    // Waiting gives a wrongly queued write the time to land, so the check below would catch it.
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(kChartThemeKey)).toString(), QStringLiteral("classic"))
        << "Apply stores nothing";

    press(*dialog, QDialogButtonBox::Cancel);
    ASSERT_EQ(announced.size(), 3);
    EXPECT_EQ(announced.back(), *chartThemeForId(QStringLiteral("classic")));
}

// Apply and Save as Default each announce once, giving 2. Saving also makes the theme the one to
// return to, so Cancel adds no third announcement.
TEST_F(SettingsDialogAppearanceTest, SaveAsDefaultStoresAndLeavesNothingForCancelToTakeBack)
{
    auto dialog = openDialog();
    dialog->chartThemeEditor()->choosePreset(QStringLiteral("monochrome"));
    button(*dialog, "Apply")->click();
    button(*dialog, "Save as Default")->click();
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(kChartThemeKey)).toString(), QStringLiteral("monochrome"));
    // A preset is stored by its id alone, with no JSON beside it.
    EXPECT_FALSE(testing_support::TestSettings().contains(QLatin1String(kChartThemeCustomKey)));
    ASSERT_EQ(announced.size(), 2);
    press(*dialog, QDialogButtonBox::Cancel);
    EXPECT_EQ(announced.size(), 2) << "the saved theme stays on the charts";
}

// Reset changes the editor without announcing or storing anything. As nothing was previewed,
// Cancel has nothing to take back and announces nothing either, and crt stays in the store.
TEST_F(SettingsDialogAppearanceTest, ResetPutsTheHouseThemeInTheEditorOnly)
{
    testing_support::TestSettings().setValue(QLatin1String(kChartThemeKey), QStringLiteral("crt"));
    auto dialog = openDialog();
    button(*dialog, "Reset to Veltrane")->click();
    EXPECT_EQ(dialog->chartThemeEditor()->theme(), defaultChartTheme());
    EXPECT_EQ(dialog->chartThemeEditor()->presetBox()->currentText(), QStringLiteral("Veltrane"));
    press(*dialog, QDialogButtonBox::Cancel);
    EXPECT_TRUE(announced.isEmpty());
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(kChartThemeKey)).toString(), QStringLiteral("crt"));
}

TEST_F(SettingsDialogAppearanceTest, OkStoresAPresetByIdAndACustomThemeWhole)
{
    // Leftover custom JSON is put in first, so the test can see that storing a preset removes it.
    testing_support::TestSettings().setValue(QLatin1String(kChartThemeCustomKey), QByteArrayLiteral("{}"));
    auto dialog = openDialog();
    dialog->chartThemeEditor()->choosePreset(QStringLiteral("classic"));
    press(*dialog, QDialogButtonBox::Ok);
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(kChartThemeKey)).toString(), QStringLiteral("classic"));
    EXPECT_FALSE(testing_support::TestSettings().contains(QLatin1String(kChartThemeCustomKey)));
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced.back().id, QStringLiteral("classic")) << "OK announces the editor's theme";

    // Opens on the classic preset stored above; changing a single colour is enough to turn it into
    // a custom theme, which is then stored with its colours.
    auto custom = openDialog();
    custom->chartThemeEditor()->setRowColor(0, 0xFF334455);
    press(*custom, QDialogButtonBox::Ok);
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(kChartThemeKey)).toString(), QStringLiteral("custom"));
    // The stored JSON is read directly, because loadChartTheme would not show how a colour is
    // written: as text with alpha first, so 0xFF334455 becomes "#FF334455".
    const QJsonObject stored =
        QJsonDocument::fromJson(testing_support::TestSettings().value(QLatin1String(kChartThemeCustomKey)).toByteArray()).object();
    EXPECT_EQ(stored.value(QStringLiteral("bg")).toString(), QStringLiteral("#FF334455"));
    EXPECT_FALSE(stored.contains(QStringLiteral("kind"))) << "only files carry a kind";
    EXPECT_EQ(loadChartTheme().bg, 0xFF334455u);
}

// In the light the editor shows veltrane-light in place of the stored classic. That replacement is
// not the user's choice, so an OK without edits must not store its id over "classic".
TEST_F(SettingsDialogAppearanceTest, OkUnderTheLightLookKeepsTheThemeChosenForTheDark)
{
    testing_support::TestSettings().setValue(QLatin1String(kChartThemeKey), QStringLiteral("classic"));
    setThemeMode(1);
    auto dialog = openDialog();
    EXPECT_EQ(dialog->chartThemeEditor()->theme().id, QStringLiteral("veltrane-light"));
    press(*dialog, QDialogButtonBox::Ok);
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(kChartThemeKey)).toString(), QStringLiteral("classic"));
    // Only the mode changes here; the same stored id now resolves to the preset again.
    setThemeMode(0);
    EXPECT_EQ(loadChartTheme().id, QStringLiteral("classic")) << "back in the dark the classic theme returns";
}

TEST_F(SettingsDialogAppearanceTest, RestoreDefaultsResetsTextSizeButNotTheGlowOrTheChartTheme)
{
    // Each of the four keys gets a value other than its default, so a key that was reset by
    // mistake would show.
    testing_support::TestSettings settings;
    settings.setValue(QLatin1String(kTextScaleKey), 1.3);
    settings.setValue(QLatin1String(kPhosphorKey), false);
    settings.setValue(QLatin1String(kPhosphorIntensityKey), 20);
    settings.setValue(QLatin1String(kChartThemeKey), QStringLiteral("crt"));
    settings.sync();
    auto dialog = openDialog();
    EXPECT_EQ(dialog->textSizeBox()->currentText(), QStringLiteral("Larger (130%)"));
    // Takes effect in the store without an OK: the key is removed and not set to 1.0, and the
    // Cancel that follows does not bring 1.3 back.
    dialog->restoreTabDefaults(SettingsDialog::AppearanceTab);
    EXPECT_EQ(dialog->textSizeBox()->currentText(), QStringLiteral("Normal (100%)"));
    press(*dialog, QDialogButtonBox::Cancel);
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().contains(QLatin1String(kTextScaleKey))) << "a restore is not taken back";
    EXPECT_DOUBLE_EQ(uiTextScale(), 1.0);
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(kPhosphorIntensityKey)).toInt(), 20);
    EXPECT_FALSE(testing_support::TestSettings().value(QLatin1String(kPhosphorKey)).toBool());
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(kChartThemeKey)).toString(), QStringLiteral("crt"));
}

TEST_F(SettingsDialogAppearanceTest, ExportProposesASafeNameFromTheThemeName)
{
    // Names are lower-cased and spaces become hyphens, while slashes, backslashes, dots and
    // control characters are dropped. "../../etc/pass wd" thus becomes "etcpass-wd" and cannot
    // point to another folder. The literal with \x01 and \x7f is written in pieces because a hex
    // escape would otherwise take the following c or d as another digit.
    const struct {
        const char* name;
        const char* proposed;
    } cases[] = {
        {"CRT Phosphor", "crt-phosphor.velttheme"},
        {"My Duza 2", "my-duza-2.velttheme"},
        {"../../etc/pass wd", "etcpass-wd.velttheme"},
        {"a\\b\x01" "c\x7f" "d", "abcd.velttheme"},
        {"x.\x02.y", "xy.velttheme"},
    };
    auto dialog = openDialog();
    // With an empty path each export stops at the file dialog, after the proposed name has been
    // noted and before anything is written.
    nextPath.clear();
    for (const auto& c : cases) {
        ChartTheme theme;
        theme.name = QString::fromUtf8(c.name);
        dialog->chartThemeEditor()->setTheme(theme);
        dialog->exportChartTheme();
        EXPECT_EQ(proposed, QString::fromUtf8(c.proposed)) << c.name;
    }
    EXPECT_TRUE(told.isEmpty()) << "a cancelled file dialog says nothing";
    EXPECT_TRUE(QDir(files.path()).isEmpty());
}

TEST_F(SettingsDialogAppearanceTest, ExportWritesTheIndentedThemeWithItsKindAndReportsAFolderItCannotWrite)
{
    auto dialog = openDialog();
    dialog->chartThemeEditor()->choosePreset(QStringLiteral("crt"));
    QPushButton* exportButton = button(*dialog, "Export…");
    nextPath = files.filePath(QStringLiteral("crt-phosphor.velttheme"));
    // An older file is already there, so the export also has to replace what it finds.
    writeFile(QStringLiteral("crt-phosphor.velttheme"), "old");
    dialog->exportChartTheme();
    // Holds at this point because no events have been processed since the export began, so its end
    // cannot have been reported yet.
    EXPECT_FALSE(exportButton->isEnabled()) << "one file job at a time";
    // A good export says nothing, so the button coming back is the sign that the job is done and
    // the file can be read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return exportButton->isEnabled(); }));
    EXPECT_TRUE(told.isEmpty()) << "a good export shows nothing";

    QFile file(nextPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("\n    \"")) << "indented";
    const QJsonObject object = QJsonDocument::fromJson(text).object();
    EXPECT_EQ(object.value(QStringLiteral("kind")).toString(), QStringLiteral("veltrane.chart-theme"));
    EXPECT_EQ(object.value(QStringLiteral("schema")).toInt(), 1);
    // Reading the file back must give the look of the crt preset, which shows that no colour was
    // lost on the way out.
    EXPECT_EQ(chartThemeFingerprint(*chartThemeFromJson(object)), chartThemeFingerprint(*chartThemeForId(QStringLiteral("crt"))));

    // The folder does not exist, so the file cannot be created and the export has to answer with a
    // message.
    nextPath = files.filePath(QStringLiteral("no-such-folder/theme.velttheme"));
    dialog->exportChartTheme();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told.isEmpty(); }));
    EXPECT_EQ(told, QStringList{QStringLiteral("Export failed: Could not write %1").arg(nextPath)});
}

TEST_F(SettingsDialogAppearanceTest, ImportRefusesWhatIsNoThemeFileOfOursAndChangesNothing)
{
    // The checks run in a fixed order, and the first that fails gives the message: readable JSON,
    // an object at the top, the kind, the schema, then the colours. The row with a bad colour and
    // no kind must therefore complain about the kind. A colour has to be text with the full eight
    // digits; a number is refused even where it could be read as one.
    const struct {
        const char* name;
        QByteArray text;
        const char* message;  // the whole text, or its start when it ends in ": "
    } cases[] = {
        {"array at the top", R"([{"kind": "veltrane.chart-theme"}])",
         "Not a chart-theme JSON file: top level is not an object"},
        {"malformed", R"({"kind": )", "Not a chart-theme JSON file: "},
        {"no kind", R"({"schema": 1})", "Missing/kind mismatch — expected veltrane.chart-theme"},
        {"another kind", R"({"kind": "veltrane.drill-scenario"})", "Missing/kind mismatch — expected veltrane.chart-theme"},
        {"kind and a bad colour: the kind first", R"({"bg": "#12345"})",
         "Missing/kind mismatch — expected veltrane.chart-theme"},
        {"newer schema", R"({"kind": "veltrane.chart-theme", "schema": 2})",
         "This theme uses schema 2 — made by a newer Veltrane. Update the terminal to import it."},
        {"five-digit colour", R"({"kind": "veltrane.chart-theme", "bg": "#12345"})",
         "A color value failed to parse (expected #AARRGGBB)"},
        {"colour as a number", R"({"kind": "veltrane.chart-theme", "up": 65280})",
         "A color value failed to parse (expected #AARRGGBB)"},
        {"beyond the reader's bound", QByteArray(kMaxChartThemeJsonBytes + 1, ' '), "Chart theme too large: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The checks below compare whole counts, so entries from the row before have to go.
        announced.clear();
        told.clear();
        auto dialog = openDialog();
        // The classic preset is not what a fresh dialog shows, so finding it afterwards means the
        // failed import left the editor alone and did not reset it.
        dialog->chartThemeEditor()->choosePreset(QStringLiteral("classic"));
        nextPath = writeFile(QStringLiteral("case.velttheme"), c.text);
        importAndWait(*dialog);
        ASSERT_EQ(told.size(), 1);
        const QString expected = QStringLiteral("Import failed: ") + QString::fromUtf8(c.message);
        // Where the end of the message varies, only its start is compared, and it must be longer
        // than that start so that a detail does follow.
        if (expected.endsWith(QLatin1String(": ")))
            EXPECT_TRUE(told.front().startsWith(expected) && told.front().size() > expected.size()) << told.front().toStdString();
        else
            EXPECT_EQ(told.front(), expected);
        EXPECT_TRUE(announced.isEmpty());
        EXPECT_EQ(dialog->chartThemeEditor()->theme(), *chartThemeForId(QStringLiteral("classic")));
    }

    told.clear();
    auto dialog = openDialog();
    // Only the path is set and no file is written, so the failure comes from reading and not from
    // the content.
    nextPath = files.filePath(QStringLiteral("missing.velttheme"));
    importAndWait(*dialog);
    EXPECT_EQ(told, QStringList{QStringLiteral("Import failed: Could not read %1").arg(nextPath)});
}

TEST_F(SettingsDialogAppearanceTest, ImportedThemeKeepsItsPresetOnlyWhenItLooksLikeIt)
{
    // Keeps the id of the house theme while its up colour differs, so the importer cannot go by
    // the id in the file and has to compare the look.
    ChartTheme changed;
    changed.name = QStringLiteral("Night Shift");
    changed.up = 0xFF00FF00;
    ChartTheme nameless = changed;
    nameless.name.clear();
    // An import keeps a preset id only if the colours match that preset; otherwise it becomes
    // "custom" with the file's name, or "Custom" when there is none. Entries missing from the file
    // come from the house theme. A schema given as text is not read as a number, so "2" passes
    // here although the number 2 is refused. In the light crt becomes custom too, since
    // loadChartTheme replaces a preset there but keeps a custom theme.
    const struct {
        const char* name;
        QByteArray text;
        bool light;
        const char* id;
        const char* themeName;
    } cases[] = {
        {"an unchanged preset", themeFileText(*chartThemeForId(QStringLiteral("crt"))), false, "crt", "CRT Phosphor"},
        {"only the kind: the house theme", R"({"kind": "veltrane.chart-theme"})", false, "veltrane", "Veltrane"},
        {"schema as text counts as 1", R"({"kind": "veltrane.chart-theme", "schema": "2"})", false, "veltrane", "Veltrane"},
        {"a changed preset", themeFileText(changed), false, "custom", "Night Shift"},
        {"a changed preset without a name", themeFileText(nameless), false, "custom", "Custom"},
        {"a preset under the light look", themeFileText(*chartThemeForId(QStringLiteral("crt"))), true, "custom",
         "CRT Phosphor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the dialog opens and the import runs, as both depend on the interface mode.
        setThemeMode(c.light ? 1 : 0);
        announced.clear();
        told.clear();
        auto dialog = openDialog();
        nextPath = writeFile(QStringLiteral("case.velttheme"), c.text);
        importAndWait(*dialog);
        ASSERT_TRUE(told.isEmpty()) << told.join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(announced.size(), 1) << "the charts show the import at once";
        EXPECT_EQ(announced.front().id, QString::fromUtf8(c.id));
        EXPECT_EQ(announced.front().name, QString::fromUtf8(c.themeName));
        EXPECT_EQ(dialog->chartThemeEditor()->theme(), announced.front());
        waitForSettingsBehind();
        // No row stores a chart theme, so the key stays absent through the whole loop and one
        // leftover write would fail the rows after it.
        EXPECT_FALSE(testing_support::TestSettings().contains(QLatin1String(kChartThemeKey))) << "an import stores nothing";
    }
}

// An import counts as a preview, like Apply: it announces crt at once, and Cancel adds a second
// announcement with the stored monochrome.
TEST_F(SettingsDialogAppearanceTest, ImportThenCancelTakesTheChartsBackToTheStoredTheme)
{
    testing_support::TestSettings().setValue(QLatin1String(kChartThemeKey), QStringLiteral("monochrome"));
    auto dialog = openDialog();
    nextPath = writeFile(QStringLiteral("crt.velttheme"), themeFileText(*chartThemeForId(QStringLiteral("crt"))));
    importAndWait(*dialog);
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced.back().id, QStringLiteral("crt"));
    press(*dialog, QDialogButtonBox::Cancel);
    ASSERT_EQ(announced.size(), 2);
    EXPECT_EQ(announced.back().id, QStringLiteral("monochrome"));
}

TEST_F(SettingsDialogAppearanceTest, ExportedPresetImportsAsThatPresetAndOkStoresItsId)
{
    // A custom theme with its JSON is stored first, so the final OK has something to clear when it
    // switches to the preset.
    testing_support::TestSettings().setValue(QLatin1String(kChartThemeKey), QStringLiteral("custom"));
    testing_support::TestSettings().setValue(QLatin1String(kChartThemeCustomKey), QByteArrayLiteral(R"({"bg": "#FF010203"})"));
    auto source = openDialog();
    source->chartThemeEditor()->choosePreset(QStringLiteral("monochrome"));
    nextPath = files.filePath(QStringLiteral("monochrome.velttheme"));
    source->exportChartTheme();
    // The file can exist before the export has reported its end, so the wait for the button
    // follows; only then is the content ready to import.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(nextPath); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return button(*source, "Export…")->isEnabled(); }));

    auto dialog = openDialog();
    importAndWait(*dialog);
    // The id comes back as the preset's and not as "custom", which is what lets OK store the id
    // alone.
    EXPECT_EQ(dialog->chartThemeEditor()->theme().id, QStringLiteral("monochrome"));
    press(*dialog, QDialogButtonBox::Ok);
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(kChartThemeKey)).toString(), QStringLiteral("monochrome"));
    EXPECT_FALSE(testing_support::TestSettings().contains(QLatin1String(kChartThemeCustomKey)));
}

TEST_F(SettingsDialogAppearanceTest, TabPaintsTheEditorsSwatchesInTheThemesColours)
{
    auto dialog = openDialog();
    ChartTheme theme;
    // Opaque, with red 20, green 50 and blue A0 in hex: the same three parts that the pixel is
    // compared with below.
    theme.bg = 0xFF2050A0;
    dialog->chartThemeEditor()->setTheme(theme);
    // A widget on a tab that is not in front is not visible, so the tab is chosen before the
    // swatch is looked at.
    dialog->tabs()->setCurrentIndex(SettingsDialog::AppearanceTab);
    dialog->resize(720, 760);
    dialog->show();
    // Lets the layout and the first paint happen, so the swatch has its final place before its
    // centre is worked out.
    QApplication::processEvents();
    QToolButton* swatch = dialog->chartThemeEditor()->swatchButton(0);
    ASSERT_TRUE(swatch->isVisible());
    const QImage shot = dialog->grab().toImage();
    // The picture covers the whole dialog, so the swatch's centre is converted from its own
    // coordinates to the dialog's. Using that point as a pixel position relies on a device pixel
    // ratio of 1.
    const QPoint centre = swatch->mapTo(dialog.get(), swatch->rect().center());
    EXPECT_EQ(shot.pixelColor(centre).rgb(), QColor(0x20, 0x50, 0xA0).rgb());
    dialog->hide();
}

} // namespace
} // namespace veltrane
