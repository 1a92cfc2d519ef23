#include "selftest/SquawkTestMode.h"

#include "SelftestTestApp.h"
#include "voice/NeuralTtsVoice.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <limits>

namespace veltrane {
namespace {

QByteArray header(quint32 magic, qint32 type, qint32 id, quint32 length)
{
    QByteArray bytes(16, '\0');
    auto* p = reinterpret_cast<uchar*>(bytes.data());
    qToLittleEndian(magic, p);
    qToLittleEndian(type, p + 4);
    qToLittleEndian(id, p + 8);
    qToLittleEndian(length, p + 12);
    return bytes;
}

TEST(SquawkHelperFrameTest, AWholeFrameIsTakenAndTheRestKept)
{
    QByteArray buffer = sqwk::frame(sqwk::kEnd, 7, QByteArray("\0\0\0\0", 4)) + QByteArray("SQ");
    HelperFrame frame;
    ASSERT_EQ(takeHelperFrame(buffer, &frame), HelperFrameRead::Complete);
    EXPECT_EQ(frame.type, sqwk::kEnd);
    EXPECT_EQ(frame.id, 7);
    EXPECT_EQ(frame.payload.size(), 4);
    EXPECT_EQ(buffer, QByteArray("SQ"));
    EXPECT_EQ(takeHelperFrame(buffer, &frame), HelperFrameRead::Incomplete);
}

TEST(SquawkHelperFrameTest, ABadMagicOrAnOversizedLengthIsRefusedBeforeItsPayloadArrives)
{
    struct Case {
        const char* name;
        quint32 magic;
        quint32 length;
        HelperFrameRead expected;
    };
    const Case cases[] = {
        {"at the bound, still arriving", sqwk::kMagic, sqwk::kMaxPayload, HelperFrameRead::Incomplete},
        {"one byte over the bound", sqwk::kMagic, sqwk::kMaxPayload + 1, HelperFrameRead::Refused},
        {"a negative length", sqwk::kMagic, quint32(-1), HelperFrameRead::Refused},
        {"another magic", 0x4B575152u, 4, HelperFrameRead::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray buffer = header(c.magic, sqwk::kPcm, 1, c.length);
        HelperFrame frame;
        EXPECT_EQ(takeHelperFrame(buffer, &frame), c.expected);
    }
}

TEST(SquawkFakeVoiceTest, RefusesAsToldAndMarksATradeLineSpokenOverAnother)
{
    FakeVoice voice;
    voice.refuseNext = 1;
    EXPECT_FALSE(voice.speak(QStringLiteral("refused"), 1));
    EXPECT_TRUE(voice.utterances.isEmpty());
    EXPECT_TRUE(voice.speak(QStringLiteral("market"), 1));
    EXPECT_TRUE(voice.speak(QStringLiteral("trade"), 0));
    ASSERT_EQ(voice.utterances.size(), 2);
    EXPECT_FALSE(voice.utterances[0].preempted);
    EXPECT_TRUE(voice.utterances[1].preempted);
    int finished = 0;
    QObject::connect(&voice, &TtsVoice::speechFinished, [&finished] { ++finished; });
    voice.finish();
    EXPECT_FALSE(voice.isSpeaking());
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(voice.speak(QStringLiteral("trade after"), 0));
    EXPECT_FALSE(voice.utterances.last().preempted);
    voice.stop();
    EXPECT_EQ(voice.stops, 1);
    EXPECT_FALSE(voice.isSpeaking());
}

// Frames off the helper until one of `type` and `id` arrives; false after 20 s or a refused header.
bool readUntil(QProcess& helper, QByteArray& buffer, qint32 type, qint32 id, HelperFrame* found)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
        const HelperFrameRead read = takeHelperFrame(buffer, found);
        if (read == HelperFrameRead::Refused)
            return false;
        if (read == HelperFrameRead::Complete) {
            if (found->type == type && found->id == id)
                return true;
            continue;
        }
        helper.waitForReadyRead(100);
        buffer.append(helper.readAllStandardOutput());
    }
    return false;
}

// The shipped helper, read with the self-test's frame reader: a line said whole ends
// with status 0, as the self-test's round trip expects.
TEST(SquawkHelperPipeTerminal, ALineSaidWholeEndsWithStatusZero)
{
    testing_support::selftestTestApp();
    QTemporaryDir models;
    ASSERT_TRUE(models.isValid());
    QFile tokens(models.filePath(QStringLiteral("tokens.txt")));
    ASSERT_TRUE(tokens.open(QIODevice::WriteOnly));
    tokens.close();
    QProcess helper;
    helper.start(squawkHelperPath(), {QStringLiteral("--model-dir"), models.path()});
    ASSERT_TRUE(helper.waitForStarted(10000));
    QByteArray buffer;
    HelperFrame frame;
    ASSERT_TRUE(readUntil(helper, buffer, sqwk::kReady, 0, &frame));
    QByteArray speak(12, '\0');
    qToLittleEndian<float>(1.0f, speak.data() + 4);
    helper.write(sqwk::frame(sqwk::kSpeak, 1, speak + QByteArray("Clean fill.")));
    ASSERT_TRUE(readUntil(helper, buffer, sqwk::kEnd, 1, &frame));
    ASSERT_EQ(frame.payload.size(), 4);
    EXPECT_EQ(qFromLittleEndian<qint32>(frame.payload.constData()), 0);
    helper.write(sqwk::frame(sqwk::kQuit, 0, QByteArray()));
    helper.closeWriteChannel();
    ASSERT_TRUE(helper.waitForFinished(10000));
    EXPECT_EQ(helper.exitCode(), 0);
}

} // namespace
} // namespace veltrane
