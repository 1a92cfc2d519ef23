// The FX matrix and currency strength panels against the backend stand-in over a real socket:
// when they ask, how they read the fx-matrix answer, their change flash and what they paint.
#include "panels/sectors/CurrencyStrengthWindow.h"
#include "panels/sectors/FxMatrixWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "ui/UiPalette.h"

#include "PaintRecording.h"
#include "SectorsTestSupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <type_traits>

namespace veltrane {
namespace {

using testing_support::PaintRecord;
using testing_support::RecordingDevice;

// Both panels ask this one route, so a queued reply or a request count under it applies to
// whichever panel the test has made.
const QString kMatrixRoute = QStringLiteral("/api/panels/fx-matrix");

// An n x n matrix of the first n codes; cell (r, c) = moves[r] - moves[c], the diagonal null.
QJsonObject matrixAnswer(const std::vector<double>& moves, bool withStrengths = true, int extraCells = 0)
{
    // The loops index this array by position, so moves may hold at most ten values.
    static const char* codes[] = {"USD", "EUR", "GBP", "JPY", "CHF", "AUD", "CAD", "NZD", "SEK", "NOK"};
    QJsonArray cells;
    QJsonArray strengths;
    const int n = static_cast<int>(moves.size());
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            QJsonObject cell{{"base", codes[r]}, {"quote", codes[c]}};
            // Cells go out row by row, so cell (r, c) sits at index r * n + c. With moves 0.6,
            // 0.0, -0.6 the USD/GBP cell at index 2 is 0.6 + 0.6 = 1.2 and its mirror at index 6
            // is -1.2.
            cell.insert("change_pct", r == c ? QJsonValue(QJsonValue::Null) : QJsonValue(moves[r] - moves[c]));
            cells.append(cell);
        }
        // Ranks run against the list order: of three codes USD gets 3 and GBP gets 1, whatever
        // their moves. A panel that sorted by strength or kept the list order would therefore
        // paint a different ranking.
        strengths.append(QJsonObject{{"currency", codes[r]}, {"strength", moves[r]}, {"rank", n - r}});
    }
    // Eight moves give 64 cells; one extra makes 65, which is no longer a square number.
    for (int i = 0; i < extraCells; ++i)
        cells.append(QJsonObject{{"base", "USD"}, {"quote", "USD"}, {"change_pct", 0.1}});
    // Without strengths the key stays and holds an empty array, while the cells are still
    // complete.
    return {{"cells", cells}, {"strengths", withStrengths ? strengths : QJsonArray{}}, {"window_label", "1D"},
            {"as_of_ms", 1.7e12}};
}

// Renders the panel at its current size within the call, so the record shows the state at that
// moment. The panel need not be visible for this.
template <class Panel>
PaintRecord paintOf(Panel& panel)
{
    RecordingDevice device(panel.size());
    panel.render(&device);
    return device.record();
}

class FxPanelTest : public testing_support::StandinPanelFixture {
protected:
    void TearDown() override
    {
        // The panels own their fetchers as child objects, so both go before the base fixture tears
        // down.
        matrix.reset();
        strength.reset();
        StandinPanelFixture::TearDown();
    }

    // Runs one full exchange: queue the reply, make the panel ask, wait for the outcome. A hidden
    // matrix asks by being shown; on later calls it is already visible and is refreshed instead. A
    // failed assertion in here ends only this helper, and the calling test runs on.
    template <class Panel>
    void answerOn(Panel& panel, const standin::HttpReply& reply)
    {
        auto* fetcher = panel.template findChild<PanelDataFetcher*>();
        ASSERT_NE(fetcher, nullptr);
        // The spies start empty and are attached before the panel asks, so they count just the
        // outcome of this exchange and cannot miss it.
        QSignalSpy answers(fetcher, &PanelDataFetcher::fetched);
        QSignalSpy failures(fetcher, &PanelDataFetcher::failed);
        backend->queueReply(kMatrixRoute, reply);
        // The matrix asks when it is shown; the strength panel asks whether shown or not.
        if (!panel.isVisible() && std::is_same_v<Panel, FxMatrixWindow>)
            panel.show();
        else
            panel.refresh();
        // Either signal ends the wait, which lets the same helper serve good answers and failures.
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() + failures.size() > 0; }, 5000));
    }

    // A second call destroys the earlier panel, so references to that one must not be used again.
    // The pixel position in the heat cell test depends on this width of 720.
    FxMatrixWindow& makeMatrix()
    {
        matrix = std::make_unique<FxMatrixWindow>(nullptr);
        matrix->resize(720, 440);
        return *matrix;
    }
    // Making this panel already starts a request, so a test that wants a particular first answer
    // must queue it before calling this.
    CurrencyStrengthWindow& makeStrength()
    {
        strength = std::make_unique<CurrencyStrengthWindow>(nullptr);
        strength->resize(420, 360);
        return *strength;
    }

    std::unique_ptr<FxMatrixWindow> matrix;
    std::unique_ptr<CurrencyStrengthWindow> strength;
};

TEST_F(FxPanelTest, MatrixAsksOnlyWhenShown)
{
    FxMatrixWindow& panel = makeMatrix();
    EXPECT_EQ(panel.statusText(), QStringLiteral("Connecting…"));
    EXPECT_EQ(panel.refreshTimer()->interval(), 60000);
    // The timeout is fired by name to avoid a minute of waiting; a tick on a hidden panel must not
    // send a request.
    QMetaObject::invokeMethod(panel.refreshTimer(), "timeout");
    QTest::qWait(0);
    EXPECT_EQ(requestCount(kMatrixRoute), 0);
    panel.show();
    ASSERT_TRUE(waitForRequests(kMatrixRoute, 1));
}

TEST_F(FxPanelTest, MatrixReadsOnlyASquareCellCount)
{
    struct Case {
        const char* name;
        int extraCells;
        std::size_t labels;
    };
    for (const Case& c : {Case{"64 cells", 0, 8}, Case{"65 cells", 1, 0}}) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh panel, so labels read from the 64 cells cannot linger into the 65
        // cell case.
        FxMatrixWindow& panel = makeMatrix();
        answerOn(panel, standin::HttpReply::json(200, matrixAnswer({0.4, 0.1, -0.2, 0.3, 0.0, -0.5, 0.2, 0.1}, true,
                                                                   c.extraCells)));
        EXPECT_EQ(panel.labels().size(), c.labels);
        // The status is LIVE in both cases: a cell count that is not square empties the labels but
        // does not count as a failure.
        EXPECT_EQ(panel.statusText(), QStringLiteral("LIVE"));
        const PaintRecord record = paintOf(panel);
        EXPECT_EQ(record.has(QStringLiteral("Awaiting FX data...")), c.labels == 0);
        // USD is first of eight, so its rank is 8 - 0 = 8.
        EXPECT_EQ(record.has(QStringLiteral("8 USD")), c.labels != 0);
    }
}

TEST_F(FxPanelTest, MatrixPaintsHeatCellsScaleAndRanking)
{
    FxMatrixWindow& panel = makeMatrix();
    QJsonObject body = matrixAnswer({0.6, 0.0, -0.6});
    QJsonArray cells = body.value("cells").toArray();
    // Index 1 is row 0, column 1: USD/EUR, which was 0.6 until its change is removed.
    QJsonObject noChange = cells.at(1).toObject();
    noChange.remove("change_pct");  // absent reads 0, not "no value"
    cells.replace(1, noChange);
    // Qt's JSON containers are values, so the edited cell goes back into the array and the array
    // back into the body; otherwise the answer would still carry 0.6.
    body.insert("cells", cells);
    answerOn(panel, standin::HttpReply::json(200, body));

    ASSERT_EQ(panel.labels(), (std::vector<QString>{"USD", "EUR", "GBP"}));
    // The null on the diagonal reads as NaN, which equals nothing, itself included, hence isnan.
    EXPECT_TRUE(std::isnan(panel.values()[0]));
    EXPECT_DOUBLE_EQ(panel.values()[1], 0.0);
    // The full scale is the largest change by size, here USD/GBP with 1.2.
    EXPECT_DOUBLE_EQ(panel.fullScale(), 1.2);
    const PaintRecord record = paintOf(panel);
    EXPECT_TRUE(record.has(QStringLiteral("+1.20")));
    EXPECT_TRUE(record.has(QStringLiteral("-1.20")));
    // Among the cells just USD/EUR can give this text, as the others off the diagonal are 0.6 or
    // 1.2 in size.
    EXPECT_TRUE(record.has(QStringLiteral("+0.00")));
    EXPECT_TRUE(record.hasContaining(QStringLiteral("heat +/-1.20% full-scale")));
    EXPECT_TRUE(record.has(QStringLiteral("FX MATRIX - G8 CROSS STRENGTH  -  1D")));
    // Rank 1 (GBP carries rank 1 in the answer) comes first.
    const auto* first = record.find(QStringLiteral("1 GBP"));
    const auto* last = record.find(QStringLiteral("3 USD"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_LT(first->at.x(), last->at.x());

    // The USD/GBP cell (row 0, column 2) is at the top of the heat scale.
    const QImage image = panel.grab().toImage();
    // Integer division gives 650 / 3 = 216, so the sampled pixel is x = 60 + 432 + 5 = 497, y =
    // 63, five pixels inside the cell's corner.
    const int cellWidth = (720 - 70) / 3;
    const QColor cell = image.pixelColor(60 + 2 * cellWidth + 5, 41 + 17 + 5);
    EXPECT_EQ(cell, QColor(22, 50, 94));
}

TEST_F(FxPanelTest, MatrixFlashesOnlyRealMoves)
{
    FxMatrixWindow& panel = makeMatrix();
    answerOn(panel, standin::HttpReply::json(200, matrixAnswer({0.5, 0.0})));
    // The first answer has no earlier value to differ from, so nothing flashes.
    EXPECT_EQ(panel.flashEndMs(1), 0);
    EXPECT_FALSE(panel.flashTimer()->isActive());

    // A change of 0.0000005 is too small to count as a move.
    answerOn(panel, standin::HttpReply::json(200, matrixAnswer({0.5000005, 0.0})));
    EXPECT_EQ(panel.flashEndMs(1), 0);

    // USD/EUR (index 1) falls from 0.5 to 0.2, while its mirror EUR/USD (index 2) rises from -0.5
    // to -0.2, so the two flash in opposite directions.
    answerOn(panel, standin::HttpReply::json(200, matrixAnswer({0.2, 0.0})));
    EXPECT_GT(panel.flashEndMs(1), 0);
    EXPECT_EQ(panel.flashDirection(1), -1);
    EXPECT_EQ(panel.flashDirection(2), 1);
    EXPECT_TRUE(panel.flashTimer()->isActive());
    // The timer stops by itself once the flash has run out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel.flashTimer()->isActive(); }, 2000));
}

TEST_F(FxPanelTest, MatrixFailuresKeepTheMatrix)
{
    FxMatrixWindow& panel = makeMatrix();
    // Cells without strengths still fill the labels, yet the status says NO DATA.
    answerOn(panel, standin::HttpReply::json(200, matrixAnswer({0.5, 0.0}, false)));
    EXPECT_EQ(panel.statusText(), QStringLiteral("NO DATA"));
    answerOn(panel, standin::HttpReply::error(404, QStringLiteral("gone")));
    EXPECT_TRUE(panel.statusText().startsWith(QStringLiteral("OFFLINE — "))) << panel.statusText().toStdString();
    EXPECT_EQ(panel.labels().size(), 2u);

    answerOn(panel, standin::HttpReply::json(200, matrixAnswer({0.5, 0.0})));
    // This is valid JSON, but an array where an object is expected, and it is reported like
    // unreadable text.
    answerOn(panel, testing_support::rawJsonReply("[1,2]"));
    EXPECT_EQ(panel.statusText(), QStringLiteral("STALE — bad json"));
    EXPECT_EQ(paintOf(panel).find(QStringLiteral("STALE"))->pen, uiPalette().statusWarn);
}

TEST_F(FxPanelTest, StrengthScoresAreScaledMeansOfNumericCells)
{
    // Means 0.5, -0.25 and 0.1; text, null and missing changes do not count; quote-only codes are not listed.
    const QJsonObject root{
        {"cells", QJsonArray{QJsonObject{{"base", "AAA"}, {"change_pct", 0.5}},
                             QJsonObject{{"base", "BBB"}, {"change_pct", -0.25}},
                             QJsonObject{{"base", "BBB"}, {"change_pct", "9"}},
                             QJsonObject{{"base", "CCC"}, {"change_pct", 0.0}},
                             QJsonObject{{"base", "CCC"}, {"change_pct", 0.2}},
                             QJsonObject{{"base", "DDD"}, {"change_pct", QJsonValue::Null}},
                             QJsonObject{{"quote", "EEE"}, {"change_pct", 1.0}}}}};
    // The largest mean by size, 0.5, becomes 100: CCC has (0.0 + 0.2) / 2 = 0.1 and scores 20, BBB
    // scores -50. The result runs from highest to lowest, so CCC passes BBB.
    const auto scores = CurrencyStrengthWindow::scoresOf(root);
    ASSERT_EQ(scores.size(), 3u);
    EXPECT_EQ(scores[0].currency, QStringLiteral("AAA"));
    EXPECT_DOUBLE_EQ(scores[0].score, 100.0);
    EXPECT_EQ(scores[1].currency, QStringLiteral("CCC"));
    EXPECT_DOUBLE_EQ(scores[1].score, 20.0);
    EXPECT_EQ(scores[2].currency, QStringLiteral("BBB"));
    EXPECT_DOUBLE_EQ(scores[2].score, -50.0);

    // With all means 0 there is no largest size to divide by, and the scores must stay 0. YYY
    // leads the tie although ZZZ was answered first.
    const auto zeros = CurrencyStrengthWindow::scoresOf(
        {{"cells", QJsonArray{QJsonObject{{"base", "ZZZ"}, {"change_pct", 0}},
                              QJsonObject{{"base", "YYY"}, {"change_pct", 0}}}}});
    ASSERT_EQ(zeros.size(), 2u);
    EXPECT_EQ(zeros[0].currency, QStringLiteral("YYY"));
    EXPECT_DOUBLE_EQ(zeros[0].score, 0.0);
}

TEST_F(FxPanelTest, StrengthAsksAtOnceAndPaintsThePair)
{
    backend->queueReply(kMatrixRoute, standin::HttpReply::json(200, matrixAnswer({0.6, 0.1, -0.3})));
    CurrencyStrengthWindow& panel = makeStrength();
    ASSERT_TRUE(waitForRequests(kMatrixRoute, 1));
    // A request seen by the backend is not yet an answer read by the panel, so the scores are
    // waited for as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.scores().empty(); }, 5000));
    EXPECT_EQ(panel.dataTimeMs(), 1700000000000);
    const PaintRecord record = paintOf(panel);
    EXPECT_TRUE(record.has(QStringLiteral("CURRENCY STRENGTH - 1D")));
    // The cell means are USD 0.7, EUR -0.05 and GBP -0.65, so the pair joins the top and the
    // bottom code.
    EXPECT_TRUE(record.has(QStringLiteral("strongest pair USD/GBP  (long USD / short GBP)")));
    const auto* top = record.find(QStringLiteral("+100"));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->pen, uiPalette().positive);

    // USD and EUR swap their moves: EUR's mean climbs from -0.05 to 0.7 and USD's drops the other
    // way.
    answerOn(panel, standin::HttpReply::json(200, matrixAnswer({0.1, 0.6, -0.3})));
    EXPECT_GT(panel.flashEndMs(QStringLiteral("EUR")), 0);
    EXPECT_EQ(panel.flashDirection(QStringLiteral("EUR")), 1);
    EXPECT_EQ(panel.flashDirection(QStringLiteral("USD")), -1);

    answerOn(panel, standin::HttpReply::error(404, QStringLiteral("gone")));
    EXPECT_FALSE(panel.lastFailure().isEmpty());
    // A failure keeps the old scores, which are then painted with a STALE mark.
    EXPECT_EQ(panel.scores().size(), 3u);
    EXPECT_TRUE(paintOf(panel).has(QStringLiteral("STALE")));
}

TEST_F(FxPanelTest, StrengthWithoutScoresNamesTheFailure)
{
    backend->queueReply(kMatrixRoute, testing_support::rawJsonReply("not json"));
    CurrencyStrengthWindow& panel = makeStrength();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.lastFailure().isEmpty(); }, 5000));
    EXPECT_EQ(panel.lastFailure(), QStringLiteral("bad json"));
    // With no earlier scores to fall back on, the reason itself appears in the empty panel.
    EXPECT_TRUE(paintOf(panel).has(QStringLiteral("No FX feed - bad json")));
}

} // namespace
} // namespace veltrane
