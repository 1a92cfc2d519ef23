// The log of every call-out the terminal spoke, per lane. Until its window is built it
// keeps the entries in memory.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace veltrane {

class CalloutLog {
public:
    struct Entry {
        QString lane;
        QString symbol;
        double price = 0.0;
        QString text;
        qint64 timeMs = 0; // when it was spoken, ms since the epoch
    };

    static CalloutLog& instance()
    {
        static CalloutLog log;
        return log;
    }

    void append(const QString& lane, const QString& symbol, double price, const QString& text)
    {
        entries_.append(Entry{lane, symbol, price, text, QDateTime::currentMSecsSinceEpoch()});
    }
    const QList<Entry>& entries() const { return entries_; }

private:
    CalloutLog() = default;

    QList<Entry> entries_;
};

} // namespace veltrane
