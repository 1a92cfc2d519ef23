// The penny scanner and the single-list scanner panels against the backend stand-in: the
// document's rows, status words, change flashes, the age label, what the sections and the
// single list paint, and which presses pick a symbol.
#include "panels/boards/PennyScannerWindow.h"
#include "panels/boards/ScannerPanelWindow.h"

#include "ui/InterfaceTexts.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "panels/news/tests/NewsTestSupport.h"
#include "PaintRecording.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::PaintRecord;
using testing_support::recordPaint;

constexpr int kPennyWaitMs = 5000;
const QString kPennyPath = QStringLiteral("/api/panels/penny-scanner");
constexpr std::int64_t kPennyNowMs = 1'700'000'000'000;

// Keeps one panel of each kind side by side, so a test can compare both on the same body. Making a
// panel already sends its first request, so the token source has to be in place before that.
class PennyScannerTest : public testing_support::StandinPanelFixture {
protected:
    // No token: the stand-in's own generated document answers, not only queued replies.
    void SetUp() override
    {
        StandinPanelFixture::SetUp();
        setSessionTokenSource([] { return QString(); });
    }

    void TearDown() override
    {
        penny.reset();
        single.reset();
        StandinPanelFixture::TearDown();
    }

    PennyScannerWindow& makePenny()
    {
        // Assigning the new panel destroys the one before it, so the cases of a loop start with no
        // rows, no remembered prices and no failure. An older reference must not be used again.
        penny = std::make_unique<PennyScannerWindow>();
        penny->setClock([this] { return clockMs; });
        penny->resize(PennyScannerWindow::kMinimumWidth, PennyScannerWindow::kMinimumHeight);
        return *penny;
    }

    ScannerPanelWindow& makeSingle(const QString& key, const QString& title)
    {
        single = std::make_unique<ScannerPanelWindow>(nullptr, key, title);
        single->resize(320, 300);
        return *single;
    }

    PaintRecord paintPenny()
    {
        return recordPaint(penny->size(), [&](QPainter& p, const QRect& r) { penny->paintContent(p, r); });
    }

    // The size is part of the test here: resizing first makes the widget and the recorded area
    // agree, and the height decides how many rows are painted.
    PaintRecord paintSingle(QSize size)
    {
        single->resize(size);
        return recordPaint(size, [&](QPainter& p, const QRect& r) { single->paintContent(p, r); });
    }

    static void click(QWidget& widget, QPoint at)
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), widget.mapToGlobal(QPointF(at)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &press);
    }

    std::int64_t clockMs = kPennyNowMs;
    std::unique_ptr<PennyScannerWindow> penny;
    std::unique_ptr<ScannerPanelWindow> single;
};

TEST_F(PennyScannerTest, StandinDocumentFillsTheSixListsAndGoesLive)
{
    PennyScannerWindow& window = makePenny();
    // Waits for the first word to go away, not for LIVE, so a failed fetch ends the wait at once
    // and the next check shows which word came instead.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.status() != QStringLiteral("Connecting…"); }, kPennyWaitMs));
    EXPECT_EQ(window.status(), QStringLiteral("LIVE"));
    EXPECT_EQ(targets(kPennyPath), QStringList{kPennyPath});
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(kPennyListKeys[size_t(i)]);
        EXPECT_FALSE(window.list(i).empty());
        for (const PennyRow& row : window.list(i)) {
            EXPECT_FALSE(row.symbol.isEmpty());
            EXPECT_GT(row.price, 0);
            EXPECT_LT(row.price, 10);
        }
    }
    EXPECT_GT(window.asOfMs(), 0);
}

// A ticker is the feed's, even one that spells a word ("TRI"): the census reads it as data.
TEST_F(PennyScannerTest, TickersAreShownAsData)
{
    PennyScannerWindow& window = makePenny();
    // Lets the panel's own first reply in, so that it can't arrive later and replace the TRI row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.status() != QStringLiteral("Connecting…"); }, kPennyWaitMs));
    window.onFetched(R"({"gainers":[{"symbol":"TRI","price":3.18,"chg_pct":17,"gap_pct":8,"float":2400000,"rvol":2}]})");
    ASSERT_TRUE(paintPenny().has(QStringLiteral("TRI")));
    EXPECT_FALSE(interfaceTextsOfView(window).contains(QStringLiteral("TRI")));
}

TEST_F(PennyScannerTest, RowsKeepOrderDropNamelessAndReadOnlyNumbersAsPresent)
{
    // AAA has a null gap and a text for its float; neither is a number, so both flags stay off and
    // a dash is shown for each. BBB lacks price and change, which simply read as 0. The two
    // entries between them have no usable symbol and are dropped.
    const QJsonObject document = QJsonDocument::fromJson(R"({"gainers":[
        {"symbol":"AAA","price":1.5,"chg_pct":12,"gap_pct":null,"float":"lots","rvol":3},
        {"price":2},{"symbol":""},
        {"symbol":"BBB","gap_pct":-4,"float":19000000}]})").object();
    const std::vector<PennyRow> rows = pennyRows(document, QStringLiteral("gainers"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].symbol, QStringLiteral("AAA"));
    EXPECT_FALSE(rows[0].hasGap);
    EXPECT_FALSE(rows[0].hasFloat);
    EXPECT_TRUE(rows[0].hasRvol);
    EXPECT_EQ(rows[1].symbol, QStringLiteral("BBB"));
    EXPECT_EQ(rows[1].price, 0);
    EXPECT_EQ(rows[1].chgPct, 0);
    EXPECT_TRUE(rows[1].hasGap);
    EXPECT_TRUE(rows[1].hasFloat);
    EXPECT_TRUE(pennyRows(document, QStringLiteral("losers")).empty());
    EXPECT_EQ(pennyGapText(rows[0]), QString::fromUtf8("—"));
    EXPECT_EQ(pennyFloatText(rows[0]), QString::fromUtf8("—"));
    EXPECT_EQ(pennyRvolText(rows[0]), QStringLiteral("3x"));
    EXPECT_EQ(pennyGapText(rows[1]), QStringLiteral("-4%"));
    EXPECT_EQ(pennyPercentText(12), QStringLiteral("+12%"));
}

TEST_F(PennyScannerTest, StatusWordsFollowRepliesAndFailures)
{
    // first, when present, gives the panel rows; failing is the body fed last, whose status word
    // is checked. A failure after rows reads STALE, one without rows OFFLINE.
    struct Case {
        const char* name;
        QByteArray first;      // empty: no reply before the failing one
        QByteArray failing;
        const char* status;
    };
    const Case cases[] = {
        {"no keys", {}, R"({"as_of_ms":1})", "NO MOVERS"},
        {"array before rows", {}, "[1,2]", "OFFLINE — bad json"},
        {"garbage before rows", {}, "not json", "OFFLINE — bad json"},
        {"array over rows", R"({"losers":[{"symbol":"X","price":1}]})", "[]", "STALE — bad json"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        PennyScannerWindow& window = makePenny();
        if (!row.first.isEmpty())
            window.onFetched(row.first);
        window.onFetched(row.failing);
        EXPECT_EQ(window.status(), QString::fromUtf8(row.status));
    }
    PennyScannerWindow& window = makePenny();
    // An empty object is a good reply without rows. It doesn't count as having data, so the
    // timeout after it reads OFFLINE, not STALE, and takes the place of the notice in the body
    // too.
    window.onFetched(R"({})");
    const PaintRecord record = paintPenny();
    EXPECT_TRUE(record.has(QStringLiteral("NO MOVERS")));
    EXPECT_TRUE(record.has(QStringLiteral("Awaiting scanner data…")));
    window.onFetchFailed(QStringLiteral("timeout"));
    EXPECT_EQ(paintPenny().count(QStringLiteral("OFFLINE — timeout")), 2) << "header and body";
}

TEST_F(PennyScannerTest, OnlyAChangedKnownPriceFlashesItsRowForItsDirection)
{
    PennyScannerWindow& window = makePenny();
    // DWN stands in two lists at the same price, so its second entry is no change. Prices are
    // remembered by symbol, not by list, which lets the next document compare DWN although it is
    // then in losers alone.
    window.onFetched(R"({"gainers":[{"symbol":"UPP","price":2},{"symbol":"DWN","price":3},{"symbol":"ZER","price":0}],
                         "losers":[{"symbol":"DWN","price":3}]})");
    EXPECT_EQ(window.flashUntil(QStringLiteral("UPP")), 0) << "first sighting";
    EXPECT_FALSE(window.flashTimer()->isActive());
    clockMs += 5000;
    // UPP goes from 2 to 2.01, direction 1, and DWN from 3 to 2.5, direction -1. ZER goes from 0
    // to 5, yet 0 counts as no known price, so 5 is treated as a first sighting.
    window.onFetched(R"({"gainers":[{"symbol":"UPP","price":2.01},{"symbol":"ZER","price":5}],
                         "losers":[{"symbol":"DWN","price":2.5}]})");
    EXPECT_EQ(window.flashUntil(QStringLiteral("UPP")), clockMs + 120);
    EXPECT_EQ(window.flashDir(QStringLiteral("UPP")), 1);
    EXPECT_EQ(window.flashDir(QStringLiteral("DWN")), -1);
    EXPECT_EQ(window.flashUntil(QStringLiteral("ZER")), 0) << "a zero price was never remembered";
    EXPECT_TRUE(window.flashTimer()->isActive());

    const PaintRecord record = paintPenny();
    QColor up = uiPalette().positive;
    up.setAlpha(95);
    const auto tinted = [&](const QColor& colour) {
        for (const testing_support::PaintedShape& shape : record.rects) {
            if (shape.brush == colour && shape.rect.height() == 15)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(tinted(up));

    // One millisecond more than the 120 a flash lasts, so none lies ahead when the timer fires.
    clockMs += 121;
    // timeout is a private signal of QTimer, so it is raised by name; the direct connection runs
    // the handler before the next line.
    QMetaObject::invokeMethod(window.flashTimer(), "timeout", Qt::DirectConnection);
    EXPECT_FALSE(window.flashTimer()->isActive()) << "stops at the first tick with no flash ahead";
}

TEST_F(PennyScannerTest, AgeLabelShowsOnlyForAStampUnderADayOld)
{
    struct Case {
        const char* name;
        std::int64_t stampOffsetMs;
        const char* label;
    };
    // The clock stands at kPennyNowMs. A stamp 30500 ms back shows whole seconds, cut to 30. A
    // stamp in the future gets no age, and one exactly 86400000 ms old is already outside the
    // range.
    const Case cases[] = {
        {"30 s old", -30'500, "LIVE · 30s"},
        {"future", 5'000, "LIVE"},
        {"a day old", -86'400'000, "LIVE"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        PennyScannerWindow& window = makePenny();
        window.onFetched(QStringLiteral(R"({"gainers":[{"symbol":"A","price":1}],"as_of_ms":%1})")
                             .arg(kPennyNowMs + row.stampOffsetMs)
                             .toUtf8());
        const PaintRecord record = paintPenny();
        // find matches a whole text, so LIVE isn't found inside a label that goes on with an age,
        // and the last two cases prove that the bare word was painted.
        const testing_support::PaintedText* label = record.find(QString::fromUtf8(row.label));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->pen, uiPalette().statusOk);
    }
}

TEST_F(PennyScannerTest, SectionsPaintTheirCellsInTheRuleColours)
{
    PennyScannerWindow& window = makePenny();
    window.onFetched(R"({"gainers":[{"symbol":"SQZ","price":1.234,"chg_pct":-5,"gap_pct":7,"float":19000000,"rvol":3},
                                    {"symbol":"BIG","price":4,"chg_pct":0,"float":20000000,"rvol":2.9}],
                         "runners":[{"symbol":"RUN","price":2,"chg_pct":40}]})");
    const PaintRecord record = paintPenny();
    for (const char* title : {"TOP GAINERS", "PRE-MARKET", "LOW FLOAT", "MOST ACTIVE", "TOP LOSERS", "VOL SPIKE (RVOL)"})
        EXPECT_TRUE(record.has(QLatin1String(title))) << title;
    EXPECT_TRUE(record.has(QStringLiteral("PENNY SCANNER · <$10 MOMENTUM")));
    const UiPalette& palette = uiPalette();
    EXPECT_EQ(record.find(QStringLiteral("1.23"))->pen, palette.textPrimary);
    EXPECT_EQ(record.find(QStringLiteral("-5%"))->pen, palette.negative);
    EXPECT_EQ(record.find(QStringLiteral("+7%"))->pen, palette.positive);
    // +0% is BIG's change: zero takes a plus sign but the muted colour. The two limits below
    // differ in kind: a float must be under 20M to get the accent, while an rvol of exactly 3 is
    // enough.
    EXPECT_EQ(record.find(QStringLiteral("+0%"))->pen, palette.textMuted);
    EXPECT_EQ(record.find(QStringLiteral("20M"))->pen, palette.textMuted) << "exactly 20M is not squeeze-prone";
    EXPECT_EQ(record.find(QStringLiteral("19M"))->pen, palette.accent);
    EXPECT_EQ(record.find(QStringLiteral("3x"))->pen, palette.accent) << "exactly 3x is in play";
    EXPECT_EQ(record.find(QStringLiteral("+40%"))->pen, palette.positive);
    EXPECT_EQ(record.find(QStringLiteral("Sym"))->pen, QColor(0xcf, 0x92, 0x2a));
    EXPECT_EQ(window.hits().size(), 3u);

    // A real image shows which colour ends up on top at a point. The painter has to end before the
    // pixels are read.
    QImage image(window.size(), QImage::Format_ARGB32);
    QPainter painter(&image);
    window.paintContent(painter, window.rect());
    painter.end();
    EXPECT_EQ(QColor(image.pixel(5, 5)), palette.raisedBackground) << "header band";
}

TEST_F(PennyScannerTest, APressOnARowPicksItsSymbolAndElsewhereNothing)
{
    PennyScannerWindow& window = makePenny();
    window.onFetched(R"({"gainers":[{"symbol":"AAA","price":1}],"losers":[{"symbol":"LLL","price":1}]})");
    // Presses are matched against rectangles laid out by the paint, so this call has to come
    // before the clicks.
    paintPenny();
    QSignalSpy picked(&window, &PennyScannerWindow::symbolActivated);
    // Three columns and four gaps of 5 fill the width, hence the 20. The second column starts at 5
    // + sw + 5 = sw + 10, and the gap before it runs from sw + 5, so sw + 7 falls inside it. Upper
    // sections start at y 35 and lower ones at 35 + sh + 5 = sh + 40, with the first row 36 below
    // a section's top.
    const int sw = (window.width() - 20) / 3;
    const int sh = (window.height() - 56) / 2;
    click(window, {20, 35 + 36 + 5});                     // first gainers row
    click(window, {sw + 10 + 20, sh + 40 + 36 + 5});      // first losers row, bottom middle
    click(window, {20, 35 + 22});                          // a column head
    click(window, {sw + 7, 35 + 40});                      // the gap between sections
    ASSERT_EQ(picked.size(), 2);
    EXPECT_EQ(picked[0][0].toString(), QStringLiteral("AAA"));
    EXPECT_EQ(picked[1][0].toString(), QStringLiteral("LLL"));
}

TEST_F(PennyScannerTest, TheFifteenthSecondRefetchesOnlyWhileShown)
{
    PennyScannerWindow& window = makePenny();
    ASSERT_TRUE(QTest::qWaitFor([&] { return targets(kPennyPath).size() == 1; }, kPennyWaitMs));
    EXPECT_EQ(window.refreshTimer()->interval(), PennyScannerWindow::kRefetchTicks * 1000);
    // The panel is still hidden, so this tick sends nothing. The count goes to 1 for making the
    // panel, 2 for showing it and 3 for the tick while it is shown.
    QMetaObject::invokeMethod(window.refreshTimer(), "timeout", Qt::DirectConnection);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return targets(kPennyPath).size() == 2; }, kPennyWaitMs)) << "showing fetches";
    QMetaObject::invokeMethod(window.refreshTimer(), "timeout", Qt::DirectConnection);
    EXPECT_TRUE(QTest::qWaitFor([&] { return targets(kPennyPath).size() == 3; }, kPennyWaitMs));
}

TEST_F(PennyScannerTest, SingleListShowsOnlyItsOwnKeyAndPaintsTheRowsThatFit)
{
    ScannerPanelWindow& gainers = makeSingle(QStringLiteral("gainers"), QStringLiteral("Top Gainers"));
    ScannerPanelWindow losers(nullptr, QStringLiteral("losers"), QStringLiteral("Top Losers"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return gainers.status() == QStringLiteral("LIVE") && losers.status() == QStringLiteral("LIVE"); }, kPennyWaitMs));
    EXPECT_EQ(targets(kPennyPath).size(), 2) << "each instance fetches on its own";
    for (const PennyRow& row : gainers.rows())
        EXPECT_GT(row.chgPct, 0);
    for (const PennyRow& row : losers.rows())
        EXPECT_LT(row.chgPct, 0);

    QString body = QStringLiteral(R"({"gainers":[)");
    for (int i = 0; i < 20; ++i)
        body += QStringLiteral(R"(%1{"symbol":"G%2","price":1,"rvol":3})").arg(i ? "," : "").arg(i);
    gainers.onFetched((body + QStringLiteral("]}")).toUtf8());
    // Rows start at 46 and are 17 high. Row 8 has its top at 46 + 8 * 17 = 182, within the limit
    // of 183, while row 9 would start at 199, so G0 to G8 make nine rows.
    const PaintRecord record = paintSingle({320, 200});
    EXPECT_TRUE(record.has(QStringLiteral("TOP GAINERS")));
    EXPECT_TRUE(record.has(QStringLiteral("G8")));
    EXPECT_FALSE(record.has(QStringLiteral("G9"))) << "row 9 has top 199, past 200 - 17";
    EXPECT_EQ(gainers.hits().size(), 9u);
    EXPECT_EQ(record.find(QStringLiteral("3x"))->pen, uiPalette().accent);
    EXPECT_EQ(record.find(QStringLiteral("LIVE"))->pen, uiPalette().statusOk);

    QSignalSpy picked(&gainers, &ScannerPanelWindow::symbolActivated);
    // y 68 lies in row 1, which runs from 63 to 80. The two presses after it fall above the first
    // row, on the header and the column heads, and pick nothing.
    click(gainers, {20, 46 + 17 + 5});
    click(gainers, {20, 10});
    click(gainers, {20, 35});
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0][0].toString(), QStringLiteral("G1"));
}

TEST_F(PennyScannerTest, SingleListStatusAndBodyForMissingKeyAndFailures)
{
    ScannerPanelWindow& window = makeSingle(QStringLiteral("lowfloat"), QStringLiteral("Low Float"));
    window.onFetchFailed(QStringLiteral("timeout"));
    EXPECT_EQ(paintSingle({320, 300}).count(QStringLiteral("OFFLINE — timeout")), 2) << "header and body";
    // The document is valid but has no lowfloat key, so the panel reports missing data and not a
    // failure.
    window.onFetched(R"({"gainers":[{"symbol":"A","price":1}]})");
    EXPECT_EQ(window.status(), QStringLiteral("NO DATA"));
    EXPECT_TRUE(paintSingle({320, 300}).has(QStringLiteral("Awaiting…")));
    window.onFetched(R"({"lowfloat":[{"symbol":"LF","price":1,"gap_pct":null}]})");
    // The array is refused and the LF row is kept, which is why the word is STALE.
    window.onFetched("[]");
    EXPECT_EQ(window.status(), QStringLiteral("STALE — bad json"));
    const PaintRecord record = paintSingle({320, 300});
    EXPECT_TRUE(record.has(QStringLiteral("LF")));
    EXPECT_EQ(record.count(QString::fromUtf8("—")), 3) << "gap, float and rvol absent";
}

// The heads, the empty notice and the single list's heads read in the language shown, with
// no English head left where the language has its own word.
TEST_F(PennyScannerTest, HeadsAndNoticeReadInTheLanguageShown)
{
    // The language is shared by the whole program, so it is put back on every way out of the test,
    // a failed assertion included.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* code;
        std::vector<const char*> heads;  // Sym, Last, Chg%, Gap%, Float
        const char* awaiting;
        const char* noMovers;
    };
    const Case cases[] = {
        {"de", {"Sym.", "Letzter", "Änd.%", "Gap%", "Float"}, "Warte auf Scannerdaten…", "KEINE MOVER"},
        {"ja", {"銘柄", "現在値", "変化率%", "ギャップ%", "浮動株"}, "スキャナーデータを待機中…", "値動きなし"},
        {"ar", {"الرمز", "الأخير", "التغير%", "الفجوة%", "الأسهم الحرة"}, "بانتظار بيانات الماسح…", "لا تحركات"},
    };
    // Gap% and Float are left out because German uses the same words. has compares whole texts, so
    // the German Sym. doesn't count as Sym.
    const std::vector<const char*> english{"Sym", "Last", "Chg%"};
    // A text may be painted in runs of one script each: what is painted, read in one line.
    const auto painted = [](const PaintRecord& record) {
        QString all;
        for (const auto& item : record.texts)
            all += item.text;
        return all;
    };
    const QByteArray body = R"({"gainers":[{"symbol":"G1","price":1.5,"chg_pct":12,"rvol":3}]})";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        PennyScannerWindow& window = makePenny();
        // The empty document is recorded first, as the notice gives way once rows arrive.
        window.onFetched(R"({})");
        const PaintRecord empty = paintPenny();
        EXPECT_TRUE(painted(empty).contains(QString::fromUtf8(c.awaiting)));
        EXPECT_TRUE(painted(empty).contains(QString::fromUtf8(c.noMovers)));
        window.onFetched(body);
        ScannerPanelWindow& list = makeSingle(QStringLiteral("gainers"), QStringLiteral("Top Gainers"));
        list.onFetched(body);
        EXPECT_FALSE(empty.has(QStringLiteral("NO MOVERS")));
        for (const PaintRecord& record : {paintPenny(), paintSingle({320, 300})}) {
            for (const char* head : c.heads)
                EXPECT_TRUE(painted(record).contains(QString::fromUtf8(head))) << head;
            for (const char* head : english)
                EXPECT_FALSE(record.has(QString::fromLatin1(head))) << head;
        }
    }
}

} // namespace
} // namespace veltrane
