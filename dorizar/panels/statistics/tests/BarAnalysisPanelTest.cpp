/*
 * Tests the behaviour that the bar panels inherit from BarAnalysisPanel, through a minimal
 * subclass that counts its ticks and keeps the closes it is given. A tick comes from construction,
 * the symbol field, the bus, a spin box or showing the panel; it reads the symbol's bars through
 * BarCache and leaves either closes or an empty result, which paintContent turns into a plot or a
 * notice. The cache, its clock and its engine reader are shared by the whole process, as are
 * language and theme, so tests use symbols of their own and undo what they replace.
 */
#include "panels/statistics/BarAnalysisPanel.h"

#include "engine/EngineError.h"
#include "engine/EngineHandle.h"
#include "marketdata/BarCache.h"
#include "marketdata/SymbolBus.h"
#include "ui/Fnv1a64.h"
#include "ui/PaintedTexts.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "StatisticsTestSupport.h"
#include "TranslationMissRun.h"

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// The smallest member of the family: one PERIOD spin box, closes as its one series.
class FramePanel : public BarAnalysisPanel {
public:
    FramePanel(EngineHandle* engine, SymbolBus* bus) : BarAnalysisPanel(engine, nullptr)
    {
        // The spin box must exist before finishFrame: construction ends with one tick already
        // counted, and readParams reads the value through periodBox.
        periodBox = addSpinBox(QStringLiteral("PERIOD"), 2, 100, period);
        finishFrame(bus);
    }

    void onTick() override
    {
        // Counted before the base class acts, so a tick without an engine or without enough bars
        // counts too.
        ++ticks;
        BarAnalysisPanel::onTick();
    }
    void clearResults() override { closes.clear(); }
    void readParams() override { period = periodBox->value(); }
    void compute(const std::vector<EngineBar>& bars) override
    {
        // Appends, and so relies on clearResults having emptied closes; otherwise a second tick on
        // 250 bars would leave 500. bars must not be empty, since front() is read below.
        for (const EngineBar& bar : bars)
            closes.push_back(bar.close);
        firstTime = bars.front().time;
    }

    void paintContent(QPainter& painter, const QRect& rect) override
    {
        fillSurface(painter, rect);
        // Empty closes have two causes, told apart by barsReceived: no bars came at all, or some
        // came but fewer than the minimum, as with 12 of 20.
        if (closes.empty()) {
            const int top = drawHeader(painter, rect, QStringLiteral("Probe"), noResultStatus(),
                                       analysisColour(AnalysisRole::Muted));
            drawBodyEmptyState(painter, rect, top, barsReceived() > 0 ? notEnoughBarsText() : awaitingText());
            return;
        }
        const int top =
            drawHeader(painter, rect, QStringLiteral("Probe"), QStringLiteral("READY"), analysisColour(AnalysisRole::Blue));
        const QRect box = singleBox(rect, top);
        // A panel too low for a plot gives an invalid box; the header is already drawn by then and
        // stays alone.
        if (!box.isValid())
            return;
        const PlotFrame frame = plotFrameFor(box, {&closes});
        // beginPlot returns the grid values that endPlot needs, so the two calls bracket the
        // drawing of the series and its caption.
        const QList<double> grid = beginPlot(painter, frame);
        drawSeries(painter, frame, closes, analysisColour(AnalysisRole::Text));
        drawCaption(painter, frame, QStringLiteral("CLOSE"));
        endPlot(painter, frame, grid, 2);
    }

    QSpinBox* periodBox = nullptr;
    int period = 14;
    int ticks = 0;
    std::vector<double> closes;
    int64_t firstTime = 0;
};
using ProbePanel = testing_support::PaintProbe<FramePanel>;

class BarAnalysisPanelTest : public ::testing::Test {
protected:
    // Widgets need a QApplication, so it is made here, before a test body builds its first panel.
    BarAnalysisPanelTest() { testing_support::statisticsTestApp(); }
    // Takes out a reader that a test has put in, also when an ASSERT ended the test early; the
    // cache lives on and would otherwise keep refusing reads in later tests.
    ~BarAnalysisPanelTest() override { BarCache::instance().setEngineRead({}); }

    // A symbol of this test alone, so the process-wide cache never answers from another test.
    QString testSymbol(const char* suffix = "") const
    {
        // The name is built from where the running test stands in this file, so two calls within
        // one test give the same symbol unless their suffixes differ.
        return QStringLiteral("T%1%2")
            .arg(::testing::UnitTest::GetInstance()->current_test_info()->line())
            .arg(QLatin1String(suffix));
    }

    EngineHandle engine;
};

TEST_F(BarAnalysisPanelTest, WithoutAnEngineTheHeaderAndTheAwaitingNoticeShowAndNothingIsRead)
{
    // An unchanged miss count shows that the panel, built without an engine, did not make the
    // cache go for bars.
    const uint64_t missesBefore = BarCache::instance().misses();
    ProbePanel panel(nullptr, nullptr);
    panel.resize(640, 460);

    EXPECT_EQ(panel.symbol(), QStringLiteral("AAPL"));
    EXPECT_EQ(BarCache::instance().misses(), missesBefore);
    const QStringList texts = panel.paintedTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("AAPL · —"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.join(' ').contains(QStringLiteral("Awaiting bars for AAPL…")));
}

TEST_F(BarAnalysisPanelTest, TheSymbolFieldIsTrimmedAndUpperCasedAndAnEmptyFieldMeansAapl)
{
    ProbePanel panel(nullptr, nullptr);
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {{"  msft ", "MSFT"}, {"", "AAPL"}, {"   ", "AAPL"}, {"es-z5.cme", "ES-Z5.CME"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // setText does not emit editingFinished, so the signal is sent by hand, and exactly one
        // tick must follow. The blank cases keep AAPL from one edit to the next and still tick.
        const int ticksBefore = panel.ticks;
        panel.symbolField()->setText(QString::fromLatin1(c.typed));
        emit panel.symbolField()->editingFinished();
        EXPECT_EQ(panel.symbol(), QString::fromLatin1(c.stored));
        EXPECT_EQ(panel.symbolField()->text(), QString::fromLatin1(c.stored));
        EXPECT_EQ(panel.ticks, ticksBefore + 1);
    }
}

TEST_F(BarAnalysisPanelTest, ALongBusSymbolSurvivesAnEditOfTheField)
{
    SymbolBus bus;
    ProbePanel panel(nullptr, &bus);
    // Eighteen characters: a length limit on the line edit would cut the text, and the next
    // editingFinished would then store the cut symbol in the panel.
    const QString dated = QStringLiteral("ESZ2026.CME-GLOBEX");
    bus.setSymbol(dated);
    ASSERT_EQ(panel.symbol(), dated);
    EXPECT_EQ(panel.symbolField()->text(), dated) << "the field shows the whole symbol";

    emit panel.symbolField()->editingFinished();
    EXPECT_EQ(panel.symbol(), dated) << "finishing an edit keeps the symbol whole";
}

TEST_F(BarAnalysisPanelTest, BusSymbolsRecomputeEvenWhenUnchangedAndEmptyOnesAreIgnored)
{
    SymbolBus bus;
    ProbePanel panel(nullptr, &bus);
    const int ticksBefore = panel.ticks;
    bus.setSymbol(QStringLiteral("AAPL"));
    EXPECT_EQ(panel.ticks, ticksBefore + 1) << "the bus's first AAPL still recomputes";
    // Emitting the signal directly tests the panel's own answer to a repeated symbol, whatever the
    // bus does when it is set to the value it already has.
    emit bus.symbolChanged(QStringLiteral("AAPL"));
    EXPECT_EQ(panel.ticks, ticksBefore + 2);
    emit bus.symbolChanged(QString());
    EXPECT_EQ(panel.ticks, ticksBefore + 2);
    EXPECT_EQ(panel.symbol(), QStringLiteral("AAPL"));
}

TEST_F(BarAnalysisPanelTest, ThePanelWorksOnTheNewestBarsNotAMergedWholeHistory)
{
    const QString symbol = testSymbol();
    engine.ingestBars(fnv1a64(symbol), testing_support::trendingBars(1000, 100.0, 0.1));
    SymbolBus bus;
    ProbePanel panel(&engine, &bus);
    bus.setSymbol(symbol);

    // Of bars 0 to 999 the newest 250 are 750 to 999. They stand a day apart, which gives the
    // first time, and the last close is 100 + 999 * 0.1 = 199.9.
    ASSERT_EQ(panel.closes.size(), 250u);
    EXPECT_EQ(panel.firstTime, testing_support::kFirstBarTime + 750 * 86400) << "bar 750 of 1000 opens the read";
    EXPECT_DOUBLE_EQ(panel.closes.back(), 100.0 + 999 * 0.1);
}

TEST_F(BarAnalysisPanelTest, FewerBarsThanTheMinimumShowTheCountAgainstTheMinimum)
{
    const QString symbol = testSymbol();
    engine.ingestBars(fnv1a64(symbol), testing_support::trendingBars(12, 50.0, 0.5));
    SymbolBus bus;
    ProbePanel panel(&engine, &bus);
    panel.resize(640, 460);
    bus.setSymbol(symbol);

    // Below the minimum compute is not run, so closes stays empty while barsReceived still holds
    // the 12 that the notice quotes.
    EXPECT_TRUE(panel.closes.empty());
    EXPECT_EQ(panel.barsReceived(), 12);
    const QStringList texts = panel.paintedTexts();
    EXPECT_TRUE(texts.contains(symbol + QStringLiteral(" · —")));
    EXPECT_TRUE(texts.join(' ').contains(QStringLiteral("NOT ENOUGH BARS (12/20)")));
}

// The wait and the short count are filled in the language shown and drawn as they are,
// never looked up again with the symbol or the counts in.
TEST_F(BarAnalysisPanelTest, TheWaitAndTheShortCountAreNoTranslationMiss)
{
    const QString symbol = testSymbol();
    engine.ingestBars(fnv1a64(symbol), testing_support::trendingBars(12, 50.0, 0.5));
    for (const char* code : {"de", "ar"}) {
        SCOPED_TRACE(code);
        // Made before the panels, so that the lookups of their construction and painting fall
        // within the run.
        const testing_support::TranslationMissRun run(code);
        ProbePanel waiting(nullptr, nullptr);
        waiting.resize(640, 460);
        // Painted only for its effect: drawing the texts is what would record a miss.
        waiting.paintedTexts();
        SymbolBus bus;
        ProbePanel shortOfBars(&engine, &bus);
        shortOfBars.resize(640, 460);
        bus.setSymbol(symbol);
        shortOfBars.paintedTexts();
        const QStringList misses = run.misses();
        // Builds the notice as the panel fills it. Finding it among the misses would mean that the
        // finished text, with AAPL in it, had been looked up again.
        EXPECT_FALSE(misses.contains(translate(QStringLiteral("Awaiting bars for %1")).arg(QStringLiteral("AAPL")) +
                                     QStringLiteral("…")))
            << misses.join(u'|').toStdString();
        const QStringList filled = testing_support::filledMisses(misses);
        EXPECT_TRUE(filled.isEmpty()) << filled.join(u'|').toStdString();
    }
}

TEST_F(BarAnalysisPanelTest, AFailedRefreshKeepsTheLastBarsAndMarksTheHeaderStale)
{
    const QString symbol = testSymbol();
    engine.ingestBars(fnv1a64(symbol), testing_support::trendingBars(300, 10.0, 0.2));
    SymbolBus bus;
    ProbePanel panel(&engine, &bus);
    panel.resize(640, 460);
    bus.setSymbol(symbol);
    ASSERT_FALSE(panel.closes.empty());
    EXPECT_FALSE(panel.staleBars());
    EXPECT_FALSE(panel.paintedTexts().join('|').contains(QStringLiteral("STALE")));

    // Ten seconds on: the cached read is old and the engine refuses the refresh.
    BarCache::instance().setClock([] { return testing_support::steadyNowNs() + 10'000'000'000; });
    // The first read above has to succeed, since a failed refresh can only fall back on bars the
    // cache already holds. From here on each engine read throws.
    BarCache::instance().setEngineRead([](const EngineHandle&, BarCache::ReadKind, int32_t, uint64_t)
                                           -> std::vector<EngineBar> { throw EngineError(100, "registry gone"); });
    panel.onTick();
    // The clock is needed for this one tick only; the throwing reader stays until the fixture is
    // torn down.
    BarCache::instance().setClock({});

    EXPECT_EQ(panel.closes.size(), 250u) << "the cached bars are still shown";
    EXPECT_TRUE(panel.staleBars());
    EXPECT_TRUE(panel.paintedTexts().contains(QStringLiteral("STALE · READY")));
    const QImage image = panel.picture();
    bool amber = false;
    const QColor wanted = analysisColour(AnalysisRole::Amber);
    // Searches the right half of the header's rows for amber. Text edges are blended with the
    // background, so each channel may be off by up to 19.
    for (int x = image.width() / 2; x < image.width() && !amber; ++x)
        for (int y = 28; y < 50 && !amber; ++y)
            amber = qAbs(image.pixelColor(x, y).red() - wanted.red()) < 20 &&
                    qAbs(image.pixelColor(x, y).green() - wanted.green()) < 20 &&
                    qAbs(image.pixelColor(x, y).blue() - wanted.blue()) < 20;
    EXPECT_TRUE(amber) << "the stale status is drawn in amber";
}

TEST_F(BarAnalysisPanelTest, TheRenderShowsTheSeriesInsideThePlotAndNothingBelowTheHeaderWhenTooSmall)
{
    const QString symbol = testSymbol();
    engine.ingestBars(fnv1a64(symbol), testing_support::trendingBars(300, 10.0, 0.2));
    SymbolBus bus;
    ProbePanel panel(&engine, &bus);
    bus.setSymbol(symbol);
    panel.resize(640, 460);

    const QImage image = panel.picture();
    EXPECT_EQ(image.pixelColor(2, 2), analysisColour(AnalysisRole::Surface)) << "the toolbar strip shows the surface";
    // The close line is the only bright ink in the plot.
    int seriesPixels = 0;
    // Dark theme values: the text colour has a grey of 240 and passes 180, while the muted colour
    // comes to about 164 and does not count. Starting at row 60 leaves the header out.
    for (int x = 20; x < 560; ++x)
        for (int y = 60; y < 440; ++y)
            seriesPixels += qGray(image.pixel(x, y)) > 180;
    EXPECT_GT(seriesPixels, 100) << "the close line is drawn in the text colour";
    EXPECT_TRUE(panel.paintedTexts().contains(QStringLiteral("CLOSE")));

    // Without this the widget's minimum size could hold the resize back above 100 pixels.
    panel.setMinimumSize(0, 0);
    panel.resize(640, 100);
    EXPECT_FALSE(panel.paintedTexts().contains(QStringLiteral("CLOSE"))) << "only the header at this height";
}

TEST_F(BarAnalysisPanelTest, EachSpinStepRecomputesOnceWithTheNewValue)
{
    ProbePanel panel(nullptr, nullptr);
    const int ticksBefore = panel.ticks;
    panel.periodBox->stepUp();
    panel.periodBox->stepUp();
    // Two steps, two ticks: the steps are neither merged nor counted twice, and the period goes
    // from 14 to 16.
    EXPECT_EQ(panel.ticks, ticksBefore + 2);
    EXPECT_EQ(panel.period, 16);
}

TEST_F(BarAnalysisPanelTest, ShowingTicksAtOnceAndHidingStopsTheTimer)
{
    ProbePanel panel(nullptr, nullptr);
    EXPECT_EQ(panel.ticks, 1) << "one tick at construction";
    // Construction ticks once but leaves the timer off; it runs only while the panel is shown.
    // Hiding adds no tick, so the second show brings the count from 2 to 3.
    EXPECT_FALSE(panel.isTicking());
    panel.show();
    EXPECT_EQ(panel.ticks, 2);
    EXPECT_TRUE(panel.isTicking());
    panel.hide();
    EXPECT_FALSE(panel.isTicking());
    panel.show();
    EXPECT_EQ(panel.ticks, 3);
}

TEST_F(BarAnalysisPanelTest, TwoPanelsOnOneSymbolTickingTogetherReadTheEngineOnce)
{
    const QString symbol = testSymbol();
    engine.ingestBars(fnv1a64(symbol), testing_support::trendingBars(300, 10.0, 0.2));
    SymbolBus bus;
    ProbePanel first(&engine, &bus);
    ProbePanel second(&engine, &bus);
    // Taken after both panels are built, because their first ticks may miss the cache as well. The
    // one bus signal then ticks both: the first panel misses, and the second is answered from the
    // cache.
    const uint64_t missesBefore = BarCache::instance().misses();
    bus.setSymbol(symbol);
    EXPECT_EQ(BarCache::instance().misses() - missesBefore, 1u);
    EXPECT_EQ(first.closes, second.closes);
}

struct RoleCase {
    AnalysisRole role;
    QColor dark;
    QColor light;
};

TEST(AnalysisColoursTest, EveryRoleHasItsDarkAndLightValue)
{
    // A role added to AnalysisRole is not checked until it has a row here.
    const RoleCase cases[] = {
        {AnalysisRole::Window, {2, 2, 2}, {250, 248, 245}},      {AnalysisRole::Surface, {10, 10, 12}, {255, 255, 255}},
        {AnalysisRole::Inset, {5, 5, 8}, {255, 255, 255}},       {AnalysisRole::StatsBand, {20, 20, 26}, {243, 239, 234}},
        {AnalysisRole::Border, {26, 26, 30}, {232, 226, 218}},   {AnalysisRole::Faint, {42, 42, 50}, {214, 206, 195}},
        {AnalysisRole::Text, {240, 240, 240}, {28, 25, 23}},     {AnalysisRole::Soft, {208, 208, 208}, {59, 53, 49}},
        {AnalysisRole::Muted, {160, 165, 170}, {107, 98, 90}},   {AnalysisRole::Dim, {112, 119, 128}, {147, 138, 128}},
        {AnalysisRole::Accent, {255, 107, 53}, {194, 65, 12}},   {AnalysisRole::Blue, {59, 130, 246}, {29, 78, 216}},
        {AnalysisRole::Red, {239, 68, 68}, {185, 28, 28}},       {AnalysisRole::Magenta, {224, 71, 158}, {176, 50, 120}},
        {AnalysisRole::Green, {34, 197, 94}, {21, 128, 61}},     {AnalysisRole::Lime, {132, 204, 22}, {77, 124, 15}},
        {AnalysisRole::Amber, {245, 158, 11}, {180, 83, 9}},
    };
    setThemeMode(0);
    for (const RoleCase& c : cases)
        EXPECT_EQ(analysisColour(c.role), c.dark) << static_cast<int>(c.role);
    setThemeMode(1);
    for (const RoleCase& c : cases)
        EXPECT_EQ(analysisColour(c.role), c.light) << static_cast<int>(c.role);
    // Back to dark, because the mode is process-wide and the pixel checks of other tests count on
    // dark colours.
    setThemeMode(0);
}

} // namespace
} // namespace veltrane
