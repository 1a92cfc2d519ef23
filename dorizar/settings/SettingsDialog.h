// The Preferences dialog: seven tabs over the default settings store, a filter above them,
// a marker on each tab that differs from its factory values, a Restore Defaults row per tab.
// OK checks, writes every tab in a fixed order and tells the owner through two signals;
// Cancel takes back what acted at once (audio and squawk tries, chart-theme previews).
#pragma once

#include "ui/ChartTheme.h"

#include <QDialog>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QKeySequenceEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;

namespace veltrane {

class SettingsBatch;

class ChartThemeEditor;

// The keys a tab owns, in table order (0 General … 6 Hardware); empty for any other index.
// Only these are reset by Restore Defaults and looked at by the tab markers.
QStringList settingsKeysOfTab(int tab);

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    enum Tab { GeneralTab = 0, RiskTab, AudioTab, VoiceTab, AppearanceTab, HotkeysTab, HardwareTab, TabCount };

    explicit SettingsDialog(QWidget* parent = nullptr);

    QTabWidget* tabs() const { return tabs_; }
    QLineEdit* filterField() const { return filterField_; }

    // The Appearance tab's theme choice as the last OK recorded it; empty until OK.
    const QString& selectedUiTheme() const { return selectedUiTheme_; }

    // "Light" or "Dark", as shown on the Appearance tab.
    QString themeName() const;
    void setThemeName(const QString& name);

    // Resets one tab to factory values without asking; nothing for a tab without keys.
    void restoreTabDefaults(int tab);
    // Asks first; Cancel is the default answer.
    void confirmRestoreTabDefaults(int tab, const QString& title);

    void loadGeneralTab();
    void loadRiskTab();
    void loadAudioTab();
    void loadVoiceTab();
    void loadAppearanceTab();
    void loadAll();

    void applyFilter(const QString& text);
    void updateTabMarkers();

    // General tab.
    QCheckBox* alertAudioBox() const { return alertAudio_; }
    QCheckBox* alertPopFrontBox() const { return alertPopFront_; }
    QCheckBox* autoOpenChartBox() const { return autoOpenChart_; }
    QComboBox* openingLayoutBox() const { return openingLayout_; }
    QSpinBox* newsRefreshBox() const { return newsRefresh_; }
    QLineEdit* marqueeSymbolsEdit() const { return marqueeSymbols_; }
    QComboBox* displayZoneModeBox() const { return zoneMode_; }
    QLineEdit* displayZoneIanaEdit() const { return zoneIana_; }
    QLabel* displayZoneMessage() const { return zoneMessage_; }
    QCheckBox* crashUploadBox() const { return crashUpload_; }
    QCheckBox* presenceEnabledBox() const { return presenceEnabled_; }
    QCheckBox* presenceContextBox() const { return presenceContext_; }
    QCheckBox* localFeedBox() const { return localFeed_; }
    QSpinBox* localFeedPortBox() const { return localFeedPort_; }
    QLabel* localFeedStatusLabel() const { return localFeedStatus_; }
    QCheckBox* webhookBox() const { return webhook_; }
    QLineEdit* webhookUrlEdit() const { return webhookUrl_; }
    QLabel* webhookMessage() const { return webhookMessage_; }

    // Risk tab.
    QDoubleSpinBox* dailyLossLimitBox() const { return dailyLossLimit_; }
    QCheckBox* lockoutBox() const { return lockout_; }
    QCheckBox* autoFlattenBox() const { return autoFlatten_; }
    QCheckBox* vitalsBox() const { return vitals_; }
    QSpinBox* maxOrderQtyBox() const { return maxOrderQty_; }
    QSpinBox* maxPositionQtyBox() const { return maxPositionQty_; }
    QPlainTextEdit* commissionScheduleEdit() const { return commissionSchedule_; }

    // Audio tab.
    QTableWidget* soundTable() const { return soundTable_; }
    QComboBox* outputDeviceCombo() const { return outputDeviceCombo_; }
    // Saves the whole tab, then auditions the row's event once its new files are measured.
    void previewSoundRow(int row);
    // Drops every own cue file and the sound folder at once; enables and volumes stay.
    void useBuiltInSounds();
    void pickSoundFile(QTableWidgetItem* item);
    void onOutputDeviceActivated(int index);
    // Test seam for the file choosers: (title, start, filter) gives the chosen path.
    std::function<QString(const QString&, const QString&, const QString&)> chooseSoundPath;

    // Voice tab: "System default" (empty data) and the capture devices by name.
    QComboBox* microphoneBox() const { return microphone_; }

    // Appearance tab.
    QComboBox* uiThemeBox() const { return theme_; }
    QComboBox* textSizeBox() const { return textSize_; }
    QCheckBox* phosphorBox() const { return phosphor_; }
    QSlider* glowStrengthSlider() const { return glowStrength_; }
    ChartThemeEditor* chartThemeEditor() const { return chartThemeEditor_; }
    // The chart theme buttons: Apply shows the editor's theme on the charts until Cancel,
    // Save as Default stores it, Reset puts the house theme into the editor only.
    void previewChartTheme();
    void saveChartThemeAsDefault();
    void resetChartThemeToHouse();
    // Theme files; the file work runs off the GUI thread, its answer comes back here.
    void exportChartTheme();
    void importChartTheme();
    // Where the theme file dialogs get their path (save or open, caption, proposed name,
    // filter); unset runs the standard dialog. Empty is a cancel.
    std::function<QString(bool save, const QString& caption, const QString& proposed, const QString& filter)>
        chooseThemeFilePath;
    // Stand-in for the theme file's one-button messages; unset shows the real prompt.
    std::function<void(const QString& title, const QString& text)> infoPrompt;
    // Hotkeys tab: command, category and shortcut per registered command.
    QTableWidget* hotkeysTable() const { return hotkeysTable_; }
    void onHotkeyCellChanged(QTableWidgetItem* item);

    // Hardware tab, over the MIDI deck of the installed services.
    QLabel* midiStatusLabel() const { return midiStatus_; }
    QTableWidget* midiPadTable() const { return midiPads_; }
    QComboBox* midiCommandBox() const { return midiCommand_; }
    QComboBox* midiDeviceBox() const { return midiDevice_; }
    QPushButton* midiLearnButton() const { return midiLearn_; }
    void refreshMidiStatus();
    void refreshMidiPadTable();

signals:
    // After OK, and after the Voice tab's defaults are restored.
    void preferencesApplied();
    // On OK, and when a chart-theme preview is taken back at Cancel.
    void chartThemeChanged(const veltrane::ChartTheme& theme);

public slots:
    void onAccept();
    // Speaks a test line through the squawk group as it stands; Cancel takes the group back.
    void onTestVoice();

private:
    // A key group copied once, before the first write that acts at once.
    struct SettingsSnapshot {
        QHash<QString, QVariant> values;
        bool taken = false;
    };

    QWidget* buildGeneralTab();
    QWidget* buildRiskTab();
    QWidget* buildAudioTab();
    QWidget* buildVoiceTab();
    QWidget* buildAppearanceTab();
    QWidget* buildHotkeysTab();
    QWidget* buildHardwareTab();
    void addRestoreDefaultsRows();

    // False (with the message shown on General) while OK must not write.
    bool checkDisplayZone();
    bool checkWebhook();
    void showGeneralMessage(QLabel* line, const QString& text);

    void saveGeneralHead(SettingsBatch& settings) const;
    void saveRisk(SettingsBatch& settings) const;
    void saveGeneralTail(SettingsBatch& settings) const;
    void saveVoiceKeys(SettingsBatch& settings) const;
    void saveAppearanceHead(SettingsBatch& settings);
    void saveChartTheme(SettingsBatch& settings) const;
    void savePhosphorSettings();
    void finishChartThemeImport(const ChartThemeRead& read);
    void showThemeFileMessage(const char* title, const QString& text);
    void setThemeFileButtonsEnabled(bool enabled);

    static void takeSnapshot(SettingsSnapshot& snapshot, const char* prefix);
    // False when nothing was taken.
    static bool writeSnapshotBack(SettingsSnapshot& snapshot, const char* prefix);

    // Writes the tab and reloads the sound engine; gains of changed files are measured on
    // a worker and stored beside them, then `measured` runs (while the dialog lives).
    void saveAudioTab(SettingsBatch& settings, std::function<void()> measured = {});
    void snapshotAudioSettings();
    void revertAudioSettings();
    void browseSoundFolder();
    void saveSquawkSettings(SettingsBatch& settings) const;
    void snapshotSquawkSettings();
    void revertSquawkSettings();
    void revertChartThemePreview();

    void saveHotkeys(SettingsBatch& settings) const;
    // Marks each shortcut that a command earlier in display order already takes.
    void markTakenShortcuts();

    void setMidiListening(bool on);
    void onMidiDeviceChosen(int index);
    void setDeadManCeiling(int seconds);
    void toggleMidiLearn();
    void onMidiLearned(const QString& token, const QString& display);
    void unmapSelectedPad();
    void clearMidiMappings();

    QString selectedUiTheme_;
    QTabWidget* tabs_ = nullptr;

    QCheckBox* alertAudio_ = nullptr;
    QCheckBox* alertPopFront_ = nullptr;
    QCheckBox* autoOpenChart_ = nullptr;
    QComboBox* openingLayout_ = nullptr;
    QSpinBox* newsRefresh_ = nullptr;
    QLineEdit* marqueeSymbols_ = nullptr;
    QComboBox* zoneMode_ = nullptr;
    QLineEdit* zoneIana_ = nullptr;
    QLabel* zoneMessage_ = nullptr;
    QCheckBox* crashUpload_ = nullptr;
    QCheckBox* presenceEnabled_ = nullptr;
    QCheckBox* presenceContext_ = nullptr;
    QCheckBox* localFeed_ = nullptr;
    QSpinBox* localFeedPort_ = nullptr;
    QLabel* localFeedStatus_ = nullptr;
    QCheckBox* webhook_ = nullptr;
    QLineEdit* webhookUrl_ = nullptr;
    QLabel* webhookMessage_ = nullptr;

    QDoubleSpinBox* dailyLossLimit_ = nullptr;
    QCheckBox* lockout_ = nullptr;
    QCheckBox* autoFlatten_ = nullptr;
    QCheckBox* vitals_ = nullptr;
    QSpinBox* maxOrderQty_ = nullptr;
    QSpinBox* maxPositionQty_ = nullptr;
    QPlainTextEdit* commissionSchedule_ = nullptr;

    QCheckBox* soundsEnabled_ = nullptr;
    QSlider* masterVolume_ = nullptr;
    QCheckBox* ambientPersist_ = nullptr;
    QComboBox* outputDeviceCombo_ = nullptr;
    QLineEdit* soundFolder_ = nullptr;
    QTableWidget* soundTable_ = nullptr;

    SettingsSnapshot audioSnapshot_;
    SettingsSnapshot squawkSnapshot_;
    QLineEdit* filterField_ = nullptr;
    QStringList tabTitles_;
    ChartTheme themeBeforePreview_;
    bool themePreviewPending_ = false;

    QCheckBox* voiceEnabled_ = nullptr;
    QCheckBox* confirmSpoken_ = nullptr;
    QComboBox* recognition_ = nullptr;
    QComboBox* microphone_ = nullptr;
    QKeySequenceEdit* pushToTalk_ = nullptr;
    QCheckBox* tradeVerbs_ = nullptr;
    QSlider* confidence_ = nullptr;
    QCheckBox* wakeWord_ = nullptr;
    QCheckBox* assistant_ = nullptr;
    QCheckBox* squawkEnabled_ = nullptr;
    QCheckBox* squawkP0_ = nullptr;
    QCheckBox* squawkP1_ = nullptr;
    QCheckBox* squawkP2_ = nullptr;
    QSlider* rateCap_ = nullptr;
    QSlider* voiceRate_ = nullptr;
    QSlider* voiceVolume_ = nullptr;
    QComboBox* speechEngine_ = nullptr;
    QLineEdit* modelDir_ = nullptr;
    QLabel* voiceStatus_ = nullptr;
    QComboBox* theme_ = nullptr;
    QComboBox* textSize_ = nullptr;
    QCheckBox* phosphor_ = nullptr;
    QSlider* glowStrength_ = nullptr;
    ChartThemeEditor* chartThemeEditor_ = nullptr;
    QList<QPushButton*> themeFileButtons_;
    // A file answer that comes back after the dialog closed is dropped.
    bool closed_ = false;

    QTableWidget* hotkeysTable_ = nullptr;

    QCheckBox* midiListen_ = nullptr;
    QComboBox* midiDevice_ = nullptr;
    QSpinBox* midiCeiling_ = nullptr;
    QLabel* midiStatus_ = nullptr;
    QComboBox* midiCommand_ = nullptr;
    QPushButton* midiLearn_ = nullptr;
    QTableWidget* midiPads_ = nullptr;
};

} // namespace veltrane
