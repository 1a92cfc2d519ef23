// Writes state files off the GUI thread. One writer thread writes the documents in the
// order they were handed over; per file the newest document replaces one still waiting,
// so a file only ever moves on to a newer whole document. A file is written at most once
// per spacing (the first change at once, the last of a burst when the spacing is over);
// writeAtOnce() skips the spacing for a document that must land before it is announced;
// flush() writes what is held at once and waits. Outcomes come back on the GUI thread.
#pragma once

#include "services/TraderText.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

namespace veltrane {

class StateFileWriter {
public:
    static constexpr int kDefaultSpacingMs = 250;

    // Where a failed write stopped; the old file stays in every case.
    enum class Stage : uint8_t { Folder, Open, Write, Commit };

    struct Outcome {
        QString path;
        uint64_t serial = 0;  // what write() returned for the document
        QString reason;       // empty when the document landed
        Stage stage = Stage::Commit;
        bool landed() const { return reason.isEmpty(); }
    };
    using Report = std::function<void(const Outcome&)>;
    // The write itself, on the writer thread: empty when it landed, else the reason with
    // `stage` set.
    using Commit = std::function<QString(const QString& path, const QByteArray& document, Stage* stage)>;
    using Clock = std::function<int64_t()>;

    // `report` runs on the thread of `context` for every document written or failed (a
    // document replaced by a newer one before its turn has no outcome); never after the
    // writer is gone. `area` starts the log lines of the plain file write.
    StateFileWriter(QObject* context, const char* area, Report report);
    // Writes what is held and waits; outcomes from then on are logged only.
    ~StateFileWriter();

    // Set before the first write.
    void setCommit(Commit commit);
    void setSpacingMs(int ms) { spacingMs_ = ms < 0 ? 0 : ms; }
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // GUI thread. Cheap: the document is written by the writer thread. The serial names
    // this document in its outcome.
    uint64_t write(const QString& path, const QByteArray& document);
    // The same, handed to the writer thread now whatever the spacing; it replaces a held
    // document of the file, and the spacing of the next write() starts from here.
    uint64_t writeAtOnce(const QString& path, const QByteArray& document);
    // Writes every held document now, waits until all handed over are written or have
    // failed, then reports their outcomes at once.
    void flush();
    // The same for one file: a read of it after this sees the newest document.
    void flush(const QString& path);
    // A document of `path` is held for its spacing or not written yet.
    bool isPending(const QString& path) const;

    // The plain write of a whole file: the folder, a save file (flushed and synced), the
    // commit. Empty when it landed; the reason is logged as an ERROR under `area`.
    static QString writeNow(const char* area, const QString& path, const QByteArray& document, Stage* stage = nullptr);
    // The reason writeNow gave for `path`, for the trader: its own texts as their templates,
    // the file system's words as they came.
    static TraderText toldReason(const QString& path, const QString& reason);

private:
    struct Held {
        QByteArray document;
        uint64_t serial = 0;
    };
    struct Shared {
        QMutex mutex;
        QStringList order;  // files waiting for the writer thread, oldest first
        QHash<QString, Held> waiting;
        QHash<QString, int> inFlight;  // files being written now (0 or 1 each)
        bool draining = false;
        QList<Outcome> outcomes;
        Commit commit;
    };

    int64_t nowMs() const;
    void handOver(const QString& path, Held held);
    void handOverDue();
    void armTimer();
    void deliverOutcomes();
    static void drain(const std::shared_ptr<Shared>& shared, QObject* context, const std::weak_ptr<Report>& report);

    QObject* context_;
    std::shared_ptr<Report> report_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    QHash<QString, Held> held_;             // waiting for the file's spacing to end
    QHash<QString, int64_t> lastHandOver_;  // per file, by the clock
    QTimer timer_;
    Clock clock_;
    int spacingMs_ = kDefaultSpacingMs;
    uint64_t nextSerial_ = 0;
    QThreadPool thread_;
};

} // namespace veltrane
