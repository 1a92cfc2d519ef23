// The put/call panel: the backend's ratios ranked by volume ratio, drawn with bars, and
// what a failure keeps.
#include "panels/options/PutCallRatioWindow.h"

#include "ui/PaintedTexts.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "StandinOnLoopback.h"
#include "PixelCount.h"

#include <QImage>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::pixelsNear;

QByteArray pcrBody(const char* rows, const char* summary = nullptr)
{
    QByteArray body = QByteArray("{\"rows\":") + rows;
    // Without a summary the key is absent altogether, not empty. The arguments are pasted in as
    // raw JSON, which lets a case pass an object where an array is expected.
    if (summary)
        body += QByteArray(",\"summary\":") + summary;
    return body + "}";
}

TEST(PutCallRatioWindowTest, AShownPanelFetchesTheRatiosAndRanksThemPutHeavyFirst)
{
    testing_support::StandinOnLoopback standin;
    ASSERT_TRUE(standin.startStandin());
    PutCallRatioWindow window(nullptr);
    window.resize(600, 400);
    // Shown before the wait, since the fetch under test is that of a visible panel.
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.status() != QStringLiteral("Connecting…"); }, 20000));
    ASSERT_EQ(window.status(), QStringLiteral("LIVE")) << window.errorText().toStdString();
    // Besides the count, this makes the front() further down valid.
    ASSERT_GE(window.rows().size(), 20u);
    for (size_t i = 1; i < window.rows().size(); ++i)
        EXPECT_GE(window.rows()[i - 1].pcrVolume, window.rows()[i].pcrVolume);
    EXPECT_TRUE(window.summaryLine().startsWith(QStringLiteral("SPX PCR "))) << window.summaryLine().toStdString();
    // Ties keep no order, so the summary's name may be another of the top ratio's symbols.
    EXPECT_TRUE(window.summaryLine().contains(
        QStringLiteral(" (%1)  ·  Most call-heavy: ").arg(QString::number(window.rows().front().pcrVolume, 'f', 2))))
        << window.summaryLine().toStdString();
}

TEST(PutCallRatioWindowTest, ReadsEachAnswerIntoRowsSummaryAndStatus)
{
    // A null summary means the line is not checked, while an empty string means it must be empty.
    // In the second case two entries are dropped for want of a symbol, whereas X stays although
    // its ratio is text. A body without a summary still gives a full line, with zeros and blank
    // names.
    const struct {
        const char* name;
        QByteArray body;
        const char* status;
        std::vector<const char*> symbols;
        const char* summary;
    } cases[] = {
        {"sorted by volume ratio",
         pcrBody(R"([{"symbol":"A","pcr_volume":0.62},{"symbol":"B","pcr_volume":1.35},{"symbol":"C","pcr_volume":0.98}])",
                 R"({"spx_pcr_volume":1.1,"most_put_heavy":"B","most_put_heavy_ratio":1.35,
                     "most_call_heavy":"A","most_call_heavy_ratio":0.62})"),
         "LIVE", {"B", "C", "A"},
         "SPX PCR 1.10  ·  Most put-heavy: B (1.35)  ·  Most call-heavy: A (0.62)"},
        {"no symbol, no row", pcrBody(R"([{"pcr_volume":2},{"symbol":"","pcr_volume":3},{"symbol":"X","pcr_volume":"high"}])"),
         "LIVE", {"X"}, "SPX PCR 0.00  ·  Most put-heavy:  (0.00)  ·  Most call-heavy:  (0.00)"},
        {"empty rows", pcrBody("[]"), "NO DATA", {}, "SPX PCR 0.00  ·  Most put-heavy:  (0.00)  ·  Most call-heavy:  (0.00)"},
        {"rows not an array", pcrBody("{}"), "NO DATA", {}, nullptr},
        {"not an object", QByteArray("[1,2]"), "OFFLINE — bad json", {}, ""},
    };
    for (const auto& c : cases) {
        // A new window for each case: after an earlier good answer the bad body would read STALE
        // instead of OFFLINE, as there would be rows to keep.
        PutCallRatioWindow window(nullptr);
        window.onFetched(c.body);
        EXPECT_EQ(window.status(), QString::fromUtf8(c.status)) << c.name;
        std::vector<std::string> symbols;
        for (const PcrRow& row : window.rows())
            symbols.push_back(row.symbol.toStdString());
        EXPECT_EQ(symbols, std::vector<std::string>(c.symbols.begin(), c.symbols.end())) << c.name;
        if (c.summary) {
            EXPECT_EQ(window.summaryLine(), QString::fromUtf8(c.summary)) << c.name;
        }
    }
}

TEST(PutCallRatioWindowTest, AFailureKeepsTheTableAndTurnsStale)
{
    PutCallRatioWindow window(nullptr);
    // The order carries the test: a failure with nothing held is OFFLINE, the answer then clears
    // the error, and the same kind of failure with a row held is STALE.
    window.onFetchFailed(QStringLiteral("timeout"));
    EXPECT_EQ(window.status(), QString::fromUtf8("OFFLINE — timeout"));
    window.onFetched(pcrBody(R"([{"symbol":"SPY","pcr_volume":1.2}])"));
    EXPECT_TRUE(window.errorText().isEmpty());
    window.onFetchFailed(QStringLiteral("HTTP 503"));
    EXPECT_EQ(window.status(), QString::fromUtf8("STALE — HTTP 503"));
    EXPECT_EQ(window.errorText(), QStringLiteral("HTTP 503"));
    ASSERT_EQ(window.rows().size(), 1u);
}

TEST(PutCallRatioWindowTest, PaintsPutHeavyRedAndCallHeavyBlue)
{
    PutCallRatioWindow window(nullptr);
    window.resize(600, 300);
    // The window is not shown, so what it paints comes from this body alone.
    window.onFetched(pcrBody(
        R"([{"symbol":"PUTS","pcr_volume":1.35,"put_volume":1234567,"call_volume":999},
            {"symbol":"MID","pcr_volume":0.98},{"symbol":"CALLS","pcr_volume":0.62}])"));
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    window.render(&image);
    const UiPalette& palette = uiPalette();
    // The top of the first row, 50, with rows 21 pixels apart. The ranking puts 1.35, 0.98 and
    // 0.62 at 50, 71 and 92, and each strip is inset by 4 pixels to cover the ratio's text and not
    // the row's edge.
    const int y1 = 22 + 28;
    EXPECT_GT(pixelsNear(image, QRect(110, y1 + 4, 95, 13), palette.negative), 10) << "1.35 red";
    // Exactly zero, because a middle ratio must take neither warning colour; the other two checks
    // just need enough coloured pixels to rule out stray blending.
    EXPECT_EQ(pixelsNear(image, QRect(110, y1 + 21 + 4, 95, 13), palette.negative), 0) << "0.98 not red";
    EXPECT_GT(pixelsNear(image, QRect(110, y1 + 42 + 4, 95, 13), palette.positive), 10) << "0.62 blue";
}

// The summary footer and the unavailable notice read in the language shown.
TEST(PutCallRatioWindowTest, TheSummaryAndTheNoticeReadInTheLanguageShown)
{
    // Runs on any way out of the test, including a failed ASSERT, so later tests still compare
    // with English.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* summary;
        const char* unavailable;
    } cases[] = {
        {"de", "SPX PCR 1.10  ·  Am stärksten Put-lastig: B (1.35)  ·  Am stärksten Call-lastig: A (0.62)",
         "Put/Call-Daten nicht verfügbar"},
        {"ja", "SPX PCR 1.10  ·  プット偏重: B (1.35)  ·  コール偏重: A (0.62)", "プット/コールのデータを取得できません"},
        {"ar", "SPX PCR 1.10  ·  الأثقل في خيارات البيع: B (1.35)  ·  الأثقل في خيارات الشراء: A (0.62)", "غير متاحة"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Set before the windows are built, so texts made in the constructor are in this language
        // as well.
        setLanguage(QString::fromLatin1(c.code));
        PutCallRatioWindow window(nullptr);
        window.resize(600, 400);
        window.onFetched(pcrBody(R"([{"symbol":"A","pcr_volume":0.62},{"symbol":"B","pcr_volume":1.35}])",
                                 R"({"spx_pcr_volume":1.1,"most_put_heavy":"B","most_put_heavy_ratio":1.35,
                                     "most_call_heavy":"A","most_call_heavy_ratio":0.62})"));
        EXPECT_EQ(window.summaryLine(), QString::fromUtf8(c.summary));
        // A second window that has held no rows: the notice stands in place of the table, and the
        // first window would have kept its two rows.
        PutCallRatioWindow failed(nullptr);
        failed.resize(600, 400);
        failed.onFetched(QByteArray("[1,2]"));
        ASSERT_TRUE(failed.status().startsWith(QStringLiteral("OFFLINE"))) << failed.status().toStdString();
        // The pieces are joined with nothing between them, so the search does not depend on which
        // draw call carried the words.
        const QString painted = paintedTexts(failed).join(QString());
        EXPECT_TRUE(painted.contains(QString::fromUtf8(c.unavailable))) << painted.toStdString();
        // Catches an English notice painted next to the translated one.
        EXPECT_FALSE(painted.contains(QStringLiteral("unavailable")));
    }
}

} // namespace
} // namespace veltrane
