/*
 * Keeps the live positions built from fills, remembers fill keys by New York trade day, and stores
 * both in one JSON file. applyFillToBook does not look at the keys, so a caller that wants to drop
 * a repeated fill must ask LiveFillKeys first and remember the key itself. The day of a key and
 * the start of today's P&L both come from tradeDayNowMs, so replacing the clock moves them
 * together.
 */
#include "shell/PositionBook.h"

#include "journal/SessionRealized.h"
#include "journal/TradeStore.h"
#include "services/GuiThreadWork.h"
#include "services/SaveFileCommit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimeZone>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <iterator>
#include <utility>
#include <cstdlib>
#include <limits>

namespace veltrane {

namespace {

constexpr int kFormatVersion = 1;
constexpr char kFillKeysByDay[] = "fillKeysByTradeDay";
// Before the keys were kept by day: one list, taken as today's.
constexpr char kFillKeysList[] = "fillKeys";

// Holds the replacement clock, empty until setTradeDayClock fills it; setting an empty function
// brings back the system time. No lock guards it, so it must not be set while another thread reads
// it.
std::function<int64_t()>& tradeDayClock()
{
    static std::function<int64_t()> clock;
    return clock;
}

QDate currentTradeDate()
{
    return newYorkTradeDate(QDateTime::fromMSecsSinceEpoch(tradeDayNowMs(), Qt::UTC));
}

} // namespace

QString liveFillKey(const QByteArray& clOrdId, const QByteArray& execId)
{
    // Without an execution id the fill cannot be told from others of its order; the empty key is
    // ignored by remember. Otherwise "A1" and "77" give "A1|77".
    if (execId.isEmpty())
        return {};
    return QString::fromUtf8(clOrdId) + QLatin1Char('|') + QString::fromUtf8(execId);
}

bool LiveFillKeys::contains(const QString& key) const
{
    return std::any_of(keysOfDay.cbegin(), keysOfDay.cend(), [&key](const QSet<QString>& keys) {
        return keys.contains(key);
    });
}

qsizetype LiveFillKeys::size() const
{
    qsizetype count = 0;
    for (const QSet<QString>& keys : keysOfDay)
        count += keys.size();
    return count;
}

void LiveFillKeys::remember(const QString& key, const QDate& tradeDate)
{
    if (key.isEmpty() || !tradeDate.isValid())
        return;
    // A key already held stays under its first day and is forgotten with that day.
    if (!contains(key))
        keysOfDay[tradeDate].insert(key);
    forgetBefore(tradeDate);
}

void LiveFillKeys::forgetBefore(const QDate& tradeDate)
{
    // The last day before `tradeDate` that has keys stays; every earlier one goes.
    auto keptFrom = keysOfDay.lowerBound(tradeDate);
    // With keys on the 3rd, 4th and 6th, a tradeDate of the 6th keeps the 4th and 6th. Counting
    // days that have keys, not calendar days, lets Friday's keys outlast a weekend. Stepping back
    // from begin() would be undefined, hence the test.
    if (keptFrom != keysOfDay.begin())
        --keptFrom;
    while (keysOfDay.begin() != keptFrom)
        keysOfDay.erase(keysOfDay.begin());
}

QDate LiveFillKeys::lastDayBefore(const QDate& tradeDate) const
{
    const auto after = keysOfDay.lowerBound(tradeDate);
    return after == keysOfDay.cbegin() ? QDate() : std::prev(after).key();
}

QJsonObject LiveFillKeys::toJson() const
{
    QJsonObject days;
    for (auto it = keysOfDay.cbegin(); it != keysOfDay.cend(); ++it) {
        QStringList keys(it->cbegin(), it->cend());
        // A QSet has no fixed order; sorting makes equal sets give equal text.
        keys.sort();
        days.insert(it.key().toString(Qt::ISODate), QJsonArray::fromStringList(keys));
    }
    return days;
}

void LiveFillKeys::readJson(const QJsonObject& days, const QDate& tradeDate)
{
    keysOfDay.clear();
    // Days come in date order; a key listed under two days is kept under the later one.
    for (auto it = days.constBegin(); it != days.constEnd(); ++it) {
        const QDate day = QDate::fromString(it.key(), Qt::ISODate);
        if (!day.isValid())
            continue;
        for (const QJsonValue& value : it->toArray()) {
            const QString key = value.toString();
            if (key.isEmpty())
                continue;
            // Takes the key out of the days read so far, so it ends up under one day only.
            for (QSet<QString>& keys : keysOfDay)
                keys.remove(key);
            keysOfDay[day].insert(key);
        }
    }
    // Moving a key can leave its old day empty. forgetBefore would take that day for the last one
    // with keys and drop the real one before it.
    keysOfDay.removeIf([](const auto& entry) { return entry.value().isEmpty(); });
    forgetBefore(tradeDate);
}

void rememberLiveFillKey(LiveFillKeys* keys, const QString& key)
{
    if (keys)
        keys->remember(key, currentTradeDate());
}

void applyFillToBook(LiveFillBook* book, const QString& symbol, bool isBuy, int qty, double price)
{
    // The side comes from isBuy alone, so qty must be positive; a fill that fails these tests
    // leaves the book as it was.
    if (!book || symbol.isEmpty() || qty < 1 || !std::isfinite(price) || price <= 0)
        return;
    const QString key = symbol.toUpper();
    // A position marked as the broker's is left alone, so fills do not change its quantity or
    // average.
    const auto found = book->constFind(key);
    if (found != book->cend() && found->brokerOwned)
        return;
    const int c = found != book->cend() ? found->qty : 0;
    const double a = found != book->cend() ? found->avgPrice : 0.0;
    const int x = isBuy ? qty : -qty;
    const int n = c + x;
    if (n == 0) {
        book->remove(key);
        return;
    }
    // Reducing keeps the average: long 5, sell 2 leaves 3 at the old price. Starting from flat or
    // crossing zero takes the fill's price: long 2, sell 5 leaves -3 at the sale price. Adding
    // weights the two: 2 at 100 and 1 at 103 give (103 + 200) / 3 = 101.
    double average = a;
    if (c == 0 || (std::abs(c) < std::abs(x) && (c > 0) != (x > 0)))
        average = price;
    else if ((c > 0) == (x > 0))
        average = (std::abs(x) * price + std::abs(c) * a) / std::abs(n);
    // Replaces the whole entry, so a broker P&L stored earlier is reset to zero and marked as
    // absent.
    book->insert(key, LiveBookEntry{n, average, 0.0, false, false});
}

bool isOptionLegSymbol(const QString& symbol)
{
    return symbol.contains(QLatin1String("_CALL_")) || symbol.contains(QLatin1String("_PUT_"));
}

namespace {

void readFillKeys(const QJsonObject& root, LiveFillKeys* fillKeys)
{
    const QDate today = currentTradeDate();
    fillKeys->readJson(root.value(QString::fromLatin1(kFillKeysByDay)).toObject(), today);
    // Must follow readJson, which clears the set first. remember skips keys already read under a
    // day.
    for (const QJsonValue& key : root.value(QString::fromLatin1(kFillKeysList)).toArray())
        fillKeys->remember(key.toString(), today);
}

} // namespace

QByteArray liveFillBookJson(const LiveFillBook& book, const LiveFillKeys& fillKeys)
{
    QJsonArray entries;
    for (auto it = book.cbegin(); it != book.cend(); ++it) {
        entries.append(QJsonObject{{QStringLiteral("symbol"), it.key()},
                                   {QStringLiteral("qty"), it->qty},
                                   {QStringLiteral("avgPrice"), it->avgPrice},
                                   {QStringLiteral("brokerPnl"), it->brokerPnl},
                                   {QStringLiteral("hasBrokerPnl"), it->hasBrokerPnl},
                                   {QStringLiteral("brokerOwned"), it->brokerOwned}});
    }
    const QJsonObject root{{QStringLiteral("version"), kFormatVersion},
                           {QStringLiteral("positions"), entries},
                           {QString::fromLatin1(kFillKeysByDay), fillKeys.toJson()}};
    const QByteArray document = QJsonDocument(root).toJson(QJsonDocument::Indented);
    // Every kept key, sorted: the writer's work, never the GUI thread's.
    noteGuiThreadWork(BlockingWork::Encode, document.size(), "liveFillBookJson");
    return document;
}

LiveFillBook liveFillBookFromJson(const QByteArray& json, bool* ok, LiveFillKeys* fillKeys)
{
    LiveFillBook book;
    // Cleared before parsing, so an unreadable document does not leave the caller with old keys.
    if (fillKeys)
        fillKeys->clear();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    const bool readable = error.error == QJsonParseError::NoError && document.isObject()
                          && document.object().value(QStringLiteral("positions")).isArray();
    // Speaks for the document's shape only: entries skipped below do not turn it false.
    if (ok)
        *ok = readable;
    if (!readable)
        return book;
    if (fillKeys)
        readFillKeys(document.object(), fillKeys);
    for (const QJsonValue& value : document.object().value(QStringLiteral("positions")).toArray()) {
        const QJsonObject entry = value.toObject();
        const QString key = entry.value(QStringLiteral("symbol")).toString().trimmed().toUpper();
        const double qty = entry.value(QStringLiteral("qty")).toDouble();
        const double average = entry.value(QStringLiteral("avgPrice")).toDouble();
        const double brokerPnl = entry.value(QStringLiteral("brokerPnl")).toDouble();
        // A position that does not read cleanly is left out rather than guessed.
        if (key.isEmpty() || qty == 0 || qty != std::trunc(qty) || std::abs(qty) > std::numeric_limits<int>::max()
            || !std::isfinite(average) || average <= 0 || !std::isfinite(brokerPnl))
            continue;
        // The checks above make the cast to int exact. A symbol listed twice keeps its last entry.
        book.insert(key, LiveBookEntry{int(qty), average, brokerPnl,
                                       entry.value(QStringLiteral("hasBrokerPnl")).toBool(),
                                       entry.value(QStringLiteral("brokerOwned")).toBool()});
    }
    return book;
}

bool writeLiveFillBook(const QString& path, const LiveFillBook& book, QString* error, const LiveFillKeys& fillKeys)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure
    // before that leaves the previous book in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.write(liveFillBookJson(book, fillKeys));
    if (!commitSaveFile(file, "writeLiveFillBook")) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

LiveFillBook readLiveFillBook(const QString& path, QString* error, LiveFillKeys* fillKeys)
{
    // Needed here as well, because the two early returns below do not reach liveFillBookFromJson.
    if (fillKeys)
        fillKeys->clear();
    QFile file(path);
    // A missing file is an empty book, not an error. error is written only on failure, so the
    // caller should pass it in empty.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return {};
    }
    bool ok = false;
    LiveFillBook book = liveFillBookFromJson(file.readAll(), &ok, fillKeys);
    if (!ok && error)
        *error = QStringLiteral("the file is not a live position book");
    return book;
}

QString defaultLiveFillBookPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
           + QStringLiteral("/live_fill_book.json");
}

int64_t tradeDayStartMs()
{
    return tradeDayStartMs(tradeDayNowMs());
}

void setTradeDayClock(std::function<int64_t()> clock)
{
    tradeDayClock() = std::move(clock);
}

int64_t tradeDayNowMs()
{
    const auto& clock = tradeDayClock();
    return clock ? clock() : QDateTime::currentMSecsSinceEpoch();
}

double pnlExcludingSimSince(int64_t sinceMs, int* count)
{
    const SessionRealized figure = sessionRealizedSince(sinceMs);
    if (count)
        *count = figure.closedCount;
    return figure.realized;
}

double todayPnlExcludingSim(int* count)
{
    return pnlExcludingSimSince(tradeDayStartMs(), count);
}

} // namespace veltrane
