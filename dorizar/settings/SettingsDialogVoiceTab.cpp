// The Voice tab: push-to-talk commands, the wake word, the assistant and the squawk
// call-outs. Only the squawk's test acts at once; everything else waits for OK.
#include "settings/SettingsDialog.h"

#include "services/SettingsBehind.h"
#include "settings/PreferenceKeys.h"
#include "settings/Preferences.h"
#include "settings/SettingsDialogKit.h"
#include "ui/RetranslateWidget.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "voice/AsrEngine.h"
#include "voice/LlmModelSync.h"
#include "voice/NeuralTtsVoice.h"
#include "voice/SquawkEngine.h"
#include "voice/VoiceCapture.h"
#include "voice/WakeWord.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSlider>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <cmath>
#include <iterator>

namespace veltrane {

namespace {

// One combo row: data is the Latin-1 value written to the settings, text the UTF-8 phrase that is
// translated for display. Changing a data string orphans values already stored under it.
struct ComboItem {
    const char* data;
    const char* text;
};

// Voice commands.
constexpr char kCommandsGroupTitle[] = "Voice commands (push-to-talk)";
constexpr char kVoiceEnabledText[] = "Enable voice commands (push-to-talk)";
constexpr char kConfirmSpokenText[] = "Speak a confirmation when a voice command runs (the ship talks back)";
constexpr char kRecognitionLabel[] = "Recognition:";
constexpr char kSapiEngine[] = "sapi";
constexpr char kLocalEngine[] = "local";
// The order matters: loadVoiceTab falls back to index 0 when the stored engine is unknown or
// disabled, so the entry that is never disabled has to come first.
constexpr ComboItem kRecognitionItems[] = {
    {kSapiEngine, "Windows (grammar) — fixed commands"},
    {kLocalEngine, "Local (free speech, beta)"},
};
constexpr char kLocalUnavailableTip[] = "Local transcription unavailable: %1";
constexpr char kMicrophoneLabel[] = "Microphone:";
constexpr char kDefaultMicText[] = "%1  (default)";
constexpr char kPushToTalkLabel[] = "Push-to-talk key:";
// Serves twice: as the value shown when nothing is stored, and as the value saved when the field
// is left empty.
constexpr char kDefaultPushToTalkKey[] = "Shift+9";
constexpr char kTradeVerbsText[] = "Allow trade verbs (flatten/arm) — voice never bypasses ARM";
constexpr char kConfidenceLabel[] = "Confidence threshold:";
// Stored as a fraction but shown on a 0 to 100 slider, so this default appears as 35.
constexpr double kDefaultConfidence = 0.35;
constexpr char kCommandsHint[] =
    "<small style='color:%1'>Hold the key, speak, release — e.g. \"open dom detached\", \"chart NQ five minute\", "
    "\"close watchlist\". Single-word commands are spoken category-qualified (\"file quit\"). The microphone is only "
    "open while the key is held.</small>";

// Hands-free.
constexpr char kHandsFreeGroupTitle[] = "Hands-free (wake word)";
constexpr char kPushToTalkPrompt[] = "Press shortcut";
constexpr char kWakeWordText[] = "Listen for \"%1\" without holding a key";
constexpr char kHandsFreeUnavailableTip[] = "Hands-free needs local transcription: %1";
constexpr char kHandsFreeHint[] =
    "<small style='color:%1'>Off by default. With it on, the microphone stays <b>open</b> the whole time the "
    "terminal is running - not recording you, but listening. A red MIC LIVE marker sits on screen for as long as it "
    "is, so you never have to wonder; click that marker to stop.<br><br>Nothing you say leaves this machine. The "
    "audio is checked on-device, against that phrase and nothing else, by the same local model the push-to-talk key "
    "already uses. There is no upload and nothing is written to disk.<br><br>Saying the phrase does one thing: it "
    "opens a listening session, the same one the Talk button opens. It cannot place, change or cancel an order - "
    "and while a ladder is ARMED it switches itself off entirely, so anything near your money still needs the held "
    "key.</small>";

// Assistant.
constexpr char kAssistantGroupTitle[] = "Voice assistant (AI co-pilot)";
constexpr char kAssistantText[] = "Enable the AI co-pilot (grounded conversational assistant)";
constexpr char kAssistantHint[] =
    "<small style='color:%1'>When a spoken phrase isn't a direct command, the ship answers it with a local AI "
    "grounded in your live chart data (price, range, trend) and speaks the reply - e.g. \"is NQ in an uptrend?\". "
    "Runs fully on-device. Enabling this downloads the assistant model once (~2.5 GB); it carries over across "
    "updates.</small>";

// Squawk call-outs.
constexpr char kSquawkGroupTitle[] = "Squawk callouts";
constexpr char kSquawkEnabledText[] = "Speak market callouts (squawk)";
constexpr char kP0Text[] = "Trade callouts — fills, stops, targets, flat (P0, interrupts everything)";
constexpr char kP1Text[] = "Market callouts — alert breaks, feed drops, rejects (P1, rate-capped)";
constexpr char kP2Text[] = "Session marks + readbacks (P2, scheduled)";
constexpr char kRateCapLabel[] = "Callout spacing (1–8 s):";
// These limits are in milliseconds, while the label above speaks of seconds: 1000 to 8000 is its
// 1–8 s. The label's range is plain text and has to be changed along with them.
constexpr int kRateCapMin = 1000;
constexpr int kRateCapMax = 8000;
constexpr int kRateCapStep = 250;
constexpr int kDefaultRateCapMs = 2500;
constexpr char kVoicePaceLabel[] = "Voice pace:";
constexpr int kDefaultVoiceRate = 0;
constexpr char kVoiceVolumeLabel[] = "Voice volume:";
constexpr int kDefaultVoiceVolume = 85;
constexpr char kSpeechEngineLabel[] = "Speech engine:";
constexpr char kAutoSpeechEngine[] = "auto";
// Auto stands first because selectComboData picks item 0 for a stored value that matches none of
// these.
constexpr ComboItem kSpeechEngineItems[] = {
    {kAutoSpeechEngine, "Auto (neural when installed, else Windows SAPI)"},
    {"neural", "Neural — local model (helper process)"},
    {kSapiEngine, "Windows SAPI"},
};
constexpr char kModelDirLabel[] = "Neural model folder:";
constexpr char kModelDirPlaceholder[] = "(auto: <app>\\models\\squawk\\vits-piper-en_US-libritts-high)";
constexpr char kActiveVoiceLabel[] = "Active voice:";
constexpr char kTestVoiceText[] = "Hear the ship ›";
constexpr char kTestVoiceTip[] =
    "Speak a test line through the selected speech engine + voice (uses your current, unsaved pick).";
constexpr char kSquawkHint[] =
    "<small style='color:%1'>Terse duza-squawk speech: \"Filled — ES, two at seventy-two forty-eight.\", \"ES "
    "through seventy-two fifty.\" Trade callouts interrupt other speech and are never rate-limited; market callouts "
    "queue behind the spacing above with one callout per market event. Speech ducks the ambient bed and obeys the "
    "master sound switch. Also togglable from the ♪ chip's right-click menu.</small>";
constexpr char kTestVoiceLine[] = "All systems nominal.";
constexpr char kVoiceUnavailableText[] = "Voice unavailable — %1";
constexpr char kNoSpeechVoiceText[] = "no speech voice";
constexpr char kAutoSilentText[] = "%1 — with Auto and no neural model installed the squawk stays silent; install "
                                   "the model or pick Windows SAPI";
constexpr char kSquawkKeyPrefix[] = "squawk/";
constexpr char kStatusStyle[] = "color:%1";

// Returns the group for the page layout and its form through the out parameter. buildVoiceTab
// passes the same form variable for each group, so rows added after a call land in the newest
// group.
QGroupBox* formGroup(QWidget* page, const char* title, QFormLayout** form)
{
    auto* group = new QGroupBox(translateUtf8(title), page);
    *form = new QFormLayout(group);
    (*form)->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return group;
}

QCheckBox* checkRow(QFormLayout* form, QWidget* parent, const QString& text)
{
    auto* box = new QCheckBox(text, parent);
    form->addRow(box);
    return box;
}

QSlider* rangeSlider(QWidget* parent, int low, int high)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(low, high);
    return slider;
}

void fillCombo(QComboBox* box, const ComboItem* items, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        box->addItem(translateUtf8(items[i].text), QString::fromLatin1(items[i].data));
}

// An item counts as enabled unless the model can show otherwise. A plain QComboBox uses a
// QStandardItemModel, which is where buildVoiceTab turns off the local engine; with another model,
// or an index without an item, the answer is true.
bool comboItemEnabled(const QComboBox* box, int index)
{
    const auto* model = qobject_cast<const QStandardItemModel*>(box->model());
    const QStandardItem* item = model ? model->item(index) : nullptr;
    return !item || item->isEnabled();
}

void setStatusColour(QLabel* label, const QColor& colour)
{
    label->setStyleSheet(QLatin1String(kStatusStyle).arg(colour.name()));
}

} // namespace

// Creates the four groups and keeps their controls in members, which loadVoiceTab and the save
// methods then use without null checks, so this has to run before them. Apart from the microphone,
// stored values are not read here but in loadVoiceTab.
QWidget* SettingsDialog::buildVoiceTab()
{
    QVBoxLayout* pageLayout = nullptr;
    QWidget* page = settingsBoxPage(tabs_, &pageLayout);
    // Four groups stand taller than the dialog's least height: they scroll, the Restore
    // Defaults row below them does not.
    auto* scroll = new QScrollArea(page);
    // Lets the groups follow the width of the viewport, so the wrapped hints reflow with the
    // dialog instead of keeping a fixed width.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* groups = new QWidget(scroll);
    auto* layout = new QVBoxLayout(groups);
    layout->setContentsMargins(0, 0, 0, 0);
    // The inner widget gets its layout before it is handed over, as QScrollArea needs in order to
    // size and show it properly.
    scroll->setWidget(groups);
    pageLayout->addWidget(scroll, 1);
    // Filled by the isAvailable calls below and shown in the tooltips of the two controls that
    // depend on local transcription.
    QString asrReason;

    QFormLayout* form = nullptr;
    QGroupBox* commands = formGroup(groups, kCommandsGroupTitle, &form);
    voiceEnabled_ = checkRow(form, commands, translateUtf8(kVoiceEnabledText));
    confirmSpoken_ = checkRow(form, commands, translateUtf8(kConfirmSpokenText));
    recognition_ = new QComboBox(commands);
    recognition_->setObjectName(QStringLiteral("voiceRecognition"));
    fillCombo(recognition_, kRecognitionItems, std::size(kRecognitionItems));
    if (!AsrEngine::isAvailable(&asrReason) && recognition_->count() > 1) {
        const int local = recognition_->findData(QLatin1String(kLocalEngine));
        // The entry is greyed out rather than removed, so its tooltip can say why it can't be
        // chosen. Adding items keeps their order, so local is index 1 here and index 0 is left as
        // the usable choice.
        if (auto* model = qobject_cast<QStandardItemModel*>(recognition_->model()); model && local > 0)
            model->item(local)->setEnabled(false);
        recognition_->setItemData(local, translateUtf8(kLocalUnavailableTip).arg(asrReason), Qt::ToolTipRole);
    }
    form->addRow(translateUtf8(kRecognitionLabel), recognition_);

    microphone_ = new QComboBox(commands);
    // Item 0 carries an empty string as its data. Saving it stores an empty device name, which the
    // check on storedMic below reads back as the system default.
    microphone_->addItem(translateUtf8(kVoiceSystemDefaultDevice), QString());
    // The label is only for display, with a suffix on the default device; the name is kept as
    // data, and it is what gets stored and compared.
    for (const VoiceInputDevice& device : VoiceCapture::inputDeviceNames())
        microphone_->addItem(device.isDefault ? QString::fromUtf8(kDefaultMicText).arg(device.label) : device.label,
                             device.name);
    // Read once, here: a stored device that is gone shows "System default" and is stored so at OK.
    const QString storedMic = settingValue(QLatin1String(kVoiceInputDeviceKey)).toString();
    if (!storedMic.isEmpty()) {
        // Stops before index 0, the system default, which stays current when no device matches.
        // Counting down means that the last of several devices with the same name wins.
        for (int i = microphone_->count() - 1; i > 0; --i) {
            if (microphone_->itemData(i).toString() == storedMic) {
                microphone_->setCurrentIndex(i);
                break;
            }
        }
    }
    form->addRow(translateUtf8(kMicrophoneLabel), microphone_);

    pushToTalk_ = new QKeySequenceEdit(commands);
    pushToTalk_->setObjectName(QStringLiteral("voicePushToTalk"));
    pushToTalk_->setClearButtonEnabled(true);
    // Qt's own prompt in its field, in the language in force like the rest of the dialog.
    if (auto* field = pushToTalk_->findChild<QLineEdit*>())
        field->setPlaceholderText(translateUtf8(kPushToTalkPrompt));
    // One combination only: a second press replaces the recording with its first key.
    connect(pushToTalk_, &QKeySequenceEdit::keySequenceChanged, pushToTalk_, [editor = pushToTalk_](const QKeySequence& keys) {
        // Typing Shift+9 and then A yields a sequence of two, which is cut back to Shift+9. The
        // setKeySequence call emits this signal again, but with one combination, so it ends there.
        // A longer sequence loaded from the settings is cut the same way.
        if (keys.count() > 1)
            editor->setKeySequence(QKeySequence(keys[0]));
    });
    form->addRow(translateUtf8(kPushToTalkLabel), pushToTalk_);
    tradeVerbs_ = checkRow(form, commands, translateUtf8(kTradeVerbsText));
    // Whole percent steps: loadVoiceTab multiplies the stored fraction by 100 and saveVoiceKeys
    // divides by 100.
    confidence_ = rangeSlider(commands, 0, 100);
    confidence_->setObjectName(QStringLiteral("voiceConfidence"));
    form->addRow(translateUtf8(kConfidenceLabel), confidence_);
    form->addRow(settingsHintLabel(commands, kCommandsHint));
    layout->addWidget(commands, 0);

    QGroupBox* handsFree = formGroup(groups, kHandsFreeGroupTitle, &form);
    wakeWord_ = checkRow(form, handsFree, translateUtf8(kWakeWordText).arg(WakeWord::defaultPhrase()));
    markComposedText(wakeWord_);
    form->addRow(settingsHintLabel(handsFree, kHandsFreeHint));
    // Only the control is disabled. loadVoiceTab still sets its check mark from the settings and
    // saveVoiceKeys writes it back, so a stored "on" survives a session in which transcription is
    // unavailable. The recognition engine differs: there the fallback to the first item is what
    // gets saved.
    if (!AsrEngine::isAvailable(&asrReason)) {
        wakeWord_->setEnabled(false);
        wakeWord_->setToolTip(translateUtf8(kHandsFreeUnavailableTip).arg(asrReason));
        markComposedTip(wakeWord_);
    }
    layout->addWidget(handsFree, 0);

    QGroupBox* assistant = formGroup(groups, kAssistantGroupTitle, &form);
    assistant_ = checkRow(form, assistant, translateUtf8(kAssistantText));
    form->addRow(settingsHintLabel(assistant, kAssistantHint));
    layout->addWidget(assistant, 0);

    QGroupBox* squawk = formGroup(groups, kSquawkGroupTitle, &form);
    squawkEnabled_ = checkRow(form, squawk, translateUtf8(kSquawkEnabledText));
    squawkP0_ = checkRow(form, squawk, translateUtf8(kP0Text));
    squawkP1_ = checkRow(form, squawk, translateUtf8(kP1Text));
    squawkP2_ = checkRow(form, squawk, translateUtf8(kP2Text));
    rateCap_ = rangeSlider(squawk, kRateCapMin, kRateCapMax);
    rateCap_->setObjectName(QStringLiteral("squawkRateCap"));
    // The step applies to the arrow keys; dragging can still leave a value between steps, such as
    // 2610, and that is stored as it is.
    rateCap_->setSingleStep(kRateCapStep);
    form->addRow(translateUtf8(kRateCapLabel), rateCap_);
    voiceRate_ = rangeSlider(squawk, -10, 10);
    form->addRow(translateUtf8(kVoicePaceLabel), voiceRate_);
    voiceVolume_ = rangeSlider(squawk, 0, 100);
    form->addRow(translateUtf8(kVoiceVolumeLabel), voiceVolume_);
    speechEngine_ = new QComboBox(squawk);
    speechEngine_->setObjectName(QStringLiteral("squawkSpeechEngine"));
    fillCombo(speechEngine_, kSpeechEngineItems, std::size(kSpeechEngineItems));
    form->addRow(translateUtf8(kSpeechEngineLabel), speechEngine_);
    modelDir_ = new QLineEdit(squawk);
    modelDir_->setObjectName(QStringLiteral("squawkModelDir"));
    modelDir_->setPlaceholderText(translateUtf8(kModelDirPlaceholder));
    form->addRow(translateUtf8(kModelDirLabel), modelDir_);
    auto* statusRow = new QHBoxLayout;
    statusRow->setContentsMargins(0, 0, 0, 0);
    // A plain-text label, so a status or failure reason containing markup characters is shown
    // literally.
    voiceStatus_ = settingsWrappedLabel(squawk);
    voiceStatus_->setObjectName(QStringLiteral("squawkVoiceStatus"));
    markComposedText(voiceStatus_);
    setStatusColour(voiceStatus_, uiPalette().textMuted);
    statusRow->addWidget(voiceStatus_, 1);
    auto* test = new QPushButton(translateUtf8(kTestVoiceText), squawk);
    test->setObjectName(QStringLiteral("squawkVoiceTest"));
    test->setToolTip(translateUtf8(kTestVoiceTip));
    statusRow->addWidget(test);
    form->addRow(translateUtf8(kActiveVoiceLabel), statusRow);
    form->addRow(settingsHintLabel(squawk, kSquawkHint));
    connect(test, &QPushButton::clicked, this, &SettingsDialog::onTestVoice);
    layout->addWidget(squawk, 0);
    layout->addStretch(1);
    return page;
}

// Puts the stored values, or their defaults, into the controls made by buildVoiceTab. The five
// keys read with prefSettingValue are the same five that the save methods send through
// writeSettingsBehind; the other preference reads share the one batch. Defaults here decide what a
// first OK stores, since saving writes the controls' state whether or not it was touched.
void SettingsDialog::loadVoiceTab()
{
    const SettingsBatch settings;
    voiceEnabled_->setChecked(prefSettingValue(QLatin1String(kVoiceEnabledKey), true).toBool());
    confirmSpoken_->setChecked(prefValue(settings, QLatin1String(kVoiceConfirmSpokenKey), true).toBool());
    const int engine =
        recognition_->findData(prefSettingValue(QLatin1String(kVoiceEngineKey), QLatin1String(kLocalEngine)));
    // findData gives -1 for an unknown value, which falls to 0 along with a disabled match. With
    // nothing stored the default is the local engine: index 1 where transcription is available,
    // otherwise index 0.
    recognition_->setCurrentIndex(engine > 0 && comboItemEnabled(recognition_, engine) ? engine : 0);
    pushToTalk_->setKeySequence(QKeySequence(
        prefValue(settings, QLatin1String(kVoicePushToTalkKey), QLatin1String(kDefaultPushToTalkKey)).toString(),
        QKeySequence::NativeText));
    tradeVerbs_->setChecked(prefValue(settings, QLatin1String(kVoiceTradeVerbsKey), false).toBool());
    // Rounding matters because the product may fall just short: 0.29 * 100.0 is
    // 28.999999999999996, which a bare cast would show as 28 and the next OK would store as 0.28.
    // lround gives 29.
    confidence_->setValue(
        int(std::lround(prefValue(settings, QLatin1String(kVoiceConfidenceKey), kDefaultConfidence).toDouble() * 100.0)));
    assistant_->setChecked(prefSettingValue(QLatin1String(kAssistantEnabledKey), false).toBool());
    wakeWord_->setChecked(prefValue(settings, QLatin1String(kWakeWordEnabledKey), false).toBool());

    squawkEnabled_->setChecked(prefSettingValue(QLatin1String(SquawkEngine::kEnabledKey), false).toBool());
    squawkP0_->setChecked(prefValue(settings, QLatin1String(SquawkEngine::kP0EnabledKey), true).toBool());
    squawkP1_->setChecked(prefValue(settings, QLatin1String(SquawkEngine::kP1EnabledKey), true).toBool());
    squawkP2_->setChecked(prefValue(settings, QLatin1String(SquawkEngine::kP2EnabledKey), true).toBool());
    // A slider shows a stored value outside its range at the nearer end.
    rateCap_->setValue(prefValue(settings, QLatin1String(SquawkEngine::kRateCapKey), kDefaultRateCapMs).toInt());
    voiceRate_->setValue(prefValue(settings, QLatin1String(SquawkEngine::kVoiceRateKey), kDefaultVoiceRate).toInt());
    voiceVolume_->setValue(
        prefValue(settings, QLatin1String(SquawkEngine::kVoiceVolumeKey), kDefaultVoiceVolume).toInt());
    selectComboData(speechEngine_,
                    prefSettingValue(QLatin1String(SquawkEngine::kVoiceKey), QLatin1String(kAutoSpeechEngine)));
    modelDir_->setText(settingValue(QLatin1String(NeuralTtsVoice::kModelDirKey)).toString());
    // Shows the engine's present status in the muted colour, replacing any failure left in red or
    // similar by an earlier voice test.
    voiceStatus_->setText(SquawkEngine::instance().voiceStatus());
    setStatusColour(voiceStatus_, uiPalette().textMuted);
}

// Stores the voice, wake word and assistant controls; the squawk group has its own method because
// the voice test needs to save that part alone. Most values go into the caller's batch, three
// through the settings writer.
void SettingsDialog::saveVoiceKeys(SettingsBatch& settings) const
{
    settings.setValue(QLatin1String(kVoiceConfirmSpokenKey), confirmSpoken_->isChecked());
    settings.setValue(QLatin1String(kVoiceInputDeviceKey), microphone_->currentData().toString());
    // An empty field does not unbind push-to-talk: the default Shift+9 is stored instead. The
    // emptiness check also guards keys[0], which needs at least one combination. Portable text
    // keeps the stored form independent of the platform's own key names.
    const QKeySequence keys = pushToTalk_->keySequence();
    settings.setValue(QLatin1String(kVoicePushToTalkKey),
                      keys.isEmpty() ? QString::fromLatin1(kDefaultPushToTalkKey)
                                     : QKeySequence(keys[0]).toString(QKeySequence::PortableText));
    settings.setValue(QLatin1String(kVoiceTradeVerbsKey), tradeVerbs_->isChecked());
    settings.setValue(QLatin1String(kVoiceConfidenceKey), double(confidence_->value()) / 100.0);
    settings.setValue(QLatin1String(kWakeWordEnabledKey), wakeWord_->isChecked());
    // The shell changes these through the settings writer too: by the same way, the
    // trader's choice lands after any change of theirs still on its way.
    writeSettingsBehind({{QLatin1String(kVoiceEnabledKey), voiceEnabled_->isChecked()},
                         {QLatin1String(kVoiceEngineKey), recognition_->currentData().toString()},
                         {QLatin1String(kAssistantEnabledKey), assistant_->isChecked()}});
}

// Used by onTestVoice to make the unsaved picks audible, so whatever is added here is also written
// by a test, before OK. Two of the values bypass the batch and go through the settings writer.
void SettingsDialog::saveSquawkSettings(SettingsBatch& settings) const
{
    settings.setValue(QLatin1String(SquawkEngine::kP0EnabledKey), squawkP0_->isChecked());
    settings.setValue(QLatin1String(SquawkEngine::kP1EnabledKey), squawkP1_->isChecked());
    settings.setValue(QLatin1String(SquawkEngine::kP2EnabledKey), squawkP2_->isChecked());
    settings.setValue(QLatin1String(SquawkEngine::kRateCapKey), rateCap_->value());
    settings.setValue(QLatin1String(SquawkEngine::kVoiceRateKey), voiceRate_->value());
    settings.setValue(QLatin1String(SquawkEngine::kVoiceVolumeKey), voiceVolume_->value());
    settings.setValue(QLatin1String(NeuralTtsVoice::kModelDirKey), modelDir_->text().trimmed());
    writeSettingsBehind({{QLatin1String(SquawkEngine::kEnabledKey), squawkEnabled_->isChecked()},
                         {QLatin1String(SquawkEngine::kVoiceKey), speechEngine_->currentData().toString()}});
}

// Has to run before a test writes its values; taken afterwards, the snapshot would hold the trial
// settings and revertSquawkSettings would have nothing older to return to.
void SettingsDialog::snapshotSquawkSettings()
{
    takeSnapshot(squawkSnapshot_, kSquawkKeyPrefix);
}

// Undoes what a voice test wrote. The engine reloaded its settings during the test, so restoring
// the stored values is not enough: it must reload once more, which happens only when
// writeSnapshotBack returns true. The prefix has to be the one the snapshot was taken with.
void SettingsDialog::revertSquawkSettings()
{
    if (writeSnapshotBack(squawkSnapshot_, kSquawkKeyPrefix))
        SquawkEngine::instance().reloadSettings();
}

// Tests the current picks by way of the settings: snapshot, save, reload the engine, then speak.
// The values stay stored when this returns, on success and on failure alike; putting the old ones
// back is left to revertSquawkSettings.
void SettingsDialog::onTestVoice()
{
    snapshotSquawkSettings();
    {
        // The inner block limits the batch's life to the save, so it is already destroyed when the
        // engine reloads its settings below.
        SettingsBatch settings;
        saveSquawkSettings(settings);
    }
    SquawkEngine& squawk = SquawkEngine::instance();
    squawk.reloadSettings();
    QString reason;
    // On success the status is read again, since the reload may have changed the active voice, and
    // the muted colour replaces that of an earlier failure.
    if (squawk.testSpeak(translateUtf8(kTestVoiceLine), &reason)) {
        voiceStatus_->setText(squawk.voiceStatus());
        setStatusColour(voiceStatus_, uiPalette().textMuted);
        return;
    }
    // The message is built from the inside out. With an empty reason, Auto selected and no neural
    // helper, it starts as "no speech voice", gains the advice to install the model or pick
    // Windows SAPI, and is finally prefixed with "Voice unavailable —". With another engine
    // selected the middle step is skipped.
    if (reason.isEmpty())
        reason = translateUtf8(kNoSpeechVoiceText);
    // Auto speaks through the neural model; without it the call-outs go unheard as well.
    if (speechEngine_->currentData().toString() == QLatin1String(kAutoSpeechEngine) && !neuralHelperCheck(nullptr))
        reason = translateUtf8(kAutoSilentText).arg(reason);
    voiceStatus_->setText(translateUtf8(kVoiceUnavailableText).arg(reason));
    setStatusColour(voiceStatus_, uiPalette().negative);
}

} // namespace veltrane
