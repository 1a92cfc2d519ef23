// The Appearance tab: interface theme, text size, phosphor glow and the chart theme with
// its editor, preview, default, reset and theme files.
#include "settings/SettingsDialog.h"

#include "services/SettingsBehind.h"
#include "services/Logger.h"
#include "services/PoolTask.h"
#include "services/SaveFileCommit.h"
#include "settings/ChartThemeEditor.h"
#include "settings/Preferences.h"
#include "settings/SettingsDialogKit.h"
#include "ui/PhosphorGlow.h"
#include "ui/Prompt.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/UiPrefs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr char kUiThemeLabel[] = "Theme:";
// These two texts serve as both the visible item and its data, so they are added untranslated.
// themeName() returns them and setThemeName() compares against them; translating them would break
// both.
constexpr char kUiThemeDarkText[] = "Dark";
constexpr char kUiThemeLightText[] = "Light";
constexpr char kUiThemeTip[] =
    "Dark is the default. The same switch sits in the top-right corner of the window, and on Ctrl+Shift+L.";
constexpr char kTextSizeLabel[] = "Text size:";
struct TextSizeItem {
    const char* text;
    double scale;
};
constexpr TextSizeItem kTextSizeItems[] = {
    {"Compact (90%)", 0.9}, {"Normal (100%)", 1.0}, {"Large (115%)", 1.15}, {"Larger (130%)", 1.3},
    {"Largest (150%)", 1.5},
};
// Row of "Normal (100%)" in kTextSizeItems, so it has to move with that row if the table is
// reordered.
constexpr int kFallbackTextSizeIndex = 1;
constexpr char kUiThemeHint[] =
    "<small style='color:%1'>Theme change applies immediately; tables, menus and dialogs follow it. The chart follows "
    "the Chart theme below; DOM / Footprint / TPO palettes are unchanged.</small>";
constexpr char kPhosphorCheckText[] = "Phosphor glow on chrome";
constexpr char kGlowStrengthLabel[] = "Glow strength:";
constexpr bool kDefaultPhosphorOn = true;
constexpr int kDefaultPhosphorIntensity = 55;
// Top of the glow slider and also the divisor that turns its value into a fraction from 0 to 1.
constexpr int kGlowPercent = 100;
constexpr char kChartThemeGroupTitle[] = "Chart theme";
constexpr char kChartThemeApplyText[] = "Apply";
constexpr char kChartThemeSaveDefaultText[] = "Save as Default";
constexpr char kChartThemeResetText[] = "Reset to Veltrane";
constexpr char kChartThemeExportText[] = "Export…";
constexpr char kChartThemeImportText[] = "Import…";
constexpr char kChartThemeHint[] =
    "<small style='color:%1'>Phosphor-amber on near-black is the house identity; presets stay inside that family. "
    "Right-click the main or an extra chart &#8594; Appearance for a per-chart override (grid and replay charts "
    "follow the global theme).</small>";

// Theme files.
constexpr char kThemeFileKindKey[] = "kind";
// Written into each export and compared exactly, including case, on import. Changing it would make
// the import refuse theme files exported before the change.
constexpr char kThemeFileKind[] = "veltrane.chart-theme";
constexpr char kThemeFileSchemaKey[] = "schema";
// The highest schema an import accepts, and also what themeFileSchema() answers for a file without
// a usable number, so raising it changes both.
constexpr double kNewestThemeSchema = 1;
constexpr char kThemeFileName[] = "%1.velttheme";
constexpr char kThemeExportCaption[] = "Export chart theme";
constexpr char kThemeExportFilter[] = "Veltrane chart theme (*.velttheme)";
constexpr char kThemeImportCaption[] = "Import chart theme";
constexpr char kThemeImportFilter[] = "Veltrane chart theme (*.velttheme *.json)";
constexpr char kThemeExportFailedTitle[] = "Export failed";
constexpr char kThemeCouldNotWriteText[] = "Could not write %1";
constexpr char kThemeWriteFailedText[] = "Write to %1 failed: %2";
constexpr char kThemeImportFailedTitle[] = "Import failed";
constexpr char kThemeKindMismatchText[] = "Missing/kind mismatch — expected veltrane.chart-theme";
constexpr char kThemeNewerSchemaText[] =
    "This theme uses schema %1 — made by a newer Veltrane. Update the terminal to import it.";

// The theme's name as a file name: lower case, blanks as dashes, and nothing that could
// lead the save dialog out of its folder or garble the name.
QString proposedThemeFileName(const QString& themeName)
{
    QString stem = themeName.toLower();
    stem.replace(QLatin1Char(' '), QLatin1Char('-'));
    // Drops line breaks, tabs and other control characters; plain blanks have already become
    // dashes by now.
    stem.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    stem.remove(QLatin1Char('/'));
    stem.remove(QLatin1Char('\\'));
    // Has to run after the slashes are gone, because removing one can bring two dots together:
    // "./." turns into ".." and only then is caught. Single dots stay, so "a...b" ends as "a.b".
    while (stem.contains(QLatin1String("..")))
        stem.remove(QLatin1String(".."));
    // "Amber Night/2" gives "amber-night2.velttheme". A name with nothing left gives just
    // ".velttheme", which is only a proposal the user can overtype.
    return QString::fromLatin1(kThemeFileName).arg(stem);
}

// Runs off the GUI thread. Empty when written; otherwise the message for the user. A
// failed write leaves whatever file was there before.
QString writeThemeFile(const QString& path, const QByteArray& text)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, which is what
    // keeps the earlier file intact on failure.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        logFormat(LogLevel::Error, "SettingsDialog: cannot open chart theme export {} — {}", path.toStdString(),
                  file.errorString().toStdString());
        return QString::fromLatin1(kThemeCouldNotWriteText).arg(path);
    }
    // A short write skips the commit through the short circuit, so a partly written theme never
    // replaces the target. Both kinds of failure continue below.
    if (file.write(text) == text.size() && commitSaveFile(file, "writeThemeFile"))
        return QString();
    // Taken before cancelWriting(), which records an error of its own and would hide the real
    // cause.
    const QString reason = file.errorString();
    file.cancelWriting();
    logFormat(LogLevel::Error, "SettingsDialog: chart theme export to {} failed — {}", path.toStdString(),
              reason.toStdString());
    // Both values go into one arg() call, so a "%2" that happens to be in the path is not taken
    // for the place of the reason.
    return QString::fromUtf8(kThemeWriteFailedText).arg(path, reason);
}

// A "schema" that is no number counts as 1; a fraction is read as its whole part.
double themeFileSchema(const QJsonObject& object)
{
    const QJsonValue value = object.value(QLatin1String(kThemeFileSchemaKey));
    // With a newest schema of 1, a file saying 1.9 is read as 1 and accepted, while 2.0 is read as
    // 2 and refused by the caller.
    return value.isDouble() && std::isfinite(value.toDouble()) ? std::floor(value.toDouble()) : kNewestThemeSchema;
}

} // namespace

// Creates the widgets and their connections, and fills in the glow and chart theme. The theme and
// text size rows are only given their items here; loadAppearanceTab() selects the current ones and
// therefore needs this to have run first.
QWidget* SettingsDialog::buildAppearanceTab()
{
    auto* page = new QWidget(tabs_);
    auto* form = new QFormLayout(page);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    // Shown in English: the shell reads the choice as "Light" or "Dark".
    theme_ = new QComboBox(page);
    theme_->addItem(QString::fromLatin1(kUiThemeDarkText), QString::fromLatin1(kUiThemeDarkText));
    theme_->addItem(QString::fromLatin1(kUiThemeLightText), QString::fromLatin1(kUiThemeLightText));
    theme_->setToolTip(translateUtf8(kUiThemeTip));
    form->addRow(translateUtf8(kUiThemeLabel), theme_);

    textSize_ = new QComboBox(page);
    // The scale travels as item data, so loading and saving work with the number and never parse
    // the translated label.
    for (const TextSizeItem& item : kTextSizeItems)
        textSize_->addItem(translateUtf8(item.text), item.scale);
    form->addRow(translateUtf8(kTextSizeLabel), textSize_);
    form->addRow(settingsHintLabel(page, kUiThemeHint));

    // Read once here: Restore Defaults does not own the glow.
    const SettingsBatch settings;
    phosphor_ = new QCheckBox(translateUtf8(kPhosphorCheckText), page);
    phosphor_->setChecked(settingValue(QLatin1String(kPhosphorKey), kDefaultPhosphorOn).toBool());
    form->addRow(phosphor_);
    glowStrength_ = new QSlider(Qt::Horizontal, page);
    // Set before the value: a new slider stops at 99, so a stored 100 would be cut. It also bounds
    // odd stored values, so 140 shows as 100.
    glowStrength_->setRange(0, kGlowPercent);
    glowStrength_->setValue(settingValue(QLatin1String(kPhosphorIntensityKey), kDefaultPhosphorIntensity).toInt());
    // The box was checked before the connection below exists, so the slider's first state is set
    // by hand; later clicks are handled by the connection.
    glowStrength_->setEnabled(phosphor_->isChecked());
    connect(phosphor_, &QCheckBox::toggled, glowStrength_, &QWidget::setEnabled);
    form->addRow(translateUtf8(kGlowStrengthLabel), glowStrength_);

    auto* group = new QGroupBox(translateUtf8(kChartThemeGroupTitle), page);
    auto* groupLayout = new QVBoxLayout(group);
    chartThemeEditor_ = new ChartThemeEditor(group);
    chartThemeEditor_->setTheme(loadChartTheme());
    groupLayout->addWidget(chartThemeEditor_);
    auto* buttons = new QHBoxLayout;
    // Adds buttons to the row in call order and returns each one, so that those which must be
    // disabled later can be kept.
    const auto addButton = [&](const char* text, void (SettingsDialog::*handler)()) {
        auto* button = new QPushButton(translateUtf8(text), group);
        connect(button, &QPushButton::clicked, this, handler);
        buttons->addWidget(button);
        return button;
    };
    addButton(kChartThemeApplyText, &SettingsDialog::previewChartTheme);
    addButton(kChartThemeSaveDefaultText, &SettingsDialog::saveChartThemeAsDefault);
    addButton(kChartThemeResetText, &SettingsDialog::resetChartThemeToHouse);
    // Only the two file buttons are kept, as they are disabled together during file work. A braced
    // list is evaluated left to right, which puts Export before Import.
    themeFileButtons_ = {addButton(kChartThemeExportText, &SettingsDialog::exportChartTheme),
                         addButton(kChartThemeImportText, &SettingsDialog::importChartTheme)};
    buttons->addStretch(1);
    groupLayout->addLayout(buttons);
    form->addRow(group);
    form->addRow(settingsHintLabel(page, kChartThemeHint));

    // The glow is written when the dialog is accepted, in a batch of its own, so Cancel stores
    // nothing of it.
    connect(this, &QDialog::accepted, this, &SettingsDialog::savePhosphorSettings);
    // finished comes after OK and Cancel alike, so one flag covers both ways of closing for the
    // file answers.
    connect(this, &QDialog::finished, this, [this] { closed_ = true; });
    return page;
}

// Sets the theme and text size rows only; the glow and chart theme widgets keep what they show, so
// calling this again does not discard edits made there.
void SettingsDialog::loadAppearanceTab()
{
    setThemeName(themeModeName());
    // No row of its own: the read registers the key's default for the tab marker.
    prefValue(SettingsBatch(), QLatin1String(kHideTradeModeLabelsKey), false);

    // Of two items equally near the earlier wins.
    const double scale = uiTextScale();
    // This start value survives only if no distance is below the limit, for example when the scale
    // is not a number and all comparisons fail.
    int best = kFallbackTextSizeIndex;
    double bestDistance = 1e9;
    for (int i = 0; i < textSize_->count(); ++i) {
        // The stored scale need not match an item. For 1.2 the distances are about 0.3, 0.2, 0.05,
        // 0.1 and 0.3, so "Large (115%)" is selected.
        const double distance = std::abs(textSize_->itemData(i).toDouble() - scale);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    textSize_->setCurrentIndex(best);
}

QString SettingsDialog::themeName() const
{
    return theme_->currentData().toString();
}

// Ignores case, so "dark" selects Dark. A name that matches no item leaves the choice as it was,
// and nothing is stored here.
void SettingsDialog::setThemeName(const QString& name)
{
    for (int i = 0; i < theme_->count(); ++i) {
        if (theme_->itemData(i).toString().compare(name, Qt::CaseInsensitive) == 0)
            theme_->setCurrentIndex(i);
    }
}

// The theme choice is only recorded for the owner to read through selectedUiTheme(); the text
// scale is the one value written to the batch here.
void SettingsDialog::saveAppearanceHead(SettingsBatch& settings)
{
    selectedUiTheme_ = themeName();
    settings.setValue(QLatin1String(kTextScaleKey), textSize_->currentData().toDouble());
}

void SettingsDialog::saveChartTheme(SettingsBatch& settings) const
{
    const ChartTheme& theme = chartThemeEditor_->theme();
    // Under the light look every preset shows as the light house theme; that is no choice
    // of the user's, and storing its id would lose the theme chosen for the dark look.
    if (theme.id == lightChartTheme().id)
        return;
    // The id is stored for presets and custom themes alike, but only a custom theme needs its full
    // JSON beside it. Choosing a preset removes that JSON, so no old custom theme stays behind it.
    settings.setValue(QLatin1String(kChartThemeKey), theme.id);
    if (theme.id == QLatin1String(kCustomChartThemeId))
        settings.setValue(QLatin1String(kChartThemeCustomKey),
                          QJsonDocument(chartThemeToJson(theme)).toJson(QJsonDocument::Compact));
    else
        settings.remove(QLatin1String(kChartThemeCustomKey));
}

void SettingsDialog::savePhosphorSettings()
{
    SettingsBatch settings;
    settings.setValue(QLatin1String(kPhosphorKey), phosphor_->isChecked());
    resetPhosphorCaches();
    const double strength = std::clamp(double(glowStrength_->value()) / kGlowPercent, 0.0, 1.0);
    // Rounding matters: 29 / 100 * 100 comes out just below 29 in floating point, and a plain int
    // conversion would store 28.
    settings.setValue(QLatin1String(kPhosphorIntensityKey), int(std::lround(strength * kGlowPercent)));
    resetPhosphorCaches();
}

// Stores nothing in the settings; the charts get the theme through the signal alone. Applying
// several themes in a row still leaves one theme to return to.
void SettingsDialog::previewChartTheme()
{
    // The theme to go back to is the one stored before the first preview.
    if (!themePreviewPending_) {
        themeBeforePreview_ = loadChartTheme();
        themePreviewPending_ = true;
    }
    emit chartThemeChanged(chartThemeEditor_->theme());
}

void SettingsDialog::saveChartThemeAsDefault()
{
    {
        // The inner block ends the batch before the signal goes out. Keep that order, as a
        // listener may read the settings.
        SettingsBatch settings;
        saveChartTheme(settings);
    }
    // With the flag cleared, revertChartThemePreview() does nothing, so a later Cancel keeps the
    // theme just saved. The next Apply then notes a fresh theme to return to.
    themePreviewPending_ = false;
    emit chartThemeChanged(chartThemeEditor_->theme());
}

void SettingsDialog::resetChartThemeToHouse()
{
    chartThemeEditor_->setTheme(defaultChartTheme());
}

void SettingsDialog::revertChartThemePreview()
{
    if (!themePreviewPending_)
        return;
    // Cleared before the signal, so a second call, even from inside a listener, does nothing.
    themePreviewPending_ = false;
    emit chartThemeChanged(themeBeforePreview_);
}

// -- theme files --

void SettingsDialog::showThemeFileMessage(const char* title, const QString& text)
{
    if (infoPrompt)
        infoPrompt(QString::fromLatin1(title), text);
    else
        prompt::info(this, QString::fromLatin1(title), text);
}

void SettingsDialog::setThemeFileButtonsEnabled(bool enabled)
{
    // as_const keeps the range loop from detaching the list, which could copy it just to read the
    // pointers.
    for (QPushButton* button : std::as_const(themeFileButtons_))
        button->setEnabled(enabled);
}

namespace {

// The proposed name is used only when saving. An empty result means the user cancelled, and both
// callers then stop before disabling anything.
QString askThemeFilePath(SettingsDialog* dialog, bool save, const char* caption, const QString& proposed,
                         const char* filter)
{
    const QString translatedCaption = translateUtf8(caption);
    const QString translatedFilter = translateUtf8(filter);
    if (dialog->chooseThemeFilePath)
        return dialog->chooseThemeFilePath(save, translatedCaption, proposed, translatedFilter);
    return save ? QFileDialog::getSaveFileName(dialog, translatedCaption, proposed, translatedFilter)
                : QFileDialog::getOpenFileName(dialog, translatedCaption, QString(), translatedFilter);
}

} // namespace

void SettingsDialog::exportChartTheme()
{
    // A copy taken before the file dialog opens, so the proposed name and the written contents
    // belong to the same theme.
    const ChartTheme theme = chartThemeEditor_->theme();
    const QString path = askThemeFilePath(this, true, kThemeExportCaption, proposedThemeFileName(theme.name), kThemeExportFilter);
    if (path.isEmpty())
        return;
    QJsonObject object = chartThemeToJson(theme);
    // Import refuses a file without this entry, so an export lacking it could not be read back.
    object.insert(QLatin1String(kThemeFileKindKey), QLatin1String(kThemeFileKind));
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    setThemeFileButtonsEnabled(false);
    // The worker gets the path and the finished text by value and touches no widget. The second
    // function runs with the result and may use the dialog.
    runOnPool(
        this, [path, text] { return writeThemeFile(path, text); },
        [this](const QString& failure) {
            // Re-enabled on success and failure alike, or the buttons would stay dead after an
            // error. Success shows no message; a failure after closing is still in the log.
            setThemeFileButtonsEnabled(true);
            if (!closed_ && !failure.isEmpty())
                showThemeFileMessage(kThemeExportFailedTitle, failure);
        });
}

void SettingsDialog::importChartTheme()
{
    const QString path = askThemeFilePath(this, false, kThemeImportCaption, QString(), kThemeImportFilter);
    if (path.isEmpty())
        return;
    setThemeFileButtonsEnabled(false);
    runOnPool(
        this, [path] { return readChartThemeFile(path); },
        [this](const ChartThemeRead& read) {
            setThemeFileButtonsEnabled(true);
            // Going on after closing would also preview the theme on the charts, with no Cancel
            // left to take it back.
            if (!closed_)
                finishChartThemeImport(read);
        });
}

// Checks from the outside in: readable object, kind, schema, then the theme itself. Each failure
// shows one message and leaves the editor and charts untouched.
void SettingsDialog::finishChartThemeImport(const ChartThemeRead& read)
{
    // Unreadable, too large, not JSON or not an object: the reader says which.
    if (!read.theme && read.object.isEmpty()) {
        showThemeFileMessage(kThemeImportFailedTitle, read.error);
        return;
    }
    const QJsonValue kind = read.object.value(QLatin1String(kThemeFileKindKey));
    if (!kind.isString() || kind.toString() != QLatin1String(kThemeFileKind)) {
        showThemeFileMessage(kThemeImportFailedTitle, QString::fromUtf8(kThemeKindMismatchText));
        return;
    }
    // Checked before the missing theme below, so a file from a newer schema that cannot be read as
    // a theme gets the advice to update instead of the reader's error.
    const double schema = themeFileSchema(read.object);
    if (schema > kNewestThemeSchema) {
        // Fixed notation without decimals keeps large numbers readable; the default format would
        // show 1000000 as 1e+06.
        showThemeFileMessage(kThemeImportFailedTitle, QString::fromUtf8(kThemeNewerSchemaText).arg(QString::number(schema, 'f', 0)));
        return;
    }
    // The kind and schema were right, but the object did not yield a theme.
    if (!read.theme) {
        showThemeFileMessage(kThemeImportFailedTitle, read.error);
        return;
    }
    ChartTheme theme = *read.theme;
    const std::optional<ChartTheme> preset = chartThemeForId(theme.id);
    // A file may carry a preset's id with different contents. Left as it is, saveChartTheme()
    // would store only that id and lose the differences, so the theme becomes custom. A true match
    // keeps the preset's id.
    if (!preset || chartThemeFingerprint(*preset) != chartThemeFingerprint(theme)) {
        theme.id = QLatin1String(kCustomChartThemeId);
        if (theme.name.isEmpty())
            theme.name = QLatin1String(ChartThemeEditor::kCustomThemeName);
    }
    // Has to come before the preview, which sends out whatever theme the editor holds.
    chartThemeEditor_->setTheme(theme);
    // Shown like an Apply, so Cancel takes the charts back to the stored theme.
    previewChartTheme();
}

} // namespace veltrane
