// The Preferences frame: tabs, the OK path and its signals, Restore Defaults, the tab
// markers and the filter.
#include "settings/SettingsDialog.h"

#include "services/SettingsBehind.h"

#include "settings/Preferences.h"
#include "ui/Prompt.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "voice/tests/SquawkTestVoice.h"

#include "GuiThreadWorkRecorder.h"
#include "IsolatedHomeFixture.h"
#include "SettingsTestApp.h"
#include "SettingsTestServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QScopeGuard>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

class SettingsDialogFrameTest : public testing_support::IsolatedHomeFixture {
protected:
    SettingsDialogFrameTest() { testing_support::settingsTestApp(); }
    void TearDown() override
    {
        prompt::setConfirmHookForTests({});
        testing_support::IsolatedHomeFixture::TearDown();
    }

    static QStringList tabTexts(const SettingsDialog& dialog)
    {
        QStringList out;
        for (int i = 0; i < dialog.tabs()->count(); ++i)
            out << dialog.tabs()->tabText(i);
        return out;
    }
    static int restoreButtonsOn(QWidget* page)
    {
        int count = 0;
        for (const QPushButton* button : page->findChildren<QPushButton*>())
            count += button->text() == QLatin1String("Restore Defaults") ? 1 : 0;
        return count;
    }
    static int visibleFormRows(QWidget* page)
    {
        int shown = 0;
        for (const QFormLayout* form : page->findChildren<QFormLayout*>()) {
            for (int row = 0; row < form->rowCount(); ++row)
                shown += form->isRowVisible(row) ? 1 : 0;
        }
        return shown;
    }

    testing_support::ScopedSettingsServices services;
};

TEST_F(SettingsDialogFrameTest, SevenTabsWithOkAndCancelOnlyAndRestoreRowsWhereTabsOwnKeys)
{
    SettingsDialog dialog;
    EXPECT_EQ(tabTexts(dialog), (QStringList{"General", "Risk", "Audio", "Voice", "Appearance", "Hotkeys", "Hardware"}));
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    const int expected[] = {1, 1, 1, 1, 1, 0, 0};
    for (int tab = 0; tab < SettingsDialog::TabCount; ++tab)
        EXPECT_EQ(restoreButtonsOn(dialog.tabs()->widget(tab)), expected[tab]) << tab;
    EXPECT_GE(dialog.minimumWidth(), 560);
    EXPECT_GE(dialog.minimumHeight(), 540);
}

// Built in another language, the dialog shows no English text that language has a
// translation for: labels, buttons, group titles and tab titles alike.
TEST_F(SettingsDialogFrameTest, BuiltInAnotherLanguageItShowsNoEnglishThatLanguageTranslates)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    for (const char* code : {"de", "es", "fr"}) {
        SCOPED_TRACE(code);
        setLanguage(QString::fromLatin1(code));
        SettingsDialog dialog;
        QStringList untranslated;
        const auto check = [&untranslated](const QString& shown) {
            const QString translated = translateOrEmpty(shown);
            if (!shown.trimmed().isEmpty() && !translated.isEmpty() && translated != shown)
                untranslated << shown;
        };
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            check(label->text());
        for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
            check(button->text());
        for (const QGroupBox* group : dialog.findChildren<QGroupBox*>())
            check(group->title());
        for (int i = 0; i < dialog.tabs()->count(); ++i)
            check(dialog.tabs()->tabText(i));
        EXPECT_TRUE(untranslated.isEmpty()) << untranslated.join(QStringLiteral(" | ")).toStdString();
    }
}

TEST_F(SettingsDialogFrameTest, OkWritesEverythingThenAnnouncesTheThemeAndThePreferencesAndCloses)
{
    SettingsDialog dialog;
    EXPECT_TRUE(dialog.selectedUiTheme().isEmpty()) << "nothing chosen before OK";
    QStringList heard;
    bool storedWhenApplied = false;
    QObject::connect(&dialog, &SettingsDialog::chartThemeChanged, [&] { heard << "theme"; });
    // Announced once handed to the settings writer: read back as set, on their way to the file.
    QObject::connect(&dialog, &SettingsDialog::preferencesApplied, [&] {
        heard << "applied";
        storedWhenApplied = settingValue(QStringLiteral("risk/daily_loss_limit")).toDouble() == 750.0
                            && settingValue(QStringLiteral("prefs/news_refresh_secs")).toInt() == 90;
    });
    dialog.setThemeName(QStringLiteral("light"));
    dialog.dailyLossLimitBox()->setValue(750);
    dialog.newsRefreshBox()->setValue(90);
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(heard, (QStringList{"theme", "applied"}));
    EXPECT_TRUE(storedWhenApplied);
    EXPECT_EQ(dialog.selectedUiTheme(), QStringLiteral("Light"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(services->midiLearningStops, 1) << "closing leaves the MIDI learn mode";
}

// OK stores every tab by the settings writer: the file is written off the GUI thread and
// holds the choices once the writer lands them.
TEST_F(SettingsDialogFrameTest, OkWritesNoSettingsFileOnTheGuiThread)
{
    testing_support::TestSettings().setValue(QStringLiteral("risk/daily_loss_limit"), 100.0);
    testing_support::TestSettings().sync();
    SettingsDialog dialog;
    dialog.dailyLossLimitBox()->setValue(750);
    dialog.newsRefreshBox()->setValue(90);
    {
        const testing_support::FileCallRecorder recorder;
        dialog.onAccept();
        EXPECT_EQ(recorder.callsOn(QFileInfo(testing_support::TestSettings().fileName()).absolutePath().toUtf8()), 0)
            << "OK wrote the settings file on the GUI thread";
    }
    waitForSettingsBehind();
    testing_support::TestSettings settings;
    EXPECT_EQ(settings.value(QStringLiteral("risk/daily_loss_limit")).toDouble(), 750.0);
    EXPECT_EQ(settings.value(QStringLiteral("prefs/news_refresh_secs")).toInt(), 90);
}

TEST_F(SettingsDialogFrameTest, CancelWritesNothingAndAnnouncesNothing)
{
    SettingsDialog dialog;
    int heard = 0;
    QObject::connect(&dialog, &SettingsDialog::chartThemeChanged, [&] { ++heard; });
    QObject::connect(&dialog, &SettingsDialog::preferencesApplied, [&] { ++heard; });
    dialog.dailyLossLimitBox()->setValue(750);
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(heard, 0);
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().contains(QStringLiteral("risk/daily_loss_limit")));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(SettingsDialogFrameTest, RestoringOneTabResetsItsKeysOnlyAndLeavesOtherTabsEdits)
{
    testing_support::TestSettings settings;
    settings.setValue(QStringLiteral("risk/daily_loss_limit"), 4242.0);
    settings.setValue(QStringLiteral("risk/max_order_qty"), 7);
    settings.setValue(QStringLiteral("telemetry/crashUploadEnabled"), true);
    settings.setValue(QStringLiteral("prefs/news_refresh_secs"), 300);
    SettingsDialog dialog;
    EXPECT_EQ(dialog.dailyLossLimitBox()->value(), 4242.0);
    dialog.marqueeSymbolsEdit()->setText(QStringLiteral("CL"));

    int applied = 0;
    QObject::connect(&dialog, &SettingsDialog::preferencesApplied, [&] { ++applied; });
    dialog.restoreTabDefaults(SettingsDialog::RiskTab);
    waitForSettingsBehind();
    settings.sync();
    EXPECT_EQ(dialog.dailyLossLimitBox()->value(), 500.0);
    EXPECT_EQ(dialog.maxOrderQtyBox()->text(), QStringLiteral("off"));
    EXPECT_FALSE(settings.contains(QStringLiteral("risk/daily_loss_limit")));
    EXPECT_FALSE(settings.contains(QStringLiteral("risk/max_order_qty")));
    EXPECT_EQ(dialog.marqueeSymbolsEdit()->text(), QStringLiteral("CL")) << "another tab's edit stays";
    EXPECT_EQ(settings.value(QStringLiteral("prefs/news_refresh_secs")).toInt(), 300);
    EXPECT_EQ(applied, 0) << "only the Voice tab tells the shell at once";

    dialog.restoreTabDefaults(SettingsDialog::GeneralTab);
    waitForSettingsBehind();
    settings.sync();
    EXPECT_FALSE(settings.contains(QStringLiteral("prefs/news_refresh_secs")));
    EXPECT_TRUE(settings.value(QStringLiteral("telemetry/crashUploadEnabled")).toBool())
        << "the crash-report choice is not the General tab's to reset";
    EXPECT_EQ(dialog.newsRefreshBox()->value(), 60);

    writeSettingBehind(QStringLiteral("squawk/voice"), QStringLiteral("sapi"));
    dialog.restoreTabDefaults(SettingsDialog::VoiceTab);
    EXPECT_EQ(applied, 1);
    waitForSettingsBehind();
    settings.sync();
    EXPECT_FALSE(settings.contains(QStringLiteral("squawk/voice")));
}

TEST_F(SettingsDialogFrameTest, TabsWithoutKeysHaveNothingToRestore)
{
    testing_support::TestSettings settings;
    settings.setValue(QStringLiteral("hotkeys/app.preferences"), QStringLiteral("Ctrl+P"));
    settings.setValue(QStringLiteral("risk/max_order_qty"), 3);
    SettingsDialog dialog;
    for (const int tab : {int(SettingsDialog::HotkeysTab), int(SettingsDialog::HardwareTab), 7, -1}) {
        SCOPED_TRACE(tab);
        EXPECT_TRUE(settingsKeysOfTab(tab).isEmpty());
        dialog.restoreTabDefaults(tab);
    }
    // Anything a restore handed to the settings writer is in the file, and read again.
    waitForSettingsBehind();
    settings.sync();
    EXPECT_EQ(settings.allKeys().size(), 2);
}

TEST_F(SettingsDialogFrameTest, RestoreAsksFirstAndCancelKeepsTheTab)
{
    testing_support::TestSettings().setValue(QStringLiteral("risk/max_order_qty"), 3);
    SettingsDialog dialog;
    QStringList asked;
    bool answer = false;
    prompt::setConfirmHookForTests([&](const QString& title, const QString& text) {
        asked << title << text;
        return answer;
    });
    dialog.confirmRestoreTabDefaults(SettingsDialog::RiskTab, QStringLiteral("Risk"));
    EXPECT_EQ(asked, (QStringList{"Restore Defaults",
                                  "Reset every setting on the Risk tab to its factory value? Other tabs are untouched."}));
    waitForSettingsBehind();
    EXPECT_TRUE(testing_support::TestSettings().contains(QStringLiteral("risk/max_order_qty")));
    answer = true;
    dialog.confirmRestoreTabDefaults(SettingsDialog::RiskTab, QStringLiteral("Risk"));
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().contains(QStringLiteral("risk/max_order_qty")));
}

TEST_F(SettingsDialogFrameTest, MarkersShowTheTabsWhoseOwnKeysDifferFromTheirDefaults)
{
    const struct {
        const char* name;
        const char* key;
        QVariant value;
        int markedTab;  // -1: none
    } cases[] = {
        {"nothing stored", nullptr, {}, -1},
        {"a risk key at its default", "risk/daily_loss_limit", 500.0, -1},
        {"a risk key changed", "risk/daily_loss_limit", 4242.0, SettingsDialog::RiskTab},
        {"a general key changed", "prefs/news_refresh_secs", 120, SettingsDialog::GeneralTab},
        {"a key no tab owns", "voice/input_device", QStringLiteral("USB"), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestSettings().clear();
        if (c.key)
            testing_support::TestSettings().setValue(QLatin1String(c.key), c.value);
        SettingsDialog dialog;
        for (int tab = 0; tab < SettingsDialog::TabCount; ++tab)
            EXPECT_EQ(!dialog.tabs()->tabIcon(tab).isNull(), tab == c.markedTab) << tab;
    }

    testing_support::TestSettings().clear();
    SettingsDialog dialog;
    dialog.maxPositionQtyBox()->setValue(4);
    dialog.onAccept();
    EXPECT_FALSE(dialog.tabs()->tabIcon(SettingsDialog::RiskTab).isNull()) << "OK marks what it stored";
    const QImage marker = dialog.tabs()->tabIcon(SettingsDialog::RiskTab).pixmap(10, 10).toImage();
    EXPECT_EQ(marker.pixelColor(5, 5).rgb(), uiPalette().accent.rgb()) << "an accent dot in the middle";
    EXPECT_EQ(marker.pixelColor(0, 0).alpha(), 0) << "transparent around it";
    dialog.restoreTabDefaults(SettingsDialog::RiskTab);
    EXPECT_TRUE(dialog.tabs()->tabIcon(SettingsDialog::RiskTab).isNull());
}

TEST_F(SettingsDialogFrameTest, FilterKeepsMatchingRowsCountsThemPerTabAndDisablesTheRest)
{
    SettingsDialog dialog;
    QWidget* risk = dialog.tabs()->widget(SettingsDialog::RiskTab);
    QWidget* general = dialog.tabs()->widget(SettingsDialog::GeneralTab);
    const int riskRows = visibleFormRows(risk);
    dialog.tabs()->setCurrentIndex(SettingsDialog::AudioTab);

    dialog.filterField()->setText(QStringLiteral("  max order "));
    EXPECT_EQ(dialog.tabs()->tabText(SettingsDialog::RiskTab), QStringLiteral("Risk (1)"));
    EXPECT_TRUE(dialog.tabs()->isTabEnabled(SettingsDialog::RiskTab));
    EXPECT_FALSE(dialog.tabs()->isTabEnabled(SettingsDialog::GeneralTab));
    EXPECT_EQ(dialog.tabs()->currentIndex(), int(SettingsDialog::RiskTab)) << "lands on an enabled tab";
    EXPECT_EQ(visibleFormRows(risk), 1);

    dialog.filterField()->setText(QStringLiteral("Order filled"));
    EXPECT_EQ(dialog.tabs()->tabText(SettingsDialog::AudioTab), QStringLiteral("Audio (1)")) << "table rows count";

    dialog.filterField()->setText(QStringLiteral("zzzz-no-such-setting"));
    EXPECT_EQ(visibleFormRows(risk) + visibleFormRows(general), 0);
    for (int tab = 0; tab < SettingsDialog::TabCount; ++tab)
        EXPECT_FALSE(dialog.tabs()->isTabEnabled(tab)) << tab;

    dialog.filterField()->clear();
    EXPECT_EQ(visibleFormRows(risk), riskRows);
    for (int tab = 0; tab < SettingsDialog::TabCount; ++tab) {
        EXPECT_TRUE(dialog.tabs()->isTabEnabled(tab)) << tab;
        EXPECT_FALSE(dialog.tabs()->tabText(tab).contains(QLatin1Char('('))) << tab;
    }
}

TEST_F(SettingsDialogFrameTest, CancelAfterAVoiceTestAndAVoiceRestorePutsTheSquawkGroupBack)
{
    testing_support::SquawkTestRig squawk;
    testing_support::TestSettings settings;
    settings.setValue(QStringLiteral("squawk/voice"), QStringLiteral("neural"));
    settings.setValue(QStringLiteral("squawk/voice_rate"), 3);
    settings.setValue(QStringLiteral("voice/enabled"), false);
    SettingsDialog dialog;
    auto* engine = dialog.findChild<QComboBox*>(QStringLiteral("squawkSpeechEngine"));
    engine->setCurrentIndex(engine->findData(QStringLiteral("sapi")));
    dialog.onTestVoice();
    squawk.voice->finish();
    settings.setValue(QStringLiteral("squawk/p1_debounce_ms"), 10);  // stored after the snapshot
    dialog.restoreTabDefaults(SettingsDialog::VoiceTab);
    waitForSettingsBehind();
    settings.sync();
    EXPECT_FALSE(settings.contains(QStringLiteral("squawk/voice")));
    dialog.reject();
    waitForSettingsBehind();
    settings.sync();
    EXPECT_EQ(settings.value(QStringLiteral("squawk/voice")).toString(), QStringLiteral("neural"));
    EXPECT_EQ(settings.value(QStringLiteral("squawk/voice_rate")).toInt(), 3);
    EXPECT_FALSE(settings.contains(QStringLiteral("squawk/p1_debounce_ms"))) << "keys the snapshot lacks go";
    EXPECT_FALSE(settings.contains(QStringLiteral("voice/enabled"))) << "the voice keys stay restored";
}

} // namespace
} // namespace veltrane
