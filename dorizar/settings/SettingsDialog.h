// The Preferences dialog: one tab per page, the theme chosen on its pages, and the
// signals its owner applies. The pages' own controls come with the settings area.
#pragma once

#include "ui/ChartTheme.h"

#include <QDialog>
#include <QString>
#include <QVariant>

#include <optional>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace veltrane {

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SettingsDialog(QWidget* parent = nullptr);

    QTabWidget* tabs() const { return tabs_; }

    // "Light" or "Dark", as chosen on the Appearance page.
    QString themeName() const;
    void setThemeName(const QString& name);

    // The chart theme id chosen on the Appearance page ("custom" only while a stored
    // custom theme is the choice).
    QString chartThemeId() const;
    void setChartThemeId(const QString& id);

    // Apply, then close; an unknown custom zone keeps the dialog open and writes nothing.
    void applyAndAccept();

    QComboBox* displayZoneModeBox() const { return zoneMode_; }
    QLineEdit* displayZoneIanaEdit() const { return zoneIana_; }
    QLabel* displayZoneMessage() const { return zoneMessage_; }

    QCheckBox* presenceEnabledBox() const { return presenceEnabled_; }
    QCheckBox* presenceContextBox() const { return presenceContext_; }
    QCheckBox* vitalsEnabledBox() const { return vitalsEnabled_; }

    // Voice page: "System default" and the capture devices; the data is the stored name.
    QComboBox* microphoneBox() const { return microphone_; }

signals:
    // After Apply or OK, and after a tab's defaults are restored.
    void preferencesApplied();
    // The chart theme chosen; the owner hands it to the charts that follow the shell.
    void chartThemeChanged(const veltrane::ChartTheme& theme);

private slots:
    void onApplyClicked();

private:
    void addPresenceOptions(QWidget* page);
    // The squawk's speech engine and voice, named, with a button that says a line through it now.
    void addSquawkVoiceTest(QWidget* page);
    void saveSquawkVoice() const;
    // A cancelled dialog puts back what a voice test or a cue preview stored ahead of OK.
    void revertTriedSettings();
    // Audio page: the sound folder and a preview button per cue.
    void addSoundFolderAndPreviews(QWidget* page);
    void saveSoundFolder() const;
    void previewSoundEvent(int event);
    void addDisplayZoneChoice(QFormLayout* form, QWidget* page);
    // False (with the message shown on General) while the custom zone is unknown.
    bool checkDisplayZone();
    void saveDisplayZone() const;
    void savePresence() const;
    void addRiskOptions(QWidget* page);
    void saveRiskOptions() const;
    void addMicrophoneChoice(QWidget* page);
    void saveMicrophone() const;
    void addChartThemeChoice(QFormLayout* form, QWidget* page);
    // Stores a changed choice and announces the theme it resolves to.
    void saveChartTheme();

    QTabWidget* tabs_ = nullptr;
    QComboBox* theme_ = nullptr;
    QComboBox* chartTheme_ = nullptr;
    QCheckBox* presenceEnabled_ = nullptr;
    QCheckBox* presenceContext_ = nullptr;
    QCheckBox* vitalsEnabled_ = nullptr;
    QComboBox* zoneMode_ = nullptr;
    QLineEdit* zoneIana_ = nullptr;
    QLabel* zoneMessage_ = nullptr;
    QComboBox* microphone_ = nullptr;
    QComboBox* speechEngine_ = nullptr;
    // The stored speech engine before the first test (invalid: none stored); empty when no test ran.
    std::optional<QVariant> squawkVoiceBeforeTest_;
    QLineEdit* soundFolder_ = nullptr;
    std::optional<QVariant> soundFolderBeforePreview_;
};

} // namespace veltrane
