// The stock scorecard against the backend stand-in: what it reads, the colours of its
// score and tiles, its count-up, its empty states and what a symbol change drops.
#include "panels/fundamentals/StockScorecardWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SymbolBus.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "CompanyPanelTestSupport.h"
#include "TranslationMissRun.h"

#include <QSignalSpy>

namespace veltrane {
namespace {

using testing_support::jsonBody;
using testing_support::PaintRecord;
using testing_support::ScopedEnv;

// Path under which answers are queued and the received requests are looked up, so both sides of a
// test speak of the same endpoint.
constexpr char kScorecardPath[] = "/api/panels/stock-scorecard";
// The values sit on edges on purpose: an accruals ratio of 0, a cash conversion of exactly 1, a
// negative dilution, a verdict sent as text and a year of negative free cash flow. The score says
// 7 of 9 while three tests are listed, so a painted "7/9" has to come from the score fields and
// not from counting rows.
constexpr char kSevenOfNine[] = R"({"data_state":"live","name":"Acme Corp","fiscal":{"current":"FY2024","prior":"FY2023"},
  "piotroski":{"score":7,"scored":9,"tests":[{"label":"ROA > 0","detail":"4.1% vs 3.2%","pass":true},
    {"label":"CFO > 0","detail":"$1B","pass":false},{"label":"Leverage","detail":"n/a","pass":"true"}]},
  "altman":{"z":1.5,"zone":"distress"},"quality":{"accrualsRatio":0,"cashConversion":1,"dilutionPct":-1.234},
  "history":[{"label":"FY2023","revenue":0,"fcf":-5e8},{"label":"FY2024","revenue":4e9,"fcf":1e9}]})";

// Holds no panel of its own, because the tests set the bus symbol before they build one.
class StockScorecardWindowTest : public testing_support::CompanyPanelFixture {
protected:
    // False means the action did not settle; callers assert on it, since the checks that follow
    // read state which an answer has to fill first.
    bool settled(StockScorecardWindow& panel, const std::function<void()>& act)
    {
        return settledBy(panel.fetcher(), act);
    }
    // Has to run before the action that sends the request, as the reply waits in the backend's
    // queue for this path.
    void answerWith(const QByteArray& body, int status = 200)
    {
        backend->queueReply(QLatin1String(kScorecardPath), jsonBody(body, 0, status));
    }
    // Gives the first text with the prefix, or null. The pointer leads into record.texts, so the
    // record must be a named variable that outlives it.
    static const testing_support::PaintedText* textStarting(const PaintRecord& record, const QString& prefix)
    {
        for (const testing_support::PaintedText& text : record.texts)
            if (text.text.startsWith(prefix))
                return &text;
        return nullptr;
    }
    // A fixture member, so it outlives the panels, which are locals of the test bodies and are
    // handed its address.
    SymbolBus symbolBus;
    // In place before a test body builds its panel. With it the first test finds revealT at 1 once
    // the answer has settled, so painted checks do not hang on how far an animation has run.
    ScopedEnv shot{"VELTRANE_PANELSHOT", "1"};
};

// The symbol changes once between construction and show(). A single request, for AAPL, proves that
// neither building the panel nor changing the symbol while hidden asks the backend, and that the
// symbol is taken when the request is made.
TEST_F(StockScorecardWindowTest, TheStandInsCardIsReadWhenFirstShown)
{
    symbolBus.setSymbol(QStringLiteral("brk.b"));
    StockScorecardWindow panel(nullptr, &symbolBus);
    EXPECT_EQ(panel.minimumSize(), QSize(660, 400));
    EXPECT_EQ(panel.busStatusPill(0).text, QStringLiteral("\u2026")) << "no LIVE before any answer";
    symbolBus.setSymbol(QStringLiteral("AAPL"));
    ASSERT_TRUE(settled(panel, [&] { panel.show(); }));
    const QList<standin::HttpRequest> asked = requestsTo(kScorecardPath);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().queryItem(QStringLiteral("symbol")), QStringLiteral("AAPL"));
    EXPECT_EQ(panel.tests.size(), 9);
    EXPECT_FALSE(panel.history.isEmpty());
    EXPECT_FALSE(panel.fiscalCurrent.isEmpty());
    EXPECT_DOUBLE_EQ(panel.revealT, 1.0) << "a screenshot shows the final frame";
}

TEST_F(StockScorecardWindowTest, TheCardColoursItsScoreTilesAndVerdicts)
{
    symbolBus.setSymbol(QStringLiteral("ACME"));
    StockScorecardWindow panel(nullptr, &symbolBus);
    answerWith(kSevenOfNine);
    ASSERT_TRUE(settled(panel, [&] { panel.show(); }));
    // The third test sends "true" in quotes. It must read as -1, which the table below sees again
    // as a dim dot and a dim label.
    EXPECT_EQ(panel.tests[2].pass, -1) << "a string is no verdict";
    const UiPalette& palette = uiPalette();
    const PaintRecord card = testing_support::paintOf(panel, QSize(760, 520));
    // Text and pen colour for the fixture's values: z 1.5 with zone distress is "1.50 DISTRESS" in
    // the negative colour, cash conversion 1 already counts as good, accruals of 0 too, and a
    // dilution of -1.234 becomes "−1.23%" in the positive colour, since fewer shares are good for
    // holders.
    const struct {
        const char* text;
        QColor colour;
    } cases[] = {
        {"7/9", palette.textPrimary},       {"1.50 DISTRESS", palette.negative}, {"1.00\u00d7", palette.positive},
        {"0.000", palette.positive},        {"\u22121.23%", palette.positive},   {"\u2713", palette.positive},
        {"\u2717", palette.negative},       {"\u00b7", palette.textDim},         {"Leverage", palette.textDim},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        const testing_support::PaintedText* text = card.find(QString::fromUtf8(row.text));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->pen, row.colour);
    }
    EXPECT_NE(textStarting(card, QStringLiteral("SCORECARD \u2014 ACME \u00b7 FY2024")), nullptr);
    EXPECT_NE(card.find(QStringLiteral("FY2024: $4B revenue \u00b7 $1B free cash flow")), nullptr);
    // rgb() leaves the alpha out, so the alpha of 150 is compared separately to tell this bar from
    // other shapes in the same colour. The bar stems from FY2023, whose free cash flow is -5e8.
    const auto hanging = std::find_if(card.rects.begin(), card.rects.end(), [&](const testing_support::PaintedShape& s) {
        return s.brush.rgb() == palette.negative.rgb() && s.brush.alpha() == 150;
    });
    EXPECT_NE(hanging, card.rects.end()) << "negative free cash flow hangs below the baseline";

    // A straight count would stand at 0.2 × 7 = 1.4 here; showing 6 means that the count runs well
    // ahead of the clock and slows towards the end.
    panel.revealT = 0.2;  // 250 ms into the reveal
    EXPECT_NE(testing_support::paintOf(panel, QSize(760, 520)).find(QStringLiteral("6/9")), nullptr);
}

TEST_F(StockScorecardWindowTest, EmptyStatesFollowTheAnswersStateAndANewSymbolStartsClean)
{
    symbolBus.setSymbol(QStringLiteral("ACME"));
    StockScorecardWindow panel(nullptr, &symbolBus);
    // A test row is sent along on purpose: the data state decides what is painted, even where
    // there would be a row to show.
    answerWith(R"({"data_state":"no_filer","piotroski":{"tests":[{"label":"x","pass":true}]}})");
    ASSERT_TRUE(settled(panel, [&] { panel.show(); }));
    EXPECT_NE(testing_support::paintOf(panel, QSize(760, 420))
                  .find(QStringLiteral("ACME has no SEC filings \u2014 pick a US-listed stock")),
              nullptr);

    // The fiscal year in this answer gives the check after the symbol change something that has to
    // vanish.
    answerWith(R"({"data_state":"insufficient_history","fiscal":{"current":"FY2024"},"piotroski":{"tests":[]}})");
    ASSERT_TRUE(settled(panel, [&] { panel.refresh(); }));
    EXPECT_NE(testing_support::paintOf(panel, QSize(760, 420))
                  .find(QStringLiteral("Not enough annual filings yet to score ACME")),
              nullptr);

    // Valid JSON, but an array where an object is expected; it is reported with the same words as
    // unreadable text.
    answerWith("[1]");
    ASSERT_TRUE(settled(panel, [&] { panel.refresh(); }));
    EXPECT_EQ(panel.frame().errorText, QStringLiteral("bad json"));
    // The two checks below follow with no wait between, so the old error and fiscal year must be
    // dropped inside setSymbol() itself and not when the next answer comes.
    symbolBus.setSymbol(QStringLiteral("NEWCO"));
    EXPECT_TRUE(panel.frame().errorText.isEmpty()) << "the new company does not wear the old reason";
    EXPECT_TRUE(panel.fiscalCurrent.isEmpty()) << "nor the old fiscal year";
    const PaintRecord waiting = testing_support::paintOf(panel, QSize(760, 420));
    EXPECT_NE(waiting.find(QStringLiteral("Reading the filings\u2026")), nullptr);
    EXPECT_NE(waiting.find(QStringLiteral("SCORECARD \u2014 NEWCO")), nullptr);
}


// The no-filer notice is filled in the language shown and drawn as it is, never looked up
// again with the symbol in.
TEST_F(StockScorecardWindowTest, TheNoFilerNoticeIsNoTranslationMiss)
{
    symbolBus.setSymbol(QStringLiteral("ACME"));
    for (const char* code : {"de", "ar"}) {
        SCOPED_TRACE(code);
        // Declared before the panel, so the panel is destroyed first and the run still covers it
        // to its end.
        const testing_support::TranslationMissRun run(code);
        StockScorecardWindow panel(nullptr, &symbolBus);
        answerWith(R"({"data_state":"no_filer","piotroski":{"tests":[{"label":"x","pass":true}]}})");
        ASSERT_TRUE(settled(panel, [&] { panel.show(); }));
        // The template is looked up with %1 still in it and the symbol is filled in afterwards,
        // the same order the panel has to keep. Looking up the filled text would be a miss for
        // each symbol.
        const QString notice =
            translate(QStringLiteral("%1 has no SEC filings \u2014 pick a US-listed stock")).arg(QStringLiteral("ACME"));
        // Painted for its lookups alone; it has to come before the misses are read.
        testing_support::paintOf(panel, QSize(760, 420));
        // Guards the next check: had the template come back in English, a missing entry in the
        // miss list would say little.
        EXPECT_FALSE(notice.contains(QStringLiteral("SEC filings"))) << "read in the language shown";
        EXPECT_FALSE(run.misses().contains(notice)) << notice.toStdString();
    }
}

} // namespace
} // namespace veltrane
