// Fetches an instrument's master record from the backend once per instrument, on the
// shared network thread, and hands its tick to the catalogue. Installed as the
// catalogue's requester for the life of the object. GUI thread.
#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace veltrane {

class InstrumentMasterFetcher : public QObject {
    Q_OBJECT
public:
    static constexpr char kMasterRoute[] = "/api/panels/security-master";
    static constexpr int kRequestTimeoutMs = 30'000;
    // Retries included, a record not come by then is given up: the kind's default holds.
    static constexpr int kGiveUpMs = 60'000;

    explicit InstrumentMasterFetcher(QObject* parent = nullptr);
    ~InstrumentMasterFetcher() override;

    void request(const QString& symbol);

    // The master record's "tick_size" as it reads (the catalogue bounds it): none when the
    // record names none, not a number when it names one that is no number (a string).
    static std::optional<double> tickOfRecord(const QByteArray& body);

signals:
    // The catalogue holds the answer (a tick or none).
    void recordSettled(const QString& symbol);
};

} // namespace veltrane
