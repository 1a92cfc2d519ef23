#include "panels/statistics/CorrelationNetworkWindow.h"

#include "StatisticsTestSupport.h"
#include "TranslationMissRun.h"
#include "panels/quant/tests/QuantTestSupport.h"
#include "ui/PanelDataState.h"
#include "ui/Translate.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::statisticsTestApp;

// A reply of `n` symbols; rho(i, j) from `rhoOf`, every cell with `observations`.
QByteArray reply(int n, const std::function<QJsonValue(int, int)>& rhoOf, int observations = 101,
                 int cellCount = -1, const std::function<QJsonObject(int, int)>& extra = {})
{
    // Symbols are named S0, S1 and so on, so a test can tell the index from the name in a caption.
    QJsonArray symbols;
    for (int i = 0; i < n; ++i)
        symbols.append(QJsonObject{{"symbol", QStringLiteral("S%1").arg(i)},
                                   {"display_name", QStringLiteral("Name %1").arg(i)},
                                   {"group", "Index"}});
    QJsonArray cells;
    // Cells run row by row: with n = 3, k = 5 is the pair (1, 2). A cellCount of -1 means the full
    // n * n, and a smaller one cuts the matrix short. The divisor is at least 1, so an n of 0
    // cannot divide by zero.
    for (int k = 0; k < (cellCount < 0 ? n * n : cellCount); ++k) {
        const int i = k / std::max(n, 1), j = k % std::max(n, 1);
        QJsonObject cell{{"n_obs", observations}, {"beta", 1.0}};
        const QJsonValue r = i == j ? QJsonValue(1.0) : rhoOf(i, j);
        // Undefined leaves the key out altogether, which is a different reply from one with a null
        // rho.
        if (!r.isUndefined())
            cell.insert("rho", r);
        // Merged last, so a key from extra replaces the cell's default, as a null beta does.
        const QJsonObject more = extra ? extra(i, j) : QJsonObject{};
        for (auto it = more.begin(); it != more.end(); ++it)
            cell.insert(it.key(), it.value());
        cells.append(cell);
    }
    // One series for each unordered pair, so 6 for four symbols. Its first value, 0.1, is what the
    // hover sentence quotes as the coefficient of four months ago.
    QJsonArray rolling;
    for (int p = 0; p < n * (n - 1) / 2; ++p)
        rolling.append(QJsonArray{0.1, 0.2, 0.3});
    return QJsonDocument(QJsonObject{{"symbols", symbols},
                                     {"cells", cells},
                                     {"rolling", rolling},
                                     {"coupling", QJsonArray{0.30, 0.42}},
                                     {"window_label", "30D"}})
        .toJson();
}

// S0 moves with everything; the others only with S0, more so the higher their index.
QJsonValue hub(int i, int j)
{
    // S0 with S3 gives 0.2 + 0.3 = 0.5. The diagonal never gets here, because reply sets it to 1.
    if (i == 0 || j == 0)
        return 0.2 + 0.1 * std::max(i, j);
    return 0.05;
}

// Holds a window of fixed size and its last painted image, and stands in for the user's mouse.
struct NetworkPanel {
    NetworkPanel() { panel.resize(640, 420); }
    void paint()
    {
        QImage image(panel.size(), QImage::Format_ARGB32);
        panel.render(&image);
        last = image;
    }
    void hover(const QRectF& row)
    {
        // The event is sent straight to the widget, so neither the real cursor nor a visible
        // window is needed. The paint afterwards brings the image up to date with the hovered row.
        const QPointF at = row.center();
        QMouseEvent move(QEvent::MouseMove, at, panel.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&panel, &move);
        paint();
    }
    // No paint follows, unlike in hover, so a caller paints before it uses the row rectangles
    // again.
    void click(const QRectF& row) { QTest::mouseClick(&panel, Qt::LeftButton, {}, row.center().toPoint()); }
    // Declared before panel, since members are built in this order and a widget needs the
    // QApplication first.
    QApplication* app = statisticsTestApp();
    CorrelationNetworkWindow panel{nullptr};
    QImage last;
};

TEST(CorrelationNetworkWindowTest, InvalidMatricesShowNoDataUntilAGoodReply)
{
    struct Case {
        const char* name;
        QByteArray body;
    };
    // One symbol has no pair to show, three symbols need nine cells, and the last body is valid
    // JSON but an array.
    const Case cases[] = {
        {"one symbol", reply(1, hub)},
        {"three symbols and eight cells", reply(3, hub, 101, 8)},
        {"not an object", QByteArray("[1,2]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkPanel network;
        network.panel.onFetched(c.body);
        EXPECT_EQ(network.panel.statusText(), QStringLiteral("NO DATA"));
        network.paint();
        EXPECT_TRUE(network.panel.rowRectangles().empty());
        // The same window then takes a good reply, so a bad one must leave nothing behind that
        // blocks it.
        network.panel.onFetched(reply(4, hub));
        EXPECT_EQ(network.panel.statusText(), QStringLiteral("LIVE"));
    }
}

// What the panel census reads of the sheet: live with a good reply, stale when a failure
// follows (the header keeps its live word and age), empty after a reply of no matrix, and
// offline when a failure finds nothing held.
TEST(CorrelationNetworkWindowTest, TheCensusReadsWhatTheSheetHolds)
{
    NetworkPanel network;
    struct Step {
        const char* name;
        std::function<void()> act;
        PanelDataState reported;
    };
    // The steps share one window and their order matters. The same failure reads Stale while a
    // matrix is held and Offline once the one-symbol reply has emptied the sheet.
    const Step steps[] = {
        {"a good reply", [&] { network.panel.onFetched(reply(4, hub)); }, PanelDataState::Live},
        {"a failure", [&] { network.panel.onFetchFailed(QStringLiteral("timeout")); }, PanelDataState::Stale},
        {"one symbol", [&] { network.panel.onFetched(reply(1, hub)); }, PanelDataState::Empty},
        {"a failure with nothing held", [&] { network.panel.onFetchFailed(QStringLiteral("timeout")); },
         PanelDataState::Offline},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        network.paint();
        EXPECT_EQ(reportedPanelDataState(&network.panel), step.reported)
            << panelDataStateName(reportedPanelDataState(&network.panel));
    }
}

// The sheet's head is filled with the anchor and its window in the language shown and drawn as
// it is, never looked up again with them in.
TEST(CorrelationNetworkWindowTest, TheFilledSheetHeadIsNoTranslationMiss)
{
    for (const char* code : {"de", "ja", "ar"}) {
        SCOPED_TRACE(code);
        // Made before the window, so that lookups during its construction count as well.
        const testing_support::TranslationMissRun run(code);
        NetworkPanel network;
        network.panel.onFetched(reply(4, hub));
        network.paint();
        const QStringList filled = testing_support::filledMisses(run.misses());
        EXPECT_TRUE(filled.isEmpty()) << filled.join(u'|').toStdString();
    }
}

TEST(CorrelationNetworkWindowTest, TheBestConnectedSymbolAnchorsAndRowsRankByMagnitude)
{
    NetworkPanel network;
    network.panel.onFetched(reply(5, hub));
    // The coefficients of S0 add up to 0.3 + 0.4 + 0.5 + 0.6 = 1.8, against 0.75 for S4, the next
    // best. The rows leave the anchor out and fall from 0.6 to 0.3.
    EXPECT_EQ(network.panel.anchorIndex(), 0);
    EXPECT_EQ(network.panel.rowOrder(), (std::vector<int>{4, 3, 2, 1}));

    // A tie goes to the first listed.
    NetworkPanel tie;
    tie.panel.onFetched(reply(2, [](int, int) { return QJsonValue(0.5); }));
    EXPECT_EQ(tie.panel.anchorIndex(), 0);
}

TEST(CorrelationNetworkWindowTest, AClickReAnchorsPinsAndSurvivesTheNextReply)
{
    NetworkPanel network;
    network.panel.onFetched(reply(5, hub));
    network.paint();
    ASSERT_GE(network.panel.rowRectangles().size(), 4u);
    const uint64_t before = network.panel.signature();
    // The rows stand as 4, 3, 2, 1, so the second rectangle is S3. Seen from S3, S0 at 0.5 leads
    // the others at 0.05.
    network.click(network.panel.rowRectangles()[1]); // S3
    EXPECT_EQ(network.panel.anchorIndex(), 3);
    EXPECT_EQ(network.panel.rowOrder().front(), 0);
    EXPECT_NE(network.panel.signature(), before);
    EXPECT_LT(network.panel.revealProgress(), 1.0) << "a re-anchor animates";
    // This reply would anchor S0 by itself; the clicked anchor has to outlast it.
    network.panel.onFetched(reply(5, hub));
    EXPECT_EQ(network.panel.anchorIndex(), 3);
}

TEST(CorrelationNetworkWindowTest, AnIdenticalReplyKeepsTheSignatureAndAMoveOfOneStepChangesIt)
{
    NetworkPanel network;
    network.panel.onFetched(reply(4, hub));
    const uint64_t first = network.panel.signature();
    network.panel.onFetched(reply(4, hub));
    EXPECT_EQ(network.panel.signature(), first);
    // Only the pair of S0 and S3 moves, from 0.50 to 0.55, in both of its cells so that the matrix
    // stays symmetric. The pair (1, 2) also sums to 3 and is kept out by the test for a zero
    // index.
    network.panel.onFetched(reply(4, [](int i, int j) {
        return i + j == 3 && (i == 0 || j == 0) ? QJsonValue(0.55) : hub(i, j);
    }));
    EXPECT_NE(network.panel.signature(), first);
}

// A coefficient the reply leaves out is not a real 0: it shows "--", like a null one.
TEST(CorrelationNetworkWindowTest, MissingCoefficientsReadAsNotAvailable)
{
    NetworkPanel network;
    network.panel.onFetched(reply(
        3, [](int i, int j) { return (i == 0 && j == 2) || (i == 2 && j == 0) ? QJsonValue(QJsonValue::Undefined) : QJsonValue(0.8); },
        101, -1, [](int i, int j) { return i == 1 && j == 0 ? QJsonObject{{"beta", QJsonValue()}} : QJsonObject{}; }));
    // S1 has two coefficients of 0.8, while S0 and S2 have one each, so S1 anchors. The null beta
    // between S1 and S0 must not hide their rho.
    ASSERT_EQ(network.panel.anchorIndex(), 1);
    network.paint();
    // Row order from anchor S1: S0 and S2 at 0.8; hover each and read its caption.
    for (size_t row = 0; row < network.panel.rowOrder().size(); ++row) {
        network.hover(network.panel.rowRectangles()[row]);
        EXPECT_TRUE(network.panel.footerCaption().contains(QStringLiteral("+0.80"))) << network.panel.footerCaption().toStdString();
    }
    // From S0 the pair with S2 has no coefficient: it ranks last and reads "--".
    network.click(network.panel.rowRectangles()[0]);
    network.paint();
    ASSERT_EQ(network.panel.anchorIndex(), 0);
    EXPECT_EQ(network.panel.rowOrder().back(), 2);
    // With S0 as anchor, S1 at 0.80 takes row 0, so row 1 is S2, the pair without a coefficient.
    network.hover(network.panel.rowRectangles()[1]);
    EXPECT_TRUE(network.panel.footerCaption().startsWith(QStringLiteral("S2 vs S0 -- over 101 sessions")))
        << network.panel.footerCaption().toStdString();
}

// The hovered pair's sentence and the coupling verdict read in the language shown.
TEST(CorrelationNetworkWindowTest, TheHoverSentenceAndTheVerdictReadInTheLanguageShown)
{
    // Called here because PaintProbe is used without NetworkPanel, which would otherwise make the
    // application.
    statisticsTestApp();
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* code;
        const char* sentence;
        const char* verdict;
        const char* heads;  // the coupling's older value, the group head and the hero's title
    };
    // The numbers follow from reply: rho of S0 and S1 is 0.2 + 0.1 = 0.30 over the default 101
    // observations, and the coupling goes from 0.30 to 0.42, hence a rising verdict.
    const Case cases[] = {
        {"de", "S1 gegen S0 +0.30 über 101 Sessions, vor vier Monaten 0.10 - klicken, um S1 als Anker zu setzen",
         "KOPPLUNG STEIGT", "früher 0.30 GRUPPE MARKTKOPPLUNG"},
        {"ja", "S1 対 S0 +0.30（101 セッション）、4 か月前は 0.10 - クリックで S1 を基準に", "連動強まる", "前回 0.30 グループ 市場の連動"},
        {"ar", "S1 مقابل S0 +0.30 على مدى 101 جلسة، وكان 0.10 قبل أربعة أشهر - انقر لجعل S1 المرجع", "الارتباط يتصاعد",
         "كان 0.30 المجموعة ارتباط السوق"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        testing_support::PaintProbe<CorrelationNetworkWindow> panel{nullptr};
        panel.resize(640, 420);
        panel.onFetched(reply(4, hub));
        (void)panel.paintedTexts();
        ASSERT_EQ(panel.anchorIndex(), 0);
        // Looks up the row that shows S1: the order is 3, 2, 1, so row 2. The rectangles come from
        // the painting just done.
        const auto row = std::find(panel.rowOrder().begin(), panel.rowOrder().end(), 1) - panel.rowOrder().begin();
        const QPointF at = panel.rowRectangles()[size_t(row)].center();
        QMouseEvent move(QEvent::MouseMove, at, panel.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&panel, &move);
        const QStringList painted = panel.paintedTexts();
        EXPECT_EQ(panel.footerCaption(), QString::fromUtf8(c.sentence));
        // Texts are painted in runs of one script or one word each: each word of a text is painted.
        const QString line = painted.join(QString());
        // Checks each word for itself, so neither the order of the painted runs nor the spaces
        // lost in joining them matter.
        for (const QString& word : QString::fromUtf8(c.verdict).split(u' ') + QString::fromUtf8(c.heads).split(u' '))
            EXPECT_TRUE(line.contains(word)) << word.toStdString();
        for (const char* english : {"COUPLING UP", "GROUP", "MARKET COUPLING"})
            EXPECT_FALSE(line.contains(QString::fromLatin1(english))) << english;
    }
}

TEST(CorrelationNetworkWindowTest, FetchesTheStandinMatrixWhenShownAndPaintsTheSheet)
{
    testing_support::StandinOnLoopback backend;
    // The backend has to be up before show, which sets off the fetch.
    ASSERT_TRUE(backend.startStandin());
    NetworkPanel network;
    network.panel.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return network.panel.statusText() == QLatin1String("LIVE"); }, 10000));
    EXPECT_GE(network.panel.symbolList().size(), 10);
    EXPECT_TRUE(network.panel.symbolList().contains(QStringLiteral("ES")));
    // The rows are revealed by an animation; waiting for its end lets the pixel count see the bars
    // at full length.
    ASSERT_TRUE(QTest::qWaitFor([&] { return network.panel.revealProgress() >= 1.0; }, 10000));
    network.paint();
    ASSERT_FALSE(network.panel.rowRectangles().empty());
    // Ranked rows carry signed bars in blue (with) or red (against).
    int coloured = 0;
    const QRectF first = network.panel.rowRectangles().front();
    // Samples one line of pixels through the middle of the top row. A pixel counts when red and
    // blue differ by more than 20, which grey text and background do not.
    for (int x = 160; x < 300; ++x) {
        const QColor c = network.last.pixelColor(x, static_cast<int>(first.center().y()));
        coloured += c.blue() > c.red() + 20 || c.red() > c.blue() + 20;
    }
    EXPECT_GT(coloured, 5);
}

} // namespace
} // namespace veltrane
