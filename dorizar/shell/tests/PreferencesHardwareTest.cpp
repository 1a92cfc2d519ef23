// The Preferences dialog's Hardware tab over the real MIDI deck and a fake input: devices,
// listening, the hold ceiling, learning pads, the dead-man line and clearing.
#include "MidiDeckFixture.h"

#include "settings/SettingsDialog.h"
#include "shell/ShellSettingsServices.h"
#include "ui/Prompt.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

constexpr char kPads[] = "Pads";

class PreferencesHardwareTest : public testing_support::MidiDeckFixture {
protected:
    void SetUp() override
    {
        MidiDeckFixture::SetUp();
        // Done before a test builds its dialog.
        installShellSettingsServices();
    }
    void TearDown() override
    {
        // The hooks capture locals of the test body by reference, so one left installed would
        // reach into a finished test.
        prompt::setConfirmHookForTests({});
        // The translation test ends in Arabic, while the other tests compare English text.
        setLanguage(QStringLiteral("en"));
        MidiDeckFixture::TearDown();
    }

    // A deck listening on "Pads" with the fake input delivering to it.
    void listenOnPads()
    {
        input->names = {QString::fromLatin1(kPads)};
        deck()->setEnabled(true);
        deck()->setDevice(QString::fromLatin1(kPads));
        deck()->openDevice();
        ASSERT_TRUE(deck()->isOpen());
    }
    // Feeds one raw MIDI message and drains the queue at once, so its effects can be checked on
    // return. The high half of the status byte is the kind (0x90 note on, 0x80 note off, 0xB0
    // control change), the low half the channel counted from 0.
    void press(uint8_t status, uint8_t number, uint8_t value)
    {
        deck()->enqueueEvent(status, number, value);
        deck()->drainNow();
    }
    // Takes the first check box found on the Hardware tab, so it depends on the listen box coming
    // before others there. Null when the tab has none.
    static QCheckBox* listenBox(const SettingsDialog& dialog)
    {
        for (QCheckBox* box : dialog.tabs()->widget(SettingsDialog::HardwareTab)->findChildren<QCheckBox*>())
            return box;
        return nullptr;
    }
    // An id that is not offered gives index -1, which leaves the box with nothing selected.
    static void chooseCommand(SettingsDialog& dialog, const QString& id)
    {
        dialog.midiCommandBox()->setCurrentIndex(dialog.midiCommandBox()->findData(id));
    }
    // Parses the deck's file rather than asking the deck, so a change that stayed in memory shows
    // up as missing. Bytes that do not parse give an empty object, and lookups then return their
    // defaults.
    QJsonObject deckFileJson() const { return QJsonDocument::fromJson(deckFileBytes()).object(); }
};

TEST_F(PreferencesHardwareTest, TheDeviceListSaysWhenThereIsNoneAndKeepsAnUnpluggedChoiceOnTop)
{
    {
        // This dialog is gone before the fake input gets its names, so the second one builds its
        // list from the new devices.
        SettingsDialog dialog;
        QComboBox* devices = dialog.midiDeviceBox();
        EXPECT_FALSE(devices->isEnabled());
        ASSERT_EQ(devices->count(), 1);
        EXPECT_EQ(devices->itemText(0), QStringLiteral("No MIDI input devices detected"));
        EXPECT_EQ(devices->itemData(0).toString(), QString());
        EXPECT_EQ(dialog.midiStatusLabel()->text(),
                  QStringLiteral("Not listening — MIDI input is off.  No dead-man pad mapped — order pads stay inert "
                                 "until one is."));
    }
    input->names = {QStringLiteral("Keys"), QStringLiteral("Drums")};
    // The stored choice is not among the fake's names. The list is therefore that choice plus the
    // two present devices, three rows with the missing one first and selected.
    deck()->setDevice(QStringLiteral("Desk Pads"));
    SettingsDialog dialog;
    QComboBox* devices = dialog.midiDeviceBox();
    EXPECT_TRUE(devices->isEnabled());
    ASSERT_EQ(devices->count(), 3);
    EXPECT_EQ(devices->currentIndex(), 0);
    EXPECT_EQ(devices->itemText(0), QStringLiteral("Desk Pads  (not connected)"));
    // Row 0 is the unplugged "Desk Pads", row 1 "Keys" and row 2 "Drums". The choice reaches the
    // deck and its file without OK.
    devices->setCurrentIndex(2);
    EXPECT_EQ(deck()->device(), QStringLiteral("Drums"));
    EXPECT_EQ(deckFileJson().value(QStringLiteral("device")).toString(), QStringLiteral("Drums")) << "saved at once";
}

TEST_F(PreferencesHardwareTest, UntickingListenClosesTheDeviceStoresTheFlagAndSaysWhy)
{
    listenOnPads();
    SettingsDialog dialog;
    QCheckBox* listen = listenBox(dialog);
    ASSERT_NE(listen, nullptr);
    EXPECT_TRUE(listen->isChecked());
    EXPECT_TRUE(dialog.midiStatusLabel()->text().startsWith(QStringLiteral("Listening on \"Pads\".")));
    listen->setChecked(false);
    EXPECT_FALSE(deck()->isOpen());
    // The fallback is true, so a file without the flag would fail here; false proves that it was
    // written.
    EXPECT_FALSE(deckFileJson().value(QStringLiteral("enabled")).toBool(true));
    EXPECT_TRUE(dialog.midiStatusLabel()->text().startsWith(QStringLiteral("Not listening — MIDI input is off.  ")));
    // Ticking again reopens the device with no new choice, so unticking must have kept the
    // selected name.
    listen->setChecked(true);
    EXPECT_TRUE(deck()->isOpen());
}

TEST_F(PreferencesHardwareTest, TheCeilingIsStoredInWholeSecondsAndShownAgain)
{
    {
        SettingsDialog dialog;
        auto* ceiling = dialog.findChild<QSpinBox*>(QStringLiteral("midiCeiling"));
        ASSERT_NE(ceiling, nullptr);
        EXPECT_EQ(ceiling->value(), 30);
        // The box counts seconds and the deck milliseconds: 45 becomes 45000. The dialog is then
        // destroyed without OK, so the value must have been handed over as it changed.
        ceiling->setValue(45);
    }
    EXPECT_EQ(deck()->holdCeilingMs(), 45000);
    EXPECT_EQ(deckFileJson().value(QStringLiteral("holdCeilingMs")).toInt(), 45000);
    // Reads the way back: 45000 ms has to show as 45.
    SettingsDialog reopened;
    EXPECT_EQ(reopened.findChild<QSpinBox*>(QStringLiteral("midiCeiling"))->value(), 45);
}

TEST_F(PreferencesHardwareTest, LearningNeedsAnOpenDeviceAndASecondClickCancelsIt)
{
    {
        SettingsDialog dialog;
        // With no open device the click is refused. The button keeps its caption, and the reason
        // replaces the whole status line, including the sentence about the dead-man pad.
        dialog.midiLearnButton()->click();
        EXPECT_EQ(dialog.midiLearnButton()->text(), QStringLiteral("Learn pad…"));
        EXPECT_EQ(dialog.midiStatusLabel()->text(), QStringLiteral("Not listening — MIDI input is off."));
        EXPECT_FALSE(deck()->learning());
    }
    listenOnPads();
    ASSERT_TRUE(deck()->bindDeadMan(note(0, 36)));
    // Note on, channel 0, note 36 is the pad bound above; holding it gives the learn something to
    // release.
    press(0x90, 36, 100);
    ASSERT_TRUE(deck()->deadManHeld());
    SettingsDialog dialog;
    dialog.midiLearnButton()->click();
    EXPECT_FALSE(deck()->deadManHeld()) << "learning lets the dead-man go";
    EXPECT_TRUE(deck()->learning());
    EXPECT_EQ(dialog.midiLearnButton()->text(), QStringLiteral("Press a pad…  (cancel)"));
    dialog.midiLearnButton()->click();
    EXPECT_FALSE(deck()->learning());
    EXPECT_EQ(dialog.midiLearnButton()->text(), QStringLiteral("Learn pad…"));
    // The one binding is the dead-man made before the dialog opened.
    EXPECT_EQ(deck()->bindings().size(), 1) << "nothing bound";

    dialog.midiLearnButton()->click();
    // Rejected in the middle of a learn: without the cancel, the deck would take the next pad
    // press for a dialog that has closed.
    dialog.reject();
    EXPECT_FALSE(deck()->learning()) << "closing the dialog ends the learn";
}

TEST_F(PreferencesHardwareTest, TheDeadManMustBeAPadAndALearnedPadMovesToItsNewCommand)
{
    ProbeCommand first(QStringLiteral("view.probeFirst"));
    ProbeCommand second(QStringLiteral("view.probeSecond"));
    listenOnPads();
    SettingsDialog dialog;
    // The entry with empty data stands for the dead-man and is current in a new dialog, which is
    // why the first two learns below choose no command.
    EXPECT_EQ(dialog.midiCommandBox()->itemData(0).toString(), QString());
    EXPECT_EQ(dialog.midiCommandBox()->findData(QStringLiteral("trade.arm")), -1) << "no pad can arm";

    dialog.midiLearnButton()->click();
    // The value 10 puts the knob below the middle; the rise to 100 then counts as its press and is
    // refused for the dead-man.
    press(0xB0, 7, 10);
    press(0xB0, 7, 100);  // a knob rising past the middle is its press
    EXPECT_TRUE(dialog.midiStatusLabel()->text().startsWith(QStringLiteral("the dead-man has to be a pad")));
    EXPECT_TRUE(deck()->bindings().isEmpty());

    // During a learn this click would cancel it. That it starts one shows that the refused learn
    // had ended.
    dialog.midiLearnButton()->click();
    press(0x90, 36, 100);
    ASSERT_EQ(dialog.midiPadTable()->rowCount(), 1);
    EXPECT_EQ(dialog.midiPadTable()->item(0, 1)->text(), QStringLiteral("DEAD-MAN"));
    EXPECT_EQ(dialog.midiPadTable()->item(0, 1)->foreground().color(), uiPalette().accent);
    EXPECT_EQ(dialog.midiPadTable()->item(0, 2)->text(), QStringLiteral("hold to enable order pads"));

    // Both rounds learn the same note 40. The second has to take the pad away from the first
    // command instead of adding a row.
    for (const QString& id : {first.id, second.id}) {
        chooseCommand(dialog, id);
        dialog.midiLearnButton()->click();
        press(0x90, 40, 100);
        // The pad is let go between the rounds, so the second learn gets a new press.
        press(0x80, 40, 0);
    }
    // The dead-man row and one row for note 40.
    ASSERT_EQ(dialog.midiPadTable()->rowCount(), 2) << "one row for the re-learned pad";
    EXPECT_EQ(dialog.midiPadTable()->item(1, 2)->text(), QStringLiteral("Probe: view.probeSecond"));
    // The row carries its signal as text, with the channel counted from 1: status 0x90 is channel
    // 0 and becomes "note:1:40".
    EXPECT_EQ(dialog.midiPadTable()->item(1, 0)->data(Qt::UserRole).toString(), QStringLiteral("note:1:40"));

    dialog.midiPadTable()->selectRow(1);
    // The button is found by its caption and acts on the row selected above.
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == QLatin1String("Unmap"))
            button->click();
    }
    // Table and deck are both checked, since removing the row alone would leave the pad bound. The
    // dead-man remains.
    EXPECT_EQ(dialog.midiPadTable()->rowCount(), 1);
    EXPECT_EQ(deck()->bindings().size(), 1);
}

TEST_F(PreferencesHardwareTest, TheDeadManLineFollowsThePadAsItIsHeldAndLetGo)
{
    listenOnPads();
    ASSERT_TRUE(deck()->bindDeadMan(note(0, 36)));
    SettingsDialog dialog;
    // The whole line is compared. Channel 0 in the binding is shown as CH 1.
    const QString released = QStringLiteral("Listening on \"Pads\".  Dead-man: NOTE 36 · CH 1 — released.");
    EXPECT_EQ(dialog.midiStatusLabel()->text(), released);
    // The same dialog stays open through press and release, so the label has to follow the deck by
    // itself.
    press(0x90, 36, 100);
    EXPECT_EQ(dialog.midiStatusLabel()->text(), QStringLiteral("Listening on \"Pads\".  Dead-man: NOTE 36 · CH 1 — HELD."));
    press(0x80, 36, 0);
    EXPECT_EQ(dialog.midiStatusLabel()->text(), released);
}

TEST_F(PreferencesHardwareTest, UnknownAndTradeCommandsAreShownForWhatTheyAre)
{
    bool ok = false;
    // The deck accepts an id that no command has. Such a mapping keeps its row and is explained
    // there instead of being dropped.
    ASSERT_TRUE(deck()->bind(parseMidiSignal(QStringLiteral("note:1:50"), &ok), QStringLiteral("gone.command")));
    ProbeCommand trade(QStringLiteral("trade.dom.probeFlatten"));
    ASSERT_TRUE(deck()->bind(note(0, 51), trade.id));
    SettingsDialog dialog;
    QTableWidget* pads = dialog.midiPadTable();
    ASSERT_EQ(pads->rowCount(), 2);
    EXPECT_EQ(pads->item(0, 1)->text(), QStringLiteral("COMMAND"));
    EXPECT_EQ(pads->item(0, 2)->text(), QStringLiteral("gone.command  — not a command in this build"));
    // Row 1 is the order command; the accent colour and the tool tip set it apart from other
    // mappings.
    EXPECT_EQ(pads->item(1, 2)->foreground().color(), uiPalette().accent);
    EXPECT_TRUE(pads->item(1, 2)->toolTip().startsWith(QStringLiteral("Order command")));
}

TEST_F(PreferencesHardwareTest, ClearAllAsksFirstAndOnlyClearOnlyEmptiesTheTable)
{
    ASSERT_TRUE(deck()->bindDeadMan(note(0, 36)));
    ASSERT_TRUE(deck()->bind(note(0, 37), QStringLiteral("gone.command")));
    SettingsDialog dialog;
    QStringList asked;
    bool answer = false;
    // Answers in place of the question box. It reads answer by reference, so the same hook says no
    // to the first click and yes to the second.
    prompt::setConfirmHookForTests([&](const QString& title, const QString& text) {
        asked << title << text;
        return answer;
    });
    QPushButton* clearAll = nullptr;
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == QLatin1String("Clear all"))
            clearAll = button;
    }
    ASSERT_NE(clearAll, nullptr);
    clearAll->click();
    // Exactly one title and one text, so the question came up once.
    EXPECT_EQ(asked, (QStringList{"Clear MIDI mappings", "Remove every pad mapping, including the dead-man pad?"}));
    // The answer was no: both mappings stay.
    EXPECT_EQ(dialog.midiPadTable()->rowCount(), 2);
    answer = true;
    clearAll->click();
    EXPECT_EQ(dialog.midiPadTable()->rowCount(), 0);
    EXPECT_TRUE(deck()->bindings().isEmpty());
}

TEST_F(PreferencesHardwareTest, ThePadTableAndItsQuestionReadInTheLanguageShown)
{
    const struct {
        const char* language;
        const char* control;
        const char* deadMan;
        const char* deadManDoes;
        const char* anyChannel;
        const char* command;
        const char* unknown;
        const char* clearTitle;
    } cases[] = {
        {"de", "NOTE 36 · KANAL 1", "TOTMANN", "halten, um Order-Pads freizugeben", "NOTE 50 · JEDER KANAL", "BEFEHL",
         "gone.command  — in diesem Build kein Befehl", "MIDI-Zuordnungen löschen"},
        {"ja", "ノート 36 · チャンネル 1", "デッドマン", "押している間は注文パッドが有効", "ノート 50 · 全チャンネル", "コマンド",
         "gone.command  — このビルドのコマンドではありません", "MIDI 割り当てをクリア"},
        {"ar", "نغمة 36 · القناة 1", "الرجل الميت", "اضغط مطولاً لتفعيل لوحات الأوامر", "نغمة 50 · أي قناة", "أمر",
         "gone.command  — ليس أمراً في هذا الإصدار", "مسح تعيينات MIDI"},
    };
    ASSERT_TRUE(deck()->bindDeadMan(note(0, 36)));
    // Channel -1 matches any channel, and the expected texts name it so in place of a number.
    ASSERT_TRUE(deck()->bind(note(-1, 50), QStringLiteral("gone.command")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // Set before the dialog is built, so that its texts are made in this language.
        setLanguage(QString::fromLatin1(c.language));
        SettingsDialog dialog;
        QTableWidget* pads = dialog.midiPadTable();
        ASSERT_EQ(pads->rowCount(), 2);
        EXPECT_EQ(pads->item(0, 0)->text(), QString::fromUtf8(c.control));
        EXPECT_EQ(pads->item(0, 1)->text(), QString::fromUtf8(c.deadMan));
        EXPECT_EQ(pads->item(0, 2)->text(), QString::fromUtf8(c.deadManDoes));
        EXPECT_EQ(pads->item(1, 0)->text(), QString::fromUtf8(c.anyChannel));
        EXPECT_EQ(pads->item(1, 1)->text(), QString::fromUtf8(c.command));
        EXPECT_EQ(pads->item(1, 2)->text(), QString::fromUtf8(c.unknown));
        // The status line has to name the dead-man pad in the same words as the table.
        EXPECT_TRUE(dialog.midiStatusLabel()->text().contains(QString::fromUtf8(c.control)))
            << dialog.midiStatusLabel()->text().toStdString();

        QStringList asked;
        prompt::setConfirmHookForTests([&](const QString& title, const QString& text) {
            asked << title << text;
            // Answering no keeps both mappings for the next language in the loop.
            return false;
        });
        for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
            // The caption is translated for the comparison too; the English one would not be found
            // here.
            if (button->text() == translate(QStringLiteral("Clear all")))
                button->click();
        }
        // Fatal, because first() and last() below need a non-empty list. Two entries also mean
        // that the button was found and asked once.
        ASSERT_EQ(asked.size(), 2);
        EXPECT_EQ(asked.first(), QString::fromUtf8(c.clearTitle));
        EXPECT_EQ(asked.last(), translate(QStringLiteral("Remove every pad mapping, including the dead-man pad?")));
        // If a translation were absent and translate() gave back its input, the check above would
        // still hold. This one demands a text that differs from the English.
        EXPECT_NE(asked.last(), QStringLiteral("Remove every pad mapping, including the dead-man pad?"));
    }
}

} // namespace
} // namespace veltrane
