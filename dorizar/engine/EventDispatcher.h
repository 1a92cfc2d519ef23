#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace veltrane {

// The desktop's one receiver of engine events. The engine calls engineCallback
// on its own threads; each event is decoded there and re-emitted as a signal
// on the thread this object lives in, always through the event loop.
//
// Only the most recently constructed dispatcher receives events; destroying it
// removes the engine's callback, destroying an older one changes nothing.
class EventDispatcher : public QObject {
    Q_OBJECT

public:
    explicit EventDispatcher(QObject* parent = nullptr);
    ~EventDispatcher() override;

    // The engine's event callback. Safe on any thread, several at once, and
    // after every dispatcher is gone; never throws into the engine.
    static void engineCallback(const char* kind, const uint8_t* payload, size_t payloadLength,
                               void* userData) noexcept;

signals:
    void heartbeatReceived(const QDateTime& engineTimestamp);
    void dataRefreshed(const QString& key);
    void symbolTickReceived(const QString& symbol, double price);
    void unknownEvent(const QString& eventType, const QByteArray& payload);

private:
    // Decodes one event by its kind and posts the matching signal; malformed events are dropped.
    void dispatchEvent(const char* kind, const QByteArray& payload);
};

} // namespace veltrane
