// The Audio tab: the master switch and volume, the device, a folder of cue files, the
// engine-room hum and one mixer row per category above the rows of its events. The sound
// engine owns playback and reads these keys when it reloads; the tab only arranges them.
#include "settings/SettingsDialog.h"

#include "services/SettingsBehind.h"
#include "audio/AudioFileAnalysis.h"
#include "audio/SoundEngine.h"
#include "audio/SoundEvent.h"
#include "audio/SoundSettingsKeys.h"
#include "services/PoolTask.h"
#include "settings/Preferences.h"
#include "settings/SettingsDialogKit.h"
#include "ui/RetranslateWidget.h"
#include "ui/Translate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTableWidget>
#include <QVBoxLayout>

namespace veltrane {

namespace {

constexpr char kEnableSoundsText[] = "Enable terminal sounds";
constexpr char kMasterVolumeLabel[] = "Master volume:";
constexpr char kAmbiencePersistText[] = "Keep the engine-room ambience playing continuously";
constexpr char kAmbiencePersistTip[] =
    "Off (default): the background hum swells up at launch, then fades to silence so nothing drones during your "
    "session.\nOn: the low engine-room hum plays continuously the whole session.";
constexpr char kOutputDeviceLabel[] = "Output device:";
constexpr char kSystemDefaultDevice[] = "System default";
constexpr char kOutputDeviceTip[] =
    "Every sound the terminal makes plays on this device. 'System default' follows Windows; picking a device pins "
    "the terminal to it (falls back to default if it disappears). Takes effect immediately — you'll hear a click on "
    "the new device.";
constexpr char kSoundFolderLabel[] = "Sound folder:";
constexpr char kSoundFolderPlaceholder[] = "optional — folder with <event>.wav files";
constexpr char kSoundFolderBrowseText[] = "Browse…";
constexpr char kSoundFolderClearText[] = "Clear";
constexpr char kSoundFolderDialogTitle[] = "Sound folder";

constexpr char kOnHeader[] = "On";
constexpr char kEventHeader[] = "Event";
constexpr char kFileHeader[] = "Sound file (double-click to pick; blank = built-in)";
constexpr char kCategoryVolumeTip[] = "%1 volume (× master)";
constexpr char kNoBuiltInCueTip[] = "No built-in cue — silent until you assign a file (here or in the Sound Lab).";
constexpr char kAmbientRowTip[] =
    "The constant low background hum (the engine-room ambience). Lower this slider to soften it, or uncheck the box "
    "to silence it. Takes effect immediately.";
constexpr char kAmbientCategory[] = "ambient";
constexpr char kPreviewText[] = "›";
constexpr char kEventIndent[] = "    ";
constexpr char kAudioHint[] =
    "<small style='color:%1'>Rows are grouped by CATEGORY — the bold rows are per-category mixers (enable + volume × "
    "master). Blank file = the built-in cue, or <code>&lt;sound folder&gt;/&lt;event-key&gt;.wav</code> when a "
    "folder is set; events without a built-in stay silent until a file is assigned. Assigned files are "
    "loudness-normalized automatically. The SOUND LAB panel (Add Panel → Workflow) browses a whole library, "
    "auditions, and bulk-assigns. Sounds you pick load from disk — they are yours and are never bundled into the "
    "app.</small>";
constexpr char kBuiltInSoundsText[] = "Use the ship's built-in sounds";
constexpr char kBuiltInSoundsTip[] =
    "Clear every custom sound-file assignment and the sound folder so the built-in ship sound palette plays. Your "
    "enables and volumes are kept.";
constexpr char kPickSoundTitle[] = "Pick a sound";
constexpr char kPickSoundFilter[] = "Audio (*.wav *.mp3 *.flac)";

// The snapshot and its restore both pass this prefix, so the two cover the same group of keys. An
// audio key stored under another prefix would not come back on a revert.
constexpr char kAudioKeyPrefix[] = "audio/";
constexpr char kEnabledField[] = "enabled";
constexpr char kVolumeField[] = "volume";
constexpr char kFileField[] = "file";
constexpr char kGainField[] = "gain";
// A fraction, not a percentage: with nothing stored, 0.8 puts the master slider at 80.
constexpr double kDefaultMasterVolume = 0.8;

constexpr int kOnColumn = 0;
constexpr int kEventColumn = 1;
constexpr int kFileColumn = 2;
constexpr int kPreviewColumn = 3;
// Sits one above Qt::UserRole because event rows keep their event number in Qt::UserRole of the
// same check item. The two roles must stay apart, since the presence of a category key is what
// tells the row kinds apart.
constexpr int kCategoryRole = Qt::UserRole + 1;

int sliderPosition(double fraction)
{
    return int(fraction * 100.0);
}

// Gives 0.0 to 1.0 as long as the slider has the 0 to 100 range set by percentSlider; position 75
// becomes 0.75. Dividing by 100.0f keeps the part after the point, which an integer division would
// drop.
float sliderFraction(const QSlider* slider)
{
    return float(slider->value()) / 100.0f;
}

QSlider* percentSlider(QWidget* parent)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(0, 100);
    return slider;
}

// Setting the flags outright leaves out selectable and editable, so a click on the cell can do no
// more than tick or untick it.
QTableWidgetItem* checkItem(bool checked)
{
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

// A row is a mixer row exactly when its check item carries a category key.
QString categoryOfRow(const QTableWidget* table, int row)
{
    const QTableWidgetItem* check = table->item(row, kOnColumn);
    // A missing check item and an item without a category both give an empty string, so an empty
    // result alone does not prove an event row; isEventRow also asks for the item itself.
    return check ? check->data(kCategoryRole).toString() : QString();
}

bool isEventRow(const QTableWidget* table, int row)
{
    const QTableWidgetItem* check = table->item(row, kOnColumn);
    return check && categoryOfRow(table, row).isEmpty();
}

// Call it just for rows that passed isEventRow or have an empty category. The item is used without
// a null check, and a mixer row has no event number, so toInt would give 0 and the row would pass
// for event 0.
int eventOfRow(const QTableWidget* table, int row)
{
    return table->item(row, kOnColumn)->data(Qt::UserRole).toInt();
}

// A changed cue file whose make-up gain is still to be measured.
struct PendingGain {
    QString fileKey;
    QString gainKey;
    QString path;
};

// Decoding a file takes far longer than a frame: it runs on the pool, and each gain is
// stored beside its file unless the file was changed again meanwhile (a Cancel's revert).
// The engine outlives the dialog, so an OK's measurements still land after it closed.
void measureGains(QList<PendingGain> pending, std::function<void()> landed)
{
    // The first function gets its own copy of the list and touches neither settings nor widgets.
    // The second has another copy in the same order, so gains[i] belongs to pending[i].
    runOnPool(
        &SoundEngine::instance(),
        [pending] {
            QList<float> gains;
            for (const PendingGain& item : pending)
                gains.append(loudnessMakeupGain(item.path));
            return gains;
        },
        [pending, landed = std::move(landed)](const QList<float>& gains) {
            {
                // The batch lives in its own block so that it has ended before the engine reloads.
                // For example, if a.wav was ordered but the key now holds b.wav, the comparison
                // fails and the gain of a.wav is dropped, while the other entries are still
                // stored.
                SettingsBatch settings;
                for (qsizetype i = 0; i < pending.size(); ++i) {
                    if (settings.value(pending[i].fileKey).toString() == pending[i].path)
                        settings.setValue(pending[i].gainKey, gains[i]);
                }
            }
            // The reload comes before the callback, so a waiting audition plays with the gain just
            // stored.
            SoundEngine::instance().reloadSettings();
            if (landed)
                landed();
        });
}

} // namespace

// Builds the widgets and fills the table and the device list. The master switch, master volume,
// folder and ambience box stay at their widget defaults until loadAudioTab sets them, whereas the
// table rows take their ticks, volumes and files from the settings right here.
QWidget* SettingsDialog::buildAudioTab()
{
    QVBoxLayout* layout = nullptr;
    QWidget* page = settingsBoxPage(tabs_, &layout);

    auto* form = new QFormLayout;
    soundsEnabled_ = new QCheckBox(translateUtf8(kEnableSoundsText), page);
    form->addRow(soundsEnabled_);
    masterVolume_ = percentSlider(page);
    masterVolume_->setObjectName(QStringLiteral("masterVolume"));
    form->addRow(translateUtf8(kMasterVolumeLabel), masterVolume_);
    ambientPersist_ = new QCheckBox(translateUtf8(kAmbiencePersistText), page);
    ambientPersist_->setToolTip(translateUtf8(kAmbiencePersistTip));
    form->addRow(ambientPersist_);

    SoundEngine& engine = SoundEngine::instance();
    outputDeviceCombo_ = new QComboBox(page);
    outputDeviceCombo_->setObjectName(QStringLiteral("outputDeviceCombo"));
    outputDeviceCombo_->addItem(translateUtf8(kSystemDefaultDevice));
    outputDeviceCombo_->addItems(engine.outputDeviceNames());
    const QString device = engine.outputDevice();
    // Entry 0 is the system default, so a real device has an index above 0. With Speakers and
    // Headset listed and Headset in use, findText gives 2 and that entry is selected. An empty
    // name or a device that is no longer listed falls back to entry 0, which changes the display
    // but not the engine's choice.
    const int deviceItem = device.isEmpty() ? -1 : outputDeviceCombo_->findText(device, Qt::MatchExactly);
    outputDeviceCombo_->setCurrentIndex(deviceItem > 0 ? deviceItem : 0);
    outputDeviceCombo_->setToolTip(translateUtf8(kOutputDeviceTip));
    form->addRow(translateUtf8(kOutputDeviceLabel), outputDeviceCombo_);

    auto* folderRow = new QHBoxLayout;
    folderRow->setContentsMargins(0, 0, 0, 0);
    soundFolder_ = new QLineEdit(page);
    soundFolder_->setObjectName(QStringLiteral("soundFolder"));
    // Read-only, so the text comes from Browse, Clear, loadAudioTab or useBuiltInSounds, and not
    // from typing.
    soundFolder_->setReadOnly(true);
    soundFolder_->setPlaceholderText(translateUtf8(kSoundFolderPlaceholder));
    auto* browse = new QPushButton(translateUtf8(kSoundFolderBrowseText), page);
    auto* clear = new QPushButton(translateUtf8(kSoundFolderClearText), page);
    folderRow->addWidget(soundFolder_, 1);
    folderRow->addWidget(browse);
    folderRow->addWidget(clear);
    form->addRow(translateUtf8(kSoundFolderLabel), folderRow);
    layout->addLayout(form);

    soundTable_ = new QTableWidget(0, 4, page);
    soundTable_->setObjectName(QStringLiteral("soundTable"));
    soundTable_->setHorizontalHeaderLabels(
        {translateUtf8(kOnHeader), translateUtf8(kEventHeader), translateUtf8(kFileHeader), QString()});
    soundTable_->verticalHeader()->hide();
    soundTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    soundTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    soundTable_->setColumnWidth(kOnColumn, 36);
    soundTable_->setColumnWidth(kEventColumn, 170);
    soundTable_->horizontalHeader()->setSectionResizeMode(kFileColumn, QHeaderView::Stretch);
    soundTable_->setColumnWidth(kPreviewColumn, 36);

    const SettingsBatch settings;
    // Rows are appended in display order: a mixer row, then the events of that category, then the
    // next mixer. The row kind is held in the check item and not in the position, so later loops
    // can walk the table without knowing the group sizes.
    for (const QString& category : SoundEngine::categoryKeys()) {
        const QByteArray categoryKey = category.toUtf8();
        const int mixer = soundTable_->rowCount();
        soundTable_->insertRow(mixer);
        QTableWidgetItem* mixerCheck =
            checkItem(settingValue(soundCategorySettingKey(categoryKey.constData(), kEnabledField), true).toBool());
        mixerCheck->setData(kCategoryRole, category);
        soundTable_->setItem(mixer, kOnColumn, mixerCheck);
        const QString label = SoundEngine::categoryLabel(category);
        auto* title = new QTableWidgetItem(translate(label).toUpper());
        title->setFlags(Qt::ItemIsEnabled);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        soundTable_->setItem(mixer, kEventColumn, title);
        // An empty item lies under the slider so that the cell does not accept edits or selection.
        // The volume itself is held by the cell widget, and saveAudioTab reads it from there.
        auto* volumeCell = new QTableWidgetItem;
        volumeCell->setFlags(Qt::ItemIsEnabled);
        soundTable_->setItem(mixer, kFileColumn, volumeCell);
        QSlider* volume = percentSlider(soundTable_);
        volume->setValue(sliderPosition(
            settingValue(soundCategorySettingKey(categoryKey.constData(), kVolumeField), 1.0).toDouble()));
        volume->setToolTip(translateUtf8(kCategoryVolumeTip).arg(translate(label)));
        markComposedTip(volume);
        soundTable_->setCellWidget(mixer, kFileColumn, volume);
        if (category == QLatin1String(kAmbientCategory)) {
            title->setToolTip(translateUtf8(kAmbientRowTip));
            mixerCheck->setToolTip(translateUtf8(kAmbientRowTip));
        }

        for (int event = 0; event < kSoundEventCount; ++event) {
            // Events that are not wired get no row, and neither does an event whose category is
            // missing from the category list. Their enabled and file keys are therefore left alone
            // by saveAudioTab, which walks rows and not events.
            if (!isWiredSoundEvent(event) || category != QLatin1String(soundEventCategory(event)))
                continue;
            const char* eventKey = soundEventKey(event);
            const int row = soundTable_->rowCount();
            soundTable_->insertRow(row);
            QTableWidgetItem* check =
                checkItem(settingValue(soundEventSettingKey(eventKey, kEnabledField), true).toBool());
            // The event number is the link back from a row to its settings keys. It differs from
            // the row number because mixer rows and skipped events shift the count.
            check->setData(Qt::UserRole, event);
            soundTable_->setItem(row, kOnColumn, check);
            QTableWidgetItem* name =
                settingsReadOnlyItem(QLatin1String(kEventIndent) + translateUtf8(soundEventLabel(event)));
            if (!soundEventHasTone(event))
                name->setToolTip(translateUtf8(kNoBuiltInCueTip));
            soundTable_->setItem(row, kEventColumn, name);
            soundTable_->setItem(row, kFileColumn,
                                 settingsReadOnlyItem(settingValue(soundEventSettingKey(eventKey, kFileField)).toString()));
            auto* preview = new QPushButton(QString::fromUtf8(kPreviewText), soundTable_);
            preview->setFixedWidth(30);
            soundTable_->setCellWidget(row, kPreviewColumn, preview);
            // The row number is captured by value. It keeps pointing at this event because rows
            // are only appended while the table is built; sorting or removing rows later would
            // make the button play another event.
            connect(preview, &QPushButton::clicked, this, [this, row] { previewSoundRow(row); });
        }
    }
    layout->addWidget(soundTable_, 1);
    layout->addWidget(settingsHintLabel(page, kAudioHint));
    auto* builtIn = new QPushButton(translateUtf8(kBuiltInSoundsText), page);
    builtIn->setToolTip(translateUtf8(kBuiltInSoundsTip));
    layout->addWidget(builtIn);

    // The activated signal comes from a choice made by the user, so selecting the current device
    // in code does not set the device again.
    connect(outputDeviceCombo_, &QComboBox::activated, this, &SettingsDialog::onOutputDeviceActivated);
    connect(browse, &QPushButton::clicked, this, &SettingsDialog::browseSoundFolder);
    // Empties just the field. The stored folder changes when saveAudioTab next runs, either for OK
    // or for an audition.
    connect(clear, &QPushButton::clicked, soundFolder_, &QLineEdit::clear);
    connect(soundTable_, &QTableWidget::itemDoubleClicked, this, &SettingsDialog::pickSoundFile);
    connect(builtIn, &QPushButton::clicked, this, &SettingsDialog::useBuiltInSounds);
    return page;
}

// Reads the four settings that stand outside the table and the device list. It does not reset the
// table, so calling it again does not undo changed ticks, volumes or files there.
void SettingsDialog::loadAudioTab()
{
    const SettingsBatch settings;
    soundsEnabled_->setChecked(prefValue(settings, QLatin1String(kAudioEnabledKey), true).toBool());
    masterVolume_->setValue(
        sliderPosition(prefValue(settings, QLatin1String(kAudioMasterVolumeKey), kDefaultMasterVolume).toDouble()));
    soundFolder_->setText(settingValue(QLatin1String(kAudioFolderKey)).toString());
    ambientPersist_->setChecked(prefValue(settings, QLatin1String(kAudioEngineRoomPersistKey), kDefaultEngineRoomPersist).toBool());
}

// Writes the whole tab into the caller's batch, then has the engine reload. The callback runs
// before this method returns if no new file needs measuring; otherwise it runs after the
// measurement, and is dropped if the dialog is gone by then. Callers must therefore not rely on it
// having run, nor on it running later.
void SettingsDialog::saveAudioTab(SettingsBatch& settings, std::function<void()> measured)
{
    settings.setValue(QLatin1String(kAudioEnabledKey), soundsEnabled_->isChecked());
    settings.setValue(QLatin1String(kAudioMasterVolumeKey), sliderFraction(masterVolume_));
    settings.setValue(QLatin1String(kAudioFolderKey), soundFolder_->text());
    settings.setValue(QLatin1String(kAudioEngineRoomPersistKey), ambientPersist_->isChecked());

    QList<PendingGain> pending;
    for (int row = 0; row < soundTable_->rowCount(); ++row) {
        const bool ticked = soundTable_->item(row, kOnColumn)->checkState() == Qt::Checked;
        const QString category = categoryOfRow(soundTable_, row);
        if (!category.isEmpty()) {
            const QByteArray key = category.toUtf8();
            settings.setValue(soundCategorySettingKey(key.constData(), kEnabledField), ticked);
            // A mixer row without a slider in the cell keeps its stored volume instead of getting
            // a made-up one.
            if (auto* volume = qobject_cast<QSlider*>(soundTable_->cellWidget(row, kFileColumn)))
                settings.setValue(soundCategorySettingKey(key.constData(), kVolumeField), sliderFraction(volume));
            // Mixer rows have no event number, so the code below must not see them.
            continue;
        }
        const char* eventKey = soundEventKey(eventOfRow(soundTable_, row));
        settings.setValue(soundEventSettingKey(eventKey, kEnabledField), ticked);
        const QString fileKey = soundEventSettingKey(eventKey, kFileField);
        const QString gainKey = soundEventSettingKey(eventKey, kGainField);
        // Trimming makes a name of nothing but spaces count as blank, which stands for no assigned
        // file.
        const QString newFile = soundTable_->item(row, kFileColumn)->text().trimmed();
        // Has to be read before the next line overwrites the key, or old and new would match every
        // time and no changed file would be measured.
        const QString oldFile = settings.value(fileKey).toString();
        settings.setValue(fileKey, newFile);
        // An unchanged file keeps its gain and is not decoded again. Going from a.wav to b.wav
        // drops the gain and queues b.wav; going from a.wav to blank drops the gain and queues
        // nothing.
        if (oldFile == newFile)
            continue;
        // The old file's gain never applies to the new one, not even until it is measured.
        settings.remove(gainKey);
        if (!newFile.isEmpty())
            pending.append({fileKey, gainKey, newFile});
    }
    // Handed over first: the engine reads the tab's values on their way to the file.
    settings.sync();
    SoundEngine::instance().reloadSettings();
    // With nothing to measure there is no pool task that could run the callback later, so it is
    // run here. An audition of an unchanged file thus starts at once.
    if (pending.isEmpty()) {
        if (measured)
            measured();
        return;
    }
    // The measurement can finish after the dialog was destroyed. The guarded pointer then reads as
    // null and the callback is skipped, while measureGains has already stored the gains and
    // reloaded the engine.
    const QPointer<SettingsDialog> self(this);
    measureGains(std::move(pending), [self, measured = std::move(measured)] {
        if (self && measured)
            measured();
    });
}

void SettingsDialog::previewSoundRow(int row)
{
    // Mixer rows carry no event and are turned away here, before eventOfRow could read one as
    // event 0.
    if (row < 0 || row >= soundTable_->rowCount() || !isEventRow(soundTable_, row))
        return;
    // The event number is taken now and copied into the callback, so a delayed audition does not
    // look at the table again.
    const int event = eventOfRow(soundTable_, row);
    // Must come before saveAudioTab, which overwrites the stored values. Taken afterwards, the
    // snapshot would hold the tab's new values and revertAudioSettings would have nothing old to
    // put back.
    snapshotAudioSettings();
    SettingsBatch settings;
    // The audition plays exactly what the tab shows, a new file at its measured loudness.
    saveAudioTab(settings, [event] { SoundEngine::instance().previewEvent(event); });
}

void SettingsDialog::snapshotAudioSettings()
{
    takeSnapshot(audioSnapshot_, kAudioKeyPrefix);
}

void SettingsDialog::revertAudioSettings()
{
    // The engine reloads just when the write-back reports true; otherwise its current settings are
    // left as they are.
    if (writeSnapshotBack(audioSnapshot_, kAudioKeyPrefix))
        SoundEngine::instance().reloadSettings();
}

void SettingsDialog::onOutputDeviceActivated(int index)
{
    if (index < 0)
        return;
    // Entry 0 shows a translated label, not a device name, so it is passed on as an empty string,
    // the same form buildAudioTab reads as the system default. The choice goes straight to the
    // engine and is not part of saveAudioTab.
    SoundEngine::instance().setOutputDevice(index == 0 ? QString() : outputDeviceCombo_->itemText(index));
}

void SettingsDialog::browseSoundFolder()
{
    const QString title = translateUtf8(kSoundFolderDialogTitle);
    // If chooseSoundPath is set, it answers in place of the system dialog. Either way an empty
    // answer means that nothing was chosen, and the present folder stays.
    const QString folder =
        chooseSoundPath ? chooseSoundPath(title, soundFolder_->text(), QString())
                        : QFileDialog::getExistingDirectory(this, title, soundFolder_->text(), QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty())
        soundFolder_->setText(folder);
}

void SettingsDialog::pickSoundFile(QTableWidgetItem* item)
{
    // Double-clicks arrive from the whole table. Only the file column of an event row may open the
    // picker; the null check has to come first because the other two tests use the item.
    if (!item || item->column() != kFileColumn || !isEventRow(soundTable_, item->row()))
        return;
    const QString title = translateUtf8(kPickSoundTitle);
    const QString filter = translateUtf8(kPickSoundFilter);
    const QString path = chooseSoundPath ? chooseSoundPath(title, item->text(), filter)
                                         : QFileDialog::getOpenFileName(this, title, item->text(), filter);
    // The new path lives in the cell until saveAudioTab compares it with the stored one and orders
    // its gain.
    if (!path.isEmpty())
        item->setText(path);
}

// Works on the stored settings at once and then brings the widgets into line. Enabled and volume
// keys are not touched, so a muted event stays muted.
void SettingsDialog::useBuiltInSounds()
{
    {
        SettingsBatch settings;
        // Runs over the event numbers and not over the table, so assignments of events without a
        // row are cleared too. File and gain go together, since a gain without its file has no
        // meaning. A measurement still under way finds its file key gone and stores nothing for
        // it.
        for (int event = 0; event < kSoundEventCount; ++event) {
            settings.remove(soundEventSettingKey(soundEventKey(event), kFileField));
            settings.remove(soundEventSettingKey(soundEventKey(event), kGainField));
        }
        settings.remove(QLatin1String(kAudioFolderKey));
    }
    // The fields must be emptied as well: saveAudioTab writes what they show, so old paths left
    // here would be stored again at the next OK or audition.
    soundFolder_->clear();
    for (int row = 0; row < soundTable_->rowCount(); ++row) {
        if (isEventRow(soundTable_, row))
            soundTable_->item(row, kFileColumn)->setText(QString());
    }
    SoundEngine::instance().reloadSettings();
}

} // namespace veltrane
