/*
 * Checks the ratio, z-score, beta and half-life formulas on hand-made series, then drives the pair
 * panel through its edits and reads back its fields, signal and painted pixels. Daily closes go
 * into the engine first, because the panel computes from the bars held there when the pair is set.
 * Series are kept by symbol and could carry over, so the fixture clears the four legs before and
 * after each test.
 */
#include "panels/quant/PairSpreadWindow.h"

#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "PairPanelsTestSupport.h"
#include "QuantTestSupport.h"
#include "TranslationMissRun.h"

#include <QLineEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane {
namespace {

using testing_support::ingestDaily;

const QStringList kPairLegs{"KO", "PEP", "PSA", "PSB"};

class PairSpreadTest : public ::testing::Test {
protected:
    PairSpreadTest()
    {
        testing_support::quantTestApp();
        testing_support::clearSeries(kPairLegs);
    }
    ~PairSpreadTest() override { testing_support::clearSeries(kPairLegs); }

    std::unique_ptr<PairSpreadWindow> pairOf(const QString& a, const QString& b)
    {
        // The engine is handed over by address, so a window must be gone before the fixture is.
        // Calling onParametersChanged after both edits leaves a result computed from the final
        // pair on return.
        auto window = std::make_unique<PairSpreadWindow>(&engine);
        window->symbolAEdit->setText(a);
        window->symbolBEdit->setText(b);
        window->onParametersChanged();
        return window;
    }

    EngineHandle engine;
};

TEST(PairSpreadMathTest, RatiosZScoresBetaAndHalfLife)
{
    EXPECT_EQ(pairRatios({10, 10}, {2, 1e-7}), (std::vector<double>{5, 0})) << "a close of B at 1e-6 or less gives 0";

    const std::vector<double> ratios{1, 2, 3, 4, 5, 6};
    // With a window of 3, index 2 already has three ratios behind it but still reads 0. The first
    // score is at index 3, over {2, 3, 4}: mean 3, population variance 2/3, so (4 - 3) / 0.8165 =
    // 1.2247.
    const std::vector<double> z = rollingZScores(ratios, 3);
    EXPECT_EQ(z[0], 0);
    EXPECT_EQ(z[2], 0) << "the first window's days read 0";
    EXPECT_NEAR(z[3], (4 - 3.0) / std::sqrt(2.0 / 3.0), 1e-9);

    EXPECT_EQ(pairHedgeBeta({1, 2, 3}, {1, 2, 3}), 0.0) << "two returns are too few";
    std::vector<double> a;
    std::vector<double> b;
    // A is a power of B, so its log returns are exactly three times B's and the slope must be 3.
    for (int i = 0; i < 30; ++i) {
        b.push_back(50 * std::exp(0.01 * std::sin(i)));
        a.push_back(std::pow(b.back(), 3));
    }
    EXPECT_NEAR(pairHedgeBeta(a, b), 3.0, 1e-6);

    struct Case {
        const char* name;
        std::vector<double> ratios;
        double halfLife; // -1: none
    };
    // Each value is about half the one before, so the gap to the settled level halves in one step:
    // a half-life of 1 day. The ripple of 0.001 on odd days is small beside the early values and
    // stays within the 0.05 tolerance.
    std::vector<double> reverting;
    double x = 1;
    for (int i = 0; i < 40; ++i, x *= 0.5)
        reverting.push_back(x + 0.001 * (i % 2));
    const std::vector<Case> cases{
        {"trending away", {1, 2, 4, 8, 16, 32}, -1},
        {"flat", {3, 3, 3, 3, 3}, -1},
        {"too few pairs", {1, 0.5, 0.25}, -1},
        {"halving each day", reverting, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(pairHalfLife(c.ratios), c.halfLife, 0.05);
    }
}

TEST_F(PairSpreadTest, RefusalsAndWaitsLeaveThePanelEmptyWithTheirSentence)
{
    struct Case {
        const char* name;
        int firstDayB;
        int daysB;
        int window;
        QString message;
    };
    // In the second case B covers days 15 to 114 and A days 0 to 99, which leaves days 15 to 99 in
    // common: 85 of 100. The last case overlaps fully and still has no scores, but gives no
    // sentence.
    const std::vector<Case> cases{
        {"no common day", 300, 100, 60, "PSA and PSB have no overlapping bars — different session calendars."},
        {"85% overlap", 15, 100, 60, "PSA / PSB share only 85.0% of their bars — no spread to compute."},
        {"window too long for 100 days", 0, 100, 99, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ingestDaily(QStringLiteral("PSA"), 0, 100, [](int i) { return 40.0 + (i % 5); });
        ingestDaily(QStringLiteral("PSB"), c.firstDayB, c.daysB, [](int i) { return 20.0 + (i % 3); });
        auto window = pairOf(QStringLiteral("psa"), QStringLiteral("PSB"));
        window->windowSpin->setValue(c.window);
        EXPECT_TRUE(window->zScores.empty());
        EXPECT_TRUE(window->closesA.empty());
        EXPECT_EQ(window->message, c.message);
    }
}

// The wait and the refusals are put together in the language shown and drawn as they are,
// never handed to translate again with the legs' names in.
TEST_F(PairSpreadTest, TheWaitAndRefusalsAreNoTranslationMiss)
{
    struct Case {
        const char* name;
        int daysB;  // 0: no bars for B yet
    };
    for (const Case& c : {Case{"awaiting bars", 0}, Case{"85% overlap", 85}}) {
        SCOPED_TRACE(c.name);
        testing_support::clearSeries(kPairLegs);
        ingestDaily(QStringLiteral("PSA"), 0, 100, [](int i) { return 40.0 + (i % 5); });
        if (c.daysB > 0)
            ingestDaily(QStringLiteral("PSB"), 15, c.daysB, [](int i) { return 20.0 + (i % 3); });
        for (const char* code : {"de", "ar"}) {
            SCOPED_TRACE(code);
            const testing_support::TranslationMissRun run(code);
            auto window = pairOf(QStringLiteral("PSA"), QStringLiteral("PSB"));
            window->resize(900, 400);
            // Grabbing forces a paint. The wait is not kept in message, so only drawing it can
            // show whether its finished text was looked up.
            window->grab();
            const QString shown =
                window->message.isEmpty()
                    ? translate(QStringLiteral("Awaiting engine bars for %1 / %2...")).arg(QStringLiteral("PSA"),
                                                                                            QStringLiteral("PSB"))
                    : window->message;
            EXPECT_FALSE(shown.startsWith(QStringLiteral("Awaiting"))) << "read in the language shown";
            EXPECT_FALSE(run.misses().contains(shown)) << shown.toStdString();
        }
    }
}

TEST_F(PairSpreadTest, APairWithDataGivesItsSignalAndPaintsBothLegs)
{
    // Ratios run between 60/172 = 0.349 and 63/170 = 0.371 until the last day, when 80/172 = 0.465
    // throws the z-score past +2.
    ingestDaily(QStringLiteral("KO"), 0, 120, [](int i) { return i == 119 ? 80.0 : 60.0 + (i % 4); });
    ingestDaily(QStringLiteral("PEP"), 0, 120, [](int i) { return 170.0 + (i % 3); });
    auto window = pairOf(QString(), QStringLiteral(" pep "));
    EXPECT_EQ(window->symbolAEdit->text(), QStringLiteral("KO")) << "an empty long leg is KO again";
    EXPECT_EQ(window->symbolB, QStringLiteral("PEP"));
    ASSERT_EQ(window->zScores.size(), 120u);
    EXPECT_EQ(window->ratios.size(), 120u);
    EXPECT_GE(window->lastZ, 2.0);
    EXPECT_EQ(window->signalText, QStringLiteral("SHORT spread (z >= +2s)"));
    EXPECT_EQ(window->signalColour, uiPalette().negative);
    EXPECT_GT(window->lastComputeMs, 0);

    window->resize(640, 560);
    const QImage image = window->grab().toImage();
    const QRect legs(10, 160, 620, 370);
    EXPECT_GT(testing_support::countNear(image, legs, uiPalette().positive), 20) << "the long leg";
    EXPECT_GT(testing_support::countNear(image, legs, uiPalette().negative), 20) << "the short leg";
}

TEST_F(PairSpreadTest, SignalBands)
{
    struct Case {
        double lastClose; // of KO on the last day, against a ratio that alternates 1 and 1.02
        const char* signal;
    };
    ingestDaily(QStringLiteral("PEP"), 0, 80, [](int) { return 100.0; });
    // The ratios swing 0.01 around 1.01. A last close of 101 lands on that middle, so z is near 0;
    // 97 gives 0.97, 0.04 below it, which passes -2 even though that day widens the deviation it
    // is measured by.
    for (const Case& c : {Case{101.0, "FLAT (z within +/-0.5s)"}, Case{97.0, "LONG spread (z <= -2s)"}}) {
        ingestDaily(QStringLiteral("KO"), 0, 80, [&](int i) { return i == 79 ? c.lastClose : (i % 2 ? 102.0 : 100.0); });
        auto window = pairOf(QStringLiteral("KO"), QStringLiteral("PEP"));
        EXPECT_EQ(window->signalText, QString::fromLatin1(c.signal)) << window->lastZ;
    }
}

} // namespace
} // namespace veltrane
