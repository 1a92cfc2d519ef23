/*
 * Prints tagged check results, flushing each line so that earlier ones survive a crash, and counts
 * the failures. CheckReporter::check formats a result and hands it to note, which writes it to the
 * stream and, where set, to a log list and a file. SplitCheckReporter sends passes and failures to
 * two separate streams instead.
 */
#include "selftest/CheckReporter.h"

#include <QFile>

namespace veltrane {

CheckReporter::CheckReporter(QString tag, std::FILE* out) : tag_(std::move(tag)), out_(out) {}

bool CheckReporter::check(bool passed, const QString& label)
{
    if (!passed)
        ++failures_;
    note(QStringLiteral("%1: %2 %3").arg(tag_, passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"), label));
    return passed;
}

void CheckReporter::note(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), out_);
    std::fflush(out_);
    if (log_)
        log_->append(line);
    // Opened and closed again for each line, in append mode, so earlier content of the file is
    // kept.
    if (!appendPath_.isEmpty()) {
        QFile file(appendPath_);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write(bytes);
    }
}

void CheckReporter::appendLinesToFileNamedBy(const QString& selectorValue)
{
    // Only a value with a slash or backslash counts as a path; "1" or a bare "report.txt" changes
    // nothing.
    if (selectorValue.contains(QLatin1Char('/')) || selectorValue.contains(QLatin1Char('\\')))
        appendPath_ = selectorValue;
}

SplitCheckReporter::SplitCheckReporter(QString tag, std::FILE* passes, std::FILE* failures)
    : tag_(std::move(tag)), passes_(passes), failuresOut_(failures)
{
}

bool SplitCheckReporter::check(const QString& label, bool passed)
{
    const QByteArray tag = tag_.toUtf8();
    const QByteArray text = label.toUtf8();
    if (passed) {
        std::fprintf(passes_, "%s ok:   %s\n", tag.constData(), text.constData());
        std::fflush(passes_);
    } else {
        ++failures_;
        std::fprintf(failuresOut_, "%s FAIL: %s\n", tag.constData(), text.constData());
        std::fflush(failuresOut_);
    }
    return passed;
}

} // namespace veltrane
