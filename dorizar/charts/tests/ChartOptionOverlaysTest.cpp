// The option overlays painted from the chart's options chain: the payoff at expiry, the
// delta and vega cones with their status lines, and the greeks profile curve; each
// rendered off screen and read back for its colours and texts.
#include "ChartOwnerFixture.h"
#include "OverlayPaintProbe.h"
#include "ui/Translate.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/SnapshotStore.h"
#include "studies/ChartStudyList.h"
#include "ui/ArgbColor.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <QScopeGuard>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane {
namespace {

using testing_support::BarSeries;
using testing_support::blendOver;
using testing_support::ChartOwnerFixture;
using testing_support::colourNear;
using testing_support::countColour;
using testing_support::countOtherColour;
using testing_support::overlayTextWidth;
using testing_support::showsOverlayText;

// Used both as the chart's last trade and as the default chain spot. The two being equal makes the
// scale from chain prices to chart prices 1, so a strike of 4900 stays 4900.
constexpr double kOptionTestPrice = 5000.0;
// These sizes have to match the ones the overlays paint with, because the text probe looks for the
// rendered text: 9 for titles and status lines, 8.5 for the second title line and the break-even
// labels.
constexpr float kTitleFont = 9.0f;
constexpr float kNumberFont = 8.5f;

// One strike in the chart's prices: bid and ask equal, so each mid is exact.
struct OptionRowSpec {
    // A mid left at 0 stands for a missing quote and an IV of 0 for a missing volatility. The
    // volatilities are percentages: 20 means 0.20 a year, which is what the delta figures in the
    // cone test are worked from.
    double strike = 0;
    double callMid = 0;
    double putMid = 0;
    double callIv = 20;
    double putIv = 20;
    double callDelta = 0;
    double callVega = 0;
};

// Builds the JSON reply that the snapshot store ingests. The spot is a parameter because the chart
// scales strikes and mids by last trade over spot; a spot other than the trade price tests that
// scaling.
QByteArray optionChainBody(double spot, const QList<OptionRowSpec>& rows, const QString& expiry)
{
    QJsonArray entries;
    for (const OptionRowSpec& row : rows) {
        entries.append(QJsonObject{{"strike", row.strike},
                                   {"call_bid", row.callMid},
                                   {"call_ask", row.callMid},
                                   {"put_bid", row.putMid},
                                   {"put_ask", row.putMid},
                                   {"call_iv", row.callIv},
                                   {"put_iv", row.putIv},
                                   {"call_delta", row.callDelta},
                                   {"call_vega", row.callVega}});
    }
    QJsonObject chain{{"underlying", "SPY"}, {"underlying_price", spot}, {"entries", entries}};
    // An empty expiry leaves the key out altogether, which is how the "expiry unknown" case gets a
    // chain that is otherwise complete.
    if (!expiry.isEmpty())
        chain.insert("expiries", QJsonArray{expiry});
    return QJsonDocument(chain).toJson(QJsonDocument::Compact);
}

// 30 days and 5.5 hours after the fixture's clock, once the close of the day is added.
const QString kThirtyDays = QStringLiteral("2026-04-04");

// The quotes agree with a spot of 5000: call minus put equals spot minus strike, as in 110 - 10 =
// 5000 - 4900. The straddle at 5000 costs 40 + 40 = 80, and the strangle of the 4900 put and 5100
// call costs 10 + 10 = 20. Expected values below rest on these sums.
const QList<OptionRowSpec> kThreeStrikes = {
    {.strike = 4900, .callMid = 110, .putMid = 10},
    {.strike = 5000, .callMid = 40, .putMid = 40},
    {.strike = 5100, .callMid = 10, .putMid = 110},
};

// The chain is read on a worker: its result is in once the pool has run it and the
// queued delivery ran (a fetched reply takes two such steps: its name, then its parse).
void optionOverlaysFinishChainReads()
{
    // Each round first lets the workers finish, then delivers what they queued to this thread;
    // that delivery may start the next piece of work. Three rounds cover the two steps with one to
    // spare. The 5000 ms limit applies to each wait.
    for (int step = 0; step < 3; ++step) {
        QThreadPool::globalInstance()->waitForDone(5000);
        QCoreApplication::sendPostedEvents();
    }
}

// Tests call shownChart, then storeChain if a chain is wanted, then paint, and probe the returned
// image. The overlays are called directly with a price range chosen by the test, so an image holds
// one overlay on a plain background, without bars or axes that could share its colours.
class ChartOptionOverlaysTest : public ChartOwnerFixture {
protected:
    // Wide enough that a title fits left of the box's zero line.
    ChartCanvasV3& shownChart()
    {
        ChartCanvasV3& c = makeShownRasterChart(QSize(1200, 500));
        c.setTimeframe(QStringLiteral("1m"));
        loadBars(BarSeries{});
        settleFrames(c);
        // The trade is set after the bars have settled, and the check below confirms that it is
        // the live price. Without it the payoff and cones would measure the chain against some
        // other reference.
        c.setLastTrade(QStringLiteral("ES"), kOptionTestPrice, 1, true);
        EXPECT_EQ(c.parts().liveFeed.lastPrice, kOptionTestPrice);
        return c;
    }

    // The spot is the last trade, so strikes and mids keep their values on the chart.
    static void storeChain(const QList<OptionRowSpec>& rows, const QString& expiry = kThirtyDays)
    {
        // A failed assertion here returns from this helper alone, not from the calling test, which
        // then goes on without the chain and fails at its own checks.
        ASSERT_TRUE(SnapshotStore::instance().ingestOptionsChain(QStringLiteral("SPY"),
                                                                 optionChainBody(kOptionTestPrice, rows, expiry)));
        // Painting before the worker's result is delivered would still show the previous chain
        // state.
        optionOverlaysFinishChainReads();
    }

    // Serves both as the canvas for each overlay and as the expected image where nothing may be
    // drawn. Size, format and fill are therefore shared, and comparing two images for equality is
    // meaningful.
    static QImage blank(const ChartCanvasV3& c)
    {
        QImage image(c.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor::fromRgba(c.parts().look.theme.bg));
        return image;
    }

    // Keeps the chart's own time range but takes the price range from the test, so the expected
    // rows can be worked out with priceToY from the same low and high.
    static ChartViewport viewOf(const ChartCanvasV3& c, double low, double high)
    {
        return c.viewport(c.parts().timeScale.view(), low, high);
    }

    enum class Overlay { Payoff, DeltaCone, VegaCone };
    // The structure is passed through unchecked, so tests can hand the drawing code values outside
    // its range.
    static QImage paint(ChartCanvasV3& c, Overlay overlay, int structure, double low, double high)
    {
        QImage image = blank(c);
        QPainter painter(&image);
        const ChartViewport vp = viewOf(c, low, high);
        if (overlay == Overlay::Payoff)
            c.drawOptionPayoff(painter, vp, structure);
        else if (overlay == Overlay::DeltaCone)
            c.drawDeltaCone(painter, vp, structure);
        else
            c.drawVegaCone(painter, vp, structure);
        return image;
    }

    static float plotLeft(const ChartCanvasV3& c) { return c.parts().plotGeometry.left; }
    static float plotTop(const ChartCanvasV3& c) { return c.parts().plotGeometry.top; }
    static float plotBottom(const ChartCanvasV3& c)
    {
        return c.parts().plotGeometry.top + c.parts().plotGeometry.height;
    }
    static float plotRight(const ChartCanvasV3& c)
    {
        return c.parts().plotGeometry.left + c.parts().plotGeometry.width;
    }
    // The box covers the left fifth of the plot, with its zero line in the middle. A value v
    // against a full scale s lies at zeroX + v / s * halfWidth: a loss of 80 on a scale of 80
    // lands on the plot's left edge, and a profit of 20 a quarter of the way to the right edge.
    static float zeroX(const ChartCanvasV3& c) { return plotLeft(c) + 0.1f * c.parts().plotGeometry.width; }
    static float halfWidth(const ChartCanvasV3& c) { return 0.1f * c.parts().plotGeometry.width; }
};

// -- status lines --

TEST_F(ChartOptionOverlaysTest, EachReasonNotToDrawIsOneStatusLineAtTheTitlePlace)
{
    struct Case {
        const char* name;
        Overlay overlay;
        // As the expected titles show, 1 is a long call, 2 a long put, 3 a long straddle, 4 a long
        // strangle and 5 a bull call spread.
        int structure;
        QList<OptionRowSpec> rows;
        QString expiry;
        double low;
        double high;
        const char* status;
    };
    // The nearest strike is 1000 points from the 5000 trade, too far for the chain to be taken as
    // belonging to this price.
    const QList<OptionRowSpec> far = {{.strike = 6000, .callMid = 5, .putMid = 5}, {.strike = 6100, .callMid = 5, .putMid = 5}};
    // The strangle needs a put strike below 5000, and this chain starts at 5000. The same gap
    // reads as "incomplete quotes" in the payoff, which needs prices, and as "strikes out of
    // range" in the cone, which needs strikes and volatility.
    const QList<OptionRowSpec> tight = {{.strike = 5000, .callMid = 5, .putMid = 5},
                                        {.strike = 5010, .callMid = 5, .putMid = 5},
                                        {.strike = 5020, .callMid = 5, .putMid = 5}};
    // The puts stay quoted, so the status must come from the leg that the long call uses and not
    // from an empty chain.
    const QList<OptionRowSpec> noCallQuote = {{.strike = 4900, .callMid = 0, .putMid = 5},
                                              {.strike = 5000, .callMid = 0, .putMid = 5},
                                              {.strike = 5100, .callMid = 0, .putMid = 5}};
    // Both legs cost 10, so the spread costs 0. Over 4700 to 4800 both calls expire worthless, the
    // payoff is 0 on every row, and there is no largest value to scale the box by.
    const QList<OptionRowSpec> flatSpread = {{.strike = 4900, .callMid = 10, .putMid = 5},
                                             {.strike = 5000, .callMid = 10, .putMid = 5},
                                             {.strike = 5100, .callMid = 10, .putMid = 5}};
    QList<OptionRowSpec> noPutVol = kThreeStrikes;
    // Index 1 is the 5000 strike, the one a long put at this price uses. The list is a copy, so
    // the shared strikes keep their volatility for the other cases.
    noPutVol[1].putIv = 0;
    // The cases run from missing data to unusable data. The expired chain ends on 1 March, before
    // the fixture's clock on 5 March. The two flat cases look at 100 to 500, where a call struck
    // at 5000 with 20% volatility and 30 days left has delta and vega of practically 0 on every
    // row.
    const Case cases[] = {
        {"no chain yet", Overlay::Payoff, 1, {}, kThirtyDays, 4900, 5100, "PAYOFF: awaiting options chain"},
        {"no chain for the delta cone", Overlay::DeltaCone, 1, {}, kThirtyDays, 4900, 5100,
         "DELTA CONE: awaiting options chain"},
        {"strikes far from the price", Overlay::Payoff, 1, far, kThirtyDays, 4900, 5100, "PAYOFF: chain not aligned"},
        {"strikes far, vega cone", Overlay::VegaCone, 1, far, kThirtyDays, 4900, 5100, "VEGA CONE: chain not aligned"},
        {"strangle's put below the chain", Overlay::Payoff, 4, tight, kThirtyDays, 4900, 5100,
         "LONG STRANGLE: incomplete quotes"},
        {"call without a quote", Overlay::Payoff, 1, noCallQuote, kThirtyDays, 4900, 5100,
         "LONG CALL: incomplete quotes"},
        {"spread flat over the view", Overlay::Payoff, 5, flatSpread, kThirtyDays, 4700, 4800,
         "BULL CALL SPREAD: degenerate"},
        {"cone's strangle out of the chain", Overlay::DeltaCone, 4, tight, kThirtyDays, 4900, 5100,
         "LONG STRANGLE: strikes out of range"},
        {"put without volatility", Overlay::DeltaCone, 2, noPutVol, kThirtyDays, 4900, 5100,
         "LONG PUT: no implied vol"},
        {"chain without expiry", Overlay::VegaCone, 1, kThreeStrikes, QString(), 4900, 5100,
         "LONG CALL: expiry unknown"},
        {"expired chain", Overlay::DeltaCone, 1, kThreeStrikes, QStringLiteral("2026-03-01"), 4900, 5100,
         "LONG CALL: expiry unknown"},
        {"delta flat far below the strikes", Overlay::DeltaCone, 1, kThreeStrikes, kThirtyDays, 100, 500,
         "LONG CALL: flat delta"},
        {"vega flat far below the strikes", Overlay::VegaCone, 1, kThreeStrikes, kThirtyDays, 100, 500,
         "LONG CALL: flat vega"},
    };
    for (const Case& k : cases) {
        ChartCanvasV3& c = shownChart();
        // The cases without rows leave the store empty, so the chart is still waiting for its
        // first chain.
        if (!k.rows.isEmpty())
            storeChain(k.rows, k.expiry);
        const QImage image = paint(c, k.overlay, k.structure, k.low, k.high);
        // A status line is told from a title by its place and colour: it is inset 6 pixels and
        // dimmed, while a title starts at the plot's left edge in the accent colour.
        EXPECT_TRUE(showsOverlayText(image, QString::fromLatin1(k.status), plotLeft(c) + 6, plotTop(c) + 14, kTitleFont,
                                     c.parts().look.theme.fgDimmed))
            << k.name;
        // The store is a singleton that outlives the chart of this case; a chain left in it could
        // reach the next case, and the ones that expect no chain would fail.
        SnapshotStore::instance().clear();
    }
}

TEST_F(ChartOptionOverlaysTest, TheChainsFetchStatusFollowsThePrefix)
{
    ChartCanvasV3& c = shownChart();
    // Ingesting accepts this body, since it is well-formed JSON. The null strike is found later,
    // when the worker parses the entries, so the error arrives as the chain's status and not as a
    // false return.
    ASSERT_TRUE(SnapshotStore::instance().ingestOptionsChain(QStringLiteral("SPY"),
                                                             R"({"underlying":"SPY","entries":[{"strike":null}]})"));
    optionOverlaysFinishChainReads();
    ASSERT_EQ(c.parts().optionsChain.status, QStringLiteral("SPY parse error"));
    // The structure is a straddle, yet the line starts with the overlay's name: until a chain is
    // usable, the status speaks for the overlay as a whole.
    const QImage image = paint(c, Overlay::Payoff, 3, 4900, 5100);
    EXPECT_TRUE(showsOverlayText(image, QStringLiteral("PAYOFF: SPY parse error"), plotLeft(c) + 6, plotTop(c) + 14,
                                 kTitleFont, c.parts().look.theme.fgDimmed));
}

// The overlay's status and the chain's own are built at run time; both read in the
// language shown.
TEST_F(ChartOptionOverlaysTest, TheStatusReadsInTheLanguageShown)
{
    // The language is shared by the whole process. The guard resets it even when an assertion in
    // the loop returns early, so later tests still find their English texts.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* language;
        const char* noChain;
        const char* parseError;
        const char* notAligned;
    } cases[] = {
        {"de", "GUV-PROFIL: warte auf Optionskette", "SPY nicht lesbar", "GUV-PROFIL: Kette passt nicht zum Kurs"},
        {"ja", "損益図: オプションチェーン待ち", "SPY を解析できません", "損益図: チェーンが価格と合っていません"},
        {"ar", "منحنى العائد: بانتظار سلسلة الخيارات", "تعذّر تحليل SPY", "منحنى العائد: السلسلة لا تطابق السعر"},
    };
    const QList<OptionRowSpec> far = {{.strike = 6000, .callMid = 5, .putMid = 5}, {.strike = 6100, .callMid = 5, .putMid = 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        ChartCanvasV3& chart = shownChart();
        // Paints afresh on each call, so every check sees the chain state of that moment. The
        // expected texts are UTF-8, as Japanese and Arabic do not fit in Latin-1.
        const auto shows = [&](const char* text) {
            return showsOverlayText(paint(chart, Overlay::Payoff, 1, 4900, 5100), QString::fromUtf8(text),
                                    plotLeft(chart) + 6, plotTop(chart) + 14, kTitleFont,
                                    chart.parts().look.theme.fgDimmed);
        };
        EXPECT_TRUE(shows(c.noChain));
        // The same chart goes through three states in turn: no chain, a chain that fails to parse,
        // and a chain too far from the price. Each new chain replaces the state before it, so the
        // store is cleared only at the end of the round.
        ASSERT_TRUE(SnapshotStore::instance().ingestOptionsChain(QStringLiteral("SPY"),
                                                                 R"({"underlying":"SPY","entries":[{"strike":null}]})"));
        optionOverlaysFinishChainReads();
        EXPECT_EQ(chart.parts().optionsChain.status, QString::fromUtf8(c.parseError));
        storeChain(far);
        EXPECT_TRUE(shows(c.notAligned));
        SnapshotStore::instance().clear();
    }
}

// The structure is named in the language shown, over a drawn overlay and in the line
// that says why one draws nothing.
TEST_F(ChartOptionOverlaysTest, TheStructureIsNamedInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* language;
        const char* straddle;
        const char* strangleUnquoted;
    } cases[] = {
        {"de", "LONG STRADDLE", "LONG STRANGLE: unvollständige Kurse"},
        {"ja", "ロング・ストラドル", "ロング・ストラングル: 気配が不完全です"},
        {"ar", "شراء سترادل", "شراء سترانغل: عروض أسعار ناقصة"},
    };
    // The strangle's put falls below these strikes.
    const QList<OptionRowSpec> tight = {{.strike = 5000, .callMid = 5, .putMid = 5},
                                        {.strike = 5010, .callMid = 5, .putMid = 5},
                                        {.strike = 5020, .callMid = 5, .putMid = 5}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.language);
        setLanguage(QString::fromLatin1(k.language));
        ChartCanvasV3& c = shownChart();
        storeChain(kThreeStrikes);
        const QImage drawn = paint(c, Overlay::Payoff, 3, 4900, 5100);
        // The title is sought at the plot's edge in the accent colour, which a status line would
        // not match; finding it shows that the overlay was drawn and named.
        EXPECT_TRUE(showsOverlayText(drawn, QString::fromUtf8(k.straddle), plotLeft(c), plotTop(c) + 14, kTitleFont,
                                     c.parts().look.theme.accent))
            << "the title";
        // This chain replaces the three strikes on the same chart. The German line keeps the
        // English structure name and translates just the reason, so name and reason are looked up
        // separately.
        storeChain(tight);
        const QImage status = paint(c, Overlay::Payoff, 4, 4900, 5100);
        EXPECT_TRUE(showsOverlayText(status, QString::fromUtf8(k.strangleUnquoted), plotLeft(c) + 6, plotTop(c) + 14,
                                     kTitleFont, c.parts().look.theme.fgDimmed))
            << "the status line";
        SnapshotStore::instance().clear();
    }
}

TEST_F(ChartOptionOverlaysTest, WithoutATradeOrABarTheOverlaysAwaitThePrice)
{
    // Bars whose newest close is 0, and no trade yet.
    ChartCanvasV3& c = makeShownRasterChart(QSize(1200, 500));
    // The chart is set up by hand because shownChart would give it a last trade, and the reference
    // price would then be 5000.
    c.setTimeframe(QStringLiteral("1m"));
    QJsonArray bars;
    for (int i = 0; i < 10; ++i) {
        // Nine bars close at 5000 and the tenth at 0. If the overlays searched back for an earlier
        // usable close they would find 5000 and draw; the test expects them to wait instead.
        const double price = i < 9 ? kOptionTestPrice : 0.0;
        // The store takes bar times in seconds. The bars lie one minute apart, from ten minutes to
        // one minute before the fixture's clock.
        bars.append(QJsonObject{{"time", double((testing_support::kChartNowMs - (10 - i) * 60000) / 1000)},
                                {"open", price}, {"high", price}, {"low", price}, {"close", price}, {"volume", 1.0}});
    }
    // The history is filed under the chart's own symbol and timeframe key, so that it reaches this
    // chart.
    SnapshotStore::instance().ingestHistory(c.symbol(), storeTimeframeKey(c.parts().identity.timeframe),
                                            QJsonDocument(QJsonObject{{"ohlc", bars}}).toJson(QJsonDocument::Compact));
    settle();
    settleFrames(c);
    storeChain(kThreeStrikes);
    // These three checks rule out other causes: the chain has arrived, the plot has been laid out,
    // and the reference price really is 0. What remains is the missing price.
    ASSERT_FALSE(c.parts().optionsChain.points.isEmpty());
    ASSERT_GT(c.parts().plotGeometry.height, 0);
    ASSERT_EQ(ChartOptionOverlays::referencePrice(c.parts().liveFeed.lastPrice, c.parts().workspaceBuild), 0.0);
    struct Case {
        Overlay overlay;
        const char* status;
    };
    const Case cases[] = {{Overlay::Payoff, "PAYOFF: awaiting price"},
                          {Overlay::DeltaCone, "DELTA CONE: awaiting price"},
                          {Overlay::VegaCone, "VEGA CONE: awaiting price"}};
    for (const Case& k : cases) {
        EXPECT_TRUE(showsOverlayText(paint(c, k.overlay, 1, 4900, 5100), QString::fromLatin1(k.status), plotLeft(c) + 6,
                                     plotTop(c) + 14, kTitleFont, c.parts().look.theme.fgDimmed))
            << k.status;
    }
}

TEST_F(ChartOptionOverlaysTest, UnderAGreeksProfileTheStatusMovesToTheSecondLine)
{
    ChartCanvasV3& c = shownChart();
    storeChain({{.strike = 6000, .callMid = 5, .putMid = 5}});
    // The greeks study need not be painted here; its presence on the chart is enough to move the
    // status from 14 to 28 pixels below the plot's top, clear of the first line.
    ASSERT_NE(c.addStudy(QStringLiteral("greeks")), 0u);
    ASSERT_FALSE(c.parts().optionsChain.points.isEmpty());
    const QImage image = paint(c, Overlay::Payoff, 1, 4900, 5100);
    EXPECT_TRUE(showsOverlayText(image, QStringLiteral("PAYOFF: chain not aligned"), plotLeft(c) + 6, plotTop(c) + 28,
                                 kTitleFont, c.parts().look.theme.fgDimmed));
}

TEST_F(ChartOptionOverlaysTest, AStructureOutsideOneToSevenDrawsNothingAtAll)
{
    ChartCanvasV3& c = shownChart();
    // Without a chain a valid structure would get a status line. An invalid one must leave even
    // that out, so the structure is checked before the chain's state.
    for (const Overlay overlay : {Overlay::Payoff, Overlay::DeltaCone, Overlay::VegaCone}) {
        for (const int structure : {0, 8}) {
            EXPECT_EQ(paint(c, overlay, structure, 4900, 5100), blank(c)) << "no chain, " << structure;
        }
    }
    storeChain(kThreeStrikes);
    for (const Overlay overlay : {Overlay::Payoff, Overlay::DeltaCone, Overlay::VegaCone}) {
        for (const int structure : {0, 8})
            EXPECT_EQ(paint(c, overlay, structure, 4900, 5100), blank(c)) << "with chain, " << structure;
        // The counterpart with a valid structure: it changes pixels on the same chart and chain,
        // so the blank images above are due to the structure number.
        EXPECT_NE(paint(c, overlay, 3, 4900, 5100), blank(c));
    }
}

// -- payoff --

TEST_F(ChartOptionOverlaysTest, ALongCallDearerThanAnyIntrinsicValueInViewIsAllLoss)
{
    ChartCanvasV3& c = shownChart();
    // The call at 5000 costs 200. At the top of the view, 5050, it is worth 50 at expiry, which
    // still leaves a loss of 150; below the strike the loss is the full 200.
    storeChain({{.strike = 4900, .callMid = 300, .putMid = 5},
                {.strike = 5000, .callMid = 200, .putMid = 5},
                {.strike = 5100, .callMid = 150, .putMid = 5}});
    const QImage image = paint(c, Overlay::Payoff, 1, 4950, 5050);
    const ChartTheme& theme = c.parts().look.theme;
    const float left = plotLeft(c);
    const float boxRight = left + 0.2f * c.parts().plotGeometry.width;

    // Box fills are the profit or loss colour at alpha 0x22 over the background, so the probe
    // looks for the blended colour. The next check looks for the outline in the solid colour, with
    // a wider tolerance for smoothed edges.
    EXPECT_EQ(countColour(image, blendOver(theme.bg, withAlpha(theme.up, 0x22)), left, plotTop(c), boxRight,
                          plotBottom(c), 2),
              0)
        << "no profit row";
    EXPECT_EQ(countColour(image, QColor::fromRgba(theme.up), left, plotTop(c), boxRight, plotBottom(c), 40), 0);
    // Below the strike every row loses the whole premium, the full scale to the left.
    const ChartViewport vp = viewOf(c, 4950, 5050);
    const float lowRow = vp.priceToY(4975);
    // The sample lies halfway between the box's left edge and its zero line. It is filled here
    // because the loss of 200 is also the scale, so the fill runs the whole way to the left edge.
    EXPECT_TRUE(colourNear(image.pixelColor(int(left + 0.05f * c.parts().plotGeometry.width), int(lowRow)),
                           blendOver(theme.bg, withAlpha(theme.down, 0x22)), 2));
    // The break-even (5200) is above the view: right of the box the plot stays empty.
    EXPECT_EQ(countOtherColour(image, QColor::fromRgba(theme.bg), boxRight + 1, plotTop(c), plotRight(c), plotBottom(c)),
              0);
    // The marker sits on the box's left edge: the loss is the full scale.
    const float markerY = std::round(vp.priceToY(kOptionTestPrice));
    EXPECT_GT(countColour(image, QColor::fromRgba(theme.accent), left - 1, markerY - 1, left + 2, markerY + 2, 12), 0);
}

TEST_F(ChartOptionOverlaysTest, AStraddleCentredInViewShowsTwoBreakEvensEachLabelledOnce)
{
    ChartCanvasV3& c = shownChart();
    storeChain(kThreeStrikes);
    const QImage image = paint(c, Overlay::Payoff, 3, 4900, 5100);
    const ChartTheme& theme = c.parts().look.theme;
    const ChartViewport vp = viewOf(c, 4900, 5100);
    const float left = plotLeft(c);
    // Break-even lines start at the right edge of the box and run across the rest of the plot.
    const float lineLeft = left + 0.2f * c.parts().plotGeometry.width;
    const QColor dash = blendOver(theme.bg, withAlpha(theme.accent, 0xB0));

    int dashedRows = 0;
    // Counts pixel rows that hold more than 100 dash-coloured pixels; each comparison adds 0 or 1.
    // The first 100 pixels right of the box are left out because the labels stand there. A line
    // drawn twice or spread over two rows would push the count above 2.
    for (int y = int(plotTop(c)); y < int(plotBottom(c)); ++y)
        dashedRows += countColour(image, dash, lineLeft + 100, float(y), plotRight(c), float(y + 1), 2) > 100;
    EXPECT_EQ(dashedRows, 2);
    // The straddle costs 80: it breaks even 80 either side of its strike.
    for (const double breakEven : {4920.0, 5080.0}) {
        // The half pixel puts the line in the centre of its pixel row, so it fills one row instead
        // of smearing over two, and the probe can use a band one pixel high.
        const float lineY = std::round(vp.priceToY(breakEven)) + 0.5f;
        EXPECT_GT(countColour(image, dash, lineLeft + 100, lineY - 0.5f, plotRight(c), lineY + 0.5f, 2), 100)
            << breakEven;
        EXPECT_TRUE(showsOverlayText(image, QString::asprintf("BE %.1f", breakEven), lineLeft + 4, lineY - 3,
                                     kNumberFont, withAlpha(theme.accent, 0xD8)))
            << breakEven;
    }

    // The top rows are profits right of the zero line, so the title block stands clear.
    ASSERT_LT(overlayTextWidth(QStringLiteral("LONG STRADDLE"), kTitleFont), halfWidth(c) - 2);
    EXPECT_TRUE(showsOverlayText(image, QStringLiteral("LONG STRADDLE"), left, plotTop(c) + 14, kTitleFont, theme.accent));
    EXPECT_TRUE(showsOverlayText(image, QStringLiteral("DR 80.00"), left, plotTop(c) + 26, kNumberFont, theme.fgMuted));

    // At its strike the straddle loses all 80, the largest loss in view: the full scale left.
    const float markerY = std::round(vp.priceToY(kOptionTestPrice));
    // The same point as the plot's left edge, written as zero minus the full scale to follow the
    // loss of 80 on a scale of 80.
    const float markerX = zeroX(c) - halfWidth(c);
    EXPECT_GT(countColour(image, QColor::fromRgba(theme.accent), markerX - 1, markerY - 1, markerX + 2, markerY + 2, 12), 0);
}

TEST_F(ChartOptionOverlaysTest, StrikeTicksMarkTheLegsStrikesInView)
{
    ChartCanvasV3& c = shownChart();
    storeChain(kThreeStrikes);
    const ChartTheme& theme = c.parts().look.theme;
    const float left = plotLeft(c);
    const QColor tick = blendOver(theme.bg, withAlpha(theme.accent, 0x90));
    // The strangle's strikes, 4900 and 5100, both in view; 4860 lies between no legs.
    const QImage image = paint(c, Overlay::Payoff, 4, 4850, 5150);
    const ChartViewport vp = viewOf(c, 4850, 5150);
    for (const double strike : {4900.0, 5100.0}) {
        const int row = int(std::round(vp.priceToY(strike)));
        // The tick is short: its colour is present 2 pixels in and gone by 7.
        EXPECT_TRUE(colourNear(image.pixelColor(int(left + 2), row), tick, 2)) << strike;
        EXPECT_TRUE(colourNear(image.pixelColor(int(left + 7), row), QColor::fromRgba(theme.bg), 0)) << strike;
    }
    EXPECT_FALSE(colourNear(image.pixelColor(int(left + 2), int(std::round(vp.priceToY(4860)))), tick, 2));
    // With 5100 above the view only 4900 is marked.
    const QImage lower = paint(c, Overlay::Payoff, 4, 4850, 5050);
    const ChartViewport lowerVp = viewOf(c, 4850, 5050);
    EXPECT_TRUE(colourNear(lower.pixelColor(int(left + 2), int(std::round(lowerVp.priceToY(4900)))), tick, 2));
    // Searches from below the title block to just above the 4900 row, so the one expected tick is
    // excluded and a stray mark for 5100 would be counted.
    EXPECT_EQ(countColour(lower, tick, left, plotTop(c) + 40, left + 5, lowerVp.priceToY(4900) - 3, 2), 0);
}

TEST_F(ChartOptionOverlaysTest, WithThePriceOutOfViewTheBoxStaysButNoMarker)
{
    ChartCanvasV3& c = shownChart();
    storeChain(kThreeStrikes);
    // At 5200 the straddle is already worth 200 - 80 = 120, and more above, so every row in view
    // is a profit. The marker belongs at 5000, below the view.
    const QImage image = paint(c, Overlay::Payoff, 3, 5200, 5400);
    const ChartTheme& theme = c.parts().look.theme;
    const float left = plotLeft(c);
    const float boxRight = left + 0.2f * c.parts().plotGeometry.width;
    EXPECT_GT(countColour(image, blendOver(theme.bg, withAlpha(theme.up, 0x22)), left, plotTop(c) + 40, boxRight,
                          plotBottom(c), 2),
              1000)
        << "profit rows";
    // The title uses the same accent colour as the marker, which is why the search starts 40
    // pixels down.
    EXPECT_EQ(countColour(image, QColor::fromRgba(theme.accent), left, plotTop(c) + 40, boxRight, plotBottom(c), 12), 0)
        << "no marker below the title block";
}

// -- delta and vega cones --

TEST_F(ChartOptionOverlaysTest, ALongCallsDeltaConeRisesAcrossTheViewAndNamesItsDaysToExpiry)
{
    ChartCanvasV3& c = shownChart();
    storeChain(kThreeStrikes);
    // The chain gives a bare date; the parse turns it into 20:00 UTC that day. The clock stands at
    // 14:30 UTC on 5 March, so 30.23 days are left, and the title shows 30.
    ASSERT_EQ(c.parts().optionsChain.expirySec, QDateTime(QDate(2026, 4, 4), QTime(20, 0), Qt::UTC).toSecsSinceEpoch());
    // The view is wide enough for the delta to run nearly from 0 to 1: with 20% volatility and 30
    // days left, 4000 and 6000 are both more than three standard deviations from the strike.
    const QImage image = paint(c, Overlay::DeltaCone, 1, 4000, 6000);
    const ChartTheme& theme = c.parts().look.theme;
    const ChartViewport vp = viewOf(c, 4000, 6000);
    const float x0 = zeroX(c);
    const float h = halfWidth(c);
    const QColor nowCurve = blendOver(theme.bg, withAlpha(theme.up, 0xF0));

    EXPECT_GT(countColour(image, nowCurve, x0 + h - 3, plotTop(c), x0 + h + 3, plotTop(c) + 10, 40), 0)
        << "delta near 1 at the top";
    EXPECT_GT(countColour(image, nowCurve, x0 - 2, plotBottom(c) - 10, x0 + 3, plotBottom(c), 40), 0)
        << "delta near 0 at the bottom";
    // Near the top the curve must sit at the right edge of the box. Finding it in the middle of
    // those rows would mean a curve that is flipped or scaled wrongly.
    EXPECT_EQ(countColour(image, nowCurve, x0 + 0.3f * h, plotTop(c), x0 + 0.7f * h, plotTop(c) + 10, 40), 0);
    // At 5150 the delta is 0.71 now and 0.99 a day and a half out: the band lies between.
    const float y = vp.priceToY(5150);
    // Delta maps to x0 + delta * h. The sample at 0.85 falls between 0.71 and 0.99 and shows the
    // band's tint; the one at 0.5 lies left of both curves and stays background.
    EXPECT_TRUE(colourNear(image.pixelColor(int(x0 + 0.85f * h), int(y)), blendOver(theme.bg, withAlpha(theme.accent, 0x22)), 2));
    EXPECT_TRUE(colourNear(image.pixelColor(int(x0 + 0.5f * h), int(y)), QColor::fromRgba(theme.bg), 0));

    const float markerY = std::round(vp.priceToY(kOptionTestPrice));
    // At the strike d1 is half of 0.20 * sqrt(30.23 / 365), about 0.029, and the normal
    // distribution there gives 0.5115. The title rounds this to +0.51.
    const float markerX = x0 + 0.5115f * h;
    EXPECT_GT(countColour(image, QColor::fromRgba(theme.up), markerX - 1, markerY - 1, markerX + 2, markerY + 2, 12), 0);
    ASSERT_LT(overlayTextWidth(QStringLiteral("delta +0.51  30DTE"), kNumberFont), h - 2);
    EXPECT_TRUE(showsOverlayText(image, QStringLiteral("LONG CALL"), plotLeft(c), plotTop(c) + 14, kTitleFont, theme.accent));
    EXPECT_TRUE(showsOverlayText(image, QStringLiteral("delta +0.51  30DTE"), plotLeft(c), plotTop(c) + 26, kNumberFont,
                                 theme.fgMuted));
}

TEST_F(ChartOptionOverlaysTest, AStraddlesVegaPeaksAtTheStrikeAndReadsZeroOutOfView)
{
    ChartCanvasV3& c = shownChart();
    storeChain(kThreeStrikes);
    const ChartTheme& theme = c.parts().look.theme;
    const QColor vegaCurve = blendOver(theme.bg, 0xF084CC16);
    const float x0 = zeroX(c);
    const float h = halfWidth(c);
    struct Case {
        const char* name;
        double low;
        double high;
        const char* second;
    };
    // The percentage compares the vega at the current price with the largest in view. At 5000 that
    // is about 99.96%, shown as 100. When the price is outside the view the title reads 0, yet the
    // curve is still drawn, since vega at 5500 is small but not 0.
    const Case cases[] = {
        {"price at the strike", 4500, 5500, "vega 100% pk  30DTE"},
        {"price below the view", 5500, 6500, "vega 0% pk  30DTE"},
    };
    for (const Case& k : cases) {
        const QImage image = paint(c, Overlay::VegaCone, 3, k.low, k.high);
        EXPECT_TRUE(showsOverlayText(image, QString::fromLatin1(k.second), plotLeft(c), plotTop(c) + 26, kNumberFont,
                                     theme.fgMuted))
            << k.name;
        EXPECT_GT(countColour(image, vegaCurve, x0, plotTop(c), x0 + h + 2, plotBottom(c), 40), 20) << k.name;
    }
    // The curve touches the box's edge at its peak, next to the strike.
    const QImage image = paint(c, Overlay::VegaCone, 3, 4500, 5500);
    // The peak lies about 8 points above the strike. With 1000 points over a plot less than 500
    // pixels high that is about 4 pixels at most, hence the 4-pixel margin.
    const float strikeY = viewOf(c, 4500, 5500).priceToY(5000);
    EXPECT_GT(countColour(image, vegaCurve, x0 + h - 3, strikeY - 4, x0 + h + 3, strikeY + 4, 40), 0);
    EXPECT_GT(countColour(image, QColor::fromRgba(0xFF84CC16), x0 + h - 2, std::round(strikeY) - 2, x0 + h + 3,
                          std::round(strikeY) + 3, 12),
              0)
        << "the marker's dot";
}

// -- greeks profile curve --

TEST_F(ChartOptionOverlaysTest, TheGreeksProfileInterpolatesBetweenStrikesAndDrawsMagnitudes)
{
    ChartCanvasV3& c = shownChart();
    // The opposite signs tell the order of steps apart. Halfway, the delta is (0.2 - 0.6) / 2 =
    // -0.2, drawn as 0.2; taking magnitudes before interpolating would give 0.4.
    storeChain({{.strike = 4900, .callMid = 5, .putMid = 5, .callDelta = 0.2, .callVega = 0.3},
                {.strike = 5100, .callMid = 5, .putMid = 5, .callDelta = -0.6, .callVega = -0.6}});
    const ChartViewport vp = viewOf(c, 4800, 5200);
    const float left = plotLeft(c);
    const float band = 0.18f * c.parts().plotGeometry.width;
    struct Case {
        const char* name;
        ChartCanvasV3::GreekColumn column;
        uint32_t colour;
        double price;
        double value;
    };
    // Outside the strikes the nearest strike's value is held: 0.6 at 5180 and 0.2 at 4820. Delta
    // is drawn as it is, vega as a share of the largest magnitude, 0.6: halfway (0.3 - 0.6) / 2 =
    // -0.15 gives 0.25, and below the first strike 0.3 gives 0.5.
    const Case cases[] = {
        {"delta between the strikes", ChartCanvasV3::GreekColumn::Delta, 0xFFE0479E, 5000, 0.2},
        {"delta above the last strike, as a magnitude", ChartCanvasV3::GreekColumn::Delta, 0xFFE0479E, 5180, 0.6},
        {"delta below the first strike", ChartCanvasV3::GreekColumn::Delta, 0xFFE0479E, 4820, 0.2},
        {"vega between, over the largest", ChartCanvasV3::GreekColumn::Vega, 0xFF84CC16, 5000, 0.25},
        {"vega below", ChartCanvasV3::GreekColumn::Vega, 0xFF84CC16, 4820, 0.5},
    };
    for (const Case& k : cases) {
        QImage image = blank(c);
        {
            // The inner scope ends the painter before the image is read back.
            QPainter painter(&image);
            c.drawGreeksProfileCurve(painter, vp, k.column, k.colour, 0.6);
        }
        const float y = vp.priceToY(k.price);
        const float x = left + float(k.value) * band;
        const QColor want = QColor::fromRgba(k.colour);
        // The curve must cross this row at the expected place, and nothing of its colour may lie
        // more than 8 pixels to either side within the band.
        EXPECT_GT(countColour(image, want, x - 2, y - 1, x + 3, y + 2, 60), 0) << k.name;
        EXPECT_EQ(countColour(image, want, left, y - 1, x - 8, y + 2, 60), 0) << k.name;
        EXPECT_EQ(countColour(image, want, x + 8, y - 1, left + band + 4, y + 2, 60), 0) << k.name;
    }
}

// -- chain values --

TEST_F(ChartOptionOverlaysTest, AChainValuePastTheDoublesIsSkipped)
{
    ChartCanvasV3& c = shownChart();
    // A spot of 500 under a 5000 trade scales the chain by 10: 1e308 no longer fits.
    const QList<OptionRowSpec> rows = {
        {.strike = 499, .callMid = 2, .putMid = 2},
        {.strike = 500, .callMid = 1e308, .putMid = 2},
        {.strike = 1e308, .callMid = 1, .putMid = 1},
    };
    // The body is built directly because storeChain fixes the spot at 5000, which would give a
    // scale of 1 and no overflow.
    ASSERT_TRUE(
        SnapshotStore::instance().ingestOptionsChain(QStringLiteral("SPY"), optionChainBody(500, rows, kThirtyDays)));
    optionOverlaysFinishChainReads();
    // Doubles end near 1.8e308. The input 1e308 is still finite, but times 10 it is not, so the
    // check has to follow the scaling. The strikes 499 and 500 become 4990 and 5000, and the put
    // mid of 2 becomes 20.
    ASSERT_EQ(c.parts().optionsChain.points.size(), 2) << "the strike past the doubles is dropped";
    EXPECT_EQ(c.parts().optionsChain.points[1].strike, 5000.0);
    EXPECT_EQ(c.parts().optionsChain.points[1].callMid, 0.0) << "a mid past the doubles reads as no quote";
    EXPECT_EQ(c.parts().optionsChain.points[1].putMid, 20.0);

    const QImage image = paint(c, Overlay::Payoff, 1, 4900, 5100);
    EXPECT_TRUE(showsOverlayText(image, QStringLiteral("LONG CALL: incomplete quotes"), plotLeft(c) + 6, plotTop(c) + 14,
                                 kTitleFont, c.parts().look.theme.fgDimmed));
    EXPECT_NE(paint(c, Overlay::Payoff, 2, 4900, 5100), blank(c)) << "the put side still draws";
}

} // namespace
} // namespace veltrane
