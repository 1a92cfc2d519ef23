// Film notes: while the film-note key is held during a recorded session, the microphone
// goes straight into a WAV file beside the session's log, and a kept note is logged as a
// "note" event that the replay window lists and plays.
#include "shell/MainShellWindow.h"

#include "audio/SoundEngine.h"
#include "replay/SessionRecorder.h"
#include "services/FileWriteBehind.h"
#include "services/Logger.h"
#include "shell/ShellFilmNoteState.h"
#include "ui/Translate.h"
#include "voice/SquawkEngine.h"
#include "voice/VoiceCapture.h"
#include "voice/WakeWord.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStatusBar>

#include <memory>

namespace veltrane {
namespace {

constexpr char kFilmNoteRecordingText[] = "● FILM NOTE — recording (release to save)";
constexpr char kFilmNoteSavedText[] = "Film note saved to this session.";
constexpr int kFilmNoteSavedMessageMs = 3000;

// The file and the capture of a film note; false when either cannot start.
bool beginFilmNoteRecording(MainShellWindow& shell)
{
    if (!shell.voiceCapture)
        return false;
    const SessionRecorder& recorder = SessionRecorder::instance();
    if (recorder.dir().isEmpty() || recorder.sessionStartMs() <= 0)
        return false;
    ShellFilmNoteState& note = *shell.filmNoteState;
    if (note.recording || !shell.voiceCapture->start())
        return false;
    note.startMs = QDateTime::currentMSecsSinceEpoch();
    note.path = QStringLiteral("%1/session-%2-note-%3.wav")
                    .arg(recorder.dir(), QString::number(recorder.sessionStartMs()), QString::number(note.startMs));
    note.recording = true;
    // The file is made and written on the file writer's thread, in the order handed over.
    note.writer = std::make_shared<VoiceNoteWriter>();
    fileWorkBehind([writer = note.writer, path = note.path] {
        if (!writer->open(path))
            logFormat(LogLevel::Error, "film note: cannot write {}", path.toStdString());
    });
    shell.filmNoteState->symbol = shell.activeSymbol();
    SquawkEngine::instance().silence();
    SoundEngine::instance().play(SoundEvent::voice_listen_on);
    shell.statusBar()->showMessage(translateUtf8(kFilmNoteRecordingText));
    return true;
}

} // namespace

bool MainShellWindow::startFilmNote()
{
    // A note that cannot start hands back the wake word it took, and only that.
    const bool suspendsWake = wakeWord && !wakeWord->isSuspended();
    if (suspendsWake)
        wakeWord->setSuspended(true);
    if (beginFilmNoteRecording(*this))
        return true;
    if (suspendsWake)
        wakeWord->setSuspended(false);
    return false;
}

void MainShellWindow::stopFilmNote()
{
    if (voiceCapture)
        voiceCapture->stop();
    if (wakeWord && wakeWord->isSuspended())
        wakeWord->setSuspended(false);
    SoundEngine::instance().play(SoundEvent::voice_listen_off);
    statusBar()->clearMessage();
    // Chunks the capture thread has already posted are written before the file closes.
    QMetaObject::invokeMethod(this, &MainShellWindow::saveFilmNote, Qt::QueuedConnection);
}

void MainShellWindow::saveFilmNote()
{
    ShellFilmNoteState& note = *filmNoteState;
    if (!note.recording)
        return;
    note.recording = false;
    const qint64 at = note.startMs >= 1 ? note.startMs : QDateTime::currentMSecsSinceEpoch();
    // Told, and logged in the session, once the note is on disk; a short one is not kept.
    fileWorkBehind(
        this, [writer = note.writer] { return writer->finish() ? QString() : QStringLiteral("not kept"); },
        [this, at, path = note.path, symbol = note.symbol](const QString& error) {
            if (!error.isEmpty())
                return;
            const QuoteSnapshot quote = lastQuote(symbol);
            SessionRecorder::instance().append(SessionEvent{at, SessionEventType::note, symbol,
                                                            QFileInfo(path).fileName(), quote.last, quote.bid,
                                                            quote.ask});
            statusBar()->showMessage(translateUtf8(kFilmNoteSavedText), kFilmNoteSavedMessageMs);
        });
    note.writer.reset();
    note.startMs = 0;
    note.symbol.clear();
}

} // namespace veltrane
