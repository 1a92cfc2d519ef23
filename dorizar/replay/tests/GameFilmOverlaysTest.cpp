/*
 * Checks the marks a film lays over its chart: the user's own fills from the journal, and the
 * moves and voice notes from the session logs. Each test first writes fills or events to the
 * shared store and recorder, then builds a film on the same ten-second window. Fills are there as
 * soon as the switch or the load returns, but moves are read on a worker, so tests call
 * waitForMoves before they look at them. The feed's clock then decides how many marks are revealed
 * and which voice note is next.
 */
#include "replay/GameFilmWindow.h"

#include "ReplayTestSupport.h"

#include "IsolatedHomeFixture.h"
#include "charts/ChartCanvasV3.h"
#include "journal/TradeStore.h"
#include "journal/tests/JournalTestSupport.h"
#include "marketdata/DepthBook.h"
#include "replay/SessionRecorder.h"
#include "GuiThreadWorkRecorder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

namespace veltrane {
namespace {

using testing_support::replayEvenPrints;
using testing_support::replayTapeDocument;

// 2026-09-21 14:30 UTC, a ten-second window.
constexpr qint64 kLaneFromMs = 1789998600000;
constexpr qint64 kLaneToMs = kLaneFromMs + 10'000;

// Journals one fill of one contract and returns once it is stored, so a film built afterwards
// finds it. A fill with a source also gets a key made from its time, for example k1789998605000
// five seconds into the window; without a source the key stays empty.
void laneFill(const char* symbol, const char* side, double price, const char* account, qint64 tMs,
              const char* source = "")
{
    TradeStore::instance().recordFill(QString::fromLatin1(symbol), QString::fromLatin1(side), 1, price, 0.0, QString(),
                                      0.0, QString::fromLatin1(account), tMs, QString::fromLatin1(source),
                                      QString::fromLatin1(source).isEmpty()
                                          ? QString()
                                          : QStringLiteral("k%1").arg(tMs),
                                      0, QString());
    // A closed trip is in the journal's book once it is stored.
    TradeStore::instance().flushWrites();
}

// A failed ASSERT leaves just this helper, not the test that called it. The file is closed when
// the function ends, so the bytes are in place for the film.
void writeLaneFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class GameFilmOverlaysTest : public testing_support::IsolatedHomeFixture {
protected:
    void SetUp() override
    {
        // The isolated home comes first, so that the application and the journal store are set up
        // inside it.
        testing_support::IsolatedHomeFixture::SetUp();
        testing_support::replayTestApp();
        testing_support::journalTestStore();
        ASSERT_TRUE(sessions.isValid());
        // The recorder is one shared instance, so it is pointed at this test's own folder. It
        // begins a minute before the window, so the events of the window lie inside the recorded
        // session.
        SessionRecorder::instance().begin(kLaneFromMs - 60'000, sessions.path());
    }

    void record(qint64 tMs, SessionEventType type, const char* symbol, const QString& detail = QString())
    {
        SessionEvent event;
        event.tMs = tMs;
        event.type = type;
        event.symbol = QString::fromLatin1(symbol);
        event.detail = detail;
        SessionRecorder::instance().append(event);
    }

    // A loaded window reads its session logs on a worker.
    static bool waitForMoves(const GameFilmWindow& film)
    {
        // Waits with the event loop running, so the worker's answer can be taken in on this
        // thread. It gives up after 10 seconds and returns false, so callers assert on it.
        return QTest::qWaitFor([&film] { return !film.myMovesPending(); }, 10000);
    }

    // The log folder of one test, which is also where its voice note files must lie. It is removed
    // together with the fixture object.
    QTemporaryDir sessions{QDir::tempPath() + QStringLiteral("/lanes-XXXXXX")};
};

TEST_F(GameFilmOverlaysTest, MyTapeShowsTheUsersOwnFillsOfTheWindow)
{
    laneFill("ES", "BUY", 5000.0, "PAPER", kLaneFromMs);       // at the window's start
    laneFill("ES", "SELL", 5001.0, "PAPER", kLaneToMs);        // at its end
    laneFill("CME:ESZ6", "SELL", 5002.0, "LIVE", kLaneFromMs + 2'000);  // another form of the contract
    laneFill("/ESZ6", "BUY", 5000.5, "LIVE", kLaneToMs + 1);            // after the window
    laneFill("ES", "BUY", 4999.0, "SIM", kLaneFromMs + 3'000);  // a drill's own fill
    laneFill("NQ", "BUY", 18000.0, "PAPER", kLaneFromMs + 4'000);
    laneFill("ES", "BUY", 4998.0, "THEO", kLaneFromMs + 5'000, "SIM_THEO");  // a synthetic leg

    GameFilmWindow film(nullptr, false);
    // Sets symbol and window without a tape, which is enough for the marks: they come from the
    // journal and not from the prints.
    film.resetForWindow(QStringLiteral("ES"), kLaneFromMs, kLaneToMs, QString());
    // The switch goes through the settings writer: no call on the settings file here.
    EXPECT_EQ(testing_support::settingsFileCallsDuring([&] { film.myTapeButton->click(); }), 0);
    QList<qint64> times;
    for (const FillMark& mark : film.tapeFills())
        times.append(mark.tMs);
    // Three of the seven fills stay. Both ends of the window count as inside, and CME:ESZ6 counts
    // as ES. The order is by time: the fill at the window's end was journaled second but comes
    // last.
    EXPECT_EQ(times, (QList<qint64>{kLaneFromMs, kLaneFromMs + 2'000, kLaneToMs}));
    ASSERT_EQ(film.tapeFills().size(), 3);
    EXPECT_TRUE(film.tapeFills().at(0).isBuy);
    EXPECT_FALSE(film.tapeFills().at(1).isBuy);
    EXPECT_EQ(film.tapeFills().at(1).qty, 1);
    EXPECT_EQ(film.myTapeButton->text(), QStringLiteral("MY TAPE · 3"));
    // The clock stands at the window's start, so just the fill at exactly that time is revealed.
    EXPECT_EQ(film.chart()->parts().overlays.film.revealedCount(), 1);

    // A fill without quantity is no mark.
    JournalFill empty;
    empty.unixMs = kLaneFromMs + 1'000;
    empty.price = 5000.0;
    film.addTradeFills({empty});
    EXPECT_EQ(film.tapeFills().size(), 3);

    // The second click turns the overlay off, which must clear the list, the count on the button
    // and the marks on the chart.
    film.myTapeButton->click();
    EXPECT_TRUE(film.tapeFills().isEmpty());
    EXPECT_EQ(film.myTapeButton->text(), QStringLiteral("MY TAPE"));
    EXPECT_EQ(film.chart()->parts().overlays.film.revealedCount(), 0);
}

TEST_F(GameFilmOverlaysTest, MarksAfterTheClockStayHiddenAlsoAfterASeekBack)
{
    laneFill("ES", "BUY", 5000.0, "PAPER", kLaneFromMs + 1'000);
    laneFill("ES", "SELL", 5001.0, "PAPER", kLaneFromMs + 3'000);
    record(kLaneFromMs + 2'000, SessionEventType::order_submit, "ES");
    record(kLaneFromMs + 4'000, SessionEventType::flatten, "ES");

    GameFilmWindow film(nullptr, false);
    // Both switches are on before the load, so the load itself has to gather fills and moves for
    // its window.
    film.setMyTape(true);
    film.setMyMoves(true);
    ASSERT_TRUE(film.loadFromJson(QStringLiteral("ES"),
                                  replayTapeDocument(kLaneFromMs, kLaneToMs,
                                                     replayEvenPrints(kLaneFromMs * 1000 + 100'000, 90, 100'000)),
                                  {}, {}));
    ASSERT_TRUE(waitForMoves(film));
    ASSERT_EQ(film.tapeFills().size(), 2);
    ASSERT_EQ(film.moveMarks().size(), 2);
    struct Step {
        const char* name;
        qint64 clock;
        bool seek;
        int revealed;
    };
    // Fills lie at 1 s and 3 s, moves at 2 s and 4 s. At 2.5 s the fill at 1 s and the move at 2 s
    // are out, which makes 2; back at 1.5 s just the first fill is left. The steps share one film,
    // so each starts where the one before ended and their order matters.
    const Step steps[] = {{"before every mark", kLaneFromMs + 500, false, 0},
                          {"past a fill and a move", kLaneFromMs + 2'500, false, 2},
                          {"past all four", kLaneFromMs + 6'000, false, 4},
                          {"seeking back hides them again", kLaneFromMs + 1'500, true, 1},
                          {"back to the start", kLaneFromMs, true, 0}};
    for (const Step& s : steps) {
        if (s.seek)
            film.seekTo(s.clock);
        else
            film.feed()->advanceTo(s.clock);
        EXPECT_EQ(film.revealedMarkCount(), s.revealed) << s.name;
    }
}

// Thirteen events of ES go in and thirteen marks must come out, in order. A note keeps its mark
// even when its file is refused; the refusal just keeps it out of the voice notes. The NQ event
// and the one a millisecond after the window give no mark.
TEST_F(GameFilmOverlaysTest, MyMovesMarksEveryEventAndTakesOnlyPlainNoteFilesInTheFolder)
{
    const QDir folder(sessions.path());
    // The content is no real audio; the film is just asked to list the notes, not to play them.
    writeLaneFile(folder.filePath(QStringLiteral("note-1.wav")), QByteArray(64, 'x'));
    ASSERT_TRUE(folder.mkpath(QStringLiteral("sub")));
    writeLaneFile(folder.filePath(QStringLiteral("sub/note-2.wav")), QByteArray(64, 'x'));
    QTemporaryDir outside(QDir::tempPath() + QStringLiteral("/lanes-out-XXXXXX"));
    writeLaneFile(outside.filePath(QStringLiteral("escape.wav")), QByteArray(64, 'x'));
    // Both temporary folders lie side by side, so this path leads to a file that exists. It has to
    // be refused for leaving the folder, not for being missing. The file in "sub" exists as well
    // and is refused because its name has a folder part.
    const QString escape = QStringLiteral("../") + QDir(outside.path()).dirName() + QStringLiteral("/escape.wav");

    struct Event {
        qint64 at;
        SessionEventType type;
        const char* symbol;
        QString detail;
        int kind;
    };
    // The last column is the kind of mark expected: 1 for a submitted order or a fill, 2 for a
    // cancel or a flatten, 3 for a change of timeframe or quantity, and 0 for the rest.
    const Event events[] = {{1'000, SessionEventType::order_submit, "ES", {}, 1},
                            {1'100, SessionEventType::fill, "CME:ESZ6", QStringLiteral("BUY 1 @ 5000"), 1},
                            {1'200, SessionEventType::order_cancel, "ES", {}, 2},
                            {1'300, SessionEventType::flatten, "ES", {}, 2},
                            {1'400, SessionEventType::tf_switch, "ES", QStringLiteral("5m"), 3},
                            {1'500, SessionEventType::qty_change, "ES", {}, 3},
                            {1'600, SessionEventType::arm, "ES", {}, 0},
                            {1'700, SessionEventType::note, "ES", QStringLiteral("note-1.wav"), 0},
                            {1'800, SessionEventType::note, "ES", escape, 0},
                            {1'900, SessionEventType::note, "ES", QStringLiteral("sub/note-2.wav"), 0},
                            {2'000, SessionEventType::note, "ES", QStringLiteral("gone.wav"), 0},
                            {2'100, SessionEventType::note, "ES", QStringLiteral(".."), 0},
                            {2'200, SessionEventType::order_modify, "ES", {}, 0}};
    QList<int> kinds;
    for (const Event& e : events) {
        record(kLaneFromMs + e.at, e.type, e.symbol, e.detail);
        kinds.append(e.kind);
    }
    record(kLaneFromMs + 2'300, SessionEventType::order_submit, "NQ");
    record(kLaneToMs + 1, SessionEventType::order_submit, "ES");

    GameFilmWindow film(nullptr, false);
    film.resetForWindow(QStringLiteral("ES"), kLaneFromMs, kLaneToMs, QString());
    film.myMovesButton->click();
    EXPECT_TRUE(film.myMovesPending()) << "the click reads the logs on a worker, not on the GUI thread";
    ASSERT_TRUE(waitForMoves(film));
    QList<int> seen;
    for (const FilmMark& mark : film.moveMarks())
        seen.append(mark.kind);
    EXPECT_EQ(seen, kinds);
    EXPECT_EQ(film.myMovesButton->text(), QStringLiteral("MY MOVES · %1").arg(kinds.size()));
    ASSERT_EQ(film.voiceNotes().size(), 1);
    EXPECT_EQ(film.voiceNotes().first().path, folder.filePath(QStringLiteral("note-1.wav")));
    EXPECT_EQ(film.voiceNotes().first().tMs, kLaneFromMs + 1'700);

    // Switching off clears marks and notes at once, so there is no wait before the checks.
    film.myMovesButton->click();
    EXPECT_TRUE(film.moveMarks().isEmpty());
    EXPECT_TRUE(film.voiceNotes().isEmpty());
    EXPECT_EQ(film.myMovesButton->text(), QStringLiteral("MY MOVES"));
}

TEST_F(GameFilmOverlaysTest, ALoadedWindowReadsItsMovesOffTheGuiThreadAndDropsAScanNoLongerWanted)
{
    record(kLaneFromMs + 2'000, SessionEventType::order_submit, "ES");
    record(kLaneFromMs + 4'000, SessionEventType::flatten, "ES");
    const QByteArray tape =
        replayTapeDocument(kLaneFromMs, kLaneToMs, replayEvenPrints(kLaneFromMs * 1000 + 100'000, 90, 100'000));

    GameFilmWindow film(nullptr, false);
    film.setMyMoves(true);
    ASSERT_TRUE(film.loadFromJson(QStringLiteral("ES"), tape, {}, {}));
    // Pending with an empty list right after the load shows that the scan has been started but its
    // answer has not been taken in.
    EXPECT_TRUE(film.myMovesPending());
    EXPECT_TRUE(film.moveMarks().isEmpty()) << "the logs are read on a worker, not inside the load";
    ASSERT_TRUE(waitForMoves(film));
    EXPECT_EQ(film.moveMarks().size(), 2);
    EXPECT_EQ(film.myMovesButton->text(), QStringLiteral("MY MOVES · 2"));

    // Switched off while the logs are read: the late answer paints nothing.
    ASSERT_TRUE(film.loadFromJson(QStringLiteral("ES"), tape, {}, {}));
    // The second load has just started a new scan, and the switch goes off before this thread has
    // run its event loop, so the answer cannot have been taken in yet.
    film.setMyMoves(false);
    // Lets the worker finish and then delivers what it has posted. Without both steps the checks
    // could pass simply because the answer had not arrived.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(film.moveMarks().isEmpty());
    EXPECT_EQ(film.myMovesButton->text(), QStringLiteral("MY MOVES"));
}

TEST_F(GameFilmOverlaysTest, VoiceNotesFollowTheClockAndASeek)
{
    const QDir folder(sessions.path());
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        writeLaneFile(folder.filePath(QString::fromLatin1(name)), QByteArray(64, 'x'));
    record(kLaneFromMs + 1'000, SessionEventType::note, "ES", QStringLiteral("a.wav"));
    record(kLaneFromMs + 4'000, SessionEventType::note, "ES", QStringLiteral("b.wav"));
    record(kLaneFromMs + 7'000, SessionEventType::note, "ES", QStringLiteral("c.wav"));

    GameFilmWindow film(nullptr, false);
    film.setMyMoves(true);
    ASSERT_TRUE(film.loadFromJson(QStringLiteral("ES"),
                                  replayTapeDocument(kLaneFromMs, kLaneToMs,
                                                     replayEvenPrints(kLaneFromMs * 1000 + 100'000, 90, 100'000)),
                                  {}, {}));
    ASSERT_TRUE(waitForMoves(film));
    ASSERT_EQ(film.voiceNotes().size(), 3);
    // The index of the next note to play, which equals the number of notes the clock has passed.
    EXPECT_EQ(film.nextVoiceNote(), 0);
    struct Step {
        const char* name;
        qint64 clock;
        bool seek;
        int next;
    };
    // The notes lie at 1, 4 and 7 seconds. At 6 s two are behind, so the next is 2; the seek back
    // to 2 s leaves one behind, so the note at 4 s is due again. A seek forward to 5 s counts that
    // note as passed.
    const Step steps[] = {{"the first note is due", kLaneFromMs + 1'200, false, 1},
                          {"a jump passes the second", kLaneFromMs + 6'000, false, 2},
                          {"a seek back re-arms the later notes", kLaneFromMs + 2'000, true, 1},
                          {"a seek forward passes over the second", kLaneFromMs + 5'000, true, 2}};
    for (const Step& s : steps) {
        if (s.seek)
            film.seekTo(s.clock);
        else
            film.feed()->advanceTo(s.clock);
        EXPECT_EQ(film.nextVoiceNote(), s.next) << s.name;
    }
}

} // namespace
} // namespace veltrane
