/*
 * Checks the table of gamma expiries from the raw answer to the painted pixels. One crowded JSON
 * body feeds most tests: parsing drops and sorts its rows, and the window turns them into a
 * status, text lines and share bars. The window tests share a fixture that pins the depth clock
 * before it builds the window and releases it afterwards, so every time and day mark is fixed.
 * They call the answer handlers directly and need no server; the last test alone lets a request
 * travel over a socket.
 */
#include "panels/gamma/GexExpiriesWindow.h"

#include "marketdata/DepthBook.h"
#include "services/BackendAddress.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"

#include "GammaStandin.h"
#include "GammaTestApp.h"
#include "LogTestSupport.h"
#include "PaintRecording.h"
#include "TranslationMissRun.h"

#include <QDateTime>
#include <QImage>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane {
namespace {

// The zone's rules pick the offset, so dates on both sides of the clock change come out right:
// 16:00 is 21:00 UTC on 2 March 2026 but 20:00 UTC on 20 March.
std::int64_t newYorkMs(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone(QByteArrayLiteral("America/New_York")))
        .toMSecsSinceEpoch();
}

// Three expiries out of order, one with no walls, one that must be dropped.
QByteArray threeExpiries()
{
    const std::int64_t today = newYorkMs(2026, 3, 2, 16, 0);
    const std::int64_t friday = newYorkMs(2026, 3, 6, 16, 0);
    const std::int64_t later = newYorkMs(2026, 3, 20, 16, 0);
    // The markers are filled by number, not by position: %1 is today yet stands in the second row,
    // so the body is out of order. The kept shares add up to 100 (20 + 55.04 + 24.96); the undated
    // row would make it 110.
    return QStringLiteral(R"({"expiries":[
        {"exp_ms":%2,"net_gex":-2.0e9,"share_pct":20.0,"call_wall":6700,"put_wall":6500,"flip":6600.5},
        {"exp_ms":%1,"net_gex":4.0e9,"share_pct":55.04,"call_wall":6650,"put_wall":6550,"flip":6610.5},
        {"exp_ms":0,"share_pct":10},
        {"exp_ms":%3,"net_gex":0,"share_pct":24.96,"call_wall":null}]})")
        .arg(today)
        .arg(friday)
        .arg(later)
        .toUtf8();
}

class GexExpiriesWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Widgets need an application object, so this comes before the window is made.
        testing_support::gammaTestApp();
        // The frame stamps answers by the depth clock, which the dense panels' paint follows.
        setDepthClockMs(fixedNow());
        window = std::make_unique<GexExpiriesWindow>();
    }
    void TearDown() override
    {
        // The clock is process-wide; left pinned, it would leak into tests that run after this
        // one.
        setDepthClockMs(0);
        dense::setClockSource(nullptr);
    }

    // The morning of the first expiry's day, which is why that row reads 0DTE in the row texts.
    static std::int64_t fixedNow() { return newYorkMs(2026, 3, 2, 10, 30); }
    QImage render(const QSize& size)
    {
        // Grabbing paints without showing the window. RGB32 has no transparency, so pixels can be
        // compared with palette colours for equality.
        window->resize(size);
        return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    std::unique_ptr<GexExpiriesWindow> window;
};

TEST(GexExpiriesParseTest, KeepsDatedRowsWithAFiniteShareInExpiryOrder)
{
    const QList<GexExpiryRow> rows = parseGexExpiries(threeExpiries());
    ASSERT_EQ(rows.size(), 3);
    EXPECT_LT(rows[0].expMs, rows[1].expMs);
    EXPECT_LT(rows[1].expMs, rows[2].expMs);
    EXPECT_DOUBLE_EQ(rows[0].sharePct, 55.04);
    EXPECT_DOUBLE_EQ(rows[0].flip, 6610.5);
    EXPECT_DOUBLE_EQ(rows[2].callWall, 0.0) << "null wall reads 0";
    EXPECT_DOUBLE_EQ(rows[2].putWall, 0.0) << "missing wall reads 0";

    struct Case {
        const char* body;
        int rows;
    };
    // The date alone decides whether a row stays: it must be a positive JSON number that fits the
    // integer type, so a quoted one and 1e300 are dropped. A share that is absent or is text does
    // not cost the row its place.
    const Case cases[] = {
        {"", 0},
        {"[1,2]", 0},
        {R"({"expiries":{"exp_ms":1}})", 0},
        {R"({"expiries":[1,"x",null]})", 0},
        {R"({"expiries":[{"exp_ms":-5,"share_pct":1}]})", 0},
        {R"({"expiries":[{"exp_ms":"1767000000000","share_pct":1}]})", 0},
        {R"({"expiries":[{"exp_ms":1e300,"share_pct":1}]})", 0},
        {R"({"expiries":[{"exp_ms":1767000000000.9}]})", 1},
        {R"({"expiries":[{"exp_ms":1767000000000,"share_pct":"n/a","flip":-3}]})", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(parseGexExpiries(QByteArray(c.body)).size(), c.rows);
    }
    // The fraction is cut off, not rounded: .9 would otherwise give a value ending in 1.
    EXPECT_EQ(parseGexExpiries(R"({"expiries":[{"exp_ms":1767000000000.9}]})").front().expMs, 1767000000000LL);
}

// Only the New York day counts, not the hour: the expiry at 16:00 is long past at 23:30 and still
// bears the mark, while the one on 3 March does not, although UTC has reached that day.
TEST(GexExpiriesParseTest, LabelsInNewYorkWithTheSameDayMarked)
{
    const std::int64_t now = newYorkMs(2026, 3, 2, 23, 30);  // already 3 March in UTC
    EXPECT_EQ(formatExpiryLabel(newYorkMs(2026, 3, 2, 16, 0), now), QStringLiteral("Mar 2 · 0DTE"));
    EXPECT_EQ(formatExpiryLabel(newYorkMs(2026, 3, 3, 16, 0), now), QStringLiteral("Mar 3"));
    EXPECT_EQ(formatExpiryLabel(newYorkMs(2026, 12, 18, 16, 0), now), QStringLiteral("Dec 18"));
}

TEST(GexExpiriesParseTest, ThePathEncodesTheSymbolAndRefusesControlBytes)
{
    struct Case {
        QString symbol;
        QString path;
    };
    // A raw & would start another parameter and a raw # would cut the query short, hence %26 and
    // %23. Line breaks, the delete character 0x7f and an empty symbol give an empty path instead
    // of a request.
    const Case cases[] = {
        {QStringLiteral("ES"), QStringLiteral("/api/gex/public?symbol=ES")},
        {QStringLiteral("A&B=C"), QStringLiteral("/api/gex/public?symbol=A%26B%3DC")},
        {QStringLiteral("BRK B#1"), QStringLiteral("/api/gex/public?symbol=BRK%20B%231")},
        {QStringLiteral("ES\r\nX-Evil: 1"), QString()},
        {QStringLiteral("E\x7fS"), QString()},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol.toStdString());
        EXPECT_EQ(gexExpiriesPath(c.symbol), c.path);
    }
}

TEST_F(GexExpiriesWindowTest, WalksItsStatesAndKeepsRowsThroughAFailure)
{
    EXPECT_EQ(window->symbol(), QStringLiteral("ES"));
    EXPECT_EQ(window->statusText(), QStringLiteral("Loading…"));
    

    window->onFetched(threeExpiries());
    EXPECT_EQ(window->statusText(), QStringLiteral("LIVE"));
    EXPECT_TRUE(window->hasData());
    EXPECT_EQ(window->lastOkMs(), fixedNow());

    window->onFetchFailed(QStringLiteral("timeout"));
    EXPECT_EQ(window->statusText(), QStringLiteral("STALE"));
    EXPECT_EQ(window->rows().size(), 3) << "a failure keeps the rows";
    EXPECT_EQ(window->lastError(), QStringLiteral("timeout"));

    // An object that names its symbol but has no expiries is a good answer with nothing in it, so
    // the error text of the timeout is cleared too.
    window->onFetched(R"({"symbol":"ES"})");
    EXPECT_EQ(window->statusText(), QStringLiteral("NO DATA"));
    EXPECT_FALSE(window->hasData());
    EXPECT_TRUE(window->lastError().isEmpty());

    // No rows are held at this point, so a bad body leads to OFFLINE; the timeout above came while
    // rows were held and led to STALE.
    for (const char* bad : {"{}", "not json", "[1]"}) {
        SCOPED_TRACE(bad);
        window->onFetched(QByteArray(bad));
        EXPECT_EQ(window->statusText(), QStringLiteral("OFFLINE"));
        EXPECT_EQ(window->lastError(), QStringLiteral("bad json"));
    }

    // Rows are loaded again so that the symbol changes below have something to keep or to drop.
    // The padded lower-case name is trimmed and raised to ES, which is the market already shown.
    window->onFetched(threeExpiries());
    window->setSymbol(QStringLiteral(" es "));
    EXPECT_EQ(window->rows().size(), 3) << "the same market keeps its rows";
    window->setSymbol(QStringLiteral("NQ\n1"));
    EXPECT_EQ(window->symbol(), QStringLiteral("ES")) << "a name with a control byte is no market";
    window->setSymbol(QStringLiteral("nq"));
    EXPECT_EQ(window->symbol(), QStringLiteral("NQ"));
    EXPECT_TRUE(window->rows().isEmpty());
    EXPECT_FALSE(window->hasData());
    EXPECT_EQ(window->statusText(), QStringLiteral("Loading…"));
    EXPECT_EQ(window->lastOkMs(), fixedNow()) << "the last good answer's time stays";
}

// Shares are rounded to one decimal (55.04 to 55.0, 24.96 to 25.0), a net of exactly 0 takes the
// plus sign, and a level of 0 is written as a dash rather than as a price.
TEST_F(GexExpiriesWindowTest, RowTextsReadPricesByTheSymbolsTick)
{
    window->onFetched(threeExpiries());
    const QStringList lines = gexExpiryRowsText(*window);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Mar 2 · 0DTE | 55.0% | + | CW 6650.00 | PW 6550.00 | FLIP 6610.50"));
    EXPECT_EQ(lines[1], QStringLiteral("Mar 6 | 20.0% | - | CW 6700.00 | PW 6500.00 | FLIP 6600.50"));
    EXPECT_EQ(lines[2], QStringLiteral("Mar 20 | 25.0% | + | CW - | PW - | FLIP -"));
}

// The bar of the first row and the walls in their colours; nothing spills past the right margin
// at the smallest width the dock allows.
TEST_F(GexExpiriesWindowTest, PaintsTheTableInsideItsMarginsAtTheMinimumWidth)
{
    window->onFetched(threeExpiries());
    const QImage image = render(window->minimumSize());
    const UiPalette& palette = uiPalette();
    const int W = image.width();

    int accentRows = 0;
    int firstRowTop = -1;
    // Column 151 lies one pixel inside the share bars, which start at 150. The first accent pixel
    // found on the way down is the top of the first bar and anchors all later positions.
    for (int y = 60; y < image.height() - 30; ++y) {
        if (QColor(image.pixel(151, y)) == palette.accent) {
            ++accentRows;
            if (firstRowTop < 0)
                firstRowTop = y;
        }
    }
    EXPECT_GE(accentRows, 5 * 3) << "three share bars, five pixels each";
    ASSERT_GT(firstRowTop, 0);
    // The first share is 55 %: its fill ends near 150 + 24 and the grey track follows.
    EXPECT_EQ(QColor(image.pixel(150 + 22, firstRowTop)), palette.accent);
    // A fill of 24 px for 55 % means a track of about 44 px, so x = 180 is past the fill but still
    // on the track.
    EXPECT_EQ(QColor(image.pixel(150 + 30, firstRowTop)), palette.border);

    const auto countNear = [&](int x0, int x1, int y0, int y1, const QColor& colour) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const QColor c(image.pixel(x, y));
                // The comparison binds looser than the sums, so each pixel adds 0 or 1. The margin
                // of 90 over three channels lets the softened edges of text count.
                n += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                             std::abs(c.blue() - colour.blue()) < 90;
            }
        return n;
    };
    // A bar of 5 px sits in the middle of a row of 17 px, which leaves (17 - 5) / 2 = 6 px above
    // it.
    const int rowTop = firstRowTop - 6;
    EXPECT_GT(countNear(234, 300, rowTop, rowTop + 17, palette.positive), 5) << "call wall in blue";
    EXPECT_GT(countNear(300, 360, rowTop, rowTop + 17, palette.negative), 5) << "put wall in red";

    for (int y = rowTop; y < rowTop + 3 * 17; ++y)
        for (int x = W - 9; x < W; ++x)
            ASSERT_EQ(QColor(image.pixel(x, y)), palette.appBackground) << "x " << x << " y " << y;
}

TEST_F(GexExpiriesWindowTest, WithoutRowsPaintsOnlyTheNotice)
{
    window->onFetchFailed(QStringLiteral("timeout"));
    const QImage image = render(QSize(480, 260));
    const UiPalette& palette = uiPalette();
    int inked = 0;
    // Rows above 40 are left out so that the painted head does not count as ink.
    for (int y = 40; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += QColor(image.pixel(x, y)) != palette.appBackground;
    EXPECT_GT(inked, 40) << "the notice is drawn";
    for (int y = 80; y < 200; ++y)
        EXPECT_NE(QColor(image.pixel(151, y)), palette.accent) << "no share bars without rows";
}

// The header joins the translated title and the symbol; the joined text is drawn as it is.
TEST_F(GexExpiriesWindowTest, AGermanHeaderIsTheTranslatedTitleAndTheSymbol)
{
    const testing_support::TranslationMissRun german("de");
    window->onFetchFailed(QStringLiteral("timeout"));
    window->resize(480, 260);
    testing_support::RecordingDevice drawn(window->size());
    testing_support::recordPaint(drawn, [&](QPainter& painter) { window->render(&painter); });
    EXPECT_TRUE(drawn.has(QString::fromUtf8("GAMMA NACH VERFALL · ES")));
    // Had the joined text been looked up as a whole, it would appear among the misses with the
    // symbol at its end.
    for (const QString& miss : german.misses())
        EXPECT_FALSE(miss.endsWith(QStringLiteral(" · ES"))) << miss.toStdString();
}

// Over a real socket against the stand-in: the panel asks at construction and shows the
// market's expiries with the shares the chain adds up to.
TEST(GexExpiriesStandinTest, TheFirstRequestLeavesAtConstructionAndGoesLive)
{
    // Declared before the window, so it is destroyed after it and the server outlives the panel's
    // requests.
    const testing_support::GammaStandin standin;
    ASSERT_TRUE(standin.started());
    GexExpiriesWindow window;
    // The wait runs the event loop, without which no answer could arrive. It ends on any status
    // but loading, so a failed fetch shows up at once in the next check with its error text.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.statusText() != QStringLiteral("Loading…"); }, 20000));
    ASSERT_EQ(window.statusText(), QStringLiteral("LIVE")) << window.lastError().toStdString();
    double total = 0.0;
    for (const GexExpiryRow& row : window.rows()) {
        total += row.sharePct;
        EXPECT_GT(row.callWall, 0.0);
    }
    EXPECT_NEAR(total, 100.0, 0.5);
    EXPECT_TRUE(gexExpiryRowsText(window).front().contains(QRegularExpression(QStringLiteral("CW \\d+\\.\\d\\d "))));

    // The change puts the status back to loading before it returns, so the wait below cannot be
    // satisfied by the LIVE of the previous market.
    window.setSymbol(QStringLiteral("NQ"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.statusText() != QStringLiteral("Loading…"); }, 20000));
    EXPECT_EQ(window.statusText(), QStringLiteral("LIVE"));
}

} // namespace
} // namespace veltrane
