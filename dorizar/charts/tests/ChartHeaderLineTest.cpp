// The chart's header line on its own: the symbol chip and the line's end from the texts it
// writes, the 95-byte cut, the texts kept across paints, and the view counter's room.
#include "charts/ChartHeaderLine.h"

#include "ChartOwnerFixture.h"
#include "PaintedTextCheck.h"
#include "ui/ChartTheme.h"
#include "ui/Translate.h"

#include <QScopeGuard>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

using testing_support::monoFontAt;
using testing_support::paintedTextWidth;

// The separator expected between the symbol, the timeframe and the phase, spaces included, since
// its width counts toward the line's end.
const QString kHeaderLineDot = QStringLiteral("   \u00b7   ");

// A paint of `content` onto a fresh image of its size.
void headerLinePaint(ChartHeaderLine& line, const ChartHeaderLine::Content& content)
{
    // Drawing text needs the Qt application to exist, so it is created before the painter.
    testing_support::chartTestApp();
    QImage image(int(content.width), int(content.height), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    line.paint(painter, ChartTheme{}, content);
}

ChartHeaderLine::Content headerLineContent(const QString& shown, float width, float height)
{
    // The values fill Content by position, so a field added or moved in that struct changes what
    // they mean here.
    return {shown, QStringLiteral("5m"), QStringLiteral("RTH"), 120, 2000, width, height};
}

TEST(ChartHeaderLineTest, TheChipAndTheLineEndAreWhereTheTextsEnd)
{
    ChartHeaderLine line;
    headerLinePaint(line, headerLineContent(QStringLiteral("esz5"), 400, 200));
    const SkFont font = monoFontAt(12);
    // The header writes upper case, so the width is measured on ESZ5 although esz5 was passed in.
    // The chip starts 8 from the left and is 6 wider than its text.
    EXPECT_EQ(line.symbolChip(), QRectF(8, 3, paintedTextWidth(font, QStringLiteral("ESZ5")) + 6, 18));
    const QString written = QStringLiteral("ESZ5") + kHeaderLineDot + QStringLiteral("5M") + kHeaderLineDot
                            + QStringLiteral("RTH");
    EXPECT_FLOAT_EQ(line.textEnd(), paintedTextWidth(font, written) + 8 + 18);
    EXPECT_EQ(line.timeframeText(), QByteArray("5M"));

    // The same line object is painted again with other texts, which shows that texts kept from the
    // first paint are replaced once their source changes.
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
    // The letters are written in upper case, still two bytes each, so 48 of them take 96 bytes.
    // The cut keeps 47, which is 94 bytes, and the separator, timeframe and phase behind them drop
    // out, so the end is measured on the letters alone.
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
        // A fresh line for each case, so no text or limit carries over from the case before.
        ChartHeaderLine line;
        headerLinePaint(line, headerLineContent(k.shown, k.width, k.height));
        // A right limit below the chart's width means that the counter took room on the right.
        // Without it the limit is the full width.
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
    // A normal paint comes first, so the null chip and the zero end below are the result of a
    // reset and not the values of a new object.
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

// Indices 1 to 4 name the open phases. Index 0 and anything outside the array give CLOSED, so a
// bad index never reads past the end.
QLatin1String headerLinePhaseName(int phase)
{
    static const QLatin1String names[] = {QLatin1String("CLOSED"), QLatin1String("PRE"), QLatin1String("RTH"),
                                          QLatin1String("POST"), QLatin1String("GLOBEX")};
    return phase >= 0 && phase < 5 ? names[phase] : names[0];
}

bool headerLineNoHoliday(int, int, int)
{
    return false;
}

// True only for the day on which the tested moment falls, so the same time can be tried as a
// holiday and as a normal day.
bool headerLineMarchFifthHoliday(int year, int month, int day)
{
    return year == 2026 && month == 3 && day == 5;
}

TEST(ChartHeaderLineTest, ThePhaseReadsTheSessionOnTheCalendarItKeeps)
{
    testing_support::chartTestApp();
    // 2026-03-05 09:30 in New York, the regular open.
    constexpr int64_t kOpenSec = testing_support::kChartNowMs / 1000;
    struct Case {
        const char* name;
        const char* symbol;
        HolidayTest holiday;
        ChartHeaderLine::SessionPhaseNamer namer;
        const char* phase;
        // Only the last case sets a language; the others take this default.
        const char* language = "en";
    };
    const std::vector<Case> cases = {
        {"a future at the open", "ES", &headerLineNoHoliday, &headerLinePhaseName, "RTH"},
        {"a future on a US holiday trades overnight hours", "ES", &headerLineMarchFifthHoliday, &headerLinePhaseName,
         "GLOBEX"},
        {"a stock on a US holiday is closed", "AAPL", &headerLineMarchFifthHoliday, &headerLinePhaseName, "CLOSED"},
        {"crypto never closes, namer or not", "BTCUSD", &headerLineMarchFifthHoliday, nullptr, "24/7"},
        {"no namer names no phase", "ES", &headerLineNoHoliday, nullptr, ""},
        {"in the language shown", "AAPL", &headerLineMarchFifthHoliday, &headerLinePhaseName, "GESCHLOSSEN", "de"},
    };
    const auto restore = qScopeGuard([] {
        setLanguage(QStringLiteral("en"));
        ChartHeaderLine::setSessionServices(nullptr, nullptr);
    });
    for (const Case& k : cases) {
        setLanguage(QLatin1String(k.language));
        // The services are static, so they are set anew before each phase is read. Null for the
        // namer is a valid choice: a future then has an empty phase, while crypto still reads
        // 24/7.
        ChartHeaderLine::setSessionServices(k.holiday, k.namer);
        EXPECT_EQ(ChartHeaderLine::phaseText(QLatin1String(k.symbol), kOpenSec), QString::fromUtf8(k.phase)) << k.name;
    }
}

} // namespace
} // namespace veltrane
