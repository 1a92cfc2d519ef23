// The helper as scripts/run starts it, with no script: the built-in responder behind the
// real pipe. A whole assistant turn, the tool calls it routes to, and its answers to
// requests it cannot take.
#include "voice/AssistantToolCatalog.h"
#include "voice/LlmEngine.h"
#include "voice/VoiceAssistant.h"

#include "LlmStandinSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QtEndian>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::runLlmChild;
using testing_support::waitUntilTrue;

constexpr char kBuiltinLead[] = "Built-in responder, no language model: ";

class LlmBuiltinHelperChild : public testing_support::LlmStandinFixture {};

TEST_F(LlmBuiltinHelperChild, ATurnIsAnsweredWithTheFiguresOfItsContext)
{
    VoiceAssistant assistant;
    QStringList calls;
    assistant.shipStateProvider = [] { return QStringLiteral("SHIP STATE: CURRENT SYMBOL: NQ. US CASH SESSION: open."); };
    assistant.toolRunner = [&calls](const QString& tool, const QString& symbol, const QString& argument) {
        calls << tool + QLatin1Char(' ') + symbol + QLatin1Char(' ') + argument;
        return QStringLiteral("symbol=NQ\nmarket_status=open\nlast=21487.75\nprev_close=21402.50\nchange_abs=85.25\n"
                              "change_pct=0.40\ndirection=up\nwindow_high=21510.00\nwindow_low=21390.25\n"
                              "session_volume=412876\nnet_delta=-3120\nday_range_position_pct=81\n"
                              "regime=near session highs\ntape=sellers leaning in\n");
    };
    QSignalSpy answers(&assistant, &VoiceAssistant::answerReady);
    QSignalSpy streamed(&assistant, &VoiceAssistant::answerStreaming);
    QSignalSpy unavailable(&assistant, &VoiceAssistant::unavailable);

    assistant.beginTurn(QStringLiteral("how's it looking here"), false);
    ASSERT_TRUE(waitUntilTrue([&] { return !answers.isEmpty() || !unavailable.isEmpty(); }));
    ASSERT_TRUE(unavailable.isEmpty()) << unavailable.first().first().toString().toStdString();

    EXPECT_EQ(calls, QStringList{QStringLiteral("symbol_status NQ ")}) << "the ship state's symbol was used";
    const QString answer = answers.first().first().toString();
    EXPECT_TRUE(answer.startsWith(QLatin1String(kBuiltinLead))) << answer.toStdString();
    EXPECT_TRUE(answer.contains(QLatin1String("21487.75"))) << answer.toStdString();
    EXPECT_TRUE(answer.contains(QLatin1String("up 85.25 (0.40%)"))) << answer.toStdString();
    EXPECT_GT(streamed.size(), 1) << "the answer streamed in pieces before the final";
    EXPECT_EQ(streamed.last().at(1).toString(), answer) << "the pieces add up to the final answer";
    EXPECT_EQ(assistant.state(), VoiceAssistant::Idle);
}

TEST_F(LlmBuiltinHelperChild, RoutingOutputIsOneToolCallTheGrammarTakes)
{
    struct Case {
        const char* user;
        const char* tool;
        const char* symbol;
        const char* metric;
    };
    const Case cases[] = {
        {"what is a footprint", "explain_feature", "footprint", ""},
        {"open the liquidity heatmap", "open_named_panel", "liquidity heatmap", ""},
        {"where's the call wall on NQ", "gamma_read", "NQ", ""},
        {"am I long", "my_book", "BOOK", ""},
        {"anything on the calendar today", "calendar_read", "BOOK", ""},
        {"set an alert on ES at 5300", "set_alert", "ES", ""},
        {"what's the price of gold", "get_metric", "GC", "price"},
        {"forecast CL for me", "analyze_symbol", "CL", ""},
        {"SHIP STATE: CURRENT SYMBOL: YM. US CASH SESSION: closed.\nhow is it doing", "symbol_status", "YM", ""},
        {"RECENT TURNS (oldest first):\n- \"price of NQ\" -> get_metric NQ (price)\nNEW REQUEST: what about ES",
         "get_metric", "ES", "price"},
        {"how's it going", "symbol_status", "BOOK", ""},
    };
    LlmEngine engine;
    QSignalSpy finals(&engine, &LlmEngine::finalText);
    for (const Case& c : cases) {
        finals.clear();
        const uint id = engine.generate(routerSystemPrompt(), QString::fromUtf8(c.user), assistantToolGrammar());
        ASSERT_NE(id, 0u) << c.user;
        ASSERT_TRUE(waitUntilTrue([&] { return !finals.isEmpty(); })) << c.user;
        EXPECT_EQ(finals.first().at(0).toUInt(), id);
        const QString output = finals.first().at(1).toString();
        const QJsonObject call = QJsonDocument::fromJson(output.toUtf8()).object();
        EXPECT_EQ(call.value("tool").toString(), QString::fromLatin1(c.tool)) << c.user << " -> " << output.toStdString();
        EXPECT_EQ(call.value("symbol").toString(), QString::fromLatin1(c.symbol)) << c.user;
        EXPECT_EQ(call.value("metric").toString(), QString::fromLatin1(c.metric)) << c.user;
        EXPECT_TRUE(output.startsWith(QLatin1String("{\"tool\"")) && call.size() <= 3) << output.toStdString();
    }
}

// -- the helper process alone, frames written by hand --

QByteArray sllmFrame(qint32 type, quint32 id, const QByteArray& payload, quint32 magic = kSllmMagic)
{
    QByteArray bytes(16, Qt::Uninitialized);
    qToLittleEndian<quint32>(magic, bytes.data());
    qToLittleEndian<qint32>(type, bytes.data() + 4);
    qToLittleEndian<quint32>(id, bytes.data() + 8);
    qToLittleEndian<quint32>(quint32(payload.size()), bytes.data() + 12);
    return bytes + payload;
}

QByteArray generatePayload(const QList<QByteArray>& blobs)
{
    QByteArray payload;
    for (const QByteArray& blob : blobs) {
        char count[4];
        qToLittleEndian<qint32>(qint32(blob.size()), count);
        payload.append(count, 4).append(blob);
    }
    return payload;
}

struct HelperFrame {
    qint32 type;
    quint32 id;
    QByteArray payload;
};

QList<HelperFrame> helperFrames(const QByteArray& out)
{
    QList<HelperFrame> frames;
    for (qsizetype at = 0; out.size() - at >= 16;) {
        const quint32 length = qFromLittleEndian<quint32>(out.constData() + at + 12);
        frames.append({qFromLittleEndian<qint32>(out.constData() + at + 4), qFromLittleEndian<quint32>(out.constData() + at + 8),
                       out.mid(at + 16, length)});
        at += 16 + qsizetype(length);
    }
    return frames;
}

class LlmBuiltinHelperProcessTest : public testing_support::IsolatedHomeFixture {
protected:
    // Runs the helper on `input` to its end; its frames, apart from the pieces.
    QList<HelperFrame> runHelper(const QString& model, const QByteArray& input, int* exitCode)
    {
        QProcess helper;
        helper.setProgram(llmHelperPath());
        helper.setArguments({QStringLiteral("--model"), model, QStringLiteral("--ctx"), QStringLiteral("4096")});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("VELTRANE_LLM_STANDIN_SCRIPT"));
        helper.setProcessEnvironment(env);
        helper.start();
        EXPECT_TRUE(helper.waitForStarted(5000));
        helper.write(input);
        helper.closeWriteChannel();
        EXPECT_TRUE(helper.waitForFinished(10000));
        *exitCode = helper.exitCode();
        QList<HelperFrame> frames = helperFrames(helper.readAllStandardOutput());
        frames.removeIf([](const HelperFrame& frame) { return frame.type == SllmPartial; });
        return frames;
    }

    QString writeModel()
    {
        const QString path = temp_.filePath(QStringLiteral("model.gguf"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("GGUF");
        return path;
    }
};

TEST_F(LlmBuiltinHelperProcessTest, RequestsItCannotTakeGetAnErrorAndTheHelperGoesOn)
{
    const QByteArray answer = generatePayload({"system", "Question: level?\n\nCONTEXT:\nsymbol=ES\nlast=5300.25", ""});
    const QByteArray input = sllmFrame(SllmGenerate, 1, QByteArray("\x05\x00\x00\x00" "ab", 6))  // a blob longer than the payload
                             + sllmFrame(SllmGenerate, 2, generatePayload({"system", "route me", "root ::= \"x\""}))
                             + sllmFrame(7, 0, "an unknown frame is skipped")
                             + sllmFrame(SllmGenerate, 3, answer) + sllmFrame(SllmQuit, 0, {})
                             + sllmFrame(SllmGenerate, 4, answer);  // after QUIT: never read
    int exitCode = -1;
    const QList<HelperFrame> frames = runHelper(writeModel(), input, &exitCode);
    EXPECT_EQ(exitCode, 0);
    ASSERT_EQ(frames.size(), 4);
    EXPECT_EQ(frames[0].type, SllmReady);
    EXPECT_EQ(frames[1].type, SllmError);
    EXPECT_EQ(frames[1].payload, QByteArray("malformed GENERATE payload"));
    EXPECT_EQ(frames[2].type, SllmError) << "a grammar other than the tool call's is refused";
    EXPECT_EQ(frames[2].id, 2u);
    EXPECT_EQ(frames[3].type, SllmFinal);
    EXPECT_EQ(frames[3].id, 3u);
    EXPECT_EQ(frames[3].payload, QByteArray(kBuiltinLead) + "ES is at 5300.25.");
}

TEST_F(LlmBuiltinHelperProcessTest, AMissingModelFileExitsWithTwoAndABadHeaderEndsTheStream)
{
    int exitCode = -1;
    EXPECT_TRUE(runHelper(temp_.filePath(QStringLiteral("absent.gguf")), {}, &exitCode).isEmpty());
    EXPECT_EQ(exitCode, 2) << "the engine then refuses requests until a restart";

    const QList<HelperFrame> frames = runHelper(writeModel(), sllmFrame(SllmGenerate, 1, {}, 0x12345678), &exitCode);
    EXPECT_NE(exitCode, 0);
    EXPECT_NE(exitCode, 2) << "not taken for a model that cannot load";
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[1].type, SllmError);
}

} // namespace

class LlmBuiltinHelperParent : public testing_support::LlmChildParent {};
TEST_P(LlmBuiltinHelperParent, PassesInAChild) { runLlmChild(GetParam().c_str()); }
INSTANTIATE_TEST_SUITE_P(Cases, LlmBuiltinHelperParent, testing_support::llmChildCases("LlmBuiltinHelperChild"),
                         testing_support::llmChildCaseName);

} // namespace veltrane
