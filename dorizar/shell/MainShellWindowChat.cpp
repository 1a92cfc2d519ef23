// The assistant's surfaces: the "Ask the Ship" chat window, the voice dock, journal
// dictation and the panel help popover.
#include "shell/MainShellWindow.h"

#include "services/SettingsBehind.h"
#include "shell/ChatLineHtml.h"
#include "shell/ShellVoiceState.h"
#include "shell/ShellFeedHelpers.h"

#include "marketdata/DepthBook.h"
#include "services/Logger.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "voice/KnowledgeDatabank.h"
#include "voice/LlmEngine.h"
#include "voice/PanelHelpKey.h"
#include "voice/SquawkEngine.h"
#include "voice/VoiceAssistant.h"
#include "voice/VoiceWaveformWidget.h"

#include <DockWidget.h>

#include <QCursor>
#include <QDateTime>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStringList>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace veltrane {

namespace {

// Writes conversation lines into two logs, the chat transcript and the voice dock's log, and shows
// panel explanations in a popover. The chat window and the popover are built on first use and then
// reused. A streamed answer lives in one transcript line, marked by replyAnchor and
// voiceState->replyLineEnd; an anchor of -1 means no line is pending. beginPendingReply must place
// that line before updatePendingReply can replace its text, and both find it through
// pendingReplySelection.
constexpr auto kChatSpeakKey = "voice/chat_speak";
constexpr auto kChatWindowTitle = "Ask the Ship";
constexpr auto kChatIntroText =
    "Ask me for a read on an instrument, about a panel, or to open something. Try: “how's ES looking”, "
    "“what is a footprint”, or “open the GEX panel”.";
constexpr auto kVoiceDockIntroText =
    "Ask me about the duza, a level, or a term. Hold push-to-talk to speak, or click Chat to type.";
constexpr auto kVoiceDockIdleText = "Push-to-talk to speak.";
constexpr auto kChatFont = "font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif;";
// %1 takes the time and %2 the escaped text. dropSupersededPlaceholder relies on the time coming
// first when it strips it.
constexpr auto kChatAssistantLine =
    "<div style='margin:1px 0;'><span style='color:#3c4640;'>%1</span><span style='color:#c8d2cc;'>  %2</span></div>";
constexpr auto kChatOperatorLine =
    "<div style='margin:1px 0;'><span style='color:#3c4640;'>%1</span><span style='color:#5f7a70;'>  &gt; %2</span></div>";
// Serves both as the text of a waiting line and as the mark by which an unanswered one is
// recognised, so the two uses must stay the same string.
constexpr auto kChatPlaceholder = "...";


// The selectors match the object names given in showHelpPopover; renaming one without the other
// drops its style.
constexpr auto kHelpPopoverStyle =
    "#panelHelpPopover{background:#0a0a0c;border:1px solid #2a2a32;border-radius:0;}"
    "#panelHelpPopoverTitle{color:#ff6b35;font-weight:700;font-size:12px;letter-spacing:0.5px;}"
    "#panelHelpPopoverBody{color:#d0d0d0;font-size:12px;}"
    "#panelHelpPopoverTrap{color:#ffb020;font-size:12px;font-weight:600;}";
constexpr auto kHelpComingSoon = "A guided explanation for this panel is coming soon.";
constexpr auto kHelpFallbackTitle = "Panel help";
constexpr auto kHelpSpokenSuffix = "▸ The ship is reading this aloud.";

// "HH:mm:ss" of the display clock: the pinned depth clock of the shot modes, else now.
QString chatLineTime()
{
    const int64_t pinned = depthClockMs();
    const QDateTime when = pinned > 0 ? QDateTime::fromMSecsSinceEpoch(pinned) : QDateTime::currentDateTime();
    return when.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
}

void scrollChatBrowserToEnd(QTextBrowser* browser)
{
    if (QScrollBar* bar = browser->verticalScrollBar())
        bar->setValue(bar->maximum());
}

// Sets text and colors from the check state. It is called by hand after building as well as from
// the toggle's handler.
void refreshChatVoiceToggle(QToolButton* toggle)
{
    if (!toggle)
        return;
    const UiPalette& palette = uiPalette();
    if (toggle->isChecked()) {
        toggle->setText(translate(QStringLiteral("Voice: on")));
        toggle->setStyleSheet(
            QStringLiteral("QToolButton { color:%1; border:1px solid %1; border-radius:0; padding:3px 8px; background:%2; }")
                .arg(palette.accent.name(), palette.raisedBackground.name()));
    } else {
        toggle->setText(translate(QStringLiteral("Voice: off")));
        toggle->setStyleSheet(
            QStringLiteral("QToolButton { color:%1; border:1px solid %2; border-radius:0; padding:3px 8px; background:%3; }")
                .arg(palette.textMuted.name(), palette.border.name(), palette.raisedBackground.name()));
    }
}

} // namespace

QString chatLineHtml(const QString& text, bool assistant)
{
    // The text is escaped, so "<b>" appears as typed instead of as markup. The two-argument arg()
    // fills both places in one pass, so a "%1" inside the text is not replaced by the time.
    return QString::fromUtf8(assistant ? kChatAssistantLine : kChatOperatorLine)
        .arg(chatLineTime(), text.toHtmlEscaped());
}

// -- the chat body and window --

QWidget* buildChatBody(MainShellWindow* shell, QTextBrowser** transcript, QLineEdit** input, QToolButton** voiceToggle,
                       QLabel** status)
{
    const UiPalette& palette = uiPalette();
    // Created without a parent; the caller takes it over, as showChatWindow does by adding it to a
    // layout.
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("ship-chat-body"));
    body->setStyleSheet(QStringLiteral("QWidget#ship-chat-body { background:%1; }").arg(palette.panelBackground.name()));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(6);

    auto* log = new QTextBrowser(body);
    log->setObjectName(QStringLiteral("ship-chat-transcript"));
    // Keeps the view from opening links in an outside program.
    log->setOpenExternalLinks(false);
    log->setReadOnly(true);
    log->setFrameShape(QFrame::NoFrame);
    log->setStyleSheet(QStringLiteral("QTextBrowser#ship-chat-transcript { background:%1; color:%2; border:1px solid %3; "
                                      "padding:4px 6px; %4 font-size:10pt; }")
                           .arg(palette.panelBackground.name(), palette.textSecondary.name(), palette.hairline.name(),
                                QLatin1String(kChatFont)));
    layout->addWidget(log, 2);

    auto* row = new QWidget(body);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(5);
    auto* line = new QLineEdit(row);
    line->setPlaceholderText(QStringLiteral("Ask the ship — e.g. what is a footprint?"));
    line->setClearButtonEnabled(true);
    // The numbers pick the arguments, not their order in the text: %5, the font, appears before
    // %4, the focus border.
    line->setStyleSheet(QStringLiteral("QLineEdit { background:%1; color:%2; border:1px solid %3; border-radius:0; "
                                       "padding:3px 7px; %5 font-size:10pt; }QLineEdit:focus { border:1px solid %4; }")
                            .arg(palette.raisedBackground.name(), palette.textPrimary.name(), palette.border.name(),
                                 palette.accent.name(), QLatin1String(kChatFont)));
    rowLayout->addWidget(line, 1);
    auto* send = new QPushButton(translate(QStringLiteral("Send")), row);
    send->setCursor(Qt::PointingHandCursor);
    send->setStyleSheet(QStringLiteral("QPushButton { background:%1; color:%2; border:none; border-radius:0; "
                                       "padding:3px 12px; font-weight:bold; }QPushButton:hover { background:%3; }")
                            .arg(palette.raisedBackground.name(), palette.accent.name(), palette.hairline.name()));
    rowLayout->addWidget(send, 0);
    auto* toggle = new QToolButton(row);
    toggle->setCheckable(true);
    toggle->setCursor(Qt::PointingHandCursor);
    toggle->setToolTip(QStringLiteral("Speak the ship's replies aloud (off = text only)"));
    // Set before the handler is connected, so reading the setting does not write it again.
    toggle->setChecked(settingValue(QLatin1String(kChatSpeakKey), false).toBool());
    rowLayout->addWidget(toggle, 0);
    layout->addWidget(row, 0);

    auto* statusLine = new QLabel(body);
    statusLine->setStyleSheet(QStringLiteral("QLabel { color:%1; font-size:9pt; %2 }")
                                  .arg(palette.textMuted.name(), QLatin1String(kChatFont)));
    layout->addWidget(statusLine, 0);

    // No signal announced the restored check, so the label and colors are set here.
    refreshChatVoiceToggle(toggle);
    // Without a shell the body is still built, but its controls are connected to nothing.
    if (shell) {
        // The Send button and the Enter key run the same slot, so a question takes one path either
        // way.
        QObject::connect(send, &QPushButton::clicked, shell, &MainShellWindow::answerChatQuestion);
        QObject::connect(line, &QLineEdit::returnPressed, shell, &MainShellWindow::answerChatQuestion);
        QObject::connect(toggle, &QToolButton::toggled, shell, [toggle](bool checked) {
            writeSettingBehind(QLatin1String(kChatSpeakKey), checked);
            refreshChatVoiceToggle(toggle);
        });
    }
    // The four out parameters are optional; a null one is skipped.
    if (transcript)
        *transcript = log;
    if (input)
        *input = line;
    if (voiceToggle)
        *voiceToggle = toggle;
    if (status)
        *status = statusLine;
    return body;
}

void MainShellWindow::showChatWindow()
{
    if (!chatWindow) {
        // Qt::Window makes it a separate window although it has a parent, and the parent still
        // deletes it with the shell.
        auto* window = new QWidget(this, Qt::Window);
        window->setWindowTitle(QString::fromUtf8(kChatWindowTitle));
        window->setObjectName(QStringLiteral("ship-chat-window"));
        window->setStyleSheet(QStringLiteral("QWidget#ship-chat-window { background:#0a0a0c; }"));
        window->resize(540, 480);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        QTextBrowser* transcript = nullptr;
        QLineEdit* input = nullptr;
        QToolButton* toggle = nullptr;
        QLabel* status = nullptr;
        layout->addWidget(buildChatBody(this, &transcript, &input, &toggle, &status));
        // The members are set before the intro line is added, because appendChatTranscriptLine
        // returns early without a transcript.
        chatWindow = window;
        chatTranscript = transcript;
        chatInput = input;
        chatVoiceToggle = toggle;
        chatStatusLabel = status;
        appendChatTranscriptLine(true, translateUtf8(kChatIntroText));
    }
    chatWindow->show();
    chatWindow->raise();
    chatWindow->activateWindow();
    if (chatInput)
        chatInput->setFocus();
    // Asked for on every showing of the window, not just the first, provided there is an assistant
    // with an engine.
    if (voiceAssistant && voiceAssistant->engine())
        voiceAssistant->engine()->warmUp();
}

// Builds the voice dock's content and hands its widgets to the shell, which updates them later
// through those members.
QWidget* buildVoiceDockBody(MainShellWindow* win, QWidget* parent)
{
    const UiPalette& palette = uiPalette();
    auto* body = new QWidget(parent);
    body->setObjectName(QStringLiteral("voice-dock-body"));
    body->setStyleSheet(QStringLiteral("QWidget#voice-dock-body { background:#0a0a0c; }"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(6);
    auto* bars = new VoiceWaveformWidget(body);
    bars->setFixedHeight(46);
    layout->addWidget(bars, 0);
    auto* status = new QLabel(translateUtf8(kVoiceDockIdleText), body);
    status->setObjectName(QStringLiteral("voice-status"));
    status->setWordWrap(true);
    status->setFixedHeight(38);
    status->setStyleSheet(
        QStringLiteral("QLabel { color:#eeeef0; background:%1; padding:6px 8px; border-radius:0; font-size:11pt; }")
            .arg(palette.raisedBackground.name()));
    layout->addWidget(status, 0);
    auto* log = new QTextBrowser(body);
    log->setObjectName(QStringLiteral("ship-dock-log"));
    log->setOpenExternalLinks(false);
    log->setReadOnly(true);
    log->setFrameShape(QFrame::NoFrame);
    layout->addWidget(log, 1);
    // These come before the intro line, since appendVoiceLogLine drops text while there is no log.
    win->voiceLevelBars = bars;
    win->voiceStatusLabel = status;
    win->voiceLog = log;
    win->appendVoiceLogLine(translateUtf8(kVoiceDockIntroText), true);
    return body;
}

// -- transcript lines and the pending reply --

void MainShellWindow::appendChatTranscriptLine(bool assistant, const QString& text)
{
    // Without a chat transcript the line reaches neither log, as the copy for the voice dock is
    // made further down.
    if (!chatTranscript)
        return;
    chatTranscript->append(chatLineHtml(text, assistant));
    // The dock log mirrors finished lines. Pending replies are written to the transcript directly
    // and so do not appear there through this call.
    appendVoiceLogLine(text, assistant);
    scrollChatBrowserToEnd(chatTranscript);
}

void MainShellWindow::appendVoiceLogLine(const QString& text, bool assistant)
{
    if (!voiceLog || text.isEmpty())
        return;
    voiceLog->append(chatLineHtml(text, assistant));
    scrollChatBrowserToEnd(voiceLog);
}

// The pending line selected: from its anchor (its own block break, except at the very top)
// to its end, so lines written after it are left alone.
namespace {

// Works out which part of the transcript the pending line covers, limiting stored positions to the
// document as it is now. The caller must make sure there is a transcript.
QTextCursor pendingReplySelection(const MainShellWindow* win)
{
    QTextDocument* document = win->chatTranscript->document();
    // characterCount() includes the closing paragraph separator, so the last usable position is
    // one less: an empty document counts 1 and gives 0.
    const int last = document->characterCount() - 1;
    // A position past the end, possible if the transcript has shrunk, is pulled back, since a
    // cursor cannot be set outside the document.
    const int from = std::clamp(win->replyAnchor, 0, last);
    // An end before the anchor, such as the unset -1, means the end is unknown, and the selection
    // then runs to the end of the document.
    const int to = win->voiceState->replyLineEnd >= from ? std::min(win->voiceState->replyLineEnd, last) : last;
    QTextCursor cursor(document);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    return cursor;
}

} // namespace

// A turn that is still pending when the next begins never answers: its bare "..." line
// goes, so it cannot wait forever; a partly streamed answer stays as it was shown.
namespace {

void dropSupersededPlaceholder(MainShellWindow* win)
{
    // With no anchor there is no earlier turn to tidy up.
    if (!win->chatTranscript || win->replyAnchor == -1)
        return;
    QTextCursor cursor = pendingReplySelection(win);
    // Matches the leading time, so "12:34:56 ..." is reduced to "..." and removed, while "12:34:56
    // ES is" stays. Static, so the pattern is built once.
    static const QRegularExpression timePrefix(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\s+"));
    QString shown = cursor.selectedText();
    // selectedText() gives block breaks as paragraph separators, and the selection usually starts
    // with one. It must go before the time can match at the start.
    shown.remove(QChar::ParagraphSeparator);
    if (shown.trimmed().remove(timePrefix) != QLatin1String(kChatPlaceholder))
        return;
    // At the very top the line owns the break after it instead of the one before.
    if (cursor.selectionStart() == 0 && cursor.selectionEnd() < win->chatTranscript->document()->characterCount() - 1)
        cursor.setPosition(cursor.selectionEnd() + 1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // With both marks reset, later updates have no line to write to until the next turn begins.
    win->replyAnchor = -1;
    win->voiceState->replyLineEnd = -1;
}

} // namespace

// Adds the "..." line for a new turn and records where it starts and ends.
void MainShellWindow::beginPendingReply()
{
    if (!chatTranscript)
        return;
    // Done before the new anchor is taken, because removing the old line moves the end of the
    // document.
    dropSupersededPlaceholder(this);
    QTextCursor cursor(chatTranscript->document());
    cursor.movePosition(QTextCursor::End);
    // Taken before the append, so the range includes the break the append adds. If the text so far
    // ends at 3 and the new line has 12 characters, the break is at 3, the text runs from 4, and
    // the end is 16.
    replyAnchor = cursor.position();
    chatTranscript->append(chatLineHtml(QString::fromLatin1(kChatPlaceholder), true));
    cursor.movePosition(QTextCursor::End);
    voiceState->replyLineEnd = cursor.position();
    scrollChatBrowserToEnd(chatTranscript);
}

// Replaces the whole pending line with the text so far; callers pass the full answer up to now,
// not just the new piece. Once the anchor is -1 the call does nothing.
void MainShellWindow::updatePendingReply(const QString& text)
{
    if (!chatTranscript || replyAnchor == -1)
        return;
    // Only the pending line goes: a question typed while the answer streams stays below it.
    QTextCursor cursor = pendingReplySelection(this);
    // Noted before the removal. A line at the very top had no break in front of it, and adding one
    // would leave an empty first line.
    const bool atTop = cursor.selectionStart() == 0;
    // Groups the removal and the insertion into one edit, so they count as a single change to the
    // document.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    if (!atTop)
        cursor.insertBlock();
    // An answer that is still blank keeps showing the dots instead of a bare time.
    const QString shown = text.trimmed().isEmpty() ? QString::fromLatin1(kChatPlaceholder) : text;
    cursor.insertHtml(chatLineHtml(shown, true));
    cursor.endEditBlock();
    // The end moves as the answer grows while the anchor stays put, so the next update replaces
    // exactly this line.
    voiceState->replyLineEnd = cursor.position();
    scrollChatBrowserToEnd(chatTranscript);
}

// Plays one question and a streamed answer through the real reply code on a scratch browser, then
// checks the resulting text. Returns true if each check passed.
bool MainShellWindow::chatStreamSelfCheck(QString* report)
{
    // The reply code works on the shell's own members, so the live transcript and both marks are
    // saved here and put back below.
    const QPointer<QTextBrowser> savedTranscript = chatTranscript;
    const int savedAnchor = replyAnchor;
    const int savedLineEnd = voiceState->replyLineEnd;
    // Lives on the stack, so chatTranscript has to point elsewhere again before this function
    // returns.
    QTextBrowser scratch;
    chatTranscript = &scratch;
    replyAnchor = -1;

    QStringList cases;
    bool passed = true;
    const auto record = [&](const char* name, bool ok) {
        cases << QStringLiteral("%1 %2").arg(ok ? QLatin1String("ok") : QLatin1String("BAD"), QLatin1String(name));
        passed = passed && ok;
    };
    const QString finalAnswer = QStringLiteral("ES is up 0.5%.");
    // Appended directly rather than through appendChatTranscriptLine, which would copy the test
    // line into the voice log.
    scratch.append(chatLineHtml(QStringLiteral("read me ES"), false));
    beginPendingReply();
    record("ack-shows-ellipsis", scratch.toPlainText().contains(QLatin1String("...")));
    record("anchor-set-on-ack", replyAnchor >= 0);
    // Three growing pieces, each replacing the one before. If updates added lines instead, the
    // earlier pieces would stay in the transcript.
    for (const QString& piece : {QStringLiteral("ES is"), QStringLiteral("ES is up 0.5%"), finalAnswer})
        updatePendingReply(piece);
    replyAnchor = -1;

    const QString plain = scratch.toPlainText();
    record("no-ellipsis-residue-after-final", !plain.contains(QLatin1String("...")));
    // Counts the full sentence, with its closing period, which the second piece lacks.
    record("final-answer-exactly-once", plain.count(finalAnswer) == 1);
    record("exactly-one-operator-line", plain.count(QLatin1String("> ")) == 1);
    record("user-bubble-preserved", plain.contains(QLatin1String("read me ES")));
    record("anchor-released-after-final", replyAnchor == -1);

    // An early return added above would skip this and leave the shell pointing at a destroyed
    // browser.
    chatTranscript = savedTranscript;
    replyAnchor = savedAnchor;
    voiceState->replyLineEnd = savedLineEnd;
    if (report)
        *report = cases.join(QStringLiteral("; "));
    return passed;
}

// -- panel help --

void MainShellWindow::showPanelHelp(ads::CDockWidget* dock)
{
    // Explains one panel: looks for its entry by panel key, then by window title, and shows a
    // placeholder text if neither finds one.
    if (!dock)
        return;
    voiceState->lastPanelHelpRequest = dock->objectName();
    spotlightPanel(dock);
    const QString title = dock->windowTitle();
    KnowledgeDatabank& databank = KnowledgeDatabank::instance();
    const KnowledgeEntry* entry = nullptr;
    if (const QString key = panelHelpKey(dock->objectName()); !key.isEmpty()) {
        const auto& entries = databank.entries();
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [&key](const KnowledgeEntry& e) { return e.panelKey == key; });
        // Points into the databank's own list, so it is good only while that list is unchanged.
        entry = found != entries.end() ? &*found : nullptr;
    }
    // The title is tried when the panel has no key or no entry carries its key.
    if (!entry && !title.isEmpty()) {
        databank.ensureLoaded();
        const int index = databank.matchIndex(title);
        // The index is checked at both ends, so a negative result for no match and one past the
        // list both count as not found.
        entry = index >= 0 && index < databank.count() ? &databank.entries().at(index) : nullptr;
    }
    if (!entry) {
        // Passes false for spoken, since nothing is read aloud here and the popover must not say
        // so.
        showHelpPopover(title.isEmpty() ? QString::fromLatin1(kHelpFallbackTitle) : title,
                        QString::fromLatin1(kHelpComingSoon), false, QString());
        return;
    }
    // Copies: the spoken line may reach code that reloads the databank.
    const KnowledgeEntry shown = *entry;
    SquawkEngine::instance().readBack(shown.spokenLine());
    showHelpPopover(shown.title, shown.fact, true, shown.commonTrap);
}

void MainShellWindow::showHelpPopover(const QString& title, const QString& body, bool spoken, const QString& trap)
{
    // Built once; later calls just change the texts, the size and the position.
    if (!helpPopover) {
        // Qt::Popup makes the frame close by itself when the user clicks outside it.
        auto* popup = new QFrame(this, Qt::Popup | Qt::FramelessWindowHint);
        popup->setObjectName(QStringLiteral("panelHelpPopover"));
        auto* layout = new QVBoxLayout(popup);
        layout->setContentsMargins(14, 12, 14, 12);
        layout->setSpacing(7);
        const auto addLabel = [popup, layout](const char* name, bool wrap) {
            auto* label = new QLabel(popup);
            label->setObjectName(QLatin1String(name));
            label->setWordWrap(wrap);
            // The databank is a file beside the program: its texts are never markup.
            label->setTextFormat(Qt::PlainText);
            layout->addWidget(label);
            return label;
        };
        helpPopoverTitle = addLabel("panelHelpPopoverTitle", false);
        helpPopoverBody = addLabel("panelHelpPopoverBody", true);
        helpPopoverTrap = addLabel("panelHelpPopoverTrap", true);
        helpPopoverTrap->hide();
        popup->setStyleSheet(QString::fromLatin1(kHelpPopoverStyle));
        // The cap that the height correction further down has to allow for.
        popup->setMaximumWidth(380);
        helpPopover = popup;
    }
    helpPopoverTitle->setText(title.toUpper());
    helpPopoverBody->setText(spoken ? body + QStringLiteral("\n\n") + translateUtf8(kHelpSpokenSuffix) : body);
    // Hidden when there is no trap text, so a warning from an earlier panel does not linger in the
    // reused popover.
    helpPopoverTrap->setVisible(!trap.isEmpty());
    if (!trap.isEmpty())
        helpPopoverTrap->setText(translate(QStringLiteral("⚠ The trap:")) + QLatin1Char(' ') + trap);
    // Comes after the texts are set, because the size follows from them and the position below
    // follows from the size.
    helpPopover->adjustSize();
    // The size hint of wrapped labels assumes a wider popup than the cap allows: the height
    // follows the capped width, or the write-up is cut off.
    if (helpPopover->hasHeightForWidth())
        helpPopover->resize(helpPopover->width(), helpPopover->heightForWidth(helpPopover->width()));
    const QPoint pointer = QCursor::pos();
    // Places the popover below the pointer and mostly to its left. With the pointer at x 1000 and
    // a width of 380, it starts at 640 and ends 20 pixels right of the pointer.
    QPoint at = pointer + QPoint(20 - helpPopover->width(), 20);
    // If no screen contains the pointer, the position is used without being limited.
    if (QScreen* screen = QGuiApplication::screenAt(pointer)) {
        const QRect area = screen->availableGeometry();
        // Keeps a margin of 4 pixels. On an area from 0 to 1919 with a width of 380, x is at most
        // 1535. The left limit is applied last, so a popover wider than the area still shows its
        // start.
        at.setX(std::max(area.left() + 4, std::min(at.x(), area.right() - helpPopover->width() - 4)));
        at.setY(std::max(area.top() + 4, std::min(at.y(), area.bottom() - helpPopover->height() - 4)));
    }
    helpPopover->move(at);
    helpPopover->show();
    helpPopover->raise();
}

} // namespace veltrane
