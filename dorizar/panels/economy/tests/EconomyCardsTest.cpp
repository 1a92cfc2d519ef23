// The labour-turnover, consumer, industrial, business, petroleum-demand and confidence cards:
// each against the backend stand-in over a real socket, and the rules of what each draws.
#include "marketdata/PanelDataFetcher.h"
#include "panels/economy/BusinessPulseWindow.h"
#include "panels/economy/ConfidenceHeatmapWindow.h"
#include "panels/economy/ConsumerPulseWindow.h"
#include "panels/economy/IndustrialProductionWindow.h"
#include "panels/economy/JoltsWindow.h"
#include "panels/economy/ProductSuppliedWindow.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "BackendStandin.h"
#include "StandinOnLoopback.h"
#include "LogTestSupport.h"
#include "PaintRecording.h"
#include "TranslationMissRun.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>

namespace veltrane {
namespace {

using testing_support::PaintRecord;
using testing_support::ScopedEnv;

QByteArray cardBody(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

template <class Panel>
PaintRecord cardPaint(Panel& panel, QSize size = QSize(720, 320))
{
    return testing_support::paintOf(panel, size);
}

QColor penOf(const PaintRecord& record, const QString& text)
{
    const testing_support::PaintedText* drawn = record.find(text);
    return drawn ? drawn->pen : QColor();
}

class EconomyCardsTest : public ::testing::Test {
protected:
    EconomyCardsTest() { testing_support::panelTestApp(); }
};

// Built as the shell builds it, the card fetches its own path from the stand-in at
// construction and shows its figures.
template <class Panel>
void expectLiveAgainstStandIn(const char* title)
{
    Panel panel(nullptr);
    auto* fetcher = panel.template findChild<PanelDataFetcher*>();
    ASSERT_NE(fetcher, nullptr) << title;
    QSignalSpy answers(fetcher, &PanelDataFetcher::fetched);
    QSignalSpy failures(fetcher, &PanelDataFetcher::failed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() + failures.size() > 0; }, 5000)) << title;
    ASSERT_EQ(failures.size(), 0) << title;
    EXPECT_TRUE(panel.frame().hasData) << title;
    const PaintRecord record = cardPaint(panel, QSize(400, 420));
    EXPECT_TRUE(record.has(QString::fromLatin1(title))) << title;
    EXPECT_TRUE(record.hasContaining(QStringLiteral("LIVE"))) << title << ": " << record.joined().toStdString();
    EXPECT_FALSE(record.hasContaining(QStringLiteral("Awaiting"))) << title;
}

TEST_F(EconomyCardsTest, EveryCardGoesLiveAgainstTheStandIn)
{
    testing_support::StandinOnLoopback backend;
    ASSERT_TRUE(backend.startStandin());
    expectLiveAgainstStandIn<JoltsWindow>("LABOR TURNOVER");
    expectLiveAgainstStandIn<ConsumerPulseWindow>("CONSUMER PULSE");
    expectLiveAgainstStandIn<IndustrialProductionWindow>("INDUSTRIAL PRODUCTION");
    expectLiveAgainstStandIn<BusinessPulseWindow>("BUSINESS PULSE");
    expectLiveAgainstStandIn<ProductSuppliedWindow>("PETROLEUM DEMAND");
    expectLiveAgainstStandIn<ConfidenceHeatmapWindow>("CONFIDENCE");
}

QJsonObject joltsAnswer()
{
    return {{"vu_ratio", QJsonObject{{"value", 1.0}, {"mom", 0.0}}},
            {"openings", QJsonObject{{"value", 7744}, {"mom", 120}}},
            {"hires", QJsonObject{{"mom", -35}}},
            {"quits", QJsonObject{{"value", 3300}}},
            {"layoffs", QJsonObject{{"value", 1650}, {"mom", 15}}},
            {"vu_spark", QJsonArray{1.2, 1.1, 1.05, 1.0}},
            {"as_of", "2025-01"},
            {"data_state", "live"}};
}

TEST_F(EconomyCardsTest, JoltsTableColoursLayoffsTheOtherWayRound)
{
    const UiPalette& palette = uiPalette();
    JoltsWindow panel(nullptr);
    panel.onFetched(cardBody(joltsAnswer()));
    const PaintRecord record = cardPaint(panel);
    EXPECT_EQ(penOf(record, "1.00"), palette.positive) << "a ratio of exactly 1 is tight";
    EXPECT_EQ(penOf(record, "+0.00 MoM"), palette.positive);
    EXPECT_TRUE(record.has("7.74M"));
    EXPECT_EQ(penOf(record, "+120K"), palette.positive);
    EXPECT_EQ(penOf(record, "-35K"), palette.negative);
    EXPECT_EQ(penOf(record, "+15K"), palette.negative) << "more layoffs is worse";
    EXPECT_EQ(record.count("—"), 2) << "hires without a value, quits without a change";
    EXPECT_TRUE(record.has("V/U RATIO · LAST 4 MONTHS"));
    EXPECT_TRUE(record.has("monthly · V/U > 1 tight (blue) / < 1 slack (red) · as of 2025-01"));
    EXPECT_FALSE(panel.chartRect().isNull());
    EXPECT_EQ(panel.chartRect().top(), 192);
}

// The chart band comes translated with its count filled in; drawn as it is, the filled-in
// text is never looked up again (a miss of it would be one per count).
TEST_F(EconomyCardsTest, AGermanChartBandIsNotLookedUpAgainOnceFilledIn)
{
    const testing_support::TranslationMissRun german("de");
    const QJsonObject demand{{"total", QJsonObject{{"value", 20345}, {"wow", -412}}},
                             {"total_spark", QJsonArray{20000, 20100, 20200, 20345}},
                             {"data_state", "live"}};
    JoltsWindow jolts(nullptr);
    jolts.onFetched(cardBody(joltsAnswer()));
    ProductSuppliedWindow petroleum(nullptr);
    petroleum.onFetched(cardBody(demand));
    struct Case {
        const char* name;
        std::function<PaintRecord()> paint;
        const char* band;
    };
    const Case cases[] = {
        {"labour turnover", [&] { return cardPaint(jolts); }, "V/U-QUOTE · LETZTE 4 MONATE"},
        {"petroleum demand", [&] { return cardPaint(petroleum); }, "GESAMTNACHFRAGE · LETZTE 4 WOCHEN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PaintRecord record = c.paint();
        EXPECT_TRUE(record.has(c.band)) << record.joined().toStdString();
    }
    for (const QString& miss : german.misses())
        EXPECT_FALSE(miss.contains(QStringLiteral(" 4 "))) << miss.toStdString();
}

TEST_F(EconomyCardsTest, JoltsWithoutALiveRatioWaitsAndWithoutAnAnswerIsOffline)
{
    JoltsWindow panel(nullptr);
    panel.onFetchFailed(QStringLiteral("Connection refused"));
    EXPECT_TRUE(cardPaint(panel).has("Couldn't reach the labor-turnover feed"));
    for (const char* state : {"partial", "LIVE", ""}) {
        QJsonObject answer = joltsAnswer();
        answer.insert("data_state", state);
        panel.onFetched(cardBody(answer));
        EXPECT_EQ(panel.frame().status, QStringLiteral("NO DATA")) << state;
        const PaintRecord record = cardPaint(panel);
        EXPECT_TRUE(record.has("Awaiting JOLTS data…")) << state;
        EXPECT_EQ(penOf(record, "NO DATA"), uiPalette().textMuted);
    }
    QJsonObject noRatio = joltsAnswer();
    noRatio.insert("vu_ratio", QJsonObject{{"value", "1.2"}});
    panel.onFetched(cardBody(noRatio));
    EXPECT_FALSE(panel.frame().hasData);
    panel.onFetched(cardBody(joltsAnswer()));
    panel.onFetchFailed(QStringLiteral("timeout"));
    EXPECT_EQ(panel.frame().status, QStringLiteral("STALE"));
    EXPECT_TRUE(cardPaint(panel).has("STALE")) << "the card keeps its figures under the stale pill";
    panel.onFetched("{}");
    EXPECT_EQ(panel.frame().errorText, QStringLiteral("bad json"));
}

TEST_F(EconomyCardsTest, HoverPicksTheMonthUnderThePointerAndLeaveClearsIt)
{
    JoltsWindow panel(nullptr);
    panel.resize(380, 320);
    panel.onFetched(cardBody(joltsAnswer()));
    cardPaint(panel);
    const QRect chart = panel.chartRect();
    const auto move = [&](QPointF at) {
        QMouseEvent event(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&panel, &event);
        return panel.hoverIndex();
    };
    EXPECT_EQ(move(QPointF(chart.left() + 1, chart.top() - 2)), 0) << "2 px above the chart still counts";
    EXPECT_EQ(move(QPointF(chart.right() - 1, chart.center().y())), 3) << "right of the plot is the last month";
    EXPECT_EQ(move(QPointF(chart.left() + 3 + (chart.width() - 51) / 3.0, chart.center().y())), 1);
    EXPECT_EQ(move(QPointF(chart.left(), chart.top() - 10)), -1);
    move(QPointF(chart.center()));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&panel, &leave);
    EXPECT_EQ(panel.hoverIndex(), -1);
}

// The three figures under the headline are the frame's footnote cells: caption 6 px into its
// cell, value ending 8 px before the next, in a row of three equal cells from x 10.
TEST_F(EconomyCardsTest, StatRowsAreTheFramesFootnoteCells)
{
    const int width = 720;
    const int cell = (width - 20) / 3;
    struct Row {
        const char* name;
        std::function<PaintRecord()> paint;
        const char* captions[3];
        double captionPoints;
    };
    ConsumerPulseWindow consumer(nullptr);
    consumer.onFetched(cardBody({{"retail", QJsonObject{{"yoy_pct", 2.0}}},
                                 {"sentiment", QJsonObject{{"value", 70.0}}},
                                 {"saving_rate", 4.0},
                                 {"real_pce_yoy", 1.0},
                                 {"data_state", "live"}}));
    IndustrialProductionWindow industrial(nullptr);
    industrial.onFetched(cardBody({{"indpro", QJsonObject{{"yoy_pct", 1.0}}},
                                   {"cap_util", 79.0},
                                   {"mfg_yoy", 1.0},
                                   {"mining_yoy", 1.0},
                                   {"data_state", "live"}}));
    BusinessPulseWindow business(nullptr);
    business.onFetched(cardBody({{"sales_exp", QJsonObject{{"value", 3.0}}},
                                 {"emp_exp", QJsonObject{{"value", 1.0}}},
                                 {"sales_unc", QJsonObject{{"value", 3.5}}},
                                 {"emp_unc", QJsonObject{{"value", 2.5}}},
                                 {"data_state", "live"}}));
    const Row rows[] = {
        {"consumer", [&] { return cardPaint(consumer, QSize(width, 320)); }, {"SENTIMENT", "SAVING", "REAL PCE"}, 7.5},
        {"industrial", [&] { return cardPaint(industrial, QSize(width, 320)); }, {"CAP UTIL", "MFG", "MINING"}, 7.5},
        {"business", [&] { return cardPaint(business, QSize(width, 320)); }, {"EMPLOY EXP", "SALES UNC", "EMPLOY UNC"}, 7},
    };
    for (const Row& row : rows) {
        const PaintRecord record = row.paint();
        for (int column = 0; column < 3; ++column) {
            const QString caption = QString::fromLatin1(row.captions[column]);
            const int at = record.indexOf(caption);
            ASSERT_GE(at, 0) << row.name << " " << row.captions[column];
            const auto& drawn = record.texts[std::size_t(at)];
            EXPECT_NEAR(drawn.at.x(), 10 + column * cell + 6, 0.5) << row.name << " " << row.captions[column];
            EXPECT_DOUBLE_EQ(drawn.font.pointSizeF(), row.captionPoints) << row.name;
            const auto& value = record.texts[std::size_t(at) + 1];
            EXPECT_NEAR(value.right, 10 + (column + 1) * cell - 8, 1.0) << row.name << " " << row.captions[column];
            EXPECT_DOUBLE_EQ(value.font.pointSizeF(), 8.5) << row.name;
            EXPECT_EQ(value.font.weight(), QFont::Bold) << row.name;
        }
    }
}

TEST_F(EconomyCardsTest, ConsumerSentimentAndSavingThresholds)
{
    const UiPalette& palette = uiPalette();
    const struct {
        double sentiment;
        double saving;
        QColor sentimentColour;
        QColor savingColour;
    } cases[] = {{80.0, 3.5, palette.positive, palette.textPrimary},
                 {79.9, 3.4, palette.textPrimary, palette.negative},
                 {65.0, 5.0, palette.textPrimary, palette.textPrimary},
                 {64.9, 5.0, palette.negative, palette.textPrimary}};
    ConsumerPulseWindow panel(nullptr);
    for (const auto& c : cases) {
        panel.onFetched(cardBody({{"retail", QJsonObject{{"yoy_pct", -0.04}, {"mom_pct", 0.0}}},
                                  {"sentiment", QJsonObject{{"value", c.sentiment}}},
                                  {"saving_rate", c.saving},
                                  {"retail_yoy_spark", QJsonArray{-1.0, 0.5, 2.0}},
                                  {"as_of", "2025-01"},
                                  {"data_state", "live"}}));
        const PaintRecord record = cardPaint(panel);
        EXPECT_EQ(penOf(record, QString::asprintf("%.1f", c.sentiment)), c.sentimentColour) << c.sentiment;
        EXPECT_EQ(penOf(record, QString::asprintf("%.1f%%", c.saving)), c.savingColour) << c.saving;
        EXPECT_EQ(penOf(record, "-0.0%"), palette.negative);
        EXPECT_EQ(penOf(record, "+0.0% MoM"), palette.positive);
        EXPECT_TRUE(record.has("—")) << "no real PCE figure";
        EXPECT_TRUE(record.has("monthly · spending vs mood · as of 2025-01 · sentiment: red < 65 < blue 80+"));
        EXPECT_TRUE(record.has("RETAIL YoY · LAST 3 MONTHS"));
    }
    panel.onFetched(cardBody({{"retail", QJsonObject{{"yoy_pct", "2.0"}}}, {"data_state", "live"}}));
    EXPECT_TRUE(cardPaint(panel).has("Awaiting consumer-spending data…"));
}

TEST_F(EconomyCardsTest, IndustrialColoursCapacityAndTrendsAgainstThreeMonthsBefore)
{
    const UiPalette& palette = uiPalette();
    IndustrialProductionWindow panel(nullptr);
    const struct {
        double capUtil;
        QColor colour;
    } caps[] = {{81.0, palette.positive}, {80.9, palette.textPrimary}, {78.0, palette.textPrimary},
                {77.9, palette.accent}};
    for (const auto& c : caps) {
        panel.onFetched(cardBody({{"indpro", QJsonObject{{"yoy_pct", 0.0}}},
                                  {"cap_util", c.capUtil},
                                  {"mfg_yoy", -0.04},
                                  {"data_state", "live"}}));
        const PaintRecord record = cardPaint(panel);
        EXPECT_EQ(penOf(record, QString::asprintf("%.1f%%", c.capUtil)), c.colour) << c.capUtil;
        EXPECT_EQ(penOf(record, "-0.0%"), palette.negative);
        EXPECT_TRUE(record.has("monthly · output expanding/contracting · cap-util slack below ~78%"));
    }
    panel.onFetched(cardBody({{"indpro", QJsonObject{{"yoy_pct", 1.0}}}, {"as_of", "2025-01"}, {"data_state", "live"}}));
    EXPECT_TRUE(
        cardPaint(panel).has("monthly · output expanding/contracting · cap-util slack below ~78% · as of 2025-01"));
}

TEST_F(EconomyCardsTest, BusinessUncertaintyIsAmberAndChangesKeepTwoDecimals)
{
    const UiPalette& palette = uiPalette();
    BusinessPulseWindow panel(nullptr);
    panel.onFetched(cardBody({{"sales_exp", QJsonObject{{"value", 0.0}, {"mom", -0.004}}},
                              {"emp_exp", 2.0},
                              {"sales_unc", QJsonObject{{"value", 3.5}}},
                              {"data_state", "live"}}));
    const PaintRecord record = cardPaint(panel);
    EXPECT_EQ(penOf(record, "+0.0%"), palette.positive);
    EXPECT_EQ(penOf(record, "-0.00 MoM"), palette.negative);
    EXPECT_EQ(penOf(record, "3.5"), palette.accent);
    int dashes = 0;
    for (const auto& text : record.texts) {
        if (text.text == QStringLiteral("—")) {
            ++dashes;
            EXPECT_TRUE(text.pen == palette.textPrimary || text.pen == palette.accent);
        }
    }
    EXPECT_EQ(dashes, 2) << "employment given as a plain number, and no employment uncertainty";
    panel.onFetched(cardBody({{"sales_exp", QJsonObject{{"value", 1.0}, {"mom", 0.1}}}, {"data_state", "live"}}));
    EXPECT_EQ(penOf(cardPaint(panel), "+0.10 MoM"), palette.positive);
}

// A card's change figure is filled at run time and reads, with its period, in the language shown.
TEST_F(EconomyCardsTest, TheChangeFiguresReadInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* monthly;
        const char* weekly;
    } cases[] = {
        {"de", "+0.00 M/M", "-0.41 ggü. Vorwoche"},
        {"ja", "前月比 +0.00", "前週比 -0.41"},
        {"ar", "0.00 شهريًا", "0.41 أسبوعيًا"},  // the sign runs apart, after the figure
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        JoltsWindow jolts(nullptr);
        jolts.onFetched(cardBody(joltsAnswer()));
        ProductSuppliedWindow supplied(nullptr);
        supplied.onFetched(cardBody({{"total", QJsonObject{{"value", 20345}, {"wow", -412}}}, {"data_state", "live"}}));
        for (const auto& [record, figure] : {std::pair{cardPaint(jolts), c.monthly}, std::pair{cardPaint(supplied), c.weekly}}) {
            QString all;
            for (const auto& item : record.texts)
                all += item.text;
            // Texts are painted in runs of one script or one word each: each word is painted.
            for (const QString& word : QString::fromUtf8(figure).split(u' '))
                EXPECT_TRUE(all.contains(word)) << figure;
            EXPECT_FALSE(all.contains(QStringLiteral("MoM")) || all.contains(QStringLiteral("WoW"))) << figure;
        }
    }
}

// The spy on a card's fetcher, made at once: the card fetches from its construction on.
template <class Panel>
std::unique_ptr<QSignalSpy> cardAnswers(Panel& panel)
{
    return std::make_unique<QSignalSpy>(panel.template findChild<PanelDataFetcher*>(), &PanelDataFetcher::fetched);
}

// Against the stand-in: the turnover chart's strips and legend, and the petroleum card's
// four-week line, which the stand-in always sends.
TEST_F(EconomyCardsTest, TheChartStripsAndTheFourWeekLineReadInTheLanguageShown)
{
    testing_support::StandinOnLoopback backend;
    ASSERT_TRUE(backend.startStandin());
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* turnover;
        const char* petroleum;
    } cases[] = {
        {"de", "ggü. Ø M/M GD", "Wo. Kerosin Schweröl"},
        {"ja", "平均 前月比 移動平均", "週 燃料 残渣油"},
        {"ar", "مقابل المتوسط شهري متحرك", "أسابيع الطائرات الثقيل"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        JoltsWindow jolts(nullptr);
        const auto joltsAnswers = cardAnswers(jolts);
        ProductSuppliedWindow supplied(nullptr);
        const auto suppliedAnswers = cardAnswers(supplied);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !joltsAnswers->isEmpty() && !suppliedAnswers->isEmpty(); }, 5000));
        ASSERT_TRUE(jolts.frame().hasData && supplied.frame().hasData);
        for (const auto& [record, expected, english] :
             {std::tuple{cardPaint(jolts, QSize(900, 520)), c.turnover, "vs AVG|MoM|MA"},
              std::tuple{cardPaint(supplied, QSize(900, 520)), c.petroleum, "4wk|Jet|Residual"}}) {
            QString all;
            for (const auto& item : record.texts)
                all += item.text + u' ';
            // Texts are painted in runs of one script or one word each: each word is painted.
            for (const QString& word : QString::fromUtf8(expected).split(u' '))
                EXPECT_TRUE(all.contains(word)) << word.toStdString() << " in " << all.toStdString();
            for (const QString& word : QString::fromLatin1(english).split(u'|'))
                EXPECT_FALSE(all.contains(QRegularExpression(QStringLiteral("\\b") + word + QStringLiteral("\\b"))))
                    << word.toStdString();
        }
    }
}

TEST_F(EconomyCardsTest, PetroleumDemandShowsMillionsOfBarrelsByProduct)
{
    const UiPalette& palette = uiPalette();
    ProductSuppliedWindow panel(nullptr);
    panel.onFetched(cardBody({{"total", QJsonObject{{"value", 20345}, {"wow", -412}}},
                              {"products", QJsonArray{QJsonObject{{"label", "Gasoline"}, {"value", 8900}, {"wow", 120}},
                                                      QJsonObject{{"label", ""}, {"value", 100}},
                                                      QJsonObject{{"label", "Jet fuel"}, {"value", 1740}}}},
                              {"total_spark", QJsonArray{20000, 20100, 20200, 20345}},
                              {"data_state", "live"}}));
    ASSERT_EQ(panel.products().size(), 2u) << "a product without a label is left out";
    const PaintRecord record = cardPaint(panel);
    EXPECT_TRUE(record.has("20.3"));
    EXPECT_TRUE(record.has("Mb/d"));
    EXPECT_EQ(penOf(record, "-0.41 WoW"), palette.negative);
    EXPECT_TRUE(record.has("implied petroleum demand · weekly"));
    EXPECT_TRUE(record.has("8.9"));
    EXPECT_EQ(penOf(record, "+0.12"), palette.positive);
    EXPECT_EQ(penOf(record, "—"), palette.textMuted);
    EXPECT_TRUE(record.has("TOTAL DEMAND · LAST 4 WEEKS"));
    EXPECT_FALSE(panel.chartRect().isNull());

    panel.onFetched(cardBody({{"total", QJsonObject{{"value", QJsonValue::Null}}}, {"data_state", "live"}}));
    EXPECT_EQ(panel.frame().status, QStringLiteral("NO DATA"));
    EXPECT_TRUE(cardPaint(panel).has("Awaiting product-supplied data…"));
}

TEST_F(EconomyCardsTest, ConfidenceAveragesReportingCountriesAndShadesAroundTheTrend)
{
    const UiPalette& palette = uiPalette();
    ConfidenceHeatmapWindow panel(nullptr);
    panel.onFetched(cardBody(
        {{"rows", QJsonArray{QJsonObject{{"country", "Germany"}, {"bci", 101.5}, {"cci", 100.0}, {"bci_chg", 0.0}},
                             QJsonObject{{"country", "Japan"}, {"bci", 99.1}, {"cci", QJsonValue::Null},
                                         {"bci_chg", -0.3}},
                             QJsonObject{{"country", "Brazil"}, {"bci", QJsonValue::Null}, {"cci", 104.0}},
                             QJsonObject{{"bci", 100.0}}}},
         {"as_of", "2025-01"}}));
    ASSERT_EQ(panel.rows().size(), 3u) << "a row without a country is left out";
    const PaintRecord record = cardPaint(panel);
    EXPECT_EQ(penOf(record, "100.3"), palette.positive);
    EXPECT_TRUE(record.has("101.5 ↑")) << "a change of exactly 0 points up";
    EXPECT_TRUE(record.has("99.1 ↓"));
    EXPECT_TRUE(record.has("100.0")) << "no change, no arrow";
    EXPECT_EQ(record.count("—"), 2);
    EXPECT_TRUE(record.has("index 100 = trend · above blue / below red · 2025-01"));

    QImage image(720, 320, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&image);
        panel.paintContent(painter, image.rect());
    }
    const int W = 700;
    const int firstRow = 22 + 8 + 50 + 15 + 14;
    const QColor neutral = image.pixelColor(W - 58, firstRow + 3);
    EXPECT_EQ(neutral, QColor(18, 18, 22)) << "100 is the neutral middle";
    const QColor high = image.pixelColor(W - 58, firstRow + 2 * 16 + 3);
    EXPECT_EQ(high, QColor(22, 50, 94)) << "104 takes the full high end";
}

// With no business figure at all there is no average: the headline says so instead of
// showing a fall to 0.
TEST_F(EconomyCardsTest, ConfidenceWithoutBusinessFiguresShowsNoAverage)
{
    ConfidenceHeatmapWindow panel(nullptr);
    panel.onFetched(cardBody({{"rows", QJsonArray{QJsonObject{{"country", "Brazil"}, {"cci", 98.0}}}}}));
    ASSERT_TRUE(panel.live());
    EXPECT_FALSE(ConfidenceHeatmapWindow::businessAverage(panel.rows()).has_value());
    const PaintRecord record = cardPaint(panel);
    EXPECT_FALSE(record.has("0.0"));
    const int headline = record.indexOf("GLOBAL BUSINESS CONFIDENCE") - 1;
    ASSERT_GE(headline, 0);
    EXPECT_EQ(record.texts[std::size_t(headline)].text, QStringLiteral("—"));
    EXPECT_EQ(record.texts[std::size_t(headline)].pen, uiPalette().textMuted);

    panel.onFetched(cardBody({{"rows", QJsonArray{}}}));
    EXPECT_TRUE(cardPaint(panel).has("Awaiting confidence data…"));
    ConfidenceHeatmapWindow offline(nullptr);
    offline.onFetchFailed(QStringLiteral("Connection refused"));
    EXPECT_TRUE(cardPaint(offline).has("Couldn't reach the confidence feed"));
}

} // namespace
} // namespace veltrane
