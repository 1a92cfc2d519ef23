// The Voice page: its four groups load from the store with their defaults, OK stores them,
// and the squawk group's values are bounded and trimmed.
#include "settings/SettingsDialog.h"

#include "services/SettingsBehind.h"
#include "voice/tests/SquawkTestVoice.h"

#include "IsolatedHomeFixture.h"
#include "SettingsTestApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QSemaphore>
#include <QSettings>
#include <QSlider>
#include <QStandardItemModel>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Widgets are found by visible text or object name and results are read from the settings file, so
// a changed label or object name in the dialog has to be changed here too.
class SettingsDialogVoiceTabTest : public testing_support::IsolatedHomeFixture {
protected:
    // No widget may be built before a QApplication exists. The fixture's constructor runs ahead of
    // each test body, and later tests get the application the first one made.
    SettingsDialogVoiceTabTest() { testing_support::settingsTestApp(); }

    // Matches the beginning of the label, so the text after it may change freely. The first match
    // wins, which means a prefix has to be long enough to fit one box; null means no box fits.
    static QCheckBox* check(const SettingsDialog& dialog, const QString& startsWith)
    {
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
            if (box->text().startsWith(startsWith))
                return box;
        }
        return nullptr;
    }
    template <typename T>
    static T* named(const SettingsDialog& dialog, const char* name)
    {
        return dialog.findChild<T*>(QString::fromLatin1(name));
    }
    // What is in the file once every change handed to the settings writer has landed.
    static QVariant stored(const char* key)
    {
        // Writes land in the background, so a read without this wait could still see the value
        // from before the change.
        waitForSettingsBehind();
        return testing_support::TestSettings().value(QLatin1String(key));
    }
};

TEST_F(SettingsDialogVoiceTabTest, TheFourGroupsShowTheirDefaultsWithLocalRecognitionUnavailableHere)
{
    SettingsDialog dialog;
    QStringList groups;
    // Searches the Voice page alone, since other pages have group boxes of their own. The
    // comparison below also fixes the order of the groups.
    for (const QGroupBox* group : dialog.tabs()->widget(SettingsDialog::VoiceTab)->findChildren<QGroupBox*>())
        groups << group->title();
    EXPECT_EQ(groups, (QStringList{"Voice commands (push-to-talk)", "Hands-free (wake word)",
                                   "Voice assistant (AI co-pilot)", "Squawk callouts"}));
    EXPECT_TRUE(check(dialog, QStringLiteral("Enable voice commands"))->isChecked());
    EXPECT_TRUE(check(dialog, QStringLiteral("Speak a confirmation"))->isChecked());
    EXPECT_FALSE(check(dialog, QStringLiteral("Allow trade verbs"))->isChecked());
    EXPECT_FALSE(check(dialog, QStringLiteral("Enable the AI co-pilot"))->isChecked());

    // A test run is headless: the recognizer helper is never started.
    auto* recognition = named<QComboBox>(dialog, "voiceRecognition");
    ASSERT_NE(recognition, nullptr);
    EXPECT_EQ(recognition->currentData().toString(), QStringLiteral("sapi"));
    const int local = recognition->findData(QStringLiteral("local"));
    // findData gives -1 for a missing entry, so the exact index proves both that the local choice
    // is listed and that it comes second.
    ASSERT_EQ(local, 1);
    // A combo box has no getter for whether one entry is enabled; the flag sits on the item in its
    // standard model, hence the cast.
    EXPECT_FALSE(qobject_cast<QStandardItemModel*>(recognition->model())->item(local)->isEnabled());
    EXPECT_TRUE(recognition->itemData(local, Qt::ToolTipRole).toString().startsWith(
        QStringLiteral("Local transcription unavailable: ")));
    QCheckBox* wake = check(dialog, QStringLiteral("Listen for \"Hey Veltrane\" without holding a key"));
    ASSERT_NE(wake, nullptr);
    EXPECT_FALSE(wake->isEnabled());
    EXPECT_TRUE(wake->toolTip().startsWith(QStringLiteral("Hands-free needs local transcription: ")));

    EXPECT_EQ(named<QKeySequenceEdit>(dialog, "voicePushToTalk")->keySequence().toString(), QStringLiteral("Shift+9"));
    EXPECT_EQ(named<QSlider>(dialog, "voiceConfidence")->value(), 35);

    EXPECT_FALSE(check(dialog, QStringLiteral("Speak market callouts"))->isChecked());
    EXPECT_TRUE(check(dialog, QStringLiteral("Trade callouts"))->isChecked());
    EXPECT_TRUE(check(dialog, QStringLiteral("Market callouts"))->isChecked());
    EXPECT_TRUE(check(dialog, QStringLiteral("Session marks"))->isChecked());
    EXPECT_EQ(named<QSlider>(dialog, "squawkRateCap")->value(), 2500);
    EXPECT_EQ(named<QComboBox>(dialog, "squawkSpeechEngine")->currentData().toString(), QStringLiteral("auto"));
    auto* modelDir = named<QLineEdit>(dialog, "squawkModelDir");
    EXPECT_TRUE(modelDir->text().isEmpty());
    EXPECT_TRUE(modelDir->placeholderText().startsWith(QStringLiteral("(auto: ")));
}

// No widget is touched between loading and OK, so a difference between the seeded value and the
// stored one comes from the dialog's own load and save. A QSlider holds whole numbers, and 0.29 *
// 100 in double lies just under 29, so a conversion that truncates would turn the threshold into
// 0.28.
TEST_F(SettingsDialogVoiceTabTest, OkStoresTheStoredValuesBackAndMendsWhatTheTabCannotShow)
{
    const struct {
        const char* name;
        const char* key;
        QVariant seeded;
        QVariant afterOk;
    } cases[] = {
        {"a threshold comes back as it was", "voice/confidence_threshold", 0.29, 0.29},
        {"an unknown recognizer is stored as grammar", "voice/engine", QStringLiteral("whisper"), QStringLiteral("sapi")},
        {"local without a recognizer is stored as grammar", "voice/engine", QStringLiteral("local"),
         QStringLiteral("sapi")},
        {"a typed key in native form is stored portable", "voice/push_to_talk_key", QStringLiteral("ctrl+f5"),
         QStringLiteral("Ctrl+F5")},
        {"a spacing below the slider is stored at its end", "squawk/p1_rate_cap_ms", 500, 1000},
        {"a pace past the slider is stored at its end", "squawk/voice_rate", 40, 10},
        {"an unknown speech engine is stored as Auto", "squawk/voice", QStringLiteral("bogus"), QStringLiteral("auto")},
        {"the wake word stays as stored while it cannot be changed", "voice/wake_word_enabled", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The OK of the row before has written settings of its own. Clearing them leaves the
        // seeded key as the sole stored value, which matters most for the two rows that share
        // voice/engine.
        testing_support::TestSettings().clear();
        testing_support::TestSettings().setValue(QLatin1String(c.key), c.seeded);
        // Built after the seed because the dialog takes its values from the store when it is
        // constructed.
        SettingsDialog dialog;
        dialog.onAccept();
        // Compared as text, so a number or a bool that the file hands back as a string still
        // matches its row.
        EXPECT_EQ(stored(c.key).toString(), c.afterOk.toString());
    }
}

TEST_F(SettingsDialogVoiceTabTest, AClearedKeyStoresShiftNineAndTheModelFolderIsTrimmed)
{
    testing_support::TestSettings().setValue(QStringLiteral("voice/push_to_talk_key"), QStringLiteral("F6"));
    SettingsDialog dialog;
    auto* key = named<QKeySequenceEdit>(dialog, "voicePushToTalk");
    EXPECT_EQ(key->keySequence().toString(), QStringLiteral("F6"));
    // Leaves an empty key sequence. The expected result is the default Shift+9, not the F6 that
    // was stored before.
    key->clear();
    named<QLineEdit>(dialog, "squawkModelDir")->setText(QStringLiteral("  /models/vits  "));
    check(dialog, QStringLiteral("Allow trade verbs"))->setChecked(true);
    dialog.onAccept();
    EXPECT_EQ(stored("voice/push_to_talk_key").toString(), QStringLiteral("Shift+9"));
    EXPECT_EQ(stored("squawk/model_dir").toString(), QStringLiteral("/models/vits"));
    EXPECT_TRUE(stored("voice/trade_verbs_enabled").toBool());
    EXPECT_EQ(stored("voice/input_device").toString(), QString()) << "system default is stored empty";
}

TEST_F(SettingsDialogVoiceTabTest, ATestSpeaksWithTheCallOutsOffAndCancelTakesTheFirstTestsValuesBack)
{
    testing_support::SquawkTestRig squawk;
    testing_support::TestSettings().setValue(QStringLiteral("squawk/enabled"), true);
    testing_support::TestSettings().setValue(QStringLiteral("squawk/voice"), QStringLiteral("neural"));
    SettingsDialog dialog;
    // Changes the widget alone; the store still says true until the voice test below writes the
    // group.
    check(dialog, QStringLiteral("Speak market callouts"))->setChecked(false);
    auto* engine = named<QComboBox>(dialog, "squawkSpeechEngine");
    engine->setCurrentIndex(engine->findData(QStringLiteral("sapi")));
    dialog.onTestVoice();
    ASSERT_EQ(squawk.voice->lines.size(), 1) << "the test ignores the call-out switch";
    squawk.voice->finish();
    // The voice test has stored the page's squawk values without an OK, which is why Cancel needs
    // something to take back.
    EXPECT_FALSE(stored("squawk/enabled").toBool());
    // The second test tells one snapshot from two. The stored engine goes neural, sapi, auto;
    // values saved again at this point would bring back sapi on Cancel, while those saved before
    // the first test bring back neural.
    engine->setCurrentIndex(engine->findData(QStringLiteral("auto")));
    dialog.onTestVoice();
    squawk.voice->finish();
    EXPECT_EQ(stored("squawk/voice").toString(), QStringLiteral("auto"));
    // Cancel has to write the old values itself, because both tests have already replaced them in
    // the store.
    dialog.reject();
    EXPECT_TRUE(stored("squawk/enabled").toBool());
    EXPECT_EQ(stored("squawk/voice").toString(), QStringLiteral("neural")) << "what was stored before the first test";
    EXPECT_FALSE(testing_support::TestSettings().contains(QStringLiteral("voice/enabled"))) << "nothing of the voice groups before OK";
}

TEST_F(SettingsDialogVoiceTabTest, TheTradersChoiceLandsAfterAFirstStartSeedStillOnItsWay)
{
    // The writer is held before the shell's first-start seed until the trader has chosen.
    QSemaphore gate;
    // The callback blocks on the gate, so the seed written next waits behind this entry. The gate
    // is captured by reference and has to outlive the callback.
    writeSettingsBehind({{QStringLiteral("test/hold"), 1}}, [&gate](bool) { gate.acquire(); });
    writeSettingsBehind({{QStringLiteral("voice/enabled"), true}, {QStringLiteral("voice/assistant_enabled"), true},
                         {QStringLiteral("squawk/enabled"), true}});
    SettingsDialog dialog;
    EXPECT_TRUE(check(dialog, QStringLiteral("Enable voice commands"))->isChecked()) << "the seed on its way shows";
    // This check carries the proof: callouts are off by default, so the box is ticked only if the
    // dialog saw the waiting seed. Voice commands are on by default and would show ticked either
    // way.
    EXPECT_TRUE(check(dialog, QStringLiteral("Speak market callouts"))->isChecked());
    check(dialog, QStringLiteral("Enable voice commands"))->setChecked(false);
    check(dialog, QStringLiteral("Enable the AI co-pilot"))->setChecked(false);
    check(dialog, QStringLiteral("Speak market callouts"))->setChecked(false);
    // The choice is queued while the seed is still held, so both are waiting for the same keys and
    // the later one has to win.
    dialog.onAccept();
    // Must come before the first call of stored(), which waits for the writer; with the gate still
    // shut that wait would never end.
    gate.release();
    for (const char* key : {"voice/enabled", "voice/assistant_enabled", "squawk/enabled"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(stored(key).toBool()) << "the choice is what the file keeps";
        // The value the program reads through settingValue has to agree with the file once the
        // queue is empty.
        EXPECT_FALSE(settingValue(QLatin1String(key)).toBool());
    }
}

} // namespace
} // namespace veltrane
