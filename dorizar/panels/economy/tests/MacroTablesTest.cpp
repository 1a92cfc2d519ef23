// The economic table panels (global macro matrix, EU macro, leading indicators, surprise):
// reading answers, the status words through failures, the layouts the widths give, what
// the cells draw, and the fetch rhythm against the backend stand-in.
#include "panels/economy/EconSurpriseWindow.h"
#include "panels/economy/EuMacroWindow.h"
#include "panels/economy/IntlMacroWindow.h"
#include "panels/economy/OecdCliWindow.h"

#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "EconomyPanelTestSupport.h"
#include "TranslationMissRun.h"

#include <QScopeGuard>
#include <QTimer>

#include <functional>

namespace veltrane {
namespace {

using economy_test::body;
using testing_support::PaintRecord;

// Builds one matrix row as the feed sends it. The figures are QJsonValue rather than double, so a
// test can pass a number, a number as text or a null for the same key and see which of them the
// panel counts as present.
QJsonObject intlRow(const char* country, QJsonValue gdp, QJsonValue cpi, QJsonValue unemp, QJsonValue cab = {},
                    const char* year = "2023")
{
    QJsonObject row{{"country", country}, {"gdp", gdp}, {"cpi", cpi}, {"unemp", unemp}, {"year", year}};
    // A default-constructed QJsonValue is null, not undefined, so a call without cab still writes
    // the key with a null value. Only an argument that is explicitly undefined leaves the key out.
    if (!cab.isUndefined())
        row.insert("cab", cab);
    return row;
}

// Holds one panel at a time and feeds it reply bodies directly through onFetched, so these tests
// need no backend. The constructor body gets the application object ready before a test can create
// a widget.
class TableTest : public ::testing::Test {
protected:
    TableTest() { testing_support::panelTestApp(); }

    // Builds a panel without a parent, sizes it and hands it to the fixture. The previous panel is
    // destroyed by the reset, so a reference from an earlier call must not be used after the next
    // one.
    template <class Panel>
    Panel& make(QSize size)
    {
        auto* panel = new Panel(nullptr);
        panel->resize(size);
        owned.reset(panel);
        return *panel;
    }

    // Draws whichever panel make() built last, at its full size. It must follow a make() call,
    // since owned is null until then.
    PaintRecord painted() { return testing_support::paintOf(*owned, owned->size()); }

    // Declared before owned, so it is set up before the first panel exists and outlives the last
    // one: members are destroyed in reverse order.
    economy_test::ScopedEnv noNet{"VELTRANE_SHOT_NO_NET", "1"};
    std::unique_ptr<MacroTableFrame> owned;
};

// Three rows go in and one comes out: the second has no country key and the third has an empty
// country. In the surviving row only a real JSON number sets a presence flag, so the text "2.0"
// and the null both read as missing.
TEST_F(TableTest, MatrixRowsReadWithPresenceAndDropRowsWithoutACountry)
{
    IntlMacroWindow& panel = make<IntlMacroWindow>({340, 240});
    EXPECT_EQ(panel.status(), QStringLiteral("Connecting…"));
    panel.onFetched(body({{"rows", QJsonArray{intlRow("A", 1.0, "2.0", QJsonValue()), QJsonObject{{"gdp", 1.0}},
                                              intlRow("", 1.0, 1.0, 1.0)}},
                          {"as_of_ms", 1.7e12}}));
    ASSERT_EQ(panel.rows().size(), 1u);
    EXPECT_TRUE(panel.rows()[0].hasGdp);
    EXPECT_FALSE(panel.rows()[0].hasCpi) << "a number as text is absent";
    EXPECT_FALSE(panel.rows()[0].hasUnemp);
    EXPECT_EQ(panel.asOfMs(), 1700000000000);
    EXPECT_EQ(panel.status(), QStringLiteral("LIVE"));

    // An empty rows array is a valid answer, not a failure, so the status becomes NO DATA instead
    // of STALE even though the panel held a row before.
    panel.onFetched(body({{"rows", QJsonArray{}}}));
    EXPECT_EQ(panel.status(), QStringLiteral("NO DATA"));
    EXPECT_TRUE(painted().has(QStringLiteral("Awaiting data...")));
}

TEST_F(TableTest, ReportsItsDataStateWithEachNewPicture)
{
    // The factory goes through make(), so each call yields a fresh panel and destroys the one
    // before. The two bodies are an answer with a row and an answer without rows.
    economy_test::expectReportedStates<MacroTableFrame>(
        [&]() -> MacroTableFrame& { return make<IntlMacroWindow>({340, 240}); },
        body({{"rows", QJsonArray{intlRow("A", 1.0, 2.0, 3.0)}}}), body({{"rows", QJsonArray{}}}));
}

// The status word depends on whether a good answer came first: OFFLINE before one, STALE after
// one. Each bad body gets a new panel, so every pass starts without data.
TEST_F(TableTest, MatrixFailureWordsSayOfflineOrStaleAndNameTheUpstreamOnA502)
{
    for (const QByteArray& bad : economy_test::badBodies()) {
        IntlMacroWindow& panel = make<IntlMacroWindow>({340, 240});
        panel.onFetched(bad);
        EXPECT_EQ(panel.status(), QStringLiteral("OFFLINE - bad json"));
        EXPECT_TRUE(panel.retryTimer()->isActive());
        // A failure arms a retry after 60000 ms, one minute. The good answer below must stop that
        // timer again.
        EXPECT_EQ(panel.retryTimer()->interval(), 60000);
        EXPECT_TRUE(painted().has(QStringLiteral("OFFLINE - bad json")));
        panel.onFetched(body({{"rows", QJsonArray{intlRow("A", 1.0, 2.0, 3.0)}}}));
        EXPECT_FALSE(panel.retryTimer()->isActive());
        panel.onFetched(bad);
        EXPECT_EQ(panel.status(), QStringLiteral("STALE - bad json"));
        EXPECT_EQ(panel.rows().size(), 1u) << "a failure keeps the table";
    }
}

// Two rows with 1 and 3 in a column lie equally far from their mean, so their z-scores differ only
// in sign. That symmetry lets the test compare colours across columns without knowing the exact
// shades.
TEST_F(TableTest, MatrixHeatCellsAreZScoresWithTheBetterSideUp)
{
    IntlMacroWindow& panel = make<IntlMacroWindow>({340, 240});
    panel.onFetched(body({{"rows", QJsonArray{intlRow("A", 1.0, 1.0, 5.0), intlRow("B", 3.0, 3.0, 5.0)}}}));
    const PaintRecord drawn = painted();
    // W 340 without cab: colW 74, countryW 98; cells start at x 108.
    const auto cellFill = [&](int column, int row) {
        for (const auto& shape : drawn.rects)
            if (std::abs(shape.rect.left() - (108 + column * 74 + 1)) < 0.5 && std::abs(shape.rect.width() - 72) < 0.5
                && shape.rect.top() > 56 + row * 16 - 0.5 && shape.rect.top() < 56 + row * 16 + 2)
                return shape.brush;
        return QColor();
    };
    const QColor low = cellFill(0, 0);
    const QColor high = cellFill(0, 1);
    // Without this check a missing cell would go on into the comparisons below as an invalid
    // colour and could make them pass or fail for the wrong reason.
    ASSERT_TRUE(low.isValid() && high.isValid());
    EXPECT_GT(high.blue(), low.blue()) << "more growth is the blue side";
    // Inflation is 1 in row A and growth is 3 in row B. With the sign turned for inflation both
    // have the same z-score, so the two cells must have exactly the same colour.
    EXPECT_EQ(cellFill(1, 0), high) << "less inflation is the better side";
    // Both rows have 5.0 unemployment, so the column has no spread to divide by. It must still
    // give a valid z-score of zero.
    const QColor neutral = cellFill(2, 0);
    EXPECT_EQ(neutral, cellFill(2, 1)) << "equal values sit on the neutral middle";
    EXPECT_TRUE(drawn.has(QStringLiteral("+1.0")));
    EXPECT_TRUE(drawn.has(QStringLiteral("3.0")));
    EXPECT_FALSE(drawn.has(QStringLiteral("C/A%"))) << "no row carries cab";
}

TEST_F(TableTest, MatrixShrinksRowsThenSaysHowManyItShows)
{
    IntlMacroWindow& panel = make<IntlMacroWindow>({340, 240});
    QJsonArray rows;
    // The alternating years make the vintage a range, and the cab of 0.5 brings in the C/A% column
    // that the test before this one expects to be absent.
    for (int i = 0; i < 30; ++i)
        rows.append(intlRow("C", 1.0 + i, 2.0, 3.0, 0.5, i % 2 ? "2022" : "2023"));
    panel.onFetched(body({{"rows", rows}}));
    // The same figures the panel arrives at for its own height. Thirty rows need 390 px even at
    // the shrunken 13 px, so they cannot fit in 240. Twelve rows take 156 px and end at y 212,
    // which leaves space below them for the footer.
    const MacroRowFit fit = fitMacroRows(41, 240, 30);
    EXPECT_EQ(fit.firstY, 56);
    EXPECT_EQ(fit.rowHeight, 13);
    EXPECT_EQ(fit.visible, 12);
    const PaintRecord drawn = painted();
    EXPECT_TRUE(drawn.hasContaining(QStringLiteral("showing 12/30 - ")));
    EXPECT_EQ(IntlMacroWindow::vintageOf(panel.rows()), QStringLiteral("2022-2023"));
    EXPECT_TRUE(drawn.has(QStringLiteral("C/A%")));
}

// The tables' footers, filled with counts and vintages at run time, read in the language shown.
TEST_F(TableTest, TheFootersReadInTheLanguageShown)
{
    // The language is shared by the whole process. The guard puts English back however the test
    // ends, otherwise later tests that look for English words would fail.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* showing;
        const char* source;
    } cases[] = {
        {"de", "zeige 12/30 - ", "Quelle Weltbank"},
        {"ja", "12/30 件を表示 - ", "出典 世界銀行"},
        {"ar", "عرض 12/30 - ", "المصدر البنك الدولي"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Set before the panel is built and filled, because the footer text is put together in the
        // language current at that time.
        setLanguage(QString::fromLatin1(c.code));
        IntlMacroWindow& panel = make<IntlMacroWindow>({1400, 240});  // wide enough for the whole footer
        QJsonArray rows;
        for (int i = 0; i < 30; ++i)
            rows.append(intlRow("C", 1.0 + i, 2.0, 3.0, 0.5, "2023"));
        panel.onFetched(body({{"rows", rows}}));
        const PaintRecord drawn = painted();
        // A footer may be painted in several pieces, so all painted texts are joined and searched
        // as one string.
        QString all;
        for (const auto& item : drawn.texts)
            all += item.text;
        // Figures in a right-to-left line are painted inside directional isolates: marks, not words.
        for (char16_t isolate = 0x2066; isolate <= 0x2069; ++isolate)
            all.remove(QChar(isolate));
        // Words are looked for one at a time, so their painted order and spacing do not matter,
        // which right-to-left text needs. "zeige 12/30 - " gives three words, and the empty piece
        // after the last space is skipped.
        for (const char* text : {c.showing, c.source})
            for (const QString& word : QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts))
                EXPECT_TRUE(all.contains(word)) << text << " in " << all.toStdString();
        EXPECT_FALSE(all.contains(QStringLiteral("showing"))) << "no English left in the footer";
        EXPECT_FALSE(all.contains(QStringLiteral("World Bank")));
    }
}

// Each footer is filled with its periods in the language shown and drawn as it is, its legend
// too, never looked up again.
TEST_F(TableTest, TheFilledFootersAreNoTranslationMiss)
{
    // Each entry builds and fills its panel only when called, so the same case can be repeated
    // under every language. The closures capture the fixture because make() belongs to it.
    const struct {
        const char* name;
        std::function<void()> show;
    } cases[] = {
        {"global macro",
         [this] {
             make<IntlMacroWindow>({1400, 240})
                 .onFetched(body({{"rows", QJsonArray{intlRow("Germany", 1.0, 2.0, 3.0, 0.5, "2023")}}}));
         }},
        {"EU macro",
         [this] {
             make<EuMacroWindow>({1400, 300})
                 .onFetched(body({{"rows", QJsonArray{QJsonObject{{"name", "Malta"}, {"hicp", 1.7}, {"unemp", 4.4}}}},
                                  {"hicp_period", "2026-11"},
                                  {"unemp_period", "2026-10"}}));
         }},
    };
    for (const auto& c : cases) {
        for (const char* code : {"de", "ja", "ar"}) {
            SCOPED_TRACE(std::string(c.name) + " " + code);
            // Opened before the panel is built and asked only after painting, so that lookups made
            // while filling the table and while drawing it both fall within the run.
            const testing_support::TranslationMissRun run(code);
            c.show();
            // The record is not needed here; painting is done for the text lookups it may cause.
            painted();
            const QStringList misses = run.missesWithoutRow();
            EXPECT_TRUE(misses.isEmpty()) << misses.join(u'|').toStdString();
        }
    }
}

TEST_F(TableTest, VintageTakesOnlyYearsAfter1900)
{
    // The rows carry nothing but a year, with all presence flags false, which shows that the
    // vintage does not depend on the figures.
    const auto vintage = [](std::initializer_list<const char*> years) {
        std::vector<IntlMacroRow> rows;
        for (const char* y : years)
            rows.push_back({QStringLiteral("x"), 0, 0, 0, 0, false, false, false, false, QString::fromLatin1(y)});
        return IntlMacroWindow::vintageOf(rows);
    };
    // A text that is no number is passed over and the rest give the lowest and highest year. If no
    // usable year is left the result is "-", and if both ends are equal the year is written once.
    EXPECT_EQ(vintage({"2022", "2023", "n/a"}), QStringLiteral("2022-2023"));
    EXPECT_EQ(vintage({"1800"}), QStringLiteral("-"));
    EXPECT_EQ(vintage({"2021", "2021"}), QStringLiteral("2021"));
}

// The columns are laid end to end from a left margin of 10. At 600 px hicp starts at 10 + 120 =
// 130, and two steps of the 46 px pitch lead past the core column to the bar at 222. The bar's 153
// and a gap of 8 put unemp at 383, and one more pitch puts its bar at 429. At 300 px there is no
// core column, so the first bar follows after one pitch, at 103 + 50 = 153.
TEST_F(TableTest, EuLayoutFollowsTheWidthAndTheCoreColumnNeedsRoom)
{
    struct Case {
        int width;
        bool anyCore;
        EuMacroLayout expected;
    };
    const Case cases[] = {
        {300, true, {false, 50, 93, 35, 103, 153, 153, 196, 246}},
        {600, true, {true, 46, 120, 153, 130, 176, 222, 383, 429}},
    };
    for (const Case& c : cases) {
        const EuMacroLayout l = EuMacroWindow::layoutFor(c.width, c.anyCore);
        SCOPED_TRACE(c.width);
        EXPECT_EQ(l.showCore, c.expected.showCore);
        EXPECT_EQ(l.pitch, c.expected.pitch);
        EXPECT_EQ(l.countryW, c.expected.countryW);
        EXPECT_EQ(l.barW, c.expected.barW);
        EXPECT_EQ(l.hicpX, c.expected.hicpX);
        EXPECT_EQ(l.hicpBarX, c.expected.hicpBarX);
        EXPECT_EQ(l.unempX, c.expected.unempX);
        EXPECT_EQ(l.unempBarX, c.expected.unempBarX);
    }
    // The core column needs both conditions: a width of at least 350 and at least one row with a
    // core figure. Width alone does not bring it in, as the 600 px case shows.
    EXPECT_FALSE(EuMacroWindow::layoutFor(349, true).showCore);
    EXPECT_TRUE(EuMacroWindow::layoutFor(350, true).showCore);
    EXPECT_FALSE(EuMacroWindow::layoutFor(600, false).showCore);
}

TEST_F(TableTest, EuMedianIsTheUpperMiddleAndNumbersTakeTheirThresholdColours)
{
    const auto rows = [](std::initializer_list<double> unemp) {
        std::vector<EuMacroRow> out;
        for (double u : unemp)
            out.push_back({QStringLiteral("x"), 0, 0, u, false, false, true, false});
        return out;
    };
    EXPECT_EQ(EuMacroWindow::unempMedian(rows({5, 7, 9})), 7);
    // With an even count the median is the element at index n/2, not the mean of the middle two:
    // of four values it is the third, 9 rather than 8. An empty table gives 0.
    EXPECT_EQ(EuMacroWindow::unempMedian(rows({5, 7, 9, 11})), 9);
    EXPECT_EQ(EuMacroWindow::unempMedian({}), 0);

    EuMacroWindow& panel = make<EuMacroWindow>({600, 300});
    // The second row sends agg as text. Only a JSON true marks an aggregate, so "yes" leaves Malta
    // an ordinary country.
    panel.onFetched(body({{"rows", QJsonArray{QJsonObject{{"name", "EU27"}, {"hicp", 2.6}, {"unemp", 8.1}, {"agg", true}},
                                              QJsonObject{{"name", "Malta"}, {"hicp", 1.7}, {"unemp", 4.4}, {"agg", "yes"}}}},
                          {"unemp_period", "2026-10"}}));
    EXPECT_TRUE(panel.rows()[0].agg);
    EXPECT_FALSE(panel.rows()[1].agg);
    EXPECT_EQ(panel.asOfMs(), panel.fetchedAtMs()) << "without as_of_ms the age counts from the arrival";
    const PaintRecord drawn = painted();
    const UiPalette& palette = uiPalette();
    // The two inflation figures lie on either side of the 2% target: 2.6 above it is drawn
    // negative, 1.7 below it positive.
    EXPECT_EQ(drawn.find(QStringLiteral("2.6%"))->pen, palette.negative);
    EXPECT_EQ(drawn.find(QStringLiteral("1.7%"))->pen, palette.positive);
    EXPECT_EQ(drawn.find(QStringLiteral("8.1%"))->pen, palette.negative);
    EXPECT_EQ(drawn.find(QStringLiteral("4.4%"))->pen, palette.positive);
    // The name of an aggregate row is set apart by the accent colour.
    EXPECT_EQ(drawn.find(QStringLiteral("EU27"))->pen, palette.accent);
    // The panel is wide enough for the core column, but no row has a core figure, so its heading
    // must not appear.
    EXPECT_FALSE(drawn.has(QStringLiteral("CORE")));
    // The reply has no hicp_period, so a dash stands in for it. The first dash after HICP is that
    // placeholder, the second is the separator.
    EXPECT_TRUE(drawn.hasContaining(QStringLiteral("HICP - - Unemp 2026-10 - bars = EU range, tick = 2% target")));
}

// The feeds name countries in English; each table shows the name in the language on screen
// and keeps a name without a row as it came.
TEST_F(TableTest, CountryNamesReadInTheLanguageShownAndAnUnknownNameStaysAsItCame)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* germany;
        const char* southKorea;
    } languages[] = {{"de", "Deutschland", "Südkorea"}, {"ja", "ドイツ", "韓国"}, {"ar", "ألمانيا", "كوريا الجنوبية"}};
    for (const auto& language : languages) {
        SCOPED_TRACE(language.code);
        setLanguage(QString::fromLatin1(language.code));
        // Shared by the three tables, which all get the same three countries. Atlantis has no
        // translation and checks the fallback in every language.
        const auto expectNames = [&](const PaintRecord& drawn) {
            EXPECT_TRUE(drawn.has(QString::fromUtf8(language.germany)));
            EXPECT_TRUE(drawn.has(QString::fromUtf8(language.southKorea)));
            EXPECT_FALSE(drawn.has(QStringLiteral("Germany")));
            EXPECT_TRUE(drawn.has(QStringLiteral("Atlantis"))) << "a name without a row stays as it came";
        };
        // Each panel is painted before the next make() call, since painted() sees only the latest
        // panel and make() destroys the one before.
        make<IntlMacroWindow>({600, 240}).onFetched(
            body({{"rows", QJsonArray{intlRow("Germany", 1.0, 2.0, 3.0), intlRow("South Korea", 2.0, 2.0, 3.0),
                                      intlRow("Atlantis", 1.0, 1.0, 1.0)}}}));
        expectNames(painted());
        make<OecdCliWindow>({600, 240}).onFetched(
            body({{"rows", QJsonArray{QJsonObject{{"country", "Germany"}, {"cli", 100.0}, {"change", 0.1}},
                                      QJsonObject{{"country", "South Korea"}, {"cli", 99.0}, {"change", -0.1}},
                                      QJsonObject{{"country", "Atlantis"}, {"cli", 101.0}, {"change", 0.0}}}}}));
        expectNames(painted());
        // This feed carries the country under "name", where the other two use "country".
        make<EuMacroWindow>({600, 300}).onFetched(
            body({{"rows", QJsonArray{QJsonObject{{"name", "Germany"}, {"hicp", 2.1}, {"unemp", 3.4}},
                                      QJsonObject{{"name", "South Korea"}, {"hicp", 2.0}, {"unemp", 3.0}},
                                      QJsonObject{{"name", "Atlantis"}, {"hicp", 1.0}, {"unemp", 5.0}}}}}));
        expectNames(painted());
    }
}

// This panel joins the status word and the reason with an em dash, where the matrix uses a hyphen,
// and it has no retry timer.
TEST_F(TableTest, LeadingIndicatorsTakeTheFirstDateAndEmDashFailures)
{
    OecdCliWindow& panel = make<OecdCliWindow>({320, 240});
    panel.onFetched("[]");
    EXPECT_EQ(panel.status(), QStringLiteral("OFFLINE — bad json"));
    EXPECT_EQ(panel.retryTimer(), nullptr) << "no retry of its own";
    EXPECT_TRUE(painted().has(QStringLiteral("OFFLINE — bad json")));
    QJsonArray rows;
    // The rows are chosen for the date and for rounding. A has an empty date and B has none, so
    // the first usable one is C's 2026-10, which stays although later rows say 2026-09.
    rows.append(QJsonObject{{"country", "A"}, {"cli", 100.0}, {"change", 0.001}, {"date", ""}});
    rows.append(QJsonObject{{"country", "B"}, {"cli", 99.96}, {"change", 0.0011}});
    rows.append(QJsonObject{{"country", "C"}, {"change", -0.002}, {"date", "2026-10"}});
    for (int i = 0; i < 10; ++i)
        rows.append(QJsonObject{{"country", "D"}, {"cli", 101.0}, {"date", "2026-09"}});
    panel.onFetched(body({{"rows", rows}}));
    EXPECT_EQ(panel.dataDate(), QStringLiteral("2026-10"));
    const PaintRecord drawn = painted();
    const UiPalette& palette = uiPalette();
    // Exactly 100 counts as on trend and takes the positive colour.
    EXPECT_EQ(drawn.find(QStringLiteral("100.0"))->pen, palette.positive);
    // B's figure is painted with the same text as A's, so a search by text cannot tell them apart.
    // It is found instead as the text painted right after the country name. Its colour comes from
    // the unrounded 99.96.
    EXPECT_EQ(drawn.texts[std::size_t(drawn.indexOf(QStringLiteral("B")) + 1)].pen, palette.negative)
        << "99.96 reads 100.0 but lies below trend";
    // A's change of 0.001 is still small enough to be muted. C's -0.002 also rounds to zero on
    // screen but is beyond that limit, so it keeps its sign and takes the negative colour.
    EXPECT_EQ(drawn.find(QStringLiteral("+0.00"))->pen, palette.textMuted);
    EXPECT_EQ(drawn.find(QStringLiteral("-0.00"))->pen, palette.negative);
    EXPECT_EQ(drawn.find(QStringLiteral("0.0"))->pen, palette.negative) << "a row without cli";
    // Thirteen rows were sent. A, B and C take three of the nine places, which leaves six for D.
    EXPECT_EQ(drawn.count(QStringLiteral("D")), 6) << "nine rows fit at 240 px";
    EXPECT_TRUE(drawn.has(QStringLiteral("CLI · 100 = trend · 2026-10")));
    panel.onFetchFailed(QStringLiteral("timeout"));
    EXPECT_EQ(panel.status(), QStringLiteral("STALE — timeout"));
}

// Rows keep the order of the feed and are not sorted by category. A category line is drawn
// whenever the category differs from that of the row before.
TEST_F(TableTest, SurpriseGroupsReleasesUnderCategoryLinesAndColoursTheirZ)
{
    EconSurpriseWindow& panel = make<EconSurpriseWindow>({420, 400});
    QJsonArray rows;
    rows.append(QJsonObject{{"label", "Payrolls"}, {"category", "LABOR"}, {"units", "K"}, {"actual", 210.0},
                            {"expected", 180.0}, {"z_surprise", 0.25}});
    // Text in place of a number counts as missing for both actual and z, and each of the two is
    // drawn as a dash.
    rows.append(QJsonObject{{"label", "Claims"}, {"category", "LABOR"}, {"actual", "n/a"}, {"z_surprise", "x"}});
    rows.append(QJsonObject{{"label", "CPI"}, {"category", "INFLATION"}, {"actual", 3.1}, {"z_surprise", -0.5}});
    rows.append(QJsonObject{{"label", "Wages"}, {"category", "LABOR"}, {"actual", 4.0}, {"z_surprise", 1.5}});
    // A release without a label is dropped, so five rows in the reply leave four in the table.
    rows.append(QJsonObject{{"category", "LABOR"}, {"actual", 1.0}});
    panel.onFetched(body({{"aggregate_z", 0.6}, {"regime", "BEATING"}, {"biggest_beat_label", "Wages"}, {"rows", rows}}));
    ASSERT_EQ(panel.rows().size(), 4u);
    const PaintRecord drawn = painted();
    const UiPalette& palette = uiPalette();
    EXPECT_EQ(drawn.find(QStringLiteral("+0.60"))->pen, palette.positive);
    EXPECT_TRUE(drawn.has(QStringLiteral("BEATING")));
    EXPECT_TRUE(drawn.has(QStringLiteral("210.00K")));
    // The limit itself still belongs to the in-line band, so 0.25 keeps the plain text colour
    // while -0.50 and +1.50 are coloured by their sign.
    EXPECT_EQ(drawn.find(QStringLiteral("+0.25"))->pen, palette.textPrimary) << "exactly 0.25 is in line";
    EXPECT_EQ(drawn.find(QStringLiteral("-0.50"))->pen, palette.negative);
    EXPECT_EQ(drawn.find(QStringLiteral("+1.50"))->pen, palette.positive);
    // The order is LABOR, LABOR, INFLATION, LABOR. The first two share one line, and Wages opens
    // LABOR again after CPI.
    EXPECT_EQ(drawn.count(QStringLiteral("LABOR")), 2) << "a returning category gets a second line";
    EXPECT_EQ(drawn.count(QStringLiteral("—")), 2) << "missing actual and missing z";
    // Claims, CPI and Wages have no expected value. Unlike a missing actual or z, this is drawn as
    // a zero instead of a dash.
    EXPECT_EQ(drawn.count(QStringLiteral("0.00")), 3) << "a missing expectation reads 0";
    EXPECT_TRUE(drawn.has(QStringLiteral("top beat Wages")));
    const testing_support::PaintedText* payrolls = drawn.find(QStringLiteral("Payrolls"));
    ASSERT_TRUE(payrolls);
    EXPECT_GT(payrolls->at.y(), 84 + 17) << "with the aggregate the table starts at 84";

    // An answer without rows replaces the filled table with the waiting text instead of keeping
    // the old releases.
    panel.onFetched(body({{"rows", QJsonArray{}}}));
    EXPECT_TRUE(painted().has(QStringLiteral("Awaiting releases…")));
}

// --- Against the stand-in ---------------------------------------------------------------------

using TableStandinTest = economy_test::StandinFixture;

// These two panels fetch only once they are shown. The refresh intervals are one hour for the
// matrix and six hours for the EU table, next to a clock timer that ticks every second.
TEST_F(TableStandinTest, HiddenMatrixAndEuPanelsAskNothingUntilShownThenGoLive)
{
    struct Case {
        const char* path;
        std::function<MacroTableFrame*()> make;
        int refreshMs;
    };
    const Case cases[] = {
        {"/api/panels/intl-macro", [] { return new IntlMacroWindow(nullptr); }, 3600000},
        {"/api/panels/eu-macro", [] { return new EuMacroWindow(nullptr); }, 21600000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The factory returns a bare pointer, which is owned from here on, so the panel is gone
        // before the next case starts.
        std::unique_ptr<MacroTableFrame> panel(c.make());
        // Runs the event loop for a moment. Without it a request sent at construction might not
        // have reached the backend yet, and the zero count would prove nothing.
        QTest::qWait(50);
        EXPECT_EQ(requestCount(QString::fromLatin1(c.path)), 0);
        EXPECT_EQ(panel->refreshTimer()->interval(), c.refreshMs);
        EXPECT_EQ(panel->clockTimer()->interval(), 1000);
        panel->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->status() == QStringLiteral("LIVE"); }, 5000));
        // Showing the panel must cause exactly one request, not one from the show and another from
        // a timer.
        EXPECT_EQ(requestCount(QString::fromLatin1(c.path)), 1);
        const QImage image = economy_test::grabbed(*panel);
        // Samples a strip across the upper rows of the table. More than four colours there means
        // that cells were really drawn and not just an empty background.
        EXPECT_GT(economy_test::coloursIn(image, QRect(10, 60, panel->width() - 20, 60)), 4);
    }
}

TEST_F(TableStandinTest, A502NamesTheUpstreamThatFailed)
{
    backend->queueReply(QStringLiteral("/api/panels/eu-macro"), standin::HttpReply::error(502, QStringLiteral("down")));
    EuMacroWindow panel(nullptr);
    // Replaces the wait between attempts with a call on the next turn of the event loop, so all
    // retries finish well within the five seconds below. It has to be in place before show(),
    // which starts the first request.
    panel.fetcher()->setRetryScheduler([](int, std::function<void()> action) { QTimer::singleShot(0, action); });
    // Together with the reply queued above this makes five failures, so the retries also meet a
    // 502 and not the backend's normal answer.
    for (int i = 0; i < 4; ++i)
        backend->queueReply(QStringLiteral("/api/panels/eu-macro"), standin::HttpReply::error(502, QStringLiteral("down")));
    panel.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.status().startsWith(QStringLiteral("OFFLINE")); }, 5000));
    EXPECT_EQ(panel.status(), QStringLiteral("OFFLINE - Eurostat upstream unavailable"));
}

// The opposite rhythm to the matrix and the EU table: these panels send their first request from
// the constructor, so they reach LIVE without ever being shown. They refresh every six and every
// two hours and have no clock timer.
TEST_F(TableStandinTest, LeadingIndicatorsAndSurpriseFetchAtConstructionEvenHidden)
{
    struct Case {
        const char* path;
        std::function<MacroTableFrame*()> make;
        int refreshMs;
    };
    const Case cases[] = {
        {"/api/panels/oecd-cli", [] { return new OecdCliWindow(nullptr); }, 21600000},
        {"/api/panels/economic-surprise", [] { return new EconSurpriseWindow(nullptr); }, 7200000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::unique_ptr<MacroTableFrame> panel(c.make());
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->status() == QStringLiteral("LIVE"); }, 5000));
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(panel->refreshTimer()->interval(), c.refreshMs);
        EXPECT_EQ(panel->clockTimer(), nullptr);
    }
}

} // namespace
} // namespace veltrane
