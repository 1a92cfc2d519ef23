#include "selftest/CheckReporter.h"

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
    std::fprintf(out_, "%s\n", line.toUtf8().constData());
    std::fflush(out_);
    if (log_)
        log_->append(line);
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
