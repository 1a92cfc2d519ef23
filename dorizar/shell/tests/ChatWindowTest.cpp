// The "Ask the Ship" chat window, the voice dock's log and the persona button: the
// transcript line format, the streamed reply that replaces its placeholder, the voice
// toggle's setting and the button's text and tint.
#include "shell/MainShellWindow.h"
#include "services/SettingsBehind.h"
#include "shell/ShellFeedHelpers.h"

#include "marketdata/DepthBook.h"
#include "paper/AutoDuza.h"
#include "shell/ChatLineHtml.h"
#include "ui/Translate.h"
#include "ui/UiPrefs.h"
#include "voice/SquawkEngine.h"
#include "voice/VoiceAssistant.h"
#include "voice/VoiceWaveformWidget.h"

#include "ShellTestSupport.h"

#include <DockWidget.h>

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

namespace veltrane {
namespace {

// Drives a real shell window and reads back what its widgets show: transcript lines, style sheets,
// stored settings, and the button's text and tint. Operator and ship lines go in through the
// shell's append calls, and a streamed reply goes through beginPendingReply followed by
// updatePendingReply. These share replyAnchor, which marks the pending line and is -1 when no
// reply is pending. The fixture supplies the shell, and opening the chat window writes the intro
// as the first transcript line, so tests that compare whole transcripts must skip it or start from
// an empty browser. The clock, the language, the settings and the squawk engine outlive a single
// shell, so tests that change them put them back or set them afresh.
constexpr char kChatWindowIntro[] = "Ask me for a read on an instrument, about a panel, or to open something.";
// The report is compared as one string, so the names, their order and the "; " between them are
// all part of the expectation. Adding or renaming a step of the self-check means changing this
// text too.
constexpr char kSelfCheckAllOk[] =
    "ok ack-shows-ellipsis; ok anchor-set-on-ack; ok no-ellipsis-residue-after-final; ok final-answer-exactly-once; "
    "ok exactly-one-operator-line; ok user-bubble-preserved; ok anchor-released-after-final";

// Each transcript line without its time ("HH:mm:ss" and the blank after it).
std::vector<std::string> chatLinesWithoutTime(const QTextBrowser* browser)
{
    // The anchor limits the match to the start of the line, so a time quoted inside a message
    // stays. "09:31:07 > read me ES" becomes "> read me ES".
    static const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\s+"));
    std::vector<std::string> lines;
    // Plain text has one newline between blocks, so each block gives one entry. An empty document
    // still gives one entry, the empty string. The loop copies each line because remove() changes
    // it in place.
    for (QString line : browser->toPlainText().split(QLatin1Char('\n')))
        lines.push_back(line.remove(time).toStdString());
    return lines;
}

using ChatLines = std::vector<std::string>;

// True when some run of the document is drawn bold: markup that was applied.
bool chatDocumentHasBoldRun(const QTextDocument* document)
{
    // Walks the blocks and, inside each, the fragments, which are runs of text sharing one
    // character format. A bold word in the middle of a line is its own fragment and is found. An
    // empty block has no fragments and is passed over.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            // Compares the weight with Normal, not with Bold, so a demi-bold run counts as well.
            if (it.fragment().charFormat().fontWeight() > QFont::Normal)
                return true;
        }
    }
    return false;
}

// Adds two things to the shell fixture: the depth clock is reset after each test, and the
// transcript is opened on first use.
class ChatWindowTest : public testing_support::SkippedStartupShellFixture {
protected:
    void TearDown() override
    {
        // The clock is set through a free function and not through the shell, so a time pinned by
        // one test would carry over into the next. It is reset before the base class tears its
        // part down.
        setDepthClockMs(0);
        SkippedStartupShellFixture::TearDown();
    }

    // Opens the chat window if there is no transcript yet, so a caller gets a log whose first line
    // is the intro. The reference stays good for as long as the browser it refers to lives.
    QTextBrowser& transcript()
    {
        if (!shell->chatTranscript)
            shell->showChatWindow();
        return *shell->chatTranscript;
    }
};

// -- the line format --

TEST_F(ChatWindowTest, LinesCarryTheDisplayClockAndShowMarkupAsText)
{
    // QDateTime built from a date and a time means local time, so the line reads 09:31:07 in
    // whatever time zone the machine is set to.
    setDepthClockMs(QDateTime(QDate(2026, 12, 18), QTime(9, 31, 7)).toMSecsSinceEpoch());
    struct Case {
        const char* name;
        const char* text;
        bool assistant;
        const char* html;
    };
    // The two speakers differ in colour and in the "> " mark, which is written as &gt; and comes
    // before the operator's text. The ship's lines get no mark. The last two cases pin the
    // escaping: <b> must arrive as &lt;b&gt;, and a bare & as &amp; without the &lt; beside it
    // being escaped a second time.
    const Case cases[] = {
        {"assistant line", "ES is up 0.5%.", true,
         "<div style='margin:1px 0;'><span style='color:#3c4640;'>09:31:07</span>"
         "<span style='color:#c8d2cc;'>  ES is up 0.5%.</span></div>"},
        {"operator line", "read me ES", false,
         "<div style='margin:1px 0;'><span style='color:#3c4640;'>09:31:07</span>"
         "<span style='color:#5f7a70;'>  &gt; read me ES</span></div>"},
        {"bold tag", "what is <b>gamma</b>?", false,
         "<div style='margin:1px 0;'><span style='color:#3c4640;'>09:31:07</span>"
         "<span style='color:#5f7a70;'>  &gt; what is &lt;b&gt;gamma&lt;/b&gt;?</span></div>"},
        {"ampersand and quotes", "a < b & \"c\"", true,
         "<div style='margin:1px 0;'><span style='color:#3c4640;'>09:31:07</span>"
         "<span style='color:#c8d2cc;'>  a &lt; b &amp; &quot;c&quot;</span></div>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison covers the whole line including its styles, so a changed colour or margin
        // fails here as surely as a missing escape.
        EXPECT_EQ(chatLineHtml(QString::fromUtf8(c.text), c.assistant), QString::fromUtf8(c.html));
    }
}

// Sends a question with tags through the input field, then checks the chat transcript and the
// voice log in the same way, since the question is written to both.
TEST_F(ChatWindowTest, ATypedQuestionWithMarkupShowsItsCharactersInBothLogs)
{
    // The dock has to exist before the question is sent, or there is no voice log to receive it.
    // ASSERT is used because voiceLog is dereferenced further down.
    ASSERT_NE(shell->buildVoiceDock(), nullptr);
    shell->showChatWindow();
    const QString question = QStringLiteral("is <b>this</b> bold? <img src='x'>");
    shell->chatInput->setText(question);
    shell->answerChatQuestion();

    for (QTextBrowser* browser : {shell->chatTranscript.data(), shell->voiceLog.data()}) {
        SCOPED_TRACE(browser->objectName().toStdString());
        // The characters must survive as typed, tags included. The checks after it show from the
        // other side that no tag was interpreted.
        EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("> ") + question));
        EXPECT_FALSE(chatDocumentHasBoldRun(browser->document())) << "the tag was applied";
        // An applied image would come back from toHtml() as an <img element. Escaped text comes
        // back as &lt;img, so the question itself does not trip this check.
        EXPECT_FALSE(browser->toHtml().contains(QLatin1String("<img"))) << "the image tag was applied";
    }
}

// -- the streamed reply --

TEST_F(ChatWindowTest, TheStreamSelfCheckPassesAndLeavesTheRealTranscriptUntouched)
{
    ASSERT_NE(shell->buildVoiceDock(), nullptr);
    QTextBrowser& chat = transcript();
    shell->appendChatTranscriptLine(false, QStringLiteral("read me NQ"));
    // Leaves a placeholder open on purpose: with nothing pending, the anchor comparison below
    // would say little.
    shell->beginPendingReply();
    const int anchor = shell->replyAnchor;
    const QString chatBefore = chat.toHtml();
    const QString voiceBefore = shell->voiceLog->toHtml();

    QString report;
    EXPECT_TRUE(shell->chatStreamSelfCheck(&report));
    EXPECT_EQ(report, QString::fromLatin1(kSelfCheckAllOk));
    EXPECT_TRUE(shell->chatStreamSelfCheck()) << "the report is optional";
    // Compares the pointer and not just the text, so the shell must be back on the same browser
    // after the check.
    EXPECT_EQ(shell->chatTranscript.data(), &chat);
    EXPECT_EQ(shell->replyAnchor, anchor);
    EXPECT_EQ(chat.toHtml(), chatBefore);
    EXPECT_EQ(shell->voiceLog->toHtml(), voiceBefore) << "the check writes nothing to the voice log";

    // The reply that was pending before the check still lands in its place.
    shell->updatePendingReply(QStringLiteral("NQ is flat."));
    const ChatLines lines = chatLinesWithoutTime(&chat);
    // The first line is dropped because transcript() opened the window, which wrote the intro
    // there. What remains is the question and the reply in the placeholder's position.
    EXPECT_EQ(ChatLines(lines.begin() + 1, lines.end()), (ChatLines{"> read me NQ", "NQ is flat."}));
}

// Replays short scripts of steps against an empty transcript and compares the lines that result.
// Each script covers a different order in which questions, ship lines and partial replies can
// interleave.
TEST_F(ChatWindowTest, OnlyThePendingLineIsReplacedAndLinesWrittenAfterItStay)
{
    // Ask writes an operator line and Say a ship line. Begin opens the placeholder and Update
    // replaces the pending line. Only Ask, Say and Update use the text of their step.
    enum Step { Ask, Begin, Update, Say };
    struct Op {
        Step step;
        const char* text;
    };
    struct Case {
        const char* name;
        std::vector<Op> ops;
        ChatLines lines;
    };
    // Take the first case: Ask gives "> first", Begin adds "...", and Ask puts "> second" below
    // it. Both updates then rewrite the middle line, so the answer ends above the second question.
    // On a second Begin the fate of the earlier pending line depends on its content: a bare "..."
    // is removed, while a partial such as "ES is" stays as an ordinary line. A blank update counts
    // as no text and leaves "..." standing.
    const Case cases[] = {
        {"a second question after the placeholder",
         {{Ask, "first"}, {Begin, ""}, {Ask, "second"}, {Update, "ES is"}, {Update, "ES is up."}},
         {"> first", "ES is up.", "> second"}},
        {"a second question after a partial",
         {{Ask, "first"}, {Begin, ""}, {Update, "ES is"}, {Ask, "second"}, {Update, "ES is up."}},
         {"> first", "ES is up.", "> second"}},
        {"two lines after the placeholder, one of them the ship's",
         {{Ask, "first"}, {Begin, ""}, {Ask, "second"}, {Say, "Duza: flat"}, {Update, "a much longer final answer"}},
         {"> first", "a much longer final answer", "> second", "Duza: flat"}},
        {"a blank partial keeps the placeholder in place",
         {{Ask, "first"}, {Begin, ""}, {Ask, "second"}, {Update, "  "}},
         {"> first", "...", "> second"}},
        {"nothing after the placeholder",
         {{Ask, "first"}, {Begin, ""}, {Update, "ES"}, {Update, "ES is up."}},
         {"> first", "ES is up."}},
        {"a second turn before the first answered drops the bare placeholder",
         {{Ask, "first"}, {Begin, ""}, {Ask, "second"}, {Begin, ""}, {Update, "NQ is up."}},
         {"> first", "> second", "NQ is up."}},
        {"a second turn keeps the first one's partial",
         {{Ask, "first"}, {Begin, ""}, {Update, "ES is"}, {Ask, "second"}, {Begin, ""}, {Update, "NQ"}},
         {"> first", "ES is", "> second", "NQ"}},
        {"a second turn with the first placeholder at the top",
         {{Begin, ""}, {Ask, "second"}, {Begin, ""}, {Update, "NQ"}},
         {"> second", "NQ"}},
        {"the reply at the top of an empty transcript",
         {{Begin, ""}, {Ask, "second"}, {Update, "ES is"}, {Update, "ES is up."}},
         {"ES is up.", "> second"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new browser for each case starts without the intro, so the expected lists can name
        // every line.
        QTextBrowser chat;
        shell->chatTranscript = &chat;
        // The anchor belongs to the shell and still holds the position from the case before. It
        // has to go back to -1, or the first Begin would treat that position as a pending line in
        // the new document.
        shell->replyAnchor = -1;
        for (const Op& op : c.ops) {
            const QString text = QString::fromUtf8(op.text);
            switch (op.step) {
            case Ask:
                shell->appendChatTranscriptLine(false, text);
                break;
            case Say:
                shell->appendChatTranscriptLine(true, text);
                break;
            case Begin:
                shell->beginPendingReply();
                break;
            case Update:
                shell->updatePendingReply(text);
                break;
            }
        }
        EXPECT_EQ(chatLinesWithoutTime(&chat), c.lines);
        // An empty document already has one block, so the first line must fill it and not add
        // another. Likewise, a removed placeholder must take its block with it. The line
        // comparison would show such blanks as empty strings; this states the rule as a count.
        EXPECT_EQ(std::size_t(chat.document()->blockCount()), c.lines.size()) << "one block per line, no stray blank ones";
    }
}

// Covers updates that arrive when no reply is open, and then the same calls when there is no
// transcript to write to.
TEST_F(ChatWindowTest, AnUpdateWithNothingPendingChangesNothing)
{
    QTextBrowser& chat = transcript();
    shell->appendChatTranscriptLine(false, QStringLiteral("read me ES"));
    shell->beginPendingReply();
    shell->updatePendingReply(QStringLiteral("ES is up."));
    // Ends the pending reply by hand. The updates before it do not do so, because a streamed reply
    // takes many updates to the same line.
    shell->replyAnchor = -1;
    const QString before = chat.toHtml();
    shell->updatePendingReply(QStringLiteral("a late partial"));
    shell->updatePendingReply(QString());
    EXPECT_EQ(chat.toHtml(), before);

    // Nor does any operation without its widgets.
    shell->chatTranscript = nullptr;
    // Without a transcript there is no position to remember, so the anchor must stay at -1. Any
    // other value would point into a document that does not exist.
    shell->beginPendingReply();
    EXPECT_EQ(shell->replyAnchor, -1);
    shell->appendChatTranscriptLine(true, QStringLiteral("nowhere"));
    // The browser still exists; just the shell's pointer to it was cleared. Unchanged markup shows
    // that the calls did not reach it by another way.
    EXPECT_EQ(chat.toHtml(), before);
}

// -- the chat window --

TEST_F(ChatWindowTest, TheWindowIsMadeOnceAndClosingItOnlyHidesIt)
{
    shell->showChatWindow();
    // A QPointer turns null when its object is deleted, which lets the check after close() tell a
    // hidden window from a destroyed one.
    QPointer<QWidget> window = shell->chatWindow;
    ASSERT_TRUE(window);
    // The window has the shell as its parent and is still a top-level window, so it is destroyed
    // with the shell but opens on its own and not inside it.
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->parentWidget(), shell.get());
    EXPECT_EQ(window->size(), QSize(540, 480));
    EXPECT_EQ(window->styleSheet(), QStringLiteral("QWidget#ship-chat-window { background:#0a0a0c; }"));
    EXPECT_EQ(shell->chatTranscript->objectName(), QStringLiteral("ship-chat-transcript"));
    shell->appendChatTranscriptLine(false, QStringLiteral("read me ES"));

    // The main window stays up, as it does while the user works.
    shell->show();
    EXPECT_TRUE(window->close());
    ASSERT_TRUE(window) << "closing never deletes the window";
    EXPECT_FALSE(window->isVisible());
    shell->showChatWindow();
    EXPECT_EQ(shell->chatWindow, window);
    EXPECT_TRUE(window->isVisible());
    const QString text = shell->chatTranscript->toPlainText();
    // One intro after two showings: the text is written when the window is made, not each time it
    // is shown.
    EXPECT_EQ(text.count(QLatin1String(kChatWindowIntro)), 1);
    EXPECT_TRUE(text.contains(QLatin1String("> read me ES"))) << "the transcript stays for the next showing";
}

TEST_F(ChatWindowTest, TheIntroIsMirroredIntoTheVoiceLogOnlyWhenTheDockExists)
{
    // The order matters: the window is opened first, so at the moment the intro is written there
    // is no voice log to copy it into.
    shell->showChatWindow();
    EXPECT_EQ(shell->voiceLog, nullptr);
    EXPECT_EQ(shell->chatTranscript->toPlainText().count(QLatin1String(kChatWindowIntro)), 1);

    ASSERT_NE(shell->buildVoiceDock(), nullptr);
    ASSERT_TRUE(shell->voiceLog);
    EXPECT_FALSE(shell->voiceLog->toPlainText().contains(QLatin1String(kChatWindowIntro)))
        << "a dock made later holds only its own intro";
    // The dock exists by now, but the window was made earlier, so this call merely shows it again
    // and no intro is written.
    shell->showChatWindow();
    EXPECT_FALSE(shell->voiceLog->toPlainText().contains(QLatin1String(kChatWindowIntro)))
        << "a second showing writes no intro anywhere";
}

TEST_F(ChatWindowTest, TheIntrosReadInTheLanguageShown)
{
    // The language is global. The guard puts English back even when an ASSERT leaves the test
    // early, so the tests after this one still find the English texts.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    // The two intros are searched for inside the logs, so part of the text is enough and the time
    // in front does no harm. The idle and unavailable texts must match the whole label.
    const struct {
        const char* language;
        const char* chatIntro;
        const char* voiceIntro;
        const char* idle;
        const char* unavailable;
    } cases[] = {
        {"de", "Frag mich nach einer Einschätzung zu einem Instrument",
         "Frag mich nach der Duza, einem Level oder einem Begriff.", "Push-to-Talk zum Sprechen.",
         "(Schiff nicht verfügbar)"},
        {"ja", "銘柄の見立て、パネルについての質問", "duza、価格帯、用語について聞いてください。",
         "プッシュ・トゥ・トークで話してください。", "（シップ利用不可）"},
        {"ar", "اسألني عن قراءة لأداة", "اسألني عن الـ duza أو مستوى أو مصطلح.", "اضغط للتحدث.",
         "(السفينة غير متاحة)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        // The shell is made after the language is set, so its windows and their intros are built
        // in that language. Assigning it also destroys the shell of the previous case.
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        shell->showChatWindow();
        EXPECT_TRUE(shell->chatTranscript->toPlainText().contains(QString::fromUtf8(c.chatIntro)))
            << shell->chatTranscript->toPlainText().toStdString();
        const QWidget* dock = shell->buildVoiceDock();
        ASSERT_NE(dock, nullptr);
        EXPECT_TRUE(shell->voiceLog->toPlainText().contains(QString::fromUtf8(c.voiceIntro)))
            << shell->voiceLog->toPlainText().toStdString();
        const auto* status = dock->findChild<QLabel*>(QStringLiteral("voice-status"));
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->text(), QString::fromUtf8(c.idle));

        // A typed turn the assistant could not answer marks the chat's status line.
        shell->chatTurnPending = true;
        shell->onAssistantError(QStringLiteral("no model"));
        // The label shows the translated notice; the reason passed to the error handler, "no
        // model", does not appear in it.
        EXPECT_EQ(shell->chatStatusLabel->text(), QString::fromUtf8(c.unavailable));
    }
}

TEST_F(ChatWindowTest, TheBodyWearsTheDarkThemeRolesAndStandsAloneWithoutAShell)
{
    // Stored before the body is built, because the toggle takes its first state from this setting.
    testing_support::TestSettings().setValue(QStringLiteral("voice/chat_speak"), true);
    QTextBrowser* chat = nullptr;
    QLineEdit* input = nullptr;
    QToolButton* toggle = nullptr;
    QLabel* status = nullptr;
    // The body is built with no shell, and its widgets are handed back through the four pointers.
    // They are children of the body, so the unique_ptr owns them all and they must not be used
    // after it goes.
    std::unique_ptr<QWidget> body(buildChatBody(nullptr, &chat, &input, &toggle, &status));
    ASSERT_TRUE(chat && input && toggle && status);
    // Searched by type alone. The voice toggle is a QToolButton and not a QPushButton, so it
    // cannot be picked up by mistake.
    auto* send = body->findChild<QPushButton*>();
    ASSERT_NE(send, nullptr);
    const QString font = QStringLiteral("font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif;");
    struct Case {
        const char* name;
        QString actual;
        QString expected;
    };
    const Case cases[] = {
        {"body", body->styleSheet(), QStringLiteral("QWidget#ship-chat-body { background:#0a0a0c; }")},
        {"transcript", chat->styleSheet(),
         QStringLiteral("QTextBrowser#ship-chat-transcript { background:#0a0a0c; color:#d0d0d0; border:1px solid "
                        "#1a1a1e; padding:4px 6px; %1 font-size:10pt; }")
             .arg(font)},
        {"question line", input->styleSheet(),
         QStringLiteral("QLineEdit { background:#14141a; color:#f0f0f0; border:1px solid #2a2a32; border-radius:0; "
                        "padding:3px 7px; %1 font-size:10pt; }QLineEdit:focus { border:1px solid #ff6b35; }")
             .arg(font)},
        {"send", send->styleSheet(),
         QStringLiteral("QPushButton { background:#14141a; color:#ff6b35; border:none; border-radius:0; "
                        "padding:3px 12px; font-weight:bold; }QPushButton:hover { background:#1a1a1e; }")},
        {"voice toggle on", toggle->styleSheet(),
         QStringLiteral("QToolButton { color:#ff6b35; border:1px solid #ff6b35; border-radius:0; padding:3px 8px; "
                        "background:#14141a; }")},
        {"status line", status->styleSheet(), QStringLiteral("QLabel { color:#a0a5aa; font-size:9pt; %1 }").arg(font)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // simplified() folds runs of blanks into one and trims the ends, so spacing inside a style
        // sheet may change, while a changed colour, size or property fails.
        EXPECT_EQ(c.actual.simplified(), c.expected.simplified());
    }
    EXPECT_EQ(input->placeholderText(), QStringLiteral("Ask the ship — e.g. what is a footprint?"));
    EXPECT_TRUE(input->isClearButtonEnabled());
    EXPECT_EQ(send->text(), QStringLiteral("Send"));
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(toggle->text(), QStringLiteral("Voice: on")) << "painted even without a shell";
    EXPECT_TRUE(chat->isReadOnly());
    EXPECT_FALSE(chat->openExternalLinks());

    // Nothing is wired without a shell: the toggle stores nothing.
    toggle->click();
    // Settings are written in the background. Without this wait a write caused by the click could
    // land after the check and go unnoticed.
    waitForSettingsBehind();
    // The click has turned the toggle off, while the stored value is still the true set at the
    // start.
    EXPECT_TRUE(testing_support::TestSettings().value(QStringLiteral("voice/chat_speak")).toBool());

    // The surface paints in the window colour around the transcript's frame.
    body->resize(540, 480);
    const QImage shot = body->grab().toImage();
    // Both points lie in the margin between the body's edge and the transcript's frame. At one
    // pixel per point the second is (536, 477) in a 540 by 480 image. A body that ignored its own
    // background would show another colour here.
    EXPECT_EQ(shot.pixelColor(3, 3), QColor(0x0a, 0x0a, 0x0c));
    EXPECT_EQ(shot.pixelColor(shot.width() - 4, shot.height() - 3), QColor(0x0a, 0x0a, 0x0c));
}

TEST_F(ChatWindowTest, TheVoiceToggleIsStoredAtOnceAndALaterWindowStartsFromIt)
{
    struct Case {
        const char* name;
        QVariant stored;  // invalid: absent
        bool on;
        const char* text;
    };
    const Case cases[] = {
        {"absent", QVariant(), false, "Voice: off"},
        {"stored off", false, false, "Voice: off"},
        {"stored on", true, true, "Voice: on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the value the previous case's click stored; otherwise the absent case and its
        // default of off would not be tested as such.
        testing_support::TestSettings().remove(QStringLiteral("voice/chat_speak"));
        if (c.stored.isValid())
            testing_support::TestSettings().setValue(QStringLiteral("voice/chat_speak"), c.stored);
        // A second shell, separate from the fixture's, plays the later start of the program and
        // reads the setting from the store.
        MainShellWindow later(nullptr, nullptr, nullptr, true);
        later.showChatWindow();
        ASSERT_TRUE(later.chatVoiceToggle);
        EXPECT_EQ(later.chatVoiceToggle->isChecked(), c.on);
        EXPECT_EQ(later.chatVoiceToggle->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(later.chatVoiceToggle->toolTip(), QStringLiteral("Speak the ship's replies aloud (off = text only)"));

        later.chatVoiceToggle->click();
        waitForSettingsBehind();
        // The click reverses the starting state: absent or off becomes true, and on becomes false.
        // The wait before it lets the background write finish.
        EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("voice/chat_speak")).toBool(), !c.on) << "written at once";
        EXPECT_EQ(later.chatVoiceToggle->text(), QString::fromLatin1(c.on ? "Voice: off" : "Voice: on"));
        // Compares just the start of the sheet, the text and border colours, which are what tells
        // on from off.
        EXPECT_TRUE(later.chatVoiceToggle->styleSheet().startsWith(
            QLatin1String(c.on ? "QToolButton { color:#a0a5aa; border:1px solid #2a2a32;"
                               : "QToolButton { color:#ff6b35; border:1px solid #ff6b35;")));
    }
}

TEST_F(ChatWindowTest, TheMenuEntryOpensTheChatWindow)
{
    QAction* ask = nullptr;
    // Searches the menus of the menu bar, submenus included, and stops looking once one holds the
    // entry, so the test does not depend on which menu that is.
    for (QAction* top : shell->menuBar()->actions()) {
        if (top->menu() && !ask)
            ask = testing_support::menuActionAnywhere(top->menu(), QStringLiteral("&Ask the Ship  (chat / voice)"));
    }
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->shortcut(), QKeySequence(QStringLiteral("Ctrl+/")));
    EXPECT_EQ(ask->statusTip(), QStringLiteral("Type a question to the ship (no microphone needed) — or talk to it."));
    ask->trigger();
    ASSERT_TRUE(shell->chatWindow);
    EXPECT_TRUE(shell->chatWindow->isVisible());
}

// -- the voice dock's log --

TEST_F(ChatWindowTest, TheVoiceDockHoldsItsBarsStatusAndLogAndSkipsEmptyLines)
{
    ads::CDockWidget* dock = shell->buildVoiceDock();
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->objectName(), QStringLiteral("voice-dock"));
    // The dock can neither float nor be deleted by closing, so the pointers the shell keeps to its
    // bars, label and log stay good after a close.
    EXPECT_FALSE(dock->features().testFlag(ads::CDockWidget::DockWidgetFloatable));
    EXPECT_FALSE(dock->features().testFlag(ads::CDockWidget::DockWidgetDeleteOnClose));
    auto* body = dock->findChild<QWidget*>(QStringLiteral("voice-dock-body"));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->styleSheet(), QStringLiteral("QWidget#voice-dock-body { background:#0a0a0c; }"));
    ASSERT_TRUE(shell->voiceLevelBars && shell->voiceStatusLabel && shell->voiceLog);
    EXPECT_EQ(shell->voiceLevelBars->height(), 46);
    EXPECT_EQ(shell->voiceStatusLabel->text(), QStringLiteral("Push-to-talk to speak."));
    EXPECT_EQ(shell->voiceStatusLabel->styleSheet(),
              QStringLiteral("QLabel { color:#eeeef0; background:#14141a; padding:6px 8px; border-radius:0; "
                             "font-size:11pt; }"));
    EXPECT_EQ(shell->voiceStatusLabel->height(), 38);
    EXPECT_TRUE(shell->voiceStatusLabel->wordWrap());
    EXPECT_EQ(shell->voiceLog->objectName(), QStringLiteral("ship-dock-log"));
    EXPECT_TRUE(shell->voiceLog->isReadOnly());
    // Equality with a one-line list means that the dock's own intro is there and nothing else is.
    EXPECT_EQ(chatLinesWithoutTime(shell->voiceLog),
              (ChatLines{"Ask me about the duza, a level, or a term. Hold push-to-talk to speak, or click Chat to type."}));

    const int blocks = shell->voiceLog->document()->blockCount();
    shell->appendVoiceLogLine(QString(), true);
    shell->appendVoiceLogLine(QString(), false);
    EXPECT_EQ(shell->voiceLog->document()->blockCount(), blocks) << "an empty text adds no line";
    // The arguments run the other way round from appendChatTranscriptLine: here the text comes
    // first and the speaker flag second. False marks the operator, hence the "> " below.
    shell->appendVoiceLogLine(QStringLiteral("open watchlist"), false);
    EXPECT_EQ(chatLinesWithoutTime(shell->voiceLog).back(), "> open watchlist");
}

TEST_F(ChatWindowTest, TheDuzasLinesReachTheVoiceLogWithoutAChatWindow)
{
    ASSERT_NE(shell->buildVoiceDock(), nullptr);
    AutoDuza* duza = shell->ensureAutoDuza();
    ASSERT_NE(duza, nullptr);
    // Raises the signal directly, so no market data or order is needed. The text is checked on the
    // next line without running an event loop, so the connection must deliver at once.
    emit duza->logLine(QStringLiteral("resting a buy at the put wall"));
    // The "Duza: " in front is added on the way to the log; the signal carries the bare message.
    EXPECT_EQ(chatLinesWithoutTime(shell->voiceLog).back(), "Duza: resting a buy at the put wall");
    EXPECT_EQ(shell->chatWindow, nullptr) << "the duza opens no chat window";
}

// -- the persona button --

class PersonaButtonTest : public ChatWindowTest {
protected:
    void SetUp() override
    {
        ChatWindowTest::SetUp();
        // The engine is one object for the whole process, so it may still hold what an earlier
        // test set. Reading the settings again gives each test the same start.
        SquawkEngine::instance().reloadSettings();
        if (!shell->assistantButton)
            shell->buildStatusStrip();
        shell->setupVoiceEngine();
        ASSERT_TRUE(shell->assistantButton && shell->voiceAssistant);
    }
    void TearDown() override
    {
        // The squawk engine lives for the process: the suites after this one read an empty profile.
        testing_support::TestSettings().clear();
        // Must follow the clearing of the settings; the other way round the engine would read this
        // test's values back in.
        SquawkEngine::instance().reloadSettings();
        ChatWindowTest::TearDown();
    }
    QPushButton& button() { return *shell->assistantButton; }
    // Takes the seven characters "#rrggbb" after the first "color:" in the sheet; 6 is the length
    // of that word with its colon. The text colour must therefore come first, and be written
    // without a blank after the colon. Without a match the result is empty.
    QString tint() const
    {
        const QString sheet = shell->assistantButton->styleSheet();
        const int at = sheet.indexOf(QLatin1String("color:"));
        return at < 0 ? QString() : sheet.mid(at + 6, 7);
    }
};

TEST_F(PersonaButtonTest, TheTintFollowsTheAssistantStateUnlessMinimalModeIsOn)
{
    struct Case {
        const char* name;
        bool minimal;
        VoiceAssistant::State state;
        const char* text;
        const char* color;
    };
    const Case cases[] = {
        {"idle", false, VoiceAssistant::Idle, "● Tavrin", "#9a5a30"},
        {"thinking", false, VoiceAssistant::Thinking, "● Tavrin", "#c75329"},
        {"speaking", false, VoiceAssistant::Speaking, "● Tavrin", "#ff6b35"},
        {"minimal while speaking", true, VoiceAssistant::Speaking, "○ Tavrin", "#9a5a30"},
        {"minimal while thinking", true, VoiceAssistant::Thinking, "○ Tavrin", "#9a5a30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SquawkEngine::instance().setEnabled(true);
        shell->setMinimalMode(c.minimal);
        // Goes through Idle first, so that the thinking and speaking cases start from a real
        // change of state and not from what the case before left.
        shell->voiceAssistant->setState(VoiceAssistant::Idle);
        shell->voiceAssistant->setState(c.state);
        EXPECT_EQ(button().text(), QString::fromUtf8(c.text));
        EXPECT_EQ(tint(), QLatin1String(c.color));
    }
    // Leaving minimal mode while she speaks takes the speaking tint back at once.
    shell->voiceAssistant->setState(VoiceAssistant::Speaking);
    // Minimal mode is still on from the last case, so speaking shows the idle tint.
    EXPECT_EQ(tint(), QStringLiteral("#9a5a30"));
    shell->setMinimalMode(false);
    // No state change happened in between, so leaving minimal mode must itself work the tint out
    // again from the current state.
    EXPECT_EQ(tint(), QStringLiteral("#ff6b35"));
    EXPECT_EQ(button().text(), QStringLiteral("● Tavrin"));
    EXPECT_EQ(button().toolTip(), QStringLiteral("Tavrin is on watch — click to ask her a question; right-click to mute her."));
}

TEST_F(PersonaButtonTest, AClickOrAskTavrinOpensTheChatWindowOnce)
{
    button().click();
    ASSERT_TRUE(shell->chatWindow);
    EXPECT_TRUE(shell->chatWindow->isVisible());
    // Marks the end of the log after the first opening, so the count below covers the second click
    // alone.
    const std::size_t from = logText().size();
    shell->chatWindow->hide();
    button().click();
    EXPECT_TRUE(shell->chatWindow->isVisible());
    const std::string log = logText().substr(from);
    std::size_t warmUps = 0;
    // Each search starts one character after the last hit, so every occurrence is counted. Two
    // showings from one click would leave two warm-up lines.
    for (std::size_t at = log.find("LlmEngine: warmUp"); at != std::string::npos; at = log.find("LlmEngine: warmUp", at + 1))
        ++warmUps;
    EXPECT_EQ(warmUps, 1u) << "one click shows the window once";

    shell->chatWindow->hide();
    std::unique_ptr<QMenu> menu(buildAssistantMenu(shell.get()));
    QAction* ask = testing_support::menuActionAnywhere(menu.get(), QStringLiteral("Ask Tavrin…"));
    ASSERT_NE(ask, nullptr);
    ask->trigger();
    EXPECT_TRUE(shell->chatWindow->isVisible());
    // The window has been shown three times by now, twice by the button and once by the menu, and
    // the intro still stands there once.
    EXPECT_EQ(shell->chatTranscript->toPlainText().count(QLatin1String(kChatWindowIntro)), 1);
}

} // namespace
} // namespace veltrane
