// The direct-feed panels parse their answers on the GUI thread (16 ms a frame): a Deribit
// book of a full option chain, and the CAISO zip both as the service sends it and at the
// 16 MiB bound, the largest entry the panel inflates before it refuses.
#include "panels/publicfeeds/DeribitBook.h"
#include "panels/publicfeeds/ZippedCsv.h"

#include "AsrModelReplies.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <cmath>

namespace veltrane {
namespace {

// Eleven expiries of about 40 strikes, a call and a put each: a BTC book's size.
QJsonArray fullOptionChain(qint64 nowSec)
{
    QJsonArray rows;
    const QDate today = QDateTime::fromSecsSinceEpoch(nowSec, QTimeZone::utc()).date();
    const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    for (const int ahead : {1, 2, 3, 7, 14, 21, 35, 63, 91, 182, 273}) {
        const QDate day = today.addDays(ahead);
        const QString code = QStringLiteral("%1%2%3").arg(day.day()).arg(QLatin1String(months[day.month() - 1])).arg(day.year() % 100, 2, 10, QLatin1Char('0'));
        for (int k = 0; k < 40; ++k) {
            const double strike = 45000 + k * 1000;
            for (const char* side : {"C", "P"}) {
                rows.append(QJsonObject{{"instrument_name", QStringLiteral("BTC-%1-%2-%3").arg(code).arg(strike).arg(side)},
                                        {"mark_iv", 45.0 + std::abs(k - 20) * 0.6},
                                        {"open_interest", 10.0 + (k * 7) % 90},
                                        {"underlying_price", 65000.0 + ahead * 10.0}});
            }
        }
    }
    return rows;
}

void BM_DeribitBookOfAFullChain(benchmark::State& state)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QJsonArray rows = fullOptionChain(now);
    for (auto _ : state) {
        DeribitBook book(QStringLiteral("BTC"));
        readDeribitBookRows(book, rows, now);
        benchmark::DoNotOptimize(book.ladder.zeroGamma);
    }
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(BM_DeribitBookOfAFullChain)->Unit(benchmark::kMillisecond);

void BM_CaisoZipRead(benchmark::State& state)
{
    QByteArray csv = "INTERVALSTARTTIME_GMT,INTERVALENDTIME_GMT,OPR_DT,OPR_HR,OPR_INTERVAL,NODE_ID_XML,NODE_ID,NODE,"
                     "LMP_TYPE,MARKET_RUN_ID,XML_DATA_ITEM,PNODE_RESMRID,GRP_TYPE,MW,POS,GROUP\n";
    const QByteArray line = "2026-12-15T17:55:00-00:00,2026-12-15T18:00:00-00:00,2026-12-15,10,12,TH_NP15_GEN-APND,"
                            "TH_NP15_GEN-APND,TH_NP15_GEN-APND,LMP,RTM,LMP_PRC,TH_NP15_GEN-APND,ALL,41.23456,1,1\n";
    while (csv.size() < state.range(0))
        csv += line;
    const QByteArray archive = standin::zipArchiveBytes({standin::ZipEntrySpec{QStringLiteral("prices.csv"), csv, false}});
    for (auto _ : state) {
        const ZippedCsv read = readFirstZippedCsv(archive);
        benchmark::DoNotOptimize(read.data.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(csv.size()));
}
// 180 rows (a two-hour answer for three hubs), then the 16 MiB bound.
BENCHMARK(BM_CaisoZipRead)->Arg(180 * 160)->Arg(kZippedCsvMaxBytes - 4096)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace veltrane
