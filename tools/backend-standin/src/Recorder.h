// What the terminal sent: every HTTP request and every WebSocket frame, so a test can
// assert on them. Bounded, oldest first out.
#pragma once

#include "HttpMessage.h"

#include <QObject>

#include <deque>

namespace veltrane::standin {

struct RecordedFrame {
    enum class Kind { Text, Binary, Ping, Pong, Close };
    qint64 receivedMs = 0;
    quint64 sessionId = 0;
    Kind kind = Kind::Text;
    QByteArray payload;
};

class Recorder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void addRequest(const HttpRequest& request);
    void addFrame(const RecordedFrame& frame);

    QList<HttpRequest> requests() const;
    QList<HttpRequest> requests(const QString& path) const;
    QList<RecordedFrame> frames() const;
    // Text frames only, as received.
    QList<QByteArray> textFrames(quint64 sessionId = 0) const;
    void clear();

    static constexpr size_t kMaxEntries = 50'000;

signals:
    void requestRecorded(const veltrane::standin::HttpRequest& request);
    void frameRecorded(const veltrane::standin::RecordedFrame& frame);

private:
    std::deque<HttpRequest> requestLog;
    std::deque<RecordedFrame> frameLog;
};

}  // namespace veltrane::standin
