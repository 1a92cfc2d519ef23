#include "selftest/CollectedReport.h"

#include <QFile>

namespace veltrane {

CollectedReport::CollectedReport(QString selectorValue, std::FILE* out)
    : selectorValue_(std::move(selectorValue)), out_(out)
{
}

bool CollectedReport::check(bool passed, const QString& label)
{
    if (!passed)
        ++failures_;
    lines_ << QStringLiteral("%1 %2").arg(passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"), label);
    return passed;
}

void CollectedReport::addLine(const QString& line)
{
    lines_ << line;
}

QString CollectedReport::filePath() const
{
    return selectorValue_.isEmpty() || selectorValue_ == QLatin1String("1") ? QString() : selectorValue_;
}

bool CollectedReport::finish(const QString& summary)
{
    lines_ << summary;
    const QByteArray text = lines_.join(QLatin1Char('\n')).toUtf8() + '\n';
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), out_);
    std::fflush(out_);
    const QString path = filePath();
    if (path.isEmpty())
        return true;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text) && file.write(text) == text.size()) {
        file.close();
        return true;
    }
    // Said on standard error, where the reader of the report looks.
    const QByteArray failure = QStringLiteral("report file %1 could not be written: %2\n")
                                   .arg(path, file.errorString())
                                   .toUtf8();
    std::fwrite(failure.constData(), 1, static_cast<size_t>(failure.size()), out_);
    std::fflush(out_);
    return false;
}

} // namespace veltrane
