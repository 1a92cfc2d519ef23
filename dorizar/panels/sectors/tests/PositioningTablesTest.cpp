// The short interest, ETF flows and COT report panels against the backend stand-in over a
// real socket: what they read and rank, what they paint and how failures keep the rows.
#include "panels/sectors/CotReportWindow.h"
#include "panels/sectors/EtfFlowsWindow.h"
#include "panels/sectors/ShortInterestWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "ui/UiPalette.h"

#include "PaintRecording.h"
#include "SectorsTestSupport.h"
#include "TranslationMissRun.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace veltrane {
namespace {

using testing_support::PaintRecord;

// Shared steps for three panels with different start-up habits. answer() drives one request to its
// outcome, and paintOf() records what is then drawn. Tests of the COT panel queue their first
// reply by hand instead, because that panel asks while it is being constructed, before answer()
// could find its fetcher and attach spies.
class PositioningTableTest : public testing_support::StandinPanelFixture {
protected:
    // Queues the answer and asks: by showing a panel that asks on show, else by refresh.
    template <class Panel>
    void answer(Panel& panel, const QString& route, const standin::HttpReply& reply, bool asksOnShow)
    {
        // The fetcher is looked up as a child object, so a panel needs no accessor for it. The
        // word template is required because Panel is a dependent type.
        auto* fetcher = panel.template findChild<PanelDataFetcher*>();
        ASSERT_NE(fetcher, nullptr);
        // The spies are new for each call and attached before the request starts. An earlier
        // answer can't end the wait below, and a quick one can't be missed.
        QSignalSpy answers(fetcher, &PanelDataFetcher::fetched);
        QSignalSpy failures(fetcher, &PanelDataFetcher::failed);
        // The reply has to be queued before the panel asks, or the request would find nothing
        // scripted for it.
        backend->queueReply(route, reply);
        // Showing a visible widget again sends no show event, so a second call with asksOnShow set
        // goes through refresh().
        if (asksOnShow && !panel.isVisible())
            panel.show();
        else
            panel.refresh();
        // Either outcome ends the wait and the helper doesn't report which, so callers check the
        // status text. A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() + failures.size() > 0; }, 5000));
    }

    template <class Panel>
    static PaintRecord paintOf(Panel& panel)
    {
        // Records at the panel's current size, so the resize in each test decides how much room
        // the layout has.
        return testing_support::paintOf(panel, panel.size());
    }
};

// What each ranked table asks for and keeps: its route (asked while hidden or only once
// shown), the array it reads, its ranking figure and the row fields it keeps.
TEST_F(PositioningTableTest, EachRankedTableAsksItsRouteAndRanksByItsFigure)
{
    // Each case pairs a factory with what that panel must ask and keep. The same three figures
    // give different orders: COT ranks by value (25, 10, -40 gives C, A, B), ETF flows by
    // magnitude (40, 25, 10 gives B, C, A).
    struct Case {
        const char* name;
        std::function<std::unique_ptr<RankedRowsPanel>()> make;
        const char* route;
        // True when the constructor alone must already have a request under way, false when
        // neither construction nor a hidden timer tick may send one.
        bool asksWhileHidden;
        const char* member;
        const char* figure;
        QJsonObject fields;  // beside the symbol and the figure
        QStringList order;   // the symbols for figures 10, -40 and 25, as ranked
        // Receives the base class and casts to the panel built by the same case's make, which is
        // what keeps the static_cast valid. A new case must keep the two in step.
        std::function<void(const RankedRowsPanel&)> kept;
    };
    const Case cases[] = {
        {"cot", [] { return std::make_unique<CotReportWindow>(nullptr); }, "/api/panels/cot-report", true, "entries",
         "managed_money_net_pct_rank", QJsonObject{{"report_date", "2024-05-07"}, {"open_interest", 5000.0}},
         {"C", "A", "B"},
         [](const RankedRowsPanel& table) {
             const auto& panel = static_cast<const CotReportWindow&>(table);
             EXPECT_EQ(panel.reportDate(), QStringLiteral("2024-05-07"));
             EXPECT_EQ(panel.entries().front().open_interest, 5000.0);
         }},
        {"etf flows", [] { return std::make_unique<EtfFlowsWindow>(nullptr); }, "/api/panels/etf-flows", false, "rows",
         "flow_5d_musd", QJsonObject{{"display_name", "Fund"}, {"aum_musd", 900.0}}, {"B", "C", "A"},
         [](const RankedRowsPanel& table) {
             const auto& panel = static_cast<const EtfFlowsWindow&>(table);
             // B leads this table, but the shared fields are the same in each named row, so this
             // checks that they are read and not which row is in front.
             EXPECT_EQ(panel.rows().front().displayName, QStringLiteral("Fund"));
             EXPECT_EQ(panel.rows().front().aum, 900.0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString route = QString::fromLatin1(c.route);
        QJsonArray rows;
        const std::pair<const char*, double> figures[] = {{"A", 10.0}, {"B", -40.0}, {"C", 25.0}};
        for (const auto& [symbol, figure] : figures) {
            // Starts from a copy of the shared fields, so only the symbol and the ranking figure
            // differ between rows.
            QJsonObject row = c.fields;
            row.insert(QStringLiteral("symbol"), QLatin1String(symbol));
            row.insert(QLatin1String(c.figure), figure);
            rows.append(row);
        }
        // A row without a symbol must be dropped. If it were kept, the ranked list would have a
        // fourth, empty entry and fail the comparison with the order.
        rows.append(QJsonObject{{"name", "no symbol"}});
        // Queued before the panel is made, since the COT panel asks during construction.
        backend->queueReply(route, standin::HttpReply::json(200, {{QLatin1String(c.member), rows}}));
        const std::unique_ptr<RankedRowsPanel> panel = c.make();
        panel->resize(800, 400);
        // Raises the timer's tick by name, because timeout is a private signal that can't be
        // emitted from outside. A hidden ETF flows panel must ignore it. The COT case skips this
        // step, as it asks while hidden.
        if (!c.asksWhileHidden)
            QMetaObject::invokeMethod(panel->refreshTimer(), "timeout");
        // Looks for live network replies below the fetcher before the event loop runs again. A
        // request that was just issued is thus seen without waiting for the backend to receive it.
        const auto inFlight = panel->findChild<PanelDataFetcher*>()->findChildren<QNetworkReply*>().size();
        EXPECT_EQ(inFlight > 0, c.asksWhileHidden);
        panel->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->statusText() == QStringLiteral("LIVE"); }, 5000))
            << panel->statusText().toStdString();
        // One request in both cases: showing the COT panel must not add to the one already in
        // flight, and the hidden tick of ETF flows must have sent none.
        EXPECT_EQ(requestCount(route), 1);
        c.kept(*panel);
        QStringList ranked;
        // The row types share no base here, so the panel type picks the loop. The other branch
        // casts without a check, so a third panel in the table needs its own branch.
        if (const auto* cot = dynamic_cast<const CotReportWindow*>(panel.get())) {
            for (const CotEntry& entry : cot->entries())
                ranked << entry.symbol;
        } else {
            for (const EtfFlowRow& row : static_cast<const EtfFlowsWindow&>(*panel).rows())
                ranked << row.symbol;
        }
        EXPECT_EQ(ranked, c.order);
    }
}

// -- short interest --

TEST_F(PositioningTableTest, ShortInterestRanksByShareOfFloat)
{
    const QString route = QStringLiteral("/api/panels/short-interest");
    ShortInterestWindow panel(nullptr);
    panel.resize(700, 280);
    // The panel is still hidden, so this tick must send nothing. The short wait after it lets
    // pending events run before the count is read.
    QMetaObject::invokeMethod(panel.refreshTimer(), "timeout");
    QTest::qWait(0);
    EXPECT_EQ(requestCount(route), 0);  // hidden: no request

    // TOP is 2e6 / 1e7 = 20% of float and 2e6 / 4e5 = 5 days, MID is 10% and 1 day. LOW has the
    // most shares short but a zero float and zero volume, so it ranks last. The row without a
    // symbol is dropped.
    const QJsonArray rows{
        QJsonObject{{"symbol", "LOW"}, {"shares_short", 5e6}, {"float_shares", 0}, {"avg_daily_volume", 0}},
        QJsonObject{{"symbol", "TOP"}, {"shares_short", 2e6}, {"float_shares", 1e7}, {"avg_daily_volume", 4e5},
                    {"last_price", 12.5}, {"change_pct", 0.0123}},
        QJsonObject{{"symbol", "MID"}, {"shares_short", 1e6}, {"float_shares", 1e7}, {"avg_daily_volume", 1e6},
                    {"change_pct", 0.001}},
        QJsonObject{{"name", "no symbol"}}};
    // The summary gives a fraction and a number of days: 0.2 becomes 20.0% and 5.04 becomes 5.0d.
    // Both agree with TOP's row to one decimal.
    answer(panel, route,
           standin::HttpReply::json(200, {{"rows", rows},
                                          {"summary", QJsonObject{{"top_float_short_symbol", "TOP"},
                                                                  {"top_float_short_pct", 0.2},
                                                                  {"top_dtc_symbol", "TOP"},
                                                                  {"top_dtc_days", 5.04}}}}),
           true);
    ASSERT_EQ(panel.rows().size(), 3u);
    EXPECT_EQ(panel.rows()[0].symbol, QStringLiteral("TOP"));
    EXPECT_EQ(panel.rows()[2].symbol, QStringLiteral("LOW"));
    // Zero volume gives 0 days to cover instead of a division by zero.
    EXPECT_DOUBLE_EQ(panel.rows()[2].daysToCover, 0.0);
    EXPECT_EQ(panel.topFloatShortText(), QStringLiteral("TOP 20.0%"));
    EXPECT_EQ(panel.topDaysToCoverText(), QStringLiteral("TOP 5.0d"));

    const PaintRecord record = paintOf(panel);
    const auto& palette = uiPalette();
    // The share of float has steps of colour: 20% takes the negative colour while 10% only takes
    // the accent.
    EXPECT_EQ(record.find(QStringLiteral("20.0%"))->pen, palette.negative);
    EXPECT_EQ(record.find(QStringLiteral("10.0%"))->pen, palette.accent);
    EXPECT_EQ(record.find(QStringLiteral("5.0"))->pen, palette.accent);
    // Here change_pct is a fraction, so 0.0123 reads +1.23%. The 0.001 of MID is a gain too, but
    // small enough to be drawn muted.
    EXPECT_EQ(record.find(QStringLiteral("+1.23%"))->pen, palette.positive);
    EXPECT_EQ(record.find(QStringLiteral("+0.10%"))->pen, palette.textMuted);
    EXPECT_TRUE(record.has(QStringLiteral("Top float-short: TOP 20.0%  ·  Top days-to-cover: TOP 5.0d")));

    // The panel is visible by now, so this goes through refresh(). A failure after good data turns
    // the status stale with a reason and leaves the three rows in place.
    answer(panel, route, standin::HttpReply::error(404, QStringLiteral("gone")), true);
    EXPECT_TRUE(panel.statusText().startsWith(QStringLiteral("STALE — ")));
    EXPECT_EQ(panel.rows().size(), 3u);
    // A 200 reply without rows is an answer and not a failure, so the rows kept through the 404
    // give way to the waiting text.
    answer(panel, route, standin::HttpReply::json(200, QJsonObject{}), true);
    EXPECT_EQ(panel.statusText(), QStringLiteral("NO DATA"));
    EXPECT_TRUE(paintOf(panel).has(QStringLiteral("Awaiting short-interest data…")));
}

// -- ETF flows --

QJsonObject fund(const char* symbol, double flow5d, double flow1d = 0.0)
{
    // Flows and assets are in millions. The 5-day flow comes first in the parameters because the
    // ranking uses it, and the 1-day flow is 0 unless a test sets it.
    return {{"symbol", symbol}, {"display_name", QString::fromLatin1(symbol) + " Fund"}, {"flow_1d_musd", flow1d},
            {"flow_5d_musd", flow5d}, {"aum_musd", 512345}, {"last_price", 100.0}, {"change_pct", -0.5}};
}

TEST_F(PositioningTableTest, EtfFlowTexts)
{
    struct Case {
        double millions;
        const char* text;
    };
    // From a magnitude of 1000 the text changes to billions with two decimals. The unit is chosen
    // before rounding: -999.6 is still below 1000, so it stays in millions and rounds to -1000M. A
    // positive 0.4 rounds to 0 and keeps its plus sign.
    for (const Case& c : {Case{1250, "+1.25B"}, Case{-999.6, "-1000M"}, Case{0.4, "+0M"}, Case{1000, "+1.00B"},
                          Case{-2500, "-2.50B"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(EtfFlowsWindow::flowText(c.millions), QString::fromLatin1(c.text));
    }
}

TEST_F(PositioningTableTest, EtfFlowsSplitInflowsFromOutflows)
{
    const QString route = QStringLiteral("/api/panels/etf-flows");
    EtfFlowsWindow panel(nullptr);
    panel.resize(900, 400);
    // By magnitude the rows are BBB 900, AAA 300, CCC 50, DDD 20 and ZERO 0. The painted order
    // differs, as the inflow band comes first. Only AAA has a 1-day flow, which makes +1M easy to
    // find below.
    answer(panel, route,
           standin::HttpReply::json(200, {{"rows", QJsonArray{fund("AAA", 300, 1.0), fund("BBB", -900), fund("CCC", 50),
                                                              fund("DDD", -20), fund("ZERO", 0)}}}),
           true);
    ASSERT_EQ(panel.rows().size(), 5u);
    EXPECT_EQ(panel.rows()[0].symbol, QStringLiteral("BBB"));
    const PaintRecord record = paintOf(panel);
    const auto* inflows = record.find(QStringLiteral("INFLOWS"));
    const auto* outflows = record.find(QStringLiteral("OUTFLOWS"));
    ASSERT_NE(inflows, nullptr);
    ASSERT_NE(outflows, nullptr);
    // Symbol and fund name are painted as one text with two spaces between them, so the lookup
    // needs the whole string.
    const auto* aaa = record.find(QStringLiteral("AAA  AAA Fund"));
    const auto* ccc = record.find(QStringLiteral("CCC  CCC Fund"));
    const auto* bbb = record.find(QStringLiteral("BBB  BBB Fund"));
    const auto* zero = record.find(QStringLiteral("ZERO  ZERO Fund"));
    ASSERT_TRUE(aaa && ccc && bbb && zero);
    // A smaller y is higher up. The chain of checks gives INFLOWS, AAA, CCC, OUTFLOWS, BBB, ZERO
    // from top to bottom, which puts each fund in its band and keeps the ranking inside it.
    EXPECT_LT(inflows->at.y(), aaa->at.y());
    EXPECT_LT(aaa->at.y(), ccc->at.y());
    EXPECT_LT(ccc->at.y(), outflows->at.y());
    EXPECT_LT(outflows->at.y(), bbb->at.y());
    EXPECT_LT(bbb->at.y(), zero->at.y());
    // The 5-day flow of 0 is an outflow but drawn in the up colour; its 1-day 0 is muted.
    QList<QColor> zeroPens;
    // The y test keeps out the +0M cells of other rows, since BBB, CCC and DDD have a 1-day flow
    // of 0 as well.
    for (const auto& text : record.texts) {
        if (text.text == QStringLiteral("+0M") && text.at.y() == zero->at.y())
            zeroPens.append(text.pen);
    }
    EXPECT_EQ(zeroPens, (QList<QColor>{uiPalette().textMuted, uiPalette().positive, uiPalette().textMuted}));
    EXPECT_EQ(record.find(QStringLiteral("+1M"))->pen, uiPalette().positive);
    // The assets of 512345 million come to 512.345 billion, painted with one decimal.
    EXPECT_TRUE(record.has(QStringLiteral("$512.3B")));

    // An empty array is valid JSON, but the panel needs an object at the top, so it counts as a
    // failure. The status is stale and not offline because rows came earlier.
    answer(panel, route, testing_support::rawJsonReply("[]"), true);
    EXPECT_EQ(panel.statusText(), QStringLiteral("STALE — bad json"));
    EXPECT_EQ(paintOf(panel).find(QStringLiteral("STALE"))->pen, uiPalette().statusWarn);
}

TEST_F(PositioningTableTest, EtfFlowsWithoutRowsSayWhy)
{
    const QString route = QStringLiteral("/api/panels/etf-flows");
    EtfFlowsWindow panel(nullptr);
    panel.resize(800, 360);
    answer(panel, route, standin::HttpReply::json(200, QJsonObject{}), true);
    EXPECT_EQ(panel.statusText(), QStringLiteral("NO DATA"));
    // An empty answer still counts as a good one and sets the time of the last success.
    EXPECT_GT(panel.lastGoodMs(), 0);
    EXPECT_TRUE(paintOf(panel).has(QStringLiteral("Awaiting ETF-flow data…")));
    // With no rows to keep, a failure replaces the waiting text with the reason.
    answer(panel, route, standin::HttpReply::error(404, QStringLiteral("gone")), true);
    EXPECT_TRUE(paintOf(panel).hasContaining(QStringLiteral("ETF flows unavailable: ")));
}

// -- COT report --

TEST_F(PositioningTableTest, CotLinkedSymbolsReportUnderTheirRoot)
{
    struct Case {
        const char* linked;
        const char* root;
    };
    // A month letter and a one or two digit year are cut off, then a micro contract maps to its
    // full-size root: MESZ5 to MES to ES, M2KH26 to M2K to RTY. Case and outer spaces don't
    // matter, a root may start with a digit as in 6E, and share symbols pass unchanged.
    for (const Case& c : {Case{"MESZ5", "ES"}, Case{"mnq", "NQ"}, Case{"M2KH26", "RTY"}, Case{"ESZ25", "ES"},
                          Case{" es ", "ES"}, Case{"NVDA", "NVDA"}, Case{"AAPL", "AAPL"}, Case{"6EH6", "6E"}}) {
        SCOPED_TRACE(c.linked);
        EXPECT_EQ(CotReportWindow::reportRoot(QString::fromLatin1(c.linked)), QString::fromLatin1(c.root));
    }
}

QJsonObject cotEntry(const char* symbol, double rank, double net, const char* date)
{
    // The producers hold the exact opposite of the managed money, so the two columns of a row
    // never show the same signed number unless net is 0.
    return {{"symbol", symbol},          {"managed_money_net", net}, {"managed_money_net_change_wow", 0},
            {"managed_money_net_pct_rank", rank}, {"open_interest", 1000}, {"producer_net", -net},
            {"report_date", date}};
}

TEST_F(PositioningTableTest, CotRanksAndPutsTheLinkedRootFirst)
{
    const QString route = QStringLiteral("/api/panels/cot-report");
    // Ranks 50, 10 and 80 put GC first and ES last, so the linked root has to pass both other rows
    // to reach the top.
    backend->queueReply(route, standin::HttpReply::json(
                                   200, {{"entries", QJsonArray{cotEntry("CL", 50, 1000, "2024-05-07"),
                                                                cotEntry("ES", 10, -12345, "2024-05-07"),
                                                                cotEntry("GC", 80, 0, "2024-05-07")}}}));
    CotReportWindow panel(nullptr);
    panel.resize(640, 240);
    // No spy is used here: the request is already under way when the constructor returns. The
    // status is polled instead, and the panel is never shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.statusText() == QStringLiteral("LIVE"); }, 5000));
    EXPECT_EQ(panel.entries().front().symbol, QStringLiteral("GC"));
    // The micro contract is reduced to ES, the symbol under which the report lists it.
    panel.setSymbol(QStringLiteral("MESZ5"));
    EXPECT_EQ(panel.linkedRoot(), QStringLiteral("ES"));

    const PaintRecord record = paintOf(panel);
    const auto* es = record.find(QStringLiteral("ES"));
    const auto* gc = record.find(QStringLiteral("GC"));
    ASSERT_TRUE(es && gc);
    EXPECT_LT(es->at.y(), gc->at.y());  // linked first although its rank is the lowest
    EXPECT_EQ(es->pen, uiPalette().accent);
    // Net positions are painted in thousands, so -12345 reads -12K. The minus sign tells it from
    // the producers' +12345 in the same row.
    EXPECT_EQ(record.find(QStringLiteral("-12K"))->pen, uiPalette().negative);
    EXPECT_TRUE(record.find(QStringLiteral("80"))->font.bold());
    EXPECT_TRUE(record.hasContaining(QStringLiteral("COT · 2024-05-07 · %Rank")));
    EXPECT_TRUE(record.hasContaining(QStringLiteral(" · linked ES")));

    // A linked symbol that has no entry in the report leaves the footer without its linked part.
    panel.setSymbol(QStringLiteral("ZZZ"));
    EXPECT_FALSE(paintOf(panel).hasContaining(QStringLiteral(" · linked ")));
}

// The footer names the week of the rows on screen, also after the weekly roll.
TEST_F(PositioningTableTest, CotReportDateFollowsEachReply)
{
    const QString route = QStringLiteral("/api/panels/cot-report");
    // The first entry has a date but no symbol. It is dropped, and its date must not reach the
    // footer although it comes first in the array.
    backend->queueReply(route, standin::HttpReply::json(
                                   200, {{"entries", QJsonArray{QJsonObject{{"report_date", "1999-01-01"}},
                                                                cotEntry("CL", 50, 1000, "2024-05-07")}}}));
    CotReportWindow panel(nullptr);
    panel.resize(640, 240);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.statusText() == QStringLiteral("LIVE"); }, 5000));
    EXPECT_EQ(panel.reportDate(), QStringLiteral("2024-05-07"));
    // Goes through refresh() on a panel that was never shown. The later week must replace the
    // first one, so a date kept from the first reply would fail here.
    answer(panel, route, standin::HttpReply::json(200, {{"entries", QJsonArray{cotEntry("CL", 55, 900, "2024-05-14")}}}),
           false);
    EXPECT_EQ(panel.reportDate(), QStringLiteral("2024-05-14"));
    EXPECT_TRUE(paintOf(panel).hasContaining(QStringLiteral("COT · 2024-05-14")));

    // The failed refresh keeps the one entry on screen and only marks it stale, in the warning
    // colour.
    answer(panel, route, standin::HttpReply::error(404, QStringLiteral("gone")), false);
    EXPECT_EQ(paintOf(panel).find(QStringLiteral("STALE"))->pen, uiPalette().statusWarn);
    EXPECT_EQ(panel.entries().size(), 1u);
}

TEST_F(PositioningTableTest, CotWithoutEntriesSaysWhy)
{
    const QString route = QStringLiteral("/api/panels/cot-report");
    // The very first request fails, so there are no entries to call stale and the status reads
    // offline.
    backend->queueReply(route, standin::HttpReply::error(404, QStringLiteral("gone")));
    CotReportWindow panel(nullptr);
    panel.resize(640, 240);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.statusText().startsWith(QStringLiteral("OFFLINE")); }, 5000));
    EXPECT_TRUE(paintOf(panel).hasContaining(QStringLiteral("COT data unavailable: ")));
}

// The footer is filled with the week and the linked root in the language shown and drawn as
// it is, never looked up again with them in.
TEST_F(PositioningTableTest, CotFilledFooterIsNoTranslationMiss)
{
    const QString route = QStringLiteral("/api/panels/cot-report");
    for (const char* code : {"de", "ar"}) {
        SCOPED_TRACE(code);
        // Made before the panel and destroyed after it, so texts looked up in the constructor are
        // covered too. Each language gets its own run.
        const testing_support::TranslationMissRun run(code);
        backend->queueReply(route, standin::HttpReply::json(
                                       200, {{"entries", QJsonArray{cotEntry("ES", 10, -12345, "2024-05-07")}}}));
        CotReportWindow panel(nullptr);
        panel.resize(1400, 240);
        // Waits for the entries and not for a status text, as the entries don't depend on the
        // language.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.entries().empty(); }, 5000));
        // The link is set before painting, so the footer holds both filled-in parts, the week and
        // the root.
        panel.setSymbol(QStringLiteral("ESZ5"));
        // Only the lookups made while painting matter here, so the record is not kept.
        paintOf(panel);
        const QStringList filled = testing_support::filledMisses(run.misses());
        EXPECT_TRUE(filled.isEmpty()) << filled.join(u'|').toStdString();
    }
}

} // namespace
} // namespace veltrane
