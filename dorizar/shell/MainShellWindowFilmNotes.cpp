// Film notes: while the film-note key is held during a recorded session, the microphone
// goes straight into a WAV file beside the session's log, and a kept note is logged as a
// "note" event that the replay window lists and plays.
#include "shell/MainShellWindow.h"

#include "audio/SoundEngine.h"
#include "replay/SessionRecorder.h"
#include "shell/ShellFilmNoteState.h"
#include "ui/Translate.h"
#include "voice/SquawkEngine.h"
#include "voice/VoiceCapture.h"
#include "voice/WakeWord.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStatusBar>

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
    shell.filmNoteState->startMs = QDateTime::currentMSecsSinceEpoch();
    const QString path = QStringLiteral("%1/session-%2-note-%3.wav")
                             .arg(recorder.dir(), QString::number(recorder.sessionStartMs()),
                                  QString::number(shell.filmNoteState->startMs));
    if (!shell.filmNoteState->writer.open(path))
        return false;
    if (!shell.voiceCapture->start()) {
        // Too short to keep: the empty file goes again.
        shell.filmNoteState->writer.finish();
        return false;
    }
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
    if (!filmNoteState->writer.isOpen())
        return;
    const QString path = filmNoteState->writer.fileName();
    if (filmNoteState->writer.finish()) {
        const QuoteSnapshot quote = lastQuote(filmNoteState->symbol);
        const qint64 at = filmNoteState->startMs >= 1 ? filmNoteState->startMs : QDateTime::currentMSecsSinceEpoch();
        SessionRecorder::instance().append(SessionEvent{at, SessionEventType::note, filmNoteState->symbol,
                                                        QFileInfo(path).fileName(), quote.last, quote.bid, quote.ask});
        statusBar()->showMessage(translateUtf8(kFilmNoteSavedText), kFilmNoteSavedMessageMs);
    }
    filmNoteState->startMs = 0;
    filmNoteState->symbol.clear();
}

} // namespace veltrane
