/*
 * Runs the dictation functions on fixed inputs and compares each result with an expected text or
 * list index. Sentences go through dictationProbe, which folds the parser's yes or no and its note
 * into one string. Trade choice, note joining and the dialog are then checked in turn, all
 * reporting to one CheckReporter whose failure count is returned. The picture comes last and adds
 * nothing to that count.
 */
#include "selftest/JournalVoiceMode.h"

#include "journal/JournalDictationDialog.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/CheckReporter.h"
#include "ui/ApplicationStyle.h"
#include "voice/DictationIntents.h"

#include <QApplication>
#include <QList>

#include <cstdint>

namespace veltrane {

namespace {

// Start of "today" in epoch milliseconds. The sample trades are placed around it, so the result
// doesn't depend on the real date.
constexpr int64_t kDictationToday = 1800000000000;
constexpr const char* kDialogHeader = "On the open trade: ES long 2, opened 10:14:05";
constexpr int kPicturePasses = 10;

// The three fields the trade chooser reads of a journal trade.
struct DictationTrade {
    QString account;
    int64_t openMs = 0;
    int64_t closeMs = 0; // 0 while open
};

// One sentence with the exact string dictationProbe must give for it; label is the text of the
// check.
struct ProbeCase {
    const char* sentence;
    const char* expected;
    const char* label;
};

// "[]" and "no" are different results: the first is a dictation whose note is still empty, the
// second is no dictation at all. The last three rows guard against matching too eagerly on words
// such as "journal".
constexpr ProbeCase kProbeCases[] = {
    {"Hey Tavrin, add this trade to my journal. Entry at 5012, the put wall held.",
     "[Entry at 5012, the put wall held.]", "wake phrase + trigger: the words after it, exactly"},
    {"add to my journal: faded the open into the call wall", "[faded the open into the call wall]",
     "add to my journal"},
    {"Journal note - I chased it, size too big", "[I chased it, size too big]", "journal note"},
    {"log this trade in my journal", "[]", "the trigger alone: the next utterance is the note"},
    {"Why I took the trade: the flip held twice", "[Why I took the trade: the flip held twice]",
     "'why I took the trade' is kept whole"},
    {"add a note to my last trade, open the chart was a mistake", "[open the chart was a mistake]",
     "a note that says 'open the chart' stays a note"},
    {"open the journal", "no", "opening the journal panel is not a dictation"},
    {"what's in my journal today", "no", "a question about the journal is not a dictation"},
    {"where is the call wall on ES", "no", "a market question is not a dictation"},
};

void checkTradeChoice(CheckReporter& check)
{
    // Expected values are positions in this list. Row 1 closed at ...9000, later than row 0 at
    // ...5000, so it is chosen. Row 2 is still open but belongs to SIM, and must be passed over.
    QList<DictationTrade> trades{{QStringLiteral("PAPER"), 1800000001000, 1800000005000},
                                 {QStringLiteral("PAPER"), 1800000006000, 1800000009000},
                                 {QStringLiteral("SIM"), 1800000009500, 0}};
    check.check(lastTradeForDictation(trades, kDictationToday) == 1,
                QStringLiteral("no open trade: today's last closed one (a drill is not mine)"));
    // This becomes row 3. It opened at ...7000, before row 1 closed at ...9000, and must still win
    // because its closeMs is 0.
    trades.append({QStringLiteral("PAPER"), 1800000007000, 0});
    check.check(lastTradeForDictation(trades, kDictationToday) == 3, QStringLiteral("an open trade wins"));
    // Opened 90,000,000 ms (25 hours) and closed 80,000,000 ms (about 22 hours) before the start
    // of today, so no row qualifies and -1 is expected.
    const QList<DictationTrade> yesterday{{QStringLiteral("PAPER"), 1799910000000, 1799920000000}};
    check.check(lastTradeForDictation(yesterday, kDictationToday) == -1, QStringLiteral("nothing today: the day note"));
}

void checkDialog(CheckReporter& check)
{
    JournalDictationDialog dialog(QStringLiteral("the put wall held"), QString::fromUtf8(kDialogHeader));
    check.check(dialog.noteText() == QLatin1String("the put wall held"),
                QStringLiteral("the dialog shows exactly what was heard"));
    // Three spaces rather than an empty string, so the check also covers text that is blank but
    // not zero length.
    dialog.setNoteText(QStringLiteral("   "));
    check.check(!dialog.canSave(), QStringLiteral("nothing to save: Save is off"));
    QString saved;
    QObject::connect(&dialog, &JournalDictationDialog::saveRequested, [&saved](const QString& text) { saved = text; });
    // The text is changed after the connection is made, so the check proves that the signal
    // carries the words as edited, not those the dialog was built with.
    dialog.setNoteText(QStringLiteral("the put wall held twice"));
    dialog.clickSave();
    check.check(saved == QLatin1String("the put wall held twice"), QStringLiteral("Save hands over the edited words"));

    JournalDictationDialog second(QStringLiteral("x"), QStringLiteral("t"));
    bool rerecord = false;
    QObject::connect(&second, &JournalDictationDialog::rerecordRequested, [&rerecord] { rerecord = true; });
    second.clickRerecord();
    check.check(rerecord, QStringLiteral("Re-record asks to listen again"));
}

void saveDialogPicture(QApplication* app, const QString& path)
{
    applyApplicationStyle(app);
    JournalDictationDialog dialog(QStringLiteral("Entry at 5012, the put wall held twice and the tape slowed into it."),
                                  QString::fromUtf8(kDialogHeader));
    dialog.show();
    // Event passes let the shown dialog handle its pending layout and paint events before it is
    // grabbed.
    runEventPasses(kPicturePasses);
    dialog.grab().toImage().save(path);
}

} // namespace

// The brackets keep an empty note apart from a refusal and make stray spaces at either end of the
// note visible to the comparison.
QString dictationProbe(const QString& sentence)
{
    QString note;
    if (!parseDictationIntent(sentence, &note))
        return QStringLiteral("no");
    return QLatin1Char('[') + note + QLatin1Char(']');
}

int runJournalVoiceChecks(QApplication* app, const QString& picturePath, std::FILE* out)
{
    CheckReporter check(QStringLiteral("journalvoice"), out);
    for (const ProbeCase& probe : kProbeCases)
        check.check(dictationProbe(QString::fromUtf8(probe.sentence)) == QLatin1String(probe.expected),
                    QString::fromUtf8(probe.label));
    checkTradeChoice(check);
    check.check(appendDictationNote(QStringLiteral("A+ setup"), QStringLiteral("held the flip")) ==
                    QLatin1String("A+ setup\n\nheld the flip"),
                QStringLiteral("an existing note is kept, the words go under it"));
    // With no earlier note there must be no blank line in front, and the spaces around the words
    // are trimmed.
    check.check(appendDictationNote(QString(), QStringLiteral("  held the flip ")) == QLatin1String("held the flip"),
                QStringLiteral("an empty note just takes the words"));
    checkDialog(check);
    if (!picturePath.isEmpty())
        saveDialogPicture(app, picturePath);
    std::fprintf(out, "JOURNALVOICETEST fails=%d\n", check.failures());
    std::fflush(out);
    return check.failures();
}

} // namespace veltrane
