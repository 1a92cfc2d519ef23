#include "paper/PaperStateWriter.h"

#include "services/Logger.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>

#include <utility>

namespace veltrane {

PaperStateWriter::PaperStateWriter(QObject* context, Report report)
    : context_(context), report_(std::make_shared<Report>(std::move(report)))
{
    thread_.setMaxThreadCount(1);
}

PaperStateWriter::~PaperStateWriter()
{
    thread_.waitForDone();
}

void PaperStateWriter::write(const QString& path, const QByteArray& document)
{
    QMutexLocker lock(&shared_->mutex);
    shared_->waiting = Job{path, document};
    if (shared_->draining)
        return; // the running drain takes the newest document next
    shared_->draining = true;
    const std::shared_ptr<Shared> shared = shared_;
    QObject* context = context_;
    const std::weak_ptr<Report> report = report_;
    thread_.start([shared, context, report] { drain(shared, context, report); });
}

void PaperStateWriter::flush()
{
    thread_.waitForDone();
    reportFailures();
}

void PaperStateWriter::drain(const std::shared_ptr<Shared>& shared, QObject* context,
                             const std::weak_ptr<Report>& report)
{
    for (;;) {
        Job job;
        {
            QMutexLocker lock(&shared->mutex);
            if (!shared->waiting) {
                shared->draining = false;
                return;
            }
            job = std::move(*shared->waiting);
            shared->waiting.reset();
        }
        const QString reason = writeNow(job.path, job.document);
        if (reason.isEmpty())
            continue;
        {
            QMutexLocker lock(&shared->mutex);
            shared->failures.append(Failure{job.path, reason});
        }
        QMetaObject::invokeMethod(
            context,
            [shared, report] {
                QList<Failure> failures;
                {
                    QMutexLocker lock(&shared->mutex);
                    failures.swap(shared->failures);
                }
                if (const std::shared_ptr<Report> live = report.lock()) {
                    for (const Failure& failure : std::as_const(failures))
                        (*live)(failure);
                }
            },
            Qt::QueuedConnection);
    }
}

void PaperStateWriter::reportFailures()
{
    QList<Failure> failures;
    {
        QMutexLocker lock(&shared_->mutex);
        failures.swap(shared_->failures);
    }
    for (const Failure& failure : std::as_const(failures))
        (*report_)(failure);
}

QString PaperStateWriter::writeNow(const QString& path, const QByteArray& document)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        logFormat(LogLevel::Error, "paper: cannot create state dir {}", folder.toStdString());
        return QStringLiteral("cannot create the folder %1").arg(folder);
    }
    QSaveFile file(path);
    const auto why = [&file] {
        const QString text = file.errorString();
        return text.isEmpty() ? QStringLiteral("unknown error") : text;
    };
    if (!file.open(QIODevice::WriteOnly)) {
        const QString reason = why();
        logFormat(LogLevel::Error, "paper: cannot open state file for write — {}: {}", path.toStdString(),
                  reason.toStdString());
        return reason;
    }
    if (file.write(document) != document.size()) {
        const QString reason = why();
        file.cancelWriting();
        logFormat(LogLevel::Error, "paper: state write failed — previous file kept — {}: {}", path.toStdString(),
                  reason.toStdString());
        return reason;
    }
    if (!file.commit()) {
        const QString reason = why();
        logFormat(LogLevel::Error, "paper: state commit failed — previous file kept — {}: {}", path.toStdString(),
                  reason.toStdString());
        return reason;
    }
    return QString();
}

} // namespace veltrane
