#include "panels/quant/CorrelationMatrixWindow.h"

#include "marketdata/SymbolBus.h"
#include "ui/PanelDataState.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "PairPanelsTestSupport.h"
#include "QuantTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane {
namespace {


// An answer of `symbols` with `cells` generated cells; the cell (i, j) comes from `cell`.
QByteArray answer(const QStringList& symbols, int cells, const std::function<QJsonObject(int, int)>& cell,
                  const QJsonObject& summary = {})
{
    // The symbol count and the cell count are set independently, so a test can send a matrix whose
    // cells do not fill the square.
    QJsonArray symbolArray;
    for (const QString& s : symbols)
        symbolArray.append(QJsonObject{{QStringLiteral("symbol"), s}});
    QJsonArray cellArray;
    const int n = int(symbols.size());
    // Cells run row by row: with three symbols k = 5 becomes row 1, column 2. The guard on n keeps
    // an empty symbol list from dividing by zero.
    for (int k = 0; k < cells; ++k)
        cellArray.append(cell(n > 0 ? k / n : 0, n > 0 ? k % n : 0));
    return QJsonDocument(QJsonObject{{QStringLiteral("window_label"), QStringLiteral("60D")},
                                     {QStringLiteral("symbols"), symbolArray},
                                     {QStringLiteral("cells"), cellArray},
                                     {QStringLiteral("summary"), summary}})
        .toJson();
}

// The default of 100 observations lets a test vary rho alone.
QJsonObject rhoCell(double rho, int n = 100)
{
    return {{QStringLiteral("rho"), rho}, {QStringLiteral("n_obs"), n}};
}

// The constructor runs before each test body, so the application setup is done before a window is
// built. Qt widgets cannot be created without an application object.
class CorrelationMatrixTest : public ::testing::Test {
protected:
    CorrelationMatrixTest() { testing_support::quantTestApp(); }
};

TEST_F(CorrelationMatrixTest, ReadsTheStandInsMatrixOverTheNetwork)
{
    testing_support::StandinOnLoopback backend;
    ASSERT_TRUE(backend.startStandin());
    CorrelationMatrixWindow window(nullptr, nullptr);
    EXPECT_EQ(window.statusText(), QStringLiteral("Connecting…"));
    window.resize(640, 640);
    window.show();
    // Waits for the status to leave its first text rather than for LIVE itself, so a failed fetch
    // ends the wait and the next assertion prints the status it ended with.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.statusText() != QStringLiteral("Connecting…"); }, 20000));
    ASSERT_EQ(window.statusText(), QStringLiteral("LIVE"));
    const std::size_t n = window.matrixSymbols().size();
    ASSERT_GE(n, 2u);
    // The coefficients must form a square of the symbol count. The fatal assertions on the sizes
    // stop the test before a misshapen matrix is looked at any further.
    ASSERT_EQ(window.coefficients().size(), n);
    for (const auto& row : window.coefficients()) {
        ASSERT_EQ(row.size(), n);
        for (double r : row) {
            EXPECT_GE(r, -1.0);
            EXPECT_LE(r, 1.0);
        }
    }
    EXPECT_FALSE(window.windowText().isEmpty());
    // The grab paints the panel with the fetched matrix before the shown symbol count and the
    // footer are read.
    const QImage image = window.grab().toImage();
    EXPECT_EQ(window.shownSymbols(), int(n));
    EXPECT_TRUE(window.footerCaption().startsWith(QStringLiteral("avg|rho| "))) << window.footerCaption().toStdString();
    EXPECT_GT(testing_support::countNear(image, QRect(10, 48, 100, 30), uiPalette().accent), 5) << "first symbol";
}

TEST_F(CorrelationMatrixTest, AnswersOfTheWrongShapeAndFailures)
{
    CorrelationMatrixWindow window(nullptr, nullptr);
    // Nothing has been fetched yet, so the failure reads OFFLINE with its reason. The same call
    // after a good answer reads STALE, as checked further down.
    window.onFetchFailed(QStringLiteral("timeout"));
    EXPECT_EQ(window.statusText(), QStringLiteral("OFFLINE — timeout"));

    const QStringList three{QStringLiteral("ES"), QStringLiteral("NQ"), QStringLiteral("GC")};
    // Nine cells for three symbols is a complete square. The 1.3 off the diagonal lies outside the
    // range of a correlation and must be held as 1.0, without the answer being refused.
    window.onFetched(answer(three, 9, [](int i, int j) { return rhoCell(i == j ? 1.0 : 1.3); }));
    ASSERT_EQ(window.statusText(), QStringLiteral("LIVE"));
    EXPECT_EQ(window.coefficients()[1][0], 1.0) << "clamped";
    window.onFetchFailed(QStringLiteral("HTTP 502"));
    EXPECT_EQ(window.statusText(), QStringLiteral("STALE — HTTP 502"));
    EXPECT_EQ(window.matrixSymbols().size(), 3u) << "the held matrix stays";

    // Eight cells cannot fill a 3 x 3 matrix. The answer replaces the held matrix with nothing
    // instead of leaving the old one in place, and that is what makes the next failure read
    // OFFLINE and not STALE.
    window.onFetched(answer(three, 8, [](int, int) { return rhoCell(0.5); }));
    EXPECT_EQ(window.statusText(), QStringLiteral("NO DATA"));
    EXPECT_TRUE(window.coefficients().empty());
    // This parses as JSON, but its top level is an array and not the object the panel reads, so it
    // is reported as bad json like text that does not parse.
    window.onFetched("[1, 2]");
    EXPECT_EQ(window.statusText(), QStringLiteral("OFFLINE — bad json")) << "no matrix held after NO DATA";
}

// What the panel census reads of the matrix: live with a good answer, stale when a failure
// follows, empty after an answer of the wrong shape, and offline when a failure finds
// nothing held.
TEST_F(CorrelationMatrixTest, TheCensusReadsWhatTheMatrixHolds)
{
    CorrelationMatrixWindow window(nullptr, nullptr);
    window.resize(640, 640);
    const QStringList three{QStringLiteral("ES"), QStringLiteral("NQ"), QStringLiteral("GC")};
    // One row of the sequence: the call to make on the window and the state the census must report
    // afterwards.
    struct Step {
        const char* name;
        std::function<void()> act;
        PanelDataState reported;
    };
    // The steps share one window and depend on their order. The failure after the good answer
    // finds a matrix and is Stale, while the failure after the wrong shape finds none and is
    // Offline.
    const Step steps[] = {
        {"a good answer", [&] { window.onFetched(answer(three, 9, [](int, int) { return rhoCell(0.5); })); },
         PanelDataState::Live},
        {"a failure", [&] { window.onFetchFailed(QStringLiteral("HTTP 502")); }, PanelDataState::Stale},
        {"the wrong shape", [&] { window.onFetched(answer(three, 8, [](int, int) { return rhoCell(0.5); })); },
         PanelDataState::Empty},
        {"a failure with nothing held", [&] { window.onFetchFailed(QStringLiteral("timeout")); },
         PanelDataState::Offline},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        // The panel is painted before the state is read, so the check covers what the census sees
        // after a repaint.
        window.grab();
        EXPECT_EQ(reportedPanelDataState(&window), step.reported)
            << panelDataStateName(reportedPanelDataState(&window));
    }
}

TEST_F(CorrelationMatrixTest, AMissingCoefficientIsADashNotZero)
{
    const QStringList two{QStringLiteral("ES"), QStringLiteral("NQ")};
    CorrelationMatrixWindow missing(nullptr, nullptr);
    // The rho here is a string, so no number can be read from it. The answer still has its four
    // cells and counts as LIVE, and the unreadable coefficient is held as NaN, which keeps it
    // apart from a true zero.
    missing.onFetched(answer(two, 4, [](int, int) { return QJsonObject{{QStringLiteral("rho"), QStringLiteral("x")}}; }));
    ASSERT_EQ(missing.statusText(), QStringLiteral("LIVE"));
    EXPECT_TRUE(std::isnan(missing.coefficients()[1][0]));
    CorrelationMatrixWindow zero(nullptr, nullptr);
    zero.onFetched(answer(two, 4, [](int, int) { return rhoCell(0.0, 2); }));

    // Cells of 236 px on a 540 x 540 panel: row 1, column 0 sits at (11, 49 + 236).
    const QRect cell(11, 49 + 236, 234, 234);
    // Counts the light pixels in one cell, taking lightness above 50 as text on the darker cell
    // ground. QRect's bottom and right are the last pixels inside the rectangle, hence the
    // inclusive loops. The cell size is the smaller of (540 - 22 - 45) / 2 = 236 and (540 - 20) /
    // 2 = 260, and the rectangle leaves out one pixel on each side.
    const auto textPixels = [&](CorrelationMatrixWindow& w) {
        w.resize(540, 540);
        const QImage image = w.grab().toImage();
        int ink = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                ink += image.pixelColor(x, y).lightness() > 50 ? 1 : 0;
        return ink;
    };
    // Both windows go through the same size and the same cell, so the difference in ink comes from
    // the text drawn and the cell's own shade.
    const int dash = textPixels(missing);
    const int digits = textPixels(zero);
    EXPECT_GT(dash, 0);
    // Five characters must leave clearly more ink than one dash. A missing value drawn as zero
    // would give near equal counts and fail here.
    EXPECT_GT(digits, dash + 10) << "\"+0.00\" against \"—\"";
}

TEST_F(CorrelationMatrixTest, CellTextFollowsTheNoiseBand)
{
    const QStringList four{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};
    // Row 1: -0.05 muted; row 2: 0.5 bright; row 3: 0.75 bright (bold); all with 100 observations.
    const std::vector<double> values{0, -0.05, 0.5, 0.75};
    CorrelationMatrixWindow window(nullptr, nullptr);
    // Taking the larger index makes the matrix symmetric, and in column 0 it is the row number
    // itself. The cell at row 3, column 0 therefore holds 0.75, the value listed for row 3.
    window.onFetched(answer(four, 16, [&](int i, int j) { return rhoCell(i == j ? 1 : values[std::size_t(std::max(i, j))]); }));
    window.resize(540, 540);
    const QImage image = window.grab().toImage();
    // This repeats the panel's cell size: the smaller of 473 / 4 = 118 and 520 / 4 = 130, so 118
    // px. A change to the panel's margins has to be made here too, or the rectangles below miss
    // their cells.
    const int cell = std::min((540 - 22 - 45) / 4, (540 - 20) / 4);
    // The cell in column 0 of the given row, one pixel in from each edge so that neighbouring
    // cells are not counted. Row 2 starts at y = 49 + 2 * 118 = 285.
    const auto at = [&](int row) { return QRect(11, 49 + row * cell, cell - 2, cell - 2); };
    const QColor bright = uiPalette().textPrimary;
    // The muted text must leave no pixel near the primary text colour, so the expected count is
    // exactly zero.
    EXPECT_EQ(testing_support::countNear(image, at(1), bright), 0) << "inside the band";
    const int normal = testing_support::countNear(image, at(2), bright);
    const int bold = testing_support::countNear(image, at(3), bright);
    EXPECT_GT(normal, 10);
    // Both texts have the same number of characters, so the heavier weight is what should raise
    // the count from row 2 to row 3.
    EXPECT_GT(bold, normal) << "bold beyond 0.7";
}

TEST_F(CorrelationMatrixTest, AClickOnTheLowerTriangleSetsTheRowSymbol)
{
    const QStringList three{QStringLiteral("ES"), QStringLiteral("NQ"), QStringLiteral("GC")};
    // The bus is declared before the window that holds a pointer to it, so it is destroyed after
    // the window.
    SymbolBus bus;
    CorrelationMatrixWindow window(nullptr, &bus);
    window.onFetched(answer(three, 9, [](int, int) { return rhoCell(0.4); }));
    window.resize(540, 540);
    window.grab();
    // With three symbols the cells are the smaller of 473 / 3 = 157 and 520 / 3 = 173, so 157 px.
    const int cell = std::min((540 - 22 - 45) / 3, (540 - 20) / 3);
    // Returns the bus symbol after the click. A click that is ignored therefore returns whatever
    // an earlier click has set.
    const auto click = [&](int x, int y, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(&window, button, {}, QPoint(x, y));
        return bus.symbol();
    };
    // The first three clicks expect an empty symbol and must stay ahead of the first click that
    // sets one. This one lands at (329, 53), in row 0 and column 2.
    EXPECT_EQ(click(10 + 2 * cell + 5, 48 + 5), QString()) << "above the diagonal";
    EXPECT_EQ(click(5, 48 + 5), QString()) << "left of the grid";
    // The right button is tried on the very cell that the next line clicks with the left button,
    // so only the button can explain the different outcome.
    EXPECT_EQ(click(10 + 5, 48 + 2 * cell + 5, Qt::RightButton), QString());
    EXPECT_EQ(click(10 + 5, 48 + 2 * cell + 5), QStringLiteral("GC"));
    EXPECT_EQ(click(10 + cell + 5, 48 + cell + 5), QStringLiteral("NQ")) << "the diagonal";
    // At y = 48 + 471 + 5 = 524 there is no fourth row. The NQ is left over from the click before.
    EXPECT_EQ(click(10 + 5, 48 + 3 * cell + 5), QStringLiteral("NQ")) << "beyond the shown rows";
}

TEST_F(CorrelationMatrixTest, ASmallPanelShowsFewerSymbolsOrNone)
{
    QStringList many;
    for (int i = 0; i < 60; ++i)
        many << QStringLiteral("S%1").arg(i);
    CorrelationMatrixWindow window(nullptr, nullptr);
    // 3600 cells are the full 60 x 60, so the answer is well formed and the panel's size alone
    // limits what is shown.
    window.onFetched(answer(many, 3600, [](int, int) { return rhoCell(0.1); }));
    window.resize(540, 540);
    window.grab();
    // By the size formula of the tests above, 52 symbols get 473 / 52 = 9 px cells, while 53 would
    // drop to 8 px.
    EXPECT_EQ(window.shownSymbols(), 52);
    EXPECT_EQ(window.footerCaption(), QStringLiteral("showing 52 of 60 symbols - panel is too narrow for the rest"));

    // One symbol with one cell is a complete answer, yet it has no pair to show.
    window.onFetched(answer({QStringLiteral("ES")}, 1, [](int, int) { return rhoCell(1); }));
    window.grab();
    EXPECT_EQ(window.shownSymbols(), 0) << "one symbol: the matrix is hidden";
}

// The footer's three captions read in the language shown, figures and pairs filled in.
TEST_F(CorrelationMatrixTest, TheFooterCaptionsReadInTheLanguageShown)
{
    // The language outlives the window, so the guard sets English again however the test is left,
    // and tests that run later find their English texts.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* summary;
        const char* hint;
        const char* narrow;
    } cases[] = {
        {"de", "Ø|rho| 0.42 - am engsten ES+NQ +0.91 - gegenläufig ES+GC -0.35 - gedämpft = im Rauschband",
         "Zelle anklicken setzt das Zeilensymbol - fett |rho| > 0.7",
         "zeige 52 von 60 Symbolen - Panel zu schmal für den Rest"},
        {"ja", "平均|rho| 0.42 - 最も連動 ES+NQ +0.91 - 逆相関 ES+GC -0.35 - 淡色 = ノイズ帯内",
         "セルをクリックで行の銘柄を設定 - 太字 |rho| > 0.7", "60 銘柄中 52 銘柄を表示 - 残りはパネルが狭く表示不可"},
        {"ar", "متوسط|rho| 0.42 - الأشد ارتباطًا ES+NQ +0.91 - العكسي ES+GC -0.35 - الباهت = داخل نطاق الضجيج",
         "انقر خلية لتعيين رمز الصف - عريض |rho| > 0.7", "عرض 52 من 60 رمزًا - اللوحة أضيق من أن تعرض الباقي"},
    };
    const QStringList three{QStringLiteral("ES"), QStringLiteral("NQ"), QStringLiteral("GC")};
    // These fields fill the first caption: the average, then the closest pair with its signed
    // figure, then the most opposed pair.
    const QJsonObject summary{{"avg_abs_rho", 0.42},         {"strongest_pos_a", "ES"}, {"strongest_pos_b", "NQ"},
                              {"strongest_pos_rho", 0.91},   {"strongest_neg_a", "ES"}, {"strongest_neg_b", "GC"},
                              {"strongest_neg_rho", -0.35}};
    QStringList many;
    for (int i = 0; i < 60; ++i)
        many << QStringLiteral("S%1").arg(i);
    // Each language gets a fresh window, which passes through the three captions in turn: with a
    // summary, without one, and with more symbols than fit.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        CorrelationMatrixWindow window(nullptr, nullptr);
        window.resize(640, 640);
        window.onFetched(answer(three, 9, [](int, int) { return rhoCell(0.5); }, summary));
        window.grab();
        EXPECT_EQ(window.footerCaption(), QString::fromUtf8(c.summary));
        // The same matrix with an empty summary has no figures to report, so the footer falls back
        // to the hint about clicking.
        window.onFetched(answer(three, 9, [](int, int) { return rhoCell(0.5); }));
        window.grab();
        EXPECT_EQ(window.footerCaption(), QString::fromUtf8(c.hint));
        window.resize(540, 540);
        // This answer has no summary either, so it also shows that the notice about hidden symbols
        // goes ahead of the click hint.
        window.onFetched(answer(many, 3600, [](int, int) { return rhoCell(0.1); }));
        window.grab();
        EXPECT_EQ(window.footerCaption(), QString::fromUtf8(c.narrow));
    }
}

} // namespace
} // namespace veltrane
