/*
 * Tests the panels that compare two symbols, along with the fits behind two of them. Synthetic
 * pairs with a known hedge ratio are turned into bars and ingested under fresh symbols; run() then
 * types both symbols into a panel and starts it, and the checks read its status, fit and legs. The
 * engine belongs to the fixture and the panels to the test bodies, so a panel is destroyed before
 * the engine it points to. The two fit functions are also called directly on closes, without a
 * panel or an engine.
 */
#include "panels/statistics/CointegrationWindow.h"
#include "panels/statistics/GrangerCausalityWindow.h"
#include "panels/statistics/KalmanHedgeWindow.h"

#include "engine/EngineHandle.h"
#include "ui/Fnv1a64.h"
#include "ui/PaintedTexts.h"

#include "StatisticsTestSupport.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>

namespace veltrane {
namespace {

// B a random walk; A = exp(0.5) · B^1.2 · a mean-reverting factor, so the pair cointegrates.
struct Pair {
    // Closes by day; both vectors have the same length and index i is the same day in each.
    std::vector<double> a;
    std::vector<double> b;
};

// The fixed seed makes a pair repeatable, and a different seed gives unrelated walks.
Pair cointegratedPair(int days, unsigned seed = 3)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    Pair pair;
    double logB = std::log(50.0);
    double noise = 0;
    for (int i = 0; i < days; ++i) {
        logB += 0.01 * normal(random);
        // The noise keeps half of its last value each day, so a deviation has a half-life of one
        // day. That pull back to zero makes the log spread stationary, while logB itself wanders
        // freely.
        noise = 0.5 * noise + 0.01 * normal(random);
        pair.b.push_back(std::exp(logB));
        // In logs this is log A = 0.5 + 1.2 · log B + noise, so a fit should find a beta near 1.2.
        pair.a.push_back(std::exp(0.5 + 1.2 * logB + noise));
    }
    return pair;
}

using CointegrationProbe = testing_support::PaintProbe<CointegrationWindow>;
using KalmanProbe = testing_support::PaintProbe<KalmanHedgeWindow>;

class PairPanelsTest : public ::testing::Test {
protected:
    // Widgets need the application object, so it is set up before a test body builds its first
    // panel.
    PairPanelsTest() { testing_support::statisticsTestApp(); }

    // Ingests both legs under fresh symbols and returns them.
    std::pair<QString, QString> ingest(const std::vector<EngineBar>& a, const std::vector<EngineBar>& b)
    {
        // Braced initialisation evaluates from left to right, so leg A is ingested before leg B.
        return {testing_support::ingestFresh(engine, QStringLiteral("PA"), a),
                testing_support::ingestFresh(engine, QStringLiteral("PB"), b)};
    }
    std::pair<QString, QString> ingest(const Pair& pair)
    {
        return ingest(testing_support::barsFromCloses(pair.a), testing_support::barsFromCloses(pair.b));
    }

    // Works for probes and for plain panels behind the base class. Field 0 is leg A and field 1 is
    // leg B. Setting text from code does not count as finished editing, so onRun() is called
    // explicitly.
    template <class Panel>
    void run(Panel& panel, const std::pair<QString, QString>& legs)
    {
        // The `template` keyword is required because the type of `panel` depends on the template
        // parameter.
        const QList<QLineEdit*> fields = panel.template findChildren<QLineEdit*>();
        fields.at(0)->setText(legs.first);
        fields.at(1)->setText(legs.second);
        panel.onRun();
    }

    EngineHandle engine;
};

TEST(CointegrationFitTest, ACointegratedPairHasItsHedgeRatioAndAStronglyNegativeAdf)
{
    const Pair pair = cointegratedPair(250);
    const CointegrationFit fit = fitCointegration(pair.a, pair.b);
    // The tolerance leaves room for the noise in the 250 days; the true exponent is 1.2.
    EXPECT_NEAR(fit.beta, 1.2, 0.1);
    EXPECT_LT(fit.adfT, -3.9);
    EXPECT_TRUE(std::isfinite(fit.halfLife));
    EXPECT_EQ(fit.spread.size(), 250u);
}

TEST(CointegrationFitTest, TwoIndependentWalksDoNotCointegrate)
{
    const Pair one = cointegratedPair(250, 11);
    const Pair two = cointegratedPair(250, 12);
    // Only the B legs are used, as each A leg is built from its own B. Walks from seeds 11 and 12
    // share no steps, so their spread should not revert and the statistic must stay at -3.04 or
    // above.
    EXPECT_GE(fitCointegration(one.b, two.b).adfT, -3.04);
}

// What each pair panel of the family takes from its fields and says: its default legs, what
// an empty field runs and tells the bar feed, whether it reads its fields without an
// engine, the days it needs and its words for a pair with too few.
TEST_F(PairPanelsTest, EachPairPanelReadsItsLegsAndRefusesInItsOwnWords)
{
    using Make = std::function<std::unique_ptr<PairAnalysisPanel>(EngineHandle*)>;
    // One row per panel type. `make` takes the engine so that the same row can build a panel with
    // one and a panel without.
    struct Case {
        const char* name;
        Make make;
        QStringList defaults;
        QStringList withEmptyB;  // the legs told for "  " in the second field
        bool readsWithoutEngine;
        int minimumDays;
        // Builds the expected refusal from the two legs, since the Kalman panel names them and the
        // other two do not.
        std::function<QString(const QString&, const QString&)> tooFew;
    };
    const auto capitals = [](const QString&, const QString&) { return QStringLiteral("NOT ENOUGH BARS"); };
    const Case cases[] = {
        {"cointegration", [](EngineHandle* e) { return std::make_unique<CointegrationWindow>(e); }, {"KO", "PEP"},
         {"KO", ""}, false, 60, capitals},
        {"kalman hedge", [](EngineHandle* e) { return std::make_unique<KalmanHedgeWindow>(e); }, {"KO", "PEP"},
         {"KO", "PEP"}, false, 20,
         [](const QString& a, const QString& b) {
             // The multi-argument arg() fills both places in one pass, so a symbol that held a
             // percent sign would not be taken for a place marker.
             return QStringLiteral("Not enough bars for %1 / %2 (need 20+).").arg(a, b);
         }},
        {"granger", [](EngineHandle* e) { return std::make_unique<GrangerCausalityWindow>(e); }, {"SPY", "QQQ"},
         {"SPY"}, true, 2 * GrangerCausalityWindow::kDefaultLag + 20, capitals},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // First the panel without an engine: pairChanged is emitted only if onRun() gets as far as
        // reading the edited field.
        const std::unique_ptr<PairAnalysisPanel> idle = c.make(nullptr);
        QSignalSpy idleChanged(idle.get(), &PairAnalysisPanel::pairChanged);
        idle->findChildren<QLineEdit*>().at(0)->setText(QStringLiteral("msft"));
        idle->onRun();
        EXPECT_EQ(idleChanged.count(), c.readsWithoutEngine ? 1 : 0);

        const std::unique_ptr<PairAnalysisPanel> panel = c.make(&engine);
        EXPECT_EQ(panel->pairSymbols(), c.defaults);
        // Blanks stand for an empty field. The three panels differ here: one keeps an empty leg,
        // one falls back to its default and one reports the first leg alone.
        panel->findChildren<QLineEdit*>().at(1)->setText(QStringLiteral("  "));
        panel->onRun();
        EXPECT_EQ(panel->pairSymbols(), c.withEmptyB);

        // One day below the minimum must be refused and the minimum itself accepted, which pins
        // the border from both sides.
        auto legs = ingest(cointegratedPair(c.minimumDays - 1));
        run(*panel, legs);
        EXPECT_EQ(panel->status(), c.tooFew(legs.first, legs.second));
        legs = ingest(cointegratedPair(c.minimumDays));
        run(*panel, legs);
        // Only the refusal for too few days is ruled out; the verdict on so short a pair is left
        // open.
        EXPECT_NE(panel->status(), c.tooFew(legs.first, legs.second));
        EXPECT_EQ(panel->pairSymbols(), (QStringList{legs.first, legs.second}));
    }
}

TEST_F(PairPanelsTest, WithoutAnEngineBothPanelsAwaitTheirDefaultLegs)
{
    CointegrationProbe coint(nullptr);
    coint.resize(560, 420);
    EXPECT_TRUE(coint.paintedText().contains(QStringLiteral("Awaiting bars for KO / PEP…")));
    EXPECT_TRUE(coint.paintedText().contains(QStringLiteral("NO DATA")));
    KalmanProbe kalman(nullptr);
    kalman.resize(640, 480);
    EXPECT_TRUE(kalman.paintedText().contains(QStringLiteral("Awaiting engine bars…")));
    EXPECT_TRUE(kalman.paintedText().contains(QStringLiteral("NO DATA")));
}

TEST_F(PairPanelsTest, CointegrationNeedsSixtySharedDaysAndKeepsTheLast250)
{
    CointegrationProbe panel(&engine);
    panel.resize(700, 500);
    // 59 and 60 are the two sides of the minimum; 300 is above the 250 days that are kept, so the
    // spread is cut to 250.
    const struct {
        int days;
        bool valid;
        size_t spread;
    } cases[] = {{59, false, 0}, {60, true, 60}, {300, true, 250}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        // The same panel takes all three runs, so each run has to replace the result of the one
        // before.
        run(panel, ingest(cointegratedPair(c.days)));
        EXPECT_EQ(panel.valid(), c.valid);
        EXPECT_EQ(panel.fit().spread.size(), c.spread);
        if (!c.valid) {
            EXPECT_EQ(panel.status(), QStringLiteral("NOT ENOUGH BARS"));
        }
    }
    // The panel still holds the last case, 300 days, so the order of the cases matters to the
    // checks from here on.
    EXPECT_EQ(panel.status(), QStringLiteral("COINTEGRATED"));
    const QString text = panel.paintedText();
    EXPECT_TRUE(text.contains(QStringLiteral("SPREAD  e_t = log ") + panel.symbolA()));
    EXPECT_TRUE(text.contains(QStringLiteral("|ADF| past crit ⇒ cointegrated; trade z back to the mean")));
}

TEST_F(PairPanelsTest, PairsThatShareTooFewDaysAreRefusedWithTheOverlap)
{
    // 89 shared days are more than the 60 and the 20 that the two panels need, so the refusal can
    // only come from the share of days in common.
    const Pair pair = cointegratedPair(100);
    std::vector<EngineBar> a = testing_support::barsFromCloses(pair.a);
    std::vector<EngineBar> b = testing_support::barsFromCloses(pair.b);
    for (EngineBar& bar : b)
        bar.time += 11 * 86400; // B starts 11 days later: 89 of 100 days shared
    CointegrationProbe coint(&engine);
    KalmanProbe kalman(&engine);
    const auto legs = ingest(a, b);
    run(coint, legs);
    run(kalman, legs);
    EXPECT_EQ(coint.status(), QStringLiteral("ONLY 89.0% OF BARS SHARED"));
    EXPECT_EQ(kalman.status(), QStringLiteral("%1 / %2 share only 89.0% of their bars — no hedge ratio to fit.")
                                   .arg(legs.first, legs.second));

    // A leg without bars is too few bars, not a calendar mismatch.
    run(coint, ingest(a, {}));
    EXPECT_EQ(coint.status(), QStringLiteral("NOT ENOUGH BARS"));
}

TEST_F(PairPanelsTest, AnEmptyCointegrationFieldStaysEmptyWhileKalmanFallsBackToItsDefault)
{
    CointegrationProbe coint(&engine);
    coint.findChildren<QLineEdit*>().at(1)->setText(QStringLiteral("  "));
    coint.onRun();
    EXPECT_EQ(coint.symbolB(), QString());
    KalmanProbe kalman(&engine);
    kalman.findChildren<QLineEdit*>().at(1)->setText(QString());
    kalman.onRun();
    EXPECT_EQ(kalman.symbolB(), QStringLiteral("PEP"));
    // The default is used for the run but is not written back into the field.
    EXPECT_EQ(kalman.findChildren<QLineEdit*>().at(1)->text(), QString());
}

TEST_F(PairPanelsTest, KalmanNeedsTwentyDaysFiltersTheLast250AndRerunsOnANoiseChange)
{
    KalmanProbe panel(&engine);
    panel.resize(640, 480);
    auto legs = ingest(cointegratedPair(19));
    run(panel, legs);
    EXPECT_FALSE(panel.valid());
    EXPECT_EQ(panel.status(),
              QStringLiteral("Not enough bars for %1 / %2 (need 20+).").arg(legs.first, legs.second));
    EXPECT_TRUE(panel.paintedText().contains(panel.status()));

    // The run on 19 days failed, so this one also shows that the panel recovers once it gets
    // enough days.
    run(panel, ingest(cointegratedPair(300)));
    ASSERT_TRUE(panel.valid());
    EXPECT_EQ(panel.fit().beta.size(), 250u);
    EXPECT_TRUE(panel.paintedText().contains(QStringLiteral("%1 · 250 bars").arg(panel.verdict())));
    // The newest beta is read before the change, for comparison with the one after it.
    const double beta = panel.fit().beta.back();
    panel.findChildren<QDoubleSpinBox*>().at(1)->setValue(1e-3);
    EXPECT_NE(panel.fit().beta.back(), beta) << "a new Q reruns the filter at once";
}

TEST(KalmanFilterTest, AnExactStaticRelationConvergesToItsSlope)
{
    std::vector<double> a, b;
    for (int i = 0; i < 250; ++i) {
        // The sine keeps B between 10 and 30: its logarithm is defined throughout, and it moves
        // enough for slope and intercept to be told apart.
        b.push_back(20 + 10 * std::sin(i / 9.0));
        // In logs this is exactly log A = 0.3 + 0.8 · log B, with no noise.
        a.push_back(std::exp(0.3) * std::pow(b.back(), 0.8));
    }
    const KalmanHedgeFit fit = filterHedge(a, b, 1e-4, 1e-9);
    EXPECT_NEAR(fit.beta.back(), 0.8, 0.05);
    // Alpha gets the wider band because it is the fit's value at log B = 0, far from the data,
    // which lies between about 2.3 and 3.4. A slope error of 0.05 alone moves it by about 0.15.
    EXPECT_NEAR(fit.alpha, 0.3, 0.15);
}

TEST_F(PairPanelsTest, APairRunAnnouncesItsLegsWhenTheyChange)
{
    CointegrationProbe panel(&engine);
    QSignalSpy changed(&panel, &CointegrationWindow::pairChanged);
    panel.onRun();
    EXPECT_EQ(changed.count(), 0) << "the same legs again";
    panel.findChildren<QLineEdit*>().at(0)->setText(QStringLiteral("msft"));
    // This goes through the button rather than onRun(), so the click's connection is tested too.
    panel.findChildren<QPushButton*>().at(0)->click();
    ASSERT_EQ(changed.count(), 1);
    // The typed symbol is announced in capitals, and the untouched leg is sent along with it.
    EXPECT_EQ(changed.first().at(0).toStringList(), (QStringList{"MSFT", "PEP"}));
}

} // namespace
} // namespace veltrane
