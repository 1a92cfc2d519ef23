// The stock screener against the backend stand-in: its encoded request, the chip, header
// and row clicks, its cell texts and colours and its empty states.
#include "panels/fundamentals/StockScreenerWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SymbolBus.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "CompanyPanelTestSupport.h"

#include <QScopeGuard>
#include <QSignalSpy>

#include <cmath>

namespace veltrane {
namespace {

using testing_support::jsonBody;
using testing_support::PaintRecord;

constexpr char kScreenerPath[] = "/api/panels/stock-screener";
// The first row mixes a negative, a zero, a negative in an unsigned column and a text where a
// number belongs. The second ticker has a blank, the third is usable. The first screen key would
// add a second "sort" to the request if it went out unencoded.
constexpr char kThreeScreens[] = R"({"rows":[{"ticker":"AAA","name":"Alpha","netMargin":-12.34,"revenueGrowth":0,
    "debtToEquity":-0.5,"revenue":2.5e9,"fcf":-4.2e8,"fScore":7,"roe":"n/a"},
    {"ticker":"BAD TICKER","name":"Spaced"},{"ticker":"CCC","name":"Gamma"}],
  "screens":[{"key":"a&sort=x","label":"A","rule":"rule a"},{"key":"b","label":"B"},{"key":"c","label":"C"}],
  "screen":{"label":"A","rule":"rule a"},"matched":3,"universe":4100,
  "period":{"durations":"CY2024","prior":"CY2023","instants":"CY2024Q4I"}})";

// Keeps one panel per test at a fixed size, so clicks can be aimed at the rectangles the panel
// holds for its chip, headers and rows.
class StockScreenerWindowTest : public testing_support::CompanyPanelFixture {
protected:
    // The base is set up before the panel is built, and TearDown() goes the other way round.
    void SetUp() override
    {
        CompanyPanelFixture::SetUp();
        panel = std::make_unique<StockScreenerWindow>(nullptr, &symbolBus);
        panel->resize(900, 420);
    }
    void TearDown() override
    {
        // Left to the fixture's destructor, the panel would outlive the base's TearDown() and what
        // that takes away.
        panel.reset();
        CompanyPanelFixture::TearDown();
    }
    bool settled(const std::function<void()>& act)
    {
        return settledBy(panel->fetcher(), act);
    }
    void answerWith(const QByteArray& body) { backend->queueReply(QLatin1String(kScreenerPath), jsonBody(body)); }
    // Needs at least one request to have arrived, as last() may not be called on an empty list.
    standin::HttpRequest lastRequest() const { return requestsTo(kScreenerPath).last(); }
    // For clicks that send a request: the answer is queued first, then the click is made and
    // awaited. A click that asks nothing must use QTest::mouseClick directly, or its answer would
    // stay queued for a later request. A failed assertion leaves this helper, not the calling
    // test.
    void click(const QPoint& at)
    {
        ASSERT_TRUE(settled([&] {
            answerWith(kThreeScreens);
            QTest::mouseClick(panel.get(), Qt::LeftButton, {}, at);
        }));
        // Renders the panel again with the new answer, before the next click takes its position
        // from the panel's rectangles.
        panel->grab();
    }

    // Declared before the panel, which is given its address, and so destroyed after it.
    SymbolBus symbolBus;
    std::unique_ptr<StockScreenerWindow> panel;
};

TEST_F(StockScreenerWindowTest, TheStandInsUniverseArrivesSortedByRevenueWhenFirstShown)
{
    EXPECT_EQ(companyStatusPill(panel->frame(), 0).text, QStringLiteral("\u2026")) << "no LIVE before any answer";
    // Lets the event loop run for a moment, so that a request started by construction would have
    // had time to show up.
    QTest::qWait(30);
    EXPECT_TRUE(requestsTo(kScreenerPath).isEmpty()) << "nothing while hidden";
    ASSERT_TRUE(settled([&] { panel->show(); }));
    // The defaults of an untouched panel: largest revenue first, 120 rows.
    const standin::HttpRequest asked = lastRequest();
    EXPECT_EQ(asked.queryItem(QStringLiteral("sort")), QStringLiteral("revenue"));
    EXPECT_EQ(asked.queryItem(QStringLiteral("dir")), QStringLiteral("desc"));
    EXPECT_EQ(asked.queryItem(QStringLiteral("limit")), QStringLiteral("120"));
    EXPECT_FALSE(panel->rows.isEmpty());
    EXPECT_FALSE(panel->screens.isEmpty());
    EXPECT_GT(panel->universeCount, 0);
}

// A backend screen key never becomes more than the value of "screen"; the sort and
// direction come only from the panel's own lists.
TEST_F(StockScreenerWindowTest, TheRequestEncodesTheBackendsScreenKeyAndKeepsItsOwnSortWords)
{
    // The ampersand, equals sign and hash become %26, %3D and %23. Left as they are, they would
    // start a second parameter or cut the address off at the fragment.
    EXPECT_EQ(stockScreenerPath(QStringLiteral("a&sort=x#y"), QStringLiteral("grossMargin"), false).toStdString(),
              std::string("/api/panels/stock-screener?screen=a%26sort%3Dx%23y&sort=grossMargin&dir=asc&limit=120"));
    // A sort word outside the panel's list falls back to revenue and is not encoded into the
    // request; an empty key still sends "screen=" with no value.
    EXPECT_EQ(stockScreenerPath({}, QStringLiteral("revenue;drop"), true).toStdString(),
              std::string("/api/panels/stock-screener?screen=&sort=revenue&dir=desc&limit=120"));
}

// QUrlQuery's own escape and a form decoder's space in a screen key reach the backend as
// the key, beside the delimiters.
TEST_F(StockScreenerWindowTest, AScreenKeyWithPercentAmpersandAndPlusReachesTheStandInIntact)
{
    // Each key breaks a different shortcut: "a%26b" turns into "a&b" unless its percent sign is
    // escaped too, "50%" ends in a lone percent, "x+y" would reach a form decoder as "x y",
    // "%zz%41" mixes a broken escape with a valid one, and the last has letters beyond ASCII.
    const QString keys[] = {QStringLiteral("a%26b"), QStringLiteral("50%"), QStringLiteral("x+y"),
                            QStringLiteral("%zz%41"), QStringLiteral("10% + 5%&sort=x#y"), QStringLiteral("d\u00e9j\u00e0%2B")};
    ASSERT_TRUE(settled([&] { panel->show(); }));
    for (const QString& key : keys) {
        SCOPED_TRACE(key.toStdString());
        // Set directly, since the chip offers just the keys that an answer has listed.
        panel->screenKey = key;
        ASSERT_TRUE(settled([&] {
            answerWith(kThreeScreens);
            panel->refresh();
        }));
        const standin::HttpRequest asked = lastRequest();
        // Compares after decoding, so the test pins what the backend understands and not one
        // particular spelling of the escapes.
        EXPECT_EQ(asked.queryItem(QStringLiteral("screen")), key);
        EXPECT_EQ(asked.queryItem(QStringLiteral("sort")), QStringLiteral("revenue"));
    }
}

// Follows one panel through its clicks in order; later steps rely on the screen and sort left by
// the earlier ones.
TEST_F(StockScreenerWindowTest, ChipHeaderAndRowClicksAskTheBackendOrMoveTheTerminal)
{
    answerWith(kThreeScreens);
    ASSERT_TRUE(settled([&] { panel->show(); }));
    // Without a rendering first, the chip's rectangle read below need not be laid out yet.
    panel->grab();
    // Two pixels inside either end: the right part of the chip steps forward through the screens,
    // the left part steps back.
    const QPoint chipRight(panel->chipRect.right() - 2, panel->chipRect.center().y());
    const QPoint chipLeft(panel->chipRect.left() + 2, panel->chipRect.center().y());

    // Stepping right from all filers: A, B, C, then all filers again.
    QStringList asked;
    // Starts the count from all filers, whatever the first answer may have selected.
    panel->screenKey.clear();
    for (int i = 0; i < 4; ++i) {
        click(chipRight);
        asked << lastRequest().queryItem(QStringLiteral("screen"));
    }
    EXPECT_EQ(asked, (QStringList{"a&sort=x", "b", "c", ""}));
    EXPECT_EQ(lastRequest().queryItem(QStringLiteral("sort")), QStringLiteral("revenue"));
    // From all filers a step back wraps to the last screen, c.
    click(chipLeft);
    EXPECT_EQ(lastRequest().queryItem(QStringLiteral("screen")), QStringLiteral("c"));

    // A newly chosen column starts descending; the second click on the same header turns it to
    // ascending.
    click(panel->headerRects[2].center());
    EXPECT_EQ(lastRequest().queryItem(QStringLiteral("sort")), QStringLiteral("grossMargin"));
    EXPECT_EQ(lastRequest().queryItem(QStringLiteral("dir")), QStringLiteral("desc"));
    click(panel->headerRects[2].center());
    EXPECT_EQ(lastRequest().queryItem(QStringLiteral("dir")), QStringLiteral("asc"));
    // The click below is expected to send nothing, so the test waits briefly and compares counts;
    // waiting for an answer would fail.
    const qsizetype before = requestsTo(kScreenerPath).size();
    QTest::mouseClick(panel.get(), Qt::LeftButton, {}, panel->headerRects[10].center());
    QTest::qWait(30);
    EXPECT_EQ(requestsTo(kScreenerPath).size(), before) << "F is no sort target";

    // Row 1 is "BAD TICKER". The bus had no symbol before, so an empty one afterwards shows that
    // nothing was sent to it.
    QTest::mouseClick(panel.get(), Qt::LeftButton, {}, panel->rowRects[1].center());
    EXPECT_TRUE(symbolBus.symbol().isEmpty()) << "a ticker with a blank moves nothing";
    QTest::mouseClick(panel.get(), Qt::LeftButton, {}, panel->rowRects[2].center());
    EXPECT_EQ(symbolBus.symbol(), QStringLiteral("CCC"));
}

TEST_F(StockScreenerWindowTest, CellsAreSignColouredOnlyInSignedColumns)
{
    answerWith(kThreeScreens);
    ASSERT_TRUE(settled([&] { panel->show(); }));
    const UiPalette& palette = uiPalette();
    const PaintRecord table = testing_support::paintOf(*panel, panel->size());
    // Traced from the first row: net margin -12.34 is "−12.3" in the negative colour and growth 0
    // is "0.0" in the positive one. Debt to equity -0.5 keeps its minus but stays muted, because
    // that column carries no good or bad sign. The text sent as roe becomes a dim dash.
    const struct {
        const char* text;
        QColor colour;
    } cases[] = {
        {"\u221212.3", palette.negative}, {"0.0", palette.positive},      {"\u22120.50", palette.textMuted},
        {"$2.5B", palette.textMuted},     {"\u2212$420M", palette.negative}, {"7", palette.textMuted},
        {"\u2014", palette.textDim},      {"\u25c2 A \u25b8", palette.accent}, {"REVENUE \u2193", palette.accent},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        const testing_support::PaintedText* text = table.find(QString::fromUtf8(row.text));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->pen, row.colour);
    }
    EXPECT_NE(table.find(QStringLiteral("3 of 4100 filers match \u00b7 CY2024 vs CY2023 \u00b7 balance sheet CY2024Q4I "
                                        "\u00b7 click a row to walk the duza to it")),
              nullptr);
}

TEST_F(StockScreenerWindowTest, AnEmptyAnswerShowsAllFilersAndABadOneTheFailure)
{
    // No rows and an empty screen object: the label and the rule then come from the panel's own
    // words for the whole universe.
    answerWith(R"({"rows":[],"screen":{},"universe":12})");
    ASSERT_TRUE(settled([&] { panel->show(); }));
    EXPECT_EQ(panel->screenLabel, QStringLiteral("All filers"));
    EXPECT_EQ(panel->screenRule, QStringLiteral("no filter \u2014 the whole universe, sorted"));
    const PaintRecord empty = testing_support::paintOf(*panel, QSize(1400, 400));
    EXPECT_NE(empty.find(QString::fromUtf8(
                  "Building the universe from SEC filings \u2014 the first run joins the whole market, then it is instant")),
              nullptr);

    // An empty array is valid JSON but no object, so it counts as a failure and not as an empty
    // result.
    answerWith("[]");
    ASSERT_TRUE(settled([&] { panel->refresh(); }));
    EXPECT_EQ(panel->frame().errorText, QStringLiteral("bad json"));
    EXPECT_NE(testing_support::paintOf(*panel, QSize(900, 400)).find(QStringLiteral("Screener unavailable \u2014 bad json")),
              nullptr);
}

// The match line with its periods, and the whole universe's chip and rule, read in the language shown.
TEST_F(StockScreenerWindowTest, ThePeriodLineAndTheWholeUniverseReadInTheLanguageShown)
{
    // The language is shared by the whole process. The guard also restores it when an ASSERT
    // leaves the test early, which would otherwise leave later tests in Arabic.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    // Arabic is painted in runs of one direction each, so the words are looked for one by one.
    const struct {
        const char* code;
        std::vector<const char*> words;
        const char* all;
        const char* rule;
    } cases[] = {
        {"de", {"3 von 4100 Einreichern passen · CY2024 ggü. CY2023 · Bilanz CY2024Q4I · Zeile anklicken"}, "Alle Einreicher",
         "kein Filter — das ganze Universum, sortiert"},
        {"ja", {"提出者 4100 件中 3 件一致 · CY2024 対 CY2023 · 貸借対照表 CY2024Q4I · 行をクリック"}, "全提出者",
         "フィルターなし — 全銘柄を並べ替え"},
        {"ar", {"مقابل", "الميزانية", "CY2024Q4I"}, "جميع المُقدِّمين", "بلا تصفية — الكون كله مرتّبًا"},
    };
    answerWith(kThreeScreens);
    ASSERT_TRUE(settled([&] { panel->show(); }));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Switched before the refresh, so that the answer is both read and painted in this
        // language.
        setLanguage(QString::fromLatin1(c.code));
        answerWith(kThreeScreens);
        ASSERT_TRUE(settled([&] { panel->refresh(); }));
        // Joins the painted texts in paint order, so a line drawn in several pieces can still be
        // searched for its words.
        QString painted;
        for (const testing_support::PaintedText& text : testing_support::paintOf(*panel, QSize(1600, 420)).texts)
            painted += text.text;
        for (const char* word : c.words)
            EXPECT_TRUE(painted.contains(QString::fromUtf8(word))) << word;
        // English words left in the line would mean that a part of it bypassed the translation.
        EXPECT_FALSE(painted.contains(QStringLiteral("balance sheet")));

        // The earlier answer named a screen; this one names none, which brings in the translated
        // label and rule for all filers.
        answerWith(R"({"rows":[],"screen":{},"universe":12})");
        ASSERT_TRUE(settled([&] { panel->refresh(); }));
        EXPECT_EQ(panel->screenLabel, QString::fromUtf8(c.all));
        EXPECT_EQ(panel->screenRule, QString::fromUtf8(c.rule));
    }
}

} // namespace
} // namespace veltrane
