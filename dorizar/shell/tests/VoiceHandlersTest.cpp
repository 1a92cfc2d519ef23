// The shell's voice chain: listening turns and cues, the talk button, command routing,
// the assistant's answers in the chat window and voice dock, dictation, panel help and
// the first-launch greeting's callbacks.
#include "shell/MainShellWindow.h"
#include "services/SettingsBehind.h"
#include "shell/ShellFilmNoteState.h"
#include "services/FileWriteBehind.h"
#include "shell/ShellVoiceState.h"

#include "audio/SoundEngine.h"
#include "journal/JournalDb.h"
#include "journal/JournalDictationDialog.h"
#include "journal/TradeStore.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TimeframeBus.h"
#include "settings/onboarding/FirstVoyage.h"
#include "settings/onboarding/SpotlightOverlay.h"
#include "settings/onboarding/VoyageCard.h"
#include "settings/onboarding/VoyageRing.h"
#include "settings/onboarding/tests/WelcomeWalk.h"
#include "shell/CommandRegistry.h"
#include "shell/MnemonicBar.h"
#include "shell/ShellFeedHelpers.h"
#include "shell/ShellMenuHelpers.h"
#include "ui/Translate.h"
#include "ui/Prompt.h"
#include "ui/ToastManager.h"
#include "ui/TurretStrip.h"
#include "ui/UiPalette.h"
#include "voice/AsrEngine.h"
#include "voice/KnowledgeDatabank.h"
#include "voice/LlmModelSync.h"
#include "voice/SquawkEngine.h"
#include "voice/tests/SquawkTestVoice.h"
#include "voice/TranscriptRouter.h"
#include "voice/VoiceAssistant.h"
#include "voice/VoiceCapture.h"
#include "voice/VoiceEngine.h"
#include "voice/WakeWord.h"

#include "replay/GameFilmWindow.h"
#include "replay/SessionRecorder.h"

#include "ScriptedCaptureBackend.h"
#include "GuiThreadWorkRecorder.h"
#include "ShellTestSupport.h"
#include "TemporaryCommands.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <limits>
#include <vector>

namespace veltrane {
namespace {

// Fixture for the shell's voice handlers. The tests mostly emit the signals of the voice engine,
// recognizers and assistant themselves, then check what the shell did with them: status line,
// toasts, cues, buses, chat text. No real speech is needed, so a failure points at the handler and
// not at recognition.
class VoiceHandlersTest : public testing_support::SkippedStartupShellFixture {
protected:
    void SetUp() override
    {
        SkippedStartupShellFixture::SetUp();
        // ToastManager is a singleton, so its recorder is swapped for one that appends to this
        // fixture's list. Level and text are kept in order of arrival, which the tests that index
        // into the list rely on.
        ToastManager::instance().setRecorder([this](int level, const QString& text) { toasts.append({level, text}); });
        // The raised events also live in a singleton and would carry over from an earlier test.
        // They are cleared here so that the exact counts from played() belong to this test.
        SoundEngine::instance().clearRaisedEvents();
        shell->setupVoiceEngine();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // voice pointer without checking it again.
        ASSERT_NE(shell->voiceEngine, nullptr);
        voice = shell->voiceEngine;
    }

    void TearDown() override
    {
        // The recorder lambda holds this fixture's pointer while ToastManager lives on. It is
        // taken out before the base tear-down, so a toast raised while the shell closes can't
        // write into a fixture that is going away.
        ToastManager::instance().setRecorder({});
        SkippedStartupShellFixture::TearDown();
    }

    int played(SoundEvent event) const
    {
        const auto& events = SoundEngine::instance().raisedEvents();
        return int(std::count(events.begin(), events.end(), event));
    }
    // Matches the level and the whole text, so a changed dash or quote mark fails the test. The
    // text is the toast's title and message joined as "Voice — Say again?". The tests expect level
    // 0 for a prompt, 1 for a saved note and 2 for a voice problem.
    bool toasted(int level, const QString& text) const
    {
        return std::any_of(toasts.begin(), toasts.end(),
                           [&](const auto& t) { return t.first == level && t.second == text; });
    }
    // Gives an empty string until the chat window has been built, so a test that reads the chat
    // must call showChatWindow() first.
    QString chatText() const { return shell->chatTranscript ? shell->chatTranscript->toPlainText() : QString(); }

    VoiceEngine* voice = nullptr;
    QList<std::pair<int, QString>> toasts;
};

// -- listening turns --

// Holding the film-note key records the microphone beside the session's log; the kept
// note is logged, and a replay of that span lists it.
TEST_F(VoiceHandlersTest, HeldFilmNoteIsWrittenLoggedAndListedByTheReplay)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SessionRecorder& recorder = SessionRecorder::instance();
    // The session recorder is a singleton. Its folder and start time are kept so that the last
    // line can put it back after this test has pointed it at a temporary folder.
    const QString folderBefore = recorder.dir();
    const qint64 startBefore = recorder.sessionStartMs();
    testing_support::ScriptedCaptureScript script;
    script.buffer.assign(16000, 0.1f);  // a second of speech
    testing_support::ScopedScriptedCapture scripted{script};

    // A session start of 0 stands for no session, so the note is refused. The same call with 42
    // opens one, and that number returns in the file name below.
    recorder.begin(0, folder.path());
    EXPECT_FALSE(shell->startFilmNote()) << "no session being recorded";
    recorder.begin(42, folder.path());
    shell->symbolBus->setSymbol(QStringLiteral("NQ"));
    const QString symbol = shell->activeSymbol();
    ASSERT_FALSE(symbol.isEmpty());
    // Taken before the note starts, so the logged event can't be earlier than it. The same stamp
    // opens the ten-minute window for reading the log and centres the two-minute span for the
    // replay.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    // The recorder must exist before the note starts and be asked before it is reset, so that
    // opening, filling and closing the file all fall inside its watch. A single call on the folder
    // from this thread makes the count non-zero.
    auto fileCalls = std::make_unique<testing_support::FileCallRecorder>();
    ASSERT_TRUE(shell->startFilmNote());
    // The name joins the session start and the note's own start time, so it has to be read from
    // the state the shell filled in when recording began. The log entry and the file on disk are
    // both checked against it.
    const QString name = QStringLiteral("session-42-note-%1.wav").arg(shell->filmNoteState->startMs);
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("● FILM NOTE — recording (release to save)"));
    // Samples arrive while events are processed, so the loop alternates between processing and
    // sleeping. It gives up after 500 rounds of 10 ms, about five seconds; the assertion after it
    // tells a time-out from a delivery.
    for (int round = 0; round < 500 && !script.delivered; ++round) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    ASSERT_TRUE(script.delivered);
    shell->stopFilmNote();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The note is opened, written and finished on the file writer's thread.
    EXPECT_EQ(fileCalls->callsOn(QFile::encodeName(folder.path())), 0) << "the note was written on the GUI thread";
    fileCalls.reset();
    // The order matters: first let the file writer finish, then deliver the events posted to this
    // thread. The checks on the saved message, the file and the log below depend on both having
    // happened.
    waitForFilesBehind();
    QCoreApplication::sendPostedEvents();

    EXPECT_FALSE(shell->filmNoteState->recording);
    const QFileInfo note(folder.filePath(name));
    ASSERT_TRUE(note.isFile()) << name.toStdString();
    EXPECT_GT(note.size(), 44 + 4800);
    const QList<SessionEvent> events = loadSessionEvents(folder.path(), before, before + 600000);
    // Exactly one event also proves that the refused attempt with session 0 left nothing in the
    // log.
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].type, SessionEventType::note);
    EXPECT_EQ(events[0].detail, name);
    EXPECT_EQ(events[0].symbol, symbol);
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Film note saved to this session."));

    shell->openGameFilmSession(symbol, before - 60000, before + 60000, false, QStringLiteral("ctx"));
    auto* film = qobject_cast<GameFilmWindow*>(shell->extraPanels.last().window.data());
    ASSERT_NE(film, nullptr);
    film->myMovesButton->setChecked(true);
    // The replay looks up the notes after the button is checked, so the count in its label is
    // valid once nothing is pending. Reading it straight away could see the label from before the
    // lookup.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !film->myMovesPending(); }, 5000));
    EXPECT_EQ(film->myMovesButton->text(), QStringLiteral("MY MOVES · 1"));
    ASSERT_EQ(film->voiceNotes().size(), 1);
    EXPECT_EQ(film->voiceNotes()[0].path, note.filePath());
    recorder.begin(startBefore, folderBefore);
}

TEST_F(VoiceHandlersTest, ListeningCuesFollowTransitionsOnly)
{
    // Two reports of listening in a row play the cue once; leaving listening plays the release once.
    for (int state : {1, 1, 0, 0})
        emit voice->stateChanged(state);
    // With 1 as listening and 0 as idle, the four reports run idle to 1 (on cue), 1 to 1 (silent),
    // 1 to 0 (off cue), 0 to 0 (silent). A handler that played by state instead of by change would
    // count two of each.
    EXPECT_EQ(played(SoundEvent::voice_listen_on), 1);
    EXPECT_EQ(played(SoundEvent::voice_listen_off), 1);
}

TEST_F(VoiceHandlersTest, TalkButtonLatchesAListeningTurnThatASecondClickOrTheTimerEnds)
{
    // The grammar recognizer needs at least one phrase to listen for.
    testing_support::TemporaryCommands commands;
    commands.add("workspace.save", "Workspace: Save", "Workspace");
    ASSERT_TRUE(shell->talkButton);
    shell->talkButton->click();
    EXPECT_TRUE(shell->clickToTalkActive);
    EXPECT_TRUE(shell->clickToTalkTimer->isActive());
    EXPECT_EQ(shell->clickToTalkTimer->interval(), 12000);
    EXPECT_EQ(shell->voiceInputMode, MainShellWindow::VoiceInputMode::Grammar) << "no local recognizer here: the grammar recognizer listens";
    EXPECT_EQ(voice->state(), VoiceEngine::Listening);
    EXPECT_EQ(played(SoundEvent::voice_listen_on), 1);

    shell->talkButton->click();
    EXPECT_FALSE(shell->clickToTalkActive);
    EXPECT_FALSE(shell->clickToTalkTimer->isActive());
    EXPECT_EQ(voice->state(), VoiceEngine::Idle);
    EXPECT_EQ(shell->voiceInputMode, MainShellWindow::VoiceInputMode::None);

    shell->talkButton->click();
    ASSERT_TRUE(shell->clickToTalkActive);
    // The time-out handler is called directly, which tests the end of a latched turn without
    // waiting out the twelve-second timer.
    onTalkLatchTimeout(shell.get());
    EXPECT_FALSE(shell->clickToTalkActive);
    EXPECT_EQ(voice->state(), VoiceEngine::Idle);
    onTalkLatchTimeout(shell.get());
    // Two requests come from the first and third clicks; the second click closed a turn and asked
    // for nothing. The time-out with no open turn must leave the count there.
    EXPECT_EQ(voice->listenRequests(), 2) << "a time-out without a turn does nothing";
}

TEST_F(VoiceHandlersTest, ClickSwitchesVoiceOnAndIsIgnoredWhilePushToTalkIsHeld)
{
    writeSettingBehind(QStringLiteral("voice/enabled"), false);
    // Voice is off and push-to-talk is held at once, so this shows that the held key wins: the
    // click neither opens a turn nor reaches the point of switching voice on. The same click works
    // below once the key is released.
    shell->pushToTalkHeld = true;
    shell->talkButton->click();
    EXPECT_FALSE(shell->clickToTalkActive);
    EXPECT_EQ(voice->listenRequests(), 0);

    shell->pushToTalkHeld = false;
    shell->talkButton->click();
    // The click hands the setting to a writer that works behind the interface. The stored value is
    // read directly on the next line, so the write has to be finished first.
    waitForSettingsBehind();
    EXPECT_TRUE(testing_support::TestSettings().value(QStringLiteral("voice/enabled")).toBool());
    EXPECT_TRUE(shell->clickToTalkActive);
}

TEST_F(VoiceHandlersTest, TurningVoiceOffDuringALatchedTurnEndsItAndReleasesPushToTalk)
{
    testing_support::TemporaryCommands commands;
    commands.add("workspace.save", "Workspace: Save", "Workspace");
    shell->talkButton->click();
    ASSERT_TRUE(shell->clickToTalkActive);
    // Marks push-to-talk as held on top of the latched turn, so switching voice off has two things
    // to undo. Were either left set, the shell would believe a turn was still open after voice was
    // off.
    shell->pushToTalkHeld = true;

    // The flag says what voice was before the menu was used, not what it should become: true leads
    // to a stored false here, and false leads back to true further down.
    toggleVoiceFromMenu(shell.get(), true);

    // Written by the settings writer; the terminal reads it through settingValue.
    EXPECT_FALSE(settingValue(QStringLiteral("voice/enabled")).toBool());
    EXPECT_FALSE(shell->clickToTalkActive);
    EXPECT_FALSE(shell->clickToTalkTimer->isActive());
    EXPECT_FALSE(shell->pushToTalkHeld);
    EXPECT_EQ(voice->state(), VoiceEngine::Idle);
    EXPECT_EQ(shell->talkButton->text(), QStringLiteral("Voice off"));
    EXPECT_TRUE(shell->talkButton->styleSheet().contains(QLatin1String("#5a5a62")));

    toggleVoiceFromMenu(shell.get(), false);
    EXPECT_TRUE(settingValue(QStringLiteral("voice/enabled")).toBool());
    EXPECT_EQ(shell->talkButton->text(), QStringLiteral("● Talk"));
}

// F9 with no microphone, or outside a recorded session: the note does not start and the
// wake word listens again at once; one another turn had suspended stays suspended.
TEST_F(VoiceHandlersTest, AFilmNoteThatCannotStartGivesTheWakeWordBack)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(shell->wakeWord);
    SessionRecorder& recorder = SessionRecorder::instance();
    const QString folderBefore = recorder.dir();
    const qint64 startBefore = recorder.sessionStartMs();
    // Some cases run without a capture object, so the shell's pointer is kept here and put back
    // right after the attempt, before the checks and the next case.
    VoiceCapture* const capture = shell->voiceCapture;
    struct Case {
        const char* name;
        bool recorded;
        bool withCapture;
        bool failDeviceInit;
        bool failDeviceStart;
        bool suspendedBefore;
    };
    // The first three cases have a session but fail at a different point: device set-up, device
    // start, or no capture object at all. The last two have no session and differ in whether the
    // wake word was already suspended, which is what separates "given back" from "forced on".
    const Case cases[] = {
        {"no microphone", true, true, true, false, false},
        {"microphone does not start", true, true, false, true, false},
        {"no voice capture", true, false, false, false, false},
        {"no recorded session", false, true, false, false, false},
        {"another turn holds the wake word", false, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::ScriptedCaptureScript script;
        script.failDeviceInit = c.failDeviceInit;
        script.failDeviceStart = c.failDeviceStart;
        // Made inside the loop so that the scripted device goes at the end of the case and the
        // next one begins with its own failure flags.
        testing_support::ScopedScriptedCapture scripted{script};
        recorder.begin(c.recorded ? 42 : 0, folder.path());
        shell->wakeWord->setSuspended(c.suspendedBefore);
        shell->voiceCapture = c.withCapture ? capture : nullptr;

        EXPECT_FALSE(shell->startFilmNote());
        shell->voiceCapture = capture;
        // Compared with the state before the attempt, not with false. In the last case it must
        // still be suspended, because the turn that suspended it has not ended; resuming it there
        // would let the wake word listen into that turn.
        EXPECT_EQ(shell->wakeWord->isSuspended(), c.suspendedBefore);
        EXPECT_FALSE(shell->filmNoteState->recording);
    }
    shell->wakeWord->setSuspended(false);
    recorder.begin(startBefore, folderBefore);
}

TEST_F(VoiceHandlersTest, WakeWordClicksTalkOnlyWhenNoTurnIsOpen)
{
    // The signal is emitted twice with the held key as the sole difference. The request count
    // stays at 0 and then becomes 1, so the first wake word is dropped and not kept for later.
    shell->pushToTalkHeld = true;
    emit shell->wakeWord->wakeDetected();
    EXPECT_FALSE(shell->clickToTalkActive) << "push-to-talk held: the wake word does not click";
    EXPECT_EQ(voice->listenRequests(), 0);

    shell->pushToTalkHeld = false;
    emit shell->wakeWord->wakeDetected();
    EXPECT_TRUE(shell->clickToTalkActive);
    EXPECT_EQ(voice->listenRequests(), 1);
}

TEST_F(VoiceHandlersTest, TalkButtonLooksFollowTheRecognizerState)
{
    struct Case {
        const char* name;
        bool enabled;
        int state;
        const char* text;
        const char* colour;
    };
    // The first row pairs voice off with the listening state, to show that the setting outranks
    // whatever the recognizer reports. The last row expects grey and not the orange of the other
    // enabled states, since an error without a local model is shown as a button that can't help.
    const Case cases[] = {
        {"voice off", false, 1, "Voice off", "#5a5a62"}, {"idle", true, 0, "● Talk", "#ff6b35"},
        {"listening", true, 1, "● Talk", "#ff6b35"},     {"recognized", true, 2, "✓ Talk", "#ff6b35"},
        {"error without a local model", true, 3, "✕ Talk", "#8a8a92"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No wait is needed after this write: the button must follow the new setting at once, even
        // while the value is still on its way to the settings file.
        writeSettingBehind(QStringLiteral("voice/enabled"), c.enabled);
        shell->refreshTalkButton(c.state);
        EXPECT_EQ(shell->talkButton->text(), QString::fromUtf8(c.text));
        EXPECT_TRUE(shell->talkButton->styleSheet().contains(QLatin1String(c.colour)));
    }
}

// -- what the recognizers report --

TEST_F(VoiceHandlersTest, RecognizerReportsSurfaceAsStatusLinesAndToasts)
{
    emit voice->partialHeard(QStringLiteral("open the lad"));
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("● open the lad"));

    // With nothing heard, the toast leaves out the bracketed part, so the user doesn't see empty
    // quotes. The next line sends a word and expects it to be quoted back.
    emit voice->lowConfidence(QString());
    emit voice->lowConfidence(QStringLiteral("flatten"));
    emit voice->grammarRebuildFailed(QStringLiteral("engine busy"));
    emit shell->wakeWord->unavailable(QStringLiteral("voice commands are turned off"));
    EXPECT_TRUE(toasted(2, QStringLiteral("Voice — Say again?")));
    EXPECT_TRUE(toasted(2, QStringLiteral("Voice — Say again? (heard “flatten”)")));
    EXPECT_TRUE(toasted(2, QStringLiteral("Voice — Voice vocabulary update failed (engine busy) — release and "
                                          "re-hold push-to-talk to retry.")));
    EXPECT_TRUE(toasted(2, QStringLiteral("Hands-free — Hands-free listening is off — voice commands are turned off.")));
}

TEST_F(VoiceHandlersTest, CaptureErrorsNameTheMissingMicrophoneOrTheReason)
{
    struct Case {
        const char* reason;
        const char* toast;
    };
    // Two different reasons, a missing default device and an unplugged microphone, end in the same
    // advice, because the user's remedy is the same. The first reason is not about a missing
    // microphone, so it is passed on word for word.
    const Case cases[] = {
        {"audio backend could not be initialized", "Voice — Voice input error: audio backend could not be initialized"},
        {"no default capture device",
         "Voice — No microphone detected. Plug in a mic — or, if you're on a remote desktop, enable microphone "
         "redirection — then click Voice again."},
        {"Microphone unplugged",
         "Voice — No microphone detected. Plug in a mic — or, if you're on a remote desktop, enable microphone "
         "redirection — then click Voice again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // Emptied for each reason so that the size check proves one toast per error and first() is
        // the toast of this reason.
        toasts.clear();
        emit shell->voiceCapture->error(QString::fromLatin1(c.reason));
        ASSERT_EQ(toasts.size(), 1);
        EXPECT_EQ(toasts.first().second, QString::fromUtf8(c.toast));
    }
}

TEST_F(VoiceHandlersTest, CaptureErrorsAreToldInTheLanguageShown)
{
    // The language is shared by the whole process. The guard sets it back to English even when a
    // failed ASSERT returns early, so later tests still find the English texts they compare with.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* language;
        const char* failed;
        const char* noMicrophone;
    } cases[] = {
        {"de", "Sprache — Fehler bei der Spracheingabe: backend down",
         "Sprache — Kein Mikrofon gefunden. Schließ ein Mikrofon an — oder schalte auf einem Remote-Desktop die "
         "Mikrofonumleitung ein — und klick dann erneut auf Sprache."},
        {"ja", "音声 — 音声入力エラー: backend down",
         "音声 — マイクが見つかりません。マイクを接続するか、リモートデスクトップの場合はマイクのリダイレクトを有効にしてから、"
         "もう一度「音声」をクリックしてください。"},
        {"ar", "الصوت — خطأ في إدخال الصوت: backend down",
         "الصوت — لم يُعثر على ميكروفون. وصّل ميكروفوناً — أو فعّل إعادة توجيه الميكروفون إن كنت على سطح مكتب بعيد — "
         "ثم انقر على الصوت مجدداً."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        toasts.clear();
        // The reason comes from the audio backend and stays untranslated inside the translated
        // sentence. The second error is recognised as a missing microphone and its reason doesn't
        // appear at all.
        emit shell->voiceCapture->error(QStringLiteral("backend down"));
        emit shell->voiceCapture->error(QStringLiteral("no default capture device"));
        ASSERT_EQ(toasts.size(), 2);
        EXPECT_EQ(toasts.at(0).second, QString::fromUtf8(c.failed));
        EXPECT_EQ(toasts.at(1).second, QString::fromUtf8(c.noMicrophone));
    }
}

TEST_F(VoiceHandlersTest, AssistantDownloadProgressShowsEachFifthPercentOnce)
{
    QStringList shown;
    // The status bar also reports an empty message when its text is cleared. Those are skipped, so
    // the list holds just the lines a user would read.
    QObject::connect(shell->statusBar(), &QStatusBar::messageChanged, shell.get(), [&shown](const QString& message) {
        if (!message.isEmpty())
            shown << message;
    });
    // The last shown step is kept outside the shell and would survive from an earlier test.
    // Setting it to -1 makes 0% count as new; left at 0, the first line would be missing.
    ShellVoiceState::lastLlmProgressShown = -1;
    // Of 100 bytes, 0, 5 and 10 each start a new step and are shown. 3 stays in the step of 0, the
    // second 5 is a repeat, 7 stays in the step of 5 and 12 in that of 10, so seven reports give
    // three lines.
    for (qint64 received : {0, 3, 5, 5, 7, 10, 12})
        emit shell->llmModelSync->progress(received, 100);
    // A total of zero or less gives no percentage, and a negative received count makes no sense as
    // one. These three reports must add no line, which also rules out a division by zero.
    emit shell->llmModelSync->progress(50, 0);
    emit shell->llmModelSync->progress(50, -1);
    emit shell->llmModelSync->progress(-5, 100);
    // Sizes near the 64-bit limit neither overflow nor pass 100.
    const qint64 huge = std::numeric_limits<qint64>::max() / 2;
    // Dividing by four drops a fraction, so the exact share is a hair under a quarter, yet 25% is
    // expected. Plain integer division in the handler would give 24 here, and multiplying by 100
    // first would overflow.
    emit shell->llmModelSync->progress(huge / 4, huge);
    // Half the 64-bit maximum can be doubled without overflowing in the test itself. The report
    // then claims 200% of the total and must be shown as 100%.
    emit shell->llmModelSync->progress(huge * 2, huge);
    EXPECT_EQ(shown, (QStringList{"Downloading voice assistant model... 0%", "Downloading voice assistant model... 5%",
                                  "Downloading voice assistant model... 10%", "Downloading voice assistant model... 25%",
                                  "Downloading voice assistant model... 100%"}));
}

TEST_F(VoiceHandlersTest, FinalTranscriptGoesToTheDockAndThenToTheRouter)
{
    // The dock is built first because its label and log are what the transcript is checked in;
    // they come with the dock.
    ASSERT_NE(shell->buildVoiceDock(), nullptr);
    QSignalSpy escalated(shell->transcriptRouter.data(), &TranscriptRouter::escalateToLlm);

    emit shell->asrEngine->finalTranscript(QStringLiteral("how is es looking"));

    EXPECT_EQ(shell->voiceStatusLabel->text(), QStringLiteral("how is es looking"));
    EXPECT_TRUE(shell->voiceLog->toPlainText().contains(QLatin1String("> how is es looking")));
    // One escalation shows that the router found no command in the question and passed it on once.
    // With the assistant off, that leads to the toast checked next.
    ASSERT_EQ(escalated.size(), 1);
    // The assistant is off by default: the question ends in "say again" with the heard text.
    EXPECT_TRUE(toasted(2, QStringLiteral("Voice — Say again? (heard “how is es looking”)")));
}

// -- commands --

class VoiceCommandRoutingTest : public VoiceHandlersTest {
protected:
    void SetUp() override
    {
        VoiceHandlersTest::SetUp();
        squawk = std::make_unique<testing_support::SquawkTestRig>();
        // The three commands use ids of the form that voice routing knows, but their actions
        // merely raise counters. A test can then tell which command ran, and how often, without
        // opening panels or touching orders.
        commands.add(QStringLiteral("view.panel.chartCanvas"), QStringLiteral("View: Chart"), {}, {}, [this] { ++chartRuns; });
        commands.add(QStringLiteral("view.panel.news"), QStringLiteral("View: News"), {}, {}, [this] { ++newsRuns; });
        commands.add(QStringLiteral("trade.flattenAll"), QStringLiteral("Trade: Flatten all"), {}, {},
                     [this] { ++tradeRuns; });
    }
    void TearDown() override
    {
        squawk.reset();
        VoiceHandlersTest::TearDown();
    }
    // What the squawk has read back since the test began; a newer read-back replaces one
    // not yet said, so each step's is taken as it comes.
    QStringList newReadBacks()
    {
        // Each call adds what has been said since the last one and returns the whole list from the
        // start of the test, not just the new lines. Calling it between two commands is what keeps
        // the first read-back from being replaced by the second.
        readBacks += squawk->drain();
        return readBacks;
    }

    testing_support::TemporaryCommands commands;
    std::unique_ptr<testing_support::SquawkTestRig> squawk;
    QStringList readBacks;
    int chartRuns = 0;
    int newsRuns = 0;
    int tradeRuns = 0;
};

TEST_F(VoiceCommandRoutingTest, CommandSetsTheBusesRunsAndIsConfirmedAloud)
{
    QVariantMap slotMap{{QStringLiteral("symbol"), QStringLiteral("NQ")}, {QStringLiteral("timeframe"), QStringLiteral("5m")}};
    // The slots must reach the buses along with the command: the read-back names NQ, so the symbol
    // has to be set by the time the confirmation is worded.
    emit voice->commandRecognized(QStringLiteral("view.panel.chartCanvas"), slotMap);
    EXPECT_EQ(chartRuns, 1);
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("NQ"));
    EXPECT_EQ(shell->timeframeBus->timeframe(), QStringLiteral("5m"));
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("● view.panel.chartCanvas"));
    // The result is ignored here; the call stores the first confirmation before the next command
    // can replace it. The comparison at the end then finds both lines.
    newReadBacks();

    // The second command comes from the transcript router and not from the grammar engine. Both
    // sources must end in the same handling, and the action slot turns the wording from opening
    // into focusing.
    emit shell->transcriptRouter->commandRecognized(QStringLiteral("view.panel.news"),
                                                    {{QStringLiteral("action"), QStringLiteral("focus")}});
    EXPECT_EQ(newsRuns, 1);
    EXPECT_EQ(newReadBacks(), (QStringList{"Opening the chart on NQ", "Focusing news"}));
}

TEST_F(VoiceHandlersTest, ConfidencePreferenceSetsTheGrammarAndRouterThresholds)
{
    const struct {
        QVariant stored;
        double grammar;
        double router;
    } cases[] = {{0.9, 0.9, 93.0}, {2.0, 1.0, 95.0}, {-1.0, 0.0, 75.0}, {0.35, 0.35, 82.0}, {QStringLiteral("high"), 0.35, 82.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        testing_support::TestSettings().setValue(QStringLiteral("voice/confidence_threshold"), c.stored);
        applyVoiceEnginePreferences(shell.get());
        EXPECT_DOUBLE_EQ(voice->confidenceThreshold(), c.grammar);
        EXPECT_DOUBLE_EQ(shell->transcriptRouter->threshold(), c.router);
    }
}

// The recognizer's final text goes through the router over the registry's phrases.
TEST_F(VoiceCommandRoutingTest, HeardSpeechRunsTheRoutedCommandWithTheMarketAndTimeframeHeard)
{
    const struct {
        const char* heard;
        int chart;
        int news;
        const char* symbol;
        const char* timeframe;
    } cases[] = {
        {"pull up NQ on the five minute chart", 1, 0, "NQ", "5m"},
        {"chart YM hourly", 1, 0, "YM", "1h"},
        {"focus the news please", 0, 1, "YM", "1h"},
        {"flatten all positions", 0, 0, "YM", "1h"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heard);
        // Just the counters for the harmless panels restart per row. The trade counter runs on
        // through the loop, so its single check at the end covers all four phrases.
        chartRuns = newsRuns = 0;
        emit shell->asrEngine->finalTranscript(QString::fromUtf8(c.heard));
        EXPECT_EQ(chartRuns, c.chart);
        EXPECT_EQ(newsRuns, c.news);
        EXPECT_EQ(shell->symbolBus->symbol(), QLatin1String(c.symbol));
        EXPECT_EQ(shell->timeframeBus->timeframe(), QLatin1String(c.timeframe));
    }
    EXPECT_EQ(tradeRuns, 0) << "trade verbs are off by default";
}

TEST_F(VoiceCommandRoutingTest, PhraseTableFollowsTheRegistry)
{
    // The phrase is made from the command's title: "View: News" is heard as "open news". Trade
    // titles are left out of the table while trade verbs are off, as the next line shows.
    EXPECT_EQ(voice->phrases().value(QStringLiteral("open news")).commandId, QStringLiteral("view.panel.news"));
    EXPECT_FALSE(voice->phrases().contains(QStringLiteral("flatten all")));
    {
        // The inner block limits the life of the added command, so its end removes it from the
        // registry. The title loses both "View:" and "Toggle" on the way to "open seasonal rates".
        testing_support::TemporaryCommands later;
        later.add(QStringLiteral("view.panel.seasonalRates"), QStringLiteral("View: Toggle Seasonal Rates"), QStringLiteral("View"));
        EXPECT_EQ(voice->phrases().value(QStringLiteral("open seasonal rates")).commandId,
                  QStringLiteral("view.panel.seasonalRates"));
    }
    EXPECT_FALSE(voice->phrases().contains(QStringLiteral("open seasonal rates"))) << "gone with its command";

    testing_support::TestSettings().setValue(QStringLiteral("voice/trade_verbs_enabled"), true);
    // The stored switch takes effect when the preferences are applied, which also has to rebuild
    // the phrases. Without that the engine would go on listening with the old table.
    applyVoiceEnginePreferences(shell.get());
    EXPECT_EQ(voice->phrases().value(QStringLiteral("flatten all")).commandId, QStringLiteral("trade.flattenAll"));
}

TEST_F(VoiceCommandRoutingTest, ClosingAPanelThatIsNotOpenSaysSoAndSpeaksNothing)
{
    shell->routeVoiceCommand(QStringLiteral("view.panel.domV2"), {{QStringLiteral("action"), QStringLiteral("close")}});
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("● close: that panel isn't open"));
    EXPECT_TRUE(newReadBacks().isEmpty());
}

TEST_F(VoiceCommandRoutingTest, ClosingAnOpenPanelClosesItsDock)
{
    // The panel key "dom" and the command id ending in "domV2" mean the same dock. Opening by one
    // and closing by the other checks that the close action can translate between them.
    ads::CDockWidget* dock = shell->openPanelByKey(QStringLiteral("dom"));
    ASSERT_NE(dock, nullptr);
    ASSERT_FALSE(dock->isClosed());
    shell->routeVoiceCommand(QStringLiteral("view.panel.domV2"), {{QStringLiteral("action"), QStringLiteral("close")}});
    EXPECT_TRUE(dock->isClosed());
    EXPECT_EQ(newReadBacks(), (QStringList{"Closing the depth ladder"}));
}

TEST_F(VoiceCommandRoutingTest, TradeCommandsNeedAnArmedLadderAndVoiceOn)
{
    // Called past the recognizers and the phrase table, which would already drop a trade verb.
    // That leaves the armed-ladder rule as the gate being tested, so it must hold even when a
    // trade command does get this far.
    shell->routeVoiceCommand(QStringLiteral("trade.flattenAll"), {});
    EXPECT_EQ(tradeRuns, 0);
    EXPECT_TRUE(toasted(2, QStringLiteral("Voice — \"trade.flattenAll\" ignored — ARM a DOM ladder first. Voice never "
                                          "bypasses ARM.")));
    EXPECT_TRUE(newReadBacks().isEmpty());

    writeSettingBehind(QStringLiteral("voice/enabled"), false);
    // An ordinary panel command is used on purpose: it needs no armed ladder, so the voice setting
    // is the one thing that can stop it.
    shell->routeVoiceCommand(QStringLiteral("view.panel.chartCanvas"), {});
    EXPECT_EQ(chartRuns, 0) << "voice off: commands are ignored";
}

// A spoken command, a transcript and a typed line behind an open dialog (the ticket's
// confirm is one) are refused as a hotkey is; answered, the same words run.
TEST_F(VoiceCommandRoutingTest, NoVoiceOrTypedCommandRunsBehindAnOpenDialog)
{
    shell->show();
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    MnemonicBar line(shell.get(), nullptr);
    // The three entrances, a recognized command, a transcript and a typed line, are wrapped
    // together so that the same words run before and after the dialog is answered. Each leaves its
    // own trace: the chart counter, the news counter and the symbol.
    const auto tryEveryRoad = [&] {
        shell->routeVoiceCommand(QStringLiteral("view.panel.chartCanvas"), {});
        shell->onVoiceTranscript(QStringLiteral("open news"));
        line.interpret(QStringLiteral("nq"));
    };
    bool answered = false;
    // The prompt returns while its dialog is still open and gives the answer through the callback.
    // That lets the test go on and try commands behind it.
    prompt::ask(shell.get(), QStringLiteral("Price is far from the market"), QStringLiteral("Send it?"),
                [&answered](bool) { answered = true; });
    ASSERT_NE(QApplication::activeModalWidget(), nullptr);

    tryEveryRoad();
    EXPECT_EQ(chartRuns, 0) << "a spoken command";
    EXPECT_EQ(newsRuns, 0) << "a transcript";
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("ES")) << "a typed line";
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("a dialog is open — answer it first"));

    // Rejecting counts as an answer too; the callback notes that it ran and ignores which button
    // it was. What unblocks the commands is that the dialog is gone, not that the user agreed.
    qobject_cast<QDialog*>(QApplication::activeModalWidget())->reject();
    ASSERT_TRUE(answered);
    // Qt keeps deferred deletions until control returns to an event loop, and the test body
    // doesn't return to one here. Sending them explicitly removes the dialog before the check that
    // no modal window is left.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(QApplication::activeModalWidget(), nullptr);
    tryEveryRoad();
    EXPECT_EQ(chartRuns, 1);
    EXPECT_EQ(newsRuns, 1);
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("NQ"));
}

TEST_F(VoiceCommandRoutingTest, DetachedCommandFloatsItsDockAtTheNextTurn)
{
    shell->routeVoiceCommand(QStringLiteral("view.panel.chartCanvas"), {{QStringLiteral("detached"), true}});
    ads::CDockWidget* dock = shell->openPanelByKey(QStringLiteral("chart"));
    ASSERT_NE(dock, nullptr);
    // Running the command as well could open or toggle the panel a second time, so the detached
    // slot replaces the command action. The dock is there at once, but it floats after the next
    // round of events, which the two checks around processEvents() pin down.
    EXPECT_EQ(chartRuns, 0) << "a detached panel is opened, not run as a command";
    EXPECT_FALSE(dock->isFloating());
    QCoreApplication::processEvents();
    EXPECT_TRUE(dock->isFloating());
}

// The router's phrases come first; a phrase they miss may still name a panel's title.
TEST_F(VoiceCommandRoutingTest, SpokenOpenPhraseOpensThePanelWhoseTitleHoldsItsWords)
{
    // The panel gets a title that has little to do with its key, so a match can come from the
    // title's words alone. "yen depth" finds it, and a phrase sharing no word with a title gives
    // an empty key.
    commands.add(QStringLiteral("view.panel.dom"), QStringLiteral("View: Japanese Yen Depth Feed"), {});
    EXPECT_EQ(shell->panelKeyForPhrase(QStringLiteral("open the yen depth")), QStringLiteral("dom"));
    EXPECT_EQ(shell->panelKeyForPhrase(QStringLiteral("show me the weather")), QString());
    // Guards the meaning of the rest: if the router understood the phrase, the panel would open by
    // the normal road and the title search would go untested. "japan" is just the beginning of the
    // title's "Japanese", so the search must accept partial words.
    ASSERT_FALSE(shell->transcriptRouter->parse(QStringLiteral("open japan")).matched);

    emit shell->asrEngine->finalTranscript(QStringLiteral("open japan"));
    ads::CDockWidget* dock = shell->dockManager->findDockWidget(QStringLiteral("dom-v2-panel"));
    ASSERT_NE(dock, nullptr);
    EXPECT_FALSE(dock->isClosed());
    EXPECT_EQ(newReadBacks(), (QStringList{"Opened that panel."}));
}

// -- the assistant in the chat window and the voice dock --

TEST_F(VoiceHandlersTest, ChatWindowIsBuiltOnceWithOneIntroMirroredToTheVoiceLog)
{
    // The log is shared by all tests, so its length is noted and the text after that point is
    // searched.
    const std::size_t from = logText().size();
    // The voice dock is built before the chat so that its log already exists when the intro is
    // written; the intro is then expected there once as well.
    ASSERT_NE(shell->buildVoiceDock(), nullptr);
    shell->showChatWindow();
    QPointer<QWidget> first = shell->chatWindow;
    shell->showChatWindow();
    ASSERT_TRUE(first);
    EXPECT_EQ(shell->chatWindow, first);
    EXPECT_EQ(first->objectName(), QStringLiteral("ship-chat-window"));
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Ask the Ship"));
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(chatText().count(QLatin1String("Ask me for a read on an instrument")), 1);
    EXPECT_EQ(shell->voiceLog->toPlainText().count(QLatin1String("Ask me for a read on an instrument")), 1);
    const std::string log = logText().substr(from);
    std::size_t warmUps = 0;
    // Each search begins one character past the last hit, so the loop ends when there are no more
    // and counts the separate warm-ups: one for each of the two showings, although the window was
    // built once.
    for (std::size_t at = log.find("LlmEngine: warmUp"); at != std::string::npos; at = log.find("LlmEngine: warmUp", at + 1))
        ++warmUps;
    EXPECT_EQ(warmUps, 2u) << "every showing warms the model";
}

TEST_F(VoiceHandlersTest, TypedQuestionWithoutAModelEndsInTheDatabankFallback)
{
    shell->showChatWindow();
    shell->chatInput->setText(QStringLiteral("what is <b>glorbix</b>?"));
    // Without a model the answer is complete when this returns, so the checks follow without
    // waiting for events.
    shell->answerChatQuestion();

    const QString text = chatText();
    EXPECT_TRUE(text.contains(QLatin1String("> what is <b>glorbix</b>?"))) << "markup is shown, not applied";
    // The chat says why the model cannot run: no helper starts on the offscreen platform.
    EXPECT_TRUE(text.contains(QStringLiteral("The ship's brain isn't loaded, so I can only answer questions about a "
                                             "known panel or concept right now. (headless/harness run — LLM helper "
                                             "not spawned)")));
    EXPECT_FALSE(text.contains(QLatin1String("...")));
    // An anchor of -1 means that no reply is pending. If it kept its position, a later answer
    // would overwrite text in the transcript instead of starting a new line.
    EXPECT_EQ(shell->replyAnchor, -1);
    EXPECT_TRUE(shell->chatStatusLabel->text().isEmpty());
    EXPECT_TRUE(shell->chatInput->text().isEmpty());
    EXPECT_TRUE(toasts.isEmpty()) << "a chat turn's failure is told in the chat";
}

TEST_F(VoiceHandlersTest, StreamedAnswerReplacesItsPlaceholderAndLandsOnEverySurface)
{
    ASSERT_NE(shell->buildVoiceDock(), nullptr);
    shell->showChatWindow();
    shell->appendChatTranscriptLine(false, QStringLiteral("read me ES"));
    // Writes the placeholder dots and remembers their position in replyAnchor. Partials and the
    // final answer are put in that place, so the question line above must be appended first.
    shell->beginPendingReply();
    EXPECT_TRUE(chatText().contains(QLatin1String("...")));
    ASSERT_NE(shell->replyAnchor, -1);
    shell->updatePendingReply(QStringLiteral("   "));
    EXPECT_TRUE(chatText().contains(QLatin1String("..."))) << "a blank partial keeps the placeholder";

    VoiceAssistant* assistant = shell->voiceAssistant;
    // The second partial carries the whole text so far, not just the new words, and so replaces
    // the first. Were partials appended, the final text would hold "ES is" twice and the count of
    // the answer could not show it clean.
    emit assistant->answerStreaming(7, QStringLiteral("ES is"));
    emit assistant->answerStreaming(7, QStringLiteral("ES is up 0.5%"));
    const QString answer = QStringLiteral("ES is up 0.5% on the session and holding above the overnight high, "
                                          "buyers in control.");
    emit assistant->answerReady(answer);

    const QString text = chatText();
    EXPECT_EQ(text.count(answer), 1);
    EXPECT_FALSE(text.contains(QLatin1String("...")));
    // The "> " mark belongs to the user's lines. One of them shows that the answer was not written
    // as another question.
    EXPECT_EQ(text.count(QLatin1String("> ")), 1);
    EXPECT_EQ(shell->replyAnchor, -1);
    EXPECT_EQ(shell->voiceStatusLabel->text(), answer);
    ASSERT_TRUE(shell->turretStrip);
    // The strip has little room, so the 85-character answer is cut to its first 69 characters plus
    // three dots, 72 in all. The chat and the dock label keep the full text.
    EXPECT_EQ(shell->turretStrip->detail(TurretStrip::Ship), answer.left(69) + QStringLiteral("..."));

    // An answer after its placeholder was replaced is a new line.
    emit assistant->answerReady(QStringLiteral("One more thing."));
    EXPECT_TRUE(chatText().endsWith(QLatin1String("One more thing.")));
    shell->updatePendingReply(QStringLiteral("late partial"));
    EXPECT_FALSE(chatText().contains(QLatin1String("late partial"))) << "nothing pending: nothing replaced";
}

TEST_F(VoiceHandlersTest, EmptyAnswerChangesNoSurfaceButClearsTheChatStatus)
{
    ASSERT_NE(shell->buildVoiceDock(), nullptr);
    shell->showChatWindow();
    // Set by hand so that clearing it can be seen. An empty answer has nothing to show, but it
    // still ends the turn, and the chat must not go on saying that work is under way.
    shell->chatStatusLabel->setText(QStringLiteral("WORKING"));
    const QString before = chatText();
    emit shell->voiceAssistant->answerReady(QString());
    EXPECT_EQ(chatText(), before);
    EXPECT_EQ(shell->voiceStatusLabel->text(), QStringLiteral("Push-to-talk to speak."));
    EXPECT_TRUE(shell->chatStatusLabel->text().isEmpty());
}

TEST_F(VoiceHandlersTest, AssistantStateShowsOnTheStatusLineAndAVoiceTurnFailureAsAToast)
{
    shell->showChatWindow();
    emit shell->voiceAssistant->stateChanged(VoiceAssistant::Thinking);
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Voice: thinking..."));
    EXPECT_EQ(shell->chatStatusLabel->text(), QStringLiteral("WORKING"));
    emit shell->voiceAssistant->stateChanged(VoiceAssistant::Speaking);
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Voice: speaking..."));
    emit shell->voiceAssistant->stateChanged(VoiceAssistant::Idle);
    EXPECT_TRUE(shell->statusBar()->currentMessage().isEmpty());

    // No typed question is pending here, so the failure belongs to a spoken turn and is told as a
    // toast, although the chat window is open. A failure in a typed turn is written into the chat
    // instead.
    emit shell->voiceAssistant->unavailable(QStringLiteral("could not understand that"));
    EXPECT_TRUE(toasted(2, QStringLiteral("Voice — I couldn't answer that just now (could not understand that).")));
}

TEST_F(VoiceHandlersTest, ChatSpeakToggleIsStoredAtOnce)
{
    shell->showChatWindow();
    ASSERT_TRUE(shell->chatVoiceToggle);
    EXPECT_EQ(shell->chatVoiceToggle->text(), QStringLiteral("Voice: off"));
    shell->chatVoiceToggle->click();
    waitForSettingsBehind();
    EXPECT_TRUE(testing_support::TestSettings().value(QStringLiteral("voice/chat_speak")).toBool());
    EXPECT_EQ(shell->chatVoiceToggle->text(), QStringLiteral("Voice: on"));
}

TEST_F(VoiceHandlersTest, ChatDictationFilesTheNextLineOnTodaysDayNote)
{
    // With no trade in the book the note goes to the day note.
    TradeStore::instance().clearTradesForTests();
    shell->showChatWindow();
    const QDate today = QDate::currentDate();
    // The journal may already hold a note for today. Its text is kept so that the end of the test
    // can check that dictation added to the note and did not replace it.
    const QString before = JournalDb::instance().loadDayNote(today).note;

    shell->chatInput->setText(QStringLiteral("add to my journal"));
    // This phrase is a request and not the note: it arms dictation and shows the prompt. The next
    // line entered is then taken as the note, without going to the assistant.
    shell->answerChatQuestion();
    EXPECT_TRUE(toasted(0, QStringLiteral("JOURNAL — Type the note on the next line.")));
    // Stray spaces are part of the input on purpose. The saved note must have the ends trimmed and
    // the run of three spaces reduced to one.
    shell->chatInput->setText(QStringLiteral("  chased the open,   sized too big "));
    shell->answerChatQuestion();
    ASSERT_TRUE(shell->dictationDialog) << "the note is reviewed before it is filed";
    shell->dictationDialog->clickSave();

    const QString note = JournalDb::instance().loadDayNote(today).note;
    EXPECT_TRUE(note.endsWith(QLatin1String("chased the open, sized too big")));
    EXPECT_TRUE(note.startsWith(before.trimmed()));
    EXPECT_TRUE(toasted(1, QStringLiteral("JOURNAL — Saved on today's day note.")));
    // Zero means not armed. After a save it must be back there, or the next ordinary chat line
    // would be filed as another note.
    EXPECT_EQ(shell->dictationArmedAtMs, 0);

    // The re-record prompt arms it again; a note typed too late is an ordinary question.
    shell->beginJournalDictation(true);
    EXPECT_TRUE(toasted(0, QStringLiteral("JOURNAL — Say it again: hold push-to-talk.")));
    // Moves the arming time 61 seconds into the past instead of waiting. The handler then finds
    // its window over and returns false, which tells the caller to treat the line as a normal
    // question.
    shell->dictationArmedAtMs -= 61000;
    EXPECT_FALSE(shell->handleJournalDictation(QStringLiteral("too late"), true));
}

// -- panel help and the spotlight --

TEST_F(VoiceHandlersTest, PanelHelpRingsTheDockAndShowsItsPopover)
{
    // The window needs a real size and must be shown, because the ring's place and the pixels
    // sampled below come from the laid-out geometry.
    shell->resize(1200, 800);
    shell->show();
    ads::CDockWidget* dock = shell->openPanelByKey(QStringLiteral("watchlist"));
    ASSERT_NE(dock, nullptr);
    ASSERT_TRUE(testing_support::waitFor([dock] { return dock->widget() && dock->widget()->isVisible(); }));

    QAction* help = dock->findChild<QAction*>(QStringLiteral("panel-help-action"));
    ASSERT_NE(help, nullptr);
    help->trigger();

    ASSERT_TRUE(shell->helpPopover);
    EXPECT_TRUE(shell->helpPopover->isVisible());
    // The closing line appears when the databank had an entry for the panel; an unknown panel gets
    // a "coming soon" text without it. Testing the ending proves the lookup without tying the test
    // to the wording of the shipped fact.
    EXPECT_TRUE(shell->helpPopoverBody->text().endsWith(QString::fromUtf8("\n\n▸ The ship is reading this aloud.")))
        << "the watchlist is explained from the shipped databank by its key";

    ASSERT_TRUE(shell->spotlightOverlay);
    EXPECT_FALSE(shell->spotlightOverlay->isVisible()) << "the ring waits for the next turn";
    QCoreApplication::processEvents();
    QWidget* content = dock->widget();
    // The panel's content and the overlay have different parents, so the corner is taken through
    // global coordinates into the shell's. The ring surrounds the dock's content and not its title
    // bar.
    const QRect expected(shell->mapFromGlobal(content->mapToGlobal(QPoint(0, 0))), content->size());
    EXPECT_TRUE(shell->spotlightOverlay->isVisible());
    EXPECT_EQ(shell->spotlightOverlay->target(), expected);
    EXPECT_TRUE(shell->spotlightOverlay->hideTimerActive());

    // The overlay dims around the panel and leaves the panel itself clear.
    const QImage shot = shell->spotlightOverlay->grab().toImage();
    const QPoint inside = expected.center();
    // Picks a point that the panel doesn't cover. If the panel starts more than 40 pixels from the
    // left, a point 10 pixels in lies beside it; otherwise the opposite corner of the picture is
    // used.
    const QPoint outside = expected.left() > 40 ? QPoint(10, 10) : QPoint(shot.width() - 10, shot.height() - 10);
    EXPECT_GT(qAlpha(shot.pixel(outside)), 100);
    EXPECT_EQ(qAlpha(shot.pixel(inside)), 0);

    // A dock closed before the next turn is not ringed.
    shell->spotlightOverlay->dismiss();
    // The ring is asked for and the dock closed within the same turn, so the delayed step has to
    // look at the dock again before drawing.
    shell->spotlightPanel(dock);
    dock->toggleView(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(shell->spotlightOverlay->isVisible());
}

// Antialiased text leaves some pixels at its full colour.
bool holdsColourNear(const QImage& image, const QColor& colour)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor at = image.pixelColor(x, y);
            if (std::abs(at.red() - colour.red()) + std::abs(at.green() - colour.green())
                    + std::abs(at.blue() - colour.blue())
                < 24)
                return true;
        }
    }
    return false;
}

TEST_F(VoiceHandlersTest, TheHelpsReadAloudLineReadsInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("databank.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"facts":[{"id":"tape","title":"Time and sales","panelKey":"tape","fact":"Every print as it trades.",
         "spoken":"The tape shows every print."}]})");
    file.close();
    // The return value is the number of facts read. Checking it first keeps a mistake in the
    // test's own JSON from looking like a missing translation.
    ASSERT_EQ(KnowledgeDatabank::instance().loadFrom(path), 1);
    const struct {
        const char* language;
        const char* line;
    } cases[] = {
        {"de", "\n\n▸ Das Schiff liest dies gerade vor."},
        {"ja", "\n\n▸ 船がこれを読み上げています。"},
        {"ar", "\n\n▸ السفينة تقرأ هذا بصوت عالٍ."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        testing_support::SquawkTestRig rig;
        auto* dock = new ads::CDockWidget(QStringLiteral("Prints"));
        // The panel is found through the dock's object name, which leads to the databank key
        // "tape". The visible title "Prints" matches no entry, so the lookup by key is the one at
        // work.
        dock->setObjectName(QStringLiteral("time-and-sales-panel"));
        dock->setWidget(new QLabel(QStringLiteral("content"), dock));
        shell->showPanelHelp(dock);
        ASSERT_TRUE(shell->helpPopoverBody);
        // The fact itself comes from the file in English whatever the language; the line after it
        // belongs to the interface and is translated. That is why the end of the text is compared.
        EXPECT_TRUE(shell->helpPopoverBody->text().endsWith(QString::fromUtf8(c.line)))
            << shell->helpPopoverBody->text().toStdString();
        delete dock;
    }
}

// Help is looked up by the dock's key first, then by its title; the databank's texts are
// read aloud and shown as plain text, never as markup.
TEST_F(VoiceHandlersTest, PanelHelpExplainsFromTheDatabankByKeyThenTitle)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("databank.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"facts":[
        {"id":"tape","title":"Time and sales","panelKey":"tape","fact":"Every print as it trades.",
         "spoken":"The tape shows every print.","common_trap":"<b>Big</b> prints are not always one order."},
        {"id":"heat","title":"Heat grid","panelKey":"other","fact":"Colour by move, no spoken text."}]})");
    file.close();
    KnowledgeDatabank& databank = KnowledgeDatabank::instance();
    ASSERT_EQ(databank.loadFrom(path), 2);

    struct Case {
        const char* name;
        const char* objectName;
        const char* title;
        const char* shownTitle;
        const char* body;
        const char* trap;    // empty: hidden
        const char* spoken;  // empty: nothing said
    };
    // The second row has an object name without an entry, so its title "Heat grid" decides,
    // although that fact lists another key. It has no spoken text either, so the fact is read
    // aloud in its place. The last row has neither entry nor title and falls back to a general
    // heading.
    const std::vector<Case> cases = {
        {"by key, with its trap", "time-and-sales-panel", "Prints", "TIME AND SALES",
         "Every print as it trades.\n\n▸ The ship is reading this aloud.",
         "⚠ The trap: <b>Big</b> prints are not always one order.", "The tape shows every print."},
        {"by title, spoken from the fact", "no-key-here", "Heat grid", "HEAT GRID",
         "Colour by move, no spoken text.\n\n▸ The ship is reading this aloud.", "",
         "Colour by move, no spoken text."},
        {"unknown panel", "mystery-panel", "Mystery", "MYSTERY", "A guided explanation for this panel is coming soon.",
         "", ""},
        {"unknown panel without a title", "mystery-panel", "", "PANEL HELP",
         "A guided explanation for this panel is coming soon.", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig per case keeps the speech apart, so an unknown panel can be shown to say
        // nothing at all.
        testing_support::SquawkTestRig rig;
        auto* dock = new ads::CDockWidget(QString::fromUtf8(c.title));
        dock->setObjectName(QString::fromLatin1(c.objectName));
        dock->setWidget(new QLabel(QStringLiteral("content"), dock));
        shell->showPanelHelp(dock);

        ASSERT_TRUE(shell->helpPopover);
        EXPECT_EQ(shell->helpPopoverTitle->text(), QString::fromUtf8(c.shownTitle));
        EXPECT_EQ(shell->helpPopoverBody->text(), QString::fromUtf8(c.body));
        // Asks whether the label would show inside the popover, apart from whether the popover is
        // on screen. An empty trap must hide the label and not leave a gap.
        EXPECT_EQ(shell->helpPopoverTrap->isVisibleTo(shell->helpPopover), *c.trap != '\0');
        if (*c.trap) {
            EXPECT_EQ(shell->helpPopoverTrap->text(), QString::fromUtf8(c.trap));
            // The popup paints its orange title and amber trap on the dark ground.
            const QImage shot = shell->helpPopover->grab().toImage();
            EXPECT_EQ(shot.pixelColor(2, 2), QColor(0x0a, 0x0a, 0x0c));
            EXPECT_TRUE(holdsColourNear(shot, QColor(0xff, 0x6b, 0x35)));
            EXPECT_TRUE(holdsColourNear(shot, QColor(0xff, 0xb0, 0x20)));
        }
        for (const QLabel* label : {shell->helpPopoverTitle.data(), shell->helpPopoverBody.data(),
                                    shell->helpPopoverTrap.data()}) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
        const QStringList said = rig.drain();
        EXPECT_EQ(said, *c.spoken ? QStringList{QString::fromUtf8(c.spoken)} : QStringList());
        // The dock was never handed to the dock manager, so the test owns it and deletes it
        // itself, after the last check that uses the popover.
        delete dock;
    }
    // The databank is shared by the whole process, so the shipped facts are loaded again; help for
    // real panels, such as the watchlist's, depends on them.
    databank.loadFrom(KnowledgeDatabank::databankPath());
}

// -- the first-launch greeting --

class FirstLaunchGreetingTest : public testing_support::SkippedStartupShellFixture {};

TEST_F(FirstLaunchGreetingTest, GreetingMarksTheProfileLaunchedAndStaysMarked)
{
    EXPECT_FALSE(testing_support::TestSettings().value(QStringLiteral("prefs/has_launched_before"), false).toBool());
    shell->maybeGreetOnFirstLaunch();
    waitForSettingsBehind();
    EXPECT_TRUE(testing_support::TestSettings().value(QStringLiteral("prefs/has_launched_before")).toBool());
    // A second greeting must find the mark and leave it alone. The wait is repeated so that a
    // write the second call might have started has landed before the value is read.
    shell->maybeGreetOnFirstLaunch();
    waitForSettingsBehind();
    EXPECT_TRUE(testing_support::TestSettings().value(QStringLiteral("prefs/has_launched_before")).toBool());
    EXPECT_EQ(shell->findChild<FirstVoyage*>(), nullptr) << "quiet runs get no tour";
}

TEST_F(FirstLaunchGreetingTest, PanelCallbackGivesTheDocksContentOrNothing)
{
    const VoyageHooks hooks = voyageHostHooks(shell.get());
    EXPECT_EQ(hooks.openPanel(QStringLiteral("no-such-panel")), nullptr);
    // The tour's chart stop names the main chart by its short key.
    QWidget* chart = hooks.openPanel(QStringLiteral("chart"));
    ASSERT_NE(chart, nullptr);
    ads::CDockWidget* dock = shell->openPanelByKey(QStringLiteral("chart"));
    ASSERT_NE(dock, nullptr);
    // The callback gives the content inside the dock and not the dock, so the tour rings and
    // points at what the user works with.
    EXPECT_EQ(chart, dock->widget());
}

TEST_F(FirstLaunchGreetingTest, SymbolThemeAndSpeechCallbacksActOnTheShell)
{
    const VoyageHooks hooks = voyageHostHooks(shell.get());
    hooks.setSymbol(QStringLiteral("NQ"));
    EXPECT_EQ(hooks.currentSymbol(), QStringLiteral("NQ"));
    hooks.setSymbol(QString());
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("NQ")) << "an empty symbol changes nothing";

    // True selects the light theme. The choice is checked in the running palette and in its own
    // store, since either could change without the other. The theme is process-wide, so the dark
    // one is set again straight after.
    hooks.applyTheme(true);
    EXPECT_TRUE(isLightTheme());
    EXPECT_EQ(testing_support::themeChoiceStore()->value(QStringLiteral("ui/theme")).toString(), QStringLiteral("light"));
    hooks.applyTheme(false);

    testing_support::SquawkTestRig squawk;
    hooks.speak(QStringLiteral("Put the symbol you trade on the chart."));
    EXPECT_EQ(squawk.drain(), (QStringList{QStringLiteral("Put the symbol you trade on the chart.")}));
}

} // namespace
} // namespace veltrane

namespace veltrane {
namespace {

TEST_F(FirstLaunchGreetingTest, TourChooserHandsPicksToTheShellAndTheArcWalksItsStops)
{
    shell->resize(1400, 900);
    shell->show();
    // The tour deletes itself when it ends, so the test holds a plain pointer for the calls and a
    // QPointer to see it go. The last argument is false for an ordinary run, which records its
    // completion; a forced run doesn't.
    auto* tour = new FirstVoyage(shell.get(), voyageHostHooks(shell.get()), false);
    const QPointer<FirstVoyage> guarded(tour);
    tour->begin();
    ASSERT_TRUE(tour->isRunning());
    QPointer<WelcomeChooser> chooser = tour->tourChooser();
    ASSERT_NE(chooser, nullptr);

    testing_support::walkWelcomeToReview(*chooser, 0, {5}); // futures, CL
    chooser->advance();
    // The picked symbol is on the bus as soon as the chooser reports. The archetype goes through
    // the settings writer, so that check has to wait first.
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("CL"));
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("prefs/first_run_archetype")).toString(), QStringLiteral("futures"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(chooser, nullptr) << "the chooser goes once it has reported";

    // The arc: the chart, the ladder and the gamma panel, each ringed, then the keys.
    ASSERT_NE(tour->card(), nullptr);
    ASSERT_NE(tour->ring(), nullptr);
    const char* const keys[] = {"chart", "dom", "gexProfile"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(keys[i]);
        ASSERT_EQ(tour->stepIndex(), i);
        ASSERT_NE(tour->currentTarget(), nullptr);
        // The index counts from 0 and the card from 1, so index 0 reads "STEP 1 OF 4". The loop
        // covers three ringed panels and the fourth step is the closing card.
        EXPECT_EQ(tour->card()->stepText(), QStringLiteral("STEP %1 OF 4").arg(i + 1));
        EXPECT_TRUE(tour->ring()->isVisible());
        const QRect target(shell->mapFromGlobal(tour->currentTarget()->mapToGlobal(QPoint(0, 0))),
                           tour->currentTarget()->size());
        // The ring's target is given in the ring's own coordinates. Adding the ring's position
        // turns it into shell coordinates, where it must meet the corner of the panel: a ring at
        // 100, 50 with its target at 8, 8 would mark 108, 58.
        EXPECT_EQ(tour->ring()->geometry().topLeft() + tour->ring()->target().topLeft(), target.topLeft());
        EXPECT_TRUE(tour->card()->isVisible());
        EXPECT_TRUE(shell->rect().contains(tour->card()->geometry()));
        // Moves the tour on by one stop. The next pass, or the check after the loop, expects the
        // step index to have grown by one at once.
        tour->card()->advanceButton()->click();
    }
    EXPECT_EQ(tour->stepIndex(), 3);
    EXPECT_EQ(tour->currentTarget(), nullptr);
    EXPECT_FALSE(tour->ring()->isVisible()) << "the closing card points at nothing";
    EXPECT_EQ(tour->card()->advanceButton()->text(), QStringLiteral("DONE"));
    // The card and ring are taken as guarded pointers before the final click, because asking the
    // tour for them afterwards would use an object that may be gone.
    const QPointer<VoyageCard> card = tour->card();
    const QPointer<VoyageRing> ring = tour->ring();
    tour->card()->advanceButton()->click();
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("prefs/first_voyage_v1")).toString(), QStringLiteral("done"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guarded) << "a finished tour goes";
    EXPECT_EQ(card, nullptr);
    EXPECT_EQ(ring, nullptr);
}

TEST_F(FirstLaunchGreetingTest, TourWithoutAPresetHookGoesStraightToTheArcAndAForcedOneLeavesTheMark)
{
    shell->show();
    VoyageHooks noPreset = voyageHostHooks(shell.get());
    // An empty preset callback tells the tour that there is nothing to choose, so begin() skips
    // the chooser and shows the first card directly.
    noPreset.applyPreset = nullptr;
    auto* forced = new FirstVoyage(shell.get(), noPreset, true);
    forced->begin();
    EXPECT_EQ(forced->tourChooser(), nullptr);
    ASSERT_NE(forced->card(), nullptr);
    forced->card()->skipButton()->click();
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().contains(QStringLiteral("prefs/first_voyage_v1"))) << "a forced run writes nothing";

    // The same profile is used again, this time unforced. It starts at the first stop, and its
    // skip writes the mark that the forced run had left out, so the two outcomes differ by that
    // one argument.
    auto* tour = new FirstVoyage(shell.get(), noPreset, false);
    tour->begin();
    EXPECT_EQ(tour->tourChooser(), nullptr);
    ASSERT_NE(tour->card(), nullptr);
    EXPECT_EQ(tour->stepIndex(), 0);
    tour->card()->skipButton()->click();
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("prefs/first_voyage_v1")).toString(), QStringLiteral("done"))
        << "SKIP on the first card marks the profile like DONE on the last";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace veltrane
