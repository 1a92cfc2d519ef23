// The chart's header line on its own: the symbol chip and the line's end from the texts it
// writes, the 95-byte cut, the texts kept across paints, and the view counter's room.
#include "charts/ChartHeaderLine.h"

#include "ChartOwnerFixture.h"
#include "PaintedTextCheck.h"
#include "ui/ChartTheme.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::monoFontAt;
using testing_support::paintedTextWidth;

const QString kHeaderLineDot = QStringLiteral("   \u00b7   ");

// A paint of `content` onto a fresh image of its size.
void headerLinePaint(ChartHeaderLine& line, const ChartHeaderLine::Content& content)
{
    testing_support::chartTestApp();
    QImage image(int(content.width), int(content.height), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    line.paint(painter, ChartTheme{}, content);
}

ChartHeaderLine::Content headerLineContent(const QString& shown, float width, float height)
{
    return {shown, QStringLiteral("5m"), QStringLiteral("RTH"), 120, 2000, width, height};
}

TEST(ChartHeaderLineTest, TheChipAndTheLineEndAreWhereTheTextsEnd)
{
    ChartHeaderLine line;
    headerLinePaint(line, headerLineContent(QStringLiteral("esz5"), 400, 200));
    const SkFont font = monoFontAt(12);
    EXPECT_EQ(line.symbolChip(), QRectF(8, 3, paintedTextWidth(font, QStringLiteral("ESZ5")) + 6, 18));
    const QString written = QStringLiteral("ESZ5") + kHeaderLineDot + QStringLiteral("5M") + kHeaderLineDot
                            + QStringLiteral("RTH");
    EXPECT_FLOAT_EQ(line.textEnd(), paintedTextWidth(font, written) + 8 + 18);
    EXPECT_EQ(line.timeframeText(), QByteArray("5M"));

    headerLinePaint(line, {QStringLiteral("nqh6"), QStringLiteral("1h"), QString(), 1, 1, 400, 200});
    EXPECT_EQ(line.timeframeText(), QByteArray("1H")) << "a new timeframe is written anew";
    EXPECT_EQ(line.symbolChip().width(), paintedTextWidth(font, QStringLiteral("NQH6")) + 6) << "and a new symbol";
}

TEST(ChartHeaderLineTest, ALongLineIsCutAt95BytesOnAWholeCharacter)
{
    // 48 two-byte letters: the 95th byte falls inside the last one, which goes whole.
    const QString shown(48, QChar(0x00E9));
    ChartHeaderLine line;
    headerLinePaint(line, headerLineContent(shown, 1200, 200));
    const QString kept(47, QChar(0x00C9));
    ASSERT_EQ(kept.toUtf8().size(), 94);
    EXPECT_FLOAT_EQ(line.textEnd(), paintedTextWidth(monoFontAt(12), kept) + 8 + 18);
}

TEST(ChartHeaderLineTest, TheCounterStandsOnlyWhereItLeavesTheStatusLineItsRoom)
{
    struct Case {
        const char* name;
        QString shown;
        float width;
        float height;
        bool counter;
    };
    const std::vector<Case> cases = {
        {"a wide, tall chart", QStringLiteral("ES"), 1400, 600, true},
        {"at the narrowest width it is left out", QStringLiteral("ES"), 419, 600, false},
        {"under the band's height", QStringLiteral("ES"), 1400, 299, false},
        {"a long header leaves it no room", QString(40, QLatin1Char('X')), 900, 600, false},
    };
    for (const Case& k : cases) {
        ChartHeaderLine line;
        headerLinePaint(line, headerLineContent(k.shown, k.width, k.height));
        EXPECT_EQ(line.rightLimit() < k.width, k.counter) << k.name;
        if (k.counter)
            EXPECT_GT(line.rightLimit(), line.textEnd()) << k.name;
        else
            EXPECT_FLOAT_EQ(line.rightLimit(), k.width) << k.name;
    }
}

TEST(ChartHeaderLineTest, BeforeBarsNothingIsLaidOut)
{
    ChartHeaderLine line;
    headerLinePaint(line, headerLineContent(QStringLiteral("ES"), 800, 400));
    ASSERT_GT(line.textEnd(), 0);
    QImage image(800, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    line.paintAwaiting(painter, ChartTheme{}, 800, 400);
    painter.end();
    EXPECT_TRUE(line.symbolChip().isNull());
    EXPECT_EQ(line.textEnd(), 0);
}

} // namespace
} // namespace veltrane
