#include "studies/ThreadStudyNote.h"

#include <QThread>

#include <gtest/gtest.h>

#include <latch>
#include <memory>

namespace veltrane {
namespace {

// Leaves the test thread's note empty whatever a test did.
class ThreadStudyNoteTest : public testing::Test {
protected:
    void TearDown() override { restoreThreadStudyNote(QString()); }
};

TEST_F(ThreadStudyNoteTest, SwapReturnsPreviousAndRestorePutsItBack)
{
    EXPECT_EQ(threadStudyNote(), QString());
    const QString outer = swapThreadStudyNote(QStringLiteral("AAPL"));
    EXPECT_EQ(outer, QString());
    // A nested computation for another chart on the same thread.
    const QString inner = swapThreadStudyNote(QStringLiteral("ES"));
    EXPECT_EQ(inner, QStringLiteral("AAPL"));
    EXPECT_EQ(threadStudyNote(), QStringLiteral("ES"));
    restoreThreadStudyNote(inner);
    EXPECT_EQ(threadStudyNote(), QStringLiteral("AAPL"));
    restoreThreadStudyNote(outer);
    EXPECT_EQ(threadStudyNote(), QString());
}

TEST_F(ThreadStudyNoteTest, EachThreadSeesOnlyItsOwnNote)
{
    swapThreadStudyNote(QStringLiteral("MAIN"));
    // Both workers have set their note before either reads, so a shared note would show.
    std::latch bothSet(2);
    QString seen[2];
    QString before[2];
    auto worker = [&](int i, const QString& symbol) {
        return QThread::create([&, i, symbol] {
            before[i] = swapThreadStudyNote(symbol);
            bothSet.arrive_and_wait();
            seen[i] = threadStudyNote();
        });
    };
    std::unique_ptr<QThread> first(worker(0, QStringLiteral("AAPL")));
    std::unique_ptr<QThread> second(worker(1, QStringLiteral("MSFT")));
    first->start();
    second->start();
    first->wait();
    second->wait();

    EXPECT_EQ(before[0], QString()) << "a new thread starts with an empty note";
    EXPECT_EQ(before[1], QString()) << "a new thread starts with an empty note";
    EXPECT_EQ(seen[0], QStringLiteral("AAPL"));
    EXPECT_EQ(seen[1], QStringLiteral("MSFT"));
    EXPECT_EQ(threadStudyNote(), QStringLiteral("MAIN"));
}

} // namespace
} // namespace veltrane
