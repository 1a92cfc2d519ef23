#include "alerts/AlertsModel.h"
#include "engine/EngineHandle.h"
#include "marketdata/SymbolBus.h"
#include "paper/PaperZorevavEngine.h"
#include "ui/PendingPanel.h"
#include "zorevav/PositionsModel.h"

#include "panels/duzatools/SlippageAnalyzerWindow.h"
#include "panels/duzatools/TodHeatmapWindow.h"
#include "panels/economy/BusinessPulseWindow.h"
#include "panels/economy/ConfidenceHeatmapWindow.h"
#include "panels/economy/ConsumerPulseWindow.h"
#include "panels/economy/IndustrialProductionWindow.h"
#include "panels/economy/MacroDashboardWindow.h"
#include "panels/economy/ProductSuppliedWindow.h"
#include "panels/rates/YieldCurveWindow.h"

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
    static auto* from(ShellInputs& in) { return &(in.*Member); }
};

// The codes of the inputs a window reads back as the very objects it was made with.
template <class W>
QString recordedInputs(const W& window, ShellInputs& in)
{
    QString codes;
    if constexpr (requires { window.engine(); })
        codes += window.engine() == &in.engine ? "E" : "";
    if constexpr (requires { window.symbolBus(); })
        codes += window.symbolBus() == &in.symbolBus ? "S" : "";
    if constexpr (requires { window.positionsModel(); })
        codes += window.positionsModel() == &in.positions ? "P" : "";
    if constexpr (requires { window.paperEngine(); })
        codes += window.paperEngine() == &in.paperEngine ? "T" : "";
    if constexpr (requires { window.alertsModel; })
        codes += window.alertsModel == &in.alerts ? "A" : "";
    return codes;
}

struct StandIn {
    const char* className;
    QString title;
    QString inputs;
    std::function<PendingPanel*(ShellInputs&, QWidget*)> make;
    std::function<QString(PendingPanel*, ShellInputs&)> recorded;
    // The symbols a link-group window kept; empty for the others.
    std::function<QStringList(PendingPanel*)> linkedSymbols;
};

template <class W, class... In>
StandIn standIn(const char* className, const char* title)
{
    return {className,
            QString::fromUtf8(title),
            QString::fromStdString(std::string{In::code...}),
            [](ShellInputs& in, QWidget* parent) -> PendingPanel* { return new W(In::from(in)..., parent); },
            [](PendingPanel* panel, ShellInputs& in) { return recordedInputs(*static_cast<W*>(panel), in); },
            [](PendingPanel* panel) {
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

    static const QList<StandIn> rows{
        standIn<SlippageAnalyzerWindow>("SlippageAnalyzerWindow", "Slippage"),
        standIn<TodHeatmapWindow>("TodHeatmapWindow", "Time-of-Day"),
    };
    return rows;
}

// No stand-in left follows a link group; a new one that does is listed here.
const QSet<QString> kLinkGroupKinds{};

using PanelStandInsTest = testing_support::ShellFixture;

TEST_F(PanelStandInsTest, EachWindowShowsItsTitleAndKeepsItsInputs)
{
    ShellInputs inputs;
    QWidget dock;
    QStringList linkedSeen;
    for (const StandIn& row : panelKindStandIns()) {
        SCOPED_TRACE(row.className);
        PendingPanel* window = row.make(inputs, &dock);
        EXPECT_EQ(std::string(window->metaObject()->className()), "veltrane::" + std::string(row.className));
        EXPECT_EQ(window->parentWidget(), &dock);
        EXPECT_EQ(window->pendingText().toStdString(), (row.title + " — not built yet").toStdString());
        EXPECT_EQ(row.recorded(window, inputs).toStdString(), row.inputs.toStdString());

        if (!kLinkGroupKinds.contains(row.className))
            continue;
        linkedSeen.append(row.className);
        for (const QString& symbol : {QStringLiteral("NVDA"), QStringLiteral("AAPL")})
            ASSERT_TRUE(QMetaObject::invokeMethod(window, "setSymbol", Q_ARG(QString, symbol)));
        EXPECT_EQ(row.linkedSymbols(window), (QStringList{"NVDA", "AAPL"}));
    }
    EXPECT_EQ(panelKindStandIns().size(), 2);
    EXPECT_EQ(linkedSeen.size(), kLinkGroupKinds.size());
}

} // namespace
} // namespace veltrane
