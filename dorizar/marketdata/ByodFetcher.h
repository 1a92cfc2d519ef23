// The HTTP client of the panels that read outside services' public endpoints directly.
// Every request carries a tag naming its feed; the answer comes back with that tag, and a
// small health record per tag gives the panel its status note ("silent 7m"). No
// credentials, no retries: panels poll on their own timers. With VELTRANE_BYOD_FIXTURES
// set, answers come from "byod_<tag>.csv" files in that folder instead of the network.
// GUI thread only.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

namespace veltrane {

struct TagStatus {
    qint64 lastOkMs = 0; // last answer the panel accepted, ms since the epoch; 0 = never
    QString lastError;   // empty: no error since the last success
};

class ByodFetcher : public QObject {
    Q_OBJECT

public:
    using HeaderList = QList<QPair<QByteArray, QByteArray>>;

    static constexpr int kTransferTimeoutMs = 12'000;

    explicit ByodFetcher(QObject* parent = nullptr);

    // One GET; the answer comes later as one `fetched` or `failed` with the same tag.
    // Extra headers are set in order after the standard ones and replace same-named ones.
    void fetch(const QString& tag, const QUrl& url, const HeaderList& headers = {});

    void setTagError(const QString& tag, const QString& text);
    // Panels call it after they parsed an answer; the fetcher never does.
    void markOk(const QString& tag);
    // A copy; a tag without a record reads as never used, and no record is made.
    TagStatus tagStatus(const QString& tag) const;
    bool hasTagStatus(const QString& tag) const { return tagStatuses_.contains(tag); }
    // The tag's error, else "silent <age>" once the last success is older than `maxAgeMs`,
    // else empty.
    QString staleNote(const QString& tag, qint64 maxAgeMs) const;
    // The tag's record, made empty when missing.
    TagStatus& statusFor(const QString& tag);

    // "byod_" + the tag with every character but A-Z a-z 0-9 _ . - made "_" + ".csv".
    static QString fixtureFileName(const QString& tag);
    // The fixture folder is read from the environment once per process, at the first
    // fetch; this makes the next fetch read it again.
    static void rereadFixtureFolder();

    // The address of one outside service's path: the host is the setting `hostKey` when it
    // is set, else VELTRANE_DIRECT_FEED_URL (scripts/run points every feed at its local
    // stand-in through it), else `defaultHost`. Query values are percent-encoded as
    // `backendUrl` does.
    static QUrl feedUrl(const char* hostKey, const char* defaultHost, const QString& pathAndQuery);

    // Wall clock in ms since the epoch; the system clock unless a test sets one.
    void setClock(std::function<qint64()> nowMs);

signals:
    void fetched(const QString& tag, const QByteArray& body);
    void failed(const QString& tag, const QString& reason);

public slots:
    void onReplyFinished();

private:
    void answerFromFixture(const QString& folder, const QString& tag);
    void refuseLater(const QString& tag, const QString& reason);

    QNetworkAccessManager* network_ = nullptr;
    QHash<QString, TagStatus> tagStatuses_;
    std::function<qint64()> nowMs_;
};

} // namespace veltrane
