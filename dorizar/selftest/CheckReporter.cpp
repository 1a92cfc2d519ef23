#include "selftest/CheckReporter.h"

namespace veltrane {

CheckReporter::CheckReporter(QString tag, std::FILE* out) : tag_(std::move(tag)), out_(out) {}

bool CheckReporter::check(bool passed, const QString& label)
{
    if (!passed)
        ++failures_;
    std::fprintf(out_, "%s: %s %s\n", tag_.toUtf8().constData(), passed ? "PASS" : "FAIL", label.toUtf8().constData());
    std::fflush(out_);
    return passed;
}

} // namespace veltrane
