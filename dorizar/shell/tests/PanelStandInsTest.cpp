/*
 * Builds one window of each placeholder panel class and checks that it names its class, sits under
 * its parent, shows its title as not built yet and gives back the very shell objects it was
 * constructed with. Each table row, made by standIn, hides the window's type behind three
 * functions, so one loop can drive classes with different constructors. A row's constructor
 * arguments and its expected letters come from the same list of input types, while recordedInputs
 * works out the actual letters from the finished window. Adding or dropping a row also means
 * changing the row count the test expects.
 */
#include "alerts/AlertsModel.h"
#include "engine/EngineHandle.h"
#include "marketdata/SymbolBus.h"
#include "paper/PaperZorevavEngine.h"
#include "ui/PendingPanel.h"
#include "zorevav/PositionsModel.h"

#include "panels/duzatools/NotesWindow.h"
#include "panels/duzatools/PnlStripWindow.h"
#include "panels/duzatools/RiskDashboardWindow.h"
#include "panels/duzatools/SessionStatsWindow.h"
#include "panels/economy/BusinessPulseWindow.h"
#include "panels/economy/ConfidenceHeatmapWindow.h"
#include "panels/economy/ConsumerPulseWindow.h"
#include "panels/economy/IndustrialProductionWindow.h"
#include "panels/economy/MacroDashboardWindow.h"
#include "panels/economy/ProductSuppliedWindow.h"
#include "panels/planning/BetaDeltaWindow.h"
#include "panels/planning/ConcentrationRiskWindow.h"
#include "panels/planning/GreeksSlideWindow.h"
#include "panels/planning/NewsAlerterWindow.h"
#include "panels/quant/BacktestResultsWindow.h"
#include "panels/quant/CorrelationMatrixWindow.h"
#include "panels/quant/MonteCarloWindow.h"
#include "panels/quant/SymbolCompareWindow.h"
#include "panels/quant/WalkForwardWindow.h"
#include "panels/rates/YieldCurveWindow.h"
#include "panels/statistics/AnomalyDetectorWindow.h"
#include "panels/statistics/CusumWindow.h"
#include "panels/statistics/GrangerCausalityWindow.h"
#include "panels/statistics/HurstDfaWindow.h"
#include "panels/statistics/PatternRecognitionWindow.h"
#include "panels/statistics/VolForecastWindow.h"
#include "panels/technicals/AnchoredVwapWindow.h"
#include "panels/technicals/ChoppinessWindow.h"
#include "panels/technicals/DonchianWindow.h"
#include "panels/technicals/FibonacciWindow.h"
#include "panels/technicals/IchimokuWindow.h"
#include "panels/technicals/PivotPointsWindow.h"
#include "panels/technicals/SqueezeWindow.h"

#include "ShellTestSupport.h"

#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <string>

namespace veltrane {
namespace {

// One of each object the shell hands its panel windows, each at its own address.
struct ShellInputs {
    EngineHandle engine;
    SymbolBus symbolBus;
    PositionsModel positions;
    PaperZorevavEngine paperEngine;
    AlertsModel alerts;
};

// Input codes: each hands a window one of the shell objects above.
template <auto Member, char Code>
struct Input {
    static constexpr char code = Code;
    // The member pointer picks the field at compile time and the result keeps the field's exact
    // type, so a window given an object of an unsuited type does not compile. The address points
    // into the caller's ShellInputs and is good only as long as that lives.
    static auto* from(ShellInputs& in) { return &(in.*Member); }
};

// The codes of the inputs a window reads back as the very objects it was made with.
template <class W>
QString recordedInputs(const W& window, ShellInputs& in)
{
    // Letters are added in the fixed order E, S, P, T, A, so a table row has to list its inputs in
    // that order too. A window that keeps the engine and the positions gives "EP"; a row written
    // as P, E would expect "PE" and fail.
    QString codes;
    // An accessor the class lacks is dropped at compile time and adds no letter; one that returns
    // null or another address adds none either. In both cases a row that expects the letter fails.
    if constexpr (requires { window.engine(); })
        codes += window.engine() == &in.engine ? "E" : "";
    if constexpr (requires { window.symbolBus(); })
        codes += window.symbolBus() == &in.symbolBus ? "S" : "";
    if constexpr (requires { window.positionsModel(); })
        codes += window.positionsModel() == &in.positions ? "P" : "";
    if constexpr (requires { window.paperEngine(); })
        codes += window.paperEngine() == &in.paperEngine ? "T" : "";
    // Read as a data member, not through a function, so it has to be public: a private one counts
    // as absent.
    if constexpr (requires { window.alertsModel; })
        codes += window.alertsModel == &in.alerts ? "A" : "";
    return codes;
}

// The last two functions cast the panel to the row's own class without checking, so pass them only
// a panel that came from the same row's make.
struct StandIn {
    const char* className;
    QString title;
    QString inputs;
    std::function<PendingPanel*(ShellInputs&, QWidget*)> make;
    std::function<QString(PendingPanel*, ShellInputs&)> recorded;
    // The symbols a link-group window kept; empty for the others.
    std::function<QStringList(PendingPanel*)> linkedSymbols;
};

// The order of In matters twice: it is the order of the constructor arguments, ahead of the
// parent, and of the letters expected back. E and S give "ES" and W(engine, bus, parent); an empty
// list gives an empty string and W(parent).
template <class W, class... In>
StandIn standIn(const char* className, const char* title)
{
    return {className,
            QString::fromUtf8(title),
            QString::fromStdString(std::string{In::code...}),
            [](ShellInputs& in, QWidget* parent) -> PendingPanel* { return new W(In::from(in)..., parent); },
            [](PendingPanel* panel, ShellInputs& in) { return recordedInputs(*static_cast<W*>(panel), in); },
            [](PendingPanel* panel) {
                // Decided per window class at compile time, so a class without the member still
                // compiles and reports an empty list.
                if constexpr (requires(W& window) { window.linkedSymbols; })
                    return static_cast<W*>(panel)->linkedSymbols;
                else
                    return QStringList{};
            }};
}

// The window classes of the singleton panel kinds, with their titles and inputs.
const QList<StandIn>& panelKindStandIns()
{
    using E = Input<&ShellInputs::engine, 'E'>;
    using S = Input<&ShellInputs::symbolBus, 'S'>;
    using P = Input<&ShellInputs::positions, 'P'>;

    static const QList<StandIn> rows{
        standIn<NotesWindow, S>("NotesWindow", "Notes"),
        standIn<RiskDashboardWindow, P>("RiskDashboardWindow", "Risk"),
        standIn<CorrelationMatrixWindow, E, S>("CorrelationMatrixWindow", "Correlation"),
        standIn<SessionStatsWindow, E, S>("SessionStatsWindow", "Session Stats"),
        standIn<PnlStripWindow>("PnlStripWindow", "Session P&L"),
        standIn<BacktestResultsWindow, E, S>("BacktestResultsWindow", "Backtest Results"),
        standIn<WalkForwardWindow, E, S>("WalkForwardWindow", "Walk-Forward"),
        standIn<SymbolCompareWindow, E>("SymbolCompareWindow", "Compare"),
        standIn<MonteCarloWindow>("MonteCarloWindow", "Monte Carlo"),
        standIn<HurstDfaWindow, E, S>("HurstDfaWindow", "Hurst/DFA"),
        standIn<VolForecastWindow, E, S>("VolForecastWindow", "Vol Forecast"),
        standIn<NewsAlerterWindow>("NewsAlerterWindow", "News Alerter"),
        standIn<GrangerCausalityWindow, E>("GrangerCausalityWindow", "Granger"),
        standIn<PatternRecognitionWindow, E, S>("PatternRecognitionWindow", "Patterns"),
        standIn<ConcentrationRiskWindow>("ConcentrationRiskWindow", "Concentration"),
        standIn<AnchoredVwapWindow, E, S>("AnchoredVwapWindow", "AVWAP"),
        standIn<BetaDeltaWindow, E, P>("BetaDeltaWindow", "β·Δ"),
        standIn<CusumWindow, E, S>("CusumWindow", "CUSUM"),
        standIn<AnomalyDetectorWindow, E, S>("AnomalyDetectorWindow", "Anomaly"),
        standIn<GreeksSlideWindow, P>("GreeksSlideWindow", "Greeks Slide"),
        standIn<FibonacciWindow, E, S>("FibonacciWindow", "Fibonacci"),
        standIn<SqueezeWindow, E, S>("SqueezeWindow", "Squeeze"),
        standIn<PivotPointsWindow, E, S>("PivotPointsWindow", "Pivots"),
        standIn<DonchianWindow, E, S>("DonchianWindow", "Donchian"),
        standIn<IchimokuWindow, E, S>("IchimokuWindow", "Ichimoku"),
        standIn<ChoppinessWindow, E, S>("ChoppinessWindow", "Chop"),
    };
    return rows;
}

// No stand-in left follows a link group; a new one that does is listed here.
const QSet<QString> kLinkGroupKinds{};

using PanelStandInsTest = testing_support::ShellFixture;

TEST_F(PanelStandInsTest, EachWindowShowsItsTitleAndKeepsItsInputs)
{
    // Declared before dock and therefore destroyed after it: the windows are dock's children and
    // may hold pointers into inputs until they die with it.
    ShellInputs inputs;
    QWidget dock;
    QStringList linkedSeen;
    for (const StandIn& row : panelKindStandIns()) {
        SCOPED_TRACE(row.className);
        PendingPanel* window = row.make(inputs, &dock);
        // The meta-object names the most derived class that declares Q_OBJECT, so a window lacking
        // the macro would report its base class here.
        EXPECT_EQ(std::string(window->metaObject()->className()), "veltrane::" + std::string(row.className));
        EXPECT_EQ(window->parentWidget(), &dock);
        EXPECT_EQ(window->pendingText().toStdString(), (row.title + " — not built yet").toStdString());
        EXPECT_EQ(row.recorded(window, inputs).toStdString(), row.inputs.toStdString());

        if (!kLinkGroupKinds.contains(row.className))
            continue;
        linkedSeen.append(row.className);
        // The slot is looked up by name at run time, so a false result is how a missing setSymbol
        // shows. Within one thread the call completes at once, and the symbols can be read back
        // straight after, in the order sent.
        for (const QString& symbol : {QStringLiteral("NVDA"), QStringLiteral("AAPL")})
            ASSERT_TRUE(QMetaObject::invokeMethod(window, "setSymbol", Q_ARG(QString, symbol)));
        EXPECT_EQ(row.linkedSymbols(window), (QStringList{"NVDA", "AAPL"}));
    }
    EXPECT_EQ(panelKindStandIns().size(), 26);
    // A name in kLinkGroupKinds that matches no row is never met by the loop; comparing the counts
    // exposes it.
    EXPECT_EQ(linkedSeen.size(), kLinkGroupKinds.size());
}

} // namespace
} // namespace veltrane
