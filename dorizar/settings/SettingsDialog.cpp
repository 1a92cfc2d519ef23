#include "settings/SettingsDialog.h"

#include "audio/SoundEngine.h"
#include "audio/SoundSettingsKeys.h"
#include "services/DiscordPresence.h"
#include "settings/DisplayZone.h"
#include "settings/Preferences.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "voice/SquawkEngine.h"
#include "voice/VoiceCapture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>

namespace veltrane {

namespace {

constexpr const char* kTabNames[] = {"General", "Appearance", "Risk", "Audio", "Squawk callouts", "Voice", "Hotkeys"};
constexpr char kAppearanceTab[] = "Appearance";
constexpr char kGeneralTab[] = "General";
constexpr char kRiskTab[] = "Risk";
constexpr char kVitalsEnabledText[] = "State my pace and size when they leave my own baseline";
constexpr char kAudioTab[] = "Audio";
constexpr char kSoundFolderLabel[] = "Sound folder:";
constexpr char kSoundFolderPlaceholder[] = "optional — folder with <event>.wav files";
constexpr char kSoundFolderBrowseText[] = "Browse…";
constexpr char kSoundFolderClearText[] = "Clear";
constexpr char kSoundFolderDialogTitle[] = "Sound folder";
constexpr char kSoundEventHeader[] = "Event";
constexpr char kSoundPreviewText[] = "›";
constexpr char kSquawkTab[] = "Squawk callouts";
constexpr char kSquawkTestButtonText[] = "Test voice";
constexpr char kSquawkTestLine[] = "Squawk check. Fills, stops and alert breaks are spoken.";
constexpr char kSquawkTestSpeakingText[] = "Speaking…";
constexpr char kSquawkTestFailedText[] = "No voice: %1";
constexpr char kSpeechEngineLabel[] = "Speech engine:";
struct SpeechEngineItem {
    const char* data;
    const char* text;
};
constexpr SpeechEngineItem kSpeechEngineItems[] = {
    {"auto", "Auto (neural when installed, else Windows SAPI)"},
    {"neural", "Neural — local model (helper process)"},
    {"sapi", "Windows SAPI"},
};
constexpr char kVoiceTab[] = "Voice";
constexpr char kMicrophoneLabel[] = "Microphone";
constexpr char kDefaultMicSuffix[] = " (default)";
constexpr char kPresenceEnabledText[] = "Show my activity in Discord";
constexpr char kPresenceContextText[] = "Share the panel in front and the symbol";
constexpr char kPresenceNoAppIdText[] = "Needs a Discord application id in VELTRANE_DISCORD_APP_ID";
constexpr char kChartThemeLabel[] = "Chart theme";
constexpr char kCustomChartThemeName[] = "Custom";
constexpr char kDisplayZoneLabel[] = "Display timezone:";
constexpr char kDisplayZoneExchangeText[] = "Exchange (New York)";
constexpr char kDisplayZoneLocalText[] = "My computer (local)";
constexpr char kDisplayZoneCustomText[] = "Custom IANA zone…";
constexpr char kDisplayZonePlaceholder[] = "IANA name, e.g. Europe/Brussels";
constexpr char kInvalidZoneText[] = "Invalid timezone \"%1\" - use an IANA name like Europe/Brussels";
constexpr char kZoneMessageStyle[] = "color:#ef4444;";

// Keeps the stored value of a key (invalid: none stored) before a test first writes it.
void rememberBeforeTry(std::optional<QVariant>& before, const char* key)
{
    if (!before)
        before = QSettings().value(QLatin1String(key));
}

// Puts back what rememberBeforeTry kept; false when nothing was tried.
bool restoreBeforeTry(std::optional<QVariant>& before, const char* key)
{
    if (!before)
        return false;
    QSettings settings;
    if (before->isValid())
        settings.setValue(QLatin1String(key), *before);
    else
        settings.remove(QLatin1String(key));
    before.reset();
    return true;
}

} // namespace

SettingsDialog::SettingsDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Preferences"));
    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    for (const char* name : kTabNames) {
        auto* page = new QWidget(tabs_);
        if (qstrcmp(name, kAppearanceTab) == 0) {
            auto* form = new QFormLayout(page);
            theme_ = new QComboBox(page);
            theme_->addItems({QStringLiteral("Dark"), QStringLiteral("Light")});
            setThemeName(themeModeName());
            form->addRow(tr("Theme"), theme_);
            addChartThemeChoice(form, page);
        }
        if (qstrcmp(name, kGeneralTab) == 0)
            addPresenceOptions(page);
        if (qstrcmp(name, kRiskTab) == 0)
            addRiskOptions(page);
        if (qstrcmp(name, kSquawkTab) == 0)
            addSquawkVoiceTest(page);
        if (qstrcmp(name, kAudioTab) == 0)
            addSoundFolderAndPreviews(page);
        if (qstrcmp(name, kVoiceTab) == 0)
            addMicrophoneChoice(page);
        tabs_->addTab(page, QString::fromLatin1(name));
    }
    layout->addWidget(tabs_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Apply | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::applyAndAccept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(this, &QDialog::rejected, this, &SettingsDialog::revertTriedSettings);
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, &SettingsDialog::onApplyClicked);
    layout->addWidget(buttons);
}

QString SettingsDialog::themeName() const
{
    return theme_->currentText();
}

void SettingsDialog::setThemeName(const QString& name)
{
    const int index = theme_->findText(name, Qt::MatchFixedString);
    if (index >= 0)
        theme_->setCurrentIndex(index);
}

void SettingsDialog::addChartThemeChoice(QFormLayout* form, QWidget* page)
{
    chartTheme_ = new QComboBox(page);
    for (const ChartThemePreset& preset : kChartThemePresets)
        chartTheme_->addItem(QString::fromLatin1(preset.name), QString::fromLatin1(preset.id));
    const QString stored = QSettings().value(QLatin1String(kChartThemeKey)).toString();
    // A custom theme is made in the theme editor; here it can only be kept or left.
    if (stored == QLatin1String(kCustomChartThemeId))
        chartTheme_->addItem(tr(kCustomChartThemeName), stored);
    setChartThemeId(stored);
    form->addRow(tr(kChartThemeLabel), chartTheme_);
}

QString SettingsDialog::chartThemeId() const
{
    return chartTheme_->currentData().toString();
}

void SettingsDialog::setChartThemeId(const QString& id)
{
    const int index = chartTheme_->findData(id);
    chartTheme_->setCurrentIndex(index >= 0 ? index : 0);
}

void SettingsDialog::saveChartTheme()
{
    const QString chosen = chartThemeId();
    QSettings settings;
    const QString stored = settings.value(QLatin1String(kChartThemeKey), defaultChartTheme().id).toString();
    if (chosen == stored)
        return;
    settings.setValue(QLatin1String(kChartThemeKey), chosen);
    settings.sync();
    emit chartThemeChanged(loadChartTheme());
}

void SettingsDialog::addRiskOptions(QWidget* page)
{
    auto* form = new QFormLayout(page);
    vitalsEnabled_ = new QCheckBox(tr(kVitalsEnabledText), page);
    vitalsEnabled_->setChecked(QSettings().value(QLatin1String(kVitalsEnabledKey), true).toBool());
    form->addRow(QString(), vitalsEnabled_);
}

void SettingsDialog::saveRiskOptions() const
{
    QSettings settings;
    if (settings.value(QLatin1String(kVitalsEnabledKey), true).toBool() != vitalsEnabled_->isChecked())
        settings.setValue(QLatin1String(kVitalsEnabledKey), vitalsEnabled_->isChecked());
}

void SettingsDialog::addPresenceOptions(QWidget* page)
{
    auto* form = new QFormLayout(page);
    presenceEnabled_ = new QCheckBox(tr(kPresenceEnabledText), page);
    presenceContext_ = new QCheckBox(tr(kPresenceContextText), page);
    presenceEnabled_->setChecked(DiscordPresence::isEnabled());
    presenceContext_->setChecked(DiscordPresence::shareContext());
    form->addRow(tr("Discord"), presenceEnabled_);
    form->addRow(QString(), presenceContext_);
    addDisplayZoneChoice(form, page);
    // Without an application id presence can never connect: say why instead of offering it.
    if (!DiscordPresence::hasValidAppId()) {
        presenceEnabled_->setEnabled(false);
        presenceContext_->setEnabled(false);
        presenceEnabled_->setToolTip(tr(kPresenceNoAppIdText));
        presenceContext_->setToolTip(tr(kPresenceNoAppIdText));
    }
}

void SettingsDialog::addDisplayZoneChoice(QFormLayout* form, QWidget* page)
{
    zoneMode_ = new QComboBox(page);
    zoneMode_->addItem(translateUtf8(kDisplayZoneExchangeText), QString::fromLatin1(kDisplayTzModeExchange));
    zoneMode_->addItem(translateUtf8(kDisplayZoneLocalText), QString::fromLatin1(kDisplayTzModeLocal));
    zoneMode_->addItem(translateUtf8(kDisplayZoneCustomText), QString::fromLatin1(kDisplayTzModeCustom));
    const QSettings settings;
    const int stored = zoneMode_->findData(
        settings.value(QLatin1String(kDisplayTzModeKey), QLatin1String(kDisplayTzModeExchange)).toString());
    zoneMode_->setCurrentIndex(std::max(0, stored));
    zoneIana_ = new QLineEdit(settings.value(QLatin1String(kDisplayTzIanaKey), QLatin1String(kDisplayTzIanaDefault)).toString(), page);
    zoneIana_->setPlaceholderText(translateUtf8(kDisplayZonePlaceholder));
    const auto syncIana = [this] {
        zoneIana_->setEnabled(zoneMode_->currentData().toString() == QLatin1String(kDisplayTzModeCustom));
    };
    syncIana();
    connect(zoneMode_, &QComboBox::currentIndexChanged, this, syncIana);
    zoneMessage_ = new QLabel(page);
    zoneMessage_->setStyleSheet(QLatin1String(kZoneMessageStyle));
    zoneMessage_->hide();
    form->addRow(translateUtf8(kDisplayZoneLabel), zoneMode_);
    form->addRow(QString(), zoneIana_);
    form->addRow(QString(), zoneMessage_);
}

bool SettingsDialog::checkDisplayZone()
{
    const QString zone = zoneIana_->text().trimmed();
    const bool custom = zoneMode_->currentData().toString() == QLatin1String(kDisplayTzModeCustom);
    if (!custom || (!zone.isEmpty() && QTimeZone::isTimeZoneIdAvailable(zone.toUtf8()))) {
        zoneMessage_->hide();
        return true;
    }
    zoneMessage_->setText(translateUtf8(kInvalidZoneText).arg(zone));
    zoneMessage_->show();
    for (int i = 0; i < tabs_->count(); ++i) {
        if (tabs_->tabText(i) == QLatin1String(kGeneralTab))
            tabs_->setCurrentIndex(i);
    }
    return false;
}

void SettingsDialog::saveDisplayZone() const
{
    QSettings settings;
    const QString mode = zoneMode_->currentData().toString();
    settings.setValue(QLatin1String(kDisplayTzModeKey), mode);
    // Another mode leaves the stored custom zone for the next time it is chosen.
    if (mode == QLatin1String(kDisplayTzModeCustom))
        settings.setValue(QLatin1String(kDisplayTzIanaKey), zoneIana_->text().trimmed());
}

void SettingsDialog::savePresence() const
{
    if (!presenceEnabled_->isEnabled())
        return;
    QSettings settings;
    settings.setValue(QLatin1String(DiscordPresence::kEnabledKey), presenceEnabled_->isChecked());
    settings.setValue(QLatin1String(DiscordPresence::kContextKey), presenceContext_->isChecked());
}

void SettingsDialog::addMicrophoneChoice(QWidget* page)
{
    auto* form = new QFormLayout(page);
    microphone_ = new QComboBox(page);
    microphone_->addItem(tr(kVoiceSystemDefaultDevice), QString::fromLatin1(kVoiceSystemDefaultDevice));
    for (const VoiceInputDevice& device : VoiceCapture::inputDeviceNames())
        microphone_->addItem(device.isDefault ? device.label + QLatin1String(kDefaultMicSuffix) : device.label, device.name);
    const QString stored = QSettings().value(QLatin1String(kVoiceInputDeviceKey)).toString();
    int index = stored.isEmpty() ? 0 : microphone_->findData(stored);
    // A stored microphone that is unplugged now stays the choice until another is picked.
    if (index < 0) {
        microphone_->addItem(stored, stored);
        index = microphone_->count() - 1;
    }
    microphone_->setCurrentIndex(index);
    form->addRow(tr(kMicrophoneLabel), microphone_);
}

void SettingsDialog::saveMicrophone() const
{
    QSettings settings;
    const QString chosen = microphone_->currentData().toString();
    const QString stored = settings.value(QLatin1String(kVoiceInputDeviceKey)).toString();
    if (chosen == QLatin1String(kVoiceSystemDefaultDevice) && stored.isEmpty())
        return;
    settings.setValue(QLatin1String(kVoiceInputDeviceKey), chosen);
}

void SettingsDialog::onApplyClicked()
{
    if (!checkDisplayZone())
        return;
    saveDisplayZone();
    savePresence();
    saveRiskOptions();
    saveMicrophone();
    saveSquawkVoice();
    saveSoundFolder();
    // What a test or a preview stored is the choice now.
    squawkVoiceBeforeTest_.reset();
    soundFolderBeforePreview_.reset();
    saveChartTheme();
    emit preferencesApplied();
}

void SettingsDialog::applyAndAccept()
{
    if (!checkDisplayZone())
        return;
    onApplyClicked();
    accept();
}

void SettingsDialog::addSquawkVoiceTest(QWidget* page)
{
    auto* form = new QFormLayout(page);
    speechEngine_ = new QComboBox(page);
    speechEngine_->setObjectName(QStringLiteral("squawkSpeechEngine"));
    for (const SpeechEngineItem& item : kSpeechEngineItems)
        speechEngine_->addItem(translateUtf8(item.text), QString::fromLatin1(item.data));
    const QString stored = QSettings().value(QLatin1String(SquawkEngine::kVoiceKey), QStringLiteral("auto")).toString();
    speechEngine_->setCurrentIndex(std::max(0, speechEngine_->findData(stored)));
    form->addRow(translateUtf8(kSpeechEngineLabel), speechEngine_);
    auto* status = new QLabel(SquawkEngine::instance().voiceStatus(), page);
    status->setObjectName(QStringLiteral("squawkVoiceStatus"));
    status->setWordWrap(true);
    form->addRow(tr("Voice"), status);
    auto* test = new QPushButton(translate(QString::fromUtf8(kSquawkTestButtonText)), page);
    test->setObjectName(QStringLiteral("squawkVoiceTest"));
    auto* result = new QLabel(page);
    result->setObjectName(QStringLiteral("squawkVoiceTestResult"));
    form->addRow(test, result);
    connect(test, &QPushButton::clicked, this, [this, status, result] {
        // The test speaks through the pick as it stands; Cancel takes the stored pick back.
        rememberBeforeTry(squawkVoiceBeforeTest_, SquawkEngine::kVoiceKey);
        saveSquawkVoice();
        SquawkEngine& squawk = SquawkEngine::instance();
        squawk.reloadSettings();
        QString reason;
        const bool speaking = squawk.testSpeak(translate(QString::fromUtf8(kSquawkTestLine)), &reason);
        result->setText(speaking ? translate(QString::fromUtf8(kSquawkTestSpeakingText))
                                 : translate(QString::fromUtf8(kSquawkTestFailedText)).arg(reason));
        status->setText(squawk.voiceStatus());
    });
}

void SettingsDialog::saveSquawkVoice() const
{
    QSettings().setValue(QLatin1String(SquawkEngine::kVoiceKey), speechEngine_->currentData().toString());
}

void SettingsDialog::revertTriedSettings()
{
    if (restoreBeforeTry(squawkVoiceBeforeTest_, SquawkEngine::kVoiceKey))
        SquawkEngine::instance().reloadSettings();
    if (restoreBeforeTry(soundFolderBeforePreview_, kAudioFolderKey))
        SoundEngine::instance().reloadSettings();
}

void SettingsDialog::addSoundFolderAndPreviews(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    soundFolder_ = new QLineEdit(QSettings().value(QLatin1String(kAudioFolderKey)).toString(), page);
    soundFolder_->setObjectName(QStringLiteral("soundFolder"));
    soundFolder_->setReadOnly(true);
    soundFolder_->setPlaceholderText(translateUtf8(kSoundFolderPlaceholder));
    auto* browse = new QPushButton(translateUtf8(kSoundFolderBrowseText), page);
    auto* clear = new QPushButton(translateUtf8(kSoundFolderClearText), page);
    row->addWidget(soundFolder_, 1);
    row->addWidget(browse);
    row->addWidget(clear);
    form->addRow(translateUtf8(kSoundFolderLabel), row);
    layout->addLayout(form);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, translateUtf8(kSoundFolderDialogTitle),
                                                                 soundFolder_->text(), QFileDialog::ShowDirsOnly);
        if (!folder.isEmpty())
            soundFolder_->setText(folder);
    });
    connect(clear, &QPushButton::clicked, soundFolder_, &QLineEdit::clear);

    auto* table = new QTableWidget(0, 2, page);
    table->setObjectName(QStringLiteral("soundTable"));
    table->setHorizontalHeaderLabels({translateUtf8(kSoundEventHeader), QString()});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->setColumnWidth(1, 36);
    for (int event = 0; event < kSoundEventCount; ++event) {
        if (!isWiredSoundEvent(event))
            continue;
        const int r = table->rowCount();
        table->insertRow(r);
        auto* label = new QTableWidgetItem(QString::fromUtf8(soundEventLabel(event)));
        label->setData(Qt::UserRole, event);
        table->setItem(r, 0, label);
        auto* preview = new QPushButton(QString::fromUtf8(kSoundPreviewText), table);
        preview->setFixedWidth(30);
        table->setCellWidget(r, 1, preview);
        connect(preview, &QPushButton::clicked, this, [this, event] { previewSoundEvent(event); });
    }
    layout->addWidget(table, 1);
}

void SettingsDialog::saveSoundFolder() const
{
    QSettings().setValue(QLatin1String(kAudioFolderKey), soundFolder_->text());
    SoundEngine::instance().reloadSettings();
}

void SettingsDialog::previewSoundEvent(int event)
{
    // The audition plays what the tab shows; Cancel takes the stored folder back.
    rememberBeforeTry(soundFolderBeforePreview_, kAudioFolderKey);
    saveSoundFolder();
    SoundEngine::instance().previewEvent(event);
}

} // namespace veltrane
