/*
 * Checks the window that compares up to three symbols by rebasing their closes to 100 at the start
 * of a common window of days. A test ingests daily bars, builds the window, enters the symbols
 * through its edit fields and then reads the curves, the changes and the header texts, grabbing
 * the widget before it reads the header. Several tests repeat this in other languages, and as the
 * language is global state they put English back at the end or leave the switching to a helper
 * object.
 */
#include "panels/quant/SymbolCompareWindow.h"

#include "engine/EngineHandle.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "PairPanelsTestSupport.h"
#include "QuantTestSupport.h"
#include "TranslationMissRun.h"

#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane {
namespace {

using testing_support::ingestDaily;

const QStringList kCompareSymbols{QStringLiteral("CMPA"), QStringLiteral("CMPB"), QStringLiteral("CMPC")};

class SymbolCompareTest : public ::testing::Test {
protected:
    // The bars live outside the fixture's own handle, so the three symbols are cleared before a
    // test as well as after it.
    SymbolCompareTest()
    {
        testing_support::quantTestApp();
        testing_support::clearSeries(kCompareSymbols);
    }
    ~SymbolCompareTest() override { testing_support::clearSeries(kCompareSymbols); }

    // Enters a symbol as a user would. QLineEdit::setText() does not emit editingFinished, so the
    // signal is sent by hand to make the window take up the new text.
    void type(int k, const QString& text)
    {
        window->symbolEdit(k)->setText(text);
        emit window->symbolEdit(k)->editingFinished();
    }

    // Declared before the window, so it is destroyed after it: the window holds a pointer to this
    // handle.
    EngineHandle engine;
    std::unique_ptr<SymbolCompareWindow> window;
};

TEST(TailCorrelationTest, AlignsAtTheEndsAndRefusesFlatCurves)
{
    // Series of unequal length are matched at their last values. In the second check 50 is dropped
    // and 1, 2, 3 meets 2, 4, 6, which gives exactly 1. A flat series has no variance and a single
    // value has no pair to compare, so both give NaN.
    EXPECT_NEAR(tailCorrelation({1, 2, 3}, {3, 2, 1}), -1.0, 1e-12);
    EXPECT_NEAR(tailCorrelation({50, 1, 2, 3}, {2, 4, 6}), 1.0, 1e-12) << "the extra first value is left out";
    EXPECT_TRUE(std::isnan(tailCorrelation({1, 2, 3}, {5, 5, 5})));
    EXPECT_TRUE(std::isnan(tailCorrelation({1}, {1})));
}

TEST_F(SymbolCompareTest, RebasesTheCommonWindowAndNamesTheLeader)
{
    ingestDaily(kCompareSymbols[0], 0, 500, [](int i) { return 50 + 0.1 * i; });
    ingestDaily(kCompareSymbols[1], 0, 500, [](int i) { return 80 - 0.05 * i; });
    window = std::make_unique<SymbolCompareWindow>(&engine);
    // The blanks and lower case are deliberate input: the header below must still read CMPA.
    type(0, QStringLiteral(" cmpa "));
    type(1, kCompareSymbols[1]);
    // The third field is emptied explicitly so that two symbols take part.
    type(2, QString());
    const auto& curves = window->curves();
    ASSERT_EQ(curves[0].size(), 60u) << "the last 60 of 500 common days";
    ASSERT_EQ(curves[1].size(), 60u);
    EXPECT_TRUE(curves[2].empty());
    EXPECT_EQ(curves[0].front(), 100.0);
    // The window starts at index 500 - 60 = 440, where A closes at 94. It ends at 99.9, a change
    // of about +6.28 %. B falls from 58 to 55.05 over the same days, so A leads.
    const double baseA = 50 + 0.1 * 440;
    EXPECT_NEAR(window->changes()[0], (50 + 0.1 * 499) / baseA * 100 - 100, 1e-9);
    EXPECT_LT(window->changes()[1], 0);

    window->resize(700, 460);
    const QImage image = window->grab().toImage();
    EXPECT_TRUE(window->headerStatus().startsWith(QStringLiteral("LEAD CMPA +")));
    EXPECT_TRUE(window->headerStatus().endsWith(QStringLiteral("·  2 sym · 60 bars")));
    ASSERT_EQ(window->headerStats().size(), 2);
    EXPECT_TRUE(window->headerStats()[0].startsWith(QStringLiteral("REL SPREAD CMPA vs CMPB=")));
    // One curve rises and the other falls in a straight line, and rebasing is only a scaling, so
    // the correlation is exactly -1.
    EXPECT_EQ(window->headerStats()[1], QStringLiteral("MIN CORR CMPA/CMPB=-1.00"));
    EXPECT_GT(testing_support::countNear(image, QRect(6, 90, 630, 360), uiPalette().positive), 60) << "curve A";
    EXPECT_GT(testing_support::countNear(image, QRect(6, 90, 630, 360), uiPalette().negative), 60) << "curve B";
}

// The leader's status is filled with the leader, the count of symbols and of bars at run time and
// reads in the language shown.
TEST_F(SymbolCompareTest, TheLeadersStatusReadsInTheLanguageShown)
{
    // Runs on every way out of the test, so later tests do not inherit the last language.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    ingestDaily(kCompareSymbols[0], 0, 500, [](int i) { return 50 + 0.1 * i; });
    ingestDaily(kCompareSymbols[1], 0, 500, [](int i) { return 80 - 0.05 * i; });
    const struct {
        const char* code;
        const char* start;
        const char* end;
    } cases[] = {
        {"de", "FÜHRT CMPA +", "·  2 Symbole · 60 Bars"},
        {"ja", "首位 CMPA +", "·  2 銘柄 · 60 本"},
        {"ar", "المتصدر CMPA +", "·  2 رموز · 60 شمعةً"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        window = std::make_unique<SymbolCompareWindow>(&engine);
        type(0, kCompareSymbols[0]);
        type(1, kCompareSymbols[1]);
        type(2, QString());
        window->resize(700, 460);
        window->grab();
        // Just the two ends are compared, because the leader's percentage stands between them. The
        // expected texts are UTF-8 and would be garbled by fromLatin1().
        EXPECT_TRUE(window->headerStatus().startsWith(QString::fromUtf8(c.start))) << window->headerStatus().toStdString();
        EXPECT_TRUE(window->headerStatus().endsWith(QString::fromUtf8(c.end))) << window->headerStatus().toStdString();
    }
}

// The strip's spread and correlation are filled with the symbols in the language shown and
// drawn as they are, never looked up again with them in.
TEST_F(SymbolCompareTest, TheFilledStatisticsAreNoTranslationMiss)
{
    ingestDaily(kCompareSymbols[0], 0, 500, [](int i) { return 50 + 0.1 * i; });
    // The ripple of 0, 0.3 and 0.6 keeps B from being a straight line, so the correlation is no
    // longer exactly -1.
    ingestDaily(kCompareSymbols[1], 0, 500, [](int i) { return 80 - 0.05 * i + 0.3 * (i % 3); });
    for (const char* code : {"de", "ja", "ar"}) {
        SCOPED_TRACE(code);
        // Created before the window and asked after the grab, so that it spans construction,
        // typing and painting.
        const testing_support::TranslationMissRun run(code);
        window = std::make_unique<SymbolCompareWindow>(&engine);
        type(0, kCompareSymbols[0]);
        type(1, kCompareSymbols[1]);
        type(2, QString());
        window->resize(900, 460);
        window->grab();
        const QStringList misses = run.missesWithoutRow();
        EXPECT_TRUE(misses.isEmpty()) << misses.join(u'|').toStdString();
    }
}

// The three symbol fields are named in the language shown, lettered A to C.
TEST_F(SymbolCompareTest, TheFieldNamesReadInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* first;
        const char* last;
    } cases[] = {{"de", "Symbol A", "Symbol C"}, {"ja", "銘柄A", "銘柄C"}, {"ar", "الرمز A", "الرمز C"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        window = std::make_unique<SymbolCompareWindow>(&engine);
        QStringList labels;
        // The labels exist once the window is built; no bars and no paint are needed.
        for (const QLabel* label : window->findChildren<QLabel*>())
            labels << label->text();
        EXPECT_TRUE(labels.contains(QString::fromUtf8(c.first))) << labels.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(labels.contains(QString::fromUtf8(c.last)));
        EXPECT_FALSE(labels.contains(QStringLiteral("SYMA")));
    }
}

TEST_F(SymbolCompareTest, FieldsWithoutEnoughBarsLimitNobody)
{
    // A has days 0 to 99, B has day 0 alone, and C has days 200 to 299, which A does not share. If
    // B's single bar counted, the common window would shrink to one day.
    ingestDaily(kCompareSymbols[0], 0, 100, [](int i) { return 10 + i; });
    ingestDaily(kCompareSymbols[1], 0, 1, [](int) { return 10.0; });
    ingestDaily(kCompareSymbols[2], 200, 100, [](int i) { return 10 + i; });
    window = std::make_unique<SymbolCompareWindow>(&engine);
    type(0, kCompareSymbols[0]);
    type(1, kCompareSymbols[1]);
    type(2, QStringLiteral("NOSUCH"));
    EXPECT_EQ(window->curves()[0].size(), 60u) << "a single bar narrows nothing";
    EXPECT_TRUE(window->curves()[1].empty());

    // A field on a calendar of its own is left out and named; the others keep their curves.
    type(2, kCompareSymbols[2]);
    EXPECT_EQ(window->curves()[0].size(), 60u);
    EXPECT_TRUE(window->curves()[2].empty());
    // Holds field indexes. Field 1 is empty too but is not listed, since it has too few bars
    // rather than a different calendar.
    EXPECT_EQ(window->unalignedFields(), std::vector<std::size_t>{2});

    type(0, QString());
    type(1, QString());
    type(2, QString());
    window->resize(700, 460);
    window->grab();
    // No symbol is loaded, so the 60 here is the length of the window and not a count of bars
    // found.
    EXPECT_EQ(window->headerStatus(), QStringLiteral("— · 60 bars"));
    EXPECT_TRUE(window->headerStats().isEmpty());
}

TEST_F(SymbolCompareTest, ANonPositiveBaseDropsOnlyThatField)
{
    // The last 60 of 80 days start at index 20, so the zero falls exactly on the base that A would
    // be divided by. A zero anywhere else would not be the base.
    ingestDaily(kCompareSymbols[0], 0, 80, [](int i) { return i == 20 ? 0.0 : 5.0 + i; });
    ingestDaily(kCompareSymbols[1], 0, 80, [](int i) { return 5.0 + i; });
    window = std::make_unique<SymbolCompareWindow>(&engine);
    type(0, kCompareSymbols[0]);
    type(1, kCompareSymbols[1]);
    type(2, QString());
    EXPECT_TRUE(window->curves()[0].empty());
    EXPECT_EQ(window->curves()[1].size(), 60u);
    window->resize(700, 460);
    window->grab();
    // One curve is left and both statistics need two, so the labels stay with nothing behind them.
    EXPECT_EQ(window->headerStats(), (QStringList{QStringLiteral("REL SPREAD="), QStringLiteral("MIN CORR=")}));
}

} // namespace
} // namespace veltrane
