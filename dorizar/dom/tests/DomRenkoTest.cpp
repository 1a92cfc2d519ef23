// Renko bricks of the footprint column: the brick size setting, the backend's answer,
// its failures and the bricks continued from live prints.
#include "DomTestSupport.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace veltrane::testing_support {
namespace {

// In seconds, as the bricks' times are; the clock and lastBrickMs count milliseconds, hence the
// factors of 1000.
constexpr int64_t kBrickTimeS = 1'750'000'000;

// The time travels as a JSON number; a double holds whole seconds of this size exactly.
QJsonObject brickJson(int64_t timeS, double open, double close, const QJsonArray& levels = {})
{
    return {{"time", double(timeS)}, {"open", open}, {"close", close}, {"levels", levels}};
}

QByteArray brickAnswer(const QJsonArray& ohlc, bool delayed = false, double brick = 1)
{
    return QJsonDocument(QJsonObject{{"bar_brick", brick}, {"delayed", delayed}, {"ohlc", ohlc}}).toJson();
}

// Tests the bricks through a whole ladder window, from the setting and the backend's answer to the
// list for display. Payloads are set directly, so no test has to wait for a fetch.
class DomRenkoTest : public DomFixture {
protected:
    // A ladder on bricks of one point whose backend's last brick closed at 4500 at kBrickTimeS.
    std::unique_ptr<DomV2Window> ladderAfterBrickAt4500()
    {
        auto window = makeWindow();
        window->setFootprintBrick(1);
        window->setRenkoPayload(brickAnswer({brickJson(kBrickTimeS, 4499, 4500)}));
        return window;
    }
    // The trade carries no time of its own, so the clock is moved first: a brick closed by this
    // print is dated by it.
    static void print(DomV2Window& window, int64_t afterS, double price, double size, bool buy)
    {
        setDepthClockMs((kBrickTimeS + afterS) * 1000);
        window.ingestTrade(QStringLiteral("ES"), price, size, buy);
    }
};

TEST_F(DomRenkoTest, BrickSizeIsOneTwoOrFourStoredPerSymbolAndDrivesTheRefresh)
{
    auto window = makeWindow();
    // The call returns the size it replaces: 0 here, then 2 on the next call.
    EXPECT_EQ(window->setFootprintBrick(2), 0);
    EXPECT_EQ(stored(QStringLiteral("dom/fp_brick/ES")).toDouble(), 2);
    EXPECT_EQ(window->renkoStatusText(), QStringLiteral("loading"));
    EXPECT_TRUE(window->parts().renkoRefresh.running());

    // Three is not on the menu, so it turns the bricks off: 0 is stored, the status is cleared and
    // the running refresh stops.
    EXPECT_EQ(window->setFootprintBrick(3), 2);
    EXPECT_EQ(window->parts().settings.fpBrick, 0);
    EXPECT_EQ(stored(QStringLiteral("dom/fp_brick/ES")).toDouble(), 0);
    EXPECT_TRUE(window->renkoStatusText().isEmpty());
    EXPECT_FALSE(window->parts().renkoRefresh.running());
}

TEST_F(DomRenkoTest, AStoredBrickIsReappliedOnceTheEventLoopRunsAndOthersAreIgnored)
{
    struct Case {
        double stored;
        double applied;
    };
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{4, 4}, Case{3, 0}, Case{0.5, 0}}) {
        SCOPED_TRACE(c.stored);
        // The value is stored before the window is made, so the window finds it as a setting left
        // by an earlier session.
        store(QStringLiteral("dom/fp_brick/ES"), c.stored);
        auto window = makeWindow();
        EXPECT_FALSE(window->parts().renkoRefresh.running()) << "nothing runs before the event loop turns";
        // Reapplying is deferred to the event loop; this turn carries it out. For 3 and 0.5 the
        // setting stays 0 and no refresh starts.
        QCoreApplication::processEvents();
        EXPECT_EQ(window->parts().settings.fpBrick, c.applied);
        EXPECT_EQ(window->parts().renkoRefresh.running(), c.applied > 0);
    }
}

TEST_F(DomRenkoTest, BackendBricksCarryTheirLevelsAndOnlyTheLastFortyStay)
{
    auto window = makeWindow();
    window->setFootprintBrick(1);
    QJsonArray ohlc;
    // Fifty-five bricks are fifteen too many, so the oldest one kept is number 15.
    for (int i = 0; i < 55; ++i)
        ohlc.append(brickJson(kBrickTimeS + i, 4500 + i, 4501 + i));
    // The newest brick's volume: a tie between two prices goes to the lower one; the level
    // below the open widens the brick.
    ohlc[54] = brickJson(kBrickTimeS + 54, 4554, 4555,
                         {QJsonObject{{"p", 4555.0}, {"bv", 3}, {"sv", 2}}, QJsonObject{{"p", 4553.5}, {"bv", 1}, {"sv", 4}},
                          QJsonObject{{"p", 0}, {"bv", 99}, {"sv", 0}}});
    window->setRenkoPayload(brickAnswer(ohlc));

    const std::vector<FootprintBar> bricks = window->renkoBricks();
    ASSERT_EQ(bricks.size(), 40u);
    EXPECT_EQ(bricks.front().timeKey, kBrickTimeS + 15);
    const FootprintBar& last = bricks.back();
    // The level priced 0 is dropped. Its volume of 99 would otherwise beat the two real levels,
    // which hold 5 each, and take the point of control.
    EXPECT_EQ(last.levels.size(), 2);
    // Levels are keyed by price in ticks: 4553.5 / 0.25 is 18214.
    EXPECT_EQ(last.pocKey, std::llround(4553.5 / 0.25));
    EXPECT_EQ(last.low, 4553.5);
    EXPECT_EQ(last.high, 4555);
    // The flag marks a brick still forming, and the backend's last brick is closed.
    EXPECT_FALSE(last.flag);
    EXPECT_EQ(window->parts().renko.lastBrickMs(), (kBrickTimeS + 54) * 1000);
    EXPECT_EQ(window->parts().renko.lastBrickClose(), 4555);
    EXPECT_TRUE(window->renkoStatusText().isEmpty());
}

TEST_F(DomRenkoTest, AnswersThatCarryNoBricks)
{
    struct Case {
        const char* name;
        QByteArray body;
        QString status;
    };
    // An empty list is a valid answer and gets its own status. The other three are refused and,
    // with nothing on show, read as unavailable.
    const Case cases[] = {
        {"empty ohlc", brickAnswer({}), QStringLiteral("no bricks yet")},
        {"not json", QByteArrayLiteral("<html>"), QStringLiteral("unavailable")},
        {"no brick size", QByteArrayLiteral("{\"bar_brick\":0,\"ohlc\":[]}"), QStringLiteral("unavailable")},
        {"ohlc not a list", QByteArrayLiteral("{\"bar_brick\":1,\"ohlc\":{}}"), QStringLiteral("unavailable")},
    };
    for (const Case& c : cases) {
        // A new window for each case, because a refused answer leaves earlier bricks and their
        // empty status in place.
        auto window = makeWindow();
        window->setFootprintBrick(1);
        window->setRenkoPayload(c.body);
        EXPECT_EQ(window->renkoStatusText(), c.status) << c.name;
        EXPECT_TRUE(window->renkoBricks().empty()) << c.name;
    }

    // A failed answer later keeps the bricks already shown.
    auto window = ladderAfterBrickAt4500();
    window->setRenkoPayload(QByteArrayLiteral("<html>"));
    EXPECT_EQ(window->renkoBricks().size(), 1u);
    EXPECT_TRUE(window->renkoStatusText().isEmpty());
}

TEST_F(DomRenkoTest, ALoadedPayloadSwitchesTheColumnToBricksThatLivePrintsContinue)
{
    auto window = makeWindow();
    ASSERT_EQ(window->parts().settings.fpBrick, 0);
    // With no brick size set, the window takes the answer's own bar_brick of 1 as its setting.
    window->setRenkoPayload(brickAnswer({brickJson(kBrickTimeS, 4499, 4500)}));
    EXPECT_EQ(window->parts().settings.fpBrick, 1);
    EXPECT_FALSE(window->parts().renkoRefresh.running()) << "a loaded payload starts no fetch";
    // Half a point above the last close completes no brick of one point, so the print shows as a
    // forming brick after the backend's one.
    print(*window, 5, 4500.5, 3, true);
    const std::vector<FootprintBar> bricks = window->renkoBricks();
    ASSERT_EQ(bricks.size(), 2u);
    EXPECT_TRUE(bricks.back().flag);

    // An answer that names no brick size of the menu leaves the column as it was.
    auto other = makeWindow();
    other->setRenkoPayload(QByteArrayLiteral("<html>"));
    EXPECT_EQ(other->parts().settings.fpBrick, 0);
}

TEST_F(DomRenkoTest, LivePrintsContinueTheBricksFromTheLastClose)
{
    auto window = ladderAfterBrickAt4500();
    // A jump of two points closes two bricks at once, 4500 to 4501 and 4501 to 4502. With the
    // backend's brick that makes three, and nothing is left forming.
    print(*window, 2, 4502.0, 3, true);
    std::vector<FootprintBar> bricks = window->renkoBricks();
    ASSERT_EQ(bricks.size(), 3u);
    EXPECT_EQ(bricks[1].low, 4500);
    EXPECT_EQ(bricks[1].high, 4502) << "widened to the print's level";
    EXPECT_EQ(bricks[1].levels.value(std::llround(4502.0 / 0.25)).buy, 3) << "the first brick carries the volume";
    EXPECT_EQ(bricks[2].low, 4501);
    EXPECT_EQ(bricks[2].high, 4502);
    EXPECT_TRUE(bricks[2].levels.isEmpty());
    EXPECT_EQ(bricks[2].timeKey, kBrickTimeS + 2);

    // The last close is now 4502, and half a point down closes nothing, so a fourth, forming brick
    // appears. Its high is the printed 4501.5 and not the 4502 it starts from.
    print(*window, 3, 4501.5, 2, false);
    bricks = window->renkoBricks();
    ASSERT_EQ(bricks.size(), 4u);
    EXPECT_TRUE(bricks.back().flag) << "the forming brick";
    EXPECT_EQ(bricks.back().levels.value(std::llround(4501.5 / 0.25)).sell, 2);
    EXPECT_EQ(bricks.back().high, 4501.5);

    // A print less than a second after the backend's last brick is already in it.
    auto early = ladderAfterBrickAt4500();
    // Were this print counted, its three points would close three more bricks.
    print(*early, 0, 4503.0, 1, true);
    EXPECT_EQ(early->renkoBricks().size(), 1u);
}

TEST_F(DomRenkoTest, ADownPrintEmitsOneDownBrickAndDelayedDataShowsOnlyTheBackendsBricks)
{
    auto window = ladderAfterBrickAt4500();
    // The backend's last brick rose from 4499 to 4500, yet one point down is enough for a down
    // brick: turning round needs no extra distance.
    print(*window, 2, 4499.0, 1, false);
    std::vector<FootprintBar> bricks = window->renkoBricks();
    ASSERT_EQ(bricks.size(), 2u);
    EXPECT_EQ(bricks[1].high, 4500);
    EXPECT_EQ(bricks[1].low, 4499);

    auto delayed = makeWindow();
    delayed->setFootprintBrick(1);
    // The true marks the feed as delayed. On a live feed the print at 4503 would close three
    // bricks; here the list stays at the backend's one.
    delayed->setRenkoPayload(brickAnswer({brickJson(kBrickTimeS, 4499, 4500)}, true));
    print(*delayed, 2, 4503.0, 1, true);
    EXPECT_EQ(delayed->renkoBricks().size(), 1u);
    EXPECT_TRUE(delayed->parts().renko.delayed());
}

} // namespace
} // namespace veltrane::testing_support
