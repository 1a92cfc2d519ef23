/*
 * Loads recorded session events back from a folder of JSON-lines files and checks which ones come
 * out, and in what order. The fixture fills a fresh temporary folder with two session files,
 * damaged lines among the good ones, plus a file whose name does not fit. The tests then ask
 * loadSessionEvents for time windows and compare the resulting times.
 */
#include "replay/SessionRecorder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

void writeSessionFile(const QDir& dir, const QString& name, const QByteArray& content)
{
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QList<int64_t> eventTimes(const QList<SessionEvent>& events)
{
    QList<int64_t> times;
    for (const SessionEvent& event : events)
        times.append(event.tMs);
    return times;
}

class SessionEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        const QDir dir(temp.path());
        // The good lines here run 3000, 1000, 4000, 2500 and the other session file holds 2000, so
        // a sorted answer has to merge both files. A time that is text or too large for int64_t
        // drops its line; it is not read as 0, or the windows from 0 would show it.
        writeSessionFile(dir, QStringLiteral("session-2.jsonl"),
                         R"({"tMs":3000,"type":"order_modify","sym":"ES","detail":"move"})"
                         "\n"
                         R"({"tMs":1000,"type":"fill","sym":"es","detail":"BUY 1 @ 5000"})"
                         "\n"
                         "not json\n"
                         "[1,2]\n"
                         R"({"tMs":"late","type":"fill","sym":"ES"})"
                         "\n"
                         R"({"tMs":1e300,"type":"fill","sym":"ES"})"
                         "\n"
                         + QByteArray(2 << 20, 'x') + "\n"
                         R"({"tMs":4000,"type":"fill","sym":"ES","detail":"after a long line"})"
                         "\n"
                         R"({"tMs":2500,"type":"fill","sym":"NQ"})");  // a torn last line that still parses
        writeSessionFile(dir, QStringLiteral("session-1.jsonl"),
                         R"({"tMs":2000,"type":"order_submit","sym":"ES","detail":"BUY 1 @ 4999"})" "\n");
        // Its time, 1500, lies inside the widest windows below, so reading this file would show up
        // as an extra entry.
        writeSessionFile(dir, QStringLiteral("other.jsonl"), R"({"tMs":1500,"type":"fill","sym":"ES"})" "\n");
    }

    QTemporaryDir temp;
};

TEST_F(SessionEventsTest, EventsOfAWindowComeSortedAndFiltered)
{
    // With "es" the NQ event at 2500 drops out, while the event stored as "es" and those stored as
    // "ES" both stay.
    const struct {
        const char* name;
        int64_t from;
        int64_t to;
        const char* symbol;
        QList<int64_t> times;
    } cases[] = {
        {"every symbol", 0, 10000, "", {1000, 2000, 2500, 3000, 4000}},
        {"bounds are inclusive", 2000, 3000, "", {2000, 2500, 3000}},
        {"one symbol, any case", 0, 10000, "es", {1000, 2000, 3000, 4000}},
        {"an end before the start", 3000, 2000, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(eventTimes(loadSessionEvents(temp.path(), c.from, c.to, QString::fromUtf8(c.symbol))), c.times);
    }
    // A window of a single millisecond, with no symbol given, picks out the event behind the 2 MiB
    // line. Its type and detail show that reading resumed exactly at the next line.
    const QList<SessionEvent> events = loadSessionEvents(temp.path(), 4000, 4000);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].type, SessionEventType::fill);
    EXPECT_EQ(events[0].detail, QStringLiteral("after a long line"));
}

TEST_F(SessionEventsTest, AMissingFolderGivesNothing)
{
    // Neither a folder that does not exist nor an empty path is an error: both give an empty list.
    EXPECT_TRUE(loadSessionEvents(temp.filePath(QStringLiteral("absent")), 0, 10000).isEmpty());
    EXPECT_TRUE(loadSessionEvents(QString(), 0, 10000).isEmpty());
}

} // namespace
} // namespace veltrane
