// The renko bricks' fetch from the backend: asked at once when a brick size is set and
// then every ten seconds, each answer or failure handed to the sink.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QObject;
class QTimer;

namespace veltrane {

class PanelDataFetcher;

// Holds: it runs only for a symbol and a brick of more than 0 points; anything else stops
// it. The timer and the fetcher are made on first use as children of the owner given.
class DomRenkoRefresh {
public:
    static constexpr int kRefreshMs = 10'000;
    static constexpr int kTimeoutMs = 15'000;

    struct Sink {
        // Whether a fetch may go out now (the ladder is shown, not in a screenshot).
        std::function<bool()> mayFetch;
        std::function<void(const QByteArray& body)> fetched;
        // A brick too small for the backend reads apart from any other failure.
        std::function<void(bool brickTooSmall)> failed;
    };

    explicit DomRenkoRefresh(QObject* owner) : owner_(owner) {}
    DomRenkoRefresh(const DomRenkoRefresh&) = delete;
    DomRenkoRefresh& operator=(const DomRenkoRefresh&) = delete;

    void setSink(Sink sink) { sink_ = std::move(sink); }

    // Fetches `symbol`'s bricks of `brick` points now and every kRefreshMs; no symbol or a
    // brick of 0 or less stops the refresh instead.
    void run(const QString& symbol, double brick);
    void stop();
    bool running() const;
    // One fetch of the bricks the refresh runs for, when the sink allows it.
    void fetch();
    // Hands `body` to the sink as a fetch would deliver it.
    void deliver(const QByteArray& body) const
    {
        if (sink_.fetched)
            sink_.fetched(body);
    }

    // The backend's path for `symbol`'s bricks of `brick` points, the symbol percent-encoded.
    static QString requestPath(const QString& symbol, double brick);

private:
    QObject* owner_ = nullptr;
    Sink sink_;
    QString symbol_;
    double brick_ = 0;
    QTimer* timer_ = nullptr;
    PanelDataFetcher* fetcher_ = nullptr;
};

} // namespace veltrane
