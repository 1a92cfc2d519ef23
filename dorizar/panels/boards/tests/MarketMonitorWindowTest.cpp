// The market monitor against the backend stand-in: the list, session and window requests,
// the replay clock, prints, the stepper, the typed filter, failures and their retry, and
// what the board paints.
#include "panels/boards/MarketMonitorWindow.h"

#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "panels/news/tests/NewsTestSupport.h"
#include "PaintRecording.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::PaintRecord;
using testing_support::recordPaint;

const QString kMonitorTestPath = QStringLiteral("/api/panels/market-monitor");
constexpr char kTwoSessions[] = R"({"sessions":["20250102","","2025-01-01","20241231"]})";
// Five symbols, of which four become names: AAPL, AMD, MSFT and NVDA sit at 0 to 3, and a print's
// index counts in that shortened list. AMD's open of 0 means that none is known. The start is a
// string: 1735828200000000000 lies far above 2^53, where a JSON number read as a double no longer
// keeps every integer exact.
constexpr char kRecord[] =
    R"({"sessionStartNs":"1735828200000000000","durationMs":600000,"prints":9,
        "symbols":[{"s":"AAPL","open":100},{"s":""},{"s":"AMD","open":0},{"s":"MSFT","open":400},{"s":"NVDA","open":120}]})";

class MarketMonitorTest : public testing_support::StandinPanelFixture {
protected:
    void SetUp() override
    {
        StandinPanelFixture::SetUp();
        setSessionTokenSource([] { return QString(); });
    }

    void TearDown() override
    {
        // Destroyed while the base fixture is still set up; left to the member's own destructor,
        // the panel would outlive the base TearDown.
        window.reset();
        StandinPanelFixture::TearDown();
    }

    MarketMonitorWindow& make()
    {
        // A second call builds the new panel and then destroys the old one, so a reference from an
        // earlier call must not be used afterwards.
        window = std::make_unique<MarketMonitorWindow>(nullptr);
        window->setMonotonicClock([this] { return monoMs; });
        window->resize(660, 420);
        return *window;
    }

    // A panel holding kRecord, its list and session requests answered by hand.
    MarketMonitorWindow& loaded()
    {
        MarketMonitorWindow& panel = make();
        panel.onFetched(kTwoSessions);
        panel.onFetched(kRecord);
        return panel;
    }

    QStringList requests() const { return targets(kMonitorTestPath); }

    PaintRecord paint()
    {
        return recordPaint(window->size(), [&](QPainter& p, const QRect& r) { window->paintContent(p, r); });
    }

    // The text carries what was typed: the filter test sends Qt::Key_A with letters and digits
    // alike and still gets MSFT1234. sendEvent delivers at once, so the effect can be checked on
    // the next line.
    void key(int code, const QString& text)
    {
        QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier, text);
        QCoreApplication::sendEvent(window.get(), &event);
    }

    void click(const QRect& rect)
    {
        const QPointF at = rect.center();
        QMouseEvent event(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &event);
    }

    std::int64_t monoMs = 1000;
    std::unique_ptr<MarketMonitorWindow> window;
};

TEST_F(MarketMonitorTest, StandinSessionReplaysWithItsPrints)
{
    MarketMonitorWindow& panel = make();
    // monoMs stands still in this test, so a replay reading it would see no time pass. The
    // hand-driven clock is taken away to let the replay run by itself.
    panel.setMonotonicClock({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.hasSession(); }, 5000));
    EXPECT_EQ(panel.statusText(), QStringLiteral("REPLAY"));
    EXPECT_GE(panel.sessions().size(), 2);
    EXPECT_GE(panel.names().size(), 30u);
    // A new session counts as fetched up to 35 percent of its length, cut to a whole millisecond.
    EXPECT_EQ(panel.fetchedTo(), int(panel.durationMs() * 0.35));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.printsApplied() > 0; }, 5000));
    EXPECT_TRUE(paint().has(QStringLiteral("SYM")));
    const QStringList sent = requests();
    EXPECT_EQ(sent.value(0), QStringLiteral("/api/panels/market-monitor?list=1"));
    EXPECT_EQ(sent.value(1), QStringLiteral("/api/panels/market-monitor?date=%1").arg(panel.sessions().first()));
}

TEST_F(MarketMonitorTest, OnlyEightDigitDatesAreListedAndTheRecordStartsAThirdIn)
{
    MarketMonitorWindow& panel = loaded();
    EXPECT_EQ(panel.sessions(), (QStringList{"20250102", "20241231"}));
    EXPECT_EQ(panel.names().size(), 4u);
    EXPECT_EQ(panel.fetchedTo(), 210000);
    EXPECT_EQ(panel.position(), 210000);
    EXPECT_EQ(panel.sessionStartNs(), 1735828200000000000LL);
    // The nanosecond start becomes 1735828200000 ms, and the position adds 210000, which gives
    // 14:33:30 UTC. Both sides are formatted in the machine's local zone, so the check doesn't
    // depend on it.
    EXPECT_EQ(panel.clockText(),
              QDateTime::fromMSecsSinceEpoch(1735828200000LL + 210000).toString(QStringLiteral("HH:mm:ss")));
    EXPECT_TRUE(panel.clock()->isActive());
}

TEST_F(MarketMonitorTest, TicksAdvanceBySpeedAndRequestBoundedWindowsBehindThePosition)
{
    MarketMonitorWindow& panel = loaded();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !requests().isEmpty(); }, 5000));
    const qsizetype before = requests().size();
    monoMs += 100;
    panel.onTick();
    EXPECT_EQ(panel.position(), 210100);
    // Nothing has been painted yet, so the chip has no area to hit and the speed stays 1; the same
    // click after paint() sets 20.
    click(panel.speedChips()[2]);
    ASSERT_EQ(panel.speed(), 1) << "chips exist only once painted";
    paint();
    click(panel.speedChips()[2]);
    EXPECT_EQ(panel.speed(), 20);
    panel.onFetched(R"({"prints":[]})");  // the window requested by the first tick, without "to"
    EXPECT_EQ(panel.fetchedTo(), 210000);
    // 2000 ms at speed 20 are 40000 ms of session, from 210100 to 250100. The request doesn't
    // cover the whole distance: it starts at the fetched mark, 210000, and stops 20000 further on,
    // at 230000.
    monoMs += 2000;
    panel.onTick();
    EXPECT_EQ(panel.position(), 250100);
    // Each window goes out on its own connection, so they may reach the stand-in in either order.
    const auto window20x = [&] {
        for (const QString& sent : requests().mid(before)) {
            const QUrlQuery query(QUrl(sent).query());
            if (query.queryItemValue(QStringLiteral("to")) == QLatin1String("230000"))
                return query.queryItemValue(QStringLiteral("from"));
        }
        return QString();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window20x().isEmpty(); }, 5000)) << requests().join(u' ').toStdString();
    EXPECT_EQ(window20x(), QStringLiteral("210000"));
    panel.onFetched(R"({"prints":[],"to":9999999})");
    EXPECT_EQ(panel.fetchedTo(), 600000) << "never past the duration";
    monoMs += 100000;
    panel.onTick();
    EXPECT_EQ(panel.position(), 600000);
}

TEST_F(MarketMonitorTest, PrintsUpdateTheirNameAndBadOnesAreSkipped)
{
    MarketMonitorWindow& panel = loaded();
    // No time has passed, so the position stays at 210000. The tick is there to ask for a window,
    // which the body fed next then answers.
    panel.onTick();
    // After a leading value a print holds name index, price and size. Four count: two for index 0
    // and one each for 2 and 1. The others fall out for a price of 0, an index of -1 or 9 outside
    // the four names, or a missing fourth value.
    panel.onFetched(R"({"prints":[[1,0,101.25,100],[2,0,101.5,200],[3,2,99.5,1500],[4,3,0,5],[5,-1,1,1],[6,9,1,1],
                                  [7,1,2],[8,1,50,2500000]],"to":210100})");
    const MonitorName& aapl = panel.names()[0];
    EXPECT_EQ(aapl.previous, 101.25);
    EXPECT_EQ(aapl.last, 101.5);
    EXPECT_EQ(aapl.tick, 1);
    EXPECT_EQ(aapl.size, 200);
    EXPECT_EQ(aapl.printCount, 2);
    EXPECT_EQ(aapl.flashStamp, monoMs);
    EXPECT_EQ(panel.names()[1].open, 50) << "no opening price: the first print's";
    EXPECT_EQ(panel.printsApplied(), 4);

    const PaintRecord record = paint();
    EXPECT_TRUE(record.has(QStringLiteral("101.50"))) << "two decimals from 100";
    EXPECT_TRUE(record.has(QStringLiteral("99.500")));
    EXPECT_TRUE(record.has(QStringLiteral("1.5K")));
    EXPECT_TRUE(record.has(QStringLiteral("2.5M")));
    // +1.50 is AAPL at 101.50 against its open of 100. +0.00 is AMD, whose open was just taken
    // from the same print, so it shows no change and gets the muted colour.
    EXPECT_EQ(record.find(QStringLiteral("+1.50"))->pen, uiPalette().positive);
    EXPECT_EQ(record.find(QStringLiteral("+0.00"))->pen, uiPalette().textMuted);
    EXPECT_EQ(record.find(QStringLiteral("REPLAY"))->pen, uiPalette().statusOk);
    EXPECT_TRUE(record.has(QStringLiteral("2025-01-02")));
}

TEST_F(MarketMonitorTest, TypedFilterNarrowsTheBoard)
{
    MarketMonitorWindow& panel = loaded();
    for (const char* letter : {"m", "s", "f", "t", "1", "2", "3", "4", "5"})
        key(Qt::Key_A, QLatin1String(letter));
    EXPECT_EQ(panel.filter(), QStringLiteral("MSFT1234")) << "eight at most";
    key(Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(panel.filter(), QStringLiteral("MSFT1234"));
    EXPECT_TRUE(paint().has(QStringLiteral("No name on this board starts with MSFT1234 — Esc clears")));
    for (int i = 0; i < 4; ++i)
        key(Qt::Key_Backspace, QString());
    const PaintRecord record = paint();
    EXPECT_TRUE(record.has(QStringLiteral("MSFT")));
    EXPECT_FALSE(record.has(QStringLiteral("AAPL")));
    EXPECT_TRUE(record.has(QStringLiteral("FILTER MSFT")));
    key(Qt::Key_Escape, QString());
    EXPECT_TRUE(panel.filter().isEmpty());
}

TEST_F(MarketMonitorTest, StepperMovesThroughTheListInItsOrder)
{
    MarketMonitorWindow& panel = loaded();
    paint();
    click(panel.newerBox());
    EXPECT_EQ(panel.sessionIndex(), 0) << "the first listed has nothing newer";
    // Stepping drops the loaded session at once and stops the clock, so nothing is replayed while
    // the other session is on its way.
    click(panel.olderBox());
    EXPECT_EQ(panel.sessionIndex(), 1);
    EXPECT_EQ(panel.selectedDate(), QStringLiteral("20241231"));
    EXPECT_FALSE(panel.hasSession());
    EXPECT_EQ(panel.statusText(), QStringLiteral("Loading session…"));
    EXPECT_FALSE(panel.clock()->isActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests().contains(QStringLiteral("/api/panels/market-monitor?date=20241231")); },
                                5000));
}

// One failed first fetch used to leave the panel offline for good.
TEST_F(MarketMonitorTest, FailuresShowAndAnEmptyPanelRetries)
{
    // Queued before the panel is made, as its first request takes this reply. An error field in
    // valid JSON counts as a failure, and its text ends up in the notice.
    queueJson(kMonitorTestPath, R"({"error":"no tape"})");
    MarketMonitorWindow& panel = make();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.statusText() == QStringLiteral("OFFLINE"); }, 5000));
    EXPECT_TRUE(paint().has(QStringLiteral("No session tape — no tape")));
    EXPECT_EQ(panel.retryTimer()->interval(), 30000);
    testing_support::fireTimer(panel.retryTimer());
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.hasSession(); }, 5000)) << "the retry loads the stand-in's tape";
    EXPECT_EQ(panel.statusText(), QStringLiteral("REPLAY"));
    panel.onFetchFailed(QStringLiteral("timeout"));
    EXPECT_EQ(panel.statusText(), QStringLiteral("STALLED"));
    const qsizetype sent = requests().size();
    testing_support::fireTimer(panel.retryTimer());
    QTest::qWait(50);
    EXPECT_EQ(requests().size(), sent) << "a loaded session is not refetched";
}

// Why the tape is missing reads in the language shown.
TEST_F(MarketMonitorTest, AMissingTapesReasonReadsInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* runs; // as the painter records the runs of one script
    } cases[] = {{"de", "Kein Session-Tape — unlesbare Antwort"},
                 {"ja", "セッション の 歩 み 値 なし — 応答 を 読 めません"},
                 {"ar", "لا شريط للجلسة — رد غير مقروء"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        MarketMonitorWindow& panel = make();
        panel.onFetched("[]");
        const QString painted = paint().joined();
        for (const QString& run : QString::fromUtf8(c.runs).split(u' '))
            EXPECT_TRUE(painted.contains(run)) << run.toStdString() << " in " << painted.toStdString();
        EXPECT_FALSE(painted.contains(QStringLiteral("bad json"))) << painted.toStdString();
    }
}

TEST_F(MarketMonitorTest, EmptyListsAndRecords)
{
    MarketMonitorWindow& panel = make();
    panel.onFetched(R"({"sessions":["",""]})");
    EXPECT_EQ(panel.statusText(), QStringLiteral("NO SESSIONS"));
    MarketMonitorWindow& second = make();
    second.onFetched(kTwoSessions);
    second.onFetched(R"({"sessionStartNs":12,"durationMs":1000,"symbols":[]})");
    EXPECT_EQ(second.statusText(), QStringLiteral("NO SESSION"));
    EXPECT_EQ(second.sessionStartNs(), 0) << "a number is not the string form";
    EXPECT_FALSE(second.clock()->isActive());
    // An empty record leaves the panel without a session, so this failure reads OFFLINE, not
    // STALLED.
    second.onFetched("[]");
    EXPECT_EQ(second.statusText(), QStringLiteral("OFFLINE"));
    EXPECT_EQ(second.errorText(), QStringLiteral("bad json"));
}

} // namespace
} // namespace veltrane
