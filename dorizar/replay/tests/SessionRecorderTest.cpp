/*
 * Records session events through the process-wide SessionRecorder and checks what reaches the disk
 * and what loadSessionEvents reads back. begin names the session file, append and record queue
 * events, and a writer thread turns them into JSON lines. Tests that open the file themselves
 * therefore call flush first, or rely on the flush inside begin, while loadSessionEvents waits for
 * the queue on its own. As the recorder is shared by the tests, each one starts its own session in
 * its own temporary folder, and the teardown leaves the recorder idle.
 */
#include "replay/SessionRecorder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace veltrane {
namespace {

// The quote value last defaults to NaN, which stands for an unknown price and leaves it out of the
// written line.
SessionEvent recorderTestEvent(int64_t tMs, SessionEventType type, const char* symbol, const char* detail,
                               double last = std::numeric_limits<double>::quiet_NaN())
{
    SessionEvent event;
    event.tMs = tMs;
    event.type = type;
    event.symbol = QString::fromLatin1(symbol);
    event.detail = QString::fromLatin1(detail);
    event.last = last;
    return event;
}

// A line ending in a newline leaves an empty piece after the split, which is removed so that the
// list size equals the number of lines. A file that cannot be opened gives an empty list, so
// callers check the size before indexing.
QList<QByteArray> recorderFileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

class SessionRecorderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(temp.isValid()); }
    // The recorder is process-wide: leave it idle on a folder that goes with this test.
    void TearDown() override
    {
        // The hold is lifted first, because begin flushes what is still queued and a held writer
        // writes nothing.
        SessionRecorder::instance().holdWriterForTests(false);
        SessionRecorder::instance().begin(0, temp.filePath(QStringLiteral("after")));
    }

    // SetUp does not create this folder. Tests that put files there before begin have to make it
    // themselves.
    QString folder() const { return temp.filePath(QStringLiteral("sessions")); }

    QTemporaryDir temp;
};

TEST_F(SessionRecorderTest, FourActionsAreWrittenAndReadBackByWindowAndSymbol)
{
    SessionRecorder& recorder = SessionRecorder::instance();
    recorder.begin(1000, folder());
    EXPECT_TRUE(QDir(folder()).exists());
    EXPECT_EQ(recorder.dir(), folder());
    recorder.append(recorderTestEvent(1000, SessionEventType::arm, "ES", "armed"));
    recorder.append(recorderTestEvent(2000, SessionEventType::order_submit, "ES", "BUY 2 @ 5001.25", 5001.25));
    recorder.append(recorderTestEvent(3000, SessionEventType::symbol_switch, "NQ", "-> NQ"));
    recorder.append(recorderTestEvent(4000, SessionEventType::flatten, "ES", "flat"));
    // append returns before the line is written. After flush, both the file and eventCount, which
    // counts written lines, can be checked.
    recorder.flush();
    EXPECT_EQ(recorder.eventCount(), 4);

    const QList<QByteArray> lines = recorderFileLines(folder() + QStringLiteral("/session-1000.jsonl"));
    ASSERT_EQ(lines.size(), 4);
    // The keys come in alphabetical order, and without a known quote value there is no ctx object
    // at all. The second line has a last price, so its ctx holds that value alone.
    EXPECT_EQ(lines[0], QByteArray(R"({"detail":"armed","sym":"ES","tMs":1000,"type":"arm"})"));
    EXPECT_EQ(lines[1],
              QByteArray(R"({"ctx":{"last":5001.25},"detail":"BUY 2 @ 5001.25","sym":"ES","tMs":2000,"type":"order_submit"})"));

    const QList<SessionEvent> es = loadSessionEvents(recorder.dir(), 0, 10000, QStringLiteral("ES"));
    ASSERT_EQ(es.size(), 3);
    EXPECT_EQ(es[0].type, SessionEventType::arm);
    EXPECT_EQ(es[1].type, SessionEventType::order_submit);
    EXPECT_EQ(es[2].type, SessionEventType::flatten);
    EXPECT_LT(es[0].tMs, es[1].tMs);
    EXPECT_LT(es[1].tMs, es[2].tMs);
    EXPECT_DOUBLE_EQ(es[1].last, 5001.25);
    EXPECT_TRUE(std::isnan(es[1].bid) && std::isnan(es[1].ask)) << "an absent quote value is never read as 0";

    // The window 1500 to 3500 leaves out 1000 and 4000, and without a symbol the ES and NQ events
    // both come back.
    const QList<SessionEvent> middle = loadSessionEvents(recorder.dir(), 1500, 3500);
    ASSERT_EQ(middle.size(), 2);
    EXPECT_EQ(middle[0].type, SessionEventType::order_submit);
    EXPECT_EQ(middle[1].type, SessionEventType::symbol_switch);
}

TEST_F(SessionRecorderTest, TypeKeysRoundTripAndAnythingElseIsUnknown)
{
    const char* keys[] = {"arm",       "disarm",      "order_submit", "order_cancel", "flatten",    "symbol_switch",
                          "tf_switch", "panel_focus", "note",         "fill",         "qty_change", "order_modify"};
    // The position in the list is the enum's number, so this loop also pins the order of the
    // enumerators: inserting one in the middle would make it fail.
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(keys[i]);
        EXPECT_EQ(sessionEventTypeName(SessionEventType(i)), QString::fromLatin1(keys[i]));
        EXPECT_EQ(sessionEventTypeFromName(QString::fromLatin1(keys[i])), SessionEventType(i));
    }
    EXPECT_EQ(sessionEventTypeName(SessionEventType::unknown), QStringLiteral("unknown"));
    // A number past the last enumerator still gets a name, so converting a stray value cannot
    // fail.
    EXPECT_EQ(sessionEventTypeName(SessionEventType(40)), QStringLiteral("unknown"));
    EXPECT_EQ(int(sessionEventTypeFromName(QStringLiteral("flatten"))), 4);
    // Keys match exactly: a capital letter, a leading space or an empty string gives unknown.
    for (const char* other : {"Flatten", "unknown", "", " arm"})
        EXPECT_EQ(sessionEventTypeFromName(QString::fromLatin1(other)), SessionEventType::unknown) << other;
}

TEST_F(SessionRecorderTest, AFilmNoteEventReadsBackWithItsFileName)
{
    SessionRecorder& recorder = SessionRecorder::instance();
    recorder.begin(5000, folder());
    EXPECT_EQ(recorder.sessionStartMs(), 5000);
    recorder.append(recorderTestEvent(5100, SessionEventType::note, "ES", "session-5000-note-5100.wav"));
    const QList<SessionEvent> events = loadSessionEvents(folder(), 5000, 6000, QStringLiteral("ES"));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].type, SessionEventType::note);
    EXPECT_EQ(events[0].detail, QStringLiteral("session-5000-note-5100.wav"));
}

TEST_F(SessionRecorderTest, RecordStampsTheWallClockAndLeavesOutUnknownQuotes)
{
    SessionRecorder& recorder = SessionRecorder::instance();
    recorder.begin(7000, folder());
    // record takes the time itself, so the test reads the clock on both sides of the call. The
    // event's stamp must lie between the two, and they serve as the window for reading it back.
    const int64_t before = QDateTime::currentMSecsSinceEpoch();
    QuoteSnapshot quote;
    quote.bid = 4999.75;
    // Infinity is not a price either: like last, which is left at its default, ask is missing from
    // the line and reads back as NaN.
    quote.ask = std::numeric_limits<double>::infinity();
    recorder.record(SessionEventType::flatten, QString(), QStringLiteral("flatten all"), quote);
    const int64_t after = QDateTime::currentMSecsSinceEpoch();
    const QList<SessionEvent> events = loadSessionEvents(folder(), before, after);
    ASSERT_EQ(events.size(), 1);
    EXPECT_TRUE(events[0].symbol.isEmpty());
    EXPECT_DOUBLE_EQ(events[0].bid, 4999.75);
    EXPECT_TRUE(std::isnan(events[0].ask) && std::isnan(events[0].last));
    EXPECT_TRUE(loadSessionEvents(folder(), before, after, QStringLiteral("ES")).isEmpty())
        << "an event without a symbol never matches a filter";
    recorder.flush();
    const QList<QByteArray> lines = recorderFileLines(recorder.filePath());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(R"("ctx":{"bid":4999.75})")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(R"("sym":"")"));
}

TEST_F(SessionRecorderTest, EventsThatCannotBeWrittenAreDroppedUncounted)
{
    // A plain file stands where a parent folder is needed, so the folder file/sessions cannot be
    // created and no session file can be opened in it.
    QFile blocker(temp.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SessionRecorder& recorder = SessionRecorder::instance();
    recorder.begin(8000, temp.filePath(QStringLiteral("file/sessions")));
    recorder.append(recorderTestEvent(8000, SessionEventType::arm, "ES", "armed"));
    // flush must return even though nothing can be written, and the dropped event must not raise
    // the count.
    recorder.flush();
    EXPECT_EQ(recorder.eventCount(), 0);
}

TEST_F(SessionRecorderTest, RecordLeavesTheFileToTheWriterThread)
{
    SessionRecorder& recorder = SessionRecorder::instance();
    recorder.begin(7500, folder());
    // While the writer is held, the event can only wait in the queue. A file that exists at this
    // point could only have been made by the calling thread.
    recorder.holdWriterForTests(true);
    recorder.record(SessionEventType::arm, QStringLiteral("ES"), QStringLiteral("armed"), QuoteSnapshot{});
    EXPECT_FALSE(QFileInfo::exists(recorder.filePath())) << "the calling thread touched the session file";
    EXPECT_EQ(recorder.eventCount(), 0);
    // The release has to come before flush, which waits for the writer to empty the queue.
    recorder.holdWriterForTests(false);
    recorder.flush();
    const QList<QByteArray> lines = recorderFileLines(recorder.filePath());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(R"("type":"arm")")) << lines[0].toStdString();
    EXPECT_EQ(recorder.eventCount(), 1);
}

TEST_F(SessionRecorderTest, AfterFlushEveryLineIsInTheFileInTheOrderRecorded)
{
    SessionRecorder& recorder = SessionRecorder::instance();
    recorder.begin(7600, folder());
    constexpr int kEvents = 500;
    // Held, so the writer takes them as one burst; released halfway, so it also takes them
    // while more arrive.
    recorder.holdWriterForTests(true);
    // The first 250 events pile up behind the hold. The release at i = 250 lets the writer start
    // while the other 250 are still being added.
    for (int i = 0; i < kEvents; ++i) {
        if (i == kEvents / 2)
            recorder.holdWriterForTests(false);
        // The times run from 10000 to 10499 without repeats, so the time in a line tells which
        // event it is, and line i must hold 10000 + i.
        recorder.append(recorderTestEvent(10'000 + i, SessionEventType::qty_change, "ES", "qty"));
    }
    recorder.flush();
    EXPECT_EQ(recorder.eventCount(), kEvents);
    const QList<QByteArray> lines = recorderFileLines(recorder.filePath());
    ASSERT_EQ(lines.size(), kEvents);
    for (int i = 0; i < kEvents; ++i)
        ASSERT_TRUE(lines[i].contains(QStringLiteral(R"("tMs":%1,)").arg(10'000 + i).toUtf8()))
            << "line " << i << ": " << lines[i].toStdString();
}

TEST_F(SessionRecorderTest, ANewSessionFileGetsOnlyItsOwnLines)
{
    SessionRecorder& recorder = SessionRecorder::instance();
    recorder.begin(7700, folder());
    const QString first = recorder.filePath();
    recorder.append(recorderTestEvent(7701, SessionEventType::arm, "ES", "old 1"));
    recorder.append(recorderTestEvent(7702, SessionEventType::disarm, "ES", "old 2"));
    // Starting a new session must write the old session's queue to the old file first; otherwise
    // those lines would be lost or land in the new file.
    recorder.begin(7800, folder());
    // Read straight from the file: no flush but the one of begin.
    const QList<QByteArray> old = recorderFileLines(first);
    ASSERT_EQ(old.size(), 2) << "the last session's lines were not in its file when the new one began";
    EXPECT_TRUE(old[0].contains("old 1") && old[1].contains("old 2"));
    EXPECT_EQ(recorder.eventCount(), 0) << "the new session counts none of the old one's lines";

    recorder.append(recorderTestEvent(7801, SessionEventType::arm, "NQ", "new 1"));
    recorder.flush();
    const QList<QByteArray> fresh = recorderFileLines(recorder.filePath());
    ASSERT_EQ(fresh.size(), 1);
    EXPECT_TRUE(fresh[0].contains("new 1"));
    // The first file is counted again after the new session has written, to show that nothing was
    // appended to it.
    EXPECT_EQ(recorderFileLines(first).size(), 2);
    EXPECT_EQ(recorder.eventCount(), 1);
}

TEST_F(SessionRecorderTest, AReadSeesEveryEventRecordedBeforeIt)
{
    SessionRecorder& recorder = SessionRecorder::instance();
    recorder.begin(7900, folder());
    // The times run from 7900 to 7919, exactly the window read below, so a single event still in
    // the queue would make the count fall short.
    for (int i = 0; i < 20; ++i)
        recorder.append(recorderTestEvent(7900 + i, SessionEventType::fill, "ES", "BUY 1 @ 5000"));
    // No flush: the reader waits for the queue itself.
    EXPECT_EQ(loadSessionEvents(folder(), 7900, 7919).size(), 20);
}

TEST_F(SessionRecorderTest, BeginKeepsTheSixtyNewestSessionsAndTheirNotes)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    const QDateTime base = QDateTime::fromMSecsSinceEpoch(1700000000000);
    // Sets the modification time explicitly, so the ages do not depend on how fast the files are
    // made. The content is flushed first, because a later write would replace the time just set.
    const auto touch = [&](const QString& name, int ageMinutes) {
        QFile file(QDir(folder()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}\n");
        ASSERT_TRUE(file.flush());
        ASSERT_TRUE(file.setFileTime(base.addSecs(-60 * ageMinutes), QFileDevice::FileModificationTime));
    };
    // Names sort against their age: pruning goes by modification time, not by name.
    for (int i = 0; i < 62; ++i)
        touch(QStringLiteral("session-%1.jsonl").arg(100 + i), 62 - i);
    // The session files are 62 minutes old for session-100 down to 1 minute for session-161. The
    // notes are older than all of them, so the one that stays does so because its session stays,
    // not because of its own age.
    touch(QStringLiteral("session-100-note-1.wav"), 70);
    touch(QStringLiteral("session-101-note-2.wav"), 70);
    touch(QStringLiteral("session-102-note-3.wav"), 70);
    touch(QStringLiteral("notes.txt"), 90);

    // Of 62 session files the two oldest, 100 and 101, must go, and the notes that carry their
    // names go with them. The unrelated notes.txt is the oldest file here and is left alone.
    SessionRecorder::instance().begin(9000, folder());
    const QDir dir(folder());
    EXPECT_EQ(dir.entryList({QStringLiteral("session-*.jsonl")}, QDir::Files).size(), 60);
    for (const char* gone : {"session-100.jsonl", "session-101.jsonl", "session-100-note-1.wav", "session-101-note-2.wav"})
        EXPECT_FALSE(dir.exists(QString::fromLatin1(gone))) << gone;
    for (const char* kept : {"session-102.jsonl", "session-161.jsonl", "session-102-note-3.wav", "notes.txt"})
        EXPECT_TRUE(dir.exists(QString::fromLatin1(kept))) << kept;
    EXPECT_FALSE(dir.exists(QStringLiteral("session-9000.jsonl"))) << "the file is made by the first event";
    // An empty folder name has to be accepted; the test asks no more than that the call returns.
    pruneSessionFiles(QString());
}

TEST_F(SessionRecorderTest, LinesOfOtherWritersAreReadAsJson)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    QFile file(QDir(folder()).filePath(QStringLiteral("session-1.jsonl")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Three lines count in the later window: one with spaces and escapes, one with a null bid,
    // unknown fields and a CRLF ending, and the last one without a newline. The line with text
    // after its object and the one with a leading zero in 05003 are not valid JSON and are
    // skipped, as are the blank lines. The line without tMs is placed at time 0.
    file.write(R"({ "tMs" : 5000 , "type" : "note", "sym" : "/ESZ5", "detail" : "say \"hi\" \u00e9" })" "\n"
               R"({"tMs":5001,"type":"fill","sym":"ES","ctx":{"last":1.5,"bid":null},"extra":[1,{"a":true}]})" "\r\n"
               R"({"type":"arm","sym":"ES"})" "\n"
               "\n   \n"
               R"({"tMs":5002,"type":"arm","sym":"ES"} trailing)" "\n"
               R"({"tMs":05003,"type":"arm","sym":"ES"})" "\n"
               R"({"tMs":5004,"type":"disarm","sym":"ES"})");
    file.close();
    const struct {
        const char* name;
        int64_t from, to;
        QList<int64_t> times;
    } cases[] = {{"escapes, literals and nesting", 5000, 6000, {5000, 5001, 5004}},
                 {"a missing time is 0", 0, 0, {0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<int64_t> times;
        // The filter is written with spaces and in lower case, yet it matches both "ES" and the
        // contract name "/ESZ5", so both sides are reduced to a common root before they are
        // compared.
        for (const SessionEvent& event : loadSessionEvents(folder(), c.from, c.to, QStringLiteral(" es ")))
            times.append(event.tMs);
        EXPECT_EQ(times, c.times);
    }
    const QList<SessionEvent> events = loadSessionEvents(folder(), 5000, 5001);
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].detail, QStringLiteral("say \"hi\" \u00e9"));
    EXPECT_EQ(events[0].type, SessionEventType::note);
    EXPECT_DOUBLE_EQ(events[1].last, 1.5);
    EXPECT_TRUE(std::isnan(events[1].bid)) << "null is no price";
}

} // namespace
} // namespace veltrane
