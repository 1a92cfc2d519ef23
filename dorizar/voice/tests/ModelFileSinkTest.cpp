// A downloaded model file is written and hashed on the worker's thread, in the order its
// chunks were handed over, with the digest and file a single-thread write would give.
#include "services/ModelFileSink.h"

#include "VoiceTestApp.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace veltrane {
namespace {

// The worker lives on its own thread while the receiver stays on the test's thread, so a test can
// tell where the work ran from where the outcome arrived.
class ModelFileSinkTest : public ::testing::Test {
protected:
    ModelFileSinkTest() { testing_support::voiceTestApp(); }

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The worker has no parent, which moveToThread requires, and it is moved before the thread
        // starts.
        worker.moveToThread(&thread);
        thread.start();
    }

    void TearDown() override
    {
        // quit only asks the event loop to end. Without the wait, the QThread member could be
        // destroyed while still running, which aborts the process.
        thread.quit();
        thread.wait();
    }

    // Hands `chunks` over one by one, finishes against `expected` and waits for the outcome.
    ModelFileSink::Outcome writeAll(ModelFileSink& sink, const QList<QByteArray>& chunks, const QString& expected)
    {
        for (const QByteArray& chunk : chunks)
            sink.append(&worker, chunk);
        std::optional<ModelFileSink::Outcome> outcome;
        // The callback runs on the receiver's thread, which is this one, so it can arrive only
        // while the wait below processes events.
        sink.finish(&worker, expected, &receiver, [&](const ModelFileSink::Outcome& got) {
            outcome = got;
            deliveredOn = QThread::currentThread();
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 10000));
        // ASSERT macros cannot be used in a function that returns a value. After a timeout the
        // default outcome goes back, and the test continues with its own checks.
        return outcome.value_or(ModelFileSink::Outcome{});
    }

    QString path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    QTemporaryDir folder;
    QThread thread;
    QObject worker;
    QObject receiver;
    QThread* deliveredOn = nullptr;
};

// Sizes run from 65536 to 65575 bytes, 2622220 in total, and neighbouring chunks hold different
// letters, so two swapped neighbours would change both the digest and the file.
QList<QByteArray> modelChunks()
{
    QList<QByteArray> chunks;
    for (int i = 0; i < 40; ++i)
        chunks << QByteArray(64 * 1024 + i, char('a' + i % 26));
    return chunks;
}

// The reference digest is computed in one go on the calling thread, as lower-case hex.
QString digestOf(const QList<QByteArray>& chunks)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QByteArray& chunk : chunks)
        hash.addData(chunk);
    return QString::fromLatin1(hash.result().toHex());
}

TEST_F(ModelFileSinkTest, ChunksAreWrittenInOrderOnTheWorkerAndTheFileIsCommitted)
{
    const QList<QByteArray> chunks = modelChunks();
    auto sink = std::make_shared<ModelFileSink>(path("encoder.onnx"));
    ASSERT_TRUE(sink->open());

    // The expected digest is given in upper case: the match must ignore case, while the reported
    // digest stays lower case.
    const ModelFileSink::Outcome outcome = writeAll(*sink, chunks, digestOf(chunks).toUpper());

    EXPECT_EQ(outcome.digest, digestOf(chunks));
    EXPECT_TRUE(outcome.digestMatched);
    EXPECT_TRUE(outcome.committed);
    EXPECT_EQ(sink->workThread(), &thread);
    EXPECT_EQ(deliveredOn, QThread::currentThread());
    QFile written(path("encoder.onnx"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), chunks.join());
}

TEST_F(ModelFileSinkTest, AnotherDigestLeavesNoFile)
{
    const QList<QByteArray> chunks = modelChunks();
    auto sink = std::make_shared<ModelFileSink>(path("joiner.onnx"));
    ASSERT_TRUE(sink->open());

    // The expected value is a well-formed digest of other bytes, so it is the comparison that
    // fails and not the format. The outcome still reports the digest of what was really written,
    // and nothing appears under the final name.
    const ModelFileSink::Outcome outcome = writeAll(*sink, chunks, digestOf({QByteArray("other")}));

    EXPECT_EQ(outcome.digest, digestOf(chunks));
    EXPECT_FALSE(outcome.digestMatched);
    EXPECT_FALSE(outcome.committed);
    EXPECT_FALSE(QFile::exists(path("joiner.onnx")));
}

} // namespace
} // namespace veltrane
