#include "panels/quant/PatternMemoryWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "ui/UiPalette.h"

#include "QuantTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace veltrane {
namespace {


constexpr qint64 kPatternNowMs = 1'772'409'600'000;
constexpr qint64 kPatternQueryMs = kPatternNowMs - 3'600'000 + 12'345;

// The application exists before the stand-in that the members start.
class PatternMemoryAppTest : public ::testing::Test {
protected:
    PatternMemoryAppTest() { testing_support::quantTestApp(); }
};

class PatternMemoryWindowTest : public PatternMemoryAppTest {
protected:
    void SetUp() override { ASSERT_TRUE(backend.startStandinOnClock([] { return kPatternNowMs; })); }

    PatternMemoryWindow& makeWindow()
    {
        // Each call destroys the previous panel, so references from earlier calls go stale. The
        // retry scheduler is swapped before any query; retries then run on the next turn of the
        // event loop, whatever delay was asked for. The fetcher has to be a child of the panel
        // once its constructor is done, or findChild gives null here.
        window = std::make_unique<PatternMemoryWindow>();
        window->findChild<PanelDataFetcher*>()->setRetryScheduler(
            [](int, std::function<void()> action) { QTimer::singleShot(0, action); });
        return *window;
    }

    bool waitForAnswer() const
    {
        // qWaitFor keeps the event loop turning, which the reply needs to get through. Call it
        // after query, since a panel that is not Reading ends the wait at once; after 20 seconds
        // it gives false.
        return QTest::qWaitFor([&] { return window->currentState() != PatternMemoryWindow::Reading; }, 20000);
    }

    void queue(int status, const QByteArray& body)
    {
        standin::HttpReply reply;
        reply.status = status;
        reply.body = body;
        backend.standin().queueReply(QStringLiteral("/api/chart/similar"), reply);
    }

    testing_support::StandinOnLoopback backend;
    std::unique_ptr<PatternMemoryWindow> window;
};

TEST_F(PatternMemoryWindowTest, AQueryAsksForThirtyMinuteMatchesOfTheMinute)
{
    PatternMemoryWindow& w = makeWindow();
    w.query(QStringLiteral("es"), kPatternQueryMs, QStringLiteral("x"));
    EXPECT_EQ(w.statusWord(), QStringLiteral("READING TAPE"));
    ASSERT_TRUE(waitForAnswer());
    const QList<standin::HttpRequest> requests = backend.requestsTo(QStringLiteral("/api/chart/similar"));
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
    // A match with t 0 is dropped, so three entries count as 2. An empty matches array is a valid
    // answer, while a missing or non-array one is unreadable. On a 422, past_tape_edge needs a
    // moment to name: with asOf 0 it falls back to the sentence for a reply without a body.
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
    ASSERT_TRUE(backend.standin().setRefuseConnections(true));
    w.query(QStringLiteral("ES"), kPatternQueryMs, QStringLiteral("x"));
    ASSERT_TRUE(waitForAnswer());
    EXPECT_EQ(w.failureText(), QStringLiteral("Couldn't reach the recorded tape."));
    backend.standin().setRefuseConnections(false);
}

TEST_F(PatternMemoryWindowTest, PastTheTapeEdgeNamesWhereItStops)
{
    PatternMemoryWindow& w = makeWindow();
    // 1700058540 is 14:29:00 UTC, or 09:29 in New York in November. The sentence says 09:30, so
    // asOf is read as the start of the last recorded minute and the end of that minute is named.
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
    // The answer's asOf takes the place of the moment asked for. Without k the window length falls
    // back to 30 minutes.
    EXPECT_EQ(w.queryTimeMs(), 1'700'000'000'000);
    EXPECT_EQ(w.windowLength(), 30);
    EXPECT_TRUE(std::isnan(w.matches()[0].fwd15));
    EXPECT_DOUBLE_EQ(w.matches()[0].score, 0);
    // A path entry without numbers keeps its place as NaN, so the points after it do not move up.
    ASSERT_EQ(w.path().size(), 2);
    EXPECT_TRUE(std::isnan(w.path()[1].p50));
    EXPECT_EQ(w.statLine(1), QString::fromUtf8("+60 MIN | 33% | −18.45 | −3.00 | +2.33 | 53% | +1.44"));
    EXPECT_EQ(w.statLine(2), QString::fromUtf8("BEST CLOSE | — | — | — | — | — | —"));

    QSignalSpy spy(&w, &PatternMemoryWindow::replayRequested);
    EXPECT_FALSE(w.replayMatch(1));
    EXPECT_TRUE(w.replayMatch(0));
    ASSERT_EQ(spy.size(), 1);
    // The replay runs from one window length before the match to 61 minutes after it: for t
    // 1'699'913'600 that is 1'699'911'800 to 1'699'917'260 s. Index 1 is past the single match and
    // sends no signal, so the spy holds one.
    EXPECT_EQ(spy[0][1].toLongLong(), 1'699'913'600'000 - 30 * 60'000);
    EXPECT_EQ(spy[0][2].toLongLong(), 1'699'913'600'000 + 3'660'000);
}

TEST(PatternMemoryFormatTest, SignedPointsAndPercents)
{
    struct Case {
        double value;
        const char* points;
    };
    // Values that round to zero lose their sign, so 0.004 and -0.004 both read 0.00. NaN and
    // infinity give a dash.
    for (const Case& c : {Case{NAN, "—"}, Case{0.004, "0.00"}, Case{-0.004, "0.00"}, Case{1.5, "+1.50"},
                          Case{-18.45, "−18.45"}, Case{INFINITY, "—"}})
        EXPECT_EQ(formatSignedPoints(c.value), QString::fromUtf8(c.points)) << c.value;
    EXPECT_EQ(formatFractionPercent(0.125), QStringLiteral("13%"));
    EXPECT_EQ(formatFractionPercent(0.33), QStringLiteral("33%"));
    EXPECT_EQ(formatFractionPercent(NAN), QString::fromUtf8("—"));
    // QRect's bottom is top + height - 1 = 110. The value 5 is halfway from 0 to 10, half of the
    // height 101 is 50.5, and y counts up from the bottom: 59.5.
    EXPECT_DOUBLE_EQ(valueToY(QRect(0, 10, 100, 101), 0, 10, 5), 110 - 50.5);
}

} // namespace
} // namespace veltrane

namespace veltrane {
namespace {

// QWidget::repaint stays reachable with its own meaning on the panel.
template <class Panel>
constexpr bool widgetRepaintReachable = requires(Panel& panel) { panel.repaint(); };
// Shows that the probe itself works on a plain widget, so a false for the panel can only come from
// the panel.
static_assert(widgetRepaintReachable<QWidget>);

class PatternMemoryPaintTest : public PatternMemoryAppTest {
protected:
    // A 460 x 420 panel answered with `matches` matches and the given path.
    PatternMemoryWindow& answered(int matches, const QByteArray& path)
    {
        window = std::make_unique<PatternMemoryWindow>();
        window->resize(460, 420);
        window->setQueryForTest(QStringLiteral("ES"), kPatternQueryMs);
        // Match i lies i days before 1'700'000'000, which lets a replayed time be traced back to
        // its index. The path is pasted into the JSON as it is, so it has to be an array.
        QByteArray list;
        for (int i = 0; i < matches; ++i)
            list += (i ? "," : "") + QByteArray(R"({"t":)") + QByteArray::number(1'700'000'000 - i * 86'400) +
                    R"(,"score":0.8,"fwd15":1.5,"fwd60":-2.25,"best60":4,"worst60":-6})";
        window->onAnswer(R"({"asOf":1700100000,"k":30,"query":{"close":5012.25},
                             "coverage":{"sessions":240,"first":"2024-01-02","last":"2024-12-31"},
                             "stats":{"fwd15":{"n":25,"up":0.6,"p25":-1,"p50":0.5,"p75":2}},
                             "matches":[)" + list + R"(],"path":)" + path + "}");
        return *window;
    }

    QImage render() { return window->grab().toImage(); }

    // Pixels of `colour` (within a small tolerance) inside `area`.
    static int countColour(const QImage& image, const QRect& area, const QColor& colour)
    {
        // QRect's right and bottom lie inside the rectangle, hence the <= in both loops. Each
        // channel may differ by up to 23, so slightly blended pixels count too.
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (std::abs(pixel.red() - colour.red()) < 24 && std::abs(pixel.green() - colour.green()) < 24 &&
                    std::abs(pixel.blue() - colour.blue()) < 24)
                    ++n;
            }
        }
        return n;
    }

    std::unique_ptr<PatternMemoryWindow> window;
};

QByteArray linearPath(int points, bool nanInTheMiddle)
{
    QByteArray out = "[";
    for (int i = 0; i < points; ++i) {
        // For 60 points the hole is index 30, an object without percentiles. The others fan out
        // with i: at 59 they are -2.95, 5.9 and 11.8.
        const bool hole = nanInTheMiddle && i == points / 2;
        out += (i ? "," : "") + (hole ? QByteArray("{}")
                                      : QByteArray(R"({"p25":)") + QByteArray::number(-0.05 * i) + R"(,"p50":)" +
                                            QByteArray::number(0.1 * i) + R"(,"p75":)" + QByteArray::number(0.2 * i) + "}");
    }
    return out + "]";
}

TEST_F(PatternMemoryPaintTest, MatchRowsStartBelowTheFanAndStopAboveTheFooter)
{
    PatternMemoryWindow& w = answered(12, linearPath(60, false));
    render();
    QSignalSpy spy(&w, &PatternMemoryWindow::replayRequested);
    struct Click {
        int y;
        int replayed; // -1: none
    };
    // Row tops 306 to 370 in a 420-px panel; the sixth row (386) passes the limit of 374.
    for (const Click& click : {Click{305, -1}, Click{306, 0}, Click{321, 0}, Click{322, 1}, Click{371, 4}, Click{390, -1}}) {
        // Rows are 16 px high, so 321 is the last pixel of the first row and 322 the first of the
        // second. 371 falls in the fifth row, and 390 is below the rows drawn although twelve
        // matches exist.
        spy.clear();
        QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(100, click.y));
        ASSERT_EQ(spy.size(), click.replayed < 0 ? 0 : 1) << click.y;
        if (click.replayed >= 0) {
            EXPECT_EQ(spy[0][1].toLongLong(), (1'700'000'000LL - click.replayed * 86'400) * 1000 - 30 * 60'000) << click.y;
        }
    }

    // The wheel brings later matches to the first row.
    QWheelEvent wheel(QPointF(100, 330), w.mapToGlobal(QPointF(100, 330)), {}, QPoint(0, -120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    // One notch of -120 moves the list three rows, so the first row now replays match 3.
    QApplication::sendEvent(&w, &wheel);
    render();
    spy.clear();
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(100, 310));
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][1].toLongLong(), (1'700'000'000LL - 3 * 86'400) * 1000 - 30 * 60'000);
}

TEST_F(PatternMemoryPaintTest, FanDrawsItsMedianAndBandAcrossThePlot)
{
    answered(3, linearPath(60, false));
    const QImage image = render();
    const UiPalette& palette = uiPalette();
    // The fan plot: x 50 to 460 - 20 + 10 - 48 wide, 70 px high, 4 px under its band at 173 + 15.
    const QRect plot(50, 192, 460 - 20 - 48, 70);
    // Each half must hold the accent colour by itself, so a line that stops midway fails.
    const QRect leftHalf(plot.left(), plot.top(), plot.width() / 2, plot.height());
    const QRect rightHalf(plot.center().x(), plot.top(), plot.width() / 2, plot.height());
    EXPECT_GT(countColour(image, leftHalf, palette.accent), 10) << "the median line";
    EXPECT_GT(countColour(image, rightHalf, palette.accent), 10);
    EXPECT_EQ(countColour(image, QRect(0, 300, 460, 80), palette.accent), 0) << "no accent in the match rows";
}

TEST_F(PatternMemoryPaintTest, AMissingPercentileLeavesTheRestOfTheFanDrawn)
{
    answered(3, linearPath(60, true));
    const QImage image = render();
    const QRect plot(50, 192, 460 - 20 - 48, 70);
    // The hole at index 30 of 60 sits at the middle. The last third starts at x 50 + 392 * 2 / 3 =
    // 311, well past it.
    const QRect pastTheHole(plot.left() + plot.width() * 2 / 3, plot.top(), plot.width() / 3, plot.height());
    EXPECT_GT(countColour(image, pastTheHole, uiPalette().accent), 10) << "the median goes on after the missing point";
}

TEST_F(PatternMemoryPaintTest, EmptyStatesDrawNoTable)
{
    struct Case {
        const char* name;
        std::function<void(PatternMemoryWindow&)> setUp;
    };
    const std::vector<Case> cases{
        {"idle", [](PatternMemoryWindow&) {}},
        {"reading", [](PatternMemoryWindow& w) { w.setQueryForTest(QStringLiteral("ES"), kPatternQueryMs); }},
        {"answered without matches",
         [](PatternMemoryWindow& w) {
             w.setQueryForTest(QStringLiteral("ES"), kPatternQueryMs);
             // The path alone could draw a fan; with no matches it must stay undrawn.
             w.onAnswer(R"({"matches":[],"path":[{"p50":1},{"p50":2}]})");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window = std::make_unique<PatternMemoryWindow>();
        window->resize(460, 420);
        c.setUp(*window);
        const QImage image = render();
        EXPECT_GT(countColour(image, QRect(20, 150, 420, 120), uiPalette().textMuted), 20) << "the sentence";
        EXPECT_EQ(countColour(image, QRect(0, 60, 460, 340), uiPalette().accent), 0) << "no section bands, no fan";
        QSignalSpy spy(window.get(), &PatternMemoryWindow::replayRequested);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(100, 310));
        EXPECT_EQ(spy.size(), 0);
    }
    // A member of the panel called repaint with other parameters would hide QWidget's, and the
    // probe would give false.
    EXPECT_TRUE(widgetRepaintReachable<PatternMemoryWindow>) << "the panel's repaint is QWidget's";
}

} // namespace
} // namespace veltrane
