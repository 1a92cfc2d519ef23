// Journal dictation from the chat and by voice: a request to note something, the review
// of the words and the note they go to.
#include "shell/MainShellWindow.h"

#include "journal/JournalDictationDialog.h"
#include "journal/TradeStore.h"
#include "marketdata/CompactNumber.h"
#include "services/Logger.h"
#include "voice/DictationIntents.h"
#include "shell/PositionBook.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellVoiceState.h"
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
constexpr auto kDictationNoTradeContext = "On today's day note (no trade today)";
constexpr auto kDictationClosedContext = "On today's last trade: %1 %2 %3, closed %4";
constexpr auto kDictationOpenContext = "On the open trade: %1 %2 %3, opened %4";
constexpr auto kDictationSavedTrade = "Saved on the %1 trade.";
constexpr auto kDictationSavedDayNote = "Saved on today's day note.";
constexpr auto kDictationSaveFailed = "I couldn't save that note — it's still in the review.";
constexpr auto kDictationSimAccount = "SIM";
// The limit is exclusive: a line arriving 59999 ms after the prompt still becomes the note, one at
// 60000 ms does not.
constexpr qint64 kDictationWindowMs = 60000;

// Decodes as UTF-8 because one of the messages holds a dash outside ASCII.
void showDictationToast(int level, const char* text)
{
    ToastManager::instance().showToast(level, translate(QString::fromLatin1(kDictationToastTitle)),
                                       translate(QString::fromUtf8(text)));
}

// The context line of the review for the trade the note goes to.
QString dictationTradeContext(const JournalTrade& trade)
{
    // A direction of 0 reads as long, since only negative values count as short. A trade without a
    // positive close time is shown as open, with its opening time.
    const QString side = translate(trade.direction < 0 ? QStringLiteral("short") : QStringLiteral("long"));
    const bool closed = trade.closeMs > 0;
    return translate(QString::fromLatin1(closed ? kDictationClosedContext : kDictationOpenContext))
        .arg(trade.symbol, side, formatCompactNumber(trade.qtyMax),
             clockTextInDisplayZone(closed ? trade.closeMs : trade.openMs));
}

} // namespace

// Arms the next line of input to be taken as the note. Calling it again restarts the time window.
void MainShellWindow::beginJournalDictation(bool fromVoice)
{
    dictationArmedAtMs = QDateTime::currentMSecsSinceEpoch();
    showDictationToast(ToastManager::Info, fromVoice ? kDictationRerecordPrompt : kDictationTypedPrompt);
}

// Returns true when the text was used for dictation and false when it is not a dictation request.
// A note given while armed needs no keyword; otherwise parseDictationIntent decides.
bool MainShellWindow::handleJournalDictation(const QString& text, bool fromVoice)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (dictationArmedAtMs > 0) {
        // The arming is used up whether or not this line becomes the note.
        const qint64 armedAt = std::exchange(dictationArmedAtMs, 0);
        const QString note = text.simplified();
        // A blank or late line is not dropped: it goes on to the intent check below as ordinary
        // input, with the arming already cleared.
        if (now - armedAt < kDictationWindowMs && !note.isEmpty()) {
            openDictationReview(note, fromVoice);
            return true;
        }
    }
    QString note;
    if (!parseDictationIntent(text, &note))
        return false;
    // A request without words, so the note is expected in the next line.
    if (note.isEmpty()) {
        dictationArmedAtMs = now;
        showDictationToast(ToastManager::Info, fromVoice ? kDictationSpokenPrompt : kDictationTypedPrompt);
    } else {
        openDictationReview(note, fromVoice);
    }
    return true;
}

// Picks the target first, then shows the text for review; nothing is stored until the dialog asks
// to save. The target is fixed at this point, so a trade opened during the review does not change
// where the note goes.
void MainShellWindow::openDictationReview(const QString& note, bool fromVoice)
{
    TradeFilter filter;
    filter.excludeAccount = QString::fromLatin1(kDictationSimAccount);
    filter.includeOpen = true;
    const QList<JournalTrade> trades = TradeStore::instance().trades(filter);
    const int index = lastTradeForDictation(trades, tradeDayStartMs());
    QString context;
    if (index < 0) {
        // Zero marks the day note as the target, and saveDictatedNote tests for it.
        dictationTargetTradeId = 0;
        context = translate(QString::fromLatin1(kDictationNoTradeContext));
    } else {
        dictationTargetTradeId = trades.at(index).id;
        context = dictationTradeContext(trades.at(index));
    }
    // Remembered so that a refused save can reopen the review with the same kind of input.
    voiceState->dictationFromVoice = fromVoice;

    // An earlier review is closed first, because both would share the one target id and saving the
    // older text could file it under the wrong trade.
    if (dictationDialog)
        dictationDialog->close();
    auto* dialog = new JournalDictationDialog(note, context, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &JournalDictationDialog::saveRequested, this, &MainShellWindow::saveDictatedNote);
    connect(dialog, &JournalDictationDialog::rerecordRequested, this,
            [this, fromVoice] { beginJournalDictation(fromVoice); });
    dictationDialog = dialog;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();

    logFormat(LogLevel::Info, "Journal dictation: {} chars for {}", note.size(),
              dictationTargetTradeId != 0 ? "a trade" : "the day note");
}

void MainShellWindow::saveDictatedNote(const QString& text)
{
    TradeStore& store = TradeStore::instance();
    // Told saved only once the note is on disk; a refusal opens the review again.
    const auto refused = [this, text] {
        showDictationToast(ToastManager::Error, kDictationSaveFailed);
        openDictationReview(text, voiceState->dictationFromVoice);
    };
    JournalTrade trade;
    // The trade is read again here so the text is appended to its present note. If the trade no
    // longer exists, the dictation goes to the day note instead.
    if (dictationTargetTradeId != 0 && store.tradeById(dictationTargetTradeId, trade)) {
        // The callback keeps its own copy of the trade, whose note is still the one from before
        // the append; the failure branch needs it to put the old text back.
        store.setRatingNote(trade.id, appendDictationNote(trade.note, text), this, [trade, refused](bool saved) {
            if (saved) {
                const QString saved = translate(QString::fromLatin1(kDictationSavedTrade)).arg(trade.symbol);
                ToastManager::instance().showToast(ToastManager::Fill,
                                                   translate(QString::fromLatin1(kDictationToastTitle)), saved);
                logFormat(LogLevel::Info, "Journal dictation saved on trade {}", trade.id);
                return;
            }
            // The refused note must not linger in memory, or a retry from the review would
            // file it twice.
            TradeStore::instance().setRatingNote(trade.id, trade.note);
            logFormat(LogLevel::Error, "Journal dictation could not be saved on trade {}", trade.id);
            refused();
        });
        return;
    }
    const QDate today = QDate::currentDate();
    // The text is added inside the edit callback, to the note as it stands at that moment. The
    // date is captured as well, so the log names the right day even if midnight passes before the
    // result arrives.
    store.editDayNote(
        today, [text](DayNote& day) { day.note = appendDictationNote(day.note, text); }, this,
        [today, refused](bool saved) {
            const std::string date = today.toString(Qt::ISODate).toStdString();
            if (saved) {
                showDictationToast(ToastManager::Fill, kDictationSavedDayNote);
                logFormat(LogLevel::Info, "Journal dictation saved on the day note {}", date);
                return;
            }
            logFormat(LogLevel::Error, "Journal dictation could not be saved on the day note {}", date);
            refused();
        });
}

} // namespace veltrane
