// Journal dictation in the shell: which trade a dictated note goes to, the review that
// shows it first, the arming window, and what a save leaves in the real journal.db.
#include "shell/MainShellWindow.h"

#include "journal/JournalDb.h"
#include "journal/JournalDictationDialog.h"
#include "journal/TradeStore.h"
#include "settings/DisplayZone.h"
#include "shell/ShellHelpers.h"
#include "voice/DictationIntents.h"
#include "shell/PositionBook.h"
#include "ui/ToastManager.h"

#include "ShellTestSupport.h"
#include "journal/tests/GuiThreadStatements.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimeZone>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace veltrane {
namespace {

// Compared with the review's whole header text, so a reworded header in the shell fails the
// day-note cases here.
constexpr auto kDictationDayNoteContext = "On today's day note (no trade today)";

// One fill of a test trade: account, symbol, side, quantity, seconds after the trade day's start.
struct DictationFill {
    const char* account;
    const char* symbol;
    const char* side;
    int qty;
    // May be negative: -600 is ten minutes before the trade day began, which is how a trade
    // carried in from the day before is built.
    int atSec;
};

// The journal has to begin empty for a test to know which trade a note picks. SetUp blanks today's
// day note and TearDown drops the trades, so what one test files does not choose the target in the
// next.
class JournalDictationTest : public testing_support::SkippedStartupShellFixture {
protected:
    void SetUp() override
    {
        SkippedStartupShellFixture::SetUp();
        store = &testing_support::journalTestStore();
        ASSERT_TRUE(testing_support::savedDayNoteText(*store, QDate::currentDate(), QString()));
        // The recorder holds this fixture's pointer, so TearDown has to take it out again before
        // the fixture goes away.
        ToastManager::instance().setRecorder([this](int level, const QString& text) { toasts.append({level, text}); });
        // Read once, so the fills of a test are measured from one and the same start.
        dayStartMs = tradeDayStartMs();
    }

    void TearDown() override
    {
        // Does something only when the refused-write test stopped at an ASSERT before its own
        // drop. A trigger left on day_notes would go on refusing inserts in the tests that follow.
        sql(QStringLiteral("DROP TRIGGER IF EXISTS dictation_refuses_writes"));
        ToastManager::instance().setRecorder({});
        // The keys go first and the preferences are applied after, so the zone in force falls back
        // to the one without a stored choice.
        testing_support::TestSettings().remove(QLatin1String(kDisplayTzModeKey));
        testing_support::TestSettings().remove(QLatin1String(kDisplayTzIanaKey));
        applyDisplayZonePreferences();
        store->clearTradesForTests();
        SkippedStartupShellFixture::TearDown();
    }

    // Runs on the journal's own named connection and returns whether the statement succeeded. The
    // false keeps Qt from opening a closed connection, in which case exec simply fails. A trigger
    // made here belongs to the database's schema, so it also stops writes that come through
    // another connection.
    static bool sql(const QString& statement)
    {
        QSqlQuery query(QSqlDatabase::database(QLatin1String(JournalDb::kConnectionName), false));
        return query.exec(statement);
    }

    // The seconds are widened before the multiplication, so it is done in 64 bits. For 60 the
    // result is the day's start plus 60'000 ms.
    int64_t msAt(int atSec) const { return dayStartMs + int64_t(atSec) * 1000; }

    // An empty book and day note; with `onTrade`, an ES round trip closed and on disk.
    void startOver(bool onTrade)
    {
        store->clearTradesForTests();
        ASSERT_TRUE(testing_support::savedDayNoteText(*store, QDate::currentDate(), QString()));
        if (!onTrade)
            return;
        // Buying 1 and then selling 1 brings the position back to zero, which is what closes the
        // trade.
        fill({"LIVE", "ES", "BUY", 1, 60});
        fill({"LIVE", "ES", "SELL", 1, 120});
        store->flushWrites();
    }

    // Booked and its close in the book: a close joins the book once the writer stored it.
    void fill(const DictationFill& f)
    {
        // The price is the same for buys and sells because these tests look at symbol, side, size
        // and times, not at profit. A failed ASSERT leaves only this helper: the failure is
        // recorded and the calling test goes on.
        ASSERT_TRUE(store->recordFill(QString::fromLatin1(f.symbol), QString::fromLatin1(f.side), f.qty, 5000.0, 0.0,
                                      QString(), 0.0, QString::fromLatin1(f.account), msAt(f.atSec), QString(),
                                      QString(), 0, QString()));
        store->flushWrites();
    }

    // The closed trade of that symbol, as the store holds it.
    JournalTrade closedTrade(const char* symbol) const
    {
        // The first match wins, so a test should close one trade per symbol. A miss is reported
        // with ADD_FAILURE, since an ASSERT cannot be used in a function that returns a value, and
        // the caller gets a default trade.
        for (const JournalTrade& trade : store->closedTrades())
            if (trade.symbol == QLatin1String(symbol))
                return trade;
        ADD_FAILURE() << "no closed " << symbol;
        return {};
    }

    // Reads the rows through JournalDb and not through the store, so a note held only in the
    // store's memory does not pass. The marker text tells a missing row from a row with an empty
    // note.
    static QString storedNote(int64_t id)
    {
        for (const JournalTrade& trade : JournalDb::instance().loadTrades())
            if (trade.id == id)
                return trade.note;
        return QStringLiteral("<no row>");
    }
    static QString todaysNote() { return JournalDb::instance().loadDayNote(QDate::currentDate()).note; }

    static QString headerOf(const JournalDictationDialog* dialog)
    {
        // The header is the first label, above the fixed hint.
        const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
        // A null dialog is not handled here, so callers assert the pointer before they ask for the
        // header.
        return labels.isEmpty() ? QString() : labels.first()->text();
    }

    // Takes the route of a typed chat line: the text is put in the input field and answered from
    // there, so the chat's own recognition of a journal request is part of what is tested.
    void sendInChat(const QString& line)
    {
        // The input may not exist yet; showing the chat window creates it.
        if (!shell->chatInput)
            shell->showChatWindow();
        ASSERT_TRUE(shell->chatInput);
        shell->chatInput->setText(line);
        shell->answerChatQuestion();
    }

    // Level and text must both match in one toast, so the right words shown as an error do not
    // count as a success.
    bool toasted(int level, const QString& text) const
    {
        return std::any_of(toasts.begin(), toasts.end(),
                           [&](const auto& t) { return t.first == level && t.second == text; });
    }
    // The body is read as UTF-8 because the refused-write message has a long dash in it, which
    // Latin-1 would garble.
    static QString journalToast(const char* body) { return QStringLiteral("JOURNAL — ") + QString::fromUtf8(body); }

    TradeStore* store = nullptr;
    int64_t dayStartMs = 0;
    // Level and text in the order shown. Tests that loop over cases clear it, so that a toast from
    // an earlier case cannot satisfy a later one.
    QList<std::pair<int, QString>> toasts;
};

TEST_F(JournalDictationTest, AChatNoteWithNoTradeTodayIsReviewedThenFiledOnTheDayNote)
{
    sendInChat(QStringLiteral("add to my journal: faded the open"));

    // A QPointer, because it turns null when the dialog is deleted, and the last check depends on
    // that.
    QPointer<JournalDictationDialog> review = shell->dictationDialog;
    ASSERT_TRUE(review);
    EXPECT_TRUE(review->isVisible());
    EXPECT_EQ(headerOf(review), QString::fromLatin1(kDictationDayNoteContext));
    EXPECT_EQ(review->noteText(), QStringLiteral("faded the open"));
    EXPECT_TRUE(todaysNote().isEmpty()) << "nothing is written before the review is saved";
    // The log line carries the length and the target, not the words: "faded the open" is 14
    // characters.
    EXPECT_TRUE(logged("Journal dictation: 14 chars for the day note"));

    review->clickSave();
    store->flushWrites(); // told saved once it is on disk
    EXPECT_TRUE(toasted(ToastManager::Fill, journalToast("Saved on today's day note.")));
    EXPECT_EQ(todaysNote(), QStringLiteral("faded the open"));
    const std::string date = QDate::currentDate().toString(Qt::ISODate).toStdString();
    EXPECT_TRUE(logged("Journal dictation saved on the day note " + date));
    // No event loop runs between these lines, so the dialog's posted deletion has to be delivered
    // by hand before the pointer can be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(review.isNull()) << "the review deletes itself once saved";
}

// Each case books its fills, opens a review and compares the chosen trade and the header. Nothing
// is saved, so the cases need only the trades cleared between them.
TEST_F(JournalDictationTest, TheNoteGoesToTheOpenTradeElseTheLastClosedOneOfTheTradeDay)
{
    struct Case {
        const char* name;
        std::vector<DictationFill> fills;
        const char* targetSymbol;  // null: today's day note
        // The %1 is filled with a clock time when the target is a trade; the day-note header has
        // no time.
        const char* context;
    };
    // The second case separates close time from the other orders: NQ is opened and booked first
    // but closes at 240 s against 200 s for YM, so NQ is the last trade. In the final case RTY
    // closes inside the trade day, at 60 s, and is still passed over because it was opened 600 s
    // before the day's start.
    const std::vector<Case> cases = {
        {"an open trade beats a later closed one",
         {{"LIVE", "ES", "BUY", 2, 60}, {"LIVE", "NQ", "SELL", 1, 120}, {"LIVE", "NQ", "BUY", 1, 180}},
         "ES", "On the open trade: ES long 2, opened %1"},
        {"the trade closed last", {{"LIVE", "NQ", "SELL", 3, 60}, {"LIVE", "NQ", "BUY", 3, 240},
                                   {"LIVE", "YM", "BUY", 1, 90}, {"LIVE", "YM", "SELL", 1, 200}},
         "NQ", "On today's last trade: NQ short 3, closed %1"},
        {"a simulated trade never", {{"SIM", "ES", "BUY", 1, 60}}, nullptr, kDictationDayNoteContext},
        {"a replay drill never", {{"REPLAY-1", "ES", "BUY", 1, 60}, {"REPLAY-1", "ES", "SELL", 1, 90}}, nullptr,
         kDictationDayNoteContext},
        {"a trade opened before the trade day", {{"LIVE", "RTY", "BUY", 1, -600}, {"LIVE", "RTY", "SELL", 1, 60}},
         nullptr, kDictationDayNoteContext},
    };
    // A zone of its own shows the context's time is the display zone's.
    testing_support::TestSettings().setValue(QLatin1String(kDisplayTzModeKey), QLatin1String(kDisplayTzModeCustom));
    testing_support::TestSettings().setValue(QLatin1String(kDisplayTzIanaKey), QStringLiteral("Asia/Kolkata"));
    applyDisplayZonePreferences();
    // The expected time is worked out with Qt's own zone, apart from the shell's clock helper, so
    // an error in that helper is not repeated in the expectation.
    const QTimeZone kolkata("Asia/Kolkata");

    for (const Case& c : cases) {
        store->clearTradesForTests();
        for (const DictationFill& f : c.fills)
            fill(f);
        // The review of the case before may still be open here; opening another one replaces it.
        shell->openDictationReview(QStringLiteral("held the level"), false);
        ASSERT_TRUE(shell->dictationDialog) << c.name;
        if (!c.targetSymbol) {
            // Zero is the id that stands for the day note.
            EXPECT_EQ(shell->dictationTargetTradeId, 0) << c.name;
            EXPECT_EQ(headerOf(shell->dictationDialog), QString::fromLatin1(c.context)) << c.name;
            continue;
        }
        JournalTrade target;
        ASSERT_TRUE(store->tradeById(shell->dictationTargetTradeId, target)) << c.name;
        EXPECT_EQ(target.symbol, QLatin1String(c.targetSymbol)) << c.name;
        // An open trade has no close time, so its opening is shown. This matches the wording of
        // the two headers: "opened" for ES in the first case, "closed" for NQ in the second.
        const int64_t shownMs = target.closeMs > 0 ? target.closeMs : target.openMs;
        const QString clock = QDateTime::fromMSecsSinceEpoch(shownMs, kolkata).toString(QStringLiteral("HH:mm:ss"));
        EXPECT_EQ(headerOf(shell->dictationDialog), QString::fromLatin1(c.context).arg(clock)) << c.name;
    }
}

// The first two cases have the same UTC clock, 14:30:05, in July and in January. They must come
// out an hour apart, 10:30:05 and 09:30:05, so a fixed offset for exchange time would fail one of
// them.
TEST_F(JournalDictationTest, TheClockFollowsTheDisplayZone)
{
    struct Case {
        const char* name;
        const char* mode;
        const char* zone;
        int64_t ms;
        const char* clock;
    };
    // The local-time case expects the plain UTC clock, so it holds only where the process runs
    // with UTC as its local zone. Tokyo is nine hours ahead: 14:30:05 becomes 23:30:05.
    const Case cases[] = {
        {"exchange time in summer", kDisplayTzModeExchange, "", 1'782'916'205'000, "10:30:05"},  // 2026-07-01 14:30:05 UTC
        {"exchange time in winter", kDisplayTzModeExchange, "", 1'768'487'405'000, "09:30:05"},  // 2026-01-15 14:30:05 UTC
        {"local time (UTC here)", kDisplayTzModeLocal, "", 1'782'916'205'000, "14:30:05"},
        {"a chosen zone", kDisplayTzModeCustom, "Asia/Tokyo", 1'782'916'205'000, "23:30:05"},
    };
    for (const Case& c : cases) {
        testing_support::TestSettings().setValue(QLatin1String(kDisplayTzModeKey), QLatin1String(c.mode));
        testing_support::TestSettings().setValue(QLatin1String(kDisplayTzIanaKey), QLatin1String(c.zone));
        // Applied after both values are stored, so that mode and zone take effect as a pair.
        applyDisplayZonePreferences();
        EXPECT_EQ(clockTextInDisplayZone(c.ms), QLatin1String(c.clock)) << c.name;
    }
}

TEST_F(JournalDictationTest, SavingTwiceOnATradeKeepsBothNotes)
{
    fill({"LIVE", "ES", "BUY", 1, 60});
    fill({"LIVE", "ES", "SELL", 1, 120});
    const int64_t id = closedTrade("ES").id;
    ASSERT_GT(id, 0);

    // The second note has stray blanks at both ends to show that they are trimmed before it is
    // joined to the first.
    for (const char* note : {"faded the open", "  sized too big "}) {
        // Request and note come in one line, so the review opens at once and no arming is needed.
        shell->handleJournalDictation(QStringLiteral("add to my journal: ") + QLatin1String(note), true);
        ASSERT_TRUE(shell->dictationDialog);
        // A note on the trade does not change which trade is the last one closed, so both rounds
        // hit the same id.
        EXPECT_EQ(shell->dictationTargetTradeId, id);
        shell->dictationDialog->clickSave();
    }
    // The later note is put below the earlier one with an empty line between them; a save that
    // replaced the text would leave only "sized too big".
    EXPECT_EQ(storedNote(id), QStringLiteral("faded the open\n\nsized too big"));
    EXPECT_TRUE(toasted(ToastManager::Fill, journalToast("Saved on the ES trade.")));
    EXPECT_TRUE(logged("Journal dictation saved on trade " + std::to_string(id)));
    EXPECT_TRUE(logged("Journal dictation: 14 chars for a trade"));
    EXPECT_TRUE(todaysNote().isEmpty());
}

// The target is chosen when the review opens but the trade can be gone by the time it is saved.
// The note must then land on the day note, not be lost.
TEST_F(JournalDictationTest, ANoteForAVanishedTradeGoesToTheDayNote)
{
    fill({"LIVE", "ES", "BUY", 1, 60});
    fill({"LIVE", "ES", "SELL", 1, 120});
    shell->openDictationReview(QStringLiteral("stopped out at the low"), false);
    ASSERT_TRUE(shell->dictationDialog);
    ASSERT_NE(shell->dictationTargetTradeId, 0);

    // Takes the trade away while the review is still open and holding its id.
    store->clearTradesForTests();
    shell->dictationDialog->clickSave();
    EXPECT_EQ(todaysNote(), QStringLiteral("stopped out at the low"));
    EXPECT_TRUE(toasted(ToastManager::Fill, journalToast("Saved on today's day note.")));
}

// The arming is a timestamp that the next line uses up whether or not that line becomes a note.
// Were it left in place, a later unrelated line could be taken for a journal note.
TEST_F(JournalDictationTest, AnArmingLastsUnderAMinuteAndIsUsedUpEitherWay)
{
    struct Case {
        const char* name;
        // How far back the arming is moved before the line comes in.
        qint64 armedAgoMs;
        const char* line;
        bool taken;
        const char* reviewed;  // null: no review
    };
    // The limit itself is already too late: 59'000 ms is taken, 60'000 is not. The 59-second case
    // leaves about a second of slack for the call to run. A late line with its own request is
    // still taken, because it does not lean on the arming. Runs of blanks inside a note shrink to
    // one.
    const Case cases[] = {
        {"the next line within the minute", 59'000, "  faded   the open ", true, "faded the open"},
        {"a line after the minute routes normally", 60'000, "faded the open", false, nullptr},
        {"a request after the minute is its own", 60'000, "add to my journal: chased it", true, "chased it"},
        {"a blank line only disarms", 1'000, "   ", false, nullptr},
    };
    for (const Case& c : cases) {
        if (shell->dictationDialog)
            shell->dictationDialog->close();
        // The closed review of the case before is deleted here; otherwise the check that a bare
        // request opens no review could see it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        toasts.clear();
        EXPECT_TRUE(shell->handleJournalDictation(QStringLiteral("add to my journal"), false)) << c.name;
        EXPECT_TRUE(toasted(ToastManager::Info, journalToast("Type the note on the next line."))) << c.name;
        EXPECT_FALSE(shell->dictationDialog) << c.name << ": a bare request only arms";
        // Moves the arming into the past, so the test does not have to wait out the minute.
        shell->dictationArmedAtMs = QDateTime::currentMSecsSinceEpoch() - c.armedAgoMs;

        EXPECT_EQ(shell->handleJournalDictation(QString::fromLatin1(c.line), false), c.taken) << c.name;
        // Zero means not armed, and it is expected for the expired and the blank line as well as
        // for the ones taken.
        EXPECT_EQ(shell->dictationArmedAtMs, 0) << c.name;
        // An ASSERT, because the text is read through this pointer just below.
        ASSERT_EQ(bool(shell->dictationDialog), c.reviewed != nullptr) << c.name;
        if (c.reviewed) {
            EXPECT_EQ(shell->dictationDialog->noteText(), QLatin1String(c.reviewed)) << c.name;
        }
    }
}

// The prompt depends on how the note came in: a spoken one asks for push-to-talk again, a typed
// one for another line. The arming made by the re-record button is then used up by the next take
// like any other.
TEST_F(JournalDictationTest, ReRecordPromptsByWhereTheNoteCameFrom)
{
    struct Case {
        const char* name;
        bool spoken;
        const char* armPrompt;
        const char* rerecordPrompt;
    };
    const Case cases[] = {
        {"spoken", true, "Go ahead: hold push-to-talk and say the note.", "Say it again: hold push-to-talk."},
        {"typed", false, "Type the note on the next line.", "Type the note on the next line."},
    };
    for (const Case& c : cases) {
        toasts.clear();
        shell->handleJournalDictation(QStringLiteral("add to my journal"), c.spoken);
        EXPECT_TRUE(toasted(ToastManager::Info, journalToast(c.armPrompt))) << c.name;
        // Has no request words in it; it is taken as the note only because the call above armed
        // the dictation.
        shell->handleJournalDictation(QStringLiteral("faded the upon"), c.spoken);
        QPointer<JournalDictationDialog> first = shell->dictationDialog;
        ASSERT_TRUE(first) << c.name;

        toasts.clear();
        first->clickRerecord();
        EXPECT_TRUE(toasted(ToastManager::Info, journalToast(c.rerecordPrompt))) << c.name;
        // Exactly one toast: the prompt, with no word of a save beside it.
        EXPECT_EQ(toasts.size(), 1) << c.name;
        // Armed again, so the new take need not repeat the request.
        EXPECT_GT(shell->dictationArmedAtMs, 0) << c.name;
        EXPECT_FALSE(first->isVisible()) << c.name;

        // The new take opens a new review with the new words.
        EXPECT_TRUE(shell->handleJournalDictation(QStringLiteral("faded the open"), c.spoken)) << c.name;
        ASSERT_TRUE(shell->dictationDialog) << c.name;
        EXPECT_EQ(shell->dictationDialog->noteText(), QStringLiteral("faded the open")) << c.name;
        // Closed so that the next case begins without an open review.
        shell->dictationDialog->close();
    }
    EXPECT_TRUE(todaysNote().isEmpty()) << "re-recording and closing save nothing";
}

TEST_F(JournalDictationTest, ASecondReviewClosesTheFirst)
{
    shell->openDictationReview(QStringLiteral("first take"), true);
    QPointer<JournalDictationDialog> first = shell->dictationDialog;
    ASSERT_TRUE(first);
    shell->openDictationReview(QStringLiteral("second take"), true);
    ASSERT_TRUE(shell->dictationDialog);
    EXPECT_NE(shell->dictationDialog.data(), first.data());
    EXPECT_TRUE(shell->dictationDialog->isVisible());
    // Up to here the first dialog may only be waiting for its deletion. After this it must be
    // gone, and the shell must have a single review among its children.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(shell->findChildren<JournalDictationDialog*>().size(), 1);
}

// A trigger in the database makes the write fail the way a full disk would. The test then follows
// the note back into a new review and through a second, successful save.
TEST_F(JournalDictationTest, ARefusedWriteSaysSoAndKeepsTheNoteInTheReview)
{
    struct Case {
        const char* name;
        bool onTrade;
        // The day note is blocked on insert and the trade on update, since the closed trade
        // already has its row when the note is added.
        const char* trigger;
    };
    const Case cases[] = {
        {"day note", false,
         "CREATE TRIGGER dictation_refuses_writes BEFORE INSERT ON day_notes BEGIN SELECT RAISE(ABORT, 'disk "
         "full'); END"},
        {"trade", true,
         "CREATE TRIGGER dictation_refuses_writes BEFORE UPDATE ON trades BEGIN SELECT RAISE(ABORT, 'disk "
         "full'); END"},
    };
    for (const Case& c : cases) {
        // Has to run before the trigger exists, because it writes a blank day note and, for the
        // trade case, the fills.
        startOver(c.onTrade);
        toasts.clear();
        shell->openDictationReview(QStringLiteral("took it early"), false);
        QPointer<JournalDictationDialog> review = shell->dictationDialog;
        ASSERT_TRUE(review) << c.name;
        // Kept from the first review, to look up the same trade after the refusal and after the
        // retry.
        const int64_t id = shell->dictationTargetTradeId;
        EXPECT_EQ(id != 0, c.onTrade) << c.name;

        ASSERT_TRUE(sql(QString::fromLatin1(c.trigger))) << c.name;
        review->clickSave();
        // The refusal is known only when the writer has tried, so the error toast and the reopened
        // review are checked after the flush.
        store->flushWrites();
        EXPECT_TRUE(toasted(ToastManager::Error, journalToast("I couldn't save that note — it's still in the review.")))
            << c.name;
        EXPECT_FALSE(toasted(ToastManager::Fill, journalToast("Saved on today's day note."))) << c.name;
        EXPECT_FALSE(toasted(ToastManager::Fill, journalToast("Saved on the ES trade."))) << c.name;
        ASSERT_TRUE(shell->dictationDialog) << c.name;
        // The text comes back in a new dialog, not in the one whose Save was clicked.
        EXPECT_NE(shell->dictationDialog.data(), review.data()) << c.name;
        EXPECT_TRUE(shell->dictationDialog->isVisible()) << c.name;
        EXPECT_EQ(shell->dictationDialog->noteText(), QStringLiteral("took it early")) << c.name;
        JournalTrade trade;
        if (c.onTrade) {
            ASSERT_TRUE(store->tradeById(id, trade)) << c.name;
            EXPECT_TRUE(trade.note.isEmpty()) << c.name << ": the refused note does not linger in memory";
        }

        // Once the journal takes writes again, Save from the reopened review files it once.
        ASSERT_TRUE(sql(QStringLiteral("DROP TRIGGER dictation_refuses_writes"))) << c.name;
        shell->dictationDialog->clickSave();
        store->flushWrites();
        // Equality also proves the refused try left nothing behind: a leftover in memory would be
        // joined to the retry and the words would appear twice.
        EXPECT_EQ(c.onTrade ? storedNote(id) : todaysNote(), QStringLiteral("took it early")) << c.name;
    }
}

// A saved note is written on the journal's writer, the GUI thread running no statement,
// and the toast says saved only once it is on disk: on the day note, a closed trade's row
// or an open trade's checkpoint.
TEST_F(JournalDictationTest, ASavedNoteIsWrittenOnTheWriterAndToldOnceOnDisk)
{
    struct Case {
        const char* name;
        int esFills; // 0: no trade, 1: an open one, 2: a closed one
        const char* toast;
        // %1 is the target's id. For an open trade it appears only in "%1 < 0", so the query finds
        // the checkpoint row only if the id is negative; with an id of -1 the condition reads "-1
        // < 0" and holds. A null here means the day note is read through JournalDb.
        const char* noteOnDisk; // the SQL reading it back
    };
    const Case cases[] = {
        {"day note", 0, "Saved on today's day note.", nullptr},
        {"open trade", 1, "Saved on the ES trade.",
         "SELECT note FROM open_trips WHERE account = 'LIVE' AND symbol = 'ES' AND %1 < 0"},
        {"closed trade", 2, "Saved on the ES trade.", "SELECT note FROM trades WHERE id = %1"},
    };
    for (const Case& c : cases) {
        startOver(false);
        if (c.esFills > 0)
            fill({"LIVE", "ES", "BUY", 1, 60});
        if (c.esFills > 1)
            fill({"LIVE", "ES", "SELL", 1, 120});
        // Earlier writes are finished before the statement check begins, so they cannot be mixed
        // up with the note's own.
        store->flushWrites();
        shell->openDictationReview(QStringLiteral("held the flip"), false);
        ASSERT_TRUE(shell->dictationDialog) << c.name;
        const int64_t id = shell->dictationTargetTradeId;
        ASSERT_EQ(id != 0, c.esFills > 0) << c.name;
        toasts.clear();
        {
            // Watches for statements on the GUI thread while it is in scope. The block ends before
            // the note is read back, because that read runs SQL on this thread itself.
            testing_support::GuiThreadStatements gui;
            shell->dictationDialog->clickSave();
            // Checked between the click and the flush: a toast raised by the click itself would
            // promise a save that had not been reported yet.
            EXPECT_FALSE(toasted(ToastManager::Fill, journalToast(c.toast))) << c.name << ": not before it is on disk";
            store->flushWrites();
            EXPECT_TRUE(gui.statements.isEmpty()) << c.name << "\n" << gui.names();
        }
        EXPECT_TRUE(toasted(ToastManager::Fill, journalToast(c.toast))) << c.name;
        const QString onDisk =
            c.noteOnDisk
                ? testing_support::readJournalFile(QString::fromLatin1(c.noteOnDisk).arg(id)).toString()
                : todaysNote();
        EXPECT_EQ(onDisk, QStringLiteral("held the flip")) << c.name;
    }
}

} // namespace
} // namespace veltrane
