// Market internals against the backend stand-in: the sample floor, the Arms and A/D figures,
// flashes, histories, the header status by session and quote age, zone and flip toasts,
// and what the table paints.
#include "panels/boards/MarketInternalsWindow.h"

#include "ui/PanelDataState.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "panels/news/tests/NewsTestSupport.h"
#include "PaintRecording.h"

#include <QPainter>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::PaintRecord;
using testing_support::recordPaint;

// The panel's default time, from which the tests derive quote ages, flash ends and cool-downs.
constexpr std::int64_t kInternalsNowMs = 1'700'000'000'000;
// 2023-11-14 15:30 UTC.
constexpr std::int64_t kRegularSessionMs = 1'699'975'800'000;

// A screener reply: `up` advancers and `down` decliners with the given volume each, `flat`
// unchanged stocks, one unpriced stock, plus the top-level keys in `extra`. With 150 up and
// 50 down the Arms index is downVolume / upVolume.
QByteArray internalsScreener(int up, int down, int flat = 0, double upVolume = 1e6, double downVolume = 1e6,
                    const QString& extra = QStringLiteral(R"("marketState":"REGULAR")"))
{
    // Arms is advancers over decliners, divided by up volume over down volume. Each advancer has
    // the same volume u and each decliner the same d, so the counts cancel: (150/50) / (150u/50d)
    // = d/u. Plain digits are printed for the volumes, which a later test relies on to replace
    // them in the text.
    QStringList stocks;
    for (int i = 0; i < up; ++i)
        stocks << QStringLiteral(R"({"changePercent":1.5,"volume":%1})").arg(upVolume, 0, 'f', 0);
    for (int i = 0; i < down; ++i)
        stocks << QStringLiteral(R"({"changePercent":-0.5,"volume":%1})").arg(downVolume, 0, 'f', 0);
    for (int i = 0; i < flat; ++i)
        stocks << QStringLiteral(R"({"changePercent":0,"volume":5})");
    // The change is a string, so this stock must not count as priced. It also keeps the list from
    // being empty, whatever the counts.
    stocks << QStringLiteral(R"({"changePercent":"n/a"})");
    // The extra keys are pasted in after a comma, so they must hold at least one key and value; an
    // empty text would leave a trailing comma and break the JSON.
    return QStringLiteral(R"({"stocks":[%1],%2})").arg(stocks.join(u','), extra).toUtf8();
}

class MarketInternalsTest : public testing_support::StandinPanelFixture {
protected:
    void SetUp() override
    {
        // The stand-in's screener reports the session by the exchange clock: a Tuesday at 10:30 New York.
        standinClock = [] { return kRegularSessionMs; };
        StandinPanelFixture::SetUp();
        setSessionTokenSource([] { return QString(); });
        // The recorder writes into this fixture, so it mustn't outlast the test.
        ToastManager::instance().setRecorder([this](int level, const QString& text) { toasts << qMakePair(level, text); });
    }

    void TearDown() override
    {
        window.reset();
        // The toast manager is shared by the whole process. Left in place, the recorder would
        // write into a destroyed fixture when a later test raises a toast.
        ToastManager::instance().setRecorder({});
        StandinPanelFixture::TearDown();
    }

    // Replaces the window with a fresh one that has no reading yet. References from an earlier
    // call dangle afterwards, so callers take the new one.
    MarketInternalsWindow& make()
    {
        window = std::make_unique<MarketInternalsWindow>();
        // The clock reads clockMs at each call, so a test moves the panel's time by adding to that
        // field.
        window->setClock([this] { return clockMs; });
        window->resize(MarketInternalsWindow::kMinimumWidth, 360);
        return *window;
    }

    // Calls the painting code directly with a recording painter, which lets tests check texts,
    // their pens and their order instead of pixels. Header and body both pass through it.
    PaintRecord paint()
    {
        return recordPaint(window->size(), [&](QPainter& p, const QRect& r) { window->paintContent(p, r); });
    }

    // Drops the level and keeps the texts in the order they were raised.
    QStringList toastBodies() const
    {
        QStringList bodies;
        for (const auto& [level, text] : toasts)
            bodies << text;
        return bodies;
    }

    QList<QPair<int, QString>> toasts;

    std::int64_t clockMs = kInternalsNowMs;
    std::unique_ptr<MarketInternalsWindow> window;
};

TEST_F(MarketInternalsTest, StandinScreenerClearsTheFloorAndGoesLive)
{
    MarketInternalsWindow& panel = make();
    window->setClock([] { return kRegularSessionMs; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.hasData() || panel.thinCount() >= 0; }, 5000));
    EXPECT_TRUE(panel.hasData()) << "the stand-in prices at least 100 stocks";
    EXPECT_GE(panel.priced(), 100);
    EXPECT_TRUE(panel.isRegular());
    // Just the first four letters are compared, as more text may follow the word.
    EXPECT_EQ(panel.headerStatus().first.left(4), QStringLiteral("LIVE"));
    EXPECT_TRUE(paint().has(QStringLiteral("A/D")));
}

TEST_F(MarketInternalsTest, BelowTheFloorNothingIsComputed)
{
    MarketInternalsWindow& panel = make();
    // 60 + 20 + 19 = 99 priced stocks, one short of the floor. The unpriced stock that
    // internalsScreener adds would make it 100 if it were counted.
    panel.onFetched(internalsScreener(60, 20, 19));
    EXPECT_EQ(panel.status(), QStringLiteral("THIN SAMPLE"));
    EXPECT_EQ(panel.thinCount(), 99);
    EXPECT_FALSE(panel.hasData());
    EXPECT_TRUE(paint().joined().contains(QStringLiteral("Only 99 symbols priced — below the 100-symbol floor")));

    panel.onFetched(internalsScreener(150, 50, 0, 2e7, 1e7));
    ASSERT_TRUE(panel.hasData());
    const double net = panel.net();
    // Again 99 priced, but now a reading is held. Its net would be 10 - 89 = -79, so the kept 100
    // shows that the thin reply changed the header and not the table.
    panel.onFetched(internalsScreener(10, 89));
    EXPECT_EQ(panel.headerStatus().first, QStringLiteral("THIN FETCH · 99 of 100"));
    EXPECT_EQ(panel.headerStatus().second, uiPalette().statusWarn);
    EXPECT_EQ(panel.net(), net) << "the table keeps its last values";
}

// The header's count of a thin fetch reads in the language shown, its numbers filled in.
TEST_F(MarketInternalsTest, AThinFetchReadsInTheLanguageShown)
{
    // The language is shared by the whole process. The guard puts English back however the test
    // ends, so later tests still find their English texts.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* status;
    } cases[] = {{"de", "DÜNNER ABRUF · 99 von 100"}, {"ja", "取得不足 · 99 / 100"}, {"ar", "جلب ضعيف · 99 من 100"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        MarketInternalsWindow& panel = make();
        // The full sample has to come first: without a held reading, the thin one would give the
        // plain thin-sample status instead of the count.
        panel.onFetched(internalsScreener(150, 50, 0, 2e7, 1e7));
        panel.onFetched(internalsScreener(10, 89));
        EXPECT_EQ(panel.headerStatus().first, QString::fromUtf8(c.status));
    }
}

TEST_F(MarketInternalsTest, ArmsAndNetFromTheSampleWithTheirBiasColours)
{
    MarketInternalsWindow& panel = make();
    // Unchanged stocks count toward the floor only.
    panel.onFetched(internalsScreener(150, 50, 7, 1e6, 1e6));
    // 150 + 50 + 7 unchanged = 207 priced, while the volume count below leaves out the 7.
    EXPECT_EQ(panel.priced(), 207);
    EXPECT_EQ(panel.volumeCount(), 200);
    ASSERT_TRUE(panel.armsValid());
    EXPECT_NEAR(panel.arms(), 1.0, 1e-12);
    EXPECT_EQ(panel.net(), 100);
    PaintRecord record = paint();
    EXPECT_EQ(record.find(QStringLiteral("+100"))->pen, uiPalette().positive);
    EXPECT_EQ(record.find(QStringLiteral("RISK-ON"))->pen, uiPalette().positive);
    EXPECT_EQ(record.find(QStringLiteral("1.00"))->pen, uiPalette().textSecondary);
    EXPECT_TRUE(record.has(QStringLiteral("NEUTRAL")));

    struct Case {
        const char* name;
        double downVolume;
        const char* value;
        QColor valueColour;
        const char* bias;
    };
    // The word and the colour have different limits. The word turns at 0.80 and 1.20 themselves,
    // the colour just beyond them, so 0.80 reads RISK-ON in body colour and 0.79 is coloured as
    // well. A low Arms value is the buying side. Down volume over 1e6 gives the value: 7.9e5 is
    // 0.79.
    const Case cases[] = {
        {"0.80 is risk-on in body text", 8e5, "0.80", uiPalette().textSecondary, "RISK-ON"},
        {"0.79 is up", 7.9e5, "0.79", uiPalette().positive, "RISK-ON"},
        {"1.20 is risk-off in body text", 1.2e6, "1.20", uiPalette().textSecondary, "RISK-OFF"},
        {"1.21 is down", 1.21e6, "1.21", uiPalette().negative, "RISK-OFF"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        panel.onFetched(internalsScreener(150, 50, 0, 1e6, row.downVolume));
        record = paint();
        const testing_support::PaintedText* value = record.find(QLatin1String(row.value));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->pen, row.valueColour);
        // The bias must be the text painted right after the value, which ties the word to the Arms
        // row and not to the A/D row's own bias.
        EXPECT_EQ(record.after(QLatin1String(row.value))->text, QLatin1String(row.bias));
    }

    // The replacement matches since the volumes are printed as 1000000. With no volume on either
    // side there is no ratio to form, so the reading is invalid though 200 stocks are priced.
    panel.onFetched(internalsScreener(150, 50, 0, 1e6, 1e6).replace("\"volume\":1000000", "\"volume\":0"));
    EXPECT_FALSE(panel.armsValid());
    EXPECT_FALSE(paint().has(QStringLiteral("ARMS"))) << "no row without a valid reading";
}

TEST_F(MarketInternalsTest, ChangedReadingsFlashAfterTheFirstSample)
{
    MarketInternalsWindow& panel = make();
    panel.onFetched(internalsScreener(150, 50, 0, 2e7, 1e7));
    // The first sample has nothing to differ from, so no flash end is set.
    EXPECT_EQ(panel.netFlashUntil(), 0);
    EXPECT_FALSE(panel.flashTimer()->isActive());
    // Both readings change: net goes from 100 to 140 - 60 = 80, Arms from 0.5 to 1.5e7 / 2e7 =
    // 0.75. Each gets its own flash end, 120 ms ahead.
    panel.onFetched(internalsScreener(140, 60, 0, 2e7, 1.5e7));
    EXPECT_EQ(panel.netFlashUntil(), kInternalsNowMs + 120);
    EXPECT_EQ(panel.armsFlashUntil(), kInternalsNowMs + 120);
    EXPECT_TRUE(panel.flashTimer()->isActive());
    // One millisecond past the flash end. The timer's handler is then run by hand and must stop
    // the timer, as nothing is left to flash.
    clockMs += 121;
    testing_support::fireTimer(panel.flashTimer());
    EXPECT_FALSE(panel.flashTimer()->isActive());
}

TEST_F(MarketInternalsTest, HistoriesGrowByStampOrChangeAndStayShort)
{
    MarketInternalsWindow& panel = make();
    // The %1 stays open here and is filled with a quote stamp at each use.
    const QString stamped = QStringLiteral(R"("marketState":"regular","quoteAsOfMs":%1)");
    panel.onFetched(internalsScreener(150, 50, 0, 2e7, 1e7, stamped.arg(kInternalsNowMs)));
    EXPECT_TRUE(panel.isRegular()) << "compared without case";
    // Net drops from 100 to 80, yet the stamp is the same, so the stamp decides and not the value.
    panel.onFetched(internalsScreener(140, 60, 0, 2e7, 1e7, stamped.arg(kInternalsNowMs)));
    EXPECT_EQ(panel.netHistory().size(), 1u) << "a repeated stamp adds nothing";
    // Without a stamp the value is compared with the last stored one: 80 differs from 100 and is
    // added, and the same 80 again is not.
    panel.onFetched(internalsScreener(140, 60, 0, 2e7, 1e7));
    panel.onFetched(internalsScreener(140, 60, 0, 2e7, 1e7));
    EXPECT_EQ(panel.netHistory().size(), 2u) << "without a stamp only a changed value";
    // Each reply has a new stamp, so 2 + 80 = 82 entries would be due and the oldest are dropped
    // to keep 60. Arms stays at 0.5 throughout and still grows, because a new stamp is enough. The
    // last pass has i = 79, which makes the final net 179 - 60 = 119.
    for (int i = 0; i < 80; ++i)
        panel.onFetched(internalsScreener(100 + i, 60, 0, 2e7, 1e7, stamped.arg(kInternalsNowMs + 1000 + i)));
    EXPECT_EQ(panel.netHistory().size(), 60u);
    EXPECT_EQ(panel.armsHistory().size(), 60u);
    EXPECT_EQ(panel.netHistory().back(), 179 - 60);
}

TEST_F(MarketInternalsTest, HeaderStatusBySessionAndQuoteAge)
{
    struct Case {
        const char* name;
        QString extra;
        const char* text;
    };
    // The session picks the wording and the stamp adds the age. Ages are cut to whole units: 200 s
    // is 3m. POST reads like CLOSED, as any other named session here than the regular one shows
    // the prior close. With no session named, the stamp is of no use and the status is unknown.
    const Case cases[] = {
        {"regular, 200 s old", QStringLiteral(R"("marketState":"REGULAR","quoteAsOfMs":%1)").arg(kInternalsNowMs - 200'000),
         "QUOTES STALE · 3m"},
        {"regular, no stamp", QStringLiteral(R"("marketState":"REGULAR")"), "FORMING · QUOTE AGE UNKNOWN"},
        {"closed, 2 h old", QStringLiteral(R"("marketState":"CLOSED","quoteAsOfMs":%1)").arg(kInternalsNowMs - 7'200'000),
         "PRIOR CLOSE · 2h 0m"},
        {"closed, no stamp", QStringLiteral(R"("marketState":"POST")"), "PRIOR CLOSE"},
        {"no state", QStringLiteral(R"("quoteAsOfMs":5)"), "SESSION UNKNOWN"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A new panel for each row, so that no earlier reading or session carries over.
        MarketInternalsWindow& panel = make();
        panel.onFetched(internalsScreener(150, 50, 0, 2e7, 1e7, row.extra));
        EXPECT_EQ(panel.headerStatus().first, QString::fromUtf8(row.text));
    }
    // Seconds are used up to 89, and from 90 s whole minutes, so 90,000 ms reads 1m. 50 hours
    // split into 2 days and 2 hours. A negative age, from a stamp ahead of the clock, gives
    // dashes.
    EXPECT_EQ(formatQuoteAge(89'999), QStringLiteral("89s"));
    EXPECT_EQ(formatQuoteAge(90'000), QStringLiteral("1m"));
    EXPECT_EQ(formatQuoteAge(-1), QStringLiteral("--"));
    EXPECT_EQ(formatQuoteAge(50LL * 3600 * 1000), QStringLiteral("2d 2h"));

    MarketInternalsWindow& panel = make();
    panel.onFetched(internalsScreener(150, 50, 0, 2e7, 1e7));
    // An array is valid JSON but no screener reply. With a reading held, the header turns stale
    // and the table stays; the next good reply lifts it.
    panel.onFetched("[]");
    EXPECT_EQ(panel.headerStatus().first, QStringLiteral("STALE"));
    EXPECT_EQ(panel.headerStatus().second, uiPalette().statusWarn);
    EXPECT_TRUE(paint().has(QStringLiteral("A/D")));
    panel.onFetched(internalsScreener(150, 50, 0, 2e7, 1e7));
    EXPECT_NE(panel.headerStatus().first, QStringLiteral("STALE"));
}

TEST_F(MarketInternalsTest, FailureBeforeDataIsOfflineInHeaderAndBody)
{
    MarketInternalsWindow& panel = make();
    panel.onFetched("not json");
    EXPECT_EQ(panel.status(), QStringLiteral("OFFLINE — bad json"));
    // Once in the header and once in the body, which has no table to show yet.
    EXPECT_EQ(paint().count(QStringLiteral("OFFLINE — bad json")), 2);
}

// A failure before any data reads in the language shown in the header and the body.
TEST_F(MarketInternalsTest, AFailureBeforeDataReadsInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* offline;
        const char* runs; // as the painter records the runs of one script
    } cases[] = {{"de", "OFFLINE — unlesbare Antwort", "OFFLINE — unlesbare Antwort"},
                 {"ja", "オフライン — 応答を読めません", "オフライン — 応答 を 読 めません"},
                 {"ar", "غير متصل — رد غير مقروء", "غير متصل — رد غير مقروء"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        // The panel is new for each language, so the failure again comes before any reading.
        MarketInternalsWindow& panel = make();
        panel.onFetched("not json");
        EXPECT_EQ(panel.headerStatus().first, QString::fromUtf8(c.offline));
        const QString painted = paint().joined();
        // The painter may split a text where the script changes, as the Japanese one does, so each
        // run is looked for by itself and not the whole sentence.
        for (const QString& run : QString::fromUtf8(c.runs).split(u' '))
            EXPECT_TRUE(painted.contains(run)) << run.toStdString() << " in " << painted.toStdString();
        EXPECT_EQ(painted.count(QStringLiteral("—")), 2) << "the header and the body";
        // The reason is translated as well; an English one after a translated OFFLINE would show
        // up here.
        EXPECT_FALSE(painted.contains(QStringLiteral("bad json"))) << painted.toStdString();
    }
}

TEST_F(MarketInternalsTest, ZoneAndFlipToastsPrimeThenHonourTheCooldown)
{
    MarketInternalsWindow& panel = make();
    // Arms 1.0 (neutral), net positive: the priming sample.
    panel.onFetched(internalsScreener(150, 50, 0, 1e6, 1e6));
    EXPECT_TRUE(toastBodies().isEmpty());
    clockMs += 121'000;
    // Arms 3 / 4 = 0.75: buying breadth.
    panel.onFetched(internalsScreener(150, 50, 0, 1e6, 7.5e5));
    ASSERT_EQ(toastBodies().size(), 1);
    EXPECT_EQ(toastBodies().back(), QStringLiteral("Breadth — Arms 0.75 — buying breadth (200 large caps, not the NYSE-wide index)"));
    // 60 s after the toast is still inside the cool-down. The return to neutral is taken over
    // silently and not raised later: the next sample, past the cool-down, adds no toast.
    clockMs += 60'000;
    panel.onFetched(internalsScreener(150, 50, 0, 1e6, 1e6));
    EXPECT_EQ(toasts.front().first, 2);
    EXPECT_EQ(toastBodies().size(), 1) << "inside the cool-down the turn is absorbed";
    clockMs += 121'000;
    // Net to 0 changes nothing; then negative flips once.
    panel.onFetched(internalsScreener(100, 100, 0, 2e7, 2e7));
    EXPECT_EQ(toastBodies().size(), 1);
    panel.onFetched(internalsScreener(60, 140, 0, 2e7, 2e7));
    ASSERT_EQ(toastBodies().size(), 2);
    EXPECT_EQ(toastBodies().back(), QStringLiteral("Breadth — A/D flipped negative — 60 adv / 140 decl of 200"));
}

// The zone and flip toasts read in the language shown, their title and reading too.
TEST_F(MarketInternalsTest, TheToastsReadInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* code;
        const char* arms;
        const char* flip;
    };
    const Case cases[] = {
        {"de", "Marktbreite — Arms 0.75 — Kaufbreite (200 Large Caps, nicht der NYSE-weite Index)",
         "Marktbreite — A/D dreht negativ — 60 steigend / 140 fallend von 200"},
        {"ja", "騰落 — Arms 0.75 — 買い優勢の騰落（大型株 200 銘柄、NYSE 全体の指数ではありません）",
         "騰落 — 騰落が下落優勢に転換 — 値上がり 60 / 値下がり 140（200 銘柄中）"},
        {"ar", "اتساع السوق — Arms 0.75 — اتساع شرائي (200 من الأسهم الكبرى، وليس مؤشر NYSE بأكمله)",
         "اتساع السوق — انقلب A/D إلى سلبي — 60 صاعدة / 140 هابطة من 200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        // The toast list belongs to the fixture and would otherwise still hold the previous
        // language's texts, while the first and last entries are checked below.
        toasts.clear();
        MarketInternalsWindow& panel = make();
        panel.onFetched(internalsScreener(150, 50, 0, 1e6, 1e6));
        clockMs += 121'000;
        panel.onFetched(internalsScreener(150, 50, 0, 1e6, 7.5e5));
        clockMs += 121'000;
        // Arms stays at 0.75 and net goes from 100 to -80, so what this sample adds is the flip,
        // and it comes last.
        panel.onFetched(internalsScreener(60, 140, 0, 1e6, 7.5e5));
        ASSERT_GE(toastBodies().size(), 2);
        EXPECT_EQ(toastBodies()[0], QString::fromUtf8(c.arms));
        EXPECT_EQ(toastBodies().back(), QString::fromUtf8(c.flip));
    }
}

// What the panel shot reads to tell a reading from a placeholder: a thin sample holds none.
TEST_F(MarketInternalsTest, ItReportsWhatItHoldsAfterEachAnswerAndFailure)
{
    struct Step {
        const char* name;
        QByteArray body;
        PanelDataState state;
    };
    // The order matters, since one panel goes through all the steps. The same 80-stock sample is
    // Empty before any reading and Live after one, because the panel then still holds the full
    // screener's values. Likewise, unreadable replies are Offline before a reading and Stale
    // after.
    const Step steps[] = {
        {"bad json before any reading", "not json", PanelDataState::Offline},
        {"a thin sample", internalsScreener(60, 20), PanelDataState::Empty},
        {"a full screener", internalsScreener(150, 50), PanelDataState::Live},
        {"bad json over it", "[]", PanelDataState::Stale},
        {"a thin sample over it", internalsScreener(60, 20), PanelDataState::Live},
    };
    MarketInternalsWindow& panel = make();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        panel.onFetched(step.body);
        // Makes the hidden panel paint itself before its reported state is read.
        panel.grab();
        EXPECT_EQ(reportedPanelDataState(&panel), step.state);
    }
}

} // namespace
} // namespace veltrane
