/*
 * Keeps two bounded logs, one of HTTP requests and one of WebSocket frames, and announces each new
 * entry with a signal. An entry is stored before its signal goes out, so a directly called slot
 * that reads the log finds it there. The readers return copies, which later entries leave
 * unchanged.
 */
#include "Recorder.h"

namespace veltrane::standin {
namespace {

template <typename T>
void appendBounded(std::deque<T>& log, const T& entry)
{
    log.push_back(entry);
    // The log settles at 50,000 entries, and each further one pushes out the oldest.
    if (log.size() > Recorder::kMaxEntries)
        log.pop_front();
}

}  // namespace

void Recorder::addRequest(const HttpRequest& request)
{
    appendBounded(requestLog, request);
    emit requestRecorded(request);
}

void Recorder::addFrame(const RecordedFrame& frame)
{
    appendBounded(frameLog, frame);
    emit frameRecorded(frame);
}

QList<HttpRequest> Recorder::requests() const
{
    return QList<HttpRequest>(requestLog.begin(), requestLog.end());
}

QList<HttpRequest> Recorder::requests(const QString& path) const
{
    QList<HttpRequest> matching;
    for (const HttpRequest& request : requestLog) {
        if (request.path() == path)
            matching.append(request);
    }
    return matching;
}

QList<RecordedFrame> Recorder::frames() const
{
    return QList<RecordedFrame>(frameLog.begin(), frameLog.end());
}

QList<QByteArray> Recorder::textFrames(quint64 sessionId) const
{
    QList<QByteArray> texts;
    for (const RecordedFrame& frame : frameLog) {
        // Session 0 selects the text frames of every session.
        if (frame.kind == RecordedFrame::Kind::Text && (sessionId == 0 || frame.sessionId == sessionId))
            texts.append(frame.payload);
    }
    return texts;
}

void Recorder::clear()
{
    requestLog.clear();
    frameLog.clear();
}

}  // namespace veltrane::standin
