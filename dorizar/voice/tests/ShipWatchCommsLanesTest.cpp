// The narration lanes of the feed poll: economic countdowns, headlines and statements, the
// last with the language model picking one sentence word for word.
#include "voice/ShipWatch.h"

#include "voice/CalloutLog.h"
#include "voice/LlmEngine.h"
#include "voice/LlmModelSync.h"
#include "services/tests/GuiThreadWorkRecorder.h"

#include "IsolatedHomeFixture.h"
#include "LlmStandinSupport.h"
#include "VoiceTestApp.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::runLlmChild;
using testing_support::standinReply;
using testing_support::textFrame;
using testing_support::waitUntilTrue;

constexpr qint64 kCommsWallMs = 1'700'000'000'000;

// 300 characters: a tariff sentence among two of small talk.
QString tariffStatement()
{
    // Long enough that it isn't read out whole, which forces the choice of one sentence. The
    // middle one holds the market topics, so both the model's pick and the fallback are expected
    // to land on it.
    const QString text = QStringLiteral(
        "It was a beautiful evening with wonderful people and great food at the club last night, truly the best. "
        "We will put a 25 percent tariff on steel from China starting Monday, and the Fed must cut interest rates now. "
        "Thank you to all of my friends who came out to celebrate, it was a night to remember for everyone!");
    return text;
}

class ShipWatchCommsLanesTest : public testing_support::IsolatedHomeFixture {
protected:
    ShipWatchCommsLanesTest() { testing_support::voiceTestApp(); }
    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        // The clock reads the member at each call, so time stands still unless a test changes
        // wallMs.
        watch.setClock([this] { return wallMs; });
    }
    qint64 wallMs = kCommsWallMs;
    ShipWatch watch;
};

// The rows share one watch and must run in this order: 290 s is silent because cpi-1 already had
// its first stage at 300 s. The early stage opens at 330 s, as 331 s gives nothing. Minutes are
// rounded to the nearest, halves up: 76 s is 1.27 and says one, 90 s is 1.5 and says 2, 330 s is
// 5.5 and says 6.
TEST_F(ShipWatchCommsLanesTest, AReleaseIsCountedDownOncePerStage)
{
    const struct {
        const char* name;
        const char* id;
        int seconds;
        const char* line;
    } steps[] = {
        {"331 s away", "cpi-1", 331, ""},
        {"300 s away", "cpi-1", 300, "Heads up. CPI in 5 minutes."},
        {"that stage once", "cpi-1", 290, ""},
        {"60 s away", "cpi-1", 60, "CPI in sixty seconds."},
        {"20 s away", "cpi-1", 20, ""},
        {"another event at 76 s", "cpi-2", 76, "Heads up. CPI in one minute."},
        {"90 s say two", "cpi-3", 90, "Heads up. CPI in 2 minutes."},
        {"330 s say six", "cpi-4", 330, "Heads up. CPI in 6 minutes."},
        {"past", "cpi-5", 0, ""},
        {"no id", "", 60, ""},
    };
    for (const auto& step : steps)
        EXPECT_EQ(watch.econCountdownLine(QLatin1String(step.id), QStringLiteral("CPI"), step.seconds),
                  QLatin1String(step.line))
            << step.name;
}

TEST_F(ShipWatchCommsLanesTest, SpeechTrimmingCutsAfterASentenceEndElseAtABlank)
{
    // 300 characters with the full stop as number 200. The cut goes back to that sentence end
    // although 40 more characters would fit.
    const QString full = QString(199, QLatin1Char('a')) + QLatin1Char('.') + QString(100, QLatin1Char('b'));
    EXPECT_EQ(trimForSpeech(full, 240), QString(199, QLatin1Char('a')) + QLatin1Char('.'));
    QString words;
    while (words.size() < 300)
        words += QStringLiteral("word ");
    // Forty-eight words with the blanks between them take 239 characters, the longest run of whole
    // words within 240. The lower bound makes sure that the cut doesn't give away more than it has
    // to.
    const QString cut = trimForSpeech(words, 240);
    EXPECT_LE(cut.size(), 240);
    EXPECT_GT(cut.size(), 230);
    EXPECT_TRUE(cut.endsWith(QLatin1String("word")));
    EXPECT_EQ(trimForSpeech(QString(300, QLatin1Char('x')), 240), QString(240, QLatin1Char('x'))) << "no blank";
    EXPECT_EQ(trimForSpeech(QStringLiteral("  short \n text "), 240), QStringLiteral("short text"));
    // Punctuation vanishes without leaving a gap, so the two dashes don't end up as a double blank
    // between must and cut.
    EXPECT_EQ(normalizeForMatch(QStringLiteral("  The FED, must -- cut!  ")), QStringLiteral("the fed must cut"));
}

// The rows share one watch, so the second is refused because the first used its id. The refused
// ids after that are new ones, which leaves the marker or the posted time as the reason.
TEST_F(ShipWatchCommsLanesTest, AStatementIsSpokenOnlyWhenMarkedRecentAndNew)
{
    // 149 characters ending in an exclamation mark, so the expected line is the plain text after
    // the introduction, with no full stop added.
    const QString text150 = QString(140, QLatin1Char('x')) + QStringLiteral(" oil now!");
    const struct {
        const char* name;
        const char* id;
        QString text;
        const char* marker;
        qint64 postedAgoMs;
        QString line;
    } cases[] = {
        {"a short statement is read whole", "s1", text150, "SPEAK", 60000,
         QStringLiteral("Corvane on Harkline. ") + text150},
        {"an id seen before", "s1", text150, "SPEAK", 60000, QString()},
        {"another marker", "s2", text150, "SCROLL", 60000, QString()},
        {"posted 16 minutes ago", "s3", text150, "SPEAK", 960000, QString()},
        {"posted 6 minutes ahead", "s4", text150, "SPEAK", -360000, QString()},
        {"no posted time", "s5", text150, "SPEAK", kCommsWallMs, QString()},
        {"a long one says its most market-relevant sentence", "s6", tariffStatement(), "SPEAK", 0,
         QStringLiteral("Corvane on Harkline. We will put a 25 percent tariff on steel from China starting Monday, "
                        "and the Fed must cut interest rates now.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The posted time is worked out backwards from the clock. For s5 the subtraction gives
        // exactly 0, the value for an unknown time, and a negative age puts s4 in the future.
        EXPECT_EQ(watch.statementMarker(QLatin1String(c.id), c.text, QLatin1String(c.marker), wallMs - c.postedAgoMs,
                                        wallMs),
                  c.line);
    }
    // A closing mark that is already there stays; otherwise a full stop is added.
    EXPECT_EQ(ShipWatch::statementLine(QStringLiteral("Big news!")), QStringLiteral("Corvane on Harkline. Big news!"));
    EXPECT_EQ(ShipWatch::statementLine(QStringLiteral("Big news")), QStringLiteral("Corvane on Harkline. Big news."));
}

// Both sides are compared without case and punctuation, so a copy may lose its commas but not
// change a word. Two answers need rules of their own: "We will" does occur in the statement but
// says nothing, and a row of exclamation marks becomes an empty string, which any text contains.
TEST_F(ShipWatchCommsLanesTest, OnlyAnAnswerCopiedWordForWordIsTaken)
{
    const QString statement = tariffStatement();
    const struct {
        const char* name;
        QString answer;
        bool taken;
    } answers[] = {
        {"copied", QStringLiteral(" We will put a 25 percent tariff on steel from China starting Monday, "), true},
        {"case and punctuation aside", QStringLiteral("we will put a 25 percent TARIFF on steel from china starting monday"),
         true},
        {"paraphrased", QStringLiteral("Tariffs of 25 percent are coming on Chinese steel."), false},
        {"too short", QStringLiteral("We will"), false},
        {"punctuation only", QStringLiteral("!!!!!!!!!!!"), false},
    };
    for (const auto& a : answers)
        EXPECT_EQ(!ShipWatch::verbatimSentence(statement, a.answer).isEmpty(), a.taken) << a.name;
}

TEST_F(ShipWatchCommsLanesTest, TheCommsLanesSpeakThroughTheCallOutLogUnderTheirSwitches)
{
    // The log is shared by the whole process, so the test reads just the entries added after this
    // count.
    const int before = CalloutLog::instance().count();
    watch.onEconEvent(QStringLiteral("nfp"), QStringLiteral("Payrolls"), 60);
    watch.onHeadline(QStringLiteral("h1"), QStringLiteral("Fed holds rates steady"));
    // With the switch off s1 must leave no entry. The next call uses a new id, so that its result
    // doesn't depend on whether the silenced statement was remembered as seen.
    testing_support::TestSettings().setValue(QLatin1String(kNarrationCorvaneCalloutsKey), false);
    watch.onStatement(QStringLiteral("s1"), QStringLiteral("Oil is too high."), QStringLiteral("SPEAK"), wallMs);
    testing_support::TestSettings().remove(QLatin1String(kNarrationCorvaneCalloutsKey));
    watch.onStatement(QStringLiteral("s2"), QStringLiteral("Oil is too high."), QStringLiteral("SPEAK"), wallMs);
    QStringList logged;
    for (int i = before; i < CalloutLog::instance().count(); ++i)
        logged.append(CalloutLog::instance().entry(i).lane + QLatin1Char(':') + CalloutLog::instance().entry(i).text);
    // Headlines and statements share the news lane. The order of the entries is the order of the
    // calls, and the missing s1 shows that its switch worked.
    EXPECT_EQ(logged, (QStringList{QStringLiteral("econ:Payrolls in sixty seconds."),
                                   QStringLiteral("news:Headline. Fed holds rates steady."),
                                   QStringLiteral("news:Corvane on Harkline. Oil is too high.")}));
}

// The statements lane against the language-model helper stand-in.
class ShipWatchStatementsChild : public testing_support::LlmStandinFixture {
protected:
    // The lines the statements lane said, from the call-out log.
    static QStringList statementsSaid(int from)
    {
        QStringList said;
        for (int i = from; i < CalloutLog::instance().count(); ++i)
            said.append(CalloutLog::instance().entry(i).text);
        return said;
    }
};

TEST_F(ShipWatchStatementsChild, TheModelPicksTheSentenceAndOnlyAVerbatimPickIsSpoken)
{
    // The replies are used in order: the first copies a sentence of the statement, the second
    // paraphrases it.
    useScript({{"replies", QJsonArray{standinReply({textFrame(SllmFinal, QStringLiteral(
                                                    "We will put a 25 percent tariff on steel from China starting Monday, "
                                                    "and the Fed must cut interest rates now."))}),
                                      standinReply({textFrame(SllmFinal, QStringLiteral("Tariffs are coming."))})}}});
    VoiceAssistant assistant;
    ShipWatch watch;
    watch.setAssistant(&assistant);
    // The model's answer comes back through this signal. Without the connection the statement
    // would stay pending and the waits below would fail.
    QObject::connect(&assistant, &VoiceAssistant::backgroundReady, &watch, &ShipWatch::onEnrichmentReady);
    const int before = CalloutLog::instance().count();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();

    watch.onStatement(QStringLiteral("t1"), tariffStatement(), QStringLiteral("SPEAK"), now);
    // Nothing is spoken yet: the call returns with the statement waiting for the model.
    EXPECT_EQ(watch.pendingStatementCount(), 1);
    ASSERT_TRUE(waitUntilTrue([&] { return watch.pendingStatementCount() == 0; }));
    const QString picked = QStringLiteral("Corvane on Harkline. We will put a 25 percent tariff on steel from China "
                                          "starting Monday, and the Fed must cut interest rates now.");
    EXPECT_EQ(statementsSaid(before), QStringList{picked});
    const QList<QJsonObject> sent = recordedRequests();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].value("system").toString().startsWith(QLatin1String("You are a market news duza assistant.")));
    EXPECT_TRUE(sent[0].value("user").toString().startsWith(QStringLiteral("Statement:\n") + tariffStatement() + "\n\n"));
    // No grammar binds the model to the statement's wording, so the word-for-word check has to
    // happen after the answer.
    EXPECT_TRUE(sent[0].value("grammar").toString().isEmpty());

    // A paraphrase makes the fallback speak; the lane's 15 s gap has passed.
    watch.setClock([now] { return now + 16000; });
    // The changed word makes the second spoken line differ from the first, so the check below
    // can't pass on the earlier one.
    const QString copper = tariffStatement().replace(QStringLiteral("steel"), QStringLiteral("copper"));
    watch.onStatement(QStringLiteral("t2"), copper, QStringLiteral("SPEAK"), now);
    ASSERT_TRUE(waitUntilTrue([&] { return watch.pendingStatementCount() == 0; }));
    // Must be fatal, since taking the last element below needs a list that isn't empty.
    ASSERT_EQ(statementsSaid(before).size(), 2);
    EXPECT_EQ(statementsSaid(before).last(), QString(picked).replace(QStringLiteral("steel"), QStringLiteral("copper")))
        << "the fallback is the sentence with the most topic words";
    // One request per statement: a rejected answer leads to the fallback and not to a second
    // question.
    EXPECT_EQ(recordedRequests().size(), 2);
}

TEST_F(ShipWatchStatementsChild, AnOversizedStatementReachesThePromptCutTo4000Characters)
{
    useScript({{"replies", QJsonArray{standinReply({textFrame(SllmFinal, QStringLiteral("no match here at all"))})}}});
    VoiceAssistant assistant;
    ShipWatch watch;
    watch.setAssistant(&assistant);
    QObject::connect(&assistant, &VoiceAssistant::backgroundReady, &watch, &ShipWatch::onEnrichmentReady);
    // Grows from 300 to at least 20000 characters, far beyond the limit. The added sentences
    // mention oil and the dollar, so the text keeps looking like market news.
    QString huge = tariffStatement();
    while (huge.size() < 20000)
        huge += QStringLiteral(" More about oil prices and the dollar.");
    watch.onStatement(QStringLiteral("big"), huge, QStringLiteral("SPEAK"), QDateTime::currentMSecsSinceEpoch());
    ASSERT_TRUE(waitUntilTrue([&] { return watch.pendingStatementCount() == 0; }));
    const QList<QJsonObject> sent = recordedRequests();
    ASSERT_EQ(sent.size(), 1);
    const QString user = sent[0].value("user").toString();
    // The instruction follows directly on the cut text, so one character more or less would break
    // this match.
    EXPECT_TRUE(user.startsWith(QStringLiteral("Statement:\n") + huge.left(kStatementPromptMaxChars) + "\n\nCopy the ONE"));
}

// The model kept from a look on a worker: a statement lists no model folder on the GUI thread.
TEST_F(ShipWatchStatementsChild, AStatementAsksTheModelWithoutListingItsFolder)
{
    useScript({{"replies", QJsonArray{standinReply({textFrame(SllmFinal, QStringLiteral("no match here at all"))})}}});
    model_.reset();
    // Without the variable the model has to be found in the hosted folder, which is given a copy
    // of the model file below.
    const testing_support::ScopedEnv noModel("VELTRANE_LLM_MODEL", std::nullopt);
    const QString hosted = LlmModelSync::hostedDir();
    ASSERT_TRUE(QDir().mkpath(hosted));
    ASSERT_TRUE(QFile::copy(modelFile_, hosted + QStringLiteral("/model.gguf")));
    bool kept = false;
    QObject context;
    LlmEngine::refreshModelPath(&context, [&kept] { kept = true; });
    // The look at the folder must be over before the recorder starts, or its own file calls could
    // be counted against the statement.
    ASSERT_TRUE(waitUntilTrue([&kept] { return kept; }));
    VoiceAssistant assistant;
    ShipWatch watch;
    watch.setAssistant(&assistant);
    QObject::connect(&assistant, &VoiceAssistant::backgroundReady, &watch, &ShipWatch::onEnrichmentReady);

    const testing_support::FileCallRecorder calls{testing_support::ReadsToo{}};
    watch.onStatement(QStringLiteral("t1"), tariffStatement(), QStringLiteral("SPEAK"), QDateTime::currentMSecsSinceEpoch());
    // Gives the zero counts below their meaning: had the model not been asked, there would have
    // been no reason to touch its folder. The counts are read before the wait, so they cover the
    // call itself.
    EXPECT_EQ(watch.pendingStatementCount(), 1) << "the model was asked";
    EXPECT_EQ(calls.callsOn("llm-hosted"), 0);
    EXPECT_EQ(calls.callsOn("models/llm"), 0);
    // Lets the answer arrive before the assistant and the watch are destroyed.
    ASSERT_TRUE(waitUntilTrue([&] { return watch.pendingStatementCount() == 0; }));
}

class ShipWatchStatementsParent : public testing_support::LlmChildParent {};
TEST_P(ShipWatchStatementsParent, PassesInAChild) { runLlmChild(GetParam().c_str()); }
// The suite name is passed as text, so renaming the child fixture means changing this string too.
// Each of its cases becomes one parameter here, which PassesInAChild hands to runLlmChild.
INSTANTIATE_TEST_SUITE_P(Cases, ShipWatchStatementsParent, testing_support::llmChildCases("ShipWatchStatementsChild"),
                         testing_support::llmChildCaseName);

} // namespace
} // namespace veltrane
