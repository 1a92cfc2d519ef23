/*
 * Feeds a painted morning page from two kinds of source: local stores, re-read by the refresh
 * methods, and two backend requests, the calendar and each followed symbol's 5-minute bars. The
 * calendar answer is parsed straight into members, while bar answers go into the engine first and
 * reach the page through refreshOvernight(). A 5-second timer drives both, with local sections
 * rebuilt on each visible tick and requests repeated more rarely. The symbol list has to be
 * renewed before the refreshes and fetchBars(), because those work from followedSymbols. A failed
 * calendar request changes only the error text, so the rows of the last good answer stay on the
 * page.
 */
#include "panels/briefings/MorningPacketWindow.h"

#include "services/SettingsBehind.h"
#include "engine/EngineError.h"
#include "engine/EngineHandle.h"
#include "marketdata/CryptoBackendSymbol.h"
#include "marketdata/PanelDataFetcher.h"
#include "services/BackendAddress.h"
#include "services/Logger.h"
#include "settings/AlertPrefs.h"
#include "ui/dense/DenseFormats.h"
#include "ui/Fnv1a64.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>

namespace veltrane {

namespace {

constexpr int kPacketTimeoutMs = 9000;
constexpr int kTickIntervalMs = 5000;
constexpr int kTicksPerRefetch = 60;
constexpr int kCalendarRowCap = 14;
constexpr int kMinimumBars = 3;
const QString kCalendarPath = QStringLiteral("/api/panels/econ-calendar");

// The path of a symbol's 5-minute bars; empty for a symbol that cannot go into a URL.
QString packetBarsPath(const QString& symbol)
{
    const QString backend = cryptoBackendSymbol(symbol);
    if (backend.isEmpty() || hasControlChar(backend))
        return {};
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("symbol"), encodedQueryValue(backend));
    query.addQueryItem(QStringLiteral("resolution"), QStringLiteral("5m"));
    query.addQueryItem(QStringLiteral("days"), QStringLiteral("5"));
    return QStringLiteral("/api/chart?") + query.toString(QUrl::FullyEncoded);
}

// Orders by date, then slot, then name. Slots compare as text, which matches clock order only
// because typicalEtTime() zero-pads them: "08:30" sorts before "10:00", but "8:30" would not.
bool calendarRowBefore(const PacketCalendarRow& a, const PacketCalendarRow& b)
{
    if (a.date != b.date)
        return a.date < b.date;
    if (a.etTime != b.etTime)
        return a.etTime < b.etTime;
    return a.name < b.name;
}

} // namespace

uint64_t packetSeriesKey(const QString& symbol)
{
    return fnv1a64(QChar(0x1f) + QStringLiteral("MP5M") + QChar(0x1f) + symbol);
}

// The first matching group wins and matching is case-sensitive. "ADP Employment" gives 08:15, "ISM
// Services" gives 10:00, and a name with no listed word, such as "CPI", falls through to 08:30.
QString typicalEtTime(const QString& eventName)
{
    const auto containsAny = [&eventName](std::initializer_list<const char*> words) {
        return std::any_of(words.begin(), words.end(),
                           [&eventName](const char* word) { return eventName.contains(QLatin1String(word)); });
    };
    if (containsAny({"FOMC", "Beige Book"}))
        return QStringLiteral("14:00");
    if (containsAny({"ADP"}))
        return QStringLiteral("08:15");
    if (containsAny({"Michigan", "Sentiment", "Confidence", "Home Sales", "ISM", "Existing"}))
        return QStringLiteral("10:00");
    return QStringLiteral("08:30");
}

MorningPacketWindow::MorningPacketWindow(EngineHandle* engineHandle, PaperZorevavEngine* paper, AlertsModel* alerts,
                                         QWidget* parent)
    : PerfPanel(parent), alertsModel(alerts), engine(engineHandle), paperEngine_(paper)
{
    setMinimumSize(900, 560);
    // Qt no longer clears the background before a paint, so the painting has to cover the whole
    // area or old pixels remain.
    setAttribute(Qt::WA_OpaquePaintEvent);
    followedSymbols = marqueeSymbols();

    // The window is the parent of its fetchers and timer, so Qt deletes them with it.
    calendarFetcher = new PanelDataFetcher(this);
    connect(calendarFetcher, &PanelDataFetcher::fetched, this, &MorningPacketWindow::onCalendarFetched);
    connect(calendarFetcher, &PanelDataFetcher::failed, this, &MorningPacketWindow::onCalendarFailed);

    tickTimer = new QTimer(this);
    connect(tickTimer, &QTimer::timeout, this, &MorningPacketWindow::onTick);
    tickTimer->start(kTickIntervalMs);

    followedSymbols = marqueeSymbols();
    refreshOvernight();
    refreshLevels();
    refreshAlerts();
    fetchCalendar();
    fetchBars();
}

bool MorningPacketWindow::shouldShowOn(const QDate& localDate)
{
    // Qt counts Monday as 1, so 6 and 7 are the weekend. The validity test is needed as well: an
    // invalid date has day 0 and would pass the weekday test.
    if (!localDate.isValid() || localDate.dayOfWeek() > 5)
        return false;
    return settingValue(QLatin1String(kLastShownDateKey)).toString() != localDate.toString(Qt::ISODate);
}

bool MorningPacketWindow::shouldShowToday()
{
    return shouldShowOn(QDate::currentDate());
}

// Writes the same ISO text that shouldShowOn() compares against; the two formats must change
// together or the packet would count as unshown all day.
void MorningPacketWindow::markShownToday()
{
    writeSettingBehind(QLatin1String(kLastShownDateKey), QDate::currentDate().toString(Qt::ISODate));
}

QString MorningPacketWindow::headerNote() const
{
    // Nothing answered yet is not live.
    if (calendarFetchedMs == 0 && calendarError.isEmpty())
        return QString::fromLatin1(kNotFetchedNote);
    // Age is not tested here: after a good answer the note stays empty until a later request
    // fails.
    if (calendarError.isEmpty())
        return {};
    return panelStatusPill(calendarFetchedMs, true, calendarError, QDateTime::currentMSecsSinceEpoch()).text;
}

void MorningPacketWindow::repaintPacket()
{
    markContentDirty();
}

void MorningPacketWindow::onTick()
{
    // Returning before the counter means hidden time does not count towards the next refetch;
    // showEvent() brings the page up to date instead.
    if (!isVisible())
        return;
    followedSymbols = marqueeSymbols();
    refreshOvernight();
    refreshLevels();
    refreshAlerts();
    // 60 ticks of 5 seconds make one refetch per 300 seconds of visible time.
    if (++tickCount >= kTicksPerRefetch) {
        tickCount = 0;
        fetchCalendar();
        fetchBars();
    }
    repaintPacket();
}

// Requests bars again but not the calendar, which waits for the tick counter.
void MorningPacketWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    followedSymbols = marqueeSymbols();
    refreshOvernight();
    refreshLevels();
    refreshAlerts();
    fetchBars();
    repaintPacket();
}

void MorningPacketWindow::fetchCalendar()
{
    calendarFetcher->fetch(kCalendarPath, kPacketTimeoutMs);
}

void MorningPacketWindow::onCalendarFetched(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // Valid JSON that is not an object, such as a bare array, takes the failure path too. An
    // object without "events" counts as a good answer and empties the calendar.
    if (!document.isObject()) {
        onCalendarFailed(QStringLiteral("bad json"));
        return;
    }
    calendarFetchedMs = QDateTime::currentMSecsSinceEpoch();
    calendarError.clear();

    const QDate today = QDate::currentDate();
    std::vector<PacketCalendarRow> todayRows;
    std::vector<PacketCalendarRow> upcoming;
    for (const QJsonValue& value : document.object().value(QLatin1String("events")).toArray()) {
        const QJsonObject event = value.toObject();
        const QString name = event.value(QLatin1String("name")).toString();
        const QDate date =
            QDate::fromString(event.value(QLatin1String("date")).toString(), QStringLiteral("yyyy-MM-dd"));
        // Past events go, judged by the machine's local date, as do rows whose name or date cannot
        // be read.
        if (name.isEmpty() || !date.isValid() || date < today)
            continue;
        PacketCalendarRow row{date, name, typicalEtTime(name),
                              event.value(QLatin1String("importance")).toString() == QLatin1String("high"),
                              date == today};
        (row.today ? todayRows : upcoming).push_back(std::move(row));
    }
    // These rows share one date, so slot and name are enough to order them.
    std::stable_sort(todayRows.begin(), todayRows.end(), [](const PacketCalendarRow& a, const PacketCalendarRow& b) {
        return a.etTime != b.etTime ? a.etTime < b.etTime : a.name < b.name;
    });
    std::stable_sort(upcoming.begin(), upcoming.end(), calendarRowBefore);

    // Both counts must be taken before todayRows is moved into the calendar below.
    calendarTodayCount = int32_t(todayRows.size());
    calendarTodayHighCount =
        int32_t(std::count_if(todayRows.begin(), todayRows.end(), [](const PacketCalendarRow& r) { return r.high; }));
    calendar = std::move(todayRows);
    // The cap limits upcoming rows only. With 5 events today, 9 upcoming ones fit under 14; with
    // 16 today, all 16 stay and none is added.
    for (PacketCalendarRow& row : upcoming) {
        if (calendar.size() >= size_t(kCalendarRowCap))
            break;
        calendar.push_back(std::move(row));
    }
    calendarLoaded = true;
    repaintPacket();
}

void MorningPacketWindow::onCalendarFailed(const QString& reason)
{
    // The text must never be empty, because headerNote() reads an empty error as a live calendar.
    calendarError = reason.isEmpty() ? QStringLiteral("fetch failed") : reason;
    repaintPacket();
}

void MorningPacketWindow::fetchBars()
{
    if (!engine)
        return;
    for (const QString& symbol : followedSymbols) {
        const QString path = packetBarsPath(symbol);
        if (path.isEmpty()) {
            logFormat(LogLevel::Warn, "MorningPacket: {}; no bars requested", kControlCharInSymbol);
            continue;
        }
        // One fetcher per symbol, made on first use and reused afterwards. A symbol that leaves
        // the marquee keeps its entry until the window is destroyed.
        PanelDataFetcher* fetcher = barFetchers.value(symbol);
        if (!fetcher) {
            fetcher = new PanelDataFetcher(this);
            // Connected only at creation, since connecting on each refetch would handle one answer
            // several times. The lambda holds its own copy of the symbol, as the loop's reference
            // is gone when the answer arrives.
            connect(fetcher, &PanelDataFetcher::fetched, this,
                    [this, symbol](const QByteArray& body) { onBarsFetched(symbol, body); });
            barFetchers.insert(symbol, fetcher);
        }
        fetcher->fetch(path, kPacketTimeoutMs);
    }
}

void MorningPacketWindow::onBarsFetched(const QString& symbol, const QByteArray& body)
{
    if (!engine)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return;
    std::vector<EngineBar> bars;
    for (const QJsonValue& value : document.object().value(QLatin1String("ohlc")).toArray()) {
        const QJsonObject bar = value.toObject();
        const double time = bar.value(QLatin1String("time")).toDouble();
        const double open = bar.value(QLatin1String("open")).toDouble();
        const double high = bar.value(QLatin1String("high")).toDouble();
        const double low = bar.value(QLatin1String("low")).toDouble();
        const double close = bar.value(QLatin1String("close")).toDouble();
        const double volume = bar.value(QLatin1String("volume")).toDouble();
        // Qt's reader refuses non-finite numbers; an out-of-range time would not cast.
        if (!(std::abs(time) < 9.2e18))
            continue;
        bars.push_back({.time = int64_t(time), .open = open, .high = high, .low = low, .close = close,
                        .volume = volume, .aux1 = 0.0, .aux2 = 0.0});
    }
    // Fewer than 3 usable bars are dropped whole, leaving the engine's series as it was.
    if (bars.size() < size_t(kMinimumBars))
        return;
    // The error is caught here because an exception must not leave a slot and pass through Qt's
    // event loop. The overnight rows then keep their previous state.
    try {
        engine->ingestBars(packetSeriesKey(symbol), bars);
    } catch (const EngineError& error) {
        logFormat(LogLevel::Warn, "MorningPacket: {}", error.message.toStdString());
        return;
    }
    // Only the overnight section is rebuilt from the bars just stored.
    refreshOvernight();
    repaintPacket();
}

} // namespace veltrane
