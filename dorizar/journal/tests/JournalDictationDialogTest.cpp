// The review of a dictated note: the heard words trimmed into the editor, Save only with
// text, the three buttons' signals and the painted header.
#include "journal/JournalDictationDialog.h"

#include "ui/UiPalette.h"

#include "JournalTestSupport.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace veltrane {
namespace {

class JournalDictationDialogTest : public ::testing::Test {
protected:
    JournalDictationDialogTest() { testing_support::journalApp(); }

    // The window shortcut fires only in the active window, as it does for the user.
    static void pressCtrlReturn(JournalDictationDialog& dialog)
    {
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClick(dialog.noteEdit, Qt::Key_Return, Qt::ControlModifier);
    }
};

TEST_F(JournalDictationDialogTest, TheTranscriptIsTrimmedAndSaveNeedsText)
{
    struct Case {
        const char* name;
        const char* transcript;
        const char* shown;
        bool canSave;
    };
    const Case cases[] = {
        {"spaces and line breaks only", "  \n \n   ", "", false},
        {"empty", "", "", false},
        {"padded words", "   the put wall held \n", "the put wall held", true},
        {"inner line breaks kept", "first leg\nsecond leg", "first leg\nsecond leg", true},
    };
    for (const Case& c : cases) {
        JournalDictationDialog dialog(QString::fromUtf8(c.transcript), QStringLiteral("header"));
        EXPECT_EQ(dialog.noteEdit->toPlainText(), QString::fromUtf8(c.shown)) << c.name;
        EXPECT_EQ(dialog.canSave(), c.canSave) << c.name;

        QSignalSpy saved(&dialog, &JournalDictationDialog::saveRequested);
        dialog.show();
        pressCtrlReturn(dialog);
        ASSERT_EQ(saved.count(), c.canSave ? 1 : 0) << c.name;
        if (c.canSave) {
            EXPECT_EQ(saved.at(0).at(0).toString(), QString::fromUtf8(c.shown)) << c.name;
        }
        EXPECT_EQ(dialog.isVisible(), !c.canSave) << c.name << ": a save closes the review";
    }
}

TEST_F(JournalDictationDialogTest, EditingTurnsSaveOnAndOff)
{
    JournalDictationDialog dialog(QString(), QStringLiteral("header"));
    ASSERT_FALSE(dialog.canSave());
    dialog.show();
    QTest::keyClicks(dialog.noteEdit, QStringLiteral("sized"));
    EXPECT_TRUE(dialog.canSave());
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(dialog.noteEdit, Qt::Key_Backspace);
    EXPECT_FALSE(dialog.canSave());
    QTest::keyClicks(dialog.noteEdit, QStringLiteral("   "));
    EXPECT_FALSE(dialog.canSave()) << "spaces alone are no note";

    dialog.setNoteText(QStringLiteral("  chased it  "));
    EXPECT_TRUE(dialog.canSave());
    EXPECT_EQ(dialog.noteText(), QStringLiteral("chased it"));
}

TEST_F(JournalDictationDialogTest, SaveSendsTheCorrectedTextOnce)
{
    JournalDictationDialog dialog(QStringLiteral("faded the upon"), QStringLiteral("header"));
    QSignalSpy saved(&dialog, &JournalDictationDialog::saveRequested);
    QSignalSpy rerecord(&dialog, &JournalDictationDialog::rerecordRequested);
    dialog.show();
    dialog.setNoteText(QStringLiteral("  faded the open \n"));
    dialog.clickSave();
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved.at(0).at(0).toString(), QStringLiteral("faded the open"));
    EXPECT_EQ(rerecord.count(), 0);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(JournalDictationDialogTest, RerecordCancelAndCloseEmitNoSave)
{
    struct Case {
        const char* name;
        void (*act)(JournalDictationDialog&);
        int rerecords;
    };
    const Case cases[] = {
        {"Re-record", [](JournalDictationDialog& d) { d.clickRerecord(); }, 1},
        {"Cancel",
         [](JournalDictationDialog& d) {
             for (QPushButton* button : d.findChildren<QPushButton*>())
                 if (button->text() == QStringLiteral("Cancel"))
                     button->click();
         },
         0},
        {"window closed", [](JournalDictationDialog& d) { d.close(); }, 0},
    };
    for (const Case& c : cases) {
        JournalDictationDialog dialog(QStringLiteral("long 2 at the low"), QStringLiteral("header"));
        QSignalSpy saved(&dialog, &JournalDictationDialog::saveRequested);
        QSignalSpy rerecord(&dialog, &JournalDictationDialog::rerecordRequested);
        dialog.show();
        c.act(dialog);
        EXPECT_EQ(rerecord.count(), c.rerecords) << c.name;
        EXPECT_EQ(saved.count(), 0) << c.name;
        EXPECT_FALSE(dialog.isVisible()) << c.name;
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << c.name;
    }
}

TEST_F(JournalDictationDialogTest, ClosingDeletesADialogThatAsksForIt)
{
    for (bool save : {true, false}) {
        QPointer<JournalDictationDialog> dialog = new JournalDictationDialog(QStringLiteral("note"), QString());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        save ? dialog->clickSave() : dialog->clickRerecord();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dialog.isNull()) << (save ? "saved" : "re-recorded");
    }
}

TEST_F(JournalDictationDialogTest, TheHeaderPaintsInTheAccentAboveTheHint)
{
    const QString header = QStringLiteral("On the open trade: ES long 2, opened 10:14:05");
    JournalDictationDialog dialog(QStringLiteral("the put wall held"), header);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Journal note"));
    EXPECT_EQ(dialog.size(), QSize(520, 300));

    QLabel* headerLabel = nullptr;
    QLabel* hint = nullptr;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->text() == header)
            headerLabel = label;
        else if (label->text() == QStringLiteral("This is exactly what I heard. Fix any word before you save it."))
            hint = label;
    }
    ASSERT_NE(headerLabel, nullptr);
    ASSERT_NE(hint, nullptr);
    EXPECT_LT(headerLabel->y(), hint->y());
    EXPECT_LT(hint->y(), dialog.noteEdit->y());
    EXPECT_TRUE(headerLabel->font().bold());
    EXPECT_EQ(dialog.noteEdit->textCursor().position(), dialog.noteEdit->toPlainText().size())
        << "typing goes on after the heard words";

    // The header's text shows in the accent; the hint's never does.
    const auto hasAccentPixels = [](QWidget* widget) {
        const QImage image = widget->grab().toImage();
        const QColor accent = uiPalette().accent;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - accent.red()) < 24 && std::abs(c.green() - accent.green()) < 24
                    && std::abs(c.blue() - accent.blue()) < 24)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(hasAccentPixels(headerLabel));
    EXPECT_FALSE(hasAccentPixels(hint));

    EXPECT_TRUE(dialog.saveButton->isDefault());
    EXPECT_EQ(dialog.saveButton->text(), QStringLiteral("Save to journal"));
    EXPECT_EQ(dialog.rerecordButton->text(), QStringLiteral("Re-record"));
    EXPECT_LT(dialog.rerecordButton->x(), dialog.saveButton->x());
}

// A symbol an import kept as raw text may hold markup: the header shows it as written.
TEST_F(JournalDictationDialogTest, MarkupInTheHeaderIsShownAsText)
{
    const QString header =
        QStringLiteral("On the last trade: <span style=\"background-color:#00ff00\">XXXXXXXX</span> long 1");
    JournalDictationDialog dialog(QStringLiteral("held"), header);
    dialog.show();
    QLabel* headerLabel = dialog.findChild<QLabel*>(QStringLiteral("dictationHeader"));
    ASSERT_NE(headerLabel, nullptr);
    const QImage image = headerLabel->grab().toImage();
    int green = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            green += image.pixelColor(x, y) == QColor(0, 255, 0);
    EXPECT_EQ(green, 0) << "the span was drawn as markup";
}

} // namespace
} // namespace veltrane
