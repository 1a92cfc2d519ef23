/*
 * Checks how a parent order is split into timed child slices, and how the window built on that
 * split plans, paints and refuses to start. The first test calls planChildSlices directly; the
 * others build a TwapSlicerWindow, drive its input widgets and compare its slices, status text,
 * toasts and painted output. Painting is judged either by counting coloured pixels in an image or
 * by looking up texts in a RecordingDevice. The toast recorder and the language outlive a single
 * test, so the code that sets them also puts them back.
 */
#include "panels/planning/TwapSlicerWindow.h"

#include "ui/ToastManager.h"
#include "ui/Translate.h"

#include "panels/framework/tests/FrameworkTestSupport.h"
#include "PaintRecording.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

// Drops the offsets so that a plan can be compared with a plain list of numbers.
std::vector<int> quantities(const std::vector<ChildSlice>& plan)
{
    std::vector<int> qty;
    for (const ChildSlice& slice : plan)
        qty.push_back(slice.qty);
    return qty;
}

TEST(TwapSlicerPlan, QuantitiesFollowTheAlgorithm)
{
    struct Case {
        const char* name;
        int qty;
        int slices;
        int algorithm;
        double pov;
        std::vector<int> expected;
    };
    // For algorithm 0, 10 / 4 = 2.5 rounds to 3 and the last slice gets 10 - 9 = 1, while 100 / 3
    // rounds to 33 and leaves 34. Algorithms 1 and 2 give the same split of 1000 here, although
    // the rate passed differs.
    const Case cases[] = {
        {"TWAP halves away from zero, last takes the rest", 10, 4, 0, 10, {3, 3, 3, 1}},
        {"VWAP is heaviest at both ends", 1000, 4, 1, 10, {330, 170, 170, 330}},
        {"POV normalises like VWAP", 1000, 4, 2, 37, {330, 170, 170, 330}},
        {"TWAP remainder", 100, 3, 0, 10, {33, 33, 34}},
        {"small parents never plan a negative slice", 7, 10, 0, 10, {1, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quantities(planChildSlices(c.qty, c.slices, 60000, c.algorithm, c.pov)), c.expected) << c.name;
    const std::vector<ChildSlice> plan = planChildSlices(100, 3, 60000, 0, 10);
    // The step is 60000 / 3 = 20000 ms and a slice is due at the end of its step, so nothing is
    // due at 0 and the last slice lands on the full duration.
    EXPECT_EQ(plan[0].offsetMs, 20000);
    EXPECT_EQ(plan[1].offsetMs, 40000);
    EXPECT_EQ(plan[2].offsetMs, 60000);
}

class TwapSlicerWindowTest : public ::testing::Test {
protected:
    // Widgets need a QApplication, and this constructor runs before the test body creates its
    // window.
    TwapSlicerWindowTest() { testing_support::frameworkTestApp(); }
    void SetUp() override
    {
        // The lambda captures this, while the manager lives on after the fixture. TearDown
        // therefore has to replace it, or a later toast would be appended to a destroyed list.
        ToastManager::instance().setRecorder([this](int level, const QString& text) { toasts.append({level, text}); });
    }
    void TearDown() override { ToastManager::instance().setRecorder({}); }
    QList<QPair<int, QString>> toasts;
};

TEST_F(TwapSlicerWindowTest, DefaultsPlanTwentySlicesOfFiveHundredAndPaintThem)
{
    TwapSlicerWindow window;
    ASSERT_EQ(window.slices.size(), 20u);
    // Twenty slices of 500 make a parent of 10000, and steps of 30 s put the last one at 600 s.
    for (size_t i = 0; i < window.slices.size(); ++i) {
        EXPECT_EQ(window.slices[i].qty, 500);
        EXPECT_EQ(window.slices[i].offsetMs, std::int64_t(30000 * (i + 1)));
    }
    EXPECT_EQ(window.statusText, QStringLiteral("IDLE"));
    window.resize(900, 600);
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    window.render(&image);
    // The chart's bars are the buy colour at alpha 200 over the well.
    int barPixels = 0;
    // The blended colour depends on what lies beneath, so channel limits are used instead of one
    // exact colour.
    for (int y = 28; y < 200; ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            barPixels += (c.blue() > 180 && c.red() < 90) ? 1 : 0;
        }
    EXPECT_GT(barPixels, 200);

    window.sideBox()->setCurrentText(QStringLiteral("SELL"));
    // This paints over the same image. Blue must be below 90 in the count that follows, so a
    // leftover buy bar cannot pass for a sell bar.
    window.render(&image);
    int sellPixels = 0;
    for (int y = 28; y < 200; ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            sellPixels += (c.red() > 180 && c.blue() < 90 && c.green() < 90) ? 1 : 0;
        }
    EXPECT_GT(sellPixels, 200);
}

TEST_F(TwapSlicerWindowTest, SymbolIsCleanedAndStartRefusesLiveRouting)
{
    TwapSlicerWindow window;
    window.symbolEdit()->setText(QStringLiteral("  msft "));
    // QLineEdit::setText does not emit editingFinished, so the handler is called by hand.
    window.onParamsChanged();
    EXPECT_EQ(window.symbolEdit()->text(), QStringLiteral("MSFT"));
    window.symbolEdit()->setText(QStringLiteral("   "));
    window.onParamsChanged();
    EXPECT_EQ(window.symbolEdit()->text(), QStringLiteral("AAPL"));

    const std::vector<int> before = quantities(window.slices);
    // The second press shows that a refusal is repeatable: it raises one more toast and leaves the
    // status as it was. The size is asserted first because back() needs a non-empty list.
    for (int press = 1; press <= 2; ++press) {
        window.startButton()->click();
        EXPECT_EQ(window.statusText, QStringLiteral("LIVE ROUTING UNAVAILABLE"));
        ASSERT_EQ(toasts.size(), press);
        EXPECT_EQ(toasts.back().first, int(ToastManager::Warning));
    }
    EXPECT_EQ(quantities(window.slices), before);
    EXPECT_FALSE(window.pauseButton()->isEnabled());
    EXPECT_FALSE(window.cancelButton()->isEnabled());
}

TEST_F(TwapSlicerWindowTest, ParameterChangesRebuildTheSchedule)
{
    TwapSlicerWindow window;
    window.qtyBox()->setValue(1000);
    window.slicesBox()->setValue(4);
    window.algoBox()->setCurrentIndex(1);
    // No handler is called here: setting the three controls is enough to rebuild the plan.
    EXPECT_EQ(quantities(window.slices), (std::vector<int>{330, 170, 170, 330}));
    // With the default 600 s the step becomes 1.2 s, so the row labels run T+1.2s, T+2.4s and so
    // on, all different at one decimal. That lets the loop below count rows by their label.
    window.slicesBox()->setValue(500);
    window.resize(660, 480);
    testing_support::RecordingDevice device(window.size());
    window.render(&device);
    EXPECT_EQ(window.slices.size(), 500u);
    // Only the rows that fit are drawn, then one row counts the rest.
    int rowsDrawn = 0;
    for (int i = 1; i <= 500; ++i)
        rowsDrawn += device.has(QStringLiteral("T+%1s").arg(QString::number(window.slices[size_t(i - 1)].offsetMs / 1000.0, 'f', 1))) ? 1 : 0;
    // Both bounds matter: with no rows or all 500 drawn, the check of the remainder row would not
    // test a cut-off list.
    ASSERT_GT(rowsDrawn, 0);
    ASSERT_LT(rowsDrawn, 500);
    EXPECT_TRUE(device.has(QStringLiteral("… +%1 more slices").arg(500 - rowsDrawn)));
}

TEST_F(TwapSlicerWindowTest, HeaderShowsTheDefaultFigures)
{
    TwapSlicerWindow window;
    window.resize(900, 600);
    testing_support::RecordingDevice device(window.size());
    window.render(&device);
    for (const char* text : {"10K", "20", "30.0s", "TWAP", "IDLE", "T+30.0s", "T+600.0s", "100.0%"})
        EXPECT_TRUE(device.has(QString::fromUtf8(text))) << text;
    window.algoBox()->setCurrentIndex(2);
    window.povBox()->setValue(37);
    // A fresh device holds only the second paint, so the rate cannot be matched by a text recorded
    // earlier.
    testing_support::RecordingDevice pov(window.size());
    window.render(&pov);
    EXPECT_TRUE(pov.has(QStringLiteral("37%")));
}

// The footer names the side and the algorithm and says what the schedule is in the language
// shown; its legend reads so too.
TEST_F(TwapSlicerWindowTest, TheFooterReadsInTheLanguageShown)
{
    // The guard runs on every way out of the test; without it, later tests that compare English
    // text would see the last language set here.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        // The words are UTF-8 bytes, hence fromUtf8 below. The Arabic entry lists single words,
        // not a phrase, so it does not depend on the order or spacing of the painted runs.
        std::vector<const char*> words;
    } cases[] = {
        {"de", {"KAUF · TWAP — geplanter Zeitplan der Teilorders (keine Fills ohne Live-Routing)", "Kauf", "kum.%"}},
        {"ja", {"買い · TWAP — 子注文の分割予定", "ライブ発注まで約定なし", "累積%"}},
        {"ar", {"شراء", "جدول", "الأوامر", "الفرعية", "المخطط", "تراكمي"}},
    };
    // One window serves all three languages, so the texts must follow a language change made after
    // it was built.
    TwapSlicerWindow window;
    window.resize(1200, 600);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        testing_support::RecordingDevice device(window.size());
        window.render(&device);
        QString painted;
        for (const auto& text : device.record().texts)
            painted += text.text;
        // Texts are painted in runs of one script or one word each: the runs are read joined.
        for (const char* word : c.words)
            EXPECT_TRUE(painted.contains(QString::fromUtf8(word))) << word;
        EXPECT_FALSE(painted.contains(QStringLiteral("planned child-slice")));
    }
}

} // namespace
} // namespace veltrane
