// The journal's CSV file: its header, one line per trade, quoting and the atomic write.
#include "journal/JournalCsv.h"

#include "journal/ImportedFill.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// 2026-03-02 14:30:00 UTC; the tests run with TZ=UTC.
constexpr int64_t kCsvOpenMs = 1'772'461'800'000;

JournalFill csvFill(int64_t unixMs, double price, int32_t qty)
{
    JournalFill fill;
    fill.unixMs = unixMs;
    fill.price = price;
    fill.qty = qty;
    return fill;
}

JournalTrade csvTrip()
{
    JournalTrade trade;
    trade.account = QStringLiteral("LIVE");
    trade.symbol = QStringLiteral("ES");
    trade.direction = -1;
    trade.qtyMax = 2;
    trade.openMs = kCsvOpenMs;
    trade.closeMs = kCsvOpenMs + 90'500;
    trade.entryFills = {csvFill(kCsvOpenMs, 5000.0, -1), csvFill(kCsvOpenMs + 1000, 5001.0, -3)};
    trade.exitFills = {csvFill(kCsvOpenMs + 90'500, 4990.5, 4)};
    trade.grossPnl = 1950.0;
    trade.fees = 9.2;
    trade.netPnl = 1940.8;
    trade.rMultiple = 1.5;
    trade.mfe = 2100.0;
    trade.mae = -125.25;
    trade.rating = 2;
    trade.tagIds = {7, 99, 3};
    trade.note = QStringLiteral("faded the \"open\"\nthen held");
    return trade;
}

const QHash<int, QString> kTagNames{{3, QStringLiteral("A+ setup")}, {7, QStringLiteral("ORB")}};

class JournalCsvTest : public testing::Test {
protected:
    QString path() const { return folder.filePath(QStringLiteral("trades.csv")); }
    QStringList written(const QList<JournalTrade>& trades)
    {
        EXPECT_TRUE(writeJournalCsv(path(), trades, kTagNames));
        QFile file(path());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << "no byte-order mark";
        EXPECT_FALSE(bytes.contains('\r'));
        EXPECT_TRUE(bytes.endsWith('\n'));
        QStringList lines = QString::fromUtf8(bytes).split(u'\n');
        lines.removeLast();
        return lines;
    }

    QTemporaryDir folder;
};

TEST_F(JournalCsvTest, EmptyListWritesTheHeaderAlone)
{
    EXPECT_EQ(written({}), QStringList{QString::fromLatin1(kJournalCsvHeader)});
}

TEST_F(JournalCsvTest, ClosedTradeWritesItsNineteenFields)
{
    const QStringList lines = written({csvTrip()});
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], QStringLiteral("2026-03-02T14:30:00,2026-03-02T14:31:30,\"LIVE\",\"ES\",SHORT,2,5000.7500,"
                                       "4990.5000,90,1950.00,9.20,broker_reported,1940.80,1.500,2100.00,-125.25,2,"
                                       "\"ORB|A+ setup\",\"faded the \"\"open\"\" then held\""));
}

TEST_F(JournalCsvTest, OpenTripsEmptyCellsAndFeeWords)
{
    JournalTrade open = csvTrip();
    open.closeMs = 0;
    open.exitFills.clear();
    open.rMultiple = kJournalNaN;
    open.tagIds.clear();
    open.note.clear();
    open.feesEstimated = true;
    JournalTrade unverified = csvTrip();
    unverified.feesEstimated = true;
    unverified.feesMissing = true;
    unverified.rMultiple = -2;
    unverified.direction = 1;
    const QStringList lines = written({open, unverified});
    ASSERT_EQ(lines.size(), 3);
    const QStringList openFields = lines[1].split(u',');
    ASSERT_EQ(openFields.size(), 19);
    EXPECT_EQ(openFields[1], QString()) << "close_time";
    EXPECT_EQ(openFields[7], QString()) << "avg_exit";
    EXPECT_EQ(openFields[8], QStringLiteral("0")) << "hold_s";
    EXPECT_EQ(openFields[11], QStringLiteral("estimated"));
    EXPECT_EQ(openFields[13], QString()) << "r_multiple without a stop";
    EXPECT_EQ(openFields[17], QStringLiteral("\"\"")) << "tags";
    EXPECT_EQ(openFields[18], QStringLiteral("\"\"")) << "note";
    const QStringList fields = lines[2].split(u',');
    EXPECT_EQ(fields[4], QStringLiteral("LONG"));
    EXPECT_EQ(fields[11], QStringLiteral("unverified"));
    EXPECT_EQ(fields[13], QStringLiteral("-2.000"));
}

TEST_F(JournalCsvTest, TextCellsStayInTheirColumnAndNeverRunAsFormulas)
{
    const struct {
        const char* name;
        const char* account;
        const char* symbol;
        const char* tag;
        const char* note;
        QStringList cells; // account, symbol, tags and note as a reader gets them back
    } cases[] = {
        {"comma, quote and line feed", "U1,2", "E\"S\nM6", "a,b", "x\ny",
         {"U1,2", "E\"S M6", "a,b", "x y"}},
        {"formula starts are quoted out", "=HYPERLINK(\"x\")", "+ES", "@tag", "-cmd|' /c calc'!A0",
         {"'=HYPERLINK(\"x\")", "'+ES", "'@tag", "'-cmd|' /c calc'!A0"}},
        {"a signed number is no formula", "-12", "ES", "+5", "-5%", {"-12", "ES", "+5", "-5%"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JournalTrade trade = csvTrip();
        trade.account = QString::fromUtf8(c.account);
        trade.symbol = QString::fromUtf8(c.symbol);
        trade.note = QString::fromUtf8(c.note);
        trade.tagIds = {1};
        ASSERT_TRUE(writeJournalCsv(path(), {trade}, {{1, QString::fromUtf8(c.tag)}}));
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QList<QStringList> rows = parseCsvRows(QString::fromUtf8(file.readAll()), u',');
        ASSERT_GE(rows.size(), 2);
        ASSERT_EQ(rows[1].size(), 19) << "every later column stays in place";
        EXPECT_EQ((QStringList{rows[1][2], rows[1][3], rows[1][17], rows[1][18]}), c.cells);
        EXPECT_EQ(rows[1][4], QStringLiteral("SHORT"));
    }
}

TEST_F(JournalCsvTest, UnwritableTargetFailsAndLeavesNothing)
{
    const QString missing = folder.filePath(QStringLiteral("no-such-folder/trades.csv"));
    EXPECT_FALSE(writeJournalCsv(missing, {csvTrip()}, kTagNames));
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_FALSE(QDir(folder.filePath(QStringLiteral("no-such-folder"))).exists());
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("taken")));
    EXPECT_FALSE(writeJournalCsv(folder.filePath(QStringLiteral("taken")), {}, kTagNames)) << "a folder in the way";
}

} // namespace
} // namespace veltrane
