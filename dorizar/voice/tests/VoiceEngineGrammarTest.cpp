// The grammar recognizer's behaviour over a scripted recognizer: confidence, the states of
// a turn, set-up and microphone failures, the grammar it commits and live rebuilds.
#include "voice/VoiceEngine.h"

#include "PhraseTableFixture.h"
#include "VoiceTestApp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace veltrane {
namespace {

// What the scripted recognizer does; shared with the test after the engine owns it.
struct GrammarScript {
    // While set, every open() fails, not just the next one; the count in opens then tells whether
    // the engine asked again.
    bool failOpen = false;
    int failStarts = 0;  // how many starts fail before one succeeds
    // Read at each commit, so a test can switch it on and off around a live rebuild.
    bool failCommit = false;
    // Words compared exactly and with case, so an entry has to be spelt as the engine asks for it.
    QStringList unknownWords;
    // The four counters record calls, not successes: each one is raised before the scripted
    // failure is looked at.
    int opens = 0;
    int starts = 0;
    int stops = 0;
    int commits = 0;
    // Holds the last grammar that was accepted; a failed commit leaves the earlier text in place.
    QString committedGrammar;
};

// Stands in for the recognizer without audio or a thread of its own: set-up and commit results
// come from the shared script, while recognitions come from a queue that the test fills through
// say().
class ScriptedGrammarBackend : public VoiceGrammarBackend {
public:
    // Shares the script rather than copying it, so changes a test makes later are seen by the
    // backend and its counts can be read without going through the engine.
    explicit ScriptedGrammarBackend(std::shared_ptr<GrammarScript> script) : script_(std::move(script)) {}

    bool open(QString* step, quint32* code) override
    {
        ++script_->opens;
        if (!script_->failOpen)
            return true;
        *step = QStringLiteral("CreateRecoContext failed (no speech engine?)");
        *code = kVoiceGrammarFailCode;
        // Both out parameters are filled before false is returned, because the engine builds its
        // error text from the step and the code.
        return false;
    }
    bool knowsWord(const QString& word) override { return !script_->unknownWords.contains(word); }
    bool commitGrammar(const QString& jsgf, quint32* code) override
    {
        ++script_->commits;
        if (script_->failCommit) {
            *code = kVoiceGrammarFailCode;
            return false;
        }
        // Reached only on success, so a grammar that failed to commit can't be mistaken for the
        // live one.
        script_->committedGrammar = jsgf;
        return true;
    }
    bool startListening(QString* step, quint32* code) override
    {
        ++script_->starts;
        // Each refusal uses one up. With failStarts at 1 the first call fails and lowers it to 0,
        // and the second call succeeds, which makes starts 2.
        if (script_->failStarts > 0) {
            --script_->failStarts;
            *step = QStringLiteral("no audio input device");
            *code = kVoiceGrammarFailCode;
            return false;
        }
        return true;
    }
    void stopListening() override { ++script_->stops; }
    bool takeEvent(VoiceGrammarEvent* event) override
    {
        // False means that the queue is empty and leaves *event untouched; otherwise events come
        // out in the order they were said.
        if (events_.isEmpty())
            return false;
        *event = events_.takeFirst();
        return true;
    }

    // Queues one event and notifies the engine as the recognizer's thread would.
    void say(VoiceGrammarEvent event)
    {
        // The event has to be in the queue before the notification goes out, or a drain started by
        // it could find nothing to take.
        events_.append(std::move(event));
        notifyEvents();
    }

private:
    std::shared_ptr<GrammarScript> script_;
    QList<VoiceGrammarEvent> events_;
};

// Takes any confidence, including values outside 0 to 1 such as -1.0 and 3.0, since the tests need
// to pass those to the engine.
VoiceGrammarEvent recognition(const QString& text, double confidence, bool lowClass = false)
{
    VoiceGrammarEvent event;
    event.kind = VoiceGrammarEvent::Recognition;
    event.text = text;
    event.confidence = confidence;
    event.lowConfidenceClass = lowClass;
    return event;
}

// Reduces each recorded stateChanged call to its number so a test can compare the whole sequence
// at once. In the sequences below 0 is idle, 1 listening, 2 the hold after a recognition and 3 an
// error.
QList<int> statesOf(const QSignalSpy& spy)
{
    QList<int> states;
    for (const QList<QVariant>& call : spy)
        states << call.first().toInt();
    return states;
}

// Gives each test its own engine with the phrase fixture loaded and a factory that hands it a
// scripted backend.
class VoiceEngineGrammarTest : public ::testing::Test {
protected:
    VoiceEngineGrammarTest()
    {
        testing_support::voiceTestApp();
        testing_support::feedPhraseFixture(engine);
        engine.setBackendFactory([this] {
            auto made = std::make_unique<ScriptedGrammarBackend>(script);
            // The raw pointer is taken before ownership moves to the engine. It stays null until
            // the engine calls the factory, so a test has to begin a turn or call prepare() before
            // it can deliver an event.
            backend = made.get();
            return made;
        });
    }

    // Delivers what the backend queued: the notification posts the drain.
    void deliver(VoiceGrammarEvent event)
    {
        backend->say(std::move(event));
        // Without this pass of the event loop the posted drain would not have run, and the spies
        // would still be empty when the test looks at them.
        QCoreApplication::processEvents();
    }

    std::shared_ptr<GrammarScript> script = std::make_shared<GrammarScript>();
    VoiceEngine engine;
    // Borrowed from the engine, which owns the object; it must not be deleted here.
    ScriptedGrammarBackend* backend = nullptr;
};

TEST_F(VoiceEngineGrammarTest, ConfidenceAndTheTextDecideBetweenTheCommandAndSayAgain)
{
    struct Case {
        const char* name;
        QString text;
        double confidence;
        bool lowClass;
        double threshold;
        bool command;
    };
    // A score of 0.5 passes the threshold of 0.35 and 0.2 does not. A score of -1.0 lies below
    // 0.35 and still yields the command, so the threshold is applied only to scores within range.
    // The low class refuses even 0.9, and a phrase that isn't in the table is refused however good
    // its score.
    const Case cases[] = {
        {"above the default threshold", "open watchlist", 0.5, false, 0.35, true},
        {"below the default threshold", "open watchlist", 0.2, false, 0.35, false},
        {"no engine confidence leaves the class test", "open watchlist", -1.0, false, 0.35, true},
        {"an out-of-range confidence ignores the threshold", "open watchlist", 3.0, false, 0.9, true},
        {"the low class wins over a high score", "open watchlist", 0.9, true, 0.35, false},
        {"threshold zero leaves the class test", "open watchlist", 0.01, false, 0.0, true},
        {"capitals and doubled spaces still match", "Open  Watchlist", 0.8, false, 0.35, true},
        {"text outside the table", "open watch list", 0.8, false, 0.35, false},
        {"empty text", "", 0.8, false, 0.35, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.setConfidenceThreshold(c.threshold);
        ASSERT_TRUE(engine.beginListening());
        // Created afresh for each row, so the counts below belong to that row's single
        // recognition.
        QSignalSpy commands(&engine, &VoiceEngine::commandRecognized);
        QSignalSpy low(&engine, &VoiceEngine::lowConfidence);
        deliver(recognition(c.text, c.confidence, c.lowClass));
        if (c.command) {
            ASSERT_EQ(commands.size(), 1);
            EXPECT_EQ(commands.first().at(0).toString(), QStringLiteral("view.panel.watchlist"));
            EXPECT_TRUE(low.isEmpty());
        } else {
            EXPECT_TRUE(commands.isEmpty());
            ASSERT_EQ(low.size(), 1);
            EXPECT_EQ(low.first().first().toString(), c.text) << "the text as the recognizer gave it";
        }
        // Ends the turn so that the next row's beginListening() starts from idle and not from
        // whatever state this recognition left.
        engine.endListening();
    }
}

TEST_F(VoiceEngineGrammarTest, ARecognitionHoldsStateTwoForElevenHundredMillisecondsThenListensAgain)
{
    QSignalSpy states(&engine, &VoiceEngine::stateChanged);
    QSignalSpy commands(&engine, &VoiceEngine::commandRecognized);
    ASSERT_TRUE(engine.beginListening());
    // Returns true because the turn is already running; the start count of 1 below shows that the
    // recognizer isn't started twice.
    EXPECT_TRUE(engine.beginListening()) << "a second begin while listening";
    EXPECT_EQ(statesOf(states), (QList<int>{1})) << "the second begin emits nothing";
    EXPECT_EQ(script->starts, 1);

    QElapsedTimer held;
    // The clock starts before the delivery, so the measured time covers the whole hold. The bound
    // of 1050 leaves 50 ms below the nominal 1100, as a Qt timer may fire slightly early.
    held.start();
    deliver(recognition("open watchlist", 0.5));
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(statesOf(states), (QList<int>{1, 2}));
    // Runs the event loop until the next stateChanged, which is the end of the hold; 3000 ms is
    // only the limit for giving up.
    ASSERT_TRUE(states.wait(3000));
    EXPECT_GE(held.elapsed(), 1050);
    EXPECT_EQ(statesOf(states), (QList<int>{1, 2, 1}));
    EXPECT_EQ(engine.state(), VoiceEngine::Listening);
}

TEST_F(VoiceEngineGrammarTest, EndingTheTurnDuringTheHoldGoesIdleAndTheTimerThenDoesNothing)
{
    QSignalSpy states(&engine, &VoiceEngine::stateChanged);
    ASSERT_TRUE(engine.beginListening());
    deliver(recognition("open watchlist", 0.5));
    engine.endListening();
    EXPECT_EQ(script->stops, 1);
    EXPECT_EQ(statesOf(states), (QList<int>{1, 2, 0}));
    // Waiting 1600 ms outlasts the 1100 ms hold, so the timer has had its chance to fire; a false
    // result means that no state was emitted meanwhile.
    EXPECT_FALSE(states.wait(1600)) << "the hold's timer finds state 0 and leaves it";
    EXPECT_EQ(engine.state(), VoiceEngine::Idle);

    // A recognition that arrives after the turn ended is still acted on, and goes back to 0.
    QSignalSpy commands(&engine, &VoiceEngine::commandRecognized);
    deliver(recognition("open watchlist", 0.5));
    // This spy was created after the first recognition, so only the late one is counted.
    EXPECT_EQ(commands.size(), 1);
    ASSERT_TRUE(states.wait(3000));
    // The last pair is the late recognition: 2 for its hold, then 0 and not 1, because no turn is
    // open to go back to.
    EXPECT_EQ(statesOf(states), (QList<int>{1, 2, 0, 2, 0}));
}

TEST_F(VoiceEngineGrammarTest, AFailedSetUpIsStickyAndRepeatsItsReasonWithoutRetrying)
{
    script->failOpen = true;
    QSignalSpy states(&engine, &VoiceEngine::stateChanged);
    // The step text that open() reported, followed by its code in hexadecimal.
    const QString reason = QStringLiteral("CreateRecoContext failed (no speech engine?) (hr=0x80004005)");
    // The first pass makes the real attempt; the later two have to give the same answer from what
    // the engine remembered.
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_FALSE(engine.beginListening());
        EXPECT_EQ(engine.state(), VoiceEngine::Error);
        EXPECT_EQ(engine.lastError(), reason);
        EXPECT_FALSE(engine.isListening());
    }
    EXPECT_EQ(script->opens, 1) << "no second set-up after a failure";
    EXPECT_TRUE(engine.sapiUnavailable());
    EXPECT_EQ(engine.unavailableReason(), reason);
    EXPECT_EQ(statesOf(states), (QList<int>{3})) << "state 3 is emitted once, not for an unchanged value";
    engine.endListening();
    EXPECT_EQ(engine.state(), VoiceEngine::Error) << "ending a failed turn leaves state 3";
}

TEST_F(VoiceEngineGrammarTest, AMissingMicrophoneFailsTheTurnButTheNextTurnTriesAgain)
{
    // One refused start, unlike a refused open(), must not mark the recognizer as unavailable, so
    // the second beginListening() can succeed.
    script->failStarts = 1;
    EXPECT_FALSE(engine.beginListening());
    EXPECT_EQ(engine.state(), VoiceEngine::Error);
    EXPECT_EQ(engine.lastError(), QStringLiteral("no audio input device (hr=0x80004005)"));
    EXPECT_FALSE(engine.sapiUnavailable());
    EXPECT_TRUE(engine.beginListening());
    EXPECT_EQ(engine.state(), VoiceEngine::Listening);
    EXPECT_EQ(script->opens, 1) << "the recognizer is kept";
    EXPECT_EQ(script->starts, 2);
}

TEST_F(VoiceEngineGrammarTest, TheGrammarHasOneAlternativePerPhraseAndSkipsPhrasesWithUnknownWords)
{
    // Set before prepare(), since words are checked while the grammar is being built.
    script->unknownWords = {"watchlist"};
    ASSERT_TRUE(engine.prepare());
    EXPECT_TRUE(engine.isReady());
    const QHash<QString, PhraseEntry> table = engine.phrases();
    int withUnknown = 0;
    // Splits each phrase at its spaces so that only the whole word counts; "open watch list" would
    // not be included.
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        withUnknown += it.key().split(QLatin1Char(' ')).contains(QStringLiteral("watchlist")) ? 1 : 0;
    // Makes sure that the fixture has such phrases, as otherwise the skipping would go untested.
    ASSERT_GT(withUnknown, 0);
    EXPECT_EQ(engine.acceptedPhraseCount(), int(table.size()) - withUnknown);

    const QString grammar = script->committedGrammar;
    EXPECT_TRUE(grammar.startsWith(QStringLiteral("#JSGF V1.0;"))) << grammar.toStdString();
    const qsizetype rule = grammar.indexOf(QStringLiteral("public <veltrane_voice_commands> = "));
    ASSERT_GE(rule, 0);
    // Cuts out what lies between the rule's equals sign and its semicolon: "public
    // <veltrane_voice_commands> = open dom | x;" leaves " open dom | x".
    const QString body = grammar.mid(rule).section(QLatin1Char('='), 1).section(QLatin1Char(';'), 0, 0);
    const QStringList alternatives = body.split(QLatin1Char('|'));
    EXPECT_EQ(alternatives.size(), engine.acceptedPhraseCount());
    EXPECT_FALSE(grammar.contains(QStringLiteral("watchlist")));
    // The bars have spaces around them, so a phrase in the middle ends in a space while the last
    // one, next to the semicolon, need not.
    EXPECT_TRUE(alternatives.contains(QStringLiteral(" open dom ")) || alternatives.contains(QStringLiteral(" open dom")));

    // A phrase the grammar never got is still in the table, so hearing it is impossible;
    // the rest recognize as before.
    ASSERT_TRUE(engine.beginListening());
    QSignalSpy commands(&engine, &VoiceEngine::commandRecognized);
    deliver(recognition("open dom", 0.9));
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(commands.first().at(0).toString(), QStringLiteral("view.panel.domV2"));
}

TEST_F(VoiceEngineGrammarTest, AGrammarWithNoPhraseFailsTheSetUp)
{
    // A separate engine that is never fed the phrase fixture, so its table offers the grammar
    // nothing.
    VoiceEngine empty;
    auto emptyScript = std::make_shared<GrammarScript>();
    // Captures the script by value, so the factory doesn't depend on the local variable.
    empty.setBackendFactory([emptyScript] { return std::make_unique<ScriptedGrammarBackend>(emptyScript); });
    EXPECT_FALSE(empty.beginListening());
    EXPECT_EQ(empty.lastError(), QStringLiteral("no phrases accepted by the grammar"));
    EXPECT_EQ(emptyScript->commits, 0) << "nothing is committed";
    EXPECT_FALSE(empty.isReady());
    EXPECT_FALSE(empty.beginListening());
    // Still 1 after two attempts: an empty grammar is remembered as a set-up failure, just as a
    // refused open() is.
    EXPECT_EQ(emptyScript->opens, 1);
}

TEST_F(VoiceEngineGrammarTest, HypothesesAndFalseRecognitionsReachTheirSignals)
{
    ASSERT_TRUE(engine.beginListening());
    QSignalSpy partials(&engine, &VoiceEngine::partialHeard);
    QSignalSpy low(&engine, &VoiceEngine::lowConfidence);
    VoiceGrammarEvent hypothesis;
    hypothesis.kind = VoiceGrammarEvent::Hypothesis;
    hypothesis.text = QStringLiteral("open");
    deliver(hypothesis);
    // The kind stays Hypothesis and only the text goes, so the second delivery differs from the
    // first in nothing else.
    hypothesis.text.clear();
    deliver(hypothesis);
    ASSERT_EQ(partials.size(), 1) << "an empty hypothesis emits nothing";
    EXPECT_EQ(partials.first().first().toString(), QStringLiteral("open"));

    VoiceGrammarEvent falseRecognition;
    falseRecognition.kind = VoiceGrammarEvent::FalseRecognition;
    // With no result and no text, lowConfidence must still be emitted once, carrying an empty
    // string.
    falseRecognition.hasResult = false;
    deliver(falseRecognition);
    ASSERT_EQ(low.size(), 1);
    EXPECT_EQ(low.first().first().toString(), QString()) << "an empty false recognition still says so";
}

TEST_F(VoiceEngineGrammarTest, ALiveRebuildFailureIsReportedAndTheNextTurnBuildsAgain)
{
    ASSERT_TRUE(engine.beginListening());
    engine.endListening();
    // Taken after the first turn has built the grammar, so the later counts are measured from a
    // recognizer that is ready.
    const int commitsBefore = script->commits;
    QSignalSpy failed(&engine, &VoiceEngine::grammarRebuildFailed);
    script->failCommit = true;
    // New symbols rebuild the grammar at once, without an open turn; the failure signal is checked
    // without running the event loop.
    engine.setSymbols({"ES", "CL"});
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first().first().toString(), QStringLiteral("grammar Commit failed (hr=0x80004005)"));
    EXPECT_FALSE(engine.isReady());
    // A failed commit only clears readiness. It isn't sticky as a failed set-up is, which is why
    // the next turn may build again on the same recognizer.
    EXPECT_FALSE(engine.sapiUnavailable());

    script->failCommit = false;
    EXPECT_TRUE(engine.beginListening());
    EXPECT_EQ(script->commits, commitsBefore + 2) << "the failed rebuild, then the turn's";
    EXPECT_TRUE(engine.isReady());
    EXPECT_EQ(script->opens, 1);

    // Trade verbs on, then off: two rebuilds and no trade phrase left in the grammar.
    engine.setTradeVerbsEnabled(true);
    EXPECT_TRUE(script->committedGrammar.contains(QStringLiteral("flatten")));
    engine.setTradeVerbsEnabled(false);
    // Each switch commits once on top of the two counted above, giving four.
    EXPECT_EQ(script->commits, commitsBefore + 4);
    EXPECT_FALSE(script->committedGrammar.contains(QStringLiteral("flatten")));
}

} // namespace
} // namespace veltrane
