// The indicator cards (claims, national activity, GDP nowcast) on their shared frame: how
// an answer reads, the states and their texts, what a live card draws, the hover over its
// chart, and the fetch against the backend stand-in.
#include "panels/economy/EconSurpriseWindow.h"
#include "panels/economy/GdpNowcastWindow.h"
#include "panels/economy/JoblessClaimsWindow.h"
#include "panels/economy/NationalActivityWindow.h"

#include "ui/UiPalette.h"

#include "EconomyPanelTestSupport.h"
#include "TranslationMissRun.h"

#include <QMouseEvent>
#include <QTimer>

namespace veltrane {
namespace {

using economy_test::body;
using economy_test::numbers;
using economy_test::ramp;
using testing_support::PaintRecord;

// Gives a complete live answer and lets a test swap single top-level fields. A key in extra
// replaces the whole value under it without merging nested objects: passing initial with just a
// value of 950 also drops its wow_chg.
QJsonObject liveClaims(QJsonObject extra = {})
{
    QJsonObject answer{{"initial", QJsonObject{{"value", 225000.0}, {"wow_chg", -5000.0}}},
                       {"ma4", QJsonObject{{"value", 228500.0}}},
                       {"continuing", QJsonObject{{"value", 1870000.0}, {"wow_chg", 12000.0}}},
                       {"initial_spark", ramp(12, 210000, 1500)},
                       {"as_of", "2026-12-19"},
                       {"data_state", "live"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        answer.insert(it.key(), it.value());
    return answer;
}

// Holds one card at a time behind its base type. A new make() destroys the card before it, so a
// reference from an earlier make() or answered() must not be used afterwards. Tests call onFetched
// and onFetchFailed directly, so the result is there on return, without an event loop.
class CardTest : public ::testing::Test {
protected:
    CardTest() { testing_support::panelTestApp(); }

    template <class Card>
    Card& make(QSize size = {360, 290})
    {
        auto* card = new Card(nullptr);
        card->resize(size);
        owned.reset(card);
        return *card;
    }

    template <class Card>
    Card& answered(const QJsonObject& answer, QSize size = {360, 290})
    {
        Card& card = make<Card>(size);
        card.onFetched(body(answer));
        return card;
    }

    // Paints at the size the card has now, so a resize beforehand changes the record. Tests that
    // read chartRect() paint first, because the layout follows from the paint.
    PaintRecord painted() { return testing_support::paintOf(*owned, owned->size()); }

    // Delivers a move with no button held straight to the card. sendEvent returns once the event
    // is handled, so hoverIndex() can be read on the next line.
    void hover(QPoint at)
    {
        QMouseEvent event(QEvent::MouseMove, at, owned->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(owned.get(), &event);
    }

    // Declared before owned, so it is in place before a card exists and goes away after the last
    // one is deleted. Cards ask for their data at construction, so this order matters.
    economy_test::ScopedEnv noNet{"VELTRANE_SHOT_NO_NET", "1"};
    std::unique_ptr<IndicatorCardFrame> owned;
};

// A live card needs both data_state live and a JSON number in initial.value; digits inside a
// string are not converted. The other three cases read NO DATA but still count as successful
// answers: lastOkMs is set and there is no error text.
TEST_F(CardTest, ClaimsAnswersReadIntoTheCardAndOnlyALiveNumericHeadlineIsLive)
{
    struct Case {
        const char* name;
        QJsonObject answer;
        bool live;
        const char* status;
    };
    const Case cases[] = {
        {"live", liveClaims(), true, "LIVE"},
        {"partial", liveClaims({{"data_state", "partial"}}), false, "NO DATA"},
        {"no state", QJsonObject{{"initial", QJsonObject{{"value", 1.0}}}}, false, "NO DATA"},
        {"text headline", liveClaims({{"initial", QJsonObject{{"value", "225000"}}}}), false, "NO DATA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JoblessClaimsWindow& card = answered<JoblessClaimsWindow>(c.answer);
        EXPECT_EQ(card.isLive(), c.live);
        EXPECT_EQ(card.status(), QString::fromUtf8(c.status));
        EXPECT_GT(card.lastOkMs(), 0);
        EXPECT_TRUE(card.errorText().isEmpty());
    }
    // Optional fields of the wrong type are handled one by one. ma4 as text leaves hasMa4Value
    // false, and the text inside the spark becomes 0.0 instead of being skipped, so three entries
    // stay three points.
    const JoblessClaimsWindow& card = answered<JoblessClaimsWindow>(
        liveClaims({{"ma4", "x"}, {"initial_spark", QJsonArray{1.0, "two", 3.0}}}));
    EXPECT_FALSE(card.fields().hasMa4Value);
    EXPECT_EQ(card.fields().spark, (std::vector<double>{1.0, 0.0, 3.0}));
    EXPECT_EQ(card.asOf(), QStringLiteral("2026-12-19"));
}

// The empty object joins the shared bad bodies because it parses as JSON and still counts as a
// failure, while an object with content but no usable headline is NO DATA. Each body gets a new
// card: after earlier data the status would be STALE and lastOkMs would not be 0.
TEST_F(CardTest, EveryBodyThatIsNoNonEmptyObjectIsTheFailureBadJson)
{
    std::vector<QByteArray> bodies = economy_test::badBodies();
    bodies.push_back("{}");
    for (const QByteArray& bad : bodies) {
        SCOPED_TRACE(bad.toStdString());
        JoblessClaimsWindow& card = make<JoblessClaimsWindow>();
        card.onFetched(bad);
        EXPECT_EQ(card.status(), QStringLiteral("OFFLINE"));
        EXPECT_EQ(card.errorText(), QStringLiteral("bad json"));
        EXPECT_EQ(card.lastOkMs(), 0);
    }
}

// Walks one card through its states, so each step builds on the one before. A failure reads
// OFFLINE at first and STALE later because a good answer came in between, and the next good answer
// clears the stored error.
TEST_F(CardTest, FailuresGoOfflineBeforeDataAndStaleAfterItKeepingTheFigures)
{
    JoblessClaimsWindow& card = make<JoblessClaimsWindow>();
    EXPECT_EQ(card.status(), QStringLiteral("Loading…"));
    EXPECT_TRUE(painted().has(QStringLiteral("Awaiting weekly claims data…")));

    card.onFetchFailed(QStringLiteral("Connection refused"));
    EXPECT_EQ(card.status(), QStringLiteral("OFFLINE"));
    EXPECT_TRUE(painted().has(QStringLiteral("Couldn't reach the jobless-claims feed")));

    card.onFetched(body(liveClaims()));
    card.onFetchFailed(QStringLiteral("timeout"));
    EXPECT_EQ(card.status(), QStringLiteral("STALE"));
    const PaintRecord stale = painted();
    EXPECT_TRUE(stale.has(QStringLiteral("225K"))) << "the last data stays on screen";
    ASSERT_TRUE(stale.find(QStringLiteral("STALE")));
    EXPECT_EQ(stale.find(QStringLiteral("STALE"))->pen, uiPalette().statusWarn);

    card.onFetched(body(liveClaims()));
    EXPECT_EQ(card.status(), QStringLiteral("LIVE"));
    EXPECT_TRUE(card.errorText().isEmpty());
}

TEST_F(CardTest, ReportsItsDataStateWithEachNewPicture)
{
    // The helper gets a factory, a live answer and a no-data answer. The return type is spelled
    // out because the lambda would otherwise return a card by value, and a QWidget cannot be
    // copied.
    economy_test::expectReportedStates<IndicatorCardFrame>(
        [&]() -> IndicatorCardFrame& { return make<JoblessClaimsWindow>(); }, body(liveClaims()),
        body(liveClaims({{"data_state", "partial"}})));
}

// Traces the number formats: 225000 becomes 225K, 228500 becomes 228.5K and 1870000 becomes 1.9M,
// rounded from 1.87. Changes are coloured by meaning: 5000 fewer initial claims take the positive
// colour, 12000 more continuing claims the negative one.
TEST_F(CardTest, ALiveClaimsCardDrawsItsHeadlineStatRowChartAndDataDate)
{
    answered<JoblessClaimsWindow>(liveClaims());
    const PaintRecord drawn = painted();
    const UiPalette& palette = uiPalette();
    ASSERT_TRUE(drawn.find(QStringLiteral("225K")));
    ASSERT_TRUE(drawn.find(QStringLiteral("-5K WoW")));
    EXPECT_EQ(drawn.find(QStringLiteral("-5K WoW"))->pen, palette.positive) << "falling claims are the good side";
    EXPECT_TRUE(drawn.has(QStringLiteral("228.5K")));
    EXPECT_TRUE(drawn.has(QStringLiteral("1.9M")));
    ASSERT_TRUE(drawn.find(QStringLiteral("+12K")));
    EXPECT_EQ(drawn.find(QStringLiteral("+12K"))->pen, palette.negative);
    EXPECT_TRUE(drawn.has(QStringLiteral("INITIAL CLAIMS · LAST 12 WEEKS")));
    EXPECT_TRUE(drawn.hasContaining(QStringLiteral("weekly · rising = labor softening")));
    owned->resize(700, 290);
    EXPECT_TRUE(painted().has(QStringLiteral("weekly · rising = labor softening · as of 2026-12-19")));
    owned->resize(360, 290);
    // The record is thrown away. This paint brings chartRect() back to the 360 pixel layout after
    // the check at 700.
    painted();
    const QRect chart = owned->chartRect();
    ASSERT_TRUE(chart.isValid()) << "at the minimum size the chart fits";
    // The chart runs from row 140 to row 272. QRect::bottom() is the last row inside the
    // rectangle, so that makes 133 rows.
    EXPECT_EQ(chart.top(), 123 + 15 + 2);
    EXPECT_EQ(chart.bottom(), 290 - 17 - 1);
}

// In German the chart's band is the translated template with its count, drawn as it is and
// not recorded as a miss.
TEST_F(CardTest, AGermanChartBandIsTheTranslatedTemplateFilledIn)
{
    const testing_support::TranslationMissRun german("de");
    answered<JoblessClaimsWindow>(liveClaims());
    EXPECT_TRUE(painted().has(QString::fromUtf8("ERSTANTRÄGE · LETZTE 12 WOCHEN")));
    // The lookup has to use the template with its placeholder. Had the finished text been looked
    // up, the recorded miss would contain the count, 12.
    for (const QString& miss : german.misses())
        EXPECT_FALSE(miss.contains(QStringLiteral("12"))) << miss.toStdString();
}

// The headline alone keeps a card live. Here the weekly change, the average and the date are gone
// and the spark has one point, too few for a line, so the chart and its band title are both left
// out.
TEST_F(CardTest, ClaimsWithoutOptionalFiguresShowDashesAndNoChart)
{
    answered<JoblessClaimsWindow>(liveClaims({{"initial", QJsonObject{{"value", 950.0}}},
                                              {"ma4", QJsonObject{}},
                                              {"initial_spark", numbers({1.0})},
                                              {"as_of", ""}}));
    const PaintRecord drawn = painted();
    EXPECT_TRUE(drawn.has(QStringLiteral("950")));
    EXPECT_FALSE(drawn.hasContaining(QStringLiteral("WoW ")));
    ASSERT_TRUE(drawn.find(QStringLiteral("—")));
    EXPECT_EQ(drawn.find(QStringLiteral("—"))->pen, uiPalette().textPrimary);
    EXPECT_FALSE(owned->chartRect().isValid());
    EXPECT_FALSE(drawn.hasContaining(QStringLiteral("LAST 1 WEEKS")));
    EXPECT_TRUE(drawn.has(QStringLiteral("weekly · rising = labor softening")));
}

TEST_F(CardTest, HoverSelectsThePointUnderThePointerWithTwoPixelsOfSlackAndLeaveClearsIt)
{
    JoblessClaimsWindow& card = answered<JoblessClaimsWindow>(liveClaims(), {500, 320});
    painted();
    const QRect chart = card.chartRect();
    ASSERT_TRUE(chart.isValid());
    hover({chart.left() - 5 + 6, chart.top() - 2});
    EXPECT_EQ(card.hoverIndex(), 0);
    hover({chart.right(), chart.bottom() + 2});
    EXPECT_EQ(card.hoverIndex(), 11);
    // Twelve points leave eleven gaps across the plot, so point 5 sits at 5/11 of its width. The
    // cast drops less than a pixel, too little to reach a neighbouring point.
    const double plot = chart.width() - 51;
    hover({int(chart.left() + 3 + plot * 5.0 / 11.0), chart.center().y()});
    EXPECT_EQ(card.hoverIndex(), 5);
    // Three pixels above the chart is one more than the slack, so the selection of point 5 is
    // dropped.
    hover({chart.left(), chart.top() - 3});
    EXPECT_EQ(card.hoverIndex(), -1);
    // Moves back over the chart first, because the index is already -1 and the leave would have
    // nothing to clear.
    hover(chart.center());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&card, &leave);
    EXPECT_EQ(card.hoverIndex(), -1);
}

// Both limits belong to the upper side: 0.0 is already positive and 0.70 already accent, while
// 0.69 is not. Below zero there is one tone, so -0.35 and -1.2 look the same.
TEST_F(CardTest, ActivityToneSplitsAtZeroAndTheExpansionLine)
{
    const UiPalette& palette = uiPalette();
    const struct {
        double value;
        QColor tone;
    } cases[] = {{-1.2, palette.negative}, {-0.70, palette.negative}, {-0.35, palette.negative},
                 {0.0, palette.positive},  {0.69, palette.positive},  {0.70, palette.accent}};
    for (const auto& c : cases)
        EXPECT_EQ(NationalActivityWindow::activityTone(c.value), c.tone) << c.value;
}

// One component has no figure in the answer and reads as a dash. -0.70 is not in the answer
// either: it labels the card's own recession line. Two spark points are enough for a chart, unlike
// the single one in the claims test.
TEST_F(CardTest, ActivityCardShowsRegimeComponentsAndTheRecessionLine)
{
    answered<NationalActivityWindow>(QJsonObject{{"ma3", -0.35},
                                                 {"diffusion", 0.12},
                                                 {"regime", "BELOW TREND"},
                                                 {"ma3_spark", numbers({0.1, -0.35})},
                                                 {"data_state", "live"}});
    const PaintRecord drawn = painted();
    const UiPalette& palette = uiPalette();
    ASSERT_TRUE(drawn.find(QStringLiteral("-0.35")));
    EXPECT_EQ(drawn.find(QStringLiteral("-0.35"))->pen, palette.negative);
    EXPECT_TRUE(drawn.has(QStringLiteral("BELOW TREND")));
    EXPECT_TRUE(drawn.has(QStringLiteral("—")));
    ASSERT_TRUE(drawn.find(QStringLiteral("-0.70")));
    EXPECT_EQ(drawn.find(QStringLiteral("-0.70"))->pen, palette.negative);
    EXPECT_TRUE(drawn.has(QStringLiteral("ACTIVITY · LAST 2 MONTHS")));

    answered<NationalActivityWindow>(QJsonObject{{"ma3", 0.1}, {"data_state", "partial"}});
    EXPECT_TRUE(painted().has(QStringLiteral("Awaiting national-activity data…")));
}

// The card keeps all 35 quarters but charts the last 20, so shownTrack() begins at index 35 - 20 =
// 15. Quarter 7 has no value and stays as 0.0, which keeps later quarters in place.
TEST_F(CardTest, NowcastChartsTheLastTwentyQuartersAndHoverIndexesThem)
{
    QJsonArray track;
    for (int i = 0; i < 35; ++i)
        track.append(i == 7 ? QJsonValue(QJsonObject{}) : QJsonValue(QJsonObject{{"value", 0.1 * i}}));
    GdpNowcastWindow& card = answered<GdpNowcastWindow>(
        QJsonObject{{"nowcast_pct", 2.0}, {"prior_actual_pct", 2.0}, {"track", track}, {"data_state", "live"}},
        {500, 320});
    const PaintRecord drawn = painted();
    EXPECT_EQ(card.fields().spark.size(), 35u);
    EXPECT_EQ(card.fields().spark[7], 0.0);
    ASSERT_EQ(card.shownTrack().size(), 20u);
    EXPECT_DOUBLE_EQ(card.shownTrack().front(), card.fields().spark[15]);
    EXPECT_TRUE(drawn.has(QStringLiteral("NOWCAST · LAST 20 QUARTERS")));
    const UiPalette& palette = uiPalette();
    // Both figures are 2.0, which puts the card on its limits: a nowcast equal to the prior
    // quarter counts as ACCELERATING, and 2.0 minus the trend of 2.0 prints as +0.0%.
    ASSERT_TRUE(drawn.find(QStringLiteral("+2.0%")));
    EXPECT_EQ(drawn.find(QStringLiteral("+2.0%"))->pen, palette.positive);
    ASSERT_TRUE(drawn.find(QStringLiteral("ACCELERATING")));
    EXPECT_EQ(drawn.find(QStringLiteral("ACCELERATING"))->pen, palette.positive);
    ASSERT_TRUE(drawn.find(QStringLiteral("+0.0%")));
    EXPECT_EQ(drawn.find(QStringLiteral("+0.0%"))->pen, palette.positive) << "VS TREND at the trend";
    // The index counts within the charted quarters, so the left edge gives 0 and not 15.
    hover({card.chartRect().left(), card.chartRect().center().y()});
    EXPECT_EQ(card.hoverIndex(), 0);
}

// Growth of 1.9 is still plain and 2.0 already positive. A nowcast of 1.5 after 2.4 reads SLOWING,
// but its -0.5% is measured against the trend of 2.0; against the prior quarter it would be -0.9%.
// Without a track there is no chart.
TEST_F(CardTest, NowcastToneAndSlowingWord)
{
    const UiPalette& palette = uiPalette();
    EXPECT_EQ(GdpNowcastWindow::growthTone(-0.4), palette.negative);
    EXPECT_EQ(GdpNowcastWindow::growthTone(1.9), palette.textPrimary);
    EXPECT_EQ(GdpNowcastWindow::growthTone(2.0), palette.positive);
    answered<GdpNowcastWindow>(QJsonObject{{"nowcast_pct", 1.5}, {"prior_actual_pct", 2.4}, {"data_state", "live"}});
    const PaintRecord drawn = painted();
    ASSERT_TRUE(drawn.find(QStringLiteral("SLOWING")));
    EXPECT_EQ(drawn.find(QStringLiteral("SLOWING"))->pen, palette.negative);
    ASSERT_TRUE(drawn.find(QStringLiteral("-0.5%")));
    EXPECT_EQ(drawn.find(QStringLiteral("-0.5%"))->pen, palette.negative);
    EXPECT_FALSE(owned->chartRect().isValid());
}

// Looks at real pixels where the other tests read recorded draw calls. Counting distinct colours
// does not depend on exact glyph shapes, and a blank area holds a single colour.
TEST_F(CardTest, ALiveCardRendersItsHeadlineAndChartOffscreen)
{
    answered<JoblessClaimsWindow>(liveClaims(), {420, 320});
    const QImage image = economy_test::grabbed(*owned);
    const QRect chart = owned->chartRect();
    ASSERT_TRUE(chart.isValid());
    EXPECT_GT(economy_test::coloursIn(image, chart), 4) << "the chart is drawn, not blank";
    EXPECT_GT(economy_test::coloursIn(image, QRect(10, 30, 100, 30)), 2) << "the headline is drawn";
}

// --- Against the stand-in ---------------------------------------------------------------------

using CardStandinTest = economy_test::StandinFixture;

TEST_F(CardStandinTest, EachCardFetchesItsPathAtConstructionAndGoesLiveOnTheStandinsAnswer)
{
    struct Case {
        const char* path;
        std::function<IndicatorCardFrame*()> make;
    };
    const Case cases[] = {
        {"/api/panels/jobless-claims", [] { return new JoblessClaimsWindow(nullptr); }},
        {"/api/panels/national-activity", [] { return new NationalActivityWindow(nullptr); }},
        {"/api/panels/gdp-nowcast", [] { return new GdpNowcastWindow(nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::unique_ptr<IndicatorCardFrame> card(c.make());
        EXPECT_FALSE(card->isVisible());
        // Waits for Loading to end and not for LIVE, so a failed fetch ends the wait at once and
        // the next check shows the word it ended in.
        ASSERT_TRUE(QTest::qWaitFor([&] { return card->status() != QStringLiteral("Loading…"); }, 5000));
        EXPECT_EQ(card->status(), QStringLiteral("LIVE"));
        EXPECT_EQ(requestCount(QString::fromLatin1(c.path)), 1);
        EXPECT_EQ(card->refreshTimer()->interval(), 3600000);
        EXPECT_EQ(card->minimumSize(), QSize(360, 290));
        card->resize(900, 290);
        EXPECT_TRUE(testing_support::paintOf(*card, card->size()).hasContaining(QStringLiteral("as of ")));
    }
}

// Against the stand-in, in the language shown: the cards' row words, legends and the regime
// words the backend sends, and the filled-in footers, which are never looked up again.
TEST_F(CardStandinTest, TheCardsWordsReadInTheLanguageShown)
{
    struct Case {
        const char* code;
        std::vector<const char*> activity;
        std::vector<const char*> nowcast;
        std::vector<const char*> regimes;  // one is the surprise panel's (Japanese paints kanji and kana apart)
    };
    const Case cases[] = {
        {"de", {"DIESER MONAT", "DIFFUSIONSINDEX", "Expansion", "Schrumpfung"}, {"TREND", "GGÜ. TREND", "über Trend"},
         {"ÜBERTRIFFT", "VERFEHLT", "IM RAHMEN"}},
        {"ja", {"今月", "拡散指数", "拡大", "縮小"}, {"対", "超"}, {"予想上振", "予想下振", "予想通"}},
        {"ar", {"هذا الشهر", "الانتشار", "توسع", "انكماش"}, {"الاتجاه", "مقابل الاتجاه", "فوق الاتجاه"},
         {"تفوق التوقعات", "دون التوقعات", "ضمن التوقعات"}},
    };
    // Checked with has(), which compares whole texts. A containing match would trip over the
    // German DIFFUSIONSINDEX, which contains DIFFUSION.
    const char* english[] = {"THIS MONTH", "DIFFUSION", "expansion", "contraction", "VS TREND", "above trend",
                             "SLOWING", "RECESSION SIGNAL", "WEAKENING", "BELOW TREND", "ABOVE TREND",
                             "BEATING", "MISSING", "IN LINE"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const testing_support::TranslationMissRun language(c.code);
        const std::unique_ptr<IndicatorCardFrame> activity(new NationalActivityWindow(nullptr));
        const std::unique_ptr<IndicatorCardFrame> nowcast(new GdpNowcastWindow(nullptr));
        const std::unique_ptr<MacroTableFrame> surprise(new EconSurpriseWindow(nullptr));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return activity->status() == QLatin1String("LIVE") && nowcast->status() == QLatin1String("LIVE") &&
                       surprise->status() == QLatin1String("LIVE");
            },
            5000));
        activity->resize(900, 290);
        nowcast->resize(900, 290);
        surprise->resize(720, 520);
        const PaintRecord activityPaint = testing_support::paintOf(*activity, activity->size());
        const PaintRecord nowcastPaint = testing_support::paintOf(*nowcast, nowcast->size());
        const PaintRecord surprisePaint = testing_support::paintOf(*surprise, surprise->size());
        for (const char* word : c.activity)
            EXPECT_TRUE(activityPaint.hasContaining(QString::fromUtf8(word))) << word;
        for (const char* word : c.nowcast)
            EXPECT_TRUE(nowcastPaint.hasContaining(QString::fromUtf8(word))) << word;
        EXPECT_TRUE(std::any_of(c.regimes.begin(), c.regimes.end(), [&](const char* word) {
            return surprisePaint.has(QString::fromUtf8(word));
        })) << surprisePaint.joined().toStdString();
        for (const PaintRecord* record : {&activityPaint, &nowcastPaint, &surprisePaint})
            for (const char* word : english)
                EXPECT_FALSE(record->has(QString::fromLatin1(word))) << word;
        // The middle dot joins the parts of a filled-in footer, so a miss containing it is a
        // finished text that went through the lookup.
        for (const QString& miss : language.misses())
            EXPECT_FALSE(miss.contains(u'·')) << "looked up again: " << miss.toStdString();
    }
}

} // namespace
} // namespace veltrane
