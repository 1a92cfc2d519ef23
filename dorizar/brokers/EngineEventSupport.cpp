/*
 * Reads engine events and words engine failures, in a raw form to keep and log and a translated
 * form to show. After a failed call, keepEngineFailure builds the text from the engine's last
 * error, stores it and logs it. Later shownSessionReason matches that stored text against
 * kReasonTemplates and translates it layer by layer, so a template must agree with the engine's
 * wording to the character. Events take a separate path, where ownEngineEvent checks the type's
 * prefix before it parses the payload.
 */
#include "brokers/EngineEventSupport.h"

#include "services/Logger.h"
#include "ui/Translate.h"

#include "veltrane/engine.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>

#include <array>

namespace veltrane {

namespace {

// The fixed texts the engine's IBKR and Tastytrade clients and their sessions word a failure
// with, as they write them; each is a phrase with its translation.
constexpr std::array kReasonTemplates{
    "transport: %1",
    "websocket: %1",
    "json: %1",
    "url: %1",
    "tls config: %1",
    "session not authenticated",
    "session kicked by competing login",
    "api error: %1 — %2",
    "rate limited: %1",
    "unknown symbol: %1",
    "internal: %1",
    "http error: %1",
    "websocket error: %1",
    "api error (%1): %2",
    "auth error: %1",
    "session create failed (%1): %2",
    "protocol error: %1",
    "IBKR gateway not reachable or not logged in — start the Client Portal Gateway and log in first: %1",
    "IBKR WebSocket open failed (check gateway login): %1",
    "IBKR client init failed: %1",
    "Tastytrade sign-in failed: %1",
    "Tastytrade client init failed: %1",
    "Tastytrade config must include login + password",
    "<no error detail>",
    "gateway unreachable",
    "Account id is required to connect",
    "Login and password are required",
    "Broker session offline",
    "Symbol is required",
};

// Nested reasons ("gateway unreachable: transport: …") are read this many levels deep.
constexpr int kReasonDepth = 4;

// The values `reason` fills `pattern` with, or nothing when it does not fit. Literal parts
// are matched leftmost, so a value may itself hold the later parts' words.
std::optional<QStringList> templateValues(const QString& pattern, const QString& reason)
{
    static const QRegularExpression slot(QStringLiteral("%[12]"));
    // "api error (%1): %2" splits into "api error (", "): " and an empty last part; the values are
    // what lies between these parts.
    const QStringList literals = pattern.split(slot);
    if (literals.size() == 1)
        return reason == pattern ? std::optional<QStringList>(QStringList()) : std::nullopt;
    // The length check keeps the first and last literal from claiming the same characters of a
    // short reason.
    if (!reason.startsWith(literals.front()) || reason.size() < literals.front().size() + literals.back().size()
        || !reason.endsWith(literals.back()))
        return std::nullopt;
    QStringList values;
    qsizetype at = literals.front().size();
    const qsizetype end = reason.size() - literals.back().size();
    // With "api error (401): bad token" the search starts at 11 and finds "): " at 14, which gives
    // "401"; the rest from 17 on is the second value.
    for (qsizetype i = 1; i + 1 < literals.size(); ++i) {
        const qsizetype next = reason.indexOf(literals[i], at);
        // A middle literal must end before the closing one starts, or the last value would have a
        // negative length.
        if (next < 0 || next + literals[i].size() > end)
            return std::nullopt;
        values.append(reason.mid(at, next - at));
        at = next + literals[i].size();
    }
    values.append(reason.mid(at, end - at));
    return values;
}

// Translates the outermost layer and calls itself for the values inside it. Each layer, an engine
// function's name included, uses up one depth level; at 0 the rest is shown as it came.
QString shownReason(const QString& reason, int depth)
{
    if (depth == 0)
        return reason;
    // The dot has to match line breaks too, otherwise an error text of several lines would not be
    // recognized.
    static const QRegularExpression engineFunction(QStringLiteral("^(veltrane_[a-z0-9_]+): (.*)$"),
                                                   QRegularExpression::DotMatchesEverythingOption);
    if (const QRegularExpressionMatch named = engineFunction.match(reason); named.hasMatch())
        return QStringLiteral("%1: %2").arg(named.captured(1), shownReason(named.captured(2), depth - 1));
    // Where several fit, the longest is the most specific.
    QString best;
    QStringList bestValues;
    for (const char* english : kReasonTemplates) {
        const QString pattern = QString::fromUtf8(english);
        if (pattern.size() <= best.size())
            continue;
        if (std::optional<QStringList> values = templateValues(pattern, reason)) {
            best = pattern;
            bestValues = *values;
        }
    }
    if (best.isEmpty())
        return reason;
    // The English template is the lookup key, so the values are filled in only after translation.
    const QString translated = translate(best);
    // In "IBKR client init failed: transport: timeout" the value "transport: timeout" is
    // translated in turn, while "timeout" fits no template and stays.
    for (QString& value : bestValues)
        value = shownReason(value, depth - 1);
    if (bestValues.isEmpty())
        return translated;
    // The two-argument arg fills both slots in one pass; chained calls would replace a "%2" that
    // occurs inside the first value.
    return bestValues.size() == 1 ? translated.arg(bestValues[0]) : translated.arg(bestValues[0], bestValues[1]);
}

} // namespace

QString textMember(const QJsonObject& object, QLatin1String key)
{
    return object.value(key).toString();
}

QJsonObject enginePayloadObject(const QByteArray& payload)
{
    if (payload.isEmpty())
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(payload);
    // An array or unreadable payload gives an empty object, whose members then read as empty text.
    return document.isObject() ? document.object() : QJsonObject();
}

QString engineErrorReason(const QJsonObject& event)
{
    const QString kind = event.value(QLatin1String("kind")).toString();
    const QString error = event.value(QLatin1String("error")).toString();
    return error.isEmpty() ? kind : QStringLiteral("%1: %2").arg(kind, error);
}

QString engineFailureText(const char* functionName)
{
    // Copied into a QString at once, because a later engine call on this thread replaces the text.
    const QString detail = QString::fromUtf8(veltrane_last_error());
    const QString name = QString::fromUtf8(functionName);
    // The placeholder is also one of kReasonTemplates, so it is translated when shown.
    return detail.isEmpty() ? QStringLiteral("%1: <no error detail>").arg(name) : QStringLiteral("%1: %2").arg(name, detail);
}

QString shownSessionReason(const QString& reason)
{
    return shownReason(reason, kReasonDepth);
}

void keepSessionFailure(QString& lastError, const char* broker, const QString& failure)
{
    // Kept untranslated: shownSessionReason recognizes only the original wording.
    lastError = failure;
    logFormat(LogLevel::Warn, "{} FFI failure — {}", broker, lastError.toStdString());
}

void keepEngineFailure(QString& lastError, const char* broker, const char* functionName)
{
    keepSessionFailure(lastError, broker, engineFailureText(functionName));
}

std::optional<OwnEngineEvent> ownEngineEvent(const QString& eventType, const QByteArray& payload, QLatin1String prefix)
{
    if (!eventType.startsWith(prefix))
        return std::nullopt;
    // The kind points into the characters of eventType, so that string must outlive the returned
    // event. An unreadable payload still gives an event, with an empty object.
    return OwnEngineEvent{QStringView(eventType).mid(prefix.size()), enginePayloadObject(payload)};
}

} // namespace veltrane
