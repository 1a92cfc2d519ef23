#include "selftest/ChartGridShotMode.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/PresetShotMode.h"
#include "studies/Study.h"

#include "CapturedStream.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

QJsonArray tapeBars(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object().value(QStringLiteral("ohlc")).toArray();
}

bool onTick(double price, double tick)
{
    const double steps = price / tick;
    return std::abs(steps - std::round(steps)) < 1e-6;
}

TEST(ChartShotSupportTest, RoundsToTheNearestTickWithHalvesAwayFromZero)
{
    struct Case {
        double value, tick, expected;
    };
    for (const Case& c : {Case{5300.1, 0.25, 5300.0}, Case{5300.125, 0.25, 5300.25}, Case{-0.125, 0.25, -0.25},
                          Case{191.995, 0.01, 192.0}, Case{42000.5, 1.0, 42001.0}}) {
        SCOPED_TRACE(c.value);
        EXPECT_NEAR(roundToTick(c.value, c.tick), c.expected, 1e-9);
    }
}

TEST(ChartShotSupportTest, ASymbolWalkIsRepeatableWellFormedAndItsOwn)
{
    struct Case {
        const char* symbol;
        double base, tick;
    };
    for (const Case& c : {Case{"ES", 5300.0, 0.25}, Case{"AAPL", 192.0, 0.01}, Case{"6E", 1.08, 0.00005}}) {
        SCOPED_TRACE(c.symbol);
        const QByteArray json = symbolBarWalkJson(QString::fromLatin1(c.symbol), c.base, c.tick);
        EXPECT_EQ(json, symbolBarWalkJson(QString::fromLatin1(c.symbol), c.base, c.tick));
        const QJsonArray bars = tapeBars(json);
        ASSERT_EQ(bars.size(), kChartShotTapeBars);
        double prevClose = c.base;
        for (int i = 0; i < bars.size(); ++i) {
            const QJsonObject bar = bars.at(i).toObject();
            const double open = bar.value(QStringLiteral("open")).toDouble();
            const double close = bar.value(QStringLiteral("close")).toDouble();
            const double high = bar.value(QStringLiteral("high")).toDouble();
            const double low = bar.value(QStringLiteral("low")).toDouble();
            ASSERT_EQ(bar.value(QStringLiteral("time")).toInteger(), kChartShotTapeStartMs + i * kChartShotTapeStepMs);
            ASSERT_DOUBLE_EQ(open, prevClose) << i;
            ASSERT_TRUE(onTick(close, c.tick) && onTick(high, c.tick) && onTick(low, c.tick)) << i;
            ASSERT_GE(high, std::max(open, close)) << i;
            ASSERT_LE(low, std::min(open, close)) << i;
            ASSERT_GE(bar.value(QStringLiteral("volume")).toDouble(), 650.0) << i;
            // The walk reverts to its base: it never runs off by a fifth.
            ASSERT_LT(std::abs(close - c.base), c.base * 0.2) << i;
            prevClose = close;
        }
    }
    EXPECT_NE(tapeBars(symbolBarWalkJson(QStringLiteral("ES"), 5300.0, 0.25)),
              tapeBars(symbolBarWalkJson(QStringLiteral("NQ"), 5300.0, 0.25)))
        << "each symbol walks from its own seed";
}

TEST(ChartShotSupportTest, TheEsWalkDrawsBuyVolumeLastInABar)
{
    const QJsonArray plain = tapeBars(esBarWalkJson(false));
    const QJsonArray withBuys = tapeBars(esBarWalkJson(true));
    ASSERT_EQ(plain.size(), kChartShotTapeBars);
    ASSERT_EQ(withBuys.size(), kChartShotTapeBars);
    QJsonObject first = withBuys.at(0).toObject();
    EXPECT_FALSE(plain.at(0).toObject().contains(QStringLiteral("buyVolume")));
    const double buys = first.take(QStringLiteral("buyVolume")).toDouble();
    EXPECT_EQ(first, plain.at(0).toObject()) << "the first bar's own draws come before its buy volume";
    for (const QJsonValue& value : withBuys) {
        const QJsonObject bar = value.toObject();
        const double volume = bar.value(QStringLiteral("volume")).toDouble();
        const double buyVolume = bar.value(QStringLiteral("buyVolume")).toDouble();
        ASSERT_GE(buyVolume, std::floor(volume * 0.35));
        ASSERT_LE(buyVolume, std::ceil(volume * 0.65));
        ASSERT_TRUE(onTick(bar.value(QStringLiteral("close")).toDouble(), 0.25));
    }
    EXPECT_GT(buys, 0.0);
}

TEST(ChartShotSupportTest, TheStudiesWalkRepeatsAndNeverClosesBelowFive)
{
    const QByteArray first = ohlcBarsJson(randomWalkBars(250, 180.0, kChartShotTapeStartMs, kChartShotTapeStepMs));
    EXPECT_EQ(first, ohlcBarsJson(randomWalkBars(250, 180.0, kChartShotTapeStartMs, kChartShotTapeStepMs)));
    const QJsonArray bars = tapeBars(first);
    ASSERT_EQ(bars.size(), 250);
    EXPECT_EQ(bars.at(249).toObject().value(QStringLiteral("time")).toInteger(), kChartShotTapeStartMs + 249 * 60000);
    // From just above the floor the walk hits it and stays on it or above.
    const std::vector<studies::Bar> low = randomWalkBars(400, 5.5, 0, 1);
    bool floored = false;
    for (const studies::Bar& bar : low) {
        ASSERT_GE(bar.close, 5.0);
        floored = floored || bar.close == 5.0;
    }
    EXPECT_TRUE(floored);
    EXPECT_TRUE(randomWalkBars(0, 180.0, 0, 1).empty());
    EXPECT_TRUE(randomWalkBars(-3, 180.0, 0, 1).empty());
}

TEST(ChartShotSupportTest, TheTopColourVerdictFailsAFlatOrUnsavedPicture)
{
    QImage flat(200, 100, QImage::Format_ARGB32);
    flat.fill(qRgb(10, 10, 12));
    // A small patch in other colours leaves the flat colour over 92 %.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            flat.setPixel(x, y, qRgb(x * 12, y * 12, 200));
    QImage busy = flat.copy();
    for (int y = 0; y < busy.height(); ++y)
        for (int x = 0; x < busy.width() / 2; ++x)
            busy.setPixel(x, y, qRgb(200, 40, 40));

    struct Case {
        const char* name;
        const QImage* image;
        bool saved;
        bool reportSaveFailure;
        int status;
        const char* first;
        bool saveLine;
        bool blankLine;
    };
    const Case cases[] = {
        {"painted", &busy, true, true, 0, "grid: PASS topcolorfrac=0.5000 ", false, false},
        {"flat", &flat, true, true, 1, "grid: FAIL topcolorfrac=0.9800 ", false, true},
        {"unsaved", &busy, false, true, 1, "grid: FAIL ", true, false},
        {"unsaved, quiet", &busy, false, false, 1, "grid: FAIL ", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedStream out;
        EXPECT_EQ(reportTopColourShot(out.file(), "grid", *c.image, c.saved, QStringLiteral("/x/grid.png"), "panes", 4,
                                      c.reportSaveFailure),
                  c.status);
        const QByteArray text = out.text();
        EXPECT_TRUE(text.startsWith(c.first)) << text.constData();
        EXPECT_TRUE(text.contains("(200x100) panes=4 -> ")) << text.constData();
        EXPECT_EQ(text.contains(" -> SAVE-FAILED\n"), !c.saved);
        EXPECT_EQ(text.contains("grid: PNG save FAILED\n"), c.saveLine);
        EXPECT_EQ(text.contains("grid: image is BLANK (one color > 92%)\n"), c.blankLine);
    }
}

TEST(ChartShotSupportTest, OnlyTheSixByThreeTemplateSelectsTheLargeGrid)
{
    struct Case {
        const char* gridTemplate;
        int code, width, height;
    };
    for (const Case& c : {Case{"6x3", 6, 2000, 1100}, Case{"", 4, 1100, 740}, Case{"6X3", 4, 1100, 740},
                          Case{"3x2", 4, 1100, 740}, Case{" 6x3", 4, 1100, 740}}) {
        SCOPED_TRACE(c.gridTemplate);
        const ChartGridShotLayout layout = chartGridShotLayout(QString::fromLatin1(c.gridTemplate));
        EXPECT_EQ(layout.layoutCode, c.code);
        EXPECT_EQ(layout.width, c.width);
        EXPECT_EQ(layout.height, c.height);
    }
}

// A fixed Windows path would land in a relative "C:" folder in the working folder.
TEST(ChartShotSupportTest, ThePresetShotWithoutAPathFailsAndWritesNothing)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    const int status = runPresetShotMode(nullptr, QString());
    QDir::setCurrent(previous);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

} // namespace
} // namespace veltrane
