// The event panels beside the feed tables: the intel screen, FDA actions, trial setbacks,
// the award tapes, prediction markets and page-view attention. Their answers, failure
// words, painting and, for the intel screen, presses.
#include "panels/news/AwardTapeWindow.h"
#include "panels/news/DenseTapePanel.h"
#include "panels/news/FdaCatalystWindow.h"
#include "panels/news/FeedListPanel.h"
#include "panels/news/IntelScreenWindow.h"
#include "panels/news/PredictionMarketsWindow.h"
#include "panels/news/TrialSetbacksWindow.h"
#include "panels/news/WikiBuzzWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "ui/UiPalette.h"

#include "NewsTestSupport.h"
#include "PaintRecording.h"
#include "TranslationMissRun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <memory>

namespace veltrane {
namespace {

using testing_support::PaintRecord;
using testing_support::paintOf;
using testing_support::penOf;

// Upper bound in milliseconds for one wait. QTest::qWaitFor returns as soon as its condition
// holds, so a passing test does not spend these eight seconds; a failing one does, once for each
// wait that runs out.
constexpr int kEventWaitMs = 8000;

// Stops a panel's own fetches from answering, so only the bodies a test hands it count.
template <class Panel>
void detach(Panel& panel)
{
    // The fetcher may already have sent a request by the time this runs, because some panels ask
    // in their constructor. Blocking its signals leaves that request alone but keeps its outcome
    // from being announced. Tests call onFetched and onFetchFailed directly, which blocked signals
    // do not affect. The panel must own a fetcher as a child: findChild gives null otherwise, and
    // the result is dereferenced unchecked.
    panel.template findChild<PanelDataFetcher*>()->blockSignals(true);
}

// The panel paints its title and, in place of rows, the waiting text.
bool picturesWaiting(DenseTapePanel& panel, const char* title, const char* text)
{
    // Both texts are decoded as UTF-8 because the waiting words passed in hold characters such as
    // "…", which a Latin-1 reading would turn into other characters. Painting at the minimum size
    // also shows that the words have room there.
    const PaintRecord picture = paintOf(panel, panel.minimumSize());
    return picture.has(QString::fromUtf8(title)) && picture.has(QString::fromUtf8(text));
}

class EventPanelsTest : public testing_support::StandinPanelFixture {
protected:
    // The base set-up runs first and the token sign-in follows it. Both are done before a test
    // body constructs a panel, so a request sent on construction already finds the signed-in
    // state.
    void SetUp() override
    {
        StandinPanelFixture::SetUp();
        signInWithStandinToken();
    }
};

TEST_F(EventPanelsTest, EachPanelShowsTheStandInsDataOnceItFetches)
{
    // An ASSERT inside this lambda leaves only the lambda, so one panel that fails to load does
    // not keep the following ones from being tried. The loaded condition is passed in because the
    // panels expose their data through different accessors: rows(), state(), contracts() or
    // hasData().
    const auto shown = [](QWidget& panel, const std::function<bool()>& loaded, const char* name) {
        SCOPED_TRACE(name);
        // expandedTo takes the larger value in each direction. The FDA panel, with a minimum of
        // 760 by 320, stays at that size, while the trials panel, with 360 by 290, grows to 420 by
        // 300.
        panel.resize(panel.minimumSize().expandedTo({420, 300}));
        panel.show();
        ASSERT_TRUE(QTest::qWaitFor(loaded, kEventWaitMs));
        const QImage shot = panel.grab().toImage();
        int bright = 0;
        // Starting at y = 60 leaves the header out, since a title alone would otherwise count as
        // content. Every second pixel both ways is sampled: at 420 by 300 and a device pixel ratio
        // of 1 that is 210 × 120 = 25200 samples, of which more than 20 must be lighter than grey
        // 60.
        for (int y = 60; y < shot.height(); y += 2) {
            for (int x = 0; x < shot.width(); x += 2)
                bright += qGray(shot.pixel(x, y)) > 60 ? 1 : 0;
        }
        EXPECT_GT(bright, 20) << "content below the header";
    };
    IntelScreenWindow intel;
    shown(intel, [&] { return !intel.rows().empty(); }, "intel");
    FdaCatalystWindow fda(nullptr);
    shown(fda, [&] { return !fda.rows().empty(); }, "fda");
    TrialSetbacksWindow trials(nullptr);
    shown(trials, [&] { return trials.state().hasData; }, "trials");
    AwardTapeWindow awards(nullptr, QStringLiteral("/api/panels/defense-contracts"), QStringLiteral("DEFENSE CONTRACTS"));
    shown(awards, [&] { return awards.state().hasData; }, "awards");
    PredictionMarketsWindow markets(nullptr);
    shown(markets, [&] { return !markets.contracts().empty(); }, "prediction markets");
    WikiBuzzWindow buzz(nullptr);
    // The padded lower-case symbol checks the clean-up on the way to the request: " aapl " has to
    // leave as symbol=AAPL. The list comparison below also demands exactly one request on that
    // route, so a second fetch when the panel is shown would fail it.
    buzz.setSymbol(QStringLiteral(" aapl "));
    shown(buzz, [&] { return buzz.hasData(); }, "wiki buzz");
    EXPECT_EQ(targets(QStringLiteral("/api/panels/wiki-buzz")), QStringList{QStringLiteral("/api/panels/wiki-buzz?symbol=AAPL")});
}

// What each event list of the feed-list family asks for and keeps: its route (asked while
// hidden or only once shown), its interval and size, the array it reads, its empty status and
// whether its rows are clickable.
TEST_F(EventPanelsTest, EachEventListAsksItsRouteOnItsTermsAndKeepsItsRows)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<FeedListPanel>()> make;
        const char* path;
        bool asksWhileHidden;
        int intervalMs;
        QSize minimumSize;
        QByteArray body;  // two rows to keep and one to drop
        // The panels keep rows of different types, so the count is read through a cast to the
        // concrete class. The static_cast holds only as long as kept and make in the same case
        // name the same class.
        std::function<size_t(const FeedListPanel&)> kept;
        const char* emptyStatus;
        bool pointsAtRows;
    };
    // Intervals are in milliseconds: 300000 is five minutes, 3600000 is one hour. In each body the
    // third entry lacks what its panel needs to keep a row: the symbol for the intel screen, both
    // company and detail for the FDA actions.
    const Case cases[] = {
        {"intel screen", [] { return std::make_unique<IntelScreenWindow>(); }, "/api/panels/intel-screen", false,
         300000, {420, 240},
         R"({"day":"2025-03-04","signals":[{"symbol":"A","confluence":60},{"symbol":"B"},{"confluence":9}]})",
         [](const FeedListPanel& panel) { return static_cast<const IntelScreenWindow&>(panel).rows().size(); },
         "NO SCREEN YET", true},
        {"fda actions", [] { return std::make_unique<FdaCatalystWindow>(nullptr); }, "/api/panels/fda-catalysts", true,
         3600000, {760, 320},
         R"({"events":[{"kind":"NEW_DRUG","company":"Acme"},{"kind":"RECALL_I","detail":"x"},{"kind":"RECALL_I"}]})",
         [](const FeedListPanel& panel) { return static_cast<const FdaCatalystWindow&>(panel).rows().size(); },
         "NO DATA", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QString::fromLatin1(c.path);
        // Has to come before make(): the FDA panel asks while it is being constructed, so a body
        // queued later could miss that first request.
        queueJson(path, c.body);
        const std::unique_ptr<FeedListPanel> panel = c.make();
        EXPECT_EQ(panel->refreshTimer()->interval(), c.intervalMs);
        EXPECT_EQ(panel->minimumSize(), c.minimumSize);
        EXPECT_EQ(panel->cursor().shape() == Qt::PointingHandCursor, c.pointsAtRows);
        // Counts the replies still hanging below the fetcher. The event loop does not turn between
        // construction and this count, so a request sent by the constructor cannot have been
        // answered and removed yet.
        const auto inFlight = [&] {
            return panel->findChild<PanelDataFetcher*>()->findChildren<QNetworkReply*>().size();
        };
        EXPECT_EQ(inFlight() > 0, c.asksWhileHidden);
        // A panel that waits until it is shown must also ignore its refresh timer while hidden.
        // Firing the timer by hand checks that without waiting five minutes for a real tick.
        if (!c.asksWhileHidden) {
            testing_support::fireTimer(panel->refreshTimer());
            EXPECT_EQ(inFlight(), 0);
        }
        panel->resize(c.minimumSize);
        panel->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->statusText() == QStringLiteral("LIVE"); }, kEventWaitMs))
            << panel->statusText().toStdString();
        // Two of the three entries remain in both cases, which shows that an unusable entry is
        // left out on its own and does not spoil the rest of the answer.
        EXPECT_EQ(c.kept(*panel), 2u);
        // Neither panel reads an array called "rows"; they read "signals" and "events". An object
        // without the expected array therefore has to end in the empty status here, not in a
        // failure status.
        queueJson(path, R"({"rows":[]})");
        panel->refresh();
        // Waits for any departure from LIVE, not for the expected words, so a wrong status fails
        // at once in the comparison below and shows its text, instead of running into the time
        // limit.
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->statusText() != QStringLiteral("LIVE"); }, kEventWaitMs));
        EXPECT_EQ(panel->statusText(), QString::fromLatin1(c.emptyStatus));
    }
}

TEST_F(EventPanelsTest, IntelScoresColoursClosesAndPresses)
{
    IntelScreenWindow intel;
    detach(intel);
    // The scores sit on both sides of the colour limits: 60 and 59, then 40 and a value below it.
    // The fifth entry has the highest score but no symbol, so it is dropped and four rows remain.
    intel.onFetched(R"({"day":"2025-03-04","signals":[{"symbol":"A","confluence":60,"close":12.5,"rating":"BUY"},
        {"symbol":"B","confluence":59},{"symbol":"C","confluence":40,"close":0},{"symbol":"D","confluence":39.5},
        {"confluence":99}]})");
    ASSERT_EQ(intel.rows().size(), 4u);
    EXPECT_EQ(intel.rows()[3].confluence, 0) << "a score that is not whole counts as 0";
    const PaintRecord picture = paintOf(intel, {420, 240});
    EXPECT_TRUE(picture.has(QStringLiteral("INTEL SCREEN — 2025-03-04")));
    // Three bands come out of this: 60 takes the ok colour, 59 and 40 the accent, and the 0 that
    // stands in for 39.5 the muted colour. Both 60 and 40 belong to the upper of the two bands
    // they separate.
    EXPECT_EQ(penOf(picture, QStringLiteral("60")), uiPalette().statusOk);
    EXPECT_EQ(penOf(picture, QStringLiteral("59")), uiPalette().accent);
    EXPECT_EQ(penOf(picture, QStringLiteral("40")), uiPalette().accent);
    EXPECT_EQ(penOf(picture, QStringLiteral("0")), uiPalette().textMuted);
    EXPECT_TRUE(picture.has(QStringLiteral("12.50")));
    // Only A has a usable close and a rating. B and D carry neither, and C's close of 0 is treated
    // as missing, which gives three blanks in each column. The dash inside the title is not
    // counted, because count compares whole painted texts.
    EXPECT_EQ(picture.count(QStringLiteral("—")), 3 + 3);  // closes and ratings left blank

    // Painting is what records where the rows can be pressed, so the panel is brought to its size,
    // shown and repainted before the mouse events. Without a fresh paint a press could be measured
    // against another layout.
    intel.resize(420, 240);
    intel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&intel));
    intel.repaint();
    QSignalSpy picks(&intel, &IntelScreenWindow::symbolActivated);
    QTest::mousePress(&intel, Qt::LeftButton, {}, QPoint(100, 30));   // header
    QTest::mousePress(&intel, Qt::LeftButton, {}, QPoint(100, 200));  // below the rows
    EXPECT_EQ(picks.size(), 0);
    // The press at y = 70 lands on the second row, hence "B". It uses the right button on purpose:
    // a pick does not depend on the left one.
    QTest::mousePress(&intel, Qt::RightButton, {}, QPoint(100, 70));
    ASSERT_EQ(picks.size(), 1);
    EXPECT_EQ(picks[0][0].toString(), QStringLiteral("B"));

    // A failure after a good answer changes the status but not the rows, so the user keeps the
    // last screen in view while the panel tries again.
    intel.onFetchFailed(QStringLiteral("timeout"));
    EXPECT_EQ(intel.statusText(), QStringLiteral("STALE — RETRYING"));
    EXPECT_EQ(intel.rows().size(), 4u);
}

// Separates two reasons for an empty panel. An answer without signals is an ordinary state in
// muted colour with a hint about the time of day; a failure before any answer is reported as
// offline.
TEST_F(EventPanelsTest, IntelWithoutSignalsSaysWhenTheScreenLands)
{
    IntelScreenWindow intel;
    detach(intel);
    intel.onFetched(R"({"day":"2025-03-04","signals":[]})");
    EXPECT_EQ(intel.statusText(), QStringLiteral("NO SCREEN YET"));
    PaintRecord picture = paintOf(intel, {420, 240});
    EXPECT_EQ(penOf(picture, QStringLiteral("NO SCREEN YET")), uiPalette().textMuted);
    // The hint is searched in the joined text, so the check does not depend on how the sentence is
    // split into lines or separate painted runs.
    EXPECT_TRUE(picture.joined().contains(QStringLiteral("after the close")));
    // A second panel is needed because the offline words belong to one that has never been
    // answered. With rows already held, the same kind of failure reads STALE, as the previous test
    // shows.
    IntelScreenWindow offline;
    detach(offline);
    offline.onFetchFailed(QStringLiteral("refused"));
    picture = paintOf(offline, {420, 240});
    EXPECT_TRUE(picture.has(QStringLiteral("OFFLINE — RETRYING")));
    EXPECT_TRUE(picture.joined().contains(QStringLiteral("unreachable")));
}

TEST_F(EventPanelsTest, FdaCountsAndKindStyles)
{
    FdaCatalystWindow fda(nullptr);
    detach(fda);
    // Five events, four kept: the last has a label but neither company nor detail. The third has
    // only a detail, which is enough to keep it.
    fda.onFetched(R"({"events":[{"kind":"NEW_DRUG","label":"New drug","company":"Acme"},
        {"kind":"RECALL_I","label":"Class I","company":"B"},{"kind":"RECALL_III","label":"Class III","detail":"x"},
        {"kind":"recall_i","label":"lower","company":"C"},{"kind":"RECALL_I","label":"dropped"}]})");
    EXPECT_EQ(fda.rows().size(), 4u);
    // Kinds are compared with their case. RECALL_I and RECALL_III are the two recalls, while
    // "recall_i" is not recognised as one and is counted with the drug actions: 2 + 2 = 4, so each
    // kept row falls into exactly one of the counts.
    EXPECT_EQ(fda.recallCount(), 2);
    EXPECT_EQ(fda.drugActionCount(), 2);
    const PaintRecord picture = paintOf(fda, {760, 320});
    // The entry itself is fetched because the font is checked as well as the pen. find gives null
    // for a text that was not painted, so the ASSERT must stand before the first use of the
    // pointer.
    const testing_support::PaintedText* drug = picture.find(QStringLiteral("New drug"));
    ASSERT_NE(drug, nullptr);
    EXPECT_EQ(drug->pen, uiPalette().positive);
    EXPECT_TRUE(drug->font.bold());
    EXPECT_EQ(penOf(picture, QStringLiteral("Class I")), uiPalette().negative);
    EXPECT_EQ(penOf(picture, QStringLiteral("Class III")), uiPalette().textMuted);
    EXPECT_EQ(penOf(picture, QStringLiteral("lower")), uiPalette().textMuted);
    EXPECT_TRUE(picture.has(QStringLiteral("2 drug actions")));
    EXPECT_TRUE(picture.has(QStringLiteral("2 recalls")));

    // This panel puts the reason into its status, "STALE — timeout", where the intel screen says
    // RETRYING. The rows survive the failure in both.
    fda.onFetchFailed(QStringLiteral("timeout"));
    EXPECT_EQ(fda.statusText(), QStringLiteral("STALE — timeout"));
    EXPECT_EQ(fda.rows().size(), 4u);
}

TEST_F(EventPanelsTest, TrialSetbacksPhasesStatusesAndEmptyObjects)
{
    TrialSetbacksWindow trials(nullptr);
    detach(trials);
    // The failure comes before the first answer on purpose. Once rows are held, the panel turns to
    // STALE and keeps showing them, so the offline words could no longer be seen.
    trials.onFetchFailed(QStringLiteral("refused"));
    PaintRecord picture = paintOf(trials, {360, 290});
    EXPECT_TRUE(picture.has(QStringLiteral("OFFLINE")));
    EXPECT_TRUE(picture.has(QStringLiteral("Couldn't reach the clinical-trials feed")));

    // A row needs a sponsor or a title: the second is kept on its title alone, the fourth has only
    // a date and is dropped. The halted figure is the feed's own count of 7, not the number of
    // rows kept, which is 3.
    trials.onFetched(R"({"count":7,"phase_late":3,"rows":[{"date":"2025-03-04","phase":"P3","status":"TERMINATED",
        "sponsor":"Big Pharma"},{"date":"03-04","phase":"p2","status":"","title":"Only a title"},
        {"phase":"PHASE2","status":"WITHDRAWN","sponsor":"Small Bio"},{"date":"x"}]})");
    ASSERT_EQ(trials.rows().size(), 3u);
    EXPECT_EQ(trials.haltedCount(), 7);
    picture = paintOf(trials, {360, 290});
    EXPECT_EQ(penOf(picture, QStringLiteral("7")), uiPalette().negative);
    EXPECT_TRUE(picture.has(QStringLiteral("03-04")));  // both dates
    // "2025-03-04" is shortened to month and day and "03-04" is drawn as it came, so the same text
    // appears twice. The third row has no date and adds none.
    EXPECT_EQ(picture.count(QStringLiteral("03-04")), 2);
    EXPECT_EQ(penOf(picture, QStringLiteral("P3")), uiPalette().textPrimary);
    // The lower-case "p2" gets the dim pen, where "P3" gets the primary one.
    EXPECT_EQ(penOf(picture, QStringLiteral("p2")), uiPalette().textDim);
    EXPECT_EQ(penOf(picture, QStringLiteral("TERMINATED")), uiPalette().negative);
    // The two are the row with an empty status and the one marked WITHDRAWN: of the three statuses
    // sent, only TERMINATED is painted in its own word.
    EXPECT_EQ(picture.count(QStringLiteral("SUSPENDED")), 2);
    EXPECT_TRUE(picture.hasContaining(QStringLiteral("3 mid/late-phase")));

    // An object without any fields is handled like a failed fetch, not like an empty result: the
    // three rows stay and the status turns to STALE in the warning colour. Clearing here would
    // wipe good data on one hollow answer.
    trials.onFetched("{}");
    EXPECT_EQ(trials.statusText(), QStringLiteral("STALE"));
    EXPECT_EQ(trials.rows().size(), 3u);
    picture = paintOf(trials, {360, 290});
    EXPECT_EQ(penOf(picture, QStringLiteral("STALE")), uiPalette().statusWarn);
}

TEST_F(EventPanelsTest, AwardTapesDropRowsWithoutRecipientAndWaitWithTheirSubtitle)
{
    AwardTapeWindow awards(nullptr, QStringLiteral("/api/panels/federal-grants"), QStringLiteral("FEDERAL GRANTS"));
    detach(awards);
    // The only row names no recipient and is dropped, which leaves the tape empty. The feed's
    // "sub" line then takes the place of the waiting text, so the reader sees the feed's own
    // explanation.
    awards.onFetched(R"({"rows":[{"agency":"NSF","amount_str":"$1.0M"}],"sub":"Nothing awarded this week"})");
    EXPECT_EQ(awards.statusText(), QStringLiteral("NO DATA"));
    PaintRecord picture = paintOf(awards, {380, 290});
    EXPECT_TRUE(picture.has(QStringLiteral("Nothing awarded this week")));
    // Without a "sub" the tape returns to its built-in words. The earlier subtitle must not
    // linger, since it belonged to another answer.
    awards.onFetched(R"({"rows":[],"footer":"f"})");
    picture = paintOf(awards, {380, 290});
    EXPECT_TRUE(picture.has(QStringLiteral("Awaiting awards…")));

    awards.onFetched(R"({"rows":[{"recipient":"Lab One","agency":"NIH","amount_str":"$4.2M"}],"hero_str":"$1.2B",
        "hero_label":"AWARDED","sub":"last 7 days","footer":"source: awards registry"})");
    picture = paintOf(awards, {380, 290});
    EXPECT_TRUE(picture.has(QStringLiteral("FEDERAL GRANTS")));
    EXPECT_TRUE(picture.has(QStringLiteral("$1.2B")));
    EXPECT_EQ(penOf(picture, QStringLiteral("$4.2M")), uiPalette().positive);
    EXPECT_TRUE(picture.hasContaining(QStringLiteral("source: awards registry")));
    // After a good answer the empty object leaves the headline figure as it was, so "$1.2B" is
    // still held next to the STALE status.
    awards.onFetched("{}");
    EXPECT_EQ(awards.statusText(), QStringLiteral("STALE"));
    EXPECT_EQ(awards.heroText(), QStringLiteral("$1.2B"));
}

// In German an award tape's footer the terminal has no row for is the feed's own line, drawn
// as sent: it is no phrase of the terminal's, so it is not recorded as a miss, once looked up
// or twice.
TEST_F(EventPanelsTest, AGermanAwardFooterIsTheFeedsLineAndNoMiss)
{
    // Declared before the panel, so the German run covers its construction and painting and ends
    // only after the panel is gone.
    const testing_support::TranslationMissRun german("de");
    AwardTapeWindow awards(nullptr, QStringLiteral("/api/panels/federal-grants"), QStringLiteral("FEDERAL GRANTS"));
    detach(awards);
    awards.onFetched(R"({"rows":[{"recipient":"Lab One","agency":"NIH","amount_str":"$4.2M"}],"hero_str":"$1.2B",
        "hero_label":"AWARDED","sub":"last 7 days","footer":"Lab grants the feed alone words"})");
    EXPECT_TRUE(paintOf(awards, {380, 290}).hasContaining(QStringLiteral("Lab grants the feed alone words")));
    // Asked only after the painting above, because the lookup that could record a miss takes place
    // by then. Asked earlier, the check would pass without testing anything.
    EXPECT_FALSE(german.misses().contains(QStringLiteral("Lab grants the feed alone words")));
}

// What each dense tape asks for and shows: its route (asked at once, shown or not), its
// interval and size, its title and waiting words, and how many of its rows fit above the
// footer at its smallest size.
TEST_F(EventPanelsTest, EachTapeAsksItsRouteAndFitsItsRowsAboveTheFooter)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<DenseTapePanel>()> make;
        const char* path;
        int intervalMs;
        QSize minimumSize;
        const char* title;
        const char* rowKey;  // the field that carries each row's drawn name
        const char* awaiting;
        const char* offline;
        int rowsFitting;
    };
    // The intervals are one hour (3600000 ms) for the awards and six hours (21600000 ms) for the
    // trial setbacks. The number of fitting rows goes with the minimum size in the same case:
    // changing the one calls for checking the other.
    const Case cases[] = {
        {"awards",
         [] {
             return std::make_unique<AwardTapeWindow>(nullptr, QStringLiteral("/api/panels/nasa-contracts"),
                                                      QStringLiteral("NASA CONTRACTS"));
         },
         "/api/panels/nasa-contracts", 3600000, {380, 290}, "NASA CONTRACTS", "recipient", "Awaiting awards…",
         "Couldn't reach the awards feed", 10},
        {"trial setbacks", [] { return std::make_unique<TrialSetbacksWindow>(nullptr); }, "/api/panels/trial-setbacks",
         21600000, {360, 290}, "TRIAL SETBACKS", "sponsor", "Awaiting trial-status data…",
         "Couldn't reach the clinical-trials feed", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QString::fromLatin1(c.path);
        // Twenty rows are more than either tape can draw at its minimum size (10 and 11), so the
        // space limits what is seen and not the length of the answer.
        QJsonArray rows;
        for (int i = 0; i < 20; ++i)
            rows.append(QJsonObject{{QLatin1String(c.rowKey), QStringLiteral("Row %1").arg(i)}});
        queueJson(path, QJsonDocument(QJsonObject{{"rows", rows}}).toJson());
        const std::unique_ptr<DenseTapePanel> panel = c.make();
        EXPECT_EQ(panel->refreshTimer()->interval(), c.intervalMs);
        EXPECT_EQ(panel->minimumSize(), c.minimumSize);
        // No event loop has run since construction, so the queued answer cannot have arrived and
        // the panel must still show its waiting words. This check has to stay ahead of the wait
        // below.
        EXPECT_TRUE(picturesWaiting(*panel, c.title, c.awaiting));
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->statusText() == QStringLiteral("LIVE"); }, kEventWaitMs))
            << panel->statusText().toStdString();
        EXPECT_FALSE(panel->isVisible());
        // Must be read before the second panel is made, as that one sends a request on the same
        // route from its own constructor and would raise the count to two.
        EXPECT_EQ(targets(path).size(), 1);

        const std::unique_ptr<DenseTapePanel> unreached = c.make();
        // Detached before the event loop turns again, so the answer to this panel's own request
        // cannot replace the failure handed to it by hand.
        detach(*unreached);
        unreached->onFetchFailed(QStringLiteral("refused"));
        EXPECT_TRUE(picturesWaiting(*unreached, c.title, c.offline));

        const PaintRecord picture = paintOf(*panel, c.minimumSize);
        int drawn = 0;
        // Counts upwards from Row 0 until a name is missing. With twenty rows sent, the loop ends
        // at Row 20 at the latest.
        while (picture.has(QStringLiteral("Row %1").arg(drawn)))
            ++drawn;
        EXPECT_EQ(drawn, c.rowsFitting);
        // The loop has already shown that row number "drawn" is missing. This looks one further,
        // so a gap followed by more rows is noticed: with ten drawn, Row 10 ended the loop and Row
        // 11 is checked here.
        EXPECT_FALSE(picture.has(QStringLiteral("Row %1").arg(drawn + 1)));
    }
}

TEST_F(EventPanelsTest, PredictionContractsGroupByCategoryInVolumeOrder)
{
    PredictionMarketsWindow markets(nullptr);
    detach(markets);
    // The volumes are sent out of order, 10, 1000 and 500, to show that the panel sorts them. The
    // contract without a title is dropped even though its volume is by far the largest.
    markets.onFetched(R"({"data_state":"live","contracts":[
        {"title":"Low","venue":"Kalshi","category":"crypto","yes_mid":0.5,"volume_24h_usd":10},
        {"title":"High","venue":"Polymarket","category":"Crypto","yes_mid":0.4999,"volume_24h_usd":1000},
        {"title":"Mid","category":"","yes_mid":0.9,"volume_24h_usd":500},
        {"title":"","category":"x","volume_24h_usd":1e9}]})");
    ASSERT_EQ(markets.contracts().size(), 3u);
    EXPECT_EQ(markets.contracts()[0].title, QStringLiteral("High"));
    const PaintRecord picture = paintOf(markets, {820, 380});
    // "crypto" and "Crypto" both read CRYPTO, and the empty category becomes OTHER. Volume order
    // holds across categories, so Mid, from OTHER, is painted between the two crypto contracts.
    EXPECT_EQ(picture.count(QStringLiteral("CRYPTO")), 2);
    EXPECT_TRUE(picture.has(QStringLiteral("OTHER")));
    EXPECT_LT(picture.indexOf(QStringLiteral("High")), picture.indexOf(QStringLiteral("Mid")));
    EXPECT_LT(picture.indexOf(QStringLiteral("Mid")), picture.indexOf(QStringLiteral("Low")));
    // Finds a row's yes figure by paint order: it is the second text painted after the title.
    // Adding or moving a column between them shifts the figure, and this offset has to follow.
    const auto yes = [&](const char* title) {
        const int at = picture.indexOf(QString::fromUtf8(title));
        return picture.texts[size_t(at + 2)];
    };
    EXPECT_EQ(yes("Low").text, QStringLiteral("50%"));
    EXPECT_EQ(yes("Low").pen, uiPalette().positive);
    // 0.4999 rounds to the same "50%" as 0.5 but takes the other colour: the comparison uses the
    // value before rounding, and exactly 0.5 counts as positive.
    EXPECT_EQ(yes("High").text, QStringLiteral("50%"));
    EXPECT_EQ(yes("High").pen, uiPalette().negative);

    // The feed's own data_state outweighs the contract it sends along: the panel reports NO DATA,
    // yet the contract is kept. That is why the failure that follows reads STALE with one contract
    // still held.
    markets.onFetched(R"({"data_state":"no_data","contracts":[{"title":"T","volume_24h_usd":1}]})");
    EXPECT_EQ(markets.statusText(), QStringLiteral("NO DATA"));
    EXPECT_TRUE(paintOf(markets, {820, 380}).has(QStringLiteral("…")));
    markets.onFetchFailed(QStringLiteral("timeout"));
    EXPECT_EQ(markets.contracts().size(), 1u);
    EXPECT_TRUE(paintOf(markets, {820, 380}).has(QStringLiteral("STALE")));
}

TEST_F(EventPanelsTest, WikiBuzzSymbolsFuturesErrorsAndGrades)
{
    WikiBuzzWindow buzz(nullptr);
    detach(buzz);
    EXPECT_EQ(buzz.statusText(), QStringLiteral("Select a symbol"));
    // Spaces alone are trimmed to nothing, so this counts as no symbol at all.
    buzz.setSymbol(QStringLiteral("  "));
    EXPECT_TRUE(buzz.symbol().isEmpty());
    buzz.setSymbol(QStringLiteral("ESM5"));
    EXPECT_EQ(buzz.statusText(), QStringLiteral("EQUITY ONLY"));
    EXPECT_TRUE(targets(QStringLiteral("/api/panels/wiki-buzz")).isEmpty()) << "futures send no request";
    EXPECT_TRUE(paintOf(buzz, {320, 220}).has(QStringLiteral("Equity symbol required — ESM5 is a future")));

    // The line break stands inside the symbol, where trimming the ends cannot remove it. The
    // symbol is refused before a request is built.
    buzz.setSymbol(QStringLiteral("ms\nft"));
    EXPECT_EQ(buzz.statusText(), QStringLiteral("REFUSED - the symbol holds control characters"));
    EXPECT_TRUE(targets(QStringLiteral("/api/panels/wiki-buzz")).isEmpty()) << "a control byte is refused, not encoded";

    buzz.setSymbol(QStringLiteral("msft"));
    EXPECT_EQ(buzz.statusText(), QStringLiteral("Loading MSFT..."));
    // The answer arrives, but its "error" field makes it a failure. As nothing is held for MSFT
    // yet, the status is OFFLINE with the feed's message, and the count below expects it painted
    // in two places.
    buzz.onFetched(R"({"error":"no article for MSFT"})");
    EXPECT_EQ(buzz.statusText(), QStringLiteral("OFFLINE - no article for MSFT"));
    EXPECT_EQ(paintOf(buzz, {320, 220}).count(QStringLiteral("OFFLINE - no article for MSFT")), 2);

    // The figures agree with each other: 30000 / 20000 = 1.5, painted as "1.50x". The baseline of
    // 20000 lies between the lowest and highest views, 10000 and 30000, which is the condition for
    // its dashed line.
    buzz.onFetched(R"({"article":"Microsoft","latest":30000,"baseline":20000,"ratio":1.5,
        "series":[{"views":10000},{"views":20000},{"views":30000}]})");
    ASSERT_TRUE(buzz.hasData());
    const PaintRecord picture = paintOf(buzz, {320, 260});
    EXPECT_EQ(penOf(picture, QStringLiteral("1.50x")), uiPalette().accent);
    EXPECT_TRUE(picture.has(QStringLiteral("Microsoft")));
    bool dashed = false;
    for (const auto& line : picture.lines)
        dashed = dashed || line.dashed;
    EXPECT_TRUE(dashed) << "the baseline lies within the views";

    // Pointers to palette members let the table name a colour without reading it. The figure has a
    // neutral band, muted from 0.7 to 1.05 with both ends included, while the line has none and
    // stays positive there. Below, at 0.69, both are negative; from 1.06 both are positive and at
    // 1.5 both take the accent.
    const struct {
        double ratio;
        QColor UiPalette::*value;
        QColor UiPalette::*line;
    } grades[] = {{1.5, &UiPalette::accent, &UiPalette::accent},     {1.06, &UiPalette::positive, &UiPalette::positive},
                  {1.05, &UiPalette::textMuted, &UiPalette::positive}, {0.7, &UiPalette::textMuted, &UiPalette::positive},
                  {0.69, &UiPalette::negative, &UiPalette::negative}};
    for (const auto& g : grades) {
        EXPECT_EQ(wikiBuzzRatioColor(g.ratio), uiPalette().*g.value) << g.ratio;
        EXPECT_EQ(wikiBuzzLineColor(g.ratio), uiPalette().*g.line) << g.ratio;
    }
    buzz.onFetchFailed(QStringLiteral("timeout"));
    EXPECT_EQ(buzz.statusText(), QStringLiteral("STALE - timeout"));
}


// Every word of `expected` in what was painted. A line is painted run by run (a figure
// apart from the Japanese around it, a right-to-left line in its visual order, its figures
// inside directional isolates): the runs are read without their spacing.
bool paintedWords(const PaintRecord& shot, const QString& expected)
{
    // Isolates and spaces are removed from the painted text, and the expected line is cut at its
    // spaces. Each word must then occur somewhere in the result. The order of the words is not
    // compared, which lets right-to-left lines pass in their visual order.
    QString all = shot.joined();
    for (char16_t isolate = 0x2066; isolate <= 0x2069; ++isolate)
        all.remove(QChar(isolate));
    all.remove(u' ');
    const QStringList words = expected.split(u' ', Qt::SkipEmptyParts);
    return std::all_of(words.cbegin(), words.cend(), [&all](const QString& word) { return all.contains(word); });
}

// An award tape answered by the stand-in reads its caption, its count line refilled with the
// feed's figures, and its footer in the language shown.
TEST_F(EventPanelsTest, AnAwardTapesCaptionCountLineAndFooterReadInTheLanguageShown)
{
    AwardTapeWindow awards(nullptr, QStringLiteral("/api/panels/nasa-contracts"), QStringLiteral("NASA CONTRACTS"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return awards.state().hasData; }, kEventWaitMs));
    // The figures the feed sent, read off the English line.
    QString count;
    QString largest;
    const PaintRecord english = paintOf(awards, {380, 290});
    // The line has the form "<count> awards · largest <amount>". Cut at spaces, its first section
    // is the count and its last the amount: "120 awards · largest $2.5B" would give "120" and
    // "$2.5B".
    for (const auto& drawn : english.texts) {
        if (drawn.text.contains(QStringLiteral(" awards \u00b7 largest "))) {
            count = drawn.text.section(u' ', 0, 0);
            largest = drawn.text.section(u' ', -1);
        }
    }
    // Stops here if the English line was not found. An empty count would turn into 0 below and
    // choose an Arabic form for a number the feed never sent.
    ASSERT_FALSE(count.isEmpty()) << english.joined().toStdString();
    // The feed's count is random (96 to 279): Arabic words it by its last two digits, 3 to 10
    // as a few, 11 to 99 as many, and the rest (100, 101, 200, …) in the singular.
    const int lastTwo = count.toInt() % 100;
    // Worked through: 105 leaves 5 and takes the form for a few, 111 leaves 11 and takes the one
    // for many, 200 leaves 0 and falls to the last form.
    const char* arabicCountLine = lastTwo >= 3 && lastTwo <= 10    ? "%1 عقود \u00b7 الأكبر %2"
                                  : lastTwo >= 11 && lastTwo <= 99 ? "%1 عقدًا \u00b7 الأكبر %2"
                                                                   : "%1 عقد \u00b7 الأكبر %2";
    const struct {
        const char* code;
        const char* caption;
        const char* countLine;
        const char* footer;
    } cases[] = {
        {"de", "GEBUNDEN \u00b7 LETZTE 30 TAGE", "%1 Vergaben \u00b7 größte %2", "NASA-Hauptaufträge"},
        {"ja", "契約額 \u00b7 過去30日", "%1件 \u00b7 最大%2", "NASA元請契約"},
        {"ar", "المبالغ الملتزم بها \u00b7 آخر 30 يومًا", arabicCountLine, "عقود NASA الرئيسية"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Lives for one pass of the loop, so each language covers just its own painting. The panel
        // is neither rebuilt nor fetched again: its texts have to be translated when painted, not
        // when the answer comes in.
        const testing_support::TranslationMissRun language(c.code);
        const PaintRecord shot = paintOf(awards, {380, 290});
        EXPECT_TRUE(paintedWords(shot, QString::fromUtf8(c.caption))) << shot.joined().toStdString();
        // The two-argument arg fills both places in one step, so nothing inside the count or the
        // amount can be taken for a further placeholder.
        EXPECT_TRUE(paintedWords(shot, QString::fromUtf8(c.countLine).arg(count, largest))) << shot.joined().toStdString();
        EXPECT_TRUE(paintedWords(shot, QString::fromUtf8(c.footer))) << shot.joined().toStdString();
        for (const char* english : {"OBLIGATED", "awards", "largest", "prime contract"})
            EXPECT_FALSE(shot.hasContaining(QString::fromLatin1(english))) << english;
    }
}

} // namespace
} // namespace veltrane
