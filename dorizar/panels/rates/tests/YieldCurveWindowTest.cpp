// The yield-curve panel: tenors, the answer it holds, when it fetches, the entry run and its
// trace, the click that flips the comparison, and what it paints.
#include "panels/rates/YieldCurveWindow.h"

#include "marketdata/DepthBook.h"
#include "marketdata/PanelDataFetcher.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "BackendStandin.h"
#include "StandinOnLoopback.h"
#include "LogTestSupport.h"
#include "PaintRecording.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

// Turns a JSON object into the raw bytes that onFetched takes, so a test can feed the panel an
// answer without a socket.
QByteArray ycBody(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Yields are in percent and changes in basis points. The plain change_bps key carries the one-day
// change; the one-week change has a key of its own.
QJsonObject ycPoint(const char* tenor, double yield, double change1d, double change1w)
{
    return {{"tenor", tenor}, {"yield_pct", yield}, {"change_bps", change1d}, {"change_1w_bps", change1w}};
}

// Twelve tenors; the 2-year sits above the 5-year so one segment falls.
QJsonObject ycAnswer()
{
    // The spreads below agree with these yields: 10Y less 2Y is 4.12 - 4.05 = 7 bps, 10Y less 3M
    // is 4.12 - 4.35 = -23, and 30Y less 5Y is 4.38 - 3.95 = 43. Change a yield here and the
    // matching spread has to follow.
    const QJsonArray points{ycPoint("M1", 4.40, 1, 3),  ycPoint("M2", 4.38, 1, 2),  ycPoint("M3", 4.35, 0, -2),
                            ycPoint("M6", 4.30, -1, -4), ycPoint("Y1", 4.15, -2, -5), ycPoint("Y2", 4.05, 3, 6),
                            ycPoint("Y3", 3.98, 4, 7),   ycPoint("Y5", 3.95, 5, 8),   ycPoint("Y7", 4.02, 6, 9),
                            ycPoint("Y10", 4.12, 8, 12), ycPoint("Y20", 4.45, 7, 10), ycPoint("Y30", 4.38, 6, 9)};
    QJsonArray history;
    // Runs from -20 to 38 in steps of 2 and passes zero at i = 10, so the spread history has
    // values of both signs.
    for (int i = 0; i < 30; ++i)
        history.append(-20.0 + i * 2);
    // The odd decimals test rounding: -2.6 is painted as "-3 1d" and 4.1234 as "4.12%". The
    // earlier curve has four points, which is enough to be kept; the sorting test shows that three
    // are not.
    return {{"points", points},
            {"spreads",
             QJsonObject{{"two_ten", 7.0}, {"three_month_ten", -23.0}, {"five_thirty", 43.0},
                         {"two_ten_change_1d", -2.6}}},
            {"forwards", QJsonObject{{"one_one", 3.95}, {"five_five", 4.1234}}},
            {"spread_history", history},
            {"history", QJsonArray{QJsonObject{{"label", "1M AGO"},
                                               {"points", QJsonArray{ycPoint("M3", 4.5, 0, 0), ycPoint("Y2", 4.2, 0, 0),
                                                                     ycPoint("Y10", 4.3, 0, 0),
                                                                     ycPoint("Y30", 4.5, 0, 0)}}}}}};
}

class YieldCurveWindowTest : public ::testing::Test {
protected:
    // Runs before the test body, because Qt needs its application object to exist before a widget
    // is built.
    YieldCurveWindowTest() { testing_support::panelTestApp(); }
    // The clock outlives a test, so it is put back to 0 here; otherwise a time pinned by one test
    // would carry over into the next.
    void TearDown() override { setDepthClockMs(0); }
};

// One input for parseTenor. When ok is false, months and label are placeholders and are not
// compared.
struct TenorCase {
    const char* name;
    const char* text;
    bool ok;
    double months;
    const char* label;
};

TEST_F(YieldCurveWindowTest, TenorsReadUnitFirstAndRefuseWhatNoCurveHolds)
{
    // The unit letter comes first, in either case, and a year counts twelve months: Y1.5 is 18
    // months, though its label drops the fraction. The upper limit is 1200 months inclusive, so
    // Y100 passes and M1201 does not. The inf and nan rows matter because Qt's number parsing
    // accepts both words, and a NaN slips through plain range comparisons.
    const TenorCase cases[] = {
        {"one month", "M1", true, 1, "1M"},
        {"lower-case months", "m6", true, 6, "6M"},
        {"two years", "Y2", true, 24, "2Y"},
        {"lower-case years", "y30", true, 360, "30Y"},
        {"fraction truncates its label", "Y1.5", true, 18, "1Y"},
        {"a century", "Y100", true, 1200, "100Y"},
        {"unit last", "10Y", false, 0, ""},
        {"no number", "Y", false, 0, ""},
        {"zero", "Y0", false, 0, ""},
        {"negative", "Y-2", false, 0, ""},
        {"unknown unit", "D7", false, 0, ""},
        {"past a century", "M1201", false, 0, ""},
        {"huge exponent", "Y1e300", false, 0, ""},
        {"infinity", "Yinf", false, 0, ""},
        {"not a number", "Mnan", false, 0, ""},
    };
    for (const TenorCase& c : cases) {
        const std::optional<ParsedTenor> tenor = YieldCurveWindow::parseTenor(QString::fromLatin1(c.text));
        // An assertion rather than an expectation: the lines below read through the optional,
        // which must not happen when it is empty.
        ASSERT_EQ(tenor.has_value(), c.ok) << c.name;
        if (!c.ok)
            continue;
        EXPECT_DOUBLE_EQ(tenor->months, c.months) << c.name;
        EXPECT_EQ(tenor->label, QString::fromLatin1(c.label)) << c.name;
    }
}

TEST_F(YieldCurveWindowTest, RegimeReadsTheTwoAndTenYearChanges)
{
    // Changes are in basis points, and the move of the 10Y less that of the 2Y decides first. {3,
    // 8} widens by 5 with both rising, hence bear; {-8, -3} widens by 5 with both falling, hence
    // bull; {-2, 4} widens by 6 with the ends moving apart, hence plain steepening. A narrowing of
    // 5 is flattening whichever way yields went, and equal moves are stable even when both are 5.
    const struct {
        double d2, d10;
        const char* regime;
    } cases[] = {{3, 8, "Bear steepening"}, {-8, -3, "Bull steepening"}, {-3, -8, "Flattening"},
                 {8, 3, "Flattening"},      {-2, 4, "Steepening"},       {5, 5, "Stable"},
                 {0, 0, "Stable"}};
    for (const auto& c : cases)
        EXPECT_EQ(YieldCurveWindow::regimeFor(c.d2, c.d10), QString::fromLatin1(c.regime)) << c.d2 << " " << c.d10;
}

TEST_F(YieldCurveWindowTest, EveryRegimeIsNamedInEachLanguageShown)
{
    // The language is shared by the whole process. The guard puts English back on any way out of
    // the test, including an assertion that returns early.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    // One pair for each distinct name regimeFor gives in the test above; flattening needs just one
    // of its two cases.
    const struct {
        double d2, d10;
    } regimes[] = {{3, 8}, {-8, -3}, {-2, 4}, {8, 3}, {5, 5}};
    for (const SupportedLanguage& language : supportedLanguages()) {
        const QString code = QString::fromLatin1(language.code);
        if (code == u"en")
            continue;
        setLanguage(code);
        for (const auto& r : regimes) {
            // regimeFor answers in English even while another language is set, since its result
            // serves as the key for translate. Translating inside regimeFor would break this
            // lookup.
            const QString english = YieldCurveWindow::regimeFor(r.d2, r.d10);
            const QString shown = translate(english);
            // French writes "Stable" as English does; every other name reads apart.
            if (code == u"fr" && english == u"Stable")
                EXPECT_EQ(shown, english);
            else
                EXPECT_NE(shown, english) << code.toStdString() << ": " << english.toStdString();
        }
    }
}

TEST_F(YieldCurveWindowTest, AnswerIsSortedSpreadsFallBackToNaNAndShortHistoriesDrop)
{
    YieldCurveWindow panel(nullptr);
    // Builds an earlier curve from the first few tenors of the list. The count may be at most 6,
    // the length of that list, as nothing here checks it.
    const auto curve = [](const char* label, int tenors) {
        QJsonArray points;
        const char* all[] = {"M3", "Y1", "Y2", "Y5", "Y10", "Y30"};
        for (int i = 0; i < tenors; ++i)
            points.append(ycPoint(all[i], 4.0 + i * 0.1, 0, 0));
        return QJsonObject{{"label", label}, {"points", points}};
    };
    // The points arrive out of order, and "10Y" has its unit last, so it is skipped and three of
    // four remain, sorted by months. Of the earlier curves, B has three points and is dropped; A
    // with five and C with six stay, held in the reverse of the order sent.
    panel.onFetched(ycBody({{"points", QJsonArray{ycPoint("Y10", 4.2, 8, 1), ycPoint("M3", 4.4, 0, 0),
                                                  ycPoint("Y2", 4.0, 3, 0), ycPoint("10Y", 9.9, 0, 0)}},
                            {"spreads", QJsonObject{{"two_ten", "20"}, {"three_month_ten", -20.0}}},
                            {"history", QJsonArray{curve("A", 5), curve("B", 3), curve("C", 6)}}}));
    ASSERT_EQ(panel.points().size(), 3u);
    EXPECT_EQ(panel.points()[0].label, QStringLiteral("3M"));
    EXPECT_EQ(panel.points()[1].label, QStringLiteral("2Y"));
    EXPECT_EQ(panel.points()[2].label, QStringLiteral("10Y"));
    EXPECT_TRUE(std::isnan(panel.spread2s10s())) << "a string is no number";
    EXPECT_DOUBLE_EQ(panel.spread3m10y(), -20.0);
    // An absent figure becomes NaN like one of the wrong type, which keeps "not known" apart from
    // a true spread or rate of zero.
    EXPECT_TRUE(std::isnan(panel.forward5y5y()));
    ASSERT_EQ(panel.history().size(), 2u);
    EXPECT_EQ(panel.history()[0].label, QStringLiteral("C"));
    EXPECT_EQ(panel.history()[1].label, QStringLiteral("A"));
    // The pair is the 2Y and 10Y one-day changes. The panel starts in one-week mode, where these
    // points carry 0 and 1, so the regime's input does not follow the mode.
    EXPECT_EQ(panel.keyChanges(), std::make_pair(3.0, 8.0));
    EXPECT_EQ(panel.status(), QStringLiteral("LIVE"));

    // A well-formed answer without points is no failure: it replaces the old curve with nothing
    // and clears the earlier curves. In the spread history the string becomes 0 instead of being
    // dropped, so the later values keep their positions.
    panel.onFetched(ycBody({{"points", QJsonArray{}}, {"spread_history", QJsonArray{1, "x", 3}}}));
    EXPECT_TRUE(panel.points().empty());
    EXPECT_EQ(panel.status(), QStringLiteral("NO DATA"));
    EXPECT_TRUE(panel.history().empty());
    EXPECT_EQ(panel.spreadHistory(), (std::vector<double>{1, 0, 3}));
    // The curve is empty at this point, so a failure reads OFFLINE. With a curve held, as after
    // the next answer, the same kind of event reads STALE.
    panel.onFetchFailed(QStringLiteral("timeout"));
    EXPECT_EQ(panel.status(), QStringLiteral("OFFLINE — timeout"));
    panel.onFetched(ycBody(ycAnswer()));
    // Valid JSON, but an array at the top where an object is needed; it takes the failure path
    // with the reason "bad json".
    panel.onFetched("[1,2]");
    EXPECT_EQ(panel.status(), QStringLiteral("STALE — bad json"));
    EXPECT_EQ(panel.points().size(), 12u) << "a failure keeps the curve";
}

// Hidden panels do not fetch; the first show fetches the stand-in's curve over a real socket.
TEST_F(YieldCurveWindowTest, FetchesOnlyOnceShownAndHoldsTheStandInCurve)
{
    // Declared before the panel, so it is destroyed after it, and the server outlives the widget
    // that talks to it.
    testing_support::StandinOnLoopback backend;
    ASSERT_TRUE(backend.startStandin());
    YieldCurveWindow panel(nullptr);
    // The fetcher is a child of the panel and is deleted with it; this pointer is good for as long
    // as the panel lives.
    auto* fetcher = panel.findChild<PanelDataFetcher*>();
    QSignalSpy answers(fetcher, &PanelDataFetcher::fetched);
    QSignalSpy failures(fetcher, &PanelDataFetcher::failed);
    // Runs the event loop for 300 ms, long enough for a fetch started by the constructor to show
    // up. Both spies are summed because a failed attempt would also be a fetch.
    QTest::qWait(300);
    EXPECT_EQ(answers.size() + failures.size(), 0) << "built but never shown";
    EXPECT_EQ(panel.status(), QStringLiteral("Connecting…"));

    panel.resize(600, 420);
    panel.show();
    // Waits for either outcome, so a failure ends the wait at once and the next line prints its
    // reason instead of a bare timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() + failures.size() > 0; }, 5000));
    ASSERT_EQ(failures.size(), 0) << failures.first().first().toString().toStdString();
    EXPECT_EQ(panel.status(), QStringLiteral("LIVE"));
    int keyTenors = 0;
    for (const YieldPoint& point : panel.points())
        keyTenors += point.label == "3M" || point.label == "2Y" || point.label == "5Y" || point.label == "10Y";
    EXPECT_EQ(keyTenors, 4);
    // Strictly less, so this checks that no two points share a maturity as well as that they are
    // in order.
    for (std::size_t i = 1; i < panel.points().size(); ++i)
        EXPECT_LT(panel.points()[i - 1].months, panel.points()[i].months);
    EXPECT_FALSE(std::isnan(panel.spread2s10s()));
    EXPECT_FALSE(std::isnan(panel.forward5y5y()));
    EXPECT_GE(panel.spreadHistory().size(), 60u);
    EXPECT_FALSE(panel.history().empty());
    // The run grows by 22 ms for each point on top of a fixed 1980 ms; twelve points give 264 +
    // 1980 = 2244 ms.
    EXPECT_DOUBLE_EQ(panel.animRunMs(), 22.0 * panel.points().size() + 1980);
}

// The stand-in names the earlier curves "1Y AGO", "6M AGO" and "1M AGO", in English.
TEST_F(YieldCurveWindowTest, TheEarlierCurvesAreNamedInTheLanguageShown)
{
    testing_support::StandinOnLoopback backend;
    ASSERT_TRUE(backend.startStandin());
    // With these two variables set, the tests paint straight after an answer, without ticking the
    // clock, and still expect the text of the finished picture.
    ScopedEnv shot("VELTRANE_PANELSHOT", "/dev/null");
    ScopedEnv pinned("VELTRANE_PANELSHOT_ANIM_T", "1");
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* names[3];
    } cases[] = {
        {"de", {"VOR 1 J.", "VOR 6 M.", "VOR 1 M."}},
        {"ja", {"1 年前", "6か 月前", "1か 月前"}},  // as Japanese runs split them
        {"ar", {"قبل سنة", "قبل 6 أشهر", "قبل شهر"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        YieldCurveWindow panel(nullptr);
        auto* fetcher = panel.findChild<PanelDataFetcher*>();
        QSignalSpy answers(fetcher, &PanelDataFetcher::fetched);
        panel.resize(600, 420);
        panel.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.isEmpty(); }, 5000));
        ASSERT_EQ(panel.history().size(), 3u);
        QString all;
        // Joins the painted runs with spaces. The search below then finds each run of a name
        // wherever it was painted, but does not check the order of the runs.
        for (const auto& item : testing_support::paintOf(panel, panel.size()).texts)
            all += item.text + u' ';
        // A name is painted in runs of one script each: each run of it is painted.
        for (const char* name : c.names)
            for (const QString& run : QString::fromUtf8(name).split(u' '))
                EXPECT_TRUE(all.contains(run)) << name << " in " << all.toStdString();
        EXPECT_FALSE(all.contains(QStringLiteral("AGO")));
    }
}

TEST_F(YieldCurveWindowTest, TheChangeBandNamesItsPeriodInTheLanguageShown)
{
    ScopedEnv shot("VELTRANE_PANELSHOT", "/dev/null");
    ScopedEnv pinned("VELTRANE_PANELSHOT_ANIM_T", "1");
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        // The panel starts in one-week mode, so the period appears without a click. Each entry is
        // a fragment, matched as part of a painted text.
        const char* week;
    } cases[] = {{"de", "1-WOCHEN"}, {"ja", "週間"}, {"ar", "خلال أسبوع"}};  // Japanese paints the figure apart
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        YieldCurveWindow panel(nullptr);
        panel.onFetched(ycBody(ycAnswer()));
        const testing_support::PaintRecord record = testing_support::paintOf(panel, QSize(560, 380));
        EXPECT_TRUE(record.hasContaining(QString::fromUtf8(c.week))) << record.joined().toStdString();
        EXPECT_FALSE(record.hasContaining(QStringLiteral("1-WEEK")));
    }
}

TEST_F(YieldCurveWindowTest, EntryRunTracesItsStartAndTicksToTheEnd)
{
    QTemporaryDir dir;
    const QString tracePath = dir.filePath("yc.trace");
    ScopedEnv trace("VELTRANE_YC_TRACE", tracePath.toStdString());
    // Pins the clock before the answer arrives, so the run starts at a known instant and moves on
    // only when the test sets a later time.
    setDepthClockMs(1'700'000'000'000);
    YieldCurveWindow panel(nullptr);
    panel.resize(600, 420);
    panel.show();
    panel.onFetched(ycBody(ycAnswer()));
    EXPECT_DOUBLE_EQ(panel.animRunMs(), 2244);
    EXPECT_TRUE(panel.animationRunning());
    // Steps of 16 ms, about one frame at 60 Hz. The last step is 2256 ms, the first one past the
    // 2244 ms run; the one before, 2240, still falls short. The end is thus reached by an ordinary
    // tick that overshoots, and animT has to stop at exactly 1.
    for (int ms = 16; ms <= 2260; ms += 16) {
        setDepthClockMs(1'700'000'000'000 + ms);
        panel.onAnimTick();
    }
    EXPECT_DOUBLE_EQ(panel.animT(), 1.0);
    EXPECT_FALSE(panel.animationRunning());
    panel.onFetched(ycBody(ycAnswer()));
    EXPECT_FALSE(panel.animationRunning()) << "a later answer does not replay the entry";

    // The panel is still alive here, so the trace has to be on disk as the run goes along, not
    // just when the widget is destroyed.
    QFile file(tracePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("START run=2244ms points=12 visible=")));
    EXPECT_EQ(lines.last(), QStringLiteral("tick t=1.00"));
    // The loop ticked 141 times, yet the file may hold at most 16 lines: ticks are thinned out,
    // while the final one at t=1.00 must still be written.
    EXPECT_LE(lines.size(), 16);
}

// The picture taken at a click is the one already painted, not a new rendering of the
// widget; it shrinks away during its own run only: once the run is over it is gone, so
// the next show does not flash the old picture again.
TEST_F(YieldCurveWindowTest, ClickFlipsTheComparisonAndItsPictureEndsWithItsRun)
{
    setDepthClockMs(1'700'000'000'000);
    YieldCurveWindow panel(nullptr);
    panel.resize(600, 420);
    // One event on the stack serves all the clicks. sendEvent delivers it at once and does not
    // take ownership; postEvent would, and would need a heap object.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 100), QPointF(100, 100), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&panel, &press);
    EXPECT_FALSE(panel.oneDayMode()) << "no curve, no flip";
    EXPECT_TRUE(panel.clickSnapshot().isNull());

    panel.onFetched(ycBody(ycAnswer()));
    EXPECT_EQ(panel.modeWord(), QStringLiteral("1-WEEK"));
    // Gives the panel a painted frame before the click, since the click keeps that frame and does
    // not paint one itself. The paint count is taken after this, so any rise would come from the
    // click.
    QPixmap onScreen(panel.size());
    panel.render(&onScreen);
    const int paints = panel.regenCount();
    QApplication::sendEvent(&panel, &press);
    EXPECT_TRUE(panel.oneDayMode());
    EXPECT_EQ(panel.modeWord(), QStringLiteral("1-DAY"));
    ASSERT_FALSE(panel.clickSnapshot().isNull());
    // Equal cache keys mean that both pixmaps share the same pixel data; a fresh rendering of
    // identical content would have a different key.
    EXPECT_EQ(panel.clickSnapshot().cacheKey(), panel.cachedFrame().cacheKey()) << "the painted picture, shared";
    EXPECT_EQ(panel.regenCount(), paints) << "the click painted nothing";
    // The first point is M1 at 4.40 with a one-day change of 1 bp, which is 0.01 percentage
    // points, so the prior yield is 4.39. The one-week change of 3 bps would give 4.37, so this
    // also proves the mode took effect.
    EXPECT_DOUBLE_EQ(panel.priorYield(panel.points()[0]), 4.40 - 0.01);
    // Five seconds is well past the end of the run, so a single late tick has to finish it and let
    // go of the picture.
    setDepthClockMs(1'700'000'000'000 + 5000);
    panel.onAnimTick();
    EXPECT_DOUBLE_EQ(panel.animT(), 1.0);
    EXPECT_TRUE(panel.clickSnapshot().isNull());
    QApplication::sendEvent(&panel, &press);
    EXPECT_FALSE(panel.oneDayMode());
}

// Rows [top, bottom) of an image.
QImage ycRows(const QImage& image, int top, int bottom)
{
    return image.copy(0, top, image.width(), bottom - top);
}

// Through an entry run what stays put is painted once into a kept layer, and the older and
// prior curves once they are in; a click's new run paints them again in the new mode, and
// its frames show the same header and regime rows as the settled picture.
TEST_F(YieldCurveWindowTest, EntryRunPaintsWhatStaysPutOncePerRun)
{
    const qint64 start = 1'700'000'000'000;
    setDepthClockMs(start);
    YieldCurveWindow panel(nullptr);
    const QSize size(600, 420);
    panel.resize(size);
    panel.onFetched(ycBody(ycAnswer()));
    ASSERT_TRUE(panel.animationRunning());
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // The order matters: the tick takes the new time from the clock, and the paint then uses what
    // the tick set. The image is not cleared between frames, so each paint has to cover what the
    // last one left.
    const auto paintAt = [&](qint64 ms) {
        setDepthClockMs(start + ms);
        panel.onAnimTick();
        QPainter painter(&image);
        panel.paintContent(painter, QRect(QPoint(0, 0), size));
    };
    // Ends at 2192 ms, before the run of 2244 ms is over, so all of these frames are mid-run ones
    // and go through the kept layers.
    for (qint64 ms = 16; ms < 2200; ms += 16)
        paintAt(ms);
    EXPECT_EQ(panel.layerBuilds(), 2) << "the static layer and the reference curves, each once";

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 100), QPointF(100, 100), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    const qint64 second = 10'000;
    setDepthClockMs(start + second);
    QApplication::sendEvent(&panel, &press);
    ASSERT_TRUE(panel.oneDayMode());
    // Painted 1000 ms into the click's run, then copied, because the later frames are drawn over
    // the same image.
    paintAt(second + 1000);
    const QImage midRun = image.copy();
    for (qint64 ms = 1016; ms < 2200; ms += 16)
        paintAt(second + ms);
    EXPECT_EQ(panel.layerBuilds(), 4) << "the new run paints both again";
    // The tick at 5000 ms ends the run before the paint, so this frame is the settled one, drawn
    // without building a layer; the count stays at 4.
    paintAt(second + 5000);
    ASSERT_FALSE(panel.animationRunning());
    EXPECT_EQ(panel.layerBuilds(), 4) << "a settled picture is painted whole";
    // For a height of 420, h is 240, and the strips compared are rows 0 to 35, 345 to 363 and 397
    // to 419. They leave out the curve and the bars, which may still be moving at 1000 ms.
    const int h = size.height() - 180;
    EXPECT_EQ(ycRows(midRun, 0, 36), ycRows(image, 0, 36)) << "the header";
    EXPECT_EQ(ycRows(midRun, h + 105, h + 124), ycRows(image, h + 105, h + 124)) << "the 1-DAY changes header";
    EXPECT_EQ(ycRows(midRun, h + 157, size.height()), ycRows(image, h + 157, size.height())) << "the regime line";
}

TEST_F(YieldCurveWindowTest, PaintsTilesCurveBarsAndRegime)
{
    ScopedEnv shot("VELTRANE_PANELSHOT", "/dev/null");
    ScopedEnv pinned("VELTRANE_PANELSHOT_ANIM_T", "1");
    YieldCurveWindow panel(nullptr);
    panel.onFetched(ycBody(ycAnswer()));
    // The failure comes after a good answer, so the band must read STALE while the curve and its
    // figures are still painted.
    panel.onFetchFailed(QStringLiteral("timeout"));
    const QSize size(560, 380);
    const testing_support::PaintRecord record = testing_support::paintOf(panel, size);
    EXPECT_TRUE(record.has(QStringLiteral("TREASURY YIELD CURVE")));
    EXPECT_TRUE(record.has(QStringLiteral("STALE — timeout")));
    // Comes from the 10Y less 3M spread of -23, the one negative spread in the answer and so the
    // one behind INVERTED; the +7 below is the 2Y to 10Y spread.
    EXPECT_TRUE(record.has(QStringLiteral("-23 bps")));
    EXPECT_TRUE(record.has(QStringLiteral("INVERTED")));
    EXPECT_TRUE(record.has(QStringLiteral("+7 bps")));
    EXPECT_TRUE(record.has(QStringLiteral("-3 1d")));
    EXPECT_TRUE(record.has(QStringLiteral("4.12%")));
    EXPECT_TRUE(record.has(QStringLiteral("5y5y   1y1y 3.95%")));
    EXPECT_TRUE(record.has(QStringLiteral("18M")));
    EXPECT_TRUE(record.has(QStringLiteral("1M AGO")));
    EXPECT_TRUE(record.has(QStringLiteral("30Y")));
    EXPECT_TRUE(record.has(QStringLiteral("Bear steepening")));
    EXPECT_TRUE(record.hasContaining(QStringLiteral("Y +8.0bps")));
    EXPECT_TRUE(record.hasContaining(QStringLiteral("1-WEEK CHANGE")));

    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // Starts from transparent, so the colours sampled below can come from nothing but the panel's
    // own painting.
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block so that painting has ended before the pixels are
        // read.
        QPainter painter(&image);
        panel.paintContent(painter, QRect(QPoint(0, 0), size));
    }
    // The 10Y change bar (+12 bps, the largest) stands blue above the baseline.
    const double w = 560 - 72;
    // Tenors lie on a logarithmic axis: 1 month at x = 10 and 360 months at the right end of the
    // 488 pixel width. For 120 months the ratio is about 0.813, which gives x = 406.
    const int x10 = int(10 + w * std::log(120.0) / std::log(360.0));
    // 200 is the height of 380 less 180, the same h as in the entry-run test. The baseline lies
    // 125 + 15 below it at y = 340, and the sample is taken 6 pixels higher, at y = 334, inside a
    // rising bar.
    const QColor bar = image.pixelColor(x10, 200 + 125 + 15 - 6);
    EXPECT_GT(bar.blue(), 150) << bar.name().toStdString();
    EXPECT_LT(bar.red(), 120);
    // The header band is filled.
    EXPECT_EQ(image.pixelColor(300, 2), uiPalette().raisedBackground);
}

TEST_F(YieldCurveWindowTest, WithoutACurveTheBodyNamesTheStatusOrWaits)
{
    YieldCurveWindow panel(nullptr);
    EXPECT_TRUE(testing_support::paintOf(panel, QSize(560, 380)).has(QStringLiteral("Awaiting yield-curve data…")));
    // Once a fetch has failed with no curve held, the status takes the place of the waiting text
    // in the body and is also in the band, hence the count of two.
    panel.onFetchFailed(QStringLiteral("Connection refused"));
    EXPECT_EQ(testing_support::paintOf(panel, QSize(560, 380)).count(QStringLiteral("OFFLINE — Connection refused")),
              2);
}

// The band and the body paint the status in the language shown, the fetcher's reason read
// as a template with its size.
TEST_F(YieldCurveWindowTest, TheStatusReadsInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* offline; // each run of one script, as the painter records them
    } cases[] = {
        {"de", "OFFLINE — Antwort größer als 64 MiB"},
        {"ja", "オフライン — 応答 が 64 MiB を 超過"}, // "応答が 64 MiB を超過"
        {"ar", "غير متصل — الرد أكبر من 64 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        YieldCurveWindow panel(nullptr);
        // The reason arrives in English whatever the language shown. The translation has to
        // recognise the sentence around the number and carry "64 MiB" over into its own wording.
        panel.onFetchFailed(QStringLiteral("reply larger than 64 MiB"));
        QString all;
        for (const auto& item : testing_support::paintOf(panel, QSize(560, 380)).texts)
            all += item.text + u' ';
        for (const QString& run : QString::fromUtf8(c.offline).split(u' '))
            EXPECT_TRUE(all.contains(run)) << run.toStdString() << " in " << all.toStdString();
        // Guards against a half-translated line, in which OFFLINE is translated but the reason
        // stays in English.
        EXPECT_FALSE(all.contains(QStringLiteral("larger"))) << all.toStdString();
    }
}

} // namespace
} // namespace veltrane
