// The grid price map: NYISO's CSV and CAISO's zipped CSV from the stand-in over a real
// socket, the files' edge cases, the bound on a zipped entry, the New York file date, the
// merged header status and the table it paints.
#include "panels/publicfeeds/GridLmpWindow.h"
#include "panels/publicfeeds/ZippedCsv.h"

#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "AsrModelReplies.h"
#include "FaultModes.h"
#include "PublicFeedsTestSupport.h"

#include <QScopeGuard>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

namespace veltrane {
namespace {

using standin::ZipEntrySpec;
using standin::zipArchiveBytes;
using testing_support::paintOf;
using testing_support::PaintRecord;

// A body of this line alone is reported as "empty file", which differs from a file whose lines are
// all unusable.
const QByteArray kNyisoHeader = "\"Time Stamp\",\"Name\",\"PTID\",\"LBMP ($/MWHr)\",\"Losses\",\"Congestion\"\n";
const QByteArray kCaisoHeader = "START,END,DT,HR,INT,XML,NODE_ID,NODE,LMP_TYPE,RUN,ITEM,RES,GRP,MW\n";

// Builds one line of the 14 columns above: the stamp goes to START, the node to both NODE_ID and
// NODE, the type to LMP_TYPE and the value to MW. An interval's price (LMP) and congestion (MCC)
// come as separate lines, so a full hub takes two calls.
QByteArray caisoLine(const char* stamp, const char* node, const char* type, const char* value)
{
    return QStringLiteral("%1,e,d,1,1,x,%2,%2,%3,RTM,i,r,ALL,%4\n").arg(stamp, node, type, value).toUtf8();
}

// Wraps the text as the single plain file entry of an archive.
QByteArray caisoZip(const QByteArray& csv, const QString& name = QStringLiteral("prices.csv"))
{
    return zipArchiveBytes({ZipEntrySpec{name, csv, false}});
}

// A CAISO answer is opened on a worker; this waits until its result is applied.
bool deliverCaiso(GridLmpWindow& panel, const QByteArray& body)
{
    // Read before the body is handed over, so that the increase is seen however soon the worker
    // finishes. The count also rises for an archive that is turned down, so true means handled,
    // not accepted.
    const int before = panel.caisoParses;
    panel.onFetched(QStringLiteral("CAISO"), body);
    return QTest::qWaitFor([&] { return panel.caisoParses > before; }, 5000);
}

class GridLmpWindowTest : public testing_support::DirectFeedFixture {
protected:
    std::unique_ptr<GridLmpWindow> makePanel()
    {
        auto panel = std::make_unique<GridLmpWindow>(nullptr);
        panel->resize(360, 280);
        return panel;
    }

    // A panel whose own requests have failed, so only the answers a test hands it count.
    std::unique_ptr<GridLmpWindow> makeQuietPanel()
    {
        const standin::Fault down{standin::Fault::Kind::Status, 500};
        backend->setFault(QStringLiteral("/oasisapi/SingleZip"), down);
        // Faults are set by path, and New York's path carries the day, so it is worked out for the
        // present moment.
        backend->setFault(nyisoFilePath(QDateTime::currentDateTimeUtc()), down);
        auto panel = makePanel();
        // Both failures have to be in before the panel is handed out; an error arriving later
        // would overwrite the one a test is checking.
        const bool settled = QTest::qWaitFor([&] {
            return panel->fetcher->tagStatus("CAISO").lastError == "HTTP 500" &&
                   panel->fetcher->tagStatus("NYISO").lastError == "HTTP 500";
        }, 5000);
        // A fatal ASSERT can only be used in a function that returns void, so this one records the
        // failure and still returns the panel.
        EXPECT_TRUE(settled);
        return panel;
    }
};

TEST_F(GridLmpWindowTest, ReadsBothOperatorsFromTheStandinAndNamesNewYorksFile)
{
    auto panel = makePanel();
    // The operators answer separately, so rows from both are awaited.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->nyisoRows.isEmpty() && !panel->caisoRows.isEmpty(); }, 8000));
    EXPECT_EQ(panel->nyisoRows.size(), 15);
    QStringList hubs;
    for (const LmpRow& row : panel->caisoRows)
        hubs << row.name;
    // caisoRows follow the order of the file, so the names are sorted before they are compared.
    hubs.sort();
    EXPECT_EQ(hubs, (QStringList{"CA NP15", "CA SP15", "CA ZP26"}));
    // The merged table runs from the highest price down, across both operators.
    for (int i = 1; i < panel->rows.size(); ++i)
        EXPECT_GE(panel->rows[i - 1].lbmp, panel->rows[i].lbmp);
    EXPECT_FALSE(panel->nyisoStamp.isEmpty());
    // Worked out with the panel's own date function; the cases for that function are checked
    // separately below.
    const QString day = nyisoFileDate(QDateTime::currentDateTimeUtc()).toString(QStringLiteral("yyyyMMdd"));
    EXPECT_EQ(requestCount(QStringLiteral("/public/csv/realtime/%1realtime_zone.csv").arg(day)), 1);
    const PaintRecord record = paintOf(*panel, panel->size());
    EXPECT_TRUE(record.hasContaining(QStringLiteral("LIVE")));
    EXPECT_TRUE(record.has(QStringLiteral("real-time zonal LBMP · $/MWh")));
    EXPECT_TRUE(record.has(panel->nyisoStamp));
}

// The file is named by New York's calendar day: east of New York the machine's own date
// runs ahead for hours every evening and names a file that does not exist yet.
TEST(GridLmpDatesTest, NyisoFileFollowsNewYorksDateAndCaisoAsksTheLastTwoHours)
{
    // New York is five hours behind UTC in December and four in July: 02:00 UTC on 16 December is
    // still 21:00 on the 15th, 05:30 is already 00:30 on the 16th, and 03:59 on 1 July is 23:59 on
    // 30 June. 09:00 in Tokyo is midnight UTC, so the moment counts and not the zone it is given
    // in.
    struct Case {
        QDateTime at;
        QDate file;
    } cases[] = {
        {QDateTime(QDate(2026, 12, 16), QTime(2, 0), QTimeZone::utc()), QDate(2026, 12, 15)},
        {QDateTime(QDate(2026, 12, 16), QTime(5, 30), QTimeZone::utc()), QDate(2026, 12, 16)},
        {QDateTime(QDate(2026, 7, 1), QTime(3, 59), QTimeZone::utc()), QDate(2026, 6, 30)},
        {QDateTime(QDate(2026, 12, 16), QTime(9, 0), QTimeZone("Asia/Tokyo")), QDate(2026, 12, 15)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nyisoFileDate(c.at), c.file) << c.at.toString(Qt::ISODate).toStdString();
    // The 40 seconds are dropped, and the window runs from 15:58 to 17:58 UTC. In New York it is
    // 12:58 on the same day, which gives the file 20261215.
    const QDateTime at(QDate(2026, 12, 15), QTime(17, 58, 40), QTimeZone::utc());
    EXPECT_EQ(nyisoFilePath(at), "/public/csv/realtime/20261215realtime_zone.csv");
    EXPECT_TRUE(caisoQueryPath(at).endsWith("&startdatetime=20261215T15:58-0000&enddatetime=20261215T17:58-0000"))
        << caisoQueryPath(at).toStdString();
}

TEST_F(GridLmpWindowTest, AZippedEntryOverSixteenMebibytesIsABadZipAndKeepsTheHubs)
{
    auto panel = makeQuietPanel();
    // A good archive comes first, so that there is a hub to lose when the next one is refused.
    ASSERT_TRUE(deliverCaiso(*panel, caisoZip(kCaisoHeader + caisoLine("t1", "TH_NP15_GEN-APND", "LMP", "41.5"))));
    ASSERT_EQ(panel->caisoRows.size(), 1);
    // The header and the blanks together pass the limit by more than 1024 bytes.
    QByteArray huge = kCaisoHeader;
    huge.append(QByteArray(kZippedCsvMaxBytes + 1024, ' '));
    ASSERT_TRUE(deliverCaiso(*panel, caisoZip(huge)));
    EXPECT_EQ(panel->fetcher->tagStatus("CAISO").lastError, "bad zip");
    ASSERT_EQ(panel->caisoRows.size(), 1);
    EXPECT_DOUBLE_EQ(panel->caisoRows[0].lbmp, 41.5);
    // The inflated bytes are counted, not only the size the entry claims.
    EXPECT_EQ(readFirstZippedCsv(caisoZip(QByteArray(4096, 'x')), 4000).outcome, ZippedCsv::Outcome::BadZip);
    // The limit itself is still allowed: 4000 bytes pass a limit of 4000, while the 4096 above do
    // not.
    EXPECT_EQ(readFirstZippedCsv(caisoZip(QByteArray(4000, 'x')), 4000).outcome, ZippedCsv::Outcome::Read);
}

TEST(ZippedCsvTest, TheFirstCsvFileEntryInAnyCaseIsRead)
{
    // The last member of an entry marks it as a symbolic link. An entry whose name ends in a slash
    // is a directory even when it is called dir.csv, and is passed over. A CSV without content
    // gives the same outcome as an archive without any CSV.
    struct Case {
        const char* name;
        QList<ZipEntrySpec> entries;
        ZippedCsv::Outcome outcome;
        QByteArray data;
    } cases[] = {
        {"upper case", {{"PRICES.CSV", "a,b\n", false}}, ZippedCsv::Outcome::Read, "a,b\n"},
        {"first of two", {{"one.csv", "1\n", false}, {"two.csv", "2\n", false}}, ZippedCsv::Outcome::Read, "1\n"},
        {"directory skipped", {{"dir.csv/", {}, false}, {"dir.csv/in.csv", "3\n", false}}, ZippedCsv::Outcome::Read, "3\n"},
        {"link skipped", {{"link.csv", "target.csv", true}, {"real.csv", "4\n", false}}, ZippedCsv::Outcome::Read, "4\n"},
        {"no csv", {{"readme.txt", "hi", false}}, ZippedCsv::Outcome::NoCsv, {}},
        {"empty csv", {{"empty.csv", {}, false}}, ZippedCsv::Outcome::NoCsv, {}},
    };
    for (const Case& c : cases) {
        const ZippedCsv csv = readFirstZippedCsv(zipArchiveBytes(c.entries));
        EXPECT_EQ(csv.outcome, c.outcome) << c.name;
        EXPECT_EQ(csv.data, c.data) << c.name;
    }
    // Bytes that are no archive and an empty body are both BadZip; NoCsv is kept for an archive
    // that opens but holds nothing to read.
    EXPECT_EQ(readFirstZippedCsv("not a zip").outcome, ZippedCsv::Outcome::BadZip);
    EXPECT_EQ(readFirstZippedCsv({}).outcome, ZippedCsv::Outcome::BadZip);
}

TEST_F(GridLmpWindowTest, FilesKeepEachZonesAndHubsLatestLines)
{
    auto panel = makeQuietPanel();
    panel->onFetched("NYISO", kNyisoHeader + "\"12/15/2026 17:55:00\",\"WEST\",1,20.00,0.5,-1.5\n"
                                             "\"12/15/2026 17:55:00\",\"WEST\",1,21.00,0.6,x\n"
                                             "\"12/15/2026 17:50:00\",\"WEST\",1,99.00,0,0\n"
                                             "\"12/15/2026 17:55:00\",\"N.Y.C.\",1,abc,0,0\n"
                                             "\"12/15/2026 17:50:00\",\"N.Y.C., east\",1,70,0,0\n");
    // Two zones are left from five lines. The N.Y.C. line is dropped because its price is not a
    // number, and the comma inside the quotes stays part of "N.Y.C., east". That zone's only line
    // is older than WEST's, which does not matter, since the latest line is chosen for each zone
    // by itself.
    ASSERT_EQ(panel->nyisoRows.size(), 2);
    EXPECT_EQ(panel->nyisoRows[0].name, "WEST");
    // Of WEST's lines, the second has the same stamp as the first and replaces it, while the 99.00
    // from 17:50 is older and is ignored.
    EXPECT_DOUBLE_EQ(panel->nyisoRows[0].lbmp, 21.0);
    EXPECT_DOUBLE_EQ(panel->nyisoRows[0].losses, 0.6);
    // The congestion "x" reads as 0 and does not cost the line, unlike an unreadable price.
    EXPECT_DOUBLE_EQ(panel->nyisoRows[0].congestion, 0.0);
    EXPECT_EQ(panel->nyisoRows[1].name, "N.Y.C., east");
    // The newest stamp in the file, not the one on its last line.
    EXPECT_EQ(panel->nyisoStamp, "12/15/2026 17:55:00");

    panel->onFetched("NYISO", kNyisoHeader);
    EXPECT_EQ(panel->fetcher->tagStatus("NYISO").lastError, "empty file");
    // A file with a header only leaves the earlier rows in place.
    EXPECT_EQ(panel->nyisoRows.size(), 2);
    panel->onFetched("NYISO", kNyisoHeader + "short,line\n");
    EXPECT_EQ(panel->fetcher->tagStatus("NYISO").lastError, "no zones in file");
    // A file that has lines but no usable zone does empty the rows, though the stamp of the last
    // good file stays.
    EXPECT_TRUE(panel->nyisoRows.isEmpty());
    EXPECT_EQ(panel->nyisoStamp, "12/15/2026 17:55:00");

    ASSERT_TRUE(deliverCaiso(*panel, caisoZip(kCaisoHeader + caisoLine("t2", "TH_SP15_GEN-APND", "LMP", "30")
                                       + caisoLine("t2", "TH_SP15_GEN-APND", "MCC", "-1.01")
                                       + caisoLine("t1", "TH_SP15_GEN-APND", "LMP", "99")
                                       + caisoLine("t3", "TH_NP15_GEN-APND", "MCC", "2")
                                       + caisoLine("t1", "OTHER_NODE", "LMP", "12")
                                       + caisoLine("t2", "TH_ZP26_GEN-APND", "LMP", "nan"))));
    // Hubs come in the order in which the file first names them. ZP26 is missing because its only
    // price is "nan".
    ASSERT_EQ(panel->caisoRows.size(), 3);
    EXPECT_EQ(panel->caisoRows[0].name, "CA SP15");
    // The t1 price of 99 is older than t2 and is ignored, while the t2 congestion joins the t2
    // price.
    EXPECT_DOUBLE_EQ(panel->caisoRows[0].lbmp, 30.0);
    EXPECT_DOUBLE_EQ(panel->caisoRows[0].congestion, -1.01);
    EXPECT_EQ(panel->caisoRows[1].name, "CA NP15");
    // NP15 has only a congestion line, so the hub is listed with a price of 0.
    EXPECT_DOUBLE_EQ(panel->caisoRows[1].lbmp, 0.0);
    // A node outside the known hubs keeps its own name after the "CA " prefix.
    EXPECT_EQ(panel->caisoRows[2].name, "CA OTHER_NODE");
    // A newer interval resets the hub before its lines apply.
    ASSERT_TRUE(deliverCaiso(*panel, caisoZip(kCaisoHeader + caisoLine("t2", "TH_SP15_GEN-APND", "MCC", "5")
                                       + caisoLine("t3", "TH_SP15_GEN-APND", "LMP", "31"))));
    ASSERT_EQ(panel->caisoRows.size(), 1);
    // The congestion of 5 belongs to t2 and is not carried over to the t3 price.
    EXPECT_DOUBLE_EQ(panel->caisoRows[0].congestion, 0.0);
    EXPECT_DOUBLE_EQ(panel->caisoRows[0].lbmp, 31.0);
    // Empty fields are kept, including the one after a trailing comma, so column positions hold.
    // Quotes guard a comma and are themselves dropped, even when doubled.
    EXPECT_EQ(splitCsvLine("\"a,b\",,c,"), (QStringList{"a,b", "", "c", ""}));
    EXPECT_EQ(splitCsvLine("x\"\"y"), (QStringList{"xy"}));
}

TEST(GridFeedStatusTest, TheHeaderNamesTheFailingFeedOrTheGrid)
{
    // A fixed clock makes the ages exact.
    const qint64 now = 1'800'000'000'000;
    // A feed's state is the time of its last success, whether it has had one, and its last error.
    // When both fail, one that has never succeeded is enough for GRID OFFLINE, and otherwise it is
    // GRID STALE. A single failing feed is named. With no error the older success counts, so 40000
    // ms against 10000 ms reads as 40s.
    struct Case {
        const char* name;
        GridFeedState nyiso;
        GridFeedState caiso;
        const char* text;
    } cases[] = {
        {"both waiting", {0, false, {}}, {0, false, {}}, "…"},
        {"older success", {now - 40000, true, {}}, {now - 10000, true, {}}, "LIVE · 40s"},
        {"both never", {0, false, "HTTP 500"}, {0, false, "bad zip"}, "GRID OFFLINE"},
        {"nyiso never", {0, false, "HTTP 500"}, {now - 1000, true, "HTTP 500"}, "GRID OFFLINE"},
        {"both after success", {now - 1000, true, "HTTP 500"}, {now - 1000, true, "HTTP 500"}, "GRID STALE"},
        {"one stale", {now - 1000, true, "HTTP 503"}, {now - 1000, true, {}}, "NYISO STALE"},
        {"one offline", {now - 1000, true, {}}, {0, false, "bad zip"}, "CAISO OFFLINE"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gridFeedStatus(c.nyiso, c.caiso, now).text.toStdString(), c.text) << c.name;
}

// The failing feed keeps its name; its state reads in the language shown.
TEST(GridFeedStatusTest, TheFailingFeedsStateReadsInTheLanguageShown)
{
    // The language is shared by the whole process, so it is set back even when a check ends the
    // test early.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const qint64 now = 1'800'000'000'000;
    const GridFeedState stale{now - 1000, true, QStringLiteral("HTTP 503")};
    const GridFeedState fine{now - 1000, true, {}};
    const GridFeedState never{0, false, QStringLiteral("bad zip")};
    // German uses the same word OFFLINE as English, so there only the stale text shows that the
    // language changed.
    const struct {
        const char* code;
        const char* stale;
        const char* offline;
    } cases[] = {{"de", "NYISO VERALTET", "CAISO OFFLINE"},
                 {"ja", "NYISO 更新停止", "CAISO オフライン"},
                 {"ar", "NYISO غير محدّث", "CAISO غير متصل"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        EXPECT_EQ(gridFeedStatus(stale, fine, now).text.toStdString(), c.stale);
        EXPECT_EQ(gridFeedStatus(fine, never, now).text.toStdString(), c.offline);
    }
}

TEST_F(GridLmpWindowTest, PricesAreColouredByTheirBoundsAndTwelveRowsFitTheMinimumSize)
{
    // Only CAISO is made to fail; its state is looked for in the header at the end.
    backend->setFault(QStringLiteral("/oasisapi/SingleZip"), standin::Fault{standin::Fault::Kind::Status, 500});
    auto panel = makePanel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->fetcher->tagStatus("CAISO").lastError.isEmpty(); }, 8000));
    QByteArray csv = kNyisoHeader;
    // Values on and just past each bound: above 60 takes the negative colour, below 20 the
    // positive one, and 60.00 and 20.00 themselves stay plain.
    const char* prices[] = {"60.00", "60.01", "20.00", "19.99", "-5"};
    for (int i = 0; i < 5; ++i)
        csv += QStringLiteral("\"s\",\"Z%1\",1,%2,0,%3\n").arg(i).arg(prices[i]).arg(i == 0 ? "1.00" : "-1.01").toUtf8();
    // Fifteen more zones bring the table to 20 rows, more than fit. At −10 they sort below the −5
    // row, so the five prices under test stay in view.
    for (int i = 5; i < 20; ++i)
        csv += QStringLiteral("\"s\",\"Z%1\",1,-10,0,1.5\n").arg(i).toUtf8();
    panel->onFetched("NYISO", csv);
    const PaintRecord record = paintOf(*panel, panel->size());
    // Congestion has its bound at 1 in either direction: +1.00 is still muted, while −1.01 and
    // +1.50 take the accent.
    struct Case {
        const char* text;
        QColor colour;
    } cases[] = {{"$60.00", uiPalette().textPrimary}, {"$60.01", uiPalette().negative}, {"$20.00", uiPalette().textPrimary},
                 {"$19.99", uiPalette().positive},    {"$-5.00", uiPalette().positive},  {"+1.00", uiPalette().textMuted},
                 {"-1.01", uiPalette().accent},       {"+1.50", uiPalette().accent}};
    for (const Case& c : cases) {
        const auto* text = record.find(QString::fromLatin1(c.text));
        ASSERT_NE(text, nullptr) << c.text;
        EXPECT_EQ(text->pen, c.colour) << c.text;
    }
    // Each row paints one text that starts with a dollar sign, so counting these counts the rows.
    // The caption also holds a dollar sign, but not at its start.
    int drawnRows = 0;
    for (const auto& text : record.texts)
        drawnRows += text.text.startsWith(QLatin1Char('$')) ? 1 : 0;
    EXPECT_EQ(drawnRows, 12);
    EXPECT_TRUE(record.hasContaining(QStringLiteral("CAISO OFFLINE")));
}

} // namespace
} // namespace veltrane
