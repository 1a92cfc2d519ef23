// Writes the paper book's state file off the GUI thread. One writer thread writes the
// documents in the order they were handed over; a document still waiting is replaced by a
// newer one, so the file only ever holds a whole book. Failures are logged by the writer
// and handed back to the GUI thread.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

namespace veltrane {

class PaperStateWriter {
public:
    struct Failure {
        QString path;
        QString reason;
    };
    using Report = std::function<void(const Failure&)>;

    // `report` runs on the thread of `context` for every failed write; never after the
    // writer is gone.
    PaperStateWriter(QObject* context, Report report);
    // Waits for the writes still running or waiting; their failures are logged only.
    ~PaperStateWriter();

    // GUI thread. Cheap: the document is written by the writer thread.
    void write(const QString& path, const QByteArray& document);
    // Waits until every document handed over is written or has failed, then reports the
    // failures at once.
    void flush();

    // The write itself, on any thread: the folder, a save file, the commit. Empty when it
    // landed, else the reason; the old file stays whenever it fails.
    static QString writeNow(const QString& path, const QByteArray& document);

private:
    struct Job {
        QString path;
        QByteArray document;
    };
    struct Shared {
        QMutex mutex;
        std::optional<Job> waiting;
        bool draining = false;
        QList<Failure> failures;
    };

    static void drain(const std::shared_ptr<Shared>& shared, QObject* context, const std::weak_ptr<Report>& report);
    void reportFailures();

    QObject* context_;
    std::shared_ptr<Report> report_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    QThreadPool thread_;
};

} // namespace veltrane
