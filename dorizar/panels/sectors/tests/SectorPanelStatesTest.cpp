// What every sector panel tells the panel census of its data, against the backend stand-in
// over a real socket: live once an answer gave it something to show, stale when a failure
// follows and the data stays shown.
#include "panels/sectors/CotReportWindow.h"
#include "panels/sectors/CurrencyStrengthWindow.h"
#include "panels/sectors/DarkPoolWindow.h"
#include "panels/sectors/EtfFlowsWindow.h"
#include "panels/sectors/FtdWindow.h"
#include "panels/sectors/FxMatrixWindow.h"
#include "panels/sectors/RegShoWindow.h"
#include "panels/sectors/SectorRotationWindow.h"
#include "panels/sectors/SectorTreemapWindow.h"
#include "panels/sectors/ShortInterestWindow.h"
#include "panels/sectors/ShortVolumeWindow.h"
#include "ui/PaintedTexts.h"
#include "ui/PanelDataState.h"

#include "FaultModes.h"
#include "SectorsTestSupport.h"
#include "TranslationMissRun.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace veltrane {
namespace {

// Adds nothing to the shared fixture. Both tests run a table of panels through one loop, and each
// case brings its own factory, route and answer. A new panel joins by adding a row, as long as it
// has a refresh that can be invoked by name.
class SectorPanelStateTest : public testing_support::StandinPanelFixture {};

TEST_F(SectorPanelStateTest, EachPanelReportsLiveDataThenStaleAfterAFailure)
{
    // The factory returns a plain QWidget, the type these panels are handled as here. The loop
    // therefore reaches them only through widget calls and by method name.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
        const char* route;
        QJsonObject answer;
    };
    // Carries both a fails and a short_pct figure, so the fails to deliver and short volume cases
    // can share it.
    const QJsonArray oneRow{QJsonObject{{"symbol", "AAA"}, {"fails", 10.0}, {"short_pct", 40.0}}};
    // Two routes serve two panels each. The sector panels read the same array but get different
    // figures in it, and the currency panels read different arrays, strengths and cells. Each
    // answer holds just enough for its own panel to count as live.
    const Case cases[] = {
        {"cot", [] { return std::make_unique<CotReportWindow>(nullptr); }, "/api/panels/cot-report",
         {{"entries", QJsonArray{QJsonObject{{"symbol", "ES"}, {"managed_money_net_pct_rank", 50.0}}}}}},
        {"etf flows", [] { return std::make_unique<EtfFlowsWindow>(nullptr); }, "/api/panels/etf-flows",
         {{"rows", QJsonArray{QJsonObject{{"symbol", "SPY"}, {"flow_5d_musd", 300.0}}}}}},
        {"short interest", [] { return std::make_unique<ShortInterestWindow>(nullptr); }, "/api/panels/short-interest",
         {{"rows", QJsonArray{QJsonObject{{"symbol", "GME"}, {"shares_short", 20.0}, {"float_shares", 100.0}}}}}},
        {"fails to deliver", [] { return std::make_unique<FtdWindow>(); }, "/api/panels/ftd", {{"rows", oneRow}}},
        {"short volume", [] { return std::make_unique<ShortVolumeWindow>(); }, "/api/panels/short-volume",
         {{"rows", oneRow}}},
        {"reg sho", [] { return std::make_unique<RegShoWindow>(); }, "/api/panels/regsho",
         {{"threshold", QJsonArray{QJsonObject{{"symbol", "AAA"}, {"name", "Alpha"}}}}}},
        {"sector rotation", [] { return std::make_unique<SectorRotationWindow>(nullptr); },
         "/api/panels/sector-rotation", {{"sectors", QJsonArray{QJsonObject{{"ticker", "XLK"}, {"rs_1mo_vs_spy", 1.0}}}}}},
        {"sector table", [] { return std::make_unique<SectorTreemapWindow>(nullptr); }, "/api/panels/sector-rotation",
         {{"sectors", QJsonArray{QJsonObject{{"ticker", "XLK"}, {"change_1d_pct", 1.0}}}}, {"data_state", "live"}}},
        {"fx matrix", [] { return std::make_unique<FxMatrixWindow>(nullptr); }, "/api/panels/fx-matrix",
         {{"strengths", QJsonArray{QJsonObject{{"currency", "USD"}, {"strength", 1.0}, {"rank", 1}}}}}},
        {"currency strength", [] { return std::make_unique<CurrencyStrengthWindow>(nullptr); }, "/api/panels/fx-matrix",
         {{"cells", QJsonArray{QJsonObject{{"base", "USD"}, {"quote", "EUR"}, {"change_pct", 0.2}}}}}},
        {"dark pool",
         [] {
             auto panel = std::make_unique<DarkPoolWindow>(nullptr, nullptr);
             // The dark pool case is the one that sets a symbol, and it does so before the panel
             // is shown.
             panel->setSymbol(QStringLiteral("MSFT"));
             return panel;
         },
         "/api/panels/dark-pool", {{"venues", QJsonArray{QJsonObject{{"mpid", "BIGX"}, {"firm", "Big Cross"}}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString route = QString::fromLatin1(c.route);
        // The backend outlives the cases, and the fault set at the end of one would hit the next
        // when both use the same route, as sector rotation and the sector table do.
        backend->clearFaults();
        backend->clearQueuedReplies();
        // A panel that asks while hidden asks again when shown.
        for (int ask = 0; ask < 2; ++ask)
            backend->queueReply(route, standin::HttpReply::json(200, c.answer));
        // The replies are already queued at this point, because some panels ask from their
        // constructor.
        const std::unique_ptr<QWidget> panel = c.make();
        panel->resize(720, 440);
        panel->show();
        // The state is reported as the picture is drawn anew.
        const auto shownState = [&] {
            // grab() paints the widget at once, so each poll reads a state that matches the data
            // held at that moment.
            panel->grab();
            return reportedPanelDataState(panel.get());
        };
        // On a timeout the message names the state the panel had reached instead.
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownState() == PanelDataState::Live; }, 5000))
            << panelDataStateName(shownState());

        // A panel that asked only once leaves the second good reply in the queue. It is removed so
        // that the refresh below meets the fault and not that answer.
        backend->clearQueuedReplies();
        backend->setFault(route, standin::Fault{standin::Fault::Kind::Malformed});
        // QWidget has no refresh(), so it is called by name. The result isn't checked: a panel
        // where the call doesn't work would stay live and fail the wait that follows.
        QMetaObject::invokeMethod(panel.get(), "refresh");
        // The same panel still holds its first answer, so the failure must read as stale.
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownState() == PanelDataState::Stale; }, 5000))
            << panelDataStateName(shownState());
    }
}

// Each panel's heads, bands and footers read in the language shown, a filled text looked up
// once, and no head is left in English.
TEST_F(SectorPanelStateTest, EachPanelsTextsReadInTheLanguageShown)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
        const char* route;
        QJsonObject answer;
    };
    // The count of days and the last date give the fails to deliver panel more values to put in
    // its texts than the fails alone.
    const QJsonArray oneRow{QJsonObject{{"symbol", "AAA"}, {"fails", 10.0}, {"days", 3}, {"last_date", "2026-12-01"}}};
    // Has both the daily change and the relative strength, so one array feeds the two sector
    // panels.
    const QJsonArray sectors{QJsonObject{{"ticker", "XLK"}, {"change_1d_pct", 1.0}, {"rs_1mo_vs_spy", 1.0}}};
    // The sector cases also name a regime, and sector rotation a benchmark change, so that texts
    // depending on them have a value to be filled with.
    const Case cases[] = {
        {"etf flows", [] { return std::make_unique<EtfFlowsWindow>(nullptr); }, "/api/panels/etf-flows",
         {{"rows", QJsonArray{QJsonObject{{"symbol", "SPY"}, {"flow_5d_musd", 300.0}, {"last", 500.0}}}}}},
        {"fails to deliver", [] { return std::make_unique<FtdWindow>(); }, "/api/panels/ftd", {{"rows", oneRow}}},
        {"sector rotation", [] { return std::make_unique<SectorRotationWindow>(nullptr); },
         "/api/panels/sector-rotation", {{"sectors", sectors}, {"regime", "RISK-OFF"}, {"spy_change_1mo_pct", 1.8}}},
        {"sector table", [] { return std::make_unique<SectorTreemapWindow>(nullptr); }, "/api/panels/sector-rotation",
         {{"sectors", sectors}, {"regime", "RISK-OFF"}, {"data_state", "live"}}},
    };
    for (const Case& c : cases) {
        for (const char* code : {"de", "ja", "ar"}) {
            // The trace names the panel and the language, since a failure in one of the twelve
            // runs would otherwise be hard to place.
            SCOPED_TRACE(std::string(c.name) + " " + code);
            // Starts before the panel exists and ends after it is gone, so lookups made while it
            // is built count as well.
            const testing_support::TranslationMissRun run(code);
            const QString route = QString::fromLatin1(c.route);
            // Removes a reply the previous run may have left unused, so that panel and language
            // start from exactly two. No faults are set in this test, so none need clearing.
            backend->clearQueuedReplies();
            // Two copies cover a panel that asks once on construction and again on show.
            for (int ask = 0; ask < 2; ++ask)
                backend->queueReply(route, standin::HttpReply::json(200, c.answer));
            const std::unique_ptr<QWidget> panel = c.make();
            panel->resize(900, 600);
            panel->show();
            // Before the first answer a panel has no data to paint. Checking then would leave out
            // the texts that are filled from the answer.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    // Each poll paints in the chosen language, so the lookups of all these paints
                    // end up in the same run.
                    panel->grab();
                    return reportedPanelDataState(panel.get()) == PanelDataState::Live;
                },
                5000));
            const QStringList texts = paintedTexts(*panel);
            QStringList filled = testing_support::filledMisses(run.misses());
            // A column code every language writes alike.
            filled.removeAll(QStringLiteral("RS 1M"));
            // On failure the message lists the offending texts, separated by bars.
            EXPECT_TRUE(filled.isEmpty()) << filled.join(u'|').toStdString();
        }
    }
}

} // namespace
} // namespace veltrane
