// Journal dictation from the chat and by voice: a request to note something, the review
// of the words and the note they go to.
#include "shell/MainShellWindow.h"

#include "journal/JournalDb.h"
#include "services/Logger.h"
#include "shell/DictationIntents.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"

#include <QDateTime>

#include <utility>

namespace veltrane {

namespace {

constexpr auto kDictationToastTitle = "JOURNAL";
constexpr auto kDictationTypedPrompt = "Type the note on the next line.";
constexpr auto kDictationSpokenPrompt = "Go ahead: hold push-to-talk and say the note.";
constexpr auto kDictationRerecordPrompt = "Say it again: hold push-to-talk.";
constexpr auto kDictationSavedDayNote = "Saved on today's day note.";
constexpr qint64 kDictationWindowMs = 60000;

} // namespace

void MainShellWindow::beginJournalDictation(bool fromVoice)
{
    dictationArmedAtMs = QDateTime::currentMSecsSinceEpoch();
    ToastManager::instance().showToast(ToastManager::Info, translate(QString::fromLatin1(kDictationToastTitle)),
                                       translate(QString::fromUtf8(fromVoice ? kDictationRerecordPrompt
                                                                             : kDictationTypedPrompt)));
}

bool MainShellWindow::handleJournalDictation(const QString& text, bool fromVoice)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (dictationArmedAtMs > 0) {
        const qint64 armedAt = std::exchange(dictationArmedAtMs, 0);
        const QString note = text.simplified();
        if (now - armedAt < kDictationWindowMs && !note.isEmpty()) {
            saveDictatedNote(note);
            return true;
        }
    }
    QString note;
    if (!parseDictationIntent(text, &note))
        return false;
    if (note.isEmpty()) {
        dictationArmedAtMs = now;
        ToastManager::instance().showToast(ToastManager::Info, translate(QString::fromLatin1(kDictationToastTitle)),
                                           translate(QString::fromUtf8(fromVoice ? kDictationSpokenPrompt
                                                                                 : kDictationTypedPrompt)));
    } else {
        saveDictatedNote(note);
    }
    return true;
}

void MainShellWindow::saveDictatedNote(const QString& text)
{
    // Notes go to today's day note until a trade can be picked as their target.
    const QDate today = QDate::currentDate();
    JournalDb& db = JournalDb::instance();
    DayNote day = db.loadDayNote(today);
    day.date = today;
    day.note = appendDictationNote(day.note, text);
    db.saveDayNote(day);
    logFormat(LogLevel::Info, "Journal dictation saved on the day note {}", today.toString(Qt::ISODate).toStdString());
    const QString saved = translate(QString::fromLatin1(kDictationSavedDayNote));
    ToastManager::instance().showToast(ToastManager::Fill, translate(QString::fromLatin1(kDictationToastTitle)), saved);
    appendChatTranscriptLine(true, saved);
}

} // namespace veltrane
