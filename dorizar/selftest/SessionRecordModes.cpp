#include "selftest/SessionRecordModes.h"

#include "replay/SessionRecorder.h"
#include "replay/VoiceNoteWriter.h"
#include "selftest/CheckReporter.h"
#include "shell/MessageMonitorLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <limits>
#include <numbers>

namespace veltrane {

namespace {

constexpr double kRecordNaN = std::numeric_limits<double>::quiet_NaN();

int recordFinishWith(const CheckReporter& report, const char* tag, std::FILE* out)
{
    std::fprintf(out, "%s: %d failure(s)\n", tag, report.failures());
    std::fflush(out);
    return report.failures();
}

SessionEvent recordSessionEvent(int64_t tMs, SessionEventType type, const char* symbol, const QString& detail,
                          double last = kRecordNaN)
{
    return SessionEvent{tMs, type, QString::fromLatin1(symbol), detail, last, kRecordNaN, kRecordNaN};
}

bool recordSortedByTime(const QList<SessionEvent>& events)
{
    for (qsizetype i = 1; i < events.size(); ++i) {
        if (events[i].tMs < events[i - 1].tMs)
            return false;
    }
    return true;
}

void recordCheckMessageLog(CheckReporter& report)
{
    MessageMonitorLog& log = MessageMonitorLog::instance();
    const QString brokerError = QStringLiteral("Broker session error");
    log.clear();
    log.add(MessageStatusLine, brokerError);
    log.add(MessageStatusLine, QString());
    log.add(MessageStatusLine, QStringLiteral("   "));
    report.check(log.size() == 1, QStringLiteral("msglog: blank + whitespace flashes dropped"));
    log.add(MessageStatusLine, brokerError);
    report.check(log.size() == 1, QStringLiteral("msglog: immediate exact repeat collapsed"));
    log.add(MessageWarn, QStringLiteral("Feed slow"));
    log.add(MessageStatusLine, brokerError);
    report.check(log.size() == 3, QStringLiteral("msglog: repeat after other traffic kept"));

    log.clear();
    for (int i = 0; i < 750; ++i)
        log.add(MessageStatusLine, QStringLiteral("line %1").arg(i));
    const QList<MessageMonitorEntry> kept = log.entries();
    report.check(kept.size() == MessageMonitorLog::kCap, QStringLiteral("msglog: bounded at kCap"));
    report.check(!kept.isEmpty() && kept.last().text == QLatin1String("line 749"),
                 QStringLiteral("msglog: newest survives the cap"));
    report.check(!kept.isEmpty() && kept.first().text == QLatin1String("line 250"),
                 QStringLiteral("msglog: oldest is the one dropped"));
    log.clear();
}

// Little-endian fields of a WAV file read back whole; 0 past its end.
quint32 recordLe32At(const QByteArray& bytes, qsizetype at)
{
    return at + 4 <= bytes.size() ? qFromLittleEndian<quint32>(bytes.constData() + at) : 0;
}

qint16 recordLe16At(const QByteArray& bytes, qsizetype at)
{
    return at + 2 <= bytes.size() ? qFromLittleEndian<qint16>(bytes.constData() + at) : 0;
}

QByteArray recordFloatSamples(const std::vector<float>& samples)
{
    return QByteArray(reinterpret_cast<const char*>(samples.data()), qsizetype(samples.size() * sizeof(float)));
}

} // namespace

int runSessionLogChecks(std::FILE* out)
{
    const QTemporaryDir temp;
    if (!temp.isValid()) {
        std::fprintf(out, "sessionlogtest: FAIL no temporary folder\n");
        return 1;
    }
    return runSessionLogChecks(temp.path() + QStringLiteral("/sessions"), out);
}

int runSessionLogChecks(const QString& sessions, std::FILE* out)
{
    CheckReporter report(QStringLiteral("sessionlogtest"), out);
    SessionRecorder& recorder = SessionRecorder::instance();
    recorder.begin(1000, sessions);
    report.check(QDir(recorder.dir()).exists(), QStringLiteral("session dir created"));

    recorder.append(recordSessionEvent(1000, SessionEventType::arm, "ES", QStringLiteral("armed")));
    recorder.append(recordSessionEvent(2000, SessionEventType::order_submit, "ES", QStringLiteral("BUY 2 @ 5001.25"), 5001.25));
    recorder.append(recordSessionEvent(3000, SessionEventType::symbol_switch, "NQ", QStringLiteral("-> NQ")));
    recorder.append(recordSessionEvent(4000, SessionEventType::flatten, "ES", QStringLiteral("flat")));
    recorder.flush();
    report.check(recorder.eventCount() == 4, QStringLiteral("4 events recorded"));

    const QList<SessionEvent> es = loadSessionEvents(sessions, 0, 10000, QStringLiteral("ES"));
    report.check(es.size() == 3, QStringLiteral("ES root filter -> 3 (arm/order/flatten, not NQ)"));
    report.check(recordSortedByTime(es), QStringLiteral("events sorted ascending by tMs"));
    report.check(loadSessionEvents(sessions, 1500, 3500).size() == 2,
                 QStringLiteral("window [1500,3500] -> 2 (order + symbol switch)"));

    SessionEvent order;
    for (const SessionEvent& event : es) {
        if (event.type == SessionEventType::order_submit)
            order = event;
    }
    report.check(!std::isnan(order.last) && nearlyEqual(order.last, 5001.25, 1e-6), QStringLiteral("ctx.last round-trips"));
    report.check(order.type == SessionEventType::order_submit && std::isnan(order.bid) && std::isnan(order.ask),
                 QStringLiteral("absent ctx stays NaN (not fabricated to 0)"));
    report.check(sessionEventTypeName(SessionEventType::order_submit) == QLatin1String("order_submit"),
                 QStringLiteral("kind key stable"));
    report.check(sessionEventTypeFromName(QStringLiteral("flatten")) == SessionEventType::flatten,
                 QStringLiteral("kind key round-trips"));

    recordCheckMessageLog(report);
    return recordFinishWith(report, "sessionlogtest", out);
}

int runFilmNoteChecks(std::FILE* out)
{
    const QTemporaryDir temp;
    if (!temp.isValid()) {
        std::fprintf(out, "filmnotetest: FAIL no temporary folder\n");
        return 1;
    }
    return runFilmNoteChecks(temp.path(), out);
}

int runFilmNoteChecks(const QString& folder, std::FILE* out)
{
    CheckReporter report(QStringLiteral("filmnotetest"), out);
    const QString notePath = folder + QStringLiteral("/note.wav");

    VoiceNoteWriter note;
    report.check(note.open(notePath), QStringLiteral("begin opens the wav"));
    report.check(note.isOpen(), QStringLiteral("writer active after begin"));
    report.check(!note.open(notePath + QLatin1Char('x')), QStringLiteral("second begin on an open writer refused"));

    std::vector<float> tone(8000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(0.25 * std::sin(2.0 * std::numbers::pi * 440.0 * double(i) / 16000.0));
    tone[100] = 2.0f;
    tone[101] = -2.0f;
    note.appendSamples(recordFloatSamples(tone));
    report.check(note.dataBytes() == 16000, QStringLiteral("dataBytes counts s16 bytes"));
    report.check(note.finish(), QStringLiteral("finalize succeeds for a real note"));

    QFile file(notePath);
    const bool reopened = file.open(QIODevice::ReadOnly);
    report.check(reopened, QStringLiteral("wav reopens"));
    const QByteArray wav = reopened ? file.readAll() : QByteArray();
    report.check(wav.size() == 16044, QStringLiteral("file = 44-byte header + data"));
    report.check(wav.startsWith("RIFF") && wav.mid(8, 4) == "WAVE" && wav.mid(36, 4) == "data",
                 QStringLiteral("RIFF/WAVE/data markers"));
    report.check(recordLe32At(wav, 4) == 16036, QStringLiteral("riffLen patched"));
    report.check(recordLe32At(wav, 40) == 16000, QStringLiteral("dataLen patched"));
    report.check(recordLe32At(wav, 24) == 16000, QStringLiteral("sample rate field = 16000"));
    report.check(wav.size() >= 248 && recordLe16At(wav, 244) == 32767 && recordLe16At(wav, 246) == -32767,
                 QStringLiteral("f32 clamp to s16 rails"));

    const QString tapPath = folder + QStringLiteral("/tap.wav");
    VoiceNoteWriter tap;
    report.check(tap.open(tapPath), QStringLiteral("tap begin"));
    tap.appendSamples(QByteArray(640, '\0'));
    report.check(!tap.finish(), QStringLiteral("sub-150ms tap refused"));
    report.check(!QFile::exists(tapPath), QStringLiteral("tap stub deleted"));

    const QString sessions = folder + QStringLiteral("/sessions");
    SessionRecorder& recorder = SessionRecorder::instance();
    recorder.begin(5000, sessions);
    report.check(recorder.sessionStartMs() == 5000, QStringLiteral("sessionStartMs exposed"));
    const QString noteName = QStringLiteral("session-5000-note-5100.wav");
    recorder.append(recordSessionEvent(5100, SessionEventType::note, "ES", noteName));
    const QList<SessionEvent> notes = loadSessionEvents(sessions, 5000, 6000, QStringLiteral("ES"));
    report.check(notes.size() == 1 && notes.first().type == SessionEventType::note && notes.first().detail == noteName,
                 QStringLiteral("Note event round-trips with wav filename"));
    return recordFinishWith(report, "filmnotetest", out);
}

} // namespace veltrane
