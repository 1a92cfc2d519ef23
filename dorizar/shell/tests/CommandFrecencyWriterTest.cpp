#include "shell/CommandFrecency.h"
#include "shell/CommandFrecencyWriter.h"

#include "ShellTestApp.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <limits>

namespace veltrane {
namespace {

class CommandFrecencyWriterTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        writer().flush();
        frecencyStore().clear();
        QFile::remove(frecencyFilePath());
        // Well past any write an earlier test made, on the real clock or on this one.
        static int round = 0;
        nowMs = QDateTime::currentMSecsSinceEpoch() + 60'000 + int64_t(++round) * 3'600'000;
        writer().setClock([this] { return nowMs; });
        writer().setIntervalMs(1000);
    }

    void TearDown() override
    {
        writer().flush();
        writer().setClock({});
        writer().setIntervalMs(0);
        frecencyStore().clear();
        ShellFixture::TearDown();
    }

    static CommandFrecencyWriter& writer() { return CommandFrecencyWriter::instance(); }

    static double countInFile(const char* id)
    {
        QFile file(frecencyFilePath());
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        return QJsonDocument::fromJson(file.readAll())
            .object()
            .value(QStringLiteral("commands"))
            .toObject()
            .value(QLatin1String(id))
            .toObject()
            .value(QStringLiteral("count"))
            .toDouble(-1);
    }

    int64_t nowMs = 0;
};

TEST_F(CommandFrecencyWriterTest, UsesAreWrittenOffTheGuiThreadAtMostOncePerInterval)
{
    const int writesBefore = writer().writesStarted();
    recordCommandUse(QStringLiteral("app.first"));
    EXPECT_FALSE(QFile::exists(frecencyFilePath())) << "nothing is written on the GUI thread";
    EXPECT_EQ(writer().pendingDelayMs(), 0) << "the first use after a quiet spell goes out at once";
    ASSERT_TRUE(QTest::qWaitFor([&] { return writer().writesStarted() == writesBefore + 1; }, 2000));
    writer().flush();
    EXPECT_EQ(countInFile("app.first"), 1.0);

    nowMs += 300;
    for (int i = 0; i < 50; ++i)
        recordCommandUse(QStringLiteral("app.burst"));
    EXPECT_EQ(writer().pendingDelayMs(), 700) << "a second after the last write, not before";
    QCoreApplication::processEvents();
    EXPECT_EQ(writer().writesStarted(), writesBefore + 1);
    writer().flush();
    EXPECT_EQ(writer().writesStarted(), writesBefore + 2) << "fifty uses, one write";
    EXPECT_EQ(countInFile("app.burst"), 50.0);

    nowMs += 1500;
    recordCommandUse(QStringLiteral("app.later"));
    EXPECT_EQ(writer().pendingDelayMs(), 0);
}

TEST_F(CommandFrecencyWriterTest, ANormalQuitWritesWhatIsStillPending)
{
    recordCommandUse(QStringLiteral("app.warmup"));
    writer().flush();
    recordCommandUse(QStringLiteral("app.beforeQuit"));
    ASSERT_TRUE(writer().changePending());
    EXPECT_EQ(countInFile("app.beforeQuit"), -1.0);

    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
    EXPECT_FALSE(writer().changePending());
    EXPECT_EQ(countInFile("app.beforeQuit"), 1.0);
}

TEST_F(CommandFrecencyWriterTest, ACountAtItsMaximumStaysThereInsteadOfWrapping)
{
    constexpr uint64_t top = std::numeric_limits<uint64_t>::max();
    frecencyStore().insert(QStringLiteral("app.worn"), {top, 5});
    recordCommandUse(QStringLiteral("app.worn"));
    EXPECT_EQ(frecencyStore().value(QStringLiteral("app.worn")).count, top);
    EXPECT_GT(frecencyStore().value(QStringLiteral("app.worn")).lastUsedMs, 5);
}

} // namespace
} // namespace veltrane
