#include "selftest/ShotImageCheck.h"

#include "CapturedStream.h"
#include "PaintRecording.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QPalette>
#include <QWidget>
#include <QList>
#include <QPoint>

#include <cstdio>

namespace veltrane {
namespace {

QImage filledShot(QSize size, QColor colour, int inkRows = 0, QColor ink = QColor(120, 140, 160))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    for (int y = 0; y < inkRows && y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, ink);
    }
    return image;
}

TEST(ShotImageCheckTest, CensusVerdictAndLines)
{
    struct Case {
        const char* name;
        QImage image;
        bool saved;
        int exitCode;
        QByteArray lines;
    };
    const QColor background(10, 10, 13);
    const Case cases[] = {
        {"drawn panel", filledShot({10, 10}, background, 3), true, 0,
         "dialogshot: PASS whitefrac=0.0000 nonbgfrac=0.3000 (10x10) -> out.png\n"},
        {"only the background", filledShot({10, 10}, background), true, 1,
         "dialogshot: image is BLANK (nonbg<2%)\n"
         "dialogshot: FAIL whitefrac=0.0000 nonbgfrac=0.0000 (10x10) -> out.png\n"},
        {"a near-background shade is no ink", filledShot({10, 10}, QColor(18, 18, 21)), true, 1,
         "dialogshot: image is BLANK (nonbg<2%)\n"
         "dialogshot: FAIL whitefrac=0.0000 nonbgfrac=0.0000 (10x10) -> out.png\n"},
        {"white sheet", filledShot({10, 10}, QColor(231, 240, 255)), true, 1,
         "dialogshot: image is WHITE (>85%)\n"
         "dialogshot: FAIL whitefrac=1.0000 nonbgfrac=1.0000 (10x10) -> out.png\n"},
        {"empty image is blank and white", QImage(), true, 1,
         "dialogshot: image is BLANK (nonbg<2%)\ndialogshot: image is WHITE (>85%)\n"
         "dialogshot: FAIL whitefrac=1.0000 nonbgfrac=0.0000 (0x0) -> out.png\n"},
        {"save failed", filledShot({4, 5}, background, 5), false, 1,
         "dialogshot: PNG save FAILED\n"
         "dialogshot: FAIL whitefrac=0.0000 nonbgfrac=1.0000 (4x5) -> SAVE-FAILED\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::FILE* out = std::tmpfile();
        const ShotCensus census = shotCensus(c.image);
        const int rc = reportShot("dialogshot", judgeShot(c.saved, census), census, c.image.size(),
                                  QStringLiteral("out.png"), out);
        EXPECT_EQ(rc, c.exitCode);
        EXPECT_EQ(streamText(out), c.lines);
        std::fclose(out);
    }
}

TEST(ShotImageCheckTest, SampledInkComparesEverySecondPixelWithThePixelAtTwoTwo)
{
    struct Case {
        const char* name;
        QSize size;
        QList<QPoint> ink;
        double fraction;
        bool blank;
    };
    // 100 x 100 gives 50 x 50 samples: 50 inked samples are exactly 2 %.
    QList<QPoint> fifty;
    QList<QPoint> oddRows;
    for (int x = 0; x < 100; x += 2) {
        fifty.append(QPoint(x, 40));
        oddRows.append(QPoint(x, 41));
    }
    const QList<QPoint> fortyNine = fifty.mid(1);
    const Case cases[] = {
        {"under four pixels", QSize(3, 3), {QPoint(0, 0), QPoint(1, 1)}, 0.0, true},
        {"all background", QSize(100, 100), {}, 0.0, true},
        {"odd rows are never sampled", QSize(100, 100), oddRows, 0.0, true},
        {"exactly two percent is not blank", QSize(100, 100), fifty, 0.02, false},
        {"just under two percent is blank", QSize(100, 100), fortyNine, 0.0196, true},
    };
    for (const Case& c : cases) {
        QImage image = filledShot(c.size, QColor(10, 10, 13));
        for (const QPoint& point : c.ink)
            image.setPixelColor(point, QColor(200, 120, 40));
        const double ink = sampledInkFraction(image);
        EXPECT_NEAR(ink, c.fraction, 1e-9) << c.name;
        EXPECT_EQ(ink < kSampledInkFloor, c.blank) << c.name;
    }
    EXPECT_EQ(sampledInkFraction(QImage()), 0.0);
}

TEST(ShotImageCheckTest, OneColourCoverage)
{
    EXPECT_TRUE(oneColourCovers(filledShot({10, 10}, Qt::black)));
    EXPECT_TRUE(oneColourCovers(filledShot({10, 10}, Qt::black, 0)));
    EXPECT_FALSE(oneColourCovers(filledShot({10, 10}, Qt::black, 1))); // 90 %
    EXPECT_TRUE(oneColourCovers(QImage()));
}

// Shades that differ only below the top five bits, or only in alpha, are one colour: a
// picture of background noise is still blank.
TEST(ShotImageCheckTest, TopColourCensusCutsTheLowBitsAndIgnoresAlpha)
{
    struct Case {
        const char* name;
        QRgb half;
        double fraction;
        int distinct;
    };
    const Case cases[] = {
        {"low bits only", qRgb(13, 12, 15), 1.0, 1},
        {"alpha only", qRgba(10, 10, 13, 0), 1.0, 1},
        {"a fifth bit apart", qRgb(18, 10, 13), 0.5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = filledShot({10, 10}, QColor(10, 10, 13));
        for (int y = 0; y < 5; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < 10; ++x)
                line[x] = c.half;
        }
        const TopColourCensus census = topColourCensus(image);
        EXPECT_DOUBLE_EQ(census.topColourFraction, c.fraction);
        EXPECT_EQ(census.distinctColours, c.distinct);
        EXPECT_EQ(oneColourCovers(image), c.fraction > kTopColourCeiling);
    }
    EXPECT_DOUBLE_EQ(topColourCensus(QImage()).topColourFraction, 1.0);
}

// What a widget leaves unpainted comes out as the grab's own dark fill, never as whatever
// the pixmap's memory held.
TEST(ShotImageCheckTest, GrabStartsFromTheDarkFill)
{
    testing_support::panelTestApp();
    QWidget widget;
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, Qt::transparent);
    widget.setPalette(palette);
    widget.resize(40, 30);
    const QImage shot = grabShot(&widget);
    ASSERT_EQ(shot.size(), QSize(40, 30));
    EXPECT_EQ(shot.pixel(0, 0), kGrabFill);
    EXPECT_EQ(shot.pixel(39, 29), kGrabFill);
    EXPECT_EQ(grabShot(nullptr), QImage());
}

TEST(ShotImageCheckTest, SizeParameterNeedsExactlyTwoNumbers)
{
    struct Case {
        const char* value; // nullptr: unset
        QSize size;
    };
    const QSize fallback(1280, 800);
    const Case cases[] = {{nullptr, fallback},      {"800x600", {800, 600}}, {"800", fallback},
                          {"800x600x2", fallback},  {"axb", fallback},       {"800X600", fallback},
                          {"640x", fallback}};
    for (const Case& c : cases) {
        if (c.value)
            qputenv("VELTRANE_PANELSHOT_SIZE", c.value);
        else
            qunsetenv("VELTRANE_PANELSHOT_SIZE");
        EXPECT_EQ(shotSizeParameter("VELTRANE_PANELSHOT", fallback), c.size) << (c.value ? c.value : "unset");
    }
    qunsetenv("VELTRANE_PANELSHOT_SIZE");
}

TEST(ShotImageCheckTest, OnlyTheExactWordLightAsksForTheLightTheme)
{
    for (const auto& [value, light] : {std::pair{"light", true}, {"Light", false}, {"dark", false}, {"", false}}) {
        qputenv("VELTRANE_THEME", value);
        EXPECT_EQ(shotWantsLightTheme(), light) << value;
    }
    qunsetenv("VELTRANE_THEME");
}

// The content conditions of a picture row, read against a mode's output: the last line for
// the picture counts, another picture's line never does.
TEST(ShotImageCheckTest, ContentConditionsReadTheModesOwnLineForThatPicture)
{
    const QString output = QStringLiteral("chartv3shot: saved -> /run/chart.png\n"
                                          "shotcontent: chart.png bars=0\n"
                                          "shotcontent: other.png bars=900 state=live\n"
                                          "shotcontent: chart.png bars=420 state=stale\n");
    struct Case {
        const char* name;
        const char* picture;
        const char* need;
        const char* expected; // empty: met
    };
    const Case cases[] = {
        {"enough bars on the last line", "chart.png", "bars>=20", ""},
        {"exactly the floor", "chart.png", "bars>=420", ""},
        {"too few", "chart.png", "bars>=421", "bars=420, needs bars>=421"},
        {"a word", "chart.png", "state=stale", ""},
        {"the wrong word", "chart.png", "state=live", "state=stale, needs state=live"},
        {"a fact never reported", "chart.png", "rows>=1", "no rows reported"},
        {"no line for the picture", "levels.png", "bars>=1", "the mode reported no content for levels.png"},
        {"a picture whose name another's ends with", "art.png", "bars>=1", "the mode reported no content for art.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ShotContentCondition> need = parseShotContentCondition(QString::fromLatin1(c.need));
        ASSERT_TRUE(need);
        EXPECT_EQ(judgeShotContent(output, QString::fromLatin1(c.picture), {*need}), QString::fromLatin1(c.expected));
    }
    for (const char* bad : {"bars>=many", "bars", "=3", "bars>=", "Bars>=3", "bars<=3"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseShotContentCondition(QString::fromLatin1(bad)));
    }
}

// The line a mode prints is the line the check reads, spaces in a value included.
TEST(ShotImageCheckTest, AReportedContentLineIsReadBack)
{
    CapturedStream captured;
    reportShotContent(QStringLiteral("/run/out/journal_exits.png"),
                      {{QStringLiteral("rows"), QStringLiteral("12")}, {QStringLiteral("title"), QStringLiteral("Exit map")}},
                      captured.file());
    const QString line = QString::fromUtf8(captured.text());
    EXPECT_EQ(line, QStringLiteral("shotcontent: journal_exits.png rows=12 title=Exit_map\n"));
    EXPECT_EQ(judgeShotContent(line, QStringLiteral("journal_exits.png"),
                               {*parseShotContentCondition(QStringLiteral("rows>=12")),
                                *parseShotContentCondition(QStringLiteral("title=Exit_map"))}),
              QString());
}

} // namespace
} // namespace veltrane

namespace veltrane {
namespace {

TEST(ShotImageCheckTest, DerivedPathInsertsBeforeAnyCasePngOrAppends)
{
    struct Case {
        const char* path;
        const char* derived;
    };
    const Case cases[] = {
        {"/o/shot.png", "/o/shot_empty.png"},
        {"/o/shot.PNG", "/o/shot_empty.PNG"},
        {"/o/shot", "/o/shot_empty.png"},
        {"/o/shot.jpg", "/o/shot.jpg_empty.png"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(derivedShotPath(QString::fromLatin1(c.path), QStringLiteral("_empty")), QString::fromLatin1(c.derived));
}

} // namespace
} // namespace veltrane
