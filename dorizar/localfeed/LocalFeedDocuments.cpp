#include "localfeed/LocalFeedDocuments.h"

#include "localfeed/AlertWebhook.h"
#include "services/Logger.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QVarLengthArray>

#include <utility>

namespace veltrane {

namespace {

constexpr int kRedactMaxDepth = 32;
constexpr char kEnvelopeNoReason[] =
    "This feed has nothing to show and didn't say why \xE2\x80\x94 treat that as a bug.";

constexpr QStringView kCredentialWordsAnywhere[] = {u"token",  u"secret",     u"password",   u"passwd",
                                                    u"apikey", u"bearer",     u"jwt",        u"credential",
                                                    u"privatekey", u"email"};
constexpr QStringView kCredentialWordsExact[] = {u"auth",    u"authorization", u"cookie",  u"cookies",
                                                u"session", u"sessionid",     u"access",  u"refresh",
                                                u"license", u"licence",       u"licensekey"};

QJsonObject localFeedDocumentHead()
{
    return QJsonObject{{QStringLiteral("server"), QLatin1String(kLocalFeedServerName)},
                       {QStringLiteral("schema"), kLocalFeedSchema}};
}

bool redactIsContainer(const QJsonValue& value)
{
    return value.isObject() || value.isArray();
}

// Copy on write: the walk only reads until something has to go, so a clean payload is
// handed back shared rather than rebuilt. True when `out` holds a changed value.
// Rows repeat their member names, so each name is judged once per payload.
using RedactKeyVerdicts = QHash<QString, bool>;

bool redactKeyIsCredential(const QString& key, RedactKeyVerdicts& verdicts)
{
    auto it = verdicts.constFind(key);
    if (it == verdicts.constEnd())
        it = verdicts.insert(key, isCredentialShapedKey(key));
    return it.value();
}

bool redactChangedAt(const QJsonValue& value, int depth, int* removed, QJsonValue* out, RedactKeyVerdicts& verdicts)
{
    if (depth > kRedactMaxDepth) {
        ++*removed;
        *out = QJsonValue(QJsonValue::Null);
        return true;
    }
    const bool childrenCut = depth + 1 > kRedactMaxDepth;
    if (value.isObject()) {
        const QJsonObject in = value.toObject();
        QJsonObject result;
        bool changed = false;
        for (auto it = in.constBegin(); it != in.constEnd(); ++it) {
            const QString key = it.key();
            if (redactKeyIsCredential(key, verdicts)) {
                if (!std::exchange(changed, true))
                    result = in;
                result.remove(key);
                ++*removed;
                continue;
            }
            const QJsonValue child = it.value();
            if (!childrenCut && !redactIsContainer(child))
                continue;
            QJsonValue replaced;
            if (redactChangedAt(child, depth + 1, removed, &replaced, verdicts)) {
                if (!std::exchange(changed, true))
                    result = in;
                result.insert(key, replaced);
            }
        }
        if (changed)
            *out = result;
        return changed;
    }
    if (value.isArray()) {
        const QJsonArray in = value.toArray();
        QJsonArray result;
        bool changed = false;
        for (qsizetype i = 0; i < in.size(); ++i) {
            const QJsonValue child = in.at(i);
            if (!childrenCut && !redactIsContainer(child))
                continue;
            QJsonValue replaced;
            if (redactChangedAt(child, depth + 1, removed, &replaced, verdicts)) {
                if (!std::exchange(changed, true))
                    result = in;
                result.replace(i, replaced);
            }
        }
        if (changed)
            *out = result;
        return changed;
    }
    return false;
}

} // namespace

namespace {

// The normalised key into `out`; member names are short, so this stays on the stack.
void normalizeKeyInto(QStringView key, QVarLengthArray<QChar, 64>& out)
{
    for (const QChar c : key) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('_'))
            continue;
        out.append(c.toLower());
    }
}

} // namespace

QString normalizeKey(const QString& key)
{
    QVarLengthArray<QChar, 64> out;
    normalizeKeyInto(key, out);
    return QString(out.constData(), out.size());
}

bool isCredentialShapedKey(const QString& key)
{
    QVarLengthArray<QChar, 64> buffer;
    normalizeKeyInto(key, buffer);
    const QStringView k(buffer.constData(), buffer.size());
    if (k.isEmpty())
        return false;
    for (const QStringView word : kCredentialWordsAnywhere) {
        if (k.size() >= word.size() && k.contains(word))
            return true;
    }
    for (const QStringView word : kCredentialWordsExact) {
        if (k == word)
            return true;
    }
    return false;
}

QJsonValue redactJson(const QJsonValue& value, int* removed)
{
    int local = 0;
    QJsonValue out;
    RedactKeyVerdicts verdicts;
    return redactChangedAt(value, 0, removed ? removed : &local, &out, verdicts) ? out : value;
}

QJsonObject buildFeedIndex(const LocalDataServer& server)
{
    QJsonObject index = localFeedDocumentHead();
    index.insert(QStringLiteral("readOnly"), true);
    index.insert(QStringLiteral("boundTo"), QStringLiteral("127.0.0.1"));
    index.insert(QStringLiteral("port"), int(server.port()));
    index.insert(QStringLiteral("about"),
                 QStringLiteral("Read-only snapshots of what this terminal already holds. GET and HEAD only; nothing "
                                "here can change anything, and no payload ever carries a token."));
    QJsonArray feeds;
    for (const QString& name : server.feedNames()) {
        QJsonObject feed{{QStringLiteral("name"), name}, {QStringLiteral("path"), QLatin1Char('/') + name}};
        if (const LocalDataServer::FeedEntry* entry = server.feed(name); entry && entry->staleAfterMs >= 1)
            feed.insert(QStringLiteral("staleAfterMs"), entry->staleAfterMs);
        feeds.append(feed);
    }
    index.insert(QStringLiteral("feeds"), feeds);
    index.insert(QStringLiteral("health"), QStringLiteral("/health"));
    return index;
}

QJsonObject LocalDataServer::buildHealth() const
{
    const AlertWebhook& webhook = AlertWebhook::instance();
    QJsonObject alertWebhook{{QStringLiteral("enabled"), webhookEnabled()},
                             {QStringLiteral("queued"), qint64(webhook.queue().size())},
                             {QStringLiteral("sent"), qint64(webhook.sent())},
                             {QStringLiteral("failed"), qint64(webhook.failed())},
                             {QStringLiteral("dropped"), qint64(webhook.dropped())}};
    if (!webhook.lastError().isEmpty())
        alertWebhook.insert(QStringLiteral("lastError"), webhook.lastError());

    QJsonObject health = localFeedDocumentHead();
    health.insert(QStringLiteral("appVersion"), QCoreApplication::applicationVersion());
    health.insert(QStringLiteral("boundTo"), QStringLiteral("127.0.0.1"));
    health.insert(QStringLiteral("port"), int(port_));
    health.insert(QStringLiteral("readOnly"), true);
    health.insert(QStringLiteral("startedAtMs"), qint64(startedAtMs_));
    health.insert(QStringLiteral("uptimeMs"), qint64(nowMs() - startedAtMs_));
    health.insert(QStringLiteral("served"), qint64(served_));
    health.insert(QStringLiteral("refused"), qint64(refused_));
    health.insert(QStringLiteral("feeds"), QJsonArray::fromStringList(feedNames()));
    health.insert(QStringLiteral("alertWebhook"), alertWebhook);
    return health;
}

QJsonObject buildFeedEnvelope(const LocalDataServer& server, const QString& name,
                              const LocalDataServer::FeedEntry& entry, bool* available)
{
    const int64_t now = server.nowMs();
    QJsonObject envelope = localFeedDocumentHead();
    envelope.insert(QStringLiteral("feed"), name);
    envelope.insert(QStringLiteral("readOnly"), true);
    envelope.insert(QStringLiteral("generatedAtMs"), qint64(now));
    const LocalFeedResult result = entry.provider ? entry.provider() : LocalFeedResult{};
    if (available)
        *available = result.available;
    if (!result.available) {
        envelope.insert(QStringLiteral("available"), false);
        envelope.insert(QStringLiteral("reason"),
                        result.reason.isEmpty() ? QString::fromUtf8(kEnvelopeNoReason) : result.reason);
        return envelope;
    }
    envelope.insert(QStringLiteral("available"), true);
    if (!result.asOfBasis.isEmpty())
        envelope.insert(QStringLiteral("asOfBasis"), result.asOfBasis);
    if (!result.excluded.isEmpty())
        envelope.insert(QStringLiteral("excluded"), QJsonArray::fromStringList(result.excluded));
    if (result.asOfMs < 1) {
        envelope.insert(QStringLiteral("asOfMs"), QJsonValue(QJsonValue::Null));
        envelope.insert(QStringLiteral("ageMs"), QJsonValue(QJsonValue::Null));
        envelope.insert(QStringLiteral("ageUnknown"), true);
    } else {
        const int64_t age = now - result.asOfMs;
        envelope.insert(QStringLiteral("asOfMs"), qint64(result.asOfMs));
        envelope.insert(QStringLiteral("ageMs"), qint64(age));
        if (entry.staleAfterMs > 0) {
            envelope.insert(QStringLiteral("staleAfterMs"), entry.staleAfterMs);
            envelope.insert(QStringLiteral("stale"), age < 0 || age > entry.staleAfterMs);
        }
        if (age < 0)
            envelope.insert(QStringLiteral("clockDisagreement"), true);
    }
    if (result.count >= 0)
        envelope.insert(QStringLiteral("count"), result.count);
    int removed = 0;
    envelope.insert(QStringLiteral("data"), redactJson(result.data, &removed));
    if (removed > 0) {
        logFormat(LogLevel::Warn,
                  "LocalDataServer: redaction net stripped {} credential-shaped key(s) from feed '{}' — fix the provider",
                  removed, name.toStdString());
    }
    return envelope;
}

} // namespace veltrane
