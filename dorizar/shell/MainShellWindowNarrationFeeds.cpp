// What the narration hears besides the trade and depth stream: the 30-second poll of the
// calendar, headlines and statements, the New York clock's marks and quiet line, the day
// moves of the indices and megacaps, and the cross-market picture of the active symbol.
#include "shell/MainShellWindow.h"
#include "services/SettingsBehind.h"

#include "engine/EngineError.h"
#include "engine/EngineHandle.h"
#include "journal/NormalizedSymbol.h"
#include "marketdata/Mag7Tracker.h"
#include "marketdata/PanelDataFetcher.h"
#include "panels/framework/NewsPanelWindow.h"
#include "services/Logger.h"
#include "shell/ShellBasketState.h"
#include "shell/ShellContextState.h"
#include "shell/ShellFeedHelpers.h"
#include "shell/ShellChartHelpers.h"
#include "ui/Fnv1a64.h"
#include "voice/AssistantTime.h"
#include "voice/CrossMarketModel.h"
#include "voice/ShipWatch.h"
#include "voice/SquawkEngine.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTimeZone>

namespace veltrane {

namespace {

constexpr char kNarrationNewsPath[] = "/api/news";
constexpr char kNarrationStatementsPath[] = "/live/corvane";
constexpr char kNarrationCalendarPath[] = "/api/panels/econ-calendar";
constexpr int kNarrationFetchTimeoutMs = 9000;
// One hour, against the poll's 30 seconds.
constexpr qint64 kNarrationCalendarEveryMs = 3600000;
// Silence allowed before the quiet line: ten minutes in regular hours, thirty in the rest of the
// open market.
constexpr qint64 kQuietRegularMs = 600000;
constexpr qint64 kQuietOtherMs = 1800000;
constexpr char kQuietLine[] = "It has gone quiet. Nothing worth calling yet.";
constexpr char kHighImportance[] = "high";
// Enough for the newest bar and, where the bars reach back that far, one of an earlier day.
constexpr std::size_t kDayChangeBarCount = 5;

// Pairs a ticker with its spoken words; the tables below differ in which markets they list and in
// the article's capital.
struct NarrationMarketName {
    const char* symbol;
    const char* spoken;
};

constexpr NarrationMarketName kNarrationMarketNames[] = {
    {"NVDA", "Nvidia"}, {"AAPL", "Apple"}, {"MSFT", "Microsoft"}, {"GOOGL", "Alphabet"}, {"AMZN", "Amazon"},
    {"META", "Meta"},   {"TSLA", "Tesla"}, {"ES", "the S and P"}, {"NQ", "the Nasdaq"},  {"RTY", "the Russell"},
    {"YM", "the Dow"},
};
// The capitalised forms go to onDayMove; the divergence and drag calls take the lower-case ones
// from the next table.
constexpr NarrationMarketName kNarrationIndexMoves[] = {
    {"ES", "The S and P"}, {"NQ", "The Nasdaq"}, {"RTY", "The Russell"}, {"YM", "The Dow"}};
constexpr NarrationMarketName kNarrationDivergenceIndices[] = {{"ES", "the S and P"}, {"NQ", "the Nasdaq"}};
// Each ticker here also has a row in kNarrationMarketNames; one added without a row would be
// spoken as its bare letters.
constexpr const char* kNarrationMegacaps[] = {"NVDA", "AAPL", "MSFT", "GOOGL", "AMZN", "META", "TSLA"};

struct EconSpokenName {
    const char* contains;
    const char* spoken;
};

// Matched as case-sensitive parts of the release name, and the first matching row wins: "Core CPI"
// becomes "the C P I".
constexpr EconSpokenName kEconSpokenNames[] = {
    {"Payroll", "payrolls"},      {"CPI", "the C P I"},          {"PCE", "the P C E"},
    {"FOMC", "the Fed decision"}, {"GDP", "G D P"},              {"ISM", "the I S M"},
    {"Jobless", "jobless claims"}, {"Unemployment", "jobless claims"}, {"Retail Sales", "retail sales"},
};
constexpr const char* kEconTenOClock[] = {"Michigan", "Sentiment", "Confidence", "Home Sales", "ISM", "Existing"};

// A missing key or a value that is not a string reads as empty, so a numeric id counts as no id
// and its row is skipped.
QString jsonText(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

const QTimeZone& newYorkZone()
{
    static const QTimeZone zone(QByteArrayLiteral("America/New_York"));
    return zone;
}

// The futures week is shut then, and the hour from 17:00 every day.
bool narrationMarketOpen(const EasternTime& clock)
{
    // Minutes count from New York midnight: 1020 is 17:00 and 1080 is 18:00. With Sunday as 0,
    // Friday 16:59 (1019) is open, 17:00 is shut, and it stays shut until Sunday 18:00.
    const int m = clock.minuteOfDay;
    return !(m >= 1020 && m < 1080) && clock.weekday != 6 && !(clock.weekday == 0 && m < 1080)
           && !(clock.weekday == 5 && m >= 1020);
}

bool narrationRegularHours(const EasternTime& clock)
{
    // 570 is 09:30 and 959 is 15:59, so the minute of 16:00 is already outside.
    return clock.weekday >= 1 && clock.weekday <= 5 && clock.minuteOfDay >= 570 && clock.minuteOfDay <= 959;
}

// The narration's words for a market symbol ("Nvidia", "the S and P"); else the upper-cased symbol.
QString spokenMarketName(const QString& symbol)
{
    const QString upper = symbol.toUpper();
    for (const NarrationMarketName& row : kNarrationMarketNames) {
        if (upper == QLatin1String(row.symbol))
            return QString::fromLatin1(row.spoken);
    }
    return upper;
}

// The New York time of a calendar release by its name: FOMC at 14:00, surveys at 10:00, else 08:30.
QTime econReleaseTime(const QString& name)
{
    if (name.contains(QLatin1String("FOMC")))
        return QTime(14, 0);
    for (const char* word : kEconTenOClock) {
        if (name.contains(QLatin1String(word)))
            return QTime(10, 0);
    }
    return QTime(8, 30);
}

// How the narration says a release ("the C P I", "payrolls"); else the name itself.
QString spokenEconName(const QString& name)
{
    for (const EconSpokenName& row : kEconSpokenNames) {
        if (name.contains(QLatin1String(row.contains)))
            return QString::fromLatin1(row.spoken);
    }
    return name;
}

} // namespace

// Compares the newest close with the last close of the nearest earlier UTC bar day. Nothing comes
// back without an engine, without bars, on an engine error or on unusable prices, and callers then
// skip that market.
std::optional<double> MainShellWindow::dayChangePercent(const QString& symbol) const
{
    if (!engine_)
        return std::nullopt;
    std::vector<EngineBar> bars;
    try {
        bars = engine_->getRecentBars(kDayChangeBarCount, fnv1a64(symbol));
    } catch (const EngineError&) {
        return std::nullopt;
    }
    if (bars.empty())
        return std::nullopt;
    const int64_t lastDay = bars.back().time / 86400;
    const auto earlier =
        std::find_if(bars.rbegin(), bars.rend(), [lastDay](const EngineBar& bar) { return bar.time / 86400 < lastDay; });
    // The backward search lands on the earlier day's newest bar, so its close is that day's last.
    // When all the bars share one day, the oldest bar's close stands in; a single bar therefore
    // gives 0 percent.
    const double reference = earlier != bars.rend() ? earlier->close : bars.front().close;
    const double last = bars.back().close;
    // Written as a negation so that a NaN reference is refused too, along with zero and negative
    // ones that would spoil the division.
    if (!(reference > 0.0) || !std::isfinite(last))
        return std::nullopt;
    // A reference of 200 and a last close of 205 give 2.5.
    return (last - reference) / reference * 100.0;
}

// Rebuilds the list of today's high-importance releases, which pollMarketNarration counts down on
// each tick.
void MainShellWindow::onEconCalendarFetched(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // A reply that is not a JSON object leaves the earlier countdowns standing; an object without
    // events empties them.
    if (!document.isObject())
        return;
    // The calendar day is New York's, not the computer's, to match the dates and release times of
    // the events.
    const QDate today = QDateTime::fromMSecsSinceEpoch(contextNowMs(this), newYorkZone()).date();
    econCountdowns.clear();
    for (const QJsonValue value : document.object().value(QLatin1String("events")).toArray()) {
        const QJsonObject event = value.toObject();
        const QString name = jsonText(event, "name");
        if (name.isEmpty() || jsonText(event, "importance") != QLatin1String(kHighImportance))
            continue;
        const QString dateText = jsonText(event, "date");
        const QDate date = QDate::fromString(dateText, QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid() || date != today)
            continue;
        // The zone carries daylight saving: 08:30 in New York is 12:30 UTC in summer and 13:30 UTC
        // in winter.
        const qint64 at = QDateTime(date, econReleaseTime(name), newYorkZone()).toMSecsSinceEpoch();
        // Date and name form the key, so a release keeps the same key when the calendar is fetched
        // again.
        econCountdowns.append(EconCountdown{dateText + QLatin1Char('|') + name, spokenEconName(name), at});
    }
}

// One reply serves two listeners: the news panel gets the raw body first, so it is fed even when
// there is no ship watch, and the narration then takes the headlines one by one.
void MainShellWindow::onHeadlinesFetched(const QByteArray& body)
{
    ++contextState->headlinesReplies;
    feedNewsPanel(this, body);
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!contextState->shipWatch || !document.isObject())
        return;
    // The narration keeps which ids it has seen.
    for (const QJsonValue value : document.object().value(QLatin1String("headlines")).toArray()) {
        const QJsonObject headline = value.toObject();
        const QString id = jsonText(headline, "id");
        const QString title = jsonText(headline, "title");
        if (!id.isEmpty() && !title.isEmpty())
            contextState->shipWatch->onHeadline(id, title);
    }
}

// Passes on each statement that has both an id and a text, with its tier and creation time.
void MainShellWindow::onStatementsFetched(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!contextState->shipWatch || !document.isObject())
        return;
    for (const QJsonValue value : document.object().value(QLatin1String("statements")).toArray()) {
        const QJsonObject statement = value.toObject();
        const QString id = jsonText(statement, "id");
        const QString text = jsonText(statement, "text");
        if (id.isEmpty() || text.isEmpty())
            continue;
        const QString createdText = jsonText(statement, "createdAt");
        // The format with milliseconds is tried first, then the plain one; a time neither can read
        // is passed on as 0.
        QDateTime created = QDateTime::fromString(createdText, Qt::ISODateWithMs);
        if (!created.isValid())
            created = QDateTime::fromString(createdText, Qt::ISODate);
        contextState->shipWatch->onStatement(id, text, jsonText(statement, "tier"), created.isValid() ? created.toMSecsSinceEpoch() : 0);
    }
}

// Runs on each timer tick: requests first, then the lines driven by the clock, then those driven
// by prices. The requests' results come in through the fetched handlers, so the countdowns used
// here are those of the latest calendar reply handled.
void MainShellWindow::pollMarketNarration()
{
    // The news panel takes the poll's headlines whether or not the narration runs.
    if (!contextState->shipWatch) {
        if (contextState->newsPanelWindow)
            fetchHeadlines(this);
        return;
    }
    const SettingsBatch settings;
    if (!settings.value(QLatin1String(kNarrationEnabledKey), true).toBool()) {
        // The cross-market model is switched off along with the narration; the end of a later poll
        // switches it on again if its own setting allows.
        if (contextState->crossMarketModel)
            contextState->crossMarketModel->setEnabled(false);
        if (contextState->newsPanelWindow)
            fetchHeadlines(this);
        return;
    }
    // Switches changed elsewhere reach the narration here at the latest.
    contextState->shipWatch->reloadSettings();
    // One reading of the time serves the whole poll, so the intervals, the clock and the
    // countdowns agree.
    const qint64 now = contextNowMs(this);

    fetchHeadlines(this);
    if (statementsFetcher && settings.value(QLatin1String(kNarrationCorvaneCalloutsKey), true).toBool())
        statementsFetcher->fetch(QString::fromLatin1(kNarrationStatementsPath), kNarrationFetchTimeoutMs);
    // Zero means the calendar has not been asked for yet, so the first poll that gets this far
    // asks at once.
    if (contextState->econCalendarFetcher && (lastEconFetchMs == 0 || now - lastEconFetchMs > kNarrationCalendarEveryMs)) {
        contextState->econCalendarFetcher->fetch(QString::fromLatin1(kNarrationCalendarPath), kNarrationFetchTimeoutMs);
        // Stamped at the request, not the reply, so a slow answer does not make the next poll ask
        // again.
        lastEconFetchMs = now;
    }

    const EasternTime clock = easternClock(now / 1000);
    // Packs the date into one number, four digits of year then two each of month and day: month 3,
    // day 9 ends in 0309.
    const int date = clock.year * 10000 + clock.month * 100 + clock.day;
    const QString sym = activeSymbol();
    // The mark is asked for before the setting is read, so sessionMarkLine runs on each of these
    // polls even with session callouts off.
    if (const QString mark = contextState->shipWatch->sessionMarkLine(clock.minuteOfDay, clock.weekday, date, false);
        !mark.isEmpty() && settings.value(QLatin1String(kNarrationSessionCalloutsKey), true).toBool()) {
        contextState->shipWatch->queueNarration(QStringLiteral("session"), sym, mark);
        logFormat(LogLevel::Info, "shipwatch: session mark offered {} {}", clock.minuteOfDay, mark.toStdString());
    }

    if (narrationMarketOpen(clock)) {
        const qint64 interval = narrationRegularHours(clock) ? kQuietRegularMs : kQuietOtherMs;
        // Until something has been spoken, silence is measured from the first poll that found the
        // market open, so the quiet line does not come right at the start.
        if (contextState->firstQuietPollMs == 0)
            contextState->firstQuietPollMs = now;
        SquawkEngine& squawk = SquawkEngine::instance();
        // Both gaps must have passed. In regular hours, with the last speech 11 minutes ago but a
        // quiet line queued 5 minutes ago, nothing is added; lastQuietMs holds the spacing even if
        // the queued line was not spoken.
        if (squawk.isEnabled() && now - std::max(squawk.lastSpokenAtMs(), contextState->firstQuietPollMs) > interval
            && now - lastQuietMs > interval) {
            lastQuietMs = now;
            contextState->shipWatch->queueNarration(QStringLiteral("quiet"), sym, QString::fromLatin1(kQuietLine));
        }
    }

    for (const EconCountdown& countdown : std::as_const(econCountdowns)) {
        const qint64 seconds = (countdown.atMs - now) / 1000;
        // Releases already out are passed over, and so is one less than a second away, since 999
        // ms divides to 0. The cap keeps the cast to int in range.
        if (seconds > 0)
            contextState->shipWatch->onEconEvent(countdown.key, countdown.spokenName, int(std::min<qint64>(seconds, INT32_MAX)));
    }

    bool symIsIndex = false;
    for (const NarrationMarketName& index : kNarrationIndexMoves) {
        const QString root = QLatin1String(index.symbol);
        // Remembers that the active symbol is one of the indices, so the block after the loop does
        // not report its day move a second time.
        symIsIndex = symIsIndex || sym == root;
        if (const std::optional<double> change = dayChangePercent(root))
            contextState->shipWatch->onDayMove(root, QString::fromLatin1(index.spoken), *change);
    }
    if (!sym.isEmpty() && !symIsIndex) {
        if (const std::optional<double> change = dayChangePercent(sym))
            contextState->shipWatch->onDayMove(sym, sym, *change);
    }

    // Holds only the megacaps whose day change could be worked out, so it may be shorter than the
    // ticker list.
    QList<NarrationLeg> megacaps;
    for (const char* megacap : kNarrationMegacaps) {
        const QString symbol = QLatin1String(megacap);
        if (const std::optional<double> change = dayChangePercent(symbol))
            megacaps.append(NarrationLeg{spokenMarketName(symbol), *change});
    }
    // Leadership uses the tracker's own leg values, not the day changes gathered above, and waits
    // until the tracker has prints.
    if (basketState->mag7Tracker && basketState->mag7Tracker->hasPrints()) {
        QList<NarrationLeg> flow;
        for (const Mag7Leg& leg : basketState->mag7Tracker->legs())
            flow.append(NarrationLeg{spokenMarketName(leg.text), leg.value});
        contextState->shipWatch->onLeadership(flow);
    }
    // At least three megacaps with a day change are needed before the index is compared with them.
    if (megacaps.size() > 2) {
        // The active symbol is reduced to its root, and the micro contracts count as their
        // full-size index: MNQ is compared as NQ. A root other than ES or NQ, such as NVDA,
        // matches no row and gets neither call.
        QString root = normalizeImportSymbol(sym, 0, QDate()).symbol.toUpper();
        if (root == QLatin1String("MES"))
            root = QStringLiteral("ES");
        else if (root == QLatin1String("MNQ"))
            root = QStringLiteral("NQ");
        for (const NarrationMarketName& index : kNarrationDivergenceIndices) {
            const QString indexRoot = QLatin1String(index.symbol);
            if (root != indexRoot)
                continue;
            if (const std::optional<double> change = dayChangePercent(indexRoot)) {
                contextState->shipWatch->onDivergence(indexRoot, QString::fromLatin1(index.spoken), *change, megacaps);
                contextState->shipWatch->onDrag(indexRoot, QString::fromLatin1(index.spoken), *change, megacaps);
            }
        }
    }

    if (contextState->crossMarketModel) {
        const bool enabled = settings.value(QLatin1String(kNarrationCrossCalloutsKey), true).toBool();
        // Set on each poll, so a changed switch takes effect by the next tick and undoes the
        // switch-off made above.
        contextState->crossMarketModel->setEnabled(enabled);
        if (enabled && !sym.isEmpty()) {
            // The focus is set before the snapshot is taken, so the picture is offered under the
            // symbol it was focused on.
            contextState->crossMarketModel->setFocus(sym);
            contextState->shipWatch->onCrossMarket(sym, contextState->crossMarketModel->snapshot());
        }
    }
}

} // namespace veltrane
