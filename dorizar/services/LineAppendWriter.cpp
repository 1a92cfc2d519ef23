#include "services/LineAppendWriter.h"

#include <QFile>

#ifdef Q_OS_LINUX
#include <pthread.h>
#endif

#include <utility>

namespace veltrane {

LineAppendWriter::LineAppendWriter(const char* threadName)
    : thread_([this, threadName] { run(threadName); })
{
}

LineAppendWriter::~LineAppendWriter()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void LineAppendWriter::append(const QString& path, QByteArray line)
{
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(Line{path, std::move(line)});
        ++accepted_;
    }
    wake_.notify_one();
}

void LineAppendWriter::flush()
{
    std::unique_lock lock(mutex_);
    const uint64_t target = accepted_;
    done_.wait(lock, [this, target] { return handled_ >= target; });
}

int64_t LineAppendWriter::linesWritten() const
{
    const std::lock_guard lock(mutex_);
    return written_;
}

void LineAppendWriter::holdForTests(bool held)
{
    {
        const std::lock_guard lock(mutex_);
        held_ = held;
    }
    wake_.notify_one();
}

void LineAppendWriter::run(const char* threadName)
{
#ifdef Q_OS_LINUX
    pthread_setname_np(pthread_self(), threadName);
#else
    (void)threadName;
#endif
    std::vector<Line> taken;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // Stopping outranks a hold: nothing handed over is lost at the end.
            wake_.wait(lock, [this] { return stopping_ || (!queue_.empty() && !held_); });
            if (queue_.empty())
                return;
            taken.swap(queue_);
        }
        const int64_t landed = writeLines(taken);
        {
            const std::lock_guard lock(mutex_);
            handled_ += taken.size();
            written_ += landed;
        }
        done_.notify_all();
        taken.clear();
    }
}

int64_t LineAppendWriter::writeLines(const std::vector<Line>& lines)
{
    int64_t landed = 0;
    QByteArray burst;
    for (size_t first = 0; first < lines.size();) {
        size_t last = first + 1;
        while (last < lines.size() && lines[last].path == lines[first].path)
            ++last;
        QFile file(lines[first].path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            burst.clear();
            for (size_t i = first; i < last; ++i)
                burst += lines[i].bytes;
            qint64 kept = file.write(burst);
            file.close();
            if (file.error() != QFileDevice::NoError)
                kept = 0;
            // A short write keeps the whole lines before it.
            for (size_t i = first; i < last && kept >= lines[i].bytes.size(); ++i) {
                kept -= lines[i].bytes.size();
                ++landed;
            }
        }
        first = last;
    }
    return landed;
}

} // namespace veltrane
