/*
 * Runs each modal prompt for real and answers it from inside its own event loop. A test first
 * queues an act with whenPromptShows, then calls the prompt, which blocks until the act presses a
 * button. The act copies what the widgets show into locals of the test, and these are checked
 * after the prompt has returned and its dialog can no longer be read. The order is essential: a
 * prompt opened with no act queued would wait for a user. The tell test differs, as that call
 * returns while its message is still showing.
 */
#include "ui/Prompt.h"

#include "OwnLoopProbe.h"
#include "StyleTestSupport.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace veltrane {
namespace {

using test::q;

class PromptTest : public ::testing::Test {
protected:
    void SetUp() override { test::styleTestApp(); }
};

// Runs `act` on the prompt once its own event loop is up; the act must close the dialog.
void whenPromptShows(std::function<void(QDialog&)> act)
{
    // A zero timer fires on the next pass of an event loop, and with the test blocked in the
    // prompt that is the prompt's loop. Locals captured by reference stay valid because the caller
    // cannot leave its scope until the prompt returns.
    QTimer::singleShot(0, [act = std::move(act)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Without a modal dialog the act is skipped and the test fails with a clear message, where
        // a null dereference would end the whole run.
        if (!dialog) {
            ADD_FAILURE() << "no prompt is showing";
            return;
        }
        act(*dialog);
    });
}

// Finds the button by its standard role and not by its caption, so it also works where a test
// changes the button texts. It returns void because the ASSERT macros need that. click() calls the
// connected slots directly, so the dialog has been answered by the time this returns.
void press(QDialog& dialog, QDialogButtonBox::StandardButton which)
{
    auto* box = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->button(which), nullptr);
    box->button(which)->click();
}

// The caller asks for password echo and the prompt is expected to ignore it. Both cases edit the
// field, so the cancelled one shows that neither the edit nor the starting text leaks into the
// result.
TEST_F(PromptTest, GetTextGivesTheEditedTextOnlyWhenAccepted)
{
    struct Case {
        const char* name;
        QDialogButtonBox::StandardButton button;
        const char* expected;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"accepted", QDialogButtonBox::Ok, "ES 06-25", true},
        {"cancelled", QDialogButtonBox::Cancel, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString shownAtStart;
        bool allSelected = false;
        // Starts at the value that must not be found, so the later check passes only if the act
        // really read the field.
        QLineEdit::EchoMode echo = QLineEdit::Password;
        whenPromptShows([&](QDialog& dialog) {
            auto* edit = dialog.findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr);
            shownAtStart = edit->text();
            // Read before setText, which would clear the selection. With the whole text selected,
            // the first key typed replaces it.
            allSelected = edit->selectedText() == edit->text();
            echo = edit->echoMode();
            edit->setText(QStringLiteral("ES 06-25"));
            press(dialog, c.button);
        });
        // Starts as the opposite of the expected answer, so the check fails if getText leaves the
        // flag unwritten.
        bool ok = !c.ok;
        const QString result = prompt::getText(nullptr, QStringLiteral("Name"), QStringLiteral("Layout name:"),
                                               QLineEdit::Password, QStringLiteral("NQ"), &ok);
        EXPECT_EQ(result, q(c.expected));
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(shownAtStart, QStringLiteral("NQ"));
        EXPECT_TRUE(allSelected);
        EXPECT_EQ(echo, QLineEdit::Normal) << "the text always shows";
    }
}

TEST_F(PromptTest, GetDoubleShowsTwoDecimalsAndKeepsTheStartWhenCancelled)
{
    struct Case {
        const char* name;
        QDialogButtonBox::StandardButton button;
        double expected;
    };
    const std::vector<Case> cases = {
        {"accepted unedited", QDialogButtonBox::Ok, 1.23},
        {"cancelled", QDialogButtonBox::Cancel, 1.2345},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString shown;
        double step = 0;
        whenPromptShows([&](QDialog& dialog) {
            auto* box = dialog.findChild<QDoubleSpinBox*>();
            ASSERT_NE(box, nullptr);
            shown = box->text();
            step = box->singleStep();
            press(dialog, c.button);
        });
        const double result = prompt::getDouble(nullptr, QStringLiteral("Modify Order"), QStringLiteral("Price:"),
                                                1.2345, 0.0, 1e9, 5, nullptr, Qt::WindowFlags(), 0.25);
        EXPECT_DOUBLE_EQ(result, c.expected);
        EXPECT_EQ(shown, QStringLiteral("1.23"));
        EXPECT_DOUBLE_EQ(step, 0.25);
    }
}

TEST_F(PromptTest, GetDoubleNeverAnswersWithANonFiniteNumber)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double value;
        double minimum;
        double maximum;
        QDialogButtonBox::StandardButton button;
        double expected;
    };
    // A start that is NaN or infinite ends at the low bound: 0 for 0..1e9 and 5 for 5..10. Bounds
    // that are not finite leave a finite start as it was, so 12.5 and 3 come back unchanged.
    const std::vector<Case> cases = {
        {"NaN start accepted", nan, 0.0, 1e9, QDialogButtonBox::Ok, 0.0},
        {"NaN start cancelled", nan, 0.0, 1e9, QDialogButtonBox::Cancel, 0.0},
        {"NaN start above a positive floor", nan, 5.0, 10.0, QDialogButtonBox::Ok, 5.0},
        {"infinite start", inf, 0.0, 1e9, QDialogButtonBox::Ok, 0.0},
        {"infinite bounds", 12.5, -inf, inf, QDialogButtonBox::Ok, 12.5},
        {"NaN bounds", 3.0, nan, nan, QDialogButtonBox::Ok, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        whenPromptShows([&](QDialog& dialog) { press(dialog, c.button); });
        bool ok = false;
        const double result = prompt::getDouble(nullptr, QStringLiteral("Price"), QStringLiteral("Price:"), c.value,
                                                c.minimum, c.maximum, 2, &ok);
        EXPECT_TRUE(std::isfinite(result));
        EXPECT_DOUBLE_EQ(result, c.expected);
        // The flag reports only which button was pressed. A replaced start value does not turn an
        // accepted prompt into a failed one.
        EXPECT_EQ(ok, c.button == QDialogButtonBox::Ok);
    }
}

TEST_F(PromptTest, GetIntTakesTheRangeAndStep)
{
    // Zero differs from all three expected values, 1, 50 and 5, so the checks fail if the act does
    // not run.
    int minimum = 0;
    int maximum = 0;
    int step = 0;
    whenPromptShows([&](QDialog& dialog) {
        auto* box = dialog.findChild<QSpinBox*>();
        ASSERT_NE(box, nullptr);
        minimum = box->minimum();
        maximum = box->maximum();
        step = box->singleStep();
        box->setValue(40);
        press(dialog, QDialogButtonBox::Ok);
    });
    bool ok = false;
    EXPECT_EQ(prompt::getInt(nullptr, QStringLiteral("Cells"), QStringLiteral("Minimum:"), 5, 1, 50, 5, &ok), 40);
    EXPECT_TRUE(ok);
    EXPECT_EQ(minimum, 1);
    EXPECT_EQ(maximum, 50);
    EXPECT_EQ(step, 5);

    // The second round edits the value to 40 and then cancels, so getting 5 shows that the start
    // is returned and the edit dropped. It also leaves out the step and the flag, which are
    // optional.
    whenPromptShows([](QDialog& dialog) {
        dialog.findChild<QSpinBox*>()->setValue(40);
        press(dialog, QDialogButtonBox::Cancel);
    });
    EXPECT_EQ(prompt::getInt(nullptr, QStringLiteral("Cells"), QStringLiteral("Minimum:"), 5, 1, 50), 5);
}

// The call passes index 2 and asks for an editable list, yet the prompt is expected to open on
// index 0 and allow no typing. Cancelling answers with the first item, not the picked one, so a
// caller cannot tell the two apart by the text alone.
TEST_F(PromptTest, GetItemStartsAtTheFirstItemAndCancelsToIt)
{
    struct Case {
        const char* name;
        QStringList items;
        int pick; // -1: leave the selection
        QDialogButtonBox::StandardButton button;
        const char* expected;
    };
    const QStringList studies{QStringLiteral("VWAP"), QStringLiteral("RSI"), QStringLiteral("MACD")};
    const std::vector<Case> cases = {
        {"picked and accepted", studies, 1, QDialogButtonBox::Ok, "RSI"},
        {"accepted as shown", studies, -1, QDialogButtonBox::Ok, "VWAP"},
        {"picked and cancelled", studies, 2, QDialogButtonBox::Cancel, "VWAP"},
        {"empty list accepted", {}, -1, QDialogButtonBox::Ok, ""},
        {"empty list cancelled", {}, -1, QDialogButtonBox::Cancel, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool editable = true;
        // Neither 0 nor -1 will do as a starting value, since a filled list reports 0 and an empty
        // one -1.
        int shownIndex = -2;
        whenPromptShows([&](QDialog& dialog) {
            auto* combo = dialog.findChild<QComboBox*>();
            ASSERT_NE(combo, nullptr);
            editable = combo->isEditable();
            shownIndex = combo->currentIndex();
            if (c.pick >= 0)
                combo->setCurrentIndex(c.pick);
            press(dialog, c.button);
        });
        const QString result = prompt::getItem(nullptr, QStringLiteral("Wind Tunnel"), QStringLiteral("Study to test:"),
                                               c.items, 2, true);
        EXPECT_EQ(result, q(c.expected));
        EXPECT_FALSE(editable);
        EXPECT_EQ(shownIndex, c.items.isEmpty() ? -1 : 0);
    }
}

TEST_F(PromptTest, ConfirmCancelsOnEnterAndTakesButtonTexts)
{
    struct Case {
        const char* name;
        const char* okText;
        const char* cancelText;
        const char* shownOk;
        const char* shownCancel;
        bool pressOk;
        bool expected;
    };
    // An empty caption selects the standard text, separately for each button: the last case
    // renames OK and still shows Cancel.
    const std::vector<Case> cases = {
        {"standard texts, Enter", "", "", "OK", "Cancel", false, false},
        {"own texts, Enter", "Send anyway", "Keep", "Send anyway", "Keep", false, false},
        {"OK pressed", "Send anyway", "", "Send anyway", "Cancel", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString okShown;
        QString cancelShown;
        bool cancelIsDefault = false;
        bool cancelHasFocus = false;
        whenPromptShows([&](QDialog& dialog) {
            auto* box = dialog.findChild<QDialogButtonBox*>();
            ASSERT_NE(box, nullptr);
            okShown = box->button(QDialogButtonBox::Ok)->text();
            QPushButton* cancel = box->button(QDialogButtonBox::Cancel);
            cancelShown = cancel->text();
            // Both are checked because in a QDialog an auto-default button that has the focus
            // takes over as the default. Focus on another button could let Enter confirm.
            cancelIsDefault = cancel->isDefault();
            cancelHasFocus = dialog.focusWidget() == cancel;
            // Return is sent to the dialog itself, which clicks its default button. That takes the
            // path of a real key press and does not assume which button answers.
            if (c.pressOk)
                press(dialog, QDialogButtonBox::Ok);
            else
                QTest::keyClick(&dialog, Qt::Key_Return);
        });
        const bool result = prompt::confirm(nullptr, QStringLiteral("Far price"), QStringLiteral("Send it?"),
                                            q(c.okText), q(c.cancelText));
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(okShown, q(c.shownOk));
        EXPECT_EQ(cancelShown, q(c.shownCancel));
        EXPECT_TRUE(cancelIsDefault);
        EXPECT_TRUE(cancelHasFocus);
    }
}

TEST_F(PromptTest, ConfirmShowsAQuotedNameAsWrittenNotAsMarkup)
{
    const QString question = QStringLiteral("Delete \u201c<b>Breakout</b> <img src=x>\u201d and its 2 connections?");
    // Starts at AutoText, the default of QLabel, under which Qt guesses from the content and would
    // take this name for rich text. The tags have to reach the user as typed, as they are part of
    // the name.
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    whenPromptShows([&](QDialog& dialog) {
        if (const auto* label = dialog.findChild<QLabel*>()) {
            format = label->textFormat();
            shown = label->text();
        }
        press(dialog, QDialogButtonBox::Cancel);
    });
    prompt::confirm(nullptr, QStringLiteral("Delete Node"), question, QStringLiteral("DELETE"));
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, question);
}

TEST_F(PromptTest, InfoHasOneButtonAndSelectableText)
{
    int buttons = 0;
    bool selectable = false;
    whenPromptShows([&](QDialog& dialog) {
        buttons = static_cast<int>(dialog.findChild<QDialogButtonBox*>()->buttons().size());
        const auto* label = dialog.findChild<QLabel*>();
        // A missing label counts as not selectable, so the test fails without dereferencing null.
        selectable = label && (label->textInteractionFlags() & Qt::TextSelectableByMouse);
        press(dialog, QDialogButtonBox::Ok);
    });
    prompt::info(nullptr, QStringLiteral("Export failed"), QStringLiteral("Could not write /tmp/x.json"));
    EXPECT_EQ(buttons, 1);
    EXPECT_TRUE(selectable);
}

// tell() shows info()'s message without a loop of its own, as plain text, and the dialog
// goes once OK closes it.
TEST_F(PromptTest, TellShowsTheMessageWithoutALoopOfItsOwnAndGoesOnceClosed)
{
    // QPointer turns null when its object is destroyed, which is how the last check sees that the
    // dialog is gone.
    QPointer<QDialog> dialog;
    const bool ownLoop = testing_support::ranItsOwnLoop([&] {
        prompt::tell(nullptr, QStringLiteral("Film a Clip"), QStringLiteral("<b>Stopped.</b>"));
        dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    });
    EXPECT_FALSE(ownLoop);
    ASSERT_FALSE(dialog.isNull()) << "the message is showing once tell returns";
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Film a Clip"));
    const auto* label = dialog->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("<b>Stopped.</b>"));
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog->findChild<QDialogButtonBox*>()->buttons().size(), 1);
    press(*dialog, QDialogButtonBox::Ok);
    // A deferred delete normally waits for control to go back to the event loop, and no loop is
    // running here. Sending those events by hand lets the deletion happen within the test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}

// Dark chrome in both themes, the stated width, and the question painted on it.
TEST_F(PromptTest, RendersTheQuestionOnTheDarkChrome)
{
    QImage image;
    QRect labelRect;
    whenPromptShows([&](QDialog& dialog) {
        // Sizing comes before the grab, so the layout has placed the label by the time its
        // geometry is read. The picture has to be taken here, as the dialog is out of reach once
        // confirm returns.
        dialog.adjustSize();
        image = dialog.grab().toImage();
        if (const auto* label = dialog.findChild<QLabel*>())
            labelRect = label->geometry();
        press(dialog, QDialogButtonBox::Cancel);
    });
    prompt::confirm(nullptr, QStringLiteral("Flatten all"), QStringLiteral("Flatten every open position?"));

    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 340);
    // Two pixels in from the corner lies within the margins checked below, so no widget covers the
    // chrome colour.
    EXPECT_EQ(image.pixelColor(2, 2), QColor(QStringLiteral("#020202")));
    int bright = 0;
    // QRect::bottom() and right() name the last pixel inside, hence the inclusive limits. A label
    // that was not found leaves an empty rectangle, so the loops do not run and the count of 0
    // fails.
    for (int y = labelRect.top(); y <= labelRect.bottom(); ++y)
        for (int x = labelRect.left(); x <= labelRect.right(); ++x)
            bright += image.pixelColor(x, y).lightness() > 128 ? 1 : 0;
    EXPECT_GT(bright, 20) << "the question's text is drawn light on dark";
    EXPECT_GE(labelRect.left(), 16) << "left margin";
    EXPECT_GE(labelRect.top(), 14) << "top margin";
}

} // namespace
} // namespace veltrane
