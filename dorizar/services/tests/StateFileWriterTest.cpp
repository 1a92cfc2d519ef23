#include "services/StateFileWriter.h"

#include "AuthTestSupport.h"
#include "GuiThreadWorkRecorder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace veltrane {
namespace {

QByteArray fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// A writer on a frozen clock whose writes are counted per file; the real file write
// underneath.
class StateFileWriterTest : public ::testing::Test {
protected:
    StateFileWriterTest()
    {
        auth_test::coreApp();
        writer.setClock([this] { return nowMs; });
        writer.setCommit([this](const QString& path, const QByteArray& document, StateFileWriter::Stage* stage) {
            ++writes;
            if (path == first())
                ++writesOfFirst;
            return StateFileWriter::writeNow("test", path, document, stage);
        });
    }

    QString first() const { return temp.filePath(QStringLiteral("state/first.json")); }
    QString second() const { return temp.filePath(QStringLiteral("state/second.json")); }

    QTemporaryDir temp;
    QObject context;
    std::vector<StateFileWriter::Outcome> outcomes;
    std::vector<QThread*> reportThreads;
    StateFileWriter writer{&context, "test", [this](const StateFileWriter::Outcome& outcome) {
                               outcomes.push_back(outcome);
                               reportThreads.push_back(QThread::currentThread());
                           }};
    int64_t nowMs = 1'000'000;
    std::atomic<int> writes{0};
    std::atomic<int> writesOfFirst{0};
};

TEST_F(StateFileWriterTest, ABurstWithinTheSpacingIsOneWriteOfTheLastDocument)
{
    writer.write(first(), "state 0");
    writer.flush();
    ASSERT_EQ(writesOfFirst.load(), 1);
    for (int i = 1; i < 50; ++i)
        writer.write(first(), "state " + QByteArray::number(i));
    writer.write(second(), "other");
    // Waits for everything handed to the writer thread: the burst is not among it.
    writer.flush(second());
    EXPECT_EQ(writesOfFirst.load(), 1) << "the burst was written before its spacing was over";
    EXPECT_EQ(fileText(first()), QByteArray("state 0"));
    writer.flush();
    EXPECT_EQ(writesOfFirst.load(), 2);
    EXPECT_EQ(fileText(first()), QByteArray("state 49"));
    ASSERT_FALSE(outcomes.empty());
    EXPECT_TRUE(outcomes.back().landed());
    EXPECT_EQ(outcomes.back().serial, 50u) << "the last document handed over is the one that landed";
}

TEST_F(StateFileWriterTest, AChangeAfterTheSpacingIsWrittenAtOnceAndAHeldOneWhenItEnds)
{
    writer.write(first(), "one");
    writer.flush(first());
    nowMs += StateFileWriter::kDefaultSpacingMs;
    writer.write(first(), "two");  // the spacing is over: handed over now
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileText(first()) == "two"; }, 5000));
    nowMs += 10;
    writer.write(first(), "three");  // held: the file was written 10 ms ago
    EXPECT_TRUE(writer.isPending(first()));
    nowMs += StateFileWriter::kDefaultSpacingMs;
    // The timer hands it over once the spacing has passed on the writer's clock.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileText(first()) == "three"; }, 5000));
    EXPECT_EQ(writesOfFirst.load(), 3);
}

TEST_F(StateFileWriterTest, AnAtOnceWriteSkipsTheSpacingAndTakesTheHeldDocumentsPlace)
{
    writer.write(first(), "one");
    writer.flush(first());
    writer.write(first(), "held");  // within the spacing on the frozen clock
    ASSERT_TRUE(writer.isPending(first()));
    const uint64_t serial = writer.writeAtOnce(first(), "at once");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !outcomes.empty() && outcomes.back().serial == serial; }, 5000))
        << "the clock never moved: only a document that skips the spacing lands";
    EXPECT_TRUE(outcomes.back().landed());
    EXPECT_EQ(fileText(first()), QByteArray("at once"));
    EXPECT_FALSE(writer.isPending(first())) << "the held document is gone, not written after";

    writer.write(first(), "later");  // the spacing starts again from the write at once
    EXPECT_TRUE(writer.isPending(first()));
    writer.flush();
    EXPECT_EQ(writesOfFirst.load(), 3);
    EXPECT_EQ(fileText(first()), QByteArray("later"));
}

TEST_F(StateFileWriterTest, EachFileKeepsItsOwnNewestDocument)
{
    writer.write(first(), "a1");
    writer.write(second(), "b1");
    writer.write(first(), "a2");
    writer.write(second(), "b2");
    writer.flush(second());
    EXPECT_EQ(fileText(second()), QByteArray("b2")) << "a read after the flush sees the newest";
    writer.flush();
    EXPECT_EQ(fileText(first()), QByteArray("a2"));
    EXPECT_FALSE(writer.isPending(first()));
    EXPECT_FALSE(writer.isPending(second()));
}

TEST_F(StateFileWriterTest, WithoutSpacingAChangeIsNeverHeldBack)
{
    writer.setSpacingMs(0);
    writer.write(first(), "1");
    writer.flush(first());
    writer.write(first(), "2");  // the frozen clock would hold it for good under a spacing
    EXPECT_TRUE(QTest::qWaitFor([&] { return fileText(first()) == "2"; }, 5000));
}

// A failure comes back by a queued call on the context's thread, with where it stopped;
// the old file stays.
TEST_F(StateFileWriterTest, AFailedWriteIsReportedOnTheGuiThreadAndTheOldFileStays)
{
    struct Case {
        const char* name;
        bool folderIsAFile;
        StateFileWriter::Stage stage;
    };
    const std::vector<Case> cases = {{"the folder cannot be made", true, StateFileWriter::Stage::Folder},
                                     {"the file is a folder", false, StateFileWriter::Stage::Open}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        outcomes.clear();
        reportThreads.clear();
        QDir(temp.filePath(QStringLiteral("state"))).removeRecursively();
        if (c.folderIsAFile) {
            QFile blocker(temp.filePath(QStringLiteral("state")));
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        } else {
            ASSERT_TRUE(QDir().mkpath(first()));
        }
        nowMs += StateFileWriter::kDefaultSpacingMs;
        const uint64_t serial = writer.write(first(), "lost");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !outcomes.empty(); }, 5000));
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes.front().serial, serial);
        EXPECT_EQ(outcomes.front().path, first());
        EXPECT_FALSE(outcomes.front().landed());
        EXPECT_EQ(outcomes.front().stage, c.stage);
        EXPECT_EQ(reportThreads.front(), QThread::currentThread());
        EXPECT_NE(fileText(first()), QByteArray("lost"));
        QFile::remove(temp.filePath(QStringLiteral("state")));
    }
}

// The plain write done on the GUI thread is told to the watcher; the writer thread's is not.
TEST_F(StateFileWriterTest, APlainWriteOnTheGuiThreadIsToldAndTheWriterThreadsIsNot)
{
    const testing_support::WorkRecorder recorder;
    writer.write(first(), "through the writer");
    writer.flush();
    ASSERT_EQ(fileText(first()), QByteArray("through the writer"));
    EXPECT_TRUE(recorder.told.empty());

    EXPECT_TRUE(StateFileWriter::writeNow("test", second(), "on the gui thread").isEmpty());
    EXPECT_EQ(fileText(second()), QByteArray("on the gui thread"));
    ASSERT_EQ(recorder.told.size(), 1u);
    EXPECT_EQ(recorder.told[0].kind, BlockingWork::FileWrite);
    EXPECT_EQ(recorder.told[0].bytes, 17);
}

TEST(StateFileWriterEndTest, TheWriterWritesWhatItHoldsWhenItEnds)
{
    auth_test::coreApp();
    QTemporaryDir temp;
    const QString path = temp.filePath(QStringLiteral("end.json"));
    QObject context;
    int reports = 0;
    {
        StateFileWriter writer(&context, "test", [&](const StateFileWriter::Outcome&) { ++reports; });
        writer.setClock([] { return int64_t(5000); });
        writer.write(path, "first");
        writer.write(path, "last");  // held for the spacing
    }
    EXPECT_EQ(fileText(path), QByteArray("last"));
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, 0) << "no report after the writer is gone";
}

} // namespace
} // namespace veltrane
