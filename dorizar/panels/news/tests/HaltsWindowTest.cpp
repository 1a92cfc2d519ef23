// The halts table against the backend stand-in: when it fetches, the rows and status words
// each answer leaves, what it paints where, and which presses pick a ticker.
#include "panels/news/HaltsWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "ui/UiPalette.h"

#include "NewsTestSupport.h"
#include "PaintRecording.h"

#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::PaintRecord;
using testing_support::recordPaint;

// An upper bound, not a delay: qWaitFor returns as soon as its condition holds, so the full time
// passes just when replies fail to arrive.
constexpr int kHaltsWaitMs = 5000;
const QString kHaltsPath = QStringLiteral("/api/panels/halts");
// It carries no resumption time, so its painted row holds exactly one dash.
constexpr char kOneHalt[] =
    R"({"halts":[{"symbol":"AAPL","reason":"News pending","kind":"NEWS","halt_time":"09:41:02"}]})";

// Two routes lead into the window. Queued answers travel through its own fetcher and are awaited
// on the spies; direct calls to onFetched() or onFetchFailed() take effect at once and add nothing
// to the spies.
class HaltsWindowTest : public testing_support::StandinPanelFixture {
protected:
    // The window is destroyed first, and its child fetcher with it, while what the base class set
    // up still stands. The raw fetcher pointer is not usable after this.
    void TearDown() override
    {
        window.reset();
        StandinPanelFixture::TearDown();
    }

    // Call it before any other helper, since they all use the pointers it fills. The spies attach
    // before the window is shown because the first show starts a fetch, and a signal sent before a
    // spy exists is not counted.
    HaltsWindow& make()
    {
        window = std::make_unique<HaltsWindow>();
        fetcher = window->findChild<PanelDataFetcher*>();
        answers = std::make_unique<QSignalSpy>(fetcher, &PanelDataFetcher::fetched);
        failures = std::make_unique<QSignalSpy>(fetcher, &PanelDataFetcher::failed);
        return *window;
    }

    // Shown at 360 x 220 with one answer taken in.
    void showAndAnswer(const QByteArray& body, int status = 200)
    {
        // The answer has to be queued before show(), which starts the request that takes it.
        queueJson(kHaltsPath, body, status);
        window->resize(HaltsWindow::kMinimumWidth, HaltsWindow::kMinimumHeight);
        window->show();
        // It waits for the first reply since make(), so this helper suits a test's first fetch. A
        // failed ASSERT here leaves the helper, not the calling test.
        ASSERT_TRUE(waitForReplies(1));
    }

    // Requests the fetcher has under way; a fetch starts its request before it returns.
    qsizetype requestsUnderWay() const { return fetcher->findChildren<QNetworkReply*>().size(); }

    // The count is a running total since make(), successes and failures together, so a second
    // fetch waits for 2. Counting failures ends the wait early when a request fails.
    bool waitForReplies(qsizetype count) const
    {
        return QTest::qWaitFor([&] { return answers->size() + failures->size() >= count; }, kHaltsWaitMs);
    }

    // Painting goes straight to paintContent() with a recording painter, so a window that was
    // never shown can be checked too.
    PaintRecord paint(QSize size = {HaltsWindow::kMinimumWidth, HaltsWindow::kMinimumHeight})
    {
        return recordPaint(size, [&](QPainter& p, const QRect& r) { window->paintContent(p, r); });
    }

    std::unique_ptr<HaltsWindow> window;
    PanelDataFetcher* fetcher = nullptr;
    std::unique_ptr<QSignalSpy> answers;
    std::unique_ptr<QSignalSpy> failures;
};

TEST_F(HaltsWindowTest, FetchesOnFirstShowThenOnTheTimerOnlyWhileVisible)
{
    make();
    EXPECT_EQ(window->refreshTimer()->interval(), 30000);
    EXPECT_TRUE(window->refreshTimer()->isActive());
    window->refresh();  // the timer firing while hidden
    // A fetch would have started its request before refresh() returned, so this check needs no
    // wait.
    EXPECT_EQ(requestsUnderWay(), 0);

    showAndAnswer(kOneHalt);
    EXPECT_EQ(targets(kHaltsPath), QStringList{kHaltsPath});
    EXPECT_EQ(window->statusText(), QStringLiteral("LIVE"));

    queueJson(kHaltsPath, kOneHalt);
    testing_support::fireTimer(window->refreshTimer());
    ASSERT_TRUE(waitForReplies(2));
    EXPECT_EQ(targets(kHaltsPath).size(), 2);

    window->hide();
    // A reply that has finished but is not yet deleted is still a child of the fetcher, so the
    // test compares with this count instead of with zero.
    const qsizetype underWay = requestsUnderWay();
    testing_support::fireTimer(window->refreshTimer());
    EXPECT_EQ(requestsUnderWay(), underWay) << "no request while hidden";
    EXPECT_EQ(targets(kHaltsPath).size(), 2);
}

TEST_F(HaltsWindowTest, ALiveRowShowsItsTimesAndTheReasonInTheKindsColour)
{
    make();
    showAndAnswer(kOneHalt);
    const PaintRecord picture = paint();
    // This check is fatal because the next line dereferences what find() returns.
    ASSERT_TRUE(picture.has(QStringLiteral("LIVE")));
    EXPECT_EQ(picture.find(QStringLiteral("LIVE"))->pen, uiPalette().statusOk);
    EXPECT_TRUE(picture.has(QStringLiteral("09:41:02")));
    EXPECT_TRUE(picture.has(QStringLiteral("AAPL")));
    EXPECT_EQ(picture.count(QStringLiteral("—")), 1);  // no resumption
    ASSERT_TRUE(picture.has(QStringLiteral("News pending")));
    EXPECT_EQ(picture.find(QStringLiteral("News pending"))->pen, uiPalette().positive);
}

TEST_F(HaltsWindowTest, ReasonColourFollowsTheExactKind)
{
    // Each case names a palette member, read when the colour is checked. The match is
    // case-sensitive: "VOL" gets the accent, while "vol" falls to the muted colour like the empty
    // and unlisted kinds.
    const struct {
        const char* kind;
        QColor UiPalette::*colour;
    } cases[] = {{"VOL", &UiPalette::accent},    {"vol", &UiPalette::textMuted}, {"NEWS", &UiPalette::positive},
                 {"REG", &UiPalette::negative},  {"MKT", &UiPalette::negative},  {"", &UiPalette::textMuted},
                 {"LUDP", &UiPalette::textMuted}};
    make();
    window->resize(HaltsWindow::kMinimumWidth, HaltsWindow::kMinimumHeight);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        window->onFetched(QStringLiteral(R"({"halts":[{"symbol":"X","reason":"why","kind":"%1"}]})")
                              .arg(QLatin1String(c.kind))
                              .toUtf8());
        const PaintRecord picture = paint();
        ASSERT_TRUE(picture.has(QStringLiteral("why")));
        EXPECT_EQ(picture.find(QStringLiteral("why"))->pen, uiPalette().*c.colour);
    }
}

TEST_F(HaltsWindowTest, APressOnADrawnRowPicksItsTickerOnceTheGapAboveIsDead)
{
    make();
    showAndAnswer(kOneHalt);
    // repaint() paints before it returns, so the row is drawn by the time the presses below look
    // for it.
    window->repaint();
    QSignalSpy picks(window.get(), &HaltsWindow::symbolActivated);
    // The single row spans y 48 to 66: 46 falls in the gap above it, 50 inside it, and 80 further
    // down is past its end.
    QTest::mousePress(window.get(), Qt::LeftButton, {}, QPoint(20, 46));
    EXPECT_EQ(picks.size(), 0);
    QTest::mousePress(window.get(), Qt::LeftButton, {}, QPoint(20, 50));
    ASSERT_EQ(picks.size(), 1);
    EXPECT_EQ(picks.at(0).at(0).toString(), QStringLiteral("AAPL"));
    QTest::mousePress(window.get(), Qt::RightButton, {}, QPoint(20, 80));  // below the last row
    EXPECT_EQ(picks.size(), 1);
}

TEST_F(HaltsWindowTest, At220PixelsNineRowsAreDrawnAndHitTestable)
{
    make();
    QString body = QStringLiteral(R"({"halts":[)");
    // The comma goes before every element but the first, which keeps the array valid JSON.
    for (int i = 0; i < 12; ++i)
        body += QStringLiteral(R"(%1{"symbol":"S%2"})").arg(i ? QStringLiteral(",") : QString()).arg(i);
    body += QStringLiteral("]}");
    window->onFetched(body.toUtf8());
    const PaintRecord picture = paint();
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(picture.has(QStringLiteral("S%1").arg(i))) << i;
    EXPECT_FALSE(picture.has(QStringLiteral("S9")));
    // paint() has to come first, as the hit list is compared with the rows just drawn.
    ASSERT_EQ(window->rowHits().size(), 9u);
    // Rows are 19 pixels high and start at y 48, so the ninth starts at 48 + 8 * 19 = 200 and ends
    // within 220. A tenth would start at 219 and run past the bottom. The width is 360 less 10 on
    // either side.
    EXPECT_EQ(window->rowHits().back().rect, QRect(10, 200, 340, 19));
}

TEST_F(HaltsWindowTest, StatusWordsForEmptyFailedAndUnreadableAnswers)
{
    make();
    // An empty list: its own words in the header and the centre.
    showAndAnswer(R"({"halts":[]})");
    PaintRecord picture = paint();
    ASSERT_TRUE(picture.has(QStringLiteral("NO HALTS")));
    EXPECT_EQ(picture.find(QStringLiteral("NO HALTS"))->pen, uiPalette().textMuted);
    EXPECT_TRUE(picture.has(QStringLiteral("No active halts")));

    // No rows are held at this point, so an unreadable body reads as OFFLINE; with rows held the
    // same header would say STALE. "[1]" is valid JSON but its root is not an object.
    const struct {
        const char* name;
        const char* body;
        const char* status;
    } unreadable[] = {{"array", "[1]", "OFFLINE — bad json"}, {"not json", "halts:", "OFFLINE — bad json"}};
    for (const auto& c : unreadable) {
        SCOPED_TRACE(c.name);
        window->onFetched(c.body);
        EXPECT_EQ(window->statusText(), QString::fromUtf8(c.status));
        picture = paint();
        EXPECT_EQ(picture.count(QString::fromUtf8(c.status)), 2);  // header and centre
    }

    // Rows held: a failure is stale and keeps them.
    window->onFetched(kOneHalt);
    queueJson(kHaltsPath, R"({"error":"gone"})", 404);
    window->refresh();
    // The two replies are the empty list and this 404; the bodies handed to onFetched() in between
    // do not count.
    ASSERT_TRUE(waitForReplies(2));
    EXPECT_TRUE(window->statusText().startsWith(QStringLiteral("STALE — ")));
    ASSERT_EQ(window->rows().size(), 1u);
    picture = paint();
    EXPECT_TRUE(picture.has(QStringLiteral("AAPL")));
}

TEST_F(HaltsWindowTest, AFailureBeforeAnyRowsIsOfflineInHeaderAndCentre)
{
    make();
    // No request is needed: the text passed in is appended to the status word as it stands.
    window->onFetchFailed(QStringLiteral("Connection refused"));
    const PaintRecord picture = paint();
    EXPECT_EQ(picture.count(QStringLiteral("OFFLINE — Connection refused")), 2);
}

TEST_F(HaltsWindowTest, ElementsWithoutAStringSymbolAreDropped)
{
    make();
    // In turn: symbol missing, symbol a number, element not an object, symbol empty. Just the last
    // element is kept, and the bad ones do not spoil the rest of the answer.
    window->onFetched(R"({"halts":[{"reason":"no symbol"},{"symbol":7},"AAPL",{"symbol":""},{"symbol":"MSFT"}]})");
    ASSERT_EQ(window->rows().size(), 1u);
    EXPECT_EQ(window->rows()[0].symbol, QStringLiteral("MSFT"));
    const PaintRecord picture = paint();
    EXPECT_EQ(picture.count(QStringLiteral("—")), 2);  // both time columns
    // An object without a "halts" list counts as an empty answer, not an unreadable one, so it
    // clears the held row.
    window->onFetched(R"({"other":1})");
    EXPECT_TRUE(window->rows().empty());
    EXPECT_EQ(window->statusText(), QStringLiteral("NO HALTS"));
}

} // namespace
} // namespace veltrane
