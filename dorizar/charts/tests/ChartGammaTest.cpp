// The chart's dealer-gamma painters read back from their renders: the level lines with
// their labels, agree counts and edge markers, the feed's status pill, and the gamma
// ladder's bars, walls, diamonds, triangles and title.
#include "ChartProfileFixture.h"
#include "OverlayPaintProbe.h"
#include "PaintRecording.h"

#include "charts/ChartPaint.h"
#include "charts/GexConfluence.h"
#include "marketdata/DepthBook.h"
#include "marketdata/PriceFormat.h"
#include "ui/ArgbColor.h"
#include "ui/PaintedTexts.h"
#include "ui/Translate.h"

#include <QPainter>
#include <QScopeGuard>
#include <QTextBoundaryFinder>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace veltrane {
namespace {

// The ladder as the chart's paint reads it.
ChartGammaLadder gammaLadderOf(const ChartCanvasV3& c)
{
    // Built anew on each call from what the chart holds at that moment: its levels, price scale,
    // geometry, bar count, tick and last price. Call it again after a change or a settled frame.
    return ChartGammaLadder::over(c.parts().overlays.market, c.parts().priceScale, c.parts().plotGeometry,
                                  c.visibleBarCount(), c.parts().identity.tickSize, c.parts().liveFeed.lastPrice);
}

using testing_support::ChartProfileFixture;
using testing_support::colourNear;
using testing_support::countColour;
using testing_support::countOtherColour;
using testing_support::overlayTextWidth;
using testing_support::ProfileTestBar;
using testing_support::showsOverlayText;

// The probes below look for text at these sizes and for pixels of these colours, so each has to
// equal what the painters use. A changed size or colour there has to be changed here as well.
constexpr float kGexLabelPt = 8.5f;
constexpr float kGexStatusPt = 9.0f;
constexpr float kGammaTitlePt = 7.5f;
constexpr uint32_t kCallWallColour = 0xFF4090E0u;
constexpr uint32_t kVolTriggerColour = 0xFFE0C040u;
constexpr uint32_t kVannaColour = 0xFFB08AE0u;
// The strong colours are expected on bars of tier 2 and the mid one on a bar of tier 1; the sign
// of the gamma picks call or put.
constexpr uint32_t kStrongCall = 0xFF2559ADu;
constexpr uint32_t kStrongPut = 0xFF6F140Du;
constexpr uint32_t kMidPut = 0xFF4F1009u;
constexpr uint32_t kCallVolume = 0xFF316FC6u;
constexpr uint32_t kTopStrikeGold = 0xFFF2D48Au;
constexpr uint32_t kPriorOneMinute = 0xFF55759Fu;

// 40 minute bars over 5000..5004, heaviest at 5002.
QList<ProfileTestBar> gammaTestBars()
{
    QList<ProfileTestBar> bars;
    // The last bar starts a minute before the fixture's clock and the first 39 minutes before that
    // one.
    const int64_t last = testing_support::kChartNowMs - testing_support::kMinuteMs;
    for (int i = 0; i < 40; ++i) {
        // Each of the five prices gets 8 bars. Those at 5002 carry 400 each, 3200 in all, against
        // 800 at each other price, so the profile's POC falls there.
        const double volume = i % 5 == 2 ? 400 : 100;
        bars.append({last - (39 - i) * testing_support::kMinuteMs, 5000.0 + (i % 5), 0.5, volume, 0, 0});
    }
    return bars;
}

// The last two values are the volume pair, separate from the call and put before them. Leaving
// them at 0 gives a strike without volume gamma.
GexStrike gammaStrike(double price, double net, double call = 0, double put = 0, double callVol = 0,
                      double putVol = 0)
{
    GexStrike s;
    s.strike = price;
    s.netGex = net;
    s.callGex = call;
    s.putGex = put;
    s.callGexVol = callVol;
    s.putGexVol = putVol;
    return s;
}

DorizarGexLevel gexLevel(double price, const char* label, int type)
{
    DorizarGexLevel level;
    level.price = price;
    // The label is read as Latin-1. Text in other scripts has to be put on the level afterwards,
    // as the test of long labels does.
    level.label = QString::fromLatin1(label);
    level.type = type;
    return level;
}

class ChartGammaTest : public ChartProfileFixture {
protected:
    // Expected positions are worked out with the chart's own mapping of its present range. Ask
    // again after anything that may move the scale.
    static ChartViewport shownViewport(const ChartCanvasV3& c)
    {
        return c.viewport(c.parts().timeScale.view(), c.parts().priceScale.displayLow(),
                          c.parts().priceScale.displayHigh());
    }

    ChartCanvasV3& gammaChart(QSize size = QSize(1200, 500))
    {
        ChartCanvasV3& c = chartWithBars(gammaTestBars(), QStringLiteral("1m"), size);
        // The tests put levels between 5000 and 5004 and count on their being in view. These are
        // EXPECT checks because an ASSERT cannot be used in a function that returns a value.
        EXPECT_LT(c.parts().priceScale.displayLow(), 5000.0);
        EXPECT_GT(c.parts().priceScale.displayHigh(), 5004.0);
        return c;
    }

    static QImage blank(const ChartCanvasV3& c)
    {
        // Filled with the plain background, so a pixel of another colour was put there by the
        // painter under test.
        QImage image(c.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor::fromRgba(c.parts().look.theme.bg));
        return image;
    }

    template <typename Paint>
    static QImage paintedBy(ChartCanvasV3& c, Paint paint)
    {
        QImage image = blank(c);
        QPainter painter(&image);
        paint(painter);
        // The painter is ended before the image is returned, so that no painter is still active on
        // it when the caller reads it.
        painter.end();
        return image;
    }

    // Besides the picture, this paint fills the chart's list of drawn labels. Tests that read that
    // list have to call this, or paint the levels some other way, first.
    static QImage levelsImage(ChartCanvasV3& c)
    {
        return paintedBy(c, [&](QPainter& p) { c.paintGexLevels(p); });
    }

    static QImage ladderImage(ChartCanvasV3& c)
    {
        return paintedBy(c, [&](QPainter& p) { c.paintGammaLadder(p, shownViewport(c)); });
    }

    static QImage markersImage(ChartCanvasV3& c)
    {
        // The diamonds come first and the triangles after them, so a triangle lies on top where
        // both fall on one strike.
        return paintedBy(c, [&](QPainter& p) {
            c.paintTopStrikeMarkers(p);
            gammaLadderOf(c).paintNearestWalls(p, shownViewport(c), c.computeLayout(), c.parts().look.theme);
        });
    }

    // Positions come in as floats: x is cut to a whole pixel and y is rounded to the nearest.
    // Callers that need a certain row round y themselves first.
    static bool pixelIs(const QImage& image, float x, float y, uint32_t argb, int tolerance = 3)
    {
        return colourNear(image.pixelColor(int(x), int(std::round(y))), QColor::fromRgba(argb), tolerance);
    }

    static float yOf(const ChartCanvasV3& c, double price) { return shownViewport(c).priceToY(price); }

    static QString priceText(const ChartCanvasV3& c, double price)
    {
        // The decimals follow from the chart's tick, so the expected texts hold for whatever
        // symbol the fixture uses.
        return QString::number(price, 'f', decimalsForTick(c.parts().identity.tickSize));
    }

    // Twenty bids of 100 from `base` up in steps of 0.2, one of 250 half a point below, and
    // one of `shelfSize` at `shelfPrice`.
    static void bookWithShelf(ChartCanvasV3& c, double base, double shelfPrice, int shelfSize)
    {
        // This makes 22 bids. With a base of 4980 the twenty run from 4980 to 4983.8, the one of
        // 250 is at 4979.5 and the shelf is wherever the caller wants it.
        auto book = std::make_shared<DepthBook>();
        for (int i = 0; i < 20; ++i)
            book->bids.push_back({base + 0.2 * i, 100});
        book->bids.push_back({base - 0.5, 250});
        book->bids.push_back({shelfPrice, shelfSize});
        c.ingestDepthBook(c.symbol(), book);
    }

    static int rowsOf(const QImage& image, uint32_t argb, float x, float y)
    {
        // The strip is one pixel wide and runs from 4 above to 4 below y, so the count of matching
        // pixels is the line's thickness in rows.
        return countColour(image, QColor::fromRgba(argb), x, y - 4, x + 1, y + 4);
    }

    // The pointer leads into the chart's own list, which the next paint of the levels makes anew,
    // so use it before painting again. It is null when no drawn label starts with the prefix, and
    // callers assert on that.
    static const ChartCanvasV3::GexLabel* labelOf(const ChartCanvasV3& c, const char* prefix)
    {
        for (const ChartCanvasV3::GexLabel& label : c.parts().overlays.gammaLabels.drawn()) {
            if (label.text.startsWith(prefix))
                return &label;
        }
        return nullptr;
    }
};

// -- level lines --

TEST_F(ChartGammaTest, ALevelInViewIsALineInItsColourWithItsLabelAtTheRight)
{
    ChartCanvasV3& c = gammaChart();
    // 5003.5 lies between two of the bar prices and inside the range, so it gives a line with a
    // label and not an edge marker.
    c.setGexLevels({gexLevel(5003.5, "VOL TRG", 4)});
    const QImage image = levelsImage(c);
    const ChartCanvasV3::GexLabel* label = labelOf(c, "VOL TRG");
    ASSERT_NE(label, nullptr);
    const QString text = QStringLiteral("VOL TRG ") + priceText(c, 5003.5);
    EXPECT_EQ(QString::fromUtf8(label->text), text);
    ASSERT_TRUE(label->shown);
    EXPECT_FLOAT_EQ(label->rightEnd, c.computeLayout().profileLabelX) << "left of the side profile";

    // The line is drawn on whole pixels, so its price is rounded to a row before the pixels are
    // read.
    const float y = std::round(yOf(c, 5003.5));
    EXPECT_TRUE(pixelIs(image, c.parts().plotGeometry.left + 20, y, kVolTriggerColour)) << "the line";
    EXPECT_TRUE(pixelIs(image, label->x - 5, y, kVolTriggerColour)) << "up to the label";
    // This pixel is just inside the box's left side and 5 above the label's middle, left of where
    // the text begins, so it shows the box's fill.
    EXPECT_TRUE(pixelIs(image, label->x + 1, std::round(label->labelY) - 5, c.parts().look.theme.bgPanel))
        << "label box";
    // A label's text starts 3 px inside its left edge, with the baseline 3 px below the rounded
    // middle. The other tests of labels use the same offsets.
    EXPECT_TRUE(showsOverlayText(image, text, label->x + 3, std::round(label->labelY) + 3, kGexLabelPt,
                                 kVolTriggerColour));
}

TEST_F(ChartGammaTest, AgreeSuffixOnlyForTheWallsAndTheFlip)
{
    struct Case {
        const char* name;
        const char* label;
        int type;
        int agree;
    };
    // The level always lies on the POC here. A wall and the flip count 1 for themselves and 1 for
    // the POC; max pain lies there too and stays at 1 because of its type.
    const Case cases[] = {
        {"a call wall at the profile's POC", "CALL WALL", 0, 2},
        {"a gamma flip at the POC", "GEX FLIP", 2, 2},
        {"max pain never counts", "MAX PAIN", 3, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ChartCanvasV3& c = gammaChart();
        // The price is taken from the profile the chart works out itself, so the level hits the
        // POC exactly, whatever the width of the bins.
        const VolumeProfileBins profile = c.computeVisibleVolumeProfile();
        ASSERT_TRUE(profile.hasProfile());
        const double price = profile.pocPrice();
        c.setGexLevels({gexLevel(price, k.label, k.type)});
        const QImage image = levelsImage(c);
        const ChartCanvasV3::GexLabel* label = labelOf(c, k.label);
        ASSERT_NE(label, nullptr);
        ASSERT_TRUE(label->shown);
        EXPECT_EQ(label->agree, k.agree);
        const QString base = QString::fromLatin1(k.label) + QLatin1Char(' ')
            + QString::asprintf("%.*f", decimalsForTick(c.parts().identity.tickSize), price);
        // Base and suffix are probed one after the other, since they share a baseline but are
        // painted in two colours.
        const float baseline = std::round(label->labelY) + 3;
        EXPECT_TRUE(showsOverlayText(image, base, label->x + 3, baseline, kGexLabelPt, gexLevelColor(k.type)));
        if (k.agree >= 2) {
            const QString suffix = QStringLiteral("  %1 agree").arg(k.agree);
            EXPECT_EQ(QString::fromUtf8(label->text), base + suffix);
            // Measured past the suffix's leading spaces, so the probe sees the label's box.
            const float suffixX = label->x + 3 + overlayTextWidth(base + QStringLiteral("  "), kGexLabelPt);
            EXPECT_TRUE(
                showsOverlayText(image, suffix.trimmed(), suffixX, baseline, kGexLabelPt, c.parts().look.theme.accent))
                << "the suffix in the accent colour";
        } else {
            // With a count of 1 the text has to end at the price, without any suffix.
            EXPECT_EQ(QString::fromUtf8(label->text), base);
        }
    }
}

// The count of what agrees ends the line's label and the alert entry in the language shown.
TEST_F(ChartGammaTest, TheAgreeCountReadsInTheLanguageShown)
{
    // The language holds for the whole process. The guard sets it back even when an ASSERT leaves
    // the test early, so the tests that follow read English.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* language;
        const char* agree;
    } cases[] = {
        {"de", "2 stimmen überein"},
        {"ja", "2件一致"},
        {"ar", "توافق 2"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.language);
        setLanguage(QString::fromLatin1(k.language));
        ChartCanvasV3& c = gammaChart();
        const double poc = c.computeVisibleVolumeProfile().pocPrice();
        c.setGexLevels({gexLevel(poc, "CALL WALL", 0)});
        const QImage image = levelsImage(c);
        ASSERT_EQ(c.parts().overlays.gammaLabels.drawn().size(), 1);
        const ChartCanvasV3::GexLabel& label = c.parts().overlays.gammaLabels.drawn().front();
        ASSERT_TRUE(label.shown);
        EXPECT_EQ(label.agree, 2);
        const QString agree = QString::fromUtf8(k.agree);
        const QString text = QString::fromUtf8(label.text);
        EXPECT_TRUE(text.endsWith(QStringLiteral("  ") + agree)) << text.toStdString();
        // The label is kept as UTF-8 bytes and baseLength counts those bytes. The cut is therefore
        // made on the byte array, before it is turned into a QString; on the QString it would fall
        // in the wrong place for Japanese or Arabic.
        const QString base = QString::fromUtf8(label.text.left(label.baseLength));
        const float suffixX = label.x + 3 + overlayTextWidth(base + QStringLiteral("  "), kGexLabelPt);
        EXPECT_TRUE(showsOverlayText(image, agree, suffixX, std::round(label.labelY) + 3, kGexLabelPt,
                                     c.parts().look.theme.accent))
            << "the painted suffix";
        // The alert entry carries the same phrase as the line's label, set off by a dot instead of
        // two spaces.
        const QStringList items = c.gammaAlertMenuItems();
        ASSERT_EQ(items.size(), 1);
        EXPECT_TRUE(items.front().endsWith(QStringLiteral("  \u00b7  ") + agree)) << items.front().toStdString();
    }
}

TEST_F(ChartGammaTest, RestingLevelsAreFreshForFiveSecondsWithinTheRange)
{
    ChartCanvasV3& c = gammaChart();
    bookWithShelf(c, 4980, 5002, 1500);
    struct Case {
        const char* name;
        double low;
        double high;
        int64_t ageMs;
        int count;
    };
    // The range takes in both of its ends: 4980 to 4983.8 holds the twenty and leaves out the 250
    // at 4979.5. The age does too: at 5000 ms all 22 are there, at 5001 ms none is.
    const Case cases[] = {
        {"all of them, just seen", 4900, 5100, 0, 22},
        {"both ends included", 4980, 4983.8, 0, 20},
        {"the shelf alone", 5001, 5003, 0, 1},
        {"five seconds on", 4900, 5100, 5000, 22},
        {"gone after that", 4900, 5100, 5001, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The later time is passed in and the fixture's clock stays put, so each case measures its
        // age from the same book.
        const QList<RestingLevel> levels = c.freshRestingLevels(k.low, k.high, clockMs + k.ageMs);
        EXPECT_EQ(levels.size(), k.count);
        if (k.count == 1) {
            EXPECT_DOUBLE_EQ(levels.front().price, 5002);
            EXPECT_EQ(levels.front().size, 1500u);
        }
    }
}

// Every frame asks for the shelves; they are read off the book again only when the book
// was written, the range moved, or one of them grew stale, and they are what a fresh read
// gives.
TEST_F(ChartGammaTest, TheShelvesAreReadAgainOnlyWhenWhatTheyHoldCanHaveChanged)
{
    ChartCanvasV3& c = gammaChart();
    bookWithShelf(c, 5000, 5002, 1500);
    struct Case {
        const char* name;
        std::function<void()> change;
        bool readAgain;
        bool some;
    };
    // The cases build on one another and must run in this order. The clock moves add up: after
    // 5000 ms the shelves still hold, 1 ms more drops them and costs one read, and 3000 ms later
    // the empty answer is kept without another. The last case writes an equal book again and still
    // costs a read, because a write is what counts and not what it says.
    const Case cases[] = {
        {"nothing changed", [] {}, false, true},
        {"the same frame again", [] {}, false, true},
        {"five seconds on: still fresh", [&] { clockMs += 5000; }, false, true},
        {"a millisecond later they are stale", [&] { clockMs += 1; }, true, false},
        {"stale stays stale", [&] { clockMs += 3000; }, false, false},
        {"a new book", [&] { bookWithShelf(c, 5000, 5002, 1500); }, true, true},
        {"the same book again", [&] { bookWithShelf(c, 5000, 5002, 1500); }, true, true},
    };
    // A cache of the test's own, so its count of reads holds nothing that the chart's paints asked
    // for.
    ChartShelfCache cache;
    const auto shelvesNow = [&] {
        return cache.shelves(c.parts().heatLayer.store(), c.parts().priceScale.displayLow(),
                             c.parts().priceScale.displayHigh(), clockMs);
    };
    // The first read is made before the table starts; otherwise the case where nothing changed
    // would have to fill an empty cache.
    shelvesNow();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        k.change();
        // Taken after the change and right before the question, so the difference is what this one
        // question cost.
        const uint64_t reads = cache.reads();
        const QList<RestingLevel> shelves = shelvesNow();
        EXPECT_EQ(cache.reads(), reads + (k.readAgain ? 1 : 0));
        // The expected answer is selected afresh from the unkept levels at the same clock and
        // range, which shows a kept answer that has gone out of date.
        const QList<RestingLevel> fresh = selectLargeRestingLevels(
            c.freshRestingLevels(c.parts().priceScale.displayLow(), c.parts().priceScale.displayHigh(), clockMs));
        ASSERT_EQ(shelves.size(), fresh.size());
        EXPECT_EQ(!shelves.isEmpty(), k.some);
        for (qsizetype i = 0; i < shelves.size(); ++i) {
            EXPECT_DOUBLE_EQ(shelves[i].price, fresh[i].price);
            EXPECT_EQ(shelves[i].size, fresh[i].size);
        }
    }
}

TEST_F(ChartGammaTest, AShelfAtTheLevelAddsToTheCountAndThreeThickenTheLine)
{
    struct Case {
        const char* name;
        bool book;
        int64_t laterMs;
        int agree;
        int rows;
    };
    // The level and the POC make 2 and a fresh shelf makes 3, which is also where the line grows
    // from one row to two. The book's small bids close to the level add nothing to the count.
    const Case cases[] = {
        {"the level and the POC", false, 0, 2, 1},
        {"the level, the POC and a shelf", true, 0, 3, 2},
        {"the shelf left the book over 5 s ago", true, 5001, 2, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ChartCanvasV3& c = gammaChart();
        const double poc = c.computeVisibleVolumeProfile().pocPrice();
        if (k.book)
            bookWithShelf(c, 5000.1, std::round(poc * 4) / 4, 1500);
        // The clock moves after the book went in, and that is what makes the shelf 5001 ms old in
        // the last case.
        clockMs += k.laterMs;
        c.setGexLevels({gexLevel(poc, "CALL WALL", 0)});
        const QImage image = levelsImage(c);
        const ChartCanvasV3::GexLabel* label = labelOf(c, "CALL WALL");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->agree, k.agree);
        EXPECT_TRUE(label->text.endsWith(QByteArray("  ") + QByteArray::number(k.agree) + " agree"));
        // Read near the plot's left edge, away from the label's box at the right, so the rows
        // counted belong to the line alone.
        EXPECT_EQ(rowsOf(image, kCallWallColour, c.parts().plotGeometry.left + 20, label->levelY), k.rows);
        const QStringList items = c.gammaAlertMenuItems();
        ASSERT_EQ(items.size(), 1);
        EXPECT_TRUE(items.front().endsWith(QStringLiteral("  \u00b7  %1 agree").arg(k.agree)));
        // The cases share the fixture's clock. Without this a case added after the last one would
        // start 5 s late.
        clockMs = testing_support::kChartNowMs;
    }
}

TEST_F(ChartGammaTest, GammaAlertItemsAreHighestFirstWithAgreeCountsAboveOne)
{
    ChartCanvasV3& c = gammaChart();
    const double poc = c.computeVisibleVolumeProfile().pocPrice();
    // The prices are given out of order and most lie outside the range: an alert can be set on a
    // level that gets no label in the plot. No paint comes first, as the entries do not depend on
    // the labels drawn.
    c.setGexLevels({gexLevel(4000, "PUT WALL", 1), gexLevel(poc, "CALL WALL", 0), gexLevel(0, "EM-", 6),
                    gexLevel(6000, "MAX PAIN", 3)});
    const int decimals = decimalsForTick(c.parts().identity.tickSize);
    EXPECT_EQ(c.gammaAlertMenuItems(),
              (QStringList{QStringLiteral("MAX PAIN ") + QString::number(6000.0, 'f', decimals),
                           QStringLiteral("CALL WALL ") + QString::number(poc, 'f', decimals)
                               + QStringLiteral("  \u00b7  2 agree"),
                           QStringLiteral("PUT WALL ") + QString::number(4000.0, 'f', decimals)}))
        << "a level outside the range counts 1; one without a price is left out";
}

// A label is kept as the pixels it left and copied while nothing it shows changes; what
// moves or renames it is drawn afresh.
TEST_F(ChartGammaTest, ALabelRedrawnUnchangedIsTheSameAndAChangedOneShowsItsNewText)
{
    ChartCanvasV3& c = gammaChart();
    c.setGexLevels({gexLevel(5003.5, "VOL TRG", 4)});
    const QImage first = levelsImage(c);
    // The two paints must match to the pixel, so a kept picture has to be put back exactly where
    // it was drawn at first.
    EXPECT_EQ(levelsImage(c), first);

    const struct {
        const char* name;
        double price;
        const char* label;
    } cases[] = {
        {"moved", 5001.5, "VOL TRG"},
        {"renamed in place, as wide", 5001.5, "VOL TRX"},
        {"back", 5003.5, "VOL TRG"},
    };
    for (const auto& k : cases) {
        c.setGexLevels({gexLevel(k.price, k.label, 4)});
        const QImage image = levelsImage(c);
        const ChartCanvasV3::GexLabel* label = labelOf(c, k.label);
        ASSERT_NE(label, nullptr) << k.name;
        const QString text = QString::fromLatin1(k.label) + QLatin1Char(' ') + priceText(c, k.price);
        EXPECT_TRUE(showsOverlayText(image, text, label->x + 3, std::round(label->labelY) + 3, kGexLabelPt,
                                     kVolTriggerColour))
            << k.name;
    }
    // After moving away and back the picture must equal the very first one, with nothing left over
    // from the labels in between.
    EXPECT_EQ(levelsImage(c), first) << "the first level again";
}

TEST_F(ChartGammaTest, ALabelTextIsCutTo95Characters)
{
    ChartCanvasV3& c = gammaChart();
    // The name alone is 120 letters, so the cut falls inside it and no price is left in the text.
    // The letters are plain ASCII, so here 95 characters are 95 bytes as well.
    const QString label = QString(120, QLatin1Char('W'));
    c.setGexLevels({gexLevel(5003.5, label.toLatin1().constData(), 4)});
    levelsImage(c);
    ASSERT_EQ(c.parts().overlays.gammaLabels.drawn().size(), 1);
    EXPECT_EQ(c.parts().overlays.gammaLabels.drawn().front().text, label.left(95).toLatin1());
}

// The texts a recording holds whose baseline is within a pixel of `baseline`, with their
// spaces left out: a label in two scripts is painted as one run per font, in visual order.
QStringList inkRunsAt(const testing_support::PaintRecord& record, double baseline)
{
    QStringList runs;
    for (const testing_support::PaintedText& item : record.texts) {
        // Runs of blanks alone become empty and are dropped. The others lose their inner spaces,
        // to match the text that runsSpell() strips in the same way.
        const QString ink = item.text.simplified().remove(QLatin1Char(' '));
        if (std::abs(item.at.y() - baseline) <= 1 && !ink.isEmpty())
            runs << ink;
    }
    return runs;
}

// Whether the runs are the text's pieces, each once: every run a piece of it, and together
// all of its letters.
bool runsSpell(const QStringList& runs, const QString& text)
{
    // Order is left aside because runs arrive as they stand on screen, which for Arabic with
    // digits is not the order of the string.
    QString letters = text;
    letters.remove(QLatin1Char(' '));
    QString joined;
    for (const QString& run : runs) {
        if (!letters.contains(run))
            return false;
        joined += run;
    }
    // Both sides are sorted and compared letter by letter. For "ab 12" the runs "12" and "ab" each
    // occur in "ab12" and together sort to the same letters; painting "ab" twice makes the joined
    // text longer, and it fails.
    std::sort(letters.begin(), letters.end());
    std::sort(joined.begin(), joined.end());
    return joined == letters;
}

// The chart names a gamma level in the language shown, on its line in view and on its
// marker at the edge, in the capitals of the gamma profile; English keeps the feed's label.
TEST_F(ChartGammaTest, GammaLabelsNameTheLevelInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* language;
        const char* feedLabel;
        int type;
        const char* shown;
    };
    // In the other languages the name shown belongs to the level's type and need not resemble the
    // feed's text, as with VOL TRG and VOL-TRIGGER. In English the feed's own text has to come
    // through unchanged.
    const Case cases[] = {
        {"en", "GEX FLIP", DorizarGexLevel::GammaFlip, "GEX FLIP"},
        {"en", "EM+", DorizarGexLevel::ExpectedMoveUp, "EM+"},
        {"de", "VOL TRG", DorizarGexLevel::VolTrigger, "VOL-TRIGGER"},
        {"de", "EM+", DorizarGexLevel::ExpectedMoveUp, "EXP. MOVE +"},
        {"ja", "GEX FLIP", DorizarGexLevel::GammaFlip, "ガンマフリップ"},
        {"ja", "CALL WALL", DorizarGexLevel::CallWall, "コールウォール"},
        {"ar", "PUT WALL", DorizarGexLevel::PutWall, "جدار بوت"},
        {"ar", "MAX PAIN", DorizarGexLevel::MaxPain, "أقصى ألم"},
        {"ar", "CALL WALL", DorizarGexLevel::CallWall, "جدار كول"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.language) + " " + k.feedLabel);
        setLanguage(QLatin1String(k.language));
        ChartCanvasV3& c = gammaChart();
        // Two levels of one name: the first in view gets a line with a label, the second at 6000
        // gets a marker at the upper edge.
        c.setGexLevels({gexLevel(5003.5, k.feedLabel, k.type), gexLevel(6000, k.feedLabel, k.type)});
        const QImage image = levelsImage(c);
        // The levels are painted a second time into a recording. The label is checked by its
        // pixels and the marker by its recorded texts, where a name in another script may come in
        // several runs.
        testing_support::RecordingDevice device(c.size());
        testing_support::recordPaint(device, [&](QPainter& p) { c.paintGexLevels(p); });
        const QString name = QString::fromUtf8(k.shown);
        const QString text = name + QLatin1Char(' ') + priceText(c, 5003.5);
        ASSERT_EQ(c.parts().overlays.gammaLabels.drawn().size(), 1);
        const ChartCanvasV3::GexLabel& label = c.parts().overlays.gammaLabels.drawn().front();
        EXPECT_EQ(QString::fromUtf8(label.text.left(label.baseLength)), text);
        ASSERT_TRUE(label.shown);
        EXPECT_TRUE(showsOverlayText(image, text, label.x + 3, std::round(label.labelY) + 3, kGexLabelPt,
                                     gexLevelColor(k.type)))
            << "the line's label";

        const QString marker = name + QLatin1Char(' ') + priceText(c, 6000);
        bool markerShown = false;
        for (const testing_support::PaintedText& item : device.record().texts) {
            // The marker of a level above the range has to be within 20 px of the plot's top. All
            // runs on that baseline are taken together before they are compared with the name and
            // price.
            if (item.at.y() < c.parts().plotGeometry.top + 20
                && runsSpell(inkRunsAt(device.record(), item.at.y()), marker))
                markerShown = true;
        }
        EXPECT_TRUE(markerShown) << "the marker of the level above the range";
    }
}

// No replacement character and no half of a surrogate pair.
bool holdsWholeCharacters(const QString& text)
{
    // A high surrogate must have a low one right after it and a low one a high one right before
    // it. Looking both ways finds a pair broken at either end of the text.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == QChar::ReplacementCharacter)
            return false;
        if (ch.isHighSurrogate() && !(i + 1 < text.size() && text.at(i + 1).isLowSurrogate()))
            return false;
        if (ch.isLowSurrogate() && !(i > 0 && text.at(i - 1).isHighSurrogate()))
            return false;
    }
    return true;
}

// A label longer than the cut, in scripts whose letters carry combining marks or sit
// beyond the basic plane, loses whole graphemes only, on its line and on its edge marker.
TEST_F(ChartGammaTest, ALongLabelIsCutBetweenGraphemes)
{
    struct Case {
        const char* name;
        QString label;
    };
    // Each letter here takes two UTF-16 units, either a base and its mark or a surrogate pair, so
    // a label is 240 units long. Any cut after an odd number of units, 95 for one, would split a
    // letter.
    const Case cases[] = {
        {"Arabic letters with their vowel marks", QString::fromUtf8("\u0628\u064E").repeated(120)},
        {"kana with a combining voiced mark", QString::fromUtf8("\u304B\u3099").repeated(120)},
        {"ideographs beyond the basic plane", QString::fromUtf8("\U00020B9F").repeated(120)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ChartCanvasV3& c = gammaChart();
        // Type 42 is outside the named types, and the text drawn is expected to be the label's
        // own. The label is set afterwards because gexLevel() reads Latin-1.
        DorizarGexLevel inView = gexLevel(5003.5, "", 42);
        inView.label = k.label;
        DorizarGexLevel above = gexLevel(6000, "", 42);
        above.label = k.label;
        c.setGexLevels({inView, above});
        testing_support::RecordingDevice device(c.size());
        testing_support::recordPaint(device, [&](QPainter& p) { c.paintGexLevels(p); });
        ASSERT_EQ(c.parts().overlays.gammaLabels.drawn().size(), 1);
        const QString cut = QString::fromUtf8(c.parts().overlays.gammaLabels.drawn().front().text);
        ASSERT_FALSE(cut.isEmpty());
        EXPECT_TRUE(holdsWholeCharacters(cut));
        // The cut text must be the beginning of the label itself, so nothing such as an ellipsis
        // may be put in place of what was left out.
        EXPECT_TRUE(k.label.startsWith(cut));
        // The finder runs over the whole label and is then asked about the position of the cut.
        // Asking it about the cut text would prove nothing, since the end of a text is a boundary
        // anyway.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, k.label);
        graphemes.setPosition(cut.size());
        EXPECT_TRUE(graphemes.isAtBoundary()) << "cut after " << cut.size() << " of " << k.label.size();

        // Without this flag the loop would pass with no marker painted at all.
        bool markerDrawn = false;
        for (const testing_support::PaintedText& item : device.record().texts) {
            if (item.text.isEmpty())
                continue;
            markerDrawn = true;
            EXPECT_TRUE(holdsWholeCharacters(item.text)) << "the marker's text";
        }
        EXPECT_TRUE(markerDrawn);
    }
}

TEST_F(ChartGammaTest, ALabelTooCloseToTheOneAboveMovesDownElevenPixelsAndTheLinesStay)
{
    ChartCanvasV3& c = gammaChart();
    const ChartViewport vp = shownViewport(c);
    const double upper = 5003.5;
    // The second price is found by going 4 px down on the screen and back to a price, so the gap
    // is the same whatever the chart's scale.
    const double lower = vp.yToPrice(vp.priceToY(upper) + 4);
    // The lower level is given first, so that the order of the labels shows the sorting.
    c.setGexLevels({gexLevel(lower, "PUT WALL", 1), gexLevel(upper, "CALL WALL", 0)});
    const QImage image = levelsImage(c);
    const QList<ChartCanvasV3::GexLabel>& labels = c.parts().overlays.gammaLabels.drawn();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_TRUE(labels[0].text.startsWith("CALL WALL")) << "sorted top first";
    EXPECT_FLOAT_EQ(labels[0].labelY, labels[0].levelY);
    // The two lines are 4 px apart and the labels must be 11 apart, so the lower label ends 7 px
    // below its own line while the upper one stays on its line.
    EXPECT_FLOAT_EQ(labels[1].labelY, labels[0].labelY + 11);
    EXPECT_TRUE(labels[1].shown);
    const float x = c.parts().plotGeometry.left + 20;
    // Both lines are read at their levelY, not at labelY: making room for the text must not move
    // the price a line stands for.
    EXPECT_TRUE(pixelIs(image, x, std::round(labels[0].levelY), kCallWallColour));
    EXPECT_TRUE(pixelIs(image, x, std::round(labels[1].levelY), 0xFFE04060u)) << "the put wall's line at its price";
}

TEST_F(ChartGammaTest, LevelsBeyondTheRangeAreStackedMarkersAtTheEdge)
{
    ChartCanvasV3& c = gammaChart();
    c.setGexLevels({gexLevel(6000, "VOL TRG", 4), gexLevel(6100, "VANNA", 7)});
    const QImage image = levelsImage(c);
    EXPECT_TRUE(c.parts().overlays.gammaLabels.drawn().isEmpty());
    const float left = c.parts().plotGeometry.left;
    const float right = c.computeLayout().profileLabelX;
    const float top = c.parts().plotGeometry.top;
    // Collects the rows among the top 40 px that hold more than 40 pixels of the colour, enough to
    // pick out a marker and pass over stray pixels.
    const auto rowsWith = [&](uint32_t argb) {
        QList<int> rows;
        for (int y = int(top); y < int(top + 40); ++y) {
            if (countColour(image, QColor::fromRgba(argb), left, y, right, y + 1, 2) > 40)
                rows.append(y);
        }
        return rows;
    };
    const QList<int> first = rowsWith(kVolTriggerColour);
    const QList<int> second = rowsWith(kVannaColour);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_LE(first.front(), int(top) + 3) << "at the top edge";
    // The order of the two is part of the check: 6000 is nearer to the range than 6100 and takes
    // the row at the edge.
    EXPECT_GT(second.front(), first.front() + 5) << "the second stacks below";
}

// On the chart dock, whose trend panel covers the plot's left, in the longest languages and
// at the opening desk's own size: no label of a level in view and no edge marker's text lies
// under the panel, the study legend's rows beside it or the Session Stats box. Each names its
// level whole, as the ladder names it, and writes its price too where its row holds both.
TEST_F(ChartGammaTest, GammaLabelsStayWholeBesideTheTrendPanel)
{
    struct Case {
        const char* name;
        const char* language;
        QSize size;
    };
    // The desk's chart dock at 1920 x 1080 holds a plot of 440 x 393, most of it under the
    // Arabic trend panel: the row right of it is narrower than a name with its price.
    const Case cases[] = {
        {"German", "de", QSize(520, 440)},
        {"Japanese", "ja", QSize(520, 440)},
        {"Arabic", "ar", QSize(520, 440)},
        {"Arabic on the opening desk", "ar", QSize(512, 465)},
    };
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const bool legendFits = std::string_view(k.language) != "ar";
        setLanguage(QLatin1String(k.language));
        ChartCanvasV3& c = gammaChart(k.size);
        // Needed for the whole frames taken with grab() below, which draw the levels while this
        // switch is on.
        c.setGexEnabled(true);
        ASSERT_NE(c.addStudy(QStringLiteral("trendarchitect")), 0u);
        settleFrames(c);
        c.grab();
        // The panel's rectangle is read after a frame has been painted with the study on it, and
        // it must not be empty, or the checks for overlap would pass without meaning anything.
        const QRectF panel = c.parts().trendPanel.rect();
        ASSERT_FALSE(panel.isEmpty());
        QList<DorizarGexLevel> levels;
        // The nine in view two rows or more apart, as the desk's are.
        const double low = c.parts().priceScale.displayLow()
            + (c.parts().priceScale.displayHigh() - c.parts().priceScale.displayLow()) * 0.25;
        const double step = (c.parts().priceScale.displayHigh() - c.parts().priceScale.displayLow()) * 0.5
            / int(DorizarGexLevel::Charm);
        for (int type = DorizarGexLevel::CallWall; type <= DorizarGexLevel::Charm; ++type) {
            levels.append(gexLevel(std::round((low + step * type) * 4) / 4, "", type));
            // The types up to VolTrigger also get one level above the range and one below, as edge
            // markers. Type 4, for one, adds 6040 and 3960.
            if (type > DorizarGexLevel::VolTrigger)
                continue;
            levels.append(gexLevel(6000.0 + type * 10, "", type));
            levels.append(gexLevel(4000.0 - type * 10, "", type));
        }
        // One in view on the rows the edge markers stack on.
        levels.append(
            gexLevel(std::round((c.parts().priceScale.displayHigh()
                                 - (c.parts().priceScale.displayHigh() - c.parts().priceScale.displayLow()) * 0.04)
                                * 4)
                         / 4,
                     "", DorizarGexLevel::Vanna));
        c.setGexLevels(levels);
        // Another frame with the levels set, so the legend and the Session Stats box are read as
        // they stand beside them.
        c.grab();
        const QRectF legend = c.parts().studyLegend.rect();
        // The Arabic row finds no room between the panel and the Session Stats box.
        if (legendFits)
            ASSERT_FALSE(legend.isEmpty()) << "the study's legend row";

        // This device notes where each text is placed, which tells the markers' rectangles without
        // searching pixels.
        TextPlacingDevice device(c.size());
        {
            // The painter lives in a block of its own, so it has finished before the placed texts
            // are read.
            QPainter painter(&device);
            c.paintGexLevels(painter);
        }
        // What the edge markers paint on a row (the labels are drawn from images), in runs of one
        // font each, and whether it holds every word.
        const auto paintedAt = [&](double y) {
            QString row;
            for (const PlacedText& item : device.placed()) {
                // Texts whose middles are within 3 px of y count as one row, and they are joined
                // in the order they were painted.
                if (std::abs(item.rect.center().y() - y) <= 3)
                    row += item.text;
            }
            return row;
        };
        const auto holdsWords = [](const QString& row, const QString& text) {
            // Looked up word by word, because a row in two fonts may be joined in another order
            // than the name and price are written.
            for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                if (!row.contains(word))
                    return false;
            }
            return true;
        };
        // Counts the labels that start no lower than the panel's bottom. At the end at least two
        // are required, so the test cannot pass with every label clear of the panel's rows.
        int lines = 0;
        QList<QRectF> labelBackings;
        for (const ChartCanvasV3::GexLabel& label : c.parts().overlays.gammaLabels.drawn()) {
            const QString text = QString::fromUtf8(label.text);
            // Only a row the panel and the Session Stats box leave no room for on goes without
            // a label.
            const QRectF& stats = c.sessionStatsRect;
            // A label may be missing only if its rows, 6 px either way, meet the Session Stats box
            // and the gap between the panel and that box is narrower than a price plus 14 px.
            const bool squeezed = !stats.isEmpty() && label.labelY + 6 >= stats.top() && label.labelY - 6 <= stats.bottom()
                && stats.left() - panel.right() < overlayTextWidth(priceText(c, 5000.25), kGexLabelPt) + 14;
            if (!label.shown) {
                EXPECT_TRUE(squeezed) << text.toStdString() << " is left out";
                continue;
            }
            // The label's area runs from its left to its right end and 6 px above and below its
            // middle. It may touch none of the three covers.
            const QRectF box(QPointF(label.x, label.labelY - 6), QPointF(label.rightEnd, label.labelY + 6));
            EXPECT_FALSE(box.intersects(panel)) << text.toStdString() << " under the panel";
            EXPECT_FALSE(box.intersects(c.sessionStatsRect)) << text.toStdString() << " under the Session Stats box";
            EXPECT_FALSE(box.intersects(legend)) << text.toStdString() << " under the study legend";
            const QString base = QString::fromUtf8(label.text.left(label.baseLength));
            // Names can hold spaces themselves, so the price is split off at the last one.
            const QString name = base.left(base.lastIndexOf(QLatin1Char(' ')));
            const QString price = base.mid(base.lastIndexOf(QLatin1Char(' ')) + 1);
            const QString written = QString::fromUtf8(label.written);
            // Kept for the markers further down, whose texts must not run under a label either.
            // The row is rounded here because the box is painted on whole pixels.
            labelBackings.append(QRectF(QPointF(label.x, std::round(label.labelY) - 7),
                                        QPointF(label.rightEnd, std::round(label.labelY) + 6)));
            EXPECT_TRUE(holdsWords(written, name)) << text.toStdString() << " written as " << written.toStdString();
            // The name is required in any case, the price only if the box can hold both: its width
            // less 6 px must be at least the width of the full text and 1 px more.
            if (label.rightEnd - label.x - 6 >= overlayTextWidth(base, kGexLabelPt) + 1) {
                EXPECT_TRUE(written.contains(price)) << text.toStdString() << " written as " << written.toStdString();
            }
            // What was really written has to fit its box, which catches a name kept whole by
            // letting it run out of the backing.
            EXPECT_LE(overlayTextWidth(written, kGexLabelPt), label.rightEnd - label.x - 5)
                << written.toStdString() << " runs past its backing";
            lines += box.top() <= panel.bottom() ? 1 : 0;
        }
        EXPECT_GE(lines, 2) << "the fixture puts levels beside the panel";

        // Each edge marker names its level whole, and writes its price but where the panel, the
        // legend or the Session Stats box leave its row no room for both.
        for (const DorizarGexLevel& level : levels) {
            // The levels in view were dealt with above. The markers' prices are 4000 and less or
            // 6000 and more, so this leaves just those.
            if (level.price > 4000.5 && level.price < 5999.5)
                continue;
            const QString name = gexLevelLabel(level);
            // The full text serves the failure messages. Name and price are looked for one by one,
            // because a narrow row may rightly leave the price out.
            const QString whole = offscreenMarkerText(name, level.price, decimalsForTick(c.parts().identity.tickSize));
            const QString price = priceText(c, level.price);
            const bool above = level.price > 5000;
            const PlacedText* found = nullptr;
            for (const PlacedText& item : device.placed()) {
                const double y = item.rect.center().y();
                // Markers stack from their own edge: of two of one name, the one nearer it.
                const bool nearer = found == nullptr || (above ? y < found->rect.center().y() : y > found->rect.center().y());
                // A marker is recognised by its price or, where the price was left out, by all
                // words of its name on the row. The name alone may fit two rows, hence the choice
                // of the one nearer the edge.
                if (nearer && (item.text.contains(price) || holdsWords(paintedAt(y), name)))
                    found = &item;
            }
            if (found == nullptr) {
                // A plain failure and not an ASSERT, so the remaining markers are still checked;
                // moving on keeps the null pointer from being used.
                ADD_FAILURE() << whole.toStdString() << " has no text";
                continue;
            }
            const double y = found->rect.center().y();
            // Set when any run of the row comes within 4 px of the height of a cover. How far
            // sideways the cover is does not matter here, so this excuses a missing price
            // generously, while the checks below let no text touch a cover.
            bool squeezed = false;
            for (const PlacedText& item : device.placed()) {
                if (std::abs(item.rect.center().y() - y) > 3)
                    continue;
                // The marker's row reaches a few pixels past its text's box.
                for (const QRectF& cover : {panel, c.sessionStatsRect, legend}) {
                    squeezed = squeezed
                        || (!cover.isEmpty() && item.rect.bottom() + 4 >= cover.top() && item.rect.top() - 4 <= cover.bottom());
                }
                EXPECT_FALSE(item.rect.intersects(panel)) << whole.toStdString() << ": '" << item.text.toStdString()
                                                          << "' under the panel";
                EXPECT_FALSE(item.rect.intersects(c.sessionStatsRect))
                    << whole.toStdString() << ": '" << item.text.toStdString() << "' under the Session Stats box";
                EXPECT_FALSE(item.rect.intersects(legend))
                    << whole.toStdString() << ": '" << item.text.toStdString() << "' under the study legend";
                for (const QRectF& backing : labelBackings) {
                    EXPECT_FALSE(item.rect.intersects(backing))
                        << whole.toStdString() << ": '" << item.text.toStdString() << "' under a label";
                }
            }
            const QString row = paintedAt(y);
            EXPECT_TRUE(holdsWords(row, name)) << whole.toStdString() << " painted as " << row.toStdString();
            // On a row that meets none of the covers nothing explains a missing price, so there it
            // is required.
            if (!squeezed) {
                EXPECT_TRUE(row.contains(price)) << whole.toStdString() << " painted as " << row.toStdString();
            }
        }
    }
}

TEST_F(ChartGammaTest, WithoutLevelsOnlyTheStatusPillOrNothing)
{
    struct Case {
        const char* name;
        QString status;
    };
    for (const Case& k : {Case{"a status text", QStringLiteral("GEX offline")}, Case{"no status", QString()}}) {
        SCOPED_TRACE(k.name);
        ChartCanvasV3& c = gammaChart();
        c.setGexLevels({});
        c.setGexStatus(k.status);
        const QImage image = levelsImage(c);
        const float plotRight = c.parts().plotGeometry.left + c.parts().plotGeometry.width;
        if (k.status.isEmpty()) {
            // With neither levels nor a status the painter must leave the image alone, down to the
            // last pixel.
            EXPECT_EQ(
                countOtherColour(image, QColor::fromRgba(c.parts().look.theme.bg), 0, 0, image.width(), image.height()),
                0);
            continue;
        }
        const float w = overlayTextWidth(k.status, kGexStatusPt);
        // The text ends 6 px from the plot's right side, so its left end follows from its width.
        // The baseline is 13 px below the plot's top.
        const float x = plotRight - 6 - w;
        const float y = c.parts().plotGeometry.top + 13;
        // 3 px left of the text there is only the pill. Its colour is partly transparent, so the
        // expected value is that colour blended over the background.
        EXPECT_TRUE(colourNear(image.pixelColor(int(x - 3), int(y)),
                               testing_support::blendOver(c.parts().look.theme.bg, 0xCC1E1410u), 3))
            << "the pill";
        EXPECT_TRUE(showsOverlayText(image, k.status, x, y, kGexStatusPt, 0xFFF0A84Au));
    }
}

TEST_F(ChartGammaTest, TheFrameDrawsTheLevelsOnlyWhileTheGexSwitchIsOn)
{
    ChartCanvasV3& c = gammaChart();
    c.setGexLevels({gexLevel(5003.5, "CALL WALL", 0)});
    // Close to the plot's left side, where a call wall's line passes and its label does not reach.
    const float x = c.parts().plotGeometry.left + 20;
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        c.setGexEnabled(on);
        settleFrames(c);
        const QImage frame = c.grab().toImage();
        // grab() returns device pixels. On a screen with a ratio of 2 a row at 100 is found at
        // 200, so both coordinates are scaled before the read.
        const float y = std::round(yOf(c, 5003.5) * float(frame.devicePixelRatio()));
        EXPECT_EQ(pixelIs(frame, x * float(frame.devicePixelRatio()), y, kCallWallColour), on);
    }
}

// -- the ladder's bars --

TEST_F(ChartGammaTest, LadderPositionIsClampedAndAnUnchangedOneDoesNothing)
{
    ChartCanvasV3& c = gammaChart();
    struct Case {
        int asked;
        int stored;
        bool bumps;
    };
    // The cases run on one chart in this order. 0 is a change from where the ladder starts; -3 is
    // brought up to 0, which is already stored, so the generation stays. 7 comes down to 2 and is
    // a change from 1, and asking for 2 after it is not.
    const Case cases[] = {{0, 0, true}, {-3, 0, false}, {1, 1, true}, {7, 2, true}, {2, 2, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.asked);
        const uint64_t before = c.parts().overlays.market.ladderGeneration();
        c.setGammaLadderPos(k.asked);
        EXPECT_EQ(c.parts().overlaySwitches.gammaLadderPos(), k.stored);
        EXPECT_EQ(c.parts().overlays.market.ladderGeneration() != before, k.bumps);
    }
}

TEST_F(ChartGammaTest, ACentredLadderDrawsCallsRightAndPutsLeftOfItsCentre)
{
    ChartCanvasV3& c = gammaChart();
    c.setVolumeProfileEnabled(false);
    c.setGammaLadderPos(1);
    // The call is the largest value and gets the full length of its side; the put is 60 % of it,
    // and both are measured against the same largest.
    c.setGexStrikes({gammaStrike(5002, 40, 100, -60)});
    settleFrames(c);
    const PlotOverlayLayout layout = c.computeLayout();
    ASSERT_EQ(layout.ladderMode, kLadderFull);
    const QImage image = ladderImage(c);
    const float a = layout.ladderAnchorX;
    const float y = yOf(c, 5002);
    // Half the ladder's width for each side, of which 92 % are used. A ladder 200 px wide would
    // give a call bar of 92 px and a put bar of 55.2 px.
    const float callLength = float(layout.ladderRect.width()) * 0.5f * 0.92f;
    EXPECT_TRUE(pixelIs(image, a + 3, y, kStrongCall));
    EXPECT_TRUE(pixelIs(image, a + callLength - 2, y, kStrongCall));
    // The bars' ends are checked 2 px inside and 2 px beyond, which leaves room for rounding and
    // still fixes the length.
    EXPECT_FALSE(pixelIs(image, a + callLength + 2, y, kStrongCall));
    EXPECT_TRUE(pixelIs(image, a - 3, y, kStrongPut));
    EXPECT_TRUE(pixelIs(image, a - callLength * 0.6f + 2, y, kStrongPut));
    EXPECT_FALSE(pixelIs(image, a - callLength * 0.6f - 2, y, kStrongPut));
    // Read 20 px above the strike, clear of its bars. The tolerance is wide, so this shows that a
    // line is there more than its exact colour.
    EXPECT_TRUE(pixelIs(image, a, y - 20, c.parts().look.theme.axisSpine, 40)) << "the centre line";
}

TEST_F(ChartGammaTest, ALeftLadderDrawsBothToTheRightTheShorterOnTop)
{
    ChartCanvasV3& c = gammaChart();
    c.setGammaLadderPos(2);
    // Three strikes, one for each way to draw a bar: a call and put pair, volume gamma alone and
    // net gamma alone.
    c.setGexStrikes({gammaStrike(5002, 0, 100, -60), gammaStrike(5001, 0, 0, 0, 80, 0), gammaStrike(5003, -50)});
    settleFrames(c);
    const PlotOverlayLayout layout = c.computeLayout();
    ASSERT_EQ(layout.ladderMode, kLadderFull);
    ASSERT_TRUE(layout.growsRight);
    const QImage image = ladderImage(c);
    const float a = layout.ladderAnchorX;
    // Here both bars start at the anchor and may use 92 % of the full width, not of half of it.
    const float longest = float(layout.ladderRect.width()) * 0.92f;
    const float y = yOf(c, 5002);
    // Drawn the other way round, the call bar of 100 would hide the put bar of 60 altogether. Past
    // 60 % of the length the call bar has to show again.
    EXPECT_TRUE(pixelIs(image, a + 3, y, kStrongPut)) << "the shorter put bar on top";
    EXPECT_TRUE(pixelIs(image, a + longest * 0.6f + 3, y, kStrongCall)) << "the longer call bar beyond it";
    EXPECT_FALSE(pixelIs(image, a - 3, y, kStrongCall)) << "nothing left of the anchor";
    // Volume gamma only: the volume pair, no net bar; net gamma only: the net bar.
    EXPECT_TRUE(pixelIs(image, a + 3, yOf(c, 5001), kCallVolume));
    // The net of -50 is half of the largest, 100, which lies between 20 % and 55 % and so gives
    // the middle strength.
    EXPECT_TRUE(pixelIs(image, a + 3, yOf(c, 5003), kMidPut)) << "half the largest: tier 1, negative";
    // Taken 30 px above the strike at 5002, to see the axis and not a bar.
    EXPECT_TRUE(pixelIs(image, layout.ladderLabelX, y - 30, c.parts().look.theme.borderStrong)) << "the axis";
}

TEST_F(ChartGammaTest, BarHalfHeightsAreTheDefaultsUnlessThreeStrikesGiveAGap)
{
    struct Case {
        const char* name;
        QList<double> strikes;
        int minRows;
        int maxRows;
    };
    // Two strikes give no gap to go by, so the default of 2.6 either side makes 5.2 px, that is 5
    // or 6 rows. The four give gaps of 0.02, 0.02 and 1.96, and the median is taken, so the one
    // wide gap cannot make the close bars thick.
    const Case cases[] = {
        {"two strikes: 2.6 either side", {5001, 5003}, 5, 6},
        // The median gap, 0.02, is a pixel or less: the least half height, 1.
        {"four strikes, three close together", {5001, 5001.02, 5001.04, 5003}, 1, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ChartCanvasV3& c = gammaChart();
        c.setGammaLadderPos(2);
        QList<GexStrike> strikes;
        for (const double price : k.strikes)
            strikes.append(gammaStrike(price, 0, 100, 0));
        c.setGexStrikes(strikes);
        settleFrames(c);
        const QImage image = ladderImage(c);
        const float x = c.computeLayout().ladderAnchorX + 3;
        const float y = yOf(c, 5003);
        // Counted in a column one pixel wide at 5003, which both cases share and which stands
        // apart from the close strikes at 5001.
        const int rows = countColour(image, QColor::fromRgba(kStrongCall), x, y - 8, x + 1, y + 8);
        EXPECT_GE(rows, k.minRows);
        EXPECT_LE(rows, k.maxRows);
    }
}

TEST_F(ChartGammaTest, PriorTicksStayInsideTheLadder)
{
    for (const int position : {1, 2, 0}) {
        SCOPED_TRACE(position);
        ChartCanvasV3& c = gammaChart();
        c.setVolumeProfileEnabled(false);
        c.setGammaLadderPos(position);
        GexPriorWindow window;
        window.minutes = 1;
        // The values include both signs at full size and a small one, so ticks fall on either side
        // and at different distances from the anchor.
        window.strikes = {QPointF(5002, 100), QPointF(5003, -100), QPointF(5001, 5)};
        // The strike itself is zero, so what makes the ladder show and sets its largest value is
        // the earlier window alone.
        c.setGexStrikes({gammaStrike(5002, 0)});
        c.setGexPriors({window});
        settleFrames(c);
        const PlotOverlayLayout layout = c.computeLayout();
        ASSERT_NE(layout.ladderMode, kLadderNone);
        const QImage image = ladderImage(c);
        const QColor prior = QColor::fromRgba(kPriorOneMinute);
        const QRectF rect = layout.ladderRect;
        // At least 24 pixels must lie inside the ladder. Without this the two counts of zero after
        // it would hold for a ladder that drew no ticks.
        EXPECT_GE(countColour(image, prior, float(rect.left()), 0, float(rect.right()), image.height(), 2), 3 * 2 * 4);
        EXPECT_EQ(countColour(image, prior, 0, 0, float(rect.left()), image.height(), 2), 0);
        EXPECT_EQ(countColour(image, prior, float(rect.right()), 0, image.width(), image.height(), 2), 0);
    }
}

TEST_F(ChartGammaTest, WallsModeDrawsAtMostNineWallsTenPixelsApart)
{
    // A chart this small leaves the ladder too little room for its full form; the mode is asserted
    // below before anything is counted.
    ChartCanvasV3& c = gammaChart(QSize(400, 420));
    c.setGammaLadderPos(2);
    const double low = c.parts().priceScale.displayLow();
    // The range is cut in 12 equal parts with a strike in the middle of each. Their values go from
    // 100 to 111, so the topmost is the largest.
    const double step = (c.parts().priceScale.displayHigh() - low) / 12;
    QList<GexStrike> strikes;
    for (int i = 0; i < 12; ++i)
        strikes.append(gammaStrike(low + (i + 0.5) * step, 100 + i));
    // 8 px below the largest wall: left out.
    const ChartViewport vp = shownViewport(c);
    // Found by screen distance and turned back into a price, so it is 8 px from the largest wall
    // at any scale. Its 50 is less than half of 111, and the stronger wall keeps the place.
    const double close = vp.yToPrice(vp.priceToY(strikes.last().strike) + 8);
    strikes.append(gammaStrike(close, 50));
    c.setGexStrikes(strikes);
    settleFrames(c);
    const PlotOverlayLayout layout = c.computeLayout();
    ASSERT_EQ(layout.ladderMode, kLadderNarrow);
    const QImage image = ladderImage(c);
    // A column 11 px in from the ladder's left, where each of the walls drawn leaves a mark.
    const int x = int(layout.ladderRect.left()) + 3 + 8;
    int runs = 0;
    bool inRun = false;
    const QColor bg = QColor::fromRgba(c.parts().look.theme.bg);
    for (int y = 0; y < image.height(); ++y) {
        const bool painted = !colourNear(image.pixelColor(x, y), bg, 0);
        // A run starts where a painted row follows an unpainted one, so a wall several rows thick
        // counts once. 13 strikes were given and 9 runs must come out.
        runs += painted && !inRun ? 1 : 0;
        inRun = painted;
    }
    EXPECT_EQ(runs, 9);
    EXPECT_TRUE(pixelIs(image, float(x), std::round(yOf(c, strikes[11].strike)), kStrongCall)) << "the largest";
    EXPECT_TRUE(colourNear(image.pixelColor(x, int(std::round(yOf(c, close))) + 2), bg, 0)) << "its close neighbour";
}

// -- live-pass markers and the title --

TEST_F(ChartGammaTest, TopStrikesGetDiamondsAndTheNearestWallsTriangles)
{
    struct Case {
        const char* name;
        const char* regime;
        bool triangles;
    };
    const Case cases[] = {
        {"positive regime", "positive", true},
        {"negative regime", "negative", true},
        {"another regime text", "neutral", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ChartCanvasV3& c = gammaChart();
        c.setGammaLadderPos(2);
        // With the last trade at 5002 the walls either side are 5001 and 5003, both as large as
        // the largest. 5004 is weak by its value and matters here as a top strike.
        c.setGexStrikes({gammaStrike(5001, 100), gammaStrike(5003, -100), gammaStrike(5004, 10)});
        c.setGexTopStrikes({QPointF(5003, 0), QPointF(5004, 0)});
        GexSummary summary;
        summary.regime = QString::fromLatin1(k.regime);
        c.setGexSummary(summary);
        c.setLastTrade(c.symbol(), 5002, 1, true);
        settleFrames(c);
        // Confirms that the trade reached the chart; the nearest walls are looked for around this
        // price.
        ASSERT_DOUBLE_EQ(c.parts().liveFeed.lastPrice, 5002);
        const ChartCanvasV3::GammaWalls walls = c.nearestGammaWalls();
        ASSERT_EQ(walls.above.has_value(), k.triangles);
        const QImage image = markersImage(c);
        const float a = c.computeLayout().ladderAnchorX;
        EXPECT_TRUE(pixelIs(image, a + 1, yOf(c, 5004) + 0.5f, kTopStrikeGold)) << "a plain top strike";
        // The above wall is a top strike too: a triangle, not a diamond, when walls are known.
        const float above = std::round(yOf(c, 5003)) + 0.5f;
        const float below = std::round(yOf(c, 5001)) + 0.5f;
        const auto pixels = [&](uint32_t argb, float y0, float y1) {
            // The strip is 8 px wide around the anchor with a looser colour match, since the
            // slanting edges of these small shapes are blended with what is behind them.
            return countColour(image, QColor::fromRgba(argb), a - 4, y0, a + 4, y1, 8);
        };
        // More than 6 matching pixels count as a shape. At 5003 exactly one of the two may be
        // found: gold for the diamond or the wall's own colour for the triangle.
        EXPECT_EQ(pixels(kTopStrikeGold, above - 5, above + 5) > 6, !k.triangles);
        EXPECT_EQ(pixels(kStrongPut, above - 5, above + 5) > 6, k.triangles) << "negative net gamma";
        EXPECT_EQ(pixels(kStrongCall, below - 5, below + 5) > 6, k.triangles);
        if (!k.triangles)
            continue;
        // Toward the price in a positive regime: the above wall's triangle points down, so
        // its wide side is on top; away from it in a negative one.
        const bool down = QLatin1String(k.regime) == QLatin1String("positive");
        // The half with the wide side holds more pixels, which tells the direction. The lower wall
        // mirrors the upper: in a positive regime its triangle points up and has its wide side
        // below.
        EXPECT_EQ(pixels(kStrongPut, above - 5, above) > pixels(kStrongPut, above, above + 5), down);
        EXPECT_EQ(pixels(kStrongCall, below, below + 5) > pixels(kStrongCall, below - 5, below), down);
    }
}

TEST_F(ChartGammaTest, TitleNamesTheModeAndTheStrikesBeyondView)
{
    ChartCanvasV3& c = gammaChart();
    c.setGammaLadderPos(2);
    c.setGexStrikes({gammaStrike(5002, 100), gammaStrike(6000, 100)});
    settleFrames(c);
    const QImage image
        = paintedBy(c, [&](QPainter& p) { gammaLadderOf(c).paintTitle(p, c.computeLayout(), c.parts().look.theme); });
    const QString text = QStringLiteral("GAMMA OI+VOL \u00b7 1 beyond view");
    // The full title is the same for any count, while the narrow one names the strikes and so
    // needs a singular: 1 strike here, and strikes for more.
    EXPECT_EQ(gammaLadderOf(c).title(kLadderFull), text);
    EXPECT_EQ(gammaLadderOf(c).title(kLadderNarrow), QStringLiteral("GAMMA WALLS \u00b7 1 strike beyond view"));
    // The title starts 4 px from the plot's left side with its baseline 10 px below the top,
    // whichever side the ladder itself is on.
    EXPECT_TRUE(showsOverlayText(image, text, c.parts().plotGeometry.left + 4, c.parts().plotGeometry.top + 10,
                                 kGammaTitlePt, withAlpha(c.parts().look.theme.fgMuted, 0xB4)));
}

TEST_F(ChartGammaTest, TheLadderTitleReadsInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* language;
        const char* full;
        const char* walls;
        const char* wallsInView;
    } cases[] = {
        {"de", "GAMMA OI+VOLUMEN · 1 außerhalb der Ansicht", "GAMMA-WALLS · 1 Strike außerhalb der Ansicht",
         "GAMMA-WALLS"},
        {"ja", "ガンマ OI+出来高 · 表示範囲外 1", "ガンマ・ウォール · 表示範囲外の権利行使価格 1", "ガンマ・ウォール"},
        {"ar", "غاما OI+الحجم · 1 خارج العرض", "جدران غاما · سعر تنفيذ واحد خارج العرض", "جدران غاما"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.language);
        setLanguage(QString::fromLatin1(k.language));
        ChartCanvasV3& c = gammaChart();
        c.setGammaLadderPos(2);
        c.setGexStrikes({gammaStrike(5002, 100), gammaStrike(6000, 100)});
        settleFrames(c);
        const QImage image = paintedBy(
            c, [&](QPainter& p) { gammaLadderOf(c).paintTitle(p, c.computeLayout(), c.parts().look.theme); });
        const QString full = QString::fromUtf8(k.full);
        EXPECT_EQ(gammaLadderOf(c).title(kLadderFull), full);
        EXPECT_EQ(gammaLadderOf(c).title(kLadderNarrow), QString::fromUtf8(k.walls));
        EXPECT_TRUE(showsOverlayText(image, full, c.parts().plotGeometry.left + 4, c.parts().plotGeometry.top + 10,
                                     kGammaTitlePt, withAlpha(c.parts().look.theme.fgMuted, 0xB4)));
        // With the strike at 6000 gone nothing lies beyond the view, and the title has to shrink
        // to the bare name. It is read from the strikes directly, so no frame has to settle first.
        c.setGexStrikes({gammaStrike(5002, 100)});
        EXPECT_EQ(gammaLadderOf(c).title(kLadderNarrow), QString::fromUtf8(k.wallsInView));
    }
}

TEST_F(ChartGammaTest, TheLadderIsRecordedWithTheLayerAndDropsWhenSwitchedOff)
{
    ChartCanvasV3& c = gammaChart();
    c.setVolumeProfileEnabled(false);
    c.setGammaLadderPos(2);
    c.setGexStrikes({gammaStrike(5002, 0, 100, -60)});
    settleFrames(c);
    // A small area on the put bar, just right of the anchor where the shorter bar lies on top. It
    // is measured once, while the ladder is still on, and used for both states.
    const QRectF shorterBar(c.computeLayout().ladderAnchorX + 2, yOf(c, 5002) - 1, 3, 2);
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        c.setGammaLadderEnabled(on);
        settleFrames(c);
        // Read from the recorded layers and not from a direct call of the ladder's painter, so it
        // shows that the switch leads to a new recording.
        EXPECT_EQ(countNear(layerImage(c), kStrongPut, shorterBar) > 0, on);
    }
}

// The feed pushes the levels, status and summary to every chart each minute; they are
// painted over the base by the live pass, the same picture a full render makes.
TEST_F(ChartGammaTest, TheFeedsLevelsRepaintWithoutAFullRender)
{
    ChartCanvasV3& c = gammaChart();
    c.setGexLevels({gexLevel(5002, "CALL WALL", 0)});
    settleFrames(c);
    // This frame leaves a base picture behind. Without one the next grab would have to render
    // whole, and the count of draws would say nothing about the live pass.
    c.grab();
    ASSERT_FALSE(c.parts().layerPictures.baseFrame.image().isNull());
    const uint64_t draws = c.perf.draws;
    // One level moves and one is added, and the summary changes too, before a single grab takes up
    // all of it.
    c.setGexLevels({gexLevel(5003, "CALL WALL", 0), gexLevel(5001, "PUT WALL", 1)});
    GexSummary summary;
    summary.regime = QStringLiteral("negative");
    c.setGexSummary(summary);
    const QImage shown = c.grab().toImage();
    EXPECT_EQ(c.perf.draws, draws) << "the live pass alone";
    EXPECT_NE(labelOf(c, "PUT WALL"), nullptr);
    // Forces a whole render of the same state. It must give the same picture, or the live pass has
    // left something old in place, and it must raise the count by exactly one.
    c.invalidateLayers();
    EXPECT_EQ(shown, c.grab().toImage()) << "as a full render draws it";
    EXPECT_EQ(c.perf.draws, draws + 1);
}

// The gamma feed's minute: new strikes and priors record the layers again, and the image
// made from them comes from the pool, not from the GUI thread; once it arrives the chart
// shows what a full render of the new ladder shows.
TEST_F(ChartGammaTest, ANewLadderFromTheFeedIsRasterisedOnThePool)
{
    ChartCanvasV3& c = gammaChart();
    c.setGammaLadderPos(2);
    c.setGexStrikes({gammaStrike(5002, 0, 100, -60)});
    settleFrames(c);
    setDepthClockMs(0);
    c.grab();
    // An image of the ladder must exist already, as the checks below are about replacing one and
    // not about making the first.
    ASSERT_FALSE(c.parts().layerPictures.image.isNull());
    const uint64_t rasters = c.perf.imgRaster;
    const uint64_t recorded = c.perf.layerRec;
    // Strikes, earlier windows and top strikes are set without a frame between them, so one
    // recording has to take up all three.
    c.setGexStrikes({gammaStrike(5002, 0, 40, -90)});
    c.setGexPriors({GexPriorWindow{5, {QPointF(5001, 70)}}});
    c.setGexTopStrikes({QPointF(5002, 90)});
    // Taken after the pushes, yet it still shows the old ladder, because the pool has not handed
    // over the new image. It serves as the picture that must change later.
    const QImage before = c.grab().toImage();
    EXPECT_EQ(c.perf.layerRec, recorded + 1) << "three pushes, one recording";
    EXPECT_TRUE(c.parts().layerPictures.raster.inFlight());
    EXPECT_EQ(c.perf.imgRaster, rasters) << "no image made on the GUI thread";
    // First the pool's work is waited for, then settle() lets the chart take up the result.
    // Grabbing between the two could still show the old image.
    QThreadPool::globalInstance()->waitForDone();
    settle();
    const QImage shown = c.grab().toImage();
    EXPECT_NE(shown, before);
    // The picture made with the pool's image is held against a whole render of the same ladder, so
    // the two ways of drawing cannot drift apart.
    c.invalidateLayers();
    EXPECT_EQ(shown, c.grab().toImage());
}

// While the pool makes the new ladder's image the base keeps the image before: the
// recording alone renders nothing whole, the image's arrival renders once.
TEST_F(ChartGammaTest, ANewLadderRendersWholeOnceWhenItsImageArrives)
{
    ChartCanvasV3& c = gammaChart();
    c.setGammaLadderPos(2);
    c.setGexStrikes({gammaStrike(5002, 0, 100, -60)});
    settleFrames(c);
    setDepthClockMs(0);
    // Here the picture is taken before the push, so the next grab can be compared with what was on
    // screen until then.
    const QImage before = c.grab().toImage();
    ASSERT_FALSE(c.parts().layerPictures.image.isNull());
    ASSERT_FALSE(c.parts().layerPictures.baseFrame.image().isNull());
    const uint64_t draws = c.perf.draws;
    c.setGexStrikes({gammaStrike(5002, 0, 40, -90)});
    // This grab makes the recording and starts the pool's work, but the picture must not change
    // and the count of whole renders must stand still.
    EXPECT_EQ(c.grab().toImage(), before) << "the image before stays until the new one arrives";
    ASSERT_TRUE(c.parts().layerPictures.raster.inFlight());
    EXPECT_EQ(c.perf.draws, draws) << "no full render for the recording";
    QThreadPool::globalInstance()->waitForDone();
    settle();
    const QImage shown = c.grab().toImage();
    // One more in all since before the push: the recording cost no whole render and the arrival of
    // the image cost one.
    EXPECT_EQ(c.perf.draws, draws + 1);
    EXPECT_NE(shown, before);
}

} // namespace
} // namespace veltrane
