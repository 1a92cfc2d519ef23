#include "brokers/RithmicSessionConfig.h"

#include "fix/BrokerConfig.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QStringList>

#include <cmath>
#include <limits>

namespace veltrane {

namespace {

constexpr char kRithmicKey[] = "rithmic";
constexpr std::array<const char*, 7> kDayNames{"sun", "mon", "tue", "wed", "thu", "fri", "sat"};

// Fields with a default keep it unless the file gives a string.
void readDefaultedText(const QJsonObject& block, const char* key, QString& field)
{
    const QJsonValue value = block.value(QLatin1String(key));
    if (value.isString())
        field = value.toString();
}

// Fields without a default: the string, else empty.
QString readText(const QJsonObject& block, const char* key)
{
    return block.value(QLatin1String(key)).toString();
}

// Any number reads as an int (saturating), anything else as 0; only a value above 0 is kept.
std::optional<int> readPositiveInt(const QJsonObject& block, const char* key)
{
    const QJsonValue value = block.value(QLatin1String(key));
    if (value.isUndefined())
        return std::nullopt;
    int number = 0;
    if (value.isDouble()) {
        const double d = std::trunc(value.toDouble());
        if (d >= static_cast<double>(std::numeric_limits<int>::max()))
            number = std::numeric_limits<int>::max();
        else if (d > 0)
            number = static_cast<int>(d);
    }
    return number > 0 ? std::optional<int>(number) : std::nullopt;
}

std::optional<int> parseDecimal(const QString& text)
{
    if (text.isEmpty() || text.size() > 4)
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

void insertIfNotEmpty(QJsonObject& block, const char* key, const QString& value)
{
    if (!value.isEmpty())
        block.insert(QLatin1String(key), value);
}

QJsonObject scheduleObject(const rithmic::SessionSchedule& schedule)
{
    QJsonObject days;
    for (std::size_t i = 0; i < kDayNames.size(); ++i) {
        const rithmic::SessionWindow& window = schedule.days[i];
        if (!window.openDay)
            continue;
        days.insert(QLatin1String(kDayNames[i]), QJsonObject{{QStringLiteral("open"), formatScheduleTime(window.open)},
                                                             {QStringLiteral("close"), formatScheduleTime(window.close)}});
    }
    return QJsonObject{{QStringLiteral("timezone"), schedule.timezone}, {QStringLiteral("days"), days}};
}

} // namespace

QString formatScheduleTime(int minutes)
{
    return QStringLiteral("%1:%2").arg(QString::number(minutes / 60).rightJustified(2, QLatin1Char('0')),
                                       QString::number(minutes % 60).rightJustified(2, QLatin1Char('0')));
}

std::optional<int> parseScheduleTime(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (parts.size() != 2)
        return std::nullopt;
    const std::optional<int> hours = parseDecimal(parts[0]);
    const std::optional<int> minutes = parseDecimal(parts[1]);
    if (!hours || !minutes)
        return std::nullopt;
    const bool inDay = *hours <= 23 && *minutes <= 59;
    const bool endOfDay = *hours == 24 && *minutes == 0;
    if (!inDay && !endOfDay)
        return std::nullopt;
    return *hours * 60 + *minutes;
}

std::optional<rithmic::SessionWindow> parseSessionWindow(const QJsonObject& day)
{
    const std::optional<int> open = parseScheduleTime(day.value(QLatin1String("open")).toString());
    const std::optional<int> close = parseScheduleTime(day.value(QLatin1String("close")).toString());
    if (!open || !close || *open >= *close)
        return std::nullopt;
    return rithmic::SessionWindow{*open, *close, true};
}

std::optional<rithmic::SessionSchedule> parseSessionSchedule(const QJsonObject& block)
{
    const QJsonValue scheduleValue = block.value(QLatin1String("session_schedule"));
    if (scheduleValue.isUndefined())
        return std::nullopt;
    const QJsonObject schedule = scheduleValue.toObject();
    if (!schedule.contains(QLatin1String("days")))
        return std::nullopt;
    const QJsonObject days = schedule.value(QLatin1String("days")).toObject();

    rithmic::SessionSchedule result;
    const QJsonValue zone = schedule.value(QLatin1String("timezone"));
    if (zone.isString() && !zone.toString().isEmpty())
        result.timezone = zone.toString();

    bool anyOpen = false;
    for (std::size_t i = 0; i < kDayNames.size(); ++i) {
        const QJsonValue day = days.value(QLatin1String(kDayNames[i]));
        if (day.isUndefined() || day.isNull())
            continue;
        if (!day.isObject())
            return std::nullopt;
        const std::optional<rithmic::SessionWindow> window = parseSessionWindow(day.toObject());
        if (!window)
            return std::nullopt;
        result.days[i] = *window;
        anyOpen = true;
    }
    if (!anyOpen)
        return std::nullopt;
    return result;
}

void loadRithmicConfig(const QString& path, QObject* context, RithmicConfigLoaded done)
{
    const std::optional<QJsonObject> top = readBrokerFile(path);
    if (!top || !top->contains(QLatin1String(kRithmicKey)))
        return done(std::nullopt);
    const QJsonObject block = top->value(QLatin1String(kRithmicKey)).toObject();

    RithmicSessionConfig config;
    readDefaultedText(block, "system_name", config.system_name);
    readDefaultedText(block, "app_name", config.app_name);
    readDefaultedText(block, "app_version", config.app_version);
    readDefaultedText(block, "default_exchange", config.default_exchange);
    config.user = readText(block, "user");
    config.order_url = readText(block, "order_url");
    config.ticker_url = readText(block, "ticker_url");
    config.history_url = readText(block, "history_url");
    config.pnl_url = readText(block, "pnl_url");
    config.repository_url = readText(block, "repository_url");
    config.account_id = readText(block, "account_id");
    config.fcm_id = readText(block, "fcm_id");
    config.ib_id = readText(block, "ib_id");
    config.trade_route = readText(block, "trade_route");
    config.session_schedule = parseSessionSchedule(block);
    config.max_reconnect_failures = readPositiveInt(block, "max_reconnect_failures");
    config.session_gate_poll_seconds = readPositiveInt(block, "session_gate_poll_seconds");

    readBrokerPassword(block, kRithmicKeychainEntry, "rithmic", context,
                       [config, done = std::move(done)](const QString& password) mutable {
                           config.password = password;
                           if (!config.isComplete())
                               return done(std::nullopt);
                           done(config);
                       });
}

void loadRithmicConfig(QObject* context, RithmicConfigLoaded done)
{
    loadRithmicConfig(brokerConfigPath(), context, std::move(done));
}

bool saveRithmicConfig(const QString& path, const RithmicSessionConfig& config, TraderText* errorText,
                       BrokerSaveNotice* notice)
{
    return rewriteBrokerFile(
        path,
        [&](QJsonObject& top, TraderText*) {
            QJsonObject block;
            block.insert(QLatin1String("system_name"), config.system_name);
            block.insert(QLatin1String("user"), config.user);
            markBrokerPasswordStored(block);
            block.insert(QLatin1String("app_name"), config.app_name);
            block.insert(QLatin1String("app_version"), config.app_version);
            insertIfNotEmpty(block, "order_url", config.order_url);
            insertIfNotEmpty(block, "pnl_url", config.pnl_url);
            insertIfNotEmpty(block, "ticker_url", config.ticker_url);
            insertIfNotEmpty(block, "history_url", config.history_url);
            insertIfNotEmpty(block, "repository_url", config.repository_url);
            insertIfNotEmpty(block, "account_id", config.account_id);
            insertIfNotEmpty(block, "fcm_id", config.fcm_id);
            insertIfNotEmpty(block, "ib_id", config.ib_id);
            insertIfNotEmpty(block, "trade_route", config.trade_route);
            block.insert(QLatin1String("default_exchange"), config.default_exchange);
            if (config.max_reconnect_failures)
                block.insert(QLatin1String("max_reconnect_failures"), *config.max_reconnect_failures);
            if (config.session_gate_poll_seconds)
                block.insert(QLatin1String("session_gate_poll_seconds"), *config.session_gate_poll_seconds);
            if (config.session_schedule)
                block.insert(QLatin1String("session_schedule"), scheduleObject(*config.session_schedule));
            top.insert(QLatin1String(kRithmicKey), block);
            return true;
        },
        errorText, notice);
}

bool saveRithmicConfig(const RithmicSessionConfig& config, TraderText* errorText, BrokerSaveNotice* notice)
{
    return saveRithmicConfig(brokerConfigPath(), config, errorText, notice);
}

} // namespace veltrane
