// Fetches an instrument's master record from the backend once per instrument, on the
// shared network thread, and hands its tick to the catalogue. A fetch that fails, hangs or
// brings a refused tick is asked again with a back-off, and at once after a sign-in, until
// a record comes; meanwhile orders on the instrument are refused. Installed as the
// catalogue's requester for the life of the object. GUI thread.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace veltrane {

class InstrumentMasterFetcher : public QObject {
    Q_OBJECT
public:
    static constexpr char kMasterRoute[] = "/api/panels/security-master";
    static constexpr int kRequestTimeoutMs = 30'000;
    // Retries of the transport included, an attempt not answered by then has failed.
    static constexpr int kGiveUpMs = 60'000;
    // The wait before the first retry, doubled each time up to the longest.
    static constexpr int kFirstRetryMs = 5'000;
    static constexpr int kLongestRetryMs = 300'000;

    // Runs `action` once after `delayMs` on the fetcher's thread; tests replace it.
    using RetryScheduler = std::function<void(int delayMs, std::function<void()> action)>;

    explicit InstrumentMasterFetcher(QObject* parent = nullptr);
    ~InstrumentMasterFetcher() override;

    void request(const QString& symbol);
    // Asks again, at once, for every record whose fetch failed (after a sign-in).
    void retryFailed();

    void setRetryScheduler(RetryScheduler scheduler);
    void setGiveUpMs(int ms) { giveUpMs_ = ms; }

    // The wait before retry number `attempt` (0 the first).
    static int retryDelayMs(int attempt);

    // The master record's "tick_size" as it reads (the catalogue bounds it): none when the
    // record names none, not a number when it names one that is no number (a string).
    static std::optional<double> tickOfRecord(const QByteArray& body);

signals:
    // An attempt ended: the catalogue holds its tick, none, or its failure.
    void recordSettled(const QString& symbol);

private:
    void settle(const QString& symbol, std::optional<double> tick, bool failed);

    RetryScheduler retryScheduler_;
    int giveUpMs_ = kGiveUpMs;
    // The failed fetches by symbol, with the count of their retries so far.
    QHash<QString, int> failedAttempts_;
};

} // namespace veltrane
