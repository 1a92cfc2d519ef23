// The financials sheet against the backend stand-in: the filed rows, the margins and free
// cash flow it adds, its value texts, its columns and its states.
#include "panels/fundamentals/FinancialsSheetWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SymbolBus.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "CompanyPanelTestSupport.h"
#include "TranslationMissRun.h"

#include <QSignalSpy>

#include <cmath>

namespace veltrane {
namespace {

using testing_support::jsonBody;
using testing_support::PaintRecord;

// Shared by the queued replies and the list of asked symbols, so both speak of the same endpoint.
constexpr char kSheetPath[] = "/api/panels/financials";

// Twelve quarters, newest first: Q12 .. Q1.
QByteArray twelveQuarterSheet()
{
    QByteArray periods;
    QByteArray revenue;
    QByteArray net;
    // Counts down so that index 0 of each array is the newest quarter; the comma is left out for
    // Q12, which comes first.
    for (int q = 12; q >= 1; --q) {
        periods += QByteArray(q == 12 ? "" : ",") + "{\"label\":\"Q" + QByteArray::number(q) + "\"}";
        // Revenue is 100 times the quarter number, so 1200 for Q12, except for Q11: its 0 gives
        // the net margin nothing to divide by.
        revenue += QByteArray(q == 12 ? "" : ",") + QByteArray::number(q == 11 ? 0 : 100 * q);
        // Q12 and Q8 are a year apart and both losses, -50 after -100, which makes the growth a
        // case of its own: the loss halved, so it must read +50%.
        net += QByteArray(q == 12 ? "" : ",") + (q == 12 ? "-50" : q == 8 ? "-100" : "10");
    }
    // The remaining rows carry the awkward input: derived flags of three JSON types, arrays
    // shorter than the twelve periods, a null, a unit spelled with a slash and a section outside
    // income and cashflow.
    return "{\"data_state\":\"live\",\"periods\":[" + periods + "],\"rows\":["
           "{\"section\":\"income\",\"label\":\"Revenue\",\"key\":\"revenue\",\"unit\":\"USD\",\"values\":[" + revenue
           + "]},{\"section\":\"income\",\"label\":\"Net income\",\"key\":\"netIncome\",\"unit\":\"USD\",\"values\":["
           + net + "],\"derived\":[1,\"1\",true]},"
           "{\"section\":\"cashflow\",\"label\":\"Operating cash flow\",\"key\":\"ocf\",\"unit\":\"USD\",\"values\":[90,80]},"
           "{\"section\":\"cashflow\",\"label\":\"Capital expenditure\",\"key\":\"capex\",\"unit\":\"USD\",\"values\":[30,null]},"
           "{\"section\":\"cashflow\",\"label\":\"Dividends\",\"key\":\"div\",\"unit\":\"USD\",\"values\":[5]},"
           "{\"section\":\"other\",\"label\":\"Hidden\",\"key\":\"x\",\"unit\":\"USD/shares\",\"values\":[2.5]}]}";
}

class FinancialsSheetWindowTest : public testing_support::CompanyPanelFixture {
protected:
    // Repeats are kept, so comparing with a one-element list also proves that the panel asked just
    // once.
    QStringList askedSymbols() const
    {
        QStringList symbols;
        for (const standin::HttpRequest& request : requestsTo(kSheetPath))
            symbols << request.queryItem(QStringLiteral("symbol"));
        return symbols;
    }
    // Takes the panel as an argument because tests build their own, often after the bus has its
    // symbol.
    static bool settled(FinancialsSheetWindow& panel, const std::function<void()>& act)
    {
        return settledBy(panel.fetcher(), act);
    }
    // Queue the body before showing or refreshing the panel, since that is what sends the request.
    void answerWith(const QByteArray& body, int status = 200)
    {
        backend->queueReply(QLatin1String(kSheetPath), jsonBody(body, 0, status));
    }
    // Filed and computed rows together in the order the panel holds them, which is how tests check
    // where a computed row was put.
    static QStringList labels(const FinancialsSheetWindow& panel)
    {
        QStringList out;
        for (const SheetRow& row : panel.sheetRows)
            out << row.label;
        return out;
    }
    // Gives the first row with this key, or nullptr. It points into the panel's own rows, so do
    // not keep it across another answer.
    static const SheetRow* rowKeyed(const FinancialsSheetWindow& panel, const QString& key)
    {
        for (const SheetRow& row : panel.sheetRows)
            if (row.key == key)
                return &row;
        return nullptr;
    }
    // Outlives the panels linked to it, which are locals of the test bodies.
    SymbolBus symbolBus;
};

// Needs no fixture: the formatter is a free function of unit and value.
TEST(FinancialsSheetValueTest, UnitsChooseTheFormatAndLossesTakeTheMinusSign)
{
    // The unit is matched by case: "usd" is not "USD" and falls through to the percent form. The
    // sign is settled after rounding, so -0.001 dollars reads $0.00 without a minus while -0.01
    // keeps it. A value that is not a number becomes a dash.
    const struct {
        const char* unit;
        double value;
        const char* text;
    } cases[] = {
        {"USD", -1.5e9, "\u2212$1.5B"}, {"USD-shares", 2.5, "$2.50"}, {"shares", 2.5e6, "2.5M"},
        {"pct", 43.21, "43.2%"},        {"usd", 12.0, "12.0%"},        {"USD", std::nan(""), "\u2014"},
        {"USD-shares", -0.001, "$0.00"}, {"pct", -0.04, "0.0%"},       {"USD-shares", -0.01, "\u2212$0.01"},
    };
    // The expected texts go through fromUtf8 because the minus and the dash are not ASCII.
    for (const auto& row : cases)
        EXPECT_EQ(formatSheetValue(QString::fromLatin1(row.unit), row.value), QString::fromUtf8(row.text)) << row.unit;
}

TEST_F(FinancialsSheetWindowTest, TheStandInsStatementsGainMarginsAndFreeCashFlowBelowTheirRows)
{
    // Set before the panel exists, so it must take the symbol already on the bus and not wait for
    // a change.
    symbolBus.setSymbol(QStringLiteral("AAPL"));
    FinancialsSheetWindow panel(nullptr, &symbolBus);
    EXPECT_EQ(panel.minimumSize(), QSize(640, 360));
    // Long enough for a request from the hidden panel to arrive, if it wrongly sent one.
    QTest::qWait(30);
    EXPECT_TRUE(askedSymbols().isEmpty()) << "nothing while hidden";
    EXPECT_EQ(panel.busStatusPill(0).text, QStringLiteral("\u2026")) << "no LIVE before any answer";
    // Showing the panel is what starts the load.
    ASSERT_TRUE(settled(panel, [&] { panel.show(); }));
    EXPECT_EQ(askedSymbols(), QStringList{QStringLiteral("AAPL")});
    // Growth compares a quarter with the one four places older, so five periods are the least that
    // allow it.
    EXPECT_GE(panel.periodLabels.size(), 5);
    const QStringList rows = labels(panel);
    // indexOf gives -1 for a missing label, so if both rows were absent this would compare -1 with
    // 0 and fail.
    EXPECT_EQ(rows.indexOf(QStringLiteral("Gross margin")), rows.indexOf(QStringLiteral("Gross profit")) + 1);
    EXPECT_EQ(rows.indexOf(QStringLiteral("Net margin")), rows.indexOf(QStringLiteral("Net income")) + 1);
    EXPECT_EQ(rows.indexOf(QStringLiteral("Free cash flow")), rows.indexOf(QStringLiteral("Capital expenditure")) + 1);
    const SheetRow* fcf = rowKeyed(panel, QStringLiteral("fcf"));
    ASSERT_NE(fcf, nullptr);
    // Capex is filed as a positive amount and has to be subtracted. A free cash flow without a
    // value would fail here too, as NaN is not less than anything.
    EXPECT_LT(fcf->values[0], rowKeyed(panel, QStringLiteral("ocf"))->values[0]) << "capex is spent, not earned";
    EXPECT_EQ(rowKeyed(panel, QStringLiteral("epsDiluted"))->unit, QStringLiteral("USD-shares"));
}

TEST_F(FinancialsSheetWindowTest, ComputedRowsFollowTheFiledValuesQuarterByQuarter)
{
    // Trimmed, upper-cased and cut at the dot: the request must ask for BRK.
    symbolBus.setSymbol(QStringLiteral("brk.b "));
    FinancialsSheetWindow panel(nullptr, &symbolBus);
    answerWith(twelveQuarterSheet());
    ASSERT_TRUE(settled(panel, [&] { panel.show(); }));
    EXPECT_EQ(askedSymbols(), QStringList{QStringLiteral("BRK")});
    // Computed rows stand directly below the last filed row they need. No gross margin appears,
    // since this sheet files no gross profit. The indexes used below follow this order.
    EXPECT_EQ(labels(panel), (QStringList{"Revenue", "Net income", "Net margin", "Operating cash flow",
                                          "Capital expenditure", "Free cash flow", "Dividends", "Hidden"}));
    const SheetRow& margin = panel.sheetRows[2];
    EXPECT_TRUE(margin.computed);
    EXPECT_EQ(margin.unit, QStringLiteral("pct"));
    // Q12 lost 50 on revenue of 1200, about -4.17 percent.
    EXPECT_DOUBLE_EQ(margin.values[0], -50.0 / 1200.0 * 100.0);
    EXPECT_TRUE(std::isnan(margin.values[1])) << "revenue 0";
    const SheetRow& net = panel.sheetRows[1];
    // Of the flags 1, "1" and true, the number alone marks a quarter as derived; quarters past the
    // end of the array are not derived.
    EXPECT_EQ(net.derived, (std::vector<bool>{true, false, false, false, false, false, false, false, false, false,
                                             false, false}));
    const SheetRow& fcf = panel.sheetRows[5];
    // 90 of operating cash flow less 30 of capex.
    EXPECT_DOUBLE_EQ(fcf.values[0], 60.0);
    // Capex is null for Q11. Counting it as zero would show 80 of free cash flow that nobody
    // filed.
    EXPECT_TRUE(std::isnan(fcf.values[1]));
    EXPECT_TRUE(std::isnan(fcf.values[2])) << "short arrays are filled with no value";
    // Filed as "USD/shares"; the panel turns it into the spelling formatSheetValue knows.
    EXPECT_EQ(panel.sheetRows[7].unit, QStringLiteral("USD-shares"));
}

TEST_F(FinancialsSheetWindowTest, AtItsNarrowestWidthTheFiveNewestQuartersShowWithYoYAndTrend)
{
    FinancialsSheetWindow panel(nullptr, &symbolBus);
    answerWith(twelveQuarterSheet());
    ASSERT_TRUE(settled(panel, [&] { panel.show(); }));
    // 640 is the panel's minimum width, so this is the fewest columns a user can be shown.
    const PaintRecord sheet = testing_support::paintOf(panel, QSize(640, 420));
    for (const char* shown : {"Q8", "Q9", "Q10", "Q11", "Q12"})
        EXPECT_NE(sheet.find(QString::fromLatin1(shown)), nullptr) << shown;
    EXPECT_EQ(sheet.find(QStringLiteral("Q7")), nullptr);
    EXPECT_LT(sheet.find(QStringLiteral("Q8"))->at.x(), sheet.find(QStringLiteral("Q12"))->at.x())
        << "newest at the right";
    // From -100 to -50 is a change of +50 measured against the size of the old loss. Dividing by
    // -100 itself would give -50% and paint an improvement as a decline.
    const testing_support::PaintedText* growth = sheet.find(QStringLiteral("+50%"));
    ASSERT_NE(growth, nullptr) << "net income from -100 to -50";
    EXPECT_EQ(growth->pen, uiPalette().positive);
    const testing_support::PaintedText* loss = sheet.find(QStringLiteral("\u2212$50"));
    ASSERT_NE(loss, nullptr);
    EXPECT_EQ(loss->pen, uiPalette().negative) << "a loss is red even in the newest column";
    EXPECT_NE(sheet.find(QStringLiteral("\u00b7")), nullptr) << "the derived quarter's mark";
    // The row is held in sheetRows, as the test above shows, but is not painted.
    EXPECT_EQ(sheet.find(QStringLiteral("Hidden")), nullptr);
}

TEST_F(FinancialsSheetWindowTest, FailuresKeepTheSheetAndANewSymbolDropsTheOldReason)
{
    FinancialsSheetWindow panel(nullptr, &symbolBus);
    // Valid JSON, but an array where the sheet needs an object; it is reported like unreadable
    // text.
    answerWith("[1]");
    ASSERT_TRUE(settled(panel, [&] { panel.show(); }));
    EXPECT_EQ(panel.frame().errorText, QStringLiteral("bad json"));
    EXPECT_NE(testing_support::paintOf(panel, QSize(640, 360)).find(QStringLiteral("Statements unavailable \u2014 bad json")),
              nullptr);

    answerWith(twelveQuarterSheet());
    ASSERT_TRUE(settled(panel, [&] { panel.refresh(); }));
    answerWith("{}", 404);
    ASSERT_TRUE(settled(panel, [&] { panel.refresh(); }));
    EXPECT_FALSE(panel.sheetRows.isEmpty());
    // Asked at the very time of the last good answer, so STALE comes from the failed refresh and
    // not from the sheet's age.
    EXPECT_EQ(panel.busStatusPill(panel.frame().lastOkMs).text, QStringLiteral("STALE"));

    // The body still carries a period and a row, so the notice must follow data_state and not the
    // lack of rows.
    answerWith(R"({"data_state":"no_filer","periods":[{"label":"Q1"}],"rows":[{"section":"income"}]})");
    // The two checks run inside the act, right after the symbol changes and before the answer is
    // handled. Once settled, the loading text would already have given way to the notice.
    ASSERT_TRUE(settled(panel, [&] {
        symbolBus.setSymbol(QStringLiteral("ZZZZ"));
        EXPECT_TRUE(panel.frame().errorText.isEmpty()) << "the new company does not wear the old reason";
        EXPECT_NE(testing_support::paintOf(panel, QSize(640, 360)).find(QStringLiteral("Loading statements\u2026")),
                  nullptr);
    }));
    EXPECT_NE(testing_support::paintOf(panel, QSize(640, 360))
                  .find(QStringLiteral("ZZZZ has no SEC filings \u2014 pick a US-listed stock (the megacaps, any chain name)")),
              nullptr);
}


// The no-filer notice is filled in the language shown and drawn as it is, never looked up
// again with the symbol in.
TEST_F(FinancialsSheetWindowTest, TheNoFilerNoticeIsNoTranslationMiss)
{
    symbolBus.setSymbol(QStringLiteral("ZZZZ"));
    for (const char* code : {"de", "ar"}) {
        SCOPED_TRACE(code);
        // Declared before the panel and so destroyed after it: the run covers the panel's whole
        // life in this language.
        const testing_support::TranslationMissRun run(code);
        FinancialsSheetWindow panel(nullptr, &symbolBus);
        answerWith(R"({"data_state":"no_filer","periods":[{"label":"Q1"}],"rows":[{"section":"income"}]})");
        ASSERT_TRUE(settled(panel, [&] { panel.show(); }));
        // Built as the panel should build it: the text with %1 is looked up first and the symbol
        // put in afterwards.
        const QString notice =
            translate(QStringLiteral("%1 has no SEC filings \u2014 pick a US-listed stock (the megacaps, any chain name)"))
                .arg(QStringLiteral("ZZZZ"));
        // The record is not needed; painting is the moment at which a second lookup of the
        // finished notice would be noted as a miss.
        testing_support::paintOf(panel, QSize(640, 360));
        // Guards the next check: with no translation the notice would stay English, and its
        // absence from the misses would say nothing about the translated text.
        EXPECT_FALSE(notice.contains(QStringLiteral("SEC filings"))) << "read in the language shown";
        EXPECT_FALSE(run.misses().contains(notice)) << notice.toStdString();
    }
}

} // namespace
} // namespace veltrane
