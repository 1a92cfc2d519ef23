// Reference lines across the ladder: the seed's suffix, the VWAP and session POC lines and
// the gamma levels, inside the view as lines and outside as stacked edge markers.
#include "charts/ChartPaint.h"
#include "dom/DomPalette.h"

#include "DomTestSupport.h"
#include "ui/PaintedTexts.h"
#include "ui/Translate.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

using testing_support::DomLadderFrameFixture;
using testing_support::makeBook;
using testing_support::renderLadder;
using testing_support::sizeLadderSurface;

// A label painted in more than one script arrives as one text item per run of a font, its
// spaces a run without ink on the baseline; the runs that touch on a line are one label
// again, read left to right, or right to left when the label is.
std::vector<PlacedText> joinedLabels(const std::vector<PlacedText>& items)
{
    // A label under assembly: the runs joined so far, in the order they were joined, and a rect
    // that spans them all sideways but takes its height from the runs with ink.
    struct Label {
        QRectF rect;
        std::vector<PlacedText> runs;
        // Just a lone run can be blank. Once it has joined another, the label has two runs and is
        // compared by its height like inked text.
        bool blank() const { return runs.size() == 1 && runs.front().text.trimmed().isEmpty(); }
    };
    // A blank run has no useful height of its own, so its top alone is tested: it must lie within
    // the other label's top and bottom, give or take 2 pixels.
    const auto onLine = [](const Label& blank, const Label& other) {
        return blank.rect.top() >= other.rect.top() - 2 && blank.rect.top() <= other.rect.bottom() + 2;
    };
    const auto joins = [&](const Label& a, const Label& b) {
        // Either one may be on the left. Edges less than half a pixel apart count as touching,
        // which absorbs fractional text widths: 120.0 and 120.3 join, 120 and 121 do not.
        const bool touches = std::abs(a.rect.right() - b.rect.left()) < 0.5 || std::abs(b.rect.right() - a.rect.left()) < 0.5;
        if (!touches)
            return false;
        if (a.blank())
            return onLine(a, b);
        if (b.blank())
            return onLine(b, a);
        // Two inked labels must overlap in height. Without this, labels stacked on neighbouring
        // lines would become one when the end of the first meets the start of the second.
        return a.rect.top() < b.rect.bottom() && a.rect.bottom() > b.rect.top();
    };
    std::vector<Label> labels;
    for (const PlacedText& item : items)
        labels.push_back({item.rect, {item}});
    // Each pass joins at most one pair and starts over, since the join widens one rect, which may
    // now touch a label already passed over, and removes another entry from the list. Every join
    // shortens the list by one, so the loop ends.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < labels.size() && !merged; ++i) {
            for (std::size_t j = i + 1; j < labels.size() && !merged; ++j) {
                if (!joins(labels[i], labels[j]))
                    continue;
                // The reference survives the erase below: j is greater than i, and erasing from a
                // vector leaves the elements before the erased one in place.
                Label& into = labels[i];
                // The height comes from the inked side when the other is blank, so a space on the
                // baseline does not stretch the label; two inked labels take the height of both.
                const QRectF ink = labels[i].blank() ? labels[j].rect : labels[j].blank() ? into.rect : into.rect.united(labels[j].rect);
                into.rect = QRectF(QPointF(std::min(into.rect.left(), labels[j].rect.left()), ink.top()),
                                   QPointF(std::max(into.rect.right(), labels[j].rect.right()), ink.bottom()));
                into.runs.insert(into.runs.end(), labels[j].runs.begin(), labels[j].runs.end());
                labels.erase(labels.begin() + std::ptrdiff_t(j));
                merged = true;
            }
        }
    }
    std::vector<PlacedText> joined;
    for (Label& label : labels) {
        // The runs were appended in the order they were joined, which need not be their order on
        // the line, so they are sorted by their left edge before the text is read.
        std::stable_sort(label.runs.begin(), label.runs.end(),
                         [](const PlacedText& a, const PlacedText& b) { return a.rect.left() < b.rect.left(); });
        QStringList reading;
        for (const PlacedText& run : label.runs)
            reading << run.text;
        // Qt decides by the first character with a direction of its own, and digits have none. An
        // Arabic name with its price at the left, read from the left as price then name, still
        // counts as right to left, and turning the runs round gives name then price. The text
        // inside a run is not touched.
        if (reading.join(QString()).isRightToLeft())
            std::reverse(reading.begin(), reading.end());
        joined.push_back({reading.join(QString()), label.rect});
    }
    return joined;
}

class DomLevelLinesTest : public DomLadderFrameFixture {
protected:
    // The book's best bid is 5000.00 and its best ask 5000.25, so the tests place levels that
    // should be in view within a few points of 5000. The symbol is set before the book, which is
    // sent for that same symbol.
    static std::unique_ptr<DomV2Window> ladderOnEs()
    {
        auto window = ladder();
        window->setSymbol(QStringLiteral("ES"));
        window->setMag7Enabled(false);
        frame(*window);
        window->ingestDepthBook(QStringLiteral("ES"), makeBook({{5000.00, 5}, {4999.75, 7}}, {{5000.25, 4}}, 1));
        frame(*window);
        return window;
    }
    // The pixel-centred y of a price snapped to the ladder's row step.
    static float lineY(const DomV2Window& window, double price)
    {
        return DomLevelLines::lineY(window.parts().grid, price);
    }
    // Pixels of the colour on row y between the ladder's edges.
    static int pixelsOnRow(const QImage& image, const DomV2Window& window, float y, uint32_t argb)
    {
        int count = 0;
        // QColor::rgb() sets the alpha to full, so the palette colour is compared as an opaque
        // pixel, whatever alpha it was written with.
        const QRgb wanted = QColor::fromRgba(argb).rgb();
        // Counting stops at the ladder's edges, so the same colour elsewhere on the row cannot
        // make up for a missing line.
        for (int x = int(window.parts().frame.x0); x < int(window.parts().frame.ladderRight); ++x) {
            if (image.pixel(x, int(y)) == wanted)
                ++count;
        }
        return count;
    }
};

TEST_F(DomLevelLinesTest, SeedSuffixNamesTheSeedsState)
{
    struct Case {
        int state;
        int64_t coveredMinutes;
        const char* suffix;
    };
    // State 3 is the one whose text depends on the minutes: up to 119 they are shown as minutes,
    // from 120 as hours. 185 reads 3h, the 5 minutes over being dropped.
    const Case cases[] = {
        {0, 0, ""},          {1, 0, "SEEDING"},          {2, 300, ""},
        {3, 119, "PARTIAL 119m"}, {3, 120, "PARTIAL 2h"}, {3, 185, "PARTIAL 3h"},
        {4, 0, "SINCE OPEN"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DomLevelLines::seedStateSuffix(c.state, c.coveredMinutes * 60'000), QString::fromLatin1(c.suffix))
            << c.state << " " << c.coveredMinutes;
}

// The suffix rides on the painted VWAP and POC labels: it reads in the language shown.
TEST_F(DomLevelLinesTest, SeedSuffixReadsInTheLanguageShown)
{
    struct LanguageReset {
        // The language is shared by the whole process. A destructor puts English back however the
        // test is left, also when an ASSERT returns early; otherwise later tests would compare
        // English texts with translated ones.
        ~LanguageReset() { setLanguage(QStringLiteral("en")); }
    } reset;
    const struct {
        const char* language;
        const char* seeding;
        const char* partial;
        const char* sinceOpen;
    } cases[] = {
        {"de", "LÄDT", "TEILWEISE 45m", "SEIT ERÖFFNUNG"},
        {"ja", "読込中", "一部 45分", "寄り付きから"},
        {"ar", "جارٍ التحميل", "جزئي 45د", "منذ الافتتاح"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        EXPECT_EQ(DomLevelLines::seedStateSuffix(1, 0), QString::fromUtf8(c.seeding));
        // 45 minutes is 2,700,000 ms, below the two hours from which the suffix counts in hours,
        // so each language shows its sign for minutes.
        EXPECT_EQ(DomLevelLines::seedStateSuffix(3, 45 * 60'000), QString::fromUtf8(c.partial));
        EXPECT_EQ(DomLevelLines::seedStateSuffix(4, 0), QString::fromUtf8(c.sinceOpen));
    }
}

TEST_F(DomLevelLinesTest, VwapAndSessionPocLinesCrossTheLadder)
{
    auto window = ladderOnEs();
    QImage image = frame(*window);
    // A session VWAP of 0 means that there were no prints, and the row of 5000.00 must then be
    // free of the line's colour.
    EXPECT_EQ(window->parts().prints.sessionVwap(), 0);
    EXPECT_EQ(pixelsOnRow(image, *window, lineY(*window, 5000.0), DomPalette::vwapLine), 0)
        << "no prints, no VWAP line";

    // The VWAP is (4999 * 10 + 5003 * 5) / 15 = 5000.33. The volumes differ, 10 against 5, so the
    // busiest price is not a tie.
    window->ingestTrade(QStringLiteral("ES"), 4999.00, 10, true);
    window->ingestTrade(QStringLiteral("ES"), 5003.00, 5, false);
    frame(*window);
    image = frame(*window);
    const float span = window->parts().frame.ladderRight - window->parts().frame.x0;
    // VWAP 5000.33 snaps to the row of 5000.25; the busiest price 4999 is the POC.
    EXPECT_GT(pixelsOnRow(image, *window, lineY(*window, 5000.33), DomPalette::vwapLine), span / 3);
    EXPECT_EQ(window->parts().rowScales.visiblePoc(), 4999.0);
    EXPECT_GT(pixelsOnRow(image, *window, lineY(*window, 4999.0), DomPalette::pocLine), span / 3);
}

// In English and in French, whose names are the widest.
TEST_F(DomLevelLinesTest, GammaLevelsOutOfViewStackAtTheEdge)
{
    struct LanguageReset {
        ~LanguageReset() { setLanguage(QStringLiteral("en")); }
    } reset;
    for (const char* language : {"en", "fr"}) {
        setLanguage(QString::fromLatin1(language));
        auto window = ladderOnEs();
        window->setGexEnabled(true);
        // 60 ticks and then a whole view's worth of rows above 5000: with 40 rows visible that is
        // 5000 + 15 + 10 = 5025. Tying it to the row count keeps the level out of view at any
        // height of the ladder.
        const double above = 5000.0 + 60 * 0.25 + window->parts().grid.visibleRows() * 0.25;
        // The two levels out of view differ in type, and so in colour, which is how the rows below
        // tell one marker from the other.
        window->setGexLevels({DorizarGexLevel{above, {}, DorizarGexLevel::CallWall},
                              DorizarGexLevel{above + 5, {}, DorizarGexLevel::MaxPain},
                              DorizarGexLevel{5000.5, {}, DorizarGexLevel::GammaFlip}});
        frame(*window);
        const QImage image = frame(*window);
        const float top = window->parts().grid.rowsTop();
        EXPECT_GT(pixelsOnRow(image, *window, top + 2, gexLevelColorDark(DorizarGexLevel::CallWall)), 20)
            << language << ": a dashed marker at the top edge";
        bool stacked = false;
        // Any row from 8 to 30 pixels below the rows' top will do, so the test asks for a second
        // marker further in without fixing the step between them.
        for (float y = top + 8; y < top + 30 && !stacked; ++y)
            stacked = pixelsOnRow(image, *window, y, gexLevelColorDark(DorizarGexLevel::MaxPain)) > 20;
        EXPECT_TRUE(stacked) << language << ": the second marker one step further in";
        EXPECT_GT(pixelsOnRow(image, *window, lineY(*window, 5000.5), gexLevelColorDark(DorizarGexLevel::GammaFlip)),
                  20)
            << language << ": a level in view is a line";
    }
}

// The ladder names a gamma level in the language shown, on its line in view and on its
// marker at the edge.
TEST_F(DomLevelLinesTest, GammaLabelsNameTheLevelInTheLanguageShown)
{
    struct LanguageReset {
        ~LanguageReset() { setLanguage(QStringLiteral("en")); }
    } reset;
    struct Case {
        const char* language;
        DorizarGexLevel::Type type;
        const char* name;
    };
    const Case cases[] = {
        {"en", DorizarGexLevel::CallWall, "Call Wall"},
        {"de", DorizarGexLevel::ExpectedMoveUp, "Exp. Move +"},
        {"es", DorizarGexLevel::CallWall, "Muro de calls"},
        {"fr", DorizarGexLevel::VolTrigger, "Déclencheur de vol"},
        {"it", DorizarGexLevel::PutWall, "Muro put"},
        {"pt", DorizarGexLevel::ExpectedMoveDown, "Mov. esperado -"},
        {"ja", DorizarGexLevel::GammaFlip, "ガンマフリップ"},
        {"ko", DorizarGexLevel::Vanna, "반나"},
        {"zh", DorizarGexLevel::PutWall, "认沽墙"},
        {"ar", DorizarGexLevel::Charm, "تشارم"},
    };
    for (const Case& c : cases) {
        setLanguage(QString::fromLatin1(c.language));
        auto window = ladderOnEs();
        window->setGexEnabled(true);
        const double above = 5000.0 + 60 * 0.25 + window->parts().grid.visibleRows() * 0.25;
        // The same type twice, once in view and once above it, so that one window paints the name
        // both on a line and on an edge marker.
        window->setGexLevels({DorizarGexLevel{5000.5, {}, c.type}, DorizarGexLevel{above, {}, c.type}});
        frame(*window);
        // The device gives back each painted text with its place, so labels can be compared as
        // strings, which pixels would not allow.
        TextPlacingDevice device(QSize(kFrameWidth, kFrameHeight));
        {
            QPainter painter(&device);
            window->renderScene(painter);
        }
        QStringList painted;
        // A name in Japanese or Arabic and its price may arrive as separate runs; unless they are
        // joined, the full label would not be in the list.
        for (const PlacedText& label : joinedLabels(device.placed()))
            painted << label.text;
        const QString name = QString::fromUtf8(c.name);
        // The two kinds of label differ in spacing: a line has two spaces between name and price,
        // an edge marker has one.
        EXPECT_TRUE(painted.contains(name + QStringLiteral("  5000.50")))
            << c.language << ": no line labelled " << c.name << " in " << painted.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(painted.contains(name + QStringLiteral(" %1").arg(above, 0, 'f', 2)))
            << c.language << ": no edge marker labelled " << c.name;
    }
}

// In the longest languages the labels of the lines in view start right of the cumulative
// delta column, whose figures they covered, and are painted whole inside the surface.
TEST_F(DomLevelLinesTest, LevelLabelsKeepOffTheCumulativeDeltaFigures)
{
    struct LanguageReset {
        ~LanguageReset() { setLanguage(QStringLiteral("en")); }
    } reset;
    for (const char* language : {"de", "ja", "ar"}) {
        SCOPED_TRACE(language);
        setLanguage(QString::fromLatin1(language));
        auto window = ladderOnEs();
        window->ingestTrade(QStringLiteral("ES"), 4999.00, 40, true);
        window->ingestTrade(QStringLiteral("ES"), 5001.00, 25, false);
        window->setGexEnabled(true);
        QList<DorizarGexLevel> levels;
        QStringList expected;
        // The loop takes in all types from CallWall to Charm by number, so a type added between
        // them is covered without a change here. Each lies half a point from the next: type 3
        // would be at 4998 + 1.5 = 4999.50.
        for (int type = DorizarGexLevel::CallWall; type <= DorizarGexLevel::Charm; ++type) {
            const double price = 4998.0 + type * 0.5;
            levels.append(DorizarGexLevel{price, {}, DorizarGexLevel::Type(type)});
            expected << gexLevelName(type) + QStringLiteral("  %1").arg(price, 0, 'f', 2);
        }
        window->setGexLevels(levels);
        frame(*window);
        frame(*window);
        // These two texts are put together after the frames, from the figures the window itself
        // holds. The trades give a VWAP of (4999 * 40 + 5001 * 25) / 65 = 4999.77 and a POC of
        // 4999.00. As the match below is exact, a label with a seed suffix would not be found.
        expected << QStringLiteral("VWAP  %1").arg(window->parts().prints.sessionVwap(), 0, 'f', 2)
                 << QStringLiteral("SessPOC  %1").arg(window->parts().rowScales.visiblePoc(), 0, 'f', 2);

        TextPlacingDevice device(QSize(kFrameWidth, kFrameHeight));
        {
            QPainter painter(&device);
            window->renderScene(painter);
        }
        const DomColumnSpan cum = window->parts().frame.delta;
        int found = 0;
        for (const PlacedText& item : joinedLabels(device.placed())) {
            if (!expected.contains(item.text))
                continue;
            ++found;
            // The left edge is compared with the column's right edge, so a label may begin exactly
            // where the column ends.
            EXPECT_GE(item.rect.left(), cum.right())
                << item.text.toStdString() << " spans " << item.rect.left() << ".." << item.rect.right()
                << " over the CUM column " << cum.x << ".." << cum.right();
            EXPECT_LE(item.rect.right(), kFrameWidth) << item.text.toStdString();
        }
        // Texts that are not expected are skipped above, so without this count a label that was
        // missing or cut short would go unnoticed.
        EXPECT_EQ(found, expected.size());
    }
}

// At the ladder's narrowest width its columns run past the surface: every gamma name and
// price is painted whole inside the surface, and no two labels cover each other.
TEST_F(DomLevelLinesTest, GammaLabelsFitTheNarrowestLadder)
{
    struct LanguageReset {
        ~LanguageReset() { setLanguage(QStringLiteral("en")); }
    } reset;
    constexpr int kHeight = 700;
    QList<DorizarGexLevel> levels;
    for (int type = DorizarGexLevel::CallWall; type <= DorizarGexLevel::Charm; ++type) {
        const auto t = DorizarGexLevel::Type(type);
        // Three prices for each type: one near the book, painted as a line, and one far above and
        // one far below, painted as markers at the top and bottom edges.
        levels.append(DorizarGexLevel{5001.0 + type * 0.5, {}, t});
        levels.append(DorizarGexLevel{6000.0 + type * 5, {}, t});
        levels.append(DorizarGexLevel{4000.0 - type * 5, {}, t});
    }
    // Every language: the names are translated, and the French ones are the widest.
    for (const SupportedLanguage& supported : supportedLanguages()) {
        const char* language = supported.code;
        setLanguage(QString::fromLatin1(language));
        QStringList expected;
        for (int type = DorizarGexLevel::CallWall; type <= DorizarGexLevel::Charm; ++type) {
            // In the order of the levels above: the line with two spaces before its price, then
            // the two markers with one.
            expected << gexLevelName(type) + QStringLiteral("  %1").arg(5001.0 + type * 0.5, 0, 'f', 2)
                     << gexLevelName(type) + QStringLiteral(" %1").arg(6000.0 + type * 5, 0, 'f', 2)
                     << gexLevelName(type) + QStringLiteral(" %1").arg(4000.0 - type * 5, 0, 'f', 2);
        }
        auto window = makeWindow();
        // The window is made after the language is set, and its own minimum width is used, so the
        // test follows the layout if that width changes.
        const int width = window->minimumWidth();
        sizeLadderSurface(*window, width, kHeight);
        window->setSymbol(QStringLiteral("ES"));
        window->setMag7Enabled(false);
        renderLadder(*window, width, kHeight);
        window->ingestDepthBook(QStringLiteral("ES"), makeBook({{5000.00, 5}, {4999.75, 7}}, {{5000.25, 4}}, 1));
        window->setGexEnabled(true);
        window->setGexLevels(levels);
        renderLadder(*window, width, kHeight);
        // The premise of the test: if the columns fitted, labels kept inside the ladder would be
        // inside the surface anyway. A failure here ends the test for the remaining languages too.
        ASSERT_GT(window->parts().frame.ladderRight, float(width)) << "the narrowest ladder's columns overrun";

        TextPlacingDevice device(QSize(width, kHeight));
        {
            QPainter painter(&device);
            window->renderScene(painter);
        }
        std::vector<PlacedText> labels;
        for (const PlacedText& item : joinedLabels(device.placed())) {
            if (expected.contains(item.text))
                labels.push_back(item);
        }
        // A label that was shortened to fit would not match its expected text and so would be
        // missing from this count.
        EXPECT_EQ(labels.size(), std::size_t(expected.size())) << language;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const QRectF& r = labels[i].rect;
            EXPECT_TRUE(r.left() >= 0 && r.right() <= width)
                << language << " " << labels[i].text.toStdString() << " spans " << r.left() << ".." << r.right()
                << " of " << width;
            // Starting at i + 1 compares each pair once and no label with itself. Rects that
            // merely share an edge do not intersect in Qt, so labels may be stacked without a gap.
            for (std::size_t j = i + 1; j < labels.size(); ++j)
                EXPECT_FALSE(r.intersects(labels[j].rect))
                    << language << " " << labels[i].text.toStdString() << " over " << labels[j].text.toStdString()
                    << " (" << r.top() << ".." << r.bottom() << " and " << labels[j].rect.top() << ".."
                    << labels[j].rect.bottom() << ")";
        }
    }
}

// At the narrowest ladder and a wide one, in French (whose level names are the widest),
// with a long position, working orders on both sides, the VWAP and session POC lines and
// gamma levels in view, no tag or label reaches into the price column, whose figures the
// badges and the longer labels had covered. The prices are drawn as images, so every text
// over the rows there is a tag's.
TEST_F(DomLevelLinesTest, NoTagOrLabelCoversTheRowPrices)
{
    struct LanguageReset {
        ~LanguageReset() { setLanguage(QStringLiteral("en")); }
    } reset;
    setLanguage(QStringLiteral("fr"));
    constexpr int kHeight = 700;
    QList<DorizarGexLevel> levels;
    // At 0.75 a step the levels spread over the rows around the position, the orders and the POC,
    // so their labels compete for the same space.
    for (int type = DorizarGexLevel::CallWall; type <= DorizarGexLevel::Charm; ++type)
        levels.append(DorizarGexLevel{4996.0 + type * 0.75, {}, DorizarGexLevel::Type(type)});
    for (const bool narrowest : {true, false}) {
        SCOPED_TRACE(narrowest ? "narrowest" : "wide");
        auto window = makeWindow();
        const int width = narrowest ? window->minimumWidth() : kFrameWidth;
        sizeLadderSurface(*window, width, kHeight);
        window->setSymbol(QStringLiteral("ES"));
        window->setMag7Enabled(false);
        renderLadder(*window, width, kHeight);
        window->ingestDepthBook(QStringLiteral("ES"), makeBook({{5000.00, 5}, {4999.75, 7}}, {{5000.25, 4}}, 1));
        // The larger trade makes 4999.50 the POC, and the VWAP comes to 4999.88, so both lines
        // have a value to draw.
        window->ingestTrade(QStringLiteral("ES"), 4999.50, 40, true);
        window->ingestTrade(QStringLiteral("ES"), 5000.50, 25, false);
        window->setGexEnabled(true);
        window->setGexLevels(levels);
        PaperPosition position;
        position.qty = 120;
        position.avg = 4998.25;
        position.last = 5000.50;
        window->setPaperPosition(position);
        // The buy lies below the market and the sell above it, as working orders do, which puts a
        // badge on either side of the last price.
        PaperOrder buy = testing_support::makeWorkingOrder(1, true, 4997.00);
        buy.qty = 120;
        PaperOrder sell = testing_support::makeWorkingOrder(2, false, 5003.00);
        sell.qty = 120;
        window->setWorkingOrders({buy, sell});
        renderLadder(*window, width, kHeight);
        renderLadder(*window, width, kHeight);
        // Without a POC its label would not be painted, and the count of tags at the end would
        // fail for a less obvious reason.
        ASSERT_GT(window->parts().rowScales.visiblePoc(), 0);

        TextPlacingDevice device(QSize(width, kHeight));
        {
            QPainter painter(&device);
            window->renderScene(painter);
        }
        const DomFrameLayout& layout = window->parts().frame;
        const float rowsTop = layout.rowsTop;
        const float rowsBottom = rowsTop + float(layout.rows) * layout.rowH;
        const float priceLeft = layout.price.x;
        const float priceRight = layout.price.right();
        int tags = 0;
        // The runs are taken as they come, not joined: each has its own rect, and a label clears
        // the prices when all its inked runs do.
        for (const PlacedText& item : device.placed()) {
            const QRectF& r = item.rect;
            // The row area is tested by the text's centre, so headers above the rows and anything
            // below them are left out, as are runs of spaces.
            if (r.center().y() < rowsTop || r.center().y() > rowsBottom || item.text.trimmed().isEmpty())
                continue;
            // One for the POC label and one for the cross on each of the two order badges, which
            // makes the 3 asked for below. The count shows that the loop had tags to check.
            tags += item.text.contains(QStringLiteral("SessPOC")) || item.text == QStringLiteral("×") ? 1 : 0;
            // A text may lie wholly left or wholly right of the column, with half a pixel allowed
            // for rounding: with prices from 200 to 260, a text ending at 200.4 passes and one
            // ending at 201 fails.
            EXPECT_TRUE(r.right() <= priceLeft + 0.5 || r.left() >= priceRight - 0.5)
                << item.text.toStdString() << " spans " << r.left() << ".." << r.right() << " over the prices at "
                << priceLeft << ".." << priceRight;
        }
        EXPECT_GE(tags, 3) << "the POC label and both order badges are painted";
    }
}

// An order badge's figure says what it is measured from: the position's average while one
// is open, else the last trade (it read a bare "-1.25", as the chart's tag read another figure).
TEST_F(DomLevelLinesTest, AnOrderBadgeSaysWhatItsFigureIsMeasuredFrom)
{
    struct Case {
        const char* name;
        bool position;
        const char* figure;
    };
    // The order is a buy at 4997.00: 4997.00 - 4998.25 = -1.25 from the average, and 4997.00 -
    // 5000.50 = -3.50 from the last trade.
    const Case cases[] = {
        {"with a position: from its average", true, "-1.25 from avg"},
        {"flat: from the last trade", false, "-3.50 from last"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = ladderOnEs();
        // The trade comes in both cases, so with a position open the average has to win over a
        // last price that is known as well.
        window->ingestTrade(QStringLiteral("ES"), 5000.50, 25, false);
        if (c.position) {
            PaperPosition position;
            position.qty = 2;
            position.avg = 4998.25;
            position.last = 5000.50;
            window->setPaperPosition(position);
        }
        window->setWorkingOrders({testing_support::makeWorkingOrder(1, true, 4997.00)});
        frame(*window);
        TextPlacingDevice device(QSize(kFrameWidth, kFrameHeight));
        {
            QPainter painter(&device);
            window->renderScene(painter);
        }
        QStringList texts;
        for (const PlacedText& item : device.placed())
            texts << item.text;
        EXPECT_TRUE(texts.contains(QString::fromLatin1(c.figure))) << texts.join(u'|').toStdString();
    }
}

} // namespace
} // namespace veltrane
