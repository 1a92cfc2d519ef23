// The sector rotation panel against the backend stand-in over a real socket: when it asks,
// how it reads and orders the answer, its entry and reorder animations and what it paints.
#include "panels/sectors/SectorRotationWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "ui/UiPalette.h"

#include "PaintRecording.h"
#include "SectorsTestSupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace veltrane {
namespace {

using testing_support::PaintRecord;

// Used both to script replies and to count requests, so the two can't drift apart.
const QString kRotationRoute = QStringLiteral("/api/panels/sector-rotation");

// The other figures are derived from rs, so one number sets the whole row. An rs of 10 gives
// changes of 1, 2, 11, 20 and 30 percent and a three-month strength of 20.
QJsonObject rotationFund(const char* ticker, double rs, bool cyclical, const char* name = "Fund")
{
    return {{"ticker", ticker}, {"name", name},           {"cyclical", cyclical},     {"change_1d_pct", rs / 10},
            {"change_5d_pct", rs / 5}, {"change_1mo_pct", rs + 1}, {"change_3mo_pct", rs * 2}, {"change_6mo_pct", rs * 3},
            {"rs_1mo_vs_spy", rs},     {"rs_3mo_vs_spy", rs * 2}};
}

// The defaults describe a normal live answer. Tests pass another regime or state only where that
// is the point.
QJsonObject rotationAnswer(const QJsonArray& sectors, const char* regime = "RISK-ON", const char* state = "live")
{
    return {{"sectors", sectors}, {"regime", regime}, {"spy_change_1mo_pct", 1.25}, {"data_state", state}};
}

// Eleven funds, six cyclical; `swap` exchanges the strengths of the two strongest cyclicals.
QJsonArray elevenFunds(bool swap = false, double bump = 0.0)
{
    // The tickers are listed from strongest to weakest, and the first six get the cyclical flag.
    // The position decides it here, so XLE is not cyclical in this set although another test marks
    // it so.
    const char* tickers[] = {"XLK", "XLY", "XLF", "XLI", "XLC", "XLB", "XLV", "XLP", "XLU", "XLRE", "XLE"};
    QJsonArray funds;
    for (int i = 0; i < 11; ++i) {
        // Strengths run from 10 down to 0. A bump raises all of them alike and so leaves the order
        // unchanged, while swap gives XLK 9 and XLY 10.
        double rs = 10.0 - i + bump;
        if (swap && i < 2)
            rs = 10.0 - (1 - i) + bump;
        funds.append(rotationFund(tickers[i], rs, i < 6));
    }
    return funds;
}

// Recognises a row by its background: 10 pixels of margin on either side and 21 high. These
// numbers mirror the panel's layout, so a change there makes the count drop to 0 without any row
// being lost.
int rowBackgrounds(const PaintRecord& record, int width)
{
    int count = 0;
    for (const auto& shape : record.rects)
        count += (shape.rect.left() == 10 && shape.rect.width() == width - 20 && shape.rect.height() == 21) ? 1 : 0;
    return count;
}

// The window and its spies are members, so a test can send several answers to one panel and look
// at its animation and painting in between.
class SectorRotationWindowTest : public testing_support::StandinPanelFixture {
protected:
    void TearDown() override
    {
        // The window goes first, while the backend it talks to is still there.
        window.reset();
        StandinPanelFixture::TearDown();
    }

    // Returns a panel that is still hidden and so has not asked yet, which leaves time to attach
    // the spies. A missing fetcher is only reported by EXPECT, because ASSERT can't be used in a
    // function that returns a value.
    SectorRotationWindow& makeWindow()
    {
        window = std::make_unique<SectorRotationWindow>(nullptr);
        window->resize(900, 600);
        fetcher = window->findChild<PanelDataFetcher*>();
        EXPECT_NE(fetcher, nullptr);
        answers = std::make_unique<QSignalSpy>(fetcher, &PanelDataFetcher::fetched);
        failures = std::make_unique<QSignalSpy>(fetcher, &PanelDataFetcher::failed);
        return *window;
    }

    // Shows the panel (which asks at once) and waits for the scripted answer to arrive.
    void showAndAnswer(const standin::HttpReply& reply)
    {
        backend->queueReply(kRotationRoute, reply);
        // The spies live as long as the window and keep earlier signals, so the wait is for
        // growth: after one answer it waits for a total of two.
        const qsizetype before = answers->size() + failures->size();
        if (window->isVisible())
            window->refresh();
        else
            window->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers->size() + failures->size() > before; }, 5000));
    }

    void answer(const QJsonObject& body) { showAndAnswer(standin::HttpReply::json(200, body)); }

    PaintRecord paintAt(QSize size) const
    {
        // Calls paintContent() directly with a size of the test's choice, so the picture doesn't
        // depend on the size of the widget.
        return testing_support::recordPaint(size, [this](QPainter& p, const QRect& r) { window->paintContent(p, r); });
    }

    std::unique_ptr<SectorRotationWindow> window;
    // Belongs to the window, so it must not be used after the window is reset.
    PanelDataFetcher* fetcher = nullptr;
    std::unique_ptr<QSignalSpy> answers;
    std::unique_ptr<QSignalSpy> failures;
};

TEST_F(SectorRotationWindowTest, AsksOnShowAndEveryMinuteOnlyWhileVisible)
{
    SectorRotationWindow& panel = makeWindow();
    EXPECT_EQ(panel.statusText(), QStringLiteral("Connecting…"));
    ASSERT_NE(panel.refreshTimer(), nullptr);
    EXPECT_EQ(panel.refreshTimer()->interval(), 60000);
    // The timer already runs while the panel is hidden, so holding back requests is up to the
    // handling of each tick.
    EXPECT_TRUE(panel.refreshTimer()->isActive());

    // A tick before the first show must send nothing. If it did, the total at the end would be
    // four.
    QMetaObject::invokeMethod(panel.refreshTimer(), "timeout");
    panel.show();
    ASSERT_TRUE(waitForRequests(kRotationRoute, 1));
    // At 9 seconds a stuck request is given up well before the next tick, which comes after 60.
    EXPECT_EQ(fetcher->transferTimeoutMs(), 9000);
    EXPECT_EQ(backend->recorder().requests(kRotationRoute).first().target, QByteArray("/api/panels/sector-rotation"));

    QMetaObject::invokeMethod(panel.refreshTimer(), "timeout");
    ASSERT_TRUE(waitForRequests(kRotationRoute, 2));

    panel.hide();
    QMetaObject::invokeMethod(panel.refreshTimer(), "timeout");
    // The next show asks once more; a request from the hidden tick would make it three.
    panel.show();
    ASSERT_TRUE(waitForRequests(kRotationRoute, 3));
    QTest::qWait(0);
    // The three are the first show, the tick while visible and the second show. Neither of the two
    // hidden ticks adds one.
    EXPECT_EQ(requestCount(kRotationRoute), 3);
}

TEST_F(SectorRotationWindowTest, ReadsRowsStrongestFirstCyclicalsAboveDefensives)
{
    SectorRotationWindow& panel = makeWindow();
    // Without its strength field XLU is ranked as if it were 0, between XLV at 1 and XLP at -2.
    QJsonObject noRs = rotationFund("XLU", 0.0, false);
    noRs.remove(QStringLiteral("rs_1mo_vs_spy"));
    // The fund with the empty ticker has the highest strength, so it would lead both lists if it
    // were not dropped.
    answer(rotationAnswer(QJsonArray{rotationFund("XLP", -2.0, false), rotationFund("XLK", 3.0, true), noRs,
                                     rotationFund("", 99.0, true), rotationFund("XLE", -4.0, true),
                                     rotationFund("XLV", 1.0, false)},
                          "", "NO_DATA"));

    QStringList rowTickers;
    for (const auto& sector : panel.sectors())
        rowTickers.append(sector.ticker);
    EXPECT_EQ(rowTickers, (QStringList{"XLK", "XLV", "XLU", "XLP", "XLE"}));
    // sectors() is ordered by strength alone, while the drawing order puts the cyclicals first and
    // ranks within each group. XLE is weakest overall but comes second here.
    EXPECT_EQ(panel.tickerOrder(), (QStringList{"XLK", "XLE", "XLV", "XLU", "XLP"}));
    // The upper-case NO_DATA doesn't count as the no-data state, so an answer with rows is live.
    EXPECT_EQ(panel.statusText(), QStringLiteral("LIVE"));

    // Jumps to the end of the entry animation, because rows that are not yet revealed would be
    // missing from the picture.
    panel.setAnimT(1.0);
    const PaintRecord record = paintAt(QSize(900, 600));
    const auto* cyclicals = record.find(QStringLiteral("CYCLICALS"));
    const auto* defensives = record.find(QStringLiteral("DEFENSIVES"));
    ASSERT_NE(cyclicals, nullptr);
    ASSERT_NE(defensives, nullptr);
    EXPECT_LT(cyclicals->at.y(), defensives->at.y());
    // The empty regime is painted as a dash.
    EXPECT_TRUE(record.hasContaining(QStringLiteral("· — ·")));

    // The lower-case state is honoured even though this answer brings eleven rows.
    answer(rotationAnswer(elevenFunds(), "RISK-ON", "no_data"));
    EXPECT_EQ(panel.statusText(), QStringLiteral("NO DATA"));
}

TEST_F(SectorRotationWindowTest, FirstAnswerRevealsRowsOneAfterAnother)
{
    SectorRotationWindow& panel = makeWindow();
    answer(rotationAnswer(elevenFunds()));
    // Mode 1 is the entry animation, which the first answer with rows starts.
    EXPECT_EQ(panel.animationMode(), 1);
    EXPECT_DOUBLE_EQ(panel.animationDurationMs(), 1140.0);
    EXPECT_TRUE(panel.animationRunning());

    // setAnimT() takes a fraction of the duration, so this is the picture at 300 ms. It also stops
    // the animation, which keeps the clock from moving on between the checks. Four rows have
    // appeared: XLK is the first, and XLB, the sixth, is still to come.
    panel.setAnimT(300.0 / 1140.0);
    EXPECT_FALSE(panel.animationRunning());
    const PaintRecord early = paintAt(QSize(900, 600));
    EXPECT_EQ(rowBackgrounds(early, 900), 4);
    EXPECT_TRUE(early.hasContaining(QStringLiteral("XLK")));
    EXPECT_FALSE(early.hasContaining(QStringLiteral("XLB")));
    // Ellipses are drawn only while rows are coming in. In the finished picture each row has a dot
    // character instead.
    EXPECT_FALSE(early.ellipses.empty());

    panel.setAnimT(0.5);
    EXPECT_DOUBLE_EQ(panel.animationProgress(), 0.5);
    EXPECT_FALSE(panel.animationRunning());
    const PaintRecord half = paintAt(QSize(900, 600));
    EXPECT_GT(rowBackgrounds(half, 900), 4);
    EXPECT_LT(rowBackgrounds(half, 900), 11);

    // A value above 1 is limited to 1, which gives the final picture.
    panel.setAnimT(2.0);
    EXPECT_DOUBLE_EQ(panel.animationProgress(), 1.0);
    const PaintRecord done = paintAt(QSize(900, 600));
    EXPECT_EQ(rowBackgrounds(done, 900), 11);
    EXPECT_TRUE(done.ellipses.empty());
    EXPECT_EQ(done.count(QStringLiteral("●")), 11);
}

TEST_F(SectorRotationWindowTest, OnlyAChangedOrderSlidesTheRows)
{
    SectorRotationWindow& panel = makeWindow();
    answer(rotationAnswer(elevenFunds()));
    panel.setAnimT(1.0);

    // All strengths rise by 0.5, so the order stays the same. The new figures are taken over, but
    // the finished entry animation is left as it was.
    answer(rotationAnswer(elevenFunds(false, 0.5)));
    EXPECT_DOUBLE_EQ(panel.sectors().front().rs1mo, 10.5);
    EXPECT_EQ(panel.animationMode(), 1);
    EXPECT_DOUBLE_EQ(panel.animationProgress(), 1.0);
    EXPECT_FALSE(panel.animationRunning());

    answer(rotationAnswer(elevenFunds(true)));
    EXPECT_EQ(panel.tickerOrder().mid(0, 2), (QStringList{"XLY", "XLK"}));
    // Mode 2 is the slide between two orders, with a shorter duration than the entry.
    EXPECT_EQ(panel.animationMode(), 2);
    EXPECT_DOUBLE_EQ(panel.animationDurationMs(), 620.0);
    EXPECT_TRUE(panel.animationRunning());

    // At the start each swapped row is drawn one row away from its new place.
    panel.setAnimT(0.0);
    const PaintRecord start = paintAt(QSize(900, 600));
    const auto* xly = start.find(QStringLiteral("XLY  Fund"));
    const auto* xlk = start.find(QStringLiteral("XLK  Fund"));
    ASSERT_NE(xly, nullptr);
    ASSERT_NE(xlk, nullptr);
    // XLY still stands below XLK here, although it is already first in the new order. The distance
    // is one row height, the 21 that rowBackgrounds() looks for.
    EXPECT_NEAR(xly->at.y() - xlk->at.y(), 21.0, 0.01);
    panel.setAnimT(1.0);
    const PaintRecord end = paintAt(QSize(900, 600));
    EXPECT_NEAR(end.find(QStringLiteral("XLK  Fund"))->at.y() - end.find(QStringLiteral("XLY  Fund"))->at.y(),
                21.0, 0.01);
}

TEST_F(SectorRotationWindowTest, AnEmptyAnswerKeepsTheOrderSoTheNextStartsNoEntry)
{
    SectorRotationWindow& panel = makeWindow();
    answer(rotationAnswer(elevenFunds()));
    panel.setAnimT(1.0);

    // The rows are cleared, but the order last drawn is remembered for comparison with the next
    // answer.
    answer(rotationAnswer(QJsonArray{}));
    EXPECT_EQ(panel.statusText(), QStringLiteral("NO DATA"));
    EXPECT_TRUE(panel.sectors().empty());
    EXPECT_TRUE(paintAt(QSize(900, 600)).has(QStringLiteral("Awaiting sector rotation data…")));

    answer(rotationAnswer(elevenFunds()));
    // Mode 1 at full progress is what the very first answer left behind. The order that returns
    // equals the remembered one, so neither an entry nor a slide begins.
    EXPECT_EQ(panel.animationMode(), 1);
    EXPECT_DOUBLE_EQ(panel.animationProgress(), 1.0);
    EXPECT_FALSE(panel.animationRunning());
}

TEST_F(SectorRotationWindowTest, AShortPanelDrawsOnlyTheRowsThatFit)
{
    SectorRotationWindow& panel = makeWindow();
    answer(rotationAnswer(elevenFunds()));
    panel.setAnimT(1.0);
    // The height of 150 has room for the column heads, the first band and three rows. Drawing
    // stops there, so the second band's title doesn't appear either.
    const PaintRecord record = paintAt(QSize(760, 150));
    EXPECT_TRUE(record.has(QStringLiteral("CYCLICALS")));
    EXPECT_TRUE(record.has(QStringLiteral("RS 1M")));
    EXPECT_FALSE(record.has(QStringLiteral("DEFENSIVES")));
    EXPECT_EQ(rowBackgrounds(record, 760), 3);
}

TEST_F(SectorRotationWindowTest, FailuresKeepRowsAndSayWhy)
{
    SectorRotationWindow& panel = makeWindow();
    // Valid JSON, but an array where an object is needed, so it is reported as bad. No rows have
    // arrived yet, which makes the status offline.
    showAndAnswer(testing_support::rawJsonReply("[1]"));
    EXPECT_EQ(panel.statusText(), QStringLiteral("OFFLINE — bad json"));
    const PaintRecord offline = paintAt(QSize(900, 600));
    // The reason is painted in at least two places while there are no rows.
    EXPECT_GE(offline.count(QStringLiteral("OFFLINE — bad json")), 2);

    answer(rotationAnswer(elevenFunds()));
    // After a good answer the same kind of failure reads as stale, and the eleven rows stay.
    showAndAnswer(standin::HttpReply::error(404, QStringLiteral("gone")));
    EXPECT_TRUE(panel.statusText().startsWith(QStringLiteral("STALE — ")));
    EXPECT_EQ(panel.sectors().size(), 11u);
    // The good answer started the entry animation, so it is brought to its end before painting.
    panel.setAnimT(1.0);
    EXPECT_TRUE(paintAt(QSize(900, 600)).has(QStringLiteral("STALE")));
}

} // namespace
} // namespace veltrane
