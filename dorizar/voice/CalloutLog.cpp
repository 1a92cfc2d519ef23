#include "voice/CalloutLog.h"

#include <QDateTime>

#include <cmath>

namespace veltrane {

CalloutLog& CalloutLog::instance()
{
    // Kept for the whole process: a log owned by an application object that tests make
    // and drop could be left dangling.
    static CalloutLog* log = new CalloutLog;
    return *log;
}

void CalloutLog::append(const QString& lane, const QString& symbol, double price, const QString& text)
{
    const QString line = text.trimmed();
    if (line.isEmpty())
        return;
    const qint64 now = clock_ ? clock_() : QDateTime::currentMSecsSinceEpoch();
    const QString upper = symbol.trimmed().toUpper();
    if (!entries_.empty()) {
        const Entry& newest = entries_.back();
        if (newest.text == line && newest.symbol == upper && now - newest.atMs < kEchoMs)
            return;
    }
    entries_.push_back(Entry{now, upper, std::isfinite(price) && price > 0.0 ? price : 0.0, lane, line});
    while (entries_.size() > std::size_t(kMaxEntries))
        entries_.pop_front();
    emit appended();
}

} // namespace veltrane
