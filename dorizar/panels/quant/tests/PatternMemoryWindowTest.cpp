#include "panels/quant/PatternMemoryWindow.h"

#include "marketdata/PanelDataFetcher.h"

#include "QuantTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace veltrane {
namespace {

using testing_support::QuantBackend;

constexpr qint64 kPatternNowMs = 1'772'409'600'000;
constexpr qint64 kPatternQueryMs = kPatternNowMs - 3'600'000 + 12'345;

// The application exists before the stand-in that the members start.
class PatternMemoryAppTest : public ::testing::Test {
protected:
    PatternMemoryAppTest() { testing_support::quantTestApp(); }
};

class PatternMemoryWindowTest : public PatternMemoryAppTest {
protected:
    void SetUp() override { ASSERT_TRUE(backend.started); }

    PatternMemoryWindow& makeWindow()
    {
        window = std::make_unique<PatternMemoryWindow>();
        window->findChild<PanelDataFetcher*>()->setRetryScheduler(
            [](int, std::function<void()> action) { QTimer::singleShot(0, action); });
        return *window;
    }

    bool waitForAnswer() const
    {
        return QTest::qWaitFor([&] { return window->currentState() != PatternMemoryWindow::Reading; }, 20000);
    }

    void queue(int status, const QByteArray& body)
    {
        standin::HttpReply reply;
        reply.status = status;
        reply.body = body;
        backend->queueReply(QStringLiteral("/api/chart/similar"), reply);
    }

    QuantBackend backend{[] { return kPatternNowMs; }};
    std::unique_ptr<PatternMemoryWindow> window;
};

TEST_F(PatternMemoryWindowTest, AQueryAsksForThirtyMinuteMatchesOfTheMinute)
{
    PatternMemoryWindow& w = makeWindow();
    w.query(QStringLiteral("es"), kPatternQueryMs, QStringLiteral("x"));
    EXPECT_EQ(w.statusWord(), QStringLiteral("READING TAPE"));
    ASSERT_TRUE(waitForAnswer());
    const QList<standin::HttpRequest> requests = backend->recorder().requests(QStringLiteral("/api/chart/similar"));
    ASSERT_EQ(requests.size(), 1);
    const QUrlQuery q = requests[0].query();
    EXPECT_EQ(q.queryItemValue(QStringLiteral("symbol")), QStringLiteral("ES"));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("t")).toLongLong(), kPatternQueryMs / 1000);
    EXPECT_EQ(q.queryItemValue(QStringLiteral("k")), QStringLiteral("30"));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("n")), QStringLiteral("25"));
    EXPECT_EQ(w.statusWord(), QStringLiteral("25 MATCHES")) << "the stand-in's own answer";
}

TEST_F(PatternMemoryWindowTest, AnswersAndFailuresGiveTheirStatusAndSentence)
{
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        QString word;
        QString failure;
    };
    const QString unreadable = QStringLiteral("The answer came back unreadable.");
    const QString noClean = QStringLiteral(
        "No clean window at that moment: it sits in a data hole, the first minutes of a session, or a contract roll.");
    const std::vector<Case> cases = {
        {"three matches, one at 0", 200, R"({"matches":[{"t":1700000000},{"t":0},{"t":1700086400,"score":0.9}]})",
         QStringLiteral("2 MATCHES"), {}},
        {"no matches", 200, R"({"matches":[]})", QStringLiteral("0 MATCHES"), {}},
        {"empty object", 200, "{}", QStringLiteral("NO ANSWER"), unreadable},
        {"matches not an array", 200, R"({"matches":{}})", QStringLiteral("NO ANSWER"), unreadable},
        {"not an object", 200, "[]", QStringLiteral("NO ANSWER"), unreadable},
        {"uncovered symbol", 400, R"({"error":"no"})", QStringLiteral("NO ANSWER"),
         QStringLiteral("The recorded tape it searches covers ES, NQ, RTY and YM (and their micros) so far.")},
        {"422 without a body", 422, {}, QStringLiteral("NO ANSWER"), noClean},
        {"422 past the edge at 0", 422, R"({"reason":"past_tape_edge","asOf":0})", QStringLiteral("NO ANSWER"), noClean},
    };
    for (const Case& c : cases) {
        PatternMemoryWindow& w = makeWindow();
        queue(c.status, c.body);
        w.query(QStringLiteral("ES"), kPatternQueryMs, QStringLiteral("x"));
        ASSERT_TRUE(waitForAnswer()) << c.name;
        EXPECT_EQ(w.statusWord(), c.word) << c.name;
        EXPECT_EQ(w.failureText(), c.failure) << c.name;
    }
}

TEST_F(PatternMemoryWindowTest, AnUnreachableTapeIsSaidSo)
{
    PatternMemoryWindow& w = makeWindow();
    ASSERT_TRUE(backend->setRefuseConnections(true));
    w.query(QStringLiteral("ES"), kPatternQueryMs, QStringLiteral("x"));
    ASSERT_TRUE(waitForAnswer());
    EXPECT_EQ(w.failureText(), QStringLiteral("Couldn't reach the recorded tape."));
    backend->setRefuseConnections(false);
}

TEST_F(PatternMemoryWindowTest, PastTheTapeEdgeNamesWhereItStops)
{
    PatternMemoryWindow& w = makeWindow();
    queue(422, R"({"reason":"past_tape_edge","asOf":1700058540})");
    w.query(QStringLiteral("NQ"), kPatternQueryMs, QStringLiteral("x"));
    ASSERT_TRUE(waitForAnswer());
    EXPECT_EQ(w.failureText(), QStringLiteral("The recorded tape for NQ stops at Wed 15 Nov 09:30 ET. Nothing is "
                                              "recorded at the moment you asked about."));
}

TEST_F(PatternMemoryWindowTest, MissingNumbersReadAsBlanksOrDefaults)
{
    PatternMemoryWindow& w = makeWindow();
    w.setQueryForTest(QStringLiteral("ES"), kPatternQueryMs);
    w.onAnswer(R"({"asOf":1700000000,"matches":[{"t":1699913600,"fwd60":-18.45}],
                   "stats":{"fwd60":{"n":3,"up":0.3333,"p25":-18.45,"p50":-3,"p75":2.33}},
                   "baseline":{"fwd60":{"up":0.53,"p50":1.44}},"path":[{"p50":1},{}]})");
    ASSERT_EQ(w.matchCount(), 1);
    EXPECT_EQ(w.queryTimeMs(), 1'700'000'000'000);
    EXPECT_EQ(w.windowLength(), 30);
    EXPECT_TRUE(std::isnan(w.matches()[0].fwd15));
    EXPECT_DOUBLE_EQ(w.matches()[0].score, 0);
    ASSERT_EQ(w.path().size(), 2);
    EXPECT_TRUE(std::isnan(w.path()[1].p50));
    EXPECT_EQ(w.statLine(1), QString::fromUtf8("+60 MIN | 33% | −18.45 | −3.00 | +2.33 | 53% | +1.44"));
    EXPECT_EQ(w.statLine(2), QString::fromUtf8("BEST CLOSE | — | — | — | — | — | —"));

    QSignalSpy spy(&w, &PatternMemoryWindow::replayRequested);
    EXPECT_FALSE(w.replayMatch(1));
    EXPECT_TRUE(w.replayMatch(0));
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][1].toLongLong(), 1'699'913'600'000 - 30 * 60'000);
    EXPECT_EQ(spy[0][2].toLongLong(), 1'699'913'600'000 + 3'660'000);
}

TEST(PatternMemoryFormatTest, SignedPointsAndPercents)
{
    struct Case {
        double value;
        const char* points;
    };
    for (const Case& c : {Case{NAN, "—"}, Case{0.004, "0.00"}, Case{-0.004, "0.00"}, Case{1.5, "+1.50"},
                          Case{-18.45, "−18.45"}, Case{INFINITY, "—"}})
        EXPECT_EQ(formatSignedPoints(c.value), QString::fromUtf8(c.points)) << c.value;
    EXPECT_EQ(formatFractionPercent(0.125), QStringLiteral("13%"));
    EXPECT_EQ(formatFractionPercent(0.33), QStringLiteral("33%"));
    EXPECT_EQ(formatFractionPercent(NAN), QString::fromUtf8("—"));
    EXPECT_DOUBLE_EQ(valueToY(QRect(0, 10, 100, 101), 0, 10, 5), 110 - 50.5);
}

} // namespace
} // namespace veltrane
