#include "paper/AutoDuza.h"

#include "marketdata/MarketRoot.h"
#include "marketdata/TradeTick.h"
#include "paper/PaperZorevavEngine.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>

namespace veltrane {
namespace {

// A moment belongs to the New York date before 18:00 there and to the next date from 18:00.
QString autoDuzaTradeDate(int64_t ms)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone("America/New_York"));
    const QDate date = local.time().hour() >= 18 ? local.date().addDays(1) : local.date();
    return date.toString(Qt::ISODate);
}

} // namespace

AutoDuza::AutoDuza(QObject* parent) : QObject(parent) {}

void AutoDuza::onPrint(const TradeTick& print, double price)
{
    if (!std::isfinite(price) || price <= 0.0 || canonicalMarketSymbol(print.symbol) != symbol_)
        return;
    ++prints_;
    lastPrice_ = price;
    const int64_t ms = print.timeUs > 0 ? print.timeUs / 1000 : QDateTime::currentMSecsSinceEpoch();
    const QString date = autoDuzaTradeDate(ms);
    if (!dayKey.startsWith(date + u':'))
        beginTradeDay(date);
    emit changed();
}

void AutoDuza::beginTradeDay(const QString& date)
{
    dayKey = date + u':' + symbol_;
    // Yesterday's ranges are no reference for the new day.
    rangeKnown = false;
    onHigh = onLow = asiaHigh = asiaLow = ydHigh = ydLow = ydClose = 0.0;
    today_ = daySnapshotSource ? daySnapshotSource(symbol_) : DaySnapshot{};
    today_.date = date;
    if (sessionRangeRequest)
        sessionRangeRequest(symbol_, date);
}

void AutoDuza::restoreAfterRestart(PaperZorevavEngine* book)
{
    if (book_)
        disconnect(book_, nullptr, this, nullptr);
    book_ = book;
    if (!book)
        return;
    connect(book, &PaperZorevavEngine::filled, this,
            [this](const QString& symbol, bool, int, double, const QString&, bool) {
                if (canonicalMarketSymbol(symbol) == symbol_) {
                    ++bookFills_;
                    emit changed();
                }
            });
}

} // namespace veltrane
